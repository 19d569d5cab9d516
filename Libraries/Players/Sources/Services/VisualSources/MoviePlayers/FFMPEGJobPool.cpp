#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <pthread.h>
#include <sched.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct FFMPEGJobPool::Batch {
    JobFunction function = nullptr;
    void* context = nullptr;
    int count = 0;
    int limit = 1;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    // Thread numbers handed out; the caller holds 0.
    int joined = 1;
    std::mutex mutex;
    std::condition_variable done;
    // The caller sleeps on done: the last job wakes it (under mutex).
    bool waiting = false;

    // Whether one more thread would find a job. Every job not yet taken
    // wants a thread of its own, up to the limit: a codec's jobs may wait
    // for each other (rows of one picture), so none may be left to a
    // thread that is busy with another.
    bool WantsHelper() const noexcept { return joined < limit && next.load() < count; }
};

FFMPEGJobPool* FFMPEGJobPool::Instance()
{
    static std::mutex creation;
    const std::lock_guard lock(creation);
    return T_Singleton<FFMPEGJobPool>::Instance();
}

FFMPEGJobPool::FFMPEGJobPool()
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // The caller works too, so one thread fewer than there are cores.
    const unsigned count = std::clamp(hardware, 2u, 16u) - 1;
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([this, i] {
            // Numbered from 1: the caller of a batch is its thread 0.
            const std::string name = "Movie jobs " + std::to_string(i + 1);
            pthread_setname_np(pthread_self(), name.c_str());
            WorkerMain();
        });
    }
}

FFMPEGJobPool::~FFMPEGJobPool()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void FFMPEGJobPool::RunBatch(int count, int limit, JobFunction function, void* context)
{
    if (count <= 0) {
        return;
    }
    limit = std::max(1, limit);
    if (limit == 1 || count == 1 || threads_.empty()) {
        for (int job = 0; job < count; ++job) {
            function(context, job, 0);
        }
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->function = function;
    batch->context = context;
    batch->count = count;
    batch->limit = limit;
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(batch);
    }
    // One helper is woken here and each helper that joins wakes the next,
    // so the caller starts on the jobs at once.
    wake_.notify_one();
    FinishBatch(batch);
}

FFMPEGJobPool::StartedJobs FFMPEGJobPool::StartBatch(int count, int limit, JobFunction function, void* context)
{
    StartedJobs started;
    if (count <= 0) {
        return started;
    }
    auto batch = std::make_shared<Batch>();
    batch->function = function;
    batch->context = context;
    batch->count = count;
    // The caller's number is kept: limit pool threads besides it.
    batch->limit = std::max(1, limit) + 1;
    if (!threads_.empty()) {
        {
            std::lock_guard lock(mutex_);
            batches_.push_back(batch);
        }
        wake_.notify_one();
    }
    started.pool_ = this;
    started.batch_ = std::move(batch);
    return started;
}

void FFMPEGJobPool::StartedJobs::Finish()
{
    if (batch_) {
        pool_->FinishBatch(batch_);
        batch_.reset();
    }
}

void FFMPEGJobPool::FinishBatch(const std::shared_ptr<Batch>& batch)
{
    Work(*batch, 0);
    {
        std::lock_guard lock(mutex_);
        batches_.erase(std::remove(batches_.begin(), batches_.end(), batch), batches_.end());
    }
    // The jobs still running are the helpers': the caller sleeps until the
    // last one ends rather than spin beside them on a core they may need.
    if (batch->finished.load(std::memory_order_acquire) == batch->count) {
        return;
    }
    std::unique_lock lock(batch->mutex);
    batch->waiting = true;
    batch->done.wait(lock, [&] { return batch->finished.load(std::memory_order_acquire) == batch->count; });
}

void FFMPEGJobPool::Work(Batch& batch, int thread)
{
    for (;;) {
        const int job = batch.next.fetch_add(1);
        if (job >= batch.count) {
            return;
        }
        batch.function(batch.context, job, thread);
        if (batch.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == batch.count) {
            // Only a caller asleep is woken; one still at work sees the count.
            std::lock_guard lock(batch.mutex);
            if (batch.waiting) {
                batch.done.notify_one();
            }
        }
    }
}

void FFMPEGJobPool::WorkerMain()
{
    // A batch thread: waking it does not preempt the thread that woke it,
    // which goes on with its own work (a player decoding the next picture
    // while the pool converts). When the policy is refused the thread stays
    // an ordinary one.
    sched_param parameters{};
    parameters.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
    for (;;) {
        std::shared_ptr<Batch> batch;
        int thread = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] {
                if (ending_) {
                    return true;
                }
                return std::any_of(batches_.begin(), batches_.end(),
                                   [](const std::shared_ptr<Batch>& waiting) { return waiting->WantsHelper(); });
            });
            if (ending_) {
                return;
            }
            bool more = false;
            for (const std::shared_ptr<Batch>& waiting : batches_) {
                if (waiting->WantsHelper()) {
                    if (!batch) {
                        batch = waiting;
                        thread = waiting->joined++;
                    }
                    more = more || waiting->WantsHelper();
                }
            }
            if (more) {
                wake_.notify_one();
            }
        }
        if (batch) {
            Work(*batch, thread);
        }
    }
}

namespace {

int JobsAtOnce(const AVCodecContext* context)
{
    const auto* limit = static_cast<const FFMPEGJobLimit*>(context->opaque);
    const int threads = std::max(1, context->thread_count);
    return limit != nullptr ? std::clamp(limit->jobsAtOnce, 1, threads) : threads;
}

} // namespace

int FFMPEGJobPool::Execute(AVCodecContext* context, int (*job)(AVCodecContext*, void*), void* arguments, int* results,
                           int count, int size)
{
    auto* base = static_cast<uint8_t*>(arguments);
    Instance()->RunJobs(count, JobsAtOnce(context), [&](int i, int) {
        const int result = job(context, base + static_cast<ptrdiff_t>(i) * size);
        if (results != nullptr) {
            results[i] = result;
        }
    });
    return 0;
}

int FFMPEGJobPool::Execute2(AVCodecContext* context, int (*job)(AVCodecContext*, void*, int, int), void* argument,
                            int* results, int count)
{
    Instance()->RunJobs(count, JobsAtOnce(context), [&](int i, int thread) {
        const int result = job(context, argument, i, thread);
        if (results != nullptr) {
            results[i] = result;
        }
    });
    return 0;
}
