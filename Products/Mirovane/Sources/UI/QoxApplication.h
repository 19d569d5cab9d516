#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "Engine/EngineAdapter.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/GPUService.h"
#include "InterProcess/IPCApplication.h"
#include "InterProcess/IPCManager.h"
#include "Model/VisualSources/QoxSourcePool.h"

class EngineAdapterMessageGlue;
class QoxInputSourcePool;
class QoxMainWindow;
class QoxMappingFiles;
class QoxOutputManager;
class QoxSelectionController;

// The editor's services in start-up order: GPU service, model, shared-memory
// server, input sources, engine and its glue, selection, undo, main window;
// the mapping of the media library, the engine launch and the 35 ms tick.
// Kept apart from the toolkit's application object so that the same start
// runs inside a test process that has its own.
class QoxApplicationCore : public IPCApplication, public T_CallbackObserver<QoxApplicationCore> {
public:
    static constexpr int kTickMs = 35;
    static constexpr int kSurfaceLimit = 200;

    QoxApplicationCore();
    ~QoxApplicationCore() override;
    QoxApplicationCore(const QoxApplicationCore&) = delete;
    QoxApplicationCore& operator=(const QoxApplicationCore&) = delete;

    // False when a service cannot start; the caller then runs no event loop.
    bool Init();
    void Destroy();

    int32_t LaunchEngine(EENGINEADAPTERMODE mode);
    void StopEngine();
    void NewMapping();
    bool LoadMapping(const std::filesystem::path& path);
    bool SaveMapping(const std::filesystem::path& path);
    bool ExportMapping(const std::filesystem::path& path);
    bool ImportMapping(const std::filesystem::path& path);
    // More than the limit of surfaces in all groups: says so in a box.
    bool IsMaxNbOfVirtualScreensReached();
    bool IsDebugHUDEnabled() const { return debugHUD_; }
    void SetDebugHUD(bool on);
    void RepositionMainWindowToWhereMouseCursorIs();
    // Asks the event loop to end.
    virtual void Quit();

    const std::wstring& GetLibraryRootFolder() const { return libraryRoot_; }
    QoxMainWindow* GetMainWindow() const { return window_.get(); }
    QoxOutputManager* GetOutputManager() const { return manager_.get(); }
    QoxInputSourcePool* GetInputSourcePool() const { return pool_.get(); }
    QoxMaskSourcePool* GetMaskSourcePool() const { return maskPool_.get(); }
    QoxSelectionController* GetSelectionController() const { return selection_.get(); }
    EngineAdapter* GetEngineAdapter() const { return adapter_.get(); }
    IPCApplicationNotifier& GetApplicationNotifier() override { return applicationNotifier_; }

private:
    void applicationTimerTrigger();
    void ipcManagementUpdate(Observable& observable, ObservableData* data);
    void makeGroupsPerDisplay();

    std::wstring libraryRoot_;
    std::unique_ptr<GPU::GPUService> gpu_;
    std::unique_ptr<QoxMaskSourcePool> maskPool_;
    std::unique_ptr<QoxOutputManager> manager_;
    std::unique_ptr<IPCManager> ipc_;
    std::unique_ptr<QoxInputSourcePool> pool_;
    std::unique_ptr<EngineAdapter> adapter_;
    std::unique_ptr<EngineAdapterMessageGlue> glue_;
    std::unique_ptr<QoxSelectionController> selection_;
    std::unique_ptr<QoxMappingFiles> files_;
    std::unique_ptr<QoxMainWindow> window_;
    QTimer timer_;
    IPCApplicationNotifier applicationNotifier_;
    int ticks_ = 0;
    bool debugHUD_ = false;
    bool gpuStarted_ = false;
};

// The program's application object: the toolkit's application and the
// editor's services, torn down in reverse order.
class QoxApplication : public QApplication, public QoxApplicationCore {
public:
    QoxApplication(int& argc, char** argv);
    ~QoxApplication() override;
    QoxApplication(const QoxApplication&) = delete;
    QoxApplication& operator=(const QoxApplication&) = delete;

    bool IsCrashTestRequested() const { return forceCrash_; }
    void Quit() override { QApplication::quit(); }

private:
    bool forceCrash_ = false;
};
