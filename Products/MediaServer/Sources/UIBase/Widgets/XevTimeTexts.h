#pragma once

#include <cstdint>
#include <string>

#include <wx/colour.h>
#include <wx/font.h>

#include "UIBase/Widgets/XevBackBufferWidget.h"

// The timecode field: a "TC" label box and a value box with the time as
// hours:minutes:seconds:frames, dashes while there is none, or a message set
// as the label in its place.
class XevTimeCodeText : public XevBackBufferWidget {
public:
    XevTimeCodeText();
    ~XevTimeCodeText() override = default;

    void SetTime(int64_t seconds, int32_t frames);
    // Shows the dashes.
    void Clear();
    // Takes effect at the next drawing.
    void SetColour(const wxColour& colour) { colour_ = colour; }
    void SetToolTipText(const std::wstring& text) { toolTipText_ = text; }
    void SetTCLabelX(int32_t x) noexcept { tcLabelX_ = x; }
    void SetLabelBoxWidth(int32_t width) noexcept { labelBoxWidth_ = width; }
    void SetValueBoxEnd(int32_t end) noexcept { valueBoxEnd_ = end; }
    // Shown in place of the time while not empty.
    void SetLabel(const wxString& label) override;
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    // What the value box shows now.
    wxString GetValueText() const { return FormatValue(label_, seconds_, frames_); }
    const wxColour& GetColour() const noexcept { return colour_; }

    // The value text: the label, the time, or the dashes.
    static wxString FormatValue(const std::wstring& label, int64_t seconds, int32_t frames);

private:
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);

    int64_t seconds_ = 0;
    int32_t frames_ = 0;
    wxColour colour_;
    std::wstring label_;
    std::wstring toolTipText_;
    bool dirty_ = false;
    int32_t tcLabelX_ = 0;
    int32_t labelBoxWidth_ = 0;
    int32_t valueBoxEnd_ = 150;

    wxDECLARE_DYNAMIC_CLASS(XevTimeCodeText);
    wxDECLARE_EVENT_TABLE();
};

// One playback time, hours:minutes'seconds"tenths, in large bold white type.
class XevPlaybackSingleTimingText : public XevBackBufferWidget {
public:
    XevPlaybackSingleTimingText();
    ~XevPlaybackSingleTimingText() override = default;

    void SetTime(float seconds);
    // Time 0, white text.
    void Reset();
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

    const wchar_t* GetText() const noexcept { return text_; }
    static std::wstring FormatTime(float seconds);

private:
    bool dirty_ = true;
    float lastTime_ = -1.0f;
    wchar_t text_[56] = {};
    wxFont font_;
    wxColour textColour_;

    wxDECLARE_DYNAMIC_CLASS(XevPlaybackSingleTimingText);
};

// Two lines of a layer box: "E" and "R" in front of two values.
class XevPlaybackTimingText : public XevBackBufferWidget {
public:
    XevPlaybackTimingText() = default;
    ~XevPlaybackTimingText() override = default;

    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    wchar_t firstValue_[55] = {};
    wchar_t secondValue_[55] = {};
    wxColour labelColour_;
    bool dirty_ = true;

    wxDECLARE_DYNAMIC_CLASS(XevPlaybackTimingText);
};
