#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "System/T_Singleton.h"

struct AVCodecContext;

// The threads that run a codec's parallel jobs (its execute and execute2
// calls) for every player. A batch is shared by the calling thread and up to
// its limit of pool threads; the call returns when all its jobs are done.
class FFMPEGJobPool : public T_Singleton<FFMPEGJobPool> {
    struct Batch;

public:
    ~FFMPEGJobPool() override;

    // Creates the pool on first use; a first call may race another.
    static FFMPEGJobPool* Instance();

    // Runs run(job, thread) for every job in [0, count); thread numbers are
    // below limit and never shared by two jobs running at once.
    template <typename Run>
    void RunJobs(int count, int limit, Run&& run)
    {
        using Function = std::remove_reference_t<Run>;
        RunBatch(
            count, limit,
            [](void* context, int job, int thread) { (*static_cast<Function*>(context))(job, thread); },
            const_cast<void*>(static_cast<const void*>(&run)));
    }

    // Jobs handed to the pool threads alone, so the caller can do other work
    // meanwhile; Finish (or the end of the object) has the caller take the
    // jobs left and returns when all are done. The function must outlive it.
    class StartedJobs {
    public:
        StartedJobs() = default;
        StartedJobs(StartedJobs&& other) noexcept = default;
        StartedJobs& operator=(StartedJobs&&) = delete;
        StartedJobs(const StartedJobs&) = delete;
        StartedJobs& operator=(const StartedJobs&) = delete;
        ~StartedJobs() { Finish(); }

        void Finish();

    private:
        friend class FFMPEGJobPool;
        FFMPEGJobPool* pool_ = nullptr;
        std::shared_ptr<Batch> batch_;
    };

    // As RunJobs, but started on up to limit pool threads; the caller's
    // thread number 0 is kept for Finish.
    template <typename Run>
    StartedJobs StartJobs(int count, int limit, Run& run)
    {
        return StartBatch(
            count, limit, [](void* context, int job, int thread) { (*static_cast<Run*>(context))(job, thread); },
            static_cast<void*>(&run));
    }

    int GetThreadCount() const noexcept { return static_cast<int>(threads_.size()); }

    // FFmpeg's execute and execute2 over the pool. The context's opaque field
    // may hold an FFMPEGJobLimit that bounds the jobs running at once.
    static int Execute(AVCodecContext* context, int (*job)(AVCodecContext*, void*), void* arguments, int* results,
                       int count, int size);
    static int Execute2(AVCodecContext* context, int (*job)(AVCodecContext*, void*, int, int), void* argument,
                        int* results, int count);

private:
    friend class T_Singleton<FFMPEGJobPool>;
    FFMPEGJobPool();

    using JobFunction = void (*)(void* context, int job, int thread);

    void RunBatch(int count, int limit, JobFunction function, void* context);
    StartedJobs StartBatch(int count, int limit, JobFunction function, void* context);
    // The caller's part of a batch: the jobs left, then the wait for the rest.
    void FinishBatch(const std::shared_ptr<Batch>& batch);
    void WorkerMain();
    static void Work(Batch& batch, int thread);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> batches_;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// What a player puts into its codec context's opaque field: how many of the
// codec's jobs may run at once.
struct FFMPEGJobLimit {
    int jobsAtOnce = 1;
};
