/*
 * Decides whether a layer's effect needs drawing and reports exceptions from effect drawing
 * through the log and a crash report.
 */
#include "Engine/Graph/LayerEffectRules.h"

#include <cstdint>

#include "Breakpad/Breakpad.h"
#include "Log/ZelLog.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"

namespace {

// LAYERPREVIEWSTYLE "Full": the layer preview shows the finished picture.
constexpr int32_t kFullLayerPreview = 2;

} // namespace

bool IsLayerEffectUnseen(const Layer& layer)
{
    return layer.GetTransparency() == 0.0F && Preferences::Instance()->GetLayerPreviewStyle() != kFullLayerPreview;
}

void LogLayerEffectException(const char* source, const char* what, const wchar_t* effectName) noexcept
{
    // A null text takes the second message, because formatting a null pointer with %s is
    // undefined. Both cases go on to request a report.
    if (what != nullptr) {
        Zel::LogFormatted(true, source, __LINE__, "Exception [%s] for %ls %ls", what, L"effect", effectName);
    } else {
        Zel::LogFormatted(true, source, __LINE__, "Unknown exception for %ls %ls", L"effect", effectName);
    }
    RequestCrashReport();
}
