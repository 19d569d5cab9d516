/*
 * Checks FFmpeg-backed cameras at two levels: as entries of the camera handler's list, and as a
 * bare ZEL_AV_Capture with its ring of frame slots. ListedDevices stands in for the system's
 * device list, and the fixture's List puts an enumerator over it into the handler and initialises
 * it. The frames come from a running source, so the tests wait on counters and compare with bounds
 * instead of exact frame numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/Camera/LinuxCamera_V4L2.h"
#include "Services/VisualSources/Camera/ZEL_AV_Capture.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"
#include "ZelTest/WaitUntil.h"

// Cameras opened through FFmpeg's capture inputs: the tests list generated
// sources of the "lavfi" input as devices, at 30 frames per second in real
// time, so frames arrive as a camera's would.
namespace {

constexpr const char* kSource = "testsrc=size=320x240:rate=30,realtime";

class ListedDevices final : public ZEL_AV_List {
public:
    explicit ListedDevices(std::vector<std::string> names)
        : names_(std::move(names))
    {
    }
    std::vector<CaptureDeviceEntry> CreateDevicesList() override
    {
        std::vector<CaptureDeviceEntry> devices;
        for (const std::string& name : names_) {
            devices.push_back(CaptureDeviceEntry::Make(name, kSource, "lavfi"));
        }
        return devices;
    }

private:
    std::vector<std::string> names_;
};

class CameraCaptureTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        // The probe decides whether the handler gets a capture enumerator, so its answer is set
        // before the base fixture brings the services up.
        CameraHandler::SetCaptureProbe([] { return true; });
        SourceServicesTest::SetUp();
    }

    // Ownership of the enumerator moves to the handler, so the reference is taken before the move
    // empties the pointer. Another call puts a new enumerator under the same key; a reference from
    // an earlier call should not be used after that.
    LinuxCameraEnumerator_V4L2& List(std::vector<std::string> names)
    {
        auto cameras = std::make_unique<LinuxCameraEnumerator_V4L2>(std::make_unique<ListedDevices>(std::move(names)));
        LinuxCameraEnumerator_V4L2& list = *cameras;
        CameraHandler::Instance()->SetEnumerator(CameraHandler::kCapture, std::move(cameras));
        EXPECT_TRUE(CameraHandler::Instance()->Initialize());
        return list;
    }

    static std::vector<std::wstring> Names(CameraEnumerator& list)
    {
        std::vector<std::wstring> names;
        for (Camera* camera = list.GetFirst(); camera != nullptr; camera = list.GetNext(camera)) {
            names.push_back(camera->GetCameraName());
        }
        return names;
    }
};

// The order of the devices matters: "USB Camera Pro" comes first and keeps its name, the first
// "USB Camera" is contained in it and becomes number 2, and the next one becomes number 3.
TEST_F(CameraCaptureTest, ADeviceNamedLikeAnEarlierOneOrPartOfItsNameGetsANumber)
{
    LinuxCameraEnumerator_V4L2& list = List({"USB Camera Pro", "USB Camera", "USB Camera", "Other"});
    EXPECT_EQ(Names(list),
              (std::vector<std::wstring>{L"USB Camera Pro", L"USB Camera 2", L"USB Camera 3", L"Other"}));
    for (Camera* camera = list.GetFirst(); camera != nullptr; camera = list.GetNext(camera)) {
        EXPECT_EQ(camera->GetCameraType(), 3);
        EXPECT_STREQ(camera->GetInfoText(), L"Camera");
    }
    // A system without devices still initialises successfully, which List checks, and gives an
    // empty list.
    EXPECT_TRUE(List({}).IsEmpty());
}

TEST_F(CameraCaptureTest, TheBitmapIsEmptyBeforeTheFirstFrameThenShowsTheNewestFrame)
{
    Camera* camera = List({"Generated"}).GetFirst();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetWidth(), 0);
    // Before the first frame there is a bitmap object with no data and no width, whereas after
    // Close and Uninit the bitmap itself is null. Code that reads pictures has to expect both.
    PixelBuffer* before = camera->GetBitmap();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetWidth(), 0);
    EXPECT_EQ(before->GetData(), nullptr);

    // Two frames at 30 Hz lie 33.3 ms apart, so a Start that really waited for both takes at least
    // 30 ms.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(camera->Start(true));
    // Start waits for two frames of a 30 Hz source.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    const auto* capture = dynamic_cast<LinuxCamera_V4L2&>(*camera).GetCapture();
    EXPECT_GE(capture->GetWriteIndex(), 2);
    EXPECT_EQ(camera->GetWidth(), 320);
    EXPECT_EQ(camera->GetHeight(), 240);
    PixelBuffer* bitmap = camera->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->GetData(), nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 320);
    EXPECT_EQ(bitmap->GetHeight(), 240);
    // Four bytes a pixel and no padding: 320 * 4 = 1280 bytes a row.
    EXPECT_EQ(bitmap->GetPitch(), 320 * 4);
    // The test picture is not black.
    bool coloured = false;
    for (int i = 0; i < 320 * 4 && !coloured; ++i) {
        coloured = bitmap->GetData()[i] != 0;
    }
    EXPECT_TRUE(coloured);
    camera->Stop();

    // Without its capture object the camera cannot capture again (a worker
    // source's Start itself always answers true).
    camera->Close();
    camera->Uninit();
    EXPECT_FALSE(camera->DoStart());
    EXPECT_EQ(camera->GetBitmap(), nullptr);
    EXPECT_EQ(camera->GetWidth(), 0);
}

// A reader holds the newest frame while the source runs on: its slot is
// left alone, the writer skips frames instead, and after the release the
// reader gets a newer frame.
TEST_F(CameraCaptureTest, TheNewestFrameIsHandedOutAndAHeldSlotIsNotRecycled)
{
    ZEL_AV_Capture capture(CaptureDeviceEntry::Make("Generated", kSource, "lavfi"));
    CaptureFrame none;
    EXPECT_FALSE(capture.GetLatestCaptureBitmap(none));
    ASSERT_TRUE(capture.SetupCaptureSession());
    CaptureFrame held;
    // A successful call holds the slot until Release is given its number; the copy made below
    // shows later whether the writer touched it.
    ASSERT_TRUE(capture.GetLatestCaptureBitmap(held));
    const int heldAt = capture.GetWriteIndex();
    const std::vector<uint8_t> pixels(held.data, held.data + static_cast<size_t>(held.bytesPerRow) * held.height);
    // More frames than the ring has slots.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return capture.GetSkippedFrames() >= 3; }, std::chrono::seconds(5),
                                   std::chrono::milliseconds(5)));
    EXPECT_EQ(std::memcmp(held.data, pixels.data(), pixels.size()), 0);
    // With one slot held the writer gets at most two frames further and then only counts skips.
    // Three skips therefore need about five frames, or 170 ms, well within the five seconds
    // allowed.
    EXPECT_LE(capture.GetWriteIndex(), heldAt + 2);
    capture.Release(held.slot);
    const int skipped = capture.GetSkippedFrames();
    // Index heldAt + 3 is out of reach while the slot is held, so arriving there proves that the
    // release set the writer going again.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return capture.GetWriteIndex() >= heldAt + 3; }, std::chrono::seconds(5),
                                   std::chrono::milliseconds(5)));
    CaptureFrame newer;
    ASSERT_TRUE(capture.GetLatestCaptureBitmap(newer));
    EXPECT_GE(capture.GetWriteIndex(), heldAt + 3);
    // The source runs on while the counters are read, so one more skip around the release is
    // tolerated; steady skipping is not.
    EXPECT_LE(capture.GetSkippedFrames() - skipped, 1);
    capture.Release(newer.slot);
    capture.Stop();
}

} // namespace
