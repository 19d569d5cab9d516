#pragma once

#include <cstdint>

#include "System/T_Singleton.h"

namespace GPU_OLD {
class Renderer;
}

// The host of the LED output plug-ins as the user interface reaches it. The
// plug-in loaders join this class with the output plug-ins; until then no
// plug-in is loaded and the forwarding calls do nothing.
class LEDOutputDLLService : public T_Singleton<LEDOutputDLLService> {
public:
    ~LEDOutputDLLService() override = default;

    // The merger mode 0..9 of a master-control value 0..1.
    static int32_t MergerModeFromValue(float value) noexcept;
    // The master-control value of a merger mode; an invalid mode is logged
    // and gives the value of mode 9.
    static float MergerModeToValue(int32_t mode);

    // Forwarded to the LED-mapping plug-in when it is loaded.
    void SetStrandelMode(int32_t mode);
    void SetMergerIntensity(uint8_t intensity);

    // Engine start and stop. The statuses of the Strandel and QuorlNet
    // plug-ins: 0 loaded, 1 library failed, 2 mapping file failed. An output
    // the preferences switch on reports its library as failed while no
    // plug-in can be loaded.
    struct EngineStartStatus {
        int32_t strandel = 0;
        int32_t quorlNet = 0;
    };
    EngineStartStatus OnEngineStart(GPU_OLD::Renderer* renderer);
    void OnEngineStop() {}
    bool IsAnyOutputEnabled() const noexcept { return false; }
    bool IsQuorlNetOutputEnabled() const noexcept { return false; }
    struct OutputSize {
        int32_t width = 0;
        int32_t height = 0;
    };
    OutputSize GetStrandelOutputSize() const noexcept { return {}; }
    OutputSize GetQuorlNetOutputSize() const noexcept { return {}; }

private:
    friend class T_Singleton<LEDOutputDLLService>;
    LEDOutputDLLService() = default;
};
