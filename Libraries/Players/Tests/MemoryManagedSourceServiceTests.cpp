/*
 * Checks which visual sources a MemoryManagedSourceService closes, reopens or drops once its count
 * limit or memory budget is reached. The fixture puts three controls on top of the shared
 * services: a clock that moves when a test ticks it, a memory reading held in a variable, and a
 * service built with a limit of 2. Tests save small PNG pictures in the temporary folder, open
 * them through the service and judge the outcome by IsOpened, the use and source counts and the
 * captured log.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <wx/image.h>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/ThumbnailHelper.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "ZelTest/PngImage.h"

namespace {

class FakeClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds.load(); }
    std::atomic<int64_t> milliseconds{1000};
};

class MemoryManagedSourceServiceTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        clock_ = std::make_shared<FakeClock>();
        SysTime::Install(clock_);
        TimeService::Instance();
        wxInitAllImageHandlers();
        managed_ = std::make_unique<MemoryManagedSourceService>(2);
        // The probe reads memory_ at the time of the call, so a test changes the reading by
        // assigning to it. memory_ is declared before managed_ and therefore outlives the service
        // that holds this lambda.
        managed_->SetMemoryProbe([this] { return memory_.load(); });
    }
    void TearDown() override
    {
        // The managed service ends first, while the services of the base fixture and the fake
        // clock are still installed.
        managed_.reset();
        SourceServicesTest::TearDown();
        SysTime::Release();
        // The handlers this fixture gave the toolkit go with it.
        wxImage::CleanUpHandlers();
    }

    Path Picture(const std::string& name)
    {
        PlayersTest::SavePicture(File(name), FIF_PNG);
        return PathOf(File(name));
    }
    void Tick() { clock_->milliseconds += 1000; }

    std::shared_ptr<FakeClock> clock_;
    std::atomic<int64_t> memory_{100};
    std::unique_ptr<MemoryManagedSourceService> managed_;
};

TEST_F(MemoryManagedSourceServiceTest, OpeningBeyondTheLimitClosesTheLongestIdleFirst)
{
    VisualSource* a = managed_->OpenSource(Picture("001_a.png"));
    Tick();
    VisualSource* b = managed_->OpenSource(Picture("002_b.png"));
    Tick();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsOpened() && b->IsOpened());
    // a was used last: b is now idle longest.
    a->MarkIdle();
    Tick();
    // On the fake clock a opened at 1000, b at 2000, a went idle at 3000 and it is now 4000. With
    // two sources open the limit is reached, and b has the older mark.
    VisualSource* c = managed_->OpenSource(Picture("003_c.png"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(a->IsOpened());
    EXPECT_FALSE(b->IsOpened());
    EXPECT_TRUE(c->IsOpened());

    // A started source is never closed.
    ASSERT_TRUE(managed_->StartSource(a, true));
    Tick();
    c->MarkIdle();
    // c was marked idle at 5000, later than a, so by idle time alone a would have to go. Only its
    // started state keeps it open.
    VisualSource* d = managed_->OpenSource(Picture("004_d.png"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(a->IsOpened());
    EXPECT_FALSE(c->IsOpened());
    managed_->StopSource(a);

    // Opening a closed source again makes room the same way.
    Tick();
    ASSERT_TRUE(managed_->PrepareSource(b));
    EXPECT_TRUE(b->IsOpened());
}

TEST_F(MemoryManagedSourceServiceTest, OverTheMemoryBudgetTheOutOfMemoryPictureIsAnswered)
{
    PlayersTest::SavePicture(File("OOM.png"), FIF_PNG);
    // The picture is saved and the alias points to its folder before the out-of-memory source is
    // created.
    Path::SetAlias(L"bitmap", dir_.path().wstring());
    ASSERT_TRUE(managed_->CreateOutOfMemorySource());
    VisualSource* kept = managed_->OpenSource(Picture("001_a.png"));
    ASSERT_NE(kept, nullptr);
    // The reading stays at 5000 whatever the service closes, so closing kept cannot bring it back
    // under the budget and the open has to end with the fallback picture.
    memory_ = 5000;
    EXPECT_EQ(managed_->OpenSource(Picture("002_b.png")), managed_->GetOutOfMemorySource());
    EXPECT_FALSE(kept->IsOpened());
    EXPECT_NE(log_.Text().find("Failed to get free enough memory (memory 5000MB)"), std::string::npos);
    VisualSource* oom = managed_->GetOutOfMemorySource();
    // For an ordinary source ReleaseSource sets the caller's pointer to null; the shared
    // out-of-memory source keeps both its pointer and its open state.
    managed_->ReleaseSource(&oom);
    EXPECT_EQ(oom, managed_->GetOutOfMemorySource());
    EXPECT_TRUE(oom->IsOpened());
}

TEST_F(MemoryManagedSourceServiceTest, AValidThumbnailAnswersWithoutOpeningTheFile)
{
    const Path path = Picture("005_pic.png");
    VisualSource* first = managed_->OpenSource(path);
    ASSERT_NE(first, nullptr);
    const std::wstring thumbnail = ThumbnailHelper::ThumbnailPath(path.GetPath());
    ASSERT_TRUE(std::filesystem::exists(thumbnail));
    uint32_t code = 0;
    ThumbnailHelper::Digest digest{};
    ASSERT_TRUE(ThumbnailHelper::ValidateThumbnail(path.GetPath(), &code, &digest, nullptr));
    EXPECT_EQ(code, HandlerCode('P', 'N', 'G', ' '));
    EXPECT_EQ(digest, first->GetFileDigest());

    // The first open left a valid thumbnail, so this second source for the same path can answer
    // from it and stays closed through all the queries below.
    VisualSource* second = managed_->OpenSource(path);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsOpened());
    EXPECT_EQ(second->GetFileDigest(), first->GetFileDigest());
    std::wstring description;
    ASSERT_TRUE(managed_->GetDescription(second, description));
    EXPECT_EQ(description, L"Visual: " + path.GetPath() + L"\nImage Loader (16x16)\nCodec: PNG");
    SourceInfo info;
    ASSERT_TRUE(managed_->GetInfo(second, info));
    EXPECT_EQ(info.width, 16);
    wxImage image;
    ASSERT_TRUE(managed_->GetThumbnail(second, image));
    // Pixel (0, 0) of the marked picture is half transparent, so its opaque neighbour in the red
    // top half is read.
    EXPECT_GT(image.GetRed(1, 0), 200);
    EXPECT_FALSE(second->IsOpened());
}

TEST_F(MemoryManagedSourceServiceTest, AStoredHandlerThatRefusesTheKindIsNotTrusted)
{
    const Path path = Picture("006_pic.png");
    // The stored thumbnail names a JPEG handler for a file that is really PNG, which forces the
    // service to open the file itself.
    wxImage image(2, 2, true);
    ASSERT_TRUE(ThumbnailHelper::WriteThumbnail(path.GetPath(), image, L"", SourceInfo{},
                                                HandlerCode('J', 'P', 'E', 'G'), {}, false));
    VisualSource* source = managed_->OpenSource(path);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsOpened());
    // The number holds the four letters with the first in the lowest byte: J is 4A, P 50, E 45 and
    // G 47, giving 0x4745504A.
    EXPECT_NE(log_.Text().find("Can't find handler for FourCC 'J''P''E''G' (0x4745504A) for file"),
              std::string::npos);
}

TEST_F(MemoryManagedSourceServiceTest, ReleasedSourcesNobodyStartedAreDropped)
{
    const Path path = Picture("007_pic.png");
    for (int i = 0; i < 20; ++i) {
        VisualSource* source = managed_->OpenSource(path);
        ASSERT_NE(source, nullptr);
        managed_->ReleaseSource(&source);
        EXPECT_EQ(source, nullptr);
    }
    // One is allowed because the source released last may still be counted until a later call
    // drops it.
    EXPECT_LE(managed_->GetSourceCount(), 1u);
    // A released source that a controller still plays stays.
    VisualSource* played = managed_->OpenSource(path);
    // ReleaseSource clears the pointer it is given, so a copy is released and played stays usable
    // for the checks.
    VisualSource* handle = played;
    ASSERT_TRUE(managed_->StartSource(played, true));
    managed_->ReleaseSource(&handle);
    // This open gives the service another occasion to drop released sources. The two left are the
    // played one and the one opened here.
    managed_->OpenSource(path);
    EXPECT_EQ(managed_->GetSourceCount(), 2u);
    EXPECT_EQ(played->GetUseCount(), 1);
    managed_->StopSource(played);
}

} // namespace

namespace {

TEST_F(MemoryManagedSourceServiceTest, ASourceInUseStaysStartedUntilItsLastUserLetsGo)
{
    VisualSource* mask = managed_->OpenSource(Picture("001_mask.png"));
    ASSERT_NE(mask, nullptr);
    // Closed by hand, so that the first UseSource has to open it again.
    mask->Close();
    ASSERT_TRUE(managed_->UseSource(mask, true));
    EXPECT_TRUE(mask->IsOpened());
    EXPECT_EQ(mask->GetUseCount(), 1);
    ASSERT_TRUE(managed_->UseSource(mask, true));
    EXPECT_EQ(mask->GetUseCount(), 2);
    managed_->UnuseSource(mask);
    EXPECT_EQ(mask->GetUseCount(), 1);
    EXPECT_TRUE(mask->IsOpened());
    managed_->UnuseSource(mask);
    EXPECT_EQ(mask->GetUseCount(), 0);
    EXPECT_FALSE(mask->IsOpened());
    // One more let-go than uses changes nothing; no source is refused.
    managed_->UnuseSource(mask);
    EXPECT_EQ(mask->GetUseCount(), 0);
    EXPECT_FALSE(managed_->UseSource(nullptr, true));
    managed_->UnuseSource(nullptr);
}

} // namespace
