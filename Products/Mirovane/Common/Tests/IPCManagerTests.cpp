#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/interprocess/managed_shared_memory.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "Application/InterProcess/IPCManager.h"
#include "Application/InterProcess/QoxIPCData.h"
#include "SystemAdapters/Linux/LinuxSystem.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/StandInEditor.h"
#include "ZelTest/TextSearch.h"

using QOX_IPC_DATA::RenderZoneInfo;
using Notice = IPCManager::IPCManagerNotifier;

namespace {

// The notices of one manager, in order.
class NoticeRecorder : public T_CallbackObserver<NoticeRecorder> {
public:
    explicit NoticeRecorder(IPCManager& manager)
    {
        // Registration happens on construction, so notices sent before the recorder exists are not
        // in its list.
        RegisterCallback(&manager.GetNotifier(), &NoticeRecorder::OnNotice);
    }

    // Handing out the list also empties it, so each call covers only the notices since the call
    // before. A call whose result is dropped therefore works as a reset.
    std::vector<int32_t> Take() { return std::exchange(kinds_, {}); }

private:
    void OnNotice(Observable*, ObservableData* data)
    {
        // The cast is unchecked, so this recorder fits only a notifier whose data is Notice::Data.
        kinds_.push_back(static_cast<Notice::Data*>(data)->GetKind());
    }

    std::vector<int32_t> kinds_;
};

// "state key=value ..." of the stand-in, by key.
std::map<std::string, std::string> Fields(const std::string& line)
{
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        // Words without an equals sign, such as the leading "state", are skipped. The split is at
        // the first sign: "update=0,3" would give the key "update" and the value "0,3". A key that
        // comes twice keeps its last value.
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            fields[word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    return fields;
}

bool SegmentNameExists(const std::string& name)
{
    // Without O_CREAT the question cannot create what it asks for, and any failure to open counts
    // as absent. Only the name is tested: a mapping made earlier goes on existing after the name
    // is removed.
    const int file = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (file >= 0) {
        ::close(file);
    }
    return file >= 0;
}

// Turns the character array into a string, so that names compare by content and not by address. It
// reads up to the terminator, so it needs a record whose name has one.
std::wstring NameOf(const RenderZoneInfo& zone) { return zone.name; }

class IPCManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        System::Install(std::make_shared<LinuxSystem>());
        // Test name and process id together keep tests, and runs going on at the same time, out of
        // each other's segments.
        segment_ = "ZelTest_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                   std::to_string(::getpid());
        boost::interprocess::shared_memory_object::remove(segment_.c_str());
    }
    void TearDown() override
    {
        // An editor that was killed cannot remove its segment's name itself, so it is removed here
        // however the test ended. A name that is already gone does no harm.
        boost::interprocess::shared_memory_object::remove(segment_.c_str());
        System::Release();
    }

    // A stand-in that has published two 640 x 480 zones on a 1920 x 1080 canvas.
    std::unique_ptr<ZelTest::StandInEditor> StartEditor()
    {
        auto editor = std::make_unique<ZelTest::StandInEditor>();
        // The checks here are EXPECT because ASSERT needs a function that returns void. A failed
        // start is recorded and the test goes on.
        EXPECT_TRUE(editor->Started());
        // The reply goes on after "ok ", so only its beginning is compared: rfind with position 0
        // can match at the start and nowhere else.
        EXPECT_EQ(editor->Send("create " + segment_).rfind("ok ", 0), 0u);
        EXPECT_EQ(editor->Send("zones 2 640 480"), "ok");
        EXPECT_EQ(editor->Send("canvas 1920 1080 0"), "ok");
        EXPECT_EQ(editor->Send("publish"), "ok");
        return editor;
    }

