/*
 * Turns the protocol's records into bytes and back. A record is a run of 32-bit words and
 * fixed-size text fields behind a header of total length and type. The encoders chain Writer calls
 * and end with Finish, which fills in the length; the decoders start with Open, which checks
 * length and type, and then read the fields in the same order. Counts are checked against the
 * bytes left before anything is looped over, and a record that breaks a rule yields nothing. A
 * change of field order has to be made in an Encode and its decoder together.
 */
#include "Quorl/QuorlWire.h"

#include <algorithm>

namespace Quorl {

// Most significant byte first, whatever the host's own order: 1005 (0x03ED) becomes 00 00 03 ED.
// The caller provides room for four bytes.
void StoreWord(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint32_t LoadWord(const uint8_t* at)
{
    // Each byte is widened to unsigned before the shift; left to the usual promotion to int, a top
    // byte of 128 or more would be shifted into the sign bit.
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

Writer& Writer::Word(uint32_t value)
{
    const size_t at = bytes_.size();
    bytes_.resize(at + 4);
    // The address is taken after the resize, which may have moved the buffer.
    StoreWord(bytes_.data() + at, value);
    return *this;
}

// Takes exactly size bytes, zero-filled, whatever the text's length. Longer text is cut without
// notice: in a field of 8, "abcdefghij" is stored as "abcdefg" and a NUL. The size must be at
// least 1.
Writer& Writer::Text(const std::string& text, size_t size)
{
    const size_t at = bytes_.size();
    bytes_.resize(at + size, 0);
    // Always ended by a NUL inside the field.
    std::copy_n(text.begin(), std::min(text.size(), size - 1), bytes_.begin() + static_cast<ptrdiff_t>(at));
    return *this;
}

// Call it last: it overwrites the first word with the total length, header included, and moves the
// buffer out of the writer.
std::vector<uint8_t> Writer::Finish()
{
    StoreWord(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    return std::move(bytes_);
}

// A failed read sticks: later reads also fail and return 0 or empty text, so a decoder can read
// several fields and ask Ok() once.
uint32_t Reader::Word()
{
    if (!ok_ || Left() < 4) {
        ok_ = false;
        return 0;
    }
    const uint32_t value = LoadWord(bytes_.data() + position_);
    position_ += 4;
    return value;
}

// The whole field is consumed even when a NUL ends the text early, which keeps the next read
// aligned. A field without a NUL gives all its characters.
std::string Reader::Text(size_t size)
{
    if (!ok_ || Left() < size) {
        ok_ = false;
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(bytes_.data() + position_);
    position_ += size;
    return std::string(begin, std::find(begin, begin + size, '\0'));
}

std::optional<Header> ReadHeader(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize) {
        return std::nullopt;
    }
    Header header{LoadWord(bytes.data()), LoadWord(bytes.data() + 4)};
    // The length must be exact, so both a record cut short and one with extra bytes behind it are
    // refused.
    if (header.length != bytes.size()) {
        return std::nullopt;
    }
    return header;
}

namespace {

// A reader past the header of a record of the type, or nothing.
std::optional<Reader> Open(std::span<const uint8_t> bytes, uint32_t type)
{
    const std::optional<Header> header = ReadHeader(bytes);
    if (!header || header->type != type) {
        return std::nullopt;
    }
    Reader reader(bytes);
    // Length and type were checked above; these two reads only move past them.
    reader.Word();
    reader.Word();
    return reader;
}

void WriteLayout(Writer& writer, const ColourLayout& layout)
{
    writer.Word(layout.count);
    for (uint32_t code : layout.codes) {
        writer.Word(code);
    }
}

bool ReadLayout(Reader& reader, ColourLayout& layout)
{
    layout.count = reader.Word();
    for (uint32_t& code : layout.codes) {
        code = reader.Word();
    }
    // Three components only, each colour once.
    if (!reader.Ok() || layout.count != 3) {
        return false;
    }
    // The codes must be 0, 1 and 2 in some order: 2, 1, 0 passes, while 0, 0, 2 fails at the
    // second. The range test comes first because the code then indexes seen.
    bool seen[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        if (layout.codes[i] > 2 || seen[layout.codes[i]]) {
            return false;
        }
        seen[layout.codes[i]] = true;
    }
    return true;
}

} // namespace

std::vector<uint8_t> Encode(const DiscoveryRequest& request)
{
    return Writer(kDiscoveryRequest).Word(request.serverPort).Text(request.serverName, kNameSize).Finish();
}

std::optional<DiscoveryRequest> DecodeDiscoveryRequest(std::span<const uint8_t> bytes)
{
    std::optional<Reader> reader = Open(bytes, kDiscoveryRequest);
    if (!reader) {
        return std::nullopt;
    }
    DiscoveryRequest request;
    const uint32_t port = reader->Word();
    request.serverName = reader->Text(kNameSize);
    // The port is tested as a full word, before the narrowing below could turn 65537 into 1.
    if (!reader->Ok() || reader->Left() != 0 || port == 0 || port > 65535) {
        return std::nullopt;
    }
    request.serverPort = static_cast<uint16_t>(port);
    return request;
}

std::vector<uint8_t> Encode(const QuorlDiscoveryReply& reply)
{
    Writer writer(kDiscoveryReply);
    writer.Word(reply.deviceId).Word(reply.manufacturerId).Word(reply.pixelPort).Word(reply.configurable ? 1 : 0);
    writer.Text(reply.productName, kNameSize).Text(reply.manufacturerName, kNameSize);
    WriteLayout(writer, reply.layout);
    writer.Word(static_cast<uint32_t>(reply.outputs.size()));
    for (const ReplyOutput& output : reply.outputs) {
        writer.Word(output.pixelWidth).Word(output.pixelHeight);
    }
    // The number of groups is not written. The decoder works it out from the output count and
    // groupSize, so reply.groups must hold exactly that many entries.
    if (reply.configurable) {
        writer.Word(reply.groupSize).Word(static_cast<uint32_t>(reply.formats.size()));
        for (const NodeFormat& format : reply.formats) {
            writer.Word(format.id).Text(format.text, kNameSize);
        }
        for (const NodeGroup& group : reply.groups) {
            writer.Word(group.format).Text(group.componentOrder, kNameSize);
        }
    }
    return writer.Finish();
}

std::optional<QuorlDiscoveryReply> DecodeDiscoveryReply(std::span<const uint8_t> bytes, std::string* why)
{
    // The reason is optional; callers that pass null just get the empty result.
    const auto refuse = [why](const char* reason) -> std::optional<QuorlDiscoveryReply> {
        if (why != nullptr) {
            *why = reason;
        }
        return std::nullopt;
    };
    std::optional<Reader> reader = Open(bytes, kDiscoveryReply);
    if (!reader) {
        return refuse("not a discovery reply");
    }
    QuorlDiscoveryReply reply;
    reply.deviceId = reader->Word();
    reply.manufacturerId = reader->Word();
    const uint32_t port = reader->Word();
    const uint32_t flags = reader->Word();
    // Only the lowest bit is looked at; other flag bits are ignored.
    reply.configurable = (flags & 1u) != 0;
    reply.productName = reader->Text(kNameSize);
    reply.manufacturerName = reader->Text(kNameSize);
    if (!ReadLayout(*reader, reply.layout)) {
        return refuse("a colour layout other than three distinct colours");
    }
    const uint32_t count = reader->Word();
    if (!reader->Ok()) {
        return refuse("cut short");
    }
    // Each output takes 8 bytes, and a configurable reply has at least two more words after them:
    // 3 outputs need exactly 24 bytes left without that tail, 32 or more with it.
    if (count == 0 || count > kMostOutputs) {
        return refuse("an output count out of bounds");
    }
    // The count must match the bytes that follow.
    if (reply.configurable ? reader->Left() < size_t{count} * 8 + 8 : reader->Left() != size_t{count} * 8) {
        return refuse("an output count that does not match its length");
    }
    if (port == 0 || port > 65535) {
        return refuse("no pixel port");
    }
    reply.pixelPort = static_cast<uint16_t>(port);
    for (uint32_t i = 0; i < count; ++i) {
        ReplyOutput output;
        output.pixelWidth = reader->Word();
        output.pixelHeight = reader->Word();
        // The product is formed in 64 bits, since 65536 by 65536 would wrap to 0 in 32 bits and
        // pass.
        if (output.pixelWidth == 0 || output.pixelHeight == 0 ||
            uint64_t{output.pixelWidth} * output.pixelHeight > kLargestOutput) {
            return refuse("an output of no pixels or more than 65536");
        }
        reply.outputs.push_back(output);
    }
    if (reply.configurable) {
        reply.groupSize = reader->Word();
        const uint32_t formats = reader->Word();
        if (reply.groupSize == 0 || reply.groupSize > kMostOutputs || formats > kMostFormats) {
            return refuse("a group size or format count out of bounds");
        }
        // Rounded up, so a last, partly filled group counts: 10 outputs in groups of 4 make 3
        // groups. The zero groupSize refused above would divide by zero here.
        const size_t groups = (count + reply.groupSize - 1) / reply.groupSize;
        // Formats and groups have the same size, a word and a name, so one test covers both and
        // the reads below cannot run out.
        if (reader->Left() != (size_t{formats} + groups) * (4 + kNameSize)) {
            return refuse("a format count that does not match its length");
        }
        for (uint32_t i = 0; i < formats; ++i) {
            NodeFormat format;
            format.id = reader->Word();
            format.text = reader->Text(kNameSize);
            reply.formats.push_back(format);
        }
        for (size_t i = 0; i < groups; ++i) {
            NodeGroup group;
            group.format = reader->Word();
            group.componentOrder = reader->Text(kNameSize);
            reply.groups.push_back(group);
        }
    }
    return reply;
}

std::vector<uint8_t> Encode(const NodeSettings& settings)
{
    Writer writer(kNodeSettings);
    writer.Word(static_cast<uint32_t>(settings.groups.size()));
    for (const NodeGroup& group : settings.groups) {
        writer.Word(group.format).Text(group.componentOrder, kNameSize);
    }
    writer.Word(static_cast<uint32_t>(settings.outputLengths.size()));
    for (uint32_t length : settings.outputLengths) {
        writer.Word(length);
    }
    return writer.Finish();
}

std::optional<NodeSettings> DecodeNodeSettings(std::span<const uint8_t> bytes)
{
    std::optional<Reader> reader = Open(bytes, kNodeSettings);
    if (!reader) {
        return std::nullopt;
    }
    NodeSettings settings;
    const uint32_t groups = reader->Word();
    // The extra 4 bytes are the word with the number of output lengths, which follows the groups.
    // No groups at all is accepted, but no outputs is not.
    if (!reader->Ok() || groups > kMostOutputs || reader->Left() < size_t{groups} * (4 + kNameSize) + 4) {
        return std::nullopt;
    }
    for (uint32_t i = 0; i < groups; ++i) {
        NodeGroup group;
        group.format = reader->Word();
        group.componentOrder = reader->Text(kNameSize);
        settings.groups.push_back(group);
    }
    const uint32_t count = reader->Word();
    if (!reader->Ok() || count == 0 || count > kMostOutputs || reader->Left() != size_t{count} * 4) {
        return std::nullopt;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = reader->Word();
        // One bad length refuses the whole record, so settings with only some of the outputs are
        // not handed back.
        if (length == 0 || length > kLargestOutput) {
            return std::nullopt;
        }
        settings.outputLengths.push_back(length);
    }
    return settings;
}

} // namespace Quorl
