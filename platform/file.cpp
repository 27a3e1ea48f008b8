#include "platform/file.h"

#include <sys/stat.h>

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

#if defined(_WIN32)
std::filesystem::path NativePath(const char* path) { return Utf16(path); }
std::string Utf8Path(const std::filesystem::path& path) { return Utf8(path.wstring()); }
#else
std::filesystem::path NativePath(const char* path) { return path; }
std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }
#endif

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
    return std::filesystem::remove(NativePath(path), error);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(NativePath(path.c_str()), error);
    return error ? path : Utf8Path(full);
}

bool EmptyIfRegularFile(std::FILE* file) {
#if defined(_WIN32)
    struct _stat64 status;
    return _fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
           _chsize_s(_fileno(file), 0) == 0;
#else
    struct stat status;
    return fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(fileno(file), 0) == 0;
#endif
}

}  // namespace platform
