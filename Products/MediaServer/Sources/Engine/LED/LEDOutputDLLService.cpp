/*
 * Converts between a 0..1 control value and the ten merger modes, and reports at engine start
 * which LED outputs are wanted but have no plug-in. The two conversions are inverses for valid
 * modes: MergerModeToValue returns a step inside the range that MergerModeFromValue maps to that
 * mode.
 */
#include "Engine/LED/LEDOutputDLLService.h"

#include <array>
#include <cmath>

#include "Log/ZelLog.h"
#include "Model/Preferences.h"

namespace {

// The value sent back for each merger mode, in DMX steps.
constexpr std::array<int32_t, 10> kModeSteps = {7, 23, 39, 55, 71, 87, 103, 119, 183, 247};

} // namespace

int32_t LEDOutputDLLService::MergerModeFromValue(float value) noexcept
{
    const float rounded = std::round(value * 255.0f);
    // The negated test also catches NaN, which fails every comparison; NaN and negative steps give
    // mode 9.
    if (!(rounded >= 0.0f)) {
        return 9;
    }
    const int32_t step = static_cast<int32_t>(rounded);
    if (step <= 15) {
        return 0;
    }
    if (step < 128) {
        // Steps 16..127 fall into bands of 16: step 39 becomes 32 / 16 = mode 2, and kModeSteps[2]
        // is 39 again.
        return (step & ~0x0F) / 16;
    }
    if (step < 240) {
        return 8;
    }
    return 9;
}

float LEDOutputDLLService::MergerModeToValue(int32_t mode)
{
    if (mode < 0 || mode >= static_cast<int32_t>(kModeSteps.size())) {
        ZEL_LOG_ERROR("Invalid Strandel merger mode");
        return static_cast<float>(kModeSteps.back()) / 255.0f;
    }
    return static_cast<float>(kModeSteps[static_cast<size_t>(mode)]) / 255.0f;
}

void LEDOutputDLLService::SetStrandelMode(int32_t)
{
    // No LED-mapping plug-in is loaded yet.
}

void LEDOutputDLLService::SetMergerIntensity(uint8_t)
{
    // No LED-mapping plug-in is loaded yet.
}

LEDOutputDLLService::EngineStartStatus LEDOutputDLLService::OnEngineStart(GPU_OLD::Renderer*)
{
    ZEL_LOG_INFO("OnEngineStart called");
    // Both statuses start at 0, so an output that is switched off reports the same value as a
    // loaded plug-in.
    EngineStartStatus status;
    const auto preferences = Preferences::Instance();
    if (preferences->GetStrandelOutputActive()) {
        ZEL_LOG_ERROR("Strandel output dll error: failed to load DLL");
        ZEL_LOG_ERROR("Led output dll error: Engine failed to init strandel dll");
        status.strandel = 1;
    }
    if (preferences->GetQuorlNetOutputActive()) {
        ZEL_LOG_ERROR("Quorl-Net output dll error: failed to load DLL");
        ZEL_LOG_ERROR("Quorl output dll error: Engine failed to init QuorlNet dll");
        status.quorlNet = 1;
    }
    return status;
}
