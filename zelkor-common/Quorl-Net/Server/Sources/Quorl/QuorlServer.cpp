/*
 * Keeps a machine's place in a network of lighting servers and LED controllers, and turns canvas
 * pictures into pixel messages for those controllers. One network thread sends discovery requests,
 * reads the datagrams that answer them and takes TCP messages from other servers; the pool holds
 * the servers heard, and a list of controllers holds each one's connection, windows and prepared
 * messages. A frame runs on its caller's thread: it samples the picture through each controller's
 * windows and queues the bytes, which go out without blocking. The mapping, the sampler's settings
 * and the controllers share the server's mutex, while the pool has a lock of its own and mostly
 * copies entries out before slow network work. Init must succeed before anything flows, and
 * Shutdown joins the thread before it closes the sockets that thread uses.
 */
#include "Quorl/QuorlServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "Log/ZelLog.h"
#include "Process/ZelPortHolder.h"
#include "Quorl/CBitMap.h"

namespace Quorl {

namespace {

// Bounds three separate waits of a short exchange: the connect, the write in SendAndWait and its
// wait for the answer.
constexpr auto kConnectTimeout = std::chrono::milliseconds(1000);
// Used twice for a mapping: as the limit for writing it, and as the time DropSilent leaves its
// socket open for the acknowledgement.
constexpr auto kAcknowledgeTimeout = std::chrono::milliseconds(5000);
// How long at the least a node may answer without the settings sent to it
// before it is shown as it answers (three discovery rounds when longer).
constexpr int kSettingsPatienceMs = 1000;

// Takes the address in network byte order, as the socket calls deliver it.
std::string Text(in_addr_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{address};
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

// The port comes in host order and is swapped here; the address is already in network order and
// must not be swapped again.
sockaddr_in Endpoint(in_addr_t address, uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

// A connected, non-blocking TCP socket from the local address (so peers
// know the server by the address it listens on), or -1.
int Connect(in_addr_t local, in_addr_t address, uint16_t port)
{
    // The socket is non-blocking from the start, so connect returns at once and the poll below
    // sets how long an unreachable peer can hold the caller.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        return -1;
    }
    // Port 0 lets the kernel choose the local port; only the address matters to the peer.
    const sockaddr_in from = Endpoint(local, 0);
    if (local != INADDR_ANY && ::bind(socket, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
        ::close(socket);
        return -1;
    }
    const sockaddr_in endpoint = Endpoint(address, port);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0) {
        pollfd entry{socket, POLLOUT, 0};
        int failure = 0;
        socklen_t size = sizeof failure;
        // errno is tested first, before another call can change it. A socket becomes writable when
        // the connect fails as well as when it succeeds, so SO_ERROR has to tell the two apart.
        if (errno != EINPROGRESS || ::poll(&entry, 1, static_cast<int>(kConnectTimeout.count())) != 1 ||
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
            ::close(socket);
            return -1;
        }
    }
    return socket;
}

// Writes all of the bytes to a non-blocking socket within the timeout.
bool WriteAll(int socket, const std::vector<uint8_t>& bytes, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole message. A peer that takes a few bytes at a time does not win
    // a fresh timeout with each send.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the process by default.
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        // A full send buffer or an interrupted call is no failure: the loop waits below for room
        // and tries again. Other errors end the write, perhaps with part of the message already
        // sent, so callers close the socket on false.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        // Only what remains of the deadline is waited for: with a timeout of 1000 ms and 700 ms
        // used, poll gets 300 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{socket, POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) {
            return false;
        }
    }
    return true;
}

// Setting the descriptor to -1 makes a second call harmless. Without it, a later close could hit
// another socket that was given the same number.
void CloseSocket(int& socket)
{
    if (socket >= 0) {
        ::close(socket);
        socket = -1;
    }
}

bool Bind(int socket, in_addr_t address, uint16_t port)
{
    const sockaddr_in endpoint = Endpoint(address, port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0;
}

// Returns the port in host order, or 0 on failure. It is needed after a bind to port 0, where the
// kernel made the choice.
uint16_t BoundPort(int socket)
{
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        return 0;
    }
    return ntohs(bound.sin_port);
}

// Whether the address is one of this machine's: only those can be bound.
bool IsLocalAddress(in_addr_t address)
{
    // The probe is a datagram socket bound to port 0, so no port in use can make the bind fail for
    // a local address.
    int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool local = probe >= 0 && Bind(probe, address, 0);
    CloseSocket(probe);
    return local;
}

} // namespace

// ---- Server pool -----------------------------------------------------------

int QuorlServerPool::getNumServers() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(servers_.size());
}

// An index is only a momentary position, since the network thread adds and removes entries. One
// that is out of range by now yields an empty Server.
QuorlServerPool::Server QuorlServerPool::getServer(int n) const
{
    std::lock_guard lock(mutex_);
    if (n < 0 || n >= static_cast<int>(servers_.size())) {
        return {};
    }
    return servers_[static_cast<size_t>(n)].server;
}

// Returns 0 once the mapping is written, -2 while an earlier one to the same server still awaits
// its acknowledgement, and -3 for an unknown index or a failed send. A return of 0 does not mean
// that the peer has taken the mapping.
int QuorlServerPool::sendMapping(const QuorlServer& server, int n)
{
    // Encoded before the pool's lock is taken, because it takes the server's own mutex; this way
    // the two locks are not held together.
    const std::vector<uint8_t> message = server.MappingMessage();
    std::lock_guard lock(mutex_);
    if (n < 0 || n >= static_cast<int>(servers_.size())) {
        return -3;
    }
    // The reference points into servers_, which the network thread may change, so the lock stays
    // held through the connect and the write.
    Known& known = servers_[static_cast<size_t>(n)];
    // The entry has room for one outstanding socket. It becomes free when Acknowledged or
    // DropSilent closes it.
    if (known.mappingSocket >= 0) {
        return -2;
    }
    int socket = Connect(server.ownAddress_, known.address, known.server.port);
    if (socket < 0 || !WriteAll(socket, message, kAcknowledgeTimeout)) {
        ZEL_LOG_INFO("Quorl-Net: cannot send the mapping to %s:%u", known.server.address.c_str(), known.server.port);
        CloseSocket(socket);
        return -3;
    }
    // The network thread closes it on the acknowledgement.
    known.mappingSocket = socket;
    // DropSilent counts the acknowledgement's time from here.
    known.mappingSent = Clock::now();
    return 0;
}

