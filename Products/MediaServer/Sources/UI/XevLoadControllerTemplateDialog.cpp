#include "UI/XevLoadControllerTemplateDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlMappings.h"
#include "System/BitmapResourceService.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevLoadControllerTemplateDialog, FixedDPIFontDialog);

namespace {

const ControlMappings& NoMappings()
{
    static const ControlMappings empty;
    return empty;
}

} // namespace

XevLoadControllerTemplateDialog::XevLoadControllerTemplateDialog()
{
    BindEvents();
}

XevLoadControllerTemplateDialog::XevLoadControllerTemplateDialog(const Path& templateFile)
    : templateFile_(templateFile)
{
    BindEvents();
}

XevLoadControllerTemplateDialog::~XevLoadControllerTemplateDialog() = default;

const ControlMappings& XevLoadControllerTemplateDialog::GetControlMappings() const
{
    return loaded_ ? *loaded_ : NoMappings();
}

void XevLoadControllerTemplateDialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevLoadControllerTemplateDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &XevLoadControllerTemplateDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &XevLoadControllerTemplateDialog::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &XevLoadControllerTemplateDialog::OnInitDialog, this);
    for (const char* name : {"ID_CHECKBOX_MIDI", "ID_CHECKBOX_KEY", "ID_CHECKBOX_DMX", "ID_CHECKBOX_DESTINATION"}) {
        Bind(wxEVT_CHECKBOX, &XevLoadControllerTemplateDialog::OnKindToggled, this, XRCID(name));
    }
}

void XevLoadControllerTemplateDialog::OnInitDialog(wxInitDialogEvent& event)
{
    boxes_ = {XRCCTRL(*this, "ID_CHECKBOX_MIDI", wxCheckBox), XRCCTRL(*this, "ID_CHECKBOX_KEY", wxCheckBox),
              XRCCTRL(*this, "ID_CHECKBOX_DMX", wxCheckBox), XRCCTRL(*this, "ID_CHECKBOX_DESTINATION", wxCheckBox)};
    marks_ = {XRCCTRL(*this, "ID_STATIC_MIDI", wxStaticBitmap), XRCCTRL(*this, "ID_STATIC_KEY", wxStaticBitmap),
              XRCCTRL(*this, "ID_STATIC_DMX", wxStaticBitmap), XRCCTRL(*this, "ID_STATIC_DESTINATION", wxStaticBitmap)};
    labels_ = {XRCCTRL(*this, "ID_STATIC_TEXT_MIDI", wxStaticText), XRCCTRL(*this, "ID_STATIC_TEXT_KEY", wxStaticText),
               XRCCTRL(*this, "ID_STATIC_TEXT_DMX", wxStaticText),
               XRCCTRL(*this, "ID_STATIC_TEXT_DESTINATION", wxStaticText)};
    pick_ = XRCCTRL(*this, "ID_STATIC_PICK", wxStaticText);
    replace_ = XRCCTRL(*this, "ID_STATIC_REPLACE", wxStaticText);
    ok_ = XRCCTRL(*this, "wxID_OK", wxButton);

    BitmapResourceService* bitmaps = BitmapResourceService::Instance();
    const std::shared_ptr<wxBitmap> tick = bitmaps->GetBitmap(Path(L"res:bitmaps/buttons/checked.png", true));
    const std::shared_ptr<wxBitmap> reset = bitmaps->GetBitmap(Path(L"res:bitmaps/buttons/reset.png", true));

    // A file the loader refuses, or one beyond what the set holds, would
    // bring only part of a template: it offers nothing.
    loaded_ = std::make_unique<ControlMappings>();
    if (!loaded_->Load(templateFile_) || loaded_->LeftPatchesOut()) {
        loaded_ = std::make_unique<ControlMappings>();
    }

    held_ = {loaded_->HasMidiBindings(), loaded_->HasKeyboardBindings(), loaded_->HasDmxBindings(),
             loaded_->HasPatchBindings()};
    heldCount_ = 0;
    for (const bool held : held_) {
        heldCount_ += held ? 1 : 0;
    }
    const bool choice = OffersChoice();
    for (int kind = 0; kind < kKindCount; ++kind) {
        if (wxCheckBox* box = boxes_[kind]) {
            box->SetValue(held_[kind]);
            box->Enable(held_[kind]);
            box->Show(choice);
        }
        if (wxStaticBitmap* mark = marks_[kind]) {
            const std::shared_ptr<wxBitmap>& picture = held_[kind] ? tick : reset;
            if (picture) {
                mark->SetBitmap(*picture);
            }
            mark->Show(!choice);
        }
        if (wxStaticText* label = labels_[kind]) {
            label->Show(!choice);
        }
    }
    if (pick_ != nullptr) {
        pick_->Show(choice);
    }
    if (replace_ != nullptr) {
        replace_->Show(!choice);
    }
    if (ok_ != nullptr) {
        ok_->Enable(heldCount_ >= 1);
    }
    SetMinSize(wxSize(10, 10));
    Layout();
    Fit();
    // Keys reach a dialog through its focused control: Enter confirms, Escape
    // cancels, also before the user clicked anything.
    if (ok_ != nullptr && ok_->IsEnabled()) {
        ok_->SetFocus();
    } else if (wxWindow* cancel = FindWindow(wxID_CANCEL)) {
        cancel->SetFocus();
    }
    event.Skip();
}

void XevLoadControllerTemplateDialog::OnKindToggled(wxCommandEvent&)
{
    bool any = false;
    for (wxCheckBox* box : boxes_) {
        any = any || (box != nullptr && box->GetValue());
    }
    if (ok_ != nullptr) {
        ok_->Enable(any);
    }
}

void XevLoadControllerTemplateDialog::OnOK(wxCommandEvent&)
{
    if (loaded_ && OffersChoice()) {
        const auto unticked = [&](Kind kind) { return boxes_[kind] == nullptr || !boxes_[kind]->GetValue(); };
        if (unticked(kDmx)) {
            loaded_->ClearDmxBindings();
        }
        if (unticked(kKeyboard)) {
            loaded_->ClearKeyboardBindings();
        }
        if (unticked(kMidi)) {
            loaded_->ClearMidiBindings();
        }
        if (unticked(kDestination)) {
            loaded_->ResetPatchMappings();
        }
    }
    EndModal(wxID_OK);
}

void XevLoadControllerTemplateDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void XevLoadControllerTemplateDialog::OnClose(wxCloseEvent&)
{
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    }
}
