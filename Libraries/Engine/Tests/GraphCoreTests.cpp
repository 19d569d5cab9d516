/*
 * Runs small graphs of recording elements and checks in which order the graph's phases reach them,
 * what is pulled and what survives a failure. Probes append a line to one shared journal from
 * their callbacks, and the tests compare that journal, or the part of it with a given prefix, with
 * an expected list. Elements are made and wired with ConnectPins first, then RunFrame drives the
 * before, preprocess, process and after phases. Processing starts at elements that report
 * themselves as outputs and reaches others through connected input pins. Sub-graphs, name lengths
 * and texture pins are checked with the same probes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gsl/narrow>

#include "Graph/Base/Graph.h"
#include "Graph/Base/TexturePins.h"
#include "Graph/SimpleElements/SubGraphElement.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

// An element that writes what happens to it into a shared journal.
class Probe : public GraphElement {
public:
    // The base class is initialised before the members, so it reads name before label_ moves it
    // away; label_ keeps the full text for the journal even where the element's own name is cut.
    Probe(std::string name, std::vector<std::string>& journal, int inputs = 1, bool output = false)
        : GraphElement(name)
        , label_(std::move(name))
        , journal_(journal)
        , output_(output)
    {
        for (int i = 0; i < inputs; ++i) {
            // The pin is kept twice: inputs_ gives In() the concrete texture pin type, while
            // AddInputPin lists it with the element so that its connections are pulled.
            auto pin = std::make_shared<InputTexturePin>(this);
            inputs_.push_back(pin);
            AddInputPin(pin);
        }
        out_ = std::make_shared<OutputTexturePin>(this);
        AddOutputPin(out_);
    }

    bool Init(const EngineContext& /*context*/) override
    {
        journal_.push_back("init " + label_);
        return initResult;
    }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override
    {
        journal_.push_back("start " + label_);
        return startResult;
    }
    void Stop() override {}
    // The journal line is written before the throw, so a failing probe still shows up in the
    // before phase, but neither seen nor elapsed changes. The time is noted before moveTime is
    // added: with elapsed 1.0 and moveTime 2.5 this probe sees 1.0 and the next one 3.5.
    void BeforeFrame(double& elapsed) override
    {
        journal_.push_back("before " + label_);
        if (throwInBeforeFrame) {
            throw std::runtime_error("boom");
        }
        seen = elapsed;
        elapsed += moveTime;
    }
    void ProcessElement() override
    {
        // Written before the throw, so the journal lists attempts at processing and not just the
        // ones that succeeded.
        journal_.push_back("process " + label_);
        if (throwInProcess) {
            throw std::runtime_error("process failed");
        }
    }
    void AfterFrame() override { journal_.push_back("after " + label_); }
    bool IsOutput() const override { return output_; }

    // The index must be below the inputs count given to the constructor; with the default of 1
    // only In(0) exists.
    std::shared_ptr<InputTexturePin> In(int i) const { return inputs_[static_cast<size_t>(i)]; }
    std::shared_ptr<OutputTexturePin> Out() const { return out_; }

    bool initResult = true;
    bool startResult = true;
    bool throwInBeforeFrame = false;
    bool throwInProcess = false;
    double moveTime = 0.0;
    // Holds the time as it was before this probe moved it; -1.0 means that no BeforeFrame has got
    // past its throw yet.
    double seen = -1.0;

private:
    std::string label_;
    // A reference, so the journal has to outlive the probe.
    std::vector<std::string>& journal_;
    bool output_;
    std::vector<std::shared_ptr<InputTexturePin>> inputs_;
    std::shared_ptr<OutputTexturePin> out_;
};

class TestGraph : public Graph {
public:
    explicit TestGraph(std::vector<std::string>& journal)
        : journal_(journal)
    {
    }
    void PreProcess() override { journal_.push_back("preprocess"); }

private:
    std::vector<std::string>& journal_;
};

class GraphCoreTest : public testing::Test {
protected:
    // Runs while graph_ and its elements still exist, because gtest destroys the fixture after
    // TearDown.
    void TearDown() override { SingletonRegistry::GetInstance()->RemoveAll(true); }

    Probe* Make(const std::string& name, int inputs = 1, bool output = false)
    {
        // The graph takes ownership; the returned pointer is only for wiring and inspection and
        // must not be deleted.
        return graph_.Add(std::make_unique<Probe>(name, journal_, inputs, output));
    }
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const auto& line : journal_) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. "process" therefore picks "process a" but not "preprocess".
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Must stay declared before graph_: the graph and its probes hold references to it, and
    // members are destroyed in reverse order, so the journal goes last.
    std::vector<std::string> journal_;
    TestGraph graph_{journal_};
};

