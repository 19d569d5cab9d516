#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Quorl/QuorlMapping.h"
#include "Quorl/QuorlSampler.h"
#include "Quorl/QuorlSettings.h"
#include "Quorl/QuorlWire.h"

class CBitMap;

namespace Quorl {

class QuorlServer;

// The other servers heard on the network, in the order they were first heard.
class QuorlServerPool {
public:
    struct Server {
        std::string name;
        std::string address;
        uint16_t port = kServerPort;
    };
    // Called with the message type and the sending server's address.
    using Notification = std::function<void(uint32_t type, const std::string& from)>;

    int getNumServers() const;
    // A copy of server n; an empty record when there is none.
    Server getServer(int n) const;
    // Sends server n the server's current mapping as message 1005 over a new
    // connection: 0, -2 while the previous one to it is still open, -3 when
    // connecting or sending fails (also for an unknown n).
    int sendMapping(const QuorlServer& server, int n);
    // Sends server n message 1004 with the state: 0 when n is not known,
    // 1 when sent, -3 when it could not be sent.
    int sendStreamingState(const QuorlServer& server, int n, int state);
    void addNotification(Notification notification);

private:
    friend class QuorlServer;
    using Clock = std::chrono::steady_clock;
    struct Known {
        Server server;
        in_addr_t address = 0; // network order
        bool local = false;
        Clock::time_point lastHeard;
        int mappingSocket = -1; // open until the peer acknowledges
        Clock::time_point mappingSent;
    };

    // Network thread. A server of this machine (local) may be heard from
    // more than one of its addresses: one of the same name and port is the
    // same server, and one of the same name and address on another port the
    // same server started again.
    void Heard(const std::string& name, in_addr_t address, uint16_t port, bool local);
    void Forget(in_addr_t address);
    void DropSilent(Clock::time_point now, std::chrono::milliseconds timeout);
    void CloseAll();
    // Sockets waiting for an acknowledgement, for the network thread's poll.
    std::vector<int> PendingSockets() const;
    void Acknowledged(int socket);
    void Notify(uint32_t type, const std::string& from) const;
    // Sends the message to a server and waits for its acknowledgement.
    static int SendAndWait(in_addr_t local, const Known& known, const std::vector<uint8_t>& message);

    mutable std::mutex mutex_;
    std::vector<Known> servers_;
    std::vector<Notification> notifications_;
};

// What the server knows of one output of one controller.
struct QuorlDeviceInfo {
    std::string ip;
    uint32_t deviceId = 0;
    uint32_t manufacturerId = 0;
    std::string productName;
    std::string manufacturerName;
    uint32_t output = 0;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    bool configurable = false;
    int windows = 0; // placed segments
};

// A configurable node as its last reply (or the settings sent since) has it.
struct QuorlNodeInfo {
    std::string ip;
    QuorlDiscoveryReply reply;
};

// The protocol server: finds controllers and other servers, plays its
// mapping into the controllers' outputs and obeys the other servers'
// set-state, mapping and close messages. A network thread serves the
// sockets; SendFrame runs on the caller's thread.
class QuorlServer {
public:
    QuorlServer();
    ~QuorlServer();
    QuorlServer(const QuorlServer&) = delete;
    QuorlServer& operator=(const QuorlServer&) = delete;

    // Binds the discovery and server ports and starts the network thread.
    // A second server on the machine shares the discovery port and, when
    // the server port is taken, listens on a free one, which its discovery
    // requests announce.
    bool Init(const QuorlSettings& settings);
    // Why the last Init failed, for the user: the port that cannot be had
    // and, when it is taken, by what. Empty after a successful Init.
    const std::string& InitFailure() const noexcept { return failure_; }
    // Tells every known server it closes (1007), then stops.
    void Shutdown();

    const QuorlSettings& Settings() const noexcept { return settings_; }
    // The TCP port the other servers reach this one on.
    uint16_t ListenPort() const noexcept { return listenPort_; }
    QuorlServerPool& Pool() noexcept { return pool_; }

    bool IsStreaming() const noexcept { return streaming_.load(); }
    void SetStreaming(bool streaming) noexcept { streaming_.store(streaming); }
    // Tells every known server to stop streaming: only one server streams.
    void StopOtherServersStreaming();

    QuorlMapping GetMapping() const;
    void SetMapping(QuorlMapping mapping);
    bool LoadMappingFile(const std::filesystem::path& file);
    int SaveMappingFile(const std::filesystem::path& file) const;
    // Encoded message 1005 of the current mapping.
    std::vector<uint8_t> MappingMessage() const;

    // 0 none, 1 solid colour, 2 flashing.
    int GetSelectionMode() const noexcept { return selectionMode_.load(); }
    void SetSelectionMode(int mode) noexcept { selectionMode_.store(mode); }
    // Selects or unselects the output's window of the segment (every one of
    // the output's for -1); the flashing starts again.
    void SetSelected(uint32_t deviceId, uint32_t output, bool selected, int segment = -1);

    // Samples the picture into every placed output and sends the frames and
    // a frame sync to each controller, when streaming. A controller whose
    // socket cannot take the frame misses it. Returns the outputs sent.
    int SendFrame(const CBitMap& picture);

    std::vector<QuorlDeviceInfo> Devices() const;
    std::vector<QuorlNodeInfo> Nodes() const;
    // Drops every controller; those still on the network come back.
    void ClearDevices();
    // Sends a configurable node at the address its new settings, which the
    // server takes as the node's at once.
    bool SendNodeSettings(const std::string& ip, uint32_t deviceId, const NodeSettings& settings);

    // Frames missed because a controller's socket was full.
    uint64_t MissedFrames() const noexcept { return missed_.load(); }

private:
    struct Controller;
    struct Inbound;
    using Clock = std::chrono::steady_clock;

    void Run();
    void Discover(Clock::time_point now);
    // From the discovery port (shared, answered) or from the requests'
    // own socket (replies and answers).
    void ReadDatagram(int socket, bool shared);
    bool IsOwnRequest(const sockaddr_in& from) const;
    void OnReply(const QuorlDiscoveryReply& reply, const sockaddr_in& from);
    void Accept();
    // False when the connection is done with.
    bool ReadInbound(Inbound& inbound);
    void Handle(const std::vector<uint8_t>& message, const std::string& from, in_addr_t fromAddress);
    void AttachWindows(Controller& controller) const;
    void Wake();

    friend class QuorlServerPool;

    QuorlSettings settings_;
    QuorlServerPool pool_;
    QuorlSampler sampler_;
    std::atomic<bool> streaming_{true};
    std::atomic<int> selectionMode_{0};
    std::atomic<uint64_t> missed_{0};

    mutable std::recursive_mutex mutex_; // controllers and mapping
    QuorlMapping mapping_;
    std::vector<std::unique_ptr<Controller>> controllers_;
    uint32_t frameNumber_ = 0;

    // The discovery port, shared with another server on the machine: it
    // hears the other servers' requests.
    int udp_ = -1;
    // The requests go from a port of this server's own, so the replies to
    // them reach this server alone.
    int requests_ = -1;
    uint16_t requestPort_ = 0;
    int listener_ = -1;
    uint16_t listenPort_ = 0;
    std::string failure_;
    int wake_[2] = {-1, -1};
    in_addr_t ownAddress_ = 0;
    std::vector<std::unique_ptr<Inbound>> inbound_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace Quorl
