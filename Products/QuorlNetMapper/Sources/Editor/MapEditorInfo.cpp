/*
 * Steps the editor's zoom by a constant ratio and loads or saves the grid flag, so one step in and
 * one step out cancel apart from rounding.
 */
#include "Editor/MapEditorInfo.h"

#include <QSettings>

double MapEditorInfo::ZoomIn()
{
    zoomFactor_ *= kZoomStep;
    return zoomFactor_;
}

double MapEditorInfo::ZoomOut()
{
    zoomFactor_ /= kZoomStep;
    return zoomFactor_;
}

double MapEditorInfo::SetZoomFactor(double factor)
{
    zoomFactor_ = factor;
    return zoomFactor_;
}

double MapEditorInfo::GetZoomFactorItem(int i) const
{
    return i >= 0 && i < kZoomPresets ? zoomPresets_[static_cast<size_t>(i)] : 1.0;
}

void MapEditorInfo::ReadSettings(QSettings* settings)
{
    QSettings fallback;
    // A null pointer selects the default-constructed QSettings; a missing key leaves the grid
    // shown.
    showGrid_ = (settings != nullptr ? settings : &fallback)->value("showgrid", true).toBool();
}

void MapEditorInfo::WriteSettings(QSettings* settings) const
{
    QSettings fallback;
    (settings != nullptr ? settings : &fallback)->setValue("showgrid", showGrid_);
}
