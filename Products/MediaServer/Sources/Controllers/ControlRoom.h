#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controllers/VariableStub.h"
#include "Services/Controllers/ControllerRanger.h"
#include "Model/PreferencesSettingsRecord.h"
#include "System/T_Singleton.h"

class FixtureList;
class FixtureNamer;
class Path;
class TiXmlDocument;
class TiXmlElement;

// The switchboard between controller channels and the show's parameters. It
// keeps one registry of named stubs: the main frames attach every layer and
// master parameter to the stub of its name, and every input that drives a
// parameter feeds the same stub. From the fixture personalities chosen in
// the preferences it builds the DMX routing: rangers on the DMX input's
// channels, grouped per parameter in an adapter that the parameter's stub
// owns.
//
// Routing is built and reset on the user-interface thread while the engine
// thread delivers DMX values through it. An adapter leaves its DMX channels
// before it is freed, and leaving a DMX channel waits for the notification
// that may be running into it, so no value reaches freed routing. The stubs
// themselves live as long as the control room.
class ControlRoom : public T_Singleton<ControlRoom> {
public:
    // What a build reads: the fixture lists, one snapshot of the preferences
    // and the application mode (0 fixture mode, 1 theater mode).
    struct RoutingSources {
        const FixtureList* layerFixtures = nullptr;
        const FixtureList* masterFixtures = nullptr;
        std::shared_ptr<const PreferencesSettingsRecord> settings;
        uint8_t applicationMode = 1;
    };

    ~ControlRoom() override;

    // The edition of this run (0 fixture, 1 theater), given by the start-up
    // once it is known; until then the preference tells it.
    void SetApplicationMode(uint8_t mode) noexcept { applicationMode_.store(mode, std::memory_order_release); }
    // The given edition, or fallback when none was given yet.
    uint8_t GetApplicationMode(uint8_t fallback) const noexcept
    {
        const int mode = applicationMode_.load(std::memory_order_acquire);
        return mode < 0 ? fallback : static_cast<uint8_t>(mode);
    }

    // From the preferences, the project's fixture lists and the edition of
    // the run. False when there is no layer fixture or it does not load;
    // true otherwise, whatever became of the single layers and the master.
    bool BuildRouting();
    bool BuildRouting(const RoutingSources& sources);
    // Removes every stub's adapter, so nothing is routed any more, and drops
    // the fixture documents. Stubs and the variables attached to them stay.
    void Reset();

    // The stub of exactly that name, made (at 0, without adapter) when there
    // is none. Never null; valid for the life of the control room.
    VariableStub* GetVariableStub(std::wstring_view name);
    // Null when there is no stub of that name.
    VariableStub* FindVariableStub(std::wstring_view name) const;

    // A fixture parameter MOVIESTARTPOINT was routed by the last build that
    // loaded its layer fixture: layers then start movies there.
    bool IsMovieStartPointRouted() const noexcept { return movieStartPointRouted_.load(std::memory_order_acquire); }

protected:
    friend class T_Singleton<ControlRoom>;
    ControlRoom();

private:
    enum class ControlResult { kApplied, kRefused, kStop };

    bool LoadFixtureDocument(std::unique_ptr<TiXmlDocument>& slot, const Path& path);
    bool ApplyFixture(const TiXmlDocument& document, FixtureNamer& namer, int64_t base, int32_t universe);
    ControlResult ApplyControl(const TiXmlElement& control, FixtureNamer& namer, int64_t base, int32_t universe);
    // Gives the ranger to the stub's adapter, making or widening the adapter.
    void Route(VariableStub& stub, const ControllerRanger::Setup& ranger, bool shared);

    void RouteLayers(const RoutingSources& sources, int32_t fixtureSize);
    void RouteMaster(const RoutingSources& sources);

    std::unique_ptr<TiXmlDocument> layerFixtureDocument_;
    std::unique_ptr<TiXmlDocument> masterFixtureDocument_;
    // Only appended to; each stub keeps its address.
    std::vector<std::unique_ptr<VariableStub>> stubs_;
    std::atomic<bool> movieStartPointRouted_{false};
    std::atomic<int> applicationMode_{-1};
};
