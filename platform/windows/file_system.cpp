// Files on Windows: every name through the system's UTF-16 calls, which spell every name the
// ANSI ones cannot, and sizes in 64 bits (the plain stat of MinGW's runtime has a 32-bit size,
// which wraps a file of 4 GiB to a small one).
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/system.h"
#include "platform/windows/utf16.h"

namespace platform {

namespace {

// What a stat call that gave `result` found: false when it failed.
bool Filled(int result, const struct _stat64& native, FileStatus& status) {
    if (result != 0) return false;
    status.regular = (native.st_mode & _S_IFMT) == _S_IFREG;
    status.folder = (native.st_mode & _S_IFMT) == _S_IFDIR;
    status.size = static_cast<uint64_t>(native.st_size);
    return true;
}

}  // namespace

bool StatusOf(std::FILE* file, FileStatus& status) {
    struct _stat64 native;
    return Filled(_fstat64(_fileno(file), &native), native, status);
}

bool StatusOf(const char* path, FileStatus& status) {
    struct _stat64 native;
    return Filled(_wstat64(Utf16(path).c_str(), &native), native, status);
}

std::filesystem::path NativePath(const char* path) { return Utf16(path); }
std::string Utf8Path(const std::filesystem::path& path) { return Utf8(path.wstring()); }
bool Truncate(std::FILE* file) { return _chsize_s(_fileno(file), 0) == 0; }
bool Writable(const std::filesystem::path& path) { return _waccess(path.c_str(), 2) == 0; }
uint64_t ProcessNumber() { return static_cast<uint64_t>(_getpid()); }
std::string SystemDataPath(const char* dataPath) { return dataPath; }

std::FILE* OpenFile(const char* path, const char* mode) { return _wfopen(Utf16(path).c_str(), Utf16(mode).c_str()); }

std::FILE* OpenWriteEnd(const char* path) { return OpenFile(path, "wb"); }

std::FILE* OpenRegularFile(const char* path) {
    // Opening a file never waits on Windows; what it is is told after.
    std::FILE* file = OpenFile(path, "rb");
    FileStatus status;
    if (file && (!StatusOf(file, status) || !status.regular)) {
        std::fclose(file);
        errno = EINVAL;
        return nullptr;
    }
    return file;
}

std::FILE* CreateNewFile(const std::string& name) {
    const int fd = _wopen(Utf16(name.c_str()).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) {
        const int kept = errno;
        _close(fd);
        RemoveFile(name.c_str());
        errno = kept;
    }
    return file;
}

}  // namespace platform
