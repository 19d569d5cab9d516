/*
 * Sends toolkit key events to real windows and checks where they end up: with the focused window,
 * the boot application's list of pressed keys, the keyboard service's channels, or its listeners.
 * The application sorts the focused window into a focus kind, filters repeats, modified keys and
 * menu keys, and hands what is left to the service. The service moves a key's channel once enabled
 * and tells listeners the names of released keys, enabled or not. The fixture discards the service
 * around each test, so a test has to enable it, register a listener and ask for its channels
 * itself. The last tests cover key names, closing the application and the recursive visit of
 * windows.
 */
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
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "FakeApplication.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Keyboard/KeyboardService.h"
#include "Services/Keyboard/KeyboardSniffer.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "SystemAdapters/WXW/BootApp.h"
#include "ToolkitSession.h"

namespace {

using FocusKind = AbstractBootApp::FocusKind;

// The routing under test lives in the base class; both hooks are empty, so no start-up work of a
// program mixes into the results.
class RoutingApp final : public AbstractBootApp {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

// Learns keys as a settings page does: told the names of released keys.
class RecordingListener final : public KeyboardSniffer {
public:
    // The name arrives as a view, so the list stores its own copy, which stays valid after the
    // call.
    void OnKey(std::wstring_view name) override { released.emplace_back(name); }

    std::vector<std::wstring> released;
};

// A custom-drawn widget of the program: a panel underneath.
class CustomWidget final : public wxPanel {
public:
    explicit CustomWidget(wxWindow* parent)
        : wxPanel(parent)
    {
    }
};

// One bit for each modifier, so that they can be combined; Send tests each bit by itself.
enum Modifier { kNone = 0, kShift = 1, kControl = 2, kMeta = 4, kAlt = 8 };

// Holds a toolkit session, one frame as parent for the test's windows, and a listener that joins
// only on request. TearDown also runs after a skipped SetUp, so it must cope with a frame that was
// never made.
class KeyboardRoutingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Windows can't be made without a running session, so the test is skipped before the frame
        // is created.
        if (!session_.IsRunning()) {
            GTEST_SKIP() << "no X display";
        }
        frame_ = new wxFrame(nullptr, wxID_ANY, "keys"); // the toolkit owns its windows
        frame_->Show();
        // Each test starts with the service as the program makes it: disabled.
        delete KeyboardService::Existing();
    }

    void TearDown() override
    {
        // The frame is still null when SetUp skipped the test. Destroying it takes along the child
        // windows the tests created with plain new.
        if (frame_ != nullptr) {
            frame_->Destroy();
        }
        // The flag avoids calling Instance() in tests that never listened, which would make a
        // service just to remove nothing from it.
        if (listening_) {
            KeyboardService::Instance()->RemoveListener(&listener_);
        }
        delete KeyboardService::Existing();
    }

    // The value of a key's channel, as a mapping binds it.
    static float KeyValue(const wchar_t* name) { return KeyboardService::Instance()->GetChannel(name)->GetValue(); }

    // Registration is left to the tests because a listener changes the outcome: with one, the
    // service takes a plain key; without one and not enabled, it lets the key go on.
    void Listen()
    {
        KeyboardService::Instance()->AddListener(&listener_);
        listening_ = true;
    }

    // Sends a key event to the window as the toolkit does when the window has
    // the focus; true when some handler took it (it did not go on).
    bool Send(wxWindow* target, wxEventType type, int key, int modifiers = kNone)
    {
        // Routing depends on the focused window, so a result would mean nothing if the focus
        // stayed elsewhere; the check below reports that case.
        target->SetFocus();
        EXPECT_EQ(wxWindow::FindFocus(), target) << "focus did not move to the window";
        wxKeyEvent event(type);
        event.m_keyCode = key;
        // Modifiers are written straight into the event, so the real keyboard's state plays no
        // part.
        event.m_shiftDown = (modifiers & kShift) != 0;
        event.m_controlDown = (modifiers & kControl) != 0;
        event.m_metaDown = (modifiers & kMeta) != 0;
        event.m_altDown = (modifiers & kAlt) != 0;
        event.SetEventObject(target);
        event.SetId(target->GetId());
        // Goes through the toolkit's own chain of handlers, which includes the application object.
        // The answer is false when no handler took the event or those that saw it skipped it.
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
        // A factory rather than a finished window, so that each window is built only when its row
        // is reached.
        std::function<wxWindow*(wxWindow*)> make;
        FocusKind expected;
    };
    const wxString choices[] = {"one", "two"};
    // The style matters as well as the class: the same combo box is a text entry when editable and
    // consumed when read-only, and so is the bitmap one. Custom widgets count like the panel they
    // derive from.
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
    // With no focused window there is nobody to protect from the key, so it counts as free.
    EXPECT_EQ(AbstractBootApp::GetFocusKind(nullptr), FocusKind::Free);
}

