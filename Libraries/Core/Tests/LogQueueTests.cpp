#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Log/ZelLogQueue.h"

// The log's queue driven directly: the test's threads are its producers and
// the test itself its writer, so a producer can be held between taking its
// slot and publishing its line.

namespace {

using Zel::LogQueue;

uint64_t kernelThreadId() { return static_cast<uint64_t>(gettid()); }

struct ReadLine {
    std::string text;
    uint64_t thread;
};

class LogQueueTest : public ::testing::Test {
protected:
    explicit LogQueueTest(size_t ringCapacity = 64)
        : queue_(std::make_unique<LogQueue>(ringCapacity, [this] { wake(); }, kernelThreadId))
    {
    }

    void wake()
    {
        wakes_.fetch_add(1);
        wakes_.notify_all();
    }

    // One line through the calling thread's ring; a text longer than a slot
    // goes out of line, as the log puts it.
    static void log(LogQueue& queue, const std::string& text)
    {
        LogQueue::Entry entry;
        ASSERT_TRUE(queue.Claim(entry));
        fill(entry, text);
        queue.Enter(entry);
        queue.Publish(entry);
    }

    static void fill(const LogQueue::Entry& entry, const std::string& text)
    {
        if (text.size() < LogQueue::kTextCapacity) {
            std::memcpy(entry.slot->text, text.c_str(), text.size() + 1);
        } else {
            auto longText = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(longText.get(), text.c_str(), text.size() + 1);
            entry.slot->SetLongText(std::move(longText));
        }
        entry.slot->length = static_cast<uint32_t>(text.size());
    }

    // One round of the writer.
    std::vector<ReadLine> read(LogQueue::Round& round)
    {
        std::vector<ReadLine> lines;
        for (const LogQueue::Line& line : queue_->Read(1 << 20, round)) {
            lines.push_back({std::string(line.slot->Message(), line.slot->length), line.thread});
        }
        queue_->Done();
        return lines;
    }

    std::vector<std::string> readTexts()
    {
        LogQueue::Round round;
        std::vector<std::string> texts;
        for (const ReadLine& line : read(round)) {
            texts.push_back(line.text);
        }
        return texts;
    }

    std::atomic<int> wakes_{0};
    std::unique_ptr<LogQueue> queue_;
};

// A thread between taking its slot and publishing its line holds back the
// lines of other threads that came after its last published one: its line
// may have entered before them (then it must come first) or not yet.
TEST_F(LogQueueTest, ALineBeingEnteredHoldsBackLaterLinesOfOtherThreads)
{
    const struct {
        const char* what;
        std::vector<std::string> before; // published by the holding thread first
        bool entered;                    // held after its line entered, else before
        std::vector<std::string> after;  // what comes out once it publishes
    } cases[] = {
        {"entered, the thread's first line", {}, true, {"A", "B1", "B2"}},
        {"entered, after lines of its own", {"A0", "A1"}, true, {"A", "B1", "B2"}},
        {"not entered yet, the thread's first line", {}, false, {"B1", "B2", "A"}},
        {"not entered yet, after lines of its own", {"A0", "A1"}, false, {"B1", "B2", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> holding{false};
        std::atomic<bool> goOn{false};
        std::thread holder([&] {
            for (const std::string& text : c.before) {
                log(*queue_, text);
            }
            LogQueue::Entry entry;
            ASSERT_TRUE(queue_->Claim(entry));
            fill(entry, "A");
            if (c.entered) {
                queue_->Enter(entry);
            }
            holding.store(true);
            holding.notify_all();
            goOn.wait(false);
            if (!c.entered) {
                queue_->Enter(entry);
            }
            queue_->Publish(entry);
        });
        holding.wait(false);
        log(*queue_, "B1");
        log(*queue_, "B2");

        LogQueue::Round round;
        std::vector<std::string> first;
        for (const ReadLine& line : read(round)) {
            first.push_back(line.text);
        }
        EXPECT_EQ(first, c.before);
        EXPECT_TRUE(round.held);
        EXPECT_FALSE(round.drained);

        goOn.store(true);
        goOn.notify_all();
        holder.join();
        EXPECT_EQ(readTexts(), c.after);
    }
}

TEST_F(LogQueueTest, LinesCarryTheThreadThatLoggedThem)
{
    uint64_t other = 0;
    std::thread thread([&] {
        other = kernelThreadId();
        log(*queue_, "other");
    });
    thread.join();
    log(*queue_, "this");
    LogQueue::Round round;
    const std::vector<ReadLine> lines = read(round);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "other");
    EXPECT_EQ(lines[0].thread, other);
    EXPECT_EQ(lines[1].text, "this");
    EXPECT_EQ(lines[1].thread, kernelThreadId());
    EXPECT_NE(other, kernelThreadId());
}

// Closing while a producer is between its slot and its line: the line still
// comes out, and the writer learns it is done only after it.
TEST_F(LogQueueTest, ALineEnteringAsTheQueueClosesIsStillRead)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> publish{false};
    std::thread holder([&] {
        LogQueue::Entry entry;
        ASSERT_TRUE(queue_->Claim(entry));
        entered.store(true);
        entered.notify_all();
        publish.wait(false);
        fill(entry, "entered before closing");
        queue_->Enter(entry);
        queue_->Publish(entry);
    });
    entered.wait(false);
    queue_->Close();
    LogQueue::Entry late;
    EXPECT_FALSE(queue_->Claim(late));

    LogQueue::Round round;
    EXPECT_TRUE(read(round).empty());
    EXPECT_TRUE(round.closed);
    EXPECT_FALSE(round.drained);

    publish.store(true);
    publish.notify_all();
    holder.join();
    const std::vector<ReadLine> lines = read(round);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "entered before closing");
    EXPECT_TRUE(read(round).empty());
    EXPECT_TRUE(round.closed);
    EXPECT_TRUE(round.drained);
}

