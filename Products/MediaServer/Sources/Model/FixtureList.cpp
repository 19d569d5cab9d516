/*
 * Loads the fixture files of a folder into one vector, then resolves the configured master and
 * layers names to identifiers in the preferences. Lookups scan in loading order and return
 * pointers into that vector, valid only until a later load adds to it.
 */
#include "Model/FixtureList.h"

#include "Model/Preferences.h"
#include "System/Dir.h"
#include "System/Path.h"

bool FixtureList::LoadFolder(const Path& folder, std::wstring_view pattern)
{
    if (!folder.IsDirectory()) {
        return false;
    }
    Dir dir(folder);
    dir.Scan(pattern);
    for (auto it = dir.CreateIterator(); !it->IsDone(); it->Next()) {
        Fixture fixture(*it->Current());
        // A file that fails to load is skipped, so the result is true even when none loaded.
        if (fixture.Load()) {
            fixtures_.push_back(std::move(fixture));
        }
    }

    Preferences* preferences = Preferences::Instance();
    // Looked up only after the loop, once the vector has stopped growing; an unmatched name leaves
    // its preference as it was.
    if (const Fixture* master = FindByName(preferences->GetMasterFixture())) {
        preferences->SetMasterFixtureGuid(master->GetGuid());
    }
    if (const Fixture* layers = FindByName(preferences->GetLayersFixture())) {
        preferences->SetLayersFixtureGuid(layers->GetGuid());
    }
    return true;
}

const Fixture* FixtureList::FindByName(std::wstring_view name) const
{
    for (const Fixture& fixture : fixtures_) {
        if (fixture.GetName() == name) {
            return &fixture;
        }
    }
    return nullptr;
}

const Fixture* FixtureList::GetFirst() const
{
    return fixtures_.empty() ? nullptr : &fixtures_.front();
}
