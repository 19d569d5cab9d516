#pragma once

#include <array>
#include <cstdint>

class QGraphicsItem;
class QSettings;

// The map editor's view state, shared by the scene, the view and every
// canvas item: steps, zoom, grid flags and the template being mapped.
class MapEditorInfo {
public:
    static constexpr int kZoomPresets = 25;
    // The zoom step, at single precision.
    static constexpr double kZoomStep = static_cast<double>(1.15F);

    double ZoomIn();
    double ZoomOut();
    double SetZoomFactor(double factor);
    double GetZoomFactor() const noexcept { return zoomFactor_; }
    // Preset i, 0 to 24; 1.0 outside.
    double GetZoomFactorItem(int i) const;

    // "showgrid", true by default; the application's store without one.
    void ReadSettings(QSettings* settings = nullptr);
    void WriteSettings(QSettings* settings = nullptr) const;

    double stepX_ = 1.0;
    double stepY_ = 1.0;
    double zoomFactor_ = 1.0;
    std::array<double, kZoomPresets> zoomPresets_ = {
        32, 24, 16, 12, 8, 7, 6, 5, 4, 3, 2, 1, static_cast<double>(0.66F), 0.5, static_cast<double>(0.33F), 0.25,
        static_cast<double>(0.16F), static_cast<double>(0.12F), static_cast<double>(0.08F), static_cast<double>(0.06F),
        static_cast<double>(0.05F), static_cast<double>(0.04F), static_cast<double>(0.03F), static_cast<double>(0.02F),
        static_cast<double>(0.01F)};
    double baseScaleX_ = 1.0;
    double baseScaleY_ = 1.0;
    bool showGrid_ = true;
    bool attachToGrid_ = true;
    bool templateMapping_ = false;
    int64_t templateUniqueId_ = 0;
    QGraphicsItem* templateItem_ = nullptr;
    double pixelRatioX_ = -1.0;
    double pixelRatioY_ = -1.0;
};
