#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Model/ControlMappings.h"
#include "System/T_Singleton.h"

// The show of the simple mode: its patches of cells, their settings and their
// controller bindings. The patches' cells, presets and files join this class
// with the simple-mode show; so far it sizes the show and loads its bindings.
class SimpleModeShow : public T_Singleton<SimpleModeShow> {
public:
    static constexpr int32_t kCellsPerPatch = 128;
    static constexpr int32_t kNamedEntries = 128;

    ~SimpleModeShow() override;

    // Sizes the show to the patch count. True.
    bool Init(int32_t patchCount);
    // The show settings and the patches from the library folder.
    void Load();
    void LoadPatches();
    // The bindings from "SimpleModeShow/Controls.xml" of the library root;
    // false when they do not load.
    bool LoadControlMappings();
    // The default bindings of every patch. They are saved only once they
    // exist, so a later start still builds them when the file is missing.
    void SetupDefaultMappings();
    bool GetFadeOutOnPatchChange() const noexcept { return fadeOutOnPatchChange_; }

    int32_t GetPatchCount() const noexcept { return patchCount_; }
    const ControlMappings& GetControlMappings() const noexcept { return *mappings_; }

private:
    friend class T_Singleton<SimpleModeShow>;
    SimpleModeShow();

    int32_t patchCount_ = 0;
    bool fadeOutOnPatchChange_ = false;
    std::unique_ptr<ControlMappings> mappings_;
};
