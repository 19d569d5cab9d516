#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace Zel {

// The log's queue: a bounded ring of preallocated slots for every thread that
// logs, which that thread fills in place and one writer thread empties. A
// producer shares no cache line with other producers, takes no lock and makes
// no system call unless its ring is full, when it waits for the writer.
//
// Lines of different threads are ordered by the moment they enter: each line
// takes a key from a machine-wide monotonic clock as it enters, and the writer
// merges the rings by key. It writes a line only when no line with a smaller
// key can still be published:
// - a producer first marks its ring "entering" (a store to its own cache line
//   that is globally visible before it goes on), fills its slot, then reads
//   the clock for the line's key, and clears the mark as it publishes;
// - the writer first reads the clock (now), then each ring's mark. A ring not
//   entering showed every line it entered before now: a line entered later
//   reads the clock after the writer did, so its key is above now. A ring
//   entering holds the bound at its last published key: the line it enters
//   gets a larger key.
// So every line below the bound is published, and lines are written in key
// order. The clock is the processor's time-stamp counter when the kernel keeps
// the machine's time with it (then it runs at one rate on every core and the
// cores agree: the kernel checks that a reading on one core is never behind a
// reading taken before it on another), else the system's monotonic clock.
// A thread that logs alone needs no clock (see Enter).
//
// A thread's ring is retired as the thread ends by the destructor of a
// thread key of this copy of the code, not of a thread-local object: the C
// library keeps a shared object loaded while a thread-local object of it
// waits for its thread's end, so a plug-in that linked the log in and logged
// from a long-lived host thread would never be unloaded. The key is
// deleted, and the rings still held are retired, as this copy's static
// objects end (the library unloaded or the process ending).
//
// The writer only reads slots, and only published ones: a producer learns
// that its slot is free from its ring's count of written lines, which it reads
// once a lap of the ring. So a producer's hot path loads nothing that the
// writer has just stored, and the slots a thread never fills take no memory.
class LogQueue {
public:
    static constexpr size_t kTextCapacity = 224;

    // Filled by the producer, read by the writer once published.
    struct alignas(64) Slot {
        uint64_t key;     // entry order across threads
        int64_t time;     // system clock of the call, nanoseconds
        uint32_t length;  // message bytes, in text or in longText
        char* longText;   // a message that does not fit text, or null; the queue frees it
        char text[kTextCapacity];

        const char* Message() const { return longText != nullptr ? longText : text; }
        // The queue takes the text and frees it once written.
        void SetLongText(std::unique_ptr<char[]> message) noexcept { longText = message.release(); }
    };
    static_assert(sizeof(Slot) == 256);

    struct Ring;

    // The line a producer is entering.
    struct Entry {
        Ring* ring = nullptr;
        Slot* slot = nullptr;
        uint64_t sequence = 0;
    };

    // A line to write, with the thread that logged it.
    struct Line {
        const Slot* slot;
        uint64_t thread;
    };

    // What a writer's round found.
    struct Round {
        size_t taken = 0;     // lines handed out
        bool held = false;    // a producer was entering a line
        bool drained = false; // no line left, none being entered
        bool closed = false;  // closed before the round looked: when drained, nothing more comes
    };

