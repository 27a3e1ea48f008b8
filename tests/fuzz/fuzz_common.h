// Shared pieces of the fuzz targets: a check that stops the run, and the per-process file
// the path-taking readers are given.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A broken invariant is a finding like a crash: say which, then abort so the fuzzer keeps
// the input.
#define FUZZ_CHECK(condition)                                                         \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, \
                         #condition);                                                 \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

namespace fuzz {

// Writes the input to one file per process under $TMPDIR (or /tmp), named with the pid and
// ending in `suffix`, and returns its path. The file is removed when the process exits.
inline const char* WriteInput(const uint8_t* data, size_t size, const char* suffix) {
    static std::string path;
    if (path.empty()) {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/perumia-fuzz-" +
               std::to_string(getpid()) + suffix;
        std::atexit([] { std::remove(path.c_str()); });
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Failing to open it again means a reader kept descriptors open.
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
    return path.c_str();
}

}  // namespace fuzz
