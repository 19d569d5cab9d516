/*
 * Forwards reads, writes and seeks to the C stream that the object owns. With no stream, because
 * it was null from the start or Close gave it up, they answer 0, -1 or false.
 */
#include "System/ZelFile.h"

ZelFile::ZelFile(std::FILE* stream) noexcept
    : stream_(stream)
{
}

ZelFile::~ZelFile() = default;

std::size_t ZelFile::Read(void* buffer, std::size_t itemSize, std::size_t itemCount)
{
    return stream_ ? std::fread(buffer, itemSize, itemCount, stream_.get()) : 0;
}

std::size_t ZelFile::Write(const void* data, std::size_t itemSize, std::size_t itemCount)
{
    return stream_ ? std::fwrite(data, itemSize, itemCount, stream_.get()) : 0;
}

bool ZelFile::Close() noexcept
{
    // Released first, so the destructor finds nothing left to close a second time.
    std::FILE* stream = stream_.release();
    if (stream == nullptr) {
        return false;
    }
    // Asked before fclose, which ends the stream's life; an earlier failed write still makes the
    // result false.
    const bool failed = std::ferror(stream) != 0;
    return std::fclose(stream) == 0 && !failed;
}

int ZelFile::Puts(const wchar_t* text)
{
    return Printf(L"%ls", text != nullptr ? text : L"");
}

int ZelFile::Seek(long offset, int origin)
{
    return stream_ ? std::fseek(stream_.get(), offset, origin) : -1;
}

long ZelFile::Tell()
{
    return stream_ ? std::ftell(stream_.get()) : -1;
}
