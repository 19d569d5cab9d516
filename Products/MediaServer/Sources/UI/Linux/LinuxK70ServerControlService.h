#pragma once

#include "UI/K70ServerControlService.h"

// No such hardware on this platform: every operation does nothing.
class Linux_K70ServerControlService final : public K70ServerControlService {
public:
    int32_t IsServerReady() override { return 0; }
    void Reset() override {}
    int32_t GetStatus() override { return 0; }
};
