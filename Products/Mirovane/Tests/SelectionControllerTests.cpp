#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CommandModelFixture.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/QoxEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxSamplingEditor.h"

namespace {

// Keeps what each notification carried and where the editors stood when it
// arrived.
class SelectionRecorder : public T_CallbackObserver<SelectionRecorder> {
public:
    struct Notice {
        ESELECTIONTYPE type = SELECTION_NONE;
        std::vector<ItemIDInfo> items;
        std::vector<ItemIDInfo> vsOutputs;
        std::vector<ItemIDInfo> vsSamplings;
        Qoxuid sampling;
        const QoxOutputGroup* outputGroup = nullptr;
    };

    SelectionRecorder(QoxSelectionController& selection, QoxOutputManager& manager)
        : manager_(manager)
    {
        RegisterCallback(selection.GetSelectionNotifier(), &SelectionRecorder::Selected);
    }

    std::vector<Notice> notices;

private:
    void Selected(Observable&, ObservableData* data)
    {
        const auto* notice = static_cast<QoxSelectionController::SelectionNotifier::Data*>(data);
        notices.push_back({notice->type,
                           {notice->items.begin(), notice->items.end()},
                           {notice->vsOutputs.begin(), notice->vsOutputs.end()},
                           {notice->vsSamplings.begin(), notice->vsSamplings.end()},
                           manager_.GetSamplingEditor()->GetCurrentVirtualScreenSamplingId(),
                           manager_.GetOutputEditor()->GetCurrentOutputGroup()});
    }

    QoxOutputManager& manager_;
};

class SelectionControllerTest : public CommandModelFixture {
protected:
    SelectionControllerTest()
    {
        first = AddSurface(VSGEOM_ROTRECTANGLE);
        second = AddSurface(VSGEOM_ROTRECTANGLE);
        third = AddSurface(VSGEOM_ROTRECTANGLE);
        other = manager.CreateOutputGroup(false);
        lone = AddSurface(*other, VSGEOM_ROTRECTANGLE);
    }

    void Pick(std::vector<ItemIDInfo> firstList, std::vector<ItemIDInfo> secondList = {})
    {
        selection.GraphicalEditorSelectionChanged(firstList, secondList);
    }
    void Tree(std::vector<ItemIDInfo> items) { selection.TreeSelectionChanged(items); }

    QoxVirtualScreenOutput* first = nullptr;
    QoxVirtualScreenOutput* second = nullptr;
    QoxVirtualScreenOutput* third = nullptr;
    QoxOutputGroup* other = nullptr;
    QoxVirtualScreenOutput* lone = nullptr;
    SelectionRecorder recorder{selection, manager};
};

TEST_F(SelectionControllerTest, EverySelectionIsClassifiedByItsKindsAndItsLastItem)
{
    ItemIDInfo correction;
    correction.type = ITEM_GEOMETRIC_CORRECTION;
    const std::vector<Qoxuid> outputs = [&] {
        std::vector<Qoxuid> ids;
        for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it)
            ids.push_back(it->first);
        return ids;
    }();
    const ItemIDInfo display = OutputOf(*group, outputs.empty() ? Qoxuid(7) : outputs.front());
    struct Case {
        const char* name;
        std::vector<ItemIDInfo> first;
        std::vector<ItemIDInfo> second;
        ESELECTIONTYPE type;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}, SELECTION_NONE},
        {"a group", {Group(*group)}, {}, SELECTION_OUTPUT_GROUP},
        {"two groups", {Group(*group), Group(*other)}, {}, SELECTION_OUTPUT_GROUP},
        {"an output", {display}, {}, SELECTION_OUTPUT},
        {"an output side", {Output(*first)}, {}, SELECTION_VS_OUTPUT},
        {"a sampling side", {Sampling(*first)}, {}, SELECTION_VS_SAMPLING},
        {"output sides then sampling sides", {Output(*first), Output(*second)}, {Sampling(*first)},
         SELECTION_VS_SAMPLING},
        {"a sampling side then an output side", {Sampling(*first), Output(*second)}, {}, SELECTION_VS_OUTPUT},
        {"a group and an output", {Group(*group), display}, {}, SELECTION_MIXED},
        {"a surface and a group", {Output(*first), Group(*group)}, {}, SELECTION_MIXED},
        {"a group between surfaces", {Output(*first), Group(*group), Output(*second)}, {}, SELECTION_MIXED},
        {"a geometric correction", {correction}, {}, SELECTION_NONE},
        {"an empty first list", {}, {Output(*first)}, SELECTION_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.notices.clear();
        Pick(c.first, c.second);
        EXPECT_EQ(selection.GetSelectionType(), c.type);
        ASSERT_EQ(recorder.notices.size(), 1u);
        EXPECT_EQ(recorder.notices[0].type, c.type);
        EXPECT_EQ(recorder.notices[0].items.size(), c.first.empty() ? 0u : c.first.size() + c.second.size());
    }
}

