/*
 * Couples a slider, a text field and a float kept elsewhere. Scroll events reach the combo through
 * its place on the slider's handler stack, typed text through the companion on the field's stack;
 * both end in SetValue, which converts the display number and writes it through the virtual
 * SetParameterValue. The two bound classes pass that on to a cell parameter or a control variable;
 * unbound, they drop writes and read 0.
 */
#include "UI/XevSliderTextCombo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>

#include <wx/slider.h>

#include "Model/ControlVariable.h"
#include "Model/SimpleModeCell.h"
#include "UIBase/Widgets/XevTextWidget.h"

namespace {

// The toolkit's event types are made at its start, so they are read at use.
std::array<wxEventTypeTag<wxScrollEvent>, 9> ScrollEvents()
{
    return {wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
            wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
            wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
}

// The leading number of a typed text, whatever the locale; 0 without one.
float LeadingNumber(const std::string& text)
{
    // from_chars takes a minus sign but neither leading blanks nor a plus, so those are stepped
    // over first: " +45%" gives 45. A number too large for a float gives 0.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t')) {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
    }
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(first, last, value);
    return result.ec == std::errc() ? value : 0.0f;
}

} // namespace

XevSliderTextCombo::XevSliderTextCombo(wxSlider* slider, XevTextWidget* text)
    : XevSliderTextCombo(slider, text, 0, 100, 0.0f, 1.0f)
{
}

XevSliderTextCombo::XevSliderTextCombo(wxSlider* slider, XevTextWidget* text, int displayMinimum,
                                       int displayMaximum, float valueMinimum, float valueMaximum)
    : slider_(slider)
    , text_(text)
    , displayMinimum_(static_cast<float>(displayMinimum))
    , displayMaximum_(static_cast<float>(displayMaximum))
    , valueMinimum_(valueMinimum)
    , valueMaximum_(valueMaximum)
{
    slider_->PushEventHandler(this);
    textHandler_ = std::make_unique<XevSliderTextTextCombo>(text_, this);
    for (const auto& type : ScrollEvents()) {
        Bind(type, &XevSliderTextCombo::OnSliderScroll, this, slider_->GetId());
    }
    // The bound value is not read here: GetParameterValue is still pure virtual during this
    // constructor. The owner binds a target first and then calls SetValue.
    slider_->SetRange(displayMinimum, displayMaximum);
}

XevSliderTextCombo::~XevSliderTextCombo()
{
    for (const auto& type : ScrollEvents()) {
        Unbind(type, &XevSliderTextCombo::OnSliderScroll, this, slider_->GetId());
    }
    // A handler must leave the window's stack before it is destroyed, or the slider would send
    // events to a dead object. The companion does the same for the text field in its own
    // destructor.
    slider_->RemoveEventHandler(this);
    textHandler_.reset();
}

float XevSliderTextCombo::Shown(float value) const
{
    // With a display of -180..180 over values 0..1, 0.25 gives 0.25 * 360 - 180 = -90. The two
    // value limits must differ.
    return (value - valueMinimum_) / (valueMaximum_ - valueMinimum_) * (displayMaximum_ - displayMinimum_) +
           displayMinimum_;
}

float XevSliderTextCombo::Stored(float display) const
{
    // The inverse of Shown: in the same ranges, display 90 gives 270 / 360 = 0.75. The two display
    // limits must differ.
    return valueMinimum_ +
           (valueMaximum_ - valueMinimum_) * (display - displayMinimum_) / (displayMaximum_ - displayMinimum_);
}

void XevSliderTextCombo::SetValue(float d, bool skipText, bool fromBoundValue)
{
    // Writing the field below can raise its text event; OnTextChanged ignores it while this is
    // set.
    updating_ = true;
    const float shown = Shown(GetParameterValue());
    if (fromBoundValue) {
        d = shown;
    } else if (d != shown) {
        SetParameterValue(Stored(d));
    }
    // The cut affects the display alone: 12.7 typed over 0..100 stores 0.127 while the slider
    // stands at 12.
    const int position = static_cast<int>(d);
    slider_->SetValue(position);
    if (!skipText) {
        text_->SetValue(wxString::Format("%d", position));
    }
    updating_ = false;
}

void XevSliderTextCombo::SetRange(int displayMinimum, int displayMaximum, bool reapply)
{
    displayMinimum_ = static_cast<float>(displayMinimum);
    displayMaximum_ = static_cast<float>(displayMaximum);
    slider_->SetRange(displayMinimum, displayMaximum);
    if (reapply) {
        // The position stays and the value moves: at 50 of 0..100 the value is 0.5, and after
        // widening to 0..200 it becomes 0.25.
        SetValue(static_cast<float>(slider_->GetValue()), false, false);
    }
}

void XevSliderTextCombo::OnSliderScroll(wxScrollEvent& event)
{
    SetValue(static_cast<float>(event.GetPosition()), false, false);
}

void XevSliderTextCombo::OnTextChanged(wxCommandEvent&)
{
    if (updating_) {
        return;
    }
    // What does not begin with a number reads as 0.
    float d = LeadingNumber(text_->GetValue().utf8_string());
    // The field keeps what was typed, so the caret is not disturbed: 250 over 0..100 writes 100
    // and still reads 250.
    d = std::min(displayMaximum_, std::max(displayMinimum_, d));
    SetValue(d, true, false);
}

void XevSliderTextComboCell::SetParameterValue(float value)
{
    if (cell_ != nullptr) {
        cell_->SetParameterByCode(code_, value);
    }
}

float XevSliderTextComboCell::GetParameterValue() const
{
    return cell_ != nullptr ? cell_->GetParameterByCode(code_) : 0.0f;
}

void XevSliderTextComboControlVariable::SetParameterValue(float value)
{
    if (variable_ != nullptr) {
        variable_->SetValue(value);
    }
}

float XevSliderTextComboControlVariable::GetParameterValue() const
{
    return variable_ != nullptr ? variable_->GetValue() : 0.0f;
}

XevSliderTextTextCombo::XevSliderTextTextCombo(XevTextWidget* text, XevSliderTextCombo* combo)
    : text_(text)
    , combo_(combo)
{
    // A wxEvtHandler can be linked into one window's stack at a time, so the field needs a handler
    // separate from the combo.
    text_->PushEventHandler(this);
    Bind(wxEVT_TEXT, &XevSliderTextTextCombo::OnText, this, text_->GetId());
}

XevSliderTextTextCombo::~XevSliderTextTextCombo()
{
    Unbind(wxEVT_TEXT, &XevSliderTextTextCombo::OnText, this, text_->GetId());
    text_->RemoveEventHandler(this);
}

void XevSliderTextTextCombo::OnText(wxCommandEvent& event)
{
    combo_->OnTextChanged(event);
}
