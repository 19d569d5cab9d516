/*
 * Carries the HTTP clients' library requests to the user-interface thread and their results back.
 * A server callback records the request in PendingRequests and queues its work as an event; the
 * work's Reply completes the client's task only if it can still take the request out of that
 * table. While the library is being rebuilt, work waits in putBack_, which the stats timer drains.
 * Imports pass one at a time through imports_ to the library dialog. Start makes a new server with
 * its callbacks, and Stop fails what is pending before it closes that server.
 */
#include "Application/DepotryServer.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "Application/EngineAdapter.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "File/ZelFileName.h"
#include "Depotry/DepotryHTTPServer.h"
#include "Log/ZelLog.h"
#include "Model/Layer.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/Project.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/ThumbnailHelper.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/Path.h"
#include "System/ScopedAutoReleasePool.h"
#include "UI/LibraryManagementDlg.h"
#include "UI/XevApplication.h"

namespace {

// The folders and slots that clients may name.
constexpr Depotry::DepotryHTTPServer::FolderRanges kFolderRanges = {0, 240, 242, 242, 249, 253, 255, 255};

// One library request on its way to the user-interface thread.
class DepotryRequestEvent final : public wxCommandEvent {
public:
    DepotryRequestEvent(wxEventType type, std::uint64_t request, std::function<void()> work)
        : wxCommandEvent(type, 0)
        , request(request)
        , work(std::move(work))
    {
    }
    // Copies the work with everything it captured, so a clone answers the same request under the
    // same id.
    wxEvent* Clone() const override { return new DepotryRequestEvent(*this); }

    // The key in PendingRequests, by which the handler sees whether a stop has answered the
    // request meanwhile.
    std::uint64_t request;
    std::function<void()> work;
};

wxDEFINE_EVENT(EVT_DEPOTRY_REQUEST, DepotryRequestEvent);
wxDEFINE_EVENT(EVT_DEPOTRY_IMPORT_FINISHED, wxCommandEvent);

// Null while no library is installed, which the callers check.
MediaLibrary* Library()
{
    return Zel::Singleton<MediaLibrary>::instance_.get();
}

// Takes client numbers as they come: 0 to 255 reach the library, while -1 or 256 give null without
// a lookup.
MediaLibraryFolder* FolderOf(int folder)
{
    MediaLibrary* library = Library();
    return library != nullptr && folder >= 0 && folder < 256 ? library->GetFolder(folder) : nullptr;
}

// For the operations that change files: a folder of another kind counts as no folder.
MediaLibraryFolder* FileFolderOf(int folder)
{
    MediaLibraryFolder* holder = FolderOf(folder);
    return holder != nullptr && holder->GetKind() == MediaLibraryFolder::kFileKind ? holder : nullptr;
}

// Searches folders of either kind, since it serves reading only; an index outside 0 to 255 gives
// null.
VisualSource* FileOf(int folder, int slot)
{
    MediaLibraryFolder* holder = FolderOf(folder);
    return holder != nullptr && slot >= 0 && slot < 256 ? holder->GetFile(slot) : nullptr;
}

// The canonical path of the slot's file for a client, when that names the
// file the source reads and lies inside the library root; empty otherwise.
// (The canonical form reads a backslash as a separator: a name holding one
// would be served as another file, maybe outside the library.)
std::wstring ServedPath(const VisualSource& visual)
{
    const MediaLibrary* library = Library();
    const std::wstring root = library != nullptr ? library->GetRoot().GetCanonicalForm() : std::wstring();
    const std::wstring canonical = visual.GetPath().GetCanonicalForm();
    // The added slash makes the prefix end at a folder boundary: with the root /media/lib, the
    // file /media/lib2/a.png is refused. An empty root is refused first, because the prefix would
    // then be a bare slash that fits any absolute path.
    if (root.empty() || visual.GetPath().GetPath().find(L'\\') != std::wstring::npos ||
        !canonical.starts_with(root + L"/")) {
        return {};
    }
    return canonical;
}

// Null without an application object; the requests that need the dialog then answer kFailure.
LibraryManagementDlg* Dialog()
{
    XevApplication* application = XevApplication::GetInstance();
    return application != nullptr ? application->GetLibraryManagementDialog() : nullptr;
}

// Only a dialog already made can be rebuilding the library: asking must not
// make it, which takes the user-interface thread for a while.
bool LibraryBeingRebuilt()
{
    XevApplication* application = XevApplication::GetInstance();
    const LibraryManagementDlg* dialog =
        application != nullptr ? application->GetExistingLibraryManagementDialog() : nullptr;
    return dialog != nullptr && dialog->IsRebuildingLibrary();
}

} // namespace

