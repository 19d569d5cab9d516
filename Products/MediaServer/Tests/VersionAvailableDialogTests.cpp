#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include "SystemAdapters/Linux/LinuxSystem.h"
#include "OpenerStandIn.h"
#include "UI/VersionAvailableDialog.h"
#include "WidgetInput.h"
#include "WidgetTestFixture.h"
#include "WindowScreenshot.h"

namespace {

namespace fs = std::filesystem;

// The notice as the start-up builds it, shown on the test's display; its
// link is clicked for real, and "xdg-open" is a stand-in on PATH that
// records the arguments it was given.
class VersionAvailableDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        System::Install(std::make_shared<LinuxSystem>());
        // Made here and not as a plain member, so a skipped test leaves it empty.
        opener_.emplace(dir_.path());
    }

    void TearDown() override
    {
        // The windows go first, while the system object they were shown with is still installed.
        // This also runs after a skip, when resetting the empty opener does nothing.
        DestroyWindows();
        System::Release();
        opener_.reset();
        WidgetTest::TearDown();
    }

    static LatestVersionInfo Release(int major, int minor, int sub, const wchar_t* extra, const wchar_t* url,
                                     const wchar_t* notes)
    {
        LatestVersionInfo latest;
        latest.major = major;
        latest.minor = minor;
        latest.sub = sub;
        latest.extraParam = extra;
        latest.url = url;
        latest.description = notes;
        return latest;
    }

    // Built, shown (not modally) and drawn.
    VersionAvailableDialog& Show(const LatestVersionInfo& latest)
    {
        auto* dialog = new VersionAvailableDialog(); // a top-level window: destroyed by the fixture
        dialog->BuildContents(latest);
        dialog->Show();
        dialog->Raise();
        Settle();
        return *dialog;
    }

    static wxStaticText* Message(wxWindow& dialog)
    {
        // Gives null both when no child has this name and when the child is of another type.
        return dynamic_cast<wxStaticText*>(dialog.FindWindow("staticText"));
    }

    std::optional<OpenerStandIn> opener_;
    WidgetInput input_;
};

TEST_F(VersionAvailableDialogTest, TheHeadlineNamesTheVersionInTwoOrThreePartsWithItsSuffix)
{
    struct Case {
        int major, minor, sub;
        const wchar_t* extra;
        const wchar_t* version;
    };
    // A third part of 0 is left out, so 5.2.0 reads 5.2, and an empty suffix leaves no space
    // behind.
    const Case cases[] = {
        {7, 1, 0, L"rc", L"7.1 rc"},
        {6, 0, 4, L"", L"6.0.4"},
        {5, 2, 0, L"", L"5.2"},
        {5, 2, 3, L"beta 2", L"5.2.3 beta 2"},
    };
    for (const Case& c : cases) {
        const LatestVersionInfo latest = Release(c.major, c.minor, c.sub, c.extra, L"", L"");
        EXPECT_EQ(VersionAvailableDialog::MakeVersionText(latest), c.version);
        EXPECT_EQ(VersionAvailableDialog::MakeHeadline(latest), std::wstring(L"Pravion ") + c.version + L" is now available");
    }
    // Longer than its buffer: cut, never past it.
    const std::wstring suffix(400, L'x');
    const LatestVersionInfo longOne = Release(1, 2, 3, suffix.c_str(), L"", L"");
    // Uncut, the headline would have 8 + 6 + 400 + 17 = 431 characters.
    EXPECT_EQ(VersionAvailableDialog::MakeHeadline(longOne).size(), 254u);
}

TEST_F(VersionAvailableDialogTest, ASecureLinkOpensThroughTheSystemsOpenerAndTheNotesShowAsWritten)
{
    // Labels treat an ampersand as the mark of a shortcut key. The notes therefore hold single and
    // double ones, which must all come back from GetLabelText, next to quotes, a line break and
    // tags.
    const std::wstring notes = L"Faster thumbnails & a new \"Cue\" page.\nFixes &&, <b>no markup</b>.";
    VersionAvailableDialog& dialog =
        Show(Release(7, 1, 0, L"rc", L"https://downloads.example.net/pravion?v=7.1&os=linux", notes.c_str()));
    EXPECT_EQ(dialog.GetTitle(), "New Version Available");
    wxStaticText* message = Message(dialog);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetLabelText().ToStdWstring(), L"Pravion 7.1 rc is now available\n\n" + notes + L"\n");
    const wxSize text = message->GetBestSize();
    // The window grows with its text, so longer notes give a larger notice.
    EXPECT_EQ(dialog.GetSize(), wxSize(text.GetWidth() + 50, text.GetHeight() + 100));
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(dialog.FindWindow("hyperlink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel(), "Download latest version");
    // The picture is saved only when the variable names a folder; otherwise this step is passed
    // over.
    if (const char* folder = std::getenv("ZEL_DOCS_SCREENSHOTS")) {
        EXPECT_TRUE(ScreenshotOfWindow(&dialog).SaveFile((fs::path(folder) / "new-version-notice.png").string(),
                                                          wxBITMAP_TYPE_PNG));
    }

    input_.MoveTo(*link, wxPoint(link->GetClientSize().x / 2, link->GetClientSize().y / 2));
    input_.Simulator().MouseClick();
    // The opener is a separate program, so its record appears some time after the click.
    ASSERT_TRUE(PumpUntil([&] { return opener_->Opened(); }));
    // Each recorded argument ends with a zero byte. The address arrives as one argument, with its
    // question mark and ampersand intact.
    EXPECT_EQ(opener_->Take(),
              std::string("xdg-open") + '\0' + "https://downloads.example.net/pravion?v=7.1&os=linux" + '\0');

    // OK ends the notice.
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(dialog.GetDefaultItem(), ok);
}

TEST_F(VersionAvailableDialogTest, AnAddressThatIsNoSecureWebAddressShowsTheNotesWithoutALink)
{
    // The last address has the right scheme but no host, and is refused like the others.
    for (const wchar_t* url : {L"file:///etc/passwd", L"javascript:alert(1)", L"http://downloads.example.net/",
                               L"", L"https://"}) {
        VersionAvailableDialog& dialog = Show(Release(6, 0, 4, L"", url, L"notes"));
        EXPECT_EQ(dialog.FindWindow("hyperlink"), nullptr) << url;
        ASSERT_NE(Message(dialog), nullptr);
        EXPECT_EQ(Message(dialog)->GetLabelText(), "Pravion 6.0.4 is now available\n\nnotes\n");
        // A top-level window is deleted later, from the event loop, so Settle lets it go before
        // the next notice is shown.
        dialog.Destroy();
        Settle();
    }
    EXPECT_FALSE(opener_->Opened());
}

} // namespace
