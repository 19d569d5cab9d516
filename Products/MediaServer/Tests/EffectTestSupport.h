#pragma once

#include <filesystem>

#include "Controllers/ControlRoom.h"
#include "EffectFakes.h"
#include "Model/FixtureEffectLibraryService.h"

// The effects' fixture with the show model's singletons: the fixture-effect
// library and the control room go too, the presets first since they point
// into the effect library.
class ShowModelTest : public EffectsTest {
protected:
    void TearDown() override
    {
        DeleteSingleton<FixtureEffectLibraryService>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<TransitionLibrary>();
        DeleteSingleton<ControlRoom>();
        EffectsTest::TearDown();
    }

    static std::filesystem::path DataFile(const std::string& name)
    {
        return std::filesystem::path(ZEL_TEST_DATA_DIR) / "FixtureEffects" / name;
    }
};