// The count is read anew at each step, and an index that has gone meanwhile is simply passed over
// by sendStreamingState. A receiver of state 0 does not call this in turn, so the message is not
// passed on endlessly.
void QuorlServer::StopOtherServersStreaming()
{
    for (int n = 0; n < pool_.getNumServers(); ++n) {
        pool_.sendStreamingState(*this, n, 0);
    }
}

// Returns 1 when the message was written, 0 for an unknown index and -3 when the server cannot be
// reached.
int QuorlServerPool::sendStreamingState(const QuorlServer& server, int n, int state)
{
    // A copy of the entry is used after the lock is released, so a slow peer does not hold up the
    // pool's other callers.
    Known known;
    {
        std::lock_guard lock(mutex_);
        if (n < 0 || n >= static_cast<int>(servers_.size())) {
            return 0;
        }
        known = servers_[static_cast<size_t>(n)];
    }
    const std::vector<uint8_t> message = Writer(kSetState).Signed(state).Finish();
    return SendAndWait(server.ownAddress_, known, message);
}

// Returns 1 as soon as the message is written, whether or not an answer follows. With the connect,
// the write and the wait each bounded by 1000 ms, one call can take about three seconds.
int QuorlServerPool::SendAndWait(in_addr_t local, const Known& known, const std::vector<uint8_t>& message)
{
    int socket = Connect(local, known.address, known.server.port);
    if (socket < 0 || !WriteAll(socket, message, kConnectTimeout)) {
        ZEL_LOG_INFO("Quorl-Net: cannot reach the server %s:%u", known.server.address.c_str(), known.server.port);
        CloseSocket(socket);
        return -3;
    }
    // The acknowledgement, or the peer closing, ends it.
    pollfd entry{socket, POLLIN, 0};
    ::poll(&entry, 1, static_cast<int>(kConnectTimeout.count()));
    CloseSocket(socket);
    return 1;
}

void QuorlServerPool::addNotification(Notification notification)
{
    std::lock_guard lock(mutex_);
    notifications_.push_back(std::move(notification));
}

// Takes a heard request in one of three ways: it refreshes the entry of a known server, replaces
// the entry of a local server that came back on a new port, or adds a new entry. The order
// matters, since the looser match by name comes only after the exact one has failed.
void QuorlServerPool::Heard(const std::string& name, in_addr_t address, uint16_t port, bool local)
{
    std::lock_guard lock(mutex_);
    for (Known& known : servers_) {
        // A remote server is known by address and port. A local one may be heard from several of
        // the machine's addresses, so there the same port and name are enough, and one server does
        // not get two entries.
        if (known.server.port == port &&
            (known.address == address || (local && known.local && known.server.name == name))) {
            known.lastHeard = Clock::now();
            known.server.name = name;
            return;
        }
    }
    // A server of this machine that starts again while another one holds the
    // protocol's port listens on a new port from the same address, and one that lived too briefly
    // to know this server never told it that it closed: its former entry
    // answers no more and is replaced.
    for (Known& known : servers_) {
        // For example, a local server known on port 5000 and now heard under the same name and
        // address on port 5001 keeps its entry, with the port changed to 5001. The pending mapping
        // socket is closed because it led to the former port.
        if (local && known.local && known.address == address && known.server.name == name) {
            CloseSocket(known.mappingSocket);
            known.mappingSocket = -1;
            known.server = {name, Text(address), port};
            known.address = address;
            known.lastHeard = Clock::now();
            ZEL_LOG_INFO("Quorl-Net: server \"%s\" at %s:%u again", name.c_str(), Text(address).c_str(), port);
            return;
        }
    }
    // The limit keeps requests under ever new names or ports from growing the list without end.
    // Servers already known are refreshed above and are not affected.
    if (servers_.size() >= kMostDevices) {
        ZEL_LOG_INFO("Quorl-Net: more than %zu servers; %s is not taken", kMostDevices, Text(address).c_str());
        return;
    }
    Known known;
    known.server = {name, Text(address), port};
    known.address = address;
    known.local = local;
    known.lastHeard = Clock::now();
    servers_.push_back(std::move(known));
    ZEL_LOG_INFO("Quorl-Net: server \"%s\" at %s:%u", name.c_str(), Text(address).c_str(), port);
}

// Removes entries by address alone, as the port a close message comes from is not the one the
// server listens on. A server that still runs there is added again with its next request.
void QuorlServerPool::Forget(in_addr_t address)
{
    std::lock_guard lock(mutex_);
    // A server of this machine may be known by another of its addresses.
    const bool byAddress =
        std::any_of(servers_.begin(), servers_.end(), [&](const Known& known) { return known.address == address; });
    // Only tried when no entry has the address, since the test opens a socket. If the address is
    // this machine's, all local entries go.
    const bool local = !byAddress && IsLocalAddress(address);
    std::erase_if(servers_, [&](Known& known) {
        if (known.address != address && !(local && known.local)) {
            return false;
        }
        CloseSocket(known.mappingSocket);
        return true;
    });
}

// Runs on the network thread with each discovery round and applies two limits: one for an
// unanswered mapping, one for a server that has gone quiet.
void QuorlServerPool::DropSilent(Clock::time_point now, std::chrono::milliseconds timeout)
{
    std::lock_guard lock(mutex_);
    std::erase_if(servers_, [&](Known& known) {
        // Only the socket is given up here; the server stays known and sendMapping can be used for
        // it again.
        if (known.mappingSocket >= 0 && now - known.mappingSent > kAcknowledgeTimeout) {
            CloseSocket(known.mappingSocket);
        }
        if (now - known.lastHeard <= timeout) {
            return false;
        }
        ZEL_LOG_INFO("Quorl-Net: server %s is silent, dropped", known.server.address.c_str());
        CloseSocket(known.mappingSocket);
        return true;
    });
}

