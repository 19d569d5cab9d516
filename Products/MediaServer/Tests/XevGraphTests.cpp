#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Engine/Graph/XevGraph.h"
#include "Engine/Graph/XevLayerElement.h"
#include "Engine/Graph/XevMainOutElement.h"
#include "GraphRenderFixture.h"
#include "Model/MasterControl.h"

namespace {

using EngineTest::Colour;

std::string NameOf(const GraphElement* element)
{
    return element != nullptr ? std::string(element->GetName()) : std::string("(none)");
}

// The element whose output feeds the pin.
std::string SourceOf(const std::shared_ptr<InputPin>& pin)
{
    return pin->GetSource() != nullptr ? NameOf(pin->GetSource()->GetOwner()) : std::string("(none)");
}

class XevGraphTest : public GraphTestBase {};

TEST_F(XevGraphTest, ItBuildsOneSubGraphPerLayerAndTheGlobalChainInOrder)
{
    ASSERT_TRUE(Project::Instance()->Initialize(3, true, 0, 0));
    XevGraph graph;
    std::vector<std::string> names;
    for (const auto& element : graph.GetElements()) {
        names.emplace_back(element->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"XevLayerElement 0", "XevLayerElement 1", "XevLayerElement 2",
                                               "XevGlobalFXElement", "XevGlobalMaskingElement",
                                               "XevLayersProcessedElement", "XevPreviewElement",
                                               "XevGlobalSoftEdgeKeyStoneElement", "XevMainOutElement"}));
    const auto& elements = graph.GetElements();
    EXPECT_EQ(SourceOf(elements[3]->GetInputPins()[0]), "XevLayerElement 2");
    EXPECT_EQ(SourceOf(elements[4]->GetInputPins()[0]), "XevGlobalFXElement");
    EXPECT_EQ(SourceOf(elements[5]->GetInputPins()[0]), "XevGlobalMaskingElement");
    EXPECT_EQ(SourceOf(elements[6]->GetInputPins()[0]), "XevLayersProcessedElement");
    EXPECT_EQ(SourceOf(elements[7]->GetInputPins()[0]), "XevLayersProcessedElement");
    EXPECT_EQ(SourceOf(elements[8]->GetInputPins()[0]), "XevGlobalSoftEdgeKeyStoneElement");
    std::vector<bool> outputs;
    for (const auto& element : elements) {
        outputs.push_back(element->IsOutput());
    }
    EXPECT_EQ(outputs, (std::vector<bool>{false, false, false, false, false, false, true, false, true}));

    // Layers are chained bottom to top; the first has nothing below.
    EXPECT_EQ(graph.GetLayerElement(0)->GetInputPin()->GetSource(), nullptr);
    EXPECT_EQ(SourceOf(graph.GetLayerElement(1)->GetInputPin()), "XevLayerElement 0");
    EXPECT_EQ(SourceOf(graph.GetLayerElement(2)->GetInputPin()), "XevLayerElement 1");
    EXPECT_EQ(SourceOf(graph.GetLayerPreviewPin(1)), "XevPreviewElement 1");
    EXPECT_EQ(graph.GetLayerPreviewPin(1)->GetOwner(), graph.GetLayerElement(1));

