#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"
#include "Services/VisualSources/Camera/DeckLinkCamera.h"
#include "System/MainThreadTasks.h"
#include "System/PixelBuffer.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

// Capture cards listed through drivers of the test tree, loaded by path
// through the same loader as the real driver (once per life of the camera
// handler, which each test ends), and the camera handler's list that the
// media library builds from them.
namespace {

struct DriverCase {
    const char* name;
    const char* library;
    std::vector<std::wstring> cameras;
    const char* logged;
};

// Each test chooses a driver of the test tree; later tests get the real
// driver's name again, which the handler's end must allow.
class DeckLinkTest : public PlayersTest::SourceServicesTest {
protected:
    void TearDown() override
    {
        SourceServicesTest::TearDown();
        EXPECT_TRUE(DeckLinkAPI::Driver::UseLibrary(DeckLinkAPI::Driver::kLibraryName));
    }
};

class DeckLinkDrivers : public DeckLinkTest, public testing::WithParamInterface<DriverCase> {};

TEST_P(DeckLinkDrivers, CardsWithAnInputBecomeCamerasAndABrokenDriverMeansNoCard)
{
    const DriverCase& c = GetParam();
    ASSERT_TRUE(DeckLinkAPI::Driver::UseLibrary(c.library));
    CameraHandler* handler = CameraHandler::Instance();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->Initialize());
    CameraEnumerator* cards = handler->GetEnumerator(CameraHandler::kDeckLink);
    ASSERT_NE(cards, nullptr);
    std::vector<std::wstring> names;
    for (Camera* camera = cards->GetFirst(); camera != nullptr; camera = cards->GetNext(camera)) {
        names.push_back(camera->GetCameraName());
        EXPECT_EQ(camera->GetCameraType(), 0);
        EXPECT_TRUE(dynamic_cast<DeckLinkCamera&>(*camera).HasInput());
        EXPECT_EQ(handler->CreateSource(Path(L"#camera:" + camera->GetCameraName()), {}), camera);
    }
    EXPECT_EQ(names, c.cameras);
    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Returning from intialize"), 1) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    // A second list replaces the first.
    ASSERT_TRUE(handler->Initialize());
    EXPECT_EQ(cards->IsEmpty(), c.cameras.empty());
    EXPECT_FALSE(DeckLinkAPI::Driver::UseLibrary(c.library));
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DeckLinkDrivers,
    testing::Values(
        DriverCase{"TwoCardsOfOneModel", ZEL_FAKE_DECKLINK,
                   {L"Intensity Pro 00", L"Intensity Pro 01", L"Unknown DeckLink 03"},
                   "DeckLink device Mini Monitor is no DeckLinkInput"},
        DriverCase{"NoLibrary", "/nonexistent/libDeckLinkAPI.so", {}, "DeckLink driver not found"},
        DriverCase{"NoFactory", ZEL_FAKE_DECKLINK_NO_FACTORY, {}, "has no CreateDeckLinkIteratorInstance_0002"},
        DriverCase{"NullIterator", ZEL_FAKE_DECKLINK_NULL_ITERATOR, {}, "Initializing DeckLink Camera Service"},
        DriverCase{"FailingNext", ZEL_FAKE_DECKLINK_FAILING_NEXT, {}, "Iterating DeckLink devices"},
        DriverCase{"RefusedInput", ZEL_FAKE_DECKLINK_REFUSED_INPUT, {},
                   "DeckLink device Intensity Pro is no DeckLinkInput"}),
    [](const testing::TestParamInfo<DriverCase>& info) { return std::string(info.param.name); });

