// Files by UTF-8 name, and reading them within a limit: see file.h.
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/system.h"

namespace platform {

namespace {

// Reading grows the buffer by this much at a time, so a short pipe touches little of the room
// reserved for its limit.
constexpr size_t kChunkBytes = 64 * 1024;

using Status = FileStatus;

// Bytes is a string or a byte vector. Whatever the result, out loses its old content, and it holds
// data only when the result is Read.
template <typename Bytes>
FileRead ReadInto(const char* path, uint64_t limit, Bytes& out, bool regularOnly) {
    out.clear();
    std::FILE* file = regularOnly ? OpenRegularFile(path) : OpenFile(path, "rb");
    // OpenRegularFile's EINVAL is read as "there, but not a regular file"; any other failure
    // counts as unreadable.
    if (!file) return regularOnly && errno == EINVAL ? FileRead::NotRegular : FileRead::CannotRead;
    Status status;
    FileRead result = FileRead::Read;
    // The open stream is asked, not the path, so the file judged is the one that is read even if
    // the name is replaced meanwhile.
    if (!StatusOf(file, status) || status.folder) {
        result = FileRead::CannotRead;
    } else if (status.regular && status.size > limit) {
        result = FileRead::TooLarge;
    } else {
        // Room for the whole file at once: a regular file's size, or the limit for a pipe or a
        // device, of which only the part read in takes up memory.
        const uint64_t room = status.regular ? status.size : limit;
        // One byte past the limit is made room for, since the loop reads that far to tell a full
        // file from one too large.
        out.reserve(static_cast<size_t>(room) + 1);
        while (out.size() <= limit) {
            const size_t had = out.size();
            // With a limit of 10 the first want is 11. A 10-byte file gives 10, a short read that
            // ends the loop; a pipe with more gives 11, which is over the limit. A regular file
            // that grew after the size check is caught the same way.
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
        // Clearing alone would keep the reserved room, which may be as large as the limit.
        out.shrink_to_fit();
    }
    return result;
}

bool SizeOfRegular(const Status& status, uint64_t& size) {
    if (!status.regular) return false;
    size = status.size;
    return true;
}

// The length of the UTF-8 sequence at `at` when it is one and no control character, else 0.
size_t PlainSequence(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7f ? 1 : 0;
    // Leads 0xc0 and 0xc1 could only start overlong forms, and those above 0xf4 only codes past
    // 0x10ffff; stray continuation bytes get 0 too.
    const size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                                                         : lead >= 0xf0 && lead <= 0xf4   ? 4
                                                                                          : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the lead's payload bits: masks 0x1f, 0x0f and 0x07 for lengths 2, 3 and 4. For e2 82
    // ac this gives 2, then 0x82, then 0x20ac.
    uint32_t code = lead & (0xff >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return 0;
        code = code << 6 | (next & 0x3f);
    }
    // The smallest code that needs each length, indexed by length. e0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong; surrogates are refused as well.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return code >= 0x80 && code <= 0x9f ? 0 : length;  // C1 controls speak to the terminal too
}

// The limit counts bytes of text, not of output: the byte 0x1b counts once but is written as four
// characters. It is tested only between sequences, so none is cut and the last may run up to three
// bytes past it.
void AppendQuoted(std::string_view text, size_t limit, std::string& out) {
    size_t at = 0;
    while (at < text.size() && at < limit) {
        const size_t length = PlainSequence(text, at);
        if (length == 0) {
            static const char* digits = "0123456789abcdef";
            const unsigned char byte = static_cast<unsigned char>(text[at]);
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
            ++at;
        } else {
            out.append(text.data() + at, length);
            at += length;
        }
    }
    if (at < text.size()) out += "...";
}

constexpr size_t kNameQuoteBytes = 60;

}  // namespace

std::string Quoted(std::string_view text, size_t limit) {
    std::string out;
    AppendQuoted(text, limit, out);
    return out;
}

std::string QuotedName(std::string_view path) {
    std::string out;
    if (path.size() > kNameQuoteBytes) {
        // The end of a long name says most: the file's own.
        size_t from = path.size() - kNameQuoteBytes;
        while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xc0) == 0x80) ++from;
        // The cut may fall inside a sequence, so continuation bytes are skipped first; otherwise
        // the name would open with stray \x escapes.
        out = "...";
        path.remove_prefix(from);
    }
    AppendQuoted(path, path.size(), out);
    return out;
}

