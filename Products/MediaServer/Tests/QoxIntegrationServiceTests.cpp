#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeQoxIntegration.h"
#include "File/ZelFileName.h"
#include "Model/Preferences.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/QoxPreferencesAdapter.h"
#include "ModelServicesFixture.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "System/Observer.h"
#include "ZelTest/PublishingEditor.h"

namespace fs = std::filesystem;

namespace {

// Keeps the kinds of zone notices in order of arrival, so that a test can check their sequence as
// well as their number. The notifier is given this object's address and belongs to a client that
// outlives the test body, so a recorder on the stack must be removed before its scope ends.
class KindRecorder : public Observer {
public:
    std::vector<int32_t> kinds;

protected:
    void Update(Observable*, ObservableData* data) override
    {
        // The cast is unchecked, so this observer may be added to the zone notifier only; other
        // data would be read as the wrong type.
        kinds.push_back(static_cast<QoxIntegrationService::ZoneNotifier::Data*>(data)->GetKind());
    }
};

// Counts notices without looking at their data, so it can be added to a notifier whatever data
// that sends.
class CountingObserver : public Observer {
public:
    int count = 0;

protected:
    void Update(Observable*, ObservableData*) override { ++count; }
};

// Counts matches that do not overlap, since the search resumes behind the last match: "aa" is
// found once in "aaa". The part must not be empty, or the search would never advance and the loop
// never end.
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The client over the program's preferences (through their adapter) and the
// fake library, with the mapping file in a library root of its own.
class QoxIntegrationServiceTest : public ModelServicesTest {
protected:
    // Creates the mapping's folder but no mapping file; tests that read the file or change its
    // time stamp write it themselves. The preferences are filled in before the adapter's Init, so
    // the test's values are in place when it runs.
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        fs::create_directories(library_ / "Mirovane");
        SetDisplayOutputMode(1);
        FakeQoxIntegration::Reset();
        ASSERT_TRUE(preferences_->Init());
    }
    // The client goes first, while the adapter it was built with is still up. A test may already
    // have reset link_, which makes the first step a no-op. A live object left in the fake
    // afterwards means that the client, or an engine made by it, kept a reference.
    void TearDown() override
    {
        link_.reset();
        preferences_->Shutdown();
        delete Preferences::Instance();
        EXPECT_EQ(FakeQoxIntegration::Seen().liveObjects, 0);
        ModelServicesTest::TearDown();
    }

    // Starts from the defaults each time, so nothing set by an earlier call survives. The library
    // root is read from library_ at the moment of the call: a test that changes library_ must call
    // this again for the client to see it.
    void SetDisplayOutputMode(uint8_t mode)
    {
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = Zel::WidePath(library_);
        record.displayOutputMode = mode;
        // A segment of this test's own, which only its stand-in editor makes.
        record.mirovaneSharedMemoryName = std::wstring(segment_.begin(), segment_.end());
        Preferences::Instance()->SetSettings(record);
    }

    // Answers with Create's own result. The last two numbers, 1930 and 25, are the window position
    // that the fake later sees as arguments of CreateQoxMapping. A test that starts the same
    // client again calls Destroy first.
    int16_t Start()
    {
        bool flags[3] = {};
        return link_->Create(Zel::Singleton<Zel::Log>::instance_, Zel::Singleton<Zel::StringService>::instance_,
                             nullptr, nullptr, 640, 480, 1930, 25, &flags[0], &flags[1], &flags[2]);
    }

    // Hands the client a chosen time, so a test can step whole seconds ahead without waiting for
    // them.
    void PollAt(double now) { link_->Poll(&now); }

    // The test's name and the process id keep tests, and runs going on side by side, from meeting
    // in one segment.
    std::string segment_ = "QoxClientTest_" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                           std::to_string(::getpid());
    // Members are initialised in the order of their declaration: mapping_ is built from library_,
    // and link_ from preferences_, so these must not change places. mapping_ is worked out once
    // and does not follow a later change of library_.
    fs::path library_ = dir_.path() / "Library";
    fs::path mapping_ = library_ / "Mirovane" / "Mapping.xml";
    std::shared_ptr<QoxPreferencesAdapter> preferences_ = std::make_shared<QoxPreferencesAdapter>();
    std::unique_ptr<QoxIntegrationJyrService> link_ =
        std::make_unique<QoxIntegrationJyrService>(FakeQoxIntegration::Entry, preferences_);
};

