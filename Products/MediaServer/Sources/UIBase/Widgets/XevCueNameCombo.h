#pragma once

#include <wx/choice.h>

// The cue player's choice of cue lists, followed by action entries ("New" and
// the copy, clear and delete entries); the owner tells how many follow.
class XevCueNameCombo : public wxChoice {
public:
    XevCueNameCombo(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, const wxArrayString& choices = wxArrayString(), long style = 0,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = wxChoiceNameStr);
    ~XevCueNameCombo() override = default;

    void SetActionEntryCount(int count) noexcept { actionEntryCount_ = count; }
    // The action entries and the two entries around them.
    unsigned GetActionEntrySpan() const noexcept { return static_cast<unsigned>(actionEntryCount_ + 2); }

private:
    int actionEntryCount_ = 0;
};
