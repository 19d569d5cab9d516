/*
 * Packs a surface change into one record and hands it to the observers; the record has id lists,
 * though Notify puts a single id in each.
 */
#pragma once

#include <cstdint>

#include <boost/container/small_vector.hpp>

#include "Framework/Observable.h"
#include "Model/IDService.h"

// Announces surface changes of one output group.
class VSManagementNotifier : public Observable {
public:
    using Ids = boost::container::small_vector<Qoxuid, 16>;

    class Data : public ObservableData {
    public:
        uint8_t kind = 0;
        Qoxuid groupId;
        // Only a geometric correction names itself here.
        uint32_t correctionId = 0;
        Ids outputIds;
        Ids samplingIds;
    };

    void Notify(uint8_t kind, Qoxuid groupId, Qoxuid outputId, Qoxuid samplingId)
    {
        // Lives on the stack, so an observer that needs the ids later has to copy them.
        Data data;
        data.kind = kind;
        data.groupId = groupId;
        data.outputIds.push_back(outputId);
        data.samplingIds.push_back(samplingId);
        NotifyObservers(&data);
    }
};
