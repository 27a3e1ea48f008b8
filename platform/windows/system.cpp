// What Windows gives the game: folders and the command line through the system's UTF-16
// calls (the ANSI ones cannot name every folder a player unpacks the game into), its fonts
// folder, threads; no end signals.
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/font.h"
#include "platform/system.h"
#include "platform/windows/utf16.h"
// Last: its macros (S_OK, E_FAIL, MessageBox, PeekMessage) would rename the contract's own names.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace platform {

std::string ExecutableFolder() {
    // The longest path the system has, rather than the 260 characters of old.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0 || length >= path.size()) {
        return ".\\";
    }
    path.resize(length);
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? ".\\" : Utf8(path.substr(0, separator + 1));
}

void SetWorkingFolder(const std::string& folder) {
    // As on the other systems, a failure is not fatal: data paths then fail to open.
    SetCurrentDirectoryW(Utf16(folder).c_str());
}

namespace {

// The folder the system keeps its fonts in (its known folder, else the Windows folder's
// Fonts), ending in a separator, in the ANSI code page that FreeType opens files by; empty
// when the system names none or its name does not fit that code page.
std::string SystemFontsFolder() {
    std::wstring folder;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &known)) && known) {
        folder = known;
    } else {
        // Before Vista, or where the known folder is not set: the Windows folder's Fonts.
        wchar_t windows[MAX_PATH];
        const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
        if (length > 0 && length < MAX_PATH) folder = std::wstring(windows, length) + L"\\Fonts";
    }
    CoTaskMemFree(known);
    if (folder.empty()) return "";
    if (folder.back() != L'\\') folder += L'\\';
    // FreeType opens a file by its ANSI name: a folder that code page cannot spell is none.
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), int(folder.size()), nullptr,
                                          0, nullptr, &lossy);
    if (bytes <= 0 || lossy) return "";
    std::string ansi(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), int(folder.size()), ansi.data(), bytes, nullptr,
                        &lossy);
    return lossy ? "" : ansi;
}

// Where the packed face is missing (the .exe copied out alone), one of Windows' own monospace
// faces from its fonts folder, as the system's font mapper would have substituted one:
// Consolas (Vista on), Lucida Console, Courier New (every Windows).
constexpr const char* kWindowsMonospaceFaces[] = {"consola.ttf", "lucon.ttf", "cour.ttf"};

}  // namespace

// No fontconfig: the game's face is packed with the data at build time.
bool FindSystemFace(const char* family, uint32_t /*character*/, std::string& path, int& index) {
    index = 0;
    if (family && std::strcmp(family, kGameFamily) == 0) {
        path = kPackedFace;
        return true;
    }
    if (!family) {
        const std::string folder = SystemFontsFolder();
        uint64_t size = 0;
        for (const char* name : kWindowsMonospaceFaces) {
            if (!folder.empty() && RegularFileSize((folder + name).c_str(), size) && size <= kMaxFontFileBytes) {
                path = folder + name;
                return true;
            }
        }
    }
    return false;
}

// The argv a program's main receives is in the ANSI code page: the system's UTF-16 command
// line again.
bool SystemArguments(std::vector<std::string>& texts) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return false;
    for (int i = 0; i < count; ++i) texts.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return true;
}

// Windows has no SIGTERM, SIGINT and SIGHUP to end a window program by.
void CatchEndSignals() {}
void EndBySignal(int /*signal*/) {}

bool RunsThreadsAhead() { return true; }

}  // namespace platform