    // A client past its first, forced update (taken at 1.0), with its recorder.
    struct Client {
        explicit Client(const std::string& segment)
            : manager(segment)
            , notices(manager)
        {
        }
        // Declared before the recorder, so it is built first and destroyed last. The recorder thus
        // never outlives the notifier it registered with.
        IPCManager manager;
        NoticeRecorder notices;
    };
    std::unique_ptr<Client> ConnectedClient()
    {
        auto client = std::make_unique<Client>(segment_);
        EXPECT_TRUE(client->manager.Enable(true));
        // This makes 1.0 the last processed poll time. A later poll has to lie more than 30 ms
        // beyond it to count.
        PollAt(client->manager, 1.0);
        // Drops the notices of the forced first update, so that a test sees only those it causes.
        client->notices.Take();
        return client;
    }

    // Polls at now, which the test moves on by more than the 30 ms between
    // processed polls unless it says otherwise.
    void PollAt(IPCManager& manager, double now) { manager.Poll(&now); }

    ZelTest::CapturedLog log_;
    std::string segment_;
};

TEST_F(IPCManagerTest, WithoutEditorEveryPollFailsSilently)
{
    IPCManager manager(segment_);
    // False means that no editor was found, not that the manager is switched off: the polls that
    // follow still look for one.
    EXPECT_FALSE(manager.Enable(true));
    for (double now : {1.0, 2.0, 3.0}) {
        PollAt(manager, now);
        EXPECT_FALSE(manager.IsConnected());
    }
    // The search is for "IPC" because the connection message starts with it. An absent editor is
    // an ordinary state, and a line for each attempt would fill the log.
    EXPECT_EQ(log_.Text().find("IPC"), std::string::npos);
}

TEST_F(IPCManagerTest, RegistersWithTheEditorInItsOwnSegment)
{
    const auto editor = StartEditor();
    struct stat segment {};
    // Linux shows a POSIX shared memory object as a file below /dev/shm, so its permissions can be
    // read with stat.
    ASSERT_EQ(::stat(("/dev/shm/" + segment_).c_str(), &segment), 0);
    // The mask drops the file type bits. With 0644 only the owner may write, which the manager
    // insists on: it refuses a segment that the group or others can write, as a later test shows.
    EXPECT_EQ(segment.st_mode & 0777, 0644u);

    IPCManager manager(segment_);
    // Set before there is a link, the mode has to be kept and passed on at registration. It comes
    // back below as clientFullscreen=1.
    manager.SetEngineMode(1);
    ASSERT_TRUE(manager.Enable(true));
    EXPECT_TRUE(manager.IsConnected());
    EXPECT_TRUE(manager.IsFirstUpdatePending());

    const auto state = Fields(editor->Send("state"));
    EXPECT_EQ(state.at("clientConnected"), "1");
    EXPECT_EQ(state.at("clientPid"), std::to_string(::getpid()));
    EXPECT_EQ(state.at("clientFullscreen"), "1");
    // Registration itself leaves a message for the editor; an empty mailbox would read "mailbox
    // 0".
    EXPECT_EQ(editor->Send("mailbox"), "mailbox 1 0 0");
    // The canvas is taken at registration, the zones right after it.
    EXPECT_EQ(manager.GetCanvas().width, 1920);
    EXPECT_EQ(manager.GetCanvas().height, 1080);
    ASSERT_EQ(manager.GetZones().size(), 2u);
    EXPECT_EQ(NameOf(manager.GetZones()[1]), L"Zone 2");
    EXPECT_EQ(manager.GetZones()[1].zoneId, 2u);

    const std::string text = log_.Text();
    EXPECT_NE(text.find("**Connection to Shared Mem, server connected : 1"), std::string::npos);
    EXPECT_NE(text.find("IPC: Connected to Mirovane!"), std::string::npos);

    // A full-screen state changed while linked reaches the editor at once.
    manager.SetEngineMode(0);
    EXPECT_EQ(Fields(editor->Send("state")).at("clientFullscreen"), "0");
    manager.SetEngineMode(1);
    EXPECT_EQ(Fields(editor->Send("state")).at("clientFullscreen"), "1");
}