// An error while looking, such as a folder that may not be searched, gives false instead of an
// exception.
bool FileExists(const char* path) {
    std::error_code error;
    return std::filesystem::exists(NativePath(path), error);
}

// False also when nothing was there to remove.
bool RemoveFile(const char* path) {
    std::error_code error;
    return std::filesystem::remove(NativePath(path), error);
}

// Two existing paths are one file only when both are regular, so a device is never the same as
// itself here. When just one exists they differ.
bool SameFile(const char* a, const char* b) {
    Status first, second;
    const bool firstThere = StatusOf(a, first);
    const bool secondThere = StatusOf(b, second);
    if (firstThere != secondThere) return false;
    std::error_code error;
    if (firstThere) {
        if (!first.regular || !second.regular) return false;
        // Compares the files themselves, so two hard links, or a link and its target, count as
        // one.
        return std::filesystem::equivalent(NativePath(a), NativePath(b), error) && !error;
    }
    // Neither is there yet: one when their folders are one and the names the same.
    const auto full = [&error](const char* path) {
        const std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), error);
        // Resolves the part of the path that exists and tidies the rest by text: "saves/../a.rec"
        // and "a.rec" come out alike when saves is a plain folder.
        return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
    };
    const std::filesystem::path one = full(a);
    // Tested before the second call, which would overwrite the error.
    if (error) return false;
    const std::filesystem::path two = full(b);
    return !error && one == two;
}

// Nothing is opened or created. For a missing file the question goes to the folder that would hold
// it; reason is set only when the answer is false.
bool CanWrite(const char* path, int& reason) {
    Status status;
    std::filesystem::path target = NativePath(path);
    if (StatusOf(path, status)) {
        if (status.folder) {
            reason = EISDIR;
            return false;
        }
    } else {
        target = target.parent_path();
        // A bare name such as "a.rec" has no parent part; the current folder stands in.
        if (target.empty()) target = ".";
        std::error_code error;
        if (!std::filesystem::is_directory(target, error)) {
            reason = ENOENT;
            return false;
        }
    }
    const bool writable = Writable(target);
    if (!writable) reason = errno;
    return writable;
}

namespace {

// A file made afresh, never over one that is there: "BASE.XXXXXX.part", the six characters
// picked until a name is free. The mode is a new file's (0666 less the umask on POSIX).
std::FILE* CreatePart(const std::string& base, std::string& name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Counts on across calls, so two files begun at the same clock tick still get different names.
    static uint64_t serial = 0;
    const uint64_t process = ProcessNumber();
    uint64_t state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (process << 32) ^ reinterpret_cast<uintptr_t>(&name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // splitmix64: each attempt and each file of the run a name of its own.
        uint64_t z = (state += 0x9e3779b97f4a7c15ull + ++serial);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        name = base + ".";
        // Takes base-62 digits, lowest first: z = 125 gives 1, then 2, then zeros, so "BCAAAA".
        for (int i = 0; i < 6; ++i, z /= 62) name += kLetters[z % 62];
        name += ".part";
        std::FILE* file = CreateNewFile(name);
        if (!file) {
            // Only a taken name is worth another try. Any other failure ends the search with its
            // errno left for the caller and the name empty.
            if (errno == EEXIST) continue;
            name.clear();
        }
        return file;
    }
    name.clear();
    errno = EEXIST;
    return nullptr;
}

}  // namespace

WholeFile::WholeFile(const char* path) : target_(path) {
    // A link is written through: the file it names is the one replaced, the link stays.
    std::error_code error;
    if (std::filesystem::is_symlink(NativePath(path), error)) {
        const std::filesystem::path real = std::filesystem::canonical(NativePath(path), error);
        if (!error) target_ = Utf8Path(real);
    }
    Status status;
    // A missing or regular target is written through a temporary file. Anything else, such as a
    // pipe or device, cannot be replaced by a rename and is written directly; temporary_ then
    // stays empty, which the other methods test.
    if (!StatusOf(target_.c_str(), status) || status.regular) {
        // Beside the target, so that the rename stays within its file system.
        file_ = CreatePart(target_, temporary_);
    } else {
        file_ = OpenWriteEnd(target_.c_str());
    }
}

