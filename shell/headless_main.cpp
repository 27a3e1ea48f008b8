// The game on the headless back end: perumia-headless --help for its options.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/headless_runner.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHeadlessUsage, stdout);
        return 0;
    }
    HeadlessOptions options;
    std::string error;
    if (!ParseHeadlessArgs(argc, argv, options, error)) {
        std::fprintf(stderr, "perumia-headless: %s\n%s", error.c_str(), kHeadlessUsage);
        return 2;
    }
    return RunHeadless(options);
}
