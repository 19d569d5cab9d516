#include "UI/QoxApplication.h"

#include <cstring>

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <boost/filesystem/path.hpp>

#include "Engine/EngineAdapterMessageGlue.h"
#include "Log/ZelLog.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxEditorFolders.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxMappingFiles.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"

namespace fs = std::filesystem;

QoxApplicationCore::QoxApplicationCore()
{
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { applicationTimerTrigger(); });
}

QoxApplicationCore::~QoxApplicationCore() { Destroy(); }

bool QoxApplicationCore::Init()
{
    const fs::path logFolder = QoxEditorFolders::LogFolder();
    std::error_code error;
    if (!logFolder.empty()) {
        fs::create_directories(logFolder, error);
        if (fs::is_directory(logFolder, error))
            Zel::Singleton<Zel::Log>::Create(boost::filesystem::path((logFolder / "log.txt").string()));
    }
    ZEL_LOG_INFO("Mirovane starting");

    libraryRoot_ = QoxEditorFolders::LibraryRoot().wstring();
    ZEL_LOG_INFO("Media library root: %ls", libraryRoot_.c_str());

    gpu_ = std::make_unique<GPU::GPUService>();
    bool switchable = false;
    bool reference = false;
    bool runtimeMissing = false;
    if (gpu_->Init(switchable, reference, runtimeMissing) != 0) {
        ZEL_LOG_ERROR("The GPU service could not be initialised");
        gpu_.reset();
        return false;
    }
    gpuStarted_ = true;

    maskPool_ = std::make_unique<QoxMaskSourcePool>();
    manager_ = std::make_unique<QoxOutputManager>();
    if (!manager_->Init(gpu_.get())) {
        ZEL_LOG_ERROR("The mapping model could not be initialised");
        return false;
    }
    manager_->SetSourcePool(maskPool_.get());

    ipc_ = std::make_unique<IPCManager>();
    ZEL_LOG_INFO("Initialized IPCManager");
    pool_ = std::make_unique<QoxInputSourcePool>();
    pool_->Init(gpu_.get(), manager_.get(), ipc_.get(), "Pravion");
    const QString resources = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/Mirovane/"));
    adapter_ = std::make_unique<EngineAdapter>(*gpu_, *manager_, *pool_, (resources + QStringLiteral("/")).toStdWString());
    ipc_->RegisterEngineAdapter(adapter_.get());
    glue_ = std::make_unique<EngineAdapterMessageGlue>(*manager_, *pool_, *adapter_, false);
    glue_->Init();
    selection_ = std::make_unique<QoxSelectionController>();
    selection_->Init(nullptr, nullptr, nullptr, nullptr, manager_.get());
    adapter_->SetSelectionController(*selection_);
    files_ = std::make_unique<QoxMappingFiles>(*manager_, *pool_);

    window_ = std::make_unique<QoxMainWindow>(nullptr, this);
    window_->Init(manager_.get(), pool_.get(), maskPool_.get(), selection_.get());
    window_->show();
    // The engine needs the displays' layout, also when a mapping is loaded.
    manager_->DisplayHasReconfigured();

    const fs::path mapping = QoxEditorFolders::MappingFile(fs::path(libraryRoot_));
    if (!fs::exists(mapping, error) || !LoadMapping(mapping))
        makeGroupsPerDisplay();

    ipc_->Init(this);
    ipc_->RegisterOutputManager(manager_.get());
    window_->SelectFirstOutputGroup();
    LaunchEngine(EENGINEADAPTERMODE_PREVIEW);
    ipc_->SyncSharedMemWithCanvasVariables();
    timer_.start();
    pool_->ipcManagementUpdate(ipc_->GetConnectionInfo());
    RegisterCallback(ipc_->GetNotifier(), &QoxApplicationCore::ipcManagementUpdate);

    ZEL_LOG_INFO("Mirovane started");
    return true;
}

void QoxApplicationCore::Destroy()
{
    timer_.stop();
    if (ipc_)
        UnregisterCallback(ipc_->GetNotifier());
    // The engine draws into the main window's views: it stops before they go.
    if (adapter_)
        adapter_->Stop();
    if (window_) {
        window_->hide();
        window_.reset();
    }
    if (glue_) {
        glue_->Destroy();
        glue_.reset();
    }
    if (ipc_) {
        ipc_->UnregisterOutputManager();
        ipc_->UnregisterEngineAdapter();
    }
    files_.reset();
    if (adapter_) {
        adapter_->Destroy();
        adapter_.reset();
    }
    selection_.reset();
    if (pool_) {
        pool_->Destroy();
        pool_.reset();
    }
    ipc_.reset();
    manager_.reset();
    if (maskPool_) {
        maskPool_->Destroy();
        maskPool_.reset();
    }
    if (gpu_ && gpuStarted_)
        gpu_->Destroy();
    gpu_.reset();
    gpuStarted_ = false;
}

