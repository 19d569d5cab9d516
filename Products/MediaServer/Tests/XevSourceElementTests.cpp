#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "GraphTestElements.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevSourceElement.h"
#include "SourceController/SourceController.h"
#include "Graph/Base/TexturePins.h"
#include "Model/Preferences.h"
#include "Model/TextLibrary.h"
#include "ModelServicesFixture.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/TimeCode/TimeCode.h"
#include "System/SingletonRegistry.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/LtcAudio.h"

namespace {

using EngineTest::Colour;
using EngineTest::TestVisual;

using GraphTest::Sink;

class XevSourceElementTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        record_.id = 7896;
        record_.size = {16, 16};
        recordPointer_ = &record_;
        context_.sourceControllerService = &service_;
    }
    void TearDown() override
    {
        library_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        ModelServicesTest::TearDown();
    }

    std::unique_ptr<XevSourceElement> MakeElement(Layer& layer)
    {
        auto element = std::make_unique<XevSourceElement>(&layer, 0, &recordPointer_);
        EXPECT_TRUE(element->Init(context_));
        return element;
    }
    // One frame of the element at graph time t.
    static double Frame(XevSourceElement& element, double t)
    {
        element.ResetState();
        double time = t;
        element.BeforeFrame(time);
        element.Process();
        element.AfterFrame();
        return time;
    }

    TestVisual movie_{1, 10.0, Colour{0, 0, 0, 255}};
    TestVisual picture_{0, 0.0, Colour{0, 0, 255, 255}};
    std::unique_ptr<EngineTest::ScopedMediaLibrary> library_ =
        std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{&movie_, &picture_});
    SourceControllerService service_{nullptr, nullptr};
    GraphOutputRecord record_;
    GraphOutputRecord* recordPointer_ = nullptr;
    EngineContext context_;
};

struct ModeCase {
    int mode;
    int32_t playMode;
    float speed;
    int32_t transport;
    double positionAt3;
    double positionAt15;
    bool endedAt15;
};

TEST_F(XevSourceElementTest, EveryLoopModeSteersTheControllerAsItsRowSays)
{
    // A 10 s movie at normal speed over its whole length: the backward modes
    // start at the loop end; back and forth turns at the loop end.
    const ModeCase cases[] = {
        {0, SourceController::kLoop, 1.0F, 0, 3.0, 5.0, false},
        {1, SourceController::kOnce, 1.0F, 0, 3.0, 10.0, true},
        {2, SourceController::kOnce, 1.0F, 0, 3.0, 10.0, true},
        {3, SourceController::kLoop, -1.0F, 0, 7.0, 5.0, false},
        {4, SourceController::kOnce, -1.0F, 0, 7.0, 0.0, true},
        {5, SourceController::kOnce, -1.0F, 0, 7.0, 0.0, true},
        {6, SourceController::kBounce, 1.0F, 0, 3.0, 10.0, false},
        {7, SourceController::kLoop, 0.0F, 0, 0.0, 0.0, false},
        {8, SourceController::kLoop, 0.0F, 0, 10.0, 10.0, false},
        {9, SourceController::kOnce, 1.0F, 1, 3.0, 10.0, false},
        {10, SourceController::kOnce, -1.0F, 1, 7.0, 0.0, false},
        // Without a time-code reader the graph time jumps on every frame, so
        // the picture holds at the start.
        {11, SourceController::kOnce, 1.0F, 1, 0.0, 0.0, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        Layer layer(false);
        EngineTest::Show(layer, 1);
        layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
        layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
        layer.SetMovieLoopMode(c.mode);
        ASSERT_EQ(layer.GetMovieLoopMode(), c.mode);
        auto element = MakeElement(layer);
        Sink sink;
        ConnectPins(sink.input, element->GetOutputPin());
        ASSERT_TRUE(element->Start(0.0));
        Frame(*element, 0.0);
        Frame(*element, 3.0);
        SourceController* controller = element->GetController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetPlayMode(), c.playMode);
        EXPECT_FLOAT_EQ(controller->GetSpeed(), c.speed);
        EXPECT_EQ(controller->GetTransportMode(), c.transport);
        EXPECT_NEAR(controller->GetPosition(), c.positionAt3, 1e-9);
        EXPECT_NEAR(movie_.GetTime(), c.positionAt3, 1e-9) << "the visual is asked for the controller's position";
        Frame(*element, 15.0);
        EXPECT_NEAR(controller->GetPosition(), c.positionAt15, 1e-9);
        EXPECT_EQ(controller->HasEnded(), c.endedAt15);
        EXPECT_EQ(controller->IsPastRange(), c.transport == 1 && c.mode != 11);
        element->Uninit();
        service_.PurgeUnused();
    }
}

