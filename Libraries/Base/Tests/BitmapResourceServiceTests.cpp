/*
 * Checks that the bitmap service loads a picture once per resolved path, shares it between callers
 * and threads, and tries again after a failure. The fixture puts small PNGs of different widths
 * into an archive and a folder on disk, so the width of a returned bitmap tells which file it came
 * from. Cached hits are recognised by comparing shared pointers, failures by a null result and the
 * captured log. The service is a singleton that is deleted after each test, so no cached bitmap
 * leaks into the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "ResourceArchiveFixture.h"
#include "System/BitmapResourceService.h"
#include "System/SingletonRegistry.h"
#include "System/WideText.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WxGuiApp.h"

namespace {

// Pictures in "res:resources.dat" and in the resources folder beside it, told
// apart by their widths. "both.png" lies in both places.
class BitmapResourceTest : public ResourceArchiveTest {
protected:
    static void SetUpTestSuite()
    {
        // One toolkit application serves the whole suite. The PNG handler must be registered
        // before any test, because wxImage can neither write nor read PNG data without it.
        app_ = std::make_unique<ZelTest::WxGuiApp>();
        ZelTest::AddPngHandler();
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override
    {
        if (!app_->IsRunning()) {
            // The skip returns from SetUp at once, so the archive is not built and the test body
            // does not run.
            GTEST_SKIP() << "no X display for the toolkit's bitmaps";
        }
        ResourceArchiveTest::SetUp();
    }

    void TearDown() override
    {
        // Removing the service empties its cache before the base fixture cleans up. Instance
        // creates a service if a test has already deleted its own, so there is one to remove in
        // either case.
        DeleteService();
        ResourceArchiveTest::TearDown();
    }

    void AddBeforeZipping() override
    {
        // Files under pack_ end up in the archive, those under resources_ stay on disk. Widths
        // must stay unique, since they are the only mark of origin; both.png is 4 wide in the
        // archive and 5 on disk.
        Write(pack_ / "bitmaps" / "button.png", Png(2));
        Write(pack_ / "bitmaps" / "icons" / "fx.png", Png(3));
        Write(pack_ / "bitmaps" / "both.png", Png(4));
        // Starts like a PNG signature but holds no image, so the file is found and then fails to
        // decode.
        Write(pack_ / "bitmaps" / "bad.png", "\x89PNG and no more");
        Write(resources_ / "bitmaps" / "both.png", Png(5));
        Write(resources_ / "bitmaps" / "disk.png", Png(6));
        Write(resources_ / "bitmaps" / "slider.png", Png(7));
    }

    // A PNG one pixel high.
    static std::string Png(int width) { return ZelTest::PngBytes(wxImage(width, 1)); }

    // Asks for the instance on each call, so it stays valid after DeleteService, where a stored
    // reference would dangle.
    static BitmapResourceService& bitmaps() { return *BitmapResourceService::Instance(); }

    // As the registry does at exit.
    static void DeleteService() { SingletonRegistry::GetInstance()->Remove(BitmapResourceService::Instance()); }

    static int WidthOf(const std::shared_ptr<wxBitmap>& bitmap)
    {
        // Null and invalid bitmaps both give 0, a width no test picture has, so a failed load
        // shows up as a plain mismatch.
        return bitmap != nullptr && bitmap->IsOk() ? bitmap->GetWidth() : 0;
    }

    static std::unique_ptr<ZelTest::WxGuiApp> app_;
};

std::unique_ptr<ZelTest::WxGuiApp> BitmapResourceTest::app_;

// A path to request and what should come back. mayBeInArchive is only a permission: disk.png has
// it set but is served from disk, hence the separate inArchive.
struct Picture {
    const wchar_t* text;
    bool mayBeInArchive;
    int width;
    bool inArchive; // served from the archive
};

const Picture kPictures[] = {
    {L"bitmap:button.png", true, 2, true},
    {L"bitmap:icons/fx.png", true, 3, true},
    {L"bitmap:both.png", true, 4, true},
    {L"bitmap:both.png", false, 5, false},
    {L"bitmap:disk.png", true, 6, false}, // not in the archive: read from disk
    {L"res:bitmaps/slider.png", false, 7, false},
};

TEST_F(BitmapResourceTest, EachPathIsLoadedOnceAndShared)
{
    for (const Picture& picture : kPictures) {
        const Path path(picture.text, picture.mayBeInArchive);
        ASSERT_EQ(path.IsInArchive(), picture.inArchive) << path.GetText();
        const std::shared_ptr<wxBitmap> first = bitmaps().GetBitmap(path);
        EXPECT_EQ(WidthOf(first), picture.width) << path.GetPath();
        EXPECT_EQ(bitmaps().GetBitmap(path), first) << path.GetPath();
        // A Path built anew from the same text finds the same bitmap, so the cache goes by the
        // path's content and not by the object passed in.
        EXPECT_EQ(bitmaps().GetBitmap(Path(picture.text, picture.mayBeInArchive)), first) << path.GetPath();
    }

    // Later requests do not read the pictures again.
    std::filesystem::remove_all(resources_);
    for (const Picture& picture : kPictures) {
        EXPECT_EQ(WidthOf(bitmaps().GetBitmap(Path(picture.text, picture.mayBeInArchive))), picture.width)
            << picture.text;
    }
}

TEST_F(BitmapResourceTest, ArchiveAndDiskTextsOfOnePictureAreTwoEntries)
{
    const Path inArchive(L"bitmap:both.png", true);
    const Path onDisk(L"bitmap:both.png", false);
    // The archive path is relative and the disk path starts at the root, so one text resolves to
    // two different keys.
    EXPECT_EQ(inArchive.GetPath(), L"bitmaps/both.png");
    EXPECT_EQ(onDisk.GetPath(), Root() + L"/Resources/bitmaps/both.png");

    const std::shared_ptr<wxBitmap> fromArchive = bitmaps().GetBitmap(inArchive);
    const std::shared_ptr<wxBitmap> fromDisk = bitmaps().GetBitmap(onDisk);
    ASSERT_NE(fromArchive, nullptr);
    ASSERT_NE(fromDisk, nullptr);
    EXPECT_NE(fromArchive, fromDisk);
    EXPECT_EQ(fromArchive->GetWidth(), 4);
    EXPECT_EQ(fromDisk->GetWidth(), 5);
    EXPECT_EQ(bitmaps().GetBitmap(inArchive), fromArchive);
    EXPECT_EQ(bitmaps().GetBitmap(onDisk), fromDisk);
}

TEST_F(BitmapResourceTest, FailuresAreLoggedEachTimeAndNotRemembered)
{
    struct Failure {
        const wchar_t* text;
        bool mayBeInArchive;
        std::string key; // as logged, after the resources folder
        bool inArchive;
    };
    const std::string folder = WideToUtf8(Root()) + "/Resources/";
    const Failure failures[] = {
        {L"bitmap:bad.png", true, "bitmaps/bad.png", true},             // does not decode
        {L"bitmap:later.png", true, folder + "bitmaps/later.png", false}, // nowhere yet
        {L"res:bitmaps/caf\u00e9.png", false, folder + "bitmaps/caf\xc3\xa9.png", false},
    };

    ZelTest::CapturedLog log;
    for (const Failure& failure : failures) {
        // Asking twice shows that a failure is not cached: the second request tries again and logs
        // again.
        EXPECT_EQ(bitmaps().GetBitmap(Path(failure.text, failure.mayBeInArchive)), nullptr) << failure.key;
        EXPECT_EQ(bitmaps().GetBitmap(Path(failure.text, failure.mayBeInArchive)), nullptr) << failure.key;
    }
    // A picture added to the resources folder afterwards is found.
    Write(resources_ / "bitmaps" / "later.png", Png(8));
    const std::shared_ptr<wxBitmap> later = bitmaps().GetBitmap(Path(L"bitmap:later.png", true));
    EXPECT_EQ(WidthOf(later), 8);
    // The earlier failures left nothing behind that blocks the path, and from the first success on
    // it is cached like any other.
    EXPECT_EQ(bitmaps().GetBitmap(Path(L"bitmap:later.png", true)), later);

    const std::string lines = log.Text();
    // Three failures requested twice make six lines. The two successful requests for later.png add
    // none.
    EXPECT_EQ(ZelTest::CountOccurrences(lines, "[BitmapResourceService.cpp:"), 6) << lines;
    for (const Failure& failure : failures) {
        // The bracket in front and the newline behind pin down the whole message, so a key with an
        // unexpected folder before it would not match.
        EXPECT_EQ(ZelTest::CountOccurrences(lines, "] Failed to load image " + failure.key + "\n"), 2) << lines;
    }
}

TEST_F(BitmapResourceTest, WithoutTheResourceServiceNothingLoads)
{
    ZelResourcesService::Release();
    ZelTest::CapturedLog log;
    // disk.png does exist in the folder, so the null result comes from the released resource
    // service and not from an absent file.
    EXPECT_EQ(bitmaps().GetBitmap(Path(L"res:bitmaps/disk.png")), nullptr);
    EXPECT_EQ(ZelTest::CountOccurrences(log.Text(),
                                        "Failed to load image " + WideToUtf8(Root()) + "/Resources/bitmaps/disk.png"),
              1);
}

TEST_F(BitmapResourceTest, HandedOutBitmapsOutliveTheService)
{
    const std::shared_ptr<wxBitmap> held = bitmaps().GetBitmap(Path(L"bitmap:button.png", true));
    ASSERT_NE(held, nullptr);
    DeleteService();
    // The service held the other reference; once it is deleted, the test is the sole owner.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(WidthOf(held), 2);

    // A new service loads the picture afresh.
    const std::shared_ptr<wxBitmap> again = bitmaps().GetBitmap(Path(L"bitmap:button.png", true));
    EXPECT_EQ(WidthOf(again), 2);
    // held is still alive here, so a new bitmap cannot reuse its address and the pointers must
    // differ.
    EXPECT_NE(again, held);
}

TEST_F(BitmapResourceTest, ThreadsShareOneServiceAndOneBitmapPerPath)
{
    DeleteService(); // the threads race to create it
    // Counted after the deletion, so exactly one more is expected once the threads have run,
    // however many of them raced to create the service.
    const int registered = SingletonRegistry::GetInstance()->GetCount();

    std::vector<Path> paths;
    for (const Picture& picture : kPictures) {
        paths.emplace_back(picture.text, picture.mayBeInArchive);
    }
    // These two must stay behind the entries of kPictures: the checks at the end match paths to
    // pictures by index and expect null for the last two.
    paths.emplace_back(L"bitmap:bad.png", true);
    paths.emplace_back(L"bitmap:none.png", true);

    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    struct Seen {
        BitmapResourceService* service = nullptr;
        std::vector<std::shared_ptr<wxBitmap>> bitmaps; // by path, from the first round
        int changes = 0;                                // later rounds that got another object
    };
    // Sized before the threads start and never resized, so each thread can write to its own
    // element without a lock.
    std::vector<Seen> seen(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            Seen& mine = seen[static_cast<std::size_t>(t)];
            std::vector<std::size_t> order(paths.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            // Fixed seeds from 1 to 8 give each thread its own repeatable order. Seed 0 is avoided
            // because this generator treats it as 1.
            std::minstd_rand random(static_cast<unsigned>(t + 1));
            mine.bitmaps.resize(paths.size());
            // Holds each thread until all eight are ready, so that their first calls to Instance
            // fall together.
            start.arrive_and_wait();
            mine.service = BitmapResourceService::Instance();
            for (int round = 0; round < kRounds; ++round) {
                std::shuffle(order.begin(), order.end(), random);
                for (std::size_t i : order) {
                    std::shared_ptr<wxBitmap> bitmap = mine.service->GetBitmap(paths[i]);
                    if (round == 0) {
                        mine.bitmaps[i] = std::move(bitmap);
                    } else if (bitmap != mine.bitmaps[i]) {
                        ++mine.changes;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // Joining makes the threads' results visible here, so seen may be read without a lock from
        // now on.
        thread.join();
    }

    EXPECT_EQ(SingletonRegistry::GetInstance()->GetCount(), registered + 1);
    for (const Seen& mine : seen) {
        EXPECT_EQ(mine.service, BitmapResourceService::Instance());
        EXPECT_EQ(mine.changes, 0);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Comparing with the first thread's pointers shows that a race on the first load still
            // leaves one shared bitmap per path.
            EXPECT_EQ(mine.bitmaps[i], seen.front().bitmaps[i]) << paths[i].GetPath();
        }
    }
    const std::vector<std::shared_ptr<wxBitmap>>& first = seen.front().bitmaps;
    for (std::size_t i = 0; i < std::size(kPictures); ++i) {
        EXPECT_EQ(WidthOf(first[i]), kPictures[i].width) << paths[i].GetPath();
    }
    EXPECT_EQ(first[paths.size() - 2], nullptr);
    EXPECT_EQ(first[paths.size() - 1], nullptr);
}

} // namespace
