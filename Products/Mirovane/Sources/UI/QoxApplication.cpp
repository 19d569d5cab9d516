/*
 * Starts the mapping editor, keeps it running from a timer and takes it down again. Init builds
 * the parts in order of dependence, each later one holding pointers or references to earlier ones;
 * CloseMainWindow and then Destroy release the users before what they use. In between, control
 * comes in through the timer's tick, the toolkit's screen signals, and the callbacks of the output
 * manager and the IPC manager, which place, stop or start the engine as the displays or the media
 * server change. Loading or renewing a mapping holds back the glue's messages while the model is
 * replaced, then lets it sync once. QoxApplication adds the toolkit's application object and the
 * crash reporter.
 */
#include "UI/QoxApplication.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include <QByteArray>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextCodec>
#include <boost/filesystem/path.hpp>
#include <tinyxml2.h>

#include "File/ZelQtFileName.h"
#include "ApplicationInfo.h"
#include "ApplicationMode.h"
#include "Breakpad/Breakpad.h"
#include "Engine/EngineAdapterMessageGlue.h"
#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "UI/QoxEditorFolders.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxMappingFiles.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"

namespace fs = std::filesystem;

namespace {

// The toolkit's number for UTF-8.
constexpr int kUtf8Mib = 106;

// The media server's preferences file in the encoding its byte-order mark
// names (the media server writes UTF-16LE after FF FE), as UTF-8; a folder
// name's byte outside UTF-8, which UTF-16 holds as its lone surrogate, as
// that byte again.
QByteArray DecodedPreferences(const QByteArray& bytes)
{
    // Text without a UTF-16 mark is read as it is.
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    // A null codec means no byte-order mark was found. Bytes with a UTF-8 mark go back with the
    // mark still on them, since tinyxml2 skips it when parsing.
    if (codec == nullptr || codec->mibEnum() == kUtf8Mib)
        return bytes;
    // For example FF FE 3C 00 is taken as UTF-16LE and comes out as the single byte 3C, "<".
    const std::string text = Zel::FileNameBytes(Zel::WideFromQt(codec->toUnicode(bytes)));
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

} // namespace

QoxApplicationCore::QoxApplicationCore()
{
    // Sets only the interval; Init connects and starts the timer as nearly its last step, so no
    // tick finds a half-built application.
    timer_.setInterval(kTickMs);
}

QoxApplicationCore::~QoxApplicationCore() { Destroy(); }

// Returns false at the first step that cannot be done and leaves what was built so far in the
// members. Destroy copes with that state because it checks the parts that may be missing.
bool QoxApplicationCore::Init()
{
    ApplicationInfo::Init();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/flaticon.otf"));

    // The folder holding the program's folder ("bin" and "share" side by side).
    const QString bin = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    std::cout << bin.toStdString() << std::endl;

    const fs::path logFolder = QoxEditorFolders::LogFolder();
    std::error_code error;
    // The error_code overloads keep a folder that cannot be made from throwing. The log is created
    // only once the folder is really there; otherwise the start goes on without it.
    if (!logFolder.empty()) {
        fs::create_directories(logFolder, error);
        if (fs::is_directory(logFolder, error))
            Zel::Singleton<Zel::Log>::Create(boost::filesystem::path((logFolder / "log.txt").string()));
    }
    ZEL_LOG_INFO("%s %s", ApplicationInfo::applicationName_.c_str(), ApplicationInfo::versionString_.c_str());
    ZEL_LOG_INFO("--------------------------------------");

    if (!ApplicationMode::Instance().Init()) {
        prompts_->Tell(QMessageBox::Critical, QStringLiteral("Mirovane"),
                       QStringLiteral("Error with resource file. could not launch Mirovane"));
        return false;
    }

    // These defaults hold wherever the preferences say nothing: a missing attribute leaves its
    // flag as it is, and the Orvelle branch does not touch the three at all.
    bool upload = true;
    bool compression = true;
    bool rateLimit = true;
    if (ApplicationMode::Instance().GetMode() == ApplicationMode::kPravion) {
        // The user is asked only when the preferences yield no library folder. Choosing to quit
        // there ends Init before the GPU or the model is started.
        if (!ReadPravionLibraryPath(libraryRoot_, upload, compression, rateLimit) && !askForLibrary())
            return false;
    } else {
        GetOrvelleResourcesPath(libraryRoot_, upload, compression, rateLimit);
    }
    // Comes after the preferences, which carry its three flags, and before the GPU service, so
    // that a crash while the GPU starts already finds the reporter in place.
    StartCrashReporter(upload, compression, rateLimit);

    gpu_ = std::make_unique<GPU::GPUService>();
    bool switchable = false;
    bool reference = false;
    bool runtimeMissing = false;
    // Anything but 0 is a failure. gpuStarted_ is then still false, and the service is dropped
    // without its Destroy being called.
    if (gpu_->Init(switchable, reference, runtimeMissing) != 0) {
        ZEL_LOG_ERROR("Application: FATAL ERROR intializing GPUService! Insufficient Hardware! Update Video drivers!");
        gpu_.reset();
        prompts_->Tell(QMessageBox::Critical, QStringLiteral("Error: Could not launch application!"),
                       QStringLiteral("Could not launch Mirovane! Insufficient Hardware! Update Video drivers!"));
        return false;
    }
    gpuStarted_ = true;

    manager_ = std::make_unique<QoxOutputManager>();
    if (!manager_->Init(gpu_.get())) {
        ZEL_LOG_ERROR("The mapping model could not be initialised");
        return false;
    }
    ZEL_LOG_INFO("Initialized QoxOutputManager");

    preferences_ = std::make_unique<QoxPreferences>();
    preferences_->Init();
    preferences_->ReadSettings(ApplicationMode::Instance().GetSettings());
    ZEL_LOG_INFO("Initialized preferences");
    // The connections are kept because their lambdas capture this object: CloseMainWindow cuts
    // them first, so a screen change during the teardown cannot reach parts that are going away.
    screenConnections_.push_back(QObject::connect(qApp, &QGuiApplication::screenAdded, [this](QScreen*) {
        screenCountChanged(QGuiApplication::screens().size());
    }));
    screenConnections_.push_back(QObject::connect(qApp, &QGuiApplication::screenRemoved, [this](QScreen*) {
        screenCountChanged(QGuiApplication::screens().size());
    }));
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        screenConnections_.push_back(QObject::connect(screens[i], &QScreen::availableGeometryChanged,
                                                      [this, i](const QRect&) { workAreaResized(i); }));

    ipc_ = std::make_unique<IPCManager>();
    ZEL_LOG_INFO("Initialized IPCManager");

    pool_ = std::make_unique<QoxInputSourcePool>();
    const bool orvelle = ApplicationMode::Instance().GetMode() == ApplicationMode::kOrvelle;
    pool_->Init(gpu_.get(), manager_.get(), ipc_.get(), orvelle ? "Orvelle" : "Pravion");
    ZEL_LOG_INFO("Initialized QoxInputSourcePool");

    // The output manager keeps working with this pool, which is why Destroy lets the manager go
    // before the pool.
    maskPool_ = std::make_unique<QoxMaskSourcePool>();
    maskPool_->Init(gpu_.get());
    manager_->SetSourcePool(maskPool_.get());
    ZEL_LOG_INFO("Initialized QoxMaskSourcePool");

    // cleanPath drops the trailing slash, so the engine's path gets one back below: a program in
    // /opt/x/bin gives /opt/x/share/Mirovane and then /opt/x/share/Mirovane/.
    const QString resources = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/Mirovane/"));
    // Built from references to the GPU service, the model and the input pool, so all three must
    // outlive it.
    adapter_ = std::make_unique<EngineAdapter>(*gpu_, *manager_, *pool_, Zel::WideFromQt(resources + QStringLiteral("/")));
    ZEL_LOG_INFO("Initialized EngineAdapter");
    ipc_->RegisterEngineAdapter(adapter_.get());

    glue_ = std::make_unique<EngineAdapterMessageGlue>(*manager_, *pool_, *adapter_, false);
    glue_->Init();
    ZEL_LOG_INFO("Initialized EngineAdapterMessageGlue");

    files_ = std::make_unique<QoxMappingFiles>(*manager_, *pool_);
    // The window and the identifier controller need each other: the window is constructed first,
    // the controller gets its pointer, and only then does the window's Init receive the
    // controller.
    window_ = std::make_unique<QoxMainWindow>(nullptr, this);
    identifiers_ = std::make_unique<QoxMonitorIdentifierController>(window_.get(), manager_.get(), adapter_.get());
    ZEL_LOG_INFO("Initialized QoxMonitorIdentifierController");

    window_->Init(manager_.get(), pool_.get(), maskPool_.get(), preferences_.get(), identifiers_.get());
    window_->show();
    manager_->DisplayHasReconfigured();
    // The selection controller is reached through the window, so the engine and the glue may use
    // it only while the window lives; CloseMainWindow detaches both before it resets the window.
    adapter_->SetSelectionController(*window_->GetSelectionController());
    glue_->SetSelectionController(*window_->GetSelectionController());
    manager_->SetMultiSampled(preferences_->multisampling_);
    ZEL_LOG_INFO("Initialized GUI");

    // Registered only after DisplayHasReconfigured above, so a layout notice sent by that call
    // does not try to stop or launch the engine from here. observingLayout_ tells CloseMainWindow
    // that there is a callback to take back.
    RegisterCallback(manager_->GetGPULayoutNotifier(), &QoxApplicationCore::gpuLayoutRegenerated);
    observingLayout_ = true;
    // Reads the window's position, so it has to follow show().
    ActivateAllOutputGroupsExceptGUIOne();

    if (!libraryRoot_.empty()) {
        const fs::path folder = Zel::FileSystemPath(libraryRoot_) / "Mirovane";
        // mkdir makes just this one folder, so the library root has to exist already; when the
        // folder is there it changes nothing.
        QDir().mkdir(Zel::QtFileName(folder));
        const fs::path mapping = Zel::FileSystemPath(GetCurrentMappingPath());
        if (fs::exists(mapping, error)) {
            ZEL_LOG_INFO("Load current mapping...");
            // A mapping that exists but does not load ends the start. Default surfaces are made
            // only when there is no mapping, never in place of one that failed.
            if (!LoadMapping(mapping, true))
                return false;
        } else {
            CreateDefaultFullscreenSurfaces();
        }
    } else {
        CreateDefaultFullscreenSurfaces();
    }
    ZEL_LOG_INFO("Default Fullscreen Surfaces");

    ipc_->Init(this);
    ipc_->RegisterOutputManager(manager_.get());
    window_->SelectFirstOutputGroup();
    LaunchEngine(EENGINEADAPTERMODE_PREVIEW);
    ZEL_LOG_INFO("Launched engine");
    ipc_->SyncSharedMemWithCanvasVariables();
    // Connected this late because a tick triggers the engine, the pools' sources, the IPC manager,
    // the identifiers and the model in turn.
    QObject::connect(&timer_, &QTimer::timeout, [this] { applicationTimerTrigger(); });
    timer_.start();
    // Hands the pool the present connection state once by hand; the callback registered next
    // brings only the changes that follow.
    pool_->ipcManagementUpdate(ipc_->GetConnectionInfo());
    RegisterCallback(ipc_->GetNotifier(), &QoxApplicationCore::ipcManagementUpdate);
    return true;
}

// Ask answers with the position of the chosen button, so 0 is "Choose" and anything else quits.
// Cancelling the folder dialog gives no folder, and the loop shows the question again; only a
// chosen folder is stored.
bool QoxApplicationCore::askForLibrary()
{
    ZEL_LOG_INFO("Pravion Library not found");
    QoxPromptBox box;
    box.text = QStringLiteral("Pravion Library not found, please choose a working directory");
    box.buttons = {{QStringLiteral("Choose"), QMessageBox::AcceptRole}, {QStringLiteral("Quit"), QMessageBox::RejectRole}};
    for (;;) {
        if (prompts_->Ask(box) != 0) {
            ZEL_LOG_INFO("Shutting down because Pravion libary is missing");
            return false;
        }
        if (const std::optional<QString> folder = prompts_->ChooseFolder(QStringLiteral("working directory"))) {
            libraryRoot_ = Zel::WideFromQt(*folder);
            return true;
        }
    }
}

// Does nothing in the core; QoxApplication has the version that installs a reporter.
void QoxApplicationCore::StartCrashReporter(bool, bool, bool) {}

// Cuts off every source of calls before it takes parts away: screen signals, callbacks and timer
// first, then the identifiers, which hold the window's pointer, then the engine's drawing, and the
// window last. The model, pools and engine object stay for Destroy.
void QoxApplicationCore::CloseMainWindow()
{
    for (const QMetaObject::Connection& connection : screenConnections_)
        QObject::disconnect(connection);
    screenConnections_.clear();
    if (ipc_)
        UnregisterCallback(ipc_->GetNotifier());
    if (manager_ && observingLayout_)
        UnregisterCallback(manager_->GetGPULayoutNotifier());
    observingLayout_ = false;
    timer_.stop();
    identifiers_.reset();
    // The engine draws into the main window's views: it stops before they go.
    if (adapter_)
        adapter_->Stop();
    // The glue and the engine follow the window's selection: they let go
    // of it before the window takes it down.
    if (glue_) {
        glue_->Destroy();
        glue_.reset();
    }
    if (adapter_)
        adapter_->ClearSelectionController();
    if (window_) {
        window_->hide();
        window_.reset();
    }
}

// Releases each part before the ones it was given: the file helper before the model and pool it
// refers to, the engine before the input pool, that pool before the IPC manager, and the GPU
// service after everything that was started with it. Pointers are reset on the way, so a second
// run, from the base destructor, finds nothing left to release.
void QoxApplicationCore::Destroy()
{
    CloseMainWindow();
    if (ipc_) {
        // The IPC manager outlives the engine here, so it must forget the engine and the model
        // before they are destroyed.
        ipc_->UnregisterOutputManager();
        ipc_->UnregisterEngineAdapter();
    }
    files_.reset();
    if (adapter_) {
        adapter_->Destroy();
        adapter_.reset();
    }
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
    // Destroy is called on the service only if its Init succeeded.
    if (gpu_ && gpuStarted_)
        gpu_->Destroy();
    gpu_.reset();
    gpuStarted_ = false;
    if (preferences_) {
        preferences_->Destroy();
        preferences_.reset();
    }
}

// A result of 0 means success and is also returned when there is no engine or model yet. Only a
// real, successful start records the time, which workAreaResized uses to recognise changes that
// the launch itself caused.
int32_t QoxApplicationCore::LaunchEngine(EENGINEADAPTERMODE mode)
{
    if (!adapter_ || !manager_)
        return 0;
    const int32_t result = adapter_->Start(manager_->GetGPULayout(), manager_->GetDisplaySettings(), mode);
    if (result == 0)
        lastEngineLaunch_ = clock_();
    return result;
}

void QoxApplicationCore::StopEngine()
{
    if (adapter_)
        adapter_->Stop();
}

std::wstring QoxApplicationCore::GetCurrentMappingPath() const
{
    return libraryRoot_ + L"/Mirovane/" + Zel::WideFileName(QoxMappingFiles::kMappingFile);
}

std::wstring QoxApplicationCore::GetCurrentPresetsPath() const
{
    return libraryRoot_ + L"/Mirovane/" + Zel::WideFileName(QoxMappingFiles::kOutputsFile);
}

// Null before the window is built and after CloseMainWindow, so callers have to check it.
QoxSelectionController* QoxApplicationCore::GetSelectionController() const
{
    return window_ ? window_->GetSelectionController() : nullptr;
}

// Empties the model and fills it again from the present GPU layout, with each active group getting
// a default surface. The window forgets its mapping file, so the new mapping is no longer tied to
// the old one's file.
bool QoxApplicationCore::NewMapping()
{
    IPCApplicationNotifier::Data loading;
    applicationNotifier_.NotifyObservers(&loading);
    if (!manager_)
        return true;
    // The selection is emptied while the groups still exist; afterwards it would name rows and
    // surfaces that are gone.
    if (QoxSelectionController* selection = GetSelectionController())
        selection->TreeSelectionChanged({});
    // Block and unblock must come in pairs. In between the glue does not pass on the many single
    // changes, and unblocking brings the engine up to date in one go.
    if (glue_)
        glue_->BlockSomeModelMessagesWhileLoadAMapping();
    manager_->DestroyAllGroups();
    manager_->RegenerateGPULayout(true);
    if (glue_)
        glue_->UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
    ActivateAllOutputGroupsExceptGUIOne();
    CreateDefaultFullscreenSurfaces();
    if (window_) {
        window_->ForgetMappingFile();
        window_->SelectFirstOutputGroup();
    }
    return true;
}

// Returns true to go on with the conversion and false to close. The answer is the button's
// position in the list, so the cases below must follow the order in which the buttons are added.
bool QoxApplicationCore::askToConvert(const fs::path& path)
{
    QoxPromptBox box;
    box.icon = QMessageBox::Question;
    box.title = QStringLiteral("Export old version");
    box.text = QStringLiteral("The library format has changed. Continue or close the application?");
    box.buttons = {{QStringLiteral("continue and export"), QMessageBox::YesRole},
                   {QStringLiteral("continue and don't export"), QMessageBox::NoRole},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Close}};
    for (;;) {
        switch (prompts_->Ask(box)) {
        case 0: {
            ZEL_LOG_INFO("Exporting file '%ls'", Zel::WidePath(path).c_str());
            const std::optional<QString> archive =
                prompts_->ChooseFileToSave(QStringLiteral("Save File"), QStringLiteral("Mapping files (*.qoxp)"));
            // Archives the whole folder that holds the mapping. A cancelled file dialog or a
            // failed compression falls through to the loop and asks again, so the export choice
            // goes on only once an archive was written.
            if (archive && QoxMappingFiles::CompressFolder(Zel::FileSystemPath(*archive), path.parent_path()))
                return true;
            break;
        }
        case 1:
            return true;
        case 2:
            return false;
        default:
            break;
        }
    }
}