// Threads that log into two queues in turn: each queue gets every line of
// its own, in order, and a thread's ring of one queue is let go of as the
// thread moves to the other, so ended threads leave neither queue holding
// their rings.
TEST_F(LogQueueTest, ThreadsLoggingIntoTwoQueuesInTurnLoseNoLineAndLeaveNoRingBehind)
{
    constexpr int kThreads = 12;
    LogQueue other(64, [] {}, kernelThreadId);
    for (int t = 0; t < kThreads; ++t) {
        std::thread([&, t] {
            const std::string name = std::to_string(t);
            log(*queue_, name + " a1");
            log(other, name + " b1");
            log(*queue_, name + " a2");
            log(other, name + " b2");
        }).join();
    }
    const auto readAll = [](LogQueue& queue) {
        LogQueue::Round round;
        std::vector<std::string> texts;
        for (const LogQueue::Line& line : queue.Read(1 << 20, round)) {
            texts.emplace_back(line.slot->Message(), line.slot->length);
        }
        queue.Done();
        return texts;
    };
    std::vector<std::string> expectedA;
    std::vector<std::string> expectedB;
    for (int t = 0; t < kThreads; ++t) {
        const std::string name = std::to_string(t);
        expectedA.insert(expectedA.end(), {name + " a1", name + " a2"});
        expectedB.insert(expectedB.end(), {name + " b1", name + " b2"});
    }
    EXPECT_EQ(readAll(*queue_), expectedA);
    EXPECT_EQ(readAll(other), expectedB);
    EXPECT_TRUE(readAll(*queue_).empty());
    EXPECT_TRUE(readAll(other).empty());
    EXPECT_LT(queue_->RingsHeld(), static_cast<size_t>(kThreads));
    EXPECT_LT(other.RingsHeld(), static_cast<size_t>(kThreads));
}

class LogQueueSmallRingTest : public LogQueueTest {
protected:
    static constexpr size_t kRing = 8;
    LogQueueSmallRingTest() : LogQueueTest(kRing) {}
};

