/*
 * Writes and reads the headers that start CITP messages and turns dump calls into log lines. The
 * PINF and FSEL headers pack the CITP header first and then a second content type of their own,
 * and their Unpack follows the same order. Both dump functions pass their arguments through
 * LogVarargs.
 */
#include "Application/MSEX/headers/CITPHeader.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Log/ZelLog.h"

void CITPHeader::Pack(CITPPacketBuffer& buffer) const
{
    buffer.WriteU32(cookie);
    buffer.WriteU8(versionMajor);
    buffer.WriteU8(versionMinor);
    buffer.WriteU8(requestIndex[0]);
    buffer.WriteU8(requestIndex[1]);
    // The final size is not known yet. These 4 bytes start at 4 + 4 x 1 = 8, the
    // kMessageSizeOffset where it is stored later, so the fields before them must not move.
    buffer.WriteU32(0);
    buffer.WriteU16(messagePartCount);
    buffer.WriteU16(messagePart);
    buffer.WriteU32(contentType);
}

bool CITPHeader::Unpack(CITPUnPacker& reader)
{
    return reader.ReadU32(cookie) && reader.ReadU8(versionMajor) && reader.ReadU8(versionMinor) &&
           reader.ReadU8(requestIndex[0]) && reader.ReadU8(requestIndex[1]) && reader.ReadU32(messageSize) &&
           reader.ReadU16(messagePartCount) && reader.ReadU16(messagePart) && reader.ReadU32(contentType);
}

void CITP_PINF_Header::Pack(CITPPacketBuffer& buffer) const
{
    citp.Pack(buffer);
    buffer.WriteU32(contentType);
}

bool CITP_PINF_Header::Unpack(CITPUnPacker& reader)
{
    return citp.Unpack(reader) && reader.ReadU32(contentType);
}

void CITP_PINF_Header::Dump(bool received) const
{
    if (IsDebugOn()) {
        DumpCITPLine("%s [PINF]", Arrow(received));
    }
}

void FSELHeader::Pack(CITPPacketBuffer& buffer) const
{
    citp.Pack(buffer);
    buffer.WriteU32(contentType);
}

bool FSELHeader::Unpack(CITPUnPacker& reader)
{
    return citp.Unpack(reader) && reader.ReadU32(contentType);
}

namespace {

void LogVarargs(const char* source, const char* format, va_list args) noexcept
{
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up its argument list, so it runs on a copy and leaves
    // args for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        Zel::LogFormatted(true, source, __LINE__, "Error formatting the log line");
        return;
    }
    // The extra byte holds the closing zero, which length leaves out.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    // Passed as an argument to %s, so a percent sign in the text is not read as a format.
    Zel::LogFormatted(false, source, __LINE__, "%s", text.data());
}

} // namespace

void DumpCITPLine(const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    LogVarargs("CITPHeader", format, args);
    va_end(args);
}

void DumpMSEXLine(const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    LogVarargs("MSEXHeader", format, args);
    va_end(args);
}