// Closes the pending mapping sockets but leaves the entries in the list.
void QuorlServerPool::CloseAll()
{
    std::lock_guard lock(mutex_);
    for (Known& known : servers_) {
        CloseSocket(known.mappingSocket);
    }
}

// Gives the network thread a list of descriptors to poll without holding the lock during the wait.
std::vector<int> QuorlServerPool::PendingSockets() const
{
    std::lock_guard lock(mutex_);
    std::vector<int> sockets;
    for (const Known& known : servers_) {
        if (known.mappingSocket >= 0) {
            sockets.push_back(known.mappingSocket);
        }
    }
    return sockets;
}

// That the socket became readable is enough: its bytes are not read, so the peer closing the
// connection ends the wait just as an acknowledgement does.
void QuorlServerPool::Acknowledged(int socket)
{
    std::lock_guard lock(mutex_);
    for (Known& known : servers_) {
        if (known.mappingSocket == socket) {
            CloseSocket(known.mappingSocket);
        }
    }
}

// The callbacks are copied and then called without the lock, so one of them may use the pool
// itself; with the lock held, that would deadlock. They run on the network thread and delay it for
// as long as they take.
void QuorlServerPool::Notify(uint32_t type, const std::string& from) const
{
    std::vector<Notification> notifications;
    {
        std::lock_guard lock(mutex_);
        notifications = notifications_;
    }
    for (const Notification& notification : notifications) {
        notification(type, from);
    }
}

// ---- Server ----------------------------------------------------------------

struct QuorlServer::Controller {
    // In network byte order; together with the reply's device id it identifies the controller.
    in_addr_t address = 0;
    std::string ip;
    // The last reply, with settings laid over it that were sent but not yet confirmed. Its outputs
    // have the same count and order as windows and messages below.
    QuorlDiscoveryReply reply;
    Clock::time_point lastHeard;
    // The connection for pixels, or -1 while there is none. OnReply opens it again when the
    // controller next answers.
    int socket = -1;
    // Per output: its windows and its pixel message (header and pixels).
    std::vector<std::vector<QuorlSamplingWindow>> windows;
    // Kept between frames so that SendFrame only has to write the frame number and the pixels.
    std::vector<std::vector<uint8_t>> messages;
    // What is still to go out of the last frame; reused.
    std::vector<uint8_t> out;
    // How many bytes of out have gone. Equal to the size of out, nothing waits and a new frame may
    // be built.
    size_t outDone = 0;
    // Settings sent that no reply has shown yet, and when they went: a node
    // answers a request that came before them with what it had.
    std::optional<NodeSettings> sent;
    Clock::time_point sentAt;

    // Dropping a controller from the list closes its connection.
    ~Controller() { CloseSocket(socket); }
};

namespace {

// The settings as the reply holds them; whether the outputs' lengths changed.
bool Apply(const NodeSettings& settings, QuorlDiscoveryReply& reply)
{
    // Settings whose count of groups differs from the node's do not fit it and are left out; the
    // same goes for the output lengths below.
    if (settings.groups.size() == reply.groups.size()) {
        reply.groups = settings.groups;
    }
    if (settings.outputLengths.size() != reply.outputs.size()) {
        return false;
    }
    for (size_t i = 0; i < settings.outputLengths.size(); ++i) {
        // A length becomes a single row of pixels: lengths of 60 and 90 give outputs of 60 x 1 and
        // 90 x 1.
        reply.outputs[i] = {settings.outputLengths[i], 1};
    }
    return true;
}

// Whether the reply holds what Apply would put in it.
bool Shows(const QuorlDiscoveryReply& reply, const NodeSettings& settings)
{
    // Groups of a different count are not compared, because Apply would not have put them into the
    // reply.
    if (settings.groups.size() == reply.groups.size() && settings.groups != reply.groups) {
        return false;
    }
    // Apply would leave the outputs as they are here, so nothing is left that could differ.
    if (settings.outputLengths.size() != reply.outputs.size()) {
        return true;
    }
    for (size_t i = 0; i < settings.outputLengths.size(); ++i) {
        if (reply.outputs[i].pixelWidth != settings.outputLengths[i] || reply.outputs[i].pixelHeight != 1) {
            return false;
        }
    }
    return true;
}

} // namespace

// A connection from another server while its message arrives. It carries one message and is then
// closed.
struct QuorlServer::Inbound {
    int socket = -1;
    in_addr_t address = 0;
    // Set when the connection is accepted and not renewed by arriving bytes, so the peer timeout
    // bounds the whole message.
    std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes;
    // How many bytes must be there before the next step: first the header alone, then the length
    // that the header gives.
    size_t expected = kHeaderSize;

    ~Inbound() { CloseSocket(socket); }
};

QuorlServer::QuorlServer() = default;

QuorlServer::~QuorlServer()
{
    Shutdown();
}

