/*
 * Sends real mouse, key, drag and context menu events to the output tree's viewport and checks
 * what they do to the groups, the undo stack, the shared selection and the rows. A drag is played
 * without the system's drag loop: DragTo notes the drop place and moves the mouse until the tree
 * starts a drag, the tree calls the runner installed in SetUp, and runDrag sends enter, move and
 * drop events and records how they were answered. Tests look rows up by id with Row() again after
 * a change instead of relying on an earlier row pointer.
 */
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidgetItemIterator>
#include <QtTest/QTest>

#include "GPU/DisplaySettings.h"
#include "MainWindowFixture.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputEditor.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/OutputTree/OutputTreeItemDelegate.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"
#include "UI/QoxDrag.h"
#include "UI/QoxOutputTreeController.h"
#include "ui_QoxMainWindow.h"

namespace {

// The output tree of the running editor's main window, with its controller;
// rows are clicked and dragged in the tree's own view. A drag the tree
// starts hands its record straight to the tree's drop handlers at the place
// the test names.
class OutputTreeControllerTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since Tree() reaches into the main window's form.
        MainWindowFixture::SetUp();
        Tree().SetDragRunner([this](QoxDrag& drag) { runDrag(drag); });
    }
    void TearDown() override
    {
        // The installed runner holds this fixture's address, so it is replaced by one that runs
        // the drag for real before the fixture goes away.
        Tree().SetDragRunner([](QoxDrag& drag) { drag.exec(Qt::MoveAction); });
        MainWindowFixture::TearDown();
    }

    static QoxOutputTree& Tree() { return *Form().OutputTree; }
    static QWidget& View() { return *Tree().viewport(); }

    // Group and surface rows are found by their id alone; output rows are looked up together with
    // the id of their group.
    static QoxItemWidget* Row(Qoxuid id, Qoxuid group = Qoxuid(0)) { return Tree().GetItemWidget(id, group); }
    // The names of the group's surfaces from the top of its z-order down.
    static std::vector<std::string> Order(const QoxOutputGroup& group)
    {
        std::vector<std::string> names;
        // The drawing order runs from bottom to top, so it is read backwards. Surfaces added as a,
        // b, c come out as c, b, a. Null entries and removed surfaces still in the list are
        // skipped.
        const auto& order = group.GetDrawingOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (*it != nullptr && !(*it)->IsRemoved())
                names.push_back((*it)->GetName());
        return names;
    }
    // The names of the surface rows under the group's row, in display order.
    static std::vector<std::string> RowNames(const QoxOutputGroup& group)
    {
        std::vector<std::string> names;
        QTreeWidgetItem* row = Row(group.GetId());
        // A group without a row gives an empty list instead of a crash, which lets tests compare
        // it directly.
        for (int i = 0; row != nullptr && i < row->childCount(); ++i) {
            auto* child = static_cast<QoxItemWidget*>(row->child(i));
            // Type 2 marks a surface row. Output rows, type 1, are children of the same group row
            // and must not enter the comparison with Order().
            if (child->GetType() == 2)
                names.push_back(child->GetSavedName());
        }
        return names;
    }
    static QPoint Centre(QTreeWidgetItem* row) { return Tree().visualItemRect(row).center(); }
    // Eight pixels in from the edge keeps the point in its half as long as rows are more than 16
    // pixels high. The half decides whether a drop goes above or below the row.
    static QPoint UpperHalf(QTreeWidgetItem* row) { return Tree().visualItemRect(row).topLeft() + QPoint(60, 8); }
    static QPoint LowerHalf(QTreeWidgetItem* row) { return Tree().visualItemRect(row).bottomLeft() + QPoint(60, -8); }
    // Selects exactly these rows as the user does, by clicks with Control.
    static void SelectRows(const std::vector<QTreeWidgetItem*>& rows)
    {
        // A click with Control toggles a row, so a row still selected from before would be
        // switched off by its click.
        Tree().ClearSelection();
        for (QTreeWidgetItem* row : rows)
            QTest::mouseClick(&View(), Qt::LeftButton, Qt::ControlModifier, Centre(row));
        Process();
    }
    // Presses on the row and moves the pointer with the button held until
    // the tree starts its drag; the drag drops at the place.
    void DragTo(QTreeWidgetItem* from, QPoint to)
    {
        // Has to be set before the mouse moves, because the drag runs inside the sending of the
        // move event and reads it there.
        dropAt_ = to;
        const QPoint start = Centre(from);
        QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, start);
        // Two pixels beyond the start distance, so the move counts as a drag: with a distance of
        // 10 the pointer goes 12 pixels down. A move event names no button of its own; the held
        // left button is passed in the set of pressed buttons.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance() + 2), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
        // Sent after the drag has already ended, to leave the view with no button held for the
        // next action.
        QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, start);
        Process();
    }
    void runDrag(QoxDrag& drag)
    {
        ++drags_;
        QDragEnterEvent enter(dropAt_, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &enter);
        entered_ = enter.isAccepted();
        // A refused entry ends the drag as it would on screen: no move and no drop follow. marked_
        // and dropped_ then keep the values of the previous drag, so after a refusal entered_ is
        // the flag to check.
        if (!entered_)
            return;
        QDragMoveEvent move(dropAt_, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
        // The mark is read between move and drop, while the pointer still hovers over the row.
        if (QTreeWidgetItem* under = Tree().itemAt(dropAt_))
            marked_ = static_cast<QoxItemWidget*>(under)->HasDropMark();
        QDropEvent drop(dropAt_, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so dropped_ becomes true only if a handler accepts the drop.
        drop.setAccepted(false);
        QApplication::sendEvent(&View(), &drop);
        dropped_ = drop.isAccepted();
    }

    // The texts of the entries of the popup menu that opens with the tree's
    // context menu event at that row, separators as "-".
    static QStringList ContextMenuAt(QTreeWidgetItem* row)
    {
        QStringList texts;
        // The menu is read from a timer because the test's own code is held up while the menu is
        // open. This needs an event loop to run during the handling of the event, as with a menu
        // shown by exec(); nothing here waits for the menu afterwards.
        QTimer reader;
        reader.setInterval(10);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            // Null until the menu is on screen; the timer then tries again 10 ms later.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // Closing the menu lets the sending of the event return; the timer stops so that the
            // menu is not read twice.
            menu->close();
            reader.stop();
        });
        reader.start();
        QWidget& view = *Form().OutputTree->viewport();
        const QPoint at = Form().OutputTree->visualItemRect(row).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.mapToGlobal(at));
        QApplication::sendEvent(&view, &event);
        return texts;
    }

    QPoint dropAt_;
    // Counts the drags the tree has started since the test began. It is not reset between calls to
    // DragTo, so tests expect running totals.
    int drags_ = 0;
    bool entered_ = false;
    bool marked_ = false;
    bool dropped_ = false;
};

} // namespace

