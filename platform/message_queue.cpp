/*
 * Keeps waiting messages in a ring, with head_ at the oldest and count_ giving the length, so
 * adding or taking one moves no other.
 */
#include "platform/message_queue.h"

#include <utility>

namespace platform {

void MessageQueue::Push(Message&& message) {
    const int room = message.type == MessageType::Quit ? kCapacity : kCapacity - 1;
    if (count_ >= room) return;
    // With head_ 62 and count_ 3, (62 + 3) % 64 puts the new message in place 1.
    ring_[(head_ + count_) % kCapacity] = std::move(message);
    ++count_;
}

void MessageQueue::PushQuit() {
    Message quit;
    quit.type = MessageType::Quit;
    Push(std::move(quit));
}

bool MessageQueue::Pop(Message& out) {
    if (count_ == 0) return false;
    out = std::move(ring_[head_]);
    ring_[head_] = Message{};  // its files go with it
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return true;
}

}  // namespace platform
