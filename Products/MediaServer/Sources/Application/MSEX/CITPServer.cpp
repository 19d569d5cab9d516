/*
 * Serves CITP consoles over TCP and multicast UDP from one periodic call. Start opens both sockets
 * and registers with the library folders; each Tick then accepts consoles, reads their bytes into
 * one shared queue, cuts that into messages, answers them and sends what is due. Received chunks
 * and subscriptions hold plain pointers to connections that clients_ owns, so both must be purged
 * before a connection is destroyed. Send errors only mark a connection as failed; the flush at the
 * end of the tick removes it.
 */
#include "Application/MSEX/CITPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Application/MSEX/CITPServerLog.h"
#include "Application/MSEX/CITPStatusPackets.h"
#include "Application/MSEX/CITPStreamSplitter.h"
#include "Application/MSEX/MSEXLibraryPackets.h"
#include "Application/MSEX/MSEXPicturePackets.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Model/MediaLibrary.h"
#include "Pointers/ZelSingleton.h"
#include "System/DatagramSocketService.h"
#include "System/SetupData.h"
#include "System/TimeService.h"
#include "System/WideText.h"

namespace {

constexpr size_t kBytesPerRead = 65535;
// Seconds after the start of a tick during which ProcessQueue may still begin a chunk.
constexpr double kQueueBudget = static_cast<double>(0.01f);

bool ParseIpv4(const std::string& text, uint32_t& hostOrder)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    hostOrder = ntohl(address.s_addr);
    return true;
}

} // namespace

CITPServerSettings CITPServerSettings::Read()
{
    CITPServerSettings settings;
    SetupData* setup = SetupData::GetInstance();
    std::wstring text;
    uint32_t address = 0;
    if (setup->GetString(L"CITPADDRESS", text) && ParseIpv4(WideToUtf8(text), address)) {
        settings.listeningAddress = WideToUtf8(text);
    }
    if (setup->GetString(L"CITPMULTICASTGROUP", text) && ParseIpv4(WideToUtf8(text), address) &&
        (address >> 28) == 0xEu) {
        settings.multicastGroup = address;
    }
    int port = 0;
    // The range test comes before the cast, which would otherwise wrap: 70000 would turn into port
    // 4464.
    if (setup->GetInt(L"CITPTCPPORT", port) && port > 0 && port <= 65535) {
        settings.tcpPort = static_cast<uint16_t>(port);
    }
    if (setup->GetInt(L"CITPUDPPORT", port) && port > 0 && port <= 65535) {
        settings.udpPort = static_cast<uint16_t>(port);
    }
    return settings;
}

CITPServer::CITPServer()
{
    if (const std::shared_ptr<Zel::DebugVariables> table = Zel::Singleton<Zel::DebugVariables>::instance_) {
        table->SetDefaultValue("citpdebug", false);
    }
}

CITPServer::~CITPServer()
{
    if (running_) {
        Stop();
    }
    // Subscriptions and queued chunks point into clients_, so they go first.
    subscriptions_.clear();
    queue_.clear();
    clients_.clear();
}

double CITPServer::Now() const
{
    if (clock_) {
        return clock_();
    }
    return TimeService::Instance()->GetElapsedSeconds();
}

bool CITPServer::Start()
{
    // A second start would find its own ports taken.
    if (running_) {
        Stop();
    }
    // Subscriptions age by the time between ticks, counted from the start.
    lastTick_ = Now();
    lastPeerLocation_ = 0.0;
    lastLayerStatus_ = 0.0;
    lastLibraryUpdate_ = 0.0;
    layerClampLogged_ = false;
    rgbFrameRefusalLogged_ = false;
    jpegFrameRefusalLogged_ = false;
    unloggedRefusals_ = 0;
    // With no time stored, the first refusal of a run is logged at once.
    lastRefusalLog_.reset();

    DatagramSocketService* sockets = DatagramSocketService::Get();
    uint32_t bindAddress = 0;
    ParseIpv4(settings_.listeningAddress, bindAddress);
    udp_ = sockets != nullptr ? sockets->CreateSocketOnAddress(settings_.udpPort, htonl(bindAddress)) : nullptr;
    if (udp_ == nullptr || !udp_->IsOpen()) {
        udp_.reset();
        CITP_LOG_ERROR("CITPServer could not create UDP socket");
        return false;
    }
    if (!udp_->JoinMulticastGroup(settings_.multicastGroup)) {
        CITP_LOG_ERROR("CITPServer joining MulticastGroup failed");
        return false;
    }
    if (!OpenListener()) {
        CITP_LOG_ERROR("CITPServer failed to initialize server socket");
        return false;
    }
    ObserveLibrary();
    // Set last: Tick and HasClients treat the server as running only once both sockets are open
    // and the folders are observed.
    running_ = true;
    CITP_LOG_INFO("Started CITP server");
    return true;
}

