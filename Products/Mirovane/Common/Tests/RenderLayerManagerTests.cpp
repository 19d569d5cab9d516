#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Model/QoxIntegration/QoxHostPreferences.h"
#include "Model/RenderLayers/LedOutputSizes.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "System/Observer.h"
#include "ZoneSourceStandIn.h"

namespace {

// The host program's preferences as the manager reads them; a write that
// changes a value is announced with its kind, as the program does.
class PreferencesStandIn final : public QoxHostPreferences {
public:
    uint8_t GetDisplayOutputMode() const override { return mode; }
    std::wstring GetLibraryRootFolder() const override { return L"/nowhere"; }
    bool GetStrandelOutputActive() const override { return strandel; }
    bool GetQuorlNetOutputActive() const override { return quorlNet; }
    std::pair<int32_t, int32_t> GetMainDisplaySize() const override { return display; }
    std::pair<int32_t, int32_t> GetVideoMappingResolution() const override { return resolution; }
    void SetVideoMappingResolution(int32_t width, int32_t height) override
    {
        // Both sides are raised to at least 1, so 0 x -1 would be stored as 1 x 1. The comparison
        // uses the raised value.
        const std::pair<int32_t, int32_t> value{std::max(width, 1), std::max(height, 1)};
        // An equal value is not announced. Without this, a canvas notice that changes nothing
        // would still bring a preferences event, and the "canvas unchanged" case expects none.
        if (value != resolution) {
            resolution = value;
            GetNotifier().Notify(2);
        }
    }
    void SetVideoMappingGpuAdapterPreference(int32_t value) override
    {
        if (value != adapter) {
            adapter = value;
            GetNotifier().Notify(3);
        }
    }

    // The fields are public so that a test can change them without a notice and then send the kind
    // it wants to try.
    uint8_t mode = 1;
    bool strandel = false;
    bool quorlNet = false;
    std::pair<int32_t, int32_t> display{1024, 768};
    std::pair<int32_t, int32_t> resolution{800, 600};
    int32_t adapter = 0;
};

class LedSizesStandIn final : public LedOutputSizes {
public:
    RenderZoneSize GetStrandelOutputSize() const override { return strandel; }
    RenderZoneSize GetQuorlNetOutputSize() const override { return quorlNet; }

    RenderZoneSize strandel;
    RenderZoneSize quorlNet;
};

// The defaulted comparison lets a test compare a whole event, with link state and mode, in one
// check.
struct Event {
    int32_t kind;
    int32_t linkState;
    // Only a preferences change carries the real mode; other events have 2 here.
    uint8_t mode;
    bool operator==(const Event&) const = default;
};

class EventRecorder : public Observer {
public:
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (const Event& event : events) {
            kinds.push_back(event.kind);
        }
        return kinds;
    }

    std::vector<Event> events;

protected:
    void Update(Observable*, ObservableData* data) override
    {
        const auto* notice = dynamic_cast<const RenderLayerManagerNotifierData*>(data);
        // The cast gives null for data of another type. ASSERT then leaves Update before the
        // pointer is used.
        ASSERT_NE(notice, nullptr);
        events.push_back({notice->GetKind(), notice->GetLinkState(), notice->GetMode()});
    }
};

class RenderLayerManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        client_.zones = {ZoneSourceStandIn::Zone(3, L"Left", 640, 360), ZoneSourceStandIn::Zone(5, L"Right", 320, 240)};
        // The third number is the adapter as the editor counts it, from 1, so this 2 is written to
        // the preferences as 1.
        client_.canvas = {1280, 720, 2, 0, 0, {0, 0}};
        ASSERT_TRUE(manager_.Attach(&client_, &led_, &preferences_));
        // Added after Attach, so that the recorder holds nothing sent while attaching.
        manager_.GetNotifier().AddObserver(&recorder_);
    }

    // The recorder is declared after the manager and so destroyed before it. It is taken off here
    // while both still exist.
    void TearDown() override { manager_.GetNotifier().RemoveObserver(&recorder_); }

    // Asks the engine of the current mode, so the same id can give another answer after a change
    // of mode.
    bool HasZone(uint32_t id) { return static_cast<bool>(manager_.GetEngine().FindZone(id)); }

    PreferencesStandIn preferences_;
    LedSizesStandIn led_;
    ZoneSourceStandIn client_;
    RenderLayerManager manager_;
    EventRecorder recorder_;
};

