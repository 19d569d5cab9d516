/*
 * Declares the messages that move thumbnails and video frames, and the requests that lead to them.
 * ELTh, EThn and StFr derive from CITPPacketWithBitmap, which keeps either a borrowed or an owned
 * picture, while the other messages hold plain fields and lists. A sender sets the fields,
 * attaches the picture bytes and then packs; on the receiving side Unpack fills the same fields
 * and GetBuffer gives the bytes.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Application/MSEX/headers/MSEXHeader.h"

// Thumbnail requests and answers (GELT / ELTh, GETh / EThn) and the video
// source and frame-stream messages (GVSr / VSrc, RqSt, StFr).

inline constexpr uint32_t kMSEXFormatRGB8 = CITPCode("RGB8");
// MSEXPictureEncoder::CheckSize refuses a format code other than these two.
inline constexpr uint32_t kMSEXFormatJPEG = CITPCode("JPEG");

// A message that carries a picture. A buffer read from the wire is owned; one
// attached for sending is borrowed and must outlive the send.
class CITPPacketWithBitmap : public CITPPacket {
public:
    CITPPacketWithBitmap() = default;
    // buffer_ may point into owned_, so a copied message would still point into the storage of the
    // first one. With copying deleted there is no implicit move either, so these messages are
    // passed by reference or pointer.
    CITPPacketWithBitmap(const CITPPacketWithBitmap&) = delete;
    CITPPacketWithBitmap& operator=(const CITPPacketWithBitmap&) = delete;

    // Drops the bytes of an earlier Unpack and sets pointer and size together. Bytes taken from
    // MSEXPictureEncoder::GetData are overwritten by the next encoding, so send the message before
    // encoding again.
    void Attach(const uint8_t* data, uint16_t size) noexcept
    {
        owned_.clear();
        buffer_ = data;
        bufferSize = size;
    }
    // Starts as null and may also be null after reading a picture of size 0, so go by bufferSize.
    const uint8_t* GetBuffer() const noexcept { return buffer_; }

    uint32_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // PackPicture takes this many bytes from buffer_, so it must not exceed what was attached.
    uint16_t bufferSize = 0;

protected:
    // Format, width, height, buffer size and buffer.
    void PackPicture(CITPPacketBuffer& buffer) const;
    bool UnpackPicture(CITPUnPacker& reader);

private:
    const uint8_t* buffer_ = nullptr;
    // Empty while the picture is borrowed.
    std::vector<uint8_t> owned_;
};

// The request fields that GELT and GETh share.
struct MSEXThumbnailRequest {
    uint32_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;
    uint8_t libraryType = 0;

    void Pack(CITPPacketBuffer& buffer) const;
    bool Unpack(CITPUnPacker& reader) noexcept;
};

class MSEX_GELT_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GELT"), 1, 0};
    MSEXThumbnailRequest request;
    std::vector<uint8_t> libraryNumbers; // empty: all
};

// Lists whole MSEXLibraryId values where the 1.0 request lists u8 numbers; Pack sends at most 255
// of them.
class MSEX_GELT_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GELT"), 1, 1};
    MSEXThumbnailRequest request;
    std::vector<MSEXLibraryId> libraryIds;
};

// Holds one picture, so thumbnails of three libraries take three of these messages.
class MSEX_ELTh_1_0 : public CITPPacketWithBitmap {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("ELTh"), 1, 0};
    uint8_t libraryType = 0;
    uint8_t libraryNumber = 0;
};

class MSEX_ELTh_1_1 : public CITPPacketWithBitmap {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("ELTh"), 1, 1};
    uint8_t libraryType = 0;
    MSEXLibraryId libraryId;
};

class MSEX_GETh_1_0 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GETh"), 1, 0};
    MSEXThumbnailRequest request;
    uint8_t libraryNumber = 0;
    std::vector<uint8_t> elementNumbers; // empty: all
};

// The element numbers apply within the single library that libraryId names.
class MSEX_GETh_1_1 : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GETh"), 1, 1};
    MSEXThumbnailRequest request;
    MSEXLibraryId libraryId;
    std::vector<uint8_t> elementNumbers;
};

class MSEX_EThn_1_0 : public CITPPacketWithBitmap {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("EThn"), 1, 0};
    uint8_t libraryType = 0;
    uint8_t libraryNumber = 0;
    uint8_t elementNumber = 0;
};

class MSEX_EThn_1_1 : public CITPPacketWithBitmap {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("EThn"), 1, 1};
    uint8_t libraryType = 0;
    MSEXLibraryId libraryId;
    uint8_t elementNumber = 0;
};

class MSEX_GVSr : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("GVSr"), 1, 0};
};

// A record in the list of MSEX_VSrc, without a header. Its sourceIdentifier is what MSEX_RqSt and
// MSEX_StFr carry to name a source.
class SourceInformation : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;

    uint16_t sourceIdentifier = 0;
    std::wstring sourceName;
    uint8_t physicalOutput = 0;
    uint8_t layerNumber = 0;
    uint16_t flags = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

class MSEX_VSrc : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("VSrc"), 1, 0};
    std::vector<SourceInformation> sources; // u16 count on the wire
};

// The frame asked for has to fit the u16 bufferSize of MSEX_StFr. In RGB8, 160 x 120 takes 57,600
// bytes and fits, while 320 x 240 would take 230,400 and does not.
class MSEX_RqSt : public CITPPacket {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("RqSt"), 1, 0};
    uint16_t sourceIdentifier = 0;
    uint32_t frameFormat = 0;
    uint16_t frameWidth = 0;
    uint16_t frameHeight = 0;
    uint8_t fps = 0;
    uint8_t timeout = 0;
};

class MSEX_StFr : public CITPPacketWithBitmap {
public:
    void Pack(CITPPacketBuffer& buffer) const override;
    bool Unpack(CITPUnPacker& reader) override;
    void Dump(bool received) const override;

    MSEXHeader header{CITPCode("StFr"), 1, 0};
    uint16_t sourceIdentifier = 0;
};