bool CITPServer::OpenListener()
{
    uint32_t address = 0;
    if (!ParseIpv4(settings_.listeningAddress, address)) {
        return false;
    }
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return false;
    }
    // Lets a restart bind the port while connections of the previous run still linger in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(settings_.tcpPort);
    socklen_t length = sizeof local;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(descriptor, 16) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        ::close(descriptor);
        return false;
    }
    // Stored only when every step succeeded; on a failure the descriptor is closed above and
    // listener_ keeps its value.
    listener_ = descriptor;
    tcpPort_ = ntohs(local.sin_port);
    return true;
}

void CITPServer::Stop()
{
    CITP_LOG_INFO("Stopping CITP server");
    running_ = false;
    StopObservingLibrary();
    udp_.reset();
    // Nothing may refer to a closed connection: its queued requests and its
    // subscriptions (with their read-back sizes) go with it.
    while (!subscriptions_.empty()) {
        ForgetSubscriptionSize(subscriptions_.back());
        subscriptions_.pop_back();
    }
    queue_.clear();
    clients_.clear();
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

// The index is the folder's number in both observed_ and changedFolders_. Without a library, or
// for a folder that does not exist, the entry stays empty and is passed over when observing stops.
void CITPServer::ObserveLibrary()
{
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    for (size_t i = 0; i < observed_.size(); ++i) {
        // Cleared before AddObserver, so that a change reported right after registration is not
        // wiped out.
        changedFolders_[i].store(false, std::memory_order_relaxed);
        MediaLibraryFolder* folder = library != nullptr ? library->GetFolder(static_cast<int32_t>(i)) : nullptr;
        observed_[i] = ObservedFolder{folder, folder != nullptr ? folder->LifetimeToken() : std::weak_ptr<const void>()};
        if (folder != nullptr) {
            folder->AddObserver(this);
        }
    }
    observing_ = true;
}

void CITPServer::StopObservingLibrary()
{
    if (!observing_) {
        return;
    }
    for (size_t i = 0; i < observed_.size(); ++i) {
        changedFolders_[i].store(false, std::memory_order_relaxed);
        // A folder that the library replaced meanwhile is gone with its list.
        if (observed_[i].folder != nullptr && !observed_[i].alive.expired()) {
            observed_[i].folder->RemoveObserver(this);
        }
        observed_[i] = ObservedFolder{};
    }
    observing_ = false;
}

// Finds the folder by address alone, without touching the source. Several changes of one folder
// before its flag is cleared count as one, and a source that is not in the table is ignored.
void CITPServer::Update(Observable* source, ObservableData*)
{
    for (size_t i = 0; i < observed_.size(); ++i) {
        if (observed_[i].folder == source) {
            changedFolders_[i].store(true, std::memory_order_relaxed);
            return;
        }
    }
}

// The order lets a console accepted now have its first request read and perhaps answered in the
// same tick, and gives bytes queued by the sending steps one more try at the end. The accepting,
// logging, queue and sending steps share one time value.
void CITPServer::Tick()
{
    if (!running_) {
        return;
    }
    const double now = Now();
    AcceptClients(now);
    // Called on every tick, not only on a refusal, so that a count held back by the one-second
    // limit is still told when no further console comes.
    LogRefusals(now);
    DrainDatagrams();
    ReadClients();
    ProcessQueue(now);
    SendPeerLocation(now);
    SendStreamFrames(now);
    SendStatus(now);
    FlushClients();
}

void CITPServer::AcceptClients(double now)
{
    while (listener_ >= 0) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            return;
        }
        // A console above the limit is accepted and closed at once instead of being left in the
        // listen backlog. With the default of 64, the 65th is turned away and the loop goes on to
        // the next.
        if (clients_.size() >= settings_.maxClients) {
            ::close(descriptor);
            ++unloggedRefusals_;
            LogRefusals(now);
            continue;
        }
        OnClientConnected(descriptor);
    }
}

