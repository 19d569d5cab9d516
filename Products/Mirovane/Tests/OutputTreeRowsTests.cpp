/*
 * Checks the output tree's rows and their delegate without a model: the tree is initialised with a
 * null manager and the tests build the rows by hand. State is written to a row through setters or
 * item data roles, and the delegate reads it back through the model index that Index makes for the
 * row. Click passes mouse events straight to the delegate with a fixed row rectangle, so no window
 * has to be shown, and signal spies count what comes out. Role numbers, icon rectangles, texts and
 * sort order are compared with exact values, so a change to them in the widgets or the delegate
 * has to be made here too.
 */
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "UI/OutputTree/OutputTreeItemDelegate.h"
#include "UI/OutputTree/QoxItemWidget.h"
#include "UI/OutputTree/QoxOutputTree.h"

namespace {

// A tree with one group row holding an output row and surface rows, made as
// the tree makes them: inserted first, then filled.
class OutputTreeRowsTest : public testing::Test {
protected:
    OutputTreeRowsTest()
    {
        tree.Init(nullptr);
        group = new GroupItemWidget(&tree);
        group->Init(Qoxuid(10), nullptr);
        group->SetName("Group");
        output = new SubItemOutputWidget();
        // From here the group row owns the output row, and the tree owns the group, so the fixture
        // deletes neither.
        group->addChild(output);
        output->Init(Qoxuid(20), nullptr);
        output->SetName("Output");
    }
    // The group owns the returned row. A test may still delete it early, because a tree item takes
    // itself out of its parent when destroyed.
    SubItemVirtualScreen* AddSurface(Qoxuid id, const std::string& name)
    {
        auto* row = new SubItemVirtualScreen();
        group->addChild(row);
        row->Init(id, name, nullptr);
        return row;
    }
    // Builds the index from the row's position in its parent, column 0 and the parent's own index.
    // The output, first child of the first group, gives row 0 under top-level row 0. It handles
    // two levels only, and the row must already be in a tree, since treeWidget() is used
    // unchecked.
    static QModelIndex Index(QTreeWidgetItem* row)
    {
        return row->treeWidget()->model()->index(row->parent() != nullptr ? row->parent()->indexOfChild(row)
                                                                          : row->treeWidget()->indexOfTopLevelItem(row),
                                                  0,
                                                  row->parent() != nullptr
                                                      ? row->treeWidget()->model()->index(
                                                            row->treeWidget()->indexOfTopLevelItem(row->parent()), 0)
                                                      : QModelIndex());
    }
    // Sends a press and a release at the point of the row rectangle.
    bool Click(QTreeWidgetItem* row, QPoint at)
    {
        QStyleOptionViewItem option;
        // The delegate places its icons from this rectangle, so the click points are in the same
        // coordinates.
        option.rect = kRow;
        OutputTreeItemDelegate& delegate = *tree.GetDelegate();
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // On a release, Qt names the button that changed but no longer lists it as held, hence
        // NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        const bool pressed = delegate.editorEvent(&press, tree.model(), option, Index(row));
        const bool released = delegate.editorEvent(&release, tree.model(), option, Index(row));
        // Both halves must agree on whether the point is taken, so the one returned flag stands
        // for the whole click.
        EXPECT_EQ(pressed, released);
        return released;
    }