TEST_F(RenderLayerManagerTest, RefreshAppliesTheModeThenTakesTheCanvasAndTheZonesWithTheOutputsFirst)
{
    manager_.Refresh();

    EXPECT_EQ(client_.modes, std::vector<uint8_t>{1}) << "the client is told the mode";
    EXPECT_EQ(manager_.GetDisplayOutputMode(), 1);
    EXPECT_EQ(manager_.GetCurrentEngine(), &manager_.GetEngineOfMode(1));
    const std::vector<int32_t> kinds = recorder_.Kinds();
    // ASSERT, because the range starting at kinds.end() - 2 below needs at least two elements.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), RenderLayerManager::kOutputsRefreshed), kinds.end());
    // Only the last two events have a fixed place. The refresh may send others before them, such
    // as the preferences changes that writing the canvas brings.
    EXPECT_EQ(std::vector<int32_t>(kinds.end() - 2, kinds.end()),
              (std::vector<int32_t>{RenderLayerManager::kCanvasChanged, RenderLayerManager::kZonesChangedAfterRefresh}));
    EXPECT_EQ(recorder_.events.back().linkState, 1);
    EXPECT_EQ(recorder_.events.back().mode, 2) << "only event 5 carries the mode";
    EXPECT_TRUE(HasZone(3));
    EXPECT_TRUE(HasZone(5));
    EXPECT_FALSE(HasZone(RenderLayer::kFullscreenDisplayId)) << "the mapping drives the outputs in mode 1";
    EXPECT_TRUE(manager_.GetEngine().FindLayer(RenderLayer::kAllOutputsId)->HasZone(5));
    // The canvas went to the preferences; the editor counts adapters from 1.
    EXPECT_EQ(preferences_.resolution, (std::pair<int32_t, int32_t>{1280, 720}));
    EXPECT_EQ(preferences_.adapter, 1);
    EXPECT_EQ(manager_.GetCanvasWidth(), 1280);
    // The other mode's engine is untouched.
    EXPECT_FALSE(manager_.GetEngineOfMode(0).FindZone(3));
}

