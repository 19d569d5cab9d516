#pragma once

#include <string>

class wxDirDialog;
class wxFileDialog;

namespace Zel {

// The toolkit's file dialog matches its filters' patterns on the name it
// shows, and the name it shows of a file outside valid UTF-8 ends in a note
// of its own, so no pattern matches it and such a file is never listed.
// This lets each filter of the dialog also match the name as a window shows
// it (ShownFileName), so that every file of the filter's kind is listed
// whatever bytes its name holds. Call after the wildcard is set, before the
// dialog is shown.
void ListFilesOfAnyName(wxFileDialog& dialog);

// The file chosen in the dialog once it is closed with OK, as the file
// system holds its name: the toolkit's own path of it is empty in the C
// locale when the name holds a byte outside UTF-8.
std::wstring ChosenFile(const wxFileDialog& dialog);
// The same for the folder chosen in a folder dialog.
std::wstring ChosenFolder(const wxDirDialog& dialog);

} // namespace Zel
