// Reading the lines of the headless runner's log in tests: one JSON object a frame, written by
// the game itself, so a field is found by its key.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testlog {

// The whole number after "key": in a log line; nothing when the line has no such key.
inline std::optional<long long> Number(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return std::nullopt;
    return std::atoll(line.c_str() + at + tag.size());
}

}  // namespace testlog
