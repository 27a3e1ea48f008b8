/*
 * Copies the arguments into owned strings, then points an argv-style array at them.
 */
#include "platform/arguments.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/windows/utf16.h"
#endif

namespace platform {

Utf8Arguments::Utf8Arguments(int argc, const char* const* argv) {
#if defined(_WIN32)
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) texts_.push_back(Utf8(wide[i]));
        LocalFree(wide);
        // Skips the argv loop below, which still serves when the split fails.
        argc = 0;
    }
#endif
    for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
    // Taken only once texts_ is full, since growth can move short strings' characters.
    for (const std::string& text : texts_) pointers_.push_back(text.c_str());
    pointers_.push_back(nullptr);
}

}  // namespace platform