TEST_F(KeyboardRoutingTest, HeldKeyReachesTheServiceOncePerPress)
{
    Listen();
    KeyboardService::Instance()->Enable();
    // Asking for the channel before the press binds it, so the press has something to move.
    Channel* a = KeyboardService::Instance()->GetChannel(L"A");
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");

    // True because the service took the first press; a button by itself would let the key go on.
    EXPECT_TRUE(Send(button, wxEVT_KEY_DOWN, 'A'));
    EXPECT_EQ(a->GetValue(), 1.0f);
    // Auto-repeats skip the service and go on to the other handlers.
    EXPECT_FALSE(Send(button, wxEVT_KEY_DOWN, 'A'));
    EXPECT_FALSE(Send(button, wxEVT_KEY_DOWN, 'A'));
    // Three key-down events leave a single entry: the list holds keys that are down, not events.
    EXPECT_EQ(session_.app().GetPressedKeys(), std::vector<int64_t>({'A'}));

    EXPECT_TRUE(Send(button, wxEVT_KEY_UP, 'A'));
    EXPECT_EQ(a->GetValue(), 0.0f);
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
    // The release took the key off the list, so this counts as a first press and reaches the
    // service again.
    EXPECT_TRUE(Send(button, wxEVT_KEY_DOWN, 'A'));
    EXPECT_EQ(a->GetValue(), 1.0f);
    // Listeners hear of releases only: two presses and one release have given one name.
    EXPECT_EQ(listener_.released, std::vector<std::wstring>({L"A"}));
}

TEST_F(KeyboardRoutingTest, PressedKeysKeepTheirOrderAndReleaseOutOfOrder)
{
    // The service is neither enabled nor listened to here; the application keeps its list of
    // pressed keys regardless.
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'A');
    Send(button, wxEVT_KEY_DOWN, 'B');
    Send(button, wxEVT_KEY_DOWN, 'C');
    Send(button, wxEVT_KEY_UP, 'B');
    Send(button, wxEVT_KEY_UP, 'Z'); // never went down
    // Taking B out of the middle leaves A and C in the order they were pressed, and the stray
    // release of Z changes nothing.
    EXPECT_EQ(session_.app().GetPressedKeys(), std::vector<int64_t>({'A', 'C'}));
    Send(button, wxEVT_KEY_UP, 'A');
    Send(button, wxEVT_KEY_UP, 'C');
}

// F10 opens the menu bar, whose menu then takes the key's release: after the
// menu closes, the next press is a first press again, which goes on from a
// focused panel instead of being swallowed as a repeat.
TEST_F(KeyboardRoutingTest, AKeyReleasedIntoAMenuIsAFirstPressAfterTheMenuCloses)
{
    auto* panel = new CustomWidget(frame_);
    EXPECT_FALSE(Send(panel, wxEVT_KEY_DOWN, WXK_F10));
    EXPECT_EQ(session_.app().GetPressedKeys(), std::vector<int64_t>({WXK_F10}));
    wxMenu menu;
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, &menu);
    // The closing notice goes to the frame, and the application is expected to clear its pressed
    // keys on it, because the key's release never came.
    frame_->GetEventHandler()->ProcessEvent(closed);
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
    // Had F10 stayed on the list, this press would count as a repeat, and a repeat on a panel is
    // taken instead of going on.
    EXPECT_FALSE(Send(panel, wxEVT_KEY_DOWN, WXK_F10)) << "the panel swallowed the press";

    // Losing the keyboard to another program does the same.
    wxActivateEvent away(wxEVT_ACTIVATE_APP, false);
    // This notice goes to the application object, not the frame. F10 is down again from the press
    // above, so the list has something to lose.
    wxTheApp->ProcessEvent(away);
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
}

