/*
 * Drives the output inspector of a running main window through its widgets and checks that the
 * panel and the output group model agree. Most tests build a group with MakeGroup, make the
 * inspector observe it with PickInTree, act on the widgets of the generated form, and read the
 * result back from the group. The form is shared by whichever group is observed, so picking must
 * come before a widget is touched. Process() stands between an action and the checks where the
 * effect has to pass through the event loop, and PickRow exists because a combo box reports
 * nothing when its row does not change.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <QComboBox>
#include <QImage>
#include <QSettings>
#include <QtTest/QTest>

#include "ApplicationMode.h"
#include "GPU/Service/GPULayout.h"
#include "MainWindowFixture.h"
#include "Model/QoxOutput.h"
#include "UI/GeometricalCorrection/QoxDisplaySelectionWidget.h"
#include "UI/QoxOutputInspector.h"
#include "UI/QoxOutputInspectorController.h"
#include "ui_QoxMainWindow.h"

namespace {

namespace fs = std::filesystem;

// The output inspector of the running editor's main window, its group
// picked in the output tree.
class OutputInspectorTest : public MainWindowFixture {
protected:
    using Modes = std::vector<GPU::GPUAdapterOutput_DisplayMode>;

    // A group of that many outputs whose displays offer these modes.
    static QoxOutputGroup& MakeGroup(const std::string& name, int outputs, const Modes& modes)
    {
        // The mode list must hold at least one entry, since front() gives every display its own
        // size. With FullHd() each display is set up as 1280 x 720 and offers four modes.
        const Qoxuid id = Manager().CreateNewOutputGroup(true, false);
        Manager().SetOutputGroupName(id, name);
        QoxOutputGroup* group = Manager().GetOutputGroup(id);
        for (int i = 0; i < outputs; ++i) {
            GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
            settings->width_ = modes.front().width;
            settings->height_ = modes.front().height;
            group->CreateNewOutput(name + " display " + std::to_string(i + 1), settings, nullptr, 0, 0, &modes);
        }
        // Comes after the outputs exist, and gives the group the same list its displays got, so
        // positions in the group's list match positions in the argument.
        group->MergeSupportedResolutionLists(&modes);
        Process();
        return *group;
    }
    // Picks the group's row in the output tree.
    static void PickInTree(const QoxOutputGroup& group)
    {
        // A failed ASSERT returns from this helper alone; the calling test runs on with whatever
        // group was observed before.
        ASSERT_NE(Window().SelectOutputGroup(group.GetId()), nullptr);
        Process();
        ASSERT_EQ(Inspector().GetObservedGroupId(), group.GetId());
    }
    static QoxOutputInspectorController& Inspector() { return *Window().GetOutputInspectorController(); }
    static QStringList Rows(const QComboBox& box)
    {
        QStringList rows;
        for (int i = 0; i < box.count(); ++i)
            rows << box.itemText(i);
        return rows;
    }
    // The row picked as the user picks it: a change of row, even to the
    // row shown.
    static void PickRow(QComboBox& box, int row)
    {
        // A combo box sends its index change only when the index differs, so another row is set
        // first. For row 1 the steps are 0, then 1; for row 0 they are 1, then 0. In a box with a
        // single row index 1 does not exist, so the box passes through no selection before it
        // returns to 0.
        box.setCurrentIndex(row == 0 ? 1 : 0);
        box.setCurrentIndex(row);
        Process();
    }
    static const Modes& FullHd()
    {
        // Static, because callers get a reference and MakeGroup passes the address on. The order
        // matters to the tests: 1920 x 1080 at 60 Hz sits at index 2, with a slower and a faster
        // rate of the same size around it.
        static const Modes modes{{1280, 720, 60}, {1920, 1080, 50}, {1920, 1080, 60}, {1920, 1080, 75}};
        return modes;
    }
    // The notifications of one kind the group's display settings send.
    struct DisplaySettingsRecorder : T_CallbackObserver<DisplaySettingsRecorder> {
        explicit DisplaySettingsRecorder(QoxOutputGroup& group)
        {
            // Recording starts here, so a recorder has to be built before the change it is meant
            // to see.
            RegisterCallback(group.GetGroupDisplaySettingsNotifier(), &DisplaySettingsRecorder::Sent);
        }
        void Sent(Observable&, ObservableData* data)
        {
            // The cast is unchecked and holds because the callback is registered with this one
            // notifier, whose data type it names.
            const auto* sent = static_cast<const QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(data);
            // Other kinds of update pass through the same notifier and are dropped, so the list
            // counts grid density changes alone.
            if (sent->kind == GroupDisplaySettingsUpdate::GeometricCorrectionOutput)
                densities.push_back(sent->gridDensity);
        }
        // One entry per notification, in the order of arrival, repeats included.
        std::vector<int> densities;
    };
};

TEST_F(OutputInspectorTest, ThreeRatesOfOneSizeShareARowAndPickingTheRowChoosesSixtyHertz)
{
    QoxOutputGroup& group = MakeGroup("Wall", 1, FullHd());
    PickInTree(group);
    Ui_QoxMainWindow& f = Form();

    // Four modes give two rows, because the three 1920 x 1080 entries differ only in rate. The
    // ratio is the reduced fraction: 1280 / 80 = 16 and 720 / 80 = 9.
    EXPECT_EQ(Rows(*f.resolutionComboBox), (QStringList{"1280 x 720  (16:9)", "1920 x 1080  (16:9)"}));
    EXPECT_EQ(f.displayName->text(), QStringLiteral("Wall"));
    EXPECT_TRUE(f.forceResolutionCheckBox->isChecked());

    PickRow(*f.resolutionComboBox, 1);
    EXPECT_EQ(Rows(*f.frequencyComboBox), (QStringList{"50Hz", "60Hz", "75Hz"}));
    EXPECT_EQ(f.frequencyComboBox->currentText(), QStringLiteral("60Hz"));
    EXPECT_FALSE(f.frequencyComboBox->isHidden());
    const OutputGroupDisplayInfo& info = group.GetDisplayInfo();
    // The index counts modes, not rows: row 1 of the box covers modes 1 to 3, and the 60 Hz one
    // among them is mode 2.
    EXPECT_EQ(info.currentIndex, 2);
    EXPECT_EQ(info.currentResolution, (QoxResolution{1920, 1080, 60}));
    EXPECT_EQ(info.useCustomResolution, 0);

    // Another rate of the same size.
    f.frequencyComboBox->setCurrentIndex(2);
    Process();
    // Row 2 of the frequency box is 75Hz, so the size stays and the rate alone moves from 60 to
    // 75.
    EXPECT_EQ(group.GetDisplayInfo().currentResolution, (QoxResolution{1920, 1080, 75}));
}

TEST_F(OutputInspectorTest, ARefreshRateOfZeroHidesTheFrequencyRowAndAnOddSizeHasNoFraction)
{
    // 1000 x 700 reduces to 10:7, and the row is expected to show the size without a ratio. The
    // rate of 0 is the second special case of this one mode.
    QoxOutputGroup& group = MakeGroup("Odd", 1, {{1000, 700, 0}});
    PickInTree(group);
    Ui_QoxMainWindow& f = Form();
    EXPECT_EQ(Rows(*f.resolutionComboBox), (QStringList{"1000 x 700"}));
    PickRow(*f.resolutionComboBox, 0);
    ASSERT_TRUE(f.forceResolutionCheckBox->isChecked());
    // The box is still filled with its one entry; the zero rate affects whether box and label are
    // shown, not what they hold.
    EXPECT_EQ(Rows(*f.frequencyComboBox), (QStringList{"0Hz"}));
    EXPECT_TRUE(f.frequencyComboBox->isHidden());
    EXPECT_TRUE(f.frequencyLabel->isHidden());
}

TEST_F(OutputInspectorTest, ForcingTheResolutionAppliesTheListedSizeAndHidesTheCustomRow)
{
    QoxOutputGroup& group = MakeGroup("Wall", 1, FullHd());
    PickInTree(group);
    Ui_QoxMainWindow& f = Form();

    // The box starts checked, so this click releases the forced mode: screenMode becomes 1, the
    // custom size row appears and the frequency box goes away.
    f.forceResolutionCheckBox->click();
    Process();
    EXPECT_EQ(group.GetDisplayInfo().screenMode, 1);
    EXPECT_FALSE(f.customResolutionCheckBox->isHidden());
    EXPECT_FALSE(f.customResolutionPanel->isHidden());
    EXPECT_TRUE(f.frequencyComboBox->isHidden());

    // A custom size first, then forcing the mode takes the listed size back.
    f.customResolutionCheckBox->click();
    QTest::keyClicks(f.HResolutionLineEdit, QStringLiteral("1500"));
    QTest::keyClicks(f.VResolutionLineEdit, QStringLiteral("900"));
    // click() on a disabled button does nothing, so the later checks would fail for the wrong
    // reason without this one.
    ASSERT_TRUE(f.applyCustomResolutionButton->isEnabled());
    f.applyCustomResolutionButton->click();
    Process();
    ASSERT_EQ(group.GetDisplayInfo().useCustomResolution, 1);
    EXPECT_EQ(group.GetDisplayInfo().currentResolution.width, 1500u);

    // Forcing again has to undo three things together: the mode returns to 0, the custom size flag
    // is cleared in the model, and the custom row is both hidden and unchecked. A box left checked
    // would bring the custom size back at the next release.
    f.forceResolutionCheckBox->click();
    Process();
    EXPECT_EQ(group.GetDisplayInfo().screenMode, 0);
    EXPECT_EQ(group.GetDisplayInfo().useCustomResolution, 0);
    EXPECT_TRUE(f.customResolutionCheckBox->isHidden());
    EXPECT_TRUE(f.customResolutionLabel->isHidden());
    EXPECT_TRUE(f.customResolutionPanel->isHidden());
    EXPECT_FALSE(f.customResolutionCheckBox->isChecked());
}

TEST_F(OutputInspectorTest, AnEmptyOrZeroCustomSizeAppliesTheListedSizeAsTheCustomSize)
{
    // Two widths are tried, nothing at all and a zero; the height stays empty in both rounds. A
    // new group per round keeps the first round's custom size out of the second.
    for (const QString& typed : {QString(), QStringLiteral("0")}) {
        SCOPED_TRACE(typed.toStdString());
        QoxOutputGroup& group = MakeGroup("Wall", 1, FullHd());
        PickInTree(group);
        Ui_QoxMainWindow& f = Form();
        // Picks 1920 x 1080 while the mode is still forced. This is the size the empty fields must
        // fall back to, and it differs from the displays' own 1280 x 720, so the two cannot be
        // confused.
        PickRow(*f.resolutionComboBox, 1);
        f.forceResolutionCheckBox->click();
        Process();
        ASSERT_FALSE(f.forceResolutionCheckBox->isChecked());
        f.customResolutionCheckBox->click();
        f.HResolutionLineEdit->clear();
        f.VResolutionLineEdit->clear();
        // Typed and taken back, then the width typed; the height empty.
        QTest::keyClicks(f.HResolutionLineEdit, QStringLiteral("7"));
        // Clearing a line edit from code does not count as an edit by the user, but key presses
        // do. Typing 7 and deleting it leaves the field empty yet edited, so the case with no
        // typed width also goes through the editing path.
        QTest::keyClick(f.HResolutionLineEdit, Qt::Key_Backspace);
        QTest::keyClicks(f.HResolutionLineEdit, typed);
        ASSERT_TRUE(f.applyCustomResolutionButton->isEnabled());

        f.applyCustomResolutionButton->click();
        Process();
        // The fields are rewritten with the applied size, so the panel does not keep showing an
        // empty or zero width.
        EXPECT_EQ(f.HResolutionLineEdit->text(), QStringLiteral("1920"));
        EXPECT_EQ(f.VResolutionLineEdit->text(), QStringLiteral("1080"));
        const OutputGroupDisplayInfo& info = group.GetDisplayInfo();
        EXPECT_EQ(info.useCustomResolution, 1);
        EXPECT_EQ(info.customWidth, 1920u);
        EXPECT_EQ(info.customHeight, 1080u);
    }
}

TEST_F(OutputInspectorTest, SixOutputsOfferFourArrangementsAndAPickRearrangesTheGroup)
{
    QoxOutputGroup& group = MakeGroup("Wall", 6, FullHd());
    PickInTree(group);
    Ui_QoxMainWindow& f = Form();
    // The rows are the ways to write 6 as columns x rows: 1 x 6, 2 x 3, 3 x 2 and 6 x 1. A new
    // group starts as one row of six.
    EXPECT_EQ(Rows(*f.arrangementSelection), (QStringList{"1 x 6", "2 x 3", "3 x 2", "6 x 1"}));
    EXPECT_EQ(f.arrangementSelection->currentText(), QStringLiteral("6 x 1"));
    EXPECT_FALSE(f.arrangementSelection->isHidden());
    EXPECT_EQ(f.groupName->text(), QStringLiteral("Wall"));
    // A copy, not a reference, so that it still holds the order from before the pick.
    const std::vector<Qoxuid> cells = group.GetScreenArrangement().cells;

    f.arrangementSelection->setCurrentIndex(1);
    Process();
    EXPECT_EQ(group.GetScreenArrangement().columns, 2);
    EXPECT_EQ(group.GetScreenArrangement().rows, 3);
    // Rearranging changes the shape of the grid while the outputs keep their sequence in the cell
    // list.
    EXPECT_EQ(group.GetScreenArrangement().cells, cells);
    const Zel::Vector2D<int> size = group.GetGroupResolution();
    EXPECT_EQ(f.groupResolutionValue->text(), QStringLiteral("%1 x %2").arg(size.x).arg(size.y));
    // Three rows stack three display heights; with displays of 720 lines the group would be 2160
    // high.
    EXPECT_EQ(size.y, 3 * static_cast<int>(group.GetDisplayInfo().currentResolution.height));
    // The display selection widget shows the new arrangement.
    EXPECT_EQ(Window().GetDisplaySelectionWidget()->GetArrangement().columns, 2);
}

TEST_F(OutputInspectorTest, TheEightSpanRowsActOnlyForAGroupOfOneOutput)
{
    QoxOutputGroup& single = MakeGroup("Solo", 1, FullHd());
    QoxOutputGroup& pair = MakeGroup("Pair", 2, FullHd());
    PickInTree(single);
    Ui_QoxMainWindow& f = Form();
    EXPECT_EQ(Rows(*f.displaySpanComboBox),
              (QStringList{"1 x 1", "1 x 2", "1 x 3", "1 x 4", "2 x 2", "4 x 1", "3 x 1", "2 x 1"}));
    EXPECT_EQ(Rows(*f.displaySpanLayoutComboBox), (QStringList{"Horizontal", "Vertical"}));

    // Row 6 is "3 x 1". The list does not run in numeric order, so indexes have to be read off the
    // list above.
    f.displaySpanComboBox->setCurrentIndex(6);
    Process();
    const QoxOutput* output = single.GetOutputIteratorBegin()->second;
    EXPECT_EQ(output->GetDisplaySpan(), (Zel::Vector2D<int>{3, 1}));
    f.displaySpanLayoutComboBox->setCurrentIndex(1);
    Process();
    EXPECT_EQ(output->GetDisplaySpanLayout(), QoxOutput::Vertical);

    PickInTree(pair);
    // Row 4 is "2 x 2". With two outputs in the group the pick must leave both at 1 x 1.
    f.displaySpanComboBox->setCurrentIndex(4);
    Process();
    for (auto it = pair.GetOutputIteratorBegin(); it != pair.GetOutputIteratorEnd(); ++it)
        EXPECT_EQ(it->second->GetDisplaySpan(), (Zel::Vector2D<int>{1, 1}));
}

TEST_F(OutputInspectorTest, TheTestPatternModesAndPictureApply)
{
    QoxOutputGroup& group = MakeGroup("Wall", 1, FullHd());
    PickInTree(group);
    Ui_QoxMainWindow& f = Form();
    // Each value differs from the one before it, so the box reports a change at every step. There
    // is no Process() in the loop: the mode has to be in the model as soon as the index is set.
    for (int row : {1, 0, 2}) {
        f.groupTestPatternMode->setCurrentIndex(row);
        EXPECT_EQ(static_cast<int>(group.GetGroupOutputTestScreenMode()), row);
    }
    // Back to 0, so that the 2 expected after loading the picture can come only from the loading.
    f.groupTestPatternMode->setCurrentIndex(0);

    ZelTest::TempDir pictures;
    const fs::path file = pictures.path() / "pattern.png";
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    {
        // Set up before the click, because the file dialog is answered while click() is still
        // running; the count is read straight after it. The block ends this answer's life before
        // the cancelling one is made.
        ModalAnswer answer(ModalAnswer::Files({QString::fromStdString(file.string())}));
        f.groupTestPatternOpenBitmap->click();
        ASSERT_EQ(answer.answered, 1);
    }
    Process();
    ASSERT_NE(group.GetGroupOutputTestScreenSource(), nullptr);
    EXPECT_EQ(static_cast<int>(group.GetGroupOutputTestScreenMode()), 2);
    EXPECT_EQ(f.groupTestPatternMode->currentIndex(), 2);
    // The remembered path is the folder with a closing slash, without the file name.
    EXPECT_EQ(Inspector().GetTestPatternPath(), QString::fromStdString(pictures.path().string()) + "/");

    // The folder is kept in the editor's settings.
    Window().WriteSettings();
    // Read only when the application mode holds no settings of its own.
    QSettings fallback;
    QSettings* settings =
        ApplicationMode::Instance().GetSettings() != nullptr ? ApplicationMode::Instance().GetSettings() : &fallback;
    EXPECT_EQ(settings->value("TestPatternPath").toString(), Inspector().GetTestPatternPath());

    // A cancelled dialog changes nothing.
    QoxSource* source = group.GetGroupOutputTestScreenSource();
    {
        ModalAnswer answer([](QWidget* modal) { modal->close(); });
        f.groupTestPatternOpenBitmap->click();
    }
    // Comparing the pointer shows that cancelling neither clears the source nor loads it anew.
    EXPECT_EQ(group.GetGroupOutputTestScreenSource(), source);
}

TEST_F(OutputInspectorTest, ThreeQuickGridDensityChangesApplyThreeTimesAfterTheirDelay)
{
    QoxOutputGroup& group = MakeGroup("Wall", 1, FullHd());
    PickInTree(group);
    Ui_QoxMainWindow& f = Form();
    DisplaySettingsRecorder recorder(group);
    for (double value : {5.0, 6.0, 7.0})
        f.patternGridSize->setValue(value);
    // Nothing applies before the event loop runs the delays.
    EXPECT_TRUE(recorder.densities.empty());
    // Waits for the count instead of a fixed time. The Process() that follows gives a surplus
    // notification the chance to show up and break the exact comparison.
    ASSERT_TRUE(ProcessUntil([&] { return recorder.densities.size() >= 3; }));
    Process();
    // The delayed steps take the value the box has when they run, not the one it had when they
    // were started. By then 5 and 6 have been replaced, so the result is 7 three times and not 5,
    // 6, 7.
    EXPECT_EQ(recorder.densities, (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(group.GetGridDensityGeometricCorrectionOutput(), 7);

    // The other test settings go to the model at once.
    f.gcAnimateTestPattern->click();
    EXPECT_TRUE(group.GetGeometricCorrectionOutputAnimation());
    f.cbTestPatternType->setCurrentIndex(1);
    EXPECT_EQ(static_cast<int>(group.GetGeometricCorrectionOutputPatternType()), 1);
    const bool before = Manager().GetEnableGCTestPatternOutput();
    f.gcPatternEnable->click();
    EXPECT_NE(Manager().GetEnableGCTestPatternOutput(), before);
    // The switch belongs to the manager and not to the group, so a second click puts it back.
    f.gcPatternEnable->click();

    // Picking the group again shows its settings.
    PickInTree(MakeGroup("Other", 1, FullHd()));
    // The other group must show its own value of 1 first; this proves that the 7 seen afterwards
    // is read from the group and is not left over in the widget.
    EXPECT_EQ(f.patternGridSize->value(), 1.0);
    PickInTree(group);
    EXPECT_EQ(f.patternGridSize->value(), 7.0);
    EXPECT_TRUE(f.gcAnimateTestPattern->isChecked());
    EXPECT_EQ(f.cbTestPatternType->currentIndex(), 1);
}

TEST_F(OutputInspectorTest, ASurfacesTwoSidesKeepThePanelOnTheirGroupAndTwoOutputsDisableIt)
{
    QoxOutputGroup& group = MakeGroup("Wall", 2, FullHd());
    QoxVirtualScreenOutput* surface = AddNamedSurface(group, "Face");
    ItemIDInfo sampling;
    // The surface's sampling object is selected as an item of its own, with the group as parent.
    // Both items therefore lead to the same group, and the panel stays enabled.
    sampling.object = surface->GetSampling();
    sampling.id = surface->GetSampling()->GetId();
    sampling.parentId = group.GetId();
    sampling.type = ITEM_VS_SAMPLING;
    std::vector<ItemIDInfo> sides{SurfaceItem(*surface), sampling};
    Selection().GraphicalEditorSelectionChanged(sides, {});
    EXPECT_EQ(Inspector().GetObservedGroupId(), group.GetId());
    EXPECT_TRUE(Form().outputInspector->isEnabled());

    std::vector<ItemIDInfo> outputs;
    for (auto it = group.GetOutputIteratorBegin(); it != group.GetOutputIteratorEnd(); ++it) {
        ItemIDInfo item;
        item.id = it->first;
        item.parentId = group.GetId();
        item.type = ITEM_OUTPUT;
        outputs.push_back(item);
    }
    Selection().TreeSelectionChanged(outputs);
    // Both outputs belong to one group, yet more than one selected output disables the panel.
    EXPECT_FALSE(Form().outputInspector->isEnabled());

    // Nothing selected leaves the group unobserved; the one page stays.
    Selection().TreeSelectionChanged({});
    EXPECT_FALSE(Inspector().IsObserving());
    EXPECT_EQ(Form().outputInspector->currentWidget(), Form().fullOutputInspector);
}

TEST_F(OutputInspectorTest, TheGroupOfTheServersOwnDisplayListsItsSizeAndHidesTheFrequency)
{
    // The X server's one output reads 0 Hz.
    const QoxOutputGroup* bound = nullptr;
    // Looks for the group with an output bound to a GPU adapter output; if several qualify, the
    // last one found is used.
    for (const QoxOutputGroup* group : Groups())
        for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it)
            if (it->second->GetGPUAdapterOutput() != nullptr)
                bound = group;
    ASSERT_NE(bound, nullptr);
    PickInTree(*bound);
    Ui_QoxMainWindow& f = Form();
    EXPECT_GT(f.resolutionComboBox->count(), 0);
    ASSERT_TRUE(f.forceResolutionCheckBox->isChecked());
    // The sizes offered depend on the server, so the row already shown is picked again instead of
    // a fixed one.
    PickRow(*f.resolutionComboBox, f.resolutionComboBox->currentIndex());
    EXPECT_TRUE(f.frequencyComboBox->isHidden());
    EXPECT_TRUE(f.frequencyLabel->isHidden());
}

} // namespace
