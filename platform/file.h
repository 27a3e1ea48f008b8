// Files by name, for every reader and writer of the game, its runner and its tools. Names are
// UTF-8, the form the game keeps all text in. Windows takes a byte name in its ANSI code page,
// which cannot spell every name (a Japanese folder on a Western system, say): there each name
// reaches the system in UTF-16.
#pragma once

#include <cstdio>
#include <string>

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

}  // namespace platform
