#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "Pointers/T_Installable.h"
#include "System/Observer.h"
#include "UIBase/Commands/LongCommand.h"
#include "ZelConnect/ZelkorBroacaster.h"

namespace Depotry {
class DepotryHTTPServer;
}
class DepotryServerImpl;

// Where the media hub server listens: every interface on the port that the
// media-hub clients expect, unless the settings say otherwise; how long a
// client may take over a request's head or body, a reply or the wait for its
// next request; how many connections are served at once.
struct DepotryServerSettings {
    std::string address = "0.0.0.0";
    std::uint16_t port = 4567;
    int timeoutSeconds = 60;
    std::size_t maxConnections = 512;
};

// One upload or synchronised file put into its slot for the media hub; its
// completion answers the waiting request and lets the next hub import start.
class DepotryImportFilesCommand final : public ImportFilesCommand {
public:
    using Answer = std::function<void(std::int32_t result)>;

    DepotryImportFilesCommand(DepotryServerImpl* bridge, const std::wstring& path, std::int32_t folder,
                              std::int32_t slot, Answer answer);
    void OnFinished() override;

private:
    DepotryServerImpl* bridge_;
    std::int32_t folder_;
    std::int32_t slot_;
    Answer answer_;
};

// The media hub server behind the bridge: its HTTP server (a new one for
// every start, fed with the library's listing), the discovery broadcaster
// that lets clients find it, and the hand-off of the server's library
// requests to the user-interface thread. Everything but the callbacks and
// the library observer runs on the user-interface thread.
class DepotryServerImpl : public wxEvtHandler, public Observer {
public:
    static constexpr int kStatsTimerId = 0;
    static constexpr int kStatsMilliseconds = 150;
    static constexpr int kDebugTimerId = 1;
    static constexpr int kDebugMilliseconds = 250;
    static constexpr size_t kDebugBufferSize = 131072;

    DepotryServerImpl(ZelConnect::DiscoveryNetwork network, DepotryServerSettings settings);
    ~DepotryServerImpl() override;

    DepotryServerImpl(const DepotryServerImpl&) = delete;
    DepotryServerImpl& operator=(const DepotryServerImpl&) = delete;

    // A new server each time (a running one is stopped first); false when it
    // could not listen or the library has no listing yet.
    bool Start();
    // Requests still waiting for the user-interface thread are answered with
    // an error before the listener closes.
    void Stop();
    bool IsRunning() const noexcept { return running_; }
    // Replaces the broadcaster by a new one opened with the name and the
    // HTTP server's identifier; without a server the current one stays.
    void RestartDiscovery(const std::string& utf8Name);
    void Broadcast();
    bool HasBroadcaster() const noexcept { return broadcaster_ != nullptr; }
    const std::shared_ptr<Depotry::DepotryHTTPServer>& GetHTTPServer() const noexcept { return server_; }
    size_t GetQueuedImportCount() const noexcept { return imports_.size(); }

    // A finished hub import: the next one starts.
    void OnImportCommandFinished();

    // The requests waiting for the user-interface thread.
    class PendingRequests;

protected:
    // The library changed: hand its listing to the server. Any thread.
    void Update(Observable* source, ObservableData* data) override;

private:
    std::shared_ptr<Depotry::DepotryHTTPServer> MakeServer() const;
    void InstallCallbacks(Depotry::DepotryHTTPServer& server);
    // Runs the request's work on the user-interface thread, after a library
    // rebuild when one is running.
    void Post(std::uint64_t request, std::function<void()> work);
    void RunOrPutBack(std::uint64_t request, std::function<void()> work);
    void RunPutBack();

    void ReplaceVisual(const std::wstring& path, int folder, int slot, std::function<void(std::int32_t)> answer);
    std::int32_t RemoveVisual(int folder, int slot);
    std::int32_t MoveVisual(int folder, int source, int target);
    std::int32_t RenameFolder(int folder, const std::wstring& name);
    static bool IsFolderInUse(int folder);

    void OnStatsTimer(wxTimerEvent& event);
    // Hands the server the debug variables' types and values texts.
    void OnDebugVariablesTimer(wxTimerEvent& event);

    ZelConnect::DiscoveryNetwork network_;
    DepotryServerSettings settings_;
    std::unique_ptr<ZelConnect::ZelkorBroacaster> broadcaster_;
    std::shared_ptr<Depotry::DepotryHTTPServer> server_;
    // Front: the running import, an empty entry once the library dialog has
    // it; the others wait here and belong to the queue.
    std::deque<std::unique_ptr<DepotryImportFilesCommand>> imports_;
    std::shared_ptr<PendingRequests> pending_;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> putBack_;
    // Made once, reused by every refresh of the debug texts.
    std::vector<char> debugBuffer_;
    wxTimer statsTimer_;
    wxTimer debugTimer_;
    bool running_ = false;
    bool observing_ = false;
};

// The media server's bridge to the media hub server, installed at start-up.
// Everything runs on the user-interface thread.
class DepotryServer : public T_Installable<DepotryServer> {
public:
    // network: where discovery goes; the product keeps the machine's networks.
    explicit DepotryServer(ZelConnect::DiscoveryNetwork network = {}, DepotryServerSettings settings = {});
    ~DepotryServer() override;

    DepotryServer(const DepotryServer&) = delete;
    DepotryServer& operator=(const DepotryServer&) = delete;

    bool Start();
    void Stop();
    bool IsRunning() const;
    void RestartDiscovery(const std::string& utf8Name);
    // One discovery datagram to every network; nothing before discovery starts.
    void Broadcast();
    bool HasBroadcaster() const noexcept { return impl_->HasBroadcaster(); }
    const std::shared_ptr<Depotry::DepotryHTTPServer>& GetHTTPServer() const noexcept { return impl_->GetHTTPServer(); }
    DepotryServerImpl& GetBridge() noexcept { return *impl_; }

private:
    std::unique_ptr<DepotryServerImpl> impl_;
};
