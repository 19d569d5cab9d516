// The new-template dialog over a real device manager (its tree of free
// devices by size, the preselection, the grid preview and the canvas
// selection it makes) and the draft dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <set>

#include "MapEditorFixture.h"
#include "UI/QUORLNewDraftDialog.h"
#include "UI/QUORLNewTemplateDialog.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

using QuorlMapperTest::MapEditorTest;

using TemplateDialogTest = MapEditorTest;

// "size: child, child" per top-level row.
QStringList Tree(const QTreeWidget* tree)
{
    // Builds one string per size row, with its children in tree order. Only the finished rows are
    // sorted, so a comparison doesn't depend on the order of the sizes. The sort is by text, which
    // puts "10 x 1" before "3 x 1".
    QStringList rows;
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* top = tree->topLevelItem(k);
        QStringList children;
        for (int j = 0; j < top->childCount(); ++j) {
            children << top->child(j)->text(0);
        }
        rows << top->text(0) + ": " + children.join(", ");
    }
    rows.sort();
    return rows;
}

TEST_F(TemplateDialogTest, TheTreeGroupsTheFreeDevicesBySizeAndPreselectsTheListsDevice)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A failed assertion inside a helper only leaves that helper, so this wrapper is needed to end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    // The persistent index keeps pointing at the draft when later calls add rows to the model.
    const QPersistentModelIndex draft(devices_.CreateDraft(10, 1));
    ASSERT_TRUE(draft.isValid());
    const QPersistentModelIndex tpl(devices_.CreateTemplate(1, 1, 2, 2, false));
    // Once assigned to a template, device 12 is no longer free, so it must be absent from the tree
    // expected below, just like the template itself.
    devices_.AssignDeviceToTemplate(QPersistentModelIndex(Row(12)), tpl, 0, 0);

    QUORLNewTemplateDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "New Template");
    EXPECT_EQ(dialog.Form().labelDeviceSize->text(), "empty");
    // The dialog has not been shown, so isVisible() would be false for any child. isVisibleTo asks
    // whether the box would appear if the dialog did.
    EXPECT_FALSE(dialog.Form().checkBoxAutoFill->isVisibleTo(&dialog));
    dialog.Init(Row(11), &devices_);
    EXPECT_EQ(Tree(dialog.Form().treeWidget),
              QStringList({"10 x 1 pixels: 100 - Draft", "3 x 1 pixels: 1300 - Force Node (Zelkor), 1301 - Force Node (Zelkor)",
                           "4 x 1 pixels: 1100 - Strip 11 (Zelkor)"}))
        << "no template, no device of a template; a draft has no manufacturer";
    ASSERT_NE(dialog.Form().treeWidget->currentItem(), nullptr);
    EXPECT_EQ(dialog.Form().treeWidget->currentItem()->text(0), "1100 - Strip 11 (Zelkor)");
    EXPECT_EQ(dialog.Form().labelDeviceSize->text(), "4 x 1 pixels");
    EXPECT_EQ(dialog.DeviceWidth(), 4);
    EXPECT_EQ(dialog.DeviceHeight(), 1);

    // A second Init on the same dialog fills the tree again, so the item is looked up after it and
    // not kept from before. First here means the tree's own order, not the sorted order of Tree().
    dialog.Init(QModelIndex(), &devices_);
    const QTreeWidgetItem* first = dialog.Form().treeWidget->topLevelItem(0)->child(0);
    EXPECT_EQ(dialog.Form().treeWidget->currentItem(), first) << "without a selection: the first device";

    // Init accepts a null device manager: the tree stays empty, the width is 0 and the label keeps
    // its initial text.
    QUORLNewTemplateDialog none;
    none.Init(QModelIndex(), nullptr);
    EXPECT_EQ(none.Form().treeWidget->topLevelItemCount(), 0);
    EXPECT_EQ(none.Form().labelDeviceSize->text(), "empty");
    EXPECT_EQ(none.DeviceWidth(), 0);
}

