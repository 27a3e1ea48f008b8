// The program's command line in UTF-8, the form the game keeps all text in. On Windows the
// `argv` a program's main receives is in the ANSI code page, which cannot spell every name (a
// path dropped on the program's icon, say): there the arguments are read again from the
// system's UTF-16 command line.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Utf8Arguments {
public:
    Utf8Arguments(int argc, const char* const* argv);

    int Count() const { return static_cast<int>(texts_.size()); }
    // Count() values, then a null pointer, as argv.
    const char* const* Values() const { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;
};

}  // namespace platform
