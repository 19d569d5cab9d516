/*
 * Exercises ThreadMessageQueue on one thread: its capacity, its order of delivery, the merging of
 * coalescing messages, and who holds a message when. Messages carry a tag that shows the order and
 * raise a counter when destroyed, so a leak shows as a wrong total. Plain messages leave in the
 * order they came; coalescing ones are kept by key and follow them. A popped message belongs to
 * the caller, who must release it, while DispatchMessages() releases what it delivers.
 */
#include <gtest/gtest.h>

#include "Engine/ThreadMessage/ThreadMessageQueue.h"
#include "RecordingDispatcher.h"
#include "ZelTest/CapturedLog.h"

namespace {

// The counter is taken by reference and has to outlive the messages; the tests declare it before
// the queue, whose destructor may still release some.
ThreadMessage* Make(int tag, int& destroyed, ETHM_CATEGORY category = ETHM_CATEGORY_GENERAL, uint32_t type = 0,
                    bool coalesce = false)
{
    return new CountedMessage(tag, destroyed, category, type, coalesce);
}

// PushMessage takes the pointer by reference and clears it when it refuses, so it cannot take a
// temporary; this wrapper gives it a named one.
bool Push(ThreadMessageQueue& queue, ThreadMessage* message) { return queue.PushMessage(message); }

} // namespace

TEST(ThreadMessageQueue, EveryOneOfThreeSlotsIsUsableAndAFourthPushIsReleased)
{
    int destroyed = 0;
    ThreadMessageQueue queue(3);
    EXPECT_TRUE(Push(queue, Make(1, destroyed)));
    EXPECT_TRUE(Push(queue, Make(2, destroyed)));
    EXPECT_TRUE(Push(queue, Make(3, destroyed)));
    // Pushed without the wrapper, which would have its own copy cleared instead of this pointer.
    ThreadMessage* fourth = Make(4, destroyed);
    EXPECT_FALSE(queue.PushMessage(fourth));
    EXPECT_EQ(fourth, nullptr);
    EXPECT_EQ(destroyed, 1);
    for (int tag = 1; tag <= 3; ++tag) {
        ThreadMessage* m = queue.PopMessage();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(TagOf(m), tag);
        m->Release();
    }
    EXPECT_EQ(queue.PopMessage(), nullptr);
    EXPECT_EQ(destroyed, 4);
}

TEST(ThreadMessageQueue, KeepsFifoOrderAcrossManyWrapArounds)
{
    int destroyed = 0;
    ThreadMessageQueue queue(3);
    int next = 0, expected = 0;
    // Uneven batches move the positions past the end again and again.
    for (int round = 0; round < 20; ++round) {
        // Batches of 1, 2, 3, 1, 2, 3 and so on: none exceeds the three slots, so no push is
        // refused, and 20 rounds carry 39 messages through them.
        int batch = 1 + round % 3;
        for (int i = 0; i < batch; ++i)
            ASSERT_TRUE(Push(queue, Make(next++, destroyed)));
        for (int i = 0; i < batch; ++i) {
            ThreadMessage* m = queue.PopMessage();
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(TagOf(m), expected++);
            m->Release();
        }
    }
    EXPECT_EQ(destroyed, next);
}

TEST(ThreadMessageQueue, CoalescingKeepsTheNewestAndDeliversAfterPlainMessagesByKey)
{
    int destroyed = 0;
    ThreadMessageQueue queue(8);
    RecordingDispatcher receiver;
    std::vector<int> destroyedWhenSeen;
    // Notes the counter while the message being delivered is still alive, so it covers just the
    // earlier releases.
    receiver.onMessage = [&](ThreadMessage*) { destroyedWhenSeen.push_back(destroyed); };
    queue.AddMessageDispatcher(ETHM_CATEGORY_GENERAL, receiver);

    Push(queue, Make(1, destroyed, ETHM_CATEGORY_GENERAL, 7, true)); // key 0x10007, replaced
    Push(queue, Make(2, destroyed, ETHM_CATEGORY_GENERAL, 0));
    Push(queue, Make(3, destroyed, ETHM_CATEGORY_GENERAL, 7, true)); // key 0x10007
    Push(queue, Make(4, destroyed, ETHM_CATEGORY_GENERAL, 6, true)); // key 0x10006
    Push(queue, Make(5, destroyed, ETHM_CATEGORY_GENERAL, 1));
    queue.DispatchMessages();

    // The key is the category shifted left by 16, plus the type. Plain 2 and 5 come first, then
    // the coalescing ones by rising key: 4 under 0x10006 before 3 under 0x10007, though 3 was
    // pushed earlier. When 4 arrives, 1, 2 and 5 have been released, hence the count of 3.
    EXPECT_EQ(receiver.tags, (std::vector<int>{2, 5, 4, 3}));
    // The replaced one is gone before anything coalescing arrives.
    EXPECT_EQ(destroyedWhenSeen[2], 3);
    EXPECT_EQ(destroyed, 5);

    // Entries emptied after delivery: a second drain delivers only its own.
    receiver.tags.clear();
    Push(queue, Make(6, destroyed, ETHM_CATEGORY_GENERAL, 6, true));
    queue.DispatchMessages();
    // A leftover entry would show here as tag 3 or 4 again.
    EXPECT_EQ(receiver.tags, (std::vector<int>{6}));
    EXPECT_EQ(destroyed, 6);
}

