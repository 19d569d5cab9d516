#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The wire records of the LED protocol. Every record starts with two 32-bit
// words, its whole length in bytes and its type; every integer is big-endian.
// docs/led-formats.md describes each record.
namespace Quorl {

inline constexpr uint16_t kServerPort = 3100;    // TCP: inter-server messages
inline constexpr uint16_t kDiscoveryPort = 3101; // UDP: discovery

// Bounds: anything larger is refused with a log line.
inline constexpr uint32_t kLargestMessage = 16u * 1024u * 1024u;
inline constexpr uint32_t kLargestOutput = 65536; // pixels
inline constexpr size_t kMostDevices = 1024;
inline constexpr size_t kMostOutputs = 64; // per controller

enum MessageType : uint32_t {
    kDiscoveryRequest = 1,
    kDiscoveryReply = 2,
    kPixels = 4,
    kFrameSync = 5,
    kNodeSettings = 6,
    kSetState = 1004,
    kMapping = 1005,
    kAcknowledge = 1006,
    kClose = 1007,
};

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kPixelHeaderSize = 24;
inline constexpr size_t kNameSize = 32;

// Appends big-endian words and fixed-size texts.
class Writer {
public:
    explicit Writer(uint32_t type) { Word(0), Word(type); }
    Writer& Word(uint32_t value);
    Writer& Signed(int32_t value) { return Word(static_cast<uint32_t>(value)); }
    Writer& Text(const std::string& text, size_t size);
    // Writes the length into the first word.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> bytes_;
};

// Reads what a Writer wrote; every read past the end fails the reader.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    uint32_t Word();
    int32_t Signed() { return static_cast<int32_t>(Word()); }
    std::string Text(size_t size);
    bool Ok() const noexcept { return ok_; }
    size_t Left() const noexcept { return bytes_.size() - position_; }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

// The header of a record: its length and type, when the bytes hold at least
// a header whose length fits them.
struct Header {
    uint32_t length = 0;
    uint32_t type = 0;
};
std::optional<Header> ReadHeader(std::span<const uint8_t> bytes);
void StoreWord(uint8_t* at, uint32_t value);
uint32_t LoadWord(const uint8_t* at);

// The discovery request a server sends to the discovery port.
struct DiscoveryRequest {
    std::string serverName;
    uint16_t serverPort = kServerPort;
};
std::vector<uint8_t> Encode(const DiscoveryRequest& request);
std::optional<DiscoveryRequest> DecodeDiscoveryRequest(std::span<const uint8_t> bytes);

// One output of a controller as its discovery reply describes it.
struct ReplyOutput {
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
};

// A colour layout: the component count (3) and, per slot, the colour code
// (0 red, 1 green, 2 blue) sent in that position.
struct ColourLayout {
    uint32_t count = 3;
    uint32_t codes[6] = {0, 1, 2, 0, 0, 0};
};

// A pixel format a configurable node can drive its outputs with.
struct NodeFormat {
    uint32_t id = 0;
    std::string text;
    bool operator==(const NodeFormat& other) const = default;
};

// The settings of one group of a configurable node's outputs: the format and
// the order of the LEDs' colour components (such as "GRB"). The node turns
// the pixels it receives into that order itself.
struct NodeGroup {
    uint32_t format = 0;
    std::string componentOrder;
    bool operator==(const NodeGroup& other) const = default;
};

inline constexpr size_t kMostFormats = 64;

// A controller's answer to a discovery request.
struct QuorlDiscoveryReply {
    uint32_t deviceId = 0;
    uint32_t manufacturerId = 0;
    uint16_t pixelPort = 0; // TCP port the controller takes frames on
    bool configurable = false;
    std::string productName;
    std::string manufacturerName;
    ColourLayout layout;
    std::vector<ReplyOutput> outputs;
    // A configurable node's alone: its outputs in groups of groupSize (the
    // last may hold fewer), one setting each, and the formats it knows.
    uint32_t groupSize = 0;
    std::vector<NodeFormat> formats;
    std::vector<NodeGroup> groups;
};
std::vector<uint8_t> Encode(const QuorlDiscoveryReply& reply);
// Nothing when the reply is garbled, contradicts itself or passes the bounds.
std::optional<QuorlDiscoveryReply> DecodeDiscoveryReply(std::span<const uint8_t> bytes, std::string* why = nullptr);

// What a server sends a configurable node: the settings of every group of
// its outputs and every output's length in pixels.
struct NodeSettings {
    std::vector<NodeGroup> groups;
    std::vector<uint32_t> outputLengths;
};
std::vector<uint8_t> Encode(const NodeSettings& settings);
std::optional<NodeSettings> DecodeNodeSettings(std::span<const uint8_t> bytes);

} // namespace Quorl