TEST_F(SelectionControllerTest, AnEmptyFirstListClearsTheSamplingEditorAndKeepsTheOutputEditorsGroup)
{
    Pick({Output(*first)});
    ASSERT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), group);
    ASSERT_EQ(manager.GetSamplingEditor()->GetCurrentVirtualScreenSamplingId(), first->GetSampling()->GetId());

    Pick({}, {Output(*second)});
    EXPECT_EQ(selection.GetSelectionType(), SELECTION_NONE);
    EXPECT_TRUE(recorder.notices.back().items.empty());
    EXPECT_TRUE(selection.GetSelectedOutputGroups().empty());
    EXPECT_TRUE(selection.GetSelectedVirtualScreenOutputs().empty());
    EXPECT_TRUE(selection.GetSelectedVirtualScreenSampling().empty());
    EXPECT_FALSE(manager.GetSamplingEditor()->GetCurrentVirtualScreenSamplingId().IsValid());
    EXPECT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), group);
}

TEST_F(SelectionControllerTest, TheEditorsFollowTheSelectionBeforeAnyLaterObserverHearsOfIt)
{
    struct Case {
        const char* name;
        std::vector<ItemIDInfo> items;
        // Expected after the pick; null group / invalid id: as before.
        const QoxOutputGroup* outputGroup;
        Qoxuid sampling;
        bool samplingCleared;
    };
    // Each case starts from the lone surface of the other group shown.
    const Qoxuid loneSampling = lone->GetSampling()->GetId();
    const std::vector<Case> cases = {
        {"an output side", {Output(*second)}, group, second->GetSampling()->GetId(), false},
        {"a sampling side", {Sampling(*third)}, group, Qoxuid(), false},
        {"a group", {Group(*group)}, group, Qoxuid(), true},
        {"an output", {OutputOf(*group, Qoxuid(99))}, group, loneSampling, false},
        {"mixed", {Group(*group), OutputOf(*group, Qoxuid(99))}, other, loneSampling, false},
        {"nothing", {}, other, Qoxuid(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pick({Output(*lone)});
        ASSERT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), other);
        Pick(c.items);
        const SelectionRecorder::Notice& notice = recorder.notices.back();
        EXPECT_EQ(notice.outputGroup, c.outputGroup);
        EXPECT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), c.outputGroup);
        if (c.samplingCleared) {
            EXPECT_FALSE(notice.sampling.IsValid());
        } else if (c.sampling.IsValid()) {
            EXPECT_EQ(notice.sampling, c.sampling);
        }
    }
    // A sampling side picked alone names its surface's output side as id:
    // the lookup of that id as an output side fails and the editor stays.
    Pick({Output(*lone)});
    Pick({Sampling(*third)});
    EXPECT_EQ(manager.GetSamplingEditor()->GetCurrentVirtualScreenSamplingId(), loneSampling);
}

TEST_F(SelectionControllerTest, ATreePickOfOneSurfaceAnnouncesItsSamplingSideWithoutSelectingIt)
{
    ItemIDInfo picked = Output(*first, false);
    Tree({picked});
    EXPECT_EQ(selection.GetSelectionType(), SELECTION_VS_OUTPUT);
    ASSERT_EQ(selection.GetSelectedItems().size(), 1u);
    EXPECT_EQ(selection.GetSelectedItems()[0].object, first);
    const SelectionRecorder::Notice& notice = recorder.notices.back();
    ASSERT_EQ(notice.vsSamplings.size(), 1u);
    EXPECT_EQ(notice.vsSamplings[0].object, first->GetSampling());
    EXPECT_EQ(notice.vsSamplings[0].id, first->GetSampling()->GetId());
    EXPECT_EQ(notice.vsSamplings[0].parentId, group->GetId());
    EXPECT_EQ(notice.vsSamplings[0].type, ITEM_VS_SAMPLING);
    EXPECT_TRUE(selection.GetSelectedVirtualScreenSampling().empty());
    EXPECT_FALSE(manager.GetSamplingEditor()->GetSelectionAABB().active);

    // A group that does not exist leaves the object unknown.
    ItemIDInfo stray = Output(*first, false);
    stray.parentId = Qoxuid(12345);
    Tree({stray});
    EXPECT_EQ(selection.GetSelectedItems()[0].object, nullptr);
    EXPECT_TRUE(recorder.notices.back().vsSamplings.empty());
}

