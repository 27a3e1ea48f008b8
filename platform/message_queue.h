// The window messages waiting for the game's message drain, in the order they came, kept by
// every back end in a fixed ring.
#pragma once

#include "platform/platform.h"

namespace platform {

class MessageQueue {
public:
    static constexpr int kCapacity = 64;

    // Adds a message at the end. A full queue drops the newest, as a system queue would; the
    // last place is kept for a quit, so that a run told to end always ends.
    void Push(Message&& message);
    void PushQuit();
    // Takes the oldest message; false when there is none.
    bool Pop(Message& out);
    bool empty() const { return count_ == 0; }

private:
    Message ring_[kCapacity];
    int head_ = 0, count_ = 0;
};

}  // namespace platform
