/*
 * Lends out render targets by exact size and learns that one is free from its use count alone: a
 * count of 1 means only the pool's own reference is left, so callers never hand anything back.
 * Take searches the live entries, kept packed in the first count_ slots, and makes a target only
 * when none fits. Recycle then drops the pool's reference to targets that have stayed free too
 * long. Code that adds or removes entries has to keep both the packing and that one pool reference
 * per entry.
 */
#include "GPU/RenderTargetPool.h"

#include <atomic>
#include <new>
#include <utility>

#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "System/TimeService.h"

// A render target that counts its users and deletes itself with the last.
class PooledRenderTarget2D final : public GPU_OLD::RenderTarget2D {
public:
    // The count starts at 0, not 1, so whoever creates a target must call AddRef before any
    // Release.
    PooledRenderTarget2D(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 size)
        : RenderTarget2D(renderer, size, GPU_OLD::TEXTURE_BGRA8, "RTPOOL", false)
    {
    }

    void AddRef() override { uses_.fetch_add(1, std::memory_order_relaxed); }
    void Release() override
    {
        // The releasing half publishes this thread's writes and the acquiring half lets the last
        // holder see those of the others before it deletes.
        if (uses_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    bool IsPooled() const override { return true; }

    int32_t GetUseCount() const noexcept { return uses_.load(std::memory_order_acquire); }

private:
    // Private, so a target can't live on the stack or be deleted directly; Release is the way out.
    ~PooledRenderTarget2D() override = default;

    std::atomic<int32_t> uses_{0};
};

RenderTargetPool::RenderTargetPool(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 maxSize)
    : maxSize_(maxSize)
    , renderer_(renderer)
{
    ZEL_LOG_INFO("RT size (%d x %d)", maxSize_.x, maxSize_.y);
}

RenderTargetPool::~RenderTargetPool()
{
    for (size_t i = 0; i < count_; ++i) {
        PooledRenderTarget2D* target = std::exchange(entries_[i].target, nullptr);
        if (target->GetUseCount() != 1) {
            ZEL_LOG_INFO("Deleting a pooled RenderTarget with outstanding references. Crash incoming.");
        }
        target->Release();
    }
    count_ = 0;
    renderer_ = nullptr;
}

double RenderTargetPool::Now()
{
    return TimeService::Instance()->GetElapsedSeconds();
}

GPU_OLD::Texture* RenderTargetPool::GetEntryTarget(size_t index) const
{
    return index < count_ ? entries_[index].target : nullptr;
}

void RenderTargetPool::ClearTarget(GPU_OLD::Texture2D* target)
{
    if (renderer_->BeginRenderToTexture(target) == GPU_OLD::Result::kOK) {
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
    }
    renderer_->EndRender();
}

GPU_OLD::TextureRef RenderTargetPool::Allocate(GPU_OLD::Int2 size)
{
    return Take(size, true);
}

GPU_OLD::TextureRef RenderTargetPool::AllocateToOverwrite(GPU_OLD::Int2 size)
{
    return Take(size, false);
}

GPU_OLD::TextureRef RenderTargetPool::Take(GPU_OLD::Int2 size, bool clearReused)
{
    if (size.x > maxSize_.x || size.y > maxSize_.y) {
        ZEL_LOG_INFO("RT Pool: Allocate: (%d x %d) is bigger than the maximum allowed size (%d x %d)", size.x, size.y,
                     maxSize_.x, maxSize_.y);
    }
    for (size_t i = 0; i < count_; ++i) {
        Entry& entry = entries_[i];
        // Sizes must match exactly: a free 1024 x 1024 target doesn't serve a 512 x 512 request.
        if (entry.target->GetUseCount() == 1 && entry.width == size.x && entry.height == size.y) {
            entry.lastHandedOut = Now();
            if (clearReused) {
                ClearTarget(entry.target);
            }
            return GPU_OLD::TextureRef(entry.target);
        }
    }
    auto* target = new PooledRenderTarget2D(renderer_, size);
    if (target->GetStatus() != 0) {
        // Its one use lets it go.
        target->AddRef();
        target->Release();
        return {};
    }
    // The pool's own reference, taken before the capacity test so that the Release there deletes
    // the target. A full pool can still serve a request that matches a free entry.
    target->AddRef();
    if (count_ == kCapacity) {
        target->Release();
        throw std::bad_alloc();
    }
    entries_[count_] = {target, size.x, size.y, Now()};
    ++count_;
    ZEL_LOG_INFO("Added new RT (%d x %d) in pool (%zu)", size.x, size.y, count_);
    ClearTarget(target);
    return GPU_OLD::TextureRef(target);
}

void RenderTargetPool::Recycle()
{
    // Measured before anything is dropped, so it catches the peak.
    highWatermark_ = std::max(highWatermark_, count_);
    const double reportTime = Now();
    if (reportTime - lastReport_ > kReportSeconds) {
        ZEL_LOG_INFO("RenderTarget Pool size is %d. High watermark is: %d.", static_cast<int>(count_),
                     static_cast<int>(highWatermark_));
        lastReport_ = reportTime;
    }
    const double now = Now();
    for (size_t i = 0; i < count_; ++i) {
        Entry& entry = entries_[i];
        // Whole seconds: 4.9 idle counts as 4 and stays, 5.2 counts as 5 and goes.
        const auto idle = static_cast<int64_t>(now - entry.lastHandedOut);
        if (entry.target->GetUseCount() != 1 || idle < static_cast<int64_t>(kIdleSeconds)) {
            continue;
        }
        ZEL_LOG_INFO("Removed RT (%d x %d) in pool (%zu)", entry.width, entry.height, i);
        std::exchange(entry.target, nullptr)->Release();
        // The last live entry fills the gap, which keeps the array packed; the emptied one ends up
        // just past the new count_.
        std::swap(entry, entries_[count_ - 1]);
        --count_;
    }
}