// A producer whose ring is full wakes the writer and waits for it: no line
// is dropped or written over.
TEST_F(LogQueueSmallRingTest, AFullRingWaitsForTheWriter)
{
    constexpr int kLines = 3 * kRing + 1;
    std::atomic<int> published{0};
    std::thread producer([&] {
        for (int i = 0; i < kLines; ++i) {
            log(*queue_, "line " + std::to_string(i));
            published.fetch_add(1);
        }
    });
    std::vector<std::string> texts;
    int seenWakes = 0;
    while (texts.size() < static_cast<size_t>(kLines)) {
        if (static_cast<size_t>(kLines) - texts.size() > kRing) {
            // The producer fills its ring, then wakes the writer and waits.
            int wakes = 0;
            while ((wakes = wakes_.load()) == seenWakes) {
                wakes_.wait(wakes);
            }
            seenWakes = wakes;
            EXPECT_LE(published.load(), static_cast<int>(texts.size() + kRing)) << "the producer went on over a full ring";
        }
        for (const std::string& text : readTexts()) {
            texts.push_back(text);
        }
    }
    producer.join();
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(texts[static_cast<size_t>(i)], "line " + std::to_string(i));
    }
}

// Threads come and go, each logging a few lines, some of them long, while
// the writer reads: every line comes out, in its thread's order and with its
// thread, and the rings of ended threads are reused instead of piling up.
// Each wave starts once the writer has read the wave before: only the writer
// hands an ended thread's ring on, so a writer kept off the processor for
// several waves would rightly leave a ring for each of their threads.
TEST_F(LogQueueTest, ShortLivedThreadsLoseNoLineAndLeaveNoRingBehind)
{
    constexpr int kWaves = 40;
    constexpr int kThreadsPerWave = 6;
    constexpr int kLinesPerThread = 4;
    const std::string longTail(400, 'x');
    std::atomic<bool> producing{true};
    std::vector<ReadLine> lines;
    std::atomic<size_t> linesRead{0};
    size_t mostRings = 0;
    std::thread writer([&] {
        LogQueue::Round round;
        while (true) {
            const bool last = !producing.load();
            for (ReadLine& line : read(round)) {
                lines.push_back(std::move(line));
            }
            linesRead.store(lines.size());
            mostRings = std::max(mostRings, queue_->RingsHeld());
            if (last && round.drained) {
                return;
            }
            std::this_thread::yield();
        }
    });
    std::vector<uint64_t> threadIds(kWaves * kThreadsPerWave);
    for (int wave = 0; wave < kWaves; ++wave) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreadsPerWave; ++t) {
            const int producer = wave * kThreadsPerWave + t;
            threads.emplace_back([&, producer] {
                threadIds[static_cast<size_t>(producer)] = kernelThreadId();
                for (int i = 0; i < kLinesPerThread; ++i) {
                    log(*queue_, std::to_string(producer) + " " + std::to_string(i) + (i == 1 ? longTail : ""));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const size_t written = static_cast<size_t>((wave + 1) * kThreadsPerWave * kLinesPerThread);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (linesRead.load() < written && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    producing.store(false);
    writer.join();

    std::vector<int> next(kWaves * kThreadsPerWave, 0);
    for (const ReadLine& line : lines) {
        const size_t blank = line.text.find(' ');
        ASSERT_NE(blank, std::string::npos) << line.text;
        const int producer = std::stoi(line.text.substr(0, blank));
        const int index = std::stoi(line.text.substr(blank + 1));
        ASSERT_EQ(index, next[static_cast<size_t>(producer)]) << line.text;
        EXPECT_EQ(line.thread, threadIds[static_cast<size_t>(producer)]) << line.text;
        if (index == 1) {
            EXPECT_EQ(line.text.size(), std::to_string(producer).size() + 2 + longTail.size());
        }
        ++next[static_cast<size_t>(producer)];
    }
    for (size_t producer = 0; producer < next.size(); ++producer) {
        EXPECT_EQ(next[producer], kLinesPerThread) << "producer " << producer;
    }
    // A few rings for the threads alive at once and those kept for reuse,
    // not one for every thread that ever logged.
    EXPECT_LE(mostRings, static_cast<size_t>(3 * kThreadsPerWave));
    EXPECT_LE(queue_->RingsHeld(), static_cast<size_t>(kThreadsPerWave));
}

} // namespace
