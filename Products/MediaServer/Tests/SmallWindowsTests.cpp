/*
 * Exercises the value entry dialog, the splash screen and the about box with the window resources
 * the program itself uses. The base fixture loads the resource file before a test and unloads it
 * once the windows are gone, and the derived fixtures fill their dialogs from it. A modal dialog
 * blocks its caller, so the steps that type and click are queued beforehand and run inside its
 * loop. The about box tests read the finished rows back out of the dialog's sizer as plain strings
 * and compare those.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

extern "C" {
#include <libavcodec/avcodec.h>
}
#include "About/ZelComponents.h"
#include "UI/EditInputValue.h"
#include "System/BitmapResourceService.h"
#include "UI/XevSplashScreen.h"
#include "UI/Xev_AboutDialog.h"
#include "WidgetTestFixture.h"

namespace {

// The program's own window resources on the test's X server.
class SmallWindowsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(wxXmlResource::Get()->Load(wxString(ProgramResources())));
    }
    // Works backwards through the set-up: the splash and the other windows go first, then the
    // resource they were made from, then the base fixture. After a skip nothing was loaded, so
    // only the base part runs.
    void TearDown() override
    {
        if (!IsSkipped()) {
            XevSplashScreen::Instance()->Close();
            DestroyWindows();
            wxXmlResource::Get()->Unload(wxString(ProgramResources()));
        }
        WidgetTest::TearDown();
    }

    static std::string ProgramResources() { return std::string(ZEL_PRAVION_RESOURCES_DIR) + "/resources.xrc"; }

    // Runs the dialog modally; the step runs inside its modal loop.
    static int RunModal(wxDialog& dialog, const std::function<void()>& step)
    {
        // The call is queued and not made here, because ShowModal returns only when the dialog
        // ends. The step therefore has to end the dialog itself, or the test waits for good.
        wxTheApp->CallAfter(step);
        return dialog.ShowModal();
    }

};

class EditInputValueTest : public SmallWindowsTest {
protected:
    void Load(EditInputValue& dialog)
    {
        // Fills the object the caller already made instead of creating a new one, so the dialog
        // can live on the test's stack. A failed assertion only leaves this helper, not the
        // calling test.
        ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(&dialog, nullptr, "ID_EDITINPUTVALUE"));
    }
    static wxTextCtrl* Text(EditInputValue& dialog) { return XRCCTRL(dialog, "ID_VALTEXTCTRL", wxTextCtrl); }
    static wxStaticText* Name(EditInputValue& dialog) { return XRCCTRL(dialog, "ID_CONTROLNAME", wxStaticText); }
};

TEST_F(EditInputValueTest, TheTypedValueIsClampedAndTextThatDoesNotParseKeepsTheValue)
{
    enum class Way { kEnter, kOk, kCancel };
    struct Case {
        const char* typed;
        Way way;
        int result;
        double value;
    };
    // Every case starts from 0.4. 1.7 and -3 end at the limits 1 and 0, text that is no number
    // confirms the old 0.4, and Cancel drops the 0.9 that was typed.
    for (const Case& c : {Case{"1.7", Way::kEnter, 5100, 1.0}, Case{"-3", Way::kOk, 5100, 0.0},
                          Case{"abc", Way::kOk, 5100, 0.4}, Case{"0.25", Way::kEnter, 5100, 0.25},
                          Case{"0.9", Way::kCancel, 5101, 0.4}}) {
        EditInputValue dialog;
        Load(dialog);
        ASSERT_TRUE(dialog.Init("Speed", 0.4));
        const int result = RunModal(dialog, [&] {
            wxTextCtrl* text = Text(dialog);
            // ChangeValue sends no text event, unlike SetValue, so the dialog has to read the
            // field when it is confirmed.
            text->ChangeValue(c.typed);
            if (c.way == Way::kEnter) {
                wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
                enter.SetEventObject(text);
                text->HandleWindowEvent(enter);
            } else {
                // 5100 and 5101 serve both as the ids of the two buttons and as the results the
                // modal loop returns.
                wxWindow* button = dialog.FindWindow(c.way == Way::kOk ? 5100 : 5101);
                ASSERT_NE(button, nullptr);
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->HandleWindowEvent(click);
            }
        });
        EXPECT_EQ(result, c.result) << c.typed;
        EXPECT_DOUBLE_EQ(dialog.GetValue(), c.value) << c.typed;
    }
}

TEST_F(EditInputValueTest, TheNameTitlesTheDialogAndTheValueShowsWithTwoDecimals)
{
    EditInputValue named;
    Load(named);
    named.Init("Speed", 0.333333);
    EXPECT_EQ(Text(named)->GetValue(), "0.33");
    EXPECT_EQ(named.GetTitle(), "Speed Value");
    EXPECT_EQ(Name(named)->GetLabel(), "Speed");
    KeepScreenshot(&named, "value-entry-popup.png");

    EditInputValue unnamed;
    Load(unnamed);
    unnamed.Init("", 0.5);
    EXPECT_EQ(unnamed.GetTitle(), "Edit Value");
    EXPECT_EQ(Name(unnamed)->GetLabel(), "Value");
}

TEST_F(SmallWindowsTest, TheSplashClosesOnceAndKeepsTheFirst1023CharactersOfAMessage)
{
    XevSplashScreen* splash = XevSplashScreen::Instance();
    ASSERT_TRUE(splash->Open(Path(L"res:bitmaps/splash/zel_image.png")));
    ZelSplashScreenWidget* widget = splash->GetWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->IsShown());

    // The letters repeat every 26, so a cut at the wrong place or a shifted start shows up as a
    // difference. The last character kept has index 1022, and 1022 % 26 = 8 makes it an i.
    std::wstring text(1100, L'x');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<wchar_t>(L'a' + i % 26);
    }
    widget->SetMessage(L"%ls", text.c_str());
    EXPECT_EQ(widget->GetMessage(), text.substr(0, 1023));
    // Outside text is an argument, never the format.
    widget->SetMessage(L"Loading: %ls", L"100% of %s.mov");
    EXPECT_EQ(widget->GetMessage(), L"Loading: 100% of %s.mov");
    // Each picture's progress line reads: far from the picture behind it.
    for (const wchar_t* picture : {L"res:bitmaps/splash/zel_image.png", L"res:bitmaps/splash/pravion_st_scr-brz.png",
                                   L"res:bitmaps/splash/pravion_st_scr-ultor.png"}) {
        widget->SetBitmap(Path(picture));
        const std::shared_ptr<wxBitmap> bitmap = BitmapResourceService::Instance()->GetBitmap(Path(picture));
        ASSERT_TRUE(bitmap && bitmap->IsOk()) << picture;
        const wxImage shown = bitmap->ConvertToImage();
        const wxColour text = widget->TextColour();
        // Weighs the channels by how bright they look and scales the sum to 0 to 1, so black gives
        // 0 and white gives 1. The 0.4 below is thus two fifths of the whole span, in either
        // direction.
        const auto luminance = [](int r, int g, int b) { return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0; };
        const double behind = luminance(shown.GetRed(100, 270), shown.GetGreen(100, 270), shown.GetBlue(100, 270));
        EXPECT_GE(std::abs(luminance(text.Red(), text.Green(), text.Blue()) - behind), 0.4) << picture;
    }

    splash->Close();
    EXPECT_EQ(splash->GetWidget(), nullptr);
    // Closing again without a widget must do nothing. Handling the waiting events afterwards shows
    // that no delayed work brings the widget back.
    splash->Close();
    Settle();
    EXPECT_EQ(splash->GetWidget(), nullptr);
}

class AboutDialogTest : public SmallWindowsTest {
protected:
    void SetUp() override
    {
        SmallWindowsTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        dialog_ = new Xev_AboutDialog(); // a toolkit window: destroyed with the test's windows
        ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(dialog_, nullptr, "ID_ABOUT_DIALOG"));
        // Init needs the controls, which exist only after the resource has filled the dialog.
        dialog_->Init();
    }

    // The rows added from index on: each the windows of one row.
    std::vector<std::vector<wxWindow*>> RowsFrom(size_t index) const
    {
        std::vector<std::vector<wxWindow*>> rows;
        const wxSizerItemList& items = dialog_->GetTextSizer()->GetChildren();
        size_t i = 0;
        for (const wxSizerItem* item : items) {
            if (i++ < index) {
                continue;
            }
            std::vector<wxWindow*>& row = rows.emplace_back();
            for (const wxSizerItem* child : item->GetSizer()->GetChildren()) {
                row.push_back(child->GetWindow());
            }
        }
        return rows;
    }

    // Turns a window into a string that also carries its kind, so a link and a label with the same
    // text compare as different.
    static wxString LabelOf(wxWindow* window)
    {
        if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(window)) {
            return "link:" + link->GetLabel() + "->" + link->GetURL();
        }
        if (auto* label = dynamic_cast<wxStaticText*>(window)) {
            return "label:" + label->GetLabelText();
        }
        return "other";
    }

    Xev_AboutDialog* dialog_ = nullptr;
};

TEST_F(AboutDialogTest, MarkupMakesRowsOfLabelsAndLinks)
{
    struct Case {
        const char* markup;
        std::vector<std::vector<wxString>> rows;
    };
    // A link without an address uses its text as the address. A break closes the current row,
    // putting an empty label in it when nothing stands before the break, so two breaks give two
    // such rows and a last row with no windows. A line feed ends a label but stays in the row.
    for (const Case& c : {Case{"x<a>y</a>z", {{"label:x", "link:y->y", "label:z"}}},
                          Case{"<br/><br/>", {{"label:"}, {"label:"}, {}}},
                          Case{"<b>bold</b>\nplain<br/>next", {{"label:bold", "label:plain", "label:"}, {"label:next"}}}}) {
        // Init has already added rows, so only those behind this count belong to the case.
        const size_t before = dialog_->GetTextSizer()->GetItemCount();
        dialog_->AddText(c.markup);
        std::vector<std::vector<wxString>> rows;
        for (const auto& row : RowsFrom(before)) {
            std::vector<wxString>& labels = rows.emplace_back();
            for (wxWindow* window : row) {
                labels.push_back(LabelOf(window));
            }
        }
        EXPECT_EQ(rows, c.rows) << c.markup;
    }
}

TEST_F(AboutDialogTest, InitTitlesTheBoxNumbersItsControlsAndWidensTheFit)
{
    const wxString title = XevApplication::GetInstance()->GetVersionTitle(true);
    EXPECT_EQ(dialog_->GetTitle(), "About " + title + "...");
    // The first row: the version title in bold, from id 6000 on.
    const std::vector<wxWindow*> first = RowsFrom(0).front();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front()->GetId(), 6000);
    EXPECT_EQ(LabelOf(first.front()), "label:" + title);
    int expected = 6000;
    for (const auto& row : RowsFrom(0)) {
        for (wxWindow* window : row) {
            // Windows with ids below 6000 take no part in the numbering; the others must follow
            // one another without a gap across the rows.
            if (window->GetId() >= 6000) {
                EXPECT_EQ(window->GetId(), expected++);
            }
        }
    }
    // The counter ends one past the last id, so this asks for at least eleven numbered windows.
    EXPECT_GT(expected, 6010);

    const wxSize shown = dialog_->GetSize();
    // Fit gives the plain size to compare with, 20 pixels narrower than what Init left. The shown
    // size is put back before the picture is taken.
    dialog_->Fit();
    EXPECT_EQ(shown.x, dialog_->GetSize().x + 20);
    EXPECT_EQ(shown.y, dialog_->GetSize().y);
    dialog_->SetSize(shown);
    KeepScreenshot(dialog_, "about-box.png");
}

TEST_F(AboutDialogTest, TheNoticesNameEveryLinkedComponentAndTheDecodingLicenceOfTheLinkedBuild)
{
    const wxString notices = Xev_AboutDialog::NoticesText();
    const std::vector<Zel::Component> components = Zel::LinkedComponents("Pravion");
    ASSERT_FALSE(components.empty());
    for (const Zel::Component& component : components) {
        EXPECT_TRUE(notices.Contains(wxString::FromUTF8(component.name) + ", under the " +
                                     wxString::FromUTF8(component.licence)))
            << component.name;
        // The licence of FFmpeg depends on how the linked library was configured, so the library
        // is asked and no fixed text is expected.
        if (component.name == "FFmpeg") {
            EXPECT_EQ(component.licence, avcodec_license());
        }
    }
    EXPECT_FALSE(notices.Contains("NDI"));
    EXPECT_FALSE(Xev_AboutDialog::CreditsText().Contains("<br>"));
    EXPECT_TRUE(Xev_AboutDialog::CreditsText().Contains("<b>Credits</b>"));
}

} // namespace
