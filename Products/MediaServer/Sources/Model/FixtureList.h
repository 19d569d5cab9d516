#pragma once

#include <string_view>
#include <vector>

#include "Model/Fixture.h"

class Path;

// The fixture personalities of one kind (master or layer), in loading order.
// Built on the user-interface thread at start-up and never reloaded.
class FixtureList {
public:
    bool Init() { return true; }
    void Shutdown() {}

    // Adds every file of the folder that matches the pattern and loads; then
    // copies the identifiers of the fixtures named by MASTERFIXTURE and
    // LAYERSFIXTURE into the preferences. False when the folder does not exist.
    bool LoadFolder(const Path& folder, std::wstring_view pattern);

    // Case-sensitive; the first of several of the same name.
    const Fixture* FindByName(std::wstring_view name) const;
    const Fixture* GetFirst() const;
    const std::vector<Fixture>& GetFixtures() const noexcept { return fixtures_; }

private:
    std::vector<Fixture> fixtures_;
};
