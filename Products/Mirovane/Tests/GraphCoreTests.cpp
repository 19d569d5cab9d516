/*
 * Checks how the graph draws a frame and how pins connect, hand over textures and hold references.
 * Elements that write each call into a shared trace stand in for real ones, so the order of a
 * frame can be compared as a list of strings. A frame runs the before step of every element, then
 * draws from the terminal elements, which pull their inputs first, and ends with the after steps.
 * Pins and elements refer to each other, so the fixture takes everything apart explicitly after
 * each test.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Graph/Core/GraphCoreElement.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

bool Contains(const std::string& text, const char* part) { return ZelTest::CountOccurrences(text, part) > 0; }

// An element that records what the frame did to it, with the pins a test asks for.
class StepElement : public GraphCoreElement {
public:
    // The trace is kept by reference and shared by all the elements of a test, which is what makes
    // their relative order visible.
    StepElement(std::string name, bool terminal, std::vector<std::string>& trace)
        : GraphCoreElement(GraphCoreInitParams{}, std::move(name)), terminal_(terminal), trace_(trace)
    {
    }
    // The local pointer goes away on return, but the element keeps the pin alive, so the reference
    // stays good until the element is destroyed.
    GraphTexturePin& AddTexturePin(PIN_DIRECTION direction)
    {
        auto pin = MakeGraphObject<GraphTexturePin>(*this, direction);
        AddPin(*pin);
        return *pin;
    }
    bool Init() override { return true; }
    void BeforeFrame(const double&) override { trace_.push_back("before " + GetName()); }
    // The entry is written before the throw, so a failing element still shows that its turn came.
    // The time is cut to an integer to keep the text short: 7.0 gives "frame source 7".
    void ProcessFrame(const double& time) override
    {
        trace_.push_back("frame " + GetName() + " " + std::to_string(int(time)));
        if (throws)
            throw std::runtime_error("drawing failed");
    }
    void AfterFrame(const double&) override { trace_.push_back("after " + GetName()); }
    bool IsTerminal() override { return terminal_; }

    bool throws = false;

private:
    bool terminal_;
    std::vector<std::string>& trace_;
};

class GraphCoreTest : public ::testing::Test {
protected:
    // Elements are drawn and traced in the order they are added. The fixture keeps a reference of
    // its own, so the returned element survives being removed from the graph.
    StepElement& Add(const char* name, bool terminal)
    {
        auto element = MakeGraphObject<StepElement>(name, terminal, trace);
        graph->AddGraphElement(*element);
        elements.push_back(element);
        return *element;
    }
    static GraphTexturePin& In(StepElement& e) { return e.AddTexturePin(PIN_DIRECTION_INPUT); }
    static GraphTexturePin& Out(StepElement& e) { return e.AddTexturePin(PIN_DIRECTION_OUTPUT); }

    // Pins and their element hold each other until the element is destroyed.
    void DestroyAll()
    {
        // The references run in a circle, so dropping the pointers alone would free nothing:
        // Destroy() breaks the circle first and clear() then lets go. One test calls this itself
        // before TearDown does, and the second pass finds no elements left.
        graph->Destroy();
        for (auto& element : elements)
            element->Destroy();
        elements.clear();
    }
    void TearDown() override { DestroyAll(); }

    // Declared first so that it is destroyed last, as the elements hold a reference to it.
    std::vector<std::string> trace;
    std::vector<boost::intrusive_ptr<StepElement>> elements;
    boost::intrusive_ptr<GraphCore> graph = MakeGraphObject<GraphCore>(GraphCoreInitParams{});
};

using Trace = std::vector<std::string>;

TEST_F(GraphCoreTest, AnElementPulledByTwoConsumersIsDrawnOnceAfterItsInputs)
{
    StepElement& source = Add("source", false);
    StepElement& group = Add("group", false);
    StepElement& left = Add("left", true);
    StepElement& right = Add("right", true);
    GraphTexturePin& sourceOut = Out(source);
    ASSERT_TRUE(GraphCore::Connect(In(group), sourceOut));
    GraphTexturePin& groupOut = Out(group);
    ASSERT_TRUE(GraphCore::Connect(In(left), groupOut));
    ASSERT_TRUE(GraphCore::Connect(In(right), groupOut));

    graph->ProcessFrame(7.0);
    // left pulls group, and group pulls source, so the draws come out in reverse of the pulls.
    // When right pulls group in turn, it is already processed and is not drawn a second time.
    EXPECT_EQ(trace, (Trace{"before source", "before group", "before left", "before right", "frame source 7",
                            "frame group 7", "frame left 7", "frame right 7", "after source", "after group",
                            "after left", "after right"}));
    EXPECT_EQ(group.GetProcessState(), GraphCoreElement::kProcessed);

    // Each frame starts the states over.
    trace.clear();
    graph->ProcessFrame(8.0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "frame group 8"), 1);
}

TEST_F(GraphCoreTest, AnElementNobodyPullsOnlyGetsItsFrameEdges)
{
    Add("idle", false);
    graph->ProcessFrame(1.0);
    // Drawing starts from terminal elements only, so without one there is no "frame" entry.
    EXPECT_EQ(trace, (Trace{"before idle", "after idle"}));
}

// The failure is caught per terminal, so the second one still draws and both still get their after
// step.
TEST_F(GraphCoreTest, AThrowingTerminalIsLoggedAndTheFrameGoesOn)
{
    ZelTest::CapturedLog log;
    StepElement& first = Add("first", true);
    Add("second", true);
    first.throws = true;

    graph->ProcessFrame(2.0);
    EXPECT_EQ(trace, (Trace{"before first", "before second", "frame first 2", "frame second 2", "after first",
                            "after second"}));
    // The state stays where the failure left it.
    EXPECT_EQ(first.GetProcessState(), GraphCoreElement::kProcessing);
    EXPECT_TRUE(Contains(log.Text(), "Exception processing graph element"));
}

TEST_F(GraphCoreTest, AThrowingUpstreamElementIsLoggedAndThePullerStillDraws)
{
    ZelTest::CapturedLog log;
    StepElement& source = Add("source", false);
    StepElement& output = Add("output", true);
    ASSERT_TRUE(GraphCore::Connect(In(output), Out(source)));
    source.throws = true;

    graph->ProcessFrame(3.0);
    EXPECT_EQ(trace, (Trace{"before source", "before output", "frame source 3", "frame output 3", "after source",
                            "after output"}));
    std::string text = log.Text();
    // An upstream failure is caught where the pin pulls it and has its own log text. The terminal
    // never sees the exception, which is why it draws and the text for a failed terminal is
    // absent.
    EXPECT_TRUE(Contains(text, "Exception in filter.Process"));
    EXPECT_FALSE(Contains(text, "Exception processing graph element"));
}

TEST_F(GraphCoreTest, PinsConnectOnlyAnInputToAnOutputAndOnlyOnce)
{
    StepElement& a = Add("a", false);
    StepElement& b = Add("b", false);
    GraphTexturePin& in = In(a);
    GraphTexturePin& out = Out(b);
    GraphTexturePin& otherIn = In(b);

    // The input comes first and the output second; the reverse order is refused, and so are two
    // inputs. A refusal leaves both pins unconnected.
    EXPECT_FALSE(GraphCorePin::Connect(out, in));
    EXPECT_FALSE(GraphCorePin::Connect(in, otherIn));
    EXPECT_FALSE(in.IsConnected());
    EXPECT_FALSE(out.IsConnected());

    EXPECT_TRUE(GraphCorePin::Connect(in, out));
    // Connecting the same pair again reports success without adding a second entry, so callers
    // need not check first.
    EXPECT_TRUE(GraphCorePin::Connect(in, out));
    ASSERT_EQ(out.GetConnections().size(), 1u);
    EXPECT_EQ(in.GetConnection(), &out);
    EXPECT_EQ(out.GetConnection(), &in);
    // The element holds the pin, and so does the pin at the other end.
    EXPECT_EQ(in.GetRefCount(), 2);

    // Disconnecting from one end clears both, and the reference held by the other pin goes with
    // it, from 2 back to 1.
    in.DisconnectAll();
    EXPECT_FALSE(in.IsConnected());
    EXPECT_FALSE(out.IsConnected());
    EXPECT_EQ(in.GetRefCount(), 1);
}

TEST_F(GraphCoreTest, AnOutputPinHandsEachConnectedInputItsOwnReference)
{
    StepElement& group = Add("group", false);
    StepElement& left = Add("left", true);
    StepElement& right = Add("right", true);
    GraphTexturePin& out = Out(group);
    GraphTexturePin& leftIn = In(left);
    GraphTexturePin& rightIn = In(right);
    GraphCore::Connect(leftIn, out);
    GraphCore::Connect(rightIn, out);

    // Made with the one reference the creator holds.
    boost::intrusive_ptr<GPU::Texture2D> texture(new GPU::Texture2D(GPU::kApiNone, false), false);
    out.SetTexture(texture.get());
    // One reference is the test's own and one belongs to each of the two connected inputs. The
    // output pin passes the texture on and keeps none.
    EXPECT_EQ(texture->GetRefCount(), 3);
    EXPECT_EQ(out.GetTexture(), nullptr);

    // Getting the texture from an input takes it out, so a second call finds nothing, while the
    // other input still has its own.
    boost::intrusive_ptr<GPU::Texture2D> taken = leftIn.GetTexture();
    EXPECT_EQ(taken, texture);
    EXPECT_EQ(leftIn.GetTexture(), nullptr);
    EXPECT_EQ(rightIn.GetTexture(), texture);
    taken.reset();
    // The texture taken from the right pin was a temporary, released at the end of its comparison,
    // so only the test's reference is left.
    EXPECT_EQ(texture->GetRefCount(), 1);

    // A texture left in a pin goes with the pin.
    out.SetTexture(texture.get());
    DestroyAll();
    EXPECT_EQ(texture->GetRefCount(), 1);
}

TEST_F(GraphCoreTest, RemovingAnElementKeepsTheOrderAndDisconnectsIt)
{
    StepElement& a = Add("a", true);
    StepElement& b = Add("b", false);
    StepElement& c = Add("c", true);
    GraphTexturePin& bOut = Out(b);
    GraphCore::Connect(In(c), bOut);

    // The element itself lives on through the fixture's list, so its pin can still be examined
    // after the removal.
    graph->RemoveGraphElement(b);
    ASSERT_EQ(graph->GetElements().size(), 2u);
    EXPECT_EQ(graph->GetElements()[0].get(), &a);
    EXPECT_EQ(graph->GetElements()[1].get(), &c);
    EXPECT_FALSE(bOut.IsConnected());

    graph->ProcessFrame(4.0);
    // c has lost its only input but is terminal, so it still draws.
    EXPECT_EQ(trace, (Trace{"before a", "before c", "frame a 4", "frame c 4", "after a", "after c"}));
}

TEST_F(GraphCoreTest, PrintNamesEveryElementAndWhatItsPinsReach)
{
    StepElement& source = Add("GraphSourceElement", false);
    StepElement& group = Add("GraphOutputGroupElement", false);
    StepElement& left = Add("GraphOutputElement", true);
    StepElement& loose = Add("Loose", true);
    GraphTexturePin& sourceOut = Out(source);
    GraphCore::Connect(In(group), sourceOut);
    GraphTexturePin& groupOut = Out(group);
    GraphCore::Connect(In(left), groupOut);
    // A second consumer on the same output, so the print has to list two names, in the order they
    // were connected.
    GraphCore::Connect(In(loose), groupOut);
    // An unconnected input here and an unconnected output below provide the "Not Connected" lines
    // for both directions.
    In(source);
    Out(loose);

    ZelTest::CapturedLog log;
    graph->Print();
    std::string text = log.Text();
    for (const char* line :
         {"-------------------", "Graph:", "Graph Element: GraphSourceElement", "===> Pin: IN: Not Connected",
          "===> Pin: OUT: GraphOutputGroupElement", "Graph Element: GraphOutputGroupElement",
          "===> Pin: IN: GraphSourceElement", "===> Pin: OUT: GraphOutputElement, Loose",
          "===> Pin: IN: GraphOutputGroupElement", "===> Pin: OUT: Not Connected"})
        EXPECT_TRUE(Contains(text, line)) << line;
    // The ruler opens and closes the print.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "-------------------"), 2);
}

} // namespace
