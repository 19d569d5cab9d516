/*
 * Shows the controller templates on disk in a list and runs the commands that load, save, rename,
 * delete, import, export or reset them. The methods share entries_: RefreshTemplates rebuilds it
 * together with the list, and each row carries the index of its entry. Load, Rename, Delete and
 * Export turn the selected rows back into such indexes, which hold only until the next
 * RefreshTemplates. The constructor binds the handlers before the child controls exist; Init then
 * looks the controls up, adds the list's column and fills it. Load, Save, Rename and Reset gather
 * their choices in a modal dialog and change no mapping or file when it is cancelled.
 */
#include "UI/XevSimpleModeShowSettingsTemplatePage.h"

#include <wx/link.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/ControlMappings.h"
#include "System/Dir.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "UI/XevLoadControllerTemplateDialog.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevRenameControllerTemplateDialog.h"
#include "UI/XevResetControllerTemplateDialog.h"
#include "UI/XevSaveControllerTemplateDialog.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"
#include "Zip/ZelZip.h"

// Lets wx create the page by its class name through the default constructor, which is why the
// working copy arrives later, through Init. Only the panel base is known to wx's class
// information. The settings page interface is no wxObject, so reaching it from a window takes a
// C++ dynamic_cast.
wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeShowSettingsTemplatePage, FixedDPIFontPanel);
// Defines a symbol that another module can reference with wxFORCE_LINK_MODULE. Without such a
// reference a linker may drop this object from a static library, and the class registration above
// with it.
wxFORCE_LINK_THIS_MODULE(XevSimpleModeShowSettingsTemplatePage)

namespace {

constexpr const wchar_t* kArchiveFilter = L"Pravion Template List (*.jyrtl)|*.jyrtl";
// Padding of the description against its holder's edge.
constexpr int kDescriptionMargin = 30;

std::filesystem::path FileOf(const std::wstring& path)
{
    return Zel::FileSystemPath(path);
}

// The enumerator's value is its position in the array; OnReset relies on the same order when it
// walks the kinds by number.
bool Chosen(const ControllerTemplateKinds& kinds, ControllerTemplateKind kind)
{
    return kinds[static_cast<std::size_t>(kind)];
}

// Whether the name can stand for a file of the user folder: one component.
bool IsPlainEntryName(const std::string& name)
{
    // ImportArchive joins an accepted name to the user folder, so "sub/Club.jyrt" and ".." are
    // turned down whole, not shortened to their last component. An embedded NUL is refused too,
    // since C file functions would end the path there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
        name.find('\0') == std::string::npos;
}

} // namespace

XevSimpleModeShowSettingsTemplatePage::XevSimpleModeShowSettingsTemplatePage()
{
    BindEvents();
}

XevSimpleModeShowSettingsTemplatePage::~XevSimpleModeShowSettingsTemplatePage() = default;

