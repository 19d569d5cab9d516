/*
 * Checks how text becomes a path, directory and name, and how aliases are stored and replaced.
 * Most tests build a Path from a literal and compare its parts. The alias list is shared by all
 * tests and cannot be emptied, so its contents build up over the run; a repeated run defines the
 * same aliases again, which SetAlias ignores.
 */
#include <gtest/gtest.h>

#include <string>

#include "System/Path.h"

namespace {

// The alias list lives as long as the process: every test uses names of its own.
class PathTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. One value lacks the final slash and the other
    // has it, so the table covers both.
    static void SetUpTestSuite()
    {
        Path::SetAlias(L"tlog", L"/var/state/Zelkor/Mirovane");
        Path::SetAlias(L"tres", L"/opt/zelkor/share/");
    }
};

// One row: the text given, then the three parts expected from it.
struct PathCase {
    const wchar_t* text;
    const wchar_t* path;
    const wchar_t* directory;
    const wchar_t* name;
};

TEST_F(PathTest, BuildsPathDirectoryAndName)
{
    // Where no slash exists, as in "plain", the directory equals the whole path. The name is cut
    // at the last separator but the alias at the first colon, so "tres:tlog:x" is named "x" while
    // its path keeps "tlog:x".
    const PathCase cases[] = {
        // alias without a final slash in its value
        {L"tlog:log.txt", L"/var/state/Zelkor/Mirovane/log.txt", L"/var/state/Zelkor/Mirovane/", L"log.txt"},
        {L"tres:", L"/opt/zelkor/share/", L"/opt/zelkor/share/", L""},
        {L"tres:img\\a.png", L"/opt/zelkor/share/img/a.png", L"/opt/zelkor/share/img/", L"a.png"},
        // only the first alias is replaced, and only once
        {L"tres:tlog:x", L"/opt/zelkor/share/tlog:x", L"/opt/zelkor/share/", L"x"},
        // relative text with backslashes
        {L"one\\two\\three.xml", L"one/two/three.xml", L"one/two/", L"three.xml"},
        // no alias before the colon: the text stays as it is
        {L"nosuch:file.txt", L"nosuch:file.txt", L"nosuch:file.txt", L"file.txt"},
        {L"nosuch:dir/file", L"nosuch:dir/file", L"nosuch:dir/", L"file"},
        // alias names are case-sensitive
        {L"TLOG:log.txt", L"TLOG:log.txt", L"TLOG:log.txt", L"log.txt"},
        // a colon after the last slash starts the name
        {L"/a/b:c", L"/a/b:c", L"/a/", L"c"},
        {L"plain", L"plain", L"plain", L"plain"},
        {L"/abs/dir/", L"/abs/dir/", L"/abs/dir/", L""},
    };
    for (const PathCase& test : cases) {
        // Names the failing row in the test output.
        SCOPED_TRACE(std::wstring(test.text));
        const Path path{std::wstring(test.text)};
        EXPECT_EQ(path.GetPath(), test.path);
        EXPECT_EQ(path.GetDirectory(), test.directory);
        EXPECT_EQ(path.GetName(), test.name);
        // Only an empty full path is null; "tres:" has no name but still a path.
        EXPECT_FALSE(path.IsNull());
    }
}

TEST_F(PathTest, AliasValuesAreStoredInCanonicalFormWithOneFinalSlash)
{
    Path::SetAlias(L"tslash", L"/already/slashed/");
    Path::SetAlias(L"tback", L"C:\\Users\\me\\Movies");
    // An empty value gets no slash: a lone "/" would turn "tempty:x" into "/x".
    Path::SetAlias(L"tempty", L"");
    EXPECT_EQ(Path::resolveAlias(L"tslash"), L"/already/slashed/");
    EXPECT_EQ(Path::resolveAlias(L"tback"), L"C:/Users/me/Movies/");
    EXPECT_EQ(Path::resolveAlias(L"tempty"), L"");
    EXPECT_EQ(Path::resolveAlias(L"tundefined"), L"");
    // An empty value replaces nothing.
    EXPECT_EQ(Path(std::wstring(L"tempty:x")).GetPath(), L"tempty:x");
}

