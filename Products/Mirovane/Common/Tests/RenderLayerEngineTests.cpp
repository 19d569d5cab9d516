/*
 * Calls RenderLayerEngine directly: zone records are built by hand and given to SyncZones, and the
 * zones and layers that come of them are looked up by id. A mapping zone and the layer made for it
 * share one id, so FindZone and FindLayer are asked with the same number. Reserved outputs are
 * switched by setters of their own and live beside the mapping, and the "All Outputs" layer
 * gathers both sorts. The tests also watch the engine's revision, to tell a call that changed
 * something from one that did not, and reference counts, to see that dropped zones are let go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayerEngine.h"
#include "ZoneSourceStandIn.h"

namespace {

using Zones = std::vector<QOX_IPC_DATA::RenderZoneInfo>;

// How many holders a model object has besides the caller's own reference.
int32_t OtherHolders(RenderLayerObject& object)
{
    // AddRef returns the count with the new reference in it, so two are taken off: that one and
    // the caller's. An object held by the engine and the caller gives 3 here and 1 as the result.
    // A caller with more than one reference of its own gets a higher number.
    const int32_t count = object.AddRef();
    object.Release();
    return count - 2;
}

std::vector<uint32_t> ZoneIds(const RenderLayer& layer)
{
    // Keeps the order of the layer's list, so comparing the result checks the order as well as the
    // members.
    std::vector<uint32_t> ids;
    for (const RenderZoneRef& zone : layer.GetZones()) {
        ids.push_back(zone->GetId());
    }
    return ids;
}

TEST(RenderLayerEngineTest, ANewMappingZoneGetsAUserLayerOfItsIdNamedAfterIt)
{
    RenderLayerEngine engine;
    const uint64_t before = engine.GetRevision();
    engine.SyncZones({ZoneSourceStandIn::Zone(12, L"Left wall", 640, 360, 64, 36, 320, 180)});

    const RenderZoneRef zone = engine.FindZone(12);
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->IsMappingZone());
    EXPECT_EQ(zone->GetKind(), RenderZone::kMappingZone);
    EXPECT_EQ(zone->GetName(), L"Left wall");
    EXPECT_EQ(zone->GetWidth(), 640);
    EXPECT_EQ(zone->GetSampledWidth(), 320);
    // The source rectangle is a fraction of the record's size: 64 / 640 and 36 / 360 give 0.1,
    // while 320 / 640 and 180 / 360 give 0.5.
    EXPECT_FLOAT_EQ(zone->GetSourceRect().x, 0.1F);
    EXPECT_FLOAT_EQ(zone->GetSourceRect().y, 0.1F);
    EXPECT_FLOAT_EQ(zone->GetSourceRect().width, 0.5F);
    EXPECT_FLOAT_EQ(zone->GetSourceRect().height, 0.5F);
    const RenderLayerRef layer = engine.FindLayer(12);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->IsUserLayer());
    EXPECT_FALSE(layer->IsGroup());
    EXPECT_EQ(layer->GetName(), L"Left wall");
    EXPECT_EQ(layer->GetWidth(), 640);
    EXPECT_EQ(layer->GetHeight(), 360);
    EXPECT_EQ(ZoneIds(*layer), std::vector<uint32_t>{12});
    EXPECT_GT(engine.GetRevision(), before);
}

TEST(RenderLayerEngineTest, ASecondSyncWithTheSameRecordsChangesNothingButTheRevision)
{
    RenderLayerEngine engine;
    // Switched on before the sync, so that "All Outputs" becomes one of the holders counted below.
    engine.SetAllOutputs(true);
    const Zones zones{ZoneSourceStandIn::Zone(3, L"A", 100, 50), ZoneSourceStandIn::Zone(5, L"B", 80, 40)};
    engine.SyncZones(zones);
    // These are copies. They keep the objects of the first sync for comparison, and their
    // references are the caller's own that OtherHolders leaves out.
    const RenderLayerEngine::LayerMap layers = engine.GetLayers();
    const RenderLayerEngine::ZoneMap zoneMap = engine.GetZones();
    const RenderLayerEngine::ZoneList names = engine.GetZoneList();
    const uint64_t revision = engine.GetRevision();

    engine.SyncZones(zones);

    EXPECT_GT(engine.GetRevision(), revision);
    EXPECT_EQ(engine.GetLayers(), layers) << "the same layer objects";
    EXPECT_EQ(engine.GetZones(), zoneMap) << "the same zone objects";
    // The names have a revision apart from the engine's, which moves with the sync even when the
    // records are equal.
    EXPECT_EQ(engine.GetZoneList().revision, names.revision);
    // No reference gained or lost: a layer is held by the engine, a zone by
    // the engine, its own layer and "All Outputs".
    for (const auto& [id, layer] : layers) {
        // This covers "All Outputs" too, which is in the map beside the layers of the two zones.
        EXPECT_EQ(OtherHolders(*layer), 1) << "layer " << id;
    }
    for (const auto& [id, zone] : zoneMap) {
        EXPECT_EQ(OtherHolders(*zone), 3) << "zone " << id;
    }
}

TEST(RenderLayerEngineTest, AZoneThatLeavesTheRecordsIsReleasedWithTheLayersThatHeldOnlyIt)
{
    RenderLayerEngine engine;
    engine.SetAllOutputs(true);
    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 100, 50), ZoneSourceStandIn::Zone(5, L"B", 80, 40)});
    // A group of both, as the output dialog makes it.
    RenderLayerRef group = RenderLayer::Create(9000);
    group->SetName(L"Both");
    group->AddZone(engine.FindZone(3).get());
    group->AddZone(engine.FindZone(5).get());
    engine.AddLayer(group);
    // This reference keeps the zone alive after the engine lets go of it, so that its count can
    // still be read.
    RenderZoneRef gone = engine.FindZone(5);

    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 100, 50)});

    EXPECT_FALSE(engine.FindZone(5));
    // Layer 5 held nothing but zone 5 and goes with it. The group and "All Outputs" still have
    // zone 3 and stay.
    EXPECT_FALSE(engine.FindLayer(5));
    EXPECT_EQ(OtherHolders(*gone), 0) << "no layer holds the zone any more";
    EXPECT_EQ(ZoneIds(*group), std::vector<uint32_t>{3}) << "a named group keeps what is left";
    EXPECT_EQ(ZoneIds(*engine.FindLayer(RenderLayer::kAllOutputsId)), std::vector<uint32_t>{3});
    EXPECT_TRUE(engine.FindLayer(3));

    // A reserved output goes the same way as a zone.
    engine.SetStrandelZone(true);
    engine.RemoveZone(RenderLayer::kStrandelId);
    EXPECT_FALSE(engine.FindZone(RenderLayer::kStrandelId));
    engine.RemoveZone(3);
    EXPECT_FALSE(engine.FindLayer(3));
    // Read through the test's own reference, which keeps the group alive whether or not the engine
    // still lists it.
    EXPECT_TRUE(group->GetZones().empty());
}

TEST(RenderLayerEngineTest, AllOutputsHoldsEveryZoneReservedOnesIncluded)
{
    RenderLayerEngine engine;
    engine.SetAllOutputs(true);
    const RenderZoneSize display{1920, 1080};
    engine.SetFullscreenDisplayZone(true, &display);
    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 100, 50)});
    const RenderZoneSize led{100, 100};
    engine.SetStrandelZone(true, &led);
    engine.SetQuorlNetZone(true, &led);
    // Called again while already on, after more outputs have come: each zone must still be in the
    // layer just once.
    engine.SetAllOutputs(true);

    const RenderLayerRef all = engine.FindLayer(RenderLayer::kAllOutputsId);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->GetName(), L"All Outputs");
    EXPECT_FALSE(all->IsUserLayer());
    // The order is not that of the calls: the display was switched on before zone 3 came, and
    // Strandel before Quorl-Net.
    EXPECT_EQ(ZoneIds(*all), (std::vector<uint32_t>{3, RenderLayer::kFullscreenDisplayId, RenderLayer::kQuorlNetId,
                                                    RenderLayer::kStrandelId}));
    // The layer is as wide as its widest zone: 1920 against three of 100.
    EXPECT_EQ(all->GetWidth(), 1920);

    engine.SetAllOutputs(false);
    EXPECT_FALSE(engine.FindLayer(RenderLayer::kAllOutputsId));
}

TEST(RenderLayerEngineTest, EachReservedOutputIsAZoneWithALayerOfItsOwn)
{
    struct Case {
        uint32_t id;
        // A call through a member pointer has no default arguments, so the size is passed each
        // time, as a null pointer when switching off.
        void (RenderLayerEngine::*set)(bool, const RenderZoneSize*);
        const wchar_t* name;
        int32_t kind;
    };
    const Case cases[] = {
        {RenderLayer::kFullscreenDisplayId, &RenderLayerEngine::SetFullscreenDisplayZone, L"Fullscreen Display",
         RenderZone::kFullscreenDisplay},
        {RenderLayer::kQuorlNetId, &RenderLayerEngine::SetQuorlNetZone, L"Quorl-Net", RenderZone::kLedOutput},
        {RenderLayer::kStrandelId, &RenderLayerEngine::SetStrandelZone, L"Strandel", RenderZone::kLedOutput},
    };
    for (const Case& c : cases) {
        RenderLayerEngine engine;
        const RenderZoneSize size{320, 200};
        (engine.*c.set)(true, &size);
        const RenderZoneRef zone = engine.FindZone(c.id);
        const RenderLayerRef layer = engine.FindLayer(c.id);
        ASSERT_TRUE(zone) << c.id;
        ASSERT_TRUE(layer) << c.id;
        EXPECT_EQ(zone->GetName(), c.name);
        EXPECT_EQ(zone->GetKind(), c.kind);
        EXPECT_FALSE(zone->IsMappingZone());
        EXPECT_EQ(layer->GetName(), c.name);
        EXPECT_FALSE(layer->IsUserLayer());
        EXPECT_EQ(layer->GetWidth(), 320);
        EXPECT_EQ(layer->GetHeight(), 200);
        // A reserved output takes the whole source, 1.0 in the same fractions in which a mapping
        // zone may take a part.
        EXPECT_FLOAT_EQ(zone->GetSourceRect().width, 1.0F);

        // Switched on again unchanged: nothing moves.
        const uint64_t revision = engine.GetRevision();
        (engine.*c.set)(true, &size);
        // Unlike SyncZones, which moves the revision even for equal records, these setters leave
        // it alone when nothing changes.
        EXPECT_EQ(engine.GetRevision(), revision) << c.id;

        // A sync of the mapping leaves the reserved outputs alone.
        engine.SyncZones({});
        EXPECT_TRUE(engine.FindZone(c.id)) << c.id;

        (engine.*c.set)(false, nullptr);
        EXPECT_FALSE(engine.FindZone(c.id)) << c.id;
        EXPECT_FALSE(engine.FindLayer(c.id)) << c.id;
    }
}

TEST(RenderLayerEngineTest, TheLayerOrderMapsNumbersToLayersAndBack)
{
    RenderLayerEngine engine;
    engine.SetAllOutputs(true);
    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 100, 50), ZoneSourceStandIn::Zone(5, L"B", 80, 40)});
    // The position in the vector is the layer's number. Empty references leave numbers unused, so
    // 7 and 9 can be taken with nothing at 8.
    std::vector<RenderLayerRef> order(256);
    order[0] = engine.FindLayer(RenderLayer::kAllOutputsId);
    order[7] = engine.FindLayer(5);
    order[9] = engine.FindLayer(3);
    engine.SetLayerOrder(order);

    EXPECT_EQ(engine.GetLayerIndex(5), 7);
    EXPECT_EQ(engine.GetLayerIndex(3), 9);
    // An unknown id gives 0, which is also the number of "All Outputs" here, so 0 alone does not
    // prove that a layer is in the order.
    EXPECT_EQ(engine.GetLayerIndex(4711), 0);
    EXPECT_EQ(engine.GetRenderLayer(7), order[7]);
    EXPECT_EQ(engine.GetRenderLayer(0), order[0]);
    EXPECT_FALSE(engine.GetRenderLayer(8));
    // A number outside the order gives an empty reference, just like an unused one.
    EXPECT_FALSE(engine.GetRenderLayer(-1));

    const uint64_t revision = engine.GetRevision();
    engine.SetLayerOrder(order);
    EXPECT_EQ(engine.GetRevision(), revision) << "the same order is no change";

    // A layer that went answers nothing at its number.
    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 100, 50)});
    // The test's vector still holds the layer, so the object lives on. The number answers nothing
    // because the layer is no longer in the engine.
    EXPECT_FALSE(engine.GetRenderLayer(7));
}

TEST(RenderLayerEngineTest, TheZoneNamesRevisionMovesOnlyWhenTheNamesDo)
{
    RenderLayerEngine engine;
    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 100, 50)});
    const RenderLayerEngine::ZoneList first = engine.GetZoneList();
    EXPECT_EQ(first.names, std::vector<std::wstring>{L"A"});

    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"A", 200, 50)});
    EXPECT_EQ(engine.GetZoneList().revision, first.revision) << "a new size keeps the names";

    engine.SyncZones({ZoneSourceStandIn::Zone(3, L"Stage", 200, 50)});
    const RenderLayerEngine::ZoneList renamed = engine.GetZoneList();
    // One sync with a changed name moves the revision by exactly one.
    EXPECT_EQ(renamed.revision, first.revision + 1);
    EXPECT_EQ(renamed.names, std::vector<std::wstring>{L"Stage"});
    EXPECT_EQ(engine.FindLayer(3)->GetName(), L"Stage") << "the zone's own layer follows its name";
}

TEST(RenderLayerEngineTest, RecordsOfAnotherProgramAreTakenWithoutTrustingThem)
{
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
    };
    // The source rectangle is divided by the record's size, so a zero width or height would mean a
    // division by zero, and a negative one a negative fraction.
    const Case cases[] = {{"zero width", 0, 50}, {"zero height", 100, 0}, {"negative", -5, -7}};
    for (const Case& c : cases) {
        QOX_IPC_DATA::RenderZoneInfo record = ZoneSourceStandIn::Zone(3, L"", c.width, c.height, 10, 10, 20, 20);
        // No terminator anywhere in the name.
        for (wchar_t& character : record.name) {
            character = L'x';
        }
        RenderLayerEngine engine;
        engine.SyncZones({record});
        const RenderZoneRef zone = engine.FindZone(3);
        ASSERT_TRUE(zone) << c.what;
        EXPECT_GE(zone->GetWidth(), 0) << c.what;
        EXPECT_GE(zone->GetHeight(), 0) << c.what;
        const TextureRect source = zone->GetSourceRect();
        for (const float value : {source.x, source.y, source.width, source.height}) {
            // The range is written so that NaN fails too, since every comparison with it is false;
            // infinity fails the upper bound.
            EXPECT_TRUE(value >= 0.0F && value <= 2.0F) << c.what << ": " << value;
        }
        // Reading must stop at the end of the array: one place is kept for the terminator and the
        // other characters are taken.
        EXPECT_EQ(zone->GetName().size(), QOX_IPC_DATA::RenderZoneInfo::kNameLength - 1) << c.what;
        // The layer is at least 1 wide, while the zone only has to be at least 0: 0 and -5 become
        // 1, and 100 stays.
        EXPECT_EQ(engine.FindLayer(3)->GetWidth(), std::max(c.width, 1)) << c.what;
    }
}

} // namespace
