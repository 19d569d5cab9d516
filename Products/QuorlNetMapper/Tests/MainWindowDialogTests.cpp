// The dialogs the main window opens from its actions and buttons, in the
// editor as its entry makes it: canvas size, about, new draft and new
// template, and the template-mapping action; each dialog is answered from
// the event loop it runs.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUndoStack>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Devices/DeviceModel.h"
#include "MapperWindow.h"
#include "ModalAnswers.h"
#include "Editor/MapEditorInfo.h"
#include "UI/MappingObject.h"
#include "UI/QUORLAboutDialog.h"
#include "UI/QUORLDialogCanvasSize.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLNewDraftDialog.h"
#include "UI/QUORLNewTemplateDialog.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QtWindowFit.h"

namespace {

using MapperTest::MapperWindow;
using MapperTest::ModalAnswers;
using MapperTest::Trigger;

// Runs the main window's dialogs and compares what each leaves behind in the canvas, the scene and
// the undo stack. Every test enters the private network and starts the editor first, because the
// accessors here reach through a started window. Click, or Trigger for an action, takes a list of
// answers; an answer receives the modal widget, narrows it with As, reads and sets its controls
// and closes it. Values noted inside an answer are compared after the dialog has gone. The last
// test hands a list of openers to the window-fit helper instead.
class MainWindowDialogTest : public testing::Test {
protected:
    Ui_QUORLMMain& Form() { return *editor_.Window().Form(); }
    DeviceManager& Devices() { return editor_.Devices(); }
    QUndoStack& Stack() { return *editor_.Window().UndoStack(); }
    QUORLMapEditorScene& Scene() { return *editor_.Window().MapEditorScene(); }
    // Packs the manager's two output values into one QSize, so a test can compare both sides at
    // once.
    QSize Canvas()
    {
        int width = 0;
        int height = 0;
        Devices().GetCanvasSize(width, height);
        return {width, height};
    }
    // Keeps the objects that really are templates by testing their dynamic type; drafts and placed
    // devices drop out. The list holds the scene's own pointers, so a caller must not delete them.
    QList<MappingTemplate*> Templates()
    {
        QList<MappingTemplate*> templates;
        for (MappingObject* object : Scene().MappingObjects()) {
            if (auto* item = dynamic_cast<MappingTemplate*>(object)) {
                templates.append(item);
            }
        }
        return templates;
    }
    // Clicks the button, answering the dialogs it opens.
    static void Click(QPushButton* button, std::vector<ModalAnswers::Answer> answers)
    {
        // Has to exist before the click: the dialog runs its own event loop inside click(), which
        // returns only after an answer has closed the dialog.
        ModalAnswers modal(std::move(answers));
        button->click();
    }

    MapperWindow editor_;
};

// Narrows the modal widget to the dialog a test expects. EXPECT is used since ASSERT cannot return
// from a function with a result; on a mismatch the failure names the real class and null comes
// back.
template <typename Dialog>
Dialog* As(QWidget* modal)
{
    auto* dialog = dynamic_cast<Dialog*>(modal);
    EXPECT_NE(dialog, nullptr) << modal->metaObject()->className();
    return dialog;
}

} // namespace

TEST_F(MainWindowDialogTest, CanvasSizeShowsTheCanvasAndOKAppliesItWithoutAnUndoStep)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    QSize shown;
    Trigger(Form().actionCanvas_Size, {[&](QWidget* modal) {
                auto* dialog = As<QUORLDialogCanvasSize>(modal);
                shown = QSize(dialog->Form().spinBoxWidth->value(), dialog->Form().spinBoxHeight->value());
                dialog->Form().spinBoxWidth->setValue(320);
                dialog->Form().spinBoxHeight->setValue(240);
                dialog->Form().buttonBox->button(QDialogButtonBox::Ok)->click();
            }});
    // The dialog opened on the canvas size the editor starts with, before the answer typed
    // anything.
    EXPECT_EQ(shown, QSize(100, 100));
    EXPECT_EQ(Canvas(), QSize(320, 240));
    // The scene keeps half a canvas of margin on each side: 320 / 2 = 160 and 240 / 2 = 120 give
    // the corner, and twice the canvas gives 640 x 480.
    EXPECT_EQ(Scene().sceneRect(), QRectF(-160, -120, 640, 480));
    EXPECT_EQ(Stack().count(), 0);
    // The flag matters for closing: when it is set, the window asks before it quits.
    EXPECT_FALSE(Devices().unsavedChanges_);

    // Closed without OK: the canvas stays.
    Trigger(Form().actionCanvas_Size, {[&](QWidget* modal) {
                auto* dialog = As<QUORLDialogCanvasSize>(modal);
                shown = QSize(dialog->Form().spinBoxWidth->value(), dialog->Form().spinBoxHeight->value());
                // Changed before the rejection, so that a dialog applying its values anyway would
                // show up as a canvas 10 wide.
                dialog->Form().spinBoxWidth->setValue(10);
                dialog->reject();
            }});
    // The second opening shows 320 x 240, so the dialog reads the current canvas each time and not
    // a fixed default.
    EXPECT_EQ(shown, QSize(320, 240));
    EXPECT_EQ(Canvas(), QSize(320, 240));
}