TEST_F(DeckLinkTest, ANewHandlerLoadsTheDriverChosenAfterTheLastOneWent)
{
    ASSERT_TRUE(DeckLinkAPI::Driver::UseLibrary(ZEL_FAKE_DECKLINK_NO_FACTORY));
    ASSERT_TRUE(CameraHandler::Instance()->Initialize());
    EXPECT_TRUE(CameraHandler::Instance()->GetEnumerator(CameraHandler::kDeckLink)->IsEmpty());
    EXPECT_FALSE(DeckLinkAPI::Driver::UseLibrary(ZEL_FAKE_DECKLINK));

    // The services end, and live again.
    SingletonRegistry::GetInstance()->Remove(CameraHandler::Instance());
    CameraHandler::AllowAnotherLife();
    ASSERT_TRUE(DeckLinkAPI::Driver::UseLibrary(ZEL_FAKE_DECKLINK));
    CameraHandler* handler = CameraHandler::Instance();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->Initialize());
    EXPECT_NE(handler->GetEnumerator(CameraHandler::kDeckLink)->FindByName(L"Intensity Pro 00"), nullptr);
}

// The cards of the full test driver, captured from: the driver's exported
// calls send frames and format detections from a thread of its own, as a
// card does.
class DeckLinkCapture : public DeckLinkTest {
protected:
    using SendFrame = int (*)(int64_t, int64_t, int64_t, const uint8_t*);
    using SendFormatChange = DeckLinkAPI::HRESULT (*)(uint32_t, uint32_t, uint32_t);
    using EnabledFormat = uint32_t (*)();

    void SetUp() override
    {
        SourceServicesTest::SetUp();
        Path::SetAlias(L"prefs", prefs_.path().wstring());
        ASSERT_TRUE(SetupData::GetInstance()->SetApplicationTitle(L"DeckLink Capture Tests"));
        DeckLinkAPI::Driver::UseLibrary(ZEL_FAKE_DECKLINK);
        driver_ = dlopen(ZEL_FAKE_DECKLINK, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(driver_, nullptr);
        sendFrame_ = reinterpret_cast<SendFrame>(dlsym(driver_, "FakeDeckLinkSendFrame"));
        sendFormatChange_ = reinterpret_cast<SendFormatChange>(dlsym(driver_, "FakeDeckLinkSendFormatChange"));
        enabledFormat_ = reinterpret_cast<EnabledFormat>(dlsym(driver_, "FakeDeckLinkEnabledFormat"));
        ASSERT_TRUE(sendFrame_ != nullptr && sendFormatChange_ != nullptr && enabledFormat_ != nullptr);
    }
    void TearDown() override
    {
        if (started_ != nullptr) {
            started_->Stop();
        }
        if (CameraHandler* handler = CameraHandler::Instance()) {
            handler->GetEnumerator(CameraHandler::kDeckLink)->ReleaseAll();
        }
        if (driver_ != nullptr) {
            dlclose(driver_);
        }
        DeckLinkTest::TearDown();
    }

    // The cards listed afresh; the camera of the name.
    DeckLinkCamera* Card(const std::wstring& name = L"Intensity Pro 00")
    {
        CameraHandler* handler = CameraHandler::Instance();
        EXPECT_TRUE(handler != nullptr && handler->Initialize());
        return dynamic_cast<DeckLinkCamera*>(handler->GetEnumerator(CameraHandler::kDeckLink)->FindByName(name.c_str()));
    }

    DeckLinkCamera* StartIn(uint32_t mode)
    {
        DeckLinkCamera* camera = Card();
        if (camera == nullptr) {
            return nullptr;
        }
        camera->SetDisplayMode(mode);
        EXPECT_EQ(camera->GetCurrentModeId(), mode);
        EXPECT_TRUE(camera->Start(true));
        started_ = camera;
        return camera;
    }

    // What the engine does for one picture: trigger the worker, then read
    // the bitmap under the source's lock; empty without a bitmap.
    std::vector<uint8_t> Take(DeckLinkCamera* camera, int* format = nullptr)
    {
        camera->Trigger(0.0, false);
        camera->WaitForWorker();
        camera->Lock();
        std::vector<uint8_t> bytes;
        if (const PixelBuffer* bitmap = camera->GetBitmap(); bitmap != nullptr && bitmap->GetData() != nullptr) {
            bytes.assign(bitmap->GetData(), bitmap->GetData() + static_cast<size_t>(bitmap->GetPitch()) * bitmap->GetHeight());
            if (format != nullptr) {
                *format = bitmap->GetFormat();
            }
        }
        camera->Unlock();
        return bytes;
    }

    // Rows whose bytes tell their row, their byte and the alpha given.
    static std::vector<uint8_t> Picture(int rowBytes, int height, int alpha = -1)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(rowBytes) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < rowBytes; ++x) {
                const bool alphaByte = alpha >= 0 && x % 4 == 3;
                bytes[static_cast<size_t>(y) * rowBytes + x] = static_cast<uint8_t>(alphaByte ? alpha : y * 20 + x % 8);
            }
        }
        return bytes;
    }

    void Send(const std::vector<uint8_t>& bytes, int width, int height, int rowBytes)
    {
        ASSERT_EQ(sendFrame_(width, height, rowBytes, bytes.data()), 1);
    }

    ZelTest::TempDir prefs_;
    void* driver_ = nullptr;
    SendFrame sendFrame_ = nullptr;
    SendFormatChange sendFormatChange_ = nullptr;
    EnabledFormat enabledFormat_ = nullptr;
    DeckLinkCamera* started_ = nullptr;
};