TEST_F(OutputTreeControllerTest, ADragNeedsRowsOfOneKindAndAnEntryOverARow)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    // The third argument makes this a draft group, which must not take the surface.
    QoxOutputGroup* draft = NewNamedGroup("Draft", 1, true);
    Process();

    SelectRows({Row(a->GetId()), Row(group->GetId())});
    ASSERT_EQ(Tree().selectedItems().size(), 2);
    DragTo(Row(a->GetId()), Centre(Row(a->GetId())));
    // The mouse gesture is the same as in the drags below; only the mixed selection keeps the tree
    // from starting a drag.
    EXPECT_EQ(drags_, 0) << "a surface and a group drag together";

    SelectRows({Row(a->GetId())});
    // Two pixels above the lower edge of the view, where these few rows do not reach.
    DragTo(Row(a->GetId()), QPoint(20, View().height() - 2));
    EXPECT_EQ(drags_, 1);
    EXPECT_FALSE(entered_) << "entered over empty space";
    DragTo(Row(a->GetId()), Centre(Row(draft->GetId())));
    EXPECT_FALSE(entered_) << "entered over a draft group";
    DragTo(Row(a->GetId()), Centre(Row(group->GetId())));
    EXPECT_TRUE(entered_);
}

TEST_F(OutputTreeControllerTest, ASurfaceDroppedInItsOwnGroupMovesOnlyWhenItsPlaceChanges)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    QoxVirtualScreenOutput* b = AddNamedSurface(*group, "b");
    QoxVirtualScreenOutput* c = AddNamedSurface(*group, "c");
    ASSERT_EQ(Order(*group), (std::vector<std::string>{"c", "b", "a"}));
    ASSERT_EQ(RowNames(*group), Order(*group));
    const int steps = Undo().count();

    SelectRows({Row(c->GetId())});
    // c already lies directly above b, and the upper half of b means just above b. The place does
    // not change, so neither the order nor the undo stack may.
    DragTo(Row(c->GetId()), UpperHalf(Row(b->GetId())));
    EXPECT_EQ(Order(*group), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(Undo().count(), steps);

    SelectRows({Row(c->GetId())});
    // The lower half of b means just below it: c, b, a becomes b, c, a, as one undo step.
    DragTo(Row(c->GetId()), LowerHalf(Row(b->GetId())));
    EXPECT_EQ(Order(*group), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(RowNames(*group), Order(*group));
    EXPECT_EQ(Undo().count(), steps + 1);

    // Two surfaces of the group never reorder.
    SelectRows({Row(b->GetId()), Row(c->GetId())});
    ASSERT_EQ(Tree().selectedItems().size(), 2);
    DragTo(Row(b->GetId()), LowerHalf(Row(a->GetId())));
    // The third drag does start; it is the drop of two surfaces in their own group that must have
    // no effect.
    EXPECT_EQ(drags_, 3);
    EXPECT_EQ(Order(*group), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(Undo().count(), steps + 1);

    // One step back is enough to reach the first order, which also shows that the two drags
    // without effect left nothing on the stack.
    Undo().undo();
    EXPECT_EQ(Order(*group), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(OutputTreeControllerTest, ASurfaceDroppedInAnotherGroupGoesInAtTheInsertionIndex)
{
    QoxOutputGroup* from = NewNamedGroup("Back", 1);
    QoxOutputGroup* to = NewNamedGroup("Front", 1);
    QoxVirtualScreenOutput* moved = AddNamedSurface(*from, "moved");
    AddNamedSurface(*to, "x");
    QoxVirtualScreenOutput* y = AddNamedSurface(*to, "y");
    AddNamedSurface(*to, "z");
    // The id is taken before the surface changes groups and serves for the row lookups after the
    // move and after the undo.
    const Qoxuid movedId = moved->GetId();
    ASSERT_EQ(Order(*to), (std::vector<std::string>{"z", "y", "x"}));

    SelectRows({Row(movedId)});
    // The upper half of y puts the surface between z and y, so z, y, x becomes z, moved, y, x.
    DragTo(Row(movedId), UpperHalf(Row(y->GetId())));
    EXPECT_TRUE(dropped_);
    EXPECT_EQ(Order(*to), (std::vector<std::string>{"z", "moved", "y", "x"}));
    EXPECT_TRUE(Order(*from).empty());
    EXPECT_EQ(RowNames(*to), Order(*to));
    EXPECT_TRUE(RowNames(*from).empty());

    // A single undo has to repair both groups: the surface leaves the target and returns to its
    // source.
    Undo().undo();
    EXPECT_EQ(Order(*to), (std::vector<std::string>{"z", "y", "x"}));
    EXPECT_EQ(Order(*from), (std::vector<std::string>{"moved"}));
    EXPECT_EQ(RowNames(*from), Order(*from));

    // Onto the group's row: at the bottom of its z-order.
    SelectRows({Row(movedId)});
    DragTo(Row(movedId), Centre(Row(to->GetId())));
    EXPECT_EQ(Order(*to), (std::vector<std::string>{"z", "y", "x", "moved"}));
}

TEST_F(OutputTreeControllerTest, AGroupDroppedOnAGroupMergesThemUnlessADraftOrASpanForbidsIt)
{
    QoxOutputGroup* target = NewNamedGroup("Target", 1);
    QoxOutputGroup* dragged = NewNamedGroup("Dragged", 1);
    AddNamedSurface(*dragged, "carried");
    const Qoxuid draggedId = dragged->GetId();

    // Each case makes its group through a function, so the group comes into being in its own round
    // and does not stand in the tree during the other one.
    struct Refusal {
        const char* name;
        std::function<QoxOutputGroup*()> make;
        QString text;
    };
    const Refusal refusals[] = {
        {"draft", [] { return NewNamedGroup("Sketch", 1, true); },
         "Cannot group because the selection contains draft displays."},
        {"span",
         [] {
             QoxOutputGroup* spanning = NewNamedGroup("Wide", 1);
             // A span of 2 x 1 on the dragged output is enough to differ from the target's output
             // and forbid the merge.
             spanning->GetOutputIteratorBegin()->second->SetDisplaySpan({2, 1});
             return spanning;
         },
         "Cannot group because span settings are different."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        QoxOutputGroup* refused = refusal.make();
        Process();
        const size_t outputs = static_cast<size_t>(target->GetOutputCount());
        SelectRows({Row(refused->GetId())});
        // In place before the drag, because the message box opens while the drop is being dealt
        // with and would otherwise wait for an answer.
        ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
        DragTo(Row(refused->GetId()), Centre(Row(target->GetId())));
        // The mark appears although the merge will be refused: hovering checks less than dropping
        // does, and the reason is told only at the drop.
        EXPECT_TRUE(marked_);
        EXPECT_FALSE(dropped_);
        EXPECT_EQ(answer.texts, QStringList{refusal.text});
        EXPECT_EQ(static_cast<size_t>(target->GetOutputCount()), outputs);
    }

    // Over its own row a group gets no mark.
    SelectRows({Row(draggedId)});
    DragTo(Row(draggedId), Centre(Row(draggedId)));
    EXPECT_FALSE(marked_);

    const int steps = Undo().count();
    SelectRows({Row(draggedId)});
    DragTo(Row(draggedId), Centre(Row(target->GetId())));
    EXPECT_TRUE(marked_);
    EXPECT_TRUE(dropped_);
    EXPECT_EQ(target->GetOutputCount(), 2);
    // The merge brings the dragged group's surface along with its output.
    EXPECT_EQ(Order(*target), (std::vector<std::string>{"carried"}));
    EXPECT_EQ(Undo().count(), steps + 1);
    // The first output row of the merged group is current.
    auto* current = dynamic_cast<QoxItemWidget*>(Tree().currentItem());
    ASSERT_NE(current, nullptr);
    // Type 1 is an output row, so its parent must be the row of the group that received the
    // output.
    EXPECT_EQ(current->GetType(), 1);
    EXPECT_EQ(static_cast<QoxItemWidget*>(current->parent())->GetId(), target->GetId());

    Undo().undo();
    ASSERT_NE(Manager().GetOutputGroup(draggedId), nullptr);
    EXPECT_EQ(target->GetOutputCount(), 1);
    ASSERT_NE(Row(draggedId), nullptr);
    // Besides bringing the group back, the undo must make its row selectable again; a merge can
    // leave the row without flags.
    EXPECT_TRUE(Row(draggedId)->flags() & Qt::ItemIsSelectable);
}

TEST_F(OutputTreeControllerTest, AGroupThatStaysAfterItsMergeIsSelectableAgainAtItsNextNotification)
{
    QoxOutputGroup* target = NewNamedGroup("Target", 1);
    // Two outputs, unlike the single one in the merge test: here the dragged group stays in the
    // manager after its outputs have gone over, and 1 + 2 gives the 3 checked below.
    QoxOutputGroup* dragged = NewNamedGroup("Dragged", 2);
    const Qoxuid draggedId = dragged->GetId();
    SelectRows({Row(draggedId)});
    DragTo(Row(draggedId), Centre(Row(target->GetId())));
    ASSERT_TRUE(dropped_);
    ASSERT_EQ(target->GetOutputCount(), 3);
    QoxOutputGroup* stayed = Manager().GetOutputGroup(draggedId);
    ASSERT_NE(stayed, nullptr);
    ASSERT_FALSE(stayed->IsRemoved());
    ASSERT_NE(Row(draggedId), nullptr);
    // Straight after the merge the remaining row has no flags at all, so it can be neither
    // selected nor dragged.
    EXPECT_EQ(Row(draggedId)->flags(), Qt::NoItemFlags);

    // Adding a surface makes the group send a notification, and that is what gives the row its
    // flags back.
    AddNamedSurface(*stayed, "later");
    EXPECT_TRUE(Row(draggedId)->flags() & Qt::ItemIsSelectable);
}

TEST_F(OutputTreeControllerTest, AnOutputRowDroppedOnAGroupIsRefused)
{
    QoxOutputGroup* target = NewNamedGroup("Target", 1);
    QoxOutputGroup* source = NewNamedGroup("Source", 2);
    Process();
    QoxItemWidget* output = Row(source->GetOutputIteratorBegin()->first, source->GetId());
    ASSERT_NE(output, nullptr);
    // A hidden row cannot be clicked, so the selection and the drag would fail without saying why.
    ASSERT_FALSE(output->isHidden());
    SelectRows({output});
    DragTo(output, Centre(Row(target->GetId())));
    // The drag starts, since the selection is of one kind; the refusal shows in the missing mark
    // and the unaccepted drop.
    EXPECT_EQ(drags_, 1);
    EXPECT_FALSE(marked_);
    EXPECT_FALSE(dropped_);
    EXPECT_EQ(target->GetOutputCount(), 1);
    EXPECT_EQ(source->GetOutputCount(), 2);
}

TEST_F(OutputTreeControllerTest, TreeSelectionsReachTheSelectionAndOthersComeBackWithoutAnEcho)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    QoxVirtualScreenOutput* b = AddNamedSurface(*group, "b");
    QoxVirtualScreenOutput* c = AddNamedSurface(*group, "c");

    SelectRows({Row(a->GetId())});
    ASSERT_EQ(Selection().GetSelectedItems().size(), 1u);
    EXPECT_EQ(Selection().GetSelectionType(), SELECTION_VS_OUTPUT);
    EXPECT_EQ(Selection().GetSelectedItems()[0].id, a->GetId());
    // The selected item carries its group as parent, which is how other parts of the editor can
    // find the group from a surface.
    EXPECT_EQ(Selection().GetSelectedItems()[0].parentId, group->GetId());

    // A group and a surface: mixed, and the tree keeps both rows.
    SelectRows({Row(group->GetId()), Row(b->GetId())});
    // A group and a surface together are reported as mixed, and the report must not come back and
    // reduce the rows in the tree.
    EXPECT_EQ(Selection().GetSelectionType(), SELECTION_MIXED);
    EXPECT_EQ(Tree().selectedItems().size(), 2);

    // From the output editor: exactly those two rows.
    Selection().GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{SurfaceItem(*a), SurfaceItem(*c)}, {});
    Process();
    // Collected in a set because the order in which the tree lists its selected rows does not
    // matter here.
    std::set<Qoxuid> rows;
    for (QTreeWidgetItem* item : Tree().selectedItems())
        rows.insert(static_cast<QoxItemWidget*>(item)->GetId());
    EXPECT_EQ(rows, (std::set<Qoxuid>{a->GetId(), c->GetId()}));
    // When the tree mirrors a selection made elsewhere, it must not report it as its own. The
    // count would tell if the two items had been sent round and changed on the way.
    EXPECT_EQ(Selection().GetSelectedItems().size(), 2u) << "the mirrored selection came back";

    // An empty selection travels to the tree as well and clears its rows.
    Selection().TreeSelectionChanged({});
    EXPECT_TRUE(Tree().selectedItems().isEmpty());
}

TEST_F(OutputTreeControllerTest, AnOutputSelectedElsewhereSelectsItsRowOrItsOneOutputGroupsRow)
{
    QoxOutputGroup* single = NewNamedGroup("Single", 1);
    QoxOutputGroup* pair = NewNamedGroup("Pair", 2);
    struct Case {
        QoxOutputGroup* group;
        // True where the group's row is expected to become current, false where the output's own
        // row is.
        bool groupRow;
    };
    // With one output the group's row stands for the output; with two, the output has a row to
    // itself.
    for (const Case& c : {Case{single, true}, Case{pair, false}}) {
        SCOPED_TRACE(c.group->GetName());
        ItemIDInfo output;
        output.id = c.group->GetOutputIteratorBegin()->first;
        output.parentId = c.group->GetId();
        output.type = ITEM_OUTPUT;
        Selection().DisplaySelectorWidgetSelectionChanged(output);
        Process();
        auto* current = dynamic_cast<QoxItemWidget*>(Tree().currentItem());
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetId(), c.groupRow ? c.group->GetId() : output.id);
    }
}

TEST_F(OutputTreeControllerTest, ARenameInPlacePushesOneCommandAndTheSameNameNone)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    const int steps = Undo().count();
    QoxItemWidget* row = Row(a->GetId());
    // Writing the name role is what an edit in place ends with. The unchanged name must push
    // nothing, so a confirmed edit without a change leaves no empty undo step.
    row->setData(0, QoxItemWidget::kNameRole, QStringLiteral("a"));
    EXPECT_EQ(Undo().count(), steps);
    row->setData(0, QoxItemWidget::kNameRole, QStringLiteral("renamed"));
    EXPECT_EQ(Undo().count(), steps + 1);
    EXPECT_EQ(a->GetName(), "renamed");
    Undo().undo();
    EXPECT_EQ(a->GetName(), "a");
    // The row keeps a saved name of its own, which has to follow the undo along with the surface's
    // name.
    EXPECT_EQ(Row(a->GetId())->GetSavedName(), "a");
}

TEST_F(OutputTreeControllerTest, TheRowIconsSwitchCloseEjectAndAdd)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 2);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    const Qoxuid aId = a->GetId();
    // The icons are painted areas and not widgets, so the place to click is worked out from the
    // row's rectangle by the same functions the delegate offers. The row must be in view for that
    // rectangle to be valid.
    const auto click = [](QTreeWidgetItem* row, QRect (*icon)(const QRect&)) {
        const QPoint at = icon(Tree().visualItemRect(row)).center();
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        Process();
    };

    click(Row(aId), &OutputTreeItemDelegate::EyeRect);
    EXPECT_FALSE(a->IsVisible());
    // The model and the row are checked separately, since the row keeps the hidden state in a role
    // of its own.
    EXPECT_TRUE(Row(aId)->data(0, QoxItemWidget::kHiddenRole).toBool());
    click(Row(aId), &OutputTreeItemDelegate::EyeRect);
    EXPECT_TRUE(a->IsVisible());
    click(Row(aId), &OutputTreeItemDelegate::LockRect);
    EXPECT_TRUE(a->IsLocked());
    click(Row(aId), &OutputTreeItemDelegate::LockRect);
    EXPECT_FALSE(a->IsLocked());

    // The starting value is not assumed; the first click has to change it and the second has to
    // restore it.
    const int32_t enabled = group->GetDisplayInfo().active;
    click(Row(group->GetId()), &OutputTreeItemDelegate::ActiveRect);
    EXPECT_NE(group->GetDisplayInfo().active, enabled);
    click(Row(group->GetId()), &OutputTreeItemDelegate::ActiveRect);
    EXPECT_EQ(group->GetDisplayInfo().active, enabled);

    const size_t surfaces = Surfaces(*group).size();
    click(Row(group->GetId()), &OutputTreeItemDelegate::AddRectangleRect);
    ASSERT_EQ(Surfaces(*group).size(), surfaces + 1);
    // The right icon depends on the kind of row: on a group it adds a triangle, on a surface it
    // closes it, and on an output it ejects it. All three are tried in this test.
    click(Row(group->GetId()), &OutputTreeItemDelegate::RightIconRect);
    ASSERT_EQ(Surfaces(*group).size(), surfaces + 2);
    std::multiset<int> shapes;
    for (QoxVirtualScreenOutput* surface : Surfaces(*group))
        shapes.insert(int(surface->GetGeometryType()));
    // Exactly one triangle shows that the two add icons create different shapes.
    EXPECT_EQ(shapes.count(VSGEOM_TRIANGLE), 1u);

    // Close takes the surface away, as one undo step.
    const int steps = Undo().count();
    SelectRows({Row(aId)});
    click(Row(aId), &OutputTreeItemDelegate::RightIconRect);
    // Two surfaces were added and one is closed, so the count stands one above the start.
    EXPECT_EQ(Surfaces(*group).size(), surfaces + 1);
    EXPECT_EQ(Undo().count(), steps + 1);

    // Eject gives the output a group of its own, whose output row is current.
    const Qoxuid output = group->GetOutputIteratorBegin()->first;
    QoxItemWidget* outputRow = Row(output, group->GetId());
    ASSERT_NE(outputRow, nullptr);
    ASSERT_FALSE(outputRow->isHidden());
    SelectRows({outputRow});
    click(outputRow, &OutputTreeItemDelegate::RightIconRect);
    EXPECT_EQ(group->GetOutputCount(), 1);
    auto* current = dynamic_cast<QoxItemWidget*>(Tree().currentItem());
    ASSERT_NE(current, nullptr);
    const auto* parent = dynamic_cast<QoxItemWidget*>(current->parent());
    // The current row may lie under the new group's row or be that row itself, so the group's id
    // is taken from the parent where there is one.
    const Qoxuid own = parent != nullptr ? parent->GetId() : current->GetId();
    ASSERT_NE(Manager().GetOutputGroup(own), nullptr);
    EXPECT_NE(own, group->GetId());
    // Looks the output up by its old id: ejecting moves it to another group without giving it a
    // new identity.
    EXPECT_NE(Manager().GetOutputGroup(own)->GetOutput(output), nullptr);
}

