/*
 * Checks how Path turns a text into a file name, first on strings alone and then against real
 * files. The string tests compare canonical form, last component and shortened form with tables of
 * expected results. The alias tests set names through static calls that nothing here undoes, so
 * each test uses alias names of its own. The PathOnDiskTest cases write files into the fixture's
 * folder first, because file type, Append and the parent folder scan depend on what exists there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileServicesFixture.h"
#include "System/Dir.h"
#include "System/FileKinds.h"
#include "System/Path.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

struct TextCase {
    const wchar_t* text;
    const wchar_t* expected;
};

// The canonical form is worked out from the text alone, so none of these paths has to exist. A
// ".." removes the component before it and is dropped when there is none, as in "../../a" giving
// "a". A single "." is kept. A leading slash survives when components follow it, a pair of leading
// backslashes survives as it is, but one leading backslash is dropped. In the long case ".."
// removes 18, so x follows 17.
TEST(PathCanonicalForm, AppliesDotDotDropsEmptyPartsAndTrailingSeparator)
{
    const TextCase cases[] = {
        {L"a/b/../c", L"a/c"},
        {L"/../a", L"/a"},
        {L"a\\b//c/", L"a/b/c"},
        {L"/", L""},
        {L"", L""},
        {L"a/..", L""},
        {L"../../a", L"a"},
        {L"a/./b", L"a/./b"},
        {L"\\\\server\\share/x", L"\\\\server/share/x"},
        {L"\\single\\x", L"single/x"},
        {L"/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/../x", L"/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/x"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Path(c.text).GetCanonicalForm(), c.expected) << "path '" << Path(c.text).GetPath() << "'";
    }
}

// A trailing separator does not produce an empty name, because the canonical form has already
// dropped it. A lone component keeps its leading slash, so "/c.txt" is returned whole and not as
// "c.txt".
TEST(PathName, IsTheLastComponentOfTheCanonicalForm)
{
    const TextCase cases[] = {
        {L"/a/b/c.txt", L"c.txt"}, {L"c.txt", L"c.txt"}, {L"/c.txt", L"/c.txt"},
        {L"a/b/", L"b"},           {L"a\\b\\c", L"c"},   {L"/", L""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Path(c.text).GetName(), c.expected) << "path '" << c.text << "'";
    }
}

// Leading folders are kept as long as they, "/..." and the last component fit the limit together.
// "/Users", "/..." and "/clip.mov" take 6 + 4 + 9 = 19 characters, so limit 19 still works and 18
// falls back to the last 18 characters. At limit 30 "/Users/ana" gives 23, while adding
// "/Documents" would give 33. A text that fits is returned in full, though with forward slashes,
// and limit 0 gives an empty string.
TEST(PathAbbreviated, ReplacesMiddleFoldersAndNeverExceedsTheLimit)
{
    struct Case {
        const wchar_t* text;
        unsigned limit;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"/Users/ana/Documents/Media/clip.mov", 20, L"/Users/.../clip.mov"},
        {L"/Users/ana/Documents/Media/clip.mov", 19, L"/Users/.../clip.mov"},
        // The shortest prefix no longer fits: the tail of the text stands alone.
        {L"/Users/ana/Documents/Media/clip.mov", 18, L"nts/Media/clip.mov"},
        {L"/Users/ana/Documents/Media/clip.mov", 40, L"/Users/ana/Documents/Media/clip.mov"},
        {L"/Users/ana/Documents/Media/clip.mov", 30, L"/Users/ana/.../clip.mov"},
        {L"abcdefghij", 4, L"ghij"},
        {L"/verylongfoldername/clip.mov", 10, L"e/clip.mov"},
        {L"\\\\srv\\a\\b\\clip.mov", 40, L"//srv/a/b/clip.mov"},
        {L"\\\\srv\\aaaa\\bbbb\\clip.mov", 19, L"//srv/.../clip.mov"},
        {L"/a/b", 0, L""},
    };
    for (const Case& c : cases) {
        const std::wstring abbreviated = Path(c.text).GetAbbreviated(c.limit);
        EXPECT_EQ(abbreviated, c.expected) << "path '" << c.text << "' limit " << c.limit;
        EXPECT_LE(abbreviated.size(), c.limit) << "path '" << c.text << "'";
    }
    // A resolved text far beyond any fixed buffer.
    const std::wstring longFolder(10000, L'f');
    // The one long folder is replaced and "/a" stays, which makes 2 + 4 + 9 = 15 characters.
    EXPECT_EQ(Path(L"/a/" + longFolder + L"/clip.mov").GetAbbreviated(20), L"/a/.../clip.mov");
}

// A path stores its text with the alias in it and looks the alias up on each use.
// "ptmedia:show/clip.mov" becomes "ptbase:media/show/clip.mov" and then
// "/data/media/show/clip.mov".
TEST(PathAliases, ResolveAtUseThroughNestedAliases)
{
    Path::SetAlias(L"ptbase", L"/data");
    Path::SetAlias(L"ptmedia", L"ptbase:media");
    const Path clip(L"ptmedia:show/clip.mov");
    EXPECT_EQ(clip.GetPath(), L"/data/media/show/clip.mov");
    // The argument is the separator put in at each replacement, two here. Separators already in
    // the text, such as the one after "show", are not converted.
    EXPECT_EQ(clip.Resolve(L'\\'), L"/data\\media\\show/clip.mov");
    EXPECT_EQ(clip.GetText(), L"ptmedia:show/clip.mov");

    // An alias changed later is seen by a path built earlier, and its copies.
    const Path copy(clip);
    Path::SetAlias(L"ptbase", L"/other");
    EXPECT_EQ(clip.GetPath(), L"/other/media/show/clip.mov");
    EXPECT_EQ(copy.GetPath(), L"/other/media/show/clip.mov");
    EXPECT_EQ(Path::FindAlias(L"ptbase"), L"/other");

    // An alias alone gives the folder with its trailing separator.
    EXPECT_EQ(Path(L"ptmedia:").GetPath(), L"/other/media/");
}

// Alias names are case-sensitive, and an unknown name before the first colon ends the search even
// if a known one follows. The text then comes back unchanged, with no error.
TEST(PathAliases, UnknownOrLateAliasesLeaveTheTextAlone)
{
    Path::SetAlias(L"ptknown", L"/known");
    const TextCase cases[] = {
        {L"nosuchalias:file", L"nosuchalias:file"},
        {L"plain/file.txt", L"plain/file.txt"},
        // Only the text before the first colon can be an alias.
        {L"zz:ptknown:x", L"zz:ptknown:x"},
        {L"/folder/ptknown:x", L"/folder/ptknown:x"},
        {L"PTKNOWN:x", L"PTKNOWN:x"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Path(c.text).GetPath(), c.expected);
    }
    EXPECT_FALSE(Path::FindAlias(L"nosuchalias").has_value());
}

// Replacing an alias adds a separator even when its value ends in a colon. "log:log.txt" becomes
// "bin:/log.txt", and resolving "bin" puts a second slash before the one already there.
TEST(PathAliases, LogFolderAtBootDoublesTheSeparator)
{
    Path::SetAlias(L"bin", L"/opt/zelkor/bin");
    Path::SetAlias(L"log", L"bin:");
    EXPECT_EQ(Path(L"log:log.txt").GetPath(), L"/opt/zelkor/bin//log.txt");
}

TEST(PathAliases, ChainOfThirtyTwoResolvesAndALoopStopsWithOneLogLine)
{
    // pc0 -> pc1 -> ... -> pc31 -> "/end": 32 resolutions.
    for (int i = 0; i < 32; ++i) {
        const std::wstring value = i == 31 ? L"/end" : L"pc" + std::to_wstring(i + 1) + L":";
        Path::SetAlias(L"pc" + std::to_wstring(i), value);
    }
    // Each of the 31 steps from one alias to the next leaves one slash before "f", and the last
    // step adds the one after "/end".
    EXPECT_EQ(Path(L"pc0:f").GetPath(), L"/end/" + std::wstring(31, L'/') + L"f");

    // These two aliases name each other, so replacement alone would go on for ever. The path then
    // gives back its original text, not a half-resolved one, and the capture starts before GetPath
    // so that the log line is seen.
    Path::SetAlias(L"ploopa", L"ploopb:x");
    Path::SetAlias(L"ploopb", L"ploopa:y");
    ZelTest::CapturedLog log;
    EXPECT_EQ(Path(L"ploopa:z").GetPath(), L"ploopa:z");
    const std::string lines = log.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(lines, "Alias chain of \"ploopa:z\" does not end"), 1) << lines;
    EXPECT_EQ(ZelTest::CountOccurrences(lines, "Alias chain"), 1) << lines;
}

using PathOnDiskTest = FileServicesTest;

TEST_F(PathOnDiskTest, QueriesAskTheFileSystemWithTheResolvedPath)
{
    Write(dir_.path() / "media" / "clip.MP4", "x");
    Path::SetAlias(L"ptdisk", Root() + L"/media");
    const Path file(L"ptdisk:clip.MP4");
    const Path folder(L"ptdisk:");
    const Path missing(L"ptdisk:gone.mov");
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_TRUE(file.Exists());
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_FALSE(folder.IsFile());
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(Path::GetNativeSeparator(), L'/');
}

// A text starting with "#" is sorted by its prefix, and an unknown prefix gives kNone. For other
// texts the file must exist: "clip.MP4" is found and its upper-case extension accepted, while
// "missing.mp4" gives kNone despite its name.
TEST_F(PathOnDiskTest, FileTypeFollowsPrefixesFoldersAndNames)
{
    Write(dir_.path() / "clip.MP4", "x");
    Write(dir_.path() / "notes.txt", "x");
    const std::pair<std::wstring, int> cases[] = {
        {L"#camera:0", FileKind::kCamera},
        {L"#networkstream:srt://host", FileKind::kNetworkStream},
        {L"#other", FileKind::kNone},
        {Root(), FileKind::kDirectory},
        {Root() + L"/clip.MP4", FileKind::kMpeg},
        {Root() + L"/missing.mp4", FileKind::kNone},
        {Root() + L"/notes.txt", FileKind::kNone},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(Path(text).GetFileType(), kind) << "path '" << text << "'";
    }
}

// The return value tells whether the result names a file, not whether the text changed. Appending
// a folder returns false yet leaves the longer text in place, whereas an absolute part, a path
// that is a file, or an empty path returns false and changes nothing.
TEST_F(PathOnDiskTest, AppendExtendsDirectoriesOnly)
{
    Write(dir_.path() / "dir" / "x", "x");
    std::filesystem::create_directory(dir_.path() / "dir" / "sub");
    const std::wstring dir = Root() + L"/dir";

    Path plain(dir);
    EXPECT_TRUE(plain.Append(L"x"));
    EXPECT_EQ(plain.GetText(), dir + L"/x");

    Path slashed(dir + L"/");
    EXPECT_TRUE(slashed.Append(L"x"));
    EXPECT_EQ(slashed.GetText(), dir + L"/x");

    // A folder component extends the text but names no file.
    Path toFolder(dir);
    EXPECT_FALSE(toFolder.Append(L"sub"));
    EXPECT_EQ(toFolder.GetText(), dir + L"/sub");

    Path absolute(dir);
    EXPECT_FALSE(absolute.Append(L"/x"));
    EXPECT_EQ(absolute.GetText(), dir);

    Path onFile(dir + L"/x");
    EXPECT_FALSE(onFile.Append(L"y"));
    EXPECT_EQ(onFile.GetText(), dir + L"/x");

    Path empty;
    EXPECT_FALSE(empty.Append(L"x"));
    EXPECT_EQ(empty.GetText(), L"");
}

// The Dir comes back without its entries read, so the count is 0 until Scan is called with a
// pattern. The caller owns it through the unique_ptr.
TEST_F(PathOnDiskTest, ParentDirIsTheUnscannedFolder)
{
    Write(dir_.path() / "a.txt", "x");
    const std::unique_ptr<Dir> parent = Path(Root() + L"/a.txt").GetParentDir();
    EXPECT_EQ(parent->GetPath().GetText(), Root());
    EXPECT_FALSE(parent->GetPath().IsInArchive());
    EXPECT_EQ(parent->GetCount(), 0);
    EXPECT_EQ(parent->Scan(L"*.txt"), 1);
}

} // namespace