TEST_F(IPCManagerTest, LeavingClearsTheRegistration)
{
    const auto editor = StartEditor();
    IPCManager manager(segment_);
    ASSERT_TRUE(manager.Enable(true));
    // Enable answers true for leaving as well, so its result does not tell whether there is a
    // link. IsConnected does.
    ASSERT_TRUE(manager.Enable(false));
    EXPECT_FALSE(manager.IsConnected());
    const auto state = Fields(editor->Send("state"));
    EXPECT_EQ(state.at("clientConnected"), "0");
    EXPECT_EQ(state.at("clientPid"), "0");
    // The editor's pending update went with the client.
    EXPECT_EQ(state.at("update").substr(0, 2), "0,");
    // Disabled: the heartbeat no longer looks for the editor.
    PollAt(manager, 1.0);
    EXPECT_FALSE(manager.IsConnected());
}

TEST_F(IPCManagerTest, FirstUpdateIsForcedEvenWithAnEmptyMailbox)
{
    const auto editor = StartEditor();
    {
        // A client before this one took the editor's update.
        IPCManager earlier(segment_);
        // No poll is made here. Connecting and going out of scope at the end of the block are
        // enough to leave the segment without a waiting update.
        ASSERT_TRUE(earlier.Enable(true));
    }
    // The part of the update field before the comma is 1 while a posted update waits and 0 once
    // there is none.
    ASSERT_EQ(Fields(editor->Send("state")).at("update").substr(0, 2), "0,");

    IPCManager manager(segment_);
    NoticeRecorder notices(manager);
    ASSERT_TRUE(manager.Enable(true));
    PollAt(manager, 1.0);
    // The forced update sends all three kinds in this fixed order, although the editor had nothing
    // waiting.
    EXPECT_EQ(notices.Take(), (std::vector<int32_t>{Notice::kCanvas, Notice::kNewMapping, Notice::kZones}));
    EXPECT_FALSE(manager.IsFirstUpdatePending());
    EXPECT_DOUBLE_EQ(manager.GetLastPollTime(), 1.0);
    // Nothing posted since: nothing more.
    PollAt(manager, 2.0);
    EXPECT_TRUE(notices.Take().empty());
}

TEST_F(IPCManagerTest, EachUpdateKindGivesItsNotices)
{
    const auto editor = StartEditor();
    const auto client = ConnectedClient();
    IPCManager& manager = client->manager;
    NoticeRecorder& notices = client->notices;

    struct Case {
        const char* prepare; // a stand-in command before the post, or null
        const char* post;
        std::vector<int32_t> expected;
    };
    // The cases share one client and run in order, and what a case writes stays in the segment.
    // The checks after the loop rely on the 800 x 600 canvas and the three zones set here.
    const Case cases[] = {
        {nullptr, "post 3 2 Renamed zone", {Notice::kZoneNameChanged}},
        {nullptr, "post 0", {}},
        {"canvas 800 600 1", "post 2", {Notice::kCanvas}},
        // The editor's first queued write ended its fresh state: no new mapping.
        {"zones 3 320 240", "post 1", {Notice::kZones}},
        {nullptr, "post 4", {Notice::kNewMapping}},
    };
    double now = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post);
        if (c.prepare != nullptr) {
            // The segment is changed before the post, so that the poll that takes the update finds
            // the new content complete.
            ASSERT_EQ(editor->Send(c.prepare), "ok");
        }
        ASSERT_EQ(editor->Send(c.post), "ok");
        // Each case moves the clock by 50 ms, beyond the 30 ms limit: 1.05, 1.10 and so on to 1.25
        // for the fifth.
        PollAt(manager, now += 0.05);
        EXPECT_EQ(notices.Take(), c.expected);
        // The update counts as taken even when it gave no notice, as with "post 0".
        EXPECT_EQ(Fields(editor->Send("state")).at("update").substr(0, 2), "0,");
    }
    ASSERT_EQ(manager.GetZones().size(), 3u);
    EXPECT_EQ(manager.GetZones()[2].values[0], 320);
    EXPECT_EQ(manager.GetCanvas().width, 800);
    EXPECT_EQ(manager.GetCanvas().editorFullscreen, 1);

    // A rename reaches the copy.
    ASSERT_EQ(editor->Send("post 3 3 Third"), "ok");
    PollAt(manager, now += 0.05);
    EXPECT_EQ(NameOf(manager.GetZones()[2]), L"Third");
}