TEST_F(PathTest, FirstDefinitionOfAnAliasStays)
{
    Path::SetAlias(L"tonce", L"/first");
    Path::SetAlias(L"tonce", L"/second");
    EXPECT_EQ(Path::resolveAlias(L"tonce"), L"/first/");
    EXPECT_EQ(Path(std::wstring(L"tonce:f")).GetPath(), L"/first/f");

    Path::SetAlias(L"tblank", L"");
    // The empty value already counts as a definition, so "/later" is ignored and "tblank:f" stays
    // unreplaced.
    Path::SetAlias(L"tblank", L"/later");
    EXPECT_EQ(Path(std::wstring(L"tblank:f")).GetPath(), L"tblank:f");
}

// tres is defined, yet its name inside another value is plain text, both when the alias is stored
// and when it is used. The value only gains its final slash.
TEST_F(PathTest, AnAliasValueIsNotResolvedAgain)
{
    Path::SetAlias(L"tnested", L"tres:inner");
    EXPECT_EQ(Path(std::wstring(L"tnested:f")).GetPath(), L"tres:inner/f");
}

TEST_F(PathTest, PathIsResolvedOnceWhenBuilt)
{
    // A name no earlier run of this test in the process has defined: aliases are never taken back.
    std::wstring name = L"tlater";
    // Each earlier run has defined one more name, so the loop adds an "x" until it finds a free
    // one.
    while (!Path::resolveAlias(name).empty()) {
        name += L'x';
    }
    const Path before{name + L":f"};
    Path::SetAlias(name, L"/now");
    // The path was stored when built, so the new alias reaches only paths built afterwards.
    EXPECT_EQ(before.GetPath(), name + L":f");
    EXPECT_EQ(Path(name + L":f").GetPath(), L"/now/f");
}

TEST_F(PathTest, EqualityComparesFullPathsExactly)
{
    const Path viaAlias{std::wstring(L"tres:x")};
    // Becomes "/opt/zelkor/share/x" once its backslashes are converted, the same text the alias
    // yields.
    const Path literal{std::wstring(L"\\opt\\zelkor\\share\\x")};
    EXPECT_TRUE(viaAlias == literal);
    EXPECT_FALSE(viaAlias != literal);

    const Path upper{std::wstring(L"/Opt/zelkor/share/x")};
    EXPECT_FALSE(viaAlias == upper);
    EXPECT_TRUE(viaAlias != upper);
}

TEST_F(PathTest, NullPathsAndCopies)
{
    EXPECT_TRUE(Path().IsNull());
    EXPECT_TRUE(Path(std::wstring()).IsNull());
    EXPECT_EQ(Path().GetDirectory(), L"");
    EXPECT_EQ(Path().GetName(), L"");

    const Path original{std::wstring(L"tlog:a/b.txt")};
    Path copy(original);
    Path assigned;
    assigned = original;
    // Assigning through a reference avoids the compiler's warning about plain self-assignment.
    Path& self = assigned;
    assigned = self;
    for (const Path* path : {&copy, &assigned}) {
        EXPECT_EQ(path->GetPath(), original.GetPath());
        EXPECT_EQ(path->GetDirectory(), original.GetDirectory());
        EXPECT_EQ(path->GetName(), L"b.txt");
    }
}

// In "aaa" with "a" to "aa", searching the inserted text again would never end; going on behind it
// gives six letters. In "aaaa" with "aa" to "a", the search resumes at index 1 and finds one more
// pair, which leaves "aa".
TEST(PathTextTest, SearchAndReplaceNeverSearchesAReplacementAgain)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* what;
        const wchar_t* with;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"aaa", L"a", L"aa", L"aaaaaa"},
        {L"abab", L"ab", L"b", L"bb"},
        {L"xyz", L"q", L"r", L"xyz"},
        {L"a\\\\b", L"\\", L"/", L"a//b"},
        {L"aaaa", L"aa", L"a", L"aa"},
        {L"abc", L"", L"z", L"abc"},
        {L"", L"a", L"b", L""},
    };
    for (const Case& test : cases) {
        std::wstring text = test.text;
        Path::searchAndReplace(text, test.what, test.with);
        EXPECT_EQ(text, test.result) << "text " << testing::PrintToString(std::wstring(test.text));
    }
    // Slashes already there are kept, and the leading backslash becomes the root.
    EXPECT_EQ(Path::getCanonicalForm(L"\\a\\b/c"), L"/a/b/c");
}

} // namespace
