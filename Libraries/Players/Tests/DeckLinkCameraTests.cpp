#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"
#include "Services/VisualSources/Camera/DeckLinkCamera.h"
#include "System/WideText.h"
#include "ZelTest/TextSearch.h"

// Capture cards listed through drivers of the test tree, loaded by path
// through the same loader as the real driver (once per process, so one
// driver per test), and the camera handler's list that the media library
// builds from them.
namespace {

struct DriverCase {
    const char* name;
    const char* library;
    std::vector<std::wstring> cameras;
    const char* logged;
};

class DeckLinkDrivers : public PlayersTest::SourceServicesTest, public testing::WithParamInterface<DriverCase> {};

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

} // namespace