    // QRect edges are inclusive: 200 by 40 from the origin ends at x 199 and y 39.
    const QRect kRow{0, 0, 200, 40};
    QoxOutputTree tree;
    GroupItemWidget* group = nullptr;
    SubItemOutputWidget* output = nullptr;
};

TEST_F(OutputTreeRowsTest, RowsCarryTheirKindsIdsAndNamesUnderTheirRoles)
{
    // The plain numbers are pinned because the checks below read the data by number. 1256 is
    // Qt::UserRole (256) plus 1000, in the range Qt leaves to applications.
    EXPECT_EQ(QoxItemWidget::kKindRole, 1256);
    EXPECT_EQ(QoxItemWidget::kNameRole, 1257);
    EXPECT_EQ(QoxItemWidget::kGPUNameRole, 1258);
    EXPECT_EQ(QoxItemWidget::kHiddenRole, 1260);
    EXPECT_EQ(QoxItemWidget::kLockedRole, 1261);
    EXPECT_EQ(QoxItemWidget::kInactiveRole, 1262);
    EXPECT_EQ(QoxItemWidget::kConnectedRole, 1263);
    SubItemVirtualScreen* surface = AddSurface(Qoxuid(30), "Surface");
    // Kind and type are two separate numberings that agree only for groups: a surface has kind 1
    // and type 2, an output kind 2 and type 1. Mixing them up swaps outputs and surfaces.
    struct Case {
        QoxItemWidget* row;
        int kind;
        int type;
        uint32_t id;
        const char* name;
    };
    for (const Case& c : {Case{group, 0, 0, 10, "Group"}, Case{surface, 1, 2, 30, "Surface"},
                          Case{output, 2, 1, 20, "Output"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.row->data(0, 1256).toInt(), c.kind);
        EXPECT_EQ(c.row->GetType(), c.type);
        EXPECT_EQ(c.row->GetId(), Qoxuid(c.id));
        EXPECT_EQ(c.row->data(0, 1257).toString().toStdString(), c.name);
        EXPECT_EQ(c.row->data(0, Qt::ToolTipRole).toString().toStdString(), c.name);
        EXPECT_EQ(c.row->GetCurrentName(), c.name);
    }
    EXPECT_TRUE(output->isHidden());
    // The largest 32-bit int, held until SetZIndex is called, so a new surface sorts above those
    // already placed.
    EXPECT_EQ(surface->GetZIndex(), 2147483647);
    EXPECT_FALSE(surface->data(0, 1260).toBool());
    EXPECT_FALSE(surface->data(0, 1261).toBool());
    EXPECT_TRUE(group->flags() & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(output->flags() & Qt::ItemIsDragEnabled);
    group->SetResolutionLabelText(1920, 1080);
    // The resolution is shown in column 2, whereas the name and the state roles are in column 0.
    EXPECT_EQ(group->data(2, Qt::DisplayRole).toString(), QStringLiteral("1920 x 1080"));
}

TEST_F(OutputTreeRowsTest, EveryRowIsFortyHighAndLongNamesAreCut)
{
    QStyleOptionViewItem option;
    EXPECT_EQ(tree.GetDelegate()->sizeHint(option, Index(group)), QSize(100, 40));
    EXPECT_EQ(tree.GetDelegate()->sizeHint(option, Index(output)), QSize(100, 40));
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::string full25(25, 'a');
    // 30 characters: the first 26 are kept and " ..." is added, which makes 30 again. The name of
    // 25 is shown whole.
    const std::string full30 = std::string(26, 'b') + "cdef";
    for (const Case& c : {Case{full25, full25}, Case{full30, std::string(26, 'b') + " ..."}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        SubItemVirtualScreen* row = AddSurface(Qoxuid(40), c.name);
        EXPECT_EQ(OutputTreeItemDelegate::RowText(Index(row)).toStdString(), c.shown);
        // Takes the row out of the group, so the next case starts without it and id 40 is not used
        // twice at once.
        delete row;
    }
}

TEST_F(OutputTreeRowsTest, AGroupWithAGPUNameShowsItBeforeItsNameWhiteWhenConnectedRedWhenNot)
{
    struct Case {
        const char* gpu;
        bool connected;
        const char* text;
        QColor colour;
    };
    // The GPU name comes first, then three spaces, then the row's name. With an empty GPU name the
    // spaces are dropped as well.
    for (const Case& c : {Case{"DP-1", true, "DP-1   Group", Qt::white}, Case{"DP-1", false, "DP-1   Group", Qt::red},
                          Case{"", true, "Group", Qt::white}}) {
        SCOPED_TRACE(c.text);
        group->setData(0, QoxItemWidget::kGPUNameRole, QString::fromLatin1(c.gpu));
        group->setData(0, QoxItemWidget::kConnectedRole, c.connected);
        EXPECT_EQ(OutputTreeItemDelegate::RowText(Index(group)).toStdString(), c.text);
        EXPECT_EQ(OutputTreeItemDelegate::TextColour(Index(group)), c.colour);
    }
    // Surface rows are always white; output rows follow their connection.
    EXPECT_EQ(OutputTreeItemDelegate::TextColour(Index(AddSurface(Qoxuid(31), "S"))), QColor(Qt::white));
    // Nothing in this test connects the output, so it counts as not connected.
    EXPECT_EQ(OutputTreeItemDelegate::TextColour(Index(output)), QColor(Qt::red));
}

TEST_F(OutputTreeRowsTest, IconRectanglesHitAndMissAtTheirEdges)
{
    struct Case {
        const char* name;
        QRect rect;
        QRect expected;
    };
    // Both corners given here belong to the rectangle. The eye spans x 5 to 20 and y 11 to 26, so
    // 16 by 16; the active icon is one pixel taller, and the GPU name is 30 wide. The right icon
    // starts 30 left of x 199, at 169, and the add rectangle another 20 to the left, at 149.
    const std::vector<Case> cases = {
        {"active", OutputTreeItemDelegate::ActiveRect(kRow), QRect(QPoint(5, 11), QPoint(20, 27))},
        {"eye", OutputTreeItemDelegate::EyeRect(kRow), QRect(QPoint(5, 11), QPoint(20, 26))},
        {"lock", OutputTreeItemDelegate::LockRect(kRow), QRect(QPoint(22, 11), QPoint(37, 26))},
        {"gpu name", OutputTreeItemDelegate::GPUNameRect(kRow), QRect(QPoint(15, 11), QPoint(44, 26))},
        // The row's right edge is x 199; 40 high, so centred at 20 - 8.
        {"right icon", OutputTreeItemDelegate::RightIconRect(kRow), QRect(QPoint(169, 12), QPoint(184, 27))},
        {"add rectangle", OutputTreeItemDelegate::AddRectangleRect(kRow), QRect(QPoint(149, 12), QPoint(164, 27))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect, c.expected);
        EXPECT_TRUE(c.rect.contains(c.expected.topLeft()));
        EXPECT_TRUE(c.rect.contains(c.expected.bottomRight()));
        // Probes one pixel left of the first corner and one below the last. For the eye, (4, 11)
        // and (20, 27) must miss.
        EXPECT_FALSE(c.rect.contains(c.expected.topLeft() - QPoint(1, 0)));
        EXPECT_FALSE(c.rect.contains(c.expected.bottomRight() + QPoint(0, 1)));
    }
}

TEST_F(OutputTreeRowsTest, IconClicksSignalOnReleaseAndOnlyInsideTheirRectangles)
{
    OutputTreeItemDelegate& delegate = *tree.GetDelegate();
    QSignalSpy eye(&delegate, &OutputTreeItemDelegate::EyeIconPressed);
    QSignalSpy lock(&delegate, &OutputTreeItemDelegate::LockIconPressed);
    QSignalSpy close(&delegate, &OutputTreeItemDelegate::CloseIconPressed);
    QSignalSpy add(&delegate, &OutputTreeItemDelegate::AddSurfaceIconPressed);
    QSignalSpy active(&delegate, &OutputTreeItemDelegate::ActiveOutputIconPressed);
    SubItemVirtualScreen* surface = AddSurface(Qoxuid(30), "S");
    // Set beforehand so that the lock click has a state to turn off.
    surface->setData(0, QoxItemWidget::kLockedRole, true);

    // The last point inside the eye, at its bottom right corner.
    EXPECT_TRUE(Click(surface, {20, 26}));
    ASSERT_EQ(eye.count(), 1);
    // The signal carries the state asked for, the opposite of the row's role: not hidden gives
    // true here, and locked gives false for the lock below.
    EXPECT_TRUE(eye.at(0).at(0).toBool());
    // x 21 is the gap between the eye, which ends at 20, and the lock, which starts at 22.
    EXPECT_FALSE(Click(surface, {21, 26}));
    EXPECT_TRUE(Click(surface, {22, 11}));
    ASSERT_EQ(lock.count(), 1);
    EXPECT_FALSE(lock.at(0).at(0).toBool());
    // First and last point of the right icon, which closes both surface and output rows.
    EXPECT_TRUE(Click(surface, {169, 12}));
    EXPECT_TRUE(Click(output, {184, 27}));
    ASSERT_EQ(close.count(), 2);
    // The third argument uses the numbers of the kind role, 1 for a surface and 2 for an output,
    // and not those of GetType.
    EXPECT_EQ(close.at(0).at(2).toInt(), 1);
    EXPECT_EQ(close.at(1).at(2).toInt(), 2);
    EXPECT_FALSE(Click(output, {185, 27}));

    // The add icons react although the row is neither hovered nor selected.
    EXPECT_TRUE(Click(group, {149, 20}));
    // The same place that closes other rows adds a surface on a group row. The second argument
    // tells the two add icons apart: false for the left one, true for this one.
    EXPECT_TRUE(Click(group, {175, 20}));
    ASSERT_EQ(add.count(), 2);
    EXPECT_FALSE(add.at(0).at(1).toBool());
    EXPECT_TRUE(add.at(1).at(1).toBool());
    // Without outputs the active icon is not there; an inactive group ignores its icons.
    EXPECT_FALSE(Click(group, {10, 20}));
    // One output is enough for the active icon to react at the point that was refused just before.
    group->SetOutputCount(1);
    EXPECT_TRUE(Click(group, {10, 20}));
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.at(0).at(0).toBool());
    group->setData(0, QoxItemWidget::kInactiveRole, true);
    // On an inactive group the active icon still takes the click but sends no signal, while the
    // add icon refuses it. The return value alone therefore does not show that something was
    // signalled; the counts below do.
    EXPECT_TRUE(Click(group, {10, 20}));
    EXPECT_FALSE(Click(group, {149, 20}));
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(add.count(), 2);
}

TEST_F(OutputTreeRowsTest, OutputsSortBeforeSurfacesAndSurfacesFromTheTopOfTheZOrderDown)
{
    SubItemVirtualScreen* bottom = AddSurface(Qoxuid(30), "bottom");
    SubItemVirtualScreen* top = AddSurface(Qoxuid(31), "top");
    bottom->SetZIndex(0);
    top->SetZIndex(1);
    // Gets no z-index, so it keeps the largest int and must come before top, which has 1.
    SubItemVirtualScreen* fresh = AddSurface(Qoxuid(32), "new");
    auto* second = new SubItemOutputWidget();
    group->addChild(second);
    second->Init(Qoxuid(21), nullptr);
    // A descending sort puts the greater row first, so a higher z-index means a higher place.
    // Expected are two outputs, then new, top and bottom.
    tree.sortItems(0, Qt::DescendingOrder);
    std::vector<Qoxuid> order;
    for (int i = 0; i < group->childCount(); ++i)
        order.push_back(static_cast<QoxItemWidget*>(group->child(i))->GetId());
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[2], fresh->GetId());
    EXPECT_EQ(order[3], top->GetId());
    EXPECT_EQ(order[4], bottom->GetId());
    // Only the type is checked for the first two rows, so the order of the outputs between
    // themselves is left open.
    EXPECT_EQ(static_cast<QoxItemWidget*>(group->child(0))->GetType(), 1);
    EXPECT_EQ(static_cast<QoxItemWidget*>(group->child(1))->GetType(), 1);

    // Groups: descending names; an inactive group after the active ones.
    auto* other = new GroupItemWidget(&tree);
    other->Init(Qoxuid(11), nullptr);
    other->SetName("Zeta");
    auto* off = new GroupItemWidget(&tree);
    off->Init(Qoxuid(12), nullptr);
    off->SetName("Zzz");
    off->setData(0, QoxItemWidget::kInactiveRole, true);
    tree.sortItems(0, Qt::DescendingOrder);
    // From the top the rows are Zzz, Zeta and Group, with the inactive group in first place.
    EXPECT_EQ(tree.topLevelItem(0), off);
    EXPECT_EQ(tree.topLevelItem(1), other);
    EXPECT_EQ(tree.topLevelItem(2), group);
}

TEST_F(OutputTreeRowsTest, OnlySurfaceRowsGetANameEditorOf127Characters)
{
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = kRow;
    OutputTreeItemDelegate& delegate = *tree.GetDelegate();
    // A null editor is how a delegate tells the view that a row cannot be edited in place.
    EXPECT_EQ(delegate.createEditor(&parent, option, Index(group)), nullptr);
    EXPECT_EQ(delegate.createEditor(&parent, option, Index(output)), nullptr);
    SubItemVirtualScreen* surface = AddSurface(Qoxuid(30), "Surface");
    // Declared after the parent, so the editor is destroyed first. A QWidget leaves its parent
    // when destroyed, so the parent does not delete it a second time.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, Index(surface)));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 127);
    // createEditor only makes the line edit; the row's name is put into it by this call.
    delegate.setEditorData(line, Index(surface));
    EXPECT_EQ(line->text(), QStringLiteral("Surface"));
    EXPECT_FALSE(line->acceptDrops());
    line->setText(QStringLiteral("Renamed"));
    delegate.setModelData(line, tree.model(), Index(surface));
    EXPECT_EQ(surface->GetCurrentName(), "Renamed");
    // The saved name stays until the controller takes the edit.
    EXPECT_EQ(surface->GetSavedName(), "Surface");
    // In the 200 by 40 row the editor becomes 140 by 20: it starts at x 50 and y 9 and stops 10
    // pixels short of the right edge.
    delegate.updateEditorGeometry(line, option, Index(surface));
    // The row ends at x 199 and y 39.
    EXPECT_EQ(line->geometry(), QRect(QPoint(50, 9), QPoint(189, 28)));
}

} // namespace
