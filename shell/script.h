// Replay scripts: what the headless back end is to play, frame by frame, as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

// A script larger than this is refused unread: a line for every frame of some fifteen hours.
constexpr uint64_t kMaxScriptBytes = 64u << 20;

// A whole number, decimal or 0x-hexadecimal, from 0 up to `limit`. False for anything else.
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& out);

// Reads a replay script: lines "F KEY...", "F pad [up|down|left|right|south|stick X Y]...",
// "F quit", "F drop PATH...", '#' comments.
// False with "script line L: ..." in `error` for the first bad line.
bool ParseScript(const std::string& text, std::vector<platform::ScriptEvent>& events, std::string& error);
// Reads a script file, a pipe as well; false with the reason in `error`, which names the file
// when it cannot be read or is larger than kMaxScriptBytes.
bool LoadScript(const std::string& path, std::vector<platform::ScriptEvent>& events, std::string& error);