// Checks the file completely before the model is touched: it must parse, have both expected
// elements and not be too new. Then the model, the masks and the input sources are restored in
// that order, and a converted mapping is saved. With ask false, as for an import, an older format
// is loaded without a question, a safety copy or a save.
bool QoxApplicationCore::LoadMapping(const fs::path& path, bool ask)
{
    std::error_code error;
    // The temporary file is a copy of the mapping from before a conversion. A load that fails
    // halfway leaves it on disk, so finding one means that an earlier conversion did not finish.
    const fs::path temporary = path.string() + ".tmp";
    const fs::path backup = path.string() + ".bak";
    if (fs::exists(temporary, error)) {
        ZEL_LOG_INFO("Temporary file '%ls.tmp' found", Zel::WidePath(path).c_str());
        QoxPromptBox box;
        box.icon = QMessageBox::Warning;
        box.title = QStringLiteral("Conversion");
        box.text = QStringLiteral(
            "Found temporary conversion file. You want to try to convert it again or close the application?");
        box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Retry},
                       {QString(), QMessageBox::RejectRole, QMessageBox::Close}};
        box.defaultButton = 0;
        if (prompts_->Ask(box) != 0)
            return false;
        // skip_existing leaves a mapping that is present as it is; the copy only fills in for a
        // missing one.
        fs::copy_file(temporary, path, fs::copy_options::skip_existing, error);
    }

    IPCApplicationNotifier::Data loading;
    applicationNotifier_.NotifyObservers(&loading);
    // Raises the flag for the time of the load and lowers it in the destructor, so each of the
    // early returns below clears it too.
    struct BlockFlag {
        IPCManager* ipc;
        explicit BlockFlag(IPCManager* manager) : ipc(manager) { set(true); }
        ~BlockFlag() { set(false); }
        void set(bool on) const
        {
            if (ipc != nullptr)
                ipc->blockCanvasChanges = on;
        }
    } block(ipc_.get());

    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Preset to the error for a file that cannot be opened, so a failed fopen takes the same path
    // as a failed parse.
    tinyxml2::XMLError parsed = tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        parsed = document.LoadFile(file);
        std::fclose(file);
    }
    if (parsed != tinyxml2::XML_SUCCESS) {
        const char* text = document.ErrorStr();
        ZEL_LOG_ERROR("Could not load mapping file (\"%s\": \"%s\")", tinyxml2::XMLDocument::ErrorIDToName(parsed),
                      text != nullptr ? text : "");
        // Kept for a look; the next start begins a new mapping.
        if (parsed != tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED && parsed != tinyxml2::XML_ERROR_FILE_NOT_FOUND)
            Zel::KeepAsBad(path, "not a mapping the editor can read");
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("MIROVANE");
    if (root == nullptr) {
        ZEL_LOG_ERROR("Could not find master node");
        return false;
    }
    const tinyxml2::XMLElement* content = root->FirstChildElement("OUTPUTMANAGER");
    if (content == nullptr)
        return false;
    // Without a VERSION attribute both comparisons are skipped and the content is restored as it
    // stands. Otherwise, with a current format N, N + 1 is refused, N loads directly and N - 1
    // asks first when asking is allowed.
    int format = 0;
    const bool hasFormat = content->QueryIntAttribute("VERSION", &format) == tinyxml2::XML_SUCCESS;
    bool conversion = false;
    if (hasFormat && format > QoxMappingFiles::kCurrentFormat) {
        ZEL_LOG_ERROR("File '%ls' is to new", Zel::WidePath(path.filename()).c_str());
        prompts_->Tell(QMessageBox::Critical, QStringLiteral("File to new"),
                       QStringLiteral("File version is %1, but only up to %2 is supported")
                           .arg(format)
                           .arg(QoxMappingFiles::kCurrentFormat));
        return false;
    }
    if (hasFormat && format < QoxMappingFiles::kCurrentFormat && ask) {
        // The copy is made before the question, because saving the converted mapping later writes
        // over the original. If the user closes instead, the copy is removed and the next start
        // asks anew.
        fs::copy_file(path, temporary, fs::copy_options::overwrite_existing, error);
        if (!askToConvert(path)) {
            ZEL_LOG_INFO("Closing application");
            fs::remove(temporary, error);
            return false;
        }
        ZEL_LOG_INFO("Converting file '%ls'", Zel::WidePath(path.filename()).c_str());
        conversion = true;
    }

    if (glue_)
        glue_->BlockSomeModelMessagesWhileLoadAMapping();
    // A failed restore must still unblock the glue, or it would go on holding back messages for
    // the rest of the run.
    if (!manager_->Restore(content)) {
        if (glue_)
            glue_->UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
        return false;
    }
    // Done while the glue is still blocked, so the sync that follows already sees the reloaded
    // masks.
    ReloadMasks();
    if (glue_)
        glue_->UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
    // Lowered early so that the canvas variables are synced with changes allowed again. The
    // destructor lowers it a second time, which changes nothing.
    block.set(false);
    if (ipc_)
        ipc_->SyncSharedMemWithCanvasVariables();
    // A mapping without this element is accepted and leaves the input pool as it is; an element
    // that cannot be restored fails the load.
    if (const tinyxml2::XMLElement* sources = root->FirstChildElement("SOURCE_POOL"))
        if (!pool_->Restore(sources))
            return false;

    // If the save fails, the temporary copy stays, and the next load of this mapping offers the
    // retry.
    if (conversion) {
        if (!SaveMapping(Zel::FileSystemPath(GetCurrentMappingPath()))) {
            ZEL_LOG_ERROR("Could not save mapping in Library");
            prompts_->Tell(QMessageBox::Critical, QStringLiteral("Saving error"),
                           QStringLiteral("Failed saving mapping in Library!"));
            return false;
        }
        // The first backup is kept: only when there is none does the copy become the .bak file.
        // After a rename the remove below finds nothing; otherwise it deletes the copy.
        if (!fs::exists(backup, error))
            fs::rename(temporary, backup, error);
    }
    fs::remove(temporary, error);
    return true;
}

