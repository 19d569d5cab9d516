#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "FakeApplication.h"
#include "Services/Keyboard/KeyboardListener.h"
#include "Services/Keyboard/KeyboardService.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "ToolkitSession.h"

namespace {

using FocusKind = AbstractBootApp::FocusKind;

class RoutingApp final : public AbstractBootApp {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

class RecordingListener final : public KeyboardListener {
public:
    void OnKeyPressed(const wxKeyEvent& event) override { pressed.push_back(event.GetKeyCode()); }
    void OnKeyReleased(const wxKeyEvent& event) override { released.push_back(event.GetKeyCode()); }

    std::vector<int> pressed;
    std::vector<int> released;
};

// A custom-drawn widget of the program: a panel underneath.
class CustomWidget final : public wxPanel {
public:
    explicit CustomWidget(wxWindow* parent)
        : wxPanel(parent)
    {
    }
};

enum Modifier { kNone = 0, kShift = 1, kControl = 2, kMeta = 4 };

class KeyboardRoutingTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!session_.IsRunning()) {
            GTEST_SKIP() << "no X display";
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "keys"); // the toolkit owns its windows
        frame_->Show();
    }

    void TearDown() override
    {
        if (frame_ != nullptr) {
            frame_->Destroy();
        }
        if (listening_) {
            KeyboardService::Instance()->RemoveListener(&listener_);
        }
    }

    void Listen()
    {
        KeyboardService::Instance()->AddListener(&listener_);
        listening_ = true;
    }

    // Sends a key event to the window as the toolkit does when the window has
    // the focus; true when some handler took it (it did not go on).
    bool Send(wxWindow* target, wxEventType type, int key, int modifiers = kNone)
    {
        target->SetFocus();
        EXPECT_EQ(wxWindow::FindFocus(), target) << "focus did not move to the window";
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.m_shiftDown = (modifiers & kShift) != 0;
        event.m_controlDown = (modifiers & kControl) != 0;
        event.m_metaDown = (modifiers & kMeta) != 0;
        event.SetEventObject(target);
        event.SetId(target->GetId());
        return target->GetEventHandler()->ProcessEvent(event);
    }

    ToolkitSession<RoutingApp> session_;
    wxFrame* frame_ = nullptr;
    RecordingListener listener_;
    bool listening_ = false;
};

TEST_F(KeyboardRoutingTest, FocusKindFollowsTheWindowClass)
{
    struct Case {
        const char* name;
        std::function<wxWindow*(wxWindow*)> make;
        FocusKind expected;
    };
    const wxString choices[] = {"one", "two"};
    const std::vector<Case> cases = {
        {"text field", [](wxWindow* p) { return new wxTextCtrl(p, wxID_ANY); }, FocusKind::TextEntry},
        {"spin field", [](wxWindow* p) { return new wxSpinCtrl(p, wxID_ANY); }, FocusKind::TextEntry},
        {"editable combo box", [&](wxWindow* p) { return new wxComboBox(p, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, choices); }, FocusKind::TextEntry},
        {"read-only combo box", [&](wxWindow* p) { return new wxComboBox(p, wxID_ANY, "one", wxDefaultPosition, wxDefaultSize, 2, choices, wxCB_READONLY); }, FocusKind::Consumed},
        {"editable bitmap combo box", [&](wxWindow* p) { return new wxBitmapComboBox(p, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, choices); }, FocusKind::TextEntry},
        {"read-only bitmap combo box", [&](wxWindow* p) { return new wxBitmapComboBox(p, wxID_ANY, "one", wxDefaultPosition, wxDefaultSize, 2, choices, wxCB_READONLY); }, FocusKind::Consumed},
        {"choice", [&](wxWindow* p) { return new wxChoice(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, choices); }, FocusKind::Consumed},
        {"check box", [](wxWindow* p) { return new wxCheckBox(p, wxID_ANY, "check"); }, FocusKind::Consumed},
        {"panel", [](wxWindow* p) { return new wxPanel(p); }, FocusKind::Consumed},
        {"custom widget", [](wxWindow* p) { return new CustomWidget(p); }, FocusKind::Consumed},
        {"hyperlink", [](wxWindow* p) { return new wxHyperlinkCtrl(p, wxID_ANY, "link", "https://localhost/"); }, FocusKind::Consumed},
        {"splitter", [](wxWindow* p) { return new wxSplitterWindow(p); }, FocusKind::Consumed},
        {"notebook", [](wxWindow* p) { return new wxAuiNotebook(p); }, FocusKind::Consumed},
        {"button", [](wxWindow* p) { return new wxButton(p, wxID_ANY, "button"); }, FocusKind::Free},
        {"list box", [&](wxWindow* p) { return new wxListBox(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, choices); }, FocusKind::Free},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AbstractBootApp::GetFocusKind(c.make(frame_)), c.expected);
    }
    EXPECT_EQ(AbstractBootApp::GetFocusKind(nullptr), FocusKind::Free);
}

