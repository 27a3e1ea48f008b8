// The window messages every back end keeps for the game's drain: in the order they came, a
// full queue dropping the newest but never a quit.
#include <gtest/gtest.h>

#include <string>

#include "platform/message_queue.h"

namespace {

using platform::Message;
using platform::MessageQueue;
using platform::MessageType;

Message Drop(const std::string& file) {
    Message m;
    m.type = MessageType::DropFiles;
    m.files.push_back(file);
    return m;
}

TEST(MessageQueue, InTheOrderTheyCame) {
    MessageQueue queue;
    Message out;
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.Pop(out));
    // Around the ring more than once.
    for (int round = 0; round < 3 * MessageQueue::kCapacity; ++round) {
        queue.Push(Drop(std::to_string(round)));
        queue.PushQuit();
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(out.type, MessageType::DropFiles);
        ASSERT_EQ(out.files.size(), 1u);
        EXPECT_EQ(out.files[0], std::to_string(round));
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(out.type, MessageType::Quit);
        EXPECT_TRUE(out.files.empty());
        EXPECT_TRUE(queue.empty());
    }
}

TEST(MessageQueue, AFullQueueDropsTheNewestButKeepsRoomForAQuit) {
    MessageQueue queue;
    for (int i = 0; i < MessageQueue::kCapacity + 5; ++i) queue.Push(Drop(std::to_string(i)));
    queue.PushQuit();
    queue.PushQuit();  // the queue is full now: a second quit has no place
    Message out;
    for (int i = 0; i < MessageQueue::kCapacity - 1; ++i) {
        ASSERT_TRUE(queue.Pop(out)) << i;
        ASSERT_EQ(out.type, MessageType::DropFiles) << i;
        EXPECT_EQ(out.files[0], std::to_string(i));
    }
    ASSERT_TRUE(queue.Pop(out));
    EXPECT_EQ(out.type, MessageType::Quit);
    EXPECT_FALSE(queue.Pop(out));
}

}  // namespace
