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
