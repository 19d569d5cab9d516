/*
 * Scans folders through `Dir`, first on disk and then inside an archive, and pins down how the two
 * differ. A disk scan lists direct children and respects case, while an archive scan reaches every
 * depth, ignores case and returns its entries sorted. The paths come from the fixture's pack,
 * whose files sit below `FXFiles`. Each scan leaves its result in the `Dir` itself, which is then
 * read back as a list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ResourceArchiveFixture.h"
#include "System/Dir.h"

namespace {

class DirScanTest : public ResourceArchiveTest {
protected:
    // Disk results are compared through this helper, so those tests don't depend on the order in
    // which the file system lists a folder. Archive tests compare the unsorted texts, because
    // there the order is part of what is checked.
    static std::vector<std::wstring> Sorted(Dir& dir)
    {
        std::vector<std::wstring> texts = Texts(dir);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::wstring Pack(const wchar_t* relative) const { return Wide(pack_) + L"/" + relative; }
};

TEST_F(DirScanTest, DiskScansListDirectChildrenMatchingCase)
{
    Write(pack_ / "FXFiles" / ".hidden.xml", "x");
    Dir dir(Path(Wide(pack_ / "FXFiles")));
    // `C.XML` is missed for its case and `sub/b.xml` for its depth, which leaves `.hidden.xml` and
    // `a.xml`.
    EXPECT_EQ(dir.Scan(L"*.xml"), 2);
    EXPECT_EQ(Sorted(dir), (std::vector<std::wstring>{Pack(L"FXFiles/.hidden.xml"), Pack(L"FXFiles/a.xml")}));

    // A second scan replaces the first result.
    EXPECT_EQ(dir.Scan(L"*"), 5);
    EXPECT_EQ(Sorted(dir), (std::vector<std::wstring>{Pack(L"FXFiles/.hidden.xml"), Pack(L"FXFiles/C.XML"),
                                                      Pack(L"FXFiles/a.xml"), Pack(L"FXFiles/notes.txt"),
                                                      Pack(L"FXFiles/sub")}));
    for (auto it = dir.CreateIterator(); !it->IsDone(); it->Next()) {
        EXPECT_FALSE(it->Current()->IsInArchive());
        EXPECT_TRUE(it->Current()->Exists()) << it->Current()->GetText();
    }
    // A scan without matches must also clear the five entries found before.
    EXPECT_EQ(dir.Scan(L"*.qtz"), 0);
    EXPECT_EQ(dir.GetCount(), 0);
}

TEST_F(DirScanTest, AFolderNamedByItsAliasAloneGivesDoubleSeparators)
{
    Path::SetAlias(L"ptscan", Wide(pack_ / "FXFiles" / "sub"));
    Dir dir(Path(L"ptscan:"));
    EXPECT_EQ(dir.Scan(L"*"), 1);
    const std::wstring entry = Texts(dir).front();
    // The alias text already ends in a separator and the scan adds its own, hence `sub//b.xml`.
    // The path still opens the file.
    EXPECT_EQ(entry, Pack(L"FXFiles/sub//b.xml"));
    EXPECT_TRUE(Path(entry).IsFile());
}

TEST_F(DirScanTest, WhatIsNoFolderScansToNothing)
{
    // A missing folder, a file on disk, a file in the archive, an archive folder without its
    // closing slash and an empty path.
    for (const Path& path : {Path(Pack(L"missing")), Path(Pack(L"FXFiles/a.xml")), Path(L"fx:a.xml", true),
                             Path(L"FXFiles", true), Path()}) {
        Dir dir(path);
        EXPECT_EQ(dir.Scan(L"*"), 0) << path.GetText();
        EXPECT_EQ(dir.GetCount(), 0);
    }
}

TEST_F(DirScanTest, ArchiveScansReachEveryDepthSortedAndIgnoringCase)
{
    Dir dir(Path(L"fx:", true));
    EXPECT_EQ(dir.Scan(L"*.xml"), 3);
    EXPECT_EQ(Texts(dir), (std::vector<std::wstring>{L"FXFiles/C.XML", L"FXFiles/a.xml", L"FXFiles/sub/b.xml"}));

    EXPECT_EQ(dir.Scan(L"*"), 6);
    // Upper case sorts before lower case, so `C.XML` precedes `a.xml`. Folders are entries too and
    // end in a slash.
    EXPECT_EQ(Texts(dir), (std::vector<std::wstring>{L"FXFiles/", L"FXFiles/C.XML", L"FXFiles/a.xml",
                                                      L"FXFiles/notes.txt", L"FXFiles/sub/", L"FXFiles/sub/b.xml"}));
    for (auto it = dir.CreateIterator(); !it->IsDone(); it->Next()) {
        EXPECT_TRUE(it->Current()->IsInArchive()) << it->Current()->GetText();
        EXPECT_TRUE(it->Current()->Exists()) << it->Current()->GetText();
    }

    // The whole archive below a folder of its own.
    Dir sub(Path(L"fx:sub/", true));
    EXPECT_EQ(sub.Scan(L"*.XML"), 1);
    // The text starts at the archive's root, not at the scanned folder.
    EXPECT_EQ(Texts(sub), std::vector<std::wstring>{L"FXFiles/sub/b.xml"});
}

} // namespace