// The requests handed to the user-interface thread and not answered yet:
// a stop answers them all with an error, so no client waits for a stopped
// server. Added to from the HTTP library's threads.
class DepotryServerImpl::PendingRequests {
public:
    // Must come before Post, because work whose id is not in the table is dropped. Ids count up
    // from 1 and are not given out again, so a late reply cannot answer a newer request.
    std::uint64_t Add(std::function<void()> fail)
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = ++last_;
        failers_.emplace(id, std::move(fail));
        return id;
    }
    // Only looks, without claiming the request: a Reply must still Take the id before it answers.
    bool Has(std::uint64_t id)
    {
        std::lock_guard lock(mutex_);
        return failers_.count(id) != 0;
    }
    // Whether the request was still waiting; it no longer is.
    bool Take(std::uint64_t id)
    {
        std::lock_guard lock(mutex_);
        // For one id, erase returns 1 to a single caller, so of a reply and a stop that meet here
        // only one goes on to answer.
        return failers_.erase(id) != 0;
    }
    // Empties the table under the lock but runs the failers outside it: completing a task can run
    // code that comes back to this table, and the mutex is not recursive. Once the map is swapped
    // out, Has and Take are false for the old ids, so late replies do nothing.
    void FailAll()
    {
        std::map<std::uint64_t, std::function<void()>> failers;
        {
            std::lock_guard lock(mutex_);
            failers.swap(failers_);
        }
        for (auto& [id, fail] : failers) {
            fail();
        }
    }

private:
    std::mutex mutex_;
    std::uint64_t last_ = 0;
    std::map<std::uint64_t, std::function<void()>> failers_;
};

namespace {

// Answers a request once, unless a stop already did.
template <typename T>
class Reply {
public:
    // Copies the shared pointer behind the address, so the table lives as long as the last reply,
    // even if that is longer than the bridge.
    Reply(std::shared_ptr<DepotryServerImpl::PendingRequests>* pending, std::uint64_t id,
          pplx::task_completion_event<T> event)
        : pending_(*pending)
        , id_(id)
        , event_(std::move(event))
    {
    }
    // Copies of a reply share the id and the completion event, so whichever copy comes first
    // answers and the others do nothing.
    void Set(const T& value) const
    {
        if (pending_->Take(id_)) {
            event_.set(value);
        }
    }
    // Work that throws after it has called Set gets here with its id already gone, and the result
    // already sent stands.
    void Fail(std::exception_ptr error) const
    {
        if (pending_->Take(id_)) {
            event_.set_exception(error);
        }
    }

private:
    std::shared_ptr<DepotryServerImpl::PendingRequests> pending_;
    std::uint64_t id_;
    pplx::task_completion_event<T> event_;
};

} // namespace

// The bridge is borrowed and must still exist when the import finishes. Folder and slot go to the
// base class and are kept here too, since OnFinished needs them for the change notice.
DepotryImportFilesCommand::DepotryImportFilesCommand(DepotryServerImpl* bridge, const std::wstring& path,
                                                     std::int32_t folder, std::int32_t slot, Answer answer)
    : ImportFilesCommand(path, folder, slot, L"DepotryImportFileCommand", "DepotryImportFile")
    , bridge_(bridge)
    , folder_(folder)
    , slot_(slot)
    , answer_(std::move(answer))
{
}