// Opens the sockets in turn and starts the network thread last, since that thread uses all of
// them. On a failed bind, listen or pipe it closes what it opened and leaves the reason in
// failure_.
bool QuorlServer::Init(const QuorlSettings& settings)
{
    settings_ = settings;
    in_addr address{};
    if (::inet_pton(AF_INET, settings.address.c_str(), &address) != 1) {
        ZEL_LOG_ERROR("Quorl-Net: \"%s\" is not an IPv4 address", settings.address.c_str());
        return false;
    }
    ownAddress_ = address.s_addr;
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    requests_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    // Every server of the machine binds the discovery port: broadcasts
    // reach them all.
    ::setsockopt(udp_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(requests_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    failure_.clear();
    // What keeps the port from this server, with its holder when the
    // kernel's tables name it.
    const auto refused = [&](bool udp, uint16_t port) {
        // errno is saved first, because the look-up of the port's holder and the string work may
        // change it, and it is put back at the end.
        const int reason = errno;
        failure_ = std::string(udp ? "UDP " : "TCP ") + std::to_string(port) + " on " + settings.address;
        if (reason == EADDRINUSE) {
            const std::string holder = Zel::PortHolder(udp, port);
            failure_ += " is taken" + (holder.empty() ? std::string(" by another program") : " by " + holder);
        } else {
            failure_ += std::string(" cannot be had: ") + std::strerror(reason);
        }
        errno = reason;
        return false;
    };
    // The steps stop at the first failure. refused returns false, so behind the || it records the
    // reason without turning the failed bind into a success.
    bool bound = udp_ >= 0 && requests_ >= 0 && listener_ >= 0 &&
                 (Bind(udp_, ownAddress_, settings.discoveryPort) || refused(true, settings.discoveryPort)) &&
                 Bind(requests_, ownAddress_, 0);
    // The server port is only a preference, unlike the discovery port: if it is taken, port 0 asks
    // the kernel for a free one, and listenPort_ is what the requests announce.
    if (bound && !Bind(listener_, ownAddress_, settings.serverPort)) {
        // Another server of this machine listens there: the peers reach
        // this one on the port its requests announce.
        bound = errno == EADDRINUSE && Bind(listener_, ownAddress_, 0);
        if (bound) {
            ZEL_LOG_INFO("Quorl-Net: TCP %u is taken by another server on %s; this one listens on TCP %u",
                         settings.serverPort, settings.address.c_str(), BoundPort(listener_));
        } else {
            refused(false, settings.serverPort);
        }
    }
    if (!bound || ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Still empty when the failing step does not go through refused: creating a socket,
        // binding the request socket, listening or making the pipe.
        if (failure_.empty()) {
            failure_ = std::string("the server cannot listen on ") + settings.address + ": " + std::strerror(errno);
        }
        ZEL_LOG_ERROR("Quorl-Net: cannot listen on %s (UDP %u, TCP %u): %s", settings.address.c_str(),
                      settings.discoveryPort, settings.serverPort, failure_.c_str());
        CloseSocket(udp_);
        CloseSocket(requests_);
        CloseSocket(listener_);
        CloseSocket(wake_[0]);
        CloseSocket(wake_[1]);
        return false;
    }
    // Read back from the sockets because the kernel may have chosen them. IsOwnRequest compares
    // senders with requestPort_, and Discover announces listenPort_.
    requestPort_ = BoundPort(requests_);
    listenPort_ = BoundPort(listener_);
    ZEL_LOG_INFO("Quorl-Net: server \"%s\" on %s (UDP %u, TCP %u)", settings.name.c_str(), settings.address.c_str(),
                 settings.discoveryPort, listenPort_);
    // Must be set before the thread starts, as Run leaves its loop as soon as it finds the flag
    // false.
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void QuorlServer::Shutdown()
{
    // The exchange lets one call through. Later calls, and a call without a successful Init,
    // return here, so the destructor can call this after an explicit Shutdown.
    if (!running_.exchange(false)) {
        return;
    }
    Wake();
    // The thread uses the sockets and inbound_ without a lock, so it has to be gone before they
    // are closed and cleared below.
    thread_.join();
    const std::vector<uint8_t> close = Writer(kClose).Finish();
    std::vector<QuorlServerPool::Known> servers;
    {
        std::lock_guard lock(pool_.mutex_);
        servers = pool_.servers_;
    }
    // The servers are told one after another from a copy of the list, so several that do not
    // answer add up their waits.
    for (const auto& known : servers) {
        QuorlServerPool::SendAndWait(ownAddress_, known, close);
    }
    pool_.CloseAll();
    inbound_.clear();
    {
        // Callers of SendFrame or Devices may still be running, so the controllers are cleared
        // under the mutex.
        std::lock_guard lock(mutex_);
        controllers_.clear();
    }
    CloseSocket(udp_);
    CloseSocket(requests_);
    CloseSocket(listener_);
    CloseSocket(wake_[0]);
    CloseSocket(wake_[1]);
}

// Ends the network thread's poll early. The byte's value means nothing, and a write refused by a
// full pipe loses nothing, since the bytes already in it wake the thread.
void QuorlServer::Wake()
{
    if (wake_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    }
}

QuorlMapping QuorlServer::GetMapping() const
{
    std::lock_guard lock(mutex_);
    return mapping_;
}

// Replaces the mapping as a whole. The windows, the sampler's canvas and filter and the
// controllers' copies change under one lock, so a frame sees either the old mapping or the new
// one.
void QuorlServer::SetMapping(QuorlMapping mapping)
{
    // The corners are derived values: they are worked out again from centre, size and rotation,
    // whatever the given mapping holds. The mapping is still private to this call, so no lock is
    // needed yet.
    for (QuorlSamplingWindow& window : mapping.windows) {
        window.UpdateCorners();
    }
    std::lock_guard lock(mutex_);
    mapping_ = std::move(mapping);
    sampler_.canvasWidth = mapping_.canvasWidth;
    sampler_.canvasHeight = mapping_.canvasHeight;
    // Any value but 0 selects the bilinear filter, the sampler's filter 1.
    sampler_.filter = mapping_.bilinear != 0 ? 1 : 0;
    for (auto& controller : controllers_) {
        AttachWindows(*controller);
    }
}

bool QuorlServer::LoadMappingFile(const std::filesystem::path& file)
{
    // A file that cannot be read leaves the present mapping in force.
    std::optional<QuorlMapping> mapping = ReadMappingFile(file);
    if (!mapping) {
        return false;
    }
    SetMapping(std::move(*mapping));
    return true;
}

int QuorlServer::SaveMappingFile(const std::filesystem::path& file) const
{
    return WriteMappingFile(file, GetMapping());
}

std::vector<uint8_t> QuorlServer::MappingMessage() const
{
    return EncodeMapping(GetMapping());
}

// A negative segment stands for all segments of the output.
void QuorlServer::SetSelected(uint32_t deviceId, uint32_t output, bool selected, int segment)
{
    std::lock_guard lock(mutex_);
    const auto apply = [&](QuorlSamplingWindow& window) {
        if (static_cast<uint32_t>(window.deviceId) == deviceId && static_cast<uint32_t>(window.output) == output &&
            (segment < 0 || window.segment == segment)) {
            window.selected = selected ? 1 : 0;
            // Windows selected in one call start from the same count and therefore blink in step.
            window.blinkCounter = QuorlSampler::kBlinkSteps;
        }
    };
    std::for_each(mapping_.windows.begin(), mapping_.windows.end(), apply);
    // SendFrame draws from the controllers' copies, while AttachWindows makes new copies from
    // mapping_. Both are changed, or the selection would show late or vanish at the next attach.
    for (auto& controller : controllers_) {
        for (auto& windows : controller->windows) {
            std::for_each(windows.begin(), windows.end(), apply);
        }
    }
}

// Rebuilds a controller's windows and messages from the mapping and its reply; the caller holds
// the mutex. It must run whenever the count or size of the outputs changes, since other methods
// index all three lists alike. The bytes still waiting in out are left alone, so a frame half sent
// can be finished.
void QuorlServer::AttachWindows(Controller& controller) const
{
    const size_t outputs = controller.reply.outputs.size();
    controller.windows.assign(outputs, {});
    controller.messages.resize(outputs);
    for (const QuorlSamplingWindow& window : mapping_.windows) {
        // Windows for an output that the controller does not have are passed over, which also
        // keeps the index below within range.
        if (static_cast<uint32_t>(window.deviceId) == controller.reply.deviceId &&
            static_cast<uint32_t>(window.manufacturerId) == controller.reply.manufacturerId && window.output >= 0 &&
            static_cast<size_t>(window.output) < outputs) {
            controller.windows[static_cast<size_t>(window.output)].push_back(window);
        }
    }
    for (size_t i = 0; i < outputs; ++i) {
        auto& windows = controller.windows[i];
        // The sampler fills an output's pixels window after window, so the order of the segments
        // decides which pixels each one gets.
        std::sort(windows.begin(), windows.end(),
                  [](const auto& a, const auto& b) { return a.segment < b.segment; });
        const ReplyOutput& output = controller.reply.outputs[i];
        // Widened before the multiplication, so that the product is formed in size_t. An output of
        // 60 x 1 gives 60 pixels and 180 bytes behind the header.
        const size_t pixels = size_t{output.pixelWidth} * output.pixelHeight;
        std::vector<uint8_t>& message = controller.messages[i];
        message.assign(kPixelHeaderSize + pixels * 3, 0);
        // These header words stay the same until the next attach. The word at offset 20 is the
        // frame number, which SendFrame writes each time.
        StoreWord(message.data(), static_cast<uint32_t>(message.size()));
        StoreWord(message.data() + 4, kPixels);
        StoreWord(message.data() + 8, static_cast<uint32_t>(i));
        StoreWord(message.data() + 12, output.pixelWidth);
        StoreWord(message.data() + 16, output.pixelHeight);
    }
    // Reserves room for the largest frame, all messages and the sync, so that SendFrame can append
    // without allocating. With a 24-byte header, two outputs of 100 pixels make 2 x 324 = 648
    // bytes, and 3 x 24 = 72 more are reserved, of which the sync takes 12.
    controller.out.reserve(kPixelHeaderSize * (outputs + 1) + [&] {
        size_t bytes = 0;
        for (const auto& message : controller.messages) {
            bytes += message.size();
        }
        return bytes;
    }());
}

// Returns how many output messages were built, not how many controllers were served or how many
// bytes have left. The sends do not block, so a slow controller misses frames without delaying the
// others.
int QuorlServer::SendFrame(const CBitMap& picture)
{
    if (!streaming_.load()) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    ++frameNumber_;
    const int mode = selectionMode_.load();
    int sent = 0;
    for (auto& controller : controllers_) {
        // Left out until OnReply has connected it again.
        if (controller->socket < 0) {
            continue;
        }
        // What is left of the last frame goes first; while some is left
        // this frame is missed.
        if (controller->outDone < controller->out.size()) {
            const ssize_t written = ::send(controller->socket, controller->out.data() + controller->outDone,
                                           controller->out.size() - controller->outDone, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                controller->outDone += static_cast<size_t>(written);
            }
            if (controller->outDone < controller->out.size()) {
                missed_.fetch_add(1);
                continue;
            }
        }
        // clear keeps the memory that AttachWindows reserved.
        controller->out.clear();
        controller->outDone = 0;
        for (size_t i = 0; i < controller->windows.size(); ++i) {
            auto& windows = controller->windows[i];
            // An output without windows gets no message at all, not a black one.
            if (windows.empty()) {
                continue;
            }
            const ReplyOutput& output = controller->reply.outputs[i];
            BufferGeometry geometry;
            geometry.width = static_cast<int>(output.pixelWidth);
            geometry.height = static_cast<int>(output.pixelHeight);
            geometry.windows = static_cast<int>(windows.size());
            std::copy_n(controller->reply.layout.codes, 6, geometry.codes);
            std::vector<uint8_t>& message = controller->messages[i];
            // The last word of the header, directly before the pixels.
            StoreWord(message.data() + 20, frameNumber_);
            sampler_.updateSimpleBuffer(message.data() + kPixelHeaderSize, windows.data(), geometry, &picture, mode);
            for (QuorlSamplingWindow& window : windows) {
                // The counter runs from 20 down to 0 and the next step sets it back to 20, so the
                // cycle lasts 21 frames. It is stepped after the sampling, so the frame just drawn
                // used the value before.
                if (window.selected != 0 && --window.blinkCounter < 0) {
                    window.blinkCounter = QuorlSampler::kBlinkSteps;
                }
            }
            controller->out.insert(controller->out.end(), message.begin(), message.end());
            ++sent;
        }
        // Without any pixel message no sync is sent either.
        if (controller->out.empty()) {
            continue;
        }
        // Closes the frame with a message of three words, length, type and the frame number that
        // the pixel messages before it carry.
        uint8_t sync[12];
        StoreWord(sync, sizeof sync);
        StoreWord(sync + 4, kFrameSync);
        StoreWord(sync + 8, frameNumber_);
        controller->out.insert(controller->out.end(), sync, sync + sizeof sync);
        const ssize_t written =
            ::send(controller->socket, controller->out.data(), controller->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A full send buffer is not an error: the whole frame stays in out with nothing counted as
        // sent, and the next call goes on with it.
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ZEL_LOG_INFO("Quorl-Net: controller %s closed its frame connection", controller->ip.c_str());
            CloseSocket(controller->socket);
            // The rest belongs to the lost connection. A new one must start at the beginning of a
            // message.
            controller->out.clear();
            continue;
        }
        controller->outDone = written > 0 ? static_cast<size_t>(written) : 0;
    }
    return sent;
}

// Lists one entry for each output, so a controller with four outputs appears four times.
std::vector<QuorlDeviceInfo> QuorlServer::Devices() const
{
    std::lock_guard lock(mutex_);
    std::vector<QuorlDeviceInfo> devices;
    for (const auto& controller : controllers_) {
        for (size_t i = 0; i < controller->reply.outputs.size(); ++i) {
            QuorlDeviceInfo info;
            info.ip = controller->ip;
            info.deviceId = controller->reply.deviceId;
            info.manufacturerId = controller->reply.manufacturerId;
            info.productName = controller->reply.productName;
            info.manufacturerName = controller->reply.manufacturerName;
            info.output = static_cast<uint32_t>(i);
            info.pixelWidth = controller->reply.outputs[i].pixelWidth;
            info.pixelHeight = controller->reply.outputs[i].pixelHeight;
            info.configurable = controller->reply.configurable;
            // Indexing is possible because AttachWindows gives windows the same length as the
            // reply's outputs.
            info.windows = static_cast<int>(controller->windows[i].size());
            devices.push_back(std::move(info));
        }
    }
    return devices;
}

// The replies are those kept here, so settings just sent already show before the node has
// confirmed them.
std::vector<QuorlNodeInfo> QuorlServer::Nodes() const
{
    std::lock_guard lock(mutex_);
    std::vector<QuorlNodeInfo> nodes;
    for (const auto& controller : controllers_) {
        if (controller->reply.configurable) {
            nodes.push_back({controller->ip, controller->reply});
        }
    }
    return nodes;
}

// Also closes the pixel connections. A controller that still answers discovery is taken in again
// as a new one.
void QuorlServer::ClearDevices()
{
    std::lock_guard lock(mutex_);
    controllers_.clear();
}

// True means that the datagram was handed to the network, not that the node took the settings; UDP
// reports no delivery. False means no configurable node matches or the send failed.
bool QuorlServer::SendNodeSettings(const std::string& ip, uint32_t deviceId, const NodeSettings& settings)
{
    std::lock_guard lock(mutex_);
    for (const auto& controller : controllers_) {
        if (controller->ip == ip && controller->reply.deviceId == deviceId && controller->reply.configurable) {
            const std::vector<uint8_t> message = Encode(settings);
            const sockaddr_in to = Endpoint(controller->address, settings_.discoveryPort);
            if (::sendto(requests_, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
                static_cast<ssize_t>(message.size())) {
                return false;
            }
            // The node answers with these once it took them.
            if (Apply(settings, controller->reply)) {
                AttachWindows(*controller);
            }
            // Remembered for OnReply, which lays these settings over replies that do not show them
            // yet.
            controller->sent = settings;
            controller->sentAt = Clock::now();
            return true;
        }
    }
    return false;
}

// The network thread's loop. It alone reads the sockets and touches inbound_ while it runs, which
// is why neither has a lock.
void QuorlServer::Run()
{
    auto nextDiscovery = Clock::now();
    while (running_.load()) {
        const auto now = Clock::now();
        if (now >= nextDiscovery) {
            Discover(now);
            nextDiscovery = now + std::chrono::milliseconds(settings_.discoveryIntervalMs);
        }
        // The first four entries have fixed places, used by index below.
        std::vector<pollfd> entries = {
            {wake_[0], POLLIN, 0}, {udp_, POLLIN, 0}, {requests_, POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& inbound : inbound_) {
            entries.push_back({inbound->socket, POLLIN, 0});
        }
        const std::vector<int> pending = pool_.PendingSockets();
        for (int socket : pending) {
            entries.push_back({socket, POLLIN, 0});
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextDiscovery - Clock::now());
        // The wait lies between 0 and 100 ms: 2500 ms left become 100, and -5 become 0, since a
        // negative timeout would make poll wait without end. The upper bound matters for mapping
        // sockets, which sendMapping adds without waking this thread.
        if (::poll(entries.data(), entries.size(), static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 100))) <= 0) {
            continue;
        }
        if (entries[0].revents != 0) {
            char bytes[16];
            // The pipe is non-blocking, so reading stops when it is empty. Bytes left in it would
            // make each following poll return at once.
            while (::read(wake_[0], bytes, sizeof bytes) > 0) {
            }
        }
        if (entries[1].revents != 0) {
            ReadDatagram(udp_, true);
        }
        if (entries[2].revents != 0) {
            ReadDatagram(requests_, false);
        }
        if (entries[3].revents != 0) {
            Accept();
        }
        size_t at = 4;
        std::vector<const Inbound*> done;
        for (const auto& inbound : inbound_) {
            if (at < entries.size() && entries[at].revents != 0 && !ReadInbound(*inbound)) {
                // Only noted here, because erasing would disturb the list while the loop walks
                // through it.
                done.push_back(inbound.get());
            }
            ++at;
        }
        // Finished connections go, and those silent too long.
        const auto oldest = Clock::now() - std::chrono::milliseconds(settings_.peerTimeoutMs);
        std::erase_if(inbound_, [&](const auto& inbound) {
            if (inbound->opened < oldest) {
                ZEL_LOG_INFO("Quorl-Net: a connection from %s is silent, closed", Text(inbound->address).c_str());
                return true;
            }
            return std::find(done.begin(), done.end(), inbound.get()) != done.end();
        });
        for (int socket : pending) {
            if (at < entries.size() && entries[at].revents != 0) {
                pool_.Acknowledged(socket);
            }
            ++at;
        }
    }
}

// Announces this server to the targets and the local machine, then drops servers and controllers
// not heard from within the peer timeout.
void QuorlServer::Discover(Clock::time_point now)
{
    const std::vector<uint8_t> request = Encode(DiscoveryRequest{settings_.name, listenPort_});
    for (const std::string& target : settings_.discoveryTargets) {
        in_addr address{};
        // A target that is not a numeric IPv4 address is skipped; names are not looked up.
        if (::inet_pton(AF_INET, target.c_str(), &address) != 1) {
            continue;
        }
        const sockaddr_in to = Endpoint(address.s_addr, settings_.discoveryPort);
        ::sendto(requests_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // And to this machine's discovery port, where another server of the
    // machine hears it (or, sharing the port, answers the one that does).
    const sockaddr_in local = Endpoint(ownAddress_ == INADDR_ANY ? htonl(INADDR_LOOPBACK) : ownAddress_,
                                       settings_.discoveryPort);
    ::sendto(requests_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    const auto timeout = std::chrono::milliseconds(settings_.peerTimeoutMs);
    pool_.DropSilent(now, timeout);
    // Taken only now, after the sends and the pool's own clean-up, so frames are not held up by
    // them.
    std::lock_guard lock(mutex_);
    std::erase_if(controllers_, [&](const auto& controller) {
        if (now - controller->lastHeard <= timeout) {
            return false;
        }
        ZEL_LOG_INFO("Quorl-Net: controller %s (device %u) is silent, dropped", controller->ip.c_str(),
                     controller->reply.deviceId);
        return true;
    });
}

// Broadcasts and the copy sent to this machine come back to the sender, and taken as a peer's they
// would put this server into its own pool.
bool QuorlServer::IsOwnRequest(const sockaddr_in& from) const
{
    // The port is compared first, which spares most datagrams the address test with its extra
    // socket.
    if (ntohs(from.sin_port) != requestPort_) {
        return false;
    }
    // Bound to all addresses, the server may see its own request come from any address of the
    // machine.
    return from.sin_addr.s_addr == ownAddress_ || (ownAddress_ == INADDR_ANY && IsLocalAddress(from.sin_addr.s_addr));
}

// Reads until the socket is empty, so one wake-up serves a burst of replies. shared tells that the
// socket is the one on the discovery port.
void QuorlServer::ReadDatagram(int socket, bool shared)
{
    std::vector<uint8_t> datagram(65536);
    for (;;) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        // MSG_TRUNC makes the call return the datagram's real length even when the buffer is
        // smaller, so one that was cut can be told apart below.
        const ssize_t got = ::recvfrom(socket, datagram.data(), datagram.size(), MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) {
            return;
        }
        const std::string ip = Text(from.sin_addr.s_addr);
        if (static_cast<size_t>(got) > datagram.size()) {
            ZEL_LOG_INFO("Quorl-Net: a datagram of %zd bytes from %s is refused", got, ip.c_str());
            continue;
        }
        const std::span<const uint8_t> bytes(datagram.data(), static_cast<size_t>(got));
        const std::optional<Header> header = ReadHeader(bytes);
        if (!header) {
            ZEL_LOG_INFO("Quorl-Net: a garbled datagram from %s is refused", ip.c_str());
            continue;
        }
        if (header->type == kDiscoveryRequest) {
            const auto request = DecodeDiscoveryRequest(bytes);
            if (!request) {
                ZEL_LOG_INFO("Quorl-Net: a garbled discovery request from %s is refused", ip.c_str());
                continue;
            }
            if (IsOwnRequest(from)) {
                continue;
            }
            pool_.Heard(request->serverName, from.sin_addr.s_addr, request->serverPort,
                        IsLocalAddress(from.sin_addr.s_addr));
            // Only requests on the discovery port are answered. The answer goes to the peer's
            // request socket, where this is false; without the test two servers would answer each
            // other without end.
            if (shared) {
                // Answered with a request of this server's to the sender's
                // own port: of two servers sharing a machine's discovery
                // port, only one hears a request sent there alone.
                const std::vector<uint8_t> answer = Encode(DiscoveryRequest{settings_.name, listenPort_});
                ::sendto(requests_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from),
                         sizeof from);
            }
        } else if (header->type == kDiscoveryReply) {
            std::string why;
            if (const auto reply = DecodeDiscoveryReply(bytes, &why)) {
                OnReply(*reply, from);
            } else {
                ZEL_LOG_INFO("Quorl-Net: a discovery reply from %s is refused: %s", ip.c_str(), why.c_str());
            }
        }
    }
}

// Refreshes a known controller or takes in a new one. Address and device id must both match, so
// several devices behind one address stay separate.
void QuorlServer::OnReply(const QuorlDiscoveryReply& reply, const sockaddr_in& from)
{
    std::unique_lock lock(mutex_);
    for (auto& controller : controllers_) {
        if (controller->address == from.sin_addr.s_addr && controller->reply.deviceId == reply.deviceId) {
            controller->lastHeard = Clock::now();
            QuorlDiscoveryReply taken = reply;
            if (controller->sent) {
                // A reply without the settings sent may answer a request
                // that reached the node before them: they stay until a reply
                // shows them, or until the node had time to take them.
                const auto patience = std::max(std::chrono::milliseconds(3 * settings_.discoveryIntervalMs),
                                               std::chrono::milliseconds(kSettingsPatienceMs));
                if (Shows(reply, *controller->sent) || controller->lastHeard - controller->sentAt > patience) {
                    controller->sent.reset();
                } else {
                    // Without this a late reply would look like a change of outputs. If 90 pixels
                    // were just set and the reply still says 60, the overlay makes it 90 again and
                    // the connection is kept.
                    Apply(*controller->sent, taken);
                }
            }
            // The sizes are compared first because std::equal, given only the start of the second
            // range, relies on that range being long enough.
            const bool changed = controller->reply.outputs.size() != taken.outputs.size() ||
                                 !std::equal(taken.outputs.begin(), taken.outputs.end(), controller->reply.outputs.begin(),
                                             [](const auto& a, const auto& b) {
                                                 return a.pixelWidth == b.pixelWidth && a.pixelHeight == b.pixelHeight;
                                             }) ||
                                 controller->reply.pixelPort != taken.pixelPort;
            controller->reply = std::move(taken); // a node's settings may have changed
            // The unsent rest was built for the old outputs or the old port, so it goes along with
            // the connection before the new messages are laid out.
            if (changed) {
                CloseSocket(controller->socket);
                controller->out.clear();
                controller->outDone = 0;
                AttachWindows(*controller);
            }
            // Serves a changed controller as well as one whose earlier connect failed or whose
            // connection SendFrame closed: each reply brings a new attempt.
            if (controller->socket < 0) {
                controller->socket = Connect(ownAddress_, controller->address, reply.pixelPort);
            }
            return;
        }
    }
    // Checked only for new controllers; those already listed have returned above.
    if (controllers_.size() >= kMostDevices) {
        ZEL_LOG_INFO("Quorl-Net: more than %zu controllers; %s is not taken", kMostDevices,
                     Text(from.sin_addr.s_addr).c_str());
        return;
    }
    auto controller = std::make_unique<Controller>();
    controller->address = from.sin_addr.s_addr;
    controller->ip = Text(from.sin_addr.s_addr);
    controller->reply = reply;
    controller->lastHeard = Clock::now();
    controller->socket = Connect(ownAddress_, controller->address, reply.pixelPort);
    // Runs even if the connect failed, because Devices expects a window list for each output.
    AttachWindows(*controller);
    ZEL_LOG_INFO("Quorl-Net: controller \"%s\" (device %u, %zu outputs) at %s", reply.productName.c_str(),
                 reply.deviceId, reply.outputs.size(), controller->ip.c_str());
    controllers_.push_back(std::move(controller));
}

// Takes all waiting connections, until accept4 reports that none is left.
void QuorlServer::Accept()
{
    for (;;) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const int socket = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            return;
        }
        // Over the limit a connection is still accepted and closed at once; left in the queue, it
        // would keep the listener readable and the loop busy.
        if (inbound_.size() >= kMostDevices) {
            ::close(socket);
            continue;
        }
        auto inbound = std::make_unique<Inbound>();
        inbound->socket = socket;
        inbound->address = from.sin_addr.s_addr;
        inbound_.push_back(std::move(inbound));
    }
}

// Returns true while more bytes must come and false when the connection is finished, whether
// handled, refused or closed by the peer. A message may arrive in pieces over several calls, and
// bytes and expected keep the progress.
bool QuorlServer::ReadInbound(Inbound& inbound)
{
    const std::string from = Text(inbound.address);
    for (;;) {
        const size_t at = inbound.bytes.size();
        // The buffer grows to the expected size so that recv writes straight into it, and is cut
        // back afterwards to what really came. No more than expected is asked for, so the body is
        // not read before its length is checked.
        inbound.bytes.resize(inbound.expected);
        const ssize_t got = ::recv(inbound.socket, inbound.bytes.data() + at, inbound.expected - at, 0);
        if (got <= 0) {
            inbound.bytes.resize(at);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                return true;
            }
            if (at != 0) {
                ZEL_LOG_INFO("Quorl-Net: a message from %s ended early", from.c_str());
            }
            return false;
        }
        inbound.bytes.resize(at + static_cast<size_t>(got));
        if (inbound.bytes.size() < inbound.expected) {
            continue;
        }
        // True only once the header is complete and its length not yet applied, or for a message
        // that consists of the header alone.
        if (inbound.expected == kHeaderSize) {
            const uint32_t length = LoadWord(inbound.bytes.data());
            const uint32_t type = LoadWord(inbound.bytes.data() + 4);
            // Checked before the length sizes the buffer: one below the header's size would make
            // no sense, and the upper limit bounds the memory a peer can claim.
            if (length < kHeaderSize || length > kLargestMessage ||
                (type != kSetState && type != kMapping && type != kClose)) {
                ZEL_LOG_INFO("Quorl-Net: a message of type %u and %u bytes from %s is refused", type, length,
                             from.c_str());
                return false;
            }
            inbound.expected = length;
            if (length > kHeaderSize) {
                continue;
            }
        }
        // The acknowledgement follows the handling, so a sender that receives it knows that the
        // message has been dealt with.
        Handle(inbound.bytes, from, inbound.address);
        const std::vector<uint8_t> acknowledge = Writer(kAcknowledge).Word(0).Finish();
        ::send(inbound.socket, acknowledge.data(), acknowledge.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return false;
    }
}

// Works on the network thread with a complete message whose length and type ReadInbound has
// checked. A body that cannot be decoded is logged and dropped without a notification.
void QuorlServer::Handle(const std::vector<uint8_t>& message, const std::string& from, in_addr_t fromAddress)
{
    const uint32_t type = LoadWord(message.data() + 4);
    if (type == kSetState) {
        Reader reader(message);
        // The two words of the header, length and type, are passed over to reach the state.
        reader.Word();
        reader.Word();
        const int32_t state = reader.Signed();
        if (!reader.Ok() || reader.Left() != 0) {
            ZEL_LOG_INFO("Quorl-Net: a garbled set-state message from %s is refused", from.c_str());
            return;
        }
        // SendFrame reads this flag without the mutex. The server's own requests are not entered
        // in its pool, so telling the others to stop does not reach this server.
        streaming_.store(state != 0);
        ZEL_LOG_INFO("Quorl-Net: %s sets the streaming to %d", from.c_str(), state);
        if (state != 0) {
            // The asking one is told too.
            StopOtherServersStreaming();
        }
    } else if (type == kMapping) {
        std::optional<QuorlMapping> mapping = DecodeMapping(message);
        if (!mapping) {
            ZEL_LOG_INFO("Quorl-Net: a garbled mapping from %s is refused", from.c_str());
            return;
        }
        ZEL_LOG_INFO("Quorl-Net: %s sends a mapping of %zu windows on %d x %d", from.c_str(), mapping->windows.size(),
                     mapping->canvasWidth, mapping->canvasHeight);
        SetMapping(std::move(*mapping));
    } else if (type == kClose) {
        ZEL_LOG_INFO("Quorl-Net: server %s closes", from.c_str());
        pool_.Forget(fromAddress);
    }
    // Comes after the change has been made, so a callback told of a new mapping already gets it
    // from GetMapping.
    pool_.Notify(type, from);
}

} // namespace Quorl
