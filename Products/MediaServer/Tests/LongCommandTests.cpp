/*
 * Runs the media library's long commands on their worker threads, against a library in a temporary
 * folder, and checks the result text, the files on disk and the notifications. A test starts a
 * command, polls until it has finished and then reads its result. An import holds back its slot
 * notifications until the test calls OnFinished, while a move notifies from the worker thread. The
 * thread executer has to be installed before a command starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "MediaLibraryFixture.h"
#include "Model/MediaLibraryFileFolder.h"
#include "System/SysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "UIBase/Commands/LongCommand.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// Notes the thread of every notification.
class ThreadRecorder final : public Observer {
public:
    // Filled on the notifying thread without a lock, so read it only after the command has
    // finished.
    std::vector<std::thread::id> threads;

protected:
    void Update(Observable*, ObservableData*) override { threads.push_back(std::this_thread::get_id()); }
};

class LongCommandTest : public MediaLibraryTest {
protected:
    // wxWidgets is initialised once and stays up for the whole suite, around the executers that
    // SetUp and TearDown install and release.
    static void SetUpTestSuite() { toolkit_ = std::make_unique<wxInitializer>(); }
    static void TearDownTestSuite() { toolkit_.reset(); }

    void SetUp() override
    {
        MediaLibraryTest::SetUp();
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
        fs::create_directories(outside_);
    }
    void TearDown() override
    {
        SysThreadExecuter::Release();
        MediaLibraryTest::TearDown();
    }

    // Starts the command and waits for its thread to finish.
    static std::wstring RunToEnd(LongCommand& command)
    {
        // EXPECT is used because GoogleTest's ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(command.Start());
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return command.IsFinished(); }));
        return command.GetResult();
    }

    static inline std::unique_ptr<wxInitializer> toolkit_;
};

TEST_F(LongCommandTest, AnImportNotifiesItsSlotsOnlyWhenFinishedAndTellsOfFilesNotLoaded)
{
    Load();
    MediaLibraryFolder* folder = Library().GetFolder(6);
    FolderEventRecorder recorder;
    folder->AddObserver(&recorder);
    // The second path is a folder and cannot be loaded as a file. It costs the import its full
    // success but takes no slot, so b.png lands in slot 2 and not 3.
    const std::vector<std::wstring> paths = {Touch(outside_ / "a.png").wstring(), outside_.wstring(),
                                             Touch(outside_ / "b.png").wstring()};
    ImportFilesCommand command(paths, 6, 1, false);
    EXPECT_EQ(std::wstring(command.GetName()), L"ImportFilesCommand");
    EXPECT_EQ(RunToEnd(command), L"SOMEFILESCOULDNOTBELOADED");

    EXPECT_EQ(FileName(*folder, 1), L"001_a.png");
    EXPECT_EQ(FileName(*folder, 2), L"002_b.png");
    // The files are already in their slots here, but observers and listing do not know of them
    // until OnFinished runs.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(Library().GetListing().find("001_a.png"), std::string::npos);

    command.OnFinished();
    EXPECT_EQ(recorder.events, (std::vector<FolderEventRecorder::Event>{{1, 1}, {1, 2}}));
    EXPECT_NE(Library().GetListing().find("001_a.png"), std::string::npos);
    // The recorder is a local object, so it must be taken off before it goes out of scope.
    folder->RemoveObserver(&recorder);
}

TEST_F(LongCommandTest, TheOneFileImportReplacesTheSlotUnderItsOwnNames)
{
    // The old file has to exist before Load, so that the library knows slot 5 as taken when the
    // import replaces it.
    Touch(root_ / "002_Two" / "005_old.png", "old");
    Load();
    ImportFilesCommand command(Touch(outside_ / "new.png", "new").wstring(), 2, 5, L"HubImport", "HubImport");
    EXPECT_EQ(std::wstring(command.GetName()), L"HubImport");
    EXPECT_EQ(RunToEnd(command), L"SUCCEED");
    EXPECT_FALSE(fs::exists(root_ / "002_Two" / "005_old.png"));
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "002_Two" / "005_new.png"), "new");
    EXPECT_EQ(command.GetChangedSlots(), std::vector<int32_t>{5});
}

TEST_F(LongCommandTest, CommandsOnFoldersThatTakeNoFilesFail)
{
    Load();
    const std::wstring file = Touch(outside_ / "a.png").wstring();
    struct Case {
        const char* what;
        std::unique_ptr<LongCommand> command;
    };
    // Filled with push_back because an initialiser list would have to copy the unique_ptr members.
    std::vector<Case> cases;
    cases.push_back({"import into generators", std::make_unique<ImportFilesCommand>(std::vector{file}, 240, 1, false)});
    cases.push_back({"import into no folder", std::make_unique<ImportFilesCommand>(std::vector{file}, 300, 1, false)});
    cases.push_back({"move in cameras", std::make_unique<MoveFileCommand>(254, 1, 2)});
    cases.push_back({"move in no folder", std::make_unique<MoveFileCommand>(-1, 1, 2)});
    // Folders 240 and 254 exist but take no files, while 300 and -1 name no folder. The commands
    // still start and finish normally; only the result text tells of the failure.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunToEnd(*c.command), L"FAILED");
    }
    EXPECT_EQ(Library().GetFolder(240)->GetFile(1), nullptr);
}

TEST_F(LongCommandTest, AMoveRunsOnItsOwnThreadAndReportsAFailedMove)
{
    Touch(root_ / "004_Four" / "001_a.png", "a");
    Load();
    MediaLibraryFolder* folder = Library().GetFolder(4);
    ThreadRecorder threads;
    folder->AddObserver(&threads);

    // Slot 9 is empty, so there is nothing to move, and the file in slot 1, the target, must stay
    // untouched.
    MoveFileCommand empty(4, 9, 1);
    EXPECT_EQ(std::wstring(empty.GetName()), L"MoveFileCommand");
    EXPECT_EQ(RunToEnd(empty), L"FILECOULDNOTBEMOVED");
    EXPECT_TRUE(fs::exists(root_ / "004_Four" / "001_a.png"));

    MoveFileCommand move(4, 1, 7);
    EXPECT_EQ(RunToEnd(move), L"SUCCEED");
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "004_Four" / "007_a.png"), "a");
    // With no notifications the loop below would pass without checking anything.
    ASSERT_FALSE(threads.threads.empty());
    for (const std::thread::id id : threads.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
    folder->RemoveObserver(&threads);
}

TEST_F(LongCommandTest, ARootChangeAndARefreshLeaveTheirResultEmpty)
{
    Load();
    const fs::path other = dir_.path() / "other";
    Touch(other / "010_Ten" / "001_a.png");
    // The command takes no path: it picks up the root from the preferences, so they must be
    // changed before it starts.
    SetRoot(other.wstring());
    SetRootFolderCommand change;
    EXPECT_EQ(std::wstring(change.GetName()), L"SetRootFolderCommand");
    EXPECT_EQ(RunToEnd(change), L"");
    EXPECT_EQ(Library().GetRoot().GetPath(), other.wstring());
    EXPECT_EQ(FileName(*Library().GetFolder(10), 1), L"001_a.png");

    // Added after the library has read the new root, so the file shows up only through the
    // refresh.
    Touch(other / "010_Ten" / "002_b.png");
    RefreshLibraryCommand refresh;
    EXPECT_EQ(std::wstring(refresh.GetName()), L"RefreshLibraryCommand");
    EXPECT_EQ(RunToEnd(refresh), L"");
    EXPECT_EQ(FileName(*Library().GetFolder(10), 2), L"002_b.png");
}

} // namespace
