/*
 * Turns recorded input into text and back. ParseReplay checks the frame around the readings (first
 * line, line count, end line, checksum) and hands the lines between to a Reader, which keeps the
 * running clock, key, controller and pad state so that it can expand written changes into stored
 * readings. ReplayWriter mirrors this: it holds the last state written, reduces each read to what
 * changed, and passes its bytes through Put, which opens the file with its first line and keeps
 * the checksum. Both sides begin from the same default state and must apply changes in the same
 * order, or later changes no longer fit. WriteReplay joins the two by feeding a parsed Replay back
 * through a writer.
 */
#include "platform/replay/replay_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/file.h"

namespace platform {

namespace {

// No reading starts with 'e', so a line that begins with this word cannot be mistaken for a line
// of readings.
constexpr const char* kEndWord = "end";
// Measured in recorded clock steps, not real time: Clock adds them up and EndFrame compares the
// sum with this.
constexpr uint32_t kFlushMs = 500;

// Continues a running checksum, so text can be fed in pieces. With a null text zlib's crc32 gives
// the starting value, which is how both the parser and the writer begin.
uint32_t Crc(uint32_t crc, const char* text, size_t length) {
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length)));
}

// Takes either letter case, though Hex2 writes small letters. The -1 for a non-digit lets callers
// also use -1 for "past the end of the token" and test both at once.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A whole number, no sign; false past `limit`.
bool ParseUnsigned(const std::string& text, size_t& at, uint64_t limit, uint64_t& out) {
    // Remembered so that a call which finds no digit at all can be told from one that read a 0.
    const size_t start = at;
    uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        // Checked after each digit, so value never passes limit before the next multiplication.
        // With the limits used here, at most 4294967295, the 64-bit value cannot overflow however
        // many digits follow. On this return `out` is untouched and `at` stays on the digit that
        // went too far.
        if (value > limit) return false;
        ++at;
    }
    out = value;
    return at > start;
}