void CITPServer::LogRefusals(double now)
{
    // Refusals at 10.0, 10.3 and 10.6 give one line at 10.0 for the first, and one for the other
    // two at the first call from 11.0 on.
    if (unloggedRefusals_ == 0 || (lastRefusalLog_ && now - *lastRefusalLog_ < 1.0)) {
        return;
    }
    CITP_LOG_ERROR("CITP: refused %zu connection%s, %zu consoles are connected", unloggedRefusals_,
                   unloggedRefusals_ == 1 ? "" : "s", clients_.size());
    unloggedRefusals_ = 0;
    lastRefusalLog_ = now;
}

void CITPServer::DrainDatagrams()
{
    // Bounded per tick, so that a flood cannot hold the user interface.
    constexpr int kMaxDatagramsPerTick = 256;
    uint8_t datagram[2048];
    // Reads and drops up to 256 datagrams; a failed read or an empty datagram ends the round
    // early, and what remains waits for the next tick.
    for (int i = 0; i < kMaxDatagramsPerTick && udp_ != nullptr; ++i) {
        DatagramAddress from;
        size_t size = sizeof datagram;
        if (!udp_->ReceiveFrom(from, datagram, size) || size == 0) {
            return;
        }
    }
}

void CITPServer::OnClientConnected(int descriptor)
{
    CITP_LOG_INFO("CITP: got socket connection");
    // The connection owns the descriptor from here and closes it when destroyed. If sending the
    // greeting fails, the connection is marked as failed and is gone by the end of the tick.
    clients_.push_back(std::make_unique<CITPConnection>(descriptor, settings_.maxQueuedBytesPerClient));
    SendServerInformation(clients_.back().get());
}

void CITPServer::ReadClients()
{
    // Collected first and removed after the loop, because OnClientLost erases from clients_ and
    // would invalidate the iteration.
    std::vector<CITPConnection*> lost;
    for (const std::unique_ptr<CITPConnection>& client : clients_) {
        // A console that sends faster than the heartbeat answers waits in its socket.
        while (client->receivedBytes < settings_.maxReceivedBytesPerClient) {
            // The cap is tested before a read, so it can be passed by one read. With 1048576 bytes
            // allowed, 16 full reads make 1048560, a 17th is still made, and reading stops at
            // 1114095.
            ReceivedChunk chunk{client.get(), {}};
            const CITPConnection::ReadResult result = client->Read(chunk.data, kBytesPerRead);
            if (result == CITPConnection::ReadResult::kData) {
                client->receivedBytes += chunk.data.size();
                queue_.push_back(std::move(chunk));
                continue;
            }
            if (result == CITPConnection::ReadResult::kClosed) {
                lost.push_back(client.get());
            } else if (result == CITPConnection::ReadResult::kError) {
                CITP_LOG_ERROR("Failed reading MSEX client socket (error %d)", client->GetLastError());
                const int error = client->GetLastError();
                // Only errors that mean the connection itself is gone remove the console; after
                // another error it stays and is read again on the next tick.
                if (error == ECONNRESET || error == ENOTCONN || error == EPIPE || error == ETIMEDOUT) {
                    lost.push_back(client.get());
                }
            }
            break;
        }
    }
    for (CITPConnection* client : lost) {
        OnClientLost(client);
    }
}

// Drops the client's unanswered chunks and its subscriptions before the connection is destroyed,
// since both hold its address. Requests read just before the console closed therefore get no
// answer. The pointer is invalid on return.
void CITPServer::OnClientLost(CITPConnection* client)
{
    CITP_LOG_INFO("CITP: lost connection");
    std::erase_if(queue_, [client](const ReceivedChunk& chunk) { return chunk.client == client; });
    RemoveSubscriptionsOf(client);
    std::erase_if(clients_, [client](const std::unique_ptr<CITPConnection>& entry) { return entry.get() == client; });
}

