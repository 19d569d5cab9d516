#pragma once

#include <array>
#include <memory>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"
#include "System/Path.h"
#include "UI/ControllerTemplateEntry.h"

class ControlMappings;
class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxCommandEvent;
class wxInitDialogEvent;
class wxStaticBitmap;
class wxStaticText;

// Reads one controller template and shows which kinds of bindings it holds
// (MIDI, keyboard, DMX, cell destinations). With two kinds or more the user
// picks the kinds to take; after OK the loaded mappings hold only those. A
// template the loader refuses, or one beyond its limits, offers nothing: OK
// stays disabled. Built from the layout "ID_LOADCONTROLLERTEMPLATE".
class XevLoadControllerTemplateDialog : public FixedDPIFontDialog {
public:
    enum Kind { kMidi, kKeyboard, kDmx, kDestination, kKindCount };

    // Required by the toolkit's class registry; the opener passes the template.
    XevLoadControllerTemplateDialog();
    explicit XevLoadControllerTemplateDialog(const Path& templateFile);
    ~XevLoadControllerTemplateDialog() override;

    // Empty before the dialog is initialised.
    const ControlMappings& GetControlMappings() const;
    bool Holds(Kind kind) const noexcept { return held_[kind]; }
    // Whether the user has the kinds to choose (two or more are held).
    bool OffersChoice() const noexcept { return heldCount_ >= 2; }

private:
    void BindEvents();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnKindToggled(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    std::unique_ptr<ControlMappings> loaded_;
    // Children of the dialog: the toolkit owns them.
    ControllerTemplateKindOffer offer_;
    wxStaticText* pick_ = nullptr;
    wxStaticText* replace_ = nullptr;
    wxButton* ok_ = nullptr;
    ControllerTemplateKinds held_{};
    int heldCount_ = 0;
    Path templateFile_;

    wxDECLARE_DYNAMIC_CLASS(XevLoadControllerTemplateDialog);
};
