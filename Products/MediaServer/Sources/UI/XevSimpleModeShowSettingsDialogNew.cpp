/*
 * Runs the dialog in which several notebook pages edit one shared set of control mappings. On
 * initialisation it copies the show's mappings, hands the same shared copy to each settings page
 * and fills the range box; edits then go into that copy. OK copies it back into the show and saves
 * it, while Cancel and closing end the dialog without touching the show. The pages and the combo
 * box exist only once the layout is loaded, so they are looked up during initialisation and not in
 * the constructors.
 */
#include "UI/XevSimpleModeShowSettingsDialogNew.h"

#include <wx/link.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlMappings.h"
#include "Model/SimpleModeShow.h"
#include "UI/XevSimpleModeShowSettingsPage.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeShowSettingsDialogNew, FixedDPIFontDialog);
// Only the layout names the pages: without these the linker would leave
// their classes out of the program, and the layout would find no pages.
wxFORCE_LINK_MODULE(XevSimpleModeShowSettingsGeneralPage)
wxFORCE_LINK_MODULE(XevSimpleModeShowSettingsTemplatePage)
wxFORCE_LINK_MODULE(XevSimpleModeShowSettingsCuePlayerPage)
wxFORCE_LINK_MODULE(XevSimpleModeShowSettingsVisualPresetPage)

Path GetUserControllerTemplateFolder()
{
    return Path(L"docs:Zelkor/Pravion/Controller Templates/");
}

Path GetPreinstalledControllerTemplateFolder()
{
    return Path(L"res:Controllers/", true);
}

// Leaves the start page at 0 and patch and cell at -1, the defaults of the members.
XevSimpleModeShowSettingsDialogNew::XevSimpleModeShowSettingsDialogNew()
{
    BindEvents();
}

XevSimpleModeShowSettingsDialogNew::XevSimpleModeShowSettingsDialogNew(int32_t patch, int32_t cell)
    : startPage_(kVisualPresetPage)
    , patch_(patch)
    , cell_(cell)
{
    BindEvents();
}

XevSimpleModeShowSettingsDialogNew::~XevSimpleModeShowSettingsDialogNew() = default;

// Can run in a constructor, before the child controls exist: command events travel up from a child
// to the dialog, which picks them out by id.
void XevSimpleModeShowSettingsDialogNew::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsDialogNew::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsDialogNew::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &XevSimpleModeShowSettingsDialogNew::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &XevSimpleModeShowSettingsDialogNew::OnInitDialog, this);
    // The template page handles its buttons first and lets the event on
    // when it changed the working copy.
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsDialogNew::OnTemplateChanged, this, XRCID("ID_BUTTON_TEMPLATE_LOAD"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsDialogNew::OnTemplateChanged, this, XRCID("ID_BUTTON_TEMPLATE_RESET"));
    // Two events are needed for the combo box: one for picking an entry, the other for typing.
    Bind(wxEVT_COMBOBOX, &XevSimpleModeShowSettingsDialogNew::OnPatchSelectorRangeChanged, this,
         XRCID("ID_PATCH_SELECTOR_CONTROLLER_RANGE"));
    Bind(wxEVT_TEXT, &XevSimpleModeShowSettingsDialogNew::OnPatchSelectorRangeChanged, this,
         XRCID("ID_PATCH_SELECTOR_CONTROLLER_RANGE"));
}

bool XevSimpleModeShowSettingsDialogNew::IsEscapeKey(const wxKeyEvent&)
{
    return false;
}

void XevSimpleModeShowSettingsDialogNew::OnInitDialog(wxInitDialogEvent& event)
{
    workingCopy_.reset();
    // Without a show the pages still get a working copy, a default-constructed one, so they need
    // no special case.
    if (const SimpleModeShow* show = SimpleModeShow::Existing()) {
        workingCopy_ = std::make_shared<ControlMappings>(show->GetControlMappings());
    } else {
        workingCopy_ = std::make_shared<ControlMappings>();
    }
    notebook_ = XRCCTRL(*this, "ID_MAIN_NOTEBOOK", wxNotebook);
    if (notebook_ != nullptr) {
        for (size_t i = 0; i < notebook_->GetPageCount(); ++i) {
            // A notebook page of another class is passed over and gets no working copy.
            if (auto* page = dynamic_cast<XevSimpleModeShowSettingsPage*>(notebook_->GetPage(i))) {
                page->InitSettingsPage(workingCopy_, patch_, cell_);
            }
        }
    }
    patchSelectorRange_ = XRCCTRL(*this, "ID_PATCH_SELECTOR_CONTROLLER_RANGE", wxComboBox);
    if (patchSelectorRange_ != nullptr) {
        // ChangeValue sends no text event, so filling the box does not run
        // OnPatchSelectorRangeChanged.
        patchSelectorRange_->ChangeValue(wxString::Format("%i", workingCopy_->GetPatchSelectorControllerRange()));
    }
    // Start page 2 needs a notebook of at least three pages; otherwise the selection stays as the
    // layout set it.
    if (notebook_ != nullptr && startPage_ >= 0 && static_cast<size_t>(startPage_) < notebook_->GetPageCount()) {
        notebook_->SetSelection(static_cast<size_t>(startPage_));
    }
    // Lets the toolkit's own initialisation of the dialog run as well.
    event.Skip();
}

void XevSimpleModeShowSettingsDialogNew::OnOK(wxCommandEvent&)
{
    if (SimpleModeShow* show = SimpleModeShow::Existing(); show != nullptr && workingCopy_) {
        // The show must take the copy before it saves, or the file would get the old mappings.
        show->SetControlMappings(*workingCopy_);
        show->SaveControlMappings();
    }
    EndModal(wxID_OK);
}

void XevSimpleModeShowSettingsDialogNew::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void XevSimpleModeShowSettingsDialogNew::OnClose(wxCloseEvent&)
{
    // EndModal is allowed only while the dialog runs modally.
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    }
}

void XevSimpleModeShowSettingsDialogNew::OnTemplateChanged(wxCommandEvent&)
{
    if (notebook_ == nullptr) {
        return;
    }
    // Loading or resetting a template changes the shared copy behind the pages, so each one is
    // told to catch up.
    for (size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        if (auto* page = dynamic_cast<XevSimpleModeShowSettingsPage*>(notebook_->GetPage(i))) {
            page->OnTemplateApplied();
        }
    }
}

void XevSimpleModeShowSettingsDialogNew::OnPatchSelectorRangeChanged(wxCommandEvent&)
{
    if (patchSelectorRange_ == nullptr || !workingCopy_) {
        return;
    }
    const std::string text = patchSelectorRange_->GetValue().ToStdString();
    // Text that is empty or not yet a number is normal while typing; the working copy then keeps
    // its last valid range.
    if (text.empty()) {
        return;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Both range tests are needed because the size of long depends on the platform: for 3000000000
    // a 32-bit long sets ERANGE, while a 64-bit long holds it and fails the INT32_MAX test.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return;
    }
    workingCopy_->SetPatchSelectorControllerRange(static_cast<int32_t>(value));
}
