/*
 * Tells which kinds of bindings a set of mappings holds, strips the kinds not wanted, and drives
 * the dialog controls that offer them. A kind's enum value is its index in the flag arrays, the
 * layout name tables and the control arrays alike, so their orders must agree. A dialog loads its
 * layout, calls Find and then Show, and sizes itself with FitToShownControls; Ticked later gives
 * flags that KeepControllerTemplateKinds accepts.
 */
#include "UI/ControllerTemplateEntry.h"

#include <algorithm>
#include <memory>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlMappings.h"
#include "System/BitmapResourceService.h"

namespace {

// Both tables follow the enum's order; an entry out of place would show one kind's state at
// another kind's control.
constexpr std::array<const char*, kControllerTemplateKindCount> kMarks = {"ID_STATIC_MIDI", "ID_STATIC_KEY",
                                                                         "ID_STATIC_DMX", "ID_STATIC_DESTINATION"};
constexpr std::array<const char*, kControllerTemplateKindCount> kLabels = {
    "ID_STATIC_TEXT_MIDI", "ID_STATIC_TEXT_KEY", "ID_STATIC_TEXT_DMX", "ID_STATIC_TEXT_DESTINATION"};

constexpr std::size_t Index(ControllerTemplateKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

ControllerTemplateKinds HeldControllerTemplateKinds(const ControlMappings& mappings)
{
    ControllerTemplateKinds held{};
    held[Index(ControllerTemplateKind::kMidi)] = mappings.HasMidiBindings();
    held[Index(ControllerTemplateKind::kKeyboard)] = mappings.HasKeyboardBindings();
    held[Index(ControllerTemplateKind::kDmx)] = mappings.HasDmxBindings();
    held[Index(ControllerTemplateKind::kDestination)] = mappings.HasPatchBindings();
    return held;
}

// Works on the mappings in place and only removes: a chosen kind that the mappings lack is not
// added.
void KeepControllerTemplateKinds(ControlMappings& mappings, const ControllerTemplateKinds& chosen)
{
    if (!chosen[Index(ControllerTemplateKind::kDmx)]) {
        mappings.ClearDmxBindings();
    }
    if (!chosen[Index(ControllerTemplateKind::kKeyboard)]) {
        mappings.ClearKeyboardBindings();
    }
    if (!chosen[Index(ControllerTemplateKind::kMidi)]) {
        mappings.ClearMidiBindings();
    }
    if (!chosen[Index(ControllerTemplateKind::kDestination)]) {
        mappings.ResetPatchMappings();
    }
}

void ControllerTemplateKindOffer::Find(wxWindow& dialog)
{
    // The cast gives null both for a control that is absent and for one of another class, and the
    // other methods test for null before each use.
    for (std::size_t kind = 0; kind < kControllerTemplateKindCount; ++kind) {
        // A layout may leave the marks out: not finding them is no fault.
        boxes_[kind] = wxDynamicCast(dialog.FindWindow(XRCID(kControllerTemplateKindBoxes[kind])), wxCheckBox);
        marks_[kind] = wxDynamicCast(dialog.FindWindow(XRCID(kMarks[kind])), wxStaticBitmap);
        labels_[kind] = wxDynamicCast(dialog.FindWindow(XRCID(kLabels[kind])), wxStaticText);
    }
}

void ControllerTemplateKindOffer::Show(const ControllerTemplateKinds& held)
{
    BitmapResourceService* bitmaps = BitmapResourceService::Instance();
    const std::shared_ptr<wxBitmap> tick = bitmaps->GetBitmap(Path(L"res:bitmaps/buttons/checked.png", true));
    const std::shared_ptr<wxBitmap> reset = bitmaps->GetBitmap(Path(L"res:bitmaps/buttons/reset.png", true));
    // MIDI and DMX held makes two, so boxes appear, with the key and destination boxes unticked
    // and disabled. MIDI alone makes one, so there is nothing to choose and the marks and labels
    // appear instead.
    choice_ = std::count(held.begin(), held.end(), true) >= 2;
    for (std::size_t kind = 0; kind < kControllerTemplateKindCount; ++kind) {
        if (wxCheckBox* box = boxes_[kind]) {
            // The value is set even when the box is about to be hidden, so Ticked still reports a
            // single held kind, provided its box exists.
            box->SetValue(held[kind]);
            box->Enable(held[kind]);
            box->Show(choice_);
        }
        if (wxStaticBitmap* mark = marks_[kind]) {
            const std::shared_ptr<wxBitmap>& picture = held[kind] ? tick : reset;
            // Without a loaded picture the mark keeps the bitmap it already has.
            if (picture) {
                mark->SetBitmap(*picture);
            }
            mark->Show(!choice_);
        }
        if (wxStaticText* label = labels_[kind]) {
            label->Show(!choice_);
        }
    }
}

bool ControllerTemplateKindOffer::AnyTicked() const
{
    const ControllerTemplateKinds ticked = Ticked();
    return std::find(ticked.begin(), ticked.end(), true) != ticked.end();
}

ControllerTemplateKinds ControllerTemplateKindOffer::Ticked() const
{
    ControllerTemplateKinds ticked{};
    for (std::size_t kind = 0; kind < kControllerTemplateKindCount; ++kind) {
        ticked[kind] = boxes_[kind] != nullptr && boxes_[kind]->GetValue();
    }
    return ticked;
}

// Must run after the controls are shown or hidden, since the sizer leaves hidden ones out of its
// sum. A dialog without a sizer is left as it is.
void FitToShownControls(wxWindow& dialog)
{
    wxSizer* sizer = dialog.GetSizer();
    if (sizer == nullptr) {
        return;
    }
    // Drops the minimum set earlier, which could otherwise keep the dialog from shrinking.
    dialog.SetMinSize(wxDefaultSize);
    const wxSize client = sizer->ComputeFittingClientSize(&dialog);
    sizer->SetDimension(wxPoint(0, 0), client);
    dialog.SetClientSize(client);
    dialog.Layout();
}
