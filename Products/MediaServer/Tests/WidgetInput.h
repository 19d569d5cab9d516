#pragma once

#include <cstdlib>
#include <string>

#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "ToolkitSession.h"

// Real pointer input at a widget, through the toolkit's input simulator (the
// X server's test extension): the server moves its own pointer and sends the
// presses to whatever window lies below, as a user's mouse would.
class WidgetInput {
public:
    WidgetInput()
        : found_(ServerPointer())
    {
    }
    // A test that ended between a press and its release must not leave the
    // X server's button down for the next test of the process (a release of
    // a button that is up changes nothing). Nor may it leave the pointer
    // where the next test's window comes up: resting over a widget with a
    // tip, the pointer stops the toolkit's layout of that window's children
    // (the tip's timer), and the next test's clicks miss them.
    ~WidgetInput()
    {
        simulator_.MouseUp();
        PutPointer(found_);
    }
    WidgetInput(const WidgetInput&) = delete;
    WidgetInput& operator=(const WidgetInput&) = delete;

    // The point given in the widget's client coordinates, on the screen.
    static wxPoint OnScreen(const wxWindow& window, const wxPoint& at) { return window.ClientToScreen(at); }

    // A left click at the point; true when the condition held within the deadline.
    template <typename Condition>
    bool ClickUntil(const wxWindow& window, const wxPoint& at, Condition condition)
    {
        MoveTo(window, at);
        simulator_.MouseClick(wxMOUSE_BTN_LEFT);
        return PumpToolkitUntil(condition);
    }

    // The pointer to the point; waits until the toolkit saw it arrive.
    void MoveTo(const wxWindow& window, const wxPoint& at)
    {
        const wxPoint target = OnScreen(window, at);
        simulator_.MouseMove(target);
        PumpToolkitUntil([&] { return wxGetMousePosition() == target; }, std::chrono::seconds(2));
    }

    // A real press on the slider's middle, the pointer moved a pixel at a
    // time until the slider reaches the position, the release, then the
    // arrow keys for the steps a pixel spans. Whether it shows the position.
    bool DragSliderTo(wxSlider& slider, int position)
    {
        const wxSize size = slider.GetClientSize();
        int x = size.x / 2;
        MoveTo(slider, wxPoint(x, size.y / 2));
        simulator_.MouseDown();
        Pump();
        const bool up = slider.GetValue() < position;
        for (int i = 0; i < 2 * size.x && (up ? slider.GetValue() < position : slider.GetValue() > position); ++i) {
            x += up ? 1 : -1;
            MoveTo(slider, wxPoint(x, size.y / 2));
            Pump();
        }
        simulator_.MouseUp();
        Pump();
        slider.SetFocus();
        PumpToolkitUntil([&] { return wxWindow::FindFocus() == &slider; });
        // The arrows step one value each; a pixel of the drag, or motion the
        // toolkit merged under load, can pass over many.
        const int steps = std::abs(slider.GetValue() - position) + 20;
        for (int i = 0; i < steps && slider.GetValue() != position; ++i) {
            simulator_.Char(slider.GetValue() < position ? WXK_RIGHT : WXK_LEFT);
            Pump();
        }
        return slider.GetValue() == position;
    }

    // The text typed over the field's whole text.
    void TypeInto(wxTextCtrl& field, const std::string& text)
    {
        field.SetFocus();
        PumpToolkitUntil([&] { return wxWindow::FindFocus() == &field; });
        field.SelectAll();
        simulator_.Text(text.c_str());
        PumpToolkitUntil([&] { return field.GetValue() == text; });
        Pump();
    }

    // One notch of the wheel (X buttons 4 up, 5 down) where the pointer is:
    // the toolkit's simulator has no wheel.
    static void WheelNotch(bool down);

    wxUIActionSimulator& Simulator() noexcept { return simulator_; }

    // What the X server itself shows, not what the toolkit believes it
    // asked for: the title of the viewable top-level window uppermost at the
    // screen point (empty when none), and whether the screen rectangle holds
    // a drawn picture rather than one flat colour.
    static std::string TopWindowTitleAt(const wxPoint& screen);
    static bool IsDrawn(const wxRect& screen);
    // The first viewable window whose title holds the text takes the
    // keyboard focus, then the key (an X key-symbol name) is pressed there.
    static bool PressKeyIn(const std::string& title, const char* key);

private:
    // The X server's pointer on the screen, and moved there, on a display
    // connection of its own (the toolkit may be gone by then).
    static wxPoint ServerPointer();
    static void PutPointer(const wxPoint& screen);

    static void Pump()
    {
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
    }

    wxPoint found_;
    wxUIActionSimulator simulator_;
};
