#include "Log/ZelLogQueue.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace Zel {
namespace {

std::atomic<uint64_t> g_nextQueueId{1};

// Whether the kernel keeps time with the time-stamp counter: it does so only
// when the counter runs at one rate on every core, through sleep states, and
// the cores were found in step when they started.
bool kernelClockIsTsc()
{
#if defined(__x86_64__)
    std::FILE* file = std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
    if (file == nullptr) {
        return false;
    }
    char name[32] = {};
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    return read && std::strcmp(name, "tsc\n") == 0;
#else
    return false;
#endif
}

} // namespace

namespace {

// What the key keeps for a thread that logged: its ring of the log it
// logged into last.
struct ThreadHolder {
    std::shared_ptr<LogQueue::Ring> ring;
};

// Guard the holders and the key. Trivially destructible, so a thread that
// ends while the static objects go, or after, may still take the mutex.
constinit std::mutex g_holdersMutex;
static_assert(std::is_trivially_destructible_v<std::mutex>);
constinit bool g_holdersEnded = false;
constinit bool g_keyMade = false;
constinit pthread_key_t g_key = 0;

} // namespace

// The holders of the threads that logged through this copy of the code, made
// on a thread's first line and freed at its end by the key's destructor.
// Those of threads still alive as the static objects end are freed then: the
// key goes first, so no thread's end runs into code that was unloaded.
struct ThreadRings {
    std::vector<std::unique_ptr<ThreadHolder>> holders;

    ~ThreadRings();

    // Holds the calling thread's new ring, retiring the one it held; false
    // when the thread has no holder (the key could not be made, or went).
    static bool Hold(const std::shared_ptr<LogQueue::Ring>& ring) noexcept;
    static void ThreadEnded(void* holder) noexcept;
};

namespace {
constinit ThreadRings g_threadRings;
} // namespace

