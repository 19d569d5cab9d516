/*
 * Connects a cell widget's three parameter knobs, its binding label and its latch display to the
 * cell it shows, through one SimpleModeCellBindings object built on first use. Refreshes run from
 * the model outward: the bindings are moved to the widget's current cell if they still hold
 * another, then updated, and their results are copied into labels, knobs and buttons. User input
 * runs the other way, from a knob or button event by slot number into the bindings. Both
 * directions rely on the slot order 0 to 2 shared by the knob, button, label and sizer arrays.
 */
#include "UI/XevSimpleModeCell.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/SimpleModeCell.h"
#include "Pointers/ZelSingleton.h"
#include "System/Path.h"
#include "UI/SimpleModeCellBindings.h"
#include "UI/XevApplication.h"
#include "UI/XevPatchWindow.h"
#include "UIBase/Widgets/XevMappingTexts.h"
#include "UIBase/Widgets/XevToggleButtons.h"
#include "UIBase/Widgets/XevValueWidgets.h"

// The cell's controller bindings and parameter knobs: the adapters live in
// SimpleModeCellBindings; here the widget shows what they follow.

namespace {

// Knobs take ids 5999 to 6001 and buttons 6002 to 6004, so the ranges touch: a fourth knob would
// collide with the first button.
constexpr int kFirstKnobId = 5999;
constexpr int kFirstKnobButtonId = 6002;
constexpr const wchar_t* kKnobButtonFolder = L"res:bitmaps/buttons/";

// Null means the slot shows its rotary knob instead of a button; UpdateKnobKinds relies on this to
// choose between the two.
const wchar_t* ButtonImage(SimpleModeCellBindings::KnobFace face)
{
    switch (face) {
    case SimpleModeCellBindings::KnobFace::kLyricsReset:
        return L"blnd-mix";
    case SimpleModeCellBindings::KnobFace::kLyricsPrevious:
        return L"loop-ofbwd";
    case SimpleModeCellBindings::KnobFace::kLyricsNext:
        return L"loop-offwd";
    case SimpleModeCellBindings::KnobFace::kKnob:
        break;
    }
    return nullptr;
}

} // namespace

// The control latch is looked up once, at creation, so the parent must already be the patch window
// by then; under any other parent the bindings get a null latch for good.
SimpleModeCellBindings& XevSimpleModeCell::Bindings()
{
    if (!bindings_) {
        const auto* patchWindow = dynamic_cast<const XevPatchWindow*>(GetParent());
        bindings_ = std::make_unique<SimpleModeCellBindings>(patchWindow != nullptr ? patchWindow->GetControlLatch()
                                                                                    : nullptr);
    }
    return *bindings_;
}

void XevSimpleModeCell::UnbindControls(int flags)
{
    if (bindings_) {
        bindings_->UnbindControls(flags);
    }
}

void XevSimpleModeCell::UpdateControlBindings(int flags)
{
    SimpleModeCellBindings& bindings = Bindings();
    if (bindings.GetCell() != model_) {
        // Attaching releases every binding first: no callback reaches the
        // cell shown before.
        bindings.SetCell(model_);
        // The caller's flags describe a change within one cell. After a switch, kMidi (2) alone
        // would leave the keyboard and DMX bindings unmade for the new cell, so all three kinds
        // (7) are updated.
        flags = kAllBindings;
    }
    if (bindings.UpdateControlBindings(flags)) {
        RefreshKnobs(true);
    }
    keyboardText_ = bindings.GetTexts().keyboard;
    dmxText_ = bindings.GetTexts().dmx;
    midiText_ = bindings.GetTexts().midi;
    if (mappingText_ != nullptr) {
        mappingText_->SetTexts(keyboardText_, dmxText_, midiText_, std::wstring());
    }
}

void XevSimpleModeCell::UpdateLatchDisplay()
{
    if (mappingText_ == nullptr || model_ == nullptr) {
        return;
    }
    mappingText_->highlighted = false;
    if (const auto* patchWindow = dynamic_cast<const XevPatchWindow*>(GetParent())) {
        mappingText_->secondHighlighted = patchWindow->latch;
    }
    mappingText_->dirty = true;
    mappingText_->Refresh(false);
}