// False as well when Init has not yet made the file helper.
bool QoxApplicationCore::SaveMapping(const fs::path& path) { return files_ && files_->Save(path); }

// The archive is built from the files in the library, not from the model, so the current state has
// to be saved there first.
bool QoxApplicationCore::ExportMapping(const fs::path& archive)
{
    if (!SaveMapping(Zel::FileSystemPath(GetCurrentMappingPath()))) {
        ZEL_LOG_ERROR("Could not save mapping in Library before exporting");
        return false;
    }
    if (!QoxMappingFiles::Export(archive, Zel::FileSystemPath(GetCurrentMappingPath()),
                                  Zel::FileSystemPath(GetCurrentPresetsPath()))) {
        ZEL_LOG_ERROR("Could not compress %ls and %ls to %ls", GetCurrentMappingPath().c_str(),
                      GetCurrentPresetsPath().c_str(), Zel::WidePath(archive).c_str());
        return false;
    }
    return true;
}

// Unpacks into the folder of the current mapping and then loads the mapping from its usual place,
// so the imported one becomes the current one.
bool QoxApplicationCore::ImportMapping(const fs::path& archive)
{
    const fs::path mapping = Zel::FileSystemPath(GetCurrentMappingPath());
    if (!QoxMappingFiles::Import(archive, mapping.parent_path()))
        return false;
    return LoadMapping(mapping, false);
}

