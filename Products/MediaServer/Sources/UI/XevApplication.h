#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "System/ApplicationBase.h"

// The media server's application object. So far it prepares the log, the
// user folders, the trace recorder and the resource archive; the show, the
// engine and the frames join it later.
class XevApplication final : public ApplicationBase {
public:
    XevApplication();
    ~XevApplication() override;

    bool Initialize(int argc, wchar_t** argv) override;
    bool InitPlatformServices() override;
    void Shutdown() override;
    void ReleasePlatformServices() override;
    wxFrame* GetMainFrame() override;
    void OpenDocument(const wchar_t* path) override;
    void PostFrameCommand() override;
    void ProcessMainThreadWork() override;
    void CloseMainFrame() override;
    const wchar_t* GetCompanyName() override;
    const wchar_t* GetProductName() override;
    // "Zelkor Pravion 5.3.1"; "Pravion Ultor" once the layers are set up.
    std::wstring GetVersionTitle(bool withVersion) override;
    int GetVersionMajor() override;
    int GetVersionMinor() override;
    int GetVersionRevision() override;
    const wchar_t* GetVersionSuffix() override;
    std::vector<std::wstring> GetRestartArguments() override;
    bool ShouldRestart() override;

    // The installed application object, when it is this class.
    static XevApplication* GetInstance();
    // 1: Brisa (theater mode), 0: Ultor (fixture mode).
    uint8_t GetApplicationMode() const { return applicationMode_; }

    static constexpr size_t kMaxTitleLength = 511;

private:
    // "-trace" or "-trace-force" among the arguments after the program path
    // starts a recorder on the log folder; otherwise one that records nothing.
    void InstallTraceRecorder(int argc, wchar_t** argv);
    // The log folder takes the log, the traces and the crash reports: start-up
    // cannot go on when it cannot be written.
    bool IsLogFolderWritable();

    uint8_t applicationMode_ = 1;
    int32_t layerLimit_ = 0;
    // Every argument, the program path first, for a restart.
    std::vector<std::wstring> arguments_;
    bool restartRequested_ = false;
};
