#include "platform/platform.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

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

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "./";
    }
    path[n] = '\0';
    std::string full(path);
    size_t slash = full.rfind('/');
    return slash == std::string::npos ? "./" : full.substr(0, slash + 1);
}

void SetWorkingFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) {
        // Like the game's own call, a failure is not fatal: data paths then fail to open.
    }
}

}  // namespace platform