// With keys bound in the show, a panel or a button with the focus keeps
// every plain key from the menu bar but its own key.
TEST_F(KeyboardRoutingTest, TheMenuBarKeyGoesOnPastTheServiceWhateverHasTheFocus)
{
    Listen();
    KeyboardService::Instance()->Enable();
    // Two windows of the consumed kind and one of the free kind, to show that the exception for
    // F10 does not hang on the focus kind.
    wxWindow* focuses[] = {new CustomWidget(frame_), new wxPanel(frame_), new wxButton(frame_, wxID_ANY, "button")};
    for (wxWindow* focus : focuses) {
        SCOPED_TRACE(focus->GetClassInfo()->GetClassName());
        EXPECT_FALSE(Send(focus, wxEVT_KEY_DOWN, WXK_F10));
        // The character event must go on as well as the press and the release; one of them
        // swallowed would be enough to fail the case.
        EXPECT_FALSE(Send(focus, wxEVT_CHAR, WXK_F10));
        EXPECT_FALSE(Send(focus, wxEVT_KEY_UP, WXK_F10));
        // F9 is the counter-check: a plain key without the exception is taken by the service under
        // the same focus.
        EXPECT_TRUE(Send(focus, wxEVT_KEY_DOWN, WXK_F9));
        EXPECT_TRUE(Send(focus, wxEVT_KEY_UP, WXK_F9));
    }
    // One F9 for each of the three windows, and no F10 among them, so the service never passed on
    // the menu bar's key.
    EXPECT_EQ(listener_.released, std::vector<std::wstring>(3, L"F9"));
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
}

// While a menu is open its keys go on to it, past the keyboard controller.
TEST_F(KeyboardRoutingTest, AnOpenMenusKeysGoOnPastTheServiceAndThePanel)
{
    Listen();
    KeyboardService::Instance()->Enable();
    auto* panel = new CustomWidget(frame_);
    wxMenu menu;
    wxMenuEvent opened(wxEVT_MENU_OPEN, 0, &menu);
    // From this notice until the closing one, keys bypass both the service and the panel's
    // consumed mark.
    frame_->GetEventHandler()->ProcessEvent(opened);
    // The element type is spelled out because the toolkit's key constants and the character have
    // different types, from which a bare braced list could not be deduced.
    for (const int key : std::initializer_list<int>{WXK_DOWN, WXK_RIGHT, WXK_RETURN, WXK_ESCAPE, 'A'}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Send(panel, wxEVT_KEY_DOWN, key));
        EXPECT_FALSE(Send(panel, wxEVT_CHAR, key));
        EXPECT_FALSE(Send(panel, wxEVT_KEY_UP, key));
    }
    EXPECT_EQ(KeyValue(L"A"), 0.0f);
    EXPECT_TRUE(listener_.released.empty());
    wxMenuEvent closed(wxEVT_MENU_CLOSE, 0, &menu);
    frame_->GetEventHandler()->ProcessEvent(closed);
    // The panel's arrow key is taken again, which shows that the closing notice ended the bypass.
    EXPECT_TRUE(Send(panel, wxEVT_KEY_DOWN, WXK_DOWN));
    EXPECT_TRUE(Send(panel, wxEVT_KEY_UP, WXK_DOWN));
}

TEST_F(KeyboardRoutingTest, ModifiedKeysNeverReachTheService)
{
    Listen();
    KeyboardService::Instance()->Enable();
    wxPanel* panel = new wxPanel(frame_);
    wxChoice* choice = new wxChoice(frame_, wxID_ANY);
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    struct Case {
        const char* name;
        wxWindow* focus;
        int modifiers;
        // Whether the event passes the focused window. Modified keys skip the service in all six
        // cases, so the focus kind alone decides: panel and choice take them, the button does not.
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
    // Each case uses the next letter, A to F, so that a key or channel left over from one case
    // can't colour the next.
    int key = 'A';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name(1, static_cast<wchar_t>(key));
        EXPECT_EQ(Send(c.focus, wxEVT_KEY_DOWN, key, c.modifiers), !c.goesOn);
        EXPECT_EQ(KeyValue(name.c_str()), 0.0f);
        // The release carries the same modifier as the press and meets the same fate, so listeners
        // hear nothing.
        EXPECT_EQ(Send(c.focus, wxEVT_KEY_UP, key, c.modifiers), !c.goesOn);
        ++key;
    }
    EXPECT_TRUE(listener_.released.empty());
}

