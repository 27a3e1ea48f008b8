// perumia-datagen: makes the game's data folder, or the icon as a C++ source.
//   perumia-datagen data DIR          pictures, music, effects, key names and icons under DIR
//   perumia-datagen icon-source FILE  the icon BMP as the byte array of game_icon.h
//   perumia-datagen icon-file FILE    the icon as a Windows icon file, for the resource
//   perumia-datagen corpus DIR        seed inputs for the fuzz targets under DIR
//   perumia-datagen shift-jis-source FILE  the code page 932 table of platform/shift_jis.h
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/datagen/datagen.h"

namespace {

using datagen::Bytes;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) datagen::Fail("cannot write " + path.string());
}

void MakeData(const fs::path& dir) {
    using namespace datagen;
    WriteFile(dir / "chara.bmp", EncodeBmp24(DrawChara()));
    WriteFile(dir / "rock.bmp", EncodeBmp32(DrawRock()));
    WriteFile(dir / "rock_striped.bmp", EncodeBmp32(DrawStripedRock()));
    for (int n = 1; n <= 16; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "smoke_%04d.bmp", n);
        WriteFile(dir / "backmovie" / name, EncodeBmp24(DrawSmoke(n)));
    }
    WriteFile(dir / "bgm.ogg", MakeMusic());
    WriteFile(dir / "change.wav", MakeChangeEffect());
    WriteFile(dir / "hit.wav", MakeHitEffect());
    WriteFile(dir / "commons" / "diktochar.txt", MakeKeyNames());
    // The icon for menus: 256 px and scalable.
    WriteFile(dir / "perumia.png", EncodePng(IconPicture(DrawIcon()), 8));
    WriteFile(dir / "perumia.svg", EncodeSvg(IconPicture(DrawIcon())));
}

void MakeIconSource(const fs::path& file) {
    const Bytes bmp = datagen::EncodeBmp4(datagen::DrawIcon());
    std::string text =
        "// Made by perumia-datagen: the game's 32 x 32, 16-colour icon as a BMP file.\n"
        "#include \"shell/game_icon.h\"\n\n"
        "const unsigned char kGameIconBmp[] = {";
    for (size_t i = 0; i < bmp.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bmp[i]);
        text += (i % 16 == 0) ? "\n    " : " ";
        text += hex;
    }
    text += "\n};\nconst unsigned int kGameIconBmpSize = " + std::to_string(bmp.size()) + ";\n";
    WriteFile(file, Bytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "data") {
        MakeData(argv[2]);
    } else if (mode == "icon-source") {
        MakeIconSource(argv[2]);
    } else if (mode == "icon-file") {
        WriteFile(argv[2], datagen::EncodeIco(datagen::DrawIcon()));
    } else if (mode == "corpus") {
        datagen::MakeCorpus(argv[2], WriteFile);
    } else if (mode == "shift-jis-source") {
        const std::string text = datagen::MakeShiftJisSource();
        WriteFile(argv[2], Bytes(text.begin(), text.end()));
    } else {
        std::fprintf(stderr, "usage: perumia-datagen data DIR | icon-source FILE | icon-file FILE | corpus DIR | shift-jis-source FILE\n");
        return 2;
    }
    return 0;
}
