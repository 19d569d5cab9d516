/*
 * Runs SysFileSystem against real files in a temporary folder. Paths go in as wide text built by
 * At, while the results are mostly checked through std::filesystem and raw bytes on the same
 * folder, so a check does not lean on the service it is checking. Failures are expected as return
 * values: false, a null file or an empty listing, with no message from the toolkit. The fixture
 * base supplies the folder and the helpers for writing files and reading listings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "FileServicesFixture.h"
#include "System/FileKinds.h"
#include "System/ZelFile.h"

namespace fs = std::filesystem;

namespace {

class WXWSysFileSystemTest : public FileServicesTest {
protected:
    SysFileSystem& files() { return *SysFileSystem::Get(); }
    // Plain joining of text: trailing slashes and ".." reach the service as written, which several
    // cases depend on.
    std::wstring At(const wchar_t* relative) const { return Root() + L"/" + relative; }

    // Folder entries come in no fixed order, so they are sorted before comparing. The order is by
    // character code: ".hidden.xml", then "A.XML", then "a.xml".
    std::vector<std::wstring> ListSorted(const std::wstring& folder, const wchar_t* pattern)
    {
        std::unique_ptr<T_SimpleList<Path>> listing = files().List(folder, pattern);
        std::vector<std::wstring> texts = Texts(*listing);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(WXWSysFileSystemTest, EntryTypesFollowLinksAndCountOtherEntriesAsMissing)
{
    Write(dir_.path() / "file.txt", "x");
    fs::create_directory(dir_.path() / "folder");
    fs::create_symlink(dir_.path() / "file.txt", dir_.path() / "to-file");
    fs::create_directory_symlink(dir_.path() / "folder", dir_.path() / "to-folder");
    // The target is not created, so the link itself exists but leads nowhere.
    fs::create_symlink(dir_.path() / "nothing", dir_.path() / "dangling");
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);

    // A link takes the type of its target. The fifo and the dangling link exist on disk yet count
    // as missing, so kMissing does not mean that the name is free.
    const std::pair<std::wstring, int> cases[] = {
        {At(L"file.txt"), EntryType::kFile},        {At(L"folder"), EntryType::kDirectory},
        {At(L"folder/"), EntryType::kDirectory},    {At(L"to-file"), EntryType::kFile},
        {At(L"to-folder"), EntryType::kDirectory},  {At(L"dangling"), EntryType::kMissing},
        {At(L"fifo"), EntryType::kMissing},         {At(L"missing"), EntryType::kMissing},
        {L"", EntryType::kMissing},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(files().GetEntryType(path), type) << "path '" << path << "'";
    }
}

TEST_F(WXWSysFileSystemTest, FileKindsFollowTheKindTable)
{
    // None of these files is created: the kind comes from the text of the path alone. Upper and
    // lower case are equal, the dot in "/folder.d/" is not taken for an extension, and
    // "folder.jpg/" has no kind because nothing follows its last slash.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"a.jpg", FileKind::kJpeg},         {L"a.JPG", FileKind::kJpeg},
        {L"a.jpeg", FileKind::kJpeg},        {L"a.bmp", FileKind::kBmp},
        {L"a.gif", FileKind::kGif},          {L"a.PNG", FileKind::kPng},
        {L"a.avi", FileKind::kAvi},          {L"a.MOV", FileKind::kQuickTime},
        {L"a.mov", FileKind::kQuickTime},    {L"a.mp4", FileKind::kMpeg},
        {L"a.MP4", FileKind::kMpeg},         {L"a.mpg", FileKind::kMpeg},
        {L"a.mpeg", FileKind::kMpeg},        {L"a.m2v", FileKind::kMpeg},
        {L"a.m4v", FileKind::kMpeg},         {L"a.mkv", FileKind::kMpeg},
        {L"a.vob", FileKind::kMpeg},         {L"a.ts", FileKind::kMpeg},
        {L"a.dv", FileKind::kMpeg},          {L"a.mts", FileKind::kMpeg},
        {L"a.flv", FileKind::kMpeg},         {L"a.f4v", FileKind::kMpeg},
        {L"a.m2ts", FileKind::kMpeg},        {L"a.asf", FileKind::kWindowsMedia},
        {L"a.wmv", FileKind::kWindowsMedia}, {L"a.swf", FileKind::kFlash},
        {L"a.obj", FileKind::kObject3D},     {L"a.qtz", FileKind::kComposition},
        {L"a.mp3", FileKind::kMp3},          {L"a.flac", FileKind::kFlac},
        {L"a.wav", FileKind::kWav},          {L"a.aif", FileKind::kAiff},
        {L"a.aiff", FileKind::kAiff},        {L"a.ape", FileKind::kApe},
        {L"a.wma", FileKind::kWma},          {L"a.ogg", FileKind::kOgg},
        {L"/folder.d/clip.Mkv", FileKind::kMpeg},
        {L"a.txt", FileKind::kNone},         {L"noextension", FileKind::kNone},
        {L"folder.jpg/", FileKind::kNone},   {L"", FileKind::kNone},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(files().GetFileKind(path), kind) << "path '" << path << "'";
    }
}

TEST_F(WXWSysFileSystemTest, NamePartsAreCopiesOfTheSplitName)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* base;
    };
    // The root keeps its slash as directory, a trailing slash leaves the base name empty, and only
    // the last extension is cut, so "a.tar.gz" gives "a.tar".
    const Case cases[] = {
        {L"/a/b/c.txt", L"/a/b", L"c"}, {L"c.txt", L"", L"c"},         {L"/c.txt", L"/", L"c"},
        {L"dir/", L"dir", L""},         {L"a.tar.gz", L"", L"a.tar"}, {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files().GetDirectoryPart(c.path), c.directory) << c.path;
        EXPECT_EQ(files().GetBaseName(c.path), c.base) << c.path;
        // These paths have no volume part, so the answer is an empty text and not an error.
        EXPECT_EQ(files().GetVolume(c.path), L"") << c.path;
    }
    const std::wstring first = files().GetBaseName(L"/x/one.txt");
    files().GetBaseName(L"/x/two.txt");
    EXPECT_EQ(first, L"one");
    EXPECT_EQ(files().GetSeparator(), L'/');
}

TEST_F(WXWSysFileSystemTest, CreateDirMakesOneFolderAndRefusesAFileOfThatName)
{
    EXPECT_TRUE(files().CreateDir(At(L"new")));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "new"));
    // A folder that is already there counts as success, but a file of that name does not and must
    // keep its content.
    EXPECT_TRUE(files().CreateDir(At(L"new")));

    Write(dir_.path() / "taken", "data");
    EXPECT_FALSE(files().CreateDir(At(L"taken")));
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "taken"), "data");

    // Only the last level is made, so an absent parent is a failure here; CreateDirs is the call
    // that fills in parents.
    EXPECT_FALSE(files().CreateDir(At(L"no/parent")));
    EXPECT_FALSE(files().CreateDir(L""));

    // Wide names reach the disk as UTF-8.
    EXPECT_TRUE(files().CreateDir(At(L"\u00E9t\u00E9 \u5BB6")));
    // The expected name is spelled in bytes: U+00E9 becomes C3 A9 and U+5BB6 becomes E5 AE B6.
    EXPECT_TRUE(fs::is_directory(dir_.path() / "\xC3\xA9t\xC3\xA9 \xE5\xAE\xB6"));
}

TEST_F(WXWSysFileSystemTest, CreateDirsMakesEveryMissingLevel)
{
    // The ".." is resolved before anything is made, so "a/b/../c/d" becomes "a/c/d" and b does not
    // appear on disk.
    EXPECT_TRUE(files().CreateDirs(At(L"a/b/../c/d")));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "a" / "c" / "d"));
    EXPECT_FALSE(fs::exists(dir_.path() / "a" / "b"));

    // Adding or removing an entry changes a folder's modification time, so an equal time shows
    // that the second call left the folder alone.
    const auto before = fs::last_write_time(dir_.path() / "a");
    EXPECT_TRUE(files().CreateDirs(At(L"a/c/d")));
    EXPECT_EQ(fs::last_write_time(dir_.path() / "a"), before);

    // The text may begin with an alias.
    Path::SetAlias(L"ptdirs", Root() + L"/aliased");
    // The alias stands for a folder that does not exist yet, so this call makes three levels:
    // aliased, x and y.
    EXPECT_TRUE(files().CreateDirs(L"ptdirs:x/y"));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "aliased" / "x" / "y"));
}

TEST_F(WXWSysFileSystemTest, CreateDirsStopsAtALevelItCannotMakeAndKeepsTheOnesAbove)
{
    Write(dir_.path() / "top" / "blocker", "x");
    // A regular file stands where a folder is needed, so the call fails there and must leave the
    // file in place.
    EXPECT_FALSE(files().CreateDirs(At(L"top/blocker/below")));
    EXPECT_TRUE(fs::is_regular_file(dir_.path() / "top" / "blocker"));

    // A name longer than the system allows fails below two new levels.
    const std::wstring tooLong(300, L'n');
    // Common Linux file systems allow 255 bytes in a name, so 300 fails. By then kept and level
    // have been made, and they stay: a failed call does not undo its earlier levels.
    EXPECT_FALSE(files().CreateDirs(At(L"kept/level/") + tooLong + L"/below"));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "kept" / "level"));
    EXPECT_TRUE(fs::is_empty(dir_.path() / "kept" / "level"));
}

TEST_F(WXWSysFileSystemTest, RenameReplacesRemoveAndCopyReportOnlyThroughTheirResult)
{
    Write(dir_.path() / "from.txt", "new");
    Write(dir_.path() / "to.txt", "old");
    // Collects toolkit messages from here on, so it must stand before the calls that are meant to
    // stay silent.
    ToolkitMessages messages;

    EXPECT_TRUE(files().Rename(At(L"from.txt"), At(L"to.txt")));
    EXPECT_FALSE(fs::exists(dir_.path() / "from.txt"));
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "to.txt"), "new");

    // The rename has used up from.txt, so the calls that read or remove it below must fail.
    EXPECT_FALSE(files().Rename(At(L"from.txt"), At(L"other.txt")));
    EXPECT_FALSE(files().Remove(At(L"from.txt")));
    EXPECT_FALSE(files().Copy(At(L"from.txt"), At(L"other.txt"), true));
    EXPECT_FALSE(files().Copy(At(L"to.txt"), At(L"no/such/folder/x"), true));
    EXPECT_EQ(files().Open(At(L"from.txt"), L"rb"), nullptr);
    // Listing something that is not a folder gives an empty list, not null; the result is
    // dereferenced at once.
    EXPECT_EQ(files().List(At(L"from.txt"), L"*")->GetCount(), 0);
    // The streamed part is evaluated only when the check fails, so front is not called on an empty
    // collection.
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();

    EXPECT_TRUE(files().Remove(At(L"to.txt")));
    EXPECT_FALSE(fs::exists(dir_.path() / "to.txt"));

    // Without the switch the toolkit would have spoken.
    wxRemoveFile(wxString(At(L"from.txt")));
    // Counter-check: the same kind of failure, asked of the toolkit directly, does produce a
    // message. Without it, a collector that catches nothing would pass the silent check above.
    EXPECT_FALSE(messages.Messages().empty());
}

TEST_F(WXWSysFileSystemTest, CopyHonoursOverwriteAndKeepsPermissions)
{
    Write(dir_.path() / "source", "content");
    // These bits are 0640. With the usual umask of 022 a new file would get 0644, so equal
    // permissions show that they were carried over.
    fs::permissions(dir_.path() / "source", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Write(dir_.path() / "existing", "keep");

    EXPECT_TRUE(files().Copy(At(L"source"), At(L"copy"), false));
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "copy"), "content");
    EXPECT_EQ(fs::status(dir_.path() / "copy").permissions(), fs::status(dir_.path() / "source").permissions());

    // Without overwrite an existing target makes the copy fail, and its content must stay.
    EXPECT_FALSE(files().Copy(At(L"source"), At(L"existing"), false));
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "existing"), "keep");
    EXPECT_TRUE(files().Copy(At(L"source"), At(L"existing"), true));
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "existing"), "content");

    // Onto itself the content survives.
    EXPECT_TRUE(files().Copy(At(L"source"), At(L"source"), true));
    // Opening the target for writing before reading the source would have emptied the file.
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "source"), "content");
}

TEST_F(WXWSysFileSystemTest, OpenGivesAnOwnedFile)
{
    {
        // The block ends the life of the file object, which closes it, so the bytes are on disk
        // before they are read back.
        std::unique_ptr<ZelFile> file = files().Open(At(L"\u00E9.bin"), L"wb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Write("abc", 1, 3), 3u);
    }
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "\xC3\xA9.bin"), "abc");

    std::unique_ptr<ZelFile> file = files().Open(At(L"\u00E9.bin"), L"rb");
    ASSERT_NE(file, nullptr);
    // Four bytes are asked for but the file holds three. The fourth stays zero and ends the text
    // for the comparison below.
    char bytes[4] = {};
    EXPECT_EQ(file->Read(bytes, 1, 4), 3u);
    EXPECT_STREQ(bytes, "abc");
}

TEST_F(WXWSysFileSystemTest, ListNamesDirectChildrenMatchingThePatternCaseSensitively)
{
    Write(dir_.path() / "a.xml", "x");
    Write(dir_.path() / "A.XML", "x");
    Write(dir_.path() / ".hidden.xml", "x");
    Write(dir_.path() / "b.txt", "x");
    Write(dir_.path() / "sub" / "deep.xml", "x");
    // Takes the fixture's own entry away so that "*" finds only what this test wrote.
    fs::remove(resources_);

    // Leading dots do not hide a file from the pattern, "A.XML" fails on case, and sub/deep.xml is
    // left out because the listing does not descend.
    EXPECT_EQ(ListSorted(Root(), L"*.xml"), (std::vector<std::wstring>{At(L".hidden.xml"), At(L"a.xml")}));
    // Folders are listed like files, so sub appears, but without its content.
    EXPECT_EQ(ListSorted(Root(), L"*"), (std::vector<std::wstring>{At(L".hidden.xml"), At(L"A.XML"), At(L"a.xml"),
                                                                   At(L"b.txt"), At(L"sub")}));
    EXPECT_EQ(ListSorted(Root(), L"?.txt"), (std::vector<std::wstring>{At(L"b.txt")}));
    EXPECT_TRUE(ListSorted(At(L"missing"), L"*").empty());

    // Each listing is the caller's own.
    std::unique_ptr<T_SimpleList<Path>> first = files().List(Root(), L"*.txt");
    // Taken while the first listing is still held, to show that a new one does not change or
    // replace it.
    std::unique_ptr<T_SimpleList<Path>> second = files().List(Root(), L"*.xml");
    EXPECT_EQ(Texts(*first), (std::vector<std::wstring>{At(L"b.txt")}));
    EXPECT_EQ(second->GetCount(), 2);
    for (auto it = first->CreateIterator(); !it->IsDone(); it->Next()) {
        EXPECT_FALSE(it->Current()->IsInArchive());
    }
}

} // namespace
