/*
 * Stands in for the Linux audio backend so that a test can drive the service's transfers step by
 * step. The test fills a FakeSystem and gives it to a FakeBackend; each stream opened there shares
 * one FakeStreamState with the test. Read blocks until Feed has queued a buffer, Write until Allow
 * has granted a credit, and Interrupt ends either wait. The state's mutex guards what changes in
 * it, and its one condition variable wakes both sides.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SystemAdapters/Linux/LinuxAudioBackend.h"

// An in-process sound system for the audio service: devices the test lists,
// and streams whose input the test feeds and whose output it collects.
namespace AudioTest {

using Samples = std::vector<int16_t>;
using Direction = LinuxAudioDirection;
// The longest a test waits for the worker; after it the Wait methods answer false instead of
// hanging the run.
inline constexpr auto kDeadline = std::chrono::seconds(10);

// What the test sees of one fake stream; the stream itself belongs to the service.
struct FakeStreamState {
    FakeStreamState(Direction direction, std::string uid, const LinuxAudioFormat& format)
        : direction(direction)
        , uid(std::move(uid))
        , format(format)
    {
    }

    // Input buffers for the worker to read.
    void Feed(Samples samples)
    {
        // One buffer answers one Read and must fit it exactly: a Read of 480 frames with 2
        // channels needs 960 samples.
        std::lock_guard<std::mutex> lock(mutex);
        input.push_back(std::move(samples));
        changed.notify_all();
    }
    // Lets the worker write this many more buffers.
    void Allow(int buffers)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Credits add up and start at 0, so the first Write blocks until the test allows it.
        writeCredits += buffers;
        changed.notify_all();
    }
    // Counts all buffers since the stream was opened, not those since the last call.
    bool WaitWritten(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kDeadline, [&] { return written.size() >= count; });
    }
    // Blocks until the worker waits for input that is not there.
    bool WaitStarved()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kDeadline, [&] { return starved; });
    }
    // Blocks until the worker has taken every buffer fed so far, told the
    // observers of it and waits for more.
    bool WaitDrained()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Both conditions are needed. Right after Feed, starved is still true until the worker
        // wakes, and input is already empty while the worker still handles the last buffer.
        return changed.wait_for(lock, kDeadline, [&] { return starved && input.empty(); });
    }

    // Constant after construction, so these three can be read without the lock.
    const Direction direction;
    const std::string uid;
    const LinuxAudioFormat format;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Samples> input;
    std::vector<Samples> written;
    int writeCredits = 0;
    // Stays set until Prepare clears it; until then Read and Write return kInterrupted at once.
    bool interrupted = false;
    bool starved = false;
    bool transferring = false;
    std::thread::id transferThread;
    int prepares = 0;
    int drops = 0;
    bool closed = false;
};

class FakeStream final : public LinuxAudioStream {
public:
    explicit FakeStream(std::shared_ptr<FakeStreamState> state)
        : state_(std::move(state))
    {
    }
    ~FakeStream() override
    {
        // The lock is a local of the body, so it is released before state_ gives up its share of
        // the mutex's owner.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closed = true;
    }

    int Prepare() override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->interrupted = false;
        ++state_->prepares;
        return 0;
    }

    int Read(int16_t* samples, int frames) override
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        Enter();
        // Set and announced before the wait, so that WaitStarved can see a worker that is about to
        // block.
        state_->starved = state_->input.empty();
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return state_->interrupted || !state_->input.empty(); });
        state_->starved = false;
        // An interruption wins over queued input, which stays in the queue for a Read after the
        // next Prepare.
        if (state_->interrupted) {
            return Leave(kInterrupted);
        }
        const Samples next = std::move(state_->input.front());
        state_->input.pop_front();
        // A buffer of the wrong size fails the test; it is already off the queue and nothing is
        // copied to the caller.
        if (next.size() != static_cast<std::size_t>(frames * state_->format.channels)) {
            ADD_FAILURE() << "fed " << next.size() << " samples for " << frames << " frames";
            return Leave(-22);
        }
        std::memcpy(samples, next.data(), next.size() * sizeof(int16_t));
        return Leave(0);
    }

    int Write(const int16_t* samples, int frames) override
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        Enter();
        state_->changed.wait(lock, [&] { return state_->interrupted || state_->writeCredits > 0; });
        // An interrupted Write spends no credit and records nothing.
        if (state_->interrupted) {
            return Leave(kInterrupted);
        }
        --state_->writeCredits;
        state_->written.emplace_back(samples, samples + frames * state_->format.channels);
        return Leave(0);
    }

    void Interrupt() noexcept override
    {
        // Taken so that the flag cannot change between a waiter's check and its sleep, which would
        // lose the wake-up.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->interrupted = true;
        state_->changed.notify_all();
    }

    int Drop() override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Drop is expected only after the running Read or Write has returned, so the caller has to
        // interrupt the worker and wait for it first.
        EXPECT_FALSE(state_->transferring) << "dropped while the worker transfers";
        ++state_->drops;
        return 0;
    }

private:
    // Called with the lock held.
    void Enter()
    {
        state_->transferring = true;
        state_->transferThread = std::this_thread::get_id();
    }
    int Leave(int result)
    {
        state_->transferring = false;
        // This also wakes WaitWritten, since Write appends its buffer before it comes here.
        state_->changed.notify_all();
        return result;
    }

    std::shared_ptr<FakeStreamState> state_;
};

// The devices and streams of the fake backend, kept by the test.
struct FakeSystem {
    // These fields have no lock, so set them while no other thread is inside the backend.
    std::vector<LinuxAudioDeviceInfo> devices;
    int listError = 0;
    std::set<std::string> failingUids;
    std::vector<std::shared_ptr<FakeStreamState>> opened;

    std::shared_ptr<FakeStreamState> Last(Direction direction) const
    {
        // Searched from the newest: after output, input, output, asking for the output gives the
        // third stream.
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
            if ((*it)->direction == direction) {
                return *it;
            }
        }
        return nullptr;
    }
};

class FakeBackend final : public LinuxAudioBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakeSystem> system)
        : system_(std::move(system))
    {
    }

    int ListDevices(std::vector<LinuxAudioDeviceInfo>& devices) override
    {
        // The list is filled in even when listError reports a failure.
        devices = system_->devices;
        return system_->listError;
    }

    std::unique_ptr<LinuxAudioStream> OpenStream(Direction direction, const std::string& uid,
                                                 const LinuxAudioFormat& format, int& error) override
    {
        // A refused open leaves no entry in opened, so Last still gives the earlier stream, if
        // there was one.
        if (system_->failingUids.count(uid) != 0) {
            error = -19;
            return nullptr;
        }
        error = 0;
        auto state = std::make_shared<FakeStreamState>(direction, uid, format);
        system_->opened.push_back(state);
        return std::make_unique<FakeStream>(state);
    }

private:
    std::shared_ptr<FakeSystem> system_;
};

// A null uid or name leaves that field as LinuxAudioDeviceInfo initialises it.
inline LinuxAudioDeviceInfo Device(const char* uid, const char* name, bool input, bool output)
{
    LinuxAudioDeviceInfo device;
    if (uid != nullptr) {
        device.uid = uid;
    }
    if (name != nullptr) {
        device.name = name;
    }
    device.hasInput = input;
    device.hasOutput = output;
    return device;
}

} // namespace AudioTest
