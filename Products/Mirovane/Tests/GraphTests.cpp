/*
 * Builds the render graph from the engine's copy of the outputs and checks its elements, their
 * order and their connections: the source feeds the groups and the editor views, and each group
 * feeds its used outputs. Build() makes the graph once, and ReconstructGraph() brings it in line
 * with data_ after a change. Changes in the model need SyncDataGraph() first, as the graph reads
 * only data_. The last test checks the texture-coordinate matrices of GraphShading on their own.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Graph/Graph.h"
#include "Engine/Graph/GraphOutputElement.h"
#include "Engine/Graph/GraphOutputGroupElement.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/Graph/GraphSourceElement.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "ScriptedOutputsFixture.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

// The render graph over the engine's copy of three outputs, each the only
// one of its group; the first two are in use.
class GraphTest : public ScriptedOutputsFixture {
protected:
    void SetUp() override
    {
        ScriptedOutputsFixture::SetUp();
        // Start() fills data_, which Display() looks into, so the displays can be enabled only
        // after it. The flags are set before any test calls Build(), which makes output elements
        // just for outputs in use.
        Start();
        for (size_t i : {0u, 1u})
            Display(i)->enabled_ = true;
    }
    void TearDown() override
    {
        // The graph was built over data_, so it goes before the base fixture takes its own objects
        // down. It is null when a test ended before Build().
        if (graph_) {
            graph_->Destroy();
            graph_.reset();
        }
        ScriptedOutputsFixture::TearDown();
    }

    // The index counts in the order of the map's keys, not by display name, so index 0 need not be
    // "Panel 1". It has to be below the number of outputs, since the iterator is advanced without
    // a check.
    GPU::DisplaySettingsOutput* Display(size_t index) const
    {
        auto it = data_->GetOutputs().begin();
        std::advance(it, index);
        return it->second->GetDisplayOutput().get();
    }
    // Returns the id by value, so a test can still look for it after the output has gone.
    Qoxuid OutputId(size_t index) const
    {
        auto it = data_->GetOutputs().begin();
        std::advance(it, index);
        return it->first;
    }
    void Build()
    {
        graph_ = MakeGraphObject<Graph>(GraphCoreInitParams{});
        ASSERT_EQ(graph_->Init(*data_), 0);
    }
    // Lists the elements in the graph's own order as plain pointers that keep nothing alive. After
    // a reconstruction an older list serves for comparing addresses; an element that was dropped
    // may not be reached through it.
    std::vector<GraphCoreElement*> Elements() const
    {
        std::vector<GraphCoreElement*> list;
        for (const auto& element : graph_->GetElements())
            list.push_back(element.get());
        return list;
    }

    boost::intrusive_ptr<Graph> graph_;
};

TEST_F(GraphTest, TheSourceFeedsEveryGroupWithOutputsAndEachGroupItsUsedOutputs)
{
    ZelTest::CapturedLog log;
    Build();
    ASSERT_EQ(graph_->GetGroupElements().size(), 3u);
    // The third display was not enabled, so its group gets an element but its output gets none.
    ASSERT_EQ(graph_->GetOutputElements().size(), 2u);
    const auto elements = Elements();
    // One source, three editor views, three groups and two used outputs: 1 + 3 + 3 + 2 = 9. The
    // order is checked too, because each kind is expected after the one that feeds it.
    ASSERT_EQ(elements.size(), 9u);
    EXPECT_EQ(elements[0], graph_->GetSourceElement());
    // The engine copy has all three editor views, whose elements come next.
    EXPECT_EQ(elements[1]->GetName(), "GraphSamplingEditorElement");
    EXPECT_EQ(elements[2]->GetName(), "GraphOutputEditorElement");
    EXPECT_EQ(elements[3]->GetName(), "GraphGeomCorrectionEditorElement");
    for (size_t i = 4; i < 7; ++i)
        EXPECT_EQ(elements[i]->GetName(), "GraphOutputGroupElement");
    for (size_t i = 7; i < 9; ++i)
        EXPECT_EQ(elements[i]->GetName(), "GraphOutputElement");

    GraphTexturePin& source = *graph_->GetSourceElement()->GetOutputPin();
    // Three groups and three editor views.
    EXPECT_EQ(source.GetConnections().size(), 6u);
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_EQ(elements[i]->GetPins().size(), 1u);
        EXPECT_EQ(elements[i]->GetPins()[0]->GetConnection(), &source);
    }
    for (const auto& [id, output] : graph_->GetOutputElements()) {
        GraphCorePin* upstream = output->GetInputPin()->GetConnection();
        ASSERT_NE(upstream, nullptr);
        // The cast relies on an output being fed by a group element. The next check then shows
        // that it is the group the output belongs to.
        auto* group = static_cast<GraphOutputGroupElement*>(upstream->GetElement());
        EXPECT_EQ(group->GetGroupData(), output->GetOutputData()->GetParent());
        EXPECT_EQ(group->GetInputPin()->GetConnection(), &source);
    }
    std::string text = log.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Graph Element: GraphOutputGroupElement"), 3);
    // These lines name the element a pin is fed from: the two used outputs hang on groups, while
    // three groups and three editor views hang on the source.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "===> Pin: IN: GraphOutputGroupElement"), 2);
    EXPECT_EQ(ZelTest::CountOccurrences(text, "===> Pin: IN: GraphSourceElement"), 6);
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Syncing problem"), 0);
}

TEST_F(GraphTest, ReconstructingUnchangedDataKeepsTheSameElementsInTheSameOrder)
{
    Build();
    const auto before = Elements();
    // Reconstructed twice, so that an element or connection added on each pass would show in the
    // list or in the count of 6.
    ASSERT_EQ(graph_->ReconstructGraph(*data_), 0);
    ASSERT_EQ(graph_->ReconstructGraph(*data_), 0);
    EXPECT_EQ(Elements(), before);
    EXPECT_EQ(graph_->GetSourceElement()->GetOutputPin()->GetConnections().size(), 6u);
}

TEST_F(GraphTest, AnOutputNoLongerUsedLosesItsElementAndANewlyUsedOneIsAppended)
{
    Build();
    const auto before = Elements();
    Display(0)->enabled_ = false;
    Display(2)->enabled_ = true;
    ASSERT_EQ(graph_->ReconstructGraph(*data_), 0);

    EXPECT_EQ(graph_->GetOutputElements().count(OutputId(0)), 0u);
    const auto after = Elements();
    // One output element went and one came: 9 - 1 + 1 = 9.
    ASSERT_EQ(after.size(), 9u);
    // The first output's element went; the others kept their places.
    EXPECT_EQ(std::vector<GraphCoreElement*>(after.begin(), after.begin() + 7),
              std::vector<GraphCoreElement*>(before.begin(), before.begin() + 7));
    // With place 7 freed, the second output's element moves up from 8 to 7, and the new one takes
    // place 8 at the end.
    EXPECT_EQ(after[7], before[8]);
    EXPECT_EQ(after[8], graph_->GetOutputElements().at(OutputId(2)).get());
}

TEST_F(GraphTest, AGroupThatWentTakesItsElementAndItsOutputsElementsAlong)
{
    Build();
    // Both ids are read before the group is destroyed, as the way to them leads through the copies
    // that the synchronisation removes.
    const Qoxuid output = OutputId(0);
    const Qoxuid group = data_->GetOutputs().at(output)->GetParent()->GetId();
    manager_->DestroyGroup(group);
    data_->SyncDataGraph();
    ASSERT_TRUE(data_->IsGraphChanged());
    ASSERT_EQ(graph_->ReconstructGraph(*data_), 0);

    EXPECT_EQ(graph_->GetGroupElements().count(group), 0u);
    EXPECT_EQ(graph_->GetOutputElements().count(output), 0u);
    // The group's element and its output's element are gone, 9 - 2 = 7. The source loses one
    // connection, that of the group, as the output was never joined to it directly.
    EXPECT_EQ(Elements().size(), 7u);
    EXPECT_EQ(graph_->GetSourceElement()->GetOutputPin()->GetConnections().size(), 5u);
}

} // namespace

namespace {

// Where the texture-coordinate matrix (row vectors, translation in the last
// row) takes a point.
std::pair<float, float> Apply(const Zel::Matrix4x4& m, float u, float v)
{
    return {u * m.m[0] + v * m.m[4] + m.m[12], u * m.m[1] + v * m.m[5] + m.m[13]};
}

TEST(GraphShadingTest, TheZoneMatricesStretchTheZonesRectangleOverTheWholePicture)
{
    // Left, top, right, bottom of a zone in the right half, lower quarter.
    const float zone[4] = {0.5f, 1.0f, 1.0f, 0.75f};
    // The sampling view counts from the rectangle's second corner.
    const Zel::Matrix4x4 sampling = GraphShading::ZoneTexcoords(zone, true);
    // Here u becomes (u - 0.5) / 0.5 and v becomes (v - 0.75) / 0.25, so the corner (0.5, 0.75)
    // lands on (0, 0) and (1, 1) stays. All these numbers are exact in binary, which is why the
    // pairs can be compared without a tolerance.
    EXPECT_EQ(Apply(sampling, 0.5f, 0.75f), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(Apply(sampling, 1.0f, 1.0f), (std::pair<float, float>{1.0f, 1.0f}));
    // The outputs from the first corner's v - 1.
    const Zel::Matrix4x4 outputs = GraphShading::ZoneTexcoords(zone);
    // The first corner's v is 1.0, so v counts from 1.0 - 1 = 0 and is divided by the height 0.25:
    // 0 goes to 0 and 0.25 to 1.
    EXPECT_EQ(Apply(outputs, 0.5f, 0.0f), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(Apply(outputs, 1.0f, 0.25f), (std::pair<float, float>{1.0f, 1.0f}));
    // An empty zone is not stretched.
    const float empty[4] = {0.5f, 0.5f, 0.5f, 0.25f};
    // Left and right are both 0.5, so the width is 0 and there is nothing to divide by. The point
    // has to come back unchanged.
    EXPECT_EQ(Apply(GraphShading::ZoneTexcoords(empty, true), 0.3f, 0.7f), (std::pair<float, float>{0.3f, 0.7f}));
}

} // namespace
