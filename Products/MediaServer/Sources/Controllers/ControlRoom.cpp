/*
 * Builds the DMX routing from fixture XML. BuildRouting chooses and loads a fixture, ApplyFixture
 * walks its document once per routed layer and once for the master, ApplyControl turns the
 * children of a control into rangers, and Route puts each ranger into the adapter of the stub that
 * the namer names. The layers share one document and differ only in namer, start channel and
 * universe. A build adds to the adapters the stubs already have, so Reset has to run before a
 * rebuild or the same rangers are added a second time.
 */
#include "Controllers/ControlRoom.h"

#include <exception>
#include <map>
#include <string>

#include <tinyxml.h>

#include "Breakpad/Breakpad.h"
#include "Controllers/FixtureControlReader.h"
#include "Controllers/FixtureNamer.h"
#include "Log/ZelLog.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureList.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Controllers/MultiChannelAdapterEight.h"
#include "Services/Controllers/MultiChannelAdapterOne.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelXml.h"

namespace {

constexpr const char* kRootElement = "Xev_FIXTURE";
constexpr int64_t kLastLayerChannel = 511;

// Takes an exception_ptr so that one function can serve several catch-all blocks; rethrowing it
// here recovers the type and with it the message.
void LogFailure(std::exception_ptr failure, const wchar_t* what, const std::wstring& fixtureName)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception [%s] for %ls %ls", e.what(), what, fixtureName.c_str());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception for %ls %ls", what, fixtureName.c_str());
    }
    RequestCrashReport();
}

// The named fixture, else the first of the list; null for an empty list.
const Fixture* ChooseFixture(const FixtureList* list, const std::wstring& name)
{
    if (list == nullptr) {
        return nullptr;
    }
    const Fixture* fixture = list->FindByName(name);
    return fixture != nullptr ? fixture : list->GetFirst();
}

// The engine thread may be delivering a value into the adapter: once its
// rangers left their DMX channels it is out, and the adapter may go.
void DetachAdapter(MultiChannelAdapter* adapter)
{
    // A dynamic_cast of null gives null, so a stub without adapter passes through both tests
    // untouched.
    if (auto* single = dynamic_cast<MultiChannelAdapterOne*>(adapter)) {
        single->Detach();
    } else if (auto* group = dynamic_cast<MultiChannelAdapterEight*>(adapter)) {
        group->Detach();
    }
}

// Universe 2 and channel 17 give "dmx:0:2:17"; channels count from 1, as ReadChannels delivers
// them.
Channel* DmxChannel(int32_t universe, int32_t channel)
{
    const std::wstring address = L"dmx:0:" + std::to_wstring(universe) + L":" + std::to_wstring(channel);
    return ControllerService::Instance()->GetChannel(address);
}

} // namespace

ControlRoom::ControlRoom()
{
    // Only saves reallocations; more than 64 stubs are fine.
    stubs_.reserve(64);
}

ControlRoom::~ControlRoom()
{
    Reset();
}

VariableStub* ControlRoom::FindVariableStub(std::wstring_view name) const
{
    // The first match is the only one, because GetVariableStub appends a name only after this
    // search has failed.
    for (const std::unique_ptr<VariableStub>& stub : stubs_) {
        if (stub->GetName() == name) {
            return stub.get();
        }
    }
    return nullptr;
}

VariableStub* ControlRoom::GetVariableStub(std::wstring_view name)
{
    if (VariableStub* stub = FindVariableStub(name)) {
        return stub;
    }
    // Growing the vector moves the unique_ptrs, not the stubs, so pointers handed out earlier stay
    // valid.
    return stubs_.emplace_back(std::make_unique<VariableStub>(name)).get();
}

void ControlRoom::Reset()
{
    for (const std::unique_ptr<VariableStub>& stub : stubs_) {
        DetachAdapter(stub->GetAdapter());
        stub->SetAdapter(nullptr);
    }
    layerFixtureDocument_.reset();
    masterFixtureDocument_.reset();
}