TEST_F(XevSourceElementTest, APlayedOnceMovieHandsOnNothingAfterItsEnd)
{
    Layer layer(false);
    EngineTest::Show(layer, 1);
    layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    layer.SetMovieLoopMode(1);
    auto element = MakeElement(layer);
    Sink sink;
    ConnectPins(sink.input, element->GetOutputPin());
    ASSERT_TRUE(element->Start(0.0));
    const int before = movie_.frameRequests.load();
    Frame(*element, 0.0);
    const int played = movie_.frameRequests.load();
    EXPECT_GT(played, before);
    Frame(*element, 20.0);
    EXPECT_TRUE(element->GetController()->HasEnded());
    EXPECT_EQ(movie_.frameRequests.load(), played) << "an ended controller asks for no frame";
    EXPECT_EQ(sink.input->GetTexture(), nullptr);
    element->Uninit();
}

TEST_F(XevSourceElementTest, SpeedScalesThePlaybackAndPauseHoldsIt)
{
    Layer layer(false);
    EngineTest::Show(layer, 1);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    layer.SetMovieLoopMode(0);
    layer.GetVariable(Layer::kMovieSpeed).SetValue(0.5F);
    auto element = MakeElement(layer);
    ASSERT_TRUE(element->Start(0.0));
    Frame(*element, 0.0);
    Frame(*element, 2.0);
    EXPECT_NEAR(element->GetController()->GetPosition(), 4.0, 1e-9);
    layer.GetVariable(Layer::kMoviePlayPause).SetValue(1.0F);
    Frame(*element, 3.0);
    EXPECT_NEAR(element->GetController()->GetPosition(), 4.0, 1e-9);
    element->Uninit();
}

TEST_F(XevSourceElementTest, ChangingTheVisualGivesTheOldControllerBackAndSharingCountsBothLayers)
{
    Layer first(false);
    Layer second(false);
    EngineTest::Show(first, 1);
    EngineTest::Show(second, 1);
    auto a = MakeElement(first);
    auto b = MakeElement(second);
    ASSERT_TRUE(a->Start(0.0));
    ASSERT_TRUE(b->Start(0.0));
    SourceController* shared = a->GetController();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(b->GetController(), shared);
    EXPECT_EQ(service_.GetUseCount(shared), 2);
    EngineTest::Show(second, 2);
    Frame(*b, 0.0);
    EXPECT_EQ(service_.GetUseCount(shared), 1);
    EXPECT_NE(b->GetController(), shared);
    EXPECT_EQ(b->GetController()->GetPlayer(), &picture_);
    // Transparency 0: the layer selects nothing and lets the visual go.
    first.SetTransparency(0.0F);
    Frame(*a, 0.0);
    EXPECT_FALSE(a->HasSource());
    EXPECT_EQ(service_.GetUseCount(shared), 0);
    service_.PurgeUnused();
    EXPECT_EQ(service_.FindController(&movie_), nullptr);
    EXPECT_NE(service_.FindController(&picture_), nullptr);
    a->Uninit();
    b->Uninit();
}

// A file of the library that cannot be opened (a broken movie or picture).
class UnopenableVisual final : public TestVisual {
public:
    UnopenableVisual()
        : TestVisual(1, 10.0, Colour{0, 0, 0, 255})
    {
    }
    int openings = 0;

protected:
    bool Init() override
    {
        ++openings;
        return false;
    }
};

TEST_F(XevSourceElementTest, AVisualThatCannotBeOpenedIsToldOnceAndTheLayerShowsNothing)
{
    MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
    UnopenableVisual broken;
    library_.reset();
    library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{&broken, &picture_});
    Layer layer(true);
    EngineTest::Show(layer, 1);
    auto element = MakeElement(layer);
    Sink sink;
    ConnectPins(sink.input, element->GetOutputPin());
    ASSERT_TRUE(element->Start(0.0));
    for (int frame = 0; frame < 5; ++frame) {
        Frame(*element, frame * 0.04);
        EXPECT_EQ(sink.input->GetTexture(), nullptr);
    }
    EXPECT_FALSE(element->HasSource());
    EXPECT_EQ(broken.openings, 1);
    const std::string log = LogText();
    // The test visual has an empty path.
    EXPECT_NE(log.find("] XevSourceElement 0:  cannot be opened; the layer shows no picture\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot be opened", log.find("cannot be opened") + 1), std::string::npos) << "told once: " << log;

    // Another visual plays; selecting the broken one again tries it again.
    EngineTest::Show(layer, 2);
    Frame(*element, 0.2);
    EXPECT_TRUE(element->HasSource());
    EngineTest::Show(layer, 1);
    Frame(*element, 0.24);
    EXPECT_EQ(broken.openings, 2);
    element->Uninit();
    MemoryManagedSourceService::Release();
}

// A generator that shows text: keeps what the layer hands it.
class TextVisual final : public TestVisual {
public:
    TextVisual()
        : TestVisual(0, 0.0, Colour{255, 255, 255, 255})
    {
    }
    bool AcceptsText() override { return true; }
    bool SetText(const wchar_t* text) override
    {
        shown = text;
        return true;
    }
    std::wstring shown;
};

