/*
 * Advances a visual's playback position from a running clock and fetches its frame at that
 * position. UpdateTime adds the elapsed time, then ApplyRange brings the position back into the
 * range or marks its end; Update passes the result to the visual and keeps the texture. Once
 * ended, the position stands still until SetPlayer or Restart clears the mark.
 */
#include "Engine/VisualSources/SourceController.h"

#include <algorithm>
#include <cmath>

#include "Engine/VisualSources/VisualSource.h"

SourceController::SourceController(GPU_OLD::Renderer* renderer, RenderTargetPool* pool) noexcept
    : renderer_(renderer)
    , pool_(pool)
{
}

void SourceController::SetPlayer(VisualSource* visual)
{
    visual_ = visual;
    length_ = 0.0;
    if (visual != nullptr && (visual->GetKind() == 1 || visual->GetKind() == 3)) {
        length_ = std::max(0.0, visual->GetDuration());
    }
    ended_ = false;
    pastRange_ = false;
    lastUpdate_ = -1.0;
    direction_ = 1.0F;
}

void SourceController::SetTimeRange(double start, double loopBegin, double loopEnd) noexcept
{
    start_ = start;
    loopBegin_ = loopBegin;
    loopEnd_ = loopEnd;
}

void SourceController::Restart(double time) noexcept
{
    position_ = time;
    ended_ = false;
    pastRange_ = false;
    lastUpdate_ = -1.0;
    direction_ = 1.0F;
}

void SourceController::UpdateTime(double time, int32_t /*flag*/)
{
    if (ended_) {
        return;
    }
    // A negative lastUpdate_ means there is no reference yet: the first update only records the
    // time, so playback does not jump by the whole clock value.
    if (lastUpdate_ >= 0.0) {
        position_ += (time - lastUpdate_) * static_cast<double>(speed_) * static_cast<double>(direction_);
    }
    lastUpdate_ = time;
    ApplyRange();
}

void SourceController::ApplyRange() noexcept
{
    const double low = loopBegin_;
    // A loop end that is not after the loop begin means playing to the end of the visual.
    const double high = loopEnd_ > loopBegin_ ? loopEnd_ : std::max(length_, loopBegin_);
    const double span = high - low;
    if (span <= 0.0) {
        position_ = low;
        return;
    }
    if (position_ >= low && position_ <= high) {
        pastRange_ = false;
        return;
    }
    switch (playMode_) {
    case kLoop:
        // The inner fmod can be negative, hence the added span: in a range of 2 to 10, position 11
        // becomes 3 and position 1 becomes 9.
        position_ = low + std::fmod(std::fmod(position_ - low, span) + span, span);
        break;
    case kBackAndForth:
        if (position_ >= high) {
            // The overshoot is mirrored: with high at 10, 10.5 becomes 9.5 and play turns around.
            position_ = std::max(low, 2.0 * high - position_);
        } else {
            position_ = std::min(high, 2.0 * low - position_);
        }
        direction_ = -direction_;
        break;
    default:
        position_ = std::clamp(position_, low, high);
        // Ending stops later updates at once; pastRange_ lets them go on, so the position can come
        // back into the range.
        if (transportMode_ == 0) {
            ended_ = true;
        } else {
            pastRange_ = true;
        }
        break;
    }
}

void SourceController::Update(GPU_OLD::Int2 /*size*/)
{
    if (visual_ == nullptr) {
        texture_.Reset();
        return;
    }
    visual_->SetTime(position_);
    texture_ = GPU_OLD::TextureRef(visual_->GetTexture(renderer_));
}

void SourceController::Seek(GPU_OLD::Int2 /*size*/, double /*time*/)
{
    // Visuals decode on demand so far; nothing to prepare ahead.
}