int32_t QoxApplicationCore::LaunchEngine(EENGINEADAPTERMODE mode)
{
    if (!adapter_ || !manager_)
        return -1;
    return adapter_->Start(manager_->GetGPULayout(), manager_->GetDisplaySettings(), mode);
}

void QoxApplicationCore::StopEngine()
{
    if (adapter_)
        adapter_->Stop();
}

void QoxApplicationCore::NewMapping()
{
    if (!manager_)
        return;
    if (selection_)
        selection_->TreeSelectionChanged({});
    manager_->DestroyAllGroups();
    makeGroupsPerDisplay();
}

void QoxApplicationCore::makeGroupsPerDisplay()
{
    manager_->RegenerateGPULayout(true);
}

bool QoxApplicationCore::LoadMapping(const fs::path& path)
{
    IPCApplicationNotifier::Data loading;
    applicationNotifier_.NotifyObservers(&loading);
    if (glue_)
        glue_->BlockSomeModelMessagesWhileLoadAMapping();
    const bool loaded = files_->Load(path);
    if (glue_)
        glue_->UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
    if (loaded && ipc_)
        ipc_->SyncSharedMemWithCanvasVariables();
    ZEL_LOG_INFO("%s the mapping %s", loaded ? "Loaded" : "Could not load", path.string().c_str());
    return loaded;
}

bool QoxApplicationCore::SaveMapping(const fs::path& path) { return files_ && files_->Save(path); }

bool QoxApplicationCore::ExportMapping(const fs::path& path) { return files_ && files_->Export(path); }

bool QoxApplicationCore::ImportMapping(const fs::path& path)
{
    if (!files_)
        return false;
    IPCApplicationNotifier::Data loading;
    applicationNotifier_.NotifyObservers(&loading);
    glue_->BlockSomeModelMessagesWhileLoadAMapping();
    const bool imported = files_->Import(path);
    glue_->UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
    if (imported && ipc_)
        ipc_->SyncSharedMemWithCanvasVariables();
    return imported;
}

bool QoxApplicationCore::IsMaxNbOfVirtualScreensReached()
{
    if (!manager_)
        return false;
    int count = 0;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        for (const auto& [id, surface] : it->second->GetVirtualScreenOutputs())
            count += surface != nullptr && !surface->IsRemoved() ? 1 : 0;
    }
    if (count <= kSurfaceLimit)
        return false;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Maximum Reached!"),
                    QStringLiteral("You have reached the maximum number\nof surfaces you can create!"), QMessageBox::Ok,
                    window_.get());
    box.exec();
    return true;
}

void QoxApplicationCore::SetDebugHUD(bool on)
{
    debugHUD_ = on;
    if (adapter_) {
        adapter_->SetDebugHUD(on);
        adapter_->Restart();
    }
}

void QoxApplicationCore::RepositionMainWindowToWhereMouseCursorIs()
{
    if (!window_)
        return;
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        window_->move(screen->availableGeometry().topLeft());
}

void QoxApplicationCore::Quit() { QCoreApplication::quit(); }

void QoxApplicationCore::applicationTimerTrigger()
{
    adapter_->Trigger();
    pool_->Trigger();
    ipc_->Trigger();
    manager_->Trigger();
    if (++ticks_ == 25)
        adapter_->RepositionFullscreenWindows();
}

void QoxApplicationCore::ipcManagementUpdate(Observable&, ObservableData* data)
{
    auto* update = dynamic_cast<IPCManager::IPCManagerNotifier::Data*>(data);
    if (update == nullptr)
        return;
    if (update->clientUpdate) {
        if (update->clientUpdate->kind == 1)
            manager_->SetForceToBlack((update->clientUpdate->value & 0xFF) != 0);
        else if (update->clientUpdate->kind == 0 && ipc_->IsClientFullScreen())
            LaunchEngine(EENGINEADAPTERMODE_FULLSCREEN);
    } else if (update->changeCode == 0) {
        pool_->ipcManagementUpdate(ipc_->GetConnectionInfo());
    }
}

QoxApplication::QoxApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    for (int i = 1; i < argc; ++i)
        forceCrash_ = forceCrash_ || std::strcmp(argv[i], "-forcecrash") == 0;
}

QoxApplication::~QoxApplication() { Destroy(); }