    XevLayerElement* layer = graph.GetLayerElement(1);
    std::vector<std::string> children;
    for (const auto& child : layer->GetChildren()) {
        children.emplace_back(child->GetName());
    }
    EXPECT_EQ(children, (std::vector<std::string>{
                            "XevFixtureSourceElement 1", "XevBlenderElement 1", "XevAspectRatioElement 1",
                            "XevFixtureEffectElement 1", "XevMaskingElement 1", "XevMappingElement 1",
                            "XevPreviewElement 1", "XevSwitcher 1", "XevTee 1", "XevSharedSubGraphConnector",
                            "XevSharedSubGraphConnector"}));
    const auto& c = layer->GetChildren();
    auto in = [&](size_t child, size_t pin) { return SourceOf(c[child]->GetInputPins()[pin]); };
    EXPECT_EQ(in(2, 0), "XevFixtureSourceElement 1");  // aspect ratio
    EXPECT_EQ(in(7, 0), "XevAspectRatioElement 1");    // switcher A
    EXPECT_EQ(in(7, 1), "XevTee 1");                   // switcher B
    EXPECT_EQ(in(3, 0), "XevSwitcher 1");              // effect
    EXPECT_EQ(in(6, 0), "XevFixtureSourceElement 1");  // preview A
    EXPECT_EQ(in(6, 1), "XevMaskingElement 1");        // preview B
    EXPECT_EQ(in(4, 0), "XevFixtureEffectElement 1");  // masking
    EXPECT_EQ(in(5, 0), "XevMaskingElement 1");        // mapping
    EXPECT_EQ(in(1, 0), "XevTee 1");                   // blender A
    EXPECT_EQ(in(1, 1), "XevMappingElement 1");        // blender B
    EXPECT_EQ(in(9, 0), "XevBlenderElement 1");        // output connector
    EXPECT_EQ(in(8, 0), "XevSharedSubGraphConnector");
    EXPECT_EQ(in(10, 0), "XevLayerElement 0");         // input connector reaches the layer below
    EXPECT_EQ(layer->GetOutputPin()->GetOwner(), layer);
    EXPECT_EQ(layer->GetInputPin()->GetOwner(), layer);
    EXPECT_TRUE(c[9]->IsOutput());
    EXPECT_FALSE(c[10]->IsOutput());
    EXPECT_EQ(c[1]->GetOutputPins()[0]->GetConnections().size(), 1U);
}

TEST_F(XevGraphTest, AProjectWithoutLayersIsRefused)
{
    ASSERT_TRUE(Project::Instance()->Initialize(0, true, 0, 0));
    EXPECT_THROW(XevGraph graph, std::invalid_argument);
}

class XevGraphRenderTest : public GraphRenderTest {};

TEST_F(XevGraphRenderTest, LayersPlayTheirVisualsIntoTheMainOutPicture)
{
    Build(2);
    Layer& bottom = *Project::Instance()->GetLayer(0);
    Layer& top = *Project::Instance()->GetLayer(1);
    // Nothing shown: the whole output's render layer stays cleared.
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 0, 0}));

    EngineTest::Show(bottom, 1);
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255}));

    // The movie on top covers the picture and shows its position: 0 at its
    // start, 3.5 s later red 35. A jump leaves the frame asked for the old
    // position in flight, so the frame after the jump shows the new one.
    EngineTest::Show(top, 2);
    top.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
    top.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    top.SetMovieLoopMode(0);
    EXPECT_EQ(RunFrame(), (Colour{0, 200, 0, 255}));
    clock_->milliseconds += 3500;
    RunFrame();
    EXPECT_EQ(RunFrame(), (Colour{0, 200, 35, 255}));
    // Twice the speed.
    top.GetVariable(Layer::kMovieSpeed).SetValue(0.5F);
    clock_->milliseconds += 1000;
    RunFrame();
    EXPECT_EQ(RunFrame(), (Colour{0, 200, 55, 255}));

    top.SetTransparency(0.0F);
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255}));
    bottom.SetTransparency(0.0F);
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 0, 0}));
    EXPECT_EQ(graph_->GetPreviewTexture(), graph_->GetMainOutTexture());
}

TEST_F(XevGraphRenderTest, StoppingWhileAMoviePlaysKeepsItsControllerUntilThePinsLetGo)
{
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 2);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    EXPECT_EQ(RunFrame(), (Colour{0, 200, 0, 255}));
    renderer_->BeginFrame();
    graph_->Stop();
    // The pins still hold the movie's frame texture.
    EXPECT_EQ(service_->GetCount(), 1U);
    graph_->Uninit();
    EXPECT_EQ(service_->GetCount(), 0U);
    renderer_->EndFrame();
    graph_.reset();
}

TEST_F(XevGraphRenderTest, TheRenderLayersFollowTheCopyAndTheRateStartsAt10000)
{
    Build(1);
    EXPECT_DOUBLE_EQ(graph_->GetFrameRate(), 10000.0);
    ASSERT_NE(graph_->FindLayerRenderLayer(7896), nullptr);
    // Before the first frame the whole output's own entry is at most 128 x 96.
    EXPECT_EQ(graph_->FindLayerRenderLayer(7896)->GetSize().x, kWidth);
    EXPECT_EQ(graph_->FindLayerRenderLayer(7896)->GetSize().y, kHeight);
    EngineTest::Show(*Project::Instance()->GetLayer(0), 1);
    RunFrame();
    GraphRenderLayer* output = graph_->FindLayerRenderLayer(7896);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output, graph_->GetRenderLayerCopy()->FindLayer(7896));
    EXPECT_EQ(output->GetName(), "Fullscreen Display");
    EXPECT_EQ(output->previousActiveLayers, 1);
    // OUTPUT 0 chooses "All Outputs", which holds the whole output.
    GraphOutputRecord* all = graph_->GetRenderLayerCopy()->FindRecord(7895);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(graph_->GetLayerElement(0)->GetOutputRecord(), all);
    ASSERT_EQ(all->count, 1U);
    EXPECT_EQ(all->entries[0], output);
}

