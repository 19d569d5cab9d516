#pragma once

#include <array>
#include <functional>
#include <string>

#include <wx/dialog.h>

class wxButton;
class wxCommandEvent;
class wxPanel;
class wxScrolledWindow;
class wxTextCtrl;

// The text library's editor: one row per entry with its number, its text,
// a "..." button that imports a text or subtitle file into the lyrics
// folder and an "Edit" button that opens the entry's file with the
// program the system associates with it. OK stores every field and saves
// the library; the fields are filled only in Init, so a later opening
// shows them as they were left. A field names a stored file only when it
// is a bare file name, so nothing outside the lyrics folder is ever
// removed or opened. User-interface thread only.
class XevTextDialog : public wxDialog {
public:
    static constexpr int kRowCount = 256;
    // Window ids of the generated controls: the row's entry number plus these.
    static constexpr int kBrowseIdBase = 256;
    static constexpr int kEditIdBase = 512;

    // Asks for a file to import; false when the user cancelled.
    using FileChooser = std::function<bool(wxWindow* parent, std::wstring& path)>;

    XevTextDialog() = default;
    ~XevTextDialog() override = default;

    // Builds the rows in the loaded layout; false when the layout lacks them.
    bool Init();
    bool Show(bool show = true) override;

    // The file dialog unless set otherwise.
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    wxTextCtrl* GetField(int entry) const { return fields_[static_cast<size_t>(entry)]; }
    wxButton* GetEditButton(int entry) const { return editButtons_[static_cast<size_t>(entry)]; }

private:
    void OnOK(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    // Copies the chosen file over the entry's stored file through a
    // temporary file in the lyrics folder; false (logged) when it failed.
    static bool Import(const std::wstring& source, const std::wstring& target);
    // The entry a field stands for: what it was filled with while it still
    // shows that, else its text.
    std::wstring EntryOf(int entry) const;
    // Fills the field; a byte of a name outside UTF-8 is shown as U+FFFD.
    void ShowEntry(int entry, const std::wstring& text);

    wxScrolledWindow* scrolled_ = nullptr;
    wxPanel* panel_ = nullptr;
    // Children of the text panel: the toolkit owns them.
    std::array<wxTextCtrl*, kRowCount> fields_{};
    std::array<wxButton*, kRowCount> editButtons_{};
    std::array<std::wstring, kRowCount> shownEntries_{};
    FileChooser chooser_;
};