TEST_F(KeyboardRoutingTest, ReleaseWithMetaNeverReachesTheService)
{
    Listen();
    KeyboardService::Instance()->Enable();
    KeyValue(L"M"); // bound, as a mapping binds it
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'M');
    EXPECT_EQ(KeyValue(L"M"), 1.0f);
    // The press was plain and reached the service; Meta is held only when the key comes up.
    Send(button, wxEVT_KEY_UP, 'M', kMeta);
    // The channel stays at 1 because the service never learned of the release, although the
    // application has already dropped the key from its list.
    EXPECT_EQ(KeyValue(L"M"), 1.0f);
    EXPECT_TRUE(listener_.released.empty());
    EXPECT_TRUE(session_.app().GetPressedKeys().empty());
}

TEST_F(KeyboardRoutingTest, TextFieldsNeverReachTheServiceAndKeepTheirKeys)
{
    Listen();
    KeyboardService::Instance()->Enable();
    Channel* t = KeyboardService::Instance()->GetChannel(L"T");
    const wxString choices[] = {"one", "two"};
    // Three classes of the text-entry kind. Their keys must go on untouched, or typing would move
    // channels and the field would miss characters.
    wxWindow* fields[] = {
        new wxTextCtrl(frame_, wxID_ANY),
        new wxSpinCtrl(frame_, wxID_ANY),
        new wxComboBox(frame_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 2, choices),
    };
    for (wxWindow* field : fields) {
        SCOPED_TRACE(field->GetClassInfo()->GetClassName());
        EXPECT_FALSE(Send(field, wxEVT_KEY_DOWN, 'T'));
        EXPECT_FALSE(Send(field, wxEVT_CHAR, 'T'));
        // A repeat has to go on too, so that a held key keeps typing; on a panel the same repeat
        // would be swallowed.
        EXPECT_FALSE(Send(field, wxEVT_KEY_DOWN, 'T'));
        EXPECT_EQ(t->GetValue(), 0.0f);
        // The release is withheld from the service as well, so the listener stays silent after a
        // whole press and release.
        EXPECT_FALSE(Send(field, wxEVT_KEY_UP, 'T'));
    }
    EXPECT_TRUE(listener_.released.empty());
}

TEST_F(KeyboardRoutingTest, ReadOnlyComboBoxHandsKeysToTheService)
{
    Listen();
    const wxString choices[] = {"one", "two"};
    wxComboBox* combo =
        new wxComboBox(frame_, wxID_ANY, "one", wxDefaultPosition, wxDefaultSize, 2, choices, wxCB_READONLY);
    // The service is not enabled here; a registered listener is enough for it to take the press
    // and the release.
    EXPECT_TRUE(Send(combo, wxEVT_KEY_DOWN, 'R'));
    EXPECT_TRUE(Send(combo, wxEVT_KEY_UP, 'R'));
    EXPECT_TRUE(Send(combo, wxEVT_CHAR, 'R')); // consumed: not passed on
    EXPECT_EQ(listener_.released, std::vector<std::wstring>({L"R"}));
}

TEST_F(KeyboardRoutingTest, KeysGoOnWhenTheServiceHasNoListener)
{
    // The service's answer replaces the consumed mark of a panel.
    wxPanel* panel = new wxPanel(frame_);
    // The press is handed to the service, which has no listener and is not enabled, so it
    // declines, and that answer wins over the panel's own mark.
    EXPECT_FALSE(Send(panel, wxEVT_KEY_DOWN, 'N'));
    EXPECT_FALSE(Send(panel, wxEVT_KEY_UP, 'N'));
    // A repeat is not handed to the service, so the panel's mark stands.
    Send(panel, wxEVT_KEY_DOWN, 'N');
    // Same key, same window, opposite result from the first press: with no answer from the service
    // to replace it, the panel's consumed mark decides.
    EXPECT_TRUE(Send(panel, wxEVT_KEY_DOWN, 'N'));
    Send(panel, wxEVT_KEY_UP, 'N');
}

