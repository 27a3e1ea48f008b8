/*
 * Owns the argument strings, copied from argv when SystemArguments returns false.
 */
#include "platform/arguments.h"

#include "platform/system.h"

namespace platform {

Utf8Arguments::Utf8Arguments(int argc, const char* const* argv) {
    if (!SystemArguments(texts_)) {
        for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
    }
    // Taken only once texts_ is complete, since growth can move strings and leave pointers
    // dangling.
    for (const std::string& text : texts_) pointers_.push_back(text.c_str());
    pointers_.push_back(nullptr);
}

}  // namespace platform