// The handlers sit on the panel and are keyed by XRC ids. Command and list events climb from a
// control to its parents, so binding works before the layout has created the controls, and a
// missing control simply sends nothing. A handler that does not call Skip ends the climb here;
// OnLoad and OnReset call it to let the click reach the dialog.
void XevSimpleModeShowSettingsTemplatePage::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnLoad, this, XRCID("ID_BUTTON_TEMPLATE_LOAD"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnSave, this, XRCID("ID_BUTTON_TEMPLATE_SAVE"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnImport, this, XRCID("ID_BUTTON_TEMPLATE_IMPORT"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnExport, this, XRCID("ID_BUTTON_TEMPLATE_EXPORT"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnRename, this, XRCID("ID_BUTTON_TEMPLATE_RENAME"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnReset, this, XRCID("ID_BUTTON_TEMPLATE_RESET"));
    Bind(wxEVT_BUTTON, &XevSimpleModeShowSettingsTemplatePage::OnDelete, this, XRCID("ID_BUTTON_TEMPLATE_DELETE"));
    Bind(wxEVT_LIST_ITEM_SELECTED, &XevSimpleModeShowSettingsTemplatePage::OnTemplateSelected, this,
         XRCID("ID_LISTBOX_TEMPLATES"));
    // A click on one item of several selected only deselects the others:
    // the commands follow what is left selected.
    Bind(wxEVT_LIST_ITEM_DESELECTED, &XevSimpleModeShowSettingsTemplatePage::OnTemplateSelected, this,
         XRCID("ID_LISTBOX_TEMPLATES"));
    // Size events do not climb to parents, so this one needs no id: it reports the page's own
    // size.
    Bind(wxEVT_SIZE, &XevSimpleModeShowSettingsTemplatePage::OnSize, this);
}

// Returns false when the layout has no template list. The patch and cell play no part here.
bool XevSimpleModeShowSettingsTemplatePage::InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy,
                                                            int32_t, int32_t)
{
    Init(workingCopy);
    return list_ != nullptr;
}

// Keeps the shared pointer and not a copy, so what Load and Reset change here is seen by the other
// holders of the same mappings. The controls must be looked up before RefreshTemplates, which
// skips the ones it finds null.
void XevSimpleModeShowSettingsTemplatePage::Init(const std::shared_ptr<ControlMappings>& workingCopy)
{
    workingCopy_ = workingCopy;
    load_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_LOAD", wxButton);
    save_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_SAVE", wxButton);
    import_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_IMPORT", wxButton);
    export_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_EXPORT", wxButton);
    rename_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_RENAME", wxButton);
    reset_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_RESET", wxButton);
    delete_ = XRCCTRL(*this, "ID_BUTTON_TEMPLATE_DELETE", wxButton);
    list_ = XRCCTRL(*this, "ID_LISTBOX_TEMPLATES", wxListCtrl);
    description_ = XRCCTRL(*this, "ID_STATIC_TEMPLATE_DESCRIPTION", wxStaticText);
    if (list_ != nullptr) {
        // The column has to exist before rows are inserted. RefreshTemplates deletes items but
        // leaves columns, so one insertion lasts for the life of the page, and a second call of
        // Init would add another column.
        list_->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT);
        list_->SetColumnWidth(0, list_->GetClientSize().GetWidth());
        // Copies of a wxFont share their data until one is changed, so setting the weight here
        // leaves the list's own font as it is.
        boldFont_ = list_->GetFont();
        boldFont_.SetWeight(wxFONTWEIGHT_BOLD);
    }
    RefreshTemplates();
}

void XevSimpleModeShowSettingsTemplatePage::AddFolder(const Path& folder, bool preinstalled)
{
    Dir dir(folder);
    dir.Scan(L"*.jyrt");
    // The count includes the dot, so it is 5: "Club.jyrt" has 9 characters and is cut to the first
    // 4, "Club". A name shorter than the extension becomes empty, because the unsigned subtraction
    // would otherwise wrap to a huge size.
    const std::size_t extension = std::wstring_view(kExtension).size();
    for (auto it = dir.CreateIterator(); !it->IsDone(); it->Next()) {
        const Path& file = *it->Current();
        bool valid = false;
        std::string description = ControlMappings::ReadDescription(file, valid);
        // A file whose description cannot be read as valid gets no entry, so no command can select
        // it.
        if (!valid) {
            continue;
        }
        std::wstring name = file.GetName();
        name.resize(name.size() >= extension ? name.size() - extension : 0);
        entries_.push_back({std::move(name), file, preinstalled, std::move(description)});
    }
}

// Entries, rows and description are cleared before anything is read, so an early return cannot
// leave rows that point at former entries.
void XevSimpleModeShowSettingsTemplatePage::RefreshTemplates()
{
    entries_.clear();
    if (list_ != nullptr) {
        list_->DeleteAllItems();
    }
    if (description_ != nullptr) {
        description_->SetLabel(wxString());
    }
    AddFolder(GetPreinstalledControllerTemplateFolder(), true);
    const Path user = GetUserControllerTemplateFolder();
    // The user folder may not exist yet. It is created here, before the scan, because neither
    // OnSave nor ImportArchive has a step of its own that creates it.
    if (!user.IsDirectory()) {
        SysFileSystem* files = SysFileSystem::Get();
        if (files == nullptr || !files->CreateDirs(user.GetPath())) {
            ZEL_LOG_ERROR("Could not create controller template folder %s", Zel::FileNameBytes(user.GetPath()).c_str());
            return;
        }
    }
    AddFolder(user, false);
    if (list_ == nullptr) {
        return;
    }
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const ControllerTemplateEntry& entry = entries_[index];
        const long position = static_cast<long>(index);
        // The suffix is for display only. The entry keeps the bare name, from which OnRename
        // builds its file paths.
        const std::wstring text = entry.preinstalled ? entry.name + L" (Preinstalled)" : entry.name;
        // A byte of the name outside UTF-8 shows as one U+FFFD, as in the file dialogs.
        list_->InsertItem(position, wxString(Zel::ShownFileName(text)));
        // GetSelectedTemplates reads this index back. Commands therefore go by the row's data and
        // not by its position or its text, which may carry the suffix.
        list_->SetItemPtrData(position, static_cast<wxUIntPtr>(index));
        if (entry.preinstalled) {
            list_->SetItemFont(position, boldFont_);
        }
    }
}

