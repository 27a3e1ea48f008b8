// Writes the program's arguments as the game takes them (platform/arguments.h), one a line,
// into the file named by the first: what arguments_test.sh compares with what it passed.
#include <cstdio>

#include "platform/arguments.h"
#include "platform/file.h"

int main(int argc, char** argv) {
    const platform::Utf8Arguments args(argc, argv);
    if (args.Count() < 2) return 2;
    std::FILE* out = platform::OpenFile(args.Values()[1], "wb");
    if (!out) return 1;
    for (int i = 2; i < args.Count(); ++i) std::fprintf(out, "%s\n", args.Values()[i]);
    return std::fclose(out) == 0 ? 0 : 1;
}
