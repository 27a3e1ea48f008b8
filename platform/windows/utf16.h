// UTF-8, the game's form of text, to and from UTF-16, the Windows system's: for names of files
// and folders and for the command line.
#pragma once

#include <string>

namespace platform {

// Ill-formed input gives U+FFFD in its place, as the system's own conversions do.
std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);

}  // namespace platform
