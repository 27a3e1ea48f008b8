// The executable's folder and the working folder on Windows, through the system's UTF-16 calls:
// the ANSI ones cannot name every folder a player unpacks the game into.
#include <string>

#include "platform/platform.h"
#include "platform/windows/utf16.h"
// Last: its macros (S_OK, E_FAIL, MessageBox, PeekMessage) would rename the contract's own names.
#include <windows.h>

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

}  // namespace platform