// Works in three passes whose order matters: the surfaces let go of their masks, the pool drops
// its references, and only then is each mask loaded again. Reloading before the pool is emptied
// could hand back the old image.
void QoxApplicationCore::ReloadMasks()
{
    if (!manager_ || !maskPool_)
        return;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it)
        if (it->second != nullptr)
            for (const auto& [id, surface] : it->second->GetVirtualScreenOutputs())
                if (surface != nullptr)
                    surface->MaskUnload(false);
    // Only the pool's own references go: a group's test picture from the
    // same pool is still held by its group.
    maskPool_->RemoveAllSources();
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        if (it->second == nullptr)
            continue;
        for (const auto& [id, surface] : it->second->GetVirtualScreenOutputs()) {
            if (surface == nullptr)
                continue;
            // The surface's path has to survive the unloading above, since it is all that tells
            // which image to load. An empty path sets no mask.
            const std::wstring mask = surface->GetMaskSourcePath().GetPath();
            surface->SetMaskSource(mask.empty() ? nullptr : maskPool_->LoadSourceImage(mask));
        }
    }
}

// Gives each active group without a default surface one that fills the group. The group's own mark
// prevents a second one, so this can be called after every layout change.
void QoxApplicationCore::CreateDefaultFullscreenSurfaces()
{
    if (!manager_ || !preferences_)
        return;
    std::map<std::string, int> seen;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* group = it->second;
        if (group == nullptr)
            continue;
        std::string name = "Default Surface (" + group->GetName() + ")";
        // Groups of the same name are told apart by a count: three groups named A give "Default
        // Surface (A)", "Default Surface (A) (1)" and "Default Surface (A) (2)". The count goes up
        // before the skip below, so a skipped group still uses up its number.
        if (const int earlier = seen[group->GetName()]++; earlier >= 1)
            name += " (" + std::to_string(earlier) + ")";
        if (group->GetDisplayInfo().active == 0 || group->HasDefaultSurface())
            continue;
        // An invalid id ends the whole pass, not just this group.
        const Qoxuid id = manager_->CreateNewVirtualScreen(group->GetId(), VIRTSCREEN_GEOMETRY_RECTANGLE);
        if (!id.IsValid())
            return;
        if (QoxVirtualScreenOutput* surface = group->GetVirtualScreenOutput(id)) {
            if (auto* geometry = dynamic_cast<QoxGeometryRotRectangle*>(surface->GetGeometry())) {
                geometry->SetAngle(0.0f);
                // Coordinates are relative to the group, so 0 to 1 on both axes covers all of it.
                geometry->SetRectangle(Zel::Rectangle{{0.0f, 0.0f}, {1.0f, 1.0f}});
            }
            surface->SetName(name, true);
            if (QoxVirtualScreenSampling* sampling = surface->GetSampling())
                sampling->SetName(name, true);
            surface->Reconstruct(true);
        }
        group->SetHasDefaultSurface(true);
    }
}

