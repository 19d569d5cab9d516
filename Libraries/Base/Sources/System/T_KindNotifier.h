#pragma once

#include <cstdint>

#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"

// An observable whose notifications carry only a kind of change. Each Owner
// gets its own Data type, so observers cannot take one notifier's notice for
// another's.
template <typename Owner>
class T_KindNotifier : public ObservableBase<ObserverSmallVector<16>> {
public:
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

    // Synchronously, on the calling thread.
    void Notify(int32_t kind)
    {
        Data data(kind);
        SetChanged();
        NotifyObservers(&data);
    }
};
