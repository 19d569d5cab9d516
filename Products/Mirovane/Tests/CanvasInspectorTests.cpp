/*
 * Drives the running editor's canvas panel through its own widgets and compares what they show
 * with the state of the output group behind them. The fixture works on the first group and clears
 * its custom canvas size around the tests, so they start from the group's own resolution. A test
 * selects items, then clicks, types or changes the group directly, and calls Process() before it
 * reads the form or the model. In the model a canvasSize of -1 means that no custom size is set.
 */
#include <QIntValidator>
#include <QtTest/QTest>

#include "GPU/Service/GPULayout.h"
#include "MainWindowFixture.h"
#include "Model/QoxOutput.h"
#include "UI/QoxCanvasInspectorController.h"

// The "Custom Canvas Resolution" panel of the running editor.

namespace {

class CanvasInspector : public MainWindowFixture {
protected:
    // A fatal assertion here leaves only SetUp, and googletest still runs TearDown afterwards.
    // That is why group_ starts as null and TearDown checks it before use.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_FALSE(Groups().empty());
        group_ = Groups().front();
        group_->ClearCanvasSize();
    }
    void TearDown() override
    {
        if (group_ != nullptr)
            group_->ClearCanvasSize();
    }

    static QoxCanvasInspectorController& Inspector() { return *Window().GetCanvasInspectorController(); }
    static void Select(const std::vector<ItemIDInfo>& items)
    {
        Selection().GraphicalEditorSelectionChanged(items, {});
        Process();
    }
    // Selecting the old text first makes the keys replace it. Key events pass through the field's
    // validator one character at a time and count as user edits, which setText() would not.
    static void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        Process();
    }
    // isHidden() reads the frame's own hidden flag, so the answer does not depend on whether its
    // parent windows are on screen.
    static bool PanelShown() { return !Form().canvasEditorFrame->isHidden(); }
    static Zel::Vector2D<int> Largest() { return Manager().GetGPULayout()->GetMaxTextureSize(); }

    QoxOutputGroup* group_ = nullptr;
};

} // namespace

TEST_F(CanvasInspector, AGroupOrOneOfItsOutputsShowsItsCanvasAndEveryOtherSelectionHidesThePanel)
{
    QoxOutputGroup& group = *group_;
    ASSERT_GT(group.GetOutputCount(), 0);
    ItemIDInfo output;
    output.id = group.GetOutputIteratorBegin()->first;
    // The parent id ties the output to the group whose canvas the panel has to show.
    output.parentId = group.GetId();
    output.type = ITEM_OUTPUT;
    QoxVirtualScreenOutput* surface =
        group.GetVirtualScreenOutput(group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true));
    struct Case {
        const char* name;
        std::vector<ItemIDInfo> items;
        bool shown;
    };
    // Order matters: the two rows before "nothing" and the surface row show that the panel goes
    // away after being shown and comes back. A group and its own output each show the panel alone,
    // but not together.
    const Case cases[] = {
        {"the group", {GroupItem(group)}, true},
        {"a surface", {SurfaceItem(*surface)}, false},
        {"an output", {output}, true},
        {"the group and an output", {GroupItem(group), output}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.items);
        EXPECT_EQ(PanelShown(), c.shown);
        // Hidden also means that the controller no longer reports this group as shown.
        EXPECT_EQ(Inspector().GetShownGroup() == group.GetId(), c.shown);
        EXPECT_EQ(Form().checkCanvasSize->isEnabled(), c.shown);
        const Zel::Vector2D<int> canvas = group.GetGroupCanvasResolution();
        EXPECT_EQ(Form().lineCanvasWidth->text(), c.shown ? QString::number(canvas.x) : QString());
        EXPECT_EQ(Form().lineCanvasHeight->text(), c.shown ? QString::number(canvas.y) : QString());
    }
}