// Returns whether a library folder is known at the end; the flags keep the caller's values where
// the file is silent. A file that cannot be opened leaves no bytes, and parsing empty text fails,
// so that case ends in the same false.
bool QoxApplicationCore::ReadPravionLibraryPath(std::wstring& root, bool& upload, bool& compression, bool& rateLimit)
{
    QFile file(Zel::QtFileName(QoxEditorFolders::MediaServerPreferences()));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    else
        ZEL_LOG_ERROR("Cannot open Zelkor Pravion preferences");
    const QByteArray text = DecodedPreferences(bytes);
    tinyxml2::XMLDocument document;
    if (document.Parse(text.constData(), static_cast<size_t>(text.size())) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("Could not load pravion preference file");
        return false;
    }
    const tinyxml2::XMLElement* preferences = document.FirstChildElement("Xev_Preferences");
    if (preferences == nullptr) {
        ZEL_LOG_ERROR("Could not find master node");
        return false;
    }
    if (const tinyxml2::XMLElement* data = preferences->FirstChildElement("DATA")) {
        // An empty folder in the preferences does not overwrite what root already holds.
        if (const std::wstring folder = QoxEditorFolders::LibraryRootFolder(*data); !folder.empty())
            root = folder;
        data->QueryBoolAttribute("ENABLECRASHREPORTUPLOAD", &upload);
        data->QueryBoolAttribute("ENABLECRASHREPORTUPLOADCOMPRESSION", &compression);
        data->QueryBoolAttribute("ENABLECRASHREPORTUPLOADRATELIMIT", &rateLimit);
    }
    return !root.empty();
}