TEST_F(MainWindowDialogTest, AboutShowsTheProductAndVersion)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    QString title;
    QString version;
    bool modal = false;
    Trigger(Form().actionAbout, {[&](QWidget* shown) {
                auto* dialog = As<QUORLAboutDialog>(shown);
                title = dialog->windowTitle();
                modal = dialog->isModal();
                // Looked up by object name at run time: renaming the label in the form breaks this
                // line without any compile error.
                version = dialog->findChild<QLabel*>("labelVersion")->text();
                dialog->accept();
            }});
    EXPECT_EQ(title, "About Zelkor QuorlNetMapper");
    EXPECT_EQ(version, "Version 1.3.2 alpha");
    EXPECT_TRUE(modal);
}

TEST_F(MainWindowDialogTest, TheDraftButtonMakesADraftOfTheDialogsSizeAndTheDialogKeepsIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    Click(Form().pushButtonNewDraft, {[](QWidget* modal) {
              auto* dialog = As<QUORLNewDraftDialog>(modal);
              dialog->Form().spinBoxWidth->setValue(12);
              dialog->Form().spinBoxHeight->setValue(3);
              dialog->Form().buttonBox->button(QDialogButtonBox::Ok)->click();
          }});
    // ASSERT here and on the object count, because front() below needs a list that is not empty.
    ASSERT_EQ(Stack().count(), 1);
    const QList<MappingObject*> objects = Scene().MappingObjects();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_FLOAT_EQ(objects.front()->Width(), 12);
    EXPECT_FLOAT_EQ(objects.front()->Height(), 3);

    // Opened again it shows the last size; cancelled it makes nothing.
    QSize shown;
    Click(Form().pushButtonNewDraft, {[&](QWidget* modal) {
              auto* dialog = As<QUORLNewDraftDialog>(modal);
              shown = QSize(dialog->Form().spinBoxWidth->value(), dialog->Form().spinBoxHeight->value());
              dialog->reject();
          }});
    // The accepted 12 x 3 comes back on reopening, and the count staying at 1 shows that rejecting
    // added no step.
    EXPECT_EQ(shown, QSize(12, 3));
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(MainWindowDialogTest, TheTemplateButtonMakesATemplateOfTheListsDeviceInMappingModeAndTheActionLeavesIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    QTreeView* list = Form().treeView;
    // The rows arrive with a later model update, so the event loop has to turn before there is a
    // strip to choose.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return list->model()->rowCount() == 4; }));
    // The 4 x 1 strip, chosen in the list.
    int strip = -1;
    // Searched by product name rather than taken at a fixed row; -1 stays when there is no match,
    // and the ASSERT below then stops the test before the index is used.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->model()->index(row, DeviceModel::kProductName).data().toString() == "Strip 11") {
            strip = row;
        }
    }
    ASSERT_GE(strip, 0);
    list->selectionModel()->select(list->model()->index(strip, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QString preselected;
    Click(Form().pushButtonNewTemplte, {[&](QWidget* modal) {
              auto* dialog = As<QUORLNewTemplateDialog>(modal);
              const QTreeWidgetItem* current = dialog->Form().treeWidget->currentItem();
              // Without a current item the text stays empty, so a missing preselection fails the
              // comparison below instead of dereferencing null.
              preselected = current == nullptr ? QString() : current->text(0);
              dialog->Form().spinBoxColumns->setValue(2);
              dialog->Form().spinBoxRows->setValue(1);
              dialog->Form().buttonBox->button(QDialogButtonBox::Ok)->click();
          }});
    EXPECT_EQ(preselected, "1100 - Strip 11 (Zelkor)");
    ASSERT_EQ(Templates().size(), 1);
    MappingTemplate* item = Templates().front();
    // Two columns and one row of the 4 x 1 strip: 2 * 4 = 8 wide and 1 high.
    EXPECT_FLOAT_EQ(item->Width(), 8);
    EXPECT_FLOAT_EQ(item->Height(), 1);
    // Held by reference, so the checks further down see the mode change without fetching the info
    // again.
    auto& info = *static_cast<MapEditorInfo*>(Scene().Info());
    // Creating the template enters its mapping mode at once, and while that lasts neither a new
    // draft nor an undo is offered.
    EXPECT_TRUE(info.templateMapping_);
    EXPECT_TRUE(Form().actionMap_Template_Mode->isChecked());
    EXPECT_FALSE(Form().pushButtonNewDraft->isEnabled());
    EXPECT_FALSE(editor_.Window().UndoAction()->isEnabled());

    // The action, unchecked, leaves the mode: the stay is one step.
    Form().actionMap_Template_Mode->trigger();
    EXPECT_FALSE(info.templateMapping_);
    // One step for the creation and one for the whole stay in the mode, which is pushed on
    // leaving.
    ASSERT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().text(0), "Create Template");
    EXPECT_EQ(Stack().text(1), "Template Mapping");
    EXPECT_TRUE(Form().pushButtonNewDraft->isEnabled());

    // Checked again with the template alone selected, it enters again;
    // with nothing selected it changes nothing.
    Scene().clearSelection();
    Form().actionMap_Template_Mode->trigger();
    EXPECT_FALSE(info.templateMapping_);
    // Triggering a checkable action toggles its mark by itself, so a refused entry also has to
    // take the mark back.
    EXPECT_FALSE(Form().actionMap_Template_Mode->isChecked());
    item->setSelected(true);
    Form().actionMap_Template_Mode->trigger();
    EXPECT_TRUE(info.templateMapping_);
    EXPECT_EQ(info.templateUniqueId_, item->UniqueId());
    Form().actionMap_Template_Mode->trigger();
    EXPECT_FALSE(info.templateMapping_);
    // Only the second stay added a step; the refused entry added none.
    EXPECT_EQ(Stack().count(), 3);
}