TEST_F(KeyboardRoutingTest, KeyCodesNameTheChannelsTheyMove)
{
    Listen();
    KeyboardService::Instance()->Enable();
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    struct Case {
        int code;
        const wchar_t* name; // empty: the key has no name
    };
    // Pairs a key code with the channel it moves, which is also the name listeners are told. Upper
    // and lower case letters share the upper-case channel, and keypad keys carry a # in front.
    // Keys with an empty name move nothing.
    const Case cases[] = {
        {WXK_BACK, L"DEL"},      {WXK_ESCAPE, L"ESC"},        {WXK_SPACE, L"SP"},           {'!', L"!"},
        {'a', L"A"},             {'z', L"Z"},                 {'7', L"7"},                  {'~', L"~"},
        {WXK_DELETE, L"DEL"},    {WXK_START, L"STR"},         {WXK_SHIFT, L"SFT"},          {WXK_CONTROL, L"CTL"},
        {WXK_MENU, L"ALT"},      {WXK_END, L"END"},           {WXK_HOME, L"HOM"},           {WXK_INSERT, L"INS"},
        {WXK_NUMPAD0, L"#0"},    {WXK_NUMPAD9, L"#9"},        {WXK_F1, L"F1"},              {WXK_F24, L"F24"},
        {WXK_SCROLL, L"SCL"},    {WXK_PAGEUP, L"PGU"},        {WXK_PAGEDOWN, L"PGD"},       {WXK_NUMPAD_SPACE, L"#SP"},
        {WXK_NUMPAD_TAB, L"#TAB"}, {WXK_NUMPAD_F1, L"#F1"},   {WXK_NUMPAD_F4, L"#F4"},      {WXK_NUMPAD_HOME, L"#HM"},
        {WXK_NUMPAD_PAGEUP, L"#PU"}, {WXK_NUMPAD_PAGEDOWN, L"#PD"}, {WXK_NUMPAD_END, L"#EN"}, {WXK_NUMPAD_BEGIN, L"#BG"},
        {WXK_NUMPAD_INSERT, L"#IN"}, {WXK_NUMPAD_DELETE, L"#DE"}, {WXK_NUMPAD_EQUAL, L"#="}, {WXK_NUMPAD_MULTIPLY, L"#*"},
        {WXK_NUMPAD_ADD, L"#+"}, {WXK_NUMPAD_SEPARATOR, L"#SE"}, {WXK_NUMPAD_SUBTRACT, L"#-"}, {WXK_NUMPAD_DECIMAL, L"#."},
        {WXK_NUMPAD_DIVIDE, L"#/"}, {WXK_RETURN, L""},        {WXK_TAB, L""},               {WXK_LEFT, L""},
        {WXK_UP, L""},           {WXK_ALT, L""},              {WXK_CAPITAL, L""},           {WXK_NUMLOCK, L""},
        {WXK_NUMPAD_ENTER, L""}, {WXK_NUMPAD_LEFT, L""},
    };
    // The codes of the toolkit that the names were made for.
    static_assert(WXK_START == 300 && WXK_MENU == 309 && WXK_NUMPAD0 == 324 && WXK_F1 == 340 && WXK_NUMPAD_TAB == 369 &&
                  WXK_NUMPAD_DIVIDE == 392);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Backspace is the one row where the two differ: its code is named BSP, yet pressing it
        // moves the DEL channel, the same one the Delete key moves.
        EXPECT_EQ(KeyboardService::KeyCodeToName(c.code), c.code == WXK_BACK ? L"BSP" : c.name);
        // Cleared for each row, so that the list checked below holds this key's release alone.
        listener_.released.clear();
        // The channel is fetched before the press so that it is bound in time; a key without a
        // name gets a null pointer, and only the listener is checked for it.
        Channel* channel = *c.name != L'\0' ? KeyboardService::Instance()->GetChannel(c.name) : nullptr;
        Send(button, wxEVT_KEY_DOWN, c.code);
        if (channel != nullptr) {
            EXPECT_EQ(channel->GetValue(), 1.0f);
        }
        Send(button, wxEVT_KEY_UP, c.code);
        if (channel != nullptr) {
            EXPECT_EQ(channel->GetValue(), 0.0f);
            EXPECT_EQ(listener_.released, std::vector<std::wstring>({c.name}));
        } else {
            // A key without a name is not announced at all, not even as an empty string.
            EXPECT_TRUE(listener_.released.empty());
        }
    }
    // A lower-case name is a key that no key produces.
    Channel* lower = KeyboardService::Instance()->GetChannel(L"a");
    // The code of a small a moves channel A, as in the table, so the channel named with the small
    // letter stays at 0.
    Send(button, wxEVT_KEY_DOWN, 'a');
    EXPECT_EQ(lower->GetValue(), 0.0f);
    Send(button, wxEVT_KEY_UP, 'a');
}

