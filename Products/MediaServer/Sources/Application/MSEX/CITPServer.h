#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/MSEX/CITPConnection.h"
#include "Application/MSEX/MSEXPictureEncoder.h"
#include "System/Observer.h"
#include "System/T_Singleton.h"


class CITPPacket;
class CITPPacketBuffer;
class CITPPacketWithBitmap;
class DatagramSocket;
class MSEX_ELTh_1_0;
class MSEX_LSta;
class MSEX_RqSt;
class PixelBuffer;
class TextureToBitmapManager;
class wxImage;
struct MSEXLibraryId;

// Where the server listens and what it lets a peer make it do. The protocol
// has no authentication, so every queue and list a peer can grow is capped.
struct CITPServerSettings {
    // IPv4, dotted; every interface by default, as consoles expect.
    std::string listeningAddress = "0.0.0.0";
    uint16_t tcpPort = 4811;
    uint16_t udpPort = 4809;
    // Host byte order: 224.0.0.180.
    uint32_t multicastGroup = 0xE00000B4u;

    size_t maxClients = 64;
    size_t maxSubscriptionsPerClient = 16;
    // Written but not yet taken by a console's socket.
    size_t maxQueuedBytesPerClient = 8u << 20;
    // Read from a console and waiting for the heartbeat.
    size_t maxReceivedBytesPerClient = 1u << 20;

    // From the setup data: "CITPADDRESS", "CITPTCPPORT", "CITPUDPPORT" and
    // "CITPMULTICASTGROUP"; missing or bad values keep the defaults.
    static CITPServerSettings Read();
};

// The show-control peer that lighting consoles talk to (CITP with its PINF,
// FSEL and MSEX 1.0 / 1.1 layers): it announces itself by multicast, accepts
// consoles on TCP, answers their library, thumbnail and video-source
// requests, streams output frames, and pushes layer status and library
// changes.
//
// Everything runs on the user-interface thread: the heartbeat's Tick reads
// the sockets, answers what arrived and sends what is due. Only Update, the
// media-library folders' notification, may come from another thread; it sets
// one flag.
class CITPServer : public T_Singleton<CITPServer>, public Observer {
public:
    using Clock = std::function<double()>;

    ~CITPServer() override;

    // Before Start; a running server takes them at its next start.
    void SetSettings(const CITPServerSettings& settings) { settings_ = settings; }
    const CITPServerSettings& GetSettings() const noexcept { return settings_; }
    // Seconds; the program clock unless set.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    bool Start();
    void Stop();
    void Tick();
    bool IsRunning() const noexcept { return running_; }
    bool HasClients() const noexcept { return running_ && !clients_.empty(); }
    // The TCP port being listened on (the one the system chose for port 0).
    uint16_t GetTcpPort() const noexcept { return tcpPort_; }
    size_t GetSubscriptionCount() const noexcept { return subscriptions_.size(); }

    // Packs, stores MessageSize, dumps and writes; false when nothing could
    // be written or queued.
    bool SendPacket(CITPConnection* client, const CITPPacket& packet);
    bool SendDatagram(const CITPPacket& packet);

protected:
    void Update(Observable* source, ObservableData* data) override;

private:
    friend class T_Singleton<CITPServer>;
    CITPServer();

    struct ReceivedChunk {
        CITPConnection* client; // purged from the queue before its client goes
        std::vector<uint8_t> data;
    };

    struct StreamSubscription {
        int32_t format;  // 0 RGB8, 1 JPEG
        bool byTcp;      // asked in MSEX 1.0
        int32_t rate;
        int32_t width;
        int32_t height;
        double remaining;
        double lastFrame;
        bool due;
        CITPConnection* client;
    };

    struct ObservedFolder {
        Observable* folder = nullptr;
        std::weak_ptr<const void> alive;
    };

    double Now() const;
    static void PackForWire(const CITPPacket& packet, CITPPacketBuffer& buffer);
    CITPConnection::SendResult WriteBytes(CITPConnection* client, const CITPPacketBuffer& buffer);
    void ObserveLibrary();
    void StopObservingLibrary();

    // Sockets.
    bool OpenListener();
    void AcceptClients(double now);
    // Refusals are told at most once a second, with their count.
    void LogRefusals(double now);
    // What reaches the discovery port is not asked for: it is dropped so
    // that the socket's queue never fills.
    void DrainDatagrams();
    void OnClientConnected(int descriptor);
    void ReadClients();
    void OnClientLost(CITPConnection* client);
    void FlushClients();

    // Receive queue and framing.
    void ProcessQueue(double now);
    void Dispatch(ReceivedChunk& chunk);
    void HandleMessage(CITPConnection* client, const uint8_t* data, size_t length, uint32_t contentType);
    void HandleMSEX(CITPConnection* client, const uint8_t* data, size_t length);

    // Peer location, server information, layer status and selection.
    void SendPeerLocation(double now);
    void SendServerInformation(CITPConnection* client);
    void SendStatus(double now);
    void BuildLayerStatus(MSEX_LSta& status);
    void SendLibraryUpdates(CITPConnection* client);
    void OnSelection(const uint8_t* data, size_t length);

    // Element libraries.
    template <typename Request>
    void AnswerGELI(CITPConnection* client, const Request& request);
    template <typename Request>
    void AnswerGEIn(CITPConnection* client, const Request& request);
    int32_t CountMediaElements(int32_t folder);

    // Thumbnails.
    template <typename Request>
    void AnswerGELT(CITPConnection* client, const Request& request);
    template <typename Request>
    void AnswerGETh(CITPConnection* client, const Request& request);
    bool SendImageThumbnail(CITPConnection* client, CITPPacketWithBitmap& answer, const wxImage& image);
    bool SendPixelBufferThumbnail(CITPConnection* client, CITPPacketWithBitmap& answer, const PixelBuffer& buffer);
    bool SendThumbnailResult(CITPConnection* client, CITPPacketWithBitmap& answer, MSEXPictureEncoder::Result result);

    // Video sources and frame streams.
    void AnswerGVSr(CITPConnection* client);
    void AddStreamSubscription(CITPConnection* client, const MSEX_RqSt& request);
    void SendStreamFrames(double now);
    void RemoveSubscriptionsOf(const CITPConnection* client);
    void ForgetSubscriptionSize(const StreamSubscription& subscription);
    // Moves the subscriptions' sizes to the "output" manager registered now
    // (each engine run has its own); the current one, or null.
    std::shared_ptr<TextureToBitmapManager> FollowOutputManager();

    CITPServerSettings settings_;
    Clock clock_;
    MSEXPictureEncoder encoder_;
    std::unique_ptr<DatagramSocket> udp_;
    int listener_ = -1;
    std::vector<std::unique_ptr<CITPConnection>> clients_;
    double lastTick_ = 0.0;
    double lastPeerLocation_ = 0.0;
    double lastLayerStatus_ = 0.0;
    double lastLibraryUpdate_ = 0.0;
    bool running_ = false;
    bool observing_ = false;
    bool layerClampLogged_ = false;
    bool rgbFrameRefusalLogged_ = false;
    bool jpegFrameRefusalLogged_ = false;
    size_t unloggedRefusals_ = 0;
    std::optional<double> lastRefusalLog_;
    std::array<ObservedFolder, 256> observed_{};
    std::array<std::atomic<bool>, 256> changedFolders_{};
    uint16_t tcpPort_ = 0;
    std::vector<StreamSubscription> subscriptions_;
    // The manager that holds the subscriptions' sizes.
    std::weak_ptr<TextureToBitmapManager> requestedFrom_;
    std::deque<ReceivedChunk> queue_;
};
