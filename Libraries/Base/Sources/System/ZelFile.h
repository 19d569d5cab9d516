#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// The media server's file object: owns one C stream and closes it when it
// goes. SysFileSystem::Open is the one place that makes these (a WXZelFile).
// The XML documents of the program are read and written through it, which
// fixes their encoding.
class ZelFile {
public:
    // Takes ownership of stream, which may be null (every operation then fails).
    explicit ZelFile(std::FILE* stream) noexcept;
    virtual ~ZelFile();

    ZelFile(const ZelFile&) = delete;
    ZelFile& operator=(const ZelFile&) = delete;

    // Writes the formatted wide text; 1 when it was written, 0 otherwise.
    virtual int Printf(const wchar_t* format, ...) = 0;

    // Whole items read or written, as fread and fwrite count them.
    virtual std::size_t Read(void* buffer, std::size_t itemSize, std::size_t itemCount);
    virtual std::size_t Write(const void* data, std::size_t itemSize, std::size_t itemCount);

    // Writes text as it stands: a '%' in it is no format.
    virtual int Puts(const wchar_t* text);

    // 0 on success; origins are the C library's (SEEK_SET, SEEK_CUR, SEEK_END).
    virtual int Seek(long offset, int origin);
    virtual long Tell();

    // The whole file as text, decoded by its byte-order mark.
    virtual bool ReadAllText(std::wstring& out) = 0;

    // After ReadAllText: the text had bytes that do not convert (a file in
    // another encoding), so writing it back would lose them.
    bool LostCharacters() const noexcept { return lostCharacters_; }

    // Closes now, reporting what the destructor cannot: buffered output that
    // fails to reach the file (a full device) makes this false.
    bool Close() noexcept;

protected:
    std::FILE* Stream() const noexcept { return stream_.get(); }
    void SetLostCharacters(bool lost) noexcept { lostCharacters_ = lost; }

private:
    struct CloseStream {
        void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
    };

    std::unique_ptr<std::FILE, CloseStream> stream_;
    bool lostCharacters_ = false;
};