TEST_F(QoxIntegrationServiceTest, VideoMappingModeLoadsTheMappingOnceUntilTheFileChanges)
{
    FakeQoxIntegration::Reset({.zones = {FakeQoxIntegration::Zone(3, L"Left wall", 320, 240),
                                         FakeQoxIntegration::Zone(5, L"Right wall", 160, 120)},
                               .canvas = {1024, 768, 0, 0, 0, {0, 0}}});
    ASSERT_TRUE(ZelTest::WriteFileBytes(mapping_, "<Mapping/>"));
    KindRecorder recorder;
    // Added before Start, because the load within Start already sends the first notices.
    link_->GetZoneNotifier().AddObserver(&recorder);

    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(link_->GetMode(), 1);
    EXPECT_TRUE(link_->HasMapping());
    EXPECT_TRUE(link_->HasZoneSource());
    EXPECT_TRUE(link_->IsOutputReady());
    EXPECT_EQ(link_->GetLinkState(), QoxIntegrationService::kLinkFile);
    EXPECT_EQ(FakeQoxIntegration::Seen().lastMappingPath, mapping_.string());
    // The start-up window's position, not the default canvas size.
    const auto loads = FakeQoxIntegration::CallsNamed("CreateQoxMapping");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].arguments, (std::vector<int64_t>{1930, 25}));
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{2, 1}));
    ASSERT_EQ(link_->GetRenderZones().size(), 2u);
    EXPECT_EQ(link_->GetRenderZones()[1].zoneId, 5u);
    EXPECT_EQ(std::wstring(link_->GetRenderZones()[1].name), L"Right wall");
    EXPECT_EQ(link_->GetCanvasInfo().width, 1024);
    EXPECT_EQ(link_->GetCanvasInfo().height, 768);

    // The same time stamp: nothing is reloaded and nobody is told.
    EXPECT_TRUE(link_->LoadMapping());
    EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 1);
    EXPECT_EQ(recorder.kinds.size(), 2u);

    // The stamp is moved by hand because a quick rewrite could end up with the same time on a
    // coarse file system clock. The content stays as it was, so the stamp alone causes the reload.
    fs::last_write_time(mapping_, fs::last_write_time(mapping_) + std::chrono::seconds(5));
    EXPECT_TRUE(link_->LoadMapping());
    EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 2);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{2, 1, 2, 1}));

    // Leaving video-mapping mode lets go of the mapping and its zones.
    link_->SetMode(0);
    EXPECT_FALSE(link_->HasMapping());
    EXPECT_FALSE(link_->HasZoneSource());
    EXPECT_FALSE(link_->IsOutputReady());
    EXPECT_TRUE(link_->GetRenderZones().empty());
    link_->GetZoneNotifier().RemoveObserver(&recorder);
}

// A library root named with an accent and one named with a byte outside
// UTF-8: the library gets the mapping file's path as the file system holds
// it, the path that opens that file.
TEST_F(QoxIntegrationServiceTest, TheMappingOfALibraryRootOfAnyNameIsHandedOverByteForByte)
{
    // The first name holds a valid two-byte UTF-8 sequence. In the second, 0xE8 announces a
    // three-byte sequence but is followed by a plain q, so a strict conversion to wide characters
    // and back would lose it. The q also ends the hex escape, as it is no hex digit.
    for (const std::string name : {"biblioth\xC3\xA8que", "biblioth\xE8que"}) {
        SCOPED_TRACE(testing::PrintToString(name));
        library_ = dir_.path() / name;
        fs::create_directories(library_ / "Mirovane");
        // The content carries the folder's name, so reading it back through the path the library
        // got shows that the path opens this very file and not the other round's.
        ASSERT_TRUE(ZelTest::WriteFileBytes(library_ / "Mirovane" / "Mapping.xml", "<Mapping/> " + name));
        SetDisplayOutputMode(1);
        FakeQoxIntegration::Reset();
        link_ = std::make_unique<QoxIntegrationJyrService>(FakeQoxIntegration::Entry, preferences_);
        ASSERT_EQ(Start(), 0);
        EXPECT_TRUE(link_->HasMapping());
        EXPECT_EQ(FakeQoxIntegration::Seen().lastMappingPath, (library_ / "Mirovane" / "Mapping.xml").string());
        EXPECT_EQ(ZelTest::ReadFileBytes(FakeQoxIntegration::Seen().lastMappingPath), "<Mapping/> " + name);
        // The client lets go of its library objects before the next round resets the fake.
        link_.reset();
    }
}