// The library lies in the user's data folder and is created on demand. The three flags are unnamed
// here and keep the values the caller gave them.
bool QoxApplicationCore::GetOrvelleResourcesPath(std::wstring& root, bool&, bool&, bool&)
{
    const fs::path data = QoxEditorFolders::XdgFolder("XDG_DATA_HOME", ".local/share");
    const fs::path folder = data / "Zelkor" / "Orvelle2";
    root = Zel::WidePath(folder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error))
        ZEL_LOG_ERROR("Could not create preferences path");
    return true;
}

bool QoxApplicationCore::IsMaxNbOfVirtualScreensReached()
{
    if (!manager_)
        return false;
    int count = 0;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        // Surfaces marked removed still sit in the group's map, so they are passed over in the
        // count.
        for (const auto& [id, surface] : it->second->GetVirtualScreenOutputs())
            count += surface != nullptr && !surface->IsRemoved() ? 1 : 0;
    }
    if (count <= kSurfaceLimit)
        return false;
    prompts_->Tell(QMessageBox::Warning, QStringLiteral("Maximum Reached!"),
                   QStringLiteral("You have reached the maximum number\nof surfaces you can create!"), window_.get());
    return true;
}

// The value is remembered even without an engine. With one, each call restarts it, also when the
// value has not changed.
void QoxApplicationCore::SetDebugHUD(bool on)
{
    debugHUD_ = on;
    if (adapter_) {
        adapter_->SetDebugHUD(on);
        adapter_->Restart();
    }
}