void XevSimpleModeShowSettingsTemplatePage::GetSelectedTemplates(std::vector<std::size_t>& selected) const
{
    selected.clear();
    if (list_ == nullptr) {
        return;
    }
    // GetNextItem looks below the item it is given, so -1 starts at the top row, and passing each
    // hit back finds the next one until -1 comes out.
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        const auto index = static_cast<std::size_t>(list_->GetItemData(item));
        // Callers index entries_ with the results without checking them again, so an index out of
        // range must be dropped here.
        if (index < entries_.size()) {
            selected.push_back(index);
        }
    }
}

// Takes the lowest selected row. OnTemplateSelected enables Load and Rename for exactly one
// selected row, and then this is that row. The pointer leads into entries_ and dies with the next
// RefreshTemplates.
const ControllerTemplateEntry* XevSimpleModeShowSettingsTemplatePage::LastSelected() const
{
    std::vector<std::size_t> selected;
    GetSelectedTemplates(selected);
    return selected.empty() ? nullptr : &entries_[selected.back()];
}

// Sets the commands from the whole selection, not from the row of the event. One user template
// allows Load, Rename, Export and Delete; one preinstalled template allows Load alone; two user
// templates allow Export and Delete; two rows with a preinstalled one among them allow none of the
// four.
void XevSimpleModeShowSettingsTemplatePage::OnTemplateSelected(wxListEvent&)
{
    std::vector<std::size_t> selected;
    GetSelectedTemplates(selected);
    const bool anyPreinstalled = std::any_of(selected.begin(), selected.end(),
                                             [&](std::size_t index) { return entries_[index].preinstalled; });
    if (load_ != nullptr) {
        load_->Enable(selected.size() == 1);
    }
    if (rename_ != nullptr) {
        rename_->Enable(selected.size() == 1 && !anyPreinstalled);
    }
    for (wxButton* button : {export_, delete_}) {
        if (button != nullptr) {
            button->Enable(!selected.empty() && !anyPreinstalled);
        }
    }
    if (description_ == nullptr) {
        return;
    }
    // The description is shown for a single template and is empty for none or several. The
    // conditional yields a temporary string, and binding it to a const reference keeps it alive to
    // the end of the method.
    const std::string& text = selected.size() == 1 ? entries_[selected.front()].description : std::string();
    description_->SetLabel(wxString::FromUTF8(text.data(), text.size()));
    const wxWindow* holder = description_->GetParent();
    const int width = holder != nullptr ? holder->GetClientSize().GetWidth() : 0;
    // Wrap puts line breaks into the label itself, so it must follow SetLabel, which restores the
    // unbroken text. In a holder 400 wide, a label needing 520 is wrapped at 370, while one
    // needing 390 stays as it is.
    if (description_->GetBestSize().GetWidth() > width) {
        description_->Wrap(width - kDescriptionMargin);
    }
    Layout();
}

void XevSimpleModeShowSettingsTemplatePage::OnSize(wxSizeEvent& event)
{
    // The layout runs first so that the list already has its new width when the column is fitted
    // to it. Size events can arrive before Init, when there is no list or no column yet.
    Layout();
    if (list_ != nullptr && list_->GetColumnCount() > 0) {
        list_->SetColumnWidth(0, list_->GetClientSize().GetWidth());
    }
    event.Skip();
}