TEST_F(KeyboardRoutingTest, HeldKeyReachesTheServiceOncePerPress)
{
    Listen();
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");

    EXPECT_TRUE(Send(button, wxEVT_KEY_DOWN, 'A'));
    // Auto-repeats skip the service and go on to the other handlers.
    EXPECT_FALSE(Send(button, wxEVT_KEY_DOWN, 'A'));
    EXPECT_FALSE(Send(button, wxEVT_KEY_DOWN, 'A'));
    EXPECT_EQ(listener_.pressed, std::vector<int>({'A'}));
    EXPECT_EQ(session_.app().GetPressedKeys(), std::vector<int64_t>({'A'}));

    EXPECT_TRUE(Send(button, wxEVT_KEY_UP, 'A'));
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
    EXPECT_TRUE(Send(button, wxEVT_KEY_DOWN, 'A'));
    EXPECT_EQ(listener_.pressed, std::vector<int>({'A', 'A'}));
    EXPECT_EQ(listener_.released, std::vector<int>({'A'}));
}

TEST_F(KeyboardRoutingTest, PressedKeysKeepTheirOrderAndReleaseOutOfOrder)
{
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'A');
    Send(button, wxEVT_KEY_DOWN, 'B');
    Send(button, wxEVT_KEY_DOWN, 'C');
    Send(button, wxEVT_KEY_UP, 'B');
    Send(button, wxEVT_KEY_UP, 'Z'); // never went down
    EXPECT_EQ(session_.app().GetPressedKeys(), std::vector<int64_t>({'A', 'C'}));
    Send(button, wxEVT_KEY_UP, 'A');
    Send(button, wxEVT_KEY_UP, 'C');
}

TEST_F(KeyboardRoutingTest, ModifiedKeysNeverReachTheService)
{
    Listen();
    wxPanel* panel = new wxPanel(frame_);
    wxChoice* choice = new wxChoice(frame_, wxID_ANY);
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    struct Case {
        const char* name;
        wxWindow* focus;
        int modifiers;
        bool goesOn;
    };
    const Case cases[] = {
        {"shift on a panel", panel, kShift, false},
        {"control on a panel", panel, kControl, false},
        {"shift on a choice", choice, kShift, false},
        {"control on a choice", choice, kControl, false},
        {"shift on a button", button, kShift, true},
        {"control on a button", button, kControl, true},
    };
    int key = 'A';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.focus, wxEVT_KEY_DOWN, key, c.modifiers), !c.goesOn);
        EXPECT_EQ(Send(c.focus, wxEVT_KEY_UP, key, c.modifiers), !c.goesOn);
        ++key;
    }
    EXPECT_TRUE(listener_.pressed.empty());
    EXPECT_TRUE(listener_.released.empty());
}

TEST_F(KeyboardRoutingTest, ReleaseWithMetaNeverReachesTheService)
{
    Listen();
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'M');
    Send(button, wxEVT_KEY_UP, 'M', kMeta);
    EXPECT_EQ(listener_.pressed, std::vector<int>({'M'}));
    EXPECT_TRUE(listener_.released.empty());
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
}

TEST_F(KeyboardRoutingTest, TextFieldsNeverReachTheServiceAndKeepTheirKeys)
{
    Listen();
    const wxString choices[] = {"one", "two"};
    wxWindow* fields[] = {
        new wxTextCtrl(frame_, wxID_ANY),
        new wxSpinCtrl(frame_, wxID_ANY),
        new wxComboBox(frame_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, choices),
    };
    for (wxWindow* field : fields) {
        SCOPED_TRACE(field->GetClassInfo()->GetClassName());
        EXPECT_FALSE(Send(field, wxEVT_KEY_DOWN, 'T'));
        EXPECT_FALSE(Send(field, wxEVT_CHAR, 'T'));
        EXPECT_FALSE(Send(field, wxEVT_KEY_UP, 'T'));
    }
    EXPECT_TRUE(listener_.pressed.empty());
    EXPECT_TRUE(listener_.released.empty());
}