TEST_F(KeyboardRoutingTest, UnderMetaOnlyBackspaceCounts)
{
    Listen();
    KeyboardService* keys = KeyboardService::Instance();
    keys->Enable();
    KeyValue(L"B");
    KeyValue(L"DEL");
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    // The channel was bound above, so the 0 that follows means the press under Meta was filtered,
    // not that the channel was missing.
    Send(button, wxEVT_KEY_DOWN, 'B', kMeta);
    EXPECT_EQ(KeyValue(L"B"), 0.0f);
    // Released without Meta, as is backspace below: the application would keep a release under
    // Meta from the service, and the DEL channel would stay at 1.
    Send(button, wxEVT_KEY_UP, 'B');
    Send(button, wxEVT_KEY_DOWN, WXK_BACK, kMeta);
    EXPECT_EQ(KeyValue(L"DEL"), 1.0f);
    Send(button, wxEVT_KEY_UP, WXK_BACK);
    EXPECT_EQ(KeyValue(L"DEL"), 0.0f);

    // The boot application keeps releases under Meta from the service; the
    // service's own filter says the same for every key but backspace.
    for (const auto& [code, told] : {std::pair{int{'B'}, false}, std::pair{int{WXK_BACK}, true}}) {
        listener_.released.clear();
        wxKeyEvent release(wxEVT_KEY_UP);
        release.m_keyCode = code;
        release.m_metaDown = true;
        bool consumed = false;
        // Calls the service directly, past the application, since a release under Meta sent
        // through a window would never get this far.
        keys->OnKeyUp(release, consumed);
        // The service marks the event consumed in both cases, even for B, which it keeps from the
        // listeners; consumed does not mean told.
        EXPECT_TRUE(consumed);
        EXPECT_EQ(listener_.released, told ? std::vector<std::wstring>({L"DEL"}) : std::vector<std::wstring>());
    }
}

TEST_F(KeyboardRoutingTest, IgnoringModifiedKeysDropsOptionKeysEntirely)
{
    Listen();
    KeyboardService* keys = KeyboardService::Instance();
    keys->Enable();
    // With this set, the service drops keys held with Alt, Shift or Control. The application lets
    // Alt through, so for Alt this filter is the one that decides.
    keys->SetIgnoreModifiedKeys(true);
    KeyValue(L"O");
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'O', kAlt);
    EXPECT_EQ(KeyValue(L"O"), 0.0f);
    Send(button, wxEVT_KEY_UP, 'O', kAlt);
    EXPECT_TRUE(listener_.released.empty());
    // Shift and Command never pass the boot application; the service drops them too.
    for (const int modifiers : {kShift, kControl}) {
        wxKeyEvent release(wxEVT_KEY_UP);
        release.m_keyCode = 'A';
        release.m_shiftDown = modifiers == kShift;
        release.m_controlDown = modifiers == kControl;
        bool consumed = false;
        // Handed to the service directly, because the application would stop these releases before
        // the service's own filter could be seen at work.
        keys->OnKeyUp(release, consumed);
    }
    EXPECT_TRUE(listener_.released.empty());

    // The same key without a modifier still works while the filter is on.
    Send(button, wxEVT_KEY_DOWN, 'O');
    EXPECT_EQ(KeyValue(L"O"), 1.0f);
    Send(button, wxEVT_KEY_UP, 'O');
    EXPECT_EQ(listener_.released, std::vector<std::wstring>({L"O"}));

    // Without the filter an Option key is a key like any other.
    keys->SetIgnoreModifiedKeys(false);
    Send(button, wxEVT_KEY_DOWN, 'O', kAlt);
    EXPECT_EQ(KeyValue(L"O"), 1.0f);
    Send(button, wxEVT_KEY_UP, 'O', kAlt);
}

TEST_F(KeyboardRoutingTest, BeforeEnableKeysReachOnlyTheListeners)
{
    Listen();
    KeyValue(L"E");
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'E');
    // The channel is bound but the service is not enabled, so the press leaves the value at 0; the
    // release is still told to the listener.
    EXPECT_EQ(KeyValue(L"E"), 0.0f);
    Send(button, wxEVT_KEY_UP, 'E');
    EXPECT_EQ(listener_.released, std::vector<std::wstring>({L"E"}));

    KeyboardService::Instance()->Enable();
    // Enabling takes effect with the next press, and the channel bound beforehand is the one that
    // moves.
    Send(button, wxEVT_KEY_DOWN, 'E');
    EXPECT_EQ(KeyValue(L"E"), 1.0f);
    Send(button, wxEVT_KEY_UP, 'E');
}

