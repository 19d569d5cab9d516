/*
 * Plays a lighting desk for tests by sending light levels over UDP and reading back what the media
 * server reports. Play changes only a local array of 512 levels; nothing is sent until
 * WaitUntilPlaying runs, which repeats the whole array and reads the status connection until the
 * report agrees or the time is up. The channel constants and the preferences text describe the
 * same layout and must be changed together.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "../../MediaServer/Tests/CITPTestConsole.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/WaitUntil.h"

namespace DepotryTest {

// A lighting console on the loopback network that makes a media server's
// layers play visuals, so that the hub reports them as in use. The server
// runs in fixture mode with two "Layer Full 1.1" layers from channel 1.
class PlayingConsole {
public:
    // The second layer starts at channel 69, which is 1 + 68, so the distance has to equal
    // kLayerSize.
    static constexpr const char* kPreferences =
        "APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
        "EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"0\" WIDTH=\"640\" HEIGHT=\"360\" LAYERSFIXTURE=\"Layer Full 1.1\" "
        "MASTERFIXTURE=\"Master Full 1.0\" MASTERACTIVE=\"1\" MASTERUNIVERSE=\"0\" MASTERSTARTCHANNEL=\"498\" "
        "LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"1\" LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\"";

    PlayingConsole() { socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
    ~PlayingConsole()
    {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    // A copy would close the same socket a second time.
    PlayingConsole(const PlayingConsole&) = delete;
    PlayingConsole& operator=(const PlayingConsole&) = delete;

    // Layer n (from 0) shows the visual at full opacity.
    void Play(int layer, std::uint8_t folderSlot, std::uint8_t fileSlot)
    {
        Set(layer, kTransparency, 255);
        Set(layer, kVisualLibrary, folderSlot);
        Set(layer, kVisualFile, fileSlot);
    }

    // Sends the universe until the show-control status reports each layer
    // playing what it was given.
    bool WaitUntilPlaying(const std::vector<std::array<int, 3>>& layers, std::chrono::milliseconds timeout)
    {
        // Each try sends the levels again, so a lost datagram is made up for by the next one.
        return ZelTest::WaitUntil(
            [&] {
                Send();
                if (!status_ || !status_->IsConnected()) {
                    // Opens the status connection on the first try and again whenever it has
                    // dropped. This try then counts as failed, and reading starts with the next
                    // one.
                    status_.emplace(kCitpPort);
                    return false;
                }
                status_->Receive();
                // Drains the whole queue, so the newest layer status received decides and an older
                // one cannot give a stale yes. A try that brings no layer status counts as not
                // playing.
                bool playing = false;
                while (!status_->Messages().empty()) {
                    const CITPTest::Message message = std::move(status_->Messages().front());
                    status_->Messages().pop_front();
                    if (message.Type() == "LSta") {
                        playing = Shows(message.bytes, layers);
                    }
                }
                return playing;
            },
            timeout, std::chrono::milliseconds(40));
    }

private:
    static constexpr int kLayerSize = 68;
    static constexpr int kTransparency = 1;
    static constexpr int kVisualLibrary = 45;
    static constexpr int kVisualFile = 46;
    static constexpr std::uint16_t kArtNetPort = 6454;
    static constexpr std::uint16_t kCitpPort = 4811;

    // Channels count from 1 and the array from 0: layer 1, channel 46 is index 68 + 46 - 1 = 113.
    // An index past 511 throws std::out_of_range.
    void Set(int layer, int channel, std::uint8_t level) { levels_.at(layer * kLayerSize + channel - 1) = level; }

    void Send()
    {
        const std::vector<std::uint8_t> packet =
            ArtNetTest::ArtDmx(0, 0, std::vector<std::uint8_t>(levels_.begin(), levels_.end()));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kArtNetPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    // Whether the layer status shows every (layer, folder, file).
    static bool Shows(const CITPTest::Bytes& bytes, const std::vector<std::array<int, 3>>& layers)
    {
        std::vector<std::array<int, 2>> shown;
        // Byte 26 holds the number of layers and the entries follow from byte 27. Each has the
        // folder and file in its third and fourth bytes, then a text of varying length, then 13
        // more bytes. The text is read just to move the position past it.
        size_t at = 27;
        for (std::uint8_t i = 0; i < bytes.at(26); ++i) {
            shown.push_back({bytes.at(at + 2), bytes.at(at + 3)});
            at += 4;
            CITPTest::Ucs2At(bytes, at);
            at += 13;
        }
        for (const auto& [layer, folder, file] : layers) {
            // A layer the report does not contain counts as not playing; a negative number becomes
            // a huge size_t and ends up here too.
            if (static_cast<size_t>(layer) >= shown.size() || shown[layer] != std::array<int, 2>{folder, file}) {
                return false;
            }
        }
        return true;
    }

    int socket_ = -1;
    std::array<std::uint8_t, 512> levels_{};
    // Empty until the first try of WaitUntilPlaying, so making the object does not yet need a
    // running server.
    std::optional<CITPTest::Console> status_;
};

} // namespace DepotryTest