TEST_F(OutputTreeControllerTest, TheAddIconAtTheSurfaceLimitAddsNothing)
{
    QoxOutputGroup* group = NewNamedGroup("Full", 1);
    // The tree follows after the whole set, not after every surface.
    Tree().setUpdatesEnabled(false);
    // The loop runs one time more than the limit, so the group is full when the icon is clicked.
    for (int i = 0; i <= QoxApplicationCore::kSurfaceLimit; ++i)
        group->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    Tree().setUpdatesEnabled(true);
    Process();
    // Counted after the loop instead of computed, so the test does not depend on how many surfaces
    // were really made.
    const size_t surfaces = Surfaces(*group).size();
    const int steps = Undo().count();
    ModalAnswer answer(ModalAnswer::Button(QMessageBox::Ok));
    // With so many rows the group's row may have scrolled out of view, and a click outside the
    // viewport's visible part would miss the icon.
    Tree().scrollToItem(Row(group->GetId()));
    const QPoint at = OutputTreeItemDelegate::AddRectangleRect(Tree().visualItemRect(Row(group->GetId()))).center();
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
    // Waits for the message box to be answered; without this the unchanged counts could simply
    // mean that nothing had happened yet.
    ProcessUntil([&] { return answer.answered > 0; });
    EXPECT_EQ(answer.titles, QStringList{"Maximum Reached!"});
    EXPECT_EQ(Surfaces(*group).size(), surfaces);
    EXPECT_EQ(Undo().count(), steps);
}

