#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "Engine/Graph/GraphRenderLayers.h"
#include "Engine/Graph/XevSourceElement.h"
#include "Engine/VisualSources/SourceController.h"
#include "Engine/VisualSources/SourceControllerService.h"
#include "Graph/Base/TexturePins.h"
#include "ModelServicesFixture.h"
#include "System/SingletonRegistry.h"

namespace {

using EngineTest::Colour;
using EngineTest::TestVisual;

// Reads what the source element hands on.
class Sink : public GraphElement {
public:
    Sink()
        : GraphElement("Sink")
        , input(std::make_shared<InputTexturePin>(this))
    {
        AddInputPin(input);
    }
    bool Init(const EngineContext&) override { return true; }
    void Uninit() override {}
    bool Start(const double&) override { return true; }
    void Stop() override {}
    void BeforeFrame(double&) override {}
    void ProcessElement() override {}
    void AfterFrame() override {}
    std::shared_ptr<InputTexturePin> input;
};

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
    // start at the loop end.
    const ModeCase cases[] = {
        {0, SourceController::kLoop, 1.0F, 0, 3.0, 5.0, false},
        {1, SourceController::kOnce, 1.0F, 0, 3.0, 10.0, true},
        {2, SourceController::kOnce, 1.0F, 0, 3.0, 10.0, true},
        {3, SourceController::kLoop, -1.0F, 0, 7.0, 5.0, false},
        {4, SourceController::kOnce, -1.0F, 0, 7.0, 0.0, true},
        {5, SourceController::kOnce, -1.0F, 0, 7.0, 0.0, true},
        {6, SourceController::kBackAndForth, 1.0F, 0, 3.0, 5.0, false},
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
        EXPECT_NEAR(controller->GetTime(), c.positionAt3, 1e-9);
        EXPECT_NEAR(movie_.GetTime(), c.positionAt3, 1e-9) << "the visual is asked for the controller's position";
        Frame(*element, 15.0);
        EXPECT_NEAR(controller->GetTime(), c.positionAt15, 1e-9);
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
    const int before = movie_.textureRequests.load();
    Frame(*element, 0.0);
    EXPECT_EQ(movie_.textureRequests.load(), before + 1);
    Frame(*element, 20.0);
    EXPECT_TRUE(element->GetController()->HasEnded());
    EXPECT_EQ(movie_.textureRequests.load(), before + 1) << "an ended controller asks for no frame";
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
    EXPECT_NEAR(element->GetController()->GetTime(), 4.0, 1e-9);
    layer.GetVariable(Layer::kMoviePlayPause).SetValue(1.0F);
    Frame(*element, 3.0);
    EXPECT_NEAR(element->GetController()->GetTime(), 4.0, 1e-9);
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

} // namespace
