#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

namespace Zel {

// The toolkit's side of ZelFileName.h. The toolkit holds a byte of a file
// name outside valid UTF-8 as U+100000 plus the byte (its file dialogs, its
// file-name functions); the system's wide text holds it as U+DC00 plus the
// byte. These go between the two, so a chosen name reaches the file system
// unchanged and a control shows and gives back what the system holds.
std::wstring WideFromWx(const wxString& text);
wxString WxFromWide(std::wstring_view wide);

} // namespace Zel