// The four-character code of the text's first four characters.
constexpr uint32_t Code(const char* text)
{
    return DeckLinkAPI::FourCC(text[0], text[1], text[2], text[3]);
}

TEST_F(DeckLinkCapture, ModesFollowTheColourSupportTableAndTheFieldDominanceOfTheCard)
{
    DeckLinkCamera* camera = Card();
    ASSERT_NE(camera, nullptr);
    struct Expected {
        uint32_t id;
        const wchar_t* name;
        int width;
        int height;
        int dominance;
        int support;
    };
    // "Weird" (a dominance the system does not know) and "None" (no
    // format) are left out.
    const std::vector<Expected> expected = {
        {Code("Hi50"), L"1080i50", 1920, 1080, 1, 3},  {Code("Hp30"), L"1080p30", 1920, 1080, 2, 2},
        {Code("ntsc"), L"NTSC", 720, 486, 0, 1},       {Code("odd1"), L"Odd", 16, 7, 0, 3},
        {Code("psf1"), L"PsF", 16, 8, 2, 3},           {Code("fall"), L"Fallback", 16, 8, 2, 3},
        {Code("smup"), L"Small upper", 16, 8, 1, 3},   {Code("smlo"), L"Small lower", 16, 8, 0, 3},
        {Code("smpr"), L"Small progressive", 16, 8, 2, 3}};
    const std::vector<DeckLinkCamera::Mode>& modes = camera->GetModes();
    ASSERT_EQ(modes.size(), expected.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(WideToUtf8(expected[i].name));
        EXPECT_EQ(modes[i].id, expected[i].id);
        EXPECT_EQ(modes[i].name, expected[i].name);
        EXPECT_EQ(modes[i].width, expected[i].width);
        EXPECT_EQ(modes[i].height, expected[i].height);
        EXPECT_EQ(modes[i].fieldDominance, expected[i].dominance);
        EXPECT_EQ(modes[i].colourSupport, expected[i].support);
        EXPECT_DOUBLE_EQ(modes[i].frameDuration, 1001.0 / 30000.0);
    }
    EXPECT_NE(log_.TakeNew().find("Unknown field dominace mode for camera Intensity Pro 00"), std::string::npos);
    // The first mode without a stored one; interlaced modes deinterlace,
    // progressive ones do not.
    EXPECT_EQ(camera->GetCurrentModeId(), Code("Hi50"));
    EXPECT_EQ(camera->GetWidth(), 1920);
    EXPECT_TRUE(camera->GetDeinterlace());
    for (const auto& [mode, deinterlace] : std::vector<std::pair<uint32_t, bool>>{
             {Code("Hp30"), false}, {Code("ntsc"), true}, {Code("psf1"), false}, {Code("smup"), true}}) {
        camera->SetDisplayMode(mode);
        EXPECT_EQ(camera->GetCurrentModeId(), mode);
        EXPECT_EQ(camera->GetDeinterlace(), deinterlace) << mode;
    }
    EXPECT_TRUE(camera->SupportsFormatDetection());
    EXPECT_EQ(camera->GetConnections(), 3);
    EXPECT_EQ(camera->GetConnection(), 1);
    camera->SetConnection(2);
    EXPECT_EQ(camera->GetConnection(), 2);
    camera->SetConnection(4);
    EXPECT_NE(log_.Text().find("Failed to set connection 'Optical SDI In' for camera Intensity Pro 00"),
              std::string::npos);
    EXPECT_EQ(DeckLinkCamera::ConnectionName(32), L"S-Video In");
    EXPECT_EQ(DeckLinkCamera::ConnectionName(64), L"Unknown");
}

