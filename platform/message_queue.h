// The window messages waiting for the game's message drain, in the order they came, kept by
// every back end in a fixed ring; and the back end's part that hands them to the game.
#pragma once

#include <utility>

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

// A back end whose messages wait in a MessageQueue: the quit the game posts joins them, and a
// signal to end (end_signals.h) comes as the window's close, once, as the player's would.
class QueuedBackend : public Backend {
public:
    // When none waits: first the signal to end, then the system's new messages (Gather).
    bool PeekMessage(Message& out) final;
    void PostQuitMessage() final { queue_.PushQuit(); }

protected:
    void Post(Message&& message) { queue_.Push(std::move(message)); }
    // Moves the system's messages that came since into the queue (Post).
    virtual void Gather() {}

private:
    MessageQueue queue_;
    bool endSignalSeen_ = false;
};

}  // namespace platform