// The program's render-layer manager as the project starts it, its zones
// numbered by the render-layer service: the copy has one entry per output
// and one record per render layer, renewed only when the manager publishes
// a change, keeping the entries of the outputs that stay.
TEST_F(XevGraphRenderTest, TheCopyTakesTheManagersRenderLayersAndOutputsAndRenewsThemOnChange)
{
    Build(2);
    RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
    Layer& below = *Project::Instance()->GetLayer(0);
    Layer& above = *Project::Instance()->GetLayer(1);
    EngineTest::Show(below, kRed);
    EngineTest::Show(above, kBlue);
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255})) << "both layers on all outputs: the upper one covers";
    GraphRenderLayers* copy = graph_->GetRenderLayerCopy();
    GraphRenderLayer* whole = copy->FindLayer(7896);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetKind(), 1);
    EXPECT_FALSE(copy->Sync(manager.GetEngine(), {kWidth, kHeight})) << "nothing changed: the copy stays";

    // A zone of the mapping, and a group of it and the whole output.
    EngineTest::ZoneFeed feed(manager);
    feed.Add(10, L"Left wall", 16, 8);
    RenderLayerEngine& engine = manager.GetEngine();
    RenderLayerRef group = RenderLayer::Create(300);
    group->SetName(L"Walls");
    group->AddZone(engine.FindZone(10).get());
    group->AddZone(engine.FindZone(7896).get());
    group->RecomputeBounds();
    engine.AddLayer(group);
    manager.RefreshOutputs(true);
    const int32_t surfaceNumber = manager.GetLayerIndex(10);
    const int32_t groupNumber = manager.GetLayerIndex(300);
    ASSERT_GT(surfaceNumber, 0);
    ASSERT_GT(groupNumber, 0);
    below.SetOutput(static_cast<uint8_t>(groupNumber));
    above.SetOutput(static_cast<uint8_t>(surfaceNumber));
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255})) << "the whole output shows the lower layer alone";

    EXPECT_EQ(copy->FindLayer(7896), whole) << "the whole output's entry stays";
    GraphRenderLayer* wall = copy->FindLayer(10);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetKind(), 3);
    EXPECT_EQ(wall->GetName(), "Left wall");
    EXPECT_EQ(wall->GetSize().x, 16);
    EXPECT_EQ(wall->GetSize().y, 8);
    EXPECT_EQ(copy->FindLayer(300), nullptr) << "a group is no output of its own";
    GraphOutputRecord* walls = copy->FindRecord(300);
    ASSERT_NE(walls, nullptr);
    ASSERT_EQ(walls->count, 2U);
    EXPECT_EQ(walls->entries[0], wall);
    EXPECT_EQ(walls->entries[1], whole);
    EXPECT_EQ(walls->size.x, kWidth);
    EXPECT_EQ(walls->size.y, kHeight);
    EXPECT_EQ(graph_->GetLayerElement(0)->GetOutputRecord(), walls);
    EXPECT_EQ(graph_->GetLayerElement(1)->GetOutputRecord(), copy->FindRecord(10));
    EXPECT_EQ(whole->previousActiveLayers, 1);
    EXPECT_EQ(wall->previousActiveLayers, 2);
    EXPECT_EQ(graph_->FindLayerRenderLayer(10), wall);

    // The zone leaves the mapping: its entry goes, the group keeps the rest
    // and the upper layer's number chooses nothing any more.
    feed.Remove(10);
    EXPECT_EQ(RunFrame(), (Colour{0, 0, 255, 255}));
    EXPECT_EQ(copy->FindLayer(10), nullptr);
    EXPECT_EQ(graph_->FindLayerRenderLayer(10), nullptr);
    EXPECT_EQ(graph_->GetLayerElement(1)->GetOutputRecord(), nullptr);
}