// The chosen mode is kept under the camera's name; one the card no longer
// lists leaves the camera without a mode, so it cannot start.
TEST_F(DeckLinkCapture, TheStoredModeIsChosenAgainAndOneTheCardNoLongerListsLeavesNone)
{
    DeckLinkCamera* camera = Card();
    ASSERT_NE(camera, nullptr);
    camera->SetDisplayMode(Code("ntsc"));
    uint32_t stored = 0;
    unsigned count = sizeof stored;
    ASSERT_TRUE(SetupData::GetInstance()->GetBinary(L"cam:Intensity Pro 00:decklinkmode", &stored, count));
    EXPECT_EQ(stored, Code("ntsc"));
    camera = Card();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCurrentModeId(), Code("ntsc"));

    const uint32_t gone = Code("gone");
    ASSERT_TRUE(SetupData::GetInstance()->SetBinary(L"cam:Intensity Pro 00:decklinkmode", &gone, sizeof gone));
    camera = Card();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCurrentModeId(), DeckLinkAPI::kModeUnknown);
    EXPECT_EQ(camera->GetWidth(), 0);
    EXPECT_FALSE(camera->DoStart());
    EXPECT_EQ(camera->GetBitmap(), nullptr);
    // The other card of the model keeps its own.
    EXPECT_EQ(Card(L"Intensity Pro 01")->GetCurrentModeId(), Code("Hi50"));
}

