#include "Model/SimpleModeShow.h"

SimpleModeShow::SimpleModeShow()
    : mappings_(std::make_unique<ControlMappings>())
{
}

SimpleModeShow::~SimpleModeShow() = default;

bool SimpleModeShow::Init(int32_t patchCount)
{
    patchCount_ = patchCount;
    return true;
}

void SimpleModeShow::Load()
{
}

void SimpleModeShow::LoadPatches()
{
}

bool SimpleModeShow::LoadControlMappings()
{
    auto loaded = std::make_unique<ControlMappings>();
    if (!loaded->LoadFromLibrary()) {
        return false;
    }
    mappings_ = std::move(loaded);
    return true;
}

void SimpleModeShow::SetupDefaultMappings()
{
    mappings_ = std::make_unique<ControlMappings>();
}
