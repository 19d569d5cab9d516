#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// A lighting console as the tests play it: requests are packed byte by byte
// from the protocol's published layouts (little-endian numbers, four-character
// codes in wire order), and answers are cut from the TCP stream by their
// MessageSize.
namespace CITPTest {

using Bytes = std::vector<uint8_t>;

inline void U8(Bytes& out, uint8_t value) { out.push_back(value); }
inline void U16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void U32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
// Byte by byte: a range insert into a fresh vector trips the optimiser's
// overflow warning.
inline void Code(Bytes& out, const char (&code)[5])
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(code[i]));
    }
}

inline uint16_t ReadU16(const Bytes& in, size_t at) { return static_cast<uint16_t>(in.at(at) | in.at(at + 1) << 8); }
inline uint32_t ReadU32(const Bytes& in, size_t at)
{
    return static_cast<uint32_t>(in.at(at)) | static_cast<uint32_t>(in.at(at + 1)) << 8 |
           static_cast<uint32_t>(in.at(at + 2)) << 16 | static_cast<uint32_t>(in.at(at + 3)) << 24;
}
inline std::string ReadCode(const Bytes& in, size_t at) { return std::string(in.begin() + at, in.begin() + at + 4); }

// The ucs2 string at the position; the position moves past it.
inline std::wstring Ucs2At(const Bytes& bytes, size_t& at)
{
    std::wstring text;
    for (uint16_t unit = ReadU16(bytes, at); unit != 0; unit = ReadU16(bytes, at)) {
        text.push_back(static_cast<wchar_t>(unit));
        at += 2;
    }
    at += 2;
    return text;
}

// The CITP header (20 bytes) and the MSEX header (6 more) of a request; the
// MessageSize is filled in by Finish.
inline Bytes MsexRequest(const char (&type)[5], uint8_t major = 1, uint8_t minor = 0)
{
    Bytes out;
    Code(out, "CITP"); // Cookie
    U8(out, 1);        // VersionMajor
    U8(out, 0);        // VersionMinor
    U8(out, 0);        // RequestIndex, two bytes
    U8(out, 0);
    U32(out, 0);       // MessageSize, set by Finish
    U16(out, 1);       // MessagePartCount
    U16(out, 1);       // MessagePart
    Code(out, "MSEX"); // ContentType
    U8(out, major);    // MSEX VersionMajor
    U8(out, minor);    // MSEX VersionMinor
    Code(out, type);   // MSEX ContentType
    return out;
}

// Stores the length of the whole message at offset 8. Checked writes: unchecked
// ones trip the optimiser's overflow warning.
inline Bytes Finish(Bytes message)
{
    const uint32_t size = static_cast<uint32_t>(message.size());
    for (int i = 0; i < 4; ++i) {
        message.at(8 + static_cast<size_t>(i)) = static_cast<uint8_t>(size >> (8 * i));
    }
    return message;
}

// The start of a version 1.0 thumbnail request about media libraries.
inline Bytes MediaThumbnailRequest10(const char (&type)[5], const char (&format)[5], uint16_t width, uint16_t height)
{
    Bytes request = MsexRequest(type);
    Code(request, format); // ThumbnailFormat
    U16(request, width);   // ThumbnailWidth
    U16(request, height);  // ThumbnailHeight
    U8(request, 0);        // ThumbnailFlags
    U8(request, 1);        // LibraryType: media
    return request;
}

// A version 1.0 element thumbnail request for elements of a media library.
inline Bytes GETh10(const char (&format)[5], uint16_t width, uint16_t height, uint8_t library,
                    std::vector<uint8_t> elements)
{
    Bytes request = MediaThumbnailRequest10("GETh", format, width, height);
    U8(request, library); // LibraryNumber
    U8(request, static_cast<uint8_t>(elements.size())); // ElementCount
    request.insert(request.end(), elements.begin(), elements.end());
    return Finish(request);
}

// A stream request of MSEX 1.minor for the output (source 0).
inline Bytes RqSt(uint8_t minor, const char (&format)[5], uint16_t width, uint16_t height, uint8_t fps, uint8_t timeout)
{
    Bytes request = MsexRequest("RqSt", 1, minor);
    U16(request, 0);       // SourceIdentifier
    Code(request, format); // FrameFormat
    U16(request, width);   // FrameWidth
    U16(request, height);  // FrameHeight
    U8(request, fps);      // FPS
    U8(request, timeout);  // Timeout, seconds
    return Finish(request);
}

// One received message.
struct Message {
    Bytes bytes;
    std::string Layer() const { return ReadCode(bytes, 16); }
    // The MSEX (or PINF) content type.
    std::string Type() const { return ReadCode(bytes, Layer() == "MSEX" ? 22 : 20); }
    uint8_t MsexMinor() const { return bytes.at(21); }
};

// The DMX source texts of a server information (SInf) message, after its
// product name and version; a last text "<N bytes left over>" when the
// message holds more than its layer count says.
inline std::vector<std::string> DmxSourceTexts(const Message& information)
{
    size_t at = 26;
    Ucs2At(information.bytes, at);
    at += 2;
    const uint8_t count = information.bytes.at(at++);
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < count; ++i) {
        std::string text;
        while (information.bytes.at(at) != 0) {
            text.push_back(static_cast<char>(information.bytes[at++]));
        }
        ++at;
        texts.push_back(text);
    }
    if (at != information.bytes.size()) {
        texts.push_back("<" + std::to_string(information.bytes.size() - at) + " bytes left over>");
    }
    return texts;
}

// Cuts whole messages from the front of a stream; false when the front is
// not a message.
inline bool TakeMessages(Bytes& stream, std::deque<Message>& out)
{
    while (stream.size() >= 20) {
        if (std::memcmp(stream.data(), "CITP", 4) != 0) {
            return false;
        }
        const uint32_t size = ReadU32(stream, 8);
        if (size < 20) {
            return false;
        }
        if (stream.size() < size) {
            break;
        }
        out.push_back(Message{Bytes(stream.begin(), stream.begin() + size)});
        stream.erase(stream.begin(), stream.begin() + size);
    }
    return true;
}

class Console {
public:
    explicit Console(uint16_t port)
    {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Each request leaves at once, as the tests expect it at the server's next heartbeat.
        const int one = 1;
        ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(descriptor_, F_SETFL, O_NONBLOCK);
    }
    ~Console() { Close(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool IsConnected() const { return connected_; }
    void Close()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }

    bool Send(const Bytes& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Takes what arrived; false when the stream is not made of messages.
    bool Receive()
    {
        uint8_t block[65536];
        for (;;) {
            const ssize_t n = ::recv(descriptor_, block, sizeof block, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            stream_.insert(stream_.end(), block, block + n);
            received_ += static_cast<size_t>(n);
        }
        return TakeMessages(stream_, messages_);
    }

    std::deque<Message>& Messages() { return messages_; }
    // Bytes on the wire so far, and the bytes not yet cut into messages.
    size_t ReceivedBytes() const { return received_; }
    size_t PendingBytes() const { return stream_.size(); }

private:
    int descriptor_ = -1;
    bool connected_ = false;
    Bytes stream_;
    std::deque<Message> messages_;
    size_t received_ = 0;
};

} // namespace CITPTest
