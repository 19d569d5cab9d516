#pragma once

#include <array>
#include <string>

#include "System/Path.h"

class ControlMappings;

// One listed controller template: a ".jyrt" file of the preinstalled or the
// user's folder, named by its file name less the extension.
struct ControllerTemplateEntry {
    std::wstring name;
    Path path;
    bool preinstalled = false;
    // As the file holds it: UTF-8.
    std::string description;
};

// The kinds of bindings a template holds, in the order the dialogs show them.
enum class ControllerTemplateKind { kMidi, kKeyboard, kDmx, kDestination };
constexpr std::size_t kControllerTemplateKindCount = 4;
using ControllerTemplateKinds = std::array<bool, kControllerTemplateKindCount>;

// Which kinds the mappings hold.
ControllerTemplateKinds HeldControllerTemplateKinds(const ControlMappings& mappings);
// Removes the kinds not chosen from the mappings.
void KeepControllerTemplateKinds(ControlMappings& mappings, const ControllerTemplateKinds& chosen);
// The check boxes of the kinds, in kind order, as the layouts name them.
constexpr std::array<const char*, kControllerTemplateKindCount> kControllerTemplateKindBoxes = {
    "ID_CHECKBOX_MIDI", "ID_CHECKBOX_KEY", "ID_CHECKBOX_DMX", "ID_CHECKBOX_DESTINATION"};

class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

// Sizes the dialog to the controls it shows now. Its controls are moved to
// that size first: the toolkit keeps a shown window as large as its children
// reach, so rows hidden after the layout was loaded would leave their room
// empty under the buttons.
void FitToShownControls(wxWindow& dialog);

// The kinds offered by a template dialog: with two kinds or more a check box
// per kind, ticked and enabled when the kind is held; with fewer a mark per
// kind, the tick or the reset picture, and its label.
class ControllerTemplateKindOffer {
public:
    // Looks the controls up in the dialog by their layout names.
    void Find(wxWindow& dialog);
    void Show(const ControllerTemplateKinds& held);

    bool OffersChoice() const noexcept { return choice_; }
    bool AnyTicked() const;
    // The boxes' states; false for a box the layout lacks.
    ControllerTemplateKinds Ticked() const;

private:
    // Children of the dialog: the toolkit owns them.
    std::array<wxCheckBox*, kControllerTemplateKindCount> boxes_{};
    std::array<wxStaticBitmap*, kControllerTemplateKindCount> marks_{};
    std::array<wxStaticText*, kControllerTemplateKindCount> labels_{};
    bool choice_ = false;
};