bool ControlRoom::BuildRouting()
{
    const Project* project = Project::Instance();
    RoutingSources sources;
    sources.layerFixtures = project->GetLayerFixtures();
    sources.masterFixtures = project->GetMasterFixtures();
    // One snapshot serves the whole build, so fixture names, addresses and master settings belong
    // together even if the preferences change meanwhile.
    sources.settings = Preferences::Instance()->GetSnapshot();
    // The edition is fixed for the run when the application starts; until
    // it is given the preference tells it.
    sources.applicationMode = GetApplicationMode(sources.settings ? sources.settings->applicationMode : 1);
    return BuildRouting(sources);
}

bool ControlRoom::BuildRouting(const RoutingSources& sources)
{
    if (!sources.settings) {
        return false;
    }
    const Fixture* fixture = ChooseFixture(sources.layerFixtures, sources.settings->layersFixture);
    // The layer fixture is required: without it the master is not routed either.
    if (fixture == nullptr || !LoadFixtureDocument(layerFixtureDocument_, fixture->GetPath())) {
        return false;
    }
    // Cleared only once the document has loaded, so a failed build keeps the earlier answer.
    // ApplyControl sets it again during the walk, which is why this comes before RouteLayers.
    movieStartPointRouted_.store(false, std::memory_order_release);
    RouteLayers(sources, fixture->GetSize());
    if (sources.settings->masterActive && sources.applicationMode == 0) {
        RouteMaster(sources);
    }
    return true;
}

void ControlRoom::RouteLayers(const RoutingSources& sources, int32_t fixtureSize)
{
    const std::vector<PreferencesSettingsRecord::LayerAddress>& layers = sources.settings->layerAddresses;
    // The try surrounds the whole loop: an exception ends the routing of the remaining layers too,
    // while layers already done stay routed.
    try {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // In 64 bits the sum below cannot overflow. Start 500 with size 12 gives 499 + 12 =
            // 511 and is routed; size 13 gives 512 and the layer is skipped.
            const int64_t start = layers[i].startChannel;
            // A layer fixture never reaches channel 512.
            if (start <= 0 || start - 1 + fixtureSize > kLastLayerChannel) {
                continue;
            }
            // The name uses the position in the preferences, so skipping layer 1 still leaves
            // layer 2 with the suffix "_2".
            LayerFixtureNamer namer(static_cast<int32_t>(i));
            // The base is the channel before the start: start 1 gives base 0, and offset 1 then
            // lands on channel 1.
            ApplyFixture(*layerFixtureDocument_, namer, start - 1, layers[i].universe);
        }
    } catch (...) {
        LogFailure(std::current_exception(), L"layer fixture", sources.settings->layersFixture);
    }
}

void ControlRoom::RouteMaster(const RoutingSources& sources)
{
    const PreferencesSettingsRecord& settings = *sources.settings;
    try {
        const Fixture* fixture = ChooseFixture(sources.masterFixtures, settings.masterFixture);
        if (fixture != nullptr && LoadFixtureDocument(masterFixtureDocument_, fixture->GetPath())) {
            MasterFixtureNamer namer;
            // There is no size check as for layers; ReadChannels refuses single controls that
            // leave the universe. Widening before the subtraction keeps the smallest start value
            // from overflowing.
            ApplyFixture(*masterFixtureDocument_, namer, int64_t{settings.masterStartChannel} - 1, settings.masterUniverse);
        }
    } catch (...) {
        LogFailure(std::current_exception(), L"master fixture", settings.masterFixture);
    }
}

bool ControlRoom::LoadFixtureDocument(std::unique_ptr<TiXmlDocument>& slot, const Path& path)
{
    if (!path.IsFile()) {
        return false;
    }
    // From here on the former document is gone, and a failed load leaves the slot empty. A path
    // that is no file returned earlier and left the slot as it was.
    slot = std::make_unique<TiXmlDocument>();
    if (!ZelXml::LoadResourceDocument(*slot, path)) {
        slot.reset();
        return false;
    }
    if (slot->FirstChildElement(kRootElement) == nullptr) {
        ZEL_LOG_INFO("could not find master node for fixture");
        slot.reset();
        return false;
    }
    return true;
}