WholeFile::~WholeFile() {
    // Closing and removing may change errno, and the caller may still want the reason of an
    // earlier failure.
    const int kept = errno;
    if (file_) std::fclose(file_);
    // A stream still open here means neither Commit nor Keep ran: the unfinished temporary goes
    // and the target stays as it was.
    if (file_ && !temporary_.empty()) RemoveFile(temporary_.c_str());
    errno = kept;
}

// Closes the stream but leaves the temporary file under its own name. With file_ null the
// destructor removes nothing, and a later Commit returns false.
void WholeFile::Keep() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

// Can succeed only once, as file_ is null afterwards. On false, errno holds the reason if a stream
// was open.
bool WholeFile::Commit(bool keepUnplaced) {
    if (!file_) return false;
    // Asked before fclose, after which the stream may not be used. fclose writes out what is still
    // buffered, so a full disk may show only there; both results count.
    const bool written = !std::ferror(file_);
    const int writeError = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        if (!written) errno = writeError ? writeError : EIO;
        const int kept = errno;
        if (!temporary_.empty()) RemoveFile(temporary_.c_str());
        errno = kept;
        return false;
    }
    if (temporary_.empty()) return true;
    std::error_code error;
    // Comes after the close, so the target's name passes to the new file only once its data is
    // written out.
    std::filesystem::rename(NativePath(temporary_.c_str()), NativePath(target_.c_str()), error);
    if (error) {
        // With keepUnplaced the complete data stays under the temporary name when only the rename
        // failed.
        if (!keepUnplaced) RemoveFile(temporary_.c_str());
        // The system's own code (Windows has its own numbers) as an errno value where it has one.
        const std::error_condition reason = error.default_error_condition();
        errno = reason.category() == std::generic_category() ? reason.value() : EIO;
        return false;
    }
    return true;
}

// The file need not exist. An empty path stays empty, and on an error the path comes back as
// given.
std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(NativePath(path.c_str()), error);
    return error ? path : Utf8Path(full);
}

// False only when truncating fails. Pipes, devices and streams whose status cannot be had are left
// alone and count as success.
bool EmptyIfRegularFile(std::FILE* file) {
    Status status;
    return !StatusOf(file, status) || !status.regular || Truncate(file);
}

// broken is the reason told when nothing simpler is found: the file is there, regular and opens,
// so its content must be at fault.
void SayDataNotLoaded(const char* what, const char* path, const char* broken, const char* otherPath) {
    std::string name = SystemDataPath(path);
    Status status;
    std::string other = otherPath ? SystemDataPath(otherPath) : std::string();
    // The message names the file that is there; only when both are missing does the first stay,
    // with the other added to the reason.
    if (otherPath && !StatusOf(name.c_str(), status) && StatusOf(other.c_str(), status)) std::swap(name, other);
    std::string reason = broken;
    if (!StatusOf(name.c_str(), status)) {
        reason = errno == ENOENT ? "missing" : std::strerror(errno);
        if (otherPath && errno == ENOENT) reason += ", as is " + QuotedName(other);
    } else if (status.folder) {
        reason = "a folder";
    } else if (!status.regular) {
        reason = "not a regular file";
    } else {
        // Opened only to learn whether it can be, for instance when permission is lacking.
        std::FILE* file = OpenFile(name.c_str(), "rb");
        if (!file) {
            reason = std::strerror(errno);
        } else {
            std::fclose(file);
        }
    }
    std::fprintf(stderr, "perumia: cannot load the %s %s (%s); the game goes on without it\n", what,
                 QuotedName(name).c_str(), reason.c_str());
}

FileRead ReadFileWithin(const char* path, uint64_t limit, std::string& out, bool regularOnly) {
    return ReadInto(path, limit, out, regularOnly);
}

FileRead ReadFileWithin(const char* path, uint64_t limit, std::vector<uint8_t>& out, bool regularOnly) {
    return ReadInto(path, limit, out, regularOnly);
}

// False leaves size untouched.
bool RegularFileSize(std::FILE* file, uint64_t& size) {
    Status status;
    return StatusOf(file, status) && SizeOfRegular(status, size);
}

bool RegularFileSize(const char* path, uint64_t& size) {
    Status status;
    return StatusOf(path, status) && SizeOfRegular(status, size);
}

}  // namespace platform
