/*
 * Works out, for the samplings of every output group, how many pixels to render and which part of
 * that render the output shows, and keeps the results as zone records for other processes.
 * RegenerateCanvasZones drives it: it rebuilds the zones, then takes the largest group canvas as
 * the canvas resolution, updates the aspect ratio and notifies observers. Coordinates run from -1
 * to 1 with y upwards, so a half extent is also the fraction of the canvas covered. A rename
 * patches the stored record without a rebuild.
 */
#include "Model/QoxCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "StringService/StringService.h"

namespace {

// CopyName keeps one place for the terminator, so a regenerated zone carries at most 127
// characters.
constexpr size_t kRegeneratedNameLength = 128;

// Clamped in double precision before the conversion: a document's huge or
// broken extents must not overflow it.
int32_t ClampedInt(double value)
{
    // std::clamp would hand a NaN through unchanged, and converting that to an integer is
    // undefined.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// Keeps both sides usable as divisors, which calcCurrentAspectRatio relies on.
Zel::Vector2D<int> AtLeastOne(Zel::Vector2D<int> size) { return {std::max(size.x, 1), std::max(size.y, 1)}; }

// The half extents of a sampling geometry's own box (rotated rectangle or grid).
Zel::Vector2D<float> SamplingSize(const QoxGeometry* geometry)
{
    if (const auto* grid = dynamic_cast<const QoxGeometryGrid*>(geometry)) {
        return grid->GetBox().half;
    }
    if (const auto* rectangle = dynamic_cast<const QoxGeometryRectangle*>(geometry)) {
        return rectangle->GetRectangle().half;
    }
    return {0.0f, 0.0f};
}

// A zero sampling size would divide by zero: it needs the whole group canvas.
int RenderExtent(double pixels, float canvasTimesSize, double across, int limit)
{
    // The sampled fraction of the canvas scales the output's pixels up: 480 pixels showing 960 /
    // 1920 = 0.5 of the canvas need a render of 960. Sampling a smaller part asks for a larger
    // render, up to the limit.
    const double sampled = static_cast<double>(canvasTimesSize) / across;
    double extent = sampled != 0.0 ? std::fabs(pixels / sampled) : static_cast<double>(limit);
    // Zero divided by zero above gives NaN, which passes the test against 0.0 and ends here as the
    // limit.
    if (!std::isfinite(extent) || extent > limit) {
        extent = limit;
    }
    // Can be 0 when far fewer pixels are shown than sampled; calculateCropZoneInfo allows for
    // that.
    return static_cast<int>(std::trunc(extent));
}

// The copied count includes the terminator, so it must be at least 1 and no more than kNameLength.
// Clearing the whole array first terminates the name and leaves no old characters behind it.
void CopyName(const std::string& utf8, size_t copied, wchar_t (&name)[QOX_IPC_DATA::RenderZoneInfo::kNameLength])
{
    std::wstring wide;
    StringService::utf8toWStr(wide, utf8);
    const size_t count = std::min(wide.size(), copied - 1);
    std::fill(std::begin(name), std::end(name), L'\0');
    std::copy_n(wide.begin(), count, name);
}

} // namespace

QoxCanvas::QoxCanvas(QoxOutputManager& manager) : manager_(&manager) {}

QoxCanvas::~QoxCanvas()
{
    notifier_.RemoveAllCallbacks();
}

// Rebuilds the zones of all groups, not just the given one. The group supplies the canvas for the
// aspect ratio and forces the resolution message; if it is null or not listed, groupCanvas stays 1
// x 1.
void QoxCanvas::RegenerateCanvasZones(QoxOutputGroup* group, bool notify)
{
    const Qoxuid current = manager_->GetCurrentVirtualScreenSamplingId();
    const Qoxuid previous = manager_->GetPrevVirtualScreenSamplingId();
    zones_.clear();
    Zel::Vector2D<int> groupCanvas{1, 1};
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* each = it->second;
        const Zel::Vector2D<int> canvas = AtLeastOne(each->GetGroupCanvasResolution());
        if (each == group) {
            groupCanvas = canvas;
        }
        for (const auto& [id, sampling] : each->GetVirtualScreenSamplings()) {
            // regenerateZone dereferences the output parent, so samplings without one must be left
            // out here.
            if (sampling->IsRemoved() || sampling->GetOutputParent() == nullptr) {
                continue;
            }
            // The validity tests keep an unset id, -1, from matching a sampling whose own id is
            // unset.
            const bool edited = (current.IsValid() && id == current) || (previous.IsValid() && id == previous);
            regenerateZone(*sampling, canvas, edited);
        }
    }
    ++zoneRevision_;
    Zel::Vector2D<int> candidate;
    getMaximumCanvasResolution(candidate);
    // Runs before the zone message, so observers hear of the resolution first and the data of both
    // messages holds the new values.
    setCanvasResolution(candidate, groupCanvas, group != nullptr);
    if (notify) {
        send(kZonesRegenerated);
    }
}