TEST_F(IPCManagerTest, PollsCloserThan30MillisecondsAreIgnored)
{
    const auto editor = StartEditor();
    const auto client = ConnectedClient();
    IPCManager& manager = client->manager;
    NoticeRecorder& notices = client->notices;

    ASSERT_EQ(editor->Send("post 4"), "ok");
    // These are 1, 15 and 29 ms after the processed poll at 1.0.
    for (double early : {1.001, 1.015, 1.029}) {
        PollAt(manager, early);
        EXPECT_TRUE(notices.Take().empty()) << early;
        // An ignored poll must not move the last poll time. If it did, a caller polling every 10
        // ms would push the limit along in front of it and no poll would ever be processed.
        EXPECT_DOUBLE_EQ(manager.GetLastPollTime(), 1.0);
    }
    EXPECT_EQ(Fields(editor->Send("state")).at("update").substr(0, 2), "1,");
    // 31 ms after the last processed poll the waiting update is taken, so the limit delays an
    // update but does not lose it.
    PollAt(manager, 1.031);
    EXPECT_EQ(notices.Take(), std::vector<int32_t>{Notice::kNewMapping});
    EXPECT_DOUBLE_EQ(manager.GetLastPollTime(), 1.031);
}

TEST_F(IPCManagerTest, BlackoutReachesTheEditorsMailbox)
{
    const auto editor = StartEditor();
    IPCManager manager(segment_);
    // Sent without a link, this must leave nothing behind: the mailbox read after Enable shows
    // only the message of the registration.
    manager.SendBlackout(true);
    ASSERT_TRUE(manager.Enable(true));
    // Reading takes the message out, so this also clears the mailbox for the loop below.
    ASSERT_EQ(editor->Send("mailbox"), "mailbox 1 0 0");
    for (bool on : {true, false}) {
        manager.SendBlackout(on);
        EXPECT_EQ(editor->Send("mailbox"), on ? "mailbox 1 1 1" : "mailbox 1 1 0");
        // The second read finds nothing, so one call leaves exactly one message.
        EXPECT_EQ(editor->Send("mailbox"), "mailbox 0");
    }
}

TEST_F(IPCManagerTest, AnEditorThatLeftIsLeft)
{
    const auto editor = StartEditor();
    IPCManager manager(segment_);
    ASSERT_TRUE(manager.Enable(true));
    PollAt(manager, 1.0);
    ASSERT_EQ(editor->Send("leave"), "ok");
    PollAt(manager, 2.0);
    EXPECT_FALSE(manager.IsConnected());
    // Enabled still: the editor's next start is found.
    const auto next = StartEditor();
    // Enable is not called again; the poll itself attaches to the new segment.
    PollAt(manager, 3.0);
    EXPECT_TRUE(manager.IsConnected());
}

