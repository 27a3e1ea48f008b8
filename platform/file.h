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
#include <vector>

namespace platform {

// std::fopen with a UTF-8 name; null when the file cannot be opened.
std::FILE* OpenFile(const char* path, const char* mode);
// False as well when it cannot be told.
bool FileExists(const char* path);
bool RemoveFile(const char* path);
// The path made absolute against the working folder; the path itself when that fails.
std::string AbsolutePath(const std::string& path);
// Empties a file open for writing when it is a regular file; a pipe or a device is written as
// it is. False when a regular file could not be emptied.
bool EmptyIfRegularFile(std::FILE* file);

enum class FileRead {
    Read,        // the whole file, no larger than the limit
    CannotRead,  // missing, a folder, or a read that failed
    TooLarge,    // larger than the limit: nothing is kept
};

// Reads a whole file into `out`, which is left empty unless the result is Read.
FileRead ReadFileWithin(const char* path, uint64_t limit, std::string& out);
FileRead ReadFileWithin(const char* path, uint64_t limit, std::vector<uint8_t>& out);

// The size of an open file that is a regular one; false for a pipe, a device or a folder.
bool RegularFileSize(std::FILE* file, uint64_t& size);
// The same, looked up by name without opening the file (opening a pipe waits for a writer).
bool RegularFileSize(const char* path, uint64_t& size);

}  // namespace platform
