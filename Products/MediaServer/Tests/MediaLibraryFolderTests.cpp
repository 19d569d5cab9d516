/*
 * Runs a file-backed folder of the media library against real files in a temporary directory:
 * importing, removing, moving, placing and renaming. The tests compare what is on disk with what
 * the folder's slots hold and with the events sent to a recorder. Folder() loads the library and
 * attaches the recorder on its first call, so files that should be found at loading must be
 * written before it, and events of the loading itself are not recorded. A slot's number appears as
 * a three-digit prefix of its file name.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Hash/ZelFileHash.h"
#include "Services/VisualSources/VisualSource.h"
#include "MediaLibraryFixture.h"
#include "Model/MediaLibraryFileFolder.h"
#include "ZelTest/FileBytes.h"

namespace {

namespace fs = std::filesystem;
using Event = FolderEventRecorder::Event;

constexpr int32_t kChanged = LibraryFolderEvent::kFileChanged;
constexpr int32_t kRenamed = LibraryFolderEvent::kRenamed;

// Folder 3 of a loaded library, observed by a recorder and by the library.
class MediaLibraryFolderTest : public MediaLibraryTest {
protected:
    void SetUp() override
    {
        MediaLibraryTest::SetUp();
        // The directory has to exist before the library is loaded; its prefix makes it the folder
        // with number 3.
        folderPath_ = root_ / "003_Old";
        fs::create_directories(folderPath_);
        fs::create_directories(outside_);
    }
    void TearDown() override
    {
        // The recorder is taken off while the library still exists, because observed_ points into
        // it and the base class destroys it. The pointer is null in a test that never called
        // Folder().
        if (observed_ != nullptr) {
            observed_->RemoveObserver(&recorder_);
        }
        MediaLibraryTest::TearDown();
    }

    MediaLibraryFileFolder& Folder()
    {
        if (observed_ == nullptr) {
            Load();
            observed_ = dynamic_cast<MediaLibraryFileFolder*>(Library().GetFolder(3));
            EXPECT_NE(observed_, nullptr);
            observed_->AddObserver(&recorder_);
        }
        return *observed_;
    }

    // A file outside the library to import.
    fs::path Outside(const char* name, std::string bytes = {}) { return Touch(outside_ / name, std::move(bytes)); }

    // Keeps the order given, which decides the slot a file gets when several are imported.
    std::vector<std::wstring> Paths(std::initializer_list<fs::path> files)
    {
        std::vector<std::wstring> paths;
        for (const fs::path& file : files) {
            paths.push_back(file.wstring());
        }
        return paths;
    }

    std::vector<Event> Events() const { return recorder_.events; }

    fs::path folderPath_;
    // Belongs to the library; null until Folder() is first called.
    MediaLibraryFileFolder* observed_ = nullptr;
    FolderEventRecorder recorder_;
};

TEST_F(MediaLibraryFolderTest, ImportWithoutReplaceFillsTheNextEmptySlotsAndDropsOldSlotPrefixes)
{
    // Slots 10 and 12 are taken, so an import starting at 10 goes to 11 and then 13.
    Touch(folderPath_ / "010_ten.png");
    Touch(folderPath_ / "012_twelve.png");
    MediaLibraryFileFolder& folder = Folder();
    // Read after loading, so that a different hash later can only come from the import.
    const std::string before = Library().GetListingHash();

    // "003_intro.png" loses its old prefix and becomes "011_intro.png". "1234.png" has no three
    // digits followed by an underscore, so it keeps its whole name behind the new prefix. The
    // third file is not accepted, which leaves a count of 2.
    const int count = folder.ImportFiles(
        Paths({Outside("003_intro.png", "intro"), Outside("1234.png", "1234"), Outside("007_", "seven")}), 10, false);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FileName(folder, 11), L"011_intro.png");
    EXPECT_EQ(FileName(folder, 13), L"013_1234.png");
    EXPECT_EQ(ZelTest::ReadFileBytes(folderPath_ / "011_intro.png"), "intro");
    // "007_" keeps its prefix; its kind is unknown, so the copy was removed again.
    EXPECT_FALSE(fs::exists(folderPath_ / "014_007_"));
    EXPECT_EQ(folder.GetFile(14), nullptr);
    EXPECT_EQ(Events(), (std::vector<Event>{{kChanged, 11}, {kChanged, 13}}));
    // The library rebuilt its listing on each change.
    EXPECT_NE(Library().GetListingHash(), before);
    EXPECT_NE(Library().GetListing().find("\"name\":\"013_1234.png\""), std::string::npos);
    // Outside files stay where they were.
    EXPECT_TRUE(fs::exists(outside_ / "003_intro.png"));
}

TEST_F(MediaLibraryFolderTest, ImportIntoAFullFolderImportsNothing)
{
    MediaLibraryFileFolder& folder = Folder();
    std::vector<std::wstring> many;
    // Fills slots 1 to 255, which is every slot an import can use.
    for (int i = 1; i <= 255; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        name += ".png";
        many.push_back(Outside(name.c_str()).wstring());
    }
    ASSERT_EQ(folder.ImportFiles(many, 1, false), 255);
    // Drops the 255 events of the filling, so the check below sees those of the second import
    // alone.
    recorder_.events.clear();
    EXPECT_EQ(folder.ImportFiles(Paths({Outside("more.png")}), 1, false), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(fs::exists(folderPath_ / "256_more.png"));
}

TEST_F(MediaLibraryFolderTest, ImportWithReplaceRemovesTheOldFileAndCollectsTheChangedSlots)
{
    Touch(folderPath_ / "020_old.png", "old");
    MediaLibraryFileFolder& folder = Folder();
    std::vector<int32_t> changed;
    EXPECT_EQ(folder.ImportFiles(Paths({Outside("new.png", "new")}), 20, true, &changed), 1);
    EXPECT_FALSE(fs::exists(folderPath_ / "020_old.png"));
    EXPECT_EQ(ZelTest::ReadFileBytes(folderPath_ / "020_new.png"), "new");
    // Slot 20 was emptied and filled again, but is listed once.
    EXPECT_EQ(changed, std::vector<int32_t>{20});
    // Only the removal notified; the filled slot is the caller's to notify.
    EXPECT_EQ(Events(), (std::vector<Event>{{kChanged, 20}}));
}

// A user's file is copied, so a later change of it leaves the library's
// file alone; a temporary file becomes the slot's file itself, which stays
// whole once the caller deletes its name. Either way the slot's source
// carries the digest of the bytes it holds.
TEST_F(MediaLibraryFolderTest, AUsersFileIsCopiedAndATemporaryFileBecomesTheSlotsFile)
{
    using From = MediaLibraryFolder::ImportFrom;
    MediaLibraryFileFolder& folder = Folder();
    // A little over 3 MiB, with an ending unlike the rest, so a copy that stops early or loses its
    // last block is noticed.
    const fs::path user = Outside("user.png", std::string(3 << 20, 'u') + "user");
    const fs::path temporary = Outside("temporary.png", std::string(3 << 20, 't') + "temporary");
    EXPECT_EQ(folder.ImportFiles(Paths({user}), 40, true, nullptr, From::kUserFiles), 1);
    EXPECT_EQ(folder.ImportFiles(Paths({temporary}), 41, true, nullptr, From::kTemporaryFiles), 1);
    ASSERT_NE(folder.GetFile(40), nullptr);
    ASSERT_NE(folder.GetFile(41), nullptr);
    // Built again instead of read from disk, so the expected digest does not depend on the files
    // under test.
    const std::string userBytes = std::string(3 << 20, 'u') + "user";
    const std::string temporaryBytes = std::string(3 << 20, 't') + "temporary";
    const auto digest = [](const std::string& bytes) {
        return Zel::ComputeMemoryHash({reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()});
    };
    EXPECT_EQ(folder.GetFile(40)->GetFileDigest(), digest(userBytes));
    EXPECT_EQ(folder.GetFile(41)->GetFileDigest(), digest(temporaryBytes));

    Touch(user, "changed by its user");
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(ZelTest::ReadFileBytes(folderPath_ / "040_user.png") == userBytes);
    struct stat slotFile {};
    struct stat given {};
    ASSERT_EQ(::stat((folderPath_ / "041_temporary.png").c_str(), &slotFile), 0);
    ASSERT_EQ(::stat(temporary.c_str(), &given), 0);
    // The same inode means that the two names lead to one file and no bytes were copied. Removing
    // the temporary name below therefore leaves the slot's file whole.
    EXPECT_EQ(slotFile.st_ino, given.st_ino);
    fs::remove(temporary);
    EXPECT_TRUE(ZelTest::ReadFileBytes(folderPath_ / "041_temporary.png") == temporaryBytes);
}

TEST_F(MediaLibraryFolderTest, AFailedCopyIsLoggedAndLeavesWhatWasThere)
{
    // A directory already holds the name the copy would take.
    fs::create_directories(folderPath_ / "001_clip.png");
    // Shows afterwards whether the directory was emptied or replaced, although the import is
    // allowed to replace.
    Touch(folderPath_ / "001_clip.png" / "inside", "kept");
    MediaLibraryFileFolder& folder = Folder();
    // Fails in two ways: the first file's target name is taken by a directory, and the second file
    // does not exist. Neither counts as imported.
    EXPECT_EQ(folder.ImportFiles(Paths({Outside("clip.png"), dir_.path() / "missing.png"}), 1, true), 0);
    EXPECT_EQ(ZelTest::ReadFileBytes(folderPath_ / "001_clip.png" / "inside"), "kept");
    EXPECT_TRUE(Events().empty());
    const std::string log = LogText();
    EXPECT_NE(log.find("Failed to copy file \"" + (outside_ / "clip.png").string() + "\" to \"" +
                       (folderPath_ / "001_clip.png").string() + "\""),
              std::string::npos)
        << log;
    // No partial file is left behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(folderPath_)) {
        EXPECT_EQ(entry.path().filename(), "001_clip.png");
    }
}

TEST_F(MediaLibraryFolderTest, ImportMakesTheFolderDirectoryWhenItHasNone)
{
    // Loads directly instead of through Folder(), since this test needs folder 9 and no recorder.
    Load();
    MediaLibraryFolder* folder = Library().GetFolder(9);
    ASSERT_FALSE(fs::exists(root_ / "009_Folder"));
    // The missing directory is made under the folder's default name, and the file goes into its
    // first slot.
    EXPECT_EQ(folder->ImportFiles(Paths({Outside("a.png", "a")}), 1, false), 1);
    EXPECT_EQ(ZelTest::ReadFileBytes(root_ / "009_Folder" / "001_a.png"), "a");
}

TEST_F(MediaLibraryFolderTest, RemoveDeletesFileAndThumbnailAndAnEmptySlotSucceedsSilently)
{
    Touch(folderPath_ / "004_a.png");
    Touch(folderPath_ / ".004_thumbnail.png");
    Touch(folderPath_ / "005_b.png");
    MediaLibraryFileFolder& folder = Folder();
    // Nothing is in slot 9: that counts as success, but as no change, so no event follows.
    EXPECT_TRUE(folder.RemoveFile(9));
    EXPECT_TRUE(Events().empty());

    EXPECT_TRUE(folder.RemoveFile(4));
    EXPECT_FALSE(fs::exists(folderPath_ / "004_a.png"));
    EXPECT_FALSE(fs::exists(folderPath_ / ".004_thumbnail.png"));
    EXPECT_EQ(folder.GetFile(4), nullptr);
    EXPECT_EQ(Events(), (std::vector<Event>{{kChanged, 4}}));

    // A file gone behind the library's back cannot be deleted: reported, slot kept.
    fs::remove(folderPath_ / "005_b.png");
    // Kept to show that a failed removal leaves the same source object in the slot, still open,
    // and not a reopened one.
    const VisualSource* kept = folder.GetFile(5);
    EXPECT_FALSE(folder.RemoveFile(5));
    EXPECT_EQ(folder.GetFile(5), kept);
    EXPECT_TRUE(kept->IsOpened());
    EXPECT_NE(LogText().find("Failed to remove file \"" + (folderPath_ / "005_b.png").string() + "\""),
              std::string::npos);
}

TEST_F(MediaLibraryFolderTest, MoveDeletesTheTargetsFileAndFailsFromAnEmptySlot)
{
    Touch(folderPath_ / "001_a.png", "a");
    Touch(folderPath_ / "002_b.png", "b");
    MediaLibraryFileFolder& folder = Folder();

    // The empty source slot is noticed before the target is touched, so the file in slot 2
    // survives.
    EXPECT_FALSE(folder.MoveFile(7, 2));
    EXPECT_TRUE(fs::exists(folderPath_ / "002_b.png"));

    // The file takes the target's prefix: "001_a.png" becomes "002_a.png".
    EXPECT_TRUE(folder.MoveFile(1, 2));
    EXPECT_FALSE(fs::exists(folderPath_ / "001_a.png"));
    EXPECT_EQ(ZelTest::ReadFileBytes(folderPath_ / "002_a.png"), "a");
    EXPECT_FALSE(fs::exists(folderPath_ / "002_b.png"));
    EXPECT_EQ(folder.GetFile(1), nullptr);
    EXPECT_EQ(FileName(folder, 2), L"002_a.png");
    // Slot 2 comes twice: first when its old file is removed, then, after slot 1 has been emptied,
    // when the moved file arrives.
    EXPECT_EQ(Events(), (std::vector<Event>{{kChanged, 2}, {kChanged, 1}, {kChanged, 2}}));

    // A slot moved onto itself keeps its file.
    EXPECT_TRUE(folder.MoveFile(2, 2));
    // A move normally deletes the target's file first, which here would be the very file being
    // moved.
    EXPECT_EQ(ZelTest::ReadFileBytes(folderPath_ / "002_a.png"), "a");
}

TEST_F(MediaLibraryFolderTest, PlaceMovesALibraryFileIntoAFreeSlotOnly)
{
    Touch(root_ / "004_Other" / "009_x.png", "x");
    Touch(folderPath_ / "001_a.png");
    MediaLibraryFileFolder& folder = Folder();
    // Slot 1 is taken, so the call is refused. The next call succeeds with the same file, which
    // shows that the refusal left it in place.
    EXPECT_FALSE(folder.PlaceFile(1, Path((root_ / "004_Other" / "009_x.png").wstring()), true));
    // -1 asks for the first free slot, here 2, and the file's prefix changes from 009_ to 002_.
    EXPECT_TRUE(folder.PlaceFile(-1, Path((root_ / "004_Other" / "009_x.png").wstring()), true));
    EXPECT_EQ(ZelTest::ReadFileBytes(folderPath_ / "002_x.png"), "x");
    EXPECT_EQ(Events(), (std::vector<Event>{{kChanged, 2}}));

    // Only files of the library are placed.
    const fs::path stranger = Outside("stranger.png");
    EXPECT_FALSE(folder.PlaceFile(5, Path(stranger.wstring()), true));
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_NE(LogText().find("Failed to rename file"), std::string::npos);
}

struct RenameCase {
    const wchar_t* newName;
    bool result;
    const char* directory; // after the rename
};

class MediaLibraryRenameTest : public MediaLibraryFolderTest, public testing::WithParamInterface<RenameCase> {};

TEST_P(MediaLibraryRenameTest, RenameFolderKeepsTheNumberReloadsAndNotifies)
{
    const RenameCase& c = GetParam();
    Touch(folderPath_ / "001_a.png");
    MediaLibraryFileFolder& folder = Folder();
    // The number is passed apart from the name, so the folder keeps its place whatever prefix the
    // new name carries.
    EXPECT_EQ(folder.RenameFolder(3, c.newName), c.result);
    EXPECT_TRUE(fs::is_directory(root_ / c.directory));
    EXPECT_EQ(folder.GetName(), Utf8ToWide(c.directory));
    // Reloaded, also after a refused name.
    EXPECT_EQ(FileName(folder, 1), L"001_a.png");
    // The source must carry the path in the renamed directory; an old path would lead to a file
    // that is no longer there.
    EXPECT_EQ(folder.GetFile(1)->GetPath().GetPath(), (root_ / c.directory / "001_a.png").wstring());
    // A refused name reloads the folder but sends no event.
    EXPECT_EQ(Events(), (c.result ? std::vector<Event>{{kRenamed, -1}} : std::vector<Event>{}));
    const std::string listing = Library().GetListing();
    EXPECT_NE(listing.find(std::string("{\"slot\":3,\"name\":\"") + c.directory + "\""), std::string::npos);
}

// The folder's own prefix is not doubled, and a missing one is added. A foreign prefix such as
// 007_ counts as part of the name, giving "003_007_Clips". Names with a slash are refused, so a
// rename cannot lead out of the library's root, while an empty name leaves the bare prefix.
INSTANTIATE_TEST_SUITE_P(Names, MediaLibraryRenameTest,
                         testing::Values(RenameCase{L"003_Clips", true, "003_Clips"},
                                         RenameCase{L"Clips", true, "003_Clips"},
                                         RenameCase{L"007_Clips", true, "003_007_Clips"},
                                         RenameCase{L"../Escape", false, "003_Old"},
                                         RenameCase{L"a/b", false, "003_Old"},
                                         RenameCase{L"", true, "003_"}));

TEST_F(MediaLibraryFolderTest, RenameNeedsANumberedNameAndOnlyFileFoldersRename)
{
    MediaLibraryFileFolder& folder = Folder();
    // Unlike RenameFolder, Rename takes the complete directory name and adds nothing: it wants
    // three digits and an underscore, so two digits are not enough.
    EXPECT_FALSE(folder.Rename(L"Clips"));
    EXPECT_FALSE(folder.Rename(L"03_Clips"));
    // The length of 7 is given so that the zero character inside the name is kept; without it the
    // string would end after "003_a" and be a valid name.
    EXPECT_FALSE(folder.Rename(std::wstring(L"003_a\0b", 7)));
    EXPECT_FALSE(folder.Rename(L"003_a/b"));
    // Here the number itself may change, from 003 to 008.
    EXPECT_TRUE(folder.Rename(L"008_Moved"));
    EXPECT_TRUE(fs::is_directory(root_ / "008_Moved"));
    EXPECT_EQ(folder.GetName(), std::wstring(L"008_Moved"));
    // The plain rename does not notify.
    EXPECT_TRUE(Events().empty());
    // Folders 240 and 254 are not backed by a directory of files, so renaming is refused and an
    // import brings in 0 files.
    EXPECT_FALSE(Library().GetFolder(240)->RenameFolder(240, L"Other"));
    EXPECT_FALSE(Library().GetFolder(254)->ImportFiles(Paths({Outside("a.png")}), 1, false) != 0);
}

} // namespace
