/*
 * Plays the device side of an LED protocol over real sockets, so a test can discover it, send it
 * frames and read back what arrived. The constructor binds both sockets and starts one thread,
 * which polls them together with the accepted connections. Datagrams lead to a discovery reply or
 * new settings, while TCP bytes gather per connection until whole records can be cut from them.
 * The test's own thread reads results and flips switches meanwhile, so shared state is either
 * atomic or guarded by one mutex. Settings taken by the thread change the configuration from which
 * later replies are built.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// An LED controller of the Quorl-Net protocol as the test's own stand-in: it
// answers discovery requests on its address's UDP discovery port, takes
// pixel frames on a TCP port of its own and records the last frame of each
// output. A configurable node also takes node settings, which change the
// lengths of its outputs in later replies. The records are written here from
// docs/led-formats.md, not from the server's code.
namespace ZelTest {

class QuorlController {
public:
    struct Output {
        uint32_t width = 0;
        uint32_t height = 1;
    };
    // A group of a configurable node's outputs: its format and colour order.
    struct Group {
        uint32_t format = 1;
        std::string order = "RGB";
        bool operator==(const Group& other) const = default;
    };
    // The UDP socket binds address and port together, so several controllers can share one
    // discovery port if each has an address of its own.
    struct Config {
        std::string address = "127.0.0.2";
        uint16_t discoveryPort = 3101;
        uint32_t deviceId = 1;
        uint32_t manufacturerId = 7;
        std::string productName = "Strip Node";
        std::string manufacturerName = "Zelkor";
        bool configurable = false;
        uint32_t codes[3] = {0, 1, 2};
        std::vector<Output> outputs = {{170, 1}};
        // A configurable node's outputs go in groups of groupSize, each
        // group of one of the formats (id and text).
        uint32_t groupSize = 2;
        std::vector<std::pair<uint32_t, std::string>> formats = {{1, "Strip 800k"}, {2, "Strip 400k"}, {5, "Clocked"}};
        std::vector<Group> groups;
    };

    // A node of the device id at the address with the outputs (w x h each).
    static Config Node(const std::string& address, uint32_t deviceId, std::vector<Output> outputs,
                       bool configurable = false)
    {
        Config config;
        config.address = address;
        config.deviceId = deviceId;
        config.productName = configurable ? "Force Node" : "Strip " + std::to_string(deviceId);
        config.configurable = configurable;
        config.outputs = std::move(outputs);
        // Rounds up so a last, partly filled group still counts: 3 outputs in groups of 2 give (3
        // + 2 - 1) / 2 = 2 groups. A Config built without Node() starts with no groups.
        config.groups.assign((config.outputs.size() + config.groupSize - 1) / config.groupSize, Group{});
        return config;
    }

    explicit QuorlController(Config config)
        : config_(std::move(config))
    {
        udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        tcp_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(udp_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local = Endpoint(config_.address, config_.discoveryPort);
        // Port 0 lets the system pick a free TCP port; getsockname reads it back below, and
        // Reply() announces it to the servers.
        sockaddr_in pixels = Endpoint(config_.address, 0);
        // The chain stops at the first failure. Without all three steps no thread starts and
        // nothing is answered, so a test has to look at IsBound() first.
        bound_ = ::bind(udp_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 ::bind(tcp_, reinterpret_cast<sockaddr*>(&pixels), sizeof pixels) == 0 && ::listen(tcp_, 4) == 0;
        socklen_t size = sizeof pixels;
        ::getsockname(tcp_, reinterpret_cast<sockaddr*>(&pixels), &size);
        pixelPort_ = ntohs(pixels.sin_port);
        if (bound_) {
            thread_ = std::thread([this] { Run(); });
        }
    }
    ~QuorlController()
    {
        // The order matters: the loop sees the flag after at most one 50 ms poll, and the sockets
        // are closed only once the thread has ended, so it can't poll or read a descriptor that is
        // already closed.
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int fd : {udp_, tcp_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        for (const auto& [fd, stream] : connections_) {
            ::close(fd);
        }
    }
    QuorlController(const QuorlController&) = delete;
    QuorlController& operator=(const QuorlController&) = delete;

    bool IsBound() const { return bound_; }
    const Config& GetConfig() const { return config_; }
    // Silent controllers answer no discovery.
    void SetSilent(bool silent) { silent_ = silent; }
    // A stalled controller reads no frames: its connection fills up.
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // A node that holds the settings it receives answers with what it had
    // until it lets them go, when it takes the last ones held.
    void HoldSettings(bool hold)
    {
        std::lock_guard lock(mutex_);
        holding_ = hold;
        // Groups and outputs are swapped in under one lock, so a reply never mixes new groups with
        // old lengths. Releasing with nothing held changes nothing.
        if (!hold && held_) {
            config_.groups = held_->first;
            config_.outputs = held_->second;
            held_.reset();
        }
    }

    // The last frame of the output (RGB as sent), empty before the first.
    std::vector<uint8_t> LastFrame(uint32_t output) const
    {
        std::lock_guard lock(mutex_);
        const auto found = frames_.find(output);
        return found == frames_.end() ? std::vector<uint8_t>() : found->second;
    }
    int Frames() const { return frameCount_.load(); }
    int Syncs() const { return syncCount_.load(); }
    // Node settings received: the groups and the output lengths.
    std::vector<Group> Groups() const
    {
        std::lock_guard lock(mutex_);
        return config_.groups;
    }
    std::vector<uint32_t> OutputLengths() const
    {
        std::lock_guard lock(mutex_);
        std::vector<uint32_t> lengths;
        for (const Output& output : config_.outputs) {
            lengths.push_back(output.width * output.height);
        }
        return lengths;
    }

    static uint32_t Load(const uint8_t* at)
    {
        // Most significant byte first, whatever the host's own order: the bytes 00 00 0C 1D give
        // 3101.
        return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
    }
    static void Put(std::vector<uint8_t>& bytes, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    static void PutText(std::vector<uint8_t>& bytes, const std::string& text)
    {
        // Always writes 32 bytes and keeps at most 31 characters, so the field ends in a zero.
        // "RGB" becomes three characters and 29 zeros.
        for (size_t i = 0; i < 32; ++i) {
            bytes.push_back(i < text.size() && i < 31 ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    static sockaddr_in Endpoint(const std::string& address, uint16_t port)
    {
        sockaddr_in endpoint{};
        endpoint.sin_family = AF_INET;
        endpoint.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &endpoint.sin_addr);
        return endpoint;
    }

    // The discovery reply record.
    std::vector<uint8_t> Reply() const
    {
        std::lock_guard lock(mutex_);
        std::vector<uint8_t> reply;
        // Holds the place of the record's length, which is known only at the end and written over
        // these four bytes there.
        Put(reply, 0);
        Put(reply, 2);
        Put(reply, config_.deviceId);
        Put(reply, config_.manufacturerId);
        Put(reply, pixelPort_);
        Put(reply, config_.configurable ? 1 : 0);
        PutText(reply, config_.productName);
        PutText(reply, config_.manufacturerName);
        Put(reply, 3);
        // Six words go out whatever the codes are; the last three are zero, so the fields after
        // them keep their offsets.
        for (int i = 0; i < 6; ++i) {
            Put(reply, i < 3 ? config_.codes[i] : 0);
        }
        Put(reply, static_cast<uint32_t>(config_.outputs.size()));
        for (const Output& output : config_.outputs) {
            Put(reply, output.width);
            Put(reply, output.height);
        }
        if (config_.configurable) {
            Put(reply, config_.groupSize);
            Put(reply, static_cast<uint32_t>(config_.formats.size()));
            for (const auto& [id, text] : config_.formats) {
                Put(reply, id);
                PutText(reply, text);
            }
            // Each group takes 4 + 32 = 36 bytes, the same layout TakeSettings() reads. No group
            // count is written here.
            for (const Group& group : config_.groups) {
                Put(reply, group.format);
                PutText(reply, group.order);
            }
        }
        // The length counts itself. A plain node with one output has 128 bytes: 24 for the first
        // six words, 64 for the two names, 4 + 24 for the codes and 4 + 8 for the output.
        const uint32_t length = static_cast<uint32_t>(reply.size());
        for (int i = 0; i < 4; ++i) {
            reply[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
        }
        return reply;
    }

private:
    // Every server that sends frames has a connection of its own.
    void Run()
    {
        std::vector<uint8_t> buffer(65536);
        while (running_) {
            // Built anew on each pass, so accepted, closed and stalled connections are taken into
            // account. The two listening sockets stay at indexes 0 and 1, which the code below
            // relies on; connections start at 2.
            std::vector<pollfd> entries = {{udp_, POLLIN, 0}, {tcp_, POLLIN, 0}};
            for (const auto& [fd, stream] : connections_) {
                // A stalled connection stays open but is not polled, so its unread bytes pile up
                // in the socket buffers until the sender can write no more.
                if (!stalled_) {
                    entries.push_back({fd, POLLIN, 0});
                }
            }
            // The timeout makes the loop look at running_ and stalled_ again even when no traffic
            // comes.
            if (::poll(entries.data(), entries.size(), 50) <= 0) {
                continue;
            }
            if (entries[0].revents != 0) {
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t got =
                    ::recvfrom(udp_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
                // Eight bytes are needed to hold the length and type words. Silence only stops the
                // discovery reply; settings are still taken.
                if (got >= 8 && Load(buffer.data() + 4) == 1 && !silent_) {
                    const std::vector<uint8_t> reply = Reply();
                    ::sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
                } else if (got >= 8 && Load(buffer.data() + 4) == 6 && config_.configurable) {
                    TakeSettings(buffer.data(), static_cast<size_t>(got));
                }
            }
            for (size_t i = 2; i < entries.size(); ++i) {
                if (entries[i].revents == 0) {
                    continue;
                }
                const ssize_t got = ::recv(entries[i].fd, buffer.data(), buffer.size(), 0);
                // On end of stream or an error the bytes of an unfinished record go with the
                // connection, but frames already recorded stay.
                if (got <= 0) {
                    ::close(entries[i].fd);
                    connections_.erase(entries[i].fd);
                    continue;
                }
                std::vector<uint8_t>& stream = connections_[entries[i].fd];
                stream.insert(stream.end(), buffer.begin(), buffer.begin() + got);
                TakeRecords(stream);
            }
            // Accepting comes after the reads because the system may reuse a descriptor number
            // just closed above; done earlier, a stale entry could be matched with the new
            // connection.
            if (entries[1].revents != 0) {
                const int accepted = ::accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted >= 0) {
                    // Indexing creates the empty stream, which is what adds the connection to the
                    // next poll.
                    connections_[accepted];
                }
            }
        }
    }

    // Cuts whole records off the front and leaves the rest for the next read, as TCP keeps no
    // record boundaries. With 600 bytes buffered, a frame of 170 RGB pixels takes 24 + 510 = 534,
    // and 66 bytes wait if the next record is longer than that.
    void TakeRecords(std::vector<uint8_t>& stream)
    {
        size_t at = 0;
        while (stream.size() - at >= 8) {
            const uint32_t length = Load(stream.data() + at);
            const uint32_t type = Load(stream.data() + at + 4);
            // A length below 8 can't cover the header, and a 0 would keep the loop from ever
            // moving on.
            if (length < 8 || stream.size() - at < length) {
                break;
            }
            if (type == 4 && length >= 24) {
                const uint32_t output = Load(stream.data() + at + 8);
                std::lock_guard lock(mutex_);
                frames_[output].assign(stream.begin() + static_cast<ptrdiff_t>(at + 24),
                                       stream.begin() + static_cast<ptrdiff_t>(at + length));
                // Counted after the pixels are stored and under the same lock, so a test that sees
                // the count rise finds that frame, or a later one, in LastFrame().
                ++frameCount_;
            } else if (type == 5) {
                ++syncCount_;
            }
            // Records of other types, and frames too short for their 24-byte header, are skipped
            // by their length.
            at += length;
        }
        stream.erase(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(at));
    }

    static std::string TextAt(const uint8_t* at)
    {
        const char* begin = reinterpret_cast<const char*>(at);
        // Text without a zero is cut at 32 characters, so the read never leaves its field.
        return std::string(begin, std::find(begin, begin + 32, '\0'));
    }

    void TakeSettings(const uint8_t* bytes, size_t size)
    {
        // group count, per group format and order (text), output count, lengths
        if (size < 12) {
            return;
        }
        const uint32_t groups = Load(bytes + 8);
        // Where the output lengths begin. Two groups give 12 + 72 + 4 = 88, so with three outputs
        // the datagram must be exactly 88 + 12 = 100 bytes.
        const size_t lengthsAt = 12 + size_t{groups} * 36 + 4;
        if (groups > 64 || size < lengthsAt) {
            return;
        }
        const uint32_t count = Load(bytes + lengthsAt - 4);
        if (size != lengthsAt + size_t{count} * 4) {
            return;
        }
        std::vector<Group> taken;
        for (uint32_t i = 0; i < groups; ++i) {
            taken.push_back({Load(bytes + 12 + 36 * i), TextAt(bytes + 16 + 36 * i)});
        }
        std::vector<Output> lengths;
        for (uint32_t i = 0; i < count; ++i) {
            // A length arrives as one number, so the height becomes 1 and OutputLengths() returns
            // the value as sent.
            lengths.push_back({Load(bytes + lengthsAt + 4 * i), 1});
        }
        // Locked only after the whole datagram has been checked and parsed, so a malformed one
        // changes nothing.
        std::lock_guard lock(mutex_);
        if (holding_) {
            // Replaces settings held earlier; only the latest are applied on release.
            held_.emplace(std::move(taken), std::move(lengths));
            return;
        }
        config_.groups = std::move(taken);
        config_.outputs = std::move(lengths);
    }

    // After construction only the groups and outputs change, under mutex_.
    Config config_;
    int udp_ = -1;
    int tcp_ = -1;
    // Used by the thread alone while it runs, and by the destructor after the join, so it needs no
    // lock.
    std::map<int, std::vector<uint8_t>> connections_; // socket, bytes not yet a whole record
    uint16_t pixelPort_ = 0;
    bool bound_ = false;
    std::atomic<bool> silent_{false};
    std::atomic<bool> stalled_{false};
    bool holding_ = false;
    std::optional<std::pair<std::vector<Group>, std::vector<Output>>> held_;
    std::atomic<bool> running_{true};
    std::atomic<int> frameCount_{0};
    std::atomic<int> syncCount_{0};
    mutable std::mutex mutex_;
    std::map<uint32_t, std::vector<uint8_t>> frames_;
    // Started in the constructor's body, when all members are already initialised; it stays empty
    // if binding failed, hence the joinable() check.
    std::thread thread_;
};

} // namespace ZelTest
