#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "Breakpad/ReportingGuard.h"

struct AVFrame;

// A frame that frees itself (av_frame_free).
struct FFMPEGFrameFree {
    void operator()(AVFrame* frame) const noexcept;
};
using FFMPEGFramePtr = std::unique_ptr<AVFrame, FFMPEGFrameFree>;
// A new empty frame; null when memory runs out.
FFMPEGFramePtr MakeFFMPEGFrame();

namespace FFMPEGDecodeAheadThread {
// Names the calling thread as a movie decoder: otherwise it keeps the name
// of the player's worker, which started it.
void Name();
} // namespace FFMPEGDecodeAheadThread

// A movie player's video decoder on a thread of its own, a few pictures
// ahead of the requests: it goes on decoding while a picture is converted
// and while the caller takes it and asks for the next one, as a decoder
// alone would. Picture is what one decode yields, its frame and what the
// player notes with it; decode fills one and answers false at the end of
// the stream, after which the thread decodes no more until Discard. While
// the thread decodes it owns the decoder, the demuxer and the packet that
// decode uses; Pause and Discard hand them back between two pictures.
// All calls come from one thread at a time (the player's).
template <typename Picture>
class FFMPEGDecodeAhead {
public:
    using Decode = std::function<bool(Picture&)>;

    FFMPEGDecodeAhead(size_t ahead, Decode decode)
        : ahead_(ahead)
        , decode_(std::move(decode))
    {
    }
    ~FFMPEGDecodeAhead() { End(); }
    FFMPEGDecodeAhead(const FFMPEGDecodeAhead&) = delete;
    FFMPEGDecodeAhead& operator=(const FFMPEGDecodeAhead&) = delete;

    // The thread decodes on from the decoder's position; the first call
    // starts it.
    void Start()
    {
        {
            const std::lock_guard lock(lock_);
            if (decoding_) {
                return;
            }
            decoding_ = true;
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { Run(); });
            }
        }
        wanted_.notify_one();
    }

    // How many pictures the thread decodes ahead from now on.
    void SetAhead(size_t ahead)
    {
        {
            const std::lock_guard lock(lock_);
            ahead_ = ahead;
        }
        wanted_.notify_one();
    }

    // Whether the next picture is to be taken here: the thread decodes, or
    // holds pictures or the end it decoded.
    bool Holds()
    {
        const std::lock_guard lock(lock_);
        return decoding_ || ended_ || !pictures_.empty();
    }

    // The next picture, waiting for the thread: false at the end of the
    // stream, with what the last decode filled the first time and the
    // picture left as it is after that; false as well when the thread was
    // paused with nothing left.
    bool Take(Picture& picture)
    {
        Entry taken;
        {
            std::unique_lock lock(lock_);
            if (pictures_.empty() && decoding_ && !ended_) {
                lock.unlock();
                AwaitPictureAwake();
                lock.lock();
            }
            decoded_.wait(lock, [this] { return !pictures_.empty() || (!busy_ && (ended_ || !decoding_)); });
            if (pictures_.empty()) {
                return false;
            }
            taken = std::move(pictures_.front());
            pictures_.pop_front();
            queued_.store(pictures_.size(), std::memory_order_relaxed);
        }
        wanted_.notify_one();
        picture = std::move(taken.picture);
        return taken.produced;
    }

    // Stops the thread between two pictures; what it decoded stays to be taken.
    void Pause()
    {
        std::unique_lock lock(lock_);
        decoding_ = false;
        decoded_.wait(lock, [this] { return !busy_; });
    }

    // Stops the thread between two pictures and drops what it decoded, the
    // end too: the decoder is the caller's, to seek or flush.
    void Discard()
    {
        std::deque<Entry> dropped;
        {
            std::unique_lock lock(lock_);
            decoding_ = false;
            decoded_.wait(lock, [this] { return !busy_; });
            dropped.swap(pictures_);
            queued_.store(0, std::memory_order_relaxed);
            ended_ = false;
        }
    }

    // Discards, and the thread ends; a later Start starts another.
    void End()
    {
        Discard();
        {
            const std::lock_guard lock(lock_);
            quit_ = true;
        }
        wanted_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
        const std::lock_guard lock(lock_);
        quit_ = false;
    }

private:
    struct Entry {
        Picture picture{};
        bool produced = false;
    };

    // The thread is mostly about to end the very picture asked for: waiting
    // awake for it a while spares the thread the wake-up of a sleeping caller
    // (a system call and, on a virtual machine, a message to another core)
    // between two pictures. After a short spin the caller yields its core to
    // any thread waiting for one.
    void AwaitPictureAwake() const
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (queued_.load(std::memory_order_acquire) != 0) {
                return;
            }
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited >= kAwakeWait) {
                return;
            }
            if (waited < kSpin) {
#if defined(__x86_64__)
                for (int i = 0; i < 16; ++i) {
                    __builtin_ia32_pause();
                }
#endif
            } else {
                std::this_thread::yield();
            }
        }
    }

    void Run()
    {
        FFMPEGDecodeAheadThread::Name();
        std::unique_lock lock(lock_);
        for (;;) {
            wanted_.wait(lock, [this] { return quit_ || (decoding_ && !ended_ && pictures_.size() < ahead_); });
            if (quit_) {
                return;
            }
            busy_ = true;
            lock.unlock();
            Entry entry;
            // A decode that throws ends the stream here, as a read error does.
            RunReportingExceptions([&] { entry.produced = decode_(entry.picture); });
            lock.lock();
            busy_ = false;
            ended_ = !entry.produced;
            pictures_.push_back(std::move(entry));
            queued_.store(pictures_.size(), std::memory_order_release);
            // The request waiting for the picture, or a stop waiting for the decoder.
            decoded_.notify_all();
        }
    }

    static constexpr std::chrono::microseconds kAwakeWait{1000};
    static constexpr std::chrono::microseconds kSpin{20};

    size_t ahead_;
    const Decode decode_;
    // pictures_.size(), read without the lock while waiting awake.
    std::atomic<size_t> queued_{0};
    std::mutex lock_;
    std::condition_variable wanted_;
    std::condition_variable decoded_;
    std::deque<Entry> pictures_;
    bool decoding_ = false;
    bool busy_ = false;
    bool ended_ = false;
    bool quit_ = false;
    std::thread thread_;
};