// Reads an optional '-' and digits, leaving `at` behind the last digit so that the caller can go
// on within the same token. A '+' is not taken as a sign, because in controller and pad tokens it
// starts a button change.
bool ParseSigned(const std::string& text, size_t& at, int32_t& out) {
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    uint64_t magnitude = 0;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (!ParseUnsigned(text, at, negative ? 0x80000000u : 0x7FFFFFFFu, magnitude)) return false;
    // Negated in 64 bits, since 2147483648 does not fit an int32_t before its sign is turned.
    out = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

// Shared by Reader::Drop and ReplayWriter::Message, so that what one writes plain the other
// accepts plain. Space is outside the range because it separates readings; ':' separates paths and
// '%' starts an escape.
bool PlainPathByte(unsigned char c) { return c >= 0x21 && c <= 0x7e && c != '%' && c != ':'; }

std::string Hex2(unsigned value) {
    static const char* digits = "0123456789abcdef";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// Reads the lines of one replay; each method returns an empty string or the reason a line
// is refused.
class Reader {
public:
    // Keeps a reference, so the Replay must outlive the Reader. Use one Reader for one replay from
    // its first line on: its state carries over from line to line.
    explicit Reader(Replay& replay) : replay_(replay) {}

    // Splits the line at spaces and stops at the first refused token. Runs of spaces are skipped,
    // so Token never gets an empty string, and an empty line is a valid frame in which nothing was
    // read.
    std::string Line(const std::string& line, uint32_t number) {
        size_t at = 0;
        while (at < line.size()) {
            if (line[at] == ' ') {
                ++at;
                continue;
            }
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            const std::string reason = Token(line.substr(at, end - at), number);
            if (!reason.empty()) return reason;
            at = end;
        }
        return {};
    }

private:
    void Add(ReadingKind kind, uint32_t value, uint32_t line, uint32_t first = 0, uint32_t count = 0) {
        Reading reading;
        reading.kind = kind;
        reading.value = value;
        reading.line = line;
        reading.first = first;
        reading.count = count;
        replay_.readings.push_back(reading);
    }

    // Sorts a token by its first character: a digit is a clock step, a lone letter or dot is tried
    // as a complete reading, and the rest go to the method for their letter. A lone 'K', 'J', 'F'
    // or 'P' falls through the first switch to its method.
    std::string Token(const std::string& token, uint32_t line) {
        const char head = token[0];
        if (head >= '0' && head <= '9') {
            size_t at = 0;
            uint64_t delta = 0;
            // The second test refuses digits with something behind them, such as "16x".
            if (!ParseUnsigned(token, at, 0xFFFFFFFFu, delta) || at != token.size()) {
                return "the clock step '" + Quoted(token) + "' is not a number from 0 to 4294967295";
            }
            // Steps are summed here so that readings hold the absolute value: 4294967290 followed
            // by a step of 10 gives 4.
            clock_ += static_cast<uint32_t>(delta);  // the clock wraps
            Add(ReadingKind::Clock, clock_, line);
            return {};
        }
        if (token.size() == 1) {
            switch (head) {
            case 'U': Add(ReadingKind::NoFocus, 0, line); return {};
            case 'j': Add(ReadingKind::NoController, 0, line); return {};
            case '.': Add(ReadingKind::NoMessage, 0, line); return {};
            case 'Q': Add(ReadingKind::Message, static_cast<uint32_t>(MessageType::Quit), line); return {};
            case 'D': Add(ReadingKind::Message, static_cast<uint32_t>(MessageType::Destroy), line); return {};
            case 'M': Add(ReadingKind::Message, static_cast<uint32_t>(MessageType::Other), line); return {};
            default: break;
            }
        }
        switch (head) {
        case 'K': return Keys(token, line);
        case 'J': return Controller(token, line);
        case 'P': return Pads(token, line);
        case 'F': return Drop(token, line);
        case 'C':
            if (token == "C0" || token == "C1") {
                Add(ReadingKind::OpenController, token[1] == '1', line);
                return {};
            }
            break;
        default: break;
        }
        return "unknown reading '" + Quoted(token) + "'";
    }

    // Reads changes of three characters each: "K+1e-20" gives code 30 down, then code 32 up. A
    // bare "K" is a keyboard read without changes and still adds a reading, with a count of 0, so
    // the number of reads is kept.
    std::string Keys(const std::string& token, uint32_t line) {
        // The changes of all reads share one vector; the reading stores where its own begin and
        // how many there are.
        const uint32_t first = static_cast<uint32_t>(replay_.keyChanges.size());
        for (size_t at = 1; at < token.size(); at += 3) {
            const char sign = token[at];
            // The bounds test turns a token that breaks off early, such as "K+1", into the refusal
            // below instead of a read past its end.
            const int high = at + 1 < token.size() ? HexDigit(token[at + 1]) : -1;
            const int low = at + 2 < token.size() ? HexDigit(token[at + 2]) : -1;
            if ((sign != '+' && sign != '-') || high < 0 || low < 0) {
                return "a key change in '" + Quoted(token) + "' is not +hh or -hh";
            }
            KeyChange change;
            change.code = static_cast<uint8_t>(high * 16 + low);
            change.down = sign == '+';
            // A change must alter the state. A key that goes down twice means that a change
            // between was lost or the text was edited.
            if (keys_[change.code] == change.down) {
                return "key " + Hex2(change.code) + (change.down ? " goes down while down" : " goes up while up");
            }
            keys_[change.code] = change.down;
            replay_.keyChanges.push_back(change);
        }
        Add(ReadingKind::Keys, 0, line, first, static_cast<uint32_t>(replay_.keyChanges.size()) - first);
        return {};
    }

    // Applies the changes to the running state, then stores a full copy of it, so a reading can be
    // used without replaying those before it. "Jx-5+3" sets x to -5 and puts button 3 down; y and
    // the other buttons stay as they were. A bare "J" stores the unchanged state again.
    std::string Controller(const std::string& token, uint32_t line) {
        for (size_t at = 1; at < token.size();) {
            const char what = token[at++];
            if (what == 'x' || what == 'y') {
                int32_t value = 0;
                if (!ParseSigned(token, at, value)) return "a controller axis in '" + Quoted(token) + "' has no value";
                (what == 'x' ? controller_.x : controller_.y) = value;
                continue;
            }
            const int button = at < token.size() ? HexDigit(token[at]) : -1;
            if ((what != '+' && what != '-') || button < 0) {
                return "a controller change in '" + Quoted(token) + "' is not xN, yN, +h or -h";
            }
            ++at;
            const bool down = what == '+';
            // Compared as down or up, not by byte value, so the test does not depend on which
            // non-zero byte marks a held button.
            if ((controller_.buttons[button] != 0) == down) {
                return "button " + std::to_string(button) + (down ? " goes down while down" : " goes up while up");
            }
            controller_.buttons[button] = down ? 0x80 : 0;
        }
        replay_.controllers.push_back(controller_);
        Add(ReadingKind::Controller, static_cast<uint32_t>(replay_.controllers.size() - 1), line);
        return {};
    }

    // Works like Controller, but is stricter: a token without changes and an axis set to the value
    // it already has are refused, because the writer leaves both out.
    std::string Pads(const std::string& token, uint32_t line) {
        if (token.size() == 1) return "a pad reading that changes nothing";
        for (size_t at = 1; at < token.size();) {
            const char what = token[at++];
            if (what == 'x' || what == 'y') {
                int32_t value = 0;
                if (!ParseSigned(token, at, value) || value < -32768 || value > 32767) {
                    return "a stick position in '" + Quoted(token) + "' is not a number from -32768 to 32767";
                }
                // The range was checked just above, so the value fits the 16-bit axis.
                int16_t& axis = what == 'x' ? pads_.stickX : pads_.stickY;
                if (axis == value) return std::string("the stick's ") + what + " is " + std::to_string(value) + " already";
                axis = static_cast<int16_t>(value);
                continue;
            }
            // Points at the pad field that the letter names, and stays null for an unknown letter
            // or at the token's end. The test after the switch relies on that before anything is
            // read through it.
            bool* held = nullptr;
            if (at < token.size()) {
                switch (token[at]) {
                case 'u': held = &pads_.up; break;
                case 'd': held = &pads_.down; break;
                case 'l': held = &pads_.left; break;
                case 'r': held = &pads_.right; break;
                case 's': held = &pads_.south; break;
                default: break;
                }
            }
            if ((what != '+' && what != '-') || !held) {
                return "a pad change in '" + Quoted(token) + "' is not xN, yN, +b or -b for b in udlrs";
            }
            const bool down = what == '+';
            if (*held == down) {
                return std::string("pad ") + token[at] + (down ? " goes down while down" : " goes up while up");
            }
            *held = down;
            ++at;
        }
        replay_.pads.push_back(pads_);
        Add(ReadingKind::Pads, static_cast<uint32_t>(replay_.pads.size() - 1), line);
        return {};
    }

    // Splits "F:a%20b:c" into "a b" and "c". The inner loop stops at a ':' or at the end, so each
    // round of the outer loop starts on a separator. Nothing between two colons gives an empty
    // path.
    std::string Drop(const std::string& token, uint32_t line) {
        const uint32_t first = static_cast<uint32_t>(replay_.files.size());
        for (size_t at = 1; at < token.size();) {
            if (token[at] != ':') return "dropped paths in '" + Quoted(token) + "' do not start with ':'";
            ++at;
            std::string path;
            while (at < token.size() && token[at] != ':') {
                const unsigned char c = static_cast<unsigned char>(token[at]);
                if (c == '%') {
                    const int high = at + 1 < token.size() ? HexDigit(token[at + 1]) : -1;
                    const int low = at + 2 < token.size() ? HexDigit(token[at + 2]) : -1;
                    // Both digits are checked before `at` moves on by three, so an escape cut off
                    // by the token's end is refused.
                    if (high < 0 || low < 0) return "a dropped path has a '%' without two hex digits";
                    path += static_cast<char>(high * 16 + low);
                    at += 3;
                } else if (PlainPathByte(c)) {
                    path += static_cast<char>(c);
                    ++at;
                } else {
                    return "a dropped path holds a byte that must be written as %hh";
                }
            }
            replay_.files.push_back(std::move(path));
        }
        Add(ReadingKind::Message, static_cast<uint32_t>(MessageType::DropFiles), line, first,
            static_cast<uint32_t>(replay_.files.size()) - first);
        return {};
    }

    Replay& replay_;
    // The absolute clock after the last step read.
    uint32_t clock_ = 0;
    // Which keys are down after the changes read so far; all are up at the start.
    bool keys_[256] = {};
    ControllerState controller_;
    PadState pads_;
};

// Puts a reason into the "line L: reason" form that the header promises for ParseReplay's errors.
std::string At(uint32_t line, const std::string& reason) { return "line " + std::to_string(line) + ": " + reason; }

std::string TooLarge() {
    return At(1, "the file is larger than a replay can be (" + std::to_string(kReplayMaxBytes >> 20) + " MiB)");
}

// "end FRAMES CRC", or the reason it is not.
std::string ParseEnd(const std::string& line, int frames, uint32_t crc) {
    // The number is parsed from just behind this prefix. The comparison has to come first in the
    // condition below: it refuses a bare "end", for which that position would lie past the end of
    // the line.
    const std::string head = std::string(kEndWord) + " ";
    size_t at = head.size();
    uint64_t count = 0;
    // The limit keeps the count within an int. The last test demands exactly one space and eight
    // characters after the count: in "end 2410 5e3f09a1" the count stops at 8, and 8 + 9 is the
    // line's length, 17.
    if (line.compare(0, head.size(), head) != 0 || !ParseUnsigned(line, at, 0x7FFFFFFF, count) || at >= line.size() ||
        line[at] != ' ' || line.size() != at + 9) {
        return "the end line is not 'end FRAMES CHECKSUM'";
    }
    uint32_t sum = 0;
    for (size_t i = at + 1; i < line.size(); ++i) {
        const int digit = HexDigit(line[i]);
        if (digit < 0) return "the end line's checksum is not eight hex digits";
        // Eight digits of four bits fill the 32 bits exactly, so nothing is shifted out.
        sum = sum * 16 + static_cast<uint32_t>(digit);
    }
    if (static_cast<int>(count) != frames) {
        return "the end line counts " + std::to_string(count) + " frames but the file holds " + std::to_string(frames);
    }
    if (sum != crc) return "the checksum does not match: the file was damaged or changed";
    return {};
}

}  // namespace

// Goes through the text once, line by line. On a refusal `replay` may already hold the readings
// before the bad line, so use it only when this returns true.
bool ParseReplay(const std::string& whole, Replay& replay, std::string& error, bool cutAllowed) {
    // Emptied first because the readings index into the vectors that grow beside them.
    replay = Replay{};
    // A cut recording is read to its last whole line: the writer ends a line at every frame.
    std::string_view text(whole);
    // A text past the limit skips the trimming and is refused by the size test below.
    if (cutAllowed && text.size() <= kReplayMaxBytes) {
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        const size_t lastEnd = text.rfind('\n');
        // Keeps everything up to the last line end, so "...\n16 K+1" loses its unfinished "16
        // K+1". Without any line end nothing is left, which the next test reports as a cut, not as
        // an empty file.
        text = text.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
        if (text.empty() && !whole.empty()) {
            error = At(1, "the file is cut short before its first line ends");
            return false;
        }
    }
    if (text.empty()) {
        error = At(1, "the file is empty: not a replay");
        return false;
    }
    if (text.size() > kReplayMaxBytes) {
        error = TooLarge();
        return false;
    }
    Reader reader(replay);
    uint32_t crc = Crc(0, nullptr, 0);
    uint32_t number = 0;
    bool ended = false;
    for (size_t start = 0; start < text.size();) {
        size_t stop = text.find('\n', start);
        const bool lastLine = stop == std::string::npos;
        if (lastLine) stop = text.size();
        std::string line(text.substr(start, stop - start));
        start = stop + 1;
        ++number;
        // A file that went through a system with CR LF line ends reads the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Even an empty line behind the end line is refused: the checksum covers only what stands
        // before that line.
        if (ended) {
            error = At(number, "text after the end line");
            return false;
        }
        if (line.find('\0') != std::string::npos) {
            error = At(number, "a zero byte: not a replay");
            return false;
        }
        if (number == 1) {
            // Checked in two steps, so that some other file and a replay of another version get
            // different messages.
            const std::string magic = std::string(kReplayMagic) + " ";
            if (line.compare(0, magic.size(), magic) != 0) {
                error = At(1, "not a perumia replay (it starts '" + Quoted(line) + "')");
                return false;
            }
            if (line != magic + std::to_string(kReplayVersion)) {
                error = At(1, "replay format version '" + Quoted(std::string_view(line).substr(magic.size()), 12) +
                                  "'; this game reads version " + std::to_string(kReplayVersion));
                return false;
            }
        } else if (line.compare(0, 3, kEndWord) == 0 && (line.size() == 3 || line[3] == ' ')) {
            if (number == 2) {
                error = At(number, "the end line comes before any readings");
                return false;
            }
            replay.frames = static_cast<int>(number) - 3;
            const std::string reason = ParseEnd(line, replay.frames, crc);
            if (!reason.empty()) {
                error = At(number, reason);
                return false;
            }
            replay.endLine = number;
            ended = true;
            // Leaves the end line out of the checksum, as the writer does.
            continue;
        } else {
            const std::string reason = reader.Line(line, number);
            if (!reason.empty()) {
                error = At(number, reason);
                return false;
            }
        }
        // Runs over the line without its '\r' and adds a plain '\n', so the sum matches the
        // writer's whichever line ends the file has now.
        crc = Crc(crc, line.data(), line.size());
        crc = Crc(crc, "\n", 1);
        if (lastLine) break;
    }
    if (!ended && cutAllowed && number >= 2) {
        replay.frames = static_cast<int>(number) - 1;
        replay.endLine = number + 1;
        replay.cut = true;
        return true;
    }
    if (!ended) {
        error = At(number, cutAllowed ? "the file stops without its end line: cut short"
                                      : "the file stops without its end line: cut short (--replay-cut plays "
                                        "it to its last whole frame)");
        return false;
    }
    return true;
}

// Reads the whole file into memory before parsing, and puts the quoted path in front of whatever
// reason comes back.
bool LoadReplay(const std::string& path, Replay& replay, std::string& error, bool cutAllowed) {
    // A pipe serves as well as a file; neither is read past the largest replay.
    std::string text;
    switch (ReadFileWithin(path.c_str(), kReplayMaxBytes, text)) {
    case FileRead::Read: break;
    case FileRead::CannotRead:
    case FileRead::NotRegular: error = QuotedName(path) + ": cannot be read"; return false;
    case FileRead::TooLarge: error = QuotedName(path) + ": " + TooLarge(); return false;
    }
    if (!ParseReplay(text, replay, error, cutAllowed)) {
        error = QuotedName(path) + ": " + error;
        return false;
    }
    return true;
}

ReplayWriter::ReplayWriter(std::FILE* file) : file_(file) { crc_ = Crc(0, nullptr, 0); }

// Closes an owned file that Finish has not dealt with. No end line is written here, so such a
// recording can be read only with cutAllowed.
ReplayWriter::~ReplayWriter() {
    if (file_ && owned_) std::fclose(file_);
}

// A file opened for appending is emptied here, when the game has started; a pipe or a
// device is written as it is.
void ReplayWriter::Start() {
    // Set before the first line is written: Put calls Start while this is false, and Start itself
    // writes through Put, so setting it later would recurse without end.
    started_ = true;
    if (!EmptyIfRegularFile(file_)) {
        Fail();
        return;
    }
    const std::string head = std::string(kReplayMagic) + " " + std::to_string(kReplayVersion) + "\n";
    Put(head.data(), head.size());
}

// The way to the file for everything but the end line. The first call with a file starts it, so
// the first line always precedes the first reading. With no file the text is dropped without
// counting as a failure; after a failure nothing more is written.
void ReplayWriter::Put(const char* text, size_t length) {
    if (!started_ && file_) Start();
    if (!ok()) return;
    if (std::fwrite(text, 1, length, file_) != length) {
        Fail();
        return;
    }
    // Updated after a complete write, so the sum covers the bytes handed over and nothing else.
    crc_ = Crc(crc_, text, length);
}

// Writes the separating space before a token, not after it, so lines carry no trailing space.
void ReplayWriter::Token(const char* text, size_t length) {
    if (lineStarted_) Put(" ", 1);
    Put(text, length);
    lineStarted_ = true;
}

void ReplayWriter::Token(const char* text) { Token(text, std::strlen(text)); }

void ReplayWriter::Clock(uint32_t ms) {
    char text[16];
    const uint32_t step = ms - lastClock_;  // right across the wrap
    const int length = std::snprintf(text, sizeof text, "%u", step);
    lastClock_ = ms;
    // A step above the limit sets the sum to the limit, which is enough to cause a flush at the
    // next frame end and keeps a huge step from overflowing the sum.
    msSinceFlush_ = step > kFlushMs ? kFlushMs : msSinceFlush_ + step;
    Token(text, static_cast<size_t>(length));
}

void ReplayWriter::Keyboard(const uint8_t keyState[256]) {
    // Room for 'K' and three characters for each of the 256 keys. The length is passed along, so
    // no terminator is needed.
    char text[1 + 256 * 3];
    size_t length = 0;
    text[length++] = 'K';
    for (int code = 0; code < 256; ++code) {
        // Reduced to the high bit before comparing, so a change in the other bits does not count
        // as a key change.
        const uint8_t down = keyState[code] & 0x80;
        if (down != keys_[code]) {
            keys_[code] = down;
            text[length++] = down ? '+' : '-';
            const std::string hex = Hex2(static_cast<unsigned>(code));
            text[length++] = hex[0];
            text[length++] = hex[1];
        }
    }
    // Written even when no key changed: the token also records that the keyboard was read.
    Token(text, length);
}

void ReplayWriter::NoFocus() { Token("U"); }

void ReplayWriter::OpenController(bool attached) { Token(attached ? "C1" : "C0"); }

// Writes the differences from the last state written, and "J" alone if there are none. The buffer
// holds the longest case: 1 for the letter, 12 for each axis ("x-2147483648") and 2 for each of 16
// buttons, 57 in all.
void ReplayWriter::Controller(const ControllerState& state) {
    char text[64];
    size_t length = 0;
    text[length++] = 'J';
    if (state.x != controller_.x) length += std::snprintf(text + length, sizeof text - length, "x%d", state.x);
    if (state.y != controller_.y) length += std::snprintf(text + length, sizeof text - length, "y%d", state.y);
    for (int b = 0; b < 16; ++b) {
        const bool down = state.buttons[b] != 0;
        if (down != (controller_.buttons[b] != 0)) {
            text[length++] = down ? '+' : '-';
            text[length++] = "0123456789abcdef"[b];
        }
        // Stored as 0x80 or 0, the same two values the Reader uses, whatever non-zero byte came
        // in.
        controller_.buttons[b] = down ? 0x80 : 0;
    }
    controller_.x = state.x;
    controller_.y = state.y;
    Token(text, length);
}

void ReplayWriter::NoController() { Token("j"); }

void ReplayWriter::Pads(const PadState& pads) {
    char text[64];
    size_t length = 0;
    text[length++] = 'P';
    // Pairs each new state with a reference to the stored one, so that the loop below both
    // compares and updates pads_.
    const struct {
        bool now;
        bool& was;
        char name;
    } held[] = {{pads.up, pads_.up, 'u'},
                {pads.down, pads_.down, 'd'},
                {pads.left, pads_.left, 'l'},
                {pads.right, pads_.right, 'r'},
                {pads.south, pads_.south, 's'}};
    for (const auto& h : held) {
        if (h.now != h.was) {
            text[length++] = h.now ? '+' : '-';
            text[length++] = h.name;
            h.was = h.now;
        }
    }
    if (pads.stickX != pads_.stickX) length += std::snprintf(text + length, sizeof text - length, "x%d", pads.stickX);
    if (pads.stickY != pads_.stickY) length += std::snprintf(text + length, sizeof text - length, "y%d", pads.stickY);
    pads_.stickX = pads.stickX;
    pads_.stickY = pads.stickY;
    // Only the letter means no change. Writing it would make a token that Reader::Pads refuses.
    if (length > 1) Token(text, length);
}

void ReplayWriter::NoMessage() { Token("."); }

void ReplayWriter::Message(const platform::Message& message) {
    switch (message.type) {
    case MessageType::Quit: Token("Q"); return;
    case MessageType::Destroy: Token("D"); return;
    case MessageType::Other: Token("M"); return;
    case MessageType::DropFiles: break;
    }
    // Dropped files are the one message with content. Escaping keeps spaces, colons and line ends
    // in a path from splitting the token or the line: "a b" becomes "F:a%20b".
    std::string text = "F";
    for (const std::string& path : message.files) {
        text += ':';
        for (char c : path) {
            if (PlainPathByte(static_cast<unsigned char>(c))) {
                text += c;
            } else {
                text += '%';
                text += Hex2(static_cast<unsigned char>(c));
            }
        }
    }
    Token(text.data(), text.size());
}

void ReplayWriter::EndFrame() {
    // Written even if nothing was read in the frame, because the parser counts frames by lines.
    Put("\n", 1);
    lineStarted_ = false;
    ++frames_;
    // Whole frames reach the file within half a second of the game's clock, so that a game
    // killed outright leaves a recording that plays up to then.
    if (msSinceFlush_ >= kFlushMs && ok()) {
        msSinceFlush_ = 0;
        if (std::fflush(file_) != 0) {
            Fail();
        } else {
            flushedFrames_ = frames_;
        }
    }
}

// Can do its work once: it lets go of the file, and a second call returns false. If nothing was
// written before, the first Put still starts the file, giving a valid replay of 0 frames.
bool ReplayWriter::Finish() {
    if (!file_) return false;
    // Ends the line after the last shown frame without counting it, which is why this is not
    // EndFrame.
    Put("\n", 1);
    char end[64];
    const int length = std::snprintf(end, sizeof end, "%s %d %08x\n", kEndWord, frames_, crc_);
    // Bypasses Put, so that the end line does not enter the checksum it carries.
    if (ok() && std::fwrite(end, 1, static_cast<size_t>(length), file_) != static_cast<size_t>(length)) {
        Fail();
    }
    // Runs after an earlier failure too, so an owned file is closed in either case. Buffered bytes
    // may meet their write error only here, so the result counts as a write.
    if ((owned_ ? std::fclose(file_) : std::fflush(file_)) != 0 && !failed_) Fail();
    // Keeps the destructor from closing the file again and makes ok() false.
    file_ = nullptr;
    return !failed_;
}

// Must be called right after the failing call, before something else changes errno. Later failures
// leave the first reason in place.
void ReplayWriter::Fail() {
    if (!failed_) failure_ = errno;
    failed_ = true;
}

// Takes over `file`, which Finish closes. Clock values, controllers and pads go in as full states
// and the writer works out the changes again.
bool WriteReplay(const Replay& replay, std::FILE* file) {
    ReplayWriter writer(file);
    uint8_t keys[256] = {};
    // Readings begin on the second line. Each EndFrame moves the writer down one line, so lines
    // without readings are written as empty ones.
    uint32_t line = 2;
    for (const Reading& reading : replay.readings) {
        for (; line < reading.line; ++line) writer.EndFrame();
        switch (reading.kind) {
        case ReadingKind::Clock: writer.Clock(reading.value); break;
        case ReadingKind::Keys:
            // The writer wants the whole keyboard, so the changes are applied to a running key
            // table, which is handed over after the last of them.
            for (uint32_t i = 0; i < reading.count; ++i) {
                const KeyChange& change = replay.keyChanges[reading.first + i];
                keys[change.code] = change.down ? 0x80 : 0;
            }
            writer.Keyboard(keys);
            break;
        case ReadingKind::NoFocus: writer.NoFocus(); break;
        case ReadingKind::Controller: writer.Controller(replay.controllers[reading.value]); break;
        case ReadingKind::NoController: writer.NoController(); break;
        case ReadingKind::Pads: writer.Pads(replay.pads[reading.value]); break;
        case ReadingKind::OpenController: writer.OpenController(reading.value != 0); break;
        case ReadingKind::NoMessage: writer.NoMessage(); break;
        case ReadingKind::Message: {
            platform::Message message;
            message.type = static_cast<MessageType>(reading.value);
            message.files.assign(replay.files.begin() + reading.first,
                                 replay.files.begin() + reading.first + reading.count);
            writer.Message(message);
            break;
        }
        }
    }
    for (; line + 1 < replay.endLine; ++line) writer.EndFrame();
    return writer.Finish();
}

}  // namespace platform