// Load overwrites the object behind workingCopy_ and leaves the pointer alone. Replacing the
// pointer would part this page from the other holders of the mappings.
void XevSimpleModeShowSettingsTemplatePage::OnLoad(wxCommandEvent& event)
{
    const ControllerTemplateEntry* chosen = LastSelected();
    if (chosen == nullptr || !workingCopy_) {
        return;
    }
    XevLoadControllerTemplateDialog dialog(chosen->path);
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_LOADCONTROLLERTEMPLATE")) {
        return;
    }
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // The loaded set's controls, patches, description and range: the kinds
    // left unticked are gone, not kept from before.
    *workingCopy_ = dialog.GetControlMappings();
    // Reached only after the mappings were replaced: the returns above do not skip the event, so a
    // cancelled load does not travel on to the dialog.
    event.Skip();
}

void XevSimpleModeShowSettingsTemplatePage::OnSave(wxCommandEvent&)
{
    if (!workingCopy_) {
        return;
    }
    // Asks for at least one DMX, MIDI or keyboard binding before the dialog opens. The ticked
    // kinds are tested again after it, since the user can untick the ones that hold bindings.
    if (!workingCopy_->HasDmxBindings() && !workingCopy_->HasMidiBindings() && !workingCopy_->HasKeyboardBindings()) {
        XevMessageBoxService::ShowMessage(L"No controller mapping is defined. Nothing to save.",
                                          L"Save Controller Templates", wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }
    XevSaveControllerTemplateDialog dialog(entries_, workingCopy_, kExtension);
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_SAVECURRENTCONTROLLERMAPPING")) {
        return;
    }
    if (dialog.ShowModal() != wxID_SAVE || dialog.GetChosenName().empty()) {
        return;
    }
    const ControllerTemplateKinds& kinds = dialog.GetChosenKinds();
    // Destinations alone make no template: they follow controller bindings.
    if (!Chosen(kinds, ControllerTemplateKind::kMidi) && !Chosen(kinds, ControllerTemplateKind::kKeyboard) &&
        !Chosen(kinds, ControllerTemplateKind::kDmx)) {
        return;
    }
    // The unticked kinds are taken out of a copy. Filtering the working copy itself would strip
    // those bindings from the show being edited.
    ControlMappings copy(*workingCopy_);
    KeepControllerTemplateKinds(copy, kinds);
    copy.SetDescription(WideToUtf8(dialog.GetDescription()));
    Path target = GetUserControllerTemplateFolder();
    target.Append(dialog.GetChosenName() + kExtension);
    // Written beside the target and renamed over it: a failed save leaves the
    // former template whole, and the user is told rather than left believing
    // it stored.
    std::error_code failure;
    if (!copy.Save(target.GetPath(), &failure)) {
        // Save can fail without setting an error code, and a default code's message would tell the
        // user nothing useful.
        const std::wstring reason = Utf8ToWide(failure ? failure.message() : std::string("unknown error"));
        XevMessageBoxService::ShowMessage(L"The controller template \"" + dialog.GetChosenName() +
                                              L"\" could not be saved:\n" + reason,
                                          L"Save Controller Templates", wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    RefreshTemplates();
}

void XevSimpleModeShowSettingsTemplatePage::OnRename(wxCommandEvent&)
{
    const ControllerTemplateEntry* chosen = LastSelected();
    if (chosen == nullptr) {
        return;
    }
    // A copy, because the name is still needed for the old file's path after the modal dialog has
    // run.
    const std::wstring oldName = chosen->name;
    XevRenameControllerTemplateDialog dialog(oldName, Utf8ToWide(chosen->description), kExtension);
    if (wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_RENAMECONTROLMAPPING") && dialog.ShowModal() == wxID_OK) {
        const std::wstring folder = GetUserControllerTemplateFolder().GetPath();
        const std::wstring oldFile = folder + oldName + kExtension;
        const std::wstring newFile = folder + dialog.GetEditedName() + kExtension;
        // The template is read, given its new description and saved again instead of being moved,
        // because the description is stored inside the file.
        ControlMappings renamed;
        if (renamed.LoadFile(oldFile)) {
            renamed.SetDescription(WideToUtf8(dialog.GetDescription()));
            // The old file goes only after the new one was saved, so a failed load or save leaves
            // it in place. Equal paths mean that only the description was edited; removing the old
            // file would then delete what was just written.
            if (renamed.Save(newFile) && oldFile != newFile) {
                if (SysFileSystem* files = SysFileSystem::Get()) {
                    files->Remove(oldFile);
                }
            }
        }
    }
    // Runs after a cancelled or failed rename as well, so the list shows what is on disk in each
    // case.
    RefreshTemplates();
}

void XevSimpleModeShowSettingsTemplatePage::OnReset(wxCommandEvent& event)
{
    if (!workingCopy_) {
        return;
    }
    XevResetControllerTemplateDialog dialog(workingCopy_);
    if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "ID_RESETCONTROLLERTEMPLATE") ||
        dialog.ShowModal() != wxID_OK) {
        return;
    }
    const ControllerTemplateKinds& chosen = dialog.GetChosenKinds();
    // The dialog names the kinds to reset, while KeepControllerTemplateKinds takes the kinds to
    // keep, so each flag is inverted. With only MIDI ticked, MIDI becomes false and every other
    // kind true.
    ControllerTemplateKinds kept{};
    for (std::size_t kind = 0; kind < kControllerTemplateKindCount; ++kind) {
        kept[kind] = !chosen[kind];
    }
    KeepControllerTemplateKinds(*workingCopy_, kept);
    workingCopy_->SetDescription("");
    if (Chosen(chosen, ControllerTemplateKind::kMidi) || Chosen(chosen, ControllerTemplateKind::kKeyboard) ||
        Chosen(chosen, ControllerTemplateKind::kDmx)) {
        event.Skip();
    }
}