// A zone entry holds the targets its layers need: an intermediate texture
// only while two layers or more draw into it, and nothing once no layer is
// routed to it.
TEST_F(XevGraphRenderTest, AZoneEntryTakesAnIntermediateTextureOnlyForTwoLayersOrMore)
{
    Build(2);
    RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
    EngineTest::ZoneFeed feed(manager);
    feed.Add(10, L"Wall", 16, 8);
    feed.Add(20, L"Floor", 8, 8);
    const auto wall = static_cast<uint8_t>(manager.GetLayerIndex(10));
    const auto floor = static_cast<uint8_t>(manager.GetLayerIndex(20));
    ASSERT_GT(wall, 0);
    ASSERT_GT(floor, 0);
    Layer& below = *Project::Instance()->GetLayer(0);
    Layer& above = *Project::Instance()->GetLayer(1);
    EngineTest::Show(below, kRed);
    EngineTest::Show(above, kBlue);

    struct Case {
        const char* what;
        uint8_t below;
        uint8_t above;
        int32_t sources;
        bool output;
        bool intermediate;
    };
    const Case cases[] = {
        {"two layers", wall, wall, 2, true, true},
        {"one layer", wall, floor, 1, true, false},
        {"no layer routed to it", floor, floor, 0, false, false},
        {"two layers again", wall, wall, 2, true, true},
    };
    for (const Case& c : cases) {
        below.SetOutput(c.below);
        above.SetOutput(c.above);
        // A change of routing is cleared one frame and let go the next.
        Frame();
        Frame();
        const GraphRenderLayer* entry = graph_->GetRenderLayerCopy()->FindLayer(10);
        ASSERT_NE(entry, nullptr) << c.what;
        if (c.output) {
            EXPECT_EQ(entry->previousActiveLayers, c.sources) << c.what;
        }
        EXPECT_EQ(entry->GetTexture() != nullptr, c.output) << c.what;
        EXPECT_EQ(entry->GetIntermediateTexture() != nullptr, c.intermediate) << c.what;
        if (entry->GetIntermediateTexture() != nullptr) {
            EXPECT_EQ(entry->GetIntermediateTexture()->GetWidth(), 16) << c.what;
            EXPECT_EQ(entry->GetIntermediateTexture()->GetHeight(), 8) << c.what;
        }
    }
}

TEST_F(XevGraphRenderTest, ALayerMovedAndTurnedByItsParametersLandsWhereTheyPutIt)
{
    Build(1);
    Layer& layer = *Project::Instance()->GetLayer(0);
    EngineTest::Show(layer, 1);
    const Colour red{255, 0, 0, 255};
    EXPECT_EQ(RunFrame(), red);
    // Where the layer does not reach the output stays black (whatever the
    // blend leaves in alpha).
    auto black = [](Colour c) { return c.b == 0 && c.g == 0 && c.r == 0; };

    // Moved right by a quarter of the range: half the output's width.
    layer.GetVariable(Layer::kPositionX).SetValue(0.75F);
    ReadPicture picture = Frame();
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_TRUE(black(picture.At(16, 16))) << picture.At(16, 16);
    EXPECT_TRUE(black(picture.At(30, 4))) << picture.At(30, 4);
    EXPECT_EQ(picture.At(34, 4), red);
    EXPECT_EQ(picture.At(60, 28), red);

    // And a quarter turn: the picture, twice as wide as high, now stands
    // upright with its middle at three quarters of the width.
    layer.GetVariable(Layer::kRotationZ).SetValue(0.75F);
    picture = Frame();
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_TRUE(black(picture.At(40, 16))) << picture.At(40, 16);
    EXPECT_TRUE(black(picture.At(46, 2))) << picture.At(46, 2);
    EXPECT_EQ(picture.At(50, 2), red);
    EXPECT_EQ(picture.At(56, 16), red);
    EXPECT_EQ(picture.At(63, 31), red);
    EXPECT_TRUE(black(picture.At(20, 16))) << picture.At(20, 16);
}