TEST(ThreadMessageQueue, AMessagePushedByAReceiverArrivesInTheSameDrain)
{
    int destroyed = 0;
    ThreadMessageQueue queue(2);
    RecordingDispatcher receiver;
    receiver.onMessage = [&](ThreadMessage* m) {
        // Without this condition message 2 would push another in turn, and the drain would not
        // end.
        if (TagOf(m) == 1)
            Push(queue, Make(2, destroyed));
    };
    queue.AddMessageDispatcher(ETHM_CATEGORY_GENERAL, receiver);
    Push(queue, Make(1, destroyed));
    queue.DispatchMessages();
    EXPECT_EQ(receiver.tags, (std::vector<int>{1, 2}));
    EXPECT_EQ(destroyed, 2);
}

TEST(ThreadMessageQueue, AReceiverThatKeepsAMessageHoldsItBeyondTheDrain)
{
    int destroyed = 0;
    ThreadMessageQueue queue(2);
    RecordingDispatcher receiver;
    ThreadMessage* kept = nullptr;
    receiver.onMessage = [&](ThreadMessage* m) {
        // The queue drops its own reference after delivery; without this one kept would dangle.
        m->AddRef();
        kept = m;
    };
    queue.AddMessageDispatcher(ETHM_CATEGORY_GENERAL, receiver);
    Push(queue, Make(1, destroyed));
    queue.DispatchMessages();
    ASSERT_EQ(destroyed, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(ThreadMessageQueue, DeliversByCategoryInRegistrationOrder)
{
    ZelTest::CapturedLog log;
    int destroyed = 0;
    ThreadMessageQueue queue(8);
    std::vector<std::string> calls;
    RecordingDispatcher first, second;
    first.onMessage = [&](ThreadMessage* m) { calls.push_back("first " + std::to_string(TagOf(m))); };
    second.onMessage = [&](ThreadMessage* m) { calls.push_back("second " + std::to_string(TagOf(m))); };
    queue.AddMessageDispatcher(ETHM_CATEGORY_VIRTUALSCREEN, first);
    queue.AddMessageDispatcher(ETHM_CATEGORY_VIRTUALSCREEN, second);
    queue.AddMessageDispatcher(ETHM_CATEGORY_CANVAS, first);
    // The key keeps the low 16 bits.
    queue.AddMessageDispatcher(0x10000u | ETHM_CATEGORY_CANVAS, first);

    Push(queue, Make(1, destroyed, ETHM_CATEGORY_VIRTUALSCREEN));
    Push(queue, Make(2, destroyed, ETHM_CATEGORY_CANVAS));
    // With no receiver a message is still taken out and released, which makes the total 3.
    Push(queue, Make(3, destroyed, ETHM_CATEGORY_SOURCE)); // nobody
    queue.DispatchMessages();

    // Message 2 reaches first just once: 0x10000 | 6 has the same low 16 bits as the canvas key,
    // so that registration is refused and logged.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "first 2"}));
    EXPECT_EQ(destroyed, 3);
    std::string text = log.Text();
    EXPECT_NE(text.find("Thread Message Dispatcher with Id: 6 already in the list"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unable to remove"), std::string::npos);
}

TEST(ThreadMessageQueue, RemovingADispatcherDropsEveryCategoryAndASecondRemovalLogs)
{
    ZelTest::CapturedLog log;
    int destroyed = 0;
    ThreadMessageQueue queue(8);
    RecordingDispatcher removed, kept;
    for (auto category : {ETHM_CATEGORY_GENERAL, ETHM_CATEGORY_CANVAS, ETHM_CATEGORY_GEOMCORRECTION})
        queue.AddMessageDispatcher(category, removed);
    queue.AddMessageDispatcher(ETHM_CATEGORY_CANVAS, kept);
    // One call removes all three registrations, while kept, which shares the canvas category, must
    // stay.
    queue.RemoveMessageDispatcher(removed);
    EXPECT_EQ(log.TakeNew().find("Unable to remove"), std::string::npos);

    for (auto category : {ETHM_CATEGORY_GENERAL, ETHM_CATEGORY_CANVAS, ETHM_CATEGORY_GEOMCORRECTION})
        Push(queue, Make(int(category), destroyed, category));
    queue.DispatchMessages();
    EXPECT_TRUE(removed.tags.empty());
    EXPECT_EQ(kept.tags, (std::vector<int>{ETHM_CATEGORY_CANVAS}));

    queue.RemoveMessageDispatcher(removed);
    EXPECT_NE(log.Text().find("Thread Message Dispatcher not found in the list! Unable to remove"), std::string::npos);
}

TEST(ThreadMessageQueue, DiscardAndDestructionReleaseEachQueuedMessageOnce)
{
    int destroyed = 0;
    RecordingDispatcher receiver;
    {
        // The inner scope ends the queue's life before the totals are read: two messages go in the
        // discard and four in the destructor, 2 + 4 = 6, and neither way delivers them.
        ThreadMessageQueue queue(4);
        queue.AddMessageDispatcher(ETHM_CATEGORY_GENERAL, receiver);
        Push(queue, Make(1, destroyed));
        Push(queue, Make(2, destroyed));
        queue.DiscardAllMessages();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(queue.PopMessage(), nullptr);
        // Positions moved; the leftovers sit across the end of the ring.
        for (int tag = 3; tag <= 6; ++tag)
            Push(queue, Make(tag, destroyed));
    }
    EXPECT_EQ(destroyed, 6);
    EXPECT_TRUE(receiver.tags.empty());
}