void XevSimpleModeShowSettingsTemplatePage::OnDelete(wxCommandEvent&)
{
    if (XevMessageBoxService::ShowMessage(
            L"Are you sure you want to definitively delete the selected controller templates from the disk?",
            L"Delete Controller Templates", wxYES_NO | wxICON_WARNING | wxCENTRE) != wxYES) {
        return;
    }
    // Rows are turned into indexes once, before the loop. The indexes stay valid while files are
    // removed, because entries_ is not rebuilt until RefreshTemplates after the loop.
    std::vector<std::size_t> selected;
    GetSelectedTemplates(selected);
    SysFileSystem* files = SysFileSystem::Get();
    for (const std::size_t index : selected) {
        // The program's own templates are never the user's to remove.
        if (files != nullptr && !entries_[index].preinstalled) {
            files->Remove(entries_[index].path.GetPath());
        }
    }
    RefreshTemplates();
}

void XevSimpleModeShowSettingsTemplatePage::OnExport(wxCommandEvent&)
{
    XevMessageBoxService* prompts = XevMessageBoxService::Get();
    const std::wstring archive =
        prompts != nullptr ? prompts->ChooseSaveFile(L"Export Controller Templates", kArchiveFilter) : std::wstring();
    if (archive.empty()) {
        return;
    }
    std::vector<std::size_t> selected;
    GetSelectedTemplates(selected);
    std::vector<Zel::ZipCompressFileEntry> files;
    for (const std::size_t index : selected) {
        files.push_back({boost::filesystem::path(Zel::FileNameBytes(entries_[index].path.GetPath())),
                         entries_[index].description});
    }
    // An empty selection ends here, before an archive is created at the chosen path.
    if (files.empty()) {
        return;
    }
    const wxBusyCursor busy;
    // The success message below depends on this result; a failed compression returns without a
    // message from this method.
    if (!Zel::Zip::CompressFiles(boost::filesystem::path(Zel::FileNameBytes(archive)), files)) {
        return;
    }
    XevMessageBoxService::ShowMessage(
        wxString::Format("%zu controller template[s] have been successfully exported.", selected.size())
            .ToStdWstring(),
        L"Export Controller Templates", wxOK | wxICON_INFORMATION | wxCENTRE);
}

void XevSimpleModeShowSettingsTemplatePage::OnImport(wxCommandEvent&)
{
    XevMessageBoxService* prompts = XevMessageBoxService::Get();
    const std::wstring archive =
        prompts != nullptr ? prompts->ChooseFile(L"Import Controller Templates", kArchiveFilter) : std::wstring();
    if (archive.empty()) {
        return;
    }
    const std::size_t imported = ImportArchive(archive);
    // Zero stands for an archive that could not be opened, for no accepted entry and for no
    // successful write. No template file has changed in any of these cases, so the list needs no
    // refresh.
    if (imported == 0) {
        return;
    }
    XevMessageBoxService::ShowMessage(
        wxString::Format("%zu controller template[s] have been successfully imported.", imported).ToStdWstring(),
        L"Import Controller Templates", wxOK | wxICON_INFORMATION | wxCENTRE);
    RefreshTemplates();
}

