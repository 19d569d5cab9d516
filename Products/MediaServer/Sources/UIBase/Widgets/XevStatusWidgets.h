#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/statbmp.h>

#include "UIBase/Widgets/XevBackBufferWidget.h"

class Path;

// The status strip's two-row frame-rate meter: the engine's rate against the
// display's refresh rate ("gpu") and the render graph's rate against 200
// ("cpu"), each a bar whose numbers read over the bar and beside it.
class XevStatusText : public XevBackBufferWidget {
public:
    // The bars' full width in pixels and the graph rate that fills the lower one.
    static constexpr int kBarWidth = 146;
    static constexpr float kGraphScale = 200.0f;

    XevStatusText() = default;
    ~XevStatusText() override = default;

    // A text the meter painted, its place in the meter and its row's frame.
    struct TextPlace {
        std::wstring text;
        wxRect place;
        wxRect row;
    };

    void Init();
    // Redraws only when one of the rates changed.
    void SetRates(float graph, float engine, float display);
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    bool AcceptsFocus() const override { return false; }
    // The texts of its last drawing, each once, where it painted them.
    const std::vector<TextPlace>& TextPlaces() const noexcept { return painted_; }

    // The bars' widths for the rates; the upper bar is empty at a display
    // rate of 0 or less, where the ratio has no value.
    static int UpperBarWidth(float engine, float display);
    static int LowerBarWidth(float graph);

private:
    bool dirty_ = true;
    float graph_ = 0.0f;
    float engine_ = 0.0f;
    float display_ = 0.0f;
    bool upperShown_ = false;
    std::vector<TextPlace> painted_;

    wxDECLARE_DYNAMIC_CLASS(XevStatusText);
};

// An indicator lamp of six coloured states, one picture each.
class XevStatusLED : public wxStaticBitmap {
public:
    enum State : int {
        kBlue = 0,
        kGreen = 1,
        kOff = 2,
        kRed = 3,
        kOrange = 4,
        kYellow = 5,
    };
    static constexpr int kStateCount = 6;

    XevStatusLED() = default;
    ~XevStatusLED() override = default;

    // "<prefix>-blue.png" ... "<prefix>-yellow.png" from the folder; shows
    // the "off" picture when it exists. The state stays as it was.
    void LoadBitmaps(const Path& folder, const std::wstring& prefix);
    // Ignored while any picture is missing; a state outside 0..5 is kept
    // but shows nothing new.
    void SetState(int state);
    int GetState() const noexcept { return state_; }

private:
    std::array<std::shared_ptr<wxBitmap>, kStateCount> pictures_;
    int state_ = kOff;

    wxDECLARE_DYNAMIC_CLASS(XevStatusLED);
};