TEST_F(RenderLayerManagerTest, EachZoneNoticeOfTheClientSendsItsEvent)
{
    manager_.Refresh();
    RenderLayerRef group = RenderLayer::Create(9000);
    group->SetName(L"Both");
    group->AddZone(manager_.GetEngine().FindZone(3).get());
    // A layer that belongs to no zone id, there for the new mapping notice to drop.
    manager_.GetEngine().AddLayer(group);

    struct Case {
        const char* what;
        void (*change)(ZoneSourceStandIn&);
        int32_t notice;
        std::vector<int32_t> events;
    };
    // The cases build on one another. The canvas is widened to 1920 in the second, so the third
    // finds the preferences already at that size and gives one event, not two. Changing the first
    // letter turns "Left" into "Weft", which is checked after the loop.
    const Case cases[] = {
        {"zones", [](ZoneSourceStandIn& c) { c.zones.pop_back(); }, RenderZoneSource::kZones,
         {RenderLayerManager::kZonesChanged}},
        // The new size is written as the video-mapping resolution, whose
        // notice is a preferences change.
        {"canvas", [](ZoneSourceStandIn& c) { c.canvas.width = 1920; }, RenderZoneSource::kCanvas,
         {RenderLayerManager::kPreferencesChanged, RenderLayerManager::kCanvasChanged}},
        {"canvas unchanged", [](ZoneSourceStandIn&) {}, RenderZoneSource::kCanvas,
         {RenderLayerManager::kCanvasChanged}},
        {"zone name", [](ZoneSourceStandIn& c) { c.zones[0].name[0] = L'W'; }, RenderZoneSource::kZoneNameChanged,
         {RenderLayerManager::kZoneNameChanged}},
        {"new mapping", [](ZoneSourceStandIn&) {}, RenderZoneSource::kNewMapping, {RenderLayerManager::kNewMapping}},
        {"another kind", [](ZoneSourceStandIn&) {}, 9, {}},
    };
    for (const Case& c : cases) {
        recorder_.events.clear();
        c.change(client_);
        client_.notifier.Notify(c.notice);
        EXPECT_EQ(recorder_.Kinds(), c.events) << c.what;
    }
    EXPECT_FALSE(HasZone(5)) << "the zones notice synced the zones";
    EXPECT_EQ(manager_.GetCanvasWidth(), 1920);
    EXPECT_EQ(preferences_.resolution.first, 1920);
    EXPECT_EQ(manager_.GetEngine().FindZone(3)->GetName(), L"Weft");
    EXPECT_FALSE(manager_.GetEngine().FindLayer(9000)) << "a new mapping drops the named layers";
    EXPECT_TRUE(manager_.GetEngine().FindLayer(RenderLayer::kAllOutputsId)) << "and the outputs come back";
    EXPECT_TRUE(manager_.GetEngine().FindLayer(3));

    // Without a source of zones the client's notices change nothing.
    client_.hasZoneSource = false;
    // The list is emptied so that a sync would show: zone 3 would then be gone.
    client_.zones.clear();
    recorder_.events.clear();
    // Counts through the kinds by number, which needs kZones to be the lowest of them and
    // kNewMapping the highest.
    for (int32_t notice = RenderZoneSource::kZones; notice <= RenderZoneSource::kNewMapping; ++notice) {
        client_.notifier.Notify(notice);
    }
    EXPECT_TRUE(recorder_.events.empty());
    EXPECT_TRUE(HasZone(3));
}

TEST_F(RenderLayerManagerTest, EveryPreferencesNoticeSendsEvent5AndItsKindSaysWhatIsReadAgain)
{
    manager_.Refresh();
    struct Case {
        int32_t kind;
        bool canvasReadAgain;
        bool ledZonesUpdated;
    };
    // Kinds 0 to 2 make the manager read the canvas again; kinds 0 and 4 make it update the LED
    // zones. Kind 3 does neither, but still sends its event.
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, true, false}, {3, false, false}, {4, false, true}};
    for (const Case& c : cases) {
        // Changed behind the manager's back; the notice tells it.
        preferences_.resolution = {100 + c.kind, 50};
        const bool hadStrandel = HasZone(RenderLayer::kStrandelId);
        // The preference is set to the opposite of what the engine has, so an update shows from
        // either state. Kind 0 makes the zone, kinds 1 to 3 leave it although the preference is
        // now off, and kind 4 removes it.
        preferences_.strandel = !hadStrandel;
        recorder_.events.clear();

        preferences_.GetNotifier().Notify(c.kind);

        ASSERT_FALSE(recorder_.events.empty()) << c.kind;
        EXPECT_EQ(recorder_.events.front(), (Event{RenderLayerManager::kPreferencesChanged, 1, 1})) << c.kind;
        // Kind 0 also sends just one event as long as the mode is the same. A changed mode adds
        // the refresh of the outputs, as in the next test.
        EXPECT_EQ(recorder_.events.size(), 1u) << c.kind;
        // Each kind has a width of its own, so an old canvas cannot pass for a new one: at kind 3
        // the manager still has 102 from kind 2, not 103.
        EXPECT_EQ(manager_.GetCanvasWidth() == 100 + c.kind, c.canvasReadAgain) << c.kind;
        EXPECT_EQ(HasZone(RenderLayer::kStrandelId) != hadStrandel, c.ledZonesUpdated) << c.kind;
    }
}