TEST_F(OutputTreeControllerTest, TheContextMenusHoldTheEntriesOfTheirSelection)
{
    QoxOutputGroup* empty = NewNamedGroup("Empty", 0);
    QoxOutputGroup* pair = NewNamedGroup("Pair", 2);
    QoxVirtualScreenOutput* a = AddNamedSurface(*pair, "a");
    AddNamedSurface(*pair, "b");

    SelectRows({Row(empty->GetId())});
    // A group without outputs can be deleted but has nothing to ungroup; the pair below is the
    // reverse. With both selected, only the entry that fits the two remains.
    EXPECT_EQ(ContextMenuAt(Row(empty->GetId())), (QStringList{"Group Outputs", "Delete"}));
    SelectRows({Row(pair->GetId())});
    EXPECT_EQ(ContextMenuAt(Row(pair->GetId())), (QStringList{"Ungroup outputs", "Group Outputs"}));
    SelectRows({Row(empty->GetId()), Row(pair->GetId())});
    EXPECT_EQ(ContextMenuAt(Row(pair->GetId())), (QStringList{"Group Outputs"}));

    // Hides the surface so that the menu has to offer "Show Surface"; the wording of the entry
    // follows the state.
    a->SetVisible(false, true);
    SelectRows({Row(a->GetId())});
    const QStringList surface{"Send to Back", "Send Backward", "Bring Forward", "Bring to Front", "-",
                              "Show Surface", "Lock Surface", "-", "Match Output Shape", "Match Input Shape", "-",
                              "Hide Other Surfaces", "Show All Surfaces", "-", "Duplicate Surface"};
    EXPECT_EQ(ContextMenuAt(Row(a->GetId())), surface);
    // The bottom surface cannot go further down.
    EXPECT_FALSE(Form().actionSend_Surface_Bottom->isEnabled());
    // a was added before b, so it lies at the bottom: it can still go up but not down.
    EXPECT_TRUE(Form().actionBring_Surface_Top->isEnabled());
}

TEST_F(OutputTreeControllerTest, AClickOnEmptySpaceKeepsTheSelectionAndSideKeysDoNotCollapse)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    SelectRows({Row(a->GetId())});
    // The point lies below the last row. A plain click there would normally clear a tree view's
    // selection, and both the rows and the shared selection must survive it.
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, QPoint(20, View().height() - 2));
    Process();
    ASSERT_EQ(Tree().selectedItems().size(), 1);
    EXPECT_EQ(Selection().GetSelectedItems().size(), 1u);

    SelectRows({Row(group->GetId())});
    // In a standard tree view the Left key collapses an expanded row, so the row staying open
    // shows that the tree handles the key differently.
    QTest::keyClick(&Tree(), Qt::Key_Left);
    EXPECT_TRUE(Row(group->GetId())->isExpanded());
}