void CITPServer::FlushClients()
{
    std::vector<CITPConnection*> lost;
    for (const std::unique_ptr<CITPConnection>& client : clients_) {
        // Flush is also false for a connection that failed earlier in the tick, so a send error in
        // any earlier step leads to removal here.
        if (!client->Flush()) {
            lost.push_back(client.get());
        }
    }
    for (CITPConnection* client : lost) {
        OnClientLost(client);
    }
}

void CITPServer::ProcessQueue(double now)
{
    // Counted from the start of the tick, so time spent accepting and reading uses up part of the
    // budget. For a tick begun at 5.000, no chunk starts after 5.010, but one begun at 5.009 runs
    // to its end. The rest stays queued in order.
    const double deadline = now + kQueueBudget;
    while (!queue_.empty() && Now() <= deadline) {
        ReceivedChunk chunk = std::move(queue_.front());
        queue_.pop_front();
        // Gives the room back to ReadClients, which stops reading a console at its cap. The min
        // keeps the unsigned count from wrapping below zero.
        chunk.client->receivedBytes -= std::min(chunk.client->receivedBytes, chunk.data.size());
        Dispatch(chunk);
    }
}

// A chunk is whatever one read returned: part of a message, or several. The client's carry joins
// it to the bytes left over from the chunk before, so one client's chunks must be handled in the
// order they came.
void CITPServer::Dispatch(ReceivedChunk& chunk)
{
    CITPConnection* client = chunk.client;
    // An answer to an earlier chunk may have failed; the remaining input of that console is
    // dropped.
    if (!client->IsConnected()) {
        client->Carry().clear();
        return;
    }
    CITPStreamSplitter::Split(client->Carry(), chunk.data,
                              [this, client](const uint8_t* data, size_t length, uint32_t contentType) {
                                  HandleMessage(client, data, length, contentType);
                                  return client->IsConnected();
                              });
}

void CITPServer::HandleMessage(CITPConnection* client, const uint8_t* data, size_t length, uint32_t contentType)
{
    if (contentType == MSEXHeader::kMSEX) {
        HandleMSEX(client, data, length);
    } else if (contentType == FSELHeader::kFSEL) {
        FSELHeader header;
        CITPUnPacker reader(data, length);
        // Of the FSEL messages only "Sele" is acted on; others are dropped without a log line,
        // unlike messages of an unknown layer. OnSelection gets the whole message and not just
        // what follows the header.
        if (header.Unpack(reader) && header.contentType == CITPCode("Sele")) {
            OnSelection(data, length);
        }
    } else {
        CITP_LOG_INFO("Received unhandled CITP message: %c%c%c%c", CITPCodeChar(contentType, 0),
                      CITPCodeChar(contentType, 1), CITPCodeChar(contentType, 2), CITPCodeChar(contentType, 3));
    }
}

namespace {

// Parses the whole message with the class of its version and hands it on.
template <typename Packet, typename Handler>
void ParseAndHandle(const uint8_t* data, size_t length, Handler&& handler)
{
    Packet packet;
    CITPUnPacker reader(data, length);
    // A message that does not unpack is dropped without an answer, and the connection stays open.
    if (packet.Unpack(reader)) {
        handler(packet);
    }
}

} // namespace