// A diamond: the sink reaches the source by two paths, yet the source may run once per frame. The
// second frame shows that the processed state is cleared between frames; otherwise the journal
// would hold four lines instead of eight.
TEST_F(GraphCoreTest, AnElementFeedingTwoConsumersIsProcessedOnceBeforeBoth)
{
    Probe* source = Make("source", 0);
    Probe* left = Make("left");
    Probe* right = Make("right");
    Probe* sink = Make("sink", 2, true);
    ConnectPins(left->In(0), source->Out());
    ConnectPins(right->In(0), source->Out());
    ConnectPins(sink->In(0), left->Out());
    ConnectPins(sink->In(1), right->Out());
    ASSERT_TRUE(graph_.Start());
    graph_.RunFrame();
    graph_.RunFrame();
    const std::vector<std::string> once{"process source", "process left", "process right", "process sink"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Only("process"), twice);
    EXPECT_EQ(source->Out()->GetConnections().size(), 2U);
    EXPECT_EQ(sink->GetState(), GraphElement::kProcessed);
}

// Lists input pins that other elements own, as the connectors of a
// sub-graph list their sub-graph's outer pins.
class Lister : public GraphElement {
public:
    Lister(std::vector<std::string>& journal, const std::vector<std::shared_ptr<InputPin>>& pins)
        : GraphElement("lister")
        , journal_(journal)
    {
        for (const auto& pin : pins) {
            AddInputPin(pin);
        }
    }
    bool Init(const EngineContext&) override { return true; }
    void Uninit() override {}
    bool Start(const double&) override { return true; }
    void Stop() override {}
    void BeforeFrame(double&) override {}
    void ProcessElement() override { journal_.push_back("process lister"); }
    void AfterFrame() override {}
    bool IsOutput() const override { return true; }

private:
    std::vector<std::string>& journal_;
};

// Whatever a pin is connected to, and whenever: before or after it is
// listed, by its owner or by another element, by one element or by two,
// after frames ran without the connection.
TEST_F(GraphCoreTest, EveryConnectionOfAListedPinIsPulledFromTheNextFrameOn)
{
    Probe* early = Make("early", 0);
    Probe* late = Make("late", 0);
    Probe* third = Make("third", 0);
    Probe* sink = Make("sink", 2, true);
    ConnectPins(sink->In(0), early->Out());
    ASSERT_TRUE(graph_.Start());
    graph_.RunFrame();
    EXPECT_EQ(Only("process"), (std::vector<std::string>{"process early", "process sink"}));

    journal_.clear();
    // The graph is already running and is not started again, so the new connection has to be
    // picked up by the next RunFrame alone.
    ConnectPins(sink->In(1), late->Out());
    graph_.RunFrame();
    EXPECT_EQ(Only("process"), (std::vector<std::string>{"process early", "process late", "process sink"}));

    // The pin belongs to the sink but is listed by the lister alone: its
    // connection, made after the listing, reaches the lister.
    journal_.clear();
    // Naming the sink as owner does not list the pin there, since AddInputPin is not called on the
    // sink. That is why "process third" comes after "process sink" below.
    auto foreign = std::make_shared<InputTexturePin>(sink);
    graph_.Add(std::make_unique<Lister>(journal_, std::vector<std::shared_ptr<InputPin>>{foreign}));
    ConnectPins(foreign, third->Out());
    graph_.RunFrame();
    EXPECT_EQ(Only("process"), (std::vector<std::string>{"process early", "process late", "process sink",
                                                         "process third", "process lister"}));

    // One pin listed by two elements, the second one the pin does not tell.
    journal_.clear();
    Probe* shared = Make("shared", 0);
    auto twice = std::make_shared<InputTexturePin>(sink);
    graph_.Add(std::make_unique<Lister>(journal_, std::vector<std::shared_ptr<InputPin>>{twice}));
    Lister* second = graph_.Add(std::make_unique<Lister>(journal_, std::vector<std::shared_ptr<InputPin>>{twice}));
    ConnectPins(twice, shared->Out());
    graph_.RunFrame();
    EXPECT_EQ(Only("process"),
              (std::vector<std::string>{"process early", "process late", "process sink", "process third",
                                        "process lister", "process shared", "process lister", "process lister"}));
    journal_.clear();
    // In the frame above the first lister could have pulled the shared probe for both. Resetting
    // just these two and processing the second lister directly proves that it pulls the connection
    // itself; without the resets both would still count as processed.
    shared->ResetState();
    second->ResetState();
    second->Process();
    EXPECT_EQ(Only("process"), (std::vector<std::string>{"process shared", "process lister"}));
}

