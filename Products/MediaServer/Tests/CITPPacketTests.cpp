/*
 * Checks the CITP packet structures at byte level, without a server or a socket. Packets go
 * through Pack into a CITPPacketBuffer, and the resulting bytes are compared with literal values
 * or handed to a CITPUnPacker to be read back. Damaged or oversized input has to make the
 * unpacking return false. The last test looks at the log instead, where the dump lines depend on a
 * debug variable held in a singleton that the test creates and drops itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/MSEX/CITPStatusPackets.h"
#include "Application/MSEX/MSEXLibraryPackets.h"
#include "Application/MSEX/MSEXPicturePackets.h"
#include "CITPTestConsole.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "ModelServicesFixture.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Copies the bytes out, because the buffer that owns them ends with this function.
Bytes Packed(const CITPPacket& packet)
{
    CITPPacketBuffer buffer;
    packet.Pack(buffer);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

Bytes Ucs2(const std::wstring& text)
{
    CITPPacketBuffer buffer;
    buffer.WriteUcs2(text);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

} // namespace

class CITPPacketTest : public ModelServicesTest {};

TEST_F(CITPPacketTest, StringsAreWrittenWithTheirTerminators)
{
    EXPECT_EQ(Ucs2(L"Ab"), (Bytes{0x41, 0x00, 0x62, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Ucs2(L""), (Bytes{0x00, 0x00}));
    CITPPacketBuffer buffer;
    // The one-byte form is UTF-8: U+00E9 becomes the two bytes C3 A9, so three characters take
    // five bytes and a single zero ends them.
    buffer.WriteUcs1(L"\u00e9t\u00e9");
    EXPECT_EQ(Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength()),
              (Bytes{0xC3, 0xA9, 't', 0xC3, 0xA9, 0x00}));

    // A surrogate pair read back gives two wide characters.
    const Bytes pair = {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00};
    CITPUnPacker reader(pair.data(), pair.size());
    std::wstring text;
    ASSERT_TRUE(reader.ReadUcs2(text));
    EXPECT_EQ(text, (std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}));

    // One whole unit and half of another, with no terminator: the reader has to stop at the end of
    // the bytes and report failure.
    const Bytes unterminated = {0x41, 0x00, 0x42};
    CITPUnPacker cut(unterminated.data(), unterminated.size());
    EXPECT_FALSE(cut.ReadUcs2(text));
}

TEST_F(CITPPacketTest, HeadersCarryTheirFieldsAndMessagesReadBack)
{
    MSEX_ELUp_1_1 update;
    update.libraryType = 1;
    // A plain number becomes a four-byte identifier, level 1 followed by 12, 0, 0. With the
    // library type before it and the flags after it, the body is 6 bytes, which with 26 bytes of
    // headers gives the 32 checked below.
    update.libraryId = MSEXLibraryId::OfNumber(12);
    update.updateFlags = 2;
    const Bytes bytes = Packed(update);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CITP");
    EXPECT_EQ(bytes[4], 1);                                                   // VersionMajor
    EXPECT_EQ(CITPTest::ReadU32(bytes, 8), 0u);                               // MessageSize, set when sent
    EXPECT_EQ(CITPTest::ReadU16(bytes, 12), 1);                               // MessagePartCount
    EXPECT_EQ(CITPTest::ReadU16(bytes, 14), 1);                               // MessagePart
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "MSEX");
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[21], 1);
    EXPECT_EQ(std::string(bytes.begin() + 22, bytes.begin() + 26), "ELUp");
    EXPECT_EQ(Bytes(bytes.begin() + 26, bytes.end()), (Bytes{1, 1, 12, 0, 0, 2}));

    MSEX_ELUp_1_1 read;
    CITPUnPacker reader(bytes.data(), bytes.size());
    ASSERT_TRUE(read.Unpack(reader));
    EXPECT_EQ(read.libraryId, update.libraryId);
    EXPECT_EQ(read.updateFlags, 2);
}

TEST_F(CITPPacketTest, CountsBeyondTheBytesFailToParse)
{
    // GELI 1.0 saying three library numbers and carrying two.
    CITPTest::Bytes geli = CITPTest::MsexRequest("GELI");
    CITPTest::U8(geli, 1);
    CITPTest::U8(geli, 3);
    CITPTest::U8(geli, 4);
    CITPTest::U8(geli, 5);
    geli = CITPTest::Finish(geli);
    MSEX_GELI_1_0 request;
    CITPUnPacker reader(geli.data(), geli.size());
    EXPECT_FALSE(request.Unpack(reader));

    // A selection of more than 128 fixtures.
    FSEL_Sele selection;
    selection.fixtureIdentifiers.assign(129, 1);
    CITPPacketBuffer buffer;
    selection.Pack(buffer);
    Bytes bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength());
    // Adds room for 129 identifiers of two bytes each, so that the unpacking cannot fail for want
    // of bytes and the count itself must be what is refused.
    bytes.resize(bytes.size() + 258, 0);
    FSEL_Sele read;
    CITPUnPacker selectionReader(bytes.data(), bytes.size());
    EXPECT_FALSE(read.Unpack(selectionReader));
}

TEST_F(CITPPacketTest, DumpLinesOnlyWithTheDebugSwitch)
{
    MSEX_GELI_1_0 request;
    request.libraryType = 1;
    request.Dump(true);
    // No DebugVariables singleton has been created by this test yet, so this also covers a dump
    // without one.
    EXPECT_EQ(LogText().find("[GELI-1.0]"), std::string::npos);

    Zel::Singleton<Zel::DebugVariables>::Create();
    Zel::Singleton<Zel::DebugVariables>::instance_->SetValue("citpdebug", true);
    request.Dump(true);
    MSEX_ELIn_1_0 answer;
    answer.libraryType = 1;
    answer.Dump(false);
    // The log is copied before the singleton goes, and the singleton goes before the checks, so
    // the switch does not stay on for later tests.
    const std::string log = LogText();
    Zel::Singleton<Zel::DebugVariables>::instance_.reset();
    EXPECT_NE(log.find("--> [GELI-1.0] 1 0"), std::string::npos) << log;
    EXPECT_NE(log.find("<--- [ELIn-1.0] 1 0"), std::string::npos) << log;
}
