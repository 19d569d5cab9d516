/*
 * Checks how the service numbers the layers of a manager's engine, swaps them, saves and loads the
 * table as XML, and unpacks mapping archives. Tests edit the zone list and the engine directly,
 * then let the manager notify the service and read the numbers back. Number 0 is for all outputs,
 * 1 to 199 for surfaces, 200 to 249 for groups, and 250 and 251 for two fixed outputs.
 * Preferences, manager and service are linked by raw pointers and singletons, so the fixture's
 * order of building and taking down matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Model/Preferences.h"
#include "Model/QoxPreferencesAdapter.h"
#include "Model/RenderLayerManagerService.h"
#include "ModelServicesFixture.h"
#include "System/Observer.h"
#include "Zip/ZelZip.h"
#include "ZelTest/ZipArchive.h"
#include "ZoneSourceStandIn.h"

namespace fs = std::filesystem;

namespace {

using Service = RenderLayerManagerService;

// Counts the service's notifications, so a test can tell an announced pass from a silent one.
class CountingObserver : public Observer {
public:
    int count = 0;

protected:
    void Update(Observable*, ObservableData*) override { ++count; }
};

// UTF-16LE bytes after FF FE, as the program writes its XML files, decoded
// (the test texts are ASCII).
std::string DecodeUtf16Le(const std::string& bytes)
{
    std::string text;
    // The low byte comes first in each pair, so FF FE 3C 00 gives "<". The bound drops an unpaired
    // last byte, and input of two bytes or fewer gives an empty text.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += bytes[i];
    }
    return text;
}

class RenderLayerServiceTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        fs::create_directories(library_);
        // Stored before the adapter and the manager start, so both begin with display mode 0, this
        // library folder and the two extra outputs switched on.
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = library_.wstring();
        record.displayOutputMode = 0;
        record.strandelOutputActive = true;
        record.quorlNetOutputActive = true;
        Preferences::Instance()->SetSettings(record);

        preferences_.Init();
        manager_ = std::make_unique<RenderLayerManager>();
        manager_->Attach(&source_, nullptr, &preferences_);
        manager_->Refresh();
        service_ = Service::Instance();
        // In mode 0 the table lives in Outputs.xml directly in this folder; in mode 1 it lives in
        // the Mirovane subfolder.
        service_->Init(manager_.get(), library_.wstring() + L"/", 0);
        // Attached last, so the count covers only what the test itself causes.
        service_->AddObserver(&observer_);
    }

    void TearDown() override
    {
        // The service goes first because Init gave it a raw pointer to the manager; the manager
        // goes before the preferences for the same reason.
        delete service_;
        manager_.reset();
        preferences_.Shutdown();
        delete Preferences::Instance();
        ModelServicesTest::TearDown();
    }

    // A zone of the mapping joins the manager's engine, with a layer of its
    // own; nobody is told yet.
    void Add(uint32_t id, const wchar_t* name = L"")
    {
        source_.zones.push_back(ZoneSourceStandIn::Zone(id, name, 640, 480));
        manager_->GetEngine().SyncZones(source_.zones);
    }

    void Remove(uint32_t id)
    {
        // The engine receives the whole remaining list, so a zone leaves by being absent from it.
        // The service keeps its old table until the next pass.
        std::erase_if(source_.zones, [id](const QOX_IPC_DATA::RenderZoneInfo& zone) { return zone.zoneId == id; });
        manager_->GetEngine().SyncZones(source_.zones);
    }

    // A group of zones as the output dialog makes it.
    RenderLayerRef AddGroup(uint32_t id, std::vector<uint32_t> members, const wchar_t* name)
    {
        // Members are looked up in the engine, so they must have been added before the group.
        // Their order is kept and shows up in the saved file.
        RenderLayerRef group = RenderLayer::Create(id);
        group->SetName(name);
        for (uint32_t member : members) {
            group->AddZone(manager_->GetEngine().FindZone(member).get());
        }
        // Must follow the loop, because the bounds are worked out from the members.
        group->RecomputeBounds();
        manager_->GetEngine().AddLayer(group);
        return group;
    }

    RenderLayerRef Layer(uint32_t id) { return manager_->GetEngine().FindLayer(id); }

    // Goes through the manager's notification, so the link from manager to service is tested along
    // with the numbering.
    void ZonesChanged() { manager_->Notify(RenderLayerManager::kZonesChanged); }

    // Gives -1 both for a layer the engine does not know and for one without a number; a test that
    // must tell them apart has to ask Layer as well.
    int IndexOf(uint32_t id)
    {
        int32_t index = -1;
        const RenderLayerRef layer = Layer(id);
        if (!layer || !service_->GetLayerForSurface(layer.get(), index)) {
            return -1;
        }
        return index;
    }

    fs::path library_ = dir_.path() / "Library";
    QoxPreferencesAdapter preferences_;
    // The manager holds a pointer to this source and the tests edit its zones in place. Being
    // declared before manager_, it also outlives it.
    ZoneSourceStandIn source_;
    std::unique_ptr<RenderLayerManager> manager_;
    // Obtained from Instance but deleted by TearDown, so that no table carries over into the next
    // test.
    Service* service_ = nullptr;
    CountingObserver observer_;
};

TEST_F(RenderLayerServiceTest, NewZonesTakeTheFirstFreeNumbersOfTheirRangeInIdOrder)
{
    Add(12);
    Add(40);
    Add(7);
    AddGroup(9000, {}, L"Stage");
    ZonesChanged();

    // The zones arrived as 12, 40, 7 but are numbered by id. The group, though it has no members,
    // takes the first number of its own range.
    EXPECT_EQ(IndexOf(7), 1);
    EXPECT_EQ(IndexOf(12), 2);
    EXPECT_EQ(IndexOf(40), 3);
    EXPECT_EQ(IndexOf(9000), 200);
    // One pass sends one notification, however many layers it numbers.
    EXPECT_EQ(observer_.count, 1);
    // The numbers reach the manager too, which can look them up in both directions.
    EXPECT_EQ(manager_->GetRenderLayer(2)->GetId(), 12u);
    EXPECT_EQ(manager_->GetLayerIndex(40), 3);
}

TEST_F(RenderLayerServiceTest, FixedOutputsHaveFixedNumbers)
{
    Add(3);
    ZonesChanged();

    // 0, 250 and 251 lie outside the ranges for surfaces and groups, so a new layer can never be
    // given one of them.
    const std::map<uint32_t, int> expected{
        {RenderLayer::kAllOutputsId, 0},
        {RenderLayer::kStrandelId, 250},
        {RenderLayer::kQuorlNetId, 251},
        // The engine's own display is numbered like a surface, after surface 3.
        {RenderLayer::kFullscreenDisplayId, 2},
    };
    for (const auto& [id, index] : expected) {
        EXPECT_EQ(IndexOf(id), index) << id;
    }
}

TEST_F(RenderLayerServiceTest, ASurfaceThatGoesKeepsItsNumberForItsReturn)
{
    Add(7);
    Add(12);
    Add(40);
    ZonesChanged();

    Remove(12);
    ZonesChanged();
    // The slot is empty but number 2 stays reserved for id 12: the newcomer 50 has to take 5, and
    // 12 gets 2 again when it returns.
    EXPECT_EQ(service_->GetSlot(2), nullptr);

    Add(50);
    ZonesChanged();
    EXPECT_EQ(IndexOf(50), 5); // 4 is the fullscreen display's

    Add(12);
    ZonesChanged();
    EXPECT_EQ(IndexOf(12), 2);
}

TEST_F(RenderLayerServiceTest, AGroupThatGoesFreesItsNumber)
{
    Add(7);
    AddGroup(9000, {}, L"A");
    ZonesChanged();
    ASSERT_EQ(IndexOf(9000), 200);

    // Unlike a surface, a group leaves no reservation. The pass after its removal frees 200, and
    // 9001 then finds it as the first free number.
    manager_->GetEngine().RemoveLayer(9000);
    ZonesChanged();
    AddGroup(9001, {}, L"B");
    ZonesChanged();

    EXPECT_EQ(IndexOf(9001), 200);
}

TEST_F(RenderLayerServiceTest, FullRangesGiveNoNumberAndNeverReachTheUnusedOnes)
{
    // With the fullscreen display, 199 surfaces fill their range.
    for (uint32_t id = 1; id <= 198; ++id) {
        Add(id);
    }
    // Fifty groups fill 200 to 249 exactly.
    for (uint32_t id = 10001; id <= 10050; ++id) {
        AddGroup(id, {}, L"G");
    }
    ZonesChanged();
    ASSERT_EQ(IndexOf(RenderLayer::kFullscreenDisplayId), 199);
    ASSERT_EQ(IndexOf(10050), 249);
    const int notified = observer_.count;

    // The surface finds no number and the table stays as it was, so the unforced pass is silent.
    Add(199);
    service_->AssignRenderLayers(false);
    EXPECT_EQ(IndexOf(199), -1);
    EXPECT_EQ(observer_.count, notified);

    // A new group changes the groups table even without a number.
    AddGroup(10051, {}, L"G");
    service_->AssignRenderLayers(false);
    EXPECT_EQ(IndexOf(10051), -1);
    EXPECT_EQ(observer_.count, notified + 1);

    // The overflowing surface and group must not have spilled into the slots behind the ranges.
    for (int index = Service::kFirstUnusedIndex; index < Service::kSlotCount; ++index) {
        EXPECT_EQ(service_->GetSlot(index), nullptr) << index;
    }
}

TEST_F(RenderLayerServiceTest, APassWithoutChangesTellsNobodyUnlessForced)
{
    Add(7);
    ZonesChanged();
    ASSERT_EQ(observer_.count, 1);

    service_->AssignRenderLayers(false);
    EXPECT_EQ(observer_.count, 1);
    // The argument forces the notification although the table is unchanged.
    service_->AssignRenderLayers(true);
    EXPECT_EQ(observer_.count, 2);
}

TEST_F(RenderLayerServiceTest, MovingASurfaceOntoAnotherSwapsThem)
{
    Add(7);
    Add(12);
    Add(40);
    ZonesChanged();
    // The pointers are taken before the move, so the slots can be compared with the same two
    // layers afterwards.
    RenderLayer* a = Layer(40).get();
    RenderLayer* b = Layer(7).get();

    // Before the move 7, 12 and 40 hold 1, 2 and 3. Layer 40 takes 1 and the displaced 7 receives
    // 3, the number 40 gave up.
    ASSERT_TRUE(service_->SetLayerForSurface(a, 1));

    EXPECT_EQ(IndexOf(40), 1);
    EXPECT_EQ(IndexOf(7), 3);
    EXPECT_EQ(service_->GetSlot(1), a);
    EXPECT_EQ(service_->GetSlot(3), b);
}

TEST_F(RenderLayerServiceTest, MovesRefuseNumbersThatAreNeverGivenOut)
{
    Add(7);
    ZonesChanged();

    // 252 is the first number past the fixed outputs. A refused move, like one with a null layer,
    // leaves the table alone.
    EXPECT_FALSE(service_->SetLayerForSurface(Layer(7).get(), 252));
    EXPECT_FALSE(service_->SetLayerForSurface(nullptr, 5));
    EXPECT_EQ(IndexOf(7), 1);
}

TEST_F(RenderLayerServiceTest, ANewGroupIdNamesNoZoneAndNoFixedOutput)
{
    // Every id but one is taken.
    RenderLayerEngine& engine = manager_->GetEngine();
    // Ids from kAllOutputsId to kStrandelId are not added here, yet NewGroupId must not offer one
    // of them either, which leaves 31337 as the only valid answer.
    for (uint32_t id = 0; id < 65536; ++id) {
        if (id != 31337 && (id < RenderLayer::kAllOutputsId || id > RenderLayer::kStrandelId)) {
            engine.AddLayer(RenderLayer::Create(id));
        }
    }
    // A fixed seed makes a search that draws on std::rand run the same way each time.
    std::srand(1);

    EXPECT_EQ(service_->NewGroupId(), 31337u);

    engine.AddLayer(RenderLayer::Create(31337));
    // With every id used up the search has to end and report kNoGroupId.
    EXPECT_EQ(service_->NewGroupId(), Service::kNoGroupId);
}

TEST_F(RenderLayerServiceTest, SavedTableReadsBackAndSkipsFixedOutputs)
{
    Add(7, L"Left");
    Add(12, L"Right");
    AddGroup(9000, {12, 7}, L"Both");
    ZonesChanged();

    ASSERT_TRUE(service_->Save());
    const std::string bytes = ZelTest::ReadFileBytes(library_ / "Outputs.xml");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    // Group members are written by id alone, in the order they were added, 12 before 7. The fixed
    // outputs have no entry, while the engine's own display is saved like a surface.
    EXPECT_EQ(DecodeUtf16Le(bytes), "<Outputs>\n"
                                    "    <Surface name=\"Left\" udid=\"7\" index=\"1\" />\n"
                                    "    <Surface name=\"Right\" udid=\"12\" index=\"2\" />\n"
                                    "    <Surface name=\"Fullscreen Display\" udid=\"7896\" index=\"3\" />\n"
                                    "    <Group name=\"Both\" udid=\"9000\" index=\"200\">\n"
                                    "        <Surface udid=\"12\" />\n"
                                    "        <Surface udid=\"7\" />\n"
                                    "    </Group>\n"
                                    "</Outputs>\n");

    // Read back into a fresh table with the surfaces in other places.
    service_->Reset();
    // Puts 12 on 9 so that the load has something to correct: the file's number 2 must win.
    ASSERT_TRUE(service_->SetLayerForSurface(Layer(12).get(), 9));
    ASSERT_TRUE(service_->Load());

    EXPECT_EQ(IndexOf(7), 1);
    EXPECT_EQ(IndexOf(12), 2);
    EXPECT_EQ(IndexOf(9000), 200);
    const RenderLayer* group = Layer(9000).get();
    EXPECT_TRUE(group->IsGroup());
    EXPECT_EQ(group->GetName(), L"Both");
    // The member order survives the round trip. The file holds no size, so the width of 640 has to
    // come from the members again.
    ASSERT_EQ(group->GetZones().size(), 2u);
    EXPECT_EQ(group->GetZones()[0]->GetId(), 12u);
    EXPECT_EQ(group->GetWidth(), 640);
    EXPECT_EQ(manager_->GetRenderLayer(200).get(), group);
}

TEST_F(RenderLayerServiceTest, OldUtf8FileLoadsWhatItCanAndSkipsTheRest)
{
    Add(7);
    Add(12);
    Add(40);
    // Exists only in the engine and not in the file, to show that a load removes such groups.
    AddGroup(8000, {7}, L"Old group");
    fs::copy_file(DataFile("RenderLayers/old-outputs.xml"), library_ / "Outputs.xml");

    ASSERT_TRUE(service_->Load());

    EXPECT_EQ(IndexOf(12), 5);
    EXPECT_EQ(IndexOf(7), 6);
    EXPECT_EQ(IndexOf(40), -1);  // no index
    EXPECT_EQ(IndexOf(555), -1); // unknown to the manager
    // Groups come from the file only: the old one is gone, the one without
    // known members too.
    EXPECT_FALSE(Layer(8000));
    EXPECT_FALSE(Layer(9100));
    ASSERT_TRUE(Layer(9000));
    // The accented letter comes out right only if the file's UTF-8 is decoded and not widened byte
    // by byte.
    EXPECT_EQ(Layer(9000)->GetName(), L"Sc\u00e8ne");
    EXPECT_EQ(IndexOf(9000), 201);
    EXPECT_EQ(Layer(9000)->GetZones().size(), 1u);
    EXPECT_EQ(IndexOf(9200), 202); // without "name"
    EXPECT_EQ(Layer(9200)->GetName(), L"");
}

TEST_F(RenderLayerServiceTest, FilesThatDoNotLoadChangeNothing)
{
    Add(7);
    ZonesChanged();
    const std::vector<std::pair<const char*, std::string>> files{
        {"missing", ""},
        {"other root", "<Layers><Surface udid=\"7\" index=\"9\"/></Layers>"},
        {"malformed", "<Outputs><Surface"},
    };
    for (const auto& [what, text] : files) {
        // Each case starts without a file; an empty text means that none is written.
        fs::remove(library_ / "Outputs.xml");
        if (!text.empty()) {
            ASSERT_TRUE(ZelTest::WriteFileBytes(library_ / "Outputs.xml", text));
        }
        EXPECT_FALSE(service_->Load()) << what;
        EXPECT_EQ(IndexOf(7), 1) << what;
    }
    // The two that exist were kept aside before a save could replace them.
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "Outputs.xml.bad"), files[1].second);
    // The second rejected file gets a numbered name, so it does not replace the first: "other
    // root" is in .bad and "malformed" in .bad.1.
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "Outputs.xml.bad.1"), files[2].second);
    EXPECT_TRUE(service_->Save());
    // A successful save leaves the kept copy untouched.
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "Outputs.xml.bad"), files[1].second);
}

TEST_F(RenderLayerServiceTest, VideoMappingModeReadsAndWritesTheMappingFolderFile)
{
    EXPECT_TRUE(fs::is_directory(library_ / "Mirovane"));
    service_->Init(manager_.get(), library_.wstring() + L"/", 1);
    Add(7);
    // Written after Init and before the notification, so the pass that follows is what has to read
    // it.
    ASSERT_TRUE(ZelTest::WriteFileBytes(library_ / "Mirovane" / "Outputs.xml",
                                        "<Outputs><Surface name=\"x\" udid=\"7\" index=\"42\"/></Outputs>"));

    ZonesChanged();

    EXPECT_TRUE(service_->IsLoaded());
    // The number comes from the file; without it, 7 would have taken 1, the first free one.
    EXPECT_EQ(IndexOf(7), 42);
    const std::string saved = DecodeUtf16Le(ZelTest::ReadFileBytes(library_ / "Mirovane" / "Outputs.xml"));
    // The pass also writes the table back. The name is now the layer's own, which is empty, and no
    // longer the file's "x".
    EXPECT_NE(saved.find("<Surface name=\"\" udid=\"7\" index=\"42\" />"), std::string::npos) << saved;
    EXPECT_FALSE(fs::exists(library_ / "Outputs.xml"));
}

TEST_F(RenderLayerServiceTest, ChangeOfModeForgetsTheTable)
{
    Add(7);
    ZonesChanged();
    ASSERT_EQ(IndexOf(7), 1);

    // The new mode travels as the notification's argument; the stored preferences still say 0.
    manager_->Notify(RenderLayerManager::kPreferencesChanged, 1);

    EXPECT_EQ(service_->GetDisplayOutputMode(), 1);
    EXPECT_EQ(IndexOf(7), -1);
    EXPECT_FALSE(service_->IsLoaded());
}

TEST_F(RenderLayerServiceTest, SwitchingToVideoMappingModeFollowsThePreferences)
{
    Add(7);
    ZonesChanged();
    // Must be in place before the switch, because changing the settings already triggers the load.
    ASSERT_TRUE(ZelTest::WriteFileBytes(library_ / "Mirovane" / "Outputs.xml",
                                        "<Outputs><Surface udid=\"7\" index=\"9\"/></Outputs>"));

    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.displayOutputMode = 1;
    // This one call carries the new mode through the adapter and the manager to the service, which
    // replaces number 1 with the file's 9. No ZonesChanged is needed.
    Preferences::Instance()->SetSettings(record);

    EXPECT_EQ(manager_->GetDisplayOutputMode(), 1);
    EXPECT_EQ(service_->GetDisplayOutputMode(), 1);
    EXPECT_TRUE(service_->IsLoaded());
    EXPECT_EQ(IndexOf(7), 9);
    // The engine's own display is not an output in video-mapping mode.
    EXPECT_FALSE(Layer(RenderLayer::kFullscreenDisplayId));
}

TEST_F(RenderLayerServiceTest, ImportedArchiveLandsInTheMappingFolder)
{
    const fs::path project = dir_.path() / "Project";
    fs::create_directories(project / "Media");
    ASSERT_TRUE(ZelTest::WriteFileBytes(project / "Mapping.xml", "<Mapping/>"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(project / "Media" / "a.png", "png"));
    const fs::path archive = dir_.path() / "show.qoxp";
    // Entry names are relative to the project folder, so Mapping.xml lands directly in Mirovane
    // and not in a Project folder below it.
    ASSERT_TRUE(Zel::Zip::CompressFolder(project.string(), archive.string()));

    ASSERT_TRUE(service_->ImportMappingArchive(archive.wstring()));

    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "Mirovane" / "Mapping.xml"), "<Mapping/>");
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "Mirovane" / "Media" / "a.png"), "png");
    // A missing archive and a file that is no zip are both refused by the return value.
    EXPECT_FALSE(service_->ImportMappingArchive((dir_.path() / "none.qoxp").wstring()));
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "text.qoxp", "not a zip"));
    EXPECT_FALSE(service_->ImportMappingArchive((dir_.path() / "text.qoxp").wstring()));
}

TEST_F(RenderLayerServiceTest, AnImportedArchiveNeverWritesThroughALinkOutOfTheMappingFolder)
{
    const fs::path project = dir_.path() / "Project";
    fs::create_directories(project / "Media");
    ASSERT_TRUE(ZelTest::WriteFileBytes(project / "Media" / "a.png", "png"));
    const fs::path archive = dir_.path() / "show.qoxp";
    ASSERT_TRUE(Zel::Zip::CompressFolder(project.string(), archive.string()));
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(library_ / "Mirovane");
    // The archive's Media/a.png would follow this link into the outside folder. The import has to
    // fail as a whole, not merely skip the entry.
    fs::create_directory_symlink(outside, library_ / "Mirovane" / "Media");

    EXPECT_FALSE(service_->ImportMappingArchive(archive.wstring()));
    EXPECT_FALSE(fs::exists(outside / "a.png"));
}

TEST_F(RenderLayerServiceTest, AHostileArchiveWritesNothingOutsideTheMappingFolder)
{
    fs::create_directories(library_ / "Mirovane");
    const fs::path absolute = dir_.path() / "absolute.txt";
    const fs::path archive = dir_.path() / "hostile.qoxp";
    // The first two names climb out of Mirovane into the library folder: in the second, one ".."
    // cancels Media and the other leaves. The third is absolute, and joining an absolute path to a
    // folder discards the folder.
    ZelTest::WriteZipArchive(archive, {{"../escaped.txt", "up"},
                                       {"Media/../../escaped2.txt", "up again"},
                                       {absolute.string(), "rooted"},
                                       {"Mapping.xml", "<Mapping/>"}});
    // Names that would leave the folder are skipped; the rest lands.
    EXPECT_TRUE(service_->ImportMappingArchive(archive.wstring()));
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "Mirovane" / "Mapping.xml"), "<Mapping/>");
    EXPECT_FALSE(fs::exists(library_ / "escaped.txt"));
    EXPECT_FALSE(fs::exists(library_ / "escaped2.txt"));
    EXPECT_FALSE(fs::exists(absolute));

    // Past the unpacked size nothing is written at all.
    fs::remove(library_ / "Mirovane" / "Mapping.xml");
    service_->SetImportSizeLimit(1024);
    const fs::path large = dir_.path() / "large.qoxp";
    // Unpacked, the entries need 10 + 4096 = 4106 bytes, above the limit of 1024. Mapping.xml
    // comes first and would fit by itself, so its absence shows that the total is checked before
    // anything is written.
    ZelTest::WriteZipArchive(large, {{"Mapping.xml", "<Mapping/>"}, {"Media/big.bin", std::string(4096, 'x')}});
    EXPECT_FALSE(service_->ImportMappingArchive(large.wstring()));
    EXPECT_FALSE(fs::exists(library_ / "Mirovane" / "Mapping.xml"));
    EXPECT_FALSE(fs::exists(library_ / "Mirovane" / "Media" / "big.bin"));
    service_->SetImportSizeLimit(RenderLayerManagerService::kDefaultImportSizeLimit);
}

} // namespace