TEST_F(QoxIntegrationServiceTest, AMappingTheLibraryRefusesIsLoggedAndSendsNothing)
{
    // A refused mapping does not fail the start: Create still answers 0, and the client comes up
    // without a mapping.
    FakeQoxIntegration::Reset({.mappingResult = -5});
    KindRecorder recorder;
    link_->GetZoneNotifier().AddObserver(&recorder);

    ASSERT_EQ(Start(), 0);

    EXPECT_FALSE(link_->HasMapping());
    EXPECT_FALSE(link_->IsOutputReady());
    EXPECT_TRUE(recorder.kinds.empty());
    EXPECT_NE(LogText().find("QoxIntegrationService:: Failed to load Qox Mapping file: " + mapping_.string()),
              std::string::npos);
    link_->GetZoneNotifier().RemoveObserver(&recorder);
}

TEST_F(QoxIntegrationServiceTest, ZonesOrACanvasTheMappingCannotGiveAreLoggedAndTheMappingKept)
{
    // A zone count that the zone copy then refuses, and no canvas.
    FakeQoxIntegration::Reset({.zones = {FakeQoxIntegration::Zone(3, L"Wall", 10, 10)}, .canvasResult = -1});
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(link_->HasMapping());
    EXPECT_EQ(CountOf(LogText(), "QoxIntegrationService:: Failed to get canvas info from Qox Mapping file: " +
                                     mapping_.string()),
              1);
    // No size rather than the 1 x 1 of a client that loaded nothing yet.
    EXPECT_EQ(link_->GetCanvasInfo().width, 0);
    EXPECT_EQ(link_->GetCanvasInfo().height, 0);
}

TEST_F(QoxIntegrationServiceTest, TheLibrarysStartResultDecidesCreatesAnswer)
{
    struct Case {
        FakeQoxIntegration::Behaviour behaviour;
        int16_t expected;
        bool fatalLine;
    };
    // Results -201 and -200 reach the caller unchanged and without the fatal line. Another
    // failure, here -7, becomes -2, and so does a start that reports success but hands over no
    // service.
    const std::vector<Case> cases = {
        {{.result = -201}, -201, false},
        {{.result = -200}, -200, false},
        {{.result = -7}, -2, true},
        {{.giveService = false}, -2, true},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FakeQoxIntegration::Reset(c.behaviour);
        // The log grows over the whole loop, so only the text added since this point is searched.
        // Without that, the fourth case would count two fatal lines, its own and that of the -7
        // case before it.
        const size_t logged = LogText().size();
        EXPECT_EQ(Start(), c.expected);
        EXPECT_EQ(link_->HasService(), c.expected == 0);
        EXPECT_EQ(CountOf(LogText().substr(logged),
                          "QoxIntegrationService:: FATAL ERROR: Failed to initalize Qox Integration service!"),
                  c.fatalLine ? 1 : 0);
        // Destroy also runs after the failed starts and must leave no library object alive in
        // either case.
        link_->Destroy();
        EXPECT_EQ(FakeQoxIntegration::Seen().liveObjects, 0);
    }
}

