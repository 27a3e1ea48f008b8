// Reading files from outside the game within a limit: see file.h.
#include "platform/file.h"

#include <sys/stat.h>

#include <algorithm>

namespace platform {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

template <typename Bytes>
FileRead ReadInto(const char* path, uint64_t limit, Bytes& out) {
    out.clear();
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return FileRead::CannotRead;
    struct stat status;
    FileRead result = FileRead::Read;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        result = FileRead::CannotRead;
    } else if (S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_size) > limit) {
        result = FileRead::TooLarge;
    } else {
        // Room for the whole file at once: a regular file's size, or the limit for a pipe or a
        // device, of which only the part read in takes up memory.
        const uint64_t room = S_ISREG(status.st_mode) ? static_cast<uint64_t>(status.st_size) : limit;
        out.reserve(static_cast<size_t>(room) + 1);
        while (out.size() <= limit) {
            const size_t had = out.size();
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, limit + 1 - had));
            out.resize(had + want);
            const size_t got = std::fread(out.data() + had, 1, want, file);
            out.resize(had + got);
            if (got < want) break;
        }
        if (std::ferror(file)) {
            result = FileRead::CannotRead;
        } else if (out.size() > limit) {
            result = FileRead::TooLarge;
        }
    }
    std::fclose(file);
    if (result != FileRead::Read) {
        out.clear();
        out.shrink_to_fit();
    }
    return result;
}

bool SizeOfRegular(const struct stat& status, uint64_t& size) {
    if (!S_ISREG(status.st_mode)) return false;
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

}  // namespace

FileRead ReadFileWithin(const char* path, uint64_t limit, std::string& out) { return ReadInto(path, limit, out); }

FileRead ReadFileWithin(const char* path, uint64_t limit, std::vector<uint8_t>& out) {
    return ReadInto(path, limit, out);
}

bool RegularFileSize(std::FILE* file, uint64_t& size) {
    struct stat status;
    return fstat(fileno(file), &status) == 0 && SizeOfRegular(status, size);
}

bool RegularFileSize(const char* path, uint64_t& size) {
    struct stat status;
    return stat(path, &status) == 0 && SizeOfRegular(status, size);
}

}  // namespace platform