// Reads the header once to learn version and type, then has the whole message parsed again from
// its first byte by the matching packet class.
void CITPServer::HandleMSEX(CITPConnection* client, const uint8_t* data, size_t length)
{
    MSEXHeader header;
    CITPUnPacker reader(data, length);
    if (!header.Unpack(reader)) {
        return;
    }
    // Whatever is not 1.0 is parsed with the 1.1 classes.
    const bool version10 = header.IsVersion10();
    const uint32_t type = header.contentType;
    // Generic lambdas, so that the 1.0 and 1.1 request classes each get their own instance of the
    // same Answer template.
    auto geli = [&](const auto& request) { AnswerGELI(client, request); };
    auto gein = [&](const auto& request) { AnswerGEIn(client, request); };
    auto gelt = [&](const auto& request) { AnswerGELT(client, request); };
    auto geth = [&](const auto& request) { AnswerGETh(client, request); };
    if (type == CITPCode("GELI")) {
        version10 ? ParseAndHandle<MSEX_GELI_1_0>(data, length, geli) : ParseAndHandle<MSEX_GELI_1_1>(data, length, geli);
    } else if (type == CITPCode("GELT")) {
        version10 ? ParseAndHandle<MSEX_GELT_1_0>(data, length, gelt) : ParseAndHandle<MSEX_GELT_1_1>(data, length, gelt);
    } else if (type == CITPCode("GEIn")) {
        version10 ? ParseAndHandle<MSEX_GEIn_1_0>(data, length, gein) : ParseAndHandle<MSEX_GEIn_1_1>(data, length, gein);
    } else if (type == CITPCode("GETh")) {
        version10 ? ParseAndHandle<MSEX_GETh_1_0>(data, length, geth) : ParseAndHandle<MSEX_GETh_1_1>(data, length, geth);
    } else if (type == CITPCode("GVSr")) {
        // GVSr and RqSt have one class for both versions.
        ParseAndHandle<MSEX_GVSr>(data, length, [&](const MSEX_GVSr& request) {
            request.Dump(true);
            AnswerGVSr(client);
        });
    } else if (type == CITPCode("RqSt")) {
        ParseAndHandle<MSEX_RqSt>(data, length, [&](const MSEX_RqSt& request) { AddStreamSubscription(client, request); });
    } else {
        CITP_LOG_INFO("Unhandled MSEX packet: %c%c%c%c", CITPCodeChar(type, 0), CITPCodeChar(type, 1),
                      CITPCodeChar(type, 2), CITPCodeChar(type, 3));
    }
}

void CITPServer::PackForWire(const CITPPacket& packet, CITPPacketBuffer& buffer)
{
    packet.Pack(buffer);
    // The size is known only after packing, so it is patched in afterwards. It counts everything
    // in the buffer, which must therefore be empty on entry: a packet that packs to 90 bytes
    // stores 90.
    buffer.PatchU32(CITPHeader::kMessageSizeOffset, static_cast<uint32_t>(buffer.GetLength()));
    packet.Dump(false);
}

CITPConnection::SendResult CITPServer::WriteBytes(CITPConnection* client, const CITPPacketBuffer& buffer)
{
    if (client == nullptr || !client->IsConnected()) {
        return CITPConnection::SendResult::kError;
    }
    return client->Send(buffer.GetData(), buffer.GetLength());
}

// True means written or queued, not that the console has received it; queued bytes go out with a
// later flush.
bool CITPServer::SendPacket(CITPConnection* client, const CITPPacket& packet)
{
    CITPPacketBuffer buffer;
    PackForWire(packet, buffer);
    switch (WriteBytes(client, buffer)) {
    case CITPConnection::SendResult::kWritten:
    case CITPConnection::SendResult::kQueued:
        return true;
    // Nothing of this packet was sent and the connection stays usable, so later packets can go
    // through once the queue has drained.
    case CITPConnection::SendResult::kQueueFull:
        CITP_LOG_ERROR("Failed sending MSEX packet: %zu bytes wait for the console already", client->GetQueuedBytes());
        return false;
    case CITPConnection::SendResult::kError:
        break;
    }
    CITP_LOG_ERROR("Failed sending MSEX packet (error %d)", client != nullptr ? client->GetLastError() : 0);
    return false;
}

// A datagram gets one attempt and is never queued. Packing comes before the socket test, so the
// packet is dumped even when there is no socket and false is returned.
bool CITPServer::SendDatagram(const CITPPacket& packet)
{
    CITPPacketBuffer buffer;
    PackForWire(packet, buffer);
    if (udp_ == nullptr) {
        return false;
    }
    const DatagramAddress group{DatagramAddress::kFamilyIpv4, settings_.multicastGroup, settings_.udpPort};
    if (!udp_->SendTo(group, buffer.GetData(), buffer.GetLength())) {
        CITP_LOG_ERROR("Failed send UDP packet in MSEX server");
        return false;
    }
    return true;
}