// Mode 2 is the mode until the preferences say otherwise: no shared-memory
// client, polls do nothing, the zones come from the file and a blackout
// reaches nobody.
TEST_F(QoxIntegrationServiceTest, OutsideVideoMappingModeOnlyTheFileGivesZones)
{
    SetDisplayOutputMode(2);
    FakeQoxIntegration::Reset({.zones = {FakeQoxIntegration::Zone(7, L"Floor", 64, 32)}});
    CountingObserver links;
    link_->GetLinkNotifier().AddObserver(&links);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(link_->GetMode(), 2);
    EXPECT_EQ(link_->GetSharedMemoryClient(), nullptr);
    // In this mode Start loads no mapping, so the test has to ask for it.
    EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 0);

    ASSERT_TRUE(link_->LoadMapping());
    ASSERT_EQ(link_->GetRenderZones().size(), 1u);
    EXPECT_EQ(link_->GetRenderZones()[0].zoneId, 7u);
    // Taken after the load, so that the comparison below covers the poll alone.
    const int notices = links.count;
    const double now = 100.0;
    link_->Poll(&now);
    EXPECT_EQ(links.count, notices);
    EXPECT_EQ(link_->GetSharedMemoryClient(), nullptr);
    // The client holds a zone by now, yet reports no zone source: having zones is not enough
    // outside video-mapping mode.
    EXPECT_FALSE(link_->HasZoneSource());
    EXPECT_FALSE(link_->IsOutputReady());

    link_->Blackout(true);
    EXPECT_TRUE(FakeQoxIntegration::CallsNamed("Blackout").empty());
    link_->GetLinkNotifier().RemoveObserver(&links);
}

TEST_F(QoxIntegrationServiceTest, InVideoMappingModeTheClientFollowsTheSegmentOfThePreferences)
{
    ASSERT_EQ(Start(), 0);
    ASSERT_NE(link_->GetSharedMemoryClient(), nullptr);
    // Without an editor the zones stay the file's and the blackout goes to
    // the library.
    EXPECT_EQ(link_->GetLinkState(), QoxIntegrationService::kLinkFile);
    link_->Blackout(true);
    link_->Blackout(false);
    const auto blackouts = FakeQoxIntegration::CallsNamed("Blackout");
    ASSERT_EQ(blackouts.size(), 2u);
    EXPECT_EQ(blackouts[0].arguments, (std::vector<int64_t>{1}));
    EXPECT_EQ(blackouts[1].arguments, (std::vector<int64_t>{0}));
    link_->SetMode(0);
    EXPECT_EQ(link_->GetSharedMemoryClient(), nullptr);
}

TEST_F(QoxIntegrationServiceTest, CreateEngineSetsTheOptionsTheLibraryExpects)
{
    // The fake must report a full-screen window, or InitEngine answers -9 and no engine is made.
    FakeQoxIntegration::Reset({.fullscreenWindows = true});
    QOXINTEGRATION_INTEGRATION_OPTIONS options{};
    // Without a service nothing reaches the library.
    EXPECT_EQ(link_->CreateEngine(options), nullptr);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(link_->AreThereAnyFullscreenWindowsEnabled());

    options.showCursor = 1;
    // This value and the sample count differ on purpose from the 0 and 8 expected at the library,
    // so options passed through unchanged would fail the test.
    options.enableDebugTools = 0xff;
    options.sampleCount = 3;
    std::unique_ptr<QoxIntegrationServiceEngine> engine = link_->CreateEngine(options);
    ASSERT_NE(engine, nullptr);
    const auto inits = FakeQoxIntegration::CallsNamed("InitEngine");
    ASSERT_EQ(inits.size(), 1u);
    // The caller's first byte, then 0 and 8.
    EXPECT_EQ(inits[0].arguments, (std::vector<int64_t>{1, 0, 8}));
    EXPECT_EQ(FakeQoxIntegration::Seen().lastOptions.reserved[0], 0);

    // The engine holds the service and the mapping past the client's own
    // references, and lets the library close the engine when it goes.
    link_->SetMode(0);
    link_->Destroy();
    EXPECT_GT(FakeQoxIntegration::Seen().liveObjects, 0);
    EXPECT_TRUE(FakeQoxIntegration::CallsNamed("UninitEngine").empty());
    engine.reset();
    EXPECT_EQ(FakeQoxIntegration::CallsNamed("UninitEngine").size(), 1u);
}