bool ControlRoom::ApplyFixture(const TiXmlDocument& document, FixtureNamer& namer, int64_t base, int32_t universe)
{
    const TiXmlElement* root = document.FirstChildElement(kRootElement);
    if (root == nullptr) {
        return false;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr; element = element->NextSiblingElement()) {
        const std::string_view name = element->Value();
        if (name == "CONTROLLERS") {
            for (const TiXmlElement* control = element->FirstChildElement(); control != nullptr;
                 control = control->NextSiblingElement()) {
                // kStop abandons the rest of this walk, including effect libraries further down,
                // but keeps what earlier controls routed. kRefused drops just the one control.
                if (ApplyControl(*control, namer, base, universe) == ControlResult::kStop) {
                    return false;
                }
            }
        } else if (name == "FIXTURE_EFFECT_LIBRARIES") {
            // Runs on every walk of the document, so once for each layer routed from it.
            FixtureEffectLibraryService::GetInstance()->Load(*element);
        }
    }
    return true;
}

ControlRoom::ControlResult ControlRoom::ApplyControl(
    const TiXmlElement& control, FixtureNamer& namer, int64_t base, int32_t universe)
{
    const std::optional<FixtureControlReader::Channels> channels = FixtureControlReader::ReadChannels(control, base);
    if (!channels) {
        return ControlResult::kRefused;
    }
    Channel* coarse = DmxChannel(universe, channels->coarse);
    Channel* fine = channels->fine ? DmxChannel(universe, *channels->fine) : nullptr;

    // Every child names its parameter, or nothing of this control is routed.
    std::map<std::wstring, int> uses;
    // Checking all children before routing any is what makes a control all or nothing here; the
    // same pass counts how often each stub occurs.
    for (const TiXmlElement* child = control.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const char* parameter = child->Attribute("PARAM");
        if (parameter == nullptr) {
            ZEL_LOG_ERROR("Fixture control parameter not defined");
            return ControlResult::kStop;
        }
        // Two children with the same PARAM count 2 under one stub name, which tells Route to start
        // with a group at once.
        ++uses[namer.GetChannelName(Utf8ToWide(parameter))];
    }

    for (const TiXmlElement* child = control.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        // PARAM cannot be null here, since the first pass would have returned.
        const std::wstring parameter = Utf8ToWide(child->Attribute("PARAM"));
        if (parameter == L"MOVIESTARTPOINT") {
            movieStartPointRouted_.store(true, std::memory_order_release);
        }
        std::optional<ControllerRanger::Setup> ranger = FixtureControlReader::ReadBand(*child, channels->fine.has_value());
        if (!ranger) {
            // Only this child is dropped. It still counts in uses, so its remaining sibling may
            // get a group of its own.
            continue;
        }
        // Copied into a string because GetRangerName overwrites the namer's buffer on the next
        // line.
        const std::wstring stubName = namer.GetChannelName(parameter);
        ranger->name = namer.GetRangerName(parameter);
        ranger->coarseChannel = coarse;
        ranger->fineChannel = fine;
        Route(*GetVariableStub(stubName), *ranger, uses[stubName] > 1);
    }
    return ControlResult::kApplied;
}

void ControlRoom::Route(VariableStub& stub, const ControllerRanger::Setup& ranger, bool shared)
{
    MultiChannelAdapter* adapter = stub.GetAdapter();
    if (adapter == nullptr) {
        // Shared means that more children of the same control will follow for this stub, so
        // starting with a group avoids replacing a single adapter straight away.
        if (shared) {
            auto group = std::make_unique<MultiChannelAdapterEight>();
            group->AddRanger(ranger);
            stub.SetAdapter(std::move(group));
        } else {
            stub.SetAdapter(std::make_unique<MultiChannelAdapterOne>(ranger));
        }
        return;
    }
    if (auto* group = dynamic_cast<MultiChannelAdapterEight*>(adapter)) {
        group->AddRanger(ranger);
        return;
    }
    if (auto* single = dynamic_cast<MultiChannelAdapterOne*>(adapter)) {
        // An earlier control drives this parameter alone: both now share a
        // group, and the parameter follows whichever changed last.
        auto group = std::make_unique<MultiChannelAdapterEight>();
        // The setup has to be read while single exists; SetAdapter below destroys it, and Detach
        // must come before that.
        group->AddRanger(single->GetRanger().GetSetup());
        group->AddRanger(ranger);
        single->Detach();
        stub.SetAdapter(std::move(group));
        return;
    }
    // The stub keeps its adapter and the control still counts as applied.
    ZEL_LOG_ERROR("Stub %ls is driven by another adapter; fixture ranger %ls left out", stub.GetName().c_str(), ranger.name.c_str());
}
