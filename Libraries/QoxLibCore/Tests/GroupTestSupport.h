/*
 * Gives tests a group to work on and a way to see what it announces. A recorder registers itself
 * with an observable when constructed and keeps payload copies in sending order, which tests
 * compare in full or by kind. The fixture builds its manager first and asks it for the group, so
 * outputs and surfaces are then added through that group.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Framework/T_CallbackObserver.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

namespace QoxTest {

// Keeps a copy of every payload one observable sends.
template <typename DataT>
class PayloadRecorder : public T_CallbackObserver<PayloadRecorder<DataT>> {
public:
    explicit PayloadRecorder(Observable& observable)
    {
        // The base depends on DataT, so its member is found only through this->.
        this->RegisterCallback(observable, &PayloadRecorder::Record);
    }

    // The cast is unchecked: DataT must be the very payload type the observable sends.
    void Record(Observable&, ObservableData* data) { payloads.push_back(*static_cast<DataT*>(data)); }
    std::vector<uint8_t> Kinds() const
    {
        std::vector<uint8_t> kinds;
        for (const DataT& payload : payloads) {
            kinds.push_back(static_cast<uint8_t>(payload.kind));
        }
        return kinds;
    }

    std::vector<DataT> payloads;
};

using SurfaceRecorder = PayloadRecorder<VSManagementNotifier::Data>;
using OutputRecorder = PayloadRecorder<QoxOutputGroup::OutputManagementNotifier::Data>;
using DisplayRecorder = PayloadRecorder<QoxOutputGroup::GroupDisplaySettingsNotifier::Data>;

inline GPU::DisplaySettingsOutputPtr Settings(int32_t width = 800, int32_t height = 600)
{
    GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
    settings->width_ = width;
    settings->height_ = height;
    return settings;
}

// A manager with one group; outputs without a display are added on demand.
class GroupFixture : public testing::Test {
protected:
    // A disconnected output of the group; the first sets the group's resolution.
    QoxOutput* AddOutput(const std::string& name = "Left", int32_t width = 800, int32_t height = 600)
    {
        const Qoxuid id = group->CreateNewOutput(name, Settings(width, height), nullptr, 0, 0, nullptr);
        return group->GetOutput(id);
    }

    QoxVirtualScreenOutput* AddSurface(EVIRTSCREENTGEOMTYPE type)
    {
        return group->GetVirtualScreenOutput(group->CreateAndInitVirtualScreen(type, type, true));
    }

    QoxOutputManager manager;
    // Must stay below the manager, whose initialised object this initialiser calls.
    QoxOutputGroup* group = manager.CreateOutputGroup(false);
};

} // namespace QoxTest