// Works in two passes. The first goes through the entry names and settles every overwrite
// question, the second unpacks and writes the accepted entries. No template is written until the
// last question is answered.
std::size_t XevSimpleModeShowSettingsTemplatePage::ImportArchive(const std::wstring& archive)
{
    const wxBusyCursor busy;
    std::unique_ptr<Zel::ZipReader> reader;
    try {
        reader = std::make_unique<Zel::ZipReader>(boost::filesystem::path(Zel::FileNameBytes(archive)));
    } catch (const std::exception&) {
        return 0; // the reader logged why
    }
    const Path folder = GetUserControllerTemplateFolder();
    // Both flags carry an answer over to the remaining entries of this one import and start afresh
    // with the next.
    bool always = false;
    bool never = false;
    std::vector<std::string> accepted;
    for (const std::string& name : reader->GetFileNames()) {
        if (!IsPlainEntryName(name)) {
            continue;
        }
        const std::wstring wide = Zel::WideFileName(name);
        Path existing = folder;
        // A false result from Append is taken to mean that nothing of that name exists yet. This
        // test comes before the one for never, so new templates are still imported after the user
        // answered Never; only existing ones are passed over.
        if (!existing.Append(wide) || always) {
            accepted.push_back(name);
            continue;
        }
        if (never) {
            continue;
        }
        // Cuts the extension for the question: "Club.jyrt" is shown as "Club". Without a dot rfind
        // gives npos, the largest value, and min brings it down to the full length.
        const std::wstring shown = wide.substr(0, std::min(wide.rfind(L'.'), wide.size()));
        XevMessageBoxService* prompts = XevMessageBoxService::Get();
        // Without the message service the answer counts as No, so an existing template is not
        // overwritten unasked.
        const int answer =
            prompts == nullptr
                ? wxNO
                : prompts->AskFourWays(L"A controller with the name \"" + shown +
                                           L"\" already exists.\nDo you want to overwrite it?",
                                       L"Controller Template Import", wxICON_QUESTION,
                                       {L"Yes", L"No", L"Never", L"Always"});
        // Never comes back as wxCANCEL and Always as wxHELP. A plain No matches none of the
        // branches: this entry is left out and the next conflict is asked about again.
        if (answer == wxYES) {
            accepted.push_back(name);
        } else if (answer == wxHELP) {
            always = true;
            accepted.push_back(name);
        } else if (answer == wxCANCEL) {
            never = true;
        }
    }

    std::size_t written = 0;
    std::uint64_t total = 0;
    const std::filesystem::path target = FileOf(folder.GetPath());
    for (const std::string& name : accepted) {
        // The cap for one entry is the smaller of the entry limit and what the total still allows.
        // At the start that is 64 MiB; after 1000 MiB only 24 MiB of the 1024 are left, and that
        // becomes the cap.
        const std::uint64_t left = kImportTotalLimit - total;
        std::string bytes;
        if (!reader->ReadFile(name, bytes, std::min(kImportEntryLimit, left))) {
            // With less than a full entry's allowance left, a failed read counts as reaching the
            // total limit and ends the import. Otherwise only this entry is skipped. Templates
            // written before the stop stay and are counted.
            if (left < kImportEntryLimit) {
                ZEL_LOG_ERROR("Controller template import stopped at %s: the import passed %llu bytes", name.c_str(),
                              static_cast<unsigned long long>(kImportTotalLimit));
                break;
            }
            ZEL_LOG_ERROR("Controller template entry %s skipped: it could not be unpacked within %llu bytes",
                          name.c_str(), static_cast<unsigned long long>(kImportEntryLimit));
            continue;
        }
        // Only a stored entry uses up the total and adds to the count. A failed write does not
        // stop the entries after it.
        if (Zel::SaveFileAtomically(target / name, bytes)) {
            total += bytes.size();
            ++written;
        }
    }
    return written;
}