TEST_F(IPCManagerTest, AnEditorKilledHoldingTheMutexIsLeftAndANewOneFound)
{
    auto editor = StartEditor();
    const auto client = ConnectedClient();
    IPCManager& manager = client->manager;
    NoticeRecorder& notices = client->notices;
    // The test's own view of the segment, which outlives its name.
    boost::interprocess::managed_shared_memory view(boost::interprocess::open_only, segment_.c_str());
    // The view is opened while the name still exists, because the manager removes it further down.
    // The pointer leads into the view's mapping and is good only as long as the view is.
    const auto* info = view.find<QOX_IPC_DATA::SharedConnectionInfo>(QOX_IPC_DATA::kConnectionInfoName).first;
    ASSERT_NE(info, nullptr);

    // The editor dies while it holds the mutex, so nobody is left to unlock it. The next poll has
    // to get past that lock without waiting for its owner.
    ASSERT_EQ(editor->Send("hold"), "ok held");
    editor->Kill();
    // Discards the messages so far, so that the count below covers this one poll.
    log_.TakeNew();
    PollAt(manager, 2.0);
    EXPECT_EQ(ZelTest::CountOccurrences(log_.TakeNew(), "Server was not closed properly -> disconnect from memory"),
              1);
    EXPECT_FALSE(SegmentNameExists(segment_));
    EXPECT_EQ(info->serverPresent, 0);
    EXPECT_EQ(info->canvasPublished, 0);
    EXPECT_EQ(info->serverPid, 0);
    // Leaving takes two polls: this one clears the record and removes the name, and the link ends
    // with the next.
    EXPECT_TRUE(manager.IsConnected());
    PollAt(manager, 3.0);
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_TRUE(notices.Take().empty());

    editor = StartEditor();
    PollAt(manager, 4.0);
    ASSERT_TRUE(manager.IsConnected());
    PollAt(manager, 5.0);
    // A new link starts with its own forced update, so the notices are those of a first
    // connection.
    EXPECT_EQ(notices.Take(), (std::vector<int32_t>{Notice::kCanvas, Notice::kNewMapping, Notice::kZones}));
}

TEST_F(IPCManagerTest, AClientOfADeadEditorLeavesTheNextEditorsSegmentAlone)
{
    auto editor = StartEditor();
    IPCManager manager(segment_);
    ASSERT_TRUE(manager.Enable(true));
    PollAt(manager, 1.0);
    editor->Kill();
    // The next editor starts before the client's next poll.
    editor = StartEditor();
    // The client still has the dead editor's segment mapped, while the name already belongs to the
    // new one. Removing the segment by name alone would take it from the living editor.
    PollAt(manager, 2.0);
    EXPECT_NE(log_.Text().find("Server was not closed properly"), std::string::npos);
    EXPECT_TRUE(SegmentNameExists(segment_));
    PollAt(manager, 3.0);
    EXPECT_FALSE(manager.IsConnected());
    // The poll at 2.0 noticed the dead editor, the one at 3.0 left it, and this one attaches to
    // its successor.
    PollAt(manager, 4.0);
    EXPECT_TRUE(manager.IsConnected());
    EXPECT_EQ(Fields(editor->Send("state")).at("clientConnected"), "1");
}