// A listener that stops listening from inside its call, and one registered twice.
class LeavingListener final : public KeyboardSniffer {
public:
    void OnKey(std::wstring_view name) override
    {
        // Records the name before leaving, so a second call in the same round shows up as a second
        // entry.
        names.emplace_back(name);
        // Removing itself during the notification is the point: the service must not be walking
        // the very list this call changes.
        KeyboardService::Instance()->RemoveListener(this);
    }
    std::vector<std::wstring> names;
};

TEST_F(KeyboardRoutingTest, ListenersAreToldFromACopyAndRemovedWithEveryRegistration)
{
    KeyboardService* keys = KeyboardService::Instance();
    LeavingListener leaving;
    keys->AddListener(&leaving);
    // The same object twice gives two registrations, hence two calls for one release.
    keys->AddListener(&leaving);
    // Registered after the leaving listener, so it would show if the removal during the round made
    // the service skip whoever comes next.
    Listen();
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'L');
    Send(button, wxEVT_KEY_UP, 'L');
    Send(button, wxEVT_KEY_DOWN, 'K');
    Send(button, wxEVT_KEY_UP, 'K');
    // Both registrations were in the copy of the first release; one removal took both.
    EXPECT_EQ(leaving.names, std::vector<std::wstring>({L"L", L"L"}));
    // The other listener hears both releases, so neither the removal nor the double registration
    // disturbed it.
    EXPECT_EQ(listener_.released, std::vector<std::wstring>({L"L", L"K"}));
}

TEST_F(KeyboardRoutingTest, KeyChannelsNotifyInTheEnginesPollAndThroughTheirAddress)
{
    KeyboardService* keys = KeyboardService::Instance();
    keys->Enable();
    Channel* p = ControllerService::Instance()->GetChannel(L"keyboard:0:P");
    // The address and the plain key name lead to the same channel object, so an observer on one
    // sees what the other moves.
    ASSERT_EQ(p, keys->GetChannel(L"P"));
    ZelTest::ChannelValueRecorder recorder;
    p->AddObserver(&recorder);
    wxButton* button = new wxButton(frame_, wxID_ANY, "button");
    Send(button, wxEVT_KEY_DOWN, 'P');
    EXPECT_TRUE(recorder.values.empty()); // keys change values; the poll tells
    // The poll compares and tells: the value went from 0 to 1 since the channel was made, so the
    // observer gets one 1.
    ControllerService::Instance()->Update(1.0);
    EXPECT_EQ(recorder.values, std::vector<float>({1.0f}));
    // Pressed and released within one frame: the frame sees 0.
    Send(button, wxEVT_KEY_UP, 'P');
    // Two releases and a press fall between the polls. The poll sees the final 0 against the 1 it
    // last told, reports 0 once, and the poll after it finds no change.
    Send(button, wxEVT_KEY_DOWN, 'P');
    Send(button, wxEVT_KEY_UP, 'P');
    ControllerService::Instance()->Update(1.1);
    ControllerService::Instance()->Update(1.2);
    EXPECT_EQ(recorder.values, std::vector<float>({1.0f, 0.0f}));
    // The recorder is a local of this test, while the channel lasts until the service is deleted
    // in TearDown, so it has to be taken off first.
    p->RemoveObserver(&recorder);
}

