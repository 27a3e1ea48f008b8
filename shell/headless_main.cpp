// The game on the headless back end: perumia-headless --help for its options.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/arguments.h"
#include "platform/end_signals.h"
#include "shell/headless_runner.h"

int main(int argc, char** argv) {
    const platform::Utf8Arguments args(argc, argv);
    const char* const* utf8 = args.Values();
    if (args.Count() == 2 && (std::strcmp(utf8[1], "--help") == 0 || std::strcmp(utf8[1], "-h") == 0)) {
        std::fputs(kHeadlessUsage, stdout);
        return 0;
    }
    HeadlessOptions options;
    std::string error;
    if (!ParseHeadlessArgs(args.Count(), utf8, options, error)) {
        std::fprintf(stderr, "perumia-headless: %s (perumia-headless --help says the options)\n", error.c_str());
        return 2;
    }
    platform::CatchEndSignals();
    const int code = RunHeadless(options);
    // Ended by a signal, as closing the window ends it: then as the signal would have.
    platform::EndBySignal(platform::EndSignal());
    return code;
}
