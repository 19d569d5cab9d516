#pragma once

#include "System/T_Singleton.h"

// Quartz Composer compositions as visual sources. The system has no Quartz
// Composer: no composition is ever offered.
class QuartzComposerService : public T_Singleton<QuartzComposerService> {
public:
    ~QuartzComposerService() override = default;

    bool Init() { return true; }
    void Shutdown() {}

private:
    friend class T_Singleton<QuartzComposerService>;
    QuartzComposerService() = default;
};