TEST_F(MainWindowDialogTest, ATemplateDialogLeftWithoutOKMakesNoTemplate)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    // Waits for the devices so that the dialog has something to offer and the empty result comes
    // from the rejection.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Form().treeView->model()->rowCount() == 4; }));
    Click(Form().pushButtonNewTemplte, {[](QWidget* modal) { As<QUORLNewTemplateDialog>(modal)->reject(); }});
    EXPECT_TRUE(Templates().isEmpty());
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(MainWindowDialogTest, EveryWindowTheMenusOpenShowsAllItsTextAtItsDefaultAndMinimumSize)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(editor_.Start());
    std::vector<std::string> problems = ZelTest::QtWindowFit::AtBothSizes(editor_.Window(), "quorl-net-mapper-main-window");
    // Only callables are stored here. Nothing opens until EveryDialog runs them, so the strip
    // prepared further down is already selected when the split is triggered.
    const ZelTest::QtWindowFit::Openers openers = {
        {"Preferences", [this] { Form().actionPreferences->trigger(); }},
        {"Canvas Size", [this] { Form().actionCanvas_Size->trigger(); }},
        {"About", [this] { Form().actionAbout->trigger(); }},
        {"New Draft", [this] { Form().pushButtonNewDraft->click(); }},
        {"New Template", [this] { Form().pushButtonNewTemplte->click(); }},
        {"Forget All Devices", [this] { Form().actionForgetAllDevices->trigger(); }},
        // No server to send to: the notice says so.
        {"Send Mapping", [this] { Form().actionSend_Mapping->trigger(); }},
        {"Split device", [this] { Scene().SplitAction()->trigger(); }},
    };
    // A one-row strip placed and picked, for the split.
    ASSERT_TRUE(MapperWindow::ProcessUntil([&] { return Form().treeView->model()->rowCount() == 4; }));
    const DeviceModel& model = *Devices().deviceModel_;
    QModelIndex strip;
    for (int row = 0; row < model.rowCount(); ++row) {
        // Looks in the source model, which the search field and sorting do not touch. 1300 is one
        // of the force node's two outputs, 3 x 1 in size.
        if (model.item(row, DeviceModel::kId)->text() == QStringLiteral("1300")) {
            strip = model.index(row, 0);
        }
    }
    ASSERT_TRUE(strip.isValid());
    // Mapping comes before the position and the GetItem call below, which needs the strip's item
    // on the canvas.
    Devices().SetDeviceMappedState(strip, true);
    Devices().SetObjectPosition(strip, CenterPosition{20, 20});
    Scene().clearSelection();
    Scene().Controller().GetItem(Devices().GetUniqueID(strip))->setSelected(true);
    // Drops the last two components of the data folder and goes to Sources beside them: a/b/c
    // becomes a/Sources.
    const std::filesystem::path sources =
        std::filesystem::path(ZEL_TEST_DATA_DIR).parent_path().parent_path() / "Sources";
    for (const std::string& problem : ZelTest::QtWindowFit::EveryDialog(openers, sources, "quorl-net-mapper-")) {
        problems.push_back(problem);
    }
    // Problems of all windows are collected first, so one run reports them together.
    EXPECT_TRUE(problems.empty()) << ZelTest::QtWindowFit::Lines(problems);
}
