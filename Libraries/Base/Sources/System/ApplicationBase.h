#pragma once

#include <string>
#include <vector>

#include "Pointers/T_Installable.h"

class wxEvent;
class wxFrame;
class wxWindow;

// The application object as the boot application sees it: exactly one
// implementation is installed for the life of the process. Building it starts
// the program's elapsed-time clock (TimeService).
class ApplicationBase : public T_Installable<ApplicationBase> {
public:
    ApplicationBase();
    ~ApplicationBase() override = default;

    ApplicationBase(const ApplicationBase&) = delete;
    ApplicationBase& operator=(const ApplicationBase&) = delete;

    // The ordered start-up; false ends the program. argv holds argc entries,
    // the program path first.
    virtual bool Initialize(int argc, wchar_t** argv) = 0;
    // Log folder, log file and the platform's services, before Initialize.
    virtual bool InitPlatformServices() = 0;
    virtual void Shutdown() = 0;
    // Releases what InitPlatformServices created; runs before Shutdown.
    virtual void ReleasePlatformServices() = 0;
    // The frame currently shown; null while there is none.
    virtual wxFrame* GetMainFrame() = 0;
    // A document that the operating system asks the program to open.
    virtual void OpenDocument(const wchar_t* path) = 0;
    virtual void PostFrameCommand() = 0;
    // Work that must run on the user-interface thread.
    virtual void ProcessMainThreadWork() = 0;
    virtual void CloseMainFrame();
    virtual const wchar_t* GetCompanyName();
    virtual const wchar_t* GetProductName() = 0;
    virtual std::wstring GetVersionTitle(bool withVersion);
    virtual int GetVersionMajor();
    virtual int GetVersionMinor();
    virtual int GetVersionRevision();
    virtual const wchar_t* GetVersionSuffix();
    // Hands the event to the window and then to each child, depth first, as
    // coming from that window; true when any of them processed it.
    virtual bool ProcessEventRecursively(wxWindow* window, wxEvent& event);
    // The program and its arguments to start again after exit.
    virtual std::vector<std::wstring> GetRestartArguments() = 0;
    virtual bool ShouldRestart() = 0;
};

// Makes the application object, installs it and returns it (not owned: the
// installed slot owns it). The product defines it.
ApplicationBase* CreateApplication();
