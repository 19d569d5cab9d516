#pragma once

#include <cstdint>

#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"

// Tells observers of the preferences what changed, synchronously on the
// changing thread (the user-interface thread).
class PreferencesNotifier : public ObservableBase<ObserverSmallVector<16>> {
public:
    enum Kind : int32_t {
        kSettingsReplaced = 0,
        kVideoMappingResolution = 2,
        kVideoMappingGpuAdapter = 3,
    };

    // The payload of every preferences notification.
    class Data : public ObservableData {
    public:
        explicit Data(int32_t kind) noexcept
            : kind_(kind)
        {
        }
        int32_t GetKind() const noexcept { return kind_; }

    private:
        int32_t kind_;
    };

    void Notify(int32_t kind)
    {
        Data data(kind);
        SetChanged();
        NotifyObservers(&data);
    }
};