TEST_F(XevGraphRenderTest, TheMasterMaskMultipliesTheMixAndWithoutOneLeavesIt)
{
    EngineTest::TestVisual mask{0, 0.0, Colour{128, 128, 128, 255}};
    Build(1);
    auto folder = std::make_unique<EngineTest::TestFolder>();
    folder->Put(1, &mask);
    Zel::Singleton<MediaLibrary>::instance_->InstallFolder(MasterControl::kMaskFolder, std::move(folder));
    EngineTest::Show(*Project::Instance()->GetLayer(0), 1);
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255}));
    MasterControl::Instance()->GetVariable(MasterControl::kMask)->SetValue(1.0F / 255.0F);
    EXPECT_EQ(RunFrame(), (Colour{128, 0, 0, 255}));
    MasterControl::Instance()->GetVariable(MasterControl::kMask)->SetValue(0.0F);
    EXPECT_EQ(RunFrame(), (Colour{255, 0, 0, 255}));
    renderer_->BeginFrame();
    mask.DropTexture();
    renderer_->EndFrame();
}

// The video-mapping output at GPU level 2, where the layers blend through
// the mode programs.
class XevGraphMappingTest : public GraphRenderTest {
protected:
    XevGraphMappingTest() { level_ = 2; }

    // Every pixel of a zone entry's output texture, as the target stores it.
    std::vector<Colour> Pixels(const GraphRenderLayer& entry)
    {
        GPU_OLD::Texture2D* texture = entry.GetTexture();
        if (texture == nullptr) {
            return {};
        }
        std::vector<Colour> pixels(static_cast<size_t>(texture->GetWidth()) *
                                   static_cast<size_t>(texture->GetHeight()));
        renderer_->BeginFrame();
        renderer_->BeginRenderToTexture(texture);
        glReadPixels(0, 0, texture->GetWidth(), texture->GetHeight(), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        renderer_->EndRender();
        renderer_->EndFrame();
        return pixels;
    }
};

// A surface's zone that its layers draw into alone holds only the part of
// the frame that the surface samples, at the sampled size: the mapping reads
// nothing else of it. A zone sampling the whole frame holds all of it. The
// zones keep their targets from frame to frame.
TEST_F(XevGraphMappingTest, AZoneDrawnAloneHoldsTheSampledPartOfItsFrameAndKeepsItsTargets)
{
    // Top left, top right, bottom left, bottom right.
    const std::array<Colour, 4> quarters = {Colour{255, 0, 0, 255}, Colour{0, 255, 0, 255}, Colour{0, 0, 255, 255},
                                            Colour{64, 128, 192, 255}};
    picture_.quarters = quarters;
    Build(1, true, 1);
    RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
    EngineTest::ZoneFeed feed(manager);
    // Frames of different sizes: no two zones have the same picture.
    feed.Source().Publish({ZoneSourceStandIn::Zone(10, L"Top right", 16, 8, 8, 0, 8, 4),
                           ZoneSourceStandIn::Zone(20, L"Bottom left", 32, 16, 0, 8, 16, 8),
                           ZoneSourceStandIn::Zone(30, L"Bottom row", 48, 24, 0, 18, 48, 6),
                           ZoneSourceStandIn::Zone(40, L"Whole", 20, 10)});
    EngineTest::Show(*Project::Instance()->GetLayer(0), kBlue);
    Frame();

    const GraphRenderLayers& copy = *graph_->GetRenderLayerCopy();
    struct Case {
        uint32_t id;
        int frameWidth;
        int width;
        int height;
        // The left half and the right half of its rows.
        std::array<Colour, 2> halves;
    };
    const Case cases[] = {
        {10, 16, 8, 4, {quarters[1], quarters[1]}},
        {20, 32, 16, 8, {quarters[2], quarters[2]}},
        {30, 48, 48, 6, {quarters[2], quarters[3]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zone " << c.id);
        const GraphRenderLayer* entry = copy.FindLayer(static_cast<int32_t>(c.id));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetLead(), nullptr);
        EXPECT_EQ(entry->GetSize().x, c.frameWidth) << "the layers still render the whole frame";
        ASSERT_NE(entry->GetTexture(), nullptr);
        EXPECT_EQ(entry->GetTexture()->GetWidth(), c.width);
        EXPECT_EQ(entry->GetTexture()->GetHeight(), c.height);
        const std::vector<Colour> pixels = Pixels(*entry);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width * c.height));
        // Away from the picture's seams, which the filtering blends.
        const size_t middle = static_cast<size_t>(c.height / 2 * c.width);
        EXPECT_EQ(pixels[middle + static_cast<size_t>(c.width / 4)], c.halves[0]);
        EXPECT_EQ(pixels[middle + static_cast<size_t>(c.width * 3 / 4)], c.halves[1]);
    }
    const GraphRenderLayer* whole = copy.FindLayer(40);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(whole->GetTexture(), nullptr);
    EXPECT_EQ(whole->GetTexture()->GetWidth(), 20);
    EXPECT_EQ(whole->GetTexture()->GetHeight(), 10);
    const std::vector<Colour> pixels = Pixels(*whole);
    ASSERT_EQ(pixels.size(), 20U * 10U);
    EXPECT_EQ(pixels[9 * 20 + 1], quarters[0]);
    EXPECT_EQ(pixels[9 * 20 + 18], quarters[1]);
    EXPECT_EQ(pixels[1], quarters[2]);
    EXPECT_EQ(pixels[18], quarters[3]);

