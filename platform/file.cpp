// Files by UTF-8 name, and reading them within a limit: see file.h.
#include "platform/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>

#include "platform/windows/utf16.h"
#else
#include <unistd.h>
#endif

namespace platform {

namespace {

// Opens, checks, reads, empties and removes files by UTF-8 name. The platform branches give both
// systems the same small set of helpers, so the code after them is written once, apart from the
// opening call. Both whole-file readers go through one template, which opens the file, takes its
// status from the open handle, then reads in chunks and closes it. The size queries share a check
// that accepts regular files alone.
constexpr size_t kChunkBytes = 64 * 1024;

#if defined(_WIN32)
std::filesystem::path NativePath(const char* path) { return Utf16(path); }
std::string Utf8Path(const std::filesystem::path& path) { return Utf8(path.wstring()); }

// The 64-bit forms: the plain stat of MinGW's runtime has a 32-bit size, which wraps a file of
// 4 GiB to a small one.
using Status = struct _stat64;
bool StatusOf(std::FILE* file, Status& status) { return _fstat64(_fileno(file), &status) == 0; }
bool StatusOf(const char* path, Status& status) { return _wstat64(Utf16(path).c_str(), &status) == 0; }
bool IsRegular(const Status& status) { return (status.st_mode & _S_IFMT) == _S_IFREG; }
bool IsFolder(const Status& status) { return (status.st_mode & _S_IFMT) == _S_IFDIR; }
bool Truncate(std::FILE* file) { return _chsize_s(_fileno(file), 0) == 0; }
#else
std::filesystem::path NativePath(const char* path) { return path; }
std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

using Status = struct stat;
bool StatusOf(std::FILE* file, Status& status) { return fstat(fileno(file), &status) == 0; }
bool StatusOf(const char* path, Status& status) { return stat(path, &status) == 0; }
bool IsRegular(const Status& status) { return S_ISREG(status.st_mode); }
bool IsFolder(const Status& status) { return S_ISDIR(status.st_mode); }
bool Truncate(std::FILE* file) { return ftruncate(fileno(file), 0) == 0; }
#endif

// Serves both the string and the byte vector: their elements are one byte each, so out.size()
// counts bytes and compares directly with the limit.
template <typename Bytes>
FileRead ReadInto(const char* path, uint64_t limit, Bytes& out) {
    out.clear();
    std::FILE* file = OpenFile(path, "rb");
    if (!file) return FileRead::CannotRead;
    Status status;
    FileRead result = FileRead::Read;
    // On POSIX systems fopen can open a folder for reading, so folders are turned away here,
    // before they reach the branch for pipes and devices.
    if (!StatusOf(file, status) || IsFolder(status)) {
        result = FileRead::CannotRead;
    } else if (IsRegular(status) && static_cast<uint64_t>(status.st_size) > limit) {
        result = FileRead::TooLarge;
    } else {
        // Room for the whole file at once: a regular file's size, or the limit for a pipe or a
        // device, of which only the part read in takes up memory.
        const uint64_t room = IsRegular(status) ? static_cast<uint64_t>(status.st_size) : limit;
        out.reserve(static_cast<size_t>(room) + 1);
        while (out.size() <= limit) {
            const size_t had = out.size();
            // Asks for at most one byte past the limit, which tells a full file from one too
            // large. With a limit of 100000 the requests are 65536, then 34465: a file of exactly
            // 100000 bytes falls one short and ends the loop, a longer one leaves 100001 bytes and
            // is refused.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, limit + 1 - had));
            out.resize(had + want);
            const size_t got = std::fread(out.data() + had, 1, want, file);
            out.resize(had + got);
            if (got < want) break;
        }
        // A short read means either the end of the file or an error, and only ferror tells them
        // apart.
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

// Leaves size untouched when it returns false.
bool SizeOfRegular(const Status& status, uint64_t& size) {
    if (!IsRegular(status)) return false;
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

}  // namespace

std::FILE* OpenFile(const char* path, const char* mode) {
#if defined(_WIN32)
    return _wfopen(Utf16(path).c_str(), Utf16(mode).c_str());
#else
    return std::fopen(path, mode);
#endif
}

bool FileExists(const char* path) {
    std::error_code error;
    return std::filesystem::exists(NativePath(path), error);
}

bool RemoveFile(const char* path) {
    std::error_code error;
    // Also removes an empty folder, and gives false when there was nothing to remove.
    return std::filesystem::remove(NativePath(path), error);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(NativePath(path.c_str()), error);
    return error ? path : Utf8Path(full);
}

bool EmptyIfRegularFile(std::FILE* file) {
    Status status;
    // The order matters: status is filled in only if StatusOf succeeds. A file without a status
    // counts as one with nothing to empty, so the result is true. Truncating does not move the
    // file position.
    return !StatusOf(file, status) || !IsRegular(status) || Truncate(file);
}

FileRead ReadFileWithin(const char* path, uint64_t limit, std::string& out) { return ReadInto(path, limit, out); }

FileRead ReadFileWithin(const char* path, uint64_t limit, std::vector<uint8_t>& out) {
    return ReadInto(path, limit, out);
}

bool RegularFileSize(std::FILE* file, uint64_t& size) {
    Status status;
    return StatusOf(file, status) && SizeOfRegular(status, size);
}

bool RegularFileSize(const char* path, uint64_t& size) {
    Status status;
    return StatusOf(path, status) && SizeOfRegular(status, size);
}

}  // namespace platform