void QoxCanvas::regenerateZone(QoxVirtualScreenSampling& sampling, Zel::Vector2D<int> groupCanvas, bool edited)
{
    // Starts from the stored record because its source size is kept for geometries that compute
    // none of their own.
    SQoxVirtualScreenSamplingRenderZoneInfo record = sampling.GetRenderZoneInfo();
    const Zel::Rectangle& outputBox = sampling.GetOutputParent()->GetAABB();
    const auto pixels = [](float half, int limit) {
        // A half extent of 0.25 on a canvas of 1920 gives 480 pixels. The result stays between 1
        // and the canvas side.
        const int value = ClampedInt(std::trunc(std::fabs(static_cast<double>(half)) * limit + 0.5));
        return std::clamp(value, 1, std::max(limit, 1));
    };
    const Zel::Vector2D<int> outputPixels{pixels(outputBox.half.x, groupCanvas.x),
                                          pixels(outputBox.half.y, groupCanvas.y)};
    Zel::Vector2D<int> source =
        calculateRenderSourceSize(sampling, outputPixels, groupCanvas, {record.sourceSize[0], record.sourceSize[1]});
    // A sampling being edited, now or just before, is rendered at the full group canvas instead of
    // the computed size.
    if (edited) {
        source = groupCanvas;
    }
    record.sourceSize[0] = source.x;
    record.sourceSize[1] = source.y;
    const Zel::Rectangle& box = sampling.GetAABB();
    if (edited) {
        record.zoneSize[0] = source.x;
        record.zoneSize[1] = source.y;
    } else {
        // The part of the source inside the sampling's bounding box: a source of 1920 and a half
        // extent of 0.5 give 960.
        record.zoneSize[0] = ClampedInt(std::trunc(source.x * std::fabs(static_cast<double>(box.half.x)) + 0.5));
        record.zoneSize[1] = ClampedInt(std::trunc(source.y * std::fabs(static_cast<double>(box.half.y)) + 0.5));
    }
    record.reserved[0] = record.reserved[1] = 0.0f;
    calculateCropZoneInfo(sampling, record);
    sampling.SetRenderZoneInfo(record, true);
    // The output receives the same four crop numbers as its sampling, so both must be set
    // together.
    SQoxVirtualScreenOutputRenderZoneInfo crop;
    std::copy(std::begin(record.crop), std::end(record.crop), std::begin(crop.crop));
    sampling.GetOutputParent()->SetRenderZoneInfo(crop, true);
    QOX_IPC_DATA::RenderZoneInfo zone;
    fillIpcRenderZoneInfo(sampling, record, edited, zone);
    zones_.push_back(zone);
}

Zel::Vector2D<int> QoxCanvas::calculateRenderSourceSize(const QoxVirtualScreenSampling& sampling,
                                                        Zel::Vector2D<int> outputPixels,
                                                        Zel::Vector2D<int> groupCanvas,
                                                        Zel::Vector2D<int> current) const
{
    // Geometries other than a rotated rectangle or grid keep their current size, subject to the
    // cap at the end.
    Zel::Vector2D<int> size = current;
    const EVIRTSCREENTGEOMTYPE type = sampling.GetGeometryType();
    if ((type == VSGEOM_ROTRECTANGLE || type == VSGEOM_GRID) && sampling.GetGeometry() != nullptr) {
        const double angle = sampling.GetGeometry()->GetAngle();
        const Zel::Vector2D<float> half = SamplingSize(sampling.GetGeometry());
        // Absolute values keep the lengths positive in every quadrant. At angle 0 the width is
        // measured against the canvas width, at a quarter turn against its height, and in between
        // against a blend of both.
        const double s = std::fabs(std::sin(angle));
        const double c = std::fabs(std::cos(angle));
        // This is the resolution from before the running regeneration, as setCanvasResolution is
        // called only after the zones are rebuilt.
        const double cw = canvasResolution_.x;
        const double ch = canvasResolution_.y;
        const float wide = static_cast<float>(canvasResolution_.x) * half.x;
        const float high = static_cast<float>(canvasResolution_.y) * half.y;
        size.x = RenderExtent(outputPixels.x, wide, s * ch + c * cw, groupCanvas.x);
        size.y = RenderExtent(outputPixels.y, high, c * ch + s * cw, groupCanvas.y);
    }
    size.x = std::min(size.x, groupCanvas.x);
    size.y = std::min(size.y, groupCanvas.y);
    return size;
}

