#include "platform/platform.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <climits>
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

// Windows has its own, in windows/folder.cpp.
#if !defined(_WIN32)
std::string ExecutableFolder() {
#if defined(__EMSCRIPTEN__)
    // On node, the folder of the runner's script (its files are the machine's own); in the
    // browser, the root of the page's packed files.
    char folder[PATH_MAX] = "/";
    // clang-format off
    EM_ASM({
        if (ENVIRONMENT_IS_NODE) stringToUTF8(__dirname + '/', $0, $1);
    }, folder, sizeof folder);
    // clang-format on
    return folder;
#else
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "./";
    }
    path[n] = '\0';
    std::string full(path);
    size_t slash = full.rfind('/');
    return slash == std::string::npos ? "./" : full.substr(0, slash + 1);
#endif
}

void SetWorkingFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) {
        // Like the game's own call, a failure is not fatal: data paths then fail to open.
    }
}
#endif

}  // namespace platform