TEST_F(CanvasInspector, CheckingOpensTheFieldsFromOneToTheLargestTextureAndApplyWaitsForAnEdit)
{
    Select({GroupItem(*group_)});
    ASSERT_TRUE(PanelShown());
    EXPECT_FALSE(Form().checkCanvasSize->isChecked());
    EXPECT_FALSE(Form().lineCanvasWidth->isEnabled());
    Form().checkCanvasSize->click();
    Process();
    EXPECT_TRUE(Form().lineCanvasWidth->isEnabled());
    EXPECT_TRUE(Form().lineCanvasHeight->isEnabled());
    EXPECT_FALSE(Form().applyCustomCanvasSizeButton->isEnabled());
    // Nothing typed: the model keeps the group's own resolution.
    EXPECT_EQ(group_->GetDisplayInfo().canvasSize.x, -1);
    const Zel::Vector2D<int> largest = Largest();
    ASSERT_GT(largest.x, 1);
    for (QLineEdit* edit : {Form().lineCanvasWidth, Form().lineCanvasHeight}) {
        const auto* validator = qobject_cast<const QIntValidator*>(edit->validator());
        ASSERT_NE(validator, nullptr);
        EXPECT_EQ(validator->bottom(), 1);
        EXPECT_EQ(validator->top(), edit == Form().lineCanvasWidth ? largest.x : largest.y);
    }

    // A width past the largest texture, or 0, is not taken.
    for (const QString& wrong : {QString::number(largest.x + 1), QStringLiteral("0")}) {
        SCOPED_TRACE(wrong.toStdString());
        // When the validator refuses a key, the line edit keeps its previous text, so the field is
        // emptied to keep leftovers out of the next round.
        Form().lineCanvasWidth->setText(QString());
        TypeInto(Form().lineCanvasWidth, wrong);
        Form().applyCustomCanvasSizeButton->click();
        Process();
        EXPECT_EQ(group_->GetDisplayInfo().canvasSize.x, -1);
    }
    TypeInto(Form().lineCanvasWidth, QStringLiteral("1024"));
    TypeInto(Form().lineCanvasHeight, QStringLiteral("512"));
    EXPECT_TRUE(Form().applyCustomCanvasSizeButton->isEnabled());
    Form().applyCustomCanvasSizeButton->click();
    Process();
    EXPECT_EQ(group_->GetGroupCanvasResolution().x, 1024);
    EXPECT_EQ(group_->GetGroupCanvasResolution().y, 512);
    // Once applied, 1024 x 512 is no longer a pending edit, so the button goes back to disabled.
    EXPECT_FALSE(Form().applyCustomCanvasSizeButton->isEnabled());
    // Applying made no undo step: the panel goes to the model directly.
    EXPECT_EQ(Undo().count(), 0);
}

TEST_F(CanvasInspector, UncheckingReturnsTheGroupToItsOwnResolutionWithOverlaps)
{
    // Set before the selection, so the panel has to read an existing custom size and start out
    // checked.
    group_->SetCanvasSize(640, 480);
    Select({GroupItem(*group_)});
    EXPECT_TRUE(Form().checkCanvasSize->isChecked());
    EXPECT_TRUE(Form().lineCanvasWidth->isEnabled());
    EXPECT_EQ(Form().lineCanvasWidth->text(), QStringLiteral("640"));
    Form().checkCanvasSize->click();
    Process();
    EXPECT_EQ(group_->GetDisplayInfo().canvasSize.x, -1);
    EXPECT_EQ(group_->GetDisplayInfo().canvasSize.y, -1);
    // With the custom size gone, the fields must drop 640 x 480 and show the computed resolution,
    // though they are now disabled.
    const Zel::Vector2D<int> own = group_->GetGroupResolutionWithOverlap();
    EXPECT_EQ(Form().lineCanvasWidth->text(), QString::number(own.x));
    EXPECT_EQ(Form().lineCanvasHeight->text(), QString::number(own.y));
    EXPECT_FALSE(Form().lineCanvasWidth->isEnabled());
    EXPECT_FALSE(Form().checkCanvasSize->isChecked());
}

TEST_F(CanvasInspector, AResolutionChangedElsewhereRefreshesTheFieldsOfTheShownGroup)
{
    Select({GroupItem(*group_)});
    const Zel::Vector2D<int> before = group_->GetGroupResolutionWithOverlap();
    const unsigned width = before.x > 800 ? 800u : 640u;
    // The group stays selected and is not selected again, so only the model change can refresh the
    // fields.
    group_->SetGroupResolution(width, 400u, true, 0u);
    Process();
    const Zel::Vector2D<int> after = group_->GetGroupResolutionWithOverlap();
    // Without a real change in width, stale fields would pass the comparisons below.
    ASSERT_NE(after.x, before.x);
    EXPECT_EQ(Form().lineCanvasWidth->text(), QString::number(after.x));
    EXPECT_EQ(Form().lineCanvasHeight->text(), QString::number(after.y));
}