TEST(KeyNames, ShortAndLongNamesMapBothWaysAndOthersStay)
{
    // Short names on the left are for storing, long ones on the right for display; each pair must
    // convert in both directions without loss.
    const std::pair<const wchar_t*, const wchar_t*> table[] = {
        {L"BSP", L"BACKSPACE"}, {L"SP", L"SPACE"},         {L"DEL", L"DELETE"},     {L"STR", L"START"},
        {L"SFT", L"SHIFT"},     {L"CTL", L"CTRL"},         {L"PGU", L"PAGE UP"},    {L"PGD", L"PAGE DOWN"},
        {L"HOM", L"HOME"},      {L"INS", L"INSERT"},       {L"#SP", L"#SPACE"},     {L"#TB", L"#TAB"},
        {L"#HM", L"#HOME"},     {L"#PU", L"#PAGE UP"},     {L"#PD", L"#PAGE DOWN"}, {L"#EN", L"#END"},
        {L"#BG", L"#BEGIN"},    {L"#IN", L"#INSERT"},      {L"#DE", L"#DELETE"},    {L"#SE", L"#SEPERATE"},
        {L"SCL", L"SCROLL"},
    };
    for (const auto& [shortName, longName] : table) {
        EXPECT_EQ(KeyboardService::GetKeyDisplayName(shortName), longName);
        EXPECT_EQ(KeyboardService::GetKeyStoreName(longName), shortName);
    }
    // Matching is on the whole name and its exact case: the small-letter scroll and #TAB# resemble
    // table entries but come back unchanged, as does the empty name.
    for (const wchar_t* other : {L"Q", L"", L"scroll", L"F1", L"#TAB#"}) {
        EXPECT_EQ(KeyboardService::GetKeyDisplayName(other), other);
        EXPECT_EQ(KeyboardService::GetKeyStoreName(other), other);
    }
    // Keypad Tab produces its long name; stored it becomes short.
    EXPECT_EQ(KeyboardService::GetKeyStoreName(KeyboardService::KeyCodeToName(WXK_NUMPAD_TAB)), L"#TB");
}

TEST(KeyNames, AKeyNameOfAnyLengthIsAChannelThatNoKeyMoves)
{
    const std::wstring longName(100000, L'K');
    Channel* channel = KeyboardService::Instance()->GetChannel(longName);
    ASSERT_NE(channel, nullptr);
    // The name comes back in full, not cut to some limit, and asking again finds the same channel
    // instead of making a second one.
    EXPECT_EQ(channel->GetName(), longName);
    EXPECT_EQ(KeyboardService::Instance()->GetChannel(longName), channel);
    EXPECT_EQ(channel->GetValue(), 0.0f);
    // This test runs without the fixture, so it has to discard the service it caused to be made.
    delete KeyboardService::Existing();
}

TEST_F(KeyboardRoutingTest, SessionEndAndQuitAskTheApplicationToCloseItsFrame)
{
    std::vector<std::string> journal;
    // The fake writes the calls it receives into the journal, which the test can still read after
    // the application is released.
    ApplicationBase::Install(std::make_shared<FakeApplication>(journal));
    wxCloseEvent endSession(wxEVT_END_SESSION);
    session_.app().ProcessEvent(endSession);
    wxCloseEvent queryEndSession(wxEVT_QUERY_END_SESSION);
    session_.app().ProcessEvent(queryEndSession);
    session_.app().RequestQuit();
    // One close request from each of the three ways in: session end, the question before it, and a
    // quit.
    EXPECT_EQ(journal, std::vector<std::string>({"CloseMainFrame", "CloseMainFrame", "CloseMainFrame"}));

    // Without an application the notices change nothing.
    ApplicationBase::Release();
    wxCloseEvent late(wxEVT_END_SESSION);
    session_.app().ProcessEvent(late);
    // Still three entries: with no application installed, the late notice finds nobody to ask.
    EXPECT_EQ(journal.size(), 3u);
}

// A plain event that does not travel to parents.
class VisitEvent final : public wxEvent {
public:
    explicit VisitEvent(wxEventType type)
        : wxEvent(wxID_ANY, type)
    {
    }
    // The toolkit's event base class requires a Clone; a plain copy is enough, as the class adds
    // no data of its own.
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
    // The tree is put together after creation: root holds a and c, and a holds b. Root was created
    // last but must be visited first, so the expected order follows the tree and not the order of
    // creation.
    a->Reparent(root);
    c->Reparent(root);

    std::vector<std::string> visits;
    bool bTakesIt = false;
    for (wxWindow* window : std::vector<wxWindow*>{root, a, b, c}) {
        window->Bind(kVisitEvent, [&, window](VisitEvent& event) {
            // The event object has to be set anew for each window; if it were left at another one,
            // the visit would be recorded with a prefix and the comparison would fail.
            visits.push_back((event.GetEventObject() == window ? "" : "wrong object for ") +
                             window->GetName().ToStdString());
            // Skipping means the event was not taken. Only b takes it, and only once the flag is
            // set for the second walk.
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
    // Being taken by b changes the answer to true but does not cut the walk short: c, which comes
    // after b, is still visited.
    EXPECT_EQ(visits, std::vector<std::string>({"root", "a", "b", "c"}));
}

} // namespace