TEST_F(SelectionControllerTest, TheSameSurfaceTwiceKeepsBothRecordsButOneMapEntry)
{
    Pick({Output(*first), Output(*first)});
    EXPECT_EQ(selection.GetSelectedItems().size(), 2u);
    EXPECT_EQ(selection.GetSelectedVirtualScreenOutputs().size(), 1u);
    EXPECT_EQ(recorder.notices.back().vsOutputs.size(), 2u);
}

TEST_F(SelectionControllerTest, MoreThanTheInlineRoomIsAccepted)
{
    std::vector<ItemIDInfo> items;
    for (int i = 0; i < 130; ++i)
        items.push_back(Group(i % 2 == 0 ? *group : *other));
    Pick(items);
    EXPECT_EQ(selection.GetSelectedItems().size(), 130u);
    EXPECT_EQ(selection.GetSelectedOutputGroups().size(), 130u);
    EXPECT_EQ(recorder.notices.back().items.size(), 130u);
    EXPECT_EQ(selection.GetSelectionType(), SELECTION_OUTPUT_GROUP);
}

TEST_F(SelectionControllerTest, TheCurrentGroupIsTheFirstItemsAndZeroWithoutASelection)
{
    EXPECT_EQ(selection.GetCurrentOutputGroup(), Qoxuid(0));
    Pick({Group(*other), Output(*first)});
    EXPECT_EQ(selection.GetCurrentOutputGroup(), other->GetId());
    Pick({Output(*first), Output(*lone)});
    EXPECT_EQ(selection.GetCurrentOutputGroup(), group->GetId());
    Pick({});
    EXPECT_EQ(selection.GetCurrentOutputGroup(), Qoxuid(0));
}