    // ringCapacity: a power of two, the lines one thread may have waiting.
    // wakeWriter gets the writer going; a producer runs it when its ring is
    // full or half full, a waiter before waiting. threadId names the calling
    // thread as the output prints it.
    LogQueue(size_t ringCapacity, std::function<void()> wakeWriter, uint64_t (*threadId)());
    ~LogQueue();

    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Producer side. Claim gives the calling thread's next slot, waiting
    // while its ring is full, and marks the ring entering; false once the
    // queue is closed. The caller fills the slot's text and length; the line
    // enters with Enter, which takes its key, and is handed over by Publish.
    __attribute__((always_inline)) bool Claim(Entry& entry) noexcept
    {
        if (closing_.load(std::memory_order_relaxed)) {
            return false;
        }
        Ring* ring = current_.queue == id_ ? current_.ring : Register();
        if (ring == nullptr) {
            return false;
        }
        // Only this thread writes its ring's state.
        const uint64_t sequence = ring->state.load(std::memory_order_relaxed) >> 1;
        if (sequence >= ring->knownWritten + capacity_) {
            WaitForSlot(*ring, sequence);
        }
        Slot& slot = ring->slots[sequence & mask_];
        // The writer read this slot last: take its lines for writing while
        // the call goes on, so the stores to come need not each wait for the
        // writer's copies to be given up. The lines of a slot a few calls on
        // are fetched too, so that a burst of calls finds its slots taken.
        const Slot& next = ring->slots[(sequence + kSlotsAhead) & mask_];
        for (size_t at = 0; at < kUsualLineBytes; at += 64) {
            PrefetchForWriting(reinterpret_cast<const char*>(&slot) + at);
            PrefetchForWriting(reinterpret_cast<const char*>(&next) + at);
        }
        // seq_cst: on x86 a locked exchange, globally visible before it
        // completes, and so before the clock is read in Enter (whose fence
        // waits for it): a writer that read the clock before the line did
        // and then its ring's state sees the ring entering. It also orders
        // the load of closing_ after it: either the line sees the queue
        // closed, or the writer's rounds after closing see the ring entering.
        ring->state.store((sequence << 1) | 1, std::memory_order_seq_cst);
        if (closing_.load(std::memory_order_seq_cst)) {
            ring->state.store(sequence << 1, std::memory_order_release);
            EndOneShot(*ring);
            return false;
        }
        slot.longText = nullptr;
        entry = Entry{ring, &slot, sequence};
        return true;
    }

    // Taken once the slot is filled, not in Claim: the clock's fence then
    // finds the locked store long done, and formatting need not wait for it.
    // While no other thread holds a ring (every line of the rings let go of
    // is written), there is no order across threads to keep: a line then
    // counts on from its thread's last key, and enters as it finds itself
    // alone (the load, seq_cst, after the mark). A thread that registers
    // later reads the clock, which is ahead of any such key: one step a line.
    __attribute__((always_inline)) void Enter(const Entry& entry) noexcept
    {
        Ring& ring = *entry.ring;
        uint64_t key = 0;
        if (liveRings_.load(std::memory_order_seq_cst) == 1) {
            key = ring.lastKey + 1;
        } else {
            key = EntryKey();
        }
        // A thread that moved to another core still keeps its lines in order.
        if (key <= ring.lastKey) {
            key = ring.lastKey + 1;
        }
        ring.lastKey = key;
        entry.slot->key = key;
    }

    __attribute__((always_inline)) void Publish(const Entry& entry) noexcept
    {
        Ring& ring = *entry.ring;
        // Release: the slot is filled before the writer sees it counted.
        ring.state.store((entry.sequence + 1) << 1, std::memory_order_release);
        EndOneShot(ring);
        // The writer polls; it is woken early only when far behind.
        if ((entry.sequence & 63) == 0 && entry.sequence - ring.knownWritten >= capacity_ / 2 &&
            FarBehind(ring, entry.sequence)) {
            wakeWriter_();
        }
    }

    // Writer side: the lines that may be written now, in entry order, at
    // most limit. The slots stay the writer's until Done.
    const std::vector<Line>& Read(size_t limit, Round& round);
    // The lines of the last Read are written out: their slots are free again,
    // and whoever waits for them is woken.
    void Done() noexcept;
    // The writer is gone: waiters for lines return.
    void WriterEnded() noexcept;

    // Later claims get no slot.
    void Close() noexcept { closing_.store(true); }
    bool Closed() const noexcept { return closing_.load(); }

    // Blocks until every line that entered before the call is written out.
    void WaitUntilWritten() noexcept;

    // Rings held, for threads that log and ended threads kept for reuse.
    size_t RingsHeld() const;

    struct alignas(64) Ring {
        Ring(size_t capacity, uint64_t threadId);
        // Frees the long texts of lines never written.
        ~Ring();

        // The producer's: lines published << 1, | 1 while one is entering.
        std::atomic<uint64_t> state{0};
        std::atomic<bool> retired{false}; // the producer logs no more into it
        bool oneShot = false;             // retired after its one line
        uint64_t lastKey = 0;             // the producer's last key
        uint64_t knownWritten = 0;        // the producer's last reading of written (never above it)

