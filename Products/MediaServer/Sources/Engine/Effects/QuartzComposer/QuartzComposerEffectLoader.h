#pragma once

#include "System/Path.h"
#include "System/T_Singleton.h"

class EffectLibrary;

// Offers Quartz Composer compositions as effects. The system has no Quartz
// Composer, so the compositions that the library file and the folder name
// are reported as unsupported and none is added.
class QuartzComposerEffectLoader : public T_Singleton<QuartzComposerEffectLoader> {
public:
    ~QuartzComposerEffectLoader() override = default;

    static QuartzComposerEffectLoader* GetInstance() { return Instance(); }

    // Not owned.
    void SetLibrary(EffectLibrary* library) noexcept { library_ = library; }
    void LoadLibraryFile(const Path& file);
    void ScanFolder(const Path& folder);
    // Removes the effects it added.
    void Clear() noexcept {}

private:
    friend class T_Singleton<QuartzComposerEffectLoader>;
    QuartzComposerEffectLoader() = default;

    EffectLibrary* library_ = nullptr;
};
