#include "platform/platform.h"

#include <iconv.h>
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

std::string Cp932ToUtf8(const char* cp932) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return cp932;
    }
    std::string in(cp932);
    char* src = in.data();
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char buffer[256];
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not CP932
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return out;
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