        // The writer's.
        alignas(64) std::atomic<uint64_t> written{0};
        std::atomic<int> waiters{0};
        uint64_t head = 0;       // next line to write
        uint64_t headKey = 0;    // key of the last line written
        uint64_t end = 0;        // lines published when the round looked
        bool wasRetired = false; // retired when the round looked
        bool entering = false;   // entering when the round looked

        alignas(64) uint64_t thread;
        const size_t mask;
        const std::unique_ptr<Slot[]> slots;
    };

private:
    // What a usual line fills of its slot: the fields before the text and the
    // start of the text. The slot's other lines are left to the stores that
    // reach them: fetching lines a line does not write costs more than it saves.
    static constexpr size_t kUsualLineBytes = 128;
    // How far ahead a call fetches the slot of a call to come: far enough
    // for the fetch from the writer's core to land before that call.
    static constexpr uint64_t kSlotsAhead = 4;
    // Retired rings kept for threads to come.
    static constexpr size_t kSpareRings = 4;

    // The calling thread's ring; a trivial thread-local, read on every call.
    struct ThreadRing {
        uint64_t queue;  // id of the queue the ring belongs to
        Ring* ring;
        bool exited;     // the thread, or this copy of the code, ended: each line takes a ring of its own
    };
    static inline constinit thread_local ThreadRing current_{0, nullptr, false};
    friend struct ThreadRings;

    // Fetches the cache line for writing, taking it from other cores' caches.
    // The compiler makes a plain (shared) prefetch of __builtin_prefetch's
    // write hint unless the target names the instruction; x86-64 processors
    // without it run it as a no-op.
    static void PrefetchForWriting(const char* at) noexcept
    {
#if defined(__x86_64__)
        asm volatile("prefetchw %0" : : "m"(*at));
#else
        __builtin_prefetch(at, 1, 3);
#endif
    }

    // The clock for a line's key, read once every earlier instruction of the
    // thread completed: after the locked store of the mark, and after the
    // loads that told this thread that another one's line entered.
    uint64_t EntryKey() const noexcept
    {
#if defined(__x86_64__)
        if (tsc_) {
            _mm_lfence();
            return __rdtsc();
        }
#endif
        return MonotonicClock();
    }
    // The clock for the writer's bound and a flush: the same, and read before
    // any later load.
    uint64_t BoundKey() const noexcept;
    static uint64_t MonotonicClock() noexcept;

    void EndOneShot(Ring& ring) noexcept
    {
        if (ring.oneShot) {
            ring.retired.store(true, std::memory_order_release);
        }
    }

    // Made by the code of the queue's owner, whichever copy registers: a
    // ring outlives a library that logged through its own copy of this code,
    // and its shared count's functions must stay loaded.
    static std::shared_ptr<Ring> MakeRing(size_t capacity, uint64_t threadId);

    Ring* Register() noexcept;
    bool FarBehind(Ring& ring, uint64_t sequence) const noexcept;
    void WaitForSlot(Ring& ring, uint64_t sequence) noexcept;
    void RefreshSources();
    void RetireDrained();

    const size_t capacity_;
    const size_t mask_;
    const uint64_t id_;
    const bool tsc_;
    alignas(64) std::atomic<bool> closing_{false};
    // Rings registered and not yet drained after their thread let go: read
    // on every call, written as threads come and go.
    std::atomic<int> liveRings_{0};

    // The rings, guarded by ringsMutex_; version counts changes.
    alignas(64) mutable std::mutex ringsMutex_;
    std::vector<std::shared_ptr<Ring>> rings_;
    std::vector<std::shared_ptr<Ring>> spare_;
    std::atomic<uint64_t> ringsVersion_{0};

    // The writer's: its copy of the rings and what its round handed out.
    std::vector<std::shared_ptr<Ring>> sources_;
    uint64_t sourcesVersion_ = 0;
    std::vector<Line> lines_;
    std::vector<std::pair<uint64_t, Ring*>> heap_;
    uint64_t roundWritten_ = 0;
    bool retiredSeen_ = false;

    // Every line with a key below this one is written out.
    alignas(64) std::atomic<uint64_t> writtenBelow_{0};
    std::atomic<int> flushWaiters_{0};

    uint64_t (*const threadId_)();
    std::shared_ptr<Ring> (*const makeRing_)(size_t, uint64_t);
    std::function<void()> wakeWriter_;
};

} // namespace Zel
