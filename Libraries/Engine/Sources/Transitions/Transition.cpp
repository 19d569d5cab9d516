/*
 * Tries picture paths built from the transition's name, keeps the first bitmap found as its own
 * icon, and reports success even when none of them yields one.
 */
#include "Transitions/Transition.h"

#include <wx/bitmap.h>

#include "System/Path.h"

bool Transition::LoadIcon()
{
    const std::wstring name = GetName();
    for (const Path& path : {Path(L"bitmap:transitions/" + name + L".png", true),
                             Path(L"bitmap:transitions/" + name + L".jpg", true), Path(L"userres:TXFiles/" + name + L".png"),
                             Path(L"bitmap:transitions/transition.png", true)}) {
        if (std::shared_ptr<wxBitmap> bitmap = BitmapIfPresent(path)) {
            SetOwnIcon(std::move(bitmap));
            break;
        }
    }
    return true;
}
