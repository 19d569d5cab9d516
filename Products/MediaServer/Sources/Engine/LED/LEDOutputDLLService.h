#pragma once

#include <cstdint>

#include "System/T_Singleton.h"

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

private:
    friend class T_Singleton<LEDOutputDLLService>;
    LEDOutputDLLService() = default;
};
