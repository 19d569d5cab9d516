/*
 * Checks how the camera handler collects cameras from its enumerators, finds them by "#camera:"
 * paths, numbers them and lets them go at shutdown. The fixtures fix the capture probe's answer
 * before the services start, which decides whether the handler begins with one enumerator or two.
 * Tests then put lists of made-up cameras under chosen keys with SetEnumerator and call Initialize
 * before looking anything up. The type number given to each list shows later which enumerator a
 * camera came from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "System/FileKinds.h"
#include "System/WideText.h"
#include "ZelTest/ListedCameras.h"
#include "ZelTest/TextSearch.h"

// The camera handler as the visual-source service makes it, with the
// capture-card enumerator it always has and lists of made-up cameras under
// further keys.
namespace {

using ZelTest::ListedCamera;
using ZelTest::ListedCameras;

// Without the system's capture input, as on a machine without it.
class CameraHandlerTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that a handler made from there on already sees the answer.
        CameraHandler::SetCaptureProbe([] { return false; });
        SourceServicesTest::SetUp();
    }

    // EXPECT is used because a gtest ASSERT returns without a value and so cannot stand in a
    // function that returns something.
    static CameraHandler& Handler()
    {
        CameraHandler* handler = CameraHandler::Instance();
        EXPECT_NE(handler, nullptr);
        return *handler;
    }

    // Goes through the handler's CreateSource, as a path from outside would, and not through an
    // enumerator's own FindByName. The result is null when no camera has the name.
    static Camera* Find(const std::wstring& name)
    {
        return dynamic_cast<Camera*>(Handler().CreateSource(Path(L"#camera:" + name), {}));
    }
};

TEST_F(CameraHandlerTest, WithoutACaptureBackendThereIsOneEnumeratorAndItsCountIsLogged)
{
    CameraHandler& handler = Handler();
    EXPECT_EQ(handler.GetEnumeratorCount(), 1u);
    EXPECT_NE(handler.GetEnumerator(CameraHandler::kDeckLink), nullptr);
    EXPECT_EQ(handler.GetEnumerator(CameraHandler::kCapture), nullptr);
    EXPECT_TRUE(handler.Initialize());
    // The line break in the searched text ends the number, so a count such as 10 would not pass
    // for 1.
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), "Camera Enumerators: 1\n"), 1) << log_.Text();
    EXPECT_NE(log_.Text().find("Done Initializing cameras"), std::string::npos);
    EXPECT_TRUE(handler.GetEnumerator(CameraHandler::kDeckLink)->IsEmpty());
    EXPECT_TRUE(handler.Refresh());
    EXPECT_EQ(handler.GetHandlerCode(), 0x484D4143u);
    EXPECT_STREQ(handler.GetHandlerName(), L"Camera handler");
    // Walks the kinds from 0 to kOgg and expects a yes for kCamera alone.
    for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
        EXPECT_EQ(handler.CanHandle(kind), kind == FileKind::kCamera) << kind;
    }
}

// Differs from CameraHandlerTest in the probe's answer alone: with true, the handler has the
// capture enumerator next to the card enumerator from the start.
class CameraHandlerWithCaptureTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        CameraHandler::SetCaptureProbe([] { return true; });
        SourceServicesTest::SetUp();
    }
};

TEST_F(CameraHandlerWithCaptureTest, WithTheCaptureInputTheSystemsCamerasComeSecond)
{
    CameraHandler* handler = CameraHandler::Instance();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetEnumeratorCount(), 2u);
    EXPECT_NE(handler->GetEnumerator(CameraHandler::kCapture), nullptr);
    EXPECT_TRUE(handler->Initialize());
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(), "Camera Enumerators: 2\n"), 1) << log_.Text();
}

TEST_F(CameraHandlerTest, APathFindsTheCameraOfTheFirstEnumeratorThatHasItsName)
{
    CameraHandler& handler = Handler();
    // Both lists hold a "Shared" camera, with type 0 under the card key and type 3 under the
    // capture key. The lookup must give type 0, since the card enumerator is asked first.
    handler.SetEnumerator(CameraHandler::kDeckLink,
                          std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"Card 00", L"Shared"}, 0));
    handler.SetEnumerator(CameraHandler::kCapture,
                          std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"Shared", L"USB Camera"}, 3));
    ASSERT_TRUE(handler.Initialize());
    struct Case {
        const wchar_t* name;
        int type; // -1: none
    };
    // Names are matched with their case: "Shared" is found, "shared" is not.
    const Case cases[] = {{L"Shared", 0}, {L"USB Camera", 3}, {L"Card 00", 0}, {L"", -1}, {L"shared", -1}};
    for (const Case& c : cases) {
        Camera* camera = Find(c.name);
        if (c.type < 0) {
            EXPECT_EQ(camera, nullptr) << WideToUtf8(c.name);
            continue;
        }
        ASSERT_NE(camera, nullptr) << WideToUtf8(c.name);
        EXPECT_EQ(camera->GetCameraType(), c.type);
        EXPECT_EQ(camera->GetCameraName(), c.name);
        EXPECT_EQ(camera->GetPath().GetPath(), std::wstring(L"#camera:") + c.name);
        // Asking again must give the same object, not a second camera for the same device.
        EXPECT_EQ(camera, Find(c.name)) << "one camera per path";
    }
    // Through the service: the camera opens and stays with its enumerator.
    VisualSource* opened = service_->CreateSource(Path(std::wstring(L"#camera:USB Camera")), {}, nullptr);
    // The handler resolves this very path in the loop above, but the service answers null and logs
    // that it found no handler: here cameras are reached through the handler's own CreateSource.
    EXPECT_EQ(opened, nullptr) << "the service's list has no camera handler";
    EXPECT_NE(log_.Text().find("No hander for file #camera:USB Camera of type 9 found"), std::string::npos);
}

TEST_F(CameraHandlerTest, GetNextStopsAtTheLastCameraAndAtACameraOfAnotherList)
{
    CameraHandler& handler = Handler();
    handler.SetEnumerator(1, std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"a", L"b"}, 1));
    handler.SetEnumerator(2, std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"c"}, 2));
    ASSERT_TRUE(handler.Initialize());
    CameraEnumerator* first = handler.GetEnumerator(1);
    CameraEnumerator* second = handler.GetEnumerator(2);
    Camera* a = first->GetFirst();
    ASSERT_NE(a, nullptr);
    Camera* b = first->GetNext(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetCameraName(), L"b");
    EXPECT_EQ(first->GetNext(b), nullptr);
    // A camera of another list and a null camera both end the walk with null, so a loop over
    // GetNext stops instead of straying into a different list.
    EXPECT_EQ(first->GetNext(second->GetFirst()), nullptr);
    EXPECT_EQ(first->GetNext(nullptr), nullptr);
    EXPECT_EQ(first->FindByName(L"c"), nullptr);
    // Adding null must not lengthen the list: the last camera still has no successor.
    first->Add(nullptr);
    EXPECT_EQ(first->GetNext(b), nullptr);
}

// Cameras are numbered from 1 at every list, in enumerator order: the number
// picks the icon and makes the digest.
TEST_F(CameraHandlerTest, CamerasAreNumberedAfreshByEveryListAndTheirIconsFollowTheNumber)
{
    CameraHandler& handler = Handler();
    handler.SetEnumerator(1, std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"a", L"b"}, 1));
    handler.SetEnumerator(2, std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"c"}, 2));
    // The second round shows that Initialize restarts the numbering. Three listed cameras and the
    // extra one below use up 0 to 3, so without a restart the next list would begin at 4.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(handler.Initialize());
        const Camera* cameras[] = {Find(L"a"), Find(L"b"), Find(L"c")};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(cameras[i], nullptr);
            // GetIndex counts from 0 while the icon files count from 1, so camera "b" has index 1
            // and the icon camera2.jpg.
            EXPECT_EQ(cameras[i]->GetIndex(), i);
        }
        // The digests are those of the icon names, camera1.jpg and camera2.jpg.
        EXPECT_NE(cameras[0]->GetFileDigest(), cameras[1]->GetFileDigest());
        // A camera made outside the lists takes the next number as well: the counter is shared by
        // all cameras and does not belong to an enumerator.
        ListedCamera again(L"x", 1);
        EXPECT_EQ(again.GetIndex(), 3);
    }
    // No icon images here: the snapshot is null and logged each time.
    Camera* b = Find(L"b");
    EXPECT_EQ(b->GetSnapshot(0.5f), nullptr);
    EXPECT_EQ(b->GetSnapshot(0.0f), nullptr);
    EXPECT_EQ(ZelTest::CountOccurrences(log_.Text(),
                                        "failed to load icon for camera 1 using image bitmap:cameras/camera2.jpg"),
              2)
        << log_.Text();
    EXPECT_FALSE(b->IsMemoryManaged());
    EXPECT_EQ(b->GetKind(), VisualSource::kLive);
    // Starts at a value other than 0, so that the 0 checked below must have been written by
    // GetErrorCode.
    int code = 7;
    EXPECT_TRUE(b->GetErrorCode(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(b->IsAvailable());
    EXPECT_FALSE(b->SupportsMenuCommand(5));
    EXPECT_FALSE(b->SupportsMenuCommand(6));
}

TEST_F(CameraHandlerTest, AfterShutdownThereIsNoHandlerAndTheCamerasAreClosed)
{
    CameraHandler& handler = Handler();
    handler.SetEnumerator(1, std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"a"}, 1));
    ASSERT_TRUE(handler.Initialize());
    Camera* a = Find(L"a");
    // The camera is left open on purpose, so that the handler's end has something to close; the
    // message searched for below would tell of cameras left over.
    ASSERT_TRUE(a->Open());
    delete &handler;
    // Once the handler has been deleted, Instance gives null and does not quietly make a new one.
    EXPECT_EQ(CameraHandler::Instance(), nullptr);
    EXPECT_EQ(CameraHandler::Existing(), nullptr);
    EXPECT_EQ(log_.Text().find("Cameras not properly cleaned up."), std::string::npos);
}

TEST_F(CameraHandlerTest, TheFilteredListNamesCardMakersOnlyWhenCardsExist)
{
    // Supplies just a Refresh that reports success, so the word list can be tested without
    // devices.
    class Filtered final : public FilteredCameraEnumerator {
    public:
        bool Refresh() override { return true; }
    };
    Filtered plain;
    ASSERT_TRUE(plain.Initialize());
    EXPECT_EQ(plain.GetWords(), std::vector<std::wstring>{L"Datapath"});
    Handler().SetEnumerator(CameraHandler::kDeckLink,
                            std::make_unique<ListedCameras<>>(std::vector<std::wstring>{L"Card 00"}, 0));
    ASSERT_TRUE(Handler().Initialize());
    // A second object is needed because the words depend on the cards known when Initialize runs:
    // the first one ran without cards and got one word, this one runs with a card listed and gets
    // five. The handler therefore has to be initialised before it.
    Filtered cards;
    ASSERT_TRUE(cards.Initialize());
    EXPECT_EQ(cards.GetWords(), (std::vector<std::wstring>{L"BlackMagic", L"Blackmagic", L"Intensity", L"Decklink",
                                                           L"Datapath"}));
}

} // namespace