TEST_F(RenderLayerManagerTest, AChangeOfModeSelectsTheOtherEngineTellsTheClientAndRefreshesTheOutputs)
{
    manager_.Refresh();
    recorder_.events.clear();
    // Drops the mode that Refresh told the client, so that only the change is left to compare.
    client_.modes.clear();

    preferences_.mode = 0;
    preferences_.GetNotifier().Notify(0);

    EXPECT_EQ(client_.modes, std::vector<uint8_t>{0});
    EXPECT_EQ(manager_.GetCurrentEngine(), &manager_.GetEngineOfMode(0));
    // The event already carries the new mode 0, so the manager has taken over the mode before it
    // sends it.
    EXPECT_EQ(recorder_.events.front(), (Event{RenderLayerManager::kPreferencesChanged, 1, 0}));
    // The refresh comes last, after the engine has been switched, so whoever listens finds the new
    // engine's outputs in place.
    EXPECT_EQ(recorder_.Kinds().back(), RenderLayerManager::kOutputsRefreshed);
    // The engine's own display is an output of the other modes, as large as
    // the main display.
    const RenderZoneRef display = manager_.GetEngine().FindZone(RenderLayer::kFullscreenDisplayId);
    ASSERT_TRUE(display);
    EXPECT_EQ(display->GetWidth(), 1024);
    EXPECT_EQ(display->GetHeight(), 768);
    EXPECT_TRUE(manager_.GetEngine().FindLayer(RenderLayer::kAllOutputsId)->HasZone(RenderLayer::kFullscreenDisplayId));
    EXPECT_FALSE(manager_.GetEngineOfMode(1).FindZone(RenderLayer::kFullscreenDisplayId));
}

TEST_F(RenderLayerManagerTest, SwitchingAnLedOutputOnMakesItsZoneAsLargeAsThePlugInSays)
{
    struct Case {
        const char* what;
        RenderZoneSize told;
        RenderZoneSize expected;
    };
    // An answer with one side at zero is replaced as a whole: {64, 0} becomes 100 x 100, not 64 x
    // 100.
    const Case cases[] = {
        {"the plug-in cannot tell", {0, 0}, {100, 100}},
        {"half an answer", {64, 0}, {100, 100}},
        {"the plug-in's size", {170, 12}, {170, 12}},
    };
    manager_.Refresh();
    for (const Case& c : cases) {
        led_.strandel = c.told;
        led_.quorlNet = c.told;
        preferences_.strandel = preferences_.quorlNet = true;
        // Kind 4 covers both LED outputs, so one notice is enough for the two flags set before it.
        preferences_.GetNotifier().Notify(4);
        for (const uint32_t id : {RenderLayer::kStrandelId, RenderLayer::kQuorlNetId}) {
            const RenderZoneRef zone = manager_.GetEngine().FindZone(id);
            const RenderLayerRef layer = manager_.GetEngine().FindLayer(id);
            ASSERT_TRUE(zone) << c.what << " " << id;
            ASSERT_TRUE(layer) << c.what << " " << id;
            EXPECT_EQ(zone->GetKind(), RenderZone::kLedOutput);
            EXPECT_EQ(layer->GetWidth(), c.expected.width) << c.what << " " << id;
            EXPECT_EQ(layer->GetHeight(), c.expected.height) << c.what << " " << id;
            // Refresh made "All Outputs" before the loop, and an LED zone joins it when it is
            // switched on.
            EXPECT_TRUE(manager_.GetEngine().FindLayer(RenderLayer::kAllOutputsId)->HasZone(id)) << c.what;
        }
        // Switched off after each case, so that the next one makes its zones anew and does not
        // resize those left over.
        preferences_.strandel = preferences_.quorlNet = false;
        preferences_.GetNotifier().Notify(4);
        EXPECT_FALSE(HasZone(RenderLayer::kStrandelId)) << c.what;
        EXPECT_FALSE(manager_.GetEngine().FindLayer(RenderLayer::kStrandelId)) << c.what;
    }
}

} // namespace
