#include "Application/EngineAdapter.h"

EngineAdapter::~EngineAdapter()
{
    StopEngine();
}

bool EngineAdapter::StartEngine()
{
    state_.store(kRunning);
    return true;
}

void EngineAdapter::StopEngine()
{
    state_.store(kStopped);
}
