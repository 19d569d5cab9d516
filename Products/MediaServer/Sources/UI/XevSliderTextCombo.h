#pragma once

#include <memory>

#include <wx/event.h>

#include "Model/FourCharCode.h"

class ControlVariable;
class SimpleModeCell;
class XevSliderTextTextCombo;
class XevTextWidget;
class wxScrollEvent;
class wxSlider;

// A slider, the text field beside it and one float value kept elsewhere,
// coupled: moving the slider or typing a number writes the value at once;
// the owner asks the combo to show the value again after changing it from
// outside. Slider and text work in display units (for example -180..180),
// the value in its own range (for example 0..1), mapped linearly. The combo
// is an event handler pushed onto the slider's handler stack, with a
// companion pushed onto the text field's; slider and field must outlive it.
// User-interface thread only.
class XevSliderTextCombo : public wxEvtHandler {
public:
    // Display range 0..100 over the value range 0..1.
    XevSliderTextCombo(wxSlider* slider, XevTextWidget* text);
    XevSliderTextCombo(wxSlider* slider, XevTextWidget* text, int displayMinimum, int displayMaximum,
                       float valueMinimum, float valueMaximum);
    ~XevSliderTextCombo() override;
    XevSliderTextCombo(const XevSliderTextCombo&) = delete;
    XevSliderTextCombo& operator=(const XevSliderTextCombo&) = delete;

    // d in display units is written to the value unless it already shows
    // as d; then the slider and (unless skipText) the text show d truncated.
    // fromBoundValue: d is the value's own display instead (the argument is
    // ignored).
    void SetValue(float d, bool skipText, bool fromBoundValue);
    // With reapply the slider's position, limited to the new range by the
    // toolkit, is written again in the new range.
    void SetRange(int displayMinimum, int displayMaximum, bool reapply);

    // The value's display for a value, and the value for a display.
    float Shown(float value) const;
    float Stored(float display) const;
    float GetDisplayMinimum() const noexcept { return displayMinimum_; }
    float GetDisplayMaximum() const noexcept { return displayMaximum_; }
    wxSlider* GetSlider() const noexcept { return slider_; }
    XevTextWidget* GetText() const noexcept { return text_; }

    virtual void SetParameterValue(float value) = 0;
    virtual float GetParameterValue() const = 0;

    // The text field's typed text (through the companion).
    void OnTextChanged(wxCommandEvent& event);

private:
    void OnSliderScroll(wxScrollEvent& event);

    wxSlider* slider_;
    XevTextWidget* text_;
    bool updating_ = false;
    float displayMinimum_;
    float displayMaximum_;
    float valueMinimum_;
    float valueMaximum_;
    std::unique_ptr<XevSliderTextTextCombo> textHandler_;
};

// Bound to one parameter of a simple-mode cell (not owned).
class XevSliderTextComboCell final : public XevSliderTextCombo {
public:
    using XevSliderTextCombo::XevSliderTextCombo;

    void Bind(SimpleModeCell* cell, FourCharCode code) noexcept
    {
        cell_ = cell;
        code_ = code;
    }
    SimpleModeCell* GetCell() const noexcept { return cell_; }
    FourCharCode GetCode() const noexcept { return code_; }

    void SetParameterValue(float value) override;
    float GetParameterValue() const override;

private:
    SimpleModeCell* cell_ = nullptr;
    FourCharCode code_ = 0;
};

// Bound to a control variable (not owned); a write notifies its observers
// at once.
class XevSliderTextComboControlVariable final : public XevSliderTextCombo {
public:
    using XevSliderTextCombo::XevSliderTextCombo;

    void Bind(ControlVariable* variable) noexcept { variable_ = variable; }

    void SetParameterValue(float value) override;
    float GetParameterValue() const override;

private:
    ControlVariable* variable_ = nullptr;
};

// The combo's handler on the text field's stack.
class XevSliderTextTextCombo final : public wxEvtHandler {
public:
    XevSliderTextTextCombo(XevTextWidget* text, XevSliderTextCombo* combo);
    ~XevSliderTextTextCombo() override;
    XevSliderTextTextCombo(const XevSliderTextTextCombo&) = delete;
    XevSliderTextTextCombo& operator=(const XevSliderTextTextCombo&) = delete;

private:
    void OnText(wxCommandEvent& event);

    XevTextWidget* text_;
    XevSliderTextCombo* combo_;
};