// Open inputs do not keep an output from being processed; they just yield no texture. The other
// probe is neither an output nor connected to one, so it gets the before and after calls only.
TEST_F(GraphCoreTest, UnreachableElementsSeeTheFrameButAreNotProcessed)
{
    Make("lonely", 0);
    Probe* unconnected = Make("unconnected", 2, true);
    graph_.RunFrame();
    EXPECT_EQ(journal_, (std::vector<std::string>{"before lonely", "before unconnected", "preprocess",
                                                  "process unconnected", "after lonely", "after unconnected"}));
    EXPECT_EQ(unconnected->In(0)->GetTexture(), nullptr);
}

TEST_F(GraphCoreTest, AGraphWithoutOutputsRunsOnlyTheOuterPhases)
{
    Make("a", 0);
    Make("b", 0);
    graph_.RunFrame();
    EXPECT_EQ(journal_, (std::vector<std::string>{"before a", "before b", "preprocess", "after a", "after b"}));
}

// One false result makes the whole call return false but does not stop the loop. Start is false
// because of c alone, as a fails only its Init.
TEST_F(GraphCoreTest, AFailingInitOrStartStillReachesEveryLaterElement)
{
    Make("a", 0)->initResult = false;
    Make("b", 0);
    Probe* c = Make("c", 0);
    c->startResult = false;
    Make("d", 0);
    EXPECT_FALSE(graph_.Init(EngineContext{}));
    EXPECT_EQ(Only("init"), (std::vector<std::string>{"init a", "init b", "init c", "init d"}));
    EXPECT_FALSE(graph_.Start());
    EXPECT_EQ(Only("start"), (std::vector<std::string>{"start a", "start b", "start c", "start d"}));
}

TEST_F(GraphCoreTest, AnExceptionInBeforeFrameSkipsTheRestOfThatPhaseOnly)
{
    ZelTest::CapturedLog log;
    Probe* a = Make("a", 0);
    Probe* b = Make("b");
    Probe* c = Make("c");
    Probe* d = Make("d", 1, true);
    ConnectPins(b->In(0), a->Out());
    ConnectPins(c->In(0), b->Out());
    ConnectPins(d->In(0), c->Out());
    // This clean frame leaves d processed, which the second frame depends on: had d been idle, it
    // would have been pulled and the process phase would not be empty.
    graph_.RunFrame();
    journal_.clear();
    c->throwInBeforeFrame = true;
    graph_.RunFrame();
    // d was not reset, so it stays processed from the frame before and is
    // not pulled; the AfterFrame phase still runs for everyone.
    EXPECT_EQ(journal_, (std::vector<std::string>{"before a", "before b", "before c", "preprocess", "after a",
                                                  "after b", "after c", "after d"}));
    EXPECT_EQ(d->GetState(), GraphElement::kProcessed);
    // a was reset before c threw, and the only way to pull it leads through d, so it stays idle.
    EXPECT_EQ(a->GetState(), GraphElement::kIdle);
    const std::string text = log.Text();
    EXPECT_TRUE((text.find("Exception [boom]") != std::string::npos)) << text;
    EXPECT_TRUE((text.find("[Graph:") != std::string::npos)) << text;
}

// out1 is marked as processing before its inputs are pulled, and the exception from a passes
// through it, so its own ProcessElement never runs. out2 comes later in the same phase and is not
// reached, while the after phase still visits all three.
TEST_F(GraphCoreTest, AnExceptionWhilePullingEndsTheProcessPhaseAndLeavesTheStateProcessing)
{
    ZelTest::CapturedLog log;
    Probe* a = Make("a", 0);
    Probe* out1 = Make("out1", 1, true);
    Probe* out2 = Make("out2", 0, true);
    ConnectPins(out1->In(0), a->Out());
    a->throwInProcess = true;
    graph_.RunFrame();
    EXPECT_EQ(Only("process"), (std::vector<std::string>{"process a"}));
    EXPECT_EQ(out1->GetState(), GraphElement::kProcessing);
    EXPECT_EQ(out2->GetState(), GraphElement::kIdle);
    EXPECT_EQ(Only("after").size(), 3U);
    EXPECT_TRUE((log.Text().find("Exception [process failed]") != std::string::npos));
}

