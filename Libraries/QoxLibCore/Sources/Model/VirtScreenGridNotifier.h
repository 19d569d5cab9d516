/*
 * Packs a control-point change into a Data record and hands observers its address.
 */
#pragma once

#include <cstdint>

#include "Framework/Observable.h"
#include "Model/IDService.h"

// Announces control-point changes of a group's warp grids.
class VirtScreenGridNotifier : public Observable {
public:
    enum Kind : uint8_t {
        ControlPointSelectionChanged = 0,
        GhostControlPointChanged = 1,
    };

    class Data : public ObservableData {
    public:
        uint8_t kind = 0;
        Qoxuid groupId;
        Qoxuid surfaceId;
        Qoxuid firstFurtherId;
        Qoxuid secondFurtherId;
        Qoxuid firstCorrectionId;
        Qoxuid secondCorrectionId;
    };

    void Notify(Kind kind, Qoxuid groupId, Qoxuid surfaceId)
    {
        // Lives on the stack, so an observer must not keep the pointer after Notify returns; the
        // further and correction ids stay at their defaults.
        Data data;
        data.kind = kind;
        data.groupId = groupId;
        data.surfaceId = surfaceId;
        NotifyObservers(&data);
    }
};
