#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/image.h>

#include "ResourceArchiveFixture.h"
#include "System/FileKinds.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WxGuiApp.h"

namespace {

TEST_F(ResourceArchiveTest, FoldersAreFoundOnlyWithTheirTrailingSeparator)
{
    EXPECT_EQ(service().GetEntryType(Path(L"FXFiles/")), EntryType::kDirectory);
    EXPECT_EQ(service().GetEntryType(Path(L"FXFiles")), EntryType::kMissing);
    EXPECT_EQ(service().GetEntryType(Path(L"FXFiles/a.xml")), EntryType::kFile);
    EXPECT_EQ(service().GetEntryType(Path(L"")), EntryType::kMissing);

    const Path viaAlias(L"fx:", true);
    EXPECT_TRUE(viaAlias.IsInArchive());
    EXPECT_TRUE(viaAlias.IsDirectory());
    EXPECT_EQ(viaAlias.GetPath(), L"FXFiles/");
    EXPECT_EQ(viaAlias.GetFileType(), FileKind::kDirectory);
    EXPECT_FALSE(Path(L"FXFiles", true).IsInArchive());

    const Path entry(L"fx:sub/b.xml", true);
    EXPECT_TRUE(entry.IsInArchive());
    EXPECT_TRUE(entry.IsFile());
    EXPECT_EQ(entry.GetName(), L"b.xml");
}

TEST_F(ResourceArchiveTest, ResMeansTheArchiveOnlyForPathsMarkedAsInIt)
{
    const Path onDisk(L"res:x/y.png");
    EXPECT_FALSE(onDisk.IsInArchive());
    EXPECT_EQ(onDisk.GetPath(), Wide(resources_) + L"/x/y.png");

    const Path inArchive(L"res:x/y.png", true);
    EXPECT_TRUE(inArchive.IsInArchive());
    EXPECT_EQ(inArchive.GetPath(), L"x/y.png");
    EXPECT_EQ(inArchive.GetFileType(), FileKind::kPng);

    // Not in the archive: the flag stays off and "res:" names the folder.
    const Path absent(L"res:x/none.png", true);
    EXPECT_FALSE(absent.IsInArchive());
    EXPECT_EQ(absent.GetPath(), Wide(resources_) + L"/x/none.png");

    const Path copy(inArchive);
    EXPECT_TRUE(copy.IsInArchive());
    EXPECT_EQ(copy.GetText(), L"res:x/y.png");
}

TEST_F(ResourceArchiveTest, AppendInsideTheArchiveKeepsTheFlagOnlyForEntriesThatExist)
{
    Path found(L"FXFiles/", true);
    EXPECT_TRUE(found.Append(L"a.xml"));
    EXPECT_TRUE(found.IsInArchive());
    EXPECT_EQ(found.GetPath(), L"FXFiles/a.xml");

    Path lost(L"FXFiles/", true);
    EXPECT_FALSE(lost.Append(L"none.xml"));
    EXPECT_FALSE(lost.IsInArchive());
}

TEST_F(ResourceArchiveTest, ReadTextGivesTheBytesWithAnOptionalZero)
{
    const Path entry(L"res:texts/three.bin", true);
    EXPECT_EQ(ReadBytes(entry, true), "abc\0"s);
    EXPECT_EQ(ReadBytes(entry, false), "abc");
    EXPECT_EQ(ReadBytes(Path(L"res:texts/none.bin", true), true), "");

    // The same file on disk, outside the archive.
    Write(resources_ / "texts" / "three.bin", "xyz");
    EXPECT_EQ(ReadBytes(Path(L"res:texts/three.bin"), true), "xyz\0"s);
}

class ResourceTextTest : public ResourceArchiveTest {
protected:
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring terminated;
        std::wstring plain;
    };

    void AddBeforeZipping() override
    {
        for (const Case& c : cases_) {
            Write(pack_ / "texts" / c.name, c.bytes);
            Write(resources_ / "disk" / c.name, c.bytes);
        }
    }

    const std::vector<Case> cases_{
        {"utf8.txt", "H\xC3\xA9", L"H\u00E9\0\0"s, L"H\u00E9"},
        {"le.txt", "\xFF\xFEH\0\xE9\0"s, L"H\u00E9\0"s, L"H\u00E9"},
        {"be.txt", "\xFE\xFF\0H\0\xE9"s, L"H\u00E9\0"s, L"H\u00E9"},
        {"emoji-le.txt", "\xFF\xFE\x3D\xD8\x00\xDE"s, L"\U0001F600\0"s, L"\U0001F600"},
        {"mark-only.txt", "\xFF\xFE", L"\0"s, L""},
        {"empty.txt", "", L"", L""},
        {"bad-utf8.txt", "a\xFF" "b", L"ab\0\0"s, L"ab"},
    };
};