TEST_F(IPCManagerTest, WrongZoneRecordsAreCopiedSafely)
{
    struct Case {
        const char* command;
        // A range, because how many records can be read before the end of the segment depends on
        // its layout. Equal bounds ask for an exact count.
        std::size_t fewestZones;
        std::size_t mostZones;
        bool filledNames;
    };
    const Case cases[] = {
        // Far beyond the segment: only what the segment holds is read.
        {"hostile-count 100000000", 3, QOX_IPC_DATA::kMaxZones, false},
        // The first zone outside the segment.
        {"hostile-start 1099511627776", 0, 0, false},
        // Each name ends at its last character.
        {"hostile-names", 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Editor and manager are new for each case, so the damage done by one command does not
        // reach the next.
        const auto editor = StartEditor();
        IPCManager manager(segment_);
        ASSERT_TRUE(manager.Enable(true));
        PollAt(manager, 1.0);
        ASSERT_EQ(editor->Send(c.command), "ok");
        PollAt(manager, 2.0);
        // Wrong records cost the zones they describe, but not the link.
        EXPECT_TRUE(manager.IsConnected());
        EXPECT_GE(manager.GetZones().size(), c.fewestZones);
        EXPECT_LE(manager.GetZones().size(), c.mostZones);
        for (const RenderZoneInfo& zone : manager.GetZones()) {
            const std::wstring name = NameOf(zone);
            EXPECT_LT(name.size(), RenderZoneInfo::kNameLength);
            if (c.filledNames) {
                // The array is full of characters, so the copy gives up its last place to the
                // terminator and keeps kNameLength - 1 of them.
                EXPECT_EQ(name, std::wstring(RenderZoneInfo::kNameLength - 1, L'A'));
            }
        }
    }
}

TEST_F(IPCManagerTest, ZeroAndNegativeSizesArriveAsTheyStand)
{
    const auto editor = StartEditor();
    // The order counts: "zones 0 0 0" clears the two zones of StartEditor, the next two commands
    // add one each, and the publish comes last.
    for (const char* command : {"zones 0 0 0", "zone 7 0 0 0 0 0 0 Empty", "zone 8 -5 -6 -1 -1 -7 -8 Negative",
                                "canvas 0 -1 0", "publish"}) {
        ASSERT_EQ(editor->Send(command), "ok");
    }
    IPCManager manager(segment_);
    ASSERT_TRUE(manager.Enable(true));
    PollAt(manager, 1.0);
    ASSERT_EQ(manager.GetZones().size(), 2u);
    EXPECT_EQ(manager.GetZones()[0].values[0], 0);
    // The last two numbers of the zone command, -7 and -8, arrive at indexes 6 and 7 of values,
    // not at 4 and 5.
    EXPECT_EQ(manager.GetZones()[1].values[6], -7);
    EXPECT_EQ(manager.GetZones()[1].values[7], -8);
    EXPECT_EQ(NameOf(manager.GetZones()[1]), L"Negative");
    EXPECT_EQ(manager.GetCanvas().height, -1);
}

TEST_F(IPCManagerTest, SegmentsOthersCouldWriteOrNotYetBuiltAreNotAttached)
{
    struct Case {
        const char* what;
        // Changes the stand-in's segment, or (without a stand-in) makes the file.
        bool withEditor;
        // An ASSERT inside one of these functions leaves only that function: the failure is
        // recorded and the case goes on.
        void (*change)(int file);
        // A refusal because of owner or permissions is logged. A segment that is not built yet is
        // passed over silently, since a later poll may find it ready.
        bool logged;
        bool needsSuperuser;
    };
    const Case cases[] = {
        {"another user's", true, [](int file) { ASSERT_EQ(::fchown(file, 65534, 65534), 0); }, true, true},
        {"writable by the group", true, [](int file) { ASSERT_EQ(::fchmod(file, 0660), 0); }, true, false},
        {"writable by others", true, [](int file) { ASSERT_EQ(::fchmod(file, 0606), 0); }, true, false},
        {"empty", false, [](int) {}, false, false},
        {"without its header", false, [](int file) { ASSERT_EQ(::ftruncate(file, 524288), 0); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsSuperuser && ::geteuid() != 0) {
            continue; // Only the superuser can give a file away.
        }
        std::unique_ptr<ZelTest::StandInEditor> editor;
        if (c.withEditor) {
            editor = StartEditor();
        }
        // O_CREAT makes the file in the cases without an editor. With one, the existing segment is
        // opened and the 0600 has no effect.
        const int file = ::shm_open(("/" + segment_).c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        c.change(file);
        ::close(file);

        log_.TakeNew();
        IPCManager manager(segment_);
        EXPECT_FALSE(manager.Enable(true));
        for (double now : {1.0, 2.0, 3.0}) {
            PollAt(manager, now);
            EXPECT_FALSE(manager.IsConnected());
        }
        // Enable and three polls meet the same segment four times, yet a refusal is logged once.
        EXPECT_EQ(ZelTest::CountOccurrences(log_.TakeNew(), "not attached"), c.logged ? 1 : 0);
        if (editor) {
            EXPECT_EQ(Fields(editor->Send("state")).at("clientConnected"), "0");
        }
        // Without this, the next case would open the file left here, with its changed owner or
        // permissions.
        boost::interprocess::shared_memory_object::remove(segment_.c_str());
    }
}

} // namespace
