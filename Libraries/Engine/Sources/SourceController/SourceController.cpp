/*
 * Keeps the playback clock for a visual source and picks the texture and bitmap to show at its
 * position. In a frame, UpdateTime moves the position through ComputeRange and asks a movie's
 * worker for frames ahead; Update then takes the finished frame into the queue and shows or blends
 * the frames at its front. The queue and the one outstanding request hold raw pointers to slots
 * the frame pool owns, so both must be emptied before the pool goes. Sources without a frame queue
 * are read straight from the player. The service shares one controller per source and destroys
 * unused ones in a separate purge.
 */
#include "SourceController/SourceController.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "GPU/RenderTargetPool.h"
#include "Log/ZelLog.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"

namespace {

// Slack for comparing positions and frame times, which pick up rounding errors as steps are added.
// Two frames closer together than this also count as the same frame.
constexpr double kTolerance = 0.0001;
// Folding a position into its range never takes more steps than this.
constexpr int kMaxWrapSteps = 1024;

} // namespace

SourceController::SourceController() = default;

SourceController::~SourceController()
{
    End();
}

bool SourceController::Init(GPU_OLD::Renderer* renderer, RenderTargetPool* pool)
{
    renderer_ = renderer;
    pool_ = pool;
    // Without a renderer the controller still keeps time and delivers bitmaps. The surfaces stay
    // null, which makes Blend return early, and the period is a fixed 60 Hz one.
    if (renderer_ == nullptr) {
        framePeriod_ = 0.0166667;
        return true;
    }
    // Two single-texture surfaces: the second one's colour scales its
    // texture, so its alpha carries the blend factor.
    using namespace GPU_OLD;
    mappingOne_ = Mapping::Create(renderer_, 1);
    mappingTwo_ = Mapping::Create(renderer_, 1);
    if (!mappingOne_ || !mappingTwo_) {
        return false;
    }
    mappingTwo_->SetColorOperation(0, {COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
    mappingTwo_->SetAlphaOperation(0, {COMBINE_MULTIPLY, ALPHA_OPERAND_TEXTURE_ALPHA, ALPHA_OPERAND_PREVIOUS_ALPHA, 0});
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    surfaceOne_ = std::make_unique<Quad>(renderer_, mappingOne_.get(), format, Int2{1, 1}, Float2{2.0F, 2.0F});
    surfaceTwo_ = std::make_unique<Quad>(renderer_, mappingTwo_.get(), format, Int2{1, 1}, Float2{2.0F, 2.0F});
    if (surfaceOne_->GetMesh() == nullptr || surfaceTwo_->GetMesh() == nullptr) {
        return false;
    }
    int rate = static_cast<int>(renderer_->GetDisplayRefreshRate());
    // A display that reports no usable rate counts as 60 Hz, which also keeps the division below
    // from dividing by zero.
    if (rate <= 0) {
        rate = 60;
    }
    framePeriod_ = 1.0 / rate;
    return true;
}

void SourceController::End()
{
    // The flush and the pool teardown both come before player_ is cleared: the frames go back
    // through the player, and its worker must have finished with them first.
    FlushQueue();
    DestroyFramePool();
    blendTexture_.Reset();
    currentTexture_ = nullptr;
    currentBitmap_ = nullptr;
    surfaceOne_.reset();
    surfaceTwo_.reset();
    mappingOne_.reset();
    mappingTwo_.reset();
    if (player_ != nullptr) {
        StopSource(player_);
        player_ = nullptr;
        movie_ = nullptr;
    }
    renderer_ = nullptr;
    pool_ = nullptr;
}

MoviePlayer* SourceController::Movie() const
{
    return movie_;
}

bool SourceController::IsFrameQueued() const
{
    if (player_ == nullptr) {
        return false;
    }
    // This test decides between the two ways of working: true means frames are requested ahead
    // into queue_, false means Update reads the player's current frame directly.
    const int kind = player_->GetKind();
    MoviePlayer* movie = Movie();
    return (kind == VisualSource::kMovie || kind == VisualSource::kFlashMovie) && movie != nullptr &&
           movie->SupportsFrameQueue();
}

void SourceController::StartSource(VisualSource* source)
{
    // With a service present, starting and stopping both go through it, so it sees the two calls
    // in pairs; the source is driven directly only when there is none.
    if (MemoryManagedSourceService* service = MemoryManagedSourceService::Get()) {
        service->StartSource(source, true);
    } else {
        source->Start(true);
    }
}

void SourceController::StopSource(VisualSource* source)
{
    if (MemoryManagedSourceService* service = MemoryManagedSourceService::Get()) {
        service->StopSource(source);
    } else {
        source->Stop();
    }
}

void SourceController::SetPlayer(VisualSource* source)
{
    // Setting the same source again changes nothing: it does not restart, and the position is
    // kept.
    if (source == player_) {
        return;
    }
    // The worker may still be drawing into the requested slot, so wait for it before the slot is
    // marked free and the old source is stopped.
    if (request_.active && request_.player != nullptr) {
        request_.player->WaitForWorker();
        if (request_.slot != nullptr) {
            request_.slot->inUse = false;
        }
        ClearRequest();
    }
    if (player_ != nullptr) {
        StopSource(player_);
        FlushQueue();
        DestroyFramePool();
    }
    // Both pointed into the frames of the source that goes.
    currentTexture_ = nullptr;
    currentBitmap_ = nullptr;
    player_ = source;
    // The cast gives null for a source that is not a movie, and for a null source; Movie() callers
    // rely on that to skip movie-only work.
    movie_ = dynamic_cast<MoviePlayer*>(source);
    if (player_ == nullptr) {
        return;
    }
    try {
        const int kind = player_->GetKind();
        if (kind == VisualSource::kMovie || kind == VisualSource::kFlashMovie) {
            if (MoviePlayer* movie = Movie()) {
                // The duration is stored once here and is the scale for position_; QueueFrames and
                // Update convert to the movie's current duration when they ask for or compare
                // frames.
                duration_ = movie->GetDuration();
                in_ = 0.0;
                position_ = 0.0;
                movie->SetAudioClock(timingSource_ == 2);
            }
        }
        // If this throws, player_ stays set, but the clock reset and the pool fill below are
        // skipped.
        StartSource(player_);
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception [%s] for %ls %ls", e.what(), L"source", player_->GetPath().GetPath().c_str());
        return;
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception for %ls %ls", L"source", player_->GetPath().GetPath().c_str());
        return;
    }
    ended_ = false;
    rangeReached_ = false;
    pastRange_ = false;
    // -1 marks a clock that has not started: the next UpdateTime only records the time and does
    // not advance.
    lastTime_ = -1.0;
    direction_ = 1;
    position_ = 0.0;
    FillFramePool();
}

void SourceController::SetAccuracy(int32_t depth)
{
    // Lowering the depth does not shrink the pool or cut the queue; QueueFrames just asks for
    // nothing more until the queue is below the new depth.
    queueDepth_ = std::clamp(depth, 1, kMaxQueueDepth);
    if (player_ != nullptr) {
        FillFramePool();
    }
}

void SourceController::SetTimeRange(double start, double in, double out)
{
    // Playback begins at start and moves within in..out after the first boundary. An out below in
    // means a range that runs over the end of the source and on from its beginning. The current
    // position is not touched; the new limits apply from the next ComputeRange.
    start_ = start;
    in_ = in;
    out_ = out;
}

void SourceController::SetSpeed(float speed)
{
    speed_ = speed;
    if (MoviePlayer* movie = Movie()) {
        // The movie gets a signed speed: speed 2 while a bounce runs backwards is passed as -2.
        movie->SetPlaybackSpeed(static_cast<float>(direction_) * speed);
    }
}

void SourceController::SetPlayMode(int32_t mode)
{
    // Only a real change of mode on a movie resets the direction, so setting the same mode every
    // frame does not undo a bounce that is under way.
    if (mode != playMode_ && player_ != nullptr &&
        (player_->GetKind() == VisualSource::kMovie || player_->GetKind() == VisualSource::kFlashMovie)) {
        direction_ = 1;
        if (ended_) {
            player_->Stop();
            player_->Start(false);
        }
    }
    playMode_ = mode;
}

void SourceController::Restart(double position)
{
    // Queued frames belong to the old position, so they go first. Clearing lastTime_ below makes
    // the next UpdateTime hold the new position instead of adding the time that passed before the
    // restart.
    FlushQueue();
    position_ = position;
    ended_ = false;
    rangeReached_ = false;
    pastRange_ = false;
    lastTime_ = -1.0;
}

void SourceController::SetAudioVolume(double volume)
{
    if (player_ != nullptr) {
        player_->SetAudioVolume(volume);
    }
}

void SourceController::SetAudioPan(double pan)
{
    if (player_ != nullptr) {
        player_->SetAudioPan(pan);
    }
}

double SourceController::WrapPosition(double position, double lo, double hi) const
{
    // An empty range has length 0, so the folding loops below could never bring the position
    // closer; it is pinned to the lower limit.
    if (out_ == in_) {
        return lo;
    }
    if (hi > lo) {
        // A range whose out lies below its in would fold the wrong way:
        // step by the length, and give up after a bounded number of steps.
        const double length = std::fabs(out_ - in_);
        for (int i = 0; i < kMaxWrapSteps && position < lo; ++i) {
            position += length;
        }
        for (int i = 0; i < kMaxWrapSteps && position > hi; ++i) {
            position -= length;
        }
        // The clamp covers the cases where folding cannot land inside, such as a stretch from lo
        // to hi shorter than the length, or running out of steps. With lo 2, hi 10 and length 8,
        // position 19 becomes 11, then 3, and the clamp leaves it alone.
        return std::clamp(position, lo, hi);
    }
    // Here the range runs over the end of the source, so the position folds by the whole duration,
    // once at most: with duration 10, 10.5 becomes 0.5.
    if (position < 0.0) {
        position += duration_;
    } else if (position > duration_) {
        position -= duration_;
    }
    return position;
}

SourceController::RangeResult SourceController::ComputeRange(double p) const
{
    // Works out the result without changing the controller, so QueueFrames and Seek can test a
    // position ahead of time; UpdateTime is the caller that stores the outcome.
    RangeResult r;
    const double h = static_cast<double>(direction_) * static_cast<double>(speed_);
    double lo = 0.0;
    double hi = 0.0;
    // The first pass runs from start_, later ones from in_. With start 5, in 2 and out 10, forward
    // play covers 5 to 10 first and then loops over 2 to 10.
    if (rangeReached_) {
        lo = in_;
        hi = out_;
    } else if (out_ >= in_) {
        lo = h > 0 ? start_ : in_;
        hi = h > 0 ? out_ : start_;
    } else {
        lo = h > 0 ? in_ : start_;
        hi = h > 0 ? start_ : out_;
    }
    r.position = p;
    // At a boundary: step is -1 at the upper end (a loop goes back by the
    // range's length) and +1 at the lower end.
    const auto boundary = [&](double end, double step) {
        switch (playMode_) {
        case kBounce:
            r.position = end;
            r.bounced = true;
            break;
        case kLoop:
            // The overshoot is kept, so a loop does not lose time: with in 2 and out 10, reaching
            // 10.5 forwards gives 2.5, and reaching 1.5 backwards gives 9.5.
            r.position = p + step * (out_ - in_);
            r.wrapped = true;
            break;
        default:
            r.position = end;
            // Transport mode 0 ends playback, which stops the clock. Mode 1 holds the position at
            // the end while the clock keeps running, and reports it through pastRange.
            r.ended = transportMode_ == 0;
            r.pastRange = transportMode_ == 1;
            break;
        }
        r.reached = true;
    };
    const auto upperEnd = [&](double end) { boundary(end, -1.0); };
    const auto lowerEnd = [&](double end) { boundary(end, 1.0); };
    if (hi >= lo) {
        if (p >= out_ - kTolerance && h > 0) {
            upperEnd(hi);
        } else if (p < lo) {
            if (h < 0 && -p > duration_) {
                r.position = 0.0;
                r.wrapped = true;
            } else if (p > 0 && h > 0) {
                r.position = duration_;
                r.wrapped = true;
            } else if (h < 0 && p < out_) {
                lowerEnd(lo);
            }
        }
    } else {
        if (h > 0 && p > duration_) {
            r.position = 0.0;
            r.wrapped = true;
        } else if (p < 0 && h < 0) {
            r.position = duration_;
            // The last case below is the gap between out and in. With in 8, out 2 and the range
            // already reached, moving forwards to 2.1 in a loop gives 2.1 + 6 = 8.1.
            r.wrapped = true;
        } else if (hi < p && p < lo) {
            if (h > 0) {
                upperEnd(hi);
            } else {
                lowerEnd(lo);
            }
        }
    }
    // Without this, a loop back to a point before start_ would be folded against the first pass's
    // limits: with start 5, in 2 and out 10, the looped 2.5 would end up clamped to 5.
    if (rangeReached_ || r.reached) {
        // From the first boundary on, the range is in..out.
        if (out_ >= in_) {
            lo = in_;
            hi = out_;
        }
    }
    r.position = WrapPosition(r.position, lo, hi);
    return r;
}

void SourceController::UpdateTime(const double& now)
{
    // An ended controller stays ended until Restart or SetPlayer clears the flag.
    if (ended_) {
        return;
    }
    if (lastTime_ != -1.0) {
        double dt = now - lastTime_;
        if (timingSource_ == 2 && direction_ > 0 && player_ != nullptr && player_->GetKind() == VisualSource::kMovie &&
            player_->HasAudio() && dt < 0.3) {
            const double offset = player_->GetAudioOffset();
            // Small audio drift is removed a quarter at a time: an offset of 0.04 at speed 1 gives
            // a correction of 0.01, added to both the audio and this step. Offsets up to 0.01 are
            // ignored, and those of 0.1 or more are left alone here.
            if (std::fabs(offset) > 0.01 && std::fabs(offset) < 0.1 && speed_ != 0.0f) {
                const double correction = offset / (speed_ * 4.0);
                // The correction may stop the clock for a frame but not turn it back. With dt
                // 0.016 and a correction of -0.02, the audio is moved by -0.016 and the position
                // stays.
                if (dt + correction < 0.0) {
                    player_->AdjustAudio(-dt);
                    dt = 0.0;
                } else {
                    player_->AdjustAudio(correction);
                    dt += correction;
                }
            }
        }
        double advance = 0.0;
        if (timingSource_ == 1 && framePeriod_ > 0.0) {
            // Snaps the step to whole display periods so that timer jitter does not show. At 60
            // Hz, 0.016 s is 0.96 periods and counts as one, and 0.030 s is 1.8 and counts as two;
            // less than 0.55 of a period counts as none.
            advance = std::floor(dt / framePeriod_ + 0.45) * framePeriod_ * speed_ * direction_;
        } else {
            advance = dt * speed_ * direction_;
        }
        const RangeResult r = ComputeRange(position_ + advance);
        position_ = r.position;
        ended_ = r.ended;
        pastRange_ = r.pastRange;
        // Once set, this stays set, so ComputeRange uses in..out instead of start_ from then on.
        rangeReached_ = rangeReached_ || r.reached;
        if (r.bounced) {
            direction_ = -direction_;
        }
        // The queued frames continue the old course, past the boundary or in the old direction,
        // and would be shown at the wrong time after the jump.
        if (r.bounced || r.wrapped || r.ended) {
            FlushQueue();
        }
    }
    if (IsFrameQueued() && !ended_) {
        // lastTime_ still holds the previous call's time while the frames are queued; QueueFrames
        // uses it for its audio timer.
        Movie()->SetPosition(position_);
        QueueFrames(false, position_);
    }
    lastTime_ = now;
}

void SourceController::QueueFrames(bool seeking, double time)
{
    if (!IsFrameQueued()) {
        return;
    }
    MoviePlayer* movie = Movie();
    const double playerDuration = movie->GetDuration();
    double t = duration_ > 0.0 ? time / duration_ * playerDuration : time;
    // At depth 1 the shown frame is dropped only by a call from Seek. At greater depths the calls
    // from UpdateTime drop frames, and a standing speed of 0 keeps them.
    const bool drop = queueDepth_ == 1 ? seeking : (!seeking && speed_ != 0.0f);
    const bool forward = direction_ * speed_ > 0;
    const double frameDuration = movie->GetFrameDuration();
    if (drop) {
        // The front goes only when the second frame is due, so the front stays the latest frame at
        // or before t, which Update needs for blending. With frames at 1.00 and 1.04 and t at
        // 1.05, the first is dropped.
        while (queue_.size() >= 2) {
            const double second = queue_[1]->time;
            const bool due = forward ? t - second >= -kTolerance : t - second <= kTolerance;
            if (!due) {
                break;
            }
            queue_.front()->inUse = false;
            queue_.erase(queue_.begin());
        }
        if (queue_.size() == 1) {
            // A lone frame has no successor to compare with, so it is kept for one frame duration
            // from its own time, counted downwards when playing backwards.
            const double end = forward ? queue_[0]->time + frameDuration : queue_[0]->time - frameDuration;
            const bool over = forward ? t - end >= -kTolerance : t - end <= kTolerance;
            if (over) {
                queue_.front()->inUse = false;
                queue_.clear();
            }
        }
    }
    bool ask = static_cast<int32_t>(queue_.size()) < queueDepth_;
    if (ask && !queue_.empty()) {
        // Asks for the frame after the newest queued one. If that would cross a boundary, nothing
        // is requested, as UpdateTime flushes there anyway. If it already lies behind t, t itself
        // is requested, which skips the frames playback has missed.
        const double candidate = queue_.back()->time + (forward ? frameDuration : -frameDuration);
        const RangeResult r = ComputeRange(candidate);
        if (r.bounced || r.ended || r.wrapped || r.pastRange) {
            ask = false;
        } else if (forward ? candidate - t >= -kTolerance : candidate - t <= kTolerance) {
            t = candidate;
        }
    }
    // One request at a time: request_ has room for a single slot, and Update must take it before
    // the next can go out.
    if (ask && !request_.active) {
        if (FrameSlot* slot = Allocate()) {
            RequestFrame(slot, t);
            lastAudioTrigger_ = lastTime_;
        }
    }
    // Each new request restarts this timer, so the audio is triggered here only after more than
    // 0.1 s on the clock without one.
    if (lastAudioTrigger_ != -1.0 && lastTime_ - lastAudioTrigger_ > static_cast<double>(0.1f) && player_->HasAudio()) {
        player_->TriggerAudio(0.0);
        lastAudioTrigger_ = lastTime_;
    }
}

SourceController::FrameSlot* SourceController::Allocate()
{
    for (const std::unique_ptr<FrameSlot>& slot : framePool_) {
        // inUse covers a slot both while the worker fills it and while it is queued; whoever takes
        // it out of either must clear the flag, or the slot is lost to the pool.
        if (!slot->inUse) {
            slot->inUse = true;
            return slot.get();
        }
    }
    // The pool is made full size when the source is set; this is a stand-by.
    FrameSlot* slot = AddSlot();
    if (slot != nullptr) {
        slot->inUse = true;
    }
    return slot;
}

SourceController::FrameSlot* SourceController::AddSlot()
{
    auto slot = std::make_unique<FrameSlot>();
    slot->frame = player_->AcquireFrame();
    if (slot->frame != nullptr) {
        PixelBuffer* bitmap = slot->frame->bitmap;
        if (!player_->HasFrameTextures() && renderer_ != nullptr && bitmap != nullptr) {
            const uint8_t options = player_->UsesClientStorage() ? 0 : GPU_OLD::TEXTURE_NO_CLIENT_STORAGE;
            const int32_t format = bitmap->GetFormat();
            if (format >= 4 && format <= 8) {
                slot->texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_, bitmap, options);
            } else {
                // The alpha format is chosen only if the player has alpha and does not ignore it;
                // the ignore setting wins over the content.
                const int32_t textureFormat = player_->GetIgnoreAlpha() ? 1 : (player_->HasAlpha() ? 2 : 1);
                slot->texture = GPU_OLD::BitmapTexture2D::Create(renderer_, bitmap, textureFormat, options);
            }
        }
    } else if (renderer_ == nullptr) {
        return nullptr;
    }
    // The pool holds pointers to slots, so growing it does not move the slots that queue_ and
    // request_ point to.
    framePool_.push_back(std::move(slot));
    return framePool_.back().get();
}

void SourceController::FillFramePool()
{
    if (!IsFrameQueued()) {
        return;
    }
    // As many frames as the queue holds at its depth, so a steady frame
    // never allocates one; the queue's own pointers are reserved with them.
    queue_.reserve(static_cast<size_t>(kMaxQueueDepth) + 1);
    while (framePool_.size() < static_cast<size_t>(queueDepth_)) {
        if (AddSlot() == nullptr) {
            return;
        }
    }
}

void SourceController::RequestFrame(FrameSlot* slot, double t)
{
    MoviePlayer* movie = Movie();
    // The caller checks for an active request before taking a slot, since returning here would
    // leave that slot marked in use.
    if (request_.active || movie == nullptr) {
        return;
    }
    request_.player = movie;
    request_.slot = slot;
    t = std::min(t, movie->GetDuration());
    movie->SetRequestedPosition(t);
    movie->RequestFrame(slot->frame, waker_);
    request_.active = true;
    request_.ready = false;
}

void SourceController::ClearRequest()
{
    // Lets go of the frame but leaves the slot's inUse flag as it is: the slot may just have moved
    // to the queue, and callers that discard it clear the flag themselves.
    if (request_.player != nullptr && request_.slot != nullptr) {
        request_.player->ReleaseFrameHold(request_.slot->frame);
    }
    request_.player = nullptr;
    request_.slot = nullptr;
    request_.active = false;
    request_.ready = true;
}

void SourceController::TakeRequest()
{
    MoviePlayer* movie = request_.player;
    FrameSlot* slot = request_.slot;
    // The time of the frame actually decoded is stored, not the time asked for. Asking for 1.02
    // may yield the frame at 1.00 again, and if that one is queued already, the new copy is
    // dropped before its texture is uploaded.
    slot->time = movie->GetDecodedTime();
    const bool duplicate = std::any_of(queue_.begin(), queue_.end(), [slot](const FrameSlot* queued) {
        return std::fabs(queued->time - slot->time) < kTolerance;
    });
    if (duplicate) {
        slot->inUse = false;
    } else {
        if (movie->HasFrameTextures()) {
            // The frame's own texture is shown; nothing is uploaded.
        } else if (slot->texture) {
            slot->texture->Upload();
        }
        queue_.push_back(slot);
    }
    ClearRequest();
}

void SourceController::FlushQueue()
{
    // The worker must be done with the slot before it is marked free, or Allocate could hand it
    // out while it is still being drawn into.
    if (request_.active && request_.player != nullptr) {
        request_.player->WaitForWorker();
        if (request_.slot != nullptr) {
            request_.slot->inUse = false;
        }
        ClearRequest();
    }
    for (FrameSlot* slot : queue_) {
        slot->inUse = false;
    }
    queue_.clear();
}

void SourceController::DestroyFramePool()
{
    // A seek the worker runs outside a frame request (a paused Flash movie
    // is triggered directly) may still be drawing into one of these frames.
    if (player_ != nullptr) {
        player_->WaitForWorker();
    }
    // The queue must be flushed by now, as its pointers would dangle. A texture goes before its
    // frame because it was made from that frame's bitmap.
    for (std::unique_ptr<FrameSlot>& slot : framePool_) {
        slot->texture.reset();
        if (player_ != nullptr && slot->frame != nullptr) {
            player_->ReleaseFrame(slot->frame);
        }
    }
    framePool_.clear();
}

std::vector<double> SourceController::GetQueuedTimes() const
{
    std::vector<double> times;
    for (const FrameSlot* slot : queue_) {
        times.push_back(slot->time);
    }
    return times;
}

void SourceController::Seek(bool flag, double time)
{
    if (player_ == nullptr || ended_) {
        return;
    }
    // A playing queued movie ignores the time passed in: it looks one display period ahead of
    // position_ and asks for nothing if that would bounce, wrap or end. Other sources are
    // triggered at the given time.
    if (IsFrameQueued() && speed_ != 0.0f) {
        const RangeResult r = ComputeRange(position_ + speed_ * framePeriod_);
        if (r.bounced || r.ended || r.wrapped) {
            return;
        }
        QueueFrames(true, r.position);
        return;
    }
    player_->Trigger(time, flag);
}

void SourceController::Update(GPU_OLD::Int2 targetSize)
{
    if (player_ == nullptr) {
        return;
    }
    const bool queued = IsFrameQueued();
    if (queued && ended_) {
        currentTexture_ = nullptr;
        currentBitmap_ = nullptr;
        return;
    }
    if (!queued) {
        player_->LockFrame();
        currentTexture_ = renderer_ != nullptr ? player_->GetTexture(renderer_) : nullptr;
        currentBitmap_ = player_->GetBitmap();
        player_->UnlockFrame();
        return;
    }
    MoviePlayer* movie = Movie();
    if (request_.active) {
        // With nothing queued there is nothing to show, so the engine thread waits for the worker.
        // Otherwise an unfinished request is left for a later frame and the queued picture stays.
        if (queue_.empty()) {
            movie->WaitForWorker();
        }
        if (!movie->IsTriggerPending()) {
            movie->WaitForWorker();
            TakeRequest();
        }
    }
    const double t = duration_ > 0.0 ? position_ / duration_ * movie->GetDuration() : position_;
    if (queue_.empty()) {
        ZEL_LOG_ERROR("!! NoTEX !!");
        currentTexture_ = nullptr;
        currentBitmap_ = nullptr;
        return;
    }
    const auto textureOf = [movie](FrameSlot* slot) -> GPU_OLD::Texture* {
        if (movie->HasFrameTextures() && slot->frame != nullptr) {
            return slot->frame->GetTexture();
        }
        return slot->texture.get();
    };
    const auto bitmapOf = [](FrameSlot* slot) -> PixelBuffer* {
        return slot->frame != nullptr ? slot->frame->bitmap : nullptr;
    };
    FrameSlot* f0 = queue_[0];
    currentTexture_ = textureOf(f0);
    currentBitmap_ = bitmapOf(f0);
    if (!blending_ || queue_.size() < 2 || speed_ == 0.0f) {
        return;
    }
    FrameSlot* f1 = queue_[1];
    const bool forward = direction_ * speed_ > 0;
    // If the front frame is still ahead of the position, it is shown unblended.
    const bool reachedF0 = forward ? t - f0->time >= -kTolerance : t - f0->time <= kTolerance;
    if (!reachedF0) {
        return;
    }
    const bool reachedF1 = forward ? t - f1->time >= -kTolerance : t - f1->time <= kTolerance;
    if (reachedF1) {
        currentTexture_ = textureOf(f1);
        currentBitmap_ = bitmapOf(f1);
        return;
    }
    const double span = f1->time - f0->time;
    if (span == 0.0) {
        return;
    }
    // The factor is the share of f1. For frames at 1.00 and 1.04 and a position of 1.01 it is
    // 0.25; playing backwards from 1.04 to 1.00, position 1.03 also gives 0.25, as both
    // differences are negative.
    Blend(*f0, *f1, (t - f0->time) / span, targetSize);
}

void SourceController::Blend(FrameSlot& f0, FrameSlot& f1, double factor, GPU_OLD::Int2 targetSize)
{
    using namespace GPU_OLD;
    // On every early return, and on an exception before the end, Update's choice of the front
    // frame remains in place, so a failed blend still shows a picture.
    if (renderer_ == nullptr || pool_ == nullptr || !surfaceOne_ || !surfaceTwo_) {
        return;
    }
    MoviePlayer* movie = Movie();
    const auto textureOf = [movie](FrameSlot& slot) -> Texture2D* {
        Texture* texture = movie->HasFrameTextures() && slot.frame != nullptr ? slot.frame->GetTexture()
                                                                              : slot.texture.get();
        return dynamic_cast<Texture2D*>(texture);
    };
    Texture2D* first = textureOf(f0);
    Texture2D* second = textureOf(f1);
    if (first == nullptr || second == nullptr) {
        return;
    }
    try {
        TextureRef target = pool_->Allocate(targetSize);
        auto* targetTexture = dynamic_cast<Texture2D*>(target.Get());
        if (targetTexture == nullptr) {
            return;
        }
        // The frame-blend program needs the shader layer; the two-pass
        // fixed-function blend gives the same picture.
        renderer_->BeginRenderToTexture(targetTexture);
        renderer_->SetViewport({0, 0}, targetSize);
        renderer_->SetRenderState(STATE_BLEND, true);
        renderer_->SetBlendModeSeparate({BLEND_ADD, BLEND_ONE, BLEND_ZERO, BLEND_ONE, BLEND_ZERO});
        mappingOne_->SetTexture(0, first);
        surfaceOne_->Draw();
        // The first pass overwrote the target; this one mixes by alpha. For an opaque second frame
        // and factor 0.25, the colour is a quarter of the second and three quarters of the first.
        renderer_->SetBlendModeSeparate({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, BLEND_ONE, BLEND_ONE});
        mappingTwo_->SetTexture(0, second);
        surfaceTwo_->SetColor({1.0F, 1.0F, 1.0F, static_cast<float>(factor)});
        surfaceTwo_->Draw();
        renderer_->EndRender();
        // currentTexture_ is a raw pointer, so blendTexture_ keeps the target held while it is
        // shown. The bitmap below is still the first frame's, without any blending.
        blendTexture_ = std::move(target);
        currentTexture_ = blendTexture_.Get();
        currentBitmap_ = f0.frame != nullptr ? f0.frame->bitmap : nullptr;
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception [%s]", e.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
}

SourceControllerService::SourceControllerService(GPU_OLD::Renderer* renderer, RenderTargetPool* pool)
    : renderer_(renderer)
    , pool_(pool)
    , waker_(std::make_unique<VisualSourceWaker>())
{
    // If the waker fails to start, controllers get null and each request wakes its movie's worker
    // itself.
    if (!waker_->Init()) {
        waker_.reset();
    }
}

SourceControllerService::~SourceControllerService()
{
    // Controllers hold a raw pointer to waker_ and may wait for a worker as they end. They are
    // destroyed here because the member order would take waker_ first.
    entries_.clear();
}

SourceController* SourceControllerService::GetController(VisualSource* source, bool* existed)
{
    auto found = entries_.find(source);
    if (found != entries_.end()) {
        // Layers with the same source share one controller and thus one clock. Each call counts as
        // a use and needs its own ReleaseController.
        ++found->second.useCount;
        if (existed != nullptr) {
            *existed = true;
        }
        return found->second.controller.get();
    }
    auto controller = std::make_unique<SourceController>();
    // The source is only the key here: the new controller has no player until the caller sets one
    // with SetPlayer, which the existed flag helps to decide.
    controller->Init(renderer_, pool_);
    controller->SetWaker(waker_.get());
    SourceController* made = controller.get();
    entries_.emplace(source, Entry{std::move(controller), 1});
    if (existed != nullptr) {
        *existed = false;
    }
    return made;
}

SourceController* SourceControllerService::FindController(VisualSource* source) const
{
    const auto found = entries_.find(source);
    return found != entries_.end() ? found->second.controller.get() : nullptr;
}

void SourceControllerService::ReleaseController(SourceController* controller)
{
    for (auto& [source, entry] : entries_) {
        if (entry.controller.get() == controller) {
            // Nothing is destroyed yet: if the source is requested again before PurgeUnused runs,
            // the same controller is handed back with its state kept.
            --entry.useCount;
            released_ = true;
            return;
        }
    }
}

int32_t SourceControllerService::GetUseCount(const SourceController* controller) const
{
    for (const auto& [source, entry] : entries_) {
        if (entry.controller.get() == controller) {
            return entry.useCount;
        }
    }
    return 0;
}

void SourceControllerService::PurgeUnused()
{
    if (!released_) {
        return;
    }
    released_ = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.useCount <= 0) {
            // erase returns the next entry, as the erased iterator is no longer valid. Destroying
            // the controller here also stops its source.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}
