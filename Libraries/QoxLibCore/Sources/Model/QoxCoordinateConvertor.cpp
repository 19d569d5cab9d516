/*
 * Works out which rectangle of identity space an editor widget shows and maps points through it.
 * The setters store the widget size, the content size or the zoom and pan, and each ends in
 * Recalc, which derives the view rectangle. A smooth change is only prepared by its setter:
 * Trigger must then be called with the elapsed time until it returns false.
 */
#include "Model/QoxCoordinateConvertor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kMargin = 20.0f;

// Both sizes are divisors in Recalc and in the conversions, so a zero side becomes 1.
Zel::Vector2D<float> NonZero(Zel::Vector2D<float> size)
{
    return {size.x == 0.0f ? 1.0f : size.x, size.y == 0.0f ? 1.0f : size.y};
}

float Lerp(float from, float to, float t) { return from + t * (to - from); }

} // namespace

bool QoxEditorSpaceSettings::operator==(const QoxEditorSpaceSettings& other) const
{
    // Seven floats leave no padding to compare, but 0.0 and -0.0 count as different.
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

void QoxCoordinateConvertor::SetEditorSpaceDimensions(Zel::Vector2D<float> size)
{
    editor_ = NonZero(size);
    Recalc(true);
}

void QoxCoordinateConvertor::SetPixelSpaceDimensions(Zel::Vector2D<float> size)
{
    pixels_ = NonZero(size);
    Recalc(true);
}

void QoxCoordinateConvertor::SetEditorSpaceSettings(const QoxEditorSpaceSettings& settings, bool smooth)
{
    if (!smooth) {
        current_ = settings;
        remaining_ = 0.0f;
        Recalc(true);
        return;
    }
    start_ = current_;
    current_ = settings;
    // With the target already current, this leaves the scales at their final values; Trigger then
    // moves only the view rectangle.
    Recalc(true);
    target_ = settings;
    remaining_ = 1.0f;
}

bool QoxCoordinateConvertor::Trigger(float elapsedSeconds)
{
    if (remaining_ <= 0.0f) {
        return false;
    }
    remaining_ = std::max(0.0f, remaining_ - elapsedSeconds * speed_);
    // Eases out: with 0.5 remaining, the view has already covered 1 - 0.25 = 0.75 of the way.
    progress_ = 1.0f - remaining_ * remaining_;
    const float t = progress_;
    current_.zoom = Lerp(start_.zoom, target_.zoom, t);
    current_.panX = Lerp(start_.panX, target_.panX, t);
    current_.panY = Lerp(start_.panY, target_.panY, t);
    current_.offsetX = Lerp(start_.offsetX, target_.offsetX, t);
    current_.offsetY = Lerp(start_.offsetY, target_.offsetY, t);
    current_.scaleX = Lerp(start_.scaleX, target_.scaleX, t);
    current_.scaleY = Lerp(start_.scaleY, target_.scaleY, t);
    Recalc(false);
    return true;
}

void QoxCoordinateConvertor::Recalc(bool scales)
{
    // A widget smaller than its margin still shows one pixel of content.
    const float aw = std::max(editor_.x - kMargin, 1.0f);
    const float ah = std::max(editor_.y - kMargin, 1.0f);
    const QoxEditorSpaceSettings& s = current_;
    const float u = (pixels_.y * s.scaleY) / (pixels_.x * s.scaleX);
    float hx = s.scaleX;
    float hy = s.scaleY;
    // Widens the axis with room to spare, so the content keeps its proportions. For a 220 x 120
    // widget, 100 x 100 content and unit scales, aw is 200 and ah 100, so hx becomes 2; the margin
    // makes it 2.2 and hy 1.2, which is 0.02 units a pixel on both axes.
    if (ah < aw * u) {
        hx = s.scaleX * (aw * u / ah);
    } else {
        hy = s.scaleY * (ah / (aw * u));
    }
    hx *= (1.0f + kMargin / aw) * s.zoom;
    hy *= (1.0f + kMargin / ah) * s.zoom;
    const float cx = s.offsetX + s.panX;
    const float cy = s.offsetY + s.panY;
    view_ = {cx - hx, cy - hy, cx + hx, cy + hy};
    if (scales) {
        editorToIdentity_ = {(view_.right - view_.left) / editor_.x, (view_.top - view_.bottom) / editor_.y};
        pixelToIdentity_ = {2.0f / pixels_.x, 2.0f / pixels_.y};
    }
}

void QoxCoordinateConvertor::ConvertEditorToIdentitySpace(Zel::Vector2D<float>& out, Zel::Vector2D<float> in) const
{
    out = {in.x / editor_.x * (view_.right - view_.left) + view_.left,
           (editor_.y - in.y) / editor_.y * (view_.top - view_.bottom) + view_.bottom};
}

void QoxCoordinateConvertor::ConvertIdentityToPixelSpace(Zel::Vector2D<float>& out, Zel::Vector2D<float> in) const
{
    out = {(in.x * 0.5f + 0.5f) * pixels_.x, pixels_.y - (in.y * 0.5f + 0.5f) * pixels_.y};
}

void QoxCoordinateConvertor::ConvertPixelToIdentitySpace(Zel::Vector2D<float>& out, Zel::Vector2D<float> in) const
{
    out = {(in.x / pixels_.x - 0.5f) * 2.0f, ((pixels_.y - in.y) / pixels_.y - 0.5f) * 2.0f};
}