void QoxCanvas::calculateCropZoneInfo(const QoxVirtualScreenSampling& sampling,
                                      SQoxVirtualScreenSamplingRenderZoneInfo& record)
{
    const Zel::Rectangle& box = sampling.GetAABB();
    const float rw = static_cast<float>(record.sourceSize[0]);
    const float rh = static_cast<float>(record.sourceSize[1]);
    const int x = ClampedInt(std::floor((box.centre.x - box.half.x + 1.0f) * 0.5f * rw));
    // Pixel rows count from the top while y grows upwards, so the distance is taken from the box's
    // upper edge.
    const int y = ClampedInt(std::floor((1.0f - (box.centre.y + box.half.y)) * 0.5f * rh));
    const int pw = ClampedInt(std::trunc(2.0f * box.half.x * 0.5f * rw + 0.5f));
    const int ph = ClampedInt(std::trunc(2.0f * box.half.y * 0.5f * rh + 0.5f));
    // A render of no pixels has no crop zone to speak of; keep the numbers finite.
    const float w = rw > 0.0f ? rw : 1.0f;
    const float h = rh > 0.0f ? rh : 1.0f;
    const float left = static_cast<float>(x) / w;
    const float top = static_cast<float>(y) / h;
    const float right = left + static_cast<float>(pw) / w;
    const float bottom = top + static_cast<float>(ph) / h;
    // The order is left, bottom, right, top, with bottom the larger number; the normalised crop
    // turns y round, so there bottom is the smaller one.
    const float crop[4] = {left, bottom, right, top};
    std::copy(std::begin(crop), std::end(crop), std::begin(record.crop));
    record.normalisedCrop[0] = 2.0f * left - 1.0f;
    record.normalisedCrop[1] = 1.0f - 2.0f * bottom;
    record.normalisedCrop[2] = 2.0f * right - 1.0f;
    record.normalisedCrop[3] = 1.0f - 2.0f * top;
    record.position[0] = x;
    record.position[1] = y;
}

void QoxCanvas::fillIpcRenderZoneInfo(const QoxVirtualScreenSampling& sampling,
                                      const SQoxVirtualScreenSamplingRenderZoneInfo& record, bool edited,
                                      QOX_IPC_DATA::RenderZoneInfo& out)
{
    // Entries 4 and 5 of values are not set below and go out as zero.
    std::memset(&out, 0, sizeof(out));
    out.values[0] = record.sourceSize[0];
    out.values[1] = record.sourceSize[1];
    // An edited zone covers its whole source, so it starts at the origin and its size equals the
    // source size.
    out.values[2] = edited ? 0 : record.position[0];
    out.values[3] = edited ? 0 : record.position[1];
    out.values[6] = edited ? record.sourceSize[0] : record.zoneSize[0];
    out.values[7] = edited ? record.sourceSize[1] : record.zoneSize[1];
    out.zoneId = sampling.GetId().value;
    CopyName(sampling.GetName(), kRegeneratedNameLength, out.name);
}

// Each axis is taken on its own: groups of 1920 x 1200 and 2560 x 1080 give 2560 x 1200, a size
// neither has. Without groups the result is 1 x 1.
void QoxCanvas::getMaximumCanvasResolution(Zel::Vector2D<int>& out) const
{
    out = {1, 1};
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        const Zel::Vector2D<int> canvas = AtLeastOne(it->second->GetGroupCanvasResolution());
        out = {std::max(out.x, canvas.x), std::max(out.y, canvas.y)};
    }
}

void QoxCanvas::setCanvasResolution(Zel::Vector2D<int> canvasResolution, Zel::Vector2D<int> groupCanvasResolution,
                                    bool force)
{
    // Only the canvas resolution is compared; a changed group canvas alone is stored only when
    // forced.
    if (canvasResolution == canvasResolution_ && !force) {
        return;
    }
    canvasResolution_ = canvasResolution;
    groupCanvasResolution_ = groupCanvasResolution;
    // Comes before the message, so the aspect ratio is already current when observers react.
    calcCurrentAspectRatio(groupCanvasResolution);
    send(kResolutionChanged);
}

void QoxCanvas::calcCurrentAspectRatio(Zel::Vector2D<int> resolution)
{
    const float x = static_cast<float>(resolution.x) / static_cast<float>(resolution.y);
    const float y = static_cast<float>(resolution.y) / static_cast<float>(resolution.x);
    // Going from 1920 x 1080 to 1280 x 720 leaves the ratio equal, so the manager is not told.
    if (x == aspectRatio_.x || y == aspectRatio_.y) {
        return;
    }
    aspectRatio_ = {x, y};
    manager_->AspectRatioCanvasHasChanged();
}

void QoxCanvas::VirtualScreenNameChanged(Qoxuid samplingId, const std::string& name)
{
    // Counts UTF-8 bytes, not characters. A longer name is ignored entirely, without a message.
    if (name.size() > 127) {
        return;
    }
    const auto found = std::find_if(zones_.begin(), zones_.end(),
                                    [&](const QOX_IPC_DATA::RenderZoneInfo& zone) { return zone.zoneId == samplingId.value; });
    if (found != zones_.end()) {
        CopyName(name, QOX_IPC_DATA::RenderZoneInfo::kNameLength, found->name);
    }
    // Sent even when no zone has that id, for instance for a sampling that regeneration skipped.
    send(kZoneNameChanged, samplingId);
}

void QoxCanvas::send(uint32_t kind, Qoxuid samplingId)
{
    // The data lives on the stack, so the pointer given to observers is valid only until this
    // method returns.
    CanvasNotifier::Data data;
    data.kind = kind;
    data.groupCanvasResolution = groupCanvasResolution_;
    data.canvasResolution = canvasResolution_;
    data.samplingId = samplingId;
    notifier_.NotifyObservers(&data);
}