// Switches every group on or off by one point, the centre of the window's client area: a window at
// x 100 and 800 wide has left 100 and right 899, so x is 499. A display that the window merely
// overlaps does not count.
void QoxApplicationCore::ActivateAllOutputGroupsExceptGUIOne()
{
    if (!window_ || !manager_ || !preferences_)
        return;
    // The group that would cover the editor's own window stays off.
    const QRect client = window_->geometry();
    const int64_t x = (client.left() + client.right()) / 2;
    const int64_t y = (client.top() + client.bottom()) / 2;
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        QoxOutputGroup* group = it->second;
        if (group == nullptr)
            continue;
        // One display under the centre is enough to keep the whole group off. Outputs without a
        // display cover nothing, so a group made only of those is switched on.
        bool coversWindow = false;
        for (auto output = group->GetOutputIteratorBegin(); output != group->GetOutputIteratorEnd(); ++output) {
            const GPU::GPUAdapterOutput* display =
                output->second != nullptr ? output->second->GetGPUAdapterOutput() : nullptr;
            coversWindow = coversWindow || (display != nullptr && display->desktopLeft <= x && x <= display->desktopRight &&
                                            display->desktopTop <= y && y <= display->desktopBottom);
        }
        group->SetEnable(!coversWindow, true);
    }
}

// Moves the window, at its present size, to the display under the pointer. It stays where it is
// when no display matches or the matching one shows the mapping.
void QoxApplicationCore::RepositionMainWindowToWhereMouseCursorIs()
{
    if (!window_ || !manager_)
        return;
    const QPoint cursor = QCursor::pos();
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    // The thickness of the frame at the left and top. setGeometry places the client area, so
    // without these offsets the title bar would end up outside the display.
    const int dx = client.left() - frame.left();
    const int dy = client.top() - frame.top();
    const GPU::GPULayoutPtr layout = manager_->GetGPULayout();
    const boost::intrusive_ptr<GPU::DisplaySettings> settings = manager_->GetDisplaySettings();
    if (!layout || !settings)
        return;
    std::optional<QPoint> target;
    for (const GPU::DisplaySettingsOutputPtr& output : settings->outputs_) {
        const GPU::GPUAdapterOutput* display =
            output ? GPU::DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout, *output) : nullptr;
        // Right and bottom edges do not belong to the display: with two displays meeting at x
        // 1920, a pointer at 1920 is on the right one only.
        if (display == nullptr || cursor.x() < display->desktopLeft || cursor.x() >= display->desktopRight ||
            cursor.y() < display->desktopTop || cursor.y() >= display->desktopBottom)
            continue;
        // A display showing the mapping full-screen keeps the window off it.
        if (output->enabled_)
            continue;
        const int left = static_cast<int>(display->desktopLeft);
        const int top = static_cast<int>(display->desktopTop);
        const int width = static_cast<int>(display->desktopRight - display->desktopLeft);
        const int height = static_cast<int>(display->desktopBottom - display->desktopTop);
        const int ox = cursor.x() - left;
        const int oy = cursor.y() - top;
        // The window opens at the pointer unless that leaves 100 pixels or less of the display.
        // With a display from 1920, 1920 wide, and a frame of 8, a pointer at 2500 gives 1920 + 8
        // + 580 = 2508; at 3800 the offset 1880 is not below 1820 and is dropped, which gives
        // 1928.
        target = QPoint(left + dx + (ox < width - 100 ? ox : 0), top + dy + (oy < height - 100 ? oy : 0));
    }
    if (target)
        window_->setGeometry(QRect(*target, client.size()));
}

// Only asks the event loop to end; the parts are taken down later by the destructor.
void QoxApplicationCore::Quit() { QCoreApplication::quit(); }

// One tick of the program: each part that exists is triggered in a fixed order, the engine first
// and the model last. The observer, if set, is told of each step just before it runs.
void QoxApplicationCore::applicationTimerTrigger()
{
    const auto step = [this](TickStep next) {
        if (tickObserver_)
            tickObserver_(next);
    };
    if (adapter_) {
        step(TickStep::EngineWatchdog);
        adapter_->Trigger();
    }
    if (pool_) {
        step(TickStep::InputSources);
        pool_->Trigger();
    }
    if (ipc_) {
        step(TickStep::SharedMemory);
        ipc_->Trigger();
    }
    if (identifiers_) {
        step(TickStep::MonitorIdentifiers);
        identifiers_->Trigger();
    }
    if (manager_) {
        step(TickStep::Model);
        manager_->Trigger();
    }
    // The counter passes this value once, so the windows are placed a single time, that many ticks
    // after the start or after the last display change, which sets it back to 0.
    if (++ticks_ == kRepositionTick && adapter_)
        adapter_->RepositionFullscreenWindows();
}

