#include "Services/Midi/MultiMIDIInputAdapter.h"

MultiMIDIInputAdapter::~MultiMIDIInputAdapter() = default;

bool MultiMIDIInputAdapter::Init()
{
    controllerSource_ = true;
    return true;
}

void MultiMIDIInputAdapter::UpdateInputs(const std::vector<std::wstring>& inactiveInputs)
{
    inactiveInputs_ = inactiveInputs;
}

void MultiMIDIInputAdapter::RemoveFromControllerSources()
{
    controllerSource_ = false;
}