TEST_F(KeyboardRoutingTest, ReadOnlyComboBoxHandsKeysToTheService)
{
    Listen();
    const wxString choices[] = {"one", "two"};
    wxComboBox* combo =
        new wxComboBox(frame_, wxID_ANY, "one", wxDefaultPosition, wxDefaultSize, 2, choices, wxCB_READONLY);
    EXPECT_TRUE(Send(combo, wxEVT_KEY_DOWN, 'R'));
    EXPECT_TRUE(Send(combo, wxEVT_KEY_UP, 'R'));
    EXPECT_TRUE(Send(combo, wxEVT_CHAR, 'R')); // consumed: not passed on
    EXPECT_EQ(listener_.pressed, std::vector<int>({'R'}));
    EXPECT_EQ(listener_.released, std::vector<int>({'R'}));
}

TEST_F(KeyboardRoutingTest, KeysGoOnWhenTheServiceHasNoListener)
{
    // The service's answer replaces the consumed mark of a panel.
    wxPanel* panel = new wxPanel(frame_);
    EXPECT_FALSE(Send(panel, wxEVT_KEY_DOWN, 'N'));
    EXPECT_FALSE(Send(panel, wxEVT_KEY_UP, 'N'));
    // A repeat is not handed to the service, so the panel's mark stands.
    Send(panel, wxEVT_KEY_DOWN, 'N');
    EXPECT_TRUE(Send(panel, wxEVT_KEY_DOWN, 'N'));
    Send(panel, wxEVT_KEY_UP, 'N');
}

TEST_F(KeyboardRoutingTest, SessionEndAndQuitAskTheApplicationToCloseItsFrame)
{
    std::vector<std::string> journal;
    ApplicationBase::Install(std::make_shared<FakeApplication>(journal));
    wxCloseEvent endSession(wxEVT_END_SESSION);
    session_.app().ProcessEvent(endSession);
    wxCloseEvent queryEndSession(wxEVT_QUERY_END_SESSION);
    session_.app().ProcessEvent(queryEndSession);
    session_.app().RequestQuit();
    EXPECT_EQ(journal, std::vector<std::string>({"CloseMainFrame", "CloseMainFrame", "CloseMainFrame"}));

    // Without an application the notices change nothing.
    ApplicationBase::Release();
    wxCloseEvent late(wxEVT_END_SESSION);
    session_.app().ProcessEvent(late);
    EXPECT_EQ(journal.size(), 3u);
}

// A plain event that does not travel to parents.
class VisitEvent final : public wxEvent {
public:
    explicit VisitEvent(wxEventType type)
        : wxEvent(wxID_ANY, type)
    {
    }
    wxEvent* Clone() const override { return new VisitEvent(*this); }
};
wxDEFINE_EVENT(kVisitEvent, VisitEvent);

TEST_F(KeyboardRoutingTest, EventsVisitEveryWindowDepthFirst)
{
    std::vector<std::string> journal;
    FakeApplication application(journal);

    wxPanel* a = new wxPanel(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "a");
    wxWindow* b = new wxWindow(a, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "b");
    wxWindow* c = new wxWindow(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "c");
    wxWindow* root = new wxWindow(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "root");
    a->Reparent(root);
    c->Reparent(root);

    std::vector<std::string> visits;
    bool bTakesIt = false;
    for (wxWindow* window : std::vector<wxWindow*>{root, a, b, c}) {
        window->Bind(kVisitEvent, [&, window](VisitEvent& event) {
            visits.push_back((event.GetEventObject() == window ? "" : "wrong object for ") +
                             window->GetName().ToStdString());
            event.Skip(!(window == b && bTakesIt));
        });
    }

    VisitEvent event(kVisitEvent);
    EXPECT_FALSE(application.ProcessEventRecursively(root, event));
    EXPECT_EQ(visits, std::vector<std::string>({"root", "a", "b", "c"}));

    visits.clear();
    bTakesIt = true;
    VisitEvent taken(kVisitEvent);
    EXPECT_TRUE(application.ProcessEventRecursively(root, taken));
    EXPECT_EQ(visits, std::vector<std::string>({"root", "a", "b", "c"}));
}

} // namespace