// Called when the import has ended, well or badly: answers the client first, then asks the bridge
// for the next import. The answer does nothing if a stop has already failed the request, but the
// queue moves on all the same.
void DepotryImportFilesCommand::OnFinished()
{
    if (std::wstring(GetResult()) == kSucceed) {
        answer_(Depotry::MediaLibraryAsyncOp::kSuccess);
        // Looked up afresh instead of kept from the start, because a rebuild of the library makes
        // its folders anew.
        if (MediaLibraryFolder* folder = FileFolderOf(folder_)) {
            folder->NotifyFileChanged(slot_);
        }
    } else {
        answer_(Depotry::MediaLibraryAsyncOp::kFailure);
    }
    // Handled on a later pass of the event loop, once the dialog has deleted this command.
    wxCommandEvent finished(EVT_DEPOTRY_IMPORT_FINISHED, 0);
    // AddPendingEvent queues a clone, so the local event may go out of scope.
    bridge_->AddPendingEvent(finished);
}

// Binds the handlers once for the bridge's whole life; the server itself is made by Start.
DepotryServerImpl::DepotryServerImpl(ZelConnect::DiscoveryNetwork network, DepotryServerSettings settings)
    : network_(std::move(network))
    , settings_(std::move(settings))
    , pending_(std::make_shared<PendingRequests>())
    , debugBuffer_(kDebugBufferSize)
    , statsTimer_(this, kStatsTimerId)
    , debugTimer_(this, kDebugTimerId)
{
    Bind(EVT_DEPOTRY_REQUEST, [this](DepotryRequestEvent& event) { RunOrPutBack(event.request, event.work); });
    Bind(EVT_DEPOTRY_IMPORT_FINISHED, [this](wxCommandEvent&) { OnImportCommandFinished(); });
    // Both timers send wxEVT_TIMER to this handler, and the id tells them apart.
    Bind(wxEVT_TIMER, &DepotryServerImpl::OnStatsTimer, this, kStatsTimerId);
    Bind(wxEVT_TIMER, &DepotryServerImpl::OnDebugVariablesTimer, this, kDebugTimerId);
}

DepotryServerImpl::~DepotryServerImpl()
{
    // First of all, because the server's callbacks, the timers and the library's observer list all
    // refer to this object. Does nothing if the server is not running.
    Stop();
    broadcaster_.reset();
    // The running import went to the library dialog (its entry is empty);
    // the waiting ones go with their requests.
    imports_.clear();
}

// Builds the server without starting it. The one timeout setting fills four limits: with the
// default of 60, head, body, send and idle time are 60 seconds each.
std::shared_ptr<Depotry::DepotryHTTPServer> DepotryServerImpl::MakeServer() const
{
    const auto make = [](const DepotryServerSettings& settings) {
        const std::string uri = "http://" + settings.address + ":" + std::to_string(settings.port) + "/depotry";
        Depotry::DepotryHTTPLimits limits;
        limits.head_timeout = limits.body_timeout = limits.send_timeout = limits.idle_timeout =
            std::chrono::seconds(settings.timeoutSeconds);
        limits.max_connections = settings.maxConnections;
        return std::make_shared<Depotry::DepotryHTTPServer>(uri, kFolderRanges, 1, 255, limits);
    };
    try {
        return make(settings_);
    } catch (const std::exception& e) {
        // An address setting that is no host name: listen where clients expect.
        ZEL_LOG_ERROR("Media hub address %s refused (%s): using the default", settings_.address.c_str(), e.what());
        // All settings fall back together, port and limits as well as the address. An exception
        // from this second try goes to the caller of Start.
        return make(DepotryServerSettings{});
    }
}

// The event arrives at the handler bound in the constructor, which passes it to RunOrPutBack. The
// request must have been added to the pending table before.
void DepotryServerImpl::Post(std::uint64_t request, std::function<void()> work)
{
    // The toolkit's queue is safe from any thread and takes the event.
    QueueEvent(new DepotryRequestEvent(EVT_DEPOTRY_REQUEST, request, std::move(work)));
}

void DepotryServerImpl::RunOrPutBack(std::uint64_t request, std::function<void()> work)
{
    if (!pending_->Has(request)) {
        return; // a stop answered it
    }
    // A queue that is not empty sends new work to its end even when the rebuild is over. If
    // request 7 still waits there when 8 arrives, 8 goes behind it, so requests keep their order.
    if (!putBack_.empty() || LibraryBeingRebuilt()) {
        // The library's folders are being made again on another thread.
        putBack_.emplace_back(request, std::move(work));
        return;
    }
    work();
}

