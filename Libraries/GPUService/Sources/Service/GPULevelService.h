#pragma once

#include <cstdint>

#include "System/T_Singleton.h"

class DisplayProperties;

// The one number that tells how capable the GPU is: 0 to 4, 255 for a GPU
// that cannot run the program. Effects, sources and texture sizes choose by it.
class GPULevelService : public T_Singleton<GPULevelService> {
public:
    static constexpr uint8_t kNotSupported = 255;
    // The level taken for every display until the test renderer exists.
    static constexpr uint8_t kAssumedLevel = 4;

    ~GPULevelService() override = default;

    // Tests the GPU on the display; true when a level was determined.
    bool DetectLevel(DisplayProperties* displayProperties);
    uint8_t GetLevel() const noexcept { return level_; }
    // A level given at start replaces the measured one.
    void ForceLevel(uint8_t level) noexcept { level_ = level; }

private:
    friend class T_Singleton<GPULevelService>;
    GPULevelService() = default;

    uint8_t level_ = kNotSupported;
};