TEST_F(ResourceTextTest, WideTextIsDecodedByItsByteOrderMark)
{
    for (const Case& c : cases_) {
        const std::wstring name(c.name, c.name + std::char_traits<char>::length(c.name));
        for (const Path& path : {Path(L"res:texts/" + name, true), Path(L"res:disk/" + name)}) {
            std::wstring text = L"stale";
            service().ReadWideText(text, path, true);
            EXPECT_EQ(text, c.terminated) << c.name << (path.IsInArchive() ? " in the archive" : " on disk");
            service().ReadWideText(text, path, false);
            EXPECT_EQ(text, c.plain) << c.name << (path.IsInArchive() ? " in the archive" : " on disk");
        }
    }
}

TEST_F(ResourceArchiveTest, MissingEntriesGiveNothing)
{
    const Path entry(L"fx:a.xml", true);
    ASSERT_TRUE(entry.IsInArchive());
    // A service without the archive no longer holds the entry.
    ZelResourcesService::Create();
    EXPECT_EQ(service().OpenStream(entry), nullptr);
    std::wstring text = L"stale";
    service().ReadWideText(text, entry, true);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(service().LoadImage(entry, wxBITMAP_TYPE_ANY), nullptr);
    EXPECT_EQ(service().OpenStream(Path(L"res:")), nullptr); // a folder on disk is no resource
}

TEST_F(ResourceArchiveTest, WithoutTheArchiveResourcesComeFromTheResourcesFolder)
{
    Write(resources_ / "FXFiles" / "a.xml", "<disk/>");
    ZelResourcesService::Create();
    service().AddArchive(Path(L"res:nothing.dat"));

    const Path entry(L"fx:a.xml", true);
    EXPECT_FALSE(entry.IsInArchive());
    EXPECT_EQ(ReadBytes(entry), "<disk/>");
}

TEST_F(ResourceArchiveTest, AnArchiveThatIsNoZipIsLoggedAndAddsNothing)
{
    Write(resources_ / "broken.dat", "this is no zip archive");
    ZelResourcesService::Create();
    ZelTest::CapturedLog log;
    service().AddArchive(Path(L"res:broken.dat"));
    EXPECT_EQ(service().GetEntryType(Path(L"FXFiles/")), EntryType::kMissing);
    const std::string lines = log.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(lines, "broken.dat\" is not a readable zip"), 1) << lines;
}

TEST_F(ResourceArchiveTest, TheFirstArchiveAddedWinsForANameInBoth)
{
    const std::filesystem::path second = dir_.path() / "second";
    Write(second / "FXFiles" / "a.xml", "<second/>");
    Write(second / "only" / "new.txt", "new");
    ASSERT_TRUE(MakeArchive(second, resources_ / "extra.dat"));
    service().AddArchive(Path(L"res:extra.dat"));

    EXPECT_EQ(ReadBytes(Path(L"fx:a.xml", true)), "<a/>");
    EXPECT_EQ(ReadBytes(Path(L"res:only/new.txt", true)), "new");
    EXPECT_EQ(ReadBytes(Path(L"res:texts/three.bin", true)), "abc");
}

TEST_F(ResourceArchiveTest, ListEntriesMatchesAnyDepthIgnoringCase)
{
    T_SimpleList<Path> xml(true, false);
    service().ListEntries(xml, Path(L"fx:", true), L"*.XML");
    EXPECT_EQ(Texts(xml), (std::vector<std::wstring>{L"FXFiles/C.XML", L"FXFiles/a.xml", L"FXFiles/sub/b.xml"}));

    T_SimpleList<Path> all(true, false);
    service().ListEntries(all, Path(L"fx:", true), L"*");
    EXPECT_EQ(Texts(all), (std::vector<std::wstring>{L"FXFiles/", L"FXFiles/C.XML", L"FXFiles/a.xml",
                                                      L"FXFiles/notes.txt", L"FXFiles/sub/", L"FXFiles/sub/b.xml"}));
    for (auto it = all.CreateIterator(); !it->IsDone(); it->Next()) {
        EXPECT_TRUE(it->Current()->IsInArchive()) << it->Current()->GetText();
    }

    T_SimpleList<Path> some(true, false);
    service().ListEntries(some, Path(L"fx:", true), L"?.xml");
    EXPECT_EQ(Texts(some), std::vector<std::wstring>{});
    service().ListEntries(some, Path(L"fx:", true), L"*/?.xml");
    EXPECT_EQ(Texts(some), (std::vector<std::wstring>{L"FXFiles/C.XML", L"FXFiles/a.xml", L"FXFiles/sub/b.xml"}));
}

