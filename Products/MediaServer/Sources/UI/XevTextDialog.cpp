/*
 * Builds a grid of 256 rows and turns each row's text, browse and edit events back into a row
 * number through the window id. An entry goes into its field through ShowEntry and comes out
 * through EntryOf, which returns the original name as long as the field still shows it. Filling a
 * field raises its text event, so OnTextChanged alone keeps the Edit button and the tooltip in
 * step. An import works on the files at once, while the library takes the entries only in OnOK.
 * Init has to succeed first, because EntryOf reads the field pointers it stores.
 */
#include "UI/XevTextDialog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/TextLibrary.h"
#include "StringService/ZelStringService.h"
#include "System/System.h"
#include "System/ZelWxFileDialog.h"
#include "System/ZelWxFileName.h"
#include "SystemAdapters/WXW/CentreOnParentDisplay.h"

namespace {

namespace fs = std::filesystem;

fs::path FileOf(const std::wstring& path)
{
    return Zel::FileSystemPath(path);
}

// The stored file of a field: only a bare text or subtitle file name has one.
bool StoredPath(int entry, const std::wstring& text, std::wstring& path)
{
    // Any other text leaves path untouched, so callers may use path only after a true result.
    if (!TextLibrary::IsTextFilePath(text.c_str())) {
        return false;
    }
    path = TextLibrary::FormatFileEntryLabel(entry, text);
    return !path.empty();
}

bool ChooseWithFileDialog(wxWindow* parent, std::wstring& path)
{
    wxFileDialog dialog(parent, wxGetTranslation("Open text or subtitle file"), wxEmptyString, wxEmptyString,
                        "Text and Subtitle files (*.txt;*.srt)|*.txt;*.srt|Text files (*.txt)|*.txt|Subtitle files "
                        "(*.srt)|*.srt",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    Zel::ListFilesOfAnyName(dialog);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    path = Zel::ChosenFile(dialog);
    return true;
}

} // namespace

bool XevTextDialog::Init()
{
    SetSize(600, 500);
    SetMinSize(wxSize(600, 300));
    SetMaxSize(wxSize(600, 768));
    scrolled_ = dynamic_cast<wxScrolledWindow*>(FindWindow(XRCID("ID_SCROLLEDWINDOW")));
    panel_ = dynamic_cast<wxPanel*>(FindWindow(XRCID("ID_TEXT_PANEL")));
    if (scrolled_ == nullptr || panel_ == nullptr) {
        return false;
    }
    Bind(wxEVT_BUTTON, &XevTextDialog::OnOK, this, wxID_OK);
    // The fields take what the number and the two buttons leave: a client width of 580 gives a
    // minimum of 440, and a very narrow window still gives 40.
    const int width = scrolled_->GetClientSize().x;
    auto* grid = new wxFlexGridSizer(kRowCount, 4, 0, 0); // the panel owns its sizer
    grid->AddGrowableCol(1);
    TextLibrary* library = TextLibrary::Instance();
    for (int i = 0; i < kRowCount; ++i) {
        auto* number = new wxStaticText(panel_, wxID_ANY, wxString::Format(" %.3d ", i), wxDefaultPosition,
                                        wxDefaultSize, 0, "staticText"); // children: owned by the panel
        number->SetMinSize(wxSize(30, 22));
        number->SetMaxSize(wxSize(30, 22));
        // The field's id is the bare row number; the buttons add their base. Row 5 therefore has
        // the ids 5, 261 and 517, and the three ranges of 256 never overlap.
        auto* field = new wxTextCtrl(panel_, i, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "text");
        field->SetMinSize(wxSize(std::max(width - 140, 40), 22));
        field->SetMaxSize(wxSize(-1, 22));
        field->Bind(wxEVT_TEXT, &XevTextDialog::OnTextChanged, this);
        // The buttons take the size their labels need: narrower, the toolkit
        // draws them blank.
        auto* browse = new wxButton(panel_, i + kBrowseIdBase, "...", wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT, wxDefaultValidator, "button");
        browse->Bind(wxEVT_BUTTON, &XevTextDialog::OnBrowse, this);
        auto* edit = new wxButton(panel_, i + kEditIdBase, "Edit", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                  wxDefaultValidator, "button");
        edit->Bind(wxEVT_BUTTON, &XevTextDialog::OnEdit, this);
        grid->Add(number, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        grid->Add(field, 1, wxALL | wxEXPAND, 2);
        grid->Add(browse, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        grid->Add(edit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        // Both pointers must be stored before ShowEntry: the text event it sends makes
        // OnTextChanged read them for this row.
        fields_[static_cast<size_t>(i)] = field;
        editButtons_[static_cast<size_t>(i)] = edit;
        // Sends the text event, which sets up the row's Edit button.
        ShowEntry(i, library->GetText(i));
    }
    panel_->SetSizer(grid);
    grid->Fit(panel_);
    Layout();
    // Scrolling goes in steps of 10 pixels, and the count is rounded up so the last row stays
    // reachable: a height of 6656 gives 666 steps.
    scrolled_->SetScrollbars(0, 10, 0, (panel_->GetSize().y + 9) / 10);
    scrolled_->SetVirtualSize(panel_->GetSize());
    return true;
}

bool XevTextDialog::Show(bool show)
{
    CentreOnParentDisplay(GetParent(), this);
    return wxDialog::Show(show);
}

void XevTextDialog::OnOK(wxCommandEvent&)
{
    TextLibrary* library = TextLibrary::Instance();
    for (int i = 0; i < kRowCount; ++i) {
        // EntryOf rather than the field's own text, so a name that cannot be shown exactly is
        // stored unchanged unless the user edited it.
        library->SetText(i, EntryOf(i));
    }
    library->Save();
    EndModal(wxID_OK);
}

void XevTextDialog::OnTextChanged(wxCommandEvent& event)
{
    const int entry = event.GetId();
    if (entry < 0 || entry >= kRowCount || fields_[static_cast<size_t>(entry)] == nullptr) {
        return;
    }
    wxTextCtrl* field = fields_[static_cast<size_t>(entry)];
    std::wstring stored;
    std::error_code error;
    // Plain text stops at StoredPath and never reaches the disk. With the error code passed in, a
    // missing or unreadable file counts as absent instead of throwing.
    const bool exists = StoredPath(entry, EntryOf(entry), stored) && fs::is_regular_file(FileOf(stored), error);
    editButtons_[static_cast<size_t>(entry)]->Enable(exists);
    if (exists) {
        field->SetToolTip(Zel::WxFromWide(Zel::ShownFileName(stored)));
    } else {
        field->UnsetToolTip();
    }
}

// Copies to a hidden neighbour first, ".import-a.txt" for "a.txt", then renames it over the
// target. A copy that breaks off thus leaves the existing target whole, and picking the entry's
// own stored file works too. Both names share a folder, so the rename stays within one directory.
bool XevTextDialog::Import(const std::wstring& source, const std::wstring& target)
{
    const fs::path to = FileOf(target);
    const fs::path temporary = to.parent_path() / (".import-" + to.filename().string());
    std::error_code error;
    fs::copy_file(FileOf(source), temporary, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::rename(temporary, to, error);
    }
    if (error) {
        // The cleanup has its own error code, so the log below still reports why the copy or
        // rename failed.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        ZEL_LOG_ERROR("Failed to copy file %ls, %s", source.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

void XevTextDialog::OnBrowse(wxCommandEvent& event)
{
    const int entry = event.GetId() - kBrowseIdBase;
    if (entry < 0 || entry >= kRowCount) {
        return;
    }
    std::wstring chosen;
    const bool picked = chooser_ ? chooser_(this, chosen) : ChooseWithFileDialog(this, chosen);
    if (!picked) {
        return;
    }
    const std::wstring name = Zel::WidePath(FileOf(chosen).filename());
    const std::wstring target = TextLibrary::FormatFileEntryLabel(entry, name);
    std::wstring old;
    // The old file is noted while the field still holds the old entry. When old and new are the
    // same path it must not count as old, or the removal below would delete the file just
    // imported.
    const bool hadFile = StoredPath(entry, EntryOf(entry), old) && old != target;

    const std::wstring folder = TextLibrary::GetLyricsFolder();
    std::error_code error;
    fs::create_directories(FileOf(folder), error);
    if (error) {
        ZEL_LOG_ERROR("Failed to create directory %ls, %s", folder.c_str(), error.message().c_str());
    }
    // The old copy goes only once the new one is in place: a failed copy loses nothing.
    if (!Import(chosen, target)) {
        return;
    }
    if (hadFile && fs::exists(FileOf(old), error)) {
        if (!fs::remove(FileOf(old), error) || error) {
            ZEL_LOG_ERROR("Failed to remove file %ls, %s", old.c_str(), error.message().c_str());
        }
    }
    // Comes last, so the text event finds the new file in place and enables the Edit button.
    ShowEntry(entry, name);
}

void XevTextDialog::OnEdit(wxCommandEvent& event)
{
    const int entry = event.GetId() - kEditIdBase;
    if (entry < 0 || entry >= kRowCount) {
        return;
    }
    std::wstring stored;
    if (StoredPath(entry, EntryOf(entry), stored)) {
        if (System* system = System::Get()) {
            system->OpenFile(stored);
        }
    }
}

std::wstring XevTextDialog::EntryOf(int entry) const
{
    const std::wstring text = Zel::WideFromWx(fields_[static_cast<size_t>(entry)]->GetValue());
    const std::wstring& shown = shownEntries_[static_cast<size_t>(entry)];
    // The shown form may have lost bytes of the name, so the comparison is made on shown forms and
    // the kept original is returned on a match.
    return text == Zel::ShownFileName(shown) ? shown : text;
}

void XevTextDialog::ShowEntry(int entry, const std::wstring& text)
{
    // Must precede SetValue, whose text event calls EntryOf and compares the field with this
    // string.
    shownEntries_[static_cast<size_t>(entry)] = text;
    fields_[static_cast<size_t>(entry)]->SetValue(Zel::WxFromWide(Zel::ShownFileName(text)));
}