TEST_F(QoxIntegrationServiceTest, AnEngineTheLibraryRefusesIsLoggedAndNotMade)
{
    ASSERT_EQ(Start(), 0);
    QOXINTEGRATION_INTEGRATION_OPTIONS options{};
    // No full-screen window in the mapping: the library answers -9.
    EXPECT_EQ(link_->CreateEngine(options), nullptr);
    EXPECT_EQ(CountOf(LogText(), "IntGrService: FAILED to init engine"), 1);
}

TEST_F(QoxIntegrationServiceTest, TheEngineLaunchesOnTheHostContextAndDescribesTheCanvas)
{
    // The second row fails twice: the library's launch result -6 must come out as -1, and the
    // canvas query fails as well. Each failure has its own log line, so one row can check both.
    struct Case {
        int32_t launchResult;
        int32_t canvasResult;
        int32_t expectedLaunch;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{-6, -1, -1}}) {
        SCOPED_TRACE(c.launchResult);
        FakeQoxIntegration::Reset({.canvas = {96, 48, 0, 0, 0, {0, 0}},
                                   .canvasResult = c.canvasResult,
                                   .fullscreenWindows = true,
                                   .launchResult = c.launchResult});
        const size_t logged = LogText().size();
        ASSERT_EQ(Start(), 0);
        QOXINTEGRATION_INTEGRATION_OPTIONS options{};
        std::unique_ptr<QoxIntegrationServiceEngine> engine = link_->CreateEngine(options);
        ASSERT_NE(engine, nullptr);

        // Each byte of the context value is different, so a cut or reordered value would show; cut
        // to 32 bits it would arrive as 0x55667788.
        EXPECT_EQ(engine->LaunchEngine(0x1122334455667788u), c.expectedLaunch);
        const auto launches = FakeQoxIntegration::CallsNamed("LaunchEngine");
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].arguments, (std::vector<int64_t>{0x1122334455667788}));
        EXPECT_EQ(CountOf(LogText().substr(logged),
                          "QoxIntegrationServiceEngine: LaunchEngine: Failed to launch the DLL engine."),
                  c.launchResult < 0 ? 1 : 0);

        // Starts out null, so a failed canvas query can be told by the pointer still being null.
        std::unique_ptr<DisplayProperties> display;
        engine->CreateCanvasDisplay(display, nullptr);
        if (c.canvasResult == 0) {
            const auto* canvas = dynamic_cast<const LinuxDisplayProperties*>(display.get());
            ASSERT_NE(canvas, nullptr);
            EXPECT_EQ(canvas->width, 96);
            EXPECT_EQ(canvas->height, 48);
            EXPECT_FALSE(canvas->fullScreen);
        } else {
            EXPECT_EQ(display, nullptr);
            EXPECT_EQ(CountOf(LogText().substr(logged), "QoxIntegrationServiceEngine: Failed to get CanvasInfo"), 1);
        }
        engine.reset();
        link_->Destroy();
    }
}