// Several readers at once: each entry is read whole under the lock, so a
// stream that one thread keeps never holds up another.
TEST_F(ResourceArchiveTest, ReadersOnSeveralThreadsDoNotWaitForEachOther)
{
    std::unique_ptr<wxInputStream> held = service().OpenStream(Path(L"fx:a.xml", true));
    ASSERT_NE(held, nullptr);
    std::future<std::string> other = std::async(std::launch::async, [this] { return ReadBytes(Path(L"fx:C.XML", true)); });
    const bool finished = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    std::string heldText;
    ZelResourcesService::ReadTextFrom(heldText, held.get(), false);
    held.reset(); // lets a reader that waits for the stream go on, so a failure cannot hang
    EXPECT_TRUE(finished) << "a reader waited for another thread's stream";
    EXPECT_EQ(other.get(), "<c/>");
    EXPECT_EQ(heldText, "<a/>");

    const std::pair<const wchar_t*, std::string> entries[] = {
        {L"fx:a.xml", "<a/>"}, {L"fx:C.XML", "<c/>"}, {L"fx:sub/b.xml", "<b/>"}, {L"res:texts/three.bin", "abc"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                const auto& [text, bytes] = entries[(t + i) % 4];
                const Path path(text, true);
                std::unique_ptr<wxInputStream> stream = service().OpenStream(path);
                std::string read;
                ZelResourcesService::ReadTextFrom(read, stream.get(), false);
                if (read != bytes || ReadBytes(path) != bytes) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

class ResourceImageTest : public ResourceArchiveTest {
protected:
    static void SetUpTestSuite() { ZelTest::AddPngHandler(); }

    void AddBeforeZipping() override
    {
        const std::string png = Png();
        Write(pack_ / "bitmaps" / "splash" / "x.png", png);
        Write(pack_ / "img" / "picture.dat", png);
        Write(pack_ / "img" / "bad.png", "\x89PNG but nothing more");
        Write(resources_ / "disk.png", png);
    }

    // Two pixels: red, then blue.
    static std::string Png()
    {
        wxImage image(2, 1);
        image.SetRGB(0, 0, 255, 0, 0);
        image.SetRGB(1, 0, 0, 0, 255);
        return ZelTest::PngBytes(image);
    }

    static void ExpectTwoPixels(const wxImage* image, const std::wstring& what)
    {
        ASSERT_NE(image, nullptr) << what;
        ASSERT_EQ(image->GetWidth(), 2) << what;
        ASSERT_EQ(image->GetHeight(), 1) << what;
        EXPECT_EQ(image->GetRed(0, 0), 255) << what;
        EXPECT_EQ(image->GetBlue(1, 0), 255) << what;
        EXPECT_EQ(image->GetRed(1, 0), 0) << what;
    }
};

TEST_F(ResourceImageTest, ImagesLoadFromTheArchiveAndFromDisk)
{
    for (const Path& path : {Path(L"bitmap:splash/x.png", true), Path(L"res:img/picture.dat", true),
                             Path(L"res:disk.png", true)}) {
        ExpectTwoPixels(service().LoadImage(path, wxBITMAP_TYPE_ANY).get(), path.GetPath());
    }
    ExpectTwoPixels(service().LoadImage(Path(L"res:img/picture.dat", true), wxBITMAP_TYPE_PNG).get(), L"typed");
}

TEST_F(ResourceImageTest, ImagesThatDoNotDecodeGiveNullSilently)
{
    ToolkitMessages messages;
    EXPECT_EQ(service().LoadImage(Path(L"res:img/bad.png", true), wxBITMAP_TYPE_ANY), nullptr);
    EXPECT_EQ(service().LoadImage(Path(L"res:img/bad.png", true), wxBITMAP_TYPE_PNG), nullptr);
    EXPECT_EQ(service().LoadImage(Path(L"res:texts/three.bin", true), wxBITMAP_TYPE_ANY), nullptr);
    EXPECT_EQ(service().LoadImage(Path(L"res:img/none.png", true), wxBITMAP_TYPE_ANY), nullptr);
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
}

TEST_F(ResourceImageTest, BitmapsAreMadeFromTheImage)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        GTEST_SKIP() << "no X display for the toolkit's bitmaps";
    }
    std::shared_ptr<wxBitmap> bitmap = std::make_shared<wxBitmap>();
    service().LoadSharedBitmap(bitmap, Path(L"bitmap:splash/x.png", true), wxBITMAP_TYPE_ANY);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 2);
    EXPECT_EQ(bitmap->GetHeight(), 1);

    service().LoadSharedBitmap(bitmap, Path(L"res:img/bad.png", true), wxBITMAP_TYPE_ANY);
    EXPECT_EQ(bitmap, nullptr);
}

} // namespace
