/*
 * The waiting messages run from head_ for count_ places, wrapping at the end of the ring, and new
 * sources are asked only once it is empty.
 */
#include "platform/message_queue.h"

#include <utility>

#include "platform/end_signals.h"

namespace platform {

void MessageQueue::Push(Message&& message) {
    // An ordinary message is refused once 63 wait; a quit may still take the 64th place.
    const int room = message.type == MessageType::Quit ? kCapacity : kCapacity - 1;
    if (count_ >= room) return;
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

bool QueuedBackend::PeekMessage(Message& out) {
    if (queue_.empty()) {
        // The ring is empty here, so the close finds room and comes before anything Gather posts.
        if (!endSignalSeen_ && EndSignal() != 0) {
            endSignalSeen_ = true;
            Message destroy;
            destroy.type = MessageType::Destroy;
            queue_.Push(std::move(destroy));
        }
        Gather();
    }
    return queue_.Pop(out);
}

}  // namespace platform
