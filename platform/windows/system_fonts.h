// Windows' own fonts folder, for a face when the game's packed one is missing.
#pragma once

#include <string>

namespace platform {

// The folder the system keeps its fonts in (its known folder, else the Windows folder's
// Fonts), ending in a separator, in the ANSI code page that FreeType opens files by; empty
// when the system names none or its name does not fit that code page.
std::string SystemFontsFolder();

}  // namespace platform