// Called from the stats timer. The rebuild is checked again before each entry, since a new one may
// have begun, and the rest then stay queued in order.
void DepotryServerImpl::RunPutBack()
{
    while (!putBack_.empty() && !LibraryBeingRebuilt()) {
        auto [request, work] = std::move(putBack_.front());
        // Removed before it runs, so the work is held by the local variable and clearing the queue
        // meanwhile cannot destroy it.
        putBack_.pop_front();
        // A request answered by a stop is dropped without running its work.
        if (pending_->Has(request)) {
            work();
        }
    }
}

// The library callbacks follow one pattern: add the request, then post its guarded work. They may
// run on the HTTP library's threads, so they touch no library object themselves; that is left to
// the work. They capture this, so the server must be stopped before the bridge goes.
void DepotryServerImpl::InstallCallbacks(Depotry::DepotryHTTPServer& server)
{
    using Depotry::FileData;
    using Depotry::MediaLibraryAsyncOp;
    using Depotry::ThumbnailData;
    using Depotry::VisualPathData;
    // Wraps a completion event of whatever result type in a plain function, so one table can hold
    // requests of different kinds.
    const auto failer = [](auto event) {
        return [event] { event.set_exception(std::make_exception_ptr(std::runtime_error("Shutting down"))); };
    };
    // Each answers through its reply; an exception becomes the request's failure.
    const auto guarded = [](auto reply, auto body) {
        // Captures by value, because the callback has long returned when this runs.
        return [reply, body] {
            try {
                body(reply);
            } catch (...) {
                reply.Fail(std::current_exception());
            }
        };
    };

    server.thumbnail_callback = [this, failer, guarded](int folder, int slot,
                                                        pplx::task_completion_event<ThumbnailData> event) {
        const std::uint64_t id = pending_->Add(failer(event));
        Post(id, guarded(Reply<ThumbnailData>(&pending_, id, event), [folder, slot](const auto& reply) {
                 ThumbnailData data;
                 VisualSource* visual = FileOf(folder, slot);
                 // An empty slot or a path that may not be served leaves the data empty, but it is
                 // still set: the client gets an answer instead of waiting.
                 if (const std::wstring file = visual != nullptr ? ServedPath(*visual) : L""; !file.empty()) {
                     data.path = Zel::FileNameBytes(ThumbnailHelper::ThumbnailPath(file));
                     data.visual_id = visual->GetFileDigest();
                 }
                 reply.Set(data);
             }));
    };
    server.visual_path_callback = [this, failer, guarded](int folder, int slot,
                                                          pplx::task_completion_event<VisualPathData> event) {
        const std::uint64_t id = pending_->Add(failer(event));
        Post(id, guarded(Reply<VisualPathData>(&pending_, id, event), [folder, slot](const auto& reply) {
                 VisualPathData data;
                 if (VisualSource* visual = FileOf(folder, slot)) {
                     data.path = Zel::FileNameBytes(ServedPath(*visual));
                 }
                 reply.Set(data);
             }));
    };
    server.replace_visual_callback = [this, failer, guarded](const std::wstring& path, int folder, int slot,
                                                             pplx::task_completion_event<MediaLibraryAsyncOp> event) {
        const std::uint64_t id = pending_->Add(failer(event));
        Post(id, guarded(Reply<MediaLibraryAsyncOp>(&pending_, id, event), [this, path, folder, slot](const auto& reply) {
                 // The answer holds its own copy of the reply, since an import finishes long after
                 // this work has returned. Until then the id stays in the table, so a stop can
                 // still fail the request.
                 ReplaceVisual(path, folder, slot, [reply](std::int32_t result) {
                     MediaLibraryAsyncOp op;
                     op.result = result;
                     reply.Set(op);
                 });
             }));
    };
    server.move_visual_callback = [this, failer, guarded](int folder, int source, int target,
                                                          pplx::task_completion_event<MediaLibraryAsyncOp> event) {
        const std::uint64_t id = pending_->Add(failer(event));
        Post(id, guarded(Reply<MediaLibraryAsyncOp>(&pending_, id, event), [this, folder, source, target](const auto& reply) {
                 MediaLibraryAsyncOp op;
                 op.result = MoveVisual(folder, source, target);
                 reply.Set(op);
             }));
    };
    server.rename_folder_callback = [this, failer, guarded](int folder, const std::wstring& name,
                                                            pplx::task_completion_event<MediaLibraryAsyncOp> event) {
        const std::uint64_t id = pending_->Add(failer(event));
        Post(id, guarded(Reply<MediaLibraryAsyncOp>(&pending_, id, event), [this, folder, name](const auto& reply) {
                 MediaLibraryAsyncOp op;
                 op.result = RenameFolder(folder, name);
                 reply.Set(op);
             }));
    };
    // Reads nothing from the library but takes the same route, so it too waits for the end of a
    // rebuild.
    server.logfile_callback = [this, failer, guarded](pplx::task_completion_event<FileData> event) {
        const std::uint64_t id = pending_->Add(failer(event));
        Post(id, guarded(Reply<FileData>(&pending_, id, event), [](const auto& reply) {
                 FileData data;
                 data.path = Zel::FileNameBytes(Path(L"log:log.txt", false).GetCanonicalForm());
                 reply.Set(data);
             }));
    };
    std::string html;
    try {
        html = Zel::FileNameBytes(Path(L"res:html", false).GetCanonicalForm());
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("No folder for the media hub's pages: %s", error.what());
    }
    // Answered at once on the calling thread: it needs only the captured folder text, so it has no
    // entry in the pending table and does not wait for a rebuild.
    server.html_file_callback = [html](const std::string& name, pplx::task_completion_event<FileData> event) {
        FileData data;
        data.path = html + "/" + name;
        event.set(data);
    };
}

