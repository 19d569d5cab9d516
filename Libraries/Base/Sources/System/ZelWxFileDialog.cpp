#include "System/ZelWxFileDialog.h"

#include <fnmatch.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/arrstr.h>
#include <wx/filefn.h>

#include "File/ZelFileName.h"
#include "System/ZelWxFileName.h"

namespace Zel {

namespace {

using Patterns = std::vector<std::string>;

gboolean MatchesShownName(const GtkFileFilterInfo* info, gpointer data)
{
    if (info->filename == nullptr) {
        return FALSE;
    }
    std::string_view name(info->filename);
    name.remove_prefix(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    // As a window shows it: every byte outside UTF-8 one U+FFFD.
    const std::string shown = FileNameBytes(ShownFileName(WideFileName(name)));
    for (const std::string& pattern : *static_cast<const Patterns*>(data)) {
        // As the toolkit's own patterns, whatever the letters' case.
        if (::fnmatch(pattern.c_str(), shown.c_str(), FNM_CASEFOLD) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

void DeletePatterns(gpointer data)
{
    delete static_cast<Patterns*>(data);
}

// The name the chooser of the dialog holds, else the toolkit's own path.
std::wstring ChosenName(GtkWidget* widget, const wxString& path)
{
    if (widget != nullptr && GTK_IS_FILE_CHOOSER(widget)) {
        const std::unique_ptr<gchar, decltype(&g_free)> name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(widget)),
                                                             &g_free);
        if (name != nullptr) {
            return WideFileName(name.get());
        }
    }
    return WideFromWx(path);
}

} // namespace

void ListFilesOfAnyName(wxFileDialog& dialog)
{
    GtkWidget* widget = dialog.GetHandle();
    if (widget == nullptr || !GTK_IS_FILE_CHOOSER(widget)) {
        return;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    wxArrayString descriptions;
    wxArrayString filters;
    const int count = wxParseCommonDialogsFilter(dialog.GetWildcard(), descriptions, filters);
    GSList* const added = gtk_file_chooser_list_filters(chooser);
    // The dialog made one filter for each of the wildcard's, in its order.
    if (count > 0 && static_cast<int>(g_slist_length(added)) == count) {
        int index = 0;
        for (GSList* item = added; item != nullptr; item = item->next, ++index) {
            auto patterns = std::make_unique<Patterns>();
            for (const wxString& pattern : wxSplit(filters[index], ';')) {
                if (!pattern.empty()) {
                    patterns->emplace_back(pattern.ToUTF8().data());
                }
            }
            // A further rule: a filter lists what any of its rules matches.
            // The filter owns the patterns from here on.
            gtk_file_filter_add_custom(GTK_FILE_FILTER(item->data), GTK_FILE_FILTER_FILENAME, MatchesShownName,
                                       patterns.release(), DeletePatterns);
        }
    }
    g_slist_free(added);
}

std::wstring ChosenFile(const wxFileDialog& dialog)
{
    return ChosenName(dialog.GetHandle(), dialog.GetPath());
}

std::wstring ChosenFolder(const wxDirDialog& dialog)
{
    return ChosenName(dialog.GetHandle(), dialog.GetPath());
}

} // namespace Zel
