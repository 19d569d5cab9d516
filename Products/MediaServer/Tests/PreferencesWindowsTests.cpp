/*
 * Runs the small preferences dialogs modally with their real layouts, without a user. A test loads
 * a dialog, queues a step that ticks boxes and clicks a button, and enters the modal loop, which
 * runs that step and ends with the dialog's result. The getters are read afterwards to see which
 * choices were kept. The centring test needs no modal loop and replaces the display lookup with
 * its own functions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "SystemAdapters/WXW/CentreOnParentDisplay.h"
#include "UI/AutoPatchLayersDialog.h"
#include "UI/ConfirmDeleteDialog.h"
#include "WidgetTestFixture.h"

namespace {

// The small dialogs of the preferences with the program's own layouts.
class PreferencesWindowsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before the toolkit is used.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(wxXmlResource::Get()->Load(wxString(Resources())));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // Windows are destroyed before their layouts are unloaded, and neither is done after a
            // skip, when nothing was loaded.
            DestroyWindows();
            wxXmlResource::Get()->Unload(wxString(Resources()));
        }
        WidgetTest::TearDown();
    }
    static std::string Resources() { return std::string(ZEL_PRAVION_RESOURCES_DIR) + "/resources.xrc"; }

    // Runs the dialog modally; the step runs inside its modal loop.
    static int RunModal(wxDialog& dialog, const std::function<void()>& step)
    {
        // The step must be queued first, because ShowModal does not return until the dialog is
        // closed. The step therefore has to end with a click that closes it.
        wxTheApp->CallAfter(step);
        return dialog.ShowModal();
    }
    static void Click(wxWindow& dialog, const char* name)
    {
        wxWindow* button = dialog.FindWindow(XRCID(name));
        ASSERT_NE(button, nullptr) << name;
        // Built by hand and processed at once, so no real mouse or focus is needed. Identifier and
        // sender are set as for a real click, so handlers bound by either one respond.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void Tick(wxWindow& dialog, const char* name)
    {
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(XRCID(name)));
        ASSERT_NE(box, nullptr) << name;
        // Toggles, so a second call would undo the first. SetValue sends no event of its own,
        // which is why one follows by hand with the new state in it.
        box->SetValue(!box->GetValue());
        wxCommandEvent changed(wxEVT_CHECKBOX, box->GetId());
        changed.SetEventObject(box);
        changed.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(changed);
    }
};

TEST_F(PreferencesWindowsTest, ConfirmDeleteAnswersYesOrNoAndReportsTheDoNotShowBox)
{
    struct Case {
        const char* button;
        bool tick;
        int result;
        bool dontShow;
    };
    // Both buttons with and without the tick: the box must be reported the same way for a "no" as
    // for a "yes".
    for (const Case& c : {Case{"ID_BUTTON_YES", false, 1, false}, Case{"ID_BUTTON_YES", true, 1, true},
                          Case{"ID_BUTTON_NO", false, 0, false}, Case{"ID_BUTTON_NO", true, 0, true}}) {
        SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
        ConfirmDeleteDialog dialog;
        ASSERT_TRUE(dialog.Load(nullptr));
        ASSERT_TRUE(dialog.Init(L"Are you sure you want to delete cue(s)?"));
        EXPECT_FALSE(dialog.GetDontShowAgain());
        // Capturing by reference works because the modal loop has ended before dialog and c go out
        // of scope.
        const int result = RunModal(dialog, [&] {
            if (c.tick) {
                Tick(dialog, "ID_CHECKBOX_DONT_SHOW");
            }
            Click(dialog, c.button);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.GetDontShowAgain(), c.dontShow);
        EXPECT_EQ(XRCCTRL(dialog, "ID_CONFIRM_DELETE_LABEL", wxStaticText)->GetLabel(),
                  "Are you sure you want to delete cue(s)?");
    }
    // An empty question keeps the layout's text.
    ConfirmDeleteDialog dialog;
    ASSERT_TRUE(dialog.Load(nullptr));
    ASSERT_TRUE(dialog.Init(L""));
    EXPECT_EQ(XRCCTRL(dialog, "ID_CONFIRM_DELETE_LABEL", wxStaticText)->GetLabel(), "Are you sure you want to delete?");
}

TEST_F(PreferencesWindowsTest, ADialogOnAnotherDisplayThanItsParentIsCentredOnTheParent)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Parent", wxPoint(300, 100), wxSize(401, 301)); // deleted with the windows
    auto* dialog = new wxDialog(parent, wxID_ANY, "Dialog", wxPoint(5, 7), wxSize(120, 100));
    // The expected position below is worked out from these sizes, so the test stops here if the
    // window manager changed them.
    ASSERT_EQ(parent->GetPosition(), wxPoint(300, 100));
    ASSERT_EQ(parent->GetSize(), wxSize(401, 301));
    ASSERT_EQ(dialog->GetSize(), wxSize(120, 100));
    // Two displays: the parent on the first, the dialog on the second.
    const DisplayOfWindow twoDisplays = [parent](const wxWindow* window) { return window == parent ? 0 : 1; };
    const DisplayOfWindow oneDisplay = [](const wxWindow*) { return 0; };

    CentreOnParentDisplay(parent, dialog, oneDisplay);
    // On the same display the dialog stays where it is, and so it does below without a parent.
    EXPECT_EQ(dialog->GetPosition(), wxPoint(5, 7));
    CentreOnParentDisplay(nullptr, dialog, twoDisplays);
    EXPECT_EQ(dialog->GetPosition(), wxPoint(5, 7));
    CentreOnParentDisplay(parent, dialog, twoDisplays);
    // Across: 300 + (401 - 120) / 2 = 300 + 140 = 440. Down: 100 + (301 - 100) / 2 = 200. The odd
    // widths show that halves are rounded down.
    EXPECT_EQ(dialog->GetPosition(), wxPoint(440, 200));
    EXPECT_EQ(dialog->GetSize(), wxSize(120, 100));
}

TEST_F(PreferencesWindowsTest, TheAutoPatchDialogReturnsItsChoicesOnlyWhenConfirmed)
{
    struct Case {
        const char* button;
        bool tickBoth;
        int result;
        int universe;
        bool preserve;
    };
    for (const Case& c : {Case{"ID_BUTTON_CANCEL", true, AutoPatchLayersDialog::kCancel, 3, false},
                          Case{"ID_BUTTON_AUTO_PATCH", false, AutoPatchLayersDialog::kPatch, 7, false},
                          Case{"ID_BUTTON_AUTO_PATCH", true, AutoPatchLayersDialog::kPatch, 7, true}}) {
        SCOPED_TRACE(std::string(c.button) + (c.tickBoth ? " ticked" : ""));
        AutoPatchLayersDialog dialog;
        ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(&dialog, nullptr, "ID_AUTOPATCH_LAYERS_DIALOG"));
        // Universe 3 and channel 1 are the starting values, and 7 is the highest universe that can
        // be entered.
        ASSERT_TRUE(dialog.Init(3, 1, 2, 7));
        auto* universe = XRCCTRL(dialog, "ID_START_UNIVERSE", wxSpinCtrl);
        auto* channel = XRCCTRL(dialog, "ID_START_CHANNEL", wxSpinCtrl);
        EXPECT_EQ(universe->GetValue(), 3);
        EXPECT_EQ(channel->GetValue(), 1);
        const int result = RunModal(dialog, [&] {
            // A universe beyond the range cannot be entered.
            universe->SetValue(40);
            channel->SetValue(120);
            if (c.tickBoth) {
                Tick(dialog, "ID_PRESERVE_MASTER");
                Tick(dialog, "ID_ID_PRESERVE_UNIVERSES");
            }
            Click(dialog, c.button);
        });
        EXPECT_EQ(result, c.result);
        // The control limits 40 to 7 in each round, even when the dialog is cancelled; the getters
        // below must still give the starting universe 3 and channel 1 in that case.
        EXPECT_EQ(universe->GetValue(), 7);
        EXPECT_EQ(dialog.GetStartUniverse(), c.universe);
        EXPECT_EQ(dialog.GetStartChannel(), c.result == AutoPatchLayersDialog::kPatch ? 120 : 1);
        // The cancelled round ticks both boxes too, yet expects false, so ticks count only after
        // the patch button.
        EXPECT_EQ(dialog.GetPreserveMaster(), c.preserve);
        EXPECT_EQ(dialog.GetPreserveUniverses(), c.preserve);
    }
}

} // namespace