// Imports the file at the path into the slot, or empties the slot when the path is empty. The
// answer is either called here once or handed to the import command, which calls it at its end.
void DepotryServerImpl::ReplaceVisual(const std::wstring& path, int folder, int slot,
                                      std::function<void(std::int32_t)> answer)
{
    if (MediaLibrary::IsVisualInUse(folder, slot)) {
        answer(Depotry::MediaLibraryAsyncOp::kVisualInUse);
        return;
    }
    LibraryManagementDlg* dialog = Dialog();
    if (dialog == nullptr) {
        answer(Depotry::MediaLibraryAsyncOp::kFailure);
        return;
    }
    if (!path.empty()) {
        imports_.push_back(std::make_unique<DepotryImportFilesCommand>(this, path, folder, slot, std::move(answer)));
        // A size of 1 means that no import was running, so this one starts now. With one running
        // the size becomes 2, and the new command waits for OnImportCommandFinished.
        if (imports_.size() == 1) {
            // The entry stays, empty, until the import-finished event.
            dialog->RunCommand(std::move(imports_.front()));
        }
        return;
    }
    answer(RemoveVisual(folder, slot));
}

// Expects the caller to have ruled out a visual in use, as ReplaceVisual does.
std::int32_t DepotryServerImpl::RemoveVisual(int folder, int slot)
{
    MediaLibraryFolder* holder = FileFolderOf(folder);
    LibraryManagementDlg* dialog = Dialog();
    if (holder == nullptr || dialog == nullptr) {
        return Depotry::MediaLibraryAsyncOp::kFailure;
    }
    dialog->ShowBusy();
    const bool removed = holder->RemoveFile(slot);
    dialog->ShowIdle();
    return removed ? Depotry::MediaLibraryAsyncOp::kSuccess : Depotry::MediaLibraryAsyncOp::kFailure;
}

// Checks both slots for use, since the move affects both. Use is tested first: moving slot 5 onto
// itself gives kVisualInUse while it is shown and kFailure otherwise.
std::int32_t DepotryServerImpl::MoveVisual(int folder, int source, int target)
{
    const bool sourceInUse = MediaLibrary::IsVisualInUse(folder, source);
    const bool targetInUse = MediaLibrary::IsVisualInUse(folder, target);
    if (sourceInUse || targetInUse) {
        return Depotry::MediaLibraryAsyncOp::kVisualInUse;
    }
    LibraryManagementDlg* dialog = Dialog();
    MediaLibraryFolder* holder = FileFolderOf(folder);
    // A move onto itself would delete the file it moves.
    if (dialog == nullptr || holder == nullptr || source == target) {
        return Depotry::MediaLibraryAsyncOp::kFailure;
    }
    dialog->ShowBusy();
    const bool moved = holder->MoveFile(source, target);
    dialog->ShowIdle();
    return moved ? Depotry::MediaLibraryAsyncOp::kSuccess : Depotry::MediaLibraryAsyncOp::kFailure;
}

