// Files on POSIX systems (Linux, and the browser's file system): names are UTF-8 already.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/end_signals.h"
#include "platform/file.h"
#include "platform/system.h"

namespace platform {

namespace {

// What a stat call that gave `result` found: false when it failed.
bool Filled(int result, const struct stat& native, FileStatus& status) {
    if (result != 0) return false;
    status.regular = S_ISREG(native.st_mode);
    status.folder = S_ISDIR(native.st_mode);
    status.size = static_cast<uint64_t>(native.st_size);
    return true;
}

// The file of a descriptor opened without waiting, its reads and writes waiting again as a
// file's do: null with errno, the descriptor closed.
std::FILE* BlockingFile(int fd, const char* mode) {
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
    if (!file) {
        const int kept = errno;
        close(fd);
        errno = kept;
    }
    return file;
}

}  // namespace

bool StatusOf(std::FILE* file, FileStatus& status) {
    struct stat native;
    return Filled(fstat(fileno(file), &native), native, status);
}

bool StatusOf(const char* path, FileStatus& status) {
    struct stat native;
    return Filled(stat(path, &native), native, status);
}

std::filesystem::path NativePath(const char* path) { return path; }
std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }
bool Truncate(std::FILE* file) { return ftruncate(fileno(file), 0) == 0; }
bool Writable(const std::filesystem::path& path) { return access(path.c_str(), W_OK) == 0; }
uint64_t ProcessNumber() { return static_cast<uint64_t>(getpid()); }

std::string SystemDataPath(const char* dataPath) {
    std::string name(dataPath);
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

std::FILE* OpenRegularFile(const char* path) {
    // Opening a pipe for reading waits for a writer, for ever where none comes: not waiting,
    // and then refusing what is no regular file.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat native;
    if (fstat(fd, &native) != 0 || !S_ISREG(native.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    return BlockingFile(fd, "rb");
}

std::FILE* CreateNewFile(const std::string& name) {
    // The mode is a new file's: 0666 less the umask.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int kept = errno;
        close(fd);
        RemoveFile(name.c_str());
        errno = kept;
    }
    return file;
}

std::FILE* OpenWriteEnd(const char* path) {
    // Opened without waiting, so that a signal can end the wait for a pipe's reader: a blocked
    // open would take up again after the signal's handler.
    constexpr useconds_t kReaderPollUs = 20000;
    int fd;
    while ((fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) < 0 && errno == ENXIO) {
        if (EndSignal() != 0) {
            errno = EINTR;
            return nullptr;
        }
        usleep(kReaderPollUs);
    }
    if (fd < 0) return nullptr;
    return BlockingFile(fd, "wb");
}

}  // namespace platform
