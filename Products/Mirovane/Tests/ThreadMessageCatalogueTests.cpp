/*
 * Pushes the engine's message classes through a ThreadMessageInbox and checks who receives them,
 * in what order and with which contents. The tests push first and then call Drain(), which hands
 * the messages to NamedReceiver objects that write into one shared journal. Payloads are read
 * inside the receiver's callback, since a message is released after delivery. The last test uses
 * reference counts to show that this release also lets go of what the message holds.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Engine/ThreadMessage/ThreadMessageInbox.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"

namespace {

// Notes, per receiver, which messages reached it, and lets a test look at
// the payload while the message is alive.
class NamedReceiver : public ThreadMessageDispatcher {
public:
    NamedReceiver(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    // Writes name, category and type before the payload is looked at, so a general message of type
    // 7 enters the journal as "adapter 1.7" when engineAdapter gets it.
    void DispatchMessage(ThreadMessage* message) override
    {
        journal_.push_back(name_ + " " + std::to_string(message->GetCategory()) + "." +
                           std::to_string(message->GetType()));
        // Optional: calling an empty std::function would throw std::bad_function_call.
        if (inspect)
            inspect(message);
    }
    std::function<void(ThreadMessage*)> inspect;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// The receivers registered as the engine registers them, over a mapping of
// one group with two outputs.
class ThreadMessageCatalogue : public testing::Test {
protected:
    // Registration order is delivery order within a category. graphData goes in first, so it is
    // served before engineAdapter for general messages and before geomEditor for geometry ones;
    // moving a line here can change the expected journal.
    ThreadMessageCatalogue()
    {
        ThreadMessageQueue& queue = inbox.GetQueue();
        for (auto category : {ETHM_CATEGORY_GENERAL, ETHM_CATEGORY_VIRTUALSCREEN, ETHM_CATEGORY_CANVAS,
                              ETHM_CATEGORY_GEOMCORRECTION})
            queue.AddMessageDispatcher(category, graphData);
        queue.AddMessageDispatcher(ETHM_CATEGORY_SAMPLINGEDITOR, samplingEditor);
        queue.AddMessageDispatcher(ETHM_CATEGORY_OUTPUTEDITOR, outputEditor);
        queue.AddMessageDispatcher(ETHM_CATEGORY_GEOMCORRECTION, geomEditor);
        queue.AddMessageDispatcher(ETHM_CATEGORY_SOURCE, source);
        queue.AddMessageDispatcher(ETHM_CATEGORY_GENERAL, engineAdapter);

        left = group->GetOutput(group->CreateNewOutput("Left", Settings(1024, 768), nullptr, 0, 0, nullptr));
        right = group->GetOutput(group->CreateNewOutput("Right", Settings(1024, 768), nullptr, 0, 1, nullptr));
    }

    // Makes a new object per call, so that the two outputs are not handed one shared settings
    // object.
    static GPU::DisplaySettingsOutputPtr Settings(int32_t width, int32_t height)
    {
        GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
        settings->width_ = width;
        settings->height_ = height;
        settings->enabled_ = true;
        return settings;
    }

    // ASSERT_TRUE returns from this helper alone: a refused push marks the test as failed, but the
    // test's own lines go on.
    void Push(ThreadMessage* message) { ASSERT_TRUE(inbox.Push(message)); }

    QoxOutputManager manager;
    QoxOutputGroup* group = manager.CreateOutputGroup(false);
    QoxOutput* left = nullptr;
    QoxOutput* right = nullptr;
    ThreadMessageInbox inbox;
    // One list for all the receivers, so its order is the order of calls across them.
    std::vector<std::string> journal;
    NamedReceiver graphData{"data", journal};
    NamedReceiver engineAdapter{"adapter", journal};
    NamedReceiver outputEditor{"output", journal};
    NamedReceiver samplingEditor{"sampling", journal};
    NamedReceiver geomEditor{"geom", journal};
    NamedReceiver source{"source", journal};
};

// Twelve messages have two receivers and seven have one, which gives 12 * 2 + 7 = 31 journal
// lines. Both receivers of a message get it before the next message is delivered.
TEST_F(ThreadMessageCatalogue, EachMessageReachesTheReceiversOfItsCategoryInRegistrationOrder)
{
    Push(new ThreadMessage_General_OutputUpdate());
    Push(new ThreadMessage_General_OutputGroupDisplaySettingsUpdate());
    Push(new ThreadMessage_General_Group_Property());
    Push(new ThreadMessage_General_RubberBand(ETHM_GENERAL_RUBBERBAND));
    Push(new ThreadMessage_General_RubberBand(ETHM_GENERAL_SELECTIONBOX));
    Push(new ThreadMessage_General_EditorSpace());
    Push(new ThreadMessage_General_Options());
    Push(new ThreadMessage_General_OutputGroupUpdate());
    Push(new ThreadMessage_VirtualScreen_General());
    Push(new ThreadMessage_VirtualScreen_Grid());
    Push(new ThreadMessage_OutputEditor_General());
    Push(new ThreadMessage_SamplingEditor_General());
    Push(new ThreadMessage_SamplingEditor_ShowAllVS());
    Push(new ThreadMessage_Source_General());
    Push(new ThreadMessage_Canvas_General());
    Push(new ThreadMessage_GeometricCorrectionEditor_General());
    // Travels in the geometry category as type 1, so graphData and geomEditor both get it.
    Push(new ThreadMessage_SoftEdge_General());
    Push(new ThreadMessage_GeometricCorrection_Pattern());
    Push(new ThreadMessage_General_OutputMouse());
    inbox.Drain();

    EXPECT_EQ(journal, (std::vector<std::string>{
                           "data 1.0",     "adapter 1.0",  "data 1.2",  "adapter 1.2",  "data 1.3",
                           "adapter 1.3",  "data 1.4",     "adapter 1.4", "data 1.5",   "adapter 1.5",
                           "data 1.6",     "adapter 1.6",  "data 1.8",  "adapter 1.8",  "data 1.9",
                           "adapter 1.9",  "data 2.0",     "data 2.1",  "output 3.0",   "sampling 4.0",
                           "sampling 4.1", "source 5.0",   "data 6.0",  "data 7.0",     "geom 7.0",
                           "data 7.1",     "geom 7.1",     "data 7.2",  "geom 7.2",
                           // The mouse position coalesces, so it comes last.
                           "data 1.7",     "adapter 1.7"}));
}

TEST_F(ThreadMessageCatalogue, PayloadsArriveAsTheyWereFilled)
{
    auto* mouse = new ThreadMessage_General_OutputMouse();
    mouse->groupId = group->GetId();
    mouse->x = 0.25f;
    mouse->y = -0.5f;
    auto* surfaces = new ThreadMessage_VirtualScreen_General();
    surfaces->kind = ThreadMessage_VirtualScreen_General::kSelection;
    surfaces->groupId = group->GetId();
    // The ids run from 100 to 119, so reading the last one back as 119 shows that growing the list
    // kept its contents.
    for (uint32_t i = 0; i < 20; ++i) // past the inline capacity
        surfaces->outputSurfaces.push_back({group->GetId(), Qoxuid(100 + i)});
    surfaces->samplingSurfaces.push_back({group->GetId(), Qoxuid(7)});
    auto* pattern = new ThreadMessage_GeometricCorrection_Pattern();
    pattern->groupId = group->GetId();
    pattern->density = 12;
    pattern->pattern = ProceduralPattern(1);
    pattern->animation = true;
    auto* band = new ThreadMessage_General_RubberBand(ETHM_GENERAL_SELECTIONBOX);
    band->editor = 1;
    band->rubberBand.active = true;
    band->rubberBand.halfSize.x = 0.5f;
    band->rubberBand.spareId = 3;

    std::vector<std::string> seen;
    // Turns the contents into strings during the callback, as the messages may be gone once
    // Drain() has returned. A cast to an unrelated class gives null, so a message adds just the
    // line of its own class.
    graphData.inspect = [&](ThreadMessage* m) {
        if (auto* p = dynamic_cast<ThreadMessage_General_OutputMouse*>(m))
            seen.push_back("mouse " + std::to_string(p->groupId == group->GetId()) + " " + std::to_string(p->x) + " " +
                           std::to_string(p->y));
        // back() needs a non-empty list, which holds here with 20 entries. correctionOutputId was
        // left unset and so prints as 0, giving "surfaces 5 20 119 1 0".
        if (auto* p = dynamic_cast<ThreadMessage_VirtualScreen_General*>(m))
            seen.push_back("surfaces " + std::to_string(p->kind) + " " + std::to_string(p->outputSurfaces.size()) + " " +
                           std::to_string(p->outputSurfaces.back().surfaceId.value) + " " +
                           std::to_string(p->samplingSurfaces.size()) + " " +
                           std::to_string(p->correctionOutputId.IsValid()));
        if (auto* p = dynamic_cast<ThreadMessage_GeometricCorrection_Pattern*>(m))
            seen.push_back("pattern " + std::to_string(p->density) + " " + std::to_string(int(p->pattern)) + " " +
                           std::to_string(p->animation));
        // std::to_string prints a bool as 0 or 1 and a float with six decimals, so a halfSize of
        // 0.5 reads 0.500000.
        if (auto* p = dynamic_cast<ThreadMessage_General_RubberBand*>(m))
            seen.push_back("band " + std::to_string(p->GetType()) + " " + std::to_string(p->editor) + " " +
                           std::to_string(p->rubberBand.active) + " " + std::to_string(p->rubberBand.halfSize.x) + " " +
                           std::to_string(p->rubberBand.spareId));
    };
    // Pushed first, delivered last: the mouse position waits until the plain messages are through.
    Push(mouse);
    Push(surfaces);
    Push(pattern);
    Push(band);
    inbox.Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"surfaces 5 20 119 1 0", "pattern 12 1 1", "band 5 1 1 0.500000 3",
                                              "mouse 1 0.250000 -0.500000"}));
}

// The messages here live on the stack and are read directly; they must not be pushed, because
// delivery ends by releasing the message.
TEST_F(ThreadMessageCatalogue, DefaultsAreTheDocumentedOnes)
{
    ThreadMessage_General_RubberBand band(ETHM_GENERAL_RUBBERBAND);
    EXPECT_FALSE(band.rubberBand.active);
    EXPECT_EQ(band.rubberBand.halfSize.x, 1.0f);
    EXPECT_EQ(band.rubberBand.spareId, -1);
    ThreadMessage_General_EditorSpace space;
    EXPECT_EQ(space.settings.zoom, 1.0f);
    EXPECT_EQ(space.settings.scaleY, 1.0f);
    ThreadMessage_VirtualScreen_Grid grid;
    // A grid message left unfilled names no group and no output, which a receiver can tell with
    // IsValid().
    EXPECT_FALSE(grid.outputGroupId.IsValid());
    EXPECT_FALSE(grid.correctionOutputId.IsValid());
    ThreadMessage_GeometricCorrection_Pattern pattern;
    EXPECT_EQ(pattern.density, 1);
    EXPECT_FALSE(pattern.animation);
    // Only the mouse position coalesces.
    EXPECT_TRUE(ThreadMessage_General_OutputMouse().IsCoalescing());
    EXPECT_FALSE(ThreadMessage_General_Options().IsCoalescing());
    // The type keeps its low 16 bits.
    EXPECT_EQ(ThreadMessage(ETHM_CATEGORY_CANVAS, 0x30002u, false).GetType(), 2);
}

TEST_F(ThreadMessageCatalogue, ReleasingADisplaySettingsMessageReleasesEveryCloneItHolds)
{
    // Filled as for the group's display-settings notice: one clone per output.
    auto* update = new ThreadMessage_General_OutputGroupDisplaySettingsUpdate();
    std::vector<GPU::DisplaySettingsOutputPtr> watch;
    for (QoxOutput* output : {left, right}) {
        // Two references are wanted per clone, one in the message and one in watch. After the
        // message is released, a count of 1 shows that its share is gone, while watch keeps the
        // object alive to be asked.
        update->outputs.push_back(output->GetDisplaySettingsOutput()->clone());
        watch.push_back(update->outputs.back());
    }
    auto* view = new ThreadMessage_General_OutputUpdate();
    view->displaySettings = left->GetDisplaySettingsOutput()->clone();
    view->viewId = kEditorViewOutput;
    watch.push_back(view->displaySettings);
    for (const auto& clone : watch)
        ASSERT_EQ(clone->GetRefCount(), 2);

    // A receiver that keeps one clone holds it on.
    GPU::DisplaySettingsOutputPtr kept;
    engineAdapter.inspect = [&](ThreadMessage* m) {
        // Takes a third reference to the right output's clone. The drain then releases the
        // message's own, leaving 2: kept and watch[1].
        if (auto* p = dynamic_cast<ThreadMessage_General_OutputGroupDisplaySettingsUpdate*>(m))
            kept = p->outputs[1];
    };
    Push(update);
    Push(view);
    inbox.Drain();
    EXPECT_EQ(watch[0]->GetRefCount(), 1);
    EXPECT_EQ(watch[1]->GetRefCount(), 2);
    EXPECT_EQ(watch[2]->GetRefCount(), 1);
}

} // namespace
