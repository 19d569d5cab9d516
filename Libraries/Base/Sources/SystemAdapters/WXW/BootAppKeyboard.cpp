/*
 * Shares key events out between the keyboard service, the menus and the focused control.
 * FilterEvent counts the open menus and forgets held keys whose release may have gone elsewhere,
 * and the key handlers rely on both. A key press or release first updates the held keys, then
 * passes menu keys on, then may ask the service; whatever stays unconsumed is skipped so that the
 * toolkit goes on with it.
 */
#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "Services/Keyboard/KeyboardService.h"
#include "System/ApplicationBase.h"
#include "SystemAdapters/WXW/BootApp.h"

AbstractBootApp::AbstractBootApp()
{
    Bind(wxEVT_KEY_DOWN, &AbstractBootApp::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &AbstractBootApp::OnKeyUp, this);
    Bind(wxEVT_CHAR, &AbstractBootApp::OnChar, this);
    Bind(wxEVT_END_SESSION, &AbstractBootApp::OnCloseRequest, this);
    Bind(wxEVT_QUERY_END_SESSION, &AbstractBootApp::OnCloseRequest, this);
}

AbstractBootApp::~AbstractBootApp() = default;

AbstractBootApp::FocusKind AbstractBootApp::GetFocusKind(const wxWindow* focus)
{
    if (focus == nullptr) {
        return FocusKind::Free;
    }
    // The first match decides, and IsKindOf accepts derived classes too, so text entry is ruled
    // out before the broad list with wxPanel in it.
    if (focus->IsKindOf(wxCLASSINFO(wxTextCtrl)) || focus->IsKindOf(wxCLASSINFO(wxSpinCtrl))) {
        return FocusKind::TextEntry;
    }
    if (focus->IsKindOf(wxCLASSINFO(wxComboBox))) {
        return focus->HasFlag(wxCB_READONLY) ? FocusKind::Consumed : FocusKind::TextEntry;
    }
    const wxClassInfo* consuming[] = {
        wxCLASSINFO(wxChoice),       wxCLASSINFO(wxBitmapComboBox), wxCLASSINFO(wxCheckBox),
        wxCLASSINFO(wxWizardPage),   wxCLASSINFO(wxPanel),          wxCLASSINFO(wxHyperlinkCtrl),
        wxCLASSINFO(wxSplitterWindow), wxCLASSINFO(wxAuiTabCtrl),   wxCLASSINFO(wxAuiNotebook),
    };
    for (const wxClassInfo* info : consuming) {
        if (focus->IsKindOf(info)) {
            return FocusKind::Consumed;
        }
    }
    return FocusKind::Free;
}

bool AbstractBootApp::KeyBelongsToMenus(const wxKeyEvent& event) const
{
    return openMenus_ > 0 || (event.GetKeyCode() == WXK_F10 && event.GetModifiers() == wxMOD_NONE);
}

int AbstractBootApp::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN) {
        ++openMenus_;
    } else if (type == wxEVT_MENU_CLOSE) {
        // A close without a counted open must stay at 0: from -1 the next open menu would bring
        // the count to 0 and lose its keys.
        openMenus_ = std::max(0, openMenus_ - 1);
    }
    if (type == wxEVT_MENU_CLOSE ||
        (type == wxEVT_ACTIVATE_APP && !static_cast<wxActivateEvent&>(event).GetActive())) {
        pressedKeys_.clear();
    }
    return wxApp::FilterEvent(event);
}

void AbstractBootApp::OnKeyDown(wxKeyEvent& event)
{
    const FocusKind focus = GetFocusKind(wxWindow::FindFocus());
    bool consumed = focus == FocusKind::Consumed;

    const int64_t key = event.GetKeyCode();
    // Noted before the early return and whatever the focus is, so that a key first pressed in a
    // text field is known as held: its auto-repeat finds the code in the list and is no new press.
    const bool firstPress = std::find(pressedKeys_.begin(), pressedKeys_.end(), key) == pressedKeys_.end();
    if (firstPress) {
        pressedKeys_.push_back(key);
    }
    if (KeyBelongsToMenus(event)) {
        event.Skip();
        return;
    }

    if (focus != FocusKind::TextEntry && !event.ControlDown() && !event.ShiftDown() && firstPress) {
        KeyboardService::Instance()->OnKeyDown(event, consumed);
    }
    // When the service was not asked, the focus kind alone decides: a repeat ends at a panel but
    // goes on when the focus is free.
    if (!consumed) {
        event.Skip();
    }
}

void AbstractBootApp::OnKeyUp(wxKeyEvent& event)
{
    const FocusKind focus = GetFocusKind(wxWindow::FindFocus());
    bool consumed = focus == FocusKind::Consumed;

    // Removed before the menu check: F10 returns early there and would otherwise stay in the list
    // as held.
    const auto held = std::find(pressedKeys_.begin(), pressedKeys_.end(), int64_t{event.GetKeyCode()});
    if (held != pressedKeys_.end()) {
        pressedKeys_.erase(held);
    }
    if (KeyBelongsToMenus(event)) {
        event.Skip();
        return;
    }

    if (focus != FocusKind::TextEntry && !event.ControlDown() && !event.ShiftDown() && !event.MetaDown()) {
        KeyboardService::Instance()->OnKeyUp(event, consumed);
    }
    if (!consumed) {
        event.Skip();
    }
}

void AbstractBootApp::OnChar(wxKeyEvent& event)
{
    // The toolkit makes a character of the menu bar's key too.
    if (KeyBelongsToMenus(event) || GetFocusKind(wxWindow::FindFocus()) != FocusKind::Consumed) {
        event.Skip();
    }
}

// The event is neither vetoed nor skipped, so the session's end is not held up from here.
void AbstractBootApp::OnCloseRequest(wxCloseEvent&)
{
    CloseInstalledMainFrame();
}

void AbstractBootApp::CloseInstalledMainFrame()
{
    if (ApplicationBase* application = ApplicationBase::Get()) {
        application->CloseMainFrame();
    }
}

void AbstractBootApp::RequestQuit()
{
    CloseInstalledMainFrame();
    ExitMainLoop();
}