// Requires a non-null model_, which UpdateKnobKinds checks before calling. A missing library or
// folder counts as no file.
bool XevSimpleModeCell::SlotHoldsFile() const
{
    const MediaLibrary* library = Zel::Singleton<MediaLibrary>::instance_.get();
    const MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(model_->GetVisualLibrary()) : nullptr;
    return folder != nullptr && folder->GetFile(model_->GetVisualFile()) != nullptr;
}

void XevSimpleModeCell::UpdateKnobKinds(bool force)
{
    SimpleModeCellBindings::KnobFaces faces{};
    if (model_ != nullptr) {
        SimpleModeCellBindings& bindings = Bindings();
        if (bindings.GetCell() != model_) {
            bindings.SetCell(model_);
        }
        const std::optional<SimpleModeCellBindings::KnobFaces> changed =
            bindings.UpdateKnobKinds(SlotHoldsFile(), force);
        // An empty result means the faces stay as they are, so the image loading and layout below
        // are skipped. Without a model this exit is never taken, and the knobs are reset.
        if (!changed) {
            return;
        }
        faces = *changed;
    }
    for (std::size_t i = 0; i < knobs_.size(); ++i) {
        if (knobs_[i] == nullptr || knobButtons_[i] == nullptr) {
            continue;
        }
        const wchar_t* image = ButtonImage(faces[i]);
        if (image != nullptr) {
            knobButtons_[i]->LoadBitmaps(Path(kKnobButtonFolder, true), image, XevApplication::GetHighlightColour(),
                                         XevApplication::GetDarkHighlightColour());
        }
        // Exactly one of the pair is visible. Sizers give hidden windows no room, so the layout
        // has to follow the switch.
        knobButtons_[i]->Show(image != nullptr);
        knobs_[i]->Show(image == nullptr);
        knobGridSizers_[i]->Layout();
        knobRowSizers_[i]->Layout();
    }
    RefreshKnobs(false);
}

void XevSimpleModeCell::RefreshKnobs(bool repaint)
{
    for (std::size_t i = 0; i < knobs_.size(); ++i) {
        if (knobs_[i] == nullptr || knobLabels_[i] == nullptr) {
            continue;
        }
        // A missing model is treated like an unassigned slot: code 0, shown as "--" with the knob
        // at zero.
        const FourCharCode code = model_ != nullptr ? model_->GetBindingSlot(static_cast<int32_t>(i)).code : 0;
        if (code != 0) {
            const std::wstring label(SimpleModeCell::GetDisplayName(code));
            knobLabels_[i]->SetLabel(label);
            knobs_[i]->SetValue(true, model_->GetParameterByCode(code));
            knobs_[i]->SetToolTipText(label.c_str());
        } else {
            knobs_[i]->SetValue(true, 0.0f);
            knobLabels_[i]->SetLabel(L"--");
        }
    }
    if (repaint) {
        needsRepaint_ = true;
        wxPanel::Refresh(true);
    }
}

void XevSimpleModeCell::OnKnob(wxScrollEvent& event)
{
    const int slot = event.GetId() - kFirstKnobId;
    // Events that arrive before the bindings exist are dropped rather than creating them. Id 6000,
    // for example, gives slot 1.
    if (bindings_ && slot >= 0 && slot < static_cast<int>(knobs_.size()) && knobs_[static_cast<std::size_t>(slot)]) {
        bindings_->SetKnobValue(slot, knobs_[static_cast<std::size_t>(slot)]->GetValue());
    }
}

void XevSimpleModeCell::OnKnobButton(wxCommandEvent& event)
{
    // Pushed, then released: 1, then 0.
    const int slot = event.GetId() - kFirstKnobButtonId;
    if (bindings_ && slot >= 0 && slot < static_cast<int>(knobButtons_.size())) {
        bindings_->SetKnobValue(slot, event.GetInt() != 0 ? 1.0f : 0.0f);
    }
}