void QoxApplicationCore::workAreaResized(int)
{
    // The engine's own full-screen windows resize the work area just after
    // a launch: those changes only place the windows again.
    if (adapter_ && adapter_->GetState() == EngineAdapter::kRunning && lastEngineLaunch_.isValid() &&
        std::abs(lastEngineLaunch_.msecsTo(clock_())) <= 999) {
        // Taken when the engine is running and its last launch is at most 999 ms away in either
        // direction: 400 ms after a launch only places the windows, 1500 ms after it counts as a
        // display change. Going on to displayChanged here could have the engine answer its own
        // launch.
        adapter_->RepositionFullscreenWindows();
        return;
    }
    displayChanged();
}

void QoxApplicationCore::screenCountChanged(int) { displayChanged(); }

// The model takes in the new displays before the engine places its windows by them. Resetting the
// counter has the timer place them once more a little later.
void QoxApplicationCore::displayChanged()
{
    if (manager_)
        manager_->DisplayHasReconfigured();
    if (adapter_)
        adapter_->RepositionFullscreenWindows();
    ticks_ = 0;
}

// The notice comes in two halves around a new layout: kind 0 stops the engine, kind 1 launches it
// on the new layout. Data of another type is ignored.
void QoxApplicationCore::gpuLayoutRegenerated(Observable&, ObservableData* data)
{
    auto* layout = dynamic_cast<QoxOutputManager::GPULayoutNotifier::Data*>(data);
    if (layout == nullptr || !adapter_)
        return;
    if (layout->kind == 0) {
        // The mode is read before the stop, so the engine comes back in preview or full screen as
        // it was.
        rememberedMode_ = adapter_->GetMode();
        adapter_->Stop();
    } else if (layout->kind == 1) {
        LaunchEngine(rememberedMode_);
        // Groups that came with the new layout have no surface yet; the others are skipped by
        // their mark.
        CreateDefaultFullscreenSurfaces();
    }
}

void QoxApplicationCore::ipcManagementUpdate(Observable&, ObservableData* data)
{
    auto* update = dynamic_cast<IPCManager::IPCManagerNotifier::Data*>(data);
    if (update == nullptr || !ipc_)
        return;
    if (update->clientUpdate) {
        // Only the low byte decides: a value of 0x01 turns the outputs black, while 0x100 has a
        // low byte of 0 and shows them again.
        if (update->clientUpdate->kind == 1)
            manager_->SetForceToBlack((update->clientUpdate->value & 0xFF) != 0);
        else if (update->clientUpdate->kind == 0 && ipc_->IsClientFullScreen())
            followClientFullscreen();
    } else if (update->changeCode == IPCManager::IPCManagerNotifier::kClientFullscreenChanged) {
        followClientFullscreen();
    } else if (update->changeCode == IPCManager::IPCManagerNotifier::kConnectionChanged) {
        // Passes on the same state that Init handed to the pool at the start.
        pool_->ipcManagementUpdate(ipc_->GetConnectionInfo());
    }
}

// Relies on the caller having checked ipc_.
void QoxApplicationCore::followClientFullscreen()
{
    // Linked, the media server hands its output to this engine: the
    // projector shows it only while the engine is full screen.
    if (!adapter_)
        return;
    const bool fullscreen = adapter_->GetMode() == EENGINEADAPTERMODE_FULLSCREEN;
    // Launches only when the two sides differ, so a repeated notice does not start the engine
    // again. As there are two modes to follow, a difference always means changing to the other
    // one.
    if (ipc_->IsClientFullScreen() != fullscreen)
        LaunchEngine(fullscreen ? EENGINEADAPTERMODE_PREVIEW : EENGINEADAPTERMODE_FULLSCREEN);
}

QoxApplication::QoxApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Runs after the toolkit has taken its own options out of argc and argv, and skips the
    // program's name at 0. The flag is only noted here; StartCrashReporter acts on it.
    for (int i = 1; i < argc; ++i)
        forceCrash_ = forceCrash_ || std::strcmp(argv[i], "-forcecrash") == 0;
}

// Runs Destroy while the QApplication base still exists, because the window and the other toolkit
// objects must be gone before it.
QoxApplication::~QoxApplication() { Destroy(); }

// Called from Init once the three flags are known. The handler program is expected beside the
// editor's own, and the log it is given is the one that Init opens.
void QoxApplication::StartCrashReporter(bool upload, bool compression, bool rateLimit)
{
    const std::wstring name = Zel::WideFromQt(
        QString::fromStdString(ApplicationInfo::applicationName_ + " " + ApplicationInfo::versionString_));
    const std::wstring handler = Zel::WideFromQt(QCoreApplication::applicationDirPath() + QStringLiteral("/crashpad_handler"));
    const std::wstring log = Zel::WidePath(QoxEditorFolders::LogFolder() / "log.txt");
    auto reporter = std::make_shared<Breakpad>(handler, L"Mirovane", log, std::wstring(), std::wstring(), L"unknown",
                                               Zel::WideFromQt(QStringLiteral(MIROVANE_SOURCE_REVISION)),
                                               Zel::WideFromQt(QStringLiteral(__DATE__ " " __TIME__)), upload,
                                               compression, rateLimit,
                                               std::map<std::string, std::string>{
                                                   {"fullappname", Zel::QtFromWide(name).toStdString()}});
    Breakpad::Install(reporter);
    // Comes after Install, since an abort before it would not reach the reporter.
    if (forceCrash_) {
        // Recorded by the crash reporter's fatal-signal handler.
        ZEL_LOG_INFO("Forced crash");
        std::abort();
    }
}