// While the editor runs its zones and canvas stand in for the file's and a
// blackout goes to it; when it goes, whether it left or died holding the
// segment's mutex, the client reloads the file that the editor saved
// meanwhile and tells its link observers once.
TEST_F(QoxIntegrationServiceTest, TheRunningEditorStandsInForTheFileUntilItGoes)
{
    System::Install(std::make_shared<LinuxSystem>());
    struct Case {
        const char* name;
        bool killed;
    };
    for (const Case& c : {Case{"leaves", false}, Case{"killed holding the mutex", true}}) {
        SCOPED_TRACE(c.name);
        FakeQoxIntegration::Reset({.zones = {FakeQoxIntegration::Zone(9, L"File zone", 100, 100)}});
        ASSERT_TRUE(ZelTest::WriteFileBytes(mapping_, "<Mapping/>"));
        // The editor must be running before Start, which is expected to find it. Its two zones
        // against the file's single zone 9 tell which source the client is serving.
        auto editor = ZelTest::StartPublishingEditor(segment_, 2, 640, 480, 1920, 1080);
        ASSERT_NE(editor, nullptr);
        CountingObserver links;
        KindRecorder zones;
        link_->GetLinkNotifier().AddObserver(&links);
        link_->GetZoneNotifier().AddObserver(&zones);

        ASSERT_EQ(Start(), 0);
        // The client finds the editor as it comes up.
        EXPECT_EQ(link_->GetLinkState(), QoxIntegrationService::kLinkEditor);
        EXPECT_TRUE(link_->HasZoneSource());
        // Being linked to the editor is not enough for output: the client becomes ready only with
        // the first poll.
        EXPECT_FALSE(link_->IsOutputReady());
        PollAt(1.0);
        EXPECT_TRUE(link_->IsOutputReady());
        ASSERT_EQ(link_->GetRenderZones().size(), 2u);
        EXPECT_EQ(std::wstring(link_->GetRenderZones()[1].name), L"Zone 2");
        EXPECT_EQ(link_->GetCanvasInfo().width, 1920);
        // The file's notices, then the editor's first update in its order.
        EXPECT_EQ(zones.kinds, (std::vector<int32_t>{2, 1, 2, 4, 1}));
        // A canvas notice brings the editor's full-screen flag.
        EXPECT_FALSE(link_->IsEditorFullscreen());
        // The answer is awaited before the poll, so the editor has already posted when the client
        // looks.
        ASSERT_EQ(editor->Send("post 2"), "ok");
        PollAt(1.5);
        EXPECT_EQ(zones.kinds.back(), 2);
        EXPECT_TRUE(link_->IsEditorFullscreen());

        link_->Blackout(true);
        EXPECT_EQ(editor->Send("mailbox"), "mailbox 1 1 1");
        EXPECT_TRUE(FakeQoxIntegration::CallsNamed("Blackout").empty());

        // The editor saves the mapping before it goes.
        fs::last_write_time(mapping_, fs::last_write_time(mapping_) + std::chrono::seconds(5));
        if (c.killed) {
            // The editor confirms that it holds the mutex before it is killed, so it surely dies
            // as the owner.
            ASSERT_EQ(editor->Send("hold"), "ok held");
            editor->Kill();
        } else {
            ASSERT_EQ(editor->Send("leave"), "ok");
        }
        const int linkNotices = links.count;
        // Cleared so that the checks below see only what comes after the editor has gone: nothing
        // from the polls, then one 2, 1 pair from the reload.
        zones.kinds.clear();
        // The link notice may come with any of these polls, but the three together must bring
        // exactly one.
        for (double now : {2.0, 3.0, 4.0}) {
            PollAt(now);
        }
        EXPECT_EQ(link_->GetLinkState(), QoxIntegrationService::kLinkFile);
        EXPECT_EQ(links.count, linkNotices + 1);
        // The file waits for the engine to stop: the main frame loads it then.
        EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 1);
        EXPECT_TRUE(link_->IsMappingReloadPending());
        EXPECT_TRUE(zones.kinds.empty());
        // The second call must find nothing pending and do nothing: the load count goes from 1 to
        // 2 and stays there.
        link_->ReloadMappingAfterEditor();
        link_->ReloadMappingAfterEditor();
        EXPECT_FALSE(link_->IsMappingReloadPending());
        EXPECT_EQ(FakeQoxIntegration::Seen().mappingLoads, 2);
        EXPECT_EQ(zones.kinds, (std::vector<int32_t>{2, 1}));
        ASSERT_EQ(link_->GetRenderZones().size(), 1u);
        EXPECT_EQ(link_->GetRenderZones()[0].zoneId, 9u);
        // This counts over the whole log, so the order of the cases matters. If the killed editor
        // came first, its line would still be there when the other case expects none.
        EXPECT_EQ(CountOf(LogText(), "Server was not closed properly -> disconnect from memory"), c.killed ? 1 : 0);

        link_->GetZoneNotifier().RemoveObserver(&zones);
        link_->GetLinkNotifier().RemoveObserver(&links);
        link_->Destroy();
        editor.reset();
        // A shared-memory object outlives the processes that used it until it is removed by name.
        // Both cases use the same name, so one left behind by the first could be met by the
        // second. Removing a name that no longer exists just returns false.
        boost::interprocess::shared_memory_object::remove(segment_.c_str());
    }
    System::Release();
}

} // namespace
