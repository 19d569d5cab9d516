/*
 * Checks how ThreadMessageInbox recovers when more is pushed than its ring holds: refused messages
 * are destroyed at once, and the next Drain() delivers a single resync request, however many were
 * lost. ResyncCounter keeps that request apart from the other messages, and Discard() must drop
 * both.
 */
#include <gtest/gtest.h>

#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/ThreadMessageInbox.h"
#include "RecordingDispatcher.h"
#include "ZelTest/CapturedLog.h"

namespace {

// Counts the full resynchronisations asked for, and the other messages.
class ResyncCounter : public ThreadMessageDispatcher {
public:
    void DispatchMessage(ThreadMessage* message) override
    {
        // CountedMessage is not an options message, so the cast gives null and it counts under
        // others.
        auto* options = dynamic_cast<ThreadMessage_General_Options*>(message);
        if (options && options->option == ETHM_OPTION_RESYNC && options->enabled)
            ++resyncs;
        else
            ++others;
    }
    int resyncs = 0;
    int others = 0;
};

} // namespace

TEST(ThreadMessageInbox, ABurstLargerThanTheRingEndsInOneResyncAtTheNextDrain)
{
    ZelTest::CapturedLog log;
    int destroyed = 0;
    ThreadMessageInbox inbox(4);
    ResyncCounter receiver;
    inbox.GetQueue().AddMessageDispatcher(ETHM_CATEGORY_GENERAL, receiver);
    int accepted = 0;
    for (int i = 0; i < 10; ++i) {
        ThreadMessage* m = new CountedMessage(i, destroyed);
        accepted += inbox.Push(m) ? 1 : 0;
    }
    // Ring of 4, ten pushes: messages 0 to 3 wait, and 4 to 9 are destroyed inside Push.
    EXPECT_EQ(accepted, 4);
    EXPECT_EQ(destroyed, 6);
    EXPECT_TRUE(inbox.IsResyncPending());

    inbox.Drain();
    EXPECT_EQ(receiver.others, 4);
    EXPECT_EQ(receiver.resyncs, 1);
    EXPECT_FALSE(inbox.IsResyncPending());
    EXPECT_EQ(destroyed, 10);

    // A drain after a clean frame asks for nothing more.
    inbox.Drain();
    EXPECT_EQ(receiver.resyncs, 1);

    // One log line per burst.
    ThreadMessage* m = nullptr;
    // Two of these six are refused, yet they add one resync, from 1 to 2.
    for (int i = 0; i < 6; ++i) {
        m = new CountedMessage(i, destroyed);
        inbox.Push(m);
    }
    inbox.Drain();
    EXPECT_EQ(receiver.resyncs, 2);
    std::string text = log.Text();
    size_t first = text.find("an edit was lost");
    // Must stop here, because npos + 1 wraps to 0 and the next search would start over.
    ASSERT_NE(first, std::string::npos) << text;
    size_t second = text.find("an edit was lost", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.find("an edit was lost", second + 1), std::string::npos);
}

TEST(ThreadMessageInbox, DiscardDropsTheQueueAndThePendingResync)
{
    int destroyed = 0;
    ThreadMessageInbox inbox(1);
    ResyncCounter receiver;
    inbox.GetQueue().AddMessageDispatcher(ETHM_CATEGORY_GENERAL, receiver);
    for (int i = 0; i < 2; ++i) {
        ThreadMessage* m = new CountedMessage(i, destroyed);
        inbox.Push(m);
    }
    // Message 1 was refused, which left a resync pending, while message 0 still sits in the single
    // slot.
    inbox.Discard();
    inbox.Drain();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(receiver.resyncs + receiver.others, 0);
}