TEST_F(TemplateDialogTest, TheGridPreviewIsCentredAndPressingARowSelectsOnTheCanvas)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    SetUpEditor();
    const QPersistentModelIndex draft(devices_.CreateDraft(10, 1));
    // Both outputs of device 13 are placed on the canvas, at x 20 and 40, so that pressing their
    // rows has items to select.
    Map(Row(13, 0), 3, 1, {20, 20});
    Map(Row(13, 1), 3, 1, {40, 20});
    QUORLNewTemplateDialog dialog;
    dialog.Init(draft, &devices_);
    ASSERT_EQ(dialog.DeviceWidth(), 10);
    // The sets merge equal coordinates, so a grid of three columns and two rows leaves three left
    // edges and two top edges.
    std::set<double> xs;
    std::set<double> ys;
    for (QGraphicsItem* item : dialog.GridScene()->items()) {
        // The cast gives null for any other kind of item, so this also checks that the scene holds
        // nothing but rectangles.
        const auto* cell = qgraphicsitem_cast<QGraphicsRectItem*>(item);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->rect().size(), QSizeF(10, 1));
        xs.insert(cell->rect().left());
        ys.insert(cell->rect().top());
    }
    // Three cells 10 wide with two gaps of 20 take 70, so the first starts at -35 and the next
    // follow in steps of 30. The scene adds 20 on either side, which gives its width of 110 from
    // -55.
    EXPECT_EQ(xs, std::set<double>({-35, -5, 25}));
    EXPECT_EQ(ys, std::set<double>({-10.5, 10.5}));
    EXPECT_EQ(dialog.GridScene()->sceneRect(), QRectF(-55, -30.5, 110, 61));

    // The row is found by its text, since its position depends on the order of the tree.
    QTreeWidgetItem* forceNodes = nullptr;
    for (int k = 0; k < dialog.Form().treeWidget->topLevelItemCount(); ++k) {
        if (dialog.Form().treeWidget->topLevelItem(k)->text(0) == "3 x 1 pixels") {
            forceNodes = dialog.Form().treeWidget->topLevelItem(k);
        }
    }
    ASSERT_NE(forceNodes, nullptr);
    // Emitting the signal runs the connected slots at once, without a mouse event or a visible
    // dialog. A size row selects all its devices, and a child row replaces that selection with its
    // own device. The device width follows the pressed row, from the draft's 10 to 3.
    emit dialog.Form().treeWidget->itemPressed(forceNodes, 0);
    EXPECT_TRUE(Item(Row(13, 0))->isSelected());
    EXPECT_TRUE(Item(Row(13, 1))->isSelected());
    EXPECT_EQ(dialog.DeviceWidth(), 3);
    emit dialog.Form().treeWidget->itemPressed(forceNodes->child(1), 0);
    EXPECT_FALSE(Item(Row(13, 0))->isSelected());
    EXPECT_TRUE(Item(Row(13, 1))->isSelected());

    QTimer::singleShot(0, [&] {
        // Only the columns are changed, so the 2 rows and the unticked auto fill read after exec()
        // are the dialog's defaults.
        dialog.Form().spinBoxColumns->setValue(4);
        dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.Columns(), 4);
    EXPECT_EQ(dialog.Rows(), 2);
    EXPECT_FALSE(dialog.AutoFill());
}

TEST(DraftDialogTest, ReturnDoesNothingAndCreateKeepsTheValues)
{
    QuorlMapperTest::OffscreenApplication();
    QUORLNewDraftDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Create Draft Device");
    EXPECT_EQ(dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->text(), "Create");
    EXPECT_EQ(dialog.GetDraftWidth(), 32);
    EXPECT_EQ(dialog.GetDraftHeight(), 32);
    EXPECT_EQ(dialog.Form().spinBoxWidth->maximum(), 600);
    EXPECT_EQ(dialog.Form().spinBoxHeight->minimum(), 1);
    // Recorded while the dialog is running, because after exec() it is hidden whichever way it was
    // closed.
    bool returned = false;
    QTimer::singleShot(0, [&] {
        dialog.Form().spinBoxWidth->setValue(12);
        dialog.Form().spinBoxHeight->setValue(5);
        // Qt has separate codes for the main Return key and the keypad's Enter, so both go to both
        // fields. A key press that a field ignores passes on to the dialog, where QDialog would
        // normally press the default button.
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog.Form().spinBoxWidth, &press);
            QCoreApplication::sendEvent(dialog.Form().spinBoxHeight, &press);
        }
        returned = dialog.isVisible();
        dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(returned) << "Return in a size field does not close the dialog";
    // The same dialog object runs again and is cancelled without a change, so the 12 and 5
    // accepted before must still be there.
    QTimer::singleShot(0, [&] { dialog.Form().buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    dialog.exec();
    EXPECT_EQ(dialog.GetDraftWidth(), 12) << "the next opening shows the last values";
    EXPECT_EQ(dialog.GetDraftHeight(), 5);
}

} // namespace