TEST_F(DeckLinkCapture, FramesReachTheEngineOnlyWhileCapturingAndOnlyOnceEach)
{
    DeckLinkCamera* camera = StartIn(Code("smpr"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(enabledFormat_(), DeckLinkAPI::kFormat8BitYUV);
    EXPECT_EQ(camera->GetBitmap(), nullptr);
    EXPECT_TRUE(Take(camera).empty());
    EXPECT_FALSE(camera->HasNewFrame());
    const std::vector<uint8_t> picture = Picture(32, 8);
    Send(picture, 16, 8, 32);
    int format = 0;
    EXPECT_EQ(Take(camera, &format), picture);
    EXPECT_EQ(format, 4);
    EXPECT_TRUE(camera->HasNewFrame());
    EXPECT_FALSE(camera->HasNewFrame());
    camera->Stop();
    started_ = nullptr;
    EXPECT_EQ(camera->GetBitmap(), nullptr);
    EXPECT_EQ(sendFrame_(16, 8, 32, picture.data()), 0);
}

struct DeinterlaceCase {
    const char* name;
    const char* mode;
    bool bgra;
    int height;
    bool deinterlaceOn;
};

class DeckLinkDeinterlace : public DeckLinkCapture, public testing::WithParamInterface<DeinterlaceCase> {};

// Row pairs become one row: the second row of each pair with the upper
// field first, the first with the lower field first, for YUV as it is and
// for BGRA as the average of the pair with full alpha. An odd height, or
// deinterlacing turned off, copies the frame.
TEST_P(DeckLinkDeinterlace, RowPairsBecomeTheKeptRowOrTheirAverage)
{
    const DeinterlaceCase& c = GetParam();
    DeckLinkCamera* camera = StartIn(Code(c.mode));
    ASSERT_NE(camera, nullptr);
    if (c.bgra) {
        ASSERT_EQ(sendFormatChange_(DeckLinkAPI::kColorspaceChanged, 0, DeckLinkAPI::kDetectedRGB444),
                  DeckLinkAPI::S_OK);
        Take(camera);
        ASSERT_EQ(camera->GetPixelKind(), DeckLinkCamera::kBgra);
        ASSERT_EQ(enabledFormat_(), DeckLinkAPI::kFormat8BitBGRA);
    }
    camera->SetDeinterlace(c.deinterlaceOn);
    const int rowBytes = c.bgra ? 64 : 32;
    const std::vector<uint8_t> picture = Picture(rowBytes, c.height, c.bgra ? 7 : -1);
    Send(picture, 16, c.height, rowBytes);
    const std::vector<uint8_t> taken = Take(camera);
    ASSERT_EQ(taken.size(), picture.size());
    const bool pairs = c.deinterlaceOn && c.height % 2 == 0;
    const bool upperFirst = std::string(c.mode) == "smup";
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < rowBytes; ++x) {
            const auto at = [&](int row) { return picture[static_cast<size_t>(row) * rowBytes + x]; };
            int expected = at(y);
            if (pairs && c.bgra) {
                expected = x % 4 == 3 ? 255 : (at(y / 2 * 2) + at(y / 2 * 2 + 1)) >> 1;
            } else if (pairs) {
                expected = at(y / 2 * 2 + (upperFirst ? 1 : 0));
            }
            ASSERT_EQ(taken[static_cast<size_t>(y) * rowBytes + x], expected) << "row " << y << " byte " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DeckLinkDeinterlace,
    testing::Values(DeinterlaceCase{"UpperFieldFirstYuv", "smup", false, 8, true},
                    DeinterlaceCase{"LowerFieldFirstYuv", "smlo", false, 8, true},
                    DeinterlaceCase{"UpperFieldFirstBgra", "smup", true, 8, true},
                    DeinterlaceCase{"OddHeightIsCopied", "odd1", false, 7, true},
                    DeinterlaceCase{"TurnedOffIsCopied", "smlo", false, 8, false}),
    [](const testing::TestParamInfo<DeinterlaceCase>& info) { return std::string(info.param.name); });

// Kind 1 pictures whose first pixel has no alpha get full alpha; others
// keep theirs.
TEST_F(DeckLinkCapture, BgraFramesWithoutAlphaInTheFirstPixelGetFullAlpha)
{
    DeckLinkCamera* camera = StartIn(Code("smpr"));
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(sendFormatChange_(DeckLinkAPI::kColorspaceChanged, 0, DeckLinkAPI::kDetectedRGB444), DeckLinkAPI::S_OK);
    Take(camera);
    ASSERT_EQ(camera->GetPixelKind(), DeckLinkCamera::kBgra);
    for (const int alpha : {0, 9}) {
        SCOPED_TRACE(alpha);
        Send(Picture(64, 8, alpha), 16, 8, 64);
        int format = 0;
        const std::vector<uint8_t> taken = Take(camera, &format);
        EXPECT_EQ(format, 3);
        EXPECT_EQ(taken, Picture(64, 8, alpha == 0 ? 255 : alpha));
    }
}

// A larger frame than the first, without a mode event, is copied whole
// while the engine reads under the source's lock.
TEST_F(DeckLinkCapture, ALargerFrameWithoutAModeEventIsCopiedWholeWhileTheEngineReads)
{
    DeckLinkCamera* camera = StartIn(Code("smpr"));
    ASSERT_NE(camera, nullptr);
    Send(Picture(32, 8), 16, 8, 32);
    Take(camera);
    std::atomic<bool> reading{true};
    std::thread engine([&] {
        while (reading.load()) {
            camera->Lock();
            if (const PixelBuffer* bitmap = camera->GetBitmap(); bitmap != nullptr && bitmap->GetData() != nullptr) {
                volatile int64_t sum = bitmap->ComputeByteSum();
                (void)sum;
            }
            camera->Unlock();
        }
    });
    const std::vector<uint8_t> large = Picture(256, 64);
    for (int i = 0; i < 5; ++i) {
        Send(large, 128, 64, 256);
        Take(camera);
    }
    reading.store(false);
    engine.join();
    EXPECT_EQ(Take(camera), large);
}

// The card detects another format: a mode it lists and a colour format the
// mode has are taken at the next trigger; RGB on a YUV-only mode is refused.
TEST_F(DeckLinkCapture, FormatDetectionChangesModeAndKindAtTheNextTriggerOnlyWhenTheModeHasTheFormat)
{
    DeckLinkCamera* camera = StartIn(Code("Hp30"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(sendFormatChange_(DeckLinkAPI::kColorspaceChanged, 0, DeckLinkAPI::kDetectedRGB444), DeckLinkAPI::E_FAIL);
    EXPECT_EQ(sendFormatChange_(DeckLinkAPI::kColorspaceChanged, 0, 0), DeckLinkAPI::E_FAIL);
    Take(camera);
    EXPECT_EQ(camera->GetPixelKind(), DeckLinkCamera::kYuv);
    EXPECT_EQ(camera->GetCurrentModeId(), Code("Hp30"));

    EXPECT_EQ(sendFormatChange_(DeckLinkAPI::kDisplayModeChanged | DeckLinkAPI::kColorspaceChanged, Code("Hi50"),
                                DeckLinkAPI::kDetectedRGB444),
              DeckLinkAPI::S_OK);
    EXPECT_EQ(camera->GetCurrentModeId(), Code("Hp30"));
    Take(camera);
    EXPECT_EQ(camera->GetCurrentModeId(), Code("Hi50"));
    EXPECT_EQ(camera->GetPixelKind(), DeckLinkCamera::kBgra);
    EXPECT_EQ(enabledFormat_(), DeckLinkAPI::kFormat8BitBGRA);
    EXPECT_TRUE(camera->GetDeinterlace());
}

// A mode with both formats whose input refuses YUV captures in BGRA.
TEST_F(DeckLinkCapture, AModeWithBothFormatsFallsBackToTheOtherWhenTheInputRefusesOne)
{
    DeckLinkCamera* camera = StartIn(Code("fall"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetPixelKind(), DeckLinkCamera::kBgra);
    EXPECT_EQ(enabledFormat_(), DeckLinkAPI::kFormat8BitBGRA);
    Send(Picture(64, 8, 255), 16, 8, 64);
    int format = 0;
    EXPECT_EQ(Take(camera, &format), Picture(64, 8, 255));
    EXPECT_EQ(format, 3);
}

// With a user-interface thread bound, another thread's start is a request
// in the single slot: it wakes the user-interface thread through its task
// queue and runs on whichever thread takes it first; the caller returns
// after it ran.
TEST_F(DeckLinkCapture, StartFromAnotherThreadRunsAsAMainThreadRequest)
{
    DeckLinkCamera* camera = Card();
    ASSERT_NE(camera, nullptr);
    camera->SetDisplayMode(Code("smpr"));
    MainThreadTasks::Instance()->BindToCurrentThread();
    bool started = false;
    std::thread worker([&] { started = camera->DoStart(); });
    worker.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(MainThreadTasks::Instance()->GetPendingCount(), 1u);
    // The user-interface thread's pump finds the slot empty.
    EXPECT_EQ(MainThreadTasks::Instance()->RunPending(), 1u);
    Send(Picture(32, 8), 16, 8, 32);
    EXPECT_EQ(Take(camera), Picture(32, 8));
    std::thread stopper([&] { camera->DoStop(); });
    stopper.join();
    MainThreadTasks::Instance()->RunPending();
    EXPECT_EQ(camera->GetBitmap(), nullptr);
}

} // namespace
