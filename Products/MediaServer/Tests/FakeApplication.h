/*
 * Records the application calls as strings in the test's journal, so a test can compare their
 * order with a list. GetMainFrame, GetProductName, PostFrameCommand and ProcessMainThreadWork
 * leave no entry, so an expected list must omit them.
 */
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "System/ApplicationBase.h"

// An application object that does nothing but note the calls the boot
// application makes, in order, into a journal the test owns.
class FakeApplication final : public ApplicationBase {
public:
    explicit FakeApplication(std::vector<std::string>& journal)
        : journal_(journal)
    {
    }

    bool Initialize(int, wchar_t**) override { return Note("Initialize", initializeResult); }
    bool InitPlatformServices() override { return Note("InitPlatformServices", true); }
    void Shutdown() override { Note("Shutdown"); }
    void ReleasePlatformServices() override { Note("ReleasePlatformServices"); }
    wxFrame* GetMainFrame() override { return nullptr; }
    // Narrows the path one character at a time, which keeps only plain ASCII text readable. The
    // path must not be null, as wcslen reads it.
    void OpenDocument(const wchar_t* path) override { Note("OpenDocument " + std::string(path, path + std::wcslen(path))); }
    void PostFrameCommand() override {}
    void ProcessMainThreadWork() override {}
    void CloseMainFrame() override { Note("CloseMainFrame"); }
    const wchar_t* GetProductName() override { return L"Fake"; }
    std::vector<std::wstring> GetRestartArguments() override
    {
        Note("GetRestartArguments");
        return restartArguments;
    }
    bool ShouldRestart() override { return Note("ShouldRestart", shouldRestart); }

    // Set these before the call that returns them.
    bool initializeResult = true;
    bool shouldRestart = false;
    std::vector<std::wstring> restartArguments;

private:
    void Note(const std::string& call) { journal_.push_back(call); }
    bool Note(const std::string& call, bool result)
    {
        journal_.push_back(call);
        return result;
    }

    // Held by reference, so the journal must outlive this object.
    std::vector<std::string>& journal_;
};