    const size_t targets = pool_->GetCount();
    const GPU_OLD::Texture2D* kept = copy.FindLayer(10)->GetTexture();
    Frame();
    Frame();
    EXPECT_EQ(pool_->GetCount(), targets) << "no target is made in steady frames";
    EXPECT_EQ(copy.FindLayer(10)->GetTexture(), kept);
    const std::vector<Colour> again = Pixels(*copy.FindLayer(10));
    ASSERT_EQ(again.size(), 8U * 4U);
    EXPECT_EQ(again[2 * 8 + 4], quarters[1]);
}

// Zones of one frame size that the same layers draw into share the picture
// of the lowest id, drawn once at the frame's size; a zone that another
// layer also draws into has its own, and one that layer leaves shares again.
TEST_F(XevGraphMappingTest, ZonesThatTheSameLayersDrawIntoShareOnePicture)
{
    Build(2, true, 1);
    RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
    EngineTest::ZoneFeed feed(manager);
    feed.Source().Publish({ZoneSourceStandIn::Zone(10, L"Left", 16, 8, 0, 0, 8, 8),
                           ZoneSourceStandIn::Zone(20, L"Right", 16, 8, 8, 0, 8, 8),
                           ZoneSourceStandIn::Zone(30, L"Middle", 16, 8, 4, 0, 8, 8)});
    Layer& below = *Project::Instance()->GetLayer(0);
    Layer& above = *Project::Instance()->GetLayer(1);
    EngineTest::Show(below, kRed);
    EngineTest::Show(above, kAbove);
    // The upper layer draws into the middle zone only.
    const auto middle = static_cast<uint8_t>(manager.GetLayerIndex(30));
    ASSERT_GT(middle, 0);
    above.SetOutput(middle);
    Frame();
    Frame();

    const GraphRenderLayers& copy = *graph_->GetRenderLayerCopy();
    const GraphRenderLayer* left = copy.FindLayer(10);
    const GraphRenderLayer* right = copy.FindLayer(20);
    const GraphRenderLayer* centre = copy.FindLayer(30);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(left->GetLead(), nullptr);
    EXPECT_EQ(right->GetLead(), left);
    ASSERT_NE(left->GetTexture(), nullptr);
    EXPECT_EQ(right->GetTexture(), left->GetTexture());
    EXPECT_EQ(left->GetTexture()->GetWidth(), 16) << "the shared picture is the whole frame";
    EXPECT_EQ(left->GetTexture()->GetHeight(), 8);
    EXPECT_EQ(right->GetIntermediateTexture(), nullptr);
    const std::vector<Colour> shared = Pixels(*right);
    ASSERT_FALSE(shared.empty());
    EXPECT_EQ(shared.front(), (Colour{0, 0, 255, 255}));
    EXPECT_EQ(centre->GetLead(), nullptr);
    ASSERT_NE(centre->GetTexture(), nullptr);
    EXPECT_NE(centre->GetTexture(), left->GetTexture());
    EXPECT_EQ(centre->GetTexture()->GetWidth(), 8) << "drawn alone, the middle zone holds its part";
    const std::vector<Colour> own = Pixels(*centre);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front(), (Colour{25, 150, 100, 255})) << "the upper layer covers the middle zone";

    // A number that chooses no render layer.
    above.SetOutput(250);
    Frame();
    Frame();
    EXPECT_EQ(centre->GetLead(), left) << "no layer of its own any more";
    EXPECT_EQ(centre->GetTexture(), left->GetTexture());
}

} // namespace
