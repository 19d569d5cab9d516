/*
 * Checks how GraphRenderLayers::Sync copies the zones, layers and layer order of a
 * RenderLayerEngine into entries, output records and numbered textures. The fixture fills the
 * engine but does not sync, so each test first changes what it needs, then calls Sync and reads
 * the copy. Sync returns true when it renewed the copy and false when the engine's revision was
 * already copied. Several tests sync twice into the same copy, because entries are expected to
 * survive at the same address.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Model/RenderLayers/RenderLayerEngine.h"
#include "ZelTest/CapturedLog.h"
#include "ZoneSourceStandIn.h"

namespace {

// Differs from the 1920x1080 of the display zone below, so a test can tell which of the two sizes
// the display's entry took.
constexpr GPU_OLD::Int2 kRenderSize{1280, 720};

// Two mapping zones, the full-screen display, "All Outputs" and a group.
class GraphRenderLayersTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine_.SetAllOutputs(true);
        const RenderZoneSize display{1920, 1080};
        engine_.SetFullscreenDisplayZone(true, &display);
        engine_.SyncZones({ZoneSourceStandIn::Zone(3, L"Left", 640, 360, 64, 36, 320, 180),
                           ZoneSourceStandIn::Zone(5, L"Right", 320, 240)});
        // The zones must be synced first, since the group takes them from FindZone. Zone 5 goes in
        // before zone 3, the reverse of the order they were synced in, so that a copy sorted by id
        // or by sync order would fail the test.
        RenderLayerRef group = RenderLayer::Create(9000);
        group->SetName(L"Both");
        group->AddZone(engine_.FindZone(5).get());
        group->AddZone(engine_.FindZone(3).get());
        engine_.AddLayer(group);
        // A layer's index here is the number GetZoneTexture finds it by. The indices left empty,
        // such as 2, must give null.
        std::vector<RenderLayerRef> order(256);
        order[0] = engine_.FindLayer(RenderLayer::kAllOutputsId);
        order[1] = engine_.FindLayer(3);
        order[200] = group;
        engine_.SetLayerOrder(order);
    }

    RenderLayerEngine engine_;
    GraphRenderLayers copy_;
};

TEST_F(GraphRenderLayersTest, SyncMirrorsTheZonesTheLayersAndTheirNumbers)
{
    ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));

    // Zones 3 and 5 and the display have one entry each. The group and "All Outputs" are records
    // that point to these entries and add none.
    ASSERT_EQ(copy_.GetLayers().size(), 3u);
    const GraphRenderLayer* left = copy_.FindLayer(3);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetKind(), 3);
    EXPECT_EQ(left->GetName(), "Left");
    EXPECT_EQ(left->GetSize().x, 640);
    EXPECT_EQ(left->GetSize().y, 360);
    EXPECT_EQ(left->sampledSize.x, 320);
    // The crop starts at 64 of 640 pixels, so x is 0.1, and spans 320 of 640, so the width is 0.5.
    EXPECT_FLOAT_EQ(left->sourceRect.x, 0.1F);
    EXPECT_FLOAT_EQ(left->sourceRect.width, 0.5F);
    EXPECT_FLOAT_EQ(left->destinationRect.width, 1.0F);
    const GraphRenderLayer* display = copy_.FindLayer(GraphRenderLayers::kFullscreenDisplayId);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetKind(), 1);
    EXPECT_EQ(display->GetSize().x, kRenderSize.x) << "the full-screen display draws at the render size";
    EXPECT_EQ(copy_.FindLayer(GraphRenderLayers::kStrandelId), nullptr);

    const GraphOutputRecord* both = copy_.FindRecord(9000);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->count, 2u);
    EXPECT_EQ(both->entries[0], copy_.FindLayer(5)) << "in the layer's zone order";
    EXPECT_EQ(both->entries[1], left);
    // This is the width of zone 3, the second entry; the first, zone 5, is only 320 wide.
    EXPECT_EQ(both->size.x, 640);
    // Both mapping zones and the full-screen display.
    EXPECT_EQ(copy_.FindRecord(GraphRenderLayers::kAllOutputsId)->count, 3u);
    EXPECT_EQ(copy_.GetZoneTexture(0), copy_.FindRecord(GraphRenderLayers::kAllOutputsId));
    EXPECT_EQ(copy_.GetZoneTexture(1), copy_.FindRecord(3));
    EXPECT_EQ(copy_.GetZoneTexture(200), both);
    EXPECT_EQ(copy_.GetZoneTexture(2), nullptr);

    EXPECT_FALSE(copy_.Sync(engine_, kRenderSize)) << "the same revision: nothing to copy";
}

TEST_F(GraphRenderLayersTest, ARenewedCopyKeepsTheEntriesOfZonesThatStayAndDropsTheOthers)
{
    ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));
    // Kept from before the second Sync to show that the entry is updated in place, not replaced by
    // an equal one.
    GraphRenderLayer* left = copy_.FindLayer(3);

    // Renames and widens zone 3 and, by leaving zone 5 out, removes it. The group held both, so
    // its record must shrink from two entries to one.
    engine_.SyncZones({ZoneSourceStandIn::Zone(3, L"Left wall", 800, 360)});
    ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));

    EXPECT_EQ(copy_.FindLayer(3), left);
    EXPECT_EQ(left->GetName(), "Left wall");
    EXPECT_EQ(left->GetSize().x, 800);
    EXPECT_EQ(copy_.FindLayer(5), nullptr);
    EXPECT_EQ(copy_.FindRecord(5), nullptr);
    ASSERT_EQ(copy_.FindRecord(9000)->count, 1u);
    EXPECT_EQ(copy_.FindRecord(9000)->entries[0], left);

    // Another engine (the other display output mode) is copied whatever its
    // revision.
    RenderLayerEngine other;
    other.SetAllOutputs(true);
    EXPECT_TRUE(copy_.Sync(other, kRenderSize));
    // The other engine has no zones and no layer order, so nothing of the first engine's copy may
    // remain.
    EXPECT_TRUE(copy_.GetLayers().empty());
    EXPECT_EQ(copy_.GetZoneTexture(1), nullptr);
}

TEST_F(GraphRenderLayersTest, ZoneNamesBecomeUtf8OfAtMost64BytesCutBetweenCharacters)
{
    struct Case {
        std::wstring name;
        std::string expected;
    };
    const Case cases[] = {
        {L"Sc\u00e8ne", "Sc\xc3\xa8ne"},
        {std::wstring(64, L'a'), std::string(64, 'a')},
        {std::wstring(70, L'a'), std::string(64, 'a')},
        // 63 bytes, then a character of two bytes that does not fit.
        {std::wstring(63, L'a') + L"\u00e8", std::string(63, 'a')},
        {std::wstring(30, L'\u20ac'), [] {
             // A euro sign takes 3 bytes in UTF-8. 21 of them make 63 bytes and a 22nd would need
             // 66, so 21 of the 30 stay.
             std::string euros;
             for (int i = 0; i < 21; ++i) {
                 euros += "\xe2\x82\xac";
             }
             return euros;
         }()},
    };
    for (const Case& c : cases) {
        // Each case reuses id 3 with another name, so the Sync that follows has a change to copy.
        engine_.SyncZones({ZoneSourceStandIn::Zone(3, c.name.c_str(), 640, 360)});
        ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));
        EXPECT_EQ(std::string(copy_.FindLayer(3)->GetName()), c.expected) << c.expected.size();
    }
}

TEST_F(GraphRenderLayersTest, AZoneMissingFromTheZonesIsLoggedAndSkipped)
{
    // Has to exist before Sync runs, or the message checked at the end would not be captured.
    ZelTest::CapturedLog log;
    // A group that holds a zone the engine does not know.
    RenderZoneRef stranger = RenderZone::Create(77, L"Stranger");
    RenderLayerRef group = RenderLayer::Create(9001);
    group->SetName(L"Odd");
    // Added ahead of zone 3, so the checks below also show that a skipped zone leaves no gap: zone
    // 3 moves up to entry 0.
    group->AddZone(stranger.get());
    group->AddZone(engine_.FindZone(3).get());
    engine_.AddLayer(group);

    ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));

    const GraphOutputRecord* odd = copy_.FindRecord(9001);
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->count, 1u);
    EXPECT_EQ(odd->entries[0], copy_.FindLayer(3));
    EXPECT_EQ(copy_.FindLayer(77), nullptr);
    EXPECT_NE(log.Text().find("Problem during sync of RenderLayer and RenderLayerEngine"), std::string::npos);
}

// Cropped, an entry's targets take the sampled size and its layers the
// sampled part of their pictures; a record claiming more than the frame is
// held to the frame. The layers of the record still draw the whole frame.
TEST_F(GraphRenderLayersTest, ACroppedEntryTargetsTheSampledPartOfItsFrame)
{
    ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));
    GraphRenderLayer* left = copy_.FindLayer(3);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetTargetSize().x, 640) << "not cropped: the whole frame";
    // Takes effect at once, without another Sync. The sampled part is 320x180 from 64,36, so the
    // layers start at 0.1 both ways: 64/640 and 36/360.
    left->SetCropped(true);
    EXPECT_EQ(left->GetTargetSize().x, 320);
    EXPECT_EQ(left->GetTargetSize().y, 180);
    EXPECT_EQ(left->viewportSize.x, 320);
    EXPECT_FLOAT_EQ(left->layerRect.x, 0.1F);
    EXPECT_FLOAT_EQ(left->layerRect.y, 0.1F);
    EXPECT_FLOAT_EQ(left->layerRect.width, 0.5F);
    EXPECT_EQ(copy_.FindRecord(3)->size.x, 640);

    // A new record of the zone keeps the entry cropped, with the new part.
    engine_.SyncZones({ZoneSourceStandIn::Zone(3, L"Left", 640, 360, 0, 0, 900, 90),
                       ZoneSourceStandIn::Zone(5, L"Right", 320, 240)});
    ASSERT_TRUE(copy_.Sync(engine_, kRenderSize));
    ASSERT_EQ(copy_.FindLayer(3), left);
    // The record claims 900 pixels of a frame 640 wide, so the width is held to 640. The height of
    // 90 fits and is kept, and 90/360 gives the 0.25 below.
    EXPECT_EQ(left->GetTargetSize().x, 640);
    EXPECT_EQ(left->GetTargetSize().y, 90);
    EXPECT_FLOAT_EQ(left->layerRect.height, 0.25F);

    // The full frame height must come back from the entry itself, again with no Sync in between.
    left->SetCropped(false);
    EXPECT_EQ(left->GetTargetSize().y, 360);
    EXPECT_FLOAT_EQ(left->layerRect.height, 1.0F);
}

} // namespace