TEST_F(XevSourceElementTest, ATextLayerShowsTheLabelOfItsTextLibraryEntry)
{
    const std::filesystem::path root = dir_.path() / "Library";
    std::filesystem::create_directories(root);
    Preferences::Record record = Preferences::MakeDefaults();
    record.libraryRootFolder = root.wstring();
    Preferences::Instance()->SetSettings(record);
    ASSERT_TRUE(ZelTest::WriteFileBytes(root / "TextLibrary.xml",
                                        "<Xev_Text><TEXT ID=\"7\" VALUE=\"Hello\"/><TEXT ID=\"12\" VALUE=\"notes.TXT\"/>"
                                        "<TEXT ID=\"255\" VALUE=\"../x.txt\"/></Xev_Text>"));
    TextLibrary::Instance()->Load();

    TextVisual text;
    library_.reset();
    library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{&text});
    Layer layer(false);
    EngineTest::Show(layer, 1);
    auto element = MakeElement(layer);
    Sink sink;
    ConnectPins(sink.input, element->GetOutputPin());
    ASSERT_TRUE(element->Start(0.0));
    const struct {
        float value;
        std::wstring shown;
    } cases[] = {
        {7.0F / 255.0F, L"Hello"},
        {12.0F / 255.0F, root.wstring() + L"/Lyrics/012_notes.TXT"},
        // A stub passes values beyond 1 on: the last entry, a plain text.
        {1.5F, L"../x.txt"},
        {-0.5F, L""},
    };
    double t = 0.0;
    for (const auto& c : cases) {
        layer.GetVariable(Layer::kText).SetValue(c.value);
        Frame(*element, t += 0.04);
        EXPECT_EQ(text.shown, c.shown) << c.value;
    }
    element->Uninit();
    service_.PurgeUnused();
}

class FakeClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds; }
    int64_t milliseconds = 0;
};

TEST_F(XevSourceElementTest, TimeCodeLockChasesSmallDriftsAndJumpsOverLargeOnes)
{
    auto clock = std::make_shared<FakeClock>();
    SysTime::Install(clock);
    TimeService::Instance();
    TimeCode timeCode;
    timeCode.Init();
    int64_t fed = 0;
    // Feeds frames of time code, the clock following the audio.
    auto feed = [&](const ZelTest::LtcAudio::Label& start, int frames) {
        const auto samples =
            ZelTest::LtcAudio::Join(ZelTest::LtcAudio::Encode(25, ZelTest::LtcAudio::Run(start, 25, frames)));
        for (size_t at = 0; at < samples.size() / 2; at += 512) {
            const int count = static_cast<int>(std::min<size_t>(512, samples.size() / 2 - at));
            fed += count;
            clock->milliseconds = (fed * 1000 + 22050) / 44100;
            timeCode.Decode(samples.data() + 2 * at, count);
        }
    };
    feed({0, 0, 10, 0}, 50);
    TestVisual longMovie{1, 600.0, Colour{0, 0, 0, 255}};
    library_.reset();
    library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(std::vector<VisualSource*>{&longMovie});
    Layer layer(false);
    EngineTest::Show(layer, 1);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    // Step 64: no shift beyond the library's offset.
    layer.GetVariable(Layer::kMovieSpeed).SetValue(64.0F / 255.0F);
    layer.SetMovieLoopMode(11);
    auto element = MakeElement(layer);
    element->SetTimeCode(&timeCode);
    ASSERT_TRUE(element->Start(0.0));
    double speed = 0.0;
    const double first = timeCode.GetTime(speed);
    ASSERT_GT(first, 10.0);
    const double seen = Frame(*element, 0.0);
    SourceController* controller = element->GetController();
    EXPECT_NEAR(controller->GetPosition(), first, 1e-6);
    EXPECT_NEAR(seen, first, 1e-6) << "later children see the chased time";

    // Three frames on: less than ten frames of drift are chased in steps.
    feed({0, 0, 12, 0}, 3);
    const double drifted = timeCode.GetTime(speed);
    ASSERT_GT(drifted - first, 0.05);
    ASSERT_LT(drifted - first, 0.4);
    Frame(*element, 1.0);
    const double d = drifted - first;
    const double e = d - 0.25 / 25.0;
    const double k = 25.0 * e * 0.1;
    const double step = std::min(e * k * k + 0.25 / 25.0, 0.75 * 3.0 / 25.0);
    EXPECT_NEAR(controller->GetPosition(), first + step, 1e-3);
    EXPECT_LT(controller->GetPosition(), drifted);

    // Ten seconds on: a jump, taken at once.
    feed({0, 0, 22, 0}, 10);
    const double jumped = timeCode.GetTime(speed);
    ASSERT_GT(jumped - first, 5.0);
    Frame(*element, 2.0);
    EXPECT_NEAR(controller->GetPosition(), jumped, 1e-3);
    element->Uninit();
    // The controller lets go of the test's own movie before it goes.
    service_.PurgeUnused();
    timeCode.Shutdown();
    SysTime::Release();
}

} // namespace
