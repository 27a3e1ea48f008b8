// Shared pieces of the fuzz targets: a check that stops the run, the per-process file the
// path-taking readers are given, and the check of a text reader's "line L: " faults.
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

// The lines of `text` a reader may name: every line a newline ends, and a last one without.
// An empty text still has line 1, where a reader says that it is empty.
inline uint64_t LinesOf(const std::string& text) {
    uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (text.empty() || text.back() != '\n') ++lines;
    return lines;
}

// A text reader's fault reads `head`, a line number L of `text`, then ": " and the reason.
inline void CheckNamesLine(const std::string& error, const std::string& head, const std::string& text) {
    FUZZ_CHECK(error.compare(0, head.size(), head) == 0);
    size_t end = head.size();
    uint64_t line = 0;
    while (end < error.size() && error[end] >= '0' && error[end] <= '9' && line < 1u << 30)
        line = line * 10 + uint64_t(error[end++] - '0');
    FUZZ_CHECK(end > head.size() && error.compare(end, 2, ": ") == 0);
    FUZZ_CHECK(line >= 1 && line <= LinesOf(text));
}

}  // namespace fuzz
