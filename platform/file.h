// Files by name, for every reader and writer of the game, its runner and its tools. Names are
// UTF-8, the form the game keeps all text in. Windows takes a byte name in its ANSI code page,
// which cannot spell every name (a Japanese folder on a Western system, say): there each name
// reaches the system in UTF-16.
//
// Files from outside the game (replays, scripts, the data folder) are read within the limit of
// their kind: a larger file is refused before a byte of it is read, and a pipe or a device,
// which has no size to go by, is read no further than one byte past the limit. So no file,
// however large or endless, costs more memory than the largest one of its kind would.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes from outside (a replay's, a script's, a file's name) as a message quotes them: at most
// `limit` bytes of them, then "..."; control characters, C1 controls and bytes that are not
// UTF-8 written as \xhh, so that nothing reaches the terminal but plain text.
std::string Quoted(std::string_view text, size_t limit = 24);
// A file's name in a message: the same, its last few dozen bytes where it is longer.
std::string QuotedName(std::string_view path);

// std::fopen with a UTF-8 name; null when the file cannot be opened.
std::FILE* OpenFile(const char* path, const char* mode);
// Opens a file of the game's data to read, which must be a regular file: a pipe, a device or
// a folder in its place is refused at once (errno EINVAL), never waited on. Null with errno
// saying why.
std::FILE* OpenRegularFile(const char* path);
// False as well when it cannot be told.
bool FileExists(const char* path);
bool RemoveFile(const char* path);
// Whether two names are one regular file, or one file yet to be made: the same device and
// inode, however each is spelt. A device or a pipe is never one with anything.
bool SameFile(const char* a, const char* b);
// Whether a file could be written there without touching it: an existing file the user may
// write, or a folder that takes a new one. False with an errno value in `reason`.
bool CanWrite(const char* path, int& reason);
// The path made absolute against the working folder; the path itself when that fails.
std::string AbsolutePath(const std::string& path);
// Empties a file open for writing when it is a regular file; a pipe or a device is written as
// it is. False when a regular file could not be emptied.
bool EmptyIfRegularFile(std::FILE* file);

// A file written whole or not at all: under a name of its own beside the target,
// "TARGET.XXXXXX.part" (made afresh, never over another file), put in the target's place only
// once complete, so that a write that fails (a full disk, a signal, the game killed) leaves the
// target as it was. It may be written as it goes, for whoever watches it. A device or a pipe is
// written as it is.
class WholeFile {
public:
    // Opens the temporary file; file() is null when it cannot be, with errno saying why.
    explicit WholeFile(const char* path);
    // Removes the temporary file when it was neither committed nor kept; errno is kept.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    std::FILE* file() const { return file_; }
    // The temporary file's name; empty for a device or a pipe, written in place.
    const std::string& temporary() const { return temporary_; }
    // Closes the file and puts it in the target's place; false with errno saying why. A write
    // that failed removes the temporary file; a rename that failed leaves it when `keepUnplaced`.
    bool Commit(bool keepUnplaced = false);
    // Closes the file and leaves it under its temporary name, the target untouched.
    void Keep();

private:
    std::string target_;
    std::string temporary_;  // empty for a device or a pipe
    std::FILE* file_ = nullptr;
};

// Says on stderr, in one line, that a file of the game's data was not taken: "perumia: cannot
// load the WHAT PATH (REASON); the game goes on without it", the reason being what the file
// system says of it (missing, a folder, not a regular file, closed to the user) or, for a file
// that is there and readable, `broken`. The path may be written the Windows way. `otherPath`,
// when given, is the same data's other file, tried after `path`: the one that is there is
// named.
void SayDataNotLoaded(const char* what, const char* path, const char* broken, const char* otherPath = nullptr);

enum class FileRead {
    Read,        // the whole file, no larger than the limit
    CannotRead,  // missing, a folder, or a read that failed
    NotRegular,  // a pipe or a device where only a regular file is read
    TooLarge,    // larger than the limit: nothing is kept
};

// Reads a whole file into `out`, which is left empty unless the result is Read. With
// `regularOnly` (the game's data), a pipe or a device is refused unread (NotRegular).
FileRead ReadFileWithin(const char* path, uint64_t limit, std::string& out, bool regularOnly = false);
FileRead ReadFileWithin(const char* path, uint64_t limit, std::vector<uint8_t>& out, bool regularOnly = false);

// The size of an open file that is a regular one; false for a pipe, a device or a folder.
bool RegularFileSize(std::FILE* file, uint64_t& size);
// The same, looked up by name without opening the file (opening a pipe waits for a writer).
bool RegularFileSize(const char* path, uint64_t& size);

}  // namespace platform
