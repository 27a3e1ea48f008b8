#!/usr/bin/python3
# What Windows reads from the two programs before running them, read back from the .exe files
# of the zip with Debian's tools (python3-pefile; icoutils' wrestool and icotool; ImageMagick): the
# manifest, the version resource, and the game's icons, each size the game's own 32 x 32 icon
# (the menu icon data/perumia.png is its 8 x enlargement) in whole pixels.
# Usage: resources_test.py ZIP MENU_ICON_PNG DEBIAN_COPYRIGHT VERSION
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

import pefile

zip_file, menu_icon, copyright_file, version = sys.argv[1:5]
unpacked = tempfile.mkdtemp()
atexit.register(shutil.rmtree, unpacked)
zipfile.ZipFile(zip_file).extractall(unpacked)
game_exe = os.path.join(unpacked, "perumia", "perumia.exe")
headless_exe = os.path.join(unpacked, "perumia", "perumia-headless.exe")
failures = []


def fail(what):
    print("FAIL:", what)
    failures.append(what)


def check(what, got, want):
    if got != want:
        fail(f"{what}: {got!r}, not {want!r}")


ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WS2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_7_TO_11 = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}


def resources(pe, kind):
    """The (name, data) of every resource of a type, e.g. RT_MANIFEST."""
    found = []
    directory = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    for entry in directory:
        if entry.id != pefile.RESOURCE_TYPE[kind]:
            continue
        for named in entry.directory.entries:
            name = str(named.name) if named.name else named.id
            for language in named.directory.entries:
                rva, size = language.data.struct.OffsetToData, language.data.struct.Size
                found.append((name, pe.get_data(rva, size)))
    return found


def manifest(pe, program):
    found = resources(pe, "RT_MANIFEST")
    check(f"{program}: the manifests' ids", [name for name, _ in found], [1])
    return ElementTree.fromstring(found[0][1]) if found else None


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


copyright_line = next(line for line in open(copyright_file, encoding="utf-8") if line.startswith("Copyright: "))
copyright_text = "Copyright " + copyright_line[len("Copyright: "):].strip()
file_version = version + ".0" * (4 - len(version.split(".")))

for exe, program, description, window in (
    (game_exe, "perumia", "perumia, the game", True),
    (headless_exe, "perumia-headless", "perumia's headless runner", False),
):
    pe = pefile.PE(exe)
    root = manifest(pe, program)
    if root is not None:
        check(f"{program}: the manifest's root", root.tag, ASM1 + "assembly")
        oses = {e.get("Id") for e in root.iter(COMPAT + "supportedOS")}
        check(f"{program}: the supported Windows", oses, WINDOWS_7_TO_11)
        levels = [e.get("level") for e in root.iter(ASM3 + "requestedExecutionLevel")]
        check(f"{program}: the execution level", levels, ["asInvoker"])
        aware = [e.text for e in root.iter(WS2005 + "dpiAware")]
        awareness = [e.text for e in root.iter(WS2016 + "dpiAwareness")]
        controls = [
            e.get("version")
            for e in root.iter(ASM1 + "assemblyIdentity")
            if e.get("name") == "Microsoft.Windows.Common-Controls"
        ]
        if window:
            # Per monitor v2 first, then per monitor (Windows 10 before 1703); true/pm for 8.1
            # (per monitor) and 7 and 8 (the system's scale).
            check("perumia: dpiAwareness", awareness, ["PerMonitorV2, PerMonitor"])
            check("perumia: dpiAware", aware, ["true/pm"])
            check("perumia: the common controls", controls, ["6.0.0.0"])
        else:
            check("perumia-headless: DPI settings", aware + awareness, [])
            check("perumia-headless: the common controls", controls, [])

    strings = version_strings(pe)
    want = {
        "ProductName": "perumia",
        "FileDescription": description,
        "FileVersion": file_version,
        "ProductVersion": version,
        "InternalName": program,
        "OriginalFilename": program + ".exe",
        "LegalCopyright": copyright_text,
    }
    check(f"{program}: the version strings", strings, want)
    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    if fixed is None:
        fail(f"{program}: no fixed version")
    else:
        numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
                   fixed.FileVersionLS & 0xFFFF]
        check(f"{program}: the fixed version", ".".join(map(str, numbers)), file_version)
    icons = resources(pe, "RT_GROUP_ICON")
    check(f"{program}: its icon groups", [name for name, _ in icons], ["IDI_ICON"] if window else [])


def rgba(png):
    """The pixels of a picture file (or one image of it) as (r, g, b, a) rows, from the top."""
    size = subprocess.run(["identify", "-format", "%w %h", png], check=True, capture_output=True,
                          text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    pixels = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    # See-through is see-through, whatever colour it carries.
    pixels = [(0, 0, 0, 0) if p[3] == 0 else p for p in pixels]
    return w, h, [pixels[y * w:(y + 1) * w] for y in range(h)]


with tempfile.TemporaryDirectory() as work:
    # The icon group as an icon file (wrestool), listed and unpacked by icotool.
    group = os.path.join(work, "group.ico")
    with open(group, "wb") as out:
        subprocess.run(["wrestool", "-x", "--type=14", "--name=IDI_ICON", game_exe], check=True, stdout=out)
    listing = subprocess.run(["icotool", "-l", group], check=True, capture_output=True, text=True).stdout
    images = []
    for line in listing.split("\n"):
        fields = dict(f.lstrip("-").split("=", 1) for f in line.split() if "=" in f)
        if fields:
            images.append((int(fields["width"]), int(fields["height"]), int(fields["bit-depth"]),
                           int(fields["palette-size"])))
    check("the icon sizes", [(w, h) for w, h, _, _ in images], [(s, s) for s in (16, 24, 32, 48, 256)])
    # The 32 x 32 picture the window class loads stays the 16-colour one.
    check("the 32 x 32 icon's colours", [(b, p) for w, _, b, p in images if w == 32], [(4, 16)])

    mw, mh, menu = rgba(menu_icon)
    check("the menu icon's size", (mw, mh), (256, 256))
    own = [[menu[y * 8][x * 8] for x in range(32)] for y in range(32)]
    subprocess.run(["icotool", "-x", "-o", work, group], check=True, capture_output=True)
    for index, (size, _, bits, _) in enumerate(images, 1):
        png = os.path.join(work, f"group_{index}_{size}x{size}x{bits}.png")
        w, h, got = rgba(png)
        # Enlarged by the largest whole factor that fits, centred on see-through; below the
        # icon's size each pixel one of the icon's.
        want = [[(0, 0, 0, 0)] * size for _ in range(size)]
        if size >= 32:
            scale = size // 32
            offset = (size - 32 * scale) // 2
            for y in range(32 * scale):
                for x in range(32 * scale):
                    want[offset + y][offset + x] = own[y // scale][x // scale]
        else:
            want = [[own[y * 32 // size][x * 32 // size] for x in range(size)] for y in range(size)]
        wrong = [(x, y) for y in range(size) for x in range(size) if (w, h) != (size, size) or got[y][x] != want[y][x]]
        if wrong:
            fail(f"the {size} x {size} icon: {len(wrong)} pixels not the game's icon's, first at {wrong[0]}")
        else:
            print(f"the {size} x {size} icon ({bits} bits): the game's icon, pixel for pixel")

if failures:
    sys.exit(1)
print("the manifests, version resources and icons are as they should be")