bool ThreadRings::Hold(const std::shared_ptr<LogQueue::Ring>& ring) noexcept
{
    std::lock_guard lock(g_holdersMutex);
    if (g_holdersEnded) {
        return false;
    }
    if (!g_keyMade) {
        if (pthread_key_create(&g_key, &ThreadRings::ThreadEnded) != 0) {
            return false;
        }
        g_keyMade = true;
    }
    auto* holder = static_cast<ThreadHolder*>(pthread_getspecific(g_key));
    if (holder == nullptr) {
        try {
            std::vector<std::unique_ptr<ThreadHolder>>& holders = g_threadRings.holders;
            holders.reserve(holders.size() + 1);
            auto made = std::make_unique<ThreadHolder>();
            if (pthread_setspecific(g_key, made.get()) != 0) {
                return false;
            }
            holder = made.get();
            holders.push_back(std::move(made));
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else if (holder->ring) {
        // The thread's ring of another log.
        holder->ring->retired.store(true, std::memory_order_release);
    }
    holder->ring = ring;
    return true;
}

void ThreadRings::ThreadEnded(void* ended) noexcept
{
    // A line logged later in the thread's end takes a ring of its own.
    LogQueue::current_ = LogQueue::ThreadRing{0, nullptr, true};
    std::unique_ptr<ThreadHolder> holder;
    {
        std::lock_guard lock(g_holdersMutex);
        if (g_holdersEnded) {
            // Freed with the static objects.
            return;
        }
        std::vector<std::unique_ptr<ThreadHolder>>& holders = g_threadRings.holders;
        const auto at = std::find_if(holders.begin(), holders.end(),
                                     [ended](const std::unique_ptr<ThreadHolder>& h) { return h.get() == ended; });
        if (at == holders.end()) {
            return;
        }
        holder = std::move(*at);
        *at = std::move(holders.back());
        holders.pop_back();
        if (holder->ring) {
            holder->ring->retired.store(true, std::memory_order_release);
        }
    }
}

// Runs as the library is unloaded, when no thread can log through this copy
// any more, or as the process ends: a thread still running then may log only
// into a closed log, whose calls touch no ring, as the log itself ends with
// the static objects too.
ThreadRings::~ThreadRings()
{
    std::vector<std::unique_ptr<ThreadHolder>> left;
    {
        std::lock_guard lock(g_holdersMutex);
        g_holdersEnded = true;
        if (g_keyMade) {
            pthread_key_delete(g_key);
            g_keyMade = false;
        }
        for (const std::unique_ptr<ThreadHolder>& holder : holders) {
            if (holder->ring) {
                holder->ring->retired.store(true, std::memory_order_release);
            }
        }
        left.swap(holders);
    }
    // Static objects that end after this one and log take a ring a line.
    LogQueue::current_ = LogQueue::ThreadRing{0, nullptr, true};
}

LogQueue::Ring::Ring(size_t capacity, uint64_t threadId)
    : thread(threadId), mask(capacity - 1), slots(std::make_unique_for_overwrite<Slot[]>(capacity))
{
}

LogQueue::Ring::~Ring()
{
    const uint64_t published = state.load() >> 1;
    for (uint64_t line = head; line < published; ++line) {
        delete[] slots[line & mask].longText;
    }
}

LogQueue::LogQueue(size_t ringCapacity, std::function<void()> wakeWriter, uint64_t (*threadId)())
    : capacity_(ringCapacity),
      mask_(ringCapacity - 1),
      id_(g_nextQueueId.fetch_add(1)),
      tsc_(kernelClockIsTsc()),
      threadId_(threadId),
      makeRing_(&LogQueue::MakeRing),
      wakeWriter_(std::move(wakeWriter))
{
}

LogQueue::~LogQueue() = default;

std::shared_ptr<LogQueue::Ring> LogQueue::MakeRing(size_t capacity, uint64_t threadId)
{
    return std::make_shared<Ring>(capacity, threadId);
}

uint64_t LogQueue::MonotonicClock() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t LogQueue::BoundKey() const noexcept
{
    const uint64_t key = EntryKey();
    // The marks read after this are read after the clock.
#if defined(__x86_64__)
    _mm_lfence();
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
    return key;
}

LogQueue::Ring* LogQueue::Register() noexcept
{
    std::shared_ptr<Ring> ring;
    try {
        std::lock_guard lock(ringsMutex_);
        if (!spare_.empty()) {
            ring = std::move(spare_.back());
            spare_.pop_back();
            // Lines go on counting where the ring's last thread stopped.
            ring->thread = threadId_();
            ring->retired.store(false);
            ring->oneShot = false;
            ring->knownWritten = ring->written.load();
        } else {
            ring = makeRing_(capacity_, threadId_());
        }
        rings_.push_back(ring);
        // seq_cst, before this thread's mark: a thread alone sees it before
        // its next line enters, or entered that line before this one's.
        liveRings_.fetch_add(1);
        // seq_cst, before this thread's mark: a writer that missed the new
        // ring read its clock before the ring's first line did.
        ringsVersion_.fetch_add(1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!current_.exited && ThreadRings::Hold(ring)) {
        current_ = ThreadRing{id_, ring.get(), false};
    } else {
        // Nothing retires the ring at the thread's end: it goes after its one line.
        ring->oneShot = true;
    }
    return ring.get();
}

bool LogQueue::FarBehind(Ring& ring, uint64_t sequence) const noexcept
{
    ring.knownWritten = ring.written.load(std::memory_order_acquire);
    return sequence - ring.knownWritten >= capacity_ / 2;
}

void LogQueue::WaitForSlot(Ring& ring, uint64_t sequence) noexcept
{
    const auto free = [&] {
        ring.knownWritten = ring.written.load(std::memory_order_acquire);
        return sequence < ring.knownWritten + capacity_;
    };
    // The writer frees slots a batch at a time: a short spin often suffices.
    for (int i = 0; i < 64; ++i) {
        if (free()) {
            return;
        }
        __builtin_ia32_pause();
    }
    while (true) {
        ring.waiters.fetch_add(1);
        const uint64_t written = ring.written.load();
        if (free()) {
            ring.waiters.fetch_sub(1);
            return;
        }
        wakeWriter_();
        ring.written.wait(written);
        ring.waiters.fetch_sub(1);
    }
}

void LogQueue::RefreshSources()
{
    std::lock_guard lock(ringsMutex_);
    sources_ = rings_;
    sourcesVersion_ = ringsVersion_.load();
}

const std::vector<LogQueue::Line>& LogQueue::Read(size_t limit, Round& round)
{
    lines_.clear();
    heap_.clear();
    round = Round{};
    retiredSeen_ = false;
    round.closed = closing_.load();
    // The clock first, then the rings and their marks (see the class).
    const uint64_t now = BoundKey();
    if (ringsVersion_.load() != sourcesVersion_) {
        RefreshSources();
    }
    uint64_t bound = now;
    for (const std::shared_ptr<Ring>& source : sources_) {
        Ring& ring = *source;
        // Before the state: once retired shows, so does every line of the ring.
        ring.wasRetired = ring.retired.load();
        // seq_cst, as the producer's mark and closing_ are: after closing_
        // read true, a producer that read it false shows entering or its line.
        const uint64_t state = ring.state.load();
        ring.end = state >> 1;
        ring.entering = (state & 1) != 0;
        if (ring.entering) {
            // The entering line's key is above the ring's last one.
            round.held = true;
            const uint64_t last = ring.end > ring.head ? ring.slots[(ring.end - 1) & mask_].key : ring.headKey;
            bound = std::min(bound, last + 1);
        }
        if (ring.head < ring.end) {
            heap_.emplace_back(ring.slots[ring.head & mask_].key, &ring);
        }
        retiredSeen_ = retiredSeen_ || ring.wasRetired;
    }
    // Smallest key first.
    const auto later = [](const std::pair<uint64_t, Ring*>& a, const std::pair<uint64_t, Ring*>& b) {
        return a.first > b.first;
    };
    std::make_heap(heap_.begin(), heap_.end(), later);
    while (!heap_.empty() && lines_.size() < limit && heap_.front().first < bound) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const auto [key, ring] = heap_.back();
        heap_.pop_back();
        lines_.push_back(Line{&ring->slots[ring->head & mask_], ring->thread});
        ring->headKey = key;
        ++ring->head;
        if (ring->head < ring->end) {
            heap_.emplace_back(ring->slots[ring->head & mask_].key, ring);
            std::push_heap(heap_.begin(), heap_.end(), later);
        }
    }
    // Every line below this is handed out: lines of rings not entering that
    // were not counted yet have keys above now.
    const uint64_t below = heap_.empty() || heap_.front().first >= bound ? bound : heap_.front().first;
    roundWritten_ = std::max(roundWritten_, below);
    round.taken = lines_.size();
    round.drained = heap_.empty() && !round.held;
    return lines_;
}

void LogQueue::Done() noexcept
{
    for (const Line& line : lines_) {
        // The producer clears the pointer when it fills the slot again.
        delete[] line.slot->longText;
    }
    lines_.clear();
    for (const std::shared_ptr<Ring>& source : sources_) {
        Ring& ring = *source;
        if (ring.head != ring.written.load(std::memory_order_relaxed)) {
            ring.written.store(ring.head);
            if (ring.waiters.load() > 0) {
                ring.written.notify_all();
            }
        }
    }
    writtenBelow_.store(roundWritten_);
    if (flushWaiters_.load() > 0) {
        writtenBelow_.notify_all();
    }
    if (retiredSeen_) {
        RetireDrained();
    }
}

void LogQueue::RetireDrained()
{
    std::lock_guard lock(ringsMutex_);
    for (const std::shared_ptr<Ring>& source : sources_) {
        const Ring& ring = *source;
        if (!ring.wasRetired || ring.entering || ring.head != ring.end) {
            continue;
        }
        const auto at = std::find(rings_.begin(), rings_.end(), source);
        if (at == rings_.end()) {
            continue;
        }
        // Only now, with all its lines written, may a thread left alone
        // stop reading the clock.
        liveRings_.fetch_sub(1);
        if (spare_.size() < kSpareRings) {
            spare_.push_back(*at);
        }
        rings_.erase(at);
    }
    ringsVersion_.fetch_add(1);
    sources_ = rings_;
    sourcesVersion_ = ringsVersion_.load();
}

void LogQueue::WriterEnded() noexcept
{
    writtenBelow_.store(std::numeric_limits<uint64_t>::max());
    writtenBelow_.notify_all();
}

void LogQueue::WaitUntilWritten() noexcept
{
    const uint64_t key = BoundKey();
    while (true) {
        flushWaiters_.fetch_add(1);
        const uint64_t below = writtenBelow_.load();
        if (below > key) {
            flushWaiters_.fetch_sub(1);
            return;
        }
        wakeWriter_();
        writtenBelow_.wait(below);
        flushWaiters_.fetch_sub(1);
    }
}

size_t LogQueue::RingsHeld() const
{
    std::lock_guard lock(ringsMutex_);
    return rings_.size() + spare_.size();
}

} // namespace Zel
