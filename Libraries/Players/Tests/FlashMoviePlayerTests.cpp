/*
 * Runs Flash movies through the player against a test plug-in that writes the calls it receives,
 * and its own questions to the host, into a journal. A test links the plug-in into the search
 * folder, writes a small movie whose text lines set variables or switch the plug-in's behaviour,
 * opens and starts it, draws frames, and reads the journal for calls, order and threads. Opening
 * alone already creates and destroys an instance, so the journal is often cleared before the step
 * under test. Other tests check the helpers for script text, headers, spectrum bands and subtitle
 * layouts without a player.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/MoviePlayers/FlashMovieVariables.h"
#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"
#include "Services/VisualSources/MoviePlayers/FlashScriptText.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMovieLoader.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashThreader.h"
#include "Services/VisualSources/MoviePlayers/NetscapeBrowser.h"
#include "Services/VisualSources/MoviePlayers/SwfHeader.h"
#include "Services/VisualSources/VisualSizer.h"
#include "System/FileKinds.h"
#include "Services/Tempo/TempoService.h"
#include "Services/Tempo/TempoSource.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/FakeSysTime.h"
#include "ZelTest/FlashTestMovies.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using MozillaHost::LinuxFlashMoviePlayer;
using ZelTest::SwfSpec;

// The build passes this path in as a macro. The fixture's link points to it, and the journal
// helpers take this same path rather than the link's.
const std::string kPlugin = ZEL_FLASH_TEST_PLUGIN;

// A fixed size for one visual kind.
class FixedSizer final : public VisualSizer {
public:
    FixedSizer(int32_t width, int32_t height)
        : width_(width)
        , height_(height)
    {
    }
    // Overwrites both values whatever the movie states, so the sizes expected in the tests do not
    // depend on the movie's own rectangle.
    void AdjustSize(int32_t& width, int32_t& height) override
    {
        width = width_;
        height = height_;
    }

private:
    int32_t width_;
    int32_t height_;
};

// Flash players over the test plug-in, which the plug-in thread finds at
// "res:libflashplayer.so" (a link to the test tree's plug-in).
class FlashPlayerTest : public PlayersTest::SourceServicesTest {
protected:
    // Both aliases lead into the test's temporary folder, so the search finds no plug-in until
    // InstallPlugin puts one there. The folders are made first, since InstallPlugin and the tests
    // write straight into them.
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        for (const char* folder : {"plugins", "res"}) {
            fs::create_directories(dir_.path() / folder);
        }
        Path::SetAlias(L"plugins", (dir_.path() / "plugins").wstring() + L"/");
        Path::SetAlias(L"res", (dir_.path() / "res").wstring() + L"/");
        // The service receives a bare pointer to a member of the fixture here, while the snapshot
        // sizer below is handed over with its ownership.
        service_->SetSizer(VisualSource::kFlashMovie, &flashSizer_);
        service_->SetSnapshotSizer(std::make_unique<FixedSizer>(26, 20));
        // The journal is found by the library's path and not by test, so lines left by an earlier
        // test are dropped before this one begins.
        ZelTest::ClearFlashPluginJournal(kPlugin);
    }
    void TearDown() override
    {
        // The players work through the services and the plug-in thread, so they must be destroyed
        // before the base class takes the services down.
        players_.clear();
        SourceServicesTest::TearDown();
    }

    // Call it once per folder in a test: create_symlink throws when the link already exists. The
    // folder must be one of those that SetUp made.
    void InstallPlugin(const char* folder = "res")
    {
        fs::create_symlink(kPlugin, dir_.path() / folder / "libflashplayer.so");
    }

    fs::path Movie(const std::string& name, const SwfSpec& spec)
    {
        const fs::path file = File(name);
        EXPECT_TRUE(ZelTest::WriteSwf(file, spec));
        return file;
    }

    // A player of the file made by the service, opened.
    LinuxFlashMoviePlayer* Open(const fs::path& file)
    {
        VisualSource* source = service_->CreateSource(PathOf(file), {}, nullptr);
        auto* player = dynamic_cast<LinuxFlashMoviePlayer*>(source);
        EXPECT_NE(player, nullptr) << file;
        // The fixture keeps the source even when the cast failed. The returned pointer is
        // therefore borrowed and ends when players_ is cleared, in a test or in TearDown.
        players_.emplace_back(source);
        return player;
    }

    // Started, then one frame drawn for the time; the frame's first pixel.
    struct Drawn {
        // Stays -1 when the journal shows no GotoFrame call for the draw, which tells a missing
        // call from a call for frame 0.
        int gotoFrame = -1;
        ZelTest::Bgra pixel{};
        bool newFrame = false;
    };
    // Draws one frame for the given time and waits until the worker has finished, so the journal
    // and the bitmap are complete when it returns. The player must have been started. It clears
    // the journal before the request; callers rely on that and read Journal() afterwards for the
    // calls of this draw alone.
    Drawn DrawAt(LinuxFlashMoviePlayer& player, double seconds)
    {
        std::unique_ptr<VisualSourceFrame> frame(player.AcquireFrame());
        EXPECT_NE(frame, nullptr);
        ZelTest::ClearFlashPluginJournal(kPlugin);
        player.SetRequestedPosition(seconds);
        player.RequestFrame(frame.get());
        player.WaitForWorker();
        Drawn drawn;
        drawn.newFrame = player.HasNewFrame();
        for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(Journal())) {
            if (line.text.rfind("Invoke GotoFrame ", 0) == 0) {
                // The prefix "Invoke GotoFrame " is 17 characters long, so the number starts
                // there. If a draw made several such calls, the last one would remain.
                drawn.gotoFrame = std::stoi(line.text.substr(17));
            }
        }
        // The pixel must be copied before the frame goes back, because the bitmap belongs to the
        // frame and the player may use it again.
        drawn.pixel = PlayersTest::PixelOf(*frame->bitmap, 0, 0);
        player.ReleaseFrame(frame.release());
        return drawn;
    }

    static std::string Journal() { return ZelTest::FlashPluginJournal(kPlugin); }

    FixedSizer flashSizer_{64, 36};
    std::vector<std::unique_ptr<VisualSource>> players_;
};

// Whether the lines occur in the journal in this order, each as the start of a line's text.
testing::AssertionResult JournalInOrder(const std::string& journal, const std::vector<std::string>& starts)
{
    const std::vector<ZelTest::FlashJournalLine> lines = ZelTest::FlashJournalLines(journal);
    size_t at = 0;
    for (const std::string& start : starts) {
        // The position only moves forward, so each start is looked for after the line that matched
        // the one before, and other lines may lie between. For "A", "B" the lines A, x, B pass,
        // while B, A fail: A is found second and nothing is left for B.
        while (at < lines.size() && lines[at].text.rfind(start, 0) != 0) {
            ++at;
        }
        if (at == lines.size()) {
            return testing::AssertionFailure() << "\"" << start << "\" missing or out of order in:\n" << journal;
        }
        ++at;
    }
    return testing::AssertionSuccess();
}

// One build of the test plug-in, whether loading it must leave the library ready, and the calls it
// must have received, in order.
struct LoadCase {
    const char* name;
    std::string path;
    bool ready;
    std::vector<std::string> journal;
};

TEST(FlashPluginLibraryTest, EachPluginVariantLoadsAsItsEntryPointsAllow)
{
    // The plug-in with late entry points answers 1 to the first GetEntryPoints and fills its table
    // only after Initialize, so the loader has to ask a second time. The one without URLNotify
    // goes through both calls successfully and is still not ready, as the player needs that entry.
    const std::vector<LoadCase> cases = {
        {"full", ZEL_FLASH_TEST_PLUGIN, true,
         {"GetEntryPoints size=160 answer=0", "Initialize size=448 version=26", "DisableLocalSecurity"}},
        {"late entry points", ZEL_FLASH_TEST_PLUGIN_LATE_ENTRY_POINTS, true,
         {"GetEntryPoints size=160 answer=1", "Initialize size=448 version=26", "GetEntryPoints size=160 answer=0",
          "DisableLocalSecurity"}},
        {"no urlnotify", ZEL_FLASH_TEST_PLUGIN_NO_URLNOTIFY, false,
         {"GetEntryPoints size=160 answer=0", "Initialize size=448 version=26"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlashPluginLibrary library;
        library.Load(c.path);
        EXPECT_EQ(library.IsReady(), c.ready);
        // Holds for the unready plug-in too: once Initialize has run, the library stays loaded
        // even if it cannot be used.
        EXPECT_NE(library.GetModule(), nullptr);
        // The sizes and the version are the ones the plug-in wrote to its journal above, so both
        // sides of the call are compared with the same numbers.
        EXPECT_EQ(library.Functions().size, 160);
        EXPECT_EQ(library.BrowserFunctions().size, 448);
        EXPECT_EQ(library.BrowserFunctions().version, 26);
        EXPECT_TRUE(JournalInOrder(ZelTest::FlashPluginJournal(c.path), c.journal));
        // The plug-in is never shut down.
        EXPECT_EQ(ZelTest::FlashPluginJournal(c.path).find("Shutdown"), std::string::npos);
    }
}

TEST(FlashPluginLibraryTest, ALibraryWithoutGetEntryPointsIsClosedBeforeItsInitializeRuns)
{
    ZelTest::TempDir dir;
    // The variable set next names this file to the plug-in, whose Initialize would create it. That
    // the file does not exist is the proof that Initialize never ran, as a closed library has no
    // journal to ask.
    const fs::path mark = dir.path() / "initialized";
    ::setenv("FLASH_TEST_PLUGIN_MARK", mark.c_str(), 1);
    FlashPluginLibrary library;
    library.Load(ZEL_FLASH_TEST_PLUGIN_NO_ENTRY_POINTS);
    ::unsetenv("FLASH_TEST_PLUGIN_MARK");
    EXPECT_FALSE(library.IsReady());
    EXPECT_EQ(library.GetModule(), nullptr);
    EXPECT_FALSE(fs::exists(mark));
    // With RTLD_NOLOAD, dlopen loads nothing and returns a handle only if the library is still in
    // the process. Null therefore shows that it was really unloaded and not just forgotten by the
    // object.
    EXPECT_EQ(::dlopen(ZEL_FLASH_TEST_PLUGIN_NO_ENTRY_POINTS, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(FlashPlayerTest, WithoutAPluginEachStartLogsItAndTheNextOneSearchesAgain)
{
    // Something that is no plug-in in the first place does not stop the search.
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "plugins" / "libflashplayer.so", "not a library"));
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {}));
    ASSERT_NE(player, nullptr);
    // Start and IsPlayingMovie are taken together: the test allows Start itself to return true, as
    // long as no movie is then playing.
    EXPECT_FALSE(player->Start(true) && player->IsPlayingMovie());
    player->Stop();
    EXPECT_FALSE(player->Start(true) && player->IsPlayingMovie());
    player->Stop();
    EXPECT_FALSE(FlashPluginLibrary::Get().IsReady());

    // The file that is no library stays in the plugins folder, so the search has to get past it to
    // reach the link in res. The same player then starts, which shows that the two failures before
    // were not remembered.
    InstallPlugin("res");
    ASSERT_TRUE(player->Start(true));
    EXPECT_TRUE(player->IsPlayingMovie());
    EXPECT_TRUE(player->HasInstance());
    player->Stop();
    EXPECT_FALSE(player->HasInstance());
    // The open at creation and the two starts.
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), "Flash player: could not initialize plugin"), 3);
}

TEST_F(FlashPlayerTest, ANewLifeOfTheServicesSearchesForThePluginAgain)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {}));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    EXPECT_TRUE(FlashPluginLibrary::Get().IsReady());

    // The players and the plug-in thread end, and the plug-in goes.
    players_.clear();
    // Removing the singleton ends the plug-in thread. The players were cleared first because their
    // closing calls still have to run on that thread.
    SingletonRegistry::GetInstance()->Remove(LinuxFlashThreader::Instance());
    fs::remove(dir_.path() / "res" / "libflashplayer.so");
    // The shared library object must have gone back to not ready with the thread. If it kept its
    // state, the next open would use the old plug-in although its link is gone.
    EXPECT_FALSE(FlashPluginLibrary::Get().IsReady());
    player = Open(Movie("again.swf", {}));
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->Start(true) && player->IsPlayingMovie());
    EXPECT_NE(log_.Text().find("Flash player: could not initialize plugin"), std::string::npos);
}

TEST_F(FlashPlayerTest, APluginThatAnotherLibraryLinkedAgainStillReachesTheHostAfterThatLibraryIsGone)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* first = Open(Movie("first.swf", {}));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Start(true));
    {
        // dlopen returns the already loaded library for the same file, so this second object
        // initializes a plug-in that is in use and hands it a table of host functions again. At
        // the end of the block the object is destroyed, while the plug-in keeps the table it was
        // given.
        FlashPluginLibrary other;
        other.Load(kPlugin);
        ASSERT_TRUE(other.IsReady());
    }
    // A new instance asks the host for its window through the table the
    // plug-in kept.
    ZelTest::ClearFlashPluginJournal(kPlugin);
    LinuxFlashMoviePlayer* second = Open(Movie("second.swf", {}));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Start(true));
    EXPECT_NE(Journal().find("GetValue 15"), std::string::npos) << Journal();
}

TEST_F(FlashPlayerTest, OpenCreatesTheInstanceStreamsTheFileAndReadsItsFrames)
{
    InstallPlugin();
    // The 50 frames are reported by the plug-in's TotalFrames and the rate of 25 comes from the
    // file's header, which together make the two seconds expected below.
    const fs::path file = Movie("clip.swf", {.frameRate = 25, .lines = {"option totalFrames=50"}});
    LinuxFlashMoviePlayer* player = Open(file);
    ASSERT_NE(player, nullptr);
    const std::string size = std::to_string(fs::file_size(file));
    const std::string page = NetscapeBrowser::GetHostPageURL();
    // The stream carries the address of the host page, while the URLNotify that follows names the
    // file itself. TotalFrames is asked only after the stream has ended, since the plug-in must
    // have the movie by then, and Destroy comes last because opening only measures.
    EXPECT_TRUE(JournalInOrder(
        Journal(),
        {"New application/x-shockwave-flash mode=2 saved=0 allowScriptAccess=always allowNetworking=all LOOP=true "
         "MENU=false width=100% height=100% wmode=direct scale=default",
         "GetValue 15",
         "NewStream application/x-shockwave-flash url=" + page + " end=" + size + " seekable=0 type=1",
         "WriteReady url=" + page, "Write url=" + page + " offset=0 len=" + size,
         "URLNotify url=file://" + file.string() + " reason=0", "DestroyStream url=" + page + " reason=0",
         "Invoke TotalFrames", "Destroy"}));
    EXPECT_EQ(player->GetFrameCount(), 50);
    EXPECT_EQ(player->GetFrameRate(), 25);
    EXPECT_DOUBLE_EQ(player->GetDuration(), 2.0);
    EXPECT_EQ(player->GetWidth(), 64);
    EXPECT_EQ(player->GetHeight(), 36);
    EXPECT_EQ(player->GetKind(), VisualSource::kFlashMovie);
    EXPECT_STREQ(player->GetInfoText(), L"Flash 10");
    EXPECT_STREQ(player->GetTypeName(), L"Netscape Flash Player 11.2");
    // Opening measured the movie and closed the instance again.
    EXPECT_FALSE(player->HasInstance());
}

TEST_F(FlashPlayerTest, EveryCallIntoThePluginRunsOnThePluginThread)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {.lines = {"set statement=hello"}}));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    DrawAt(*player, 0.2);
    // Called from the test's thread, so the call has to be passed on to the plug-in thread and its
    // answer brought back.
    EXPECT_TRUE(player->SetVariable(L"statement", L"again"));
    player->Stop();
    const std::string journal = ZelTest::FlashPluginJournal(kPlugin);
    // The journal here begins with the draw, since DrawAt cleared it, and includes what Stop made
    // the plug-in do. The thread's id is turned into the journal's own notation for the
    // comparison.
    const std::string pluginThread =
        ZelTest::FlashJournalThread(LinuxFlashThreader::Instance()->GetThread()->GetThreadId());
    // Counts the lines compared, because an empty journal would pass the loop without a single
    // check.
    size_t calls = 0;
    for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(journal)) {
        EXPECT_EQ(line.thread, pluginThread) << line.text;
        ++calls;
    }
    EXPECT_GT(calls, 0U);
}

TEST_F(FlashPlayerTest, PlayersOpeningAtOnceAreServedOneAfterTheOther)
{
    InstallPlugin();
    std::vector<fs::path> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(Movie("clip" + std::to_string(i) + ".swf", {.lines = {"set text=t"}}));
    }
    std::vector<std::unique_ptr<VisualSource>> players;
    for (const fs::path& file : files) {
        // Made by the loader directly and kept in a local list, so they are destroyed at the end
        // of the test, before TearDown removes the services.
        players.emplace_back(LinuxFlashMovieLoader().CreateSource(PathOf(file), {}));
    }
    std::vector<std::thread> threads;
    for (auto& player : players) {
        // Each thread refers to its own element of the vector, which stays unchanged until all
        // have been joined.
        threads.emplace_back([&player] { EXPECT_TRUE(player->Start(true)); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // From an instance's creation to the end of its open (the frame count
    // read), no other instance is made.
    std::string opening;
    int opened = 0;
    for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(Journal())) {
        // Lines without this mark are passed over. Of the marked ones, New begins an open and the
        // other kind ends it, so opening holds the instance between the two. The order New a, New
        // b would fail at the second line, because opening is still a.
        const size_t at = line.text.find("instance=");
        if (at == std::string::npos) {
            continue;
        }
        const std::string instance = line.text.substr(at);
        if (line.text.rfind("New ", 0) == 0) {
            EXPECT_EQ(opening, "") << "an instance was made while another opened";
            opening = instance;
        } else {
            EXPECT_EQ(instance, opening);
            opening.clear();
            ++opened;
        }
    }
    // Each player's Init and Start opened it.
    EXPECT_EQ(opened, 12);
    // The stops come after the journal was read, so the calls they cause cannot disturb the
    // pairing above. Six players with two opens each gave the 12.
    for (auto& player : players) {
        player->Stop();
    }
}

TEST_F(FlashPlayerTest, AfterQuitNothingIsCarriedOutAndNobodyWaits)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {}));
    ASSERT_NE(player, nullptr);
    ZelTest::ClearFlashPluginJournal(kPlugin);
    auto messenger = std::make_unique<LinuxFlashThreadMessenger>();
    // Once the quit message has gone out, later messages must come back at once with a false
    // result. A message that was waited for would make this test hang rather than fail.
    LinuxFlashThreadMessenger::Send(messenger.get(), LinuxFlashThreadMessenger::QuitMessage());
    for (int32_t type : {FlashThreadMessage::kOpen, FlashThreadMessage::kStart, FlashThreadMessage::kHasVariable}) {
        FlashThreadMessage message(type, player);
        message.name = L"statement";
        LinuxFlashThreadMessenger::Send(messenger.get(), message);
        EXPECT_FALSE(message.result) << type;
    }
    // Destroyed before the journal is read, so that anything the messenger still carried out while
    // ending would show up in it.
    messenger.reset();
    EXPECT_EQ(Journal(), "");
}

TEST_F(FlashPlayerTest, TheBrowserAnswersThePluginsQuestions)
{
    InstallPlugin();
    ASSERT_NE(Open(Movie("clip.swf", {})), nullptr);
    // The plug-in puts its questions to the host during the open, so neither a start nor a draw is
    // needed here.
    const std::string journal = Journal();
    // Booleans are one byte, the drawing model a 32-bit 1, the scale a
    // double 1.0; the rest is refused or answered without a write.
    struct ValueCase {
        int variable;
        int answer;
        // The first eight bytes of the plug-in's answer buffer in hexadecimal. It was filled with
        // aa beforehand, so an aa marks a byte the host left alone: 01000000aaaaaaaa is a
        // little-endian 32-bit 1 followed by four untouched bytes, and 000000000000f03f is the
        // double 1.0.
        const char* bytes;
    };
    const std::vector<ValueCase> values = {
        {3, 0, "aaaaaaaaaaaaaaaa"},     {4, 0, "00aaaaaaaaaaaaaa"},     {5, 0, "00aaaaaaaaaaaaaa"},
        {6, 0, "00aaaaaaaaaaaaaa"},     {18, 0, "00aaaaaaaaaaaaaa"},    {2000, 0, "00aaaaaaaaaaaaaa"},
        {2002, 0, "00aaaaaaaaaaaaaa"},  {2003, 0, "00aaaaaaaaaaaaaa"},  {2004, 0, "00aaaaaaaaaaaaaa"},
        {4000, 0, "00aaaaaaaaaaaaaa"},  {74656, 0, "00aaaaaaaaaaaaaa"}, {74657, 0, "00aaaaaaaaaaaaaa"},
        {17, 0, "01aaaaaaaaaaaaaa"},    {2001, 0, "01aaaaaaaaaaaaaa"},  {3001, 0, "01aaaaaaaaaaaaaa"},
        {3002, 0, "01aaaaaaaaaaaaaa"},  {1000, 0, "01000000aaaaaaaa"},  {1001, 0, "000000000000f03f"},
        {77777, 1, "aaaaaaaaaaaaaaaa"}, {1, 1, "aaaaaaaaaaaaaaaa"},     {2, 1, "aaaaaaaaaaaaaaaa"},
    };
    for (const ValueCase& c : values) {
        const std::string line = "Value " + std::to_string(c.variable) + " answer=" + std::to_string(c.answer) +
                                 " bytes=" + c.bytes + "\n";
        // The line break at the end of the searched text makes the comparison cover the whole
        // answer and not just its beginning.
        EXPECT_NE(journal.find(line), std::string::npos) << line << journal;
    }
    const std::string page = NetscapeBrowser::GetHostPageURL();
    for (const std::string& line :
         {std::string("Identifiers same=1 other=1 text=movieClip"), std::string("Window same=1 refs=1"),
          "window.location=" + page, std::string("top.location=0"), std::string("window.document=file:///flash.swf"),
          "__flash_getWindowLocation=" + page}) {
        // The space before and the line break after pin both ends of the text, so refs=1 is not
        // found inside refs=10.
        EXPECT_NE(journal.find(" " + line + "\n"), std::string::npos) << line << "\n" << journal;
    }
}

TEST_F(FlashPlayerTest, AWindowObjectReleasedToZeroLeavesThePlayerAndTheNextRequestMakesOne)
{
    InstallPlugin();
    struct Case {
        // With 1 the plug-in gives its window object back and leaves it at that. With 2 it asks
        // the host for the window once more afterwards and must receive a new object.
        int release;
        bool windowAfter;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.release);
        LinuxFlashMoviePlayer* player =
            Open(Movie("clip" + std::to_string(c.release) + ".swf",
                       {.lines = {"option releaseWindow=" + std::to_string(c.release)}}));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->Start(true));
        ASSERT_NE(player->WindowObject(), nullptr);
        // The plug-in acts on the option during the first draw, which is why the window object
        // still exists just before it.
        DrawAt(*player, 0.0);
        EXPECT_EQ(player->WindowObject() != nullptr, c.windowAfter);
        if (c.windowAfter) {
            // A count of 1 shows that the object was newly made and does not continue the one
            // released before.
            EXPECT_NE(Journal().find(" WindowAgain refs=1\n"), std::string::npos) << Journal();
        }
        player->Stop();
        // Stop leaves no window object behind in either case, also when the plug-in had asked for
        // a second one.
        EXPECT_EQ(player->WindowObject(), nullptr);
    }
}

TEST_F(FlashPlayerTest, AScriptRequestIsAnsweredWithThePageThroughAStreamOfItsOwn)
{
    InstallPlugin();
    const std::string page = NetscapeBrowser::GetHostPageURL();
    // The host offers the page's address with one byte more than its visible length, and the
    // journal counts that byte too.
    const std::string length = std::to_string(page.size() + 1);
    struct Case {
        long accepted;
        bool written;
    };
    // The second case accepts exactly page.size() bytes, one fewer than the host has to write. The
    // text is then not cut short but left out altogether, and the stream still ends with reason 0.
    for (const Case& c : {Case{-1, true}, Case{static_cast<long>(page.size()), false}}) {
        SCOPED_TRACE(c.accepted);
        LinuxFlashMoviePlayer* player = Open(Movie("clip" + std::to_string(c.accepted) + ".swf",
                                                   {.lines = {"option scriptRequest=" + std::to_string(c.accepted)}}));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->Start(true));
        DrawAt(*player, 0.0);
        const std::string journal = Journal();
        const std::string url = "javascript:window.location.href";
        // The notify value the plug-in passed in comes back unchanged with the stream and with
        // URLNotify. The answer to GetURLNotify is the last line: the host serves the whole stream
        // inside the plug-in's call and returns only then.
        EXPECT_TRUE(JournalInOrder(journal, {"NewStream text/html url=" + url + " end=0 seekable=1 type=1 notify=0x5eed",
                                             "WriteReady url=" + url, "URLNotify url=" + url + " reason=0 notify=0x5eed",
                                             "DestroyStream url=" + url + " reason=0", "GetURLNotify answer=0"}));
        EXPECT_EQ(journal.find("Write url=" + url + " offset=0 len=" + length + " text=" + page + "\n") !=
                      std::string::npos,
                  c.written)
            << journal;
        player->Stop();
    }
}

TEST_F(FlashPlayerTest, SeeksDrawTheFrameOfTheTimeWithinTheMovie)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {.frameRate = 10, .lines = {"option totalFrames=20"}}));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    struct Case {
        double seconds;
        int frame;
        double drawn;
    };
    // The frame is held within 0 to 19, but the reported time is not: 5.0 draws frame 19 and still
    // reports 5.0, and -1.0 draws frame 0 and reports -1.0. Times in between are reported on the
    // nearest tenth, so 0.56 becomes 0.6 and 1.23 becomes 1.2.
    for (const Case& c : {Case{0.0, 0, 0.0}, Case{0.56, 5, 0.6}, Case{1.23, 12, 1.2}, Case{5.0, 19, 5.0},
                          Case{-1.0, 0, -1.0}}) {
        SCOPED_TRACE(c.seconds);
        const Drawn drawn = DrawAt(*player, c.seconds);
        EXPECT_EQ(drawn.gotoFrame, c.frame);
        // The plug-in paints the frame number into the picture, blue as the number and green as
        // 255 minus it. The pixel thus proves which frame was really drawn, and not just which one
        // was asked for.
        EXPECT_EQ(drawn.pixel.b, c.frame);
        EXPECT_EQ(drawn.pixel.g, 255 - c.frame);
        EXPECT_EQ(drawn.pixel.r, 64);
        EXPECT_TRUE(drawn.newFrame);
        EXPECT_NEAR(player->GetDecodedTime(), c.drawn, 1e-9);
    }
    EXPECT_DOUBLE_EQ(player->GetFrameDuration(), 0.1);
    player->Stop();
}

TEST_F(FlashPlayerTest, TheDrawnBitmapHasTheFrameSizeItsPitchAndItsTopRowFirst)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {}));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    std::unique_ptr<VisualSourceFrame> frame(player->AcquireFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->bitmap->GetWidth(), 64);
    ASSERT_EQ(frame->bitmap->GetHeight(), 36);
    // Rows padded beyond the width's bytes: the plug-in must follow the pitch.
    EXPECT_EQ(frame->bitmap->GetPitch(), 256);
    player->SetRequestedPosition(0.0);
    player->RequestFrame(frame.get());
    player->WaitForWorker();
    // The plug-in paints red 64 into the top row and 192 into the bottom row, so a picture drawn
    // upside down would swap the two. Reading the last pixel of each row also catches rows written
    // at a wrong pitch.
    EXPECT_EQ(PlayersTest::PixelOf(*frame->bitmap, 63, 0).r, 64);
    EXPECT_EQ(PlayersTest::PixelOf(*frame->bitmap, 63, 35).r, 192);
    // The clip rectangle is listed as top, left, bottom, right, which puts the height 36 before
    // the width 64.
    EXPECT_TRUE(JournalInOrder(Journal(), {"SetWindow 64x36 at 0,0 clip 0,0,36,64 type=2", "Draw 0 64x36 rowBytes=256"}));
    player->ReleaseFrame(frame.release());
    player->Stop();
}

TEST_F(FlashPlayerTest, AFailedGotoFrameDrawsNothing)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {.lines = {"option gotoFails=1"}}));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    const Drawn drawn = DrawAt(*player, 0.1);
    EXPECT_EQ(drawn.gotoFrame, 2);
    // The request for the frame was made and failed. The bitmap then counts as not new, keeps its
    // alpha of 0, and the plug-in is not asked to draw.
    EXPECT_FALSE(drawn.newFrame);
    EXPECT_EQ(drawn.pixel.a, 0);
    EXPECT_EQ(Journal().find("Draw "), std::string::npos);
    player->Stop();
}

TEST_F(FlashPlayerTest, HeaderRatesAndFrameCountsTimeTheMovie)
{
    InstallPlugin();
    service_->SetDisplayRefreshRate(60.0F);
    // The display rate of 60 divided by this 4 gives the 15 frames per second expected of the
    // movie that is timed by its variable. The other movies ignore both settings and keep their
    // header's rate.
    service_->SetFlashFrameOption(4);
    struct Case {
        const char* name;
        SwfSpec spec;
        int frames;
        int openRate;
        int playRate;
        double duration;
    };
    // A movie that reports no frames is counted as two, giving 2 / 24 seconds, and a rate of 0 is
    // taken as one frame per second, giving 7 seconds for 7 frames. For the last case 12.5 comes
    // from the variable and not from 10 frames at 12 per second.
    const std::vector<Case> cases = {
        {"compressed", {.compressed = true, .lines = {"option totalFrames=48"}}, 48, 24, 24, 2.0},
        {"compressed, no frames", {.compressed = true, .lines = {"option totalFrames=0"}}, 2, 24, 24, 2.0 / 24},
        {"rate 0", {.frameRate = 0, .lines = {"option totalFrames=7"}}, 7, 1, 1, 7.0},
        // Timed by its variable, drawn at the display rate over the divider.
        {"duration", {.frameRate = 12, .lines = {"set duration=12.5"}}, 10, 12, 15, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxFlashMoviePlayer* player = Open(Movie(std::string(c.name) + ".swf", c.spec));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetFrameCount(), c.frames);
        EXPECT_EQ(player->GetFrameRate(), c.openRate);
        EXPECT_DOUBLE_EQ(player->GetDuration(), c.duration);
        ASSERT_TRUE(player->Start(true));
        EXPECT_EQ(player->GetFrameRate(), c.playRate);
        EXPECT_DOUBLE_EQ(player->GetFrameDuration(), 1.0 / c.playRate);
        const bool timedByVariable = player->HasDurationVariable();
        EXPECT_EQ(timedByVariable, std::string(c.name) == "duration");
        // A movie timed by its variable runs by itself and is asked for frame 0 even at 1.5
        // seconds. The others go to the frame of the time, held to the last one: 48 frames at 24
        // per second give 36, and the movie counted as two frames gives 1.
        EXPECT_EQ(DrawAt(*player, 1.5).gotoFrame, timedByVariable ? 0 : std::min(c.frames - 1, int(1.5 * c.openRate)));
        player->Stop();
    }
}

TEST_F(FlashPlayerTest, AFileStatingTooShortALengthDoesNotOpen)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("short.swf", {.statedLength = 20, .lines = {}}));
    ASSERT_NE(player, nullptr);
    // The message is printed to standard output and not to the log, so it has to be captured
    // around the start.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(player->Start(true) && player->IsPlayingMovie());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: file size is too short\n"), std::string::npos);
    // The length is checked before the plug-in is asked for an instance, so none is made, neither
    // by the open nor by the start.
    EXPECT_EQ(Journal().find("New "), std::string::npos);
    player->Stop();
}

TEST_F(FlashPlayerTest, SubtitleMoviesTakeTheirAlphaFromTheirLuminance)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* plain = Open(Movie("clip.swf", {}));
    // Both files have the same content; the name alone makes the second one a subtitle movie with
    // alpha.
    LinuxFlashMoviePlayer* subtitle = Open(Movie("Subtitle_lower_solid.swf", {}));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_FALSE(plain->HasAlpha());
    EXPECT_TRUE(subtitle->HasAlpha());
    ASSERT_TRUE(subtitle->Start(true));
    const Drawn drawn = DrawAt(*subtitle, 0.2);
    ASSERT_EQ(drawn.gotoFrame, 5);
    // Frame 5 is painted with blue 5, green 250 and red 64, so the alpha must be (10 + 250 + 64) /
    // 4 = 81.
    EXPECT_EQ(drawn.pixel.a, (2 * 5 + 250 + 64) / 4);
    subtitle->Stop();
}

TEST_F(FlashPlayerTest, VariablesRoundTripThroughEitherWayOfCallingTheMovie)
{
    InstallPlugin();
    // Holds markup, both kinds of quotes, an entity that is already written out and a letter
    // beyond ASCII. Escaping too little, or decoding once too often, would change at least one of
    // them on the way back.
    const std::wstring tricky = L"<b>Tom & \"Jerry\"</b> 'x' &amp; \u00e9";
    struct Case {
        const char* name;
        bool zel;
        bool plain;
        // The call expected when a value is set, or null if the movie offers no way at all. With
        // both ways on offer the zel functions are used.
        const char* setCall;
    };
    const std::vector<Case> cases = {
        {"zel functions", true, false, "Invoke CallFunction"},
        {"plain functions", false, true, "Invoke SetVariable"},
        {"both", true, true, "Invoke CallFunction"},
        {"neither", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxFlashMoviePlayer* player = Open(Movie(
            std::string(c.name) + ".swf", {.lines = {"set statement=<hello & bye>", "set text=t",
                                                     std::string("option zelMethods=") + (c.zel ? "1" : "0"),
                                                     std::string("option plainVariables=") + (c.plain ? "1" : "0")}}));
        ASSERT_NE(player, nullptr);
        // One working way is enough for all the questions below. Without one, the player reports
        // failure and leaves the value empty.
        const bool any = c.zel || c.plain;
        EXPECT_EQ(player->HasStatement(), any);
        EXPECT_EQ(player->HasTextVariable(), any);
        ASSERT_TRUE(player->Start(true));
        std::wstring value;
        EXPECT_EQ(player->GetVariable(L"statement", value), any);
        EXPECT_EQ(value, any ? L"<hello & bye>" : L"");
        ZelTest::ClearFlashPluginJournal(kPlugin);
        EXPECT_EQ(player->SetVariable(L"title", tricky), any);
        EXPECT_EQ(player->GetVariable(L"title", value), any);
        EXPECT_EQ(value, any ? tricky : L"");
        EXPECT_EQ(player->HasVariable(L"title"), any);
        EXPECT_FALSE(player->HasVariable(L"missing"));
        if (c.setCall != nullptr) {
            EXPECT_TRUE(JournalInOrder(Journal(), {c.setCall}));
        }
        // The zel functions receive their arguments inside an XML text, so this is the way where
        // escaping shows. The value's own &amp; has to go out as &amp;amp; to come back unchanged,
        // and the last letter travels as the UTF-8 bytes C3 A9.
        if (c.zel) {
            // Names and values are text inside the call, never markup.
            EXPECT_NE(Journal().find("<string>title</string><string>&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; "
                                     "&apos;x&apos; &amp;amp; \xc3\xa9</string>"),
                      std::string::npos)
                << Journal();
        }
        player->Stop();
    }
}

TEST(FlashScriptTextTest, CallsCarryNamesAndValuesAsTextAndAnswersAreDecoded)
{
    // A name that contains the closing tag must not end its element early and add a second
    // argument, so its angle brackets go out as entities.
    EXPECT_EQ(FlashScriptText::GetVariableCall("a</string><string>b"),
              "<invoke name=\"zelGetVariable\" returntype=\"xml\"><arguments><string>a&lt;/string&gt;&lt;string&gt;b"
              "</string></arguments></invoke>");
    struct Case {
        const char* answer;
        const char* value;
    };
    // A missing end tag does not matter, entities that are unknown or stand for character 0 stay
    // as written, and an answer without the string element is returned without decoding. The third
    // value is split in two literals because its A is a hexadecimal digit and would otherwise
    // become part of the \xa9 escape.
    for (const Case& c : {Case{"<string>a &amp; b</string>", "a & b"}, Case{"<string>&lt;&gt;&quot;&apos;", "<>\"'"},
                          Case{"<string>&#233;&#x41;&bogus;&#0;</string>", "\xc3\xa9" "A&bogus;&#0;"},
                          Case{"plain &amp; as is", "plain &amp; as is"}, Case{"<string></string>", ""}}) {
        EXPECT_EQ(FlashScriptText::StringAnswer(c.answer), c.value) << c.answer;
    }
}

TEST(SwfHeaderTest, TheHeaderGivesVersionRectangleRateAndFrameCount)
{
    SwfSpec spec;
    spec.version = 9;
    spec.frameRate = 30;
    spec.frameCount = 300;
    // SWF rectangles are measured in twentieths of a pixel, so this is a movie of 640 by 360.
    spec.width = 12800;
    spec.height = 7200;
    const std::string bytes = ZelTest::SwfBytes(spec);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    SwfHeader header;
    ASSERT_EQ(SwfHeader::Parse(data, bytes.size(), header), SwfHeader::Result::kRead);
    EXPECT_EQ(header.version, 9);
    EXPECT_EQ(header.fileLength, bytes.size());
    EXPECT_EQ(header.xMax, 12800);
    EXPECT_EQ(header.yMax, 7200);
    EXPECT_EQ(header.frameRate, 30);
    EXPECT_EQ(header.frameCount, 300);
    // Cut anywhere inside the rectangle or the two words after it.
    for (size_t size = 0; size < 21; ++size) {
        // The complete header takes 21 bytes: 8 fixed ones, then the rectangle with 5 bits for the
        // field size and four fields of 15 bits, which makes 65 bits or 9 bytes, then two bytes
        // each for rate and count. 12800 needs 14 bits and the sign one more.
        EXPECT_EQ(SwfHeader::Parse(data, size, header), SwfHeader::Result::kInvalid) << size;
    }
    // A negative field: 5 bits of size 3, x-min -1 (111), then zeros.
    const uint8_t negative[] = {'F', 'W', 'S', 8, 30, 0, 0, 0, 0b00011111, 0b10000000, 0, 0, 12, 5, 0};
    ASSERT_EQ(SwfHeader::Parse(negative, sizeof negative, header), SwfHeader::Result::kRead);
    EXPECT_EQ(header.xMin, -1);
    // The rectangle here takes 5 + 4 * 3 = 17 bits and so three bytes. The rate follows as 0, 12,
    // with the whole frames in the second byte, and the count as 5, 0 in little-endian order. The
    // stated length of 30 exceeds the 15 bytes given and does not stop the reading.
    EXPECT_EQ(header.frameRate, 12);
    EXPECT_EQ(header.frameCount, 5);
    // A field size of 0 leaves a rectangle of one byte, so these 13 bytes are just long enough and
    // the first letter is what makes the header invalid.
    const uint8_t other[] = {'G', 'W', 'S', 8, 30, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SwfHeader::Parse(other, sizeof other, header), SwfHeader::Result::kInvalid);
}

TEST_F(FlashPlayerTest, ASnapshotIsTakenAtTheSnapshotSizeAndLeavesTheFlashSize)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player = Open(Movie("clip.swf", {}));
    ASSERT_NE(player, nullptr);
    ZelTest::ClearFlashPluginJournal(kPlugin);
    // Taken from a player that was not started. The argument 0.5 leads to frame 5, drawn at the 26
    // by 20 of the snapshot sizer.
    PixelBuffer* snapshot = player->GetSnapshot(0.5f);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetWidth(), 26);
    EXPECT_EQ(snapshot->GetHeight(), 20);
    EXPECT_TRUE(JournalInOrder(Journal(), {"SetWindow 26x20", "Draw 5 26x20"}));
    // Drawing the snapshot sets the plug-in's window to the small size for a while; the size the
    // player reports for normal playback must not follow it.
    EXPECT_EQ(player->GetWidth(), 64);
    EXPECT_EQ(player->GetHeight(), 36);
    // A second request returns the same buffer, so the snapshot is kept by the player and the
    // caller must not delete it.
    EXPECT_EQ(player->GetSnapshot(0.5f), snapshot);
}

TEST_F(FlashPlayerTest, TheServiceHandsFlashMoviesToTheFlashLoader)
{
    const std::vector<std::unique_ptr<VisualHandler>>& handlers = service_->GetHandlers();
    ASSERT_GE(handlers.size(), 8U);
    // The index pins the loader's place in the service's list, so a handler added before it makes
    // this test fail.
    VisualHandler* loader = handlers[6].get();
    EXPECT_EQ(service_->FindHandler(0x5F465753), loader);
    EXPECT_STREQ(loader->GetHandlerName(), L"Netscape Flash Movie Loader");
    for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
        // Runs through every kind up to kOgg, so the loader must refuse all the others and not
        // merely accept Flash.
        EXPECT_EQ(loader->CanHandle(kind), kind == FileKind::kFlash) << kind;
    }
    int code = 0;
    InstallPlugin();
    std::unique_ptr<VisualSource> source(service_->CreateSource(PathOf(Movie("clip.swf", {})), {}, &code));
    ASSERT_NE(source, nullptr);
    // The service reports the same code that FindHandler resolved to this loader above.
    EXPECT_EQ(code, 0x5F465753);
    EXPECT_TRUE(source->UsesWorkerThread());
    EXPECT_TRUE(source->IsMemoryManaged());
}


// The movie's lines with plain scripting only: each question and each value
// then stands in the journal as "Invoke GetVariable <name>" and
// "Invoke SetVariable <name>=<value>".
SwfSpec PlainVariables(std::vector<std::string> lines)
{
    // The option goes in front of the caller's lines and turns the zel functions off, which leaves
    // the plain way as the one the player can use.
    lines.insert(lines.begin(), "option zelMethods=0");
    return {.lines = std::move(lines)};
}

int Sent(const std::string& journal, const std::string& what)
{
    // Counts by the beginning of what was sent: an empty text counts every value, a name counts
    // the variables beginning with it, and a name with value and line break counts just that
    // value.
    return ZelTest::CountOccurrences(journal, "Invoke SetVariable " + what);
}

int Asked(const std::string& journal, const std::string& name)
{
    // The line break ends the name, so a question for parameter1 is not also found in one for
    // parameter10.
    return ZelTest::CountOccurrences(journal, "Invoke GetVariable " + name + "\n");
}

TEST_F(FlashPlayerTest, EachVariableIsAskedOncePerOpenAndSentOnlyWhenItChanged)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player =
        Open(Movie("vars.swf", PlainVariables({"set position=-", "set moviespeed=-", "set beatcount=-"})));
    ASSERT_NE(player, nullptr);
    // The same player is started twice, because what it learned about the movie's variables and
    // the values it last sent must both be forgotten when the instance closes.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        ZelTest::ClearFlashPluginJournal(kPlugin);
        ASSERT_TRUE(player->Start(true));
        const std::string opened = Journal();
        // Asked once although the open and its update both use it.
        EXPECT_EQ(Asked(opened, "tempo"), 1);
        EXPECT_EQ(Asked(opened, "position"), 1);
        EXPECT_EQ(Sent(opened, "tempo"), 0);
        // Sent again after the second open although unchanged.
        EXPECT_EQ(Sent(opened, "position=0.000\n"), 1);
        EXPECT_EQ(Sent(opened, "moviespeed=100.000\n"), 1);
        EXPECT_EQ(Sent(opened, "beatcount=0\n"), 1);

        // Draws the time already sent at the open, so nothing has changed: no value goes out, and
        // no question is repeated.
        DrawAt(*player, 0.0);
        EXPECT_EQ(Sent(Journal(), ""), 0) << Journal();
        EXPECT_EQ(ZelTest::CountOccurrences(Journal(), "Invoke GetVariable"), 0);
        DrawAt(*player, 0.5);
        EXPECT_EQ(Sent(Journal(), ""), 1) << Journal();
        EXPECT_EQ(Sent(Journal(), "position=0.500\n"), 1);
        DrawAt(*player, 0.0);
        // Values are compared with the one sent last and not with the one from the open, so going
        // back to 0 sends the position again.
        EXPECT_EQ(Sent(Journal(), "position=0.000\n"), 1);
        player->Stop();
    }
}

TEST_F(FlashPlayerTest, ParametersCountUpToTheFirstMissingAndReachTheNextFrame)
{
    InstallPlugin();
    LinuxFlashMoviePlayer* player =
        Open(Movie("parameters.swf", PlainVariables({"set parameter1=-", "set parameter2=-", "set parameter5=-"})));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    // The count ends at the missing parameter3, so parameter5 is not included although the movie
    // has it.
    EXPECT_EQ(player->GetParameterCount(), 2);
    struct Case {
        // Counted from 0, while the movie's names count from 1: index 0 is parameter1. The value
        // goes out as a percentage, 0.25 as 25.000.
        int32_t index;
        float value;
        const char* sent;
    };
    const std::vector<Case> cases = {
        {0, 0.25f, "parameter1=25.000\n"},
        {1, 1.0f, "parameter2=100.000\n"},
        // Counted or not, a parameter the movie has receives its value.
        {4, 0.5f, "parameter5=50.000\n"},
        {2, 0.5f, nullptr},
        {8, 0.75f, nullptr},
        {-1, 0.75f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        player->SetParameter(c.index, c.value);
        // SetParameter only stores the value; the next frame carries it to the movie. An index
        // whose variable is missing, or a negative one, sends nothing.
        DrawAt(*player, 0.0);
        EXPECT_EQ(Sent(Journal(), ""), c.sent != nullptr ? 1 : 0) << Journal();
        if (c.sent != nullptr) {
            EXPECT_EQ(Sent(Journal(), c.sent), 1) << Journal();
        }
    }
    player->Stop();
}

TEST(FlashMovieVariablesTest, SpectrumBandsAverageEqualSharesOfTheSpectrum)
{
    // With 90 bytes and 9 bands each band averages 10 bytes. On this ramp band 0 holds 0 to 9 with
    // a mean of 4.5, and band 8 holds 80 to 89 with a mean of 84.5; dividing by 255 gives the
    // level.
    std::vector<uint8_t> ramp(90);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>(i);
    }
    struct Case {
        std::vector<uint8_t> spectrum;
        int32_t band;
        float level;
    };
    const std::vector<Case> cases = {
        {ramp, 0, 4.5f / 255.0f},
        {ramp, 8, 84.5f / 255.0f},
        // 91 bytes still make bands of 10; the last byte is left out.
        {[&] { auto longer = ramp; longer.push_back(255); return longer; }(), 8, 84.5f / 255.0f},
        {std::vector<uint8_t>(18, 255), 4, 1.0f},
        // Shorter than the band count: no bytes per band.
        {std::vector<uint8_t>(8, 200), 0, 0.0f},
        {{}, 3, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spectrum.size() << " bytes, band " << c.band);
        EXPECT_NEAR(FlashMovieVariables::BandLevel(c.spectrum, c.band, 9), c.level, 1e-6f);
    }
}

TEST_F(FlashPlayerTest, SpectrumTempoAndBeatReachTheMovie)
{
    InstallPlugin();
    std::vector<uint8_t> ramp(90);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>(i);
    }
    // Installed before the start, because the variables are first sent while the movie opens.
    AudioSpectrumSource::Install(std::make_shared<PlayersTest::FixedSpectrum>(ramp));
    LinuxFlashMoviePlayer* player = Open(Movie(
        "spectrum.swf", PlainVariables({"set audiofft1=-", "set audiofft9=-", "set tempo=-", "set beattime=-"})));
    ASSERT_NE(player, nullptr);
    ZelTest::ClearFlashPluginJournal(kPlugin);
    ASSERT_TRUE(player->Start(true));
    const std::string opened = Journal();
    AudioSpectrumSource::Release();
    // Levels go out as percentages with three decimals: 4.5 / 255 is 1.765 percent, and 84.5 / 255
    // in the last band is 33.137 percent.
    EXPECT_EQ(Sent(opened, "audiofft1=1.765\n"), 1) << opened;
    EXPECT_EQ(Sent(opened, "audiofft9=33.137\n"), 1) << opened;
    // Without a tempo service: the default tempo and no beat.
    EXPECT_EQ(Sent(opened, "tempo=120.000\n"), 1) << opened;
    EXPECT_EQ(Sent(opened, "beattime=0\n"), 1) << opened;
    // The analyser gone, the bands fall to 0.
    DrawAt(*player, 0.0);
    EXPECT_EQ(Sent(Journal(), "audiofft1=0.000\n"), 1) << Journal();
    EXPECT_EQ(Sent(Journal(), "audiofft9=0.000\n"), 1) << Journal();
    player->Stop();
}


// Texts on a clock the test sets: the source's start and the times after it.
class FlashTextTest : public FlashPlayerTest {
protected:
    void SetUp() override
    {
        FlashPlayerTest::SetUp();
        // A start away from 0 shows whether times are really counted from the source's start and
        // not from the clock's zero.
        clock_->now = 50000;
        SysTime::Install(clock_);
        // The existing time service was made on the clock used before. It is deleted and asked for
        // again so that the one in use is created after the test's clock was installed.
        delete TimeService::Instance();
        TimeService::Instance();
        InstallPlugin();
    }
    void TearDown() override
    {
        // The players go first, while the test's clock is still in place for whatever they read as
        // they close.
        FlashPlayerTest::TearDown();
        SysTime::Release();
    }

    // Started at the clock's time, with the journal cleared afterwards.
    LinuxFlashMoviePlayer* Started(const std::string& name, const std::vector<std::string>& lines)
    {
        LinuxFlashMoviePlayer* player = Open(Movie(name, PlainVariables(lines)));
        EXPECT_NE(player, nullptr);
        // Returns null after recording the failure, so the calling test has to check the pointer
        // itself before going on.
        if (player == nullptr || !player->Start(true)) {
            ADD_FAILURE() << "not started";
            return nullptr;
        }
        startedAt_ = clock_->now.load();
        ZelTest::ClearFlashPluginJournal(kPlugin);
        return player;
    }
    // Counts from the start and not from the last call: At(800) after At(700) moves the clock on
    // by 100 ms.
    void At(int64_t millisecondsAfterStart) { clock_->now = startedAt_ + millisecondsAfterStart; }

    // The values sent to the variable since the last look, in order.
    std::vector<std::string> SentTo(const std::string& name)
    {
        std::vector<std::string> values = ValuesIn(Journal(), name);
        // Clearing makes the next look begin after this one. It drops the lines of all other
        // variables as well, so a test that needs several from one step reads the journal once and
        // uses ValuesIn.
        ZelTest::ClearFlashPluginJournal(kPlugin);
        return values;
    }
    static std::vector<std::string> ValuesIn(const std::string& journal, const std::string& name)
    {
        std::vector<std::string> values;
        // The equals sign ends the name, so values sent to text_font are not taken for values of
        // text.
        const std::string prefix = "Invoke SetVariable " + name + "=";
        for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(journal)) {
            if (line.text.rfind(prefix, 0) == 0) {
                values.push_back(line.text.substr(prefix.size()));
            }
        }
        return values;
    }
    using Values = std::vector<std::string>;

    std::shared_ptr<ZelTest::FakeSysTime> clock_ = std::make_shared<ZelTest::FakeSysTime>();
    int64_t startedAt_ = 0;
};

// The process's time zone for as long as it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : zone_(std::in_place, "TZ", zone)
    {
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // The variable has to be restored before tzset reads it again. As a plain member it would
        // be restored only after this body had ended, and the process would keep the test's zone;
        // that is why it is an optional.
        zone_.reset();
        ::tzset();
    }

private:
    std::optional<ZelTest::ScopedEnvironment> zone_;
};

TEST_F(FlashTextTest, LiteralsAndClocksGoToTheStatement)
{
    LinuxFlashMoviePlayer* player = Started("text.swf", {"set statement=-"});
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->AcceptsText());
    EXPECT_TRUE(player->SetText(L"var://timer_milli"));
    EXPECT_EQ(SentTo("statement"), Values{"0.000"});
    At(1234);
    EXPECT_TRUE(player->SetText(L"var://timer_milli"));
    EXPECT_EQ(SentTo("statement"), Values{"1.234"});
    {
        // Whole hours and minutes of the elapsed time, whatever the zone's offset.
        ScopedTimeZone zone("ACST-9:30");
        // 3725.9 seconds are 1 hour, 2 minutes and 5.9 seconds, shown as 02:05 without the hour or
        // the fraction. Formatted as a local time in this zone, the half hour of the offset would
        // turn the minutes into 32.
        At(3725 * 1000 + 900);
        EXPECT_TRUE(player->SetText(L"var://timer_ms"));
        EXPECT_EQ(SentTo("statement"), Values{"02:05"});
    }
    EXPECT_TRUE(player->SetText(L"hello"));
    EXPECT_TRUE(player->SetText(L"hello"));
    EXPECT_TRUE(player->SetText(L"var://nothing"));
    EXPECT_EQ(SentTo("statement"), (Values{"hello", "var://nothing"}));
    // These clocks show the time of day, so their form is compared and not their value. The AM or
    // PM is optional since some locales have none.
    const std::vector<std::pair<const wchar_t*, std::regex>> clocks = {
        {L"var://time_hm", std::regex("\\d\\d:\\d\\d")},
        {L"var://time_year_day", std::regex("\\d{4}-\\d{3}")},
        {L"var://time_am_pm", std::regex("\\d\\d:\\d\\d:\\d\\d( [AP]M)?")},
        {L"var://time_date", std::regex(".*\\d\\d:\\d\\d:\\d\\d.*")},
    };
    for (const auto& [text, shape] : clocks) {
        SCOPED_TRACE(WideToUtf8(text));
        EXPECT_TRUE(player->SetText(text));
        const Values sent = SentTo("statement");
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_TRUE(std::regex_match(sent[0], shape)) << sent[0];
    }
    player->Stop();
}

TEST_F(FlashTextTest, TheTempoServicesTempoAndBeatsReachTheMovie)
{
    auto tempo = std::make_shared<TempoService>(false);
    TempoService::Install(tempo);
    // The service ticks once at 60 before the movie starts. The change to 90 follows after the
    // start, so the first step has to send the new tempo.
    tempo->GetSource(TempoService::kManualSlot)->SetTempo(60);
    tempo->Tick();
    LinuxFlashMoviePlayer* player =
        Started("beats.swf", {"set tempo=-", "set beattime=-", "set beatcount=-", "set position=-"});
    ASSERT_NE(player, nullptr);
    tempo->GetSource(TempoService::kManualSlot)->SetTempo(90);
    struct Step {
        int64_t at;
        Values tempo;
        Values beat;
        Values count;
    };
    // At 90 BPM a beat falls two thirds of a second after the last one.
    const std::vector<Step> steps = {
        {700, {"90.000"}, {"1"}, {"1"}},
        // Within the period: the flag falls, the count stays and is not sent again.
        {800, {}, {"0"}, {}},
        {1400, {}, {"1"}, {"2"}},
        {1450, {}, {"0"}, {}},
    };
    // At 90 beats a minute the period is about 667 ms. The steps at 700 and 1400 ms each come
    // after a new beat, while 800 and 1450 still lie within the period of the last one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        At(step.at);
        // The service has to take the new time before the draw, as the draw sends the movie
        // whatever beat the service then reports.
        tempo->Tick();
        DrawAt(*player, static_cast<double>(step.at) / 1000.0);
        const std::string journal = Journal();
        EXPECT_EQ(ValuesIn(journal, "tempo"), step.tempo) << journal;
        EXPECT_EQ(ValuesIn(journal, "beattime"), step.beat);
        EXPECT_EQ(ValuesIn(journal, "beatcount"), step.count);
    }
    player->Stop();
    TempoService::Release();
}

TEST_F(FlashTextTest, TheTextVariableServesWithoutAStatementAndNeitherIgnoresTexts)
{
    LinuxFlashMoviePlayer* text = Started("textonly.swf", {"set text=-"});
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->AcceptsText());
    EXPECT_TRUE(text->SetText(L"shown"));
    EXPECT_EQ(SentTo("text"), Values{"shown"});
    text->Stop();
    LinuxFlashMoviePlayer* none = Started("plain.swf", {});
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->AcceptsText());
    // The player returns true although the movie has neither variable; AcceptsText is what tells
    // the two situations apart.
    EXPECT_TRUE(none->SetText(L"ignored"));
    EXPECT_EQ(ZelTest::CountOccurrences(Journal(), "SetVariable"), 0) << Journal();
    none->Stop();
}

TEST_F(FlashTextTest, ATimedListFollowsTheSourcesTimePlusTheOffset)
{
    const fs::path srt = File("lines.srt");
    ASSERT_TRUE(ZelTest::WriteFileBytes(
        srt, "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n"
             "\r\n3\r\n00:00:06,000 --> 00:00:07,000\r\n!\r\n"));
    LinuxFlashMoviePlayer* player = Started("subs.swf", {"set statement=-"});
    ASSERT_NE(player, nullptr);
    const std::wstring path = srt.wstring();
    struct Step {
        int64_t at;
        int move; // 1 next, -1 previous, 0 none
        const char* shown;
    };
    // The offset moves with the steps and then stays. At 2600 the next entry adds 400 ms to reach
    // 3000, and the previous one sets the time back to 1000, an offset of -1600. The last step
    // then looks at 4100 - 1600 = 2500, the end of Hello, which no longer belongs to it.
    const std::vector<Step> steps = {
        {1500, 0, "Hello"},
        {2600, 0, ""},
        // 400 ms to the next subtitle: the offset moves it here.
        {2600, 1, "World"},
        // Back to the start of the one before.
        {2600, -1, "Hello"},
        {4100, 0, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        At(step.at);
        if (step.move > 0) {
            player->NextEntry();
        } else if (step.move < 0) {
            player->PreviousEntry();
        }
        EXPECT_TRUE(player->SetText(path.c_str()));
        // Between two subtitles an empty text is sent, so the line shown before disappears.
        EXPECT_EQ(SentTo("statement"), Values{step.shown});
    }
    player->Stop();
}

TEST_F(FlashTextTest, AnUntimedListStepsBetweenItsEndsAndADeletedFileIsALiteral)
{
    const fs::path txt = File("lines.txt");
    // The empty second line is no entry of its own, so the list has three.
    ASSERT_TRUE(ZelTest::WriteFileBytes(txt, "first\n\nsecond\nthird\n"));
    LinuxFlashMoviePlayer* player = Started("list.swf", {"set statement=-"});
    ASSERT_NE(player, nullptr);
    const std::wstring path = txt.wstring();
    struct Step {
        // The step to make before the text is set, or null for none. Going past an end is not
        // stored up: after Next was called twice on the way to and at third, a single Previous
        // shows second.
        void (FlashMoviePlayer::*move)();
        const char* shown;
    };
    const std::vector<Step> steps = {
        {nullptr, "first"},
        {&FlashMoviePlayer::NextEntry, "second"},
        {&FlashMoviePlayer::NextEntry, "third"},
        {&FlashMoviePlayer::NextEntry, "third"},
        {&FlashMoviePlayer::PreviousEntry, "second"},
        {&FlashMoviePlayer::PreviousEntry, "first"},
        {&FlashMoviePlayer::PreviousEntry, "first"},
        {&FlashMoviePlayer::NextEntry, "second"},
        {&FlashMoviePlayer::ResetEntry, "first"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].move != nullptr) {
            (player->*steps[i].move)();
        }
        EXPECT_TRUE(player->SetText(path.c_str()));
        // Unlike a literal, an entry is sent again even when it is the same as before, as third
        // and first are at the ends of the list.
        EXPECT_EQ(SentTo("statement"), Values{steps[i].shown});
    }
    fs::remove(txt);
    // Without the file the path is no longer a list, so the path itself becomes the text shown.
    EXPECT_TRUE(player->SetText(path.c_str()));
    EXPECT_EQ(SentTo("statement"), Values{txt.string()});
    player->Stop();
}

TEST_F(FlashTextTest, ASubtitleMovieNameSetsItsLayoutInOrderWhereTheMovieHasIt)
{
    // Of the layout only these, out of order in the file.
    LinuxFlashMoviePlayer* player = Started("Subtitle_lucida_lower_solid_ital_zoom.swf",
                                            {"set zoom_time=-", "set text_font=-", "set buffer_width=-",
                                             "set text_box_width=-", "set background_luminance=-",
                                             "set zoom_start=-", "set statement=-"});
    ASSERT_NE(player, nullptr);
    // Started cleared the journal after the first start, and with it the layout. A second start
    // sends the layout again and leaves it in the journal to be read.
    player->Stop();
    ZelTest::ClearFlashPluginJournal(kPlugin);
    ASSERT_TRUE(player->Start(true));
    const std::string journal = Journal();
    // The order is the player's own: the font comes first here although the movie lists zoom_time
    // before it. The box width of 48 is three quarters of the movie's 64.
    EXPECT_TRUE(JournalInOrder(journal, {"Invoke SetVariable text_font=Lucida Grande",
                                         "Invoke SetVariable text_box_width=48",
                                         "Invoke SetVariable zoom_start=50", "Invoke SetVariable zoom_time=1000",
                                         "Invoke SetVariable background_luminance=128",
                                         "Invoke SetVariable buffer_width=64",
                                         "Invoke SetVariable statement=Subtitle \xE5\xAD\x97\xE5\xB9\x95"}));
    // The movie lacks these, so each is asked for once and no value is sent to it.
    for (const char* absent : {"text_size", "text_italic", "text_box_height", "text_box_position_x",
                               "text_box_position_y", "zoom_end", "buffer_height"}) {
        EXPECT_EQ(Sent(journal, absent), 0) << absent;
        EXPECT_EQ(Asked(journal, absent), 1) << absent;
    }
    player->Stop();
}

TEST(SubtitleMovieLayoutTest, TheNameChoosesFontBoxBackgroundStyleAndZoom)
{
    struct Case {
        const wchar_t* path;
        bool snapshot;
        std::vector<int32_t> numbers; // subtitle, size, italic, box w, h, x, y, zoom start, end, time, luminance
        const wchar_t* font;
    };
    const std::vector<Case> cases = {
        {L"/m/Subtitle_lucida_lower_solid_ital_zoom.swf", false,
         {1, 0, 1, 480, 225, 320, 487, 50, 100, 1000, 128}, L"Lucida Grande"},
        {L"/m/subtitle_lucida_lower_solid_ital_zoom.swf", true, {1, 0, 1, 640, 300, 320, 450, 50, 100, 1000, 128},
         L"Lucida Grande"},
        {L"/m/subtitle_trebuchet_full_trsp_std_static.swf", false, {1, 0, 0, 480, 240, 320, 300, 100, 100, 0, 0},
         L"Trebuchet MS"},
        {L"/m/subtitle_palatino_full_solid_std.swf", true, {1, 0, 0, 640, 360, 320, 300, 100, 100, 0, 128}, L"Palatino"},
        // The last piece carries the file's extension.
        {L"/m/subtitle_palatino_full.swf", false, {1, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0}, L"Palatino"},
        // Unknown pieces change nothing; a font of its own stays as written (lower-cased).
        {L"/m/subtitle_Courier_middle_grey_bold_spin.swf", false, {1, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0}, L"courier"},
        {L"/m/subtitle_.swf", false, {1, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0}, L".swf"},
        {L"/m/clip.swf", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        // The expected boxes follow from the size of 640 by 600 given here: 480 is three quarters
        // of the width and 320 its middle. A subtitle name without zoom keeps 100 to 100 in 0 ms,
        // so the size does not change, and a name that is no subtitle leaves every field at 0.
        const SubtitleMovieLayout l = SubtitleMovieLayout::FromPath(c.path, 640, 600, c.snapshot);
        EXPECT_EQ((std::vector<int32_t>{l.subtitleMovie, l.textSize, l.italic, l.boxWidth, l.boxHeight, l.boxX, l.boxY,
                                        l.zoomStart, l.zoomEnd, l.zoomTime, l.backgroundLuminance}),
                  c.numbers);
        EXPECT_EQ(l.font, c.font);
    }
}


// The journal's hash of a stream's bytes.
std::string StreamHash(const std::string& bytes)
{
    // This is 32-bit FNV-1a and has to match what the plug-in computes. The unsigned product is
    // meant to wrap around, and the cast to uint8_t keeps bytes from 128 up from being
    // sign-extended before the exclusive or.
    uint32_t hash = 2166136261U;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619U;
    }
    char text[16];
    // Eight digits with leading zeros, as the journal writes them; without the padding a small
    // hash would not be found.
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // The pattern repeats every 251 bytes, which does not divide the 1024 of a file block. A
        // block that was lost, doubled or moved therefore changes the bytes at its place and so
        // the hash.
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}

// Movies whose requests are answered by files next to them or by a server of the test.
class FlashStreamTest : public FlashPlayerTest {
protected:
    void SetUp() override
    {
        FlashPlayerTest::SetUp();
        InstallPlugin();
        fs::create_directories(show_ / "images");
    }

    // Started, with its requests made by its first frame.
    LinuxFlashMoviePlayer* Requesting(std::vector<std::string> lines,
                                      const FlashPlayerNetworkManager::Limits& limits = {})
    {
        // The counter gives each movie of a test its own file name, so a loop can open several
        // from the same folder.
        const fs::path file = show_ / ("movie" + std::to_string(++movies_) + ".swf");
        EXPECT_TRUE(ZelTest::WriteSwf(file, {.lines = std::move(lines)}));
        LinuxFlashMoviePlayer* player = Open(file);
        if (player == nullptr || !player->Start(true)) {
            ADD_FAILURE() << "not started";
            return nullptr;
        }
        // The limits must be set before the draw below, as the plug-in makes its requests during
        // the first frame. The draw also clears the journal, so what callers read begins with
        // those requests.
        player->GetNetworkManager().SetLimits(limits);
        DrawAt(*player, 0.0);
        return player;
    }

    // The journal lines of one stream's calls.
    static std::vector<ZelTest::FlashJournalLine> StreamLines(const std::string& journal, const std::string& url)
    {
        std::vector<ZelTest::FlashJournalLine> lines;
        for (const ZelTest::FlashJournalLine& line : ZelTest::FlashJournalLines(journal)) {
            const std::string mark = "url=" + url;
            const size_t at = line.text.find(mark);
            const size_t after = at + mark.size();
            // The address must be followed by a space or the end of the line, so a.png does not
            // also match a longer address that begins with it. When the mark is missing, after
            // holds no usable value, which is why at is tested first.
            if (at != std::string::npos && (after == line.text.size() || line.text[after] == ' ')) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::string PluginThread()
    {
        return ZelTest::FlashJournalThread(LinuxFlashThreader::Instance()->GetThread()->GetThreadId());
    }

    static bool Ended(const std::string& url)
    {
        // DestroyStream is the last call of a stream, so once it appears the stream's other lines
        // are in the journal too. The wait ends with false after 20 seconds.
        return ZelTest::WaitUntil([&] { return Journal().find("DestroyStream url=" + url + " ") != std::string::npos; },
                                  std::chrono::seconds(20), std::chrono::milliseconds(5));
    }

    // Initialized from dir_, which belongs to a base class and therefore exists before this member
    // is made.
    const fs::path show_ = dir_.path() / "show";
    int movies_ = 0;
};

TEST_F(FlashStreamTest, OnlyFilesInsideTheMoviesFolderAreStreamed)
{
    const std::string image = Pattern(2500);
    ASSERT_TRUE(ZelTest::WriteFileBytes(show_ / "images" / "a.png", image));
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "secret.txt", "outside"));
    // Two links inside the movie's folder: this one leads out of it and must be refused, the next
    // leads to a file inside and must be served. Where a link ends decides, and not where it lies.
    fs::create_symlink(dir_.path() / "secret.txt", show_ / "out.txt");
    fs::create_symlink(show_ / "images" / "a.png", show_ / "in.png");
    const std::string secret = (dir_.path() / "secret.txt").string();
    struct Case {
        std::string url;
        int answer;
    };
    // An answer of 0 means the request was taken, 1 that it was refused. A path with .. in it is
    // refused even when it would end inside the folder, as ./images/../in.png does, and so are
    // absolute paths, file addresses, folders and names of excessive length.
    const std::vector<Case> cases = {
        {"images/a.png", 0},
        {"./images/../in.png", 1},
        {"in.png", 0},
        {"missing.png", 1},
        {"../secret.txt", 1},
        {"images/../../secret.txt", 1},
        {secret, 1},
        {"images\\a.png", 1},
        {"file://" + secret, 1},
        {"ftp://127.0.0.1/secret.txt", 1},
        {"out.txt", 1},
        {"images", 1},
        {std::string(3000, 'a'), 1},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        lines.push_back("request " + c.url);
    }
    ASSERT_NE(Requesting(lines), nullptr);
    const std::string journal = Journal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 40));
        EXPECT_EQ(ZelTest::CountOccurrences(journal, "GetURLNotify " + c.url + " answer=" + std::to_string(c.answer) + "\n"), 1)
            << journal;
        if (c.answer != 0) {
            // A refused request must not open a stream, so its address never appears as the url of
            // a stream call.
            EXPECT_EQ(journal.find("url=" + c.url + " "), std::string::npos);
            continue;
        }
        std::vector<std::string> calls;
        // Calls are reduced to their names, but a Write keeps its offset and lengths, so the
        // comparison below fixes the division into blocks: 2500 bytes go out as 1024, 1024 and
        // 452.
        for (const ZelTest::FlashJournalLine& line : StreamLines(journal, c.url)) {
            EXPECT_EQ(line.thread, PluginThread()) << line.text;
            calls.push_back(line.text.substr(0, line.text.find(' ')) + (line.text.rfind("Write ", 0) == 0
                                                                            ? line.text.substr(line.text.find(" offset="))
                                                                            : ""));
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"NewStream", "Write offset=0 len=1024 accepted=1024",
                                                   "Write offset=1024 len=1024 accepted=1024",
                                                   "Write offset=2048 len=452 accepted=452", "URLNotify", "Received",
                                                   "DestroyStream"}));
        EXPECT_NE(journal.find("URLNotify url=" + c.url + " reason=0"), std::string::npos);
        EXPECT_NE(journal.find("Received url=" + c.url + " bytes=2500 hash=" + StreamHash(image)), std::string::npos);
    }
}

TEST_F(FlashStreamTest, APartialAcceptContinuesWhereTheAcceptedBytesEnd)
{
    const std::string image = Pattern(2500);
    ASSERT_TRUE(ZelTest::WriteFileBytes(show_ / "a.png", image));
    // The plug-in takes at most 700 bytes of a write. Each next block starts at the first byte not
    // taken and is again up to 1024 long, so the offsets are 700, 1400 and 2100, and 400 bytes are
    // left for the last.
    ASSERT_NE(Requesting({"option writeLimit=700", "request a.png"}), nullptr);
    const std::string journal = Journal();
    EXPECT_TRUE(JournalInOrder(journal, {"Write url=a.png offset=0 len=1024 accepted=700",
                                         "Write url=a.png offset=700 len=1024 accepted=700",
                                         "Write url=a.png offset=1400 len=1024 accepted=700",
                                         "Write url=a.png offset=2100 len=400 accepted=400",
                                         "URLNotify url=a.png reason=0",
                                         "Received url=a.png bytes=2500 hash=" + StreamHash(image)}));
}

TEST_F(FlashStreamTest, AFileThePluginStopsTakingEndsAsAFailure)
{
    ASSERT_TRUE(ZelTest::WriteFileBytes(show_ / "a.png", Pattern(2500)));
    ASSERT_NE(Requesting({"option writeLimit=-1", "request a.png"}), nullptr);
    const std::string journal = Journal();
    // A write of which nothing is accepted is not tried again, since a file is written within the
    // request and a repeat could go on forever. The stream ends with reason 1 after one attempt.
    EXPECT_EQ(ZelTest::CountOccurrences(journal, "Write url=a.png "), 1) << journal;
    EXPECT_TRUE(JournalInOrder(journal, {"Write url=a.png offset=0 len=1024 accepted=0", "URLNotify url=a.png reason=1",
                                         "Received url=a.png bytes=0 ", "DestroyStream url=a.png reason=1"}));
}

TEST_F(FlashStreamTest, DownloadsArriveWholeOnThePluginThreadWithReasonZero)
{
    // Long enough to need many writes, so that the partly accepting plug-ins have to be served
    // from the right place many times.
    const std::string body = Pattern(40000);
    ZelTest::CannedHttpServer server(ZelTest::Reply(body));
    const std::string url = WideToUtf8(server.Url());
    // Taking all, taking part of each write, and part of a write and then a
    // pause before the rest (the transfer is held and continues).
    const std::vector<std::pair<const char*, const char*>> plugins = {{"0", "1"}, {"700", "1"}, {"700", "2"}};
    for (const auto& [limit, ready] : plugins) {
        SCOPED_TRACE(std::string(limit) + " " + ready);
        ZelTest::ClearFlashPluginJournal(kPlugin);
        LinuxFlashMoviePlayer* player = Requesting(
            {std::string("option writeLimit=") + limit, std::string("option streamReady=") + ready, "request " + url});
        ASSERT_NE(player, nullptr);
        // Unlike the files above, a download goes on after the draw has returned, so the test
        // waits for the stream's end before it reads the journal.
        ASSERT_TRUE(Ended(url)) << Journal();
        const std::string journal = Journal();
        EXPECT_NE(journal.find("GetURLNotify " + url + " answer=0"), std::string::npos);
        EXPECT_TRUE(JournalInOrder(journal, {"NewStream text/html url=" + url, "Write url=" + url + " offset=0 ",
                                             "StreamAsFile url=" + url + " file=(none)",
                                             "URLNotify url=" + url + " reason=0",
                                             "Received url=" + url + " bytes=40000 hash=" + StreamHash(body),
                                             "DestroyStream url=" + url + " reason=0"}));
        // Each write starts where the accepted bytes ended.
        int64_t next = 0;
        for (const ZelTest::FlashJournalLine& line : StreamLines(journal, url)) {
            EXPECT_EQ(line.thread, PluginThread()) << line.text;
            if (line.text.rfind("Write ", 0) == 0) {
                EXPECT_NE(line.text.find(" offset=" + std::to_string(next) + " "), std::string::npos) << line.text;
                // The number stands after the nine characters of "accepted=". With a limit of 700
                // the first write accepts 700, and the next one must then start at offset 700;
                // bytes offered but not accepted do not count.
                next += std::stoll(line.text.substr(line.text.find("accepted=") + 9));
            }
        }
        EXPECT_EQ(next, 40000);
        player->Stop();
    }
}

TEST_F(FlashStreamTest, TransfersEndAtTheirLimitsWithLibcurlsCode)
{
    struct Case {
        const char* name;
        std::string reply;
        bool hold;
        FlashPlayerNetworkManager::Limits limits;
        int reason;
    };
    // The silent server reaches the total time of 300 ms long before the 5 seconds allowed for
    // connecting. The oversized answer of 1 MiB states no length, so the limit of 64 KiB can only
    // be noticed while the bytes arrive.
    const std::vector<Case> cases = {
        // A server that never answers: the operation's time-out (28).
        {"silent", "", true, {.connectTimeoutMilliseconds = 5000, .totalTimeoutMilliseconds = 300, .maxBytes = 1 << 20}, 28},
        // An answer without a length beyond the byte limit: the write error (23).
        {"oversized", ZelTest::Reply(std::string(1 << 20, 'x'), false), false,
         {.connectTimeoutMilliseconds = 5000, .totalTimeoutMilliseconds = 20000, .maxBytes = 64 * 1024}, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTest::CannedHttpServer server(c.reply, c.hold);
        const std::string url = WideToUtf8(server.Url());
        ZelTest::ClearFlashPluginJournal(kPlugin);
        LinuxFlashMoviePlayer* player = Requesting({"request " + url}, c.limits);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(Ended(url)) << Journal();
        const std::string journal = Journal();
        const std::string reason = " reason=" + std::to_string(c.reason);
        // The code goes to the plug-in unchanged in both calls, and a transfer that failed is not
        // offered as a file.
        EXPECT_TRUE(JournalInOrder(journal, {"URLNotify url=" + url + reason, "DestroyStream url=" + url + reason}));
        EXPECT_EQ(journal.find("StreamAsFile url=" + url), std::string::npos);
        player->Stop();
    }
}

TEST_F(FlashStreamTest, ClosingDuringADownloadEndsItsThreadBeforeTheInstanceGoes)
{
    struct Case {
        const char* name;
        std::string reply;
        bool hold;
        const char* ready;
        // Text in the journal that shows how far the transfer has come. The test stops the player
        // only after it appears, so that there is a running transfer to break off.
        const char* runningMark;
    };
    const std::vector<Case> cases = {
        {"waiting for the server", "", true, "1", "GetURLNotify"},
        // The plug-in takes nothing: the transfer waits paused.
        {"plug-in slow to accept", ZelTest::Reply(std::string(4 << 20, 'y')), false, "0", "WriteReady url=http"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTest::CannedHttpServer server(c.reply, c.hold);
        const std::string url = WideToUtf8(server.Url());
        ZelTest::ClearFlashPluginJournal(kPlugin);
        LinuxFlashMoviePlayer* player = Requesting({std::string("option streamReady=") + c.ready, "request " + url});
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return Journal().find(c.runningMark) != std::string::npos; }));
        EXPECT_EQ(player->GetNetworkManager().GetRunningCount(), 1U);
        player->Stop();
        // Stop returns only when the transfer's thread has ended, so no thread can still refer to
        // the instance it destroys.
        EXPECT_EQ(player->GetNetworkManager().GetRunningCount(), 0U);
        const std::string journal = Journal();
        EXPECT_TRUE(JournalInOrder(journal, {"URLNotify url=" + url + " reason=2", "DestroyStream url=" + url + " reason=2",
                                             "Destroy"})) << journal;
        // Even the closing calls of a transfer that was broken off must come from the plug-in
        // thread and not from the thread that downloaded.
        for (const ZelTest::FlashJournalLine& line : StreamLines(journal, url)) {
            EXPECT_EQ(line.thread, PluginThread()) << line.text;
        }
    }
}

} // namespace
