/*
 * Checks that changes in the model arrive in the engine's message queue as the right thread
 * messages. The fixture starts the engine in full screen, puts the glue between model and adapter,
 * and registers one recorder for a run of message categories. A test then acts on the model or one
 * of its notifiers, runs two frames so that the queue is drained, and compares the recorded
 * category, type and detail. Other tests look further along the path, at the selection marks in
 * the engine's copy of the graph or at the colour of the output window.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/EngineAdapterMessageGlue.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "EngineOnDisplayFixture.h"
#include "InterProcess/IPCManager.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/VSManagementNotifier.h"
#include "SharedMemoryTestSupport.h"
#include "UI/QoxSelectionController.h"
#include "ZelTest/StandInEditor.h"

namespace {

// What reached the engine's ring, as the frames drained it.
struct Received {
    int32_t category;
    uint16_t type;
    // The field that tells the case apart (kind, option, group id, ...).
    uint32_t detail;
};

// Stands in the queue as one more receiver and flattens each message into three numbers, so that a
// test can compare messages of unrelated classes.
class ReceivedRecorder : public ThreadMessageDispatcher {
public:
    void DispatchMessage(ThreadMessage* message) override
    {
        // Stays 0 for a message of a class not listed below, which is why the source cases expect
        // a detail of 0.
        uint32_t detail = 0;
        // Option and flag share one number, the option from bit 8 upwards and the flag below it:
        // option 3 switched on gives 3 * 256 + 1 = 769.
        if (auto* options = dynamic_cast<ThreadMessage_General_Options*>(message))
            detail = uint32_t(options->option) << 8 | uint32_t(options->enabled);
        else if (auto* canvas = dynamic_cast<ThreadMessage_Canvas_General*>(message))
            detail = canvas->kind;
        else if (auto* surfaces = dynamic_cast<ThreadMessage_VirtualScreen_General*>(message))
            detail = surfaces->kind;
        else if (auto* editor = dynamic_cast<ThreadMessage_OutputEditor_General*>(message))
            detail = editor->groupId.value;
        else if (auto* showAll = dynamic_cast<ThreadMessage_SamplingEditor_ShowAllVS*>(message))
            detail = showAll->showAll;
        else if (auto* property = dynamic_cast<ThreadMessage_General_Group_Property*>(message))
            detail = property->groupId.value;
        else if (auto* mouse = dynamic_cast<ThreadMessage_General_OutputMouse*>(message))
            detail = mouse->groupId.value;
        received.push_back({message->GetCategory(), message->GetType(), detail});
    }
    std::vector<Received> received;
};

class EngineAdapterMessageGlueTest : public EngineOnDisplayFixture {
protected:
    // The glue needs a started adapter here, and the recorder is registered last, so messages
    // drained during the start are not recorded. The loop relies on the category values being
    // consecutive from the first to the last.
    void StartEngine()
    {
        EnableDisplay();
        ASSERT_EQ(Start(EENGINEADAPTERMODE_FULLSCREEN), 0);
        glue = std::make_unique<EngineAdapterMessageGlue>(manager, pool, *adapter);
        glue->Init();
        for (int32_t category = ETHM_CATEGORY_GENERAL; category <= ETHM_CATEGORY_GEOMCORRECTION; ++category)
            adapter->GetMessageQueue().AddMessageDispatcher(uint32_t(category), recorder);
    }
    // Undoes StartEngine in reverse. The recorder is a member of this class and so is destroyed
    // before the base fixture's members; it must leave the queue first. The glue was built on the
    // base fixture's manager, pool and adapter, so it goes before the base tears down.
    void TearDown() override
    {
        if (adapter)
            adapter->GetMessageQueue().RemoveMessageDispatcher(recorder);
        glue.reset();
        EngineOnDisplayFixture::TearDown();
    }
    // Returns only what the next two frames deliver, as a copy that a later call does not change.
    // Called with the result ignored, it discards what is pending, or just gives the engine its
    // frames.
    std::vector<Received> Drained()
    {
        recorder.received.clear();
        Frames(2);
        return recorder.received;
    }

    ReceivedRecorder recorder;
    std::unique_ptr<EngineAdapterMessageGlue> glue;
    // Outlives the engine, which reads it until it stops.
    QoxSelectionController selection;
};

// True if at least one message matches in all three numbers. Further messages and duplicates do
// not matter, so a test that wants an exact count has to check the size as well.
bool Holds(const std::vector<Received>& list, int32_t category, uint16_t type, uint32_t detail)
{
    for (const Received& r : list)
        if (r.category == category && r.type == type && r.detail == detail)
            return true;
    return false;
}

// Table-driven: each case triggers one notice and names the message that must come of it. Settings
// stay on from one case to the next, force to black for instance, which does no harm because each
// case looks only for its own message or category.
TEST_F(EngineAdapterMessageGlueTest, EveryNoticeBecomesItsMessage)
{
    StartEngine();
    // Groups are observed from their announcement on.
    QoxOutputGroup* announced = manager.CreateOutputGroup(false);
    ASSERT_NE(announced, nullptr);
    const Qoxuid groupId = announced->GetId();
    struct Case {
        const char* notice;
        std::function<void()> act;
        int32_t category;
        uint16_t type;
        uint32_t detail;
        // False: the notice sends nothing of that category.
        bool sent = true;
    };
    // Makes the action for one kind of surface notice. The kind is captured by value because the
    // parameter is gone by the time the action runs. The ids 7 and 8 do not show in the results,
    // since the recorder keeps only the message's kind.
    const auto surfaces = [&](uint8_t kind) {
        return [&, kind] { announced->GetVSManagementNotifier().Notify(kind, groupId, Qoxuid(7), Qoxuid(8)); };
    };
    // The surface notices and the messages number their kinds differently, so the glue has to
    // translate: notice 4 becomes message 2, 5 becomes 3, 6 becomes 4, 9 becomes 6, 10 becomes 1
    // and 1 becomes 0. Only 7 keeps its number, and 16 must send nothing.
    const std::vector<Case> cases = {
        {"force to black", [&] { manager.SetForceToBlack(true); }, ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OPTIONS,
         uint32_t(ETHM_OPTION_FORCETOBLACK) << 8 | 1},
        {"screen identifiers", [&] { manager.SetScreenIdentifiers(true); }, ETHM_CATEGORY_GENERAL,
         ETHM_GENERAL_OPTIONS, uint32_t(ETHM_OPTION_SCREENIDENTIFIERS) << 8 | 1},
        {"zones regenerated", [&] { manager.GetCanvas()->RegenerateCanvasZones(announced, true); },
         ETHM_CATEGORY_CANVAS, 0, ThreadMessage_Canvas_General::kRenderZonesRegenerated},
        {"source selected", [&] {
             SourceManagementNotifier::Data data;
             data.kind = SourceManagementNotifier::kSelected;
             pool.GetNotifier().NotifyObservers(&data);
         },
         ETHM_CATEGORY_SOURCE, 0, 0},
        {"another source's picture", [&] {
             SourceManagementNotifier::Data data;
             data.kind = SourceManagementNotifier::kPictureChanged;
             // One above the current id, so the notice is certain to concern a source other than
             // the current one.
             data.sourceId = pool.GetCurrentSourceId() + 1;
             pool.GetNotifier().NotifyObservers(&data);
         },
         ETHM_CATEGORY_SOURCE, 0, 0, false},
        {"surfaces created", surfaces(4), ETHM_CATEGORY_VIRTUALSCREEN, 0, 2},
        {"surface soft-removed", surfaces(5), ETHM_CATEGORY_VIRTUALSCREEN, 0, 3},
        {"surfaces destroyed", surfaces(6), ETHM_CATEGORY_VIRTUALSCREEN, 0, 4},
        {"drawing order", surfaces(7), ETHM_CATEGORY_VIRTUALSCREEN, 0, 7},
        {"geometry type", surfaces(9), ETHM_CATEGORY_VIRTUALSCREEN, 0, 6},
        {"mask", surfaces(10), ETHM_CATEGORY_VIRTUALSCREEN, 0, 1},
        {"moved", surfaces(1), ETHM_CATEGORY_VIRTUALSCREEN, 0, 0},
        {"kind 16", surfaces(16), ETHM_CATEGORY_VIRTUALSCREEN, 0, 0, false},
        {"output editor's group", [&] {
             QoxOutputEditor::OutputEditorNotifier::Data data;
             data.groupId = groupId;
             manager.GetOutputEditor()->GetOutputEditorNotifier().NotifyObservers(&data);
         },
         ETHM_CATEGORY_OUTPUTEDITOR, 0, groupId.value},
        {"show all surfaces", [&] {
             SamplingEditorNotifier::Data data;
             data.kind = SamplingEditorNotifier::kShowAll;
             data.showAll = true;
             manager.GetSamplingEditor()->GetSamplingEditorNotifier().NotifyObservers(&data);
         },
         ETHM_CATEGORY_SAMPLINGEDITOR, 1, 1},
        {"full-screen mouse", [&] {
             QoxOutputEditor::OutputMousePos::Data data;
             data.groupId = groupId;
             manager.GetOutputEditor()->GetOutputMousePosNotifier().NotifyObservers(&data);
         },
         ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OUTPUTMOUSE, groupId.value},
        {"group property", [&] {
             QoxOutputGroup::QoxOutputGroupPropertyNotifier::Data data;
             data.groupId = groupId;
             announced->GetPropertyNotifier().NotifyObservers(&data);
         },
         ETHM_CATEGORY_GENERAL, ETHM_GENERAL_GROUPPROPERTY, groupId.value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        // Discards what the case before left in the queue; otherwise an old message could satisfy
        // this case or break one that expects silence.
        Drained();
        c.act();
        const auto received = Drained();
        if (c.sent) {
            EXPECT_TRUE(Holds(received, c.category, c.type, c.detail));
        } else {
            // Stricter than a missing match: no message of the category may arrive, whatever its
            // type or detail.
            for (const Received& r : received)
                EXPECT_NE(r.category, c.category);
        }
    }
}

// The selection controller's changes reach the engine's copy: the picked
// output side is marked (its sampling side only when the pick names it),
// and selecting the group unmarks it.
TEST_F(EngineAdapterMessageGlueTest, TheControllersSelectionMarksTheEngineCopysSurfaces)
{
    const Qoxuid surface = group->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
    ASSERT_TRUE(selection.Init(nullptr, nullptr, nullptr, nullptr, &manager));
    // The adapter gets the controller before the start, the glue only afterwards, because
    // StartEngine is what creates the glue.
    adapter->SetSelectionController(selection);
    StartEngine();
    glue->SetSelectionController(selection);
    Drained();
    // Reads the marks from the engine's copy, not from the model: output surfaces first, then
    // sampling surfaces. The list is empty if the copy lacks the group, so comparing with two
    // values also proves that the group is there with one surface on each side.
    const auto sides = [&] {
        std::vector<bool> marked;
        const auto& groups = adapter->GetGraphData()->GetGroups();
        const auto found = groups.find(group->GetId());
        if (found == groups.end())
            return marked;
        for (const auto* map : {&found->second->GetOutputSurfaces(), &found->second->GetSamplingSurfaces()})
            for (const auto& [id, data] : *map)
                marked.push_back(data->IsSelected());
        return marked;
    };
    ASSERT_EQ(sides(), (std::vector<bool>{false, false}));

    QoxVirtualScreenOutput* output = group->GetVirtualScreenOutput(surface);
    ASSERT_NE(output, nullptr);
    const ItemIDInfo picked{output, surface, group->GetId(), Qoxuid(0), ITEM_VS_OUTPUT, false};
    selection.GraphicalEditorSelectionChanged(std::span<const ItemIDInfo>(&picked, 1), {});
    EXPECT_TRUE(Holds(Drained(), ETHM_CATEGORY_VIRTUALSCREEN, ETHM_VIRTUALSCREEN_GENERAL,
                      ThreadMessage_VirtualScreen_General::kSelection));
    EXPECT_EQ(sides(), (std::vector<bool>{true, false}));

    const ItemIDInfo wholeGroup{group, group->GetId(), Qoxuid(0), Qoxuid(0), ITEM_OUTPUT_GROUP, false};
    selection.GraphicalEditorSelectionChanged(std::span<const ItemIDInfo>(&wholeGroup, 1), {});
    // The result is not needed, but the frames are: the engine's copy changes only once the
    // message has been handled.
    Drained();
    EXPECT_EQ(sides(), (std::vector<bool>{false, false}));
}

TEST_F(EngineAdapterMessageGlueTest, WhileAMappingLoadsNothingIsPushedAndOneResyncFollows)
{
    StartEngine();
    Drained();
    // While blocked, a new group, an option and a surface notice must all stay out of the queue.
    // Unblocking replaces them with one resync option.
    glue->BlockSomeModelMessagesWhileLoadAMapping();
    QoxOutputGroup* created = manager.CreateOutputGroup(false);
    manager.SetCheckerOverlay(true);
    created->GetVSManagementNotifier().Notify(4, created->GetId(), Qoxuid(7), Qoxuid(8));
    EXPECT_TRUE(Drained().empty());

    glue->UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
    const auto received = Drained();
    // The size is checked as well because Holds would also accept the resync among late copies of
    // the blocked messages.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(Holds(received, ETHM_CATEGORY_GENERAL, ETHM_GENERAL_OPTIONS, uint32_t(ETHM_OPTION_RESYNC) << 8 | 1));
    // The group created while blocked is observed.
    created->GetVSManagementNotifier().Notify(4, created->GetId(), Qoxuid(7), Qoxuid(8));
    EXPECT_TRUE(Holds(Drained(), ETHM_CATEGORY_VIRTUALSCREEN, 0, 2));
}

TEST_F(EngineAdapterMessageGlueTest, TheModelsForceToBlackFadesTheOutputWindow)
{
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    StartEngine();
    ASSERT_TRUE(Frames(2));
    // The window must be lit first, or the black at the end would prove nothing about the fade.
    const auto lit = Pixel();
    EXPECT_GT(lit[0], 100);
    manager.SetForceToBlack(true);
    ASSERT_TRUE(Frames(2));
    // The two frames before let the engine take the message at the present clock value. The jump
    // of two seconds then passes the end of the fade, which lasts one second.
    now += 2.0;
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(Pixel(), (std::array<int, 3>{0, 0, 0}));
}

// What the application does with the media server's messages: a blackout
// request sets the model's force to black from the value's low byte.
class BlackoutToModel : public T_CallbackObserver<BlackoutToModel> {
public:
    BlackoutToModel(IPCManager& server, QoxOutputManager& manager) : manager_(manager)
    {
        RegisterCallback(server.GetNotifier(), &BlackoutToModel::OnNotice);
    }

private:
    void OnNotice(Observable&, ObservableData* data)
    {
        const auto& notice = *static_cast<IPCManager::IPCManagerNotifier::Data*>(data);
        // Notices without a client update carry a null pointer here and are skipped. Only the low
        // byte counts: a value of 0x0101 switches black on, 0x0100 switches it off.
        if (notice.clientUpdate && notice.clientUpdate->kind == QOX_IPC_DATA::kClientBlackout)
            manager_.SetForceToBlack((notice.clientUpdate->value & 0xFF) != 0);
    }
    // Held by reference, so the manager has to outlive this observer.
    QoxOutputManager& manager_;
};

TEST_F(EngineAdapterMessageGlueTest, AMediaServersBlackRequestFadesTheOutputWindow)
{
    ZEL_SHARED_MEMORY_TEST();
    group->SetGroupOutputTestScreenMode(EGROUPTESTPATTERNMODE(1));
    TestApplication application;
    IPCManager server;
    server.RegisterEngineAdapter(adapter.get());
    server.Init(&application);
    server.RegisterOutputManager(&manager);
    // Declared after the server, so it is destroyed first and never observes a notifier that is
    // gone.
    BlackoutToModel blackout(server, manager);
    StartEngine();
    server.SyncSharedMemWithCanvasVariables();
    ASSERT_TRUE(Frames(2));
    EXPECT_GT(Pixel()[0], 100);

    ZelTest::StandInEditor client(MIROVANE_STAND_IN_MEDIA_SERVER);
    ASSERT_EQ(client.Send("connect"), "ok 1");
    // Connecting takes turns: the server handles its side, then the client polls for the answer.
    // At most 50 rounds are tried, so a failed connection ends in the assertion below instead of a
    // hang.
    for (int i = 0; i < 50 && server.GetConnectionInfo().clientConnected == 0; ++i) {
        server.Trigger();
        client.Send("poll");
    }
    ASSERT_NE(server.GetConnectionInfo().clientConnected, 0);
    ASSERT_EQ(client.Send("black 1"), "ok");
    // One trigger must be enough to carry the request into the model, which is checked before any
    // frame runs. The frames after it show that the engine follows.
    server.Trigger();
    EXPECT_TRUE(manager.GetForceToBlack());
    ASSERT_TRUE(Frames(2));
    now += 2.0;
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(Pixel(), (std::array<int, 3>{0, 0, 0}));
    server.UnregisterOutputManager();
    server.UnregisterEngineAdapter();
}

} // namespace