TEST_F(GraphCoreTest, NamesKeepAtMost64BytesAndNumberedNames63)
{
    const std::string longName(80, 'x');
    std::vector<std::string> journal;
    Probe plain(longName, journal, 0);
    EXPECT_EQ(plain.GetName(), std::string(64, 'x'));
    class Numbered : public Probe {
    public:
        // The Probe base gets an empty name and plays no part in the checks; element_ passes name
        // and number straight to the inherited GraphElement constructor.
        Numbered(std::string_view name, int number, std::vector<std::string>& journal)
            : Probe("", journal, 0)
            , element_(name, number)
        {
        }
        struct Element : GraphElement {
            using GraphElement::GraphElement;
            bool Init(const EngineContext&) override { return true; }
            void Uninit() override {}
            bool Start(const double&) override { return true; }
            void Stop() override {}
            void BeforeFrame(double&) override {}
            void ProcessElement() override {}
            void AfterFrame() override {}
        } element_;
    };
    Numbered shortName("XevLayerElement", 7, journal);
    EXPECT_EQ(shortName.element_.GetName(), "XevLayerElement 7");
    Numbered cut(longName, 12, journal);
    // The cut falls on the joined text, so a long name pushes the number out completely: 80
    // letters and 12 leave 63 letters and no digits.
    EXPECT_EQ(cut.element_.GetName(), std::string(63, 'x'));
}

TEST_F(GraphCoreTest, ANullElementIsRefused)
{
    EXPECT_THROW(graph_.Append(nullptr), std::invalid_argument);
    // The throw comes before anything is stored, so the element list stays unchanged.
    EXPECT_TRUE(graph_.GetElements().empty());
}

// A sub-graph whose children are probes.
class ProbeSubGraph : public SubGraphElement {
public:
    ProbeSubGraph(std::vector<std::string>& journal)
        : SubGraphElement("sub")
    {
        // The sub-graph owns the children and the members are plain pointers to them. The first
        // two are outputs and the third is not, so pulling the sub-graph processes just two.
        first = AddChild(std::make_unique<Probe>("first", journal, 0, true));
        second = AddChild(std::make_unique<Probe>("second", journal, 0, true));
        third = AddChild(std::make_unique<Probe>("third", journal, 0, false));
    }
    Probe* first;
    Probe* second;
    Probe* third;
};

TEST_F(GraphCoreTest, ASubGraphGuardsEachPulledChildAndHandsMovedTimeOnward)
{
    ZelTest::CapturedLog log;
    auto* sub = graph_.Add(std::make_unique<ProbeSubGraph>(journal_));
    // The graph pulls nothing itself: a sub-graph is not an output.
    class Puller : public GraphElement {
    public:
        explicit Puller(GraphElement* target)
            : GraphElement("puller")
            , target_(target)
        {
        }
        bool Init(const EngineContext&) override { return true; }
        void Uninit() override {}
        bool Start(const double&) override { return true; }
        void Stop() override {}
        void BeforeFrame(double&) override {}
        // Stands in for a consumer: being an output, it is pulled by the graph and passes the pull
        // on to the sub-graph.
        void ProcessElement() override { target_->Process(); }
        void AfterFrame() override {}
        bool IsOutput() const override { return true; }

    private:
        GraphElement* target_;
    };
    graph_.Add(std::make_unique<Puller>(sub));
    sub->first->throwInProcess = true;
    sub->first->moveTime = 2.5;
    ASSERT_TRUE(graph_.Start());
    graph_.RunFrame();
    // The first child is journaled and then throws, yet the second still runs, so the exception is
    // caught around each child and not around the loop.
    EXPECT_EQ(Only("process"), (std::vector<std::string>{"process first", "process second"}));
    EXPECT_TRUE((log.Text().find("Exception [process failed]") != std::string::npos));
    EXPECT_DOUBLE_EQ(sub->second->seen, sub->first->seen + 2.5);
    EXPECT_DOUBLE_EQ(sub->third->seen, sub->first->seen + 2.5);
}

TEST_F(GraphCoreTest, TexturePinsCarryATextureToEveryConnectionAndDisconnectEmptiesThem)
{
    Probe* source = Make("source", 0);
    Probe* a = Make("a");
    Probe* b = Make("b");
    ConnectPins(a->In(0), source->Out());
    ConnectPins(b->In(0), source->Out());
    GPU_OLD::Texture2D texture(nullptr, GPU_OLD::TEXTURE_BGRA8, 0);
    source->Out()->SetTexture(&texture);
    EXPECT_EQ(a->In(0)->GetTexture(), &texture);
    EXPECT_EQ(b->In(0)->GetTexture(), &texture);
    a->DisconnectPins();
    EXPECT_EQ(a->In(0)->GetTexture(), nullptr);
    EXPECT_EQ(a->In(0)->GetState(), InputTexturePin::kDisconnected);
    // Disconnecting empties the pin and changes its state, but it still remembers which output it
    // was connected to.
    EXPECT_EQ(a->In(0)->GetSource(), source->Out().get());
    EXPECT_EQ(b->In(0)->GetTexture(), &texture);
    // The texture is a local and the graph outlives the test body, so this pin lets go of the
    // pointer first.
    b->In(0)->Disconnect();
}

} // namespace