// The order of the checks decides which code the client sees: a folder that is both in use and not
// a user folder is reported as kFolderNotRenameable, not as kFolderInUse.
std::int32_t DepotryServerImpl::RenameFolder(int folder, const std::wstring& name)
{
    const bool inUse = IsFolderInUse(folder);
    if (!MediaLibrary::IsUserFolder(folder)) {
        return Depotry::MediaLibraryAsyncOp::kFolderNotRenameable;
    }
    if (inUse) {
        return Depotry::MediaLibraryAsyncOp::kFolderInUse;
    }
    LibraryManagementDlg* dialog = Dialog();
    if (dialog == nullptr) {
        return Depotry::MediaLibraryAsyncOp::kFailure;
    }
    MediaLibraryFolder* holder = FolderOf(folder);
    if (holder == nullptr || holder->IsLocked()) {
        return Depotry::MediaLibraryAsyncOp::kFolderNotRenameable;
    }
    if (!MediaLibraryFolder::IsBareName(name)) {
        return Depotry::MediaLibraryAsyncOp::kFailure;
    }
    dialog->ShowBusy();
    const bool renamed = holder->RenameFolder(folder, name);
    dialog->ShowIdle();
    return renamed ? Depotry::MediaLibraryAsyncOp::kSuccess : Depotry::MediaLibraryAsyncOp::kFailure;
}

// Goes through the layers of the project already open; without a project nothing is in use.
bool DepotryServerImpl::IsFolderInUse(int folder)
{
    Project* project = Project::Existing();
    MediaLibrary* library = Library();
    if (project == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < project->GetLayerCount(); ++i) {
        const Layer* layer = project->GetLayer(i);
        if (layer == nullptr) {
            continue;
        }
        VisualSource* visual = layer->GetCurrentVisual();
        // The library's no-visual source does not count: a layer showing it may still carry folder
        // index 3 without holding folder 3. Without a library there is nothing to compare with, so
        // a current visual counts as it is.
        if (visual != nullptr && (library == nullptr || visual != library->GetNoVisualSource()) &&
            layer->GetVisualLibraryIndex() == folder) {
            return true;
        }
    }
    return false;
}

void DepotryServerImpl::OnImportCommandFinished()
{
    if (imports_.empty()) {
        return;
    }
    // The finished command was the dialog's to delete: only its entry goes.
    imports_.pop_front();
    if (imports_.empty()) {
        return;
    }
    if (LibraryManagementDlg* dialog = Dialog()) {
        // Moving the command out leaves the empty entry that marks a running import. From an empty
        // front followed by B and C, the pop leaves B and C, and this line an empty front and C.
        dialog->RunCommand(std::move(imports_.front()));
    }
}

// Without a library the server starts with empty texts and no observer.
bool DepotryServerImpl::Start()
{
    if (running_) {
        Stop();
    }
    server_ = MakeServer();
    // Before the server starts, so the first request finds its callback.
    InstallCallbacks(*server_);
    std::string hash;
    std::string listing;
    MediaLibrary* library = Library();
    if (library != nullptr) {
        hash = library->GetListingHash();
        listing = library->GetListing();
        if (!observing_) {
            try {
                library->AddObserver(this);
                observing_ = true;
            } catch (const std::length_error&) {
                // The server runs on without hearing of library changes; observing_ stays false,
                // so Stop does not remove an observer that was not added.
                ZEL_LOG_ERROR("The media library has an observer already");
            }
        }
    }
    statsTimer_.Start(kStatsMilliseconds, wxTIMER_CONTINUOUS);
    debugTimer_.Start(kDebugMilliseconds, wxTIMER_CONTINUOUS);
    // False also for an empty listing; the server listens all the same.
    const bool started = server_->Start(hash, listing);
    // Set even when the start returned false, because the timers and the observer are active by
    // now and Stop returns early unless this is true.
    running_ = true;
    return started;
}

