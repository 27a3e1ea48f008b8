/*
 * Turns a script's text into events, one for each line that holds words. ParseScript cuts a line
 * into words, reads the frame number and lets the second word choose the kind of event, with keys
 * as the fallback. The helpers report only what is wrong with a word, and ParseScript puts the
 * line number in front. LoadScript bounds the file's size, then hands its text on.
 */
#include "shell/script.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/file.h"
#include "platform/keys.h"

bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // strtoull sets errno on overflow but does not clear it, hence the reset above. The test of
    // `end` refuses trailing characters, as in "12x". strtoull also accepts a minus sign and wraps
    // the value round: "-18446744073709551615" would come out as 1, so the sign is refused by
    // itself.
    if (errno != 0 || *end != '\0' || text[0] == '-' || value > limit) {
        return false;
    }
    out = value;
    return true;
}

namespace {

// An error quotes no more of the script than this, however long the word.
constexpr size_t kQuotedBytes = 24;

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    quoted += platform::Quoted(word, kQuotedBytes);
    quoted += '\'';
    return quoted;
}

struct KeyName {
    const char* name;
    uint8_t code;
};
// clang-format off
constexpr KeyName kKeyNames[] = {
    {"ESCAPE", key::kEscape}, {"O", key::kO},       {"Z", key::kZ},       {"UP", key::kUp},
    {"LEFT", key::kLeft},     {"RIGHT", key::kRight}, {"DOWN", key::kDown},
};
// clang-format on

bool ParseKey(const std::string& token, uint8_t& code) {
    for (const KeyName& key : kKeyNames) {
        if (token == key.name) {
            code = key.code;
            return true;
        }
    }
    // A word that is no name in the table, which is matched in capitals, may still be a key code
    // from 1 to 255: "0x26" gives 38. Code 0 is refused.
    uint64_t value = 0;
    if (ParseNumber(token, 255, value) && value >= 1) {
        code = static_cast<uint8_t>(value);
        return true;
    }
    return false;
}

// A stick axis: a whole number from -32768 to 32767.
bool ParseAxis(const std::string& text, int16_t& out) {
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude = 0;
    // The sign is taken off first because ParseNumber refuses it, and the negative side reaches
    // one further: "-32768" gives the magnitude 32768, negated in 64 bits before it is narrowed. A
    // lone "-" leaves an empty text and "--5" leaves "-5", both refused.
    if (!ParseNumber(negative ? text.substr(1) : text, negative ? 32768 : 32767, magnitude)) {
        return false;
    }
    out = static_cast<int16_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

// What follows "pad": the d-pad directions and the south button held, and "stick X Y" for the
// left stick; nothing at all lets go of everything.
bool ParsePad(const std::vector<std::string>& tokens, platform::PadState& pad, std::string& error) {
    // Words 0 and 1 are the frame number and "pad" itself.
    for (size_t i = 2; i < tokens.size(); ++i) {
        const std::string& word = tokens[i];
        if (word == "up") {
            pad.up = true;
        } else if (word == "down") {
            pad.down = true;
        } else if (word == "left") {
            pad.left = true;
        } else if (word == "right") {
            pad.right = true;
        } else if (word == "south") {
            pad.south = true;
        } else if (word == "stick") {
            // Both numbers must be there before they are read: in "5 pad stick 100 -200" the word
            // "stick" is at 2 of 5 words, so 2 + 2 is still inside. The step of 2 below, with the
            // loop's own, then moves past them.
            if (i + 2 >= tokens.size() || !ParseAxis(tokens[i + 1], pad.stickX) ||
                !ParseAxis(tokens[i + 2], pad.stickY)) {
                error = "stick takes two whole numbers from -32768 to 32767";
                return false;
            }
            i += 2;
        } else {
            error = "unknown pad input " + Quoted(word);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<platform::ScriptEvent>& events, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // A '#' starts a comment wherever it stands, even inside a word, so a dropped path cannot
        // hold one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> tokens;
        // Words are split at any white space: a path with a space becomes two, and the carriage
        // return of a Windows line ending disappears.
        for (std::string word; words >> word;) {
            tokens.push_back(word);
        }
        if (tokens.empty()) {
            continue;
        }
        const std::string where = "script line " + std::to_string(number) + ": ";
        uint64_t frame = 0;
        // The upper limit is the largest 32-bit int, so that the cast below keeps the value.
        if (!ParseNumber(tokens[0], 0x7FFFFFFF, frame) || frame < 1) {
            error = where + "a line starts with a frame number from 1, not " + Quoted(tokens[0]);
            return false;
        }
        platform::ScriptEvent event;
        event.frame = static_cast<int>(frame);
        if (tokens.size() >= 2 && tokens[1] == "quit") {
            if (tokens.size() != 2) {
                error = where + "quit takes nothing after it";
                return false;
            }
            event.kind = platform::ScriptEvent::Kind::Quit;
        } else if (tokens.size() >= 2 && tokens[1] == "pad") {
            event.kind = platform::ScriptEvent::Kind::Pad;
            std::string what;
            if (!ParsePad(tokens, event.pad, what)) {
                error = where + what;
                return false;
            }
        } else if (tokens.size() >= 2 && tokens[1] == "drop") {
            if (tokens.size() < 3) {
                error = where + "drop needs at least one path";
                return false;
            }
            event.kind = platform::ScriptEvent::Kind::Drop;
            event.files.assign(tokens.begin() + 2, tokens.end());
        } else {
            // A frame number alone also ends up here and gives a Keys event with an empty list.
            event.kind = platform::ScriptEvent::Kind::Keys;
            for (size_t i = 1; i < tokens.size(); ++i) {
                uint8_t code = 0;
                if (!ParseKey(tokens[i], code)) {
                    error = where + "unknown key " + Quoted(tokens[i]);
                    return false;
                }
                event.keys.push_back(code);
            }
        }
        // Events are added behind what the caller's list already holds, and only once their line
        // has parsed whole; those of earlier lines stay there when a later line fails.
        events.push_back(std::move(event));
    }
    return true;
}

bool LoadScript(const std::string& path, std::vector<platform::ScriptEvent>& events, std::string& error) {
    std::string text;
    switch (platform::ReadFileWithin(path.c_str(), kMaxScriptBytes, text)) {
    case platform::FileRead::Read: break;
    case platform::FileRead::CannotRead:
    case platform::FileRead::NotRegular: error = "cannot read the script " + platform::QuotedName(path); return false;
    case platform::FileRead::TooLarge:
        // The shift turns bytes back into MiB: 64 << 20 is shown as 64.
        error = "the script " + platform::QuotedName(path) + " is larger than a script can be (" + std::to_string(kMaxScriptBytes >> 20) + " MiB)";
        return false;
    }
    return ParseScript(text, events, error);
}
