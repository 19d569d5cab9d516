#include "UI/QUORLGraphicsItem.h"

#include <QtGlobal>

#include "Editor/MapEditorInfo.h"

double CanvasLength(const MapEditorInfo* info, double screenPixels, bool horizontal)
{
    if (info == nullptr) {
        return screenPixels;
    }
    const double scale = (horizontal ? info->baseScaleX_ : info->baseScaleY_) * info->zoomFactor_;
    return scale > 0.0 ? screenPixels / scale : screenPixels;
}

double CanvasMargin(const MapEditorInfo* info, bool horizontal)
{
    const double ratio = info == nullptr ? -1.0 : (horizontal ? info->pixelRatioX_ : info->pixelRatioY_);
    return ratio > 0.0 ? 5.0 / ratio : 5.0;
}

void InitCanvasPictures()
{
    Q_INIT_RESOURCE(QuorlNetMapperCanvas);
}
