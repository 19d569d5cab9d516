#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include "Engine/EngineAdapter.h"
#include "Framework/T_CallbackObserver.h"
#include "GPU/GPUService.h"
#include "InterProcess/IPCApplication.h"
#include "InterProcess/IPCManager.h"
#include "Model/QoxPreferences.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/QoxMonitorIdentifierController.h"
#include "UI/QoxPrompts.h"

class EngineAdapterMessageGlue;
class QoxInputSourcePool;
class QoxMainWindow;
class QoxMappingFiles;
class QoxOutputManager;
class QoxSelectionController;

// The editor's services in start-up order: GPU service, model, preferences,
// shared-memory server, input and mask sources, engine and its glue,
// selection, undo, main window; the current mapping of the media library,
// the engine launch and the 35 ms tick. Kept apart from the toolkit's
// application object so that the same start runs inside a test process that
// has its own.
class QoxApplicationCore : public IPCApplication, public T_CallbackObserver<QoxApplicationCore> {
public:
    static constexpr int kTickMs = 35;
    static constexpr int kRepositionTick = 25;
    static constexpr int kSurfaceLimit = 200;
    // The clock of the last engine launch and of the display changes.
    using Clock = std::function<QDateTime()>;
    // The steps of one application tick, in their order.
    enum class TickStep { EngineWatchdog, InputSources, SharedMemory, MonitorIdentifiers, Model };
    using TickObserver = std::function<void(TickStep)>;

    QoxApplicationCore();
    ~QoxApplicationCore() override;
    QoxApplicationCore(const QoxApplicationCore&) = delete;
    QoxApplicationCore& operator=(const QoxApplicationCore&) = delete;

    // False when a step of the start fails; the caller then runs no event loop.
    bool Init();
    void Destroy();
    // The first step of Destroy: stops the engine and takes the main window
    // down with its panels, leaving the model, the pools and the engine's
    // services in place.
    void CloseMainWindow();

    int32_t LaunchEngine(EENGINEADAPTERMODE mode);
    void StopEngine();

    // The current mapping: "<library root>/Mirovane/Mapping.xml", beside
    // the media server's "Outputs.xml".
    std::wstring GetCurrentMappingPath() const;
    std::wstring GetCurrentPresetsPath() const;
    bool NewMapping();
    // ask: an older format may be converted after asking (start-up only).
    bool LoadMapping(const std::filesystem::path& path, bool ask = false);
    bool SaveMapping(const std::filesystem::path& path);
    bool ExportMapping(const std::filesystem::path& archive);
    bool ImportMapping(const std::filesystem::path& archive);
    void ReloadMasks();
    void CreateDefaultFullscreenSurfaces();

    // The library root named by the media server's preferences file, and
    // its crash-report switches; false when no root is known.
    bool ReadPravionLibraryPath(std::wstring& root, bool& upload, bool& compression, bool& rateLimit);
    // The VJ product's support folder, made when missing; always true.
    bool GetOrvelleResourcesPath(std::wstring& root, bool& upload, bool& compression, bool& rateLimit);

    // More than the limit of surfaces in all groups: says so in a box.
    bool IsMaxNbOfVirtualScreensReached();
    bool IsDebugHUDEnabled() const { return debugHUD_; }
    void SetDebugHUD(bool on);
    bool AreExternalSourcesPossible() const { return gpu_ != nullptr; }
    // Moves the window's frame to the cursor, or to the edge of the cursor's
    // display when the cursor is within 100 pixels of its far edge; not
    // onto a display showing the mapping full-screen.
    void RepositionMainWindowToWhereMouseCursorIs();
    // Every group on, but the one whose display holds the main window's centre.
    void ActivateAllOutputGroupsExceptGUIOne();
    // Asks the event loop to end.
    virtual void Quit();

    // One application tick: engine watchdog, input sources, shared-memory
    // exchange, model; the 25th after a display change places the engine's
    // full-screen windows again.
    void applicationTimerTrigger();
    void workAreaResized(int screen);
    void screenCountChanged(int count);

    // Where the boxes and dialogs go; the real ones unless a test sets its own.
    void SetPrompts(QoxPrompts* prompts) { prompts_ = prompts != nullptr ? prompts : &widgetPrompts_; }
    QoxPrompts& GetPrompts() const { return *prompts_; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Told of each tick step just before it runs.
    void SetTickObserver(TickObserver observer) { tickObserver_ = std::move(observer); }
    int GetTickCount() const { return ticks_; }
    QTimer& GetTimer() { return timer_; }
    const QDateTime& GetLastEngineLaunch() const { return lastEngineLaunch_; }

    const std::wstring& GetLibraryRootFolder() const { return libraryRoot_; }
    QoxMainWindow* GetMainWindow() const { return window_.get(); }
    QoxOutputManager* GetOutputManager() const { return manager_.get(); }
    QoxInputSourcePool* GetInputSourcePool() const { return pool_.get(); }
    QoxMaskSourcePool* GetMaskSourcePool() const { return maskPool_.get(); }
    QoxSelectionController* GetSelectionController() const;
    QoxPreferences* GetPreferences() const { return preferences_.get(); }
    EngineAdapter* GetEngineAdapter() const { return adapter_.get(); }
    QoxMonitorIdentifierController* GetMonitorIdentifierController() const { return identifiers_.get(); }
    IPCApplicationNotifier& GetApplicationNotifier() override { return applicationNotifier_; }

protected:
    // The crash reporter of step 9; the program's application object starts
    // it, a test process has none.
    virtual void StartCrashReporter(bool upload, bool compression, bool rateLimit);

private:
    bool initLibraryRoot();
    bool askForLibrary();
    void ipcManagementUpdate(Observable& observable, ObservableData* data);
    // The engine full screen exactly while the linked media server is.
    void followClientFullscreen();
    void gpuLayoutRegenerated(Observable& observable, ObservableData* data);
    void displayChanged();
    bool askToConvert(const std::filesystem::path& path);

    std::wstring libraryRoot_;
    QoxWidgetPrompts widgetPrompts_;
    QoxPrompts* prompts_ = &widgetPrompts_;
    Clock clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    TickObserver tickObserver_;
    std::unique_ptr<GPU::GPUService> gpu_;
    std::unique_ptr<QoxPreferences> preferences_;
    std::unique_ptr<QoxMaskSourcePool> maskPool_;
    std::unique_ptr<QoxOutputManager> manager_;
    std::unique_ptr<IPCManager> ipc_;
    std::unique_ptr<QoxInputSourcePool> pool_;
    std::unique_ptr<EngineAdapter> adapter_;
    std::unique_ptr<EngineAdapterMessageGlue> glue_;
    std::unique_ptr<QoxMappingFiles> files_;
    std::unique_ptr<QoxMainWindow> window_;
    std::unique_ptr<QoxMonitorIdentifierController> identifiers_;
    QTimer timer_;
    std::vector<QMetaObject::Connection> screenConnections_;
    IPCApplicationNotifier applicationNotifier_;
    QDateTime lastEngineLaunch_;
    EENGINEADAPTERMODE rememberedMode_ = EENGINEADAPTERMODE_PREVIEW;
    int ticks_ = 0;
    bool debugHUD_ = false;
    bool gpuStarted_ = false;
    bool observingLayout_ = false;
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

protected:
    void StartCrashReporter(bool upload, bool compression, bool rateLimit) override;

private:
    bool forceCrash_ = false;
};