// Does nothing when not running, so it may be called repeatedly. Leaves imports_ alone: a running
// import still finishes and starts the next, and their answers find no pending id.
void DepotryServerImpl::Stop()
{
    if (!running_) {
        return;
    }
    // The observer goes first, so a library change no longer calls for an update of the server
    // being closed.
    if (observing_) {
        if (MediaLibrary* library = Library()) {
            library->RemoveObserver(this);
        }
        observing_ = false;
    }
    statsTimer_.Stop();
    debugTimer_.Stop();
    // Events still in the toolkit's queue find their ids gone when they arrive and run nothing.
    pending_->FailAll();
    putBack_.clear();
    server_->Stop();
    server_.reset();
    running_ = false;
}

// Sends the whole listing with its hash, not the difference; without a library or a server it does
// nothing.
void DepotryServerImpl::Update(Observable*, ObservableData*)
{
    MediaLibrary* library = Library();
    if (library != nullptr && server_) {
        server_->UpdateLibrary(library->GetListingHash(), library->GetListing());
    }
}

void DepotryServerImpl::OnStatsTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    // This timer also serves the requests put back during a rebuild, so they start within about
    // one 150 ms period of its end.
    RunPutBack();
    if (!server_) {
        return;
    }
    // Without an engine the zeros are sent as they are, so clients keep getting stats.
    float rates[3] = {0.0f, 0.0f, 0.0f};
    bool fullscreen = false;
    if (EngineAdapter* engine = EngineAdapter::Existing()) {
        engine->GetFrameRates(&rates[0], &rates[1], &rates[2]);
        fullscreen = engine->IsFullscreen();
    }
    server_->PushStats(fullscreen ? 1 : 0, rates[0], rates[1], rates[2]);
}

void DepotryServerImpl::OnDebugVariablesTimer(wxTimerEvent&)
{
    ScopedAutoReleasePool pool;
    Zel::DebugVariables* variables = Zel::Singleton<Zel::DebugVariables>::instance_.get();
    if (!server_ || variables == nullptr) {
        return;
    }
    // One buffer serves both dumps, so the types are handed over before the values are written
    // over them. A dump of length zero is not passed on.
    size_t length = variables->DumpTypes(debugBuffer_.size(), debugBuffer_.data());
    if (length > 0) {
        server_->SetDebugVariableTypes(debugBuffer_.data(), length);
    }
    length = variables->DumpValues(debugBuffer_.size(), debugBuffer_.data());
    if (length > 0) {
        server_->SetDebugVariableValues(debugBuffer_.data(), length);
    }
}

// Needs the running server's identifier, so Start has to come first.
void DepotryServerImpl::RestartDiscovery(const std::string& utf8Name)
{
    if (!server_) {
        return;
    }
    // Destroys the old broadcaster before the new one is made, so the two do not exist side by
    // side.
    broadcaster_.reset();
    broadcaster_ = std::make_unique<ZelConnect::ZelkorBroacaster>(network_);
    const Depotry::DepotryHTTPServer::ServerId id = server_->GetServerId();
    broadcaster_->Open(utf8Name.c_str(), id.data());
}

void DepotryServerImpl::Broadcast()
{
    if (broadcaster_) {
        broadcaster_->BroadcastDiscoveryMessage();
    }
}

// Only builds the bridge; nothing listens before Start.
DepotryServer::DepotryServer(ZelConnect::DiscoveryNetwork network, DepotryServerSettings settings)
    : impl_(std::make_unique<DepotryServerImpl>(std::move(network), std::move(settings)))
{
}

// Destroying impl_ stops a server that is still running.
DepotryServer::~DepotryServer() = default;

bool DepotryServer::Start()
{
    return impl_->Start();
}

void DepotryServer::Stop()
{
    impl_->Stop();
}

bool DepotryServer::IsRunning() const
{
    return impl_->IsRunning();
}

void DepotryServer::RestartDiscovery(const std::string& utf8Name)
{
    impl_->RestartDiscovery(utf8Name);
}

void DepotryServer::Broadcast()
{
    impl_->Broadcast();
}
