#pragma once

#include <cstdint>

#include "System/T_KindNotifier.h"

// Tells observers of the preferences what changed, synchronously on the
// changing thread (the user-interface thread).
class PreferencesNotifier : public T_KindNotifier<PreferencesNotifier> {
public:
    enum Kind : int32_t {
        kSettingsReplaced = 0,
        kVideoMappingResolution = 2,
        kVideoMappingGpuAdapter = 3,
    };
};
