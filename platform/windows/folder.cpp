// The executable's folder and the working folder on Windows, through the system's UTF-16 calls:
// the ANSI ones cannot name every folder a player unpacks the game into.
#include <string>

#include "platform/platform.h"
#include "platform/windows/system_fonts.h"
#include "platform/windows/utf16.h"
// Last: its macros (S_OK, E_FAIL, MessageBox, PeekMessage) would rename the contract's own names.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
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

}  // namespace platform
