/*
 * Holds the one process-wide pointer through which the calls reach the machine; it is only
 * borrowed, and using it before InstallBackend aborts the program.
 */
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void Backend::SayStartFault(const char* lineUtf8) {
    std::fprintf(stderr, "%s\n", lineUtf8);
    std::fflush(stderr);
}

namespace {
Backend* g_backend = nullptr;
}

void InstallBackend(Backend* backend) { g_backend = backend; }

Backend& CurrentBackend() {
    if (!g_backend) {
        std::fprintf(stderr, "perumia: no platform back end installed\n");
        std::abort();
    }
    return *g_backend;
}

}  // namespace platform