TEST_F(SelectionControllerTest, ZOrderMovesAreOfferedForOneSurfaceAwayFromItsEnds)
{
    const std::vector<QoxVirtualScreenOutput*>& order = group->GetDrawingOrder();
    ASSERT_EQ(order.size(), 3u);
    struct Case {
        const char* name;
        std::vector<ItemIDInfo> items;
        bool up;
        bool down;
    };
    const std::vector<Case> cases = {
        {"the bottom surface", {Output(*order[0])}, true, false},
        {"the middle surface", {Output(*order[1])}, true, true},
        {"the top surface", {Output(*order[2])}, false, true},
        {"a surface alone in its group", {Output(*lone)}, false, false},
        {"two surfaces", {Output(*order[0]), Output(*order[1])}, false, false},
        {"a group", {Group(*group)}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pick(c.items);
        bool up = !c.up;
        bool down = !c.down;
        selection.GetPossibleZorderOperationsForSelection(up, down);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(down, c.down);
    }
    // Removed surfaces are left out of the order: the middle one alone
    // between two removed ones is both ends.
    group->RemoveVirtualScreen(true, order[0]->GetId());
    group->RemoveVirtualScreen(true, order[2]->GetId());
    Pick({Output(*order[1])});
    bool up = true;
    bool down = true;
    selection.GetPossibleZorderOperationsForSelection(up, down);
    EXPECT_FALSE(up);
    EXPECT_FALSE(down);
}

TEST_F(SelectionControllerTest, TheOutputEditorsBoxSpansTheCountedSurfacesOfItsGroup)
{
    second->Move({0.5f, -0.25f}, true);
    manager.GetOutputEditor()->SetCurrentOutputGroup(group->GetId());
    Tree({Output(*first, false), Output(*second, false)});
    SRubberBand box = manager.GetOutputEditor()->GetSelectionAABB();
    EXPECT_TRUE(box.active);
    const Zel::Rectangle a = first->GetAABB();
    const Zel::Rectangle b = second->GetAABB();
    const float left = std::min(a.centre.x - a.half.x, b.centre.x - b.half.x);
    const float right = std::max(a.centre.x + a.half.x, b.centre.x + b.half.x);
    const float bottom = std::min(a.centre.y - a.half.y, b.centre.y - b.half.y);
    const float top = std::max(a.centre.y + a.half.y, b.centre.y + b.half.y);
    EXPECT_FLOAT_EQ(box.centre.x, (left + right) * 0.5f);
    EXPECT_FLOAT_EQ(box.centre.y, (bottom + top) * 0.5f);
    EXPECT_FLOAT_EQ(box.halfSize.x, (right - left) * 0.5f);
    EXPECT_FLOAT_EQ(box.halfSize.y, (top - bottom) * 0.5f);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"one hidden", [&] { second->SetVisible(false, true); }},
        {"one locked", [&] { second->SetLocked(true, true); }},
        {"one of another group", [&] { manager.GetOutputEditor()->SetCurrentOutputGroup(other->GetId()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second->SetVisible(true, true);
        second->SetLocked(false, true);
        manager.GetOutputEditor()->SetCurrentOutputGroup(group->GetId());
        c.change();
        selection.RecalcMultiSelectionBoxes();
        EXPECT_FALSE(manager.GetOutputEditor()->GetSelectionAABB().active);
    }
    // One selected surface: the default box.
    Tree({Output(*first, false)});
    box = manager.GetOutputEditor()->GetSelectionAABB();
    EXPECT_FALSE(box.active);
    EXPECT_EQ(box.centre, (Zel::Vector2D<float>{0.0f, 0.0f}));
    EXPECT_EQ(box.halfSize, (Zel::Vector2D<float>{1.0f, 1.0f}));
}

TEST_F(SelectionControllerTest, TheSamplingEditorsBoxStaysShownWhenNoSamplingSideCounts)
{
    first->GetSampling()->SetLocked(true, true);
    second->GetSampling()->SetLocked(true, true);
    Pick({Output(*first)}, {Sampling(*first), Sampling(*second)});
    selection.RecalcMultiSelectionBoxes();
    const SRubberBand box = manager.GetSamplingEditor()->GetSelectionAABB();
    EXPECT_TRUE(box.active);
    EXPECT_EQ(box.centre, (Zel::Vector2D<float>{0.0f, 0.0f}));
    EXPECT_EQ(box.halfSize, (Zel::Vector2D<float>{1.0f, 1.0f}));

    // Two counted sampling sides give their common box.
    first->GetSampling()->SetLocked(false, true);
    second->GetSampling()->SetLocked(false, true);
    second->GetSampling()->Move({0.25f, 0.0f}, true);
    selection.RecalcMultiSelectionBoxes();
    const SRubberBand shared = manager.GetSamplingEditor()->GetSelectionAABB();
    const Zel::Rectangle a = first->GetSampling()->GetAABB();
    const Zel::Rectangle b = second->GetSampling()->GetAABB();
    EXPECT_FLOAT_EQ(shared.centre.x - shared.halfSize.x, std::min(a.centre.x - a.half.x, b.centre.x - b.half.x));
    EXPECT_FLOAT_EQ(shared.centre.x + shared.halfSize.x, std::max(a.centre.x + a.half.x, b.centre.x + b.half.x));
}

TEST_F(SelectionControllerTest, SelectAllTakesEverySurfaceOfTheGroupInIdOrderRemovedOnesIncluded)
{
    group->RemoveVirtualScreen(true, second->GetId());
    selection.SelectAllVirtualScreens(group->GetId());
    std::vector<Qoxuid> expected = {first->GetId(), second->GetId(), third->GetId()};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(selection.GetSelectedItems().size(), 3u);
    for (size_t i = 0; i < expected.size(); ++i) {
        const ItemIDInfo& item = selection.GetSelectedItems()[i];
        EXPECT_EQ(item.id, expected[i]);
        EXPECT_EQ(item.parentId, group->GetId());
        EXPECT_EQ(item.type, ITEM_VS_OUTPUT);
        EXPECT_NE(item.object, nullptr);
    }
    EXPECT_EQ(recorder.notices.back().vsSamplings.size(), 3u);

    const size_t heard = recorder.notices.size();
    selection.SelectAllVirtualScreens(Qoxuid(424242));
    EXPECT_EQ(recorder.notices.size(), heard);
    EXPECT_EQ(selection.GetSelectedItems().size(), 3u);
}

TEST_F(SelectionControllerTest, TheOtherProducersSelectTheirItemsAlone)
{
    selection.IdentifierWidgetSelectionChanged(std::vector<ItemIDInfo>{Group(*other)});
    EXPECT_EQ(selection.GetSelectionType(), SELECTION_OUTPUT_GROUP);
    EXPECT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), other);
    selection.DisplaySelectorWidgetSelectionChanged(OutputOf(*group, Qoxuid(3)));
    EXPECT_EQ(selection.GetSelectionType(), SELECTION_OUTPUT);
    EXPECT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), group);
    // The engine reads the selected sides as (group, surface) pairs.
    Pick({Output(*first)}, {Sampling(*second)});
    ASSERT_EQ(selection.GetSelectedOutputSurfaces().size(), 1u);
    EXPECT_EQ(selection.GetSelectedOutputSurfaces()[0].surfaceId, first->GetId());
    ASSERT_EQ(selection.GetSelectedSamplingSurfaces().size(), 1u);
}

} // namespace
