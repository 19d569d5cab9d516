/*
 * Supplies the neutral defaults an application may override, starts the elapsed-time clock on
 * construction and spreads an event through a window tree.
 */
#include "System/ApplicationBase.h"

#include <wx/event.h>
#include <wx/window.h>

#include "System/TimeService.h"

ApplicationBase::ApplicationBase()
{
    TimeService::Instance();
}

void ApplicationBase::CloseMainFrame()
{
}

const wchar_t* ApplicationBase::GetCompanyName()
{
    return L"Zelkor";
}

std::wstring ApplicationBase::GetVersionTitle(bool)
{
    return {};
}

int ApplicationBase::GetVersionMajor()
{
    return 0;
}

int ApplicationBase::GetVersionMinor()
{
    return 0;
}

int ApplicationBase::GetVersionRevision()
{
    return 0;
}

const wchar_t* ApplicationBase::GetVersionSuffix()
{
    return L"";
}

bool ApplicationBase::ProcessEventRecursively(wxWindow* window, wxEvent& event)
{
    if (window == nullptr) {
        return false;
    }
    // Set anew for each window, because the one event object is shared by the whole walk.
    event.SetEventObject(window);
    bool processed = window->GetEventHandler()->ProcessEvent(event);
    for (wxWindow* child : window->GetChildren()) {
        // The recursive call is made whatever processed holds, so a handled event still reaches
        // the remaining children.
        if (ProcessEventRecursively(child, event)) {
            processed = true;
        }
    }
    return processed;
}
