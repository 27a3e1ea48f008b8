// What each system (Linux, Windows, the browser) gives the game at link time, beside the back
// end it installs (platform.h's Backend, chosen at run time). Every function here is answered
// once per system, in that system's folder: linux/, windows/, web/, and posix/ for the forms
// Linux and the browser share; platform/CMakeLists.txt picks the folders for the system built
// for. The shared files of platform/ call these and never ask which system they run on.
//
// Besides these, each system answers file.h's OpenFile and OpenRegularFile (in its
// file_system.cpp), and brings its back ends (Backend).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Folders. The folder that holds the running executable, with a trailing separator; the
// working folder, set as the game's own call does: a failure is not fatal (data paths then
// fail to open).
std::string ExecutableFolder();
void SetWorkingFolder(const std::string& folder);

// The command line again in UTF-8 where the system's `argv` is in another form (Windows' ANSI
// code page): true with `texts` filled, false where `argv` is UTF-8 already.
bool SystemArguments(std::vector<std::string>& texts);

// Ending from outside (end_signals.h): from now on, SIGTERM, SIGINT and SIGHUP are noted with
// NoteEndSignal, where the system has them; and ending as the signal would have, once the game
// has ended on it (returns only where the system cannot).
void CatchEndSignals();
void EndBySignal(int signal);

// Whether work may run on threads of its own ahead of the game (pictures read and sound
// decoded while the window opens). False where the program has one thread (the browser's).
bool RunsThreadsAhead();

// Fonts: a scalable fixed-pitch face of `family`, or with none the system's monospace face;
// with a character other than kAnyCharacter, only a face that has it. Where the system has no
// font service the game's face is packed with the data (kPackedFace).
constexpr char kGameFamily[] = "DejaVu Sans Mono";
constexpr char kPackedFace[] = "data/fonts/DejaVuSansMono.ttf";
constexpr uint32_t kAnyCharacter = 0xFFFFFFFFu;
bool FindSystemFace(const char* family, uint32_t character, std::string& path, int& index);

// Files, under file.h's calls. Names are UTF-8; the system's own form of a name is NativePath's.
struct FileStatus {
    bool regular = false;
    bool folder = false;
    uint64_t size = 0;  // a regular file's, in 64 bits on every system
};
bool StatusOf(std::FILE* file, FileStatus& status);
bool StatusOf(const char* path, FileStatus& status);
std::filesystem::path NativePath(const char* path);
std::string Utf8Path(const std::filesystem::path& path);
// Empties an open file.
bool Truncate(std::FILE* file);
// Whether the file, or the folder a file would be made in, may be written (errno says why not).
bool Writable(const std::filesystem::path& path);
// Makes `name` afresh for writing, never over a file that is there: null with errno (EEXIST
// when the name is taken).
std::FILE* CreateNewFile(const std::string& name);
// Opens for writing a file that is there and is no regular file (a device, a pipe), as it is:
// null with errno. A pipe with no reader yet is waited for, as the shell's `>` waits, until an
// end signal comes (then errno is EINTR).
std::FILE* OpenWriteEnd(const char* path);
uint64_t ProcessNumber();
// A data path written with the game's backslashes, as the system names it.
std::string SystemDataPath(const char* dataPath);

}  // namespace platform
