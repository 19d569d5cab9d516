#pragma once

#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <utility>

#include <cpprest/astreambuf.h>
#include <cpprest/streams.h>

namespace Depotry {

// A reply body read straight from a file: the hub's transport sends the rest
// of the file from its descriptor by the kernel, and each read through the
// stream is one positioned read of the file, never the library's asynchronous
// file streams. Read-only; the descriptor closes with the stream.
class DepotryFileBody final : public concurrency::streams::details::streambuf_state_manager<std::uint8_t> {
public:
    // The stream and the file's size at opening; throws std::system_error
    // when the file cannot be opened.
    static std::pair<concurrency::streams::istream, std::uint64_t> open(const std::string& path);

    DepotryFileBody(int fd, std::uint64_t size);
    ~DepotryFileBody() override;

    DepotryFileBody(const DepotryFileBody&) = delete;
    DepotryFileBody& operator=(const DepotryFileBody&) = delete;

    // The open file and where the next read starts, for a sender that
    // copies the rest of the body itself.
    int descriptor() const noexcept { return fd_; }
    std::uint64_t position() const noexcept { return position_; }

    bool can_seek() const override { return is_open(); }
    bool has_size() const override { return true; }
    utility::size64_t size() const override { return size_; }
    size_t buffer_size(std::ios_base::openmode) const override { return 0; }
    void set_buffer_size(size_t, std::ios_base::openmode) override {}
    size_t in_avail() const override;
    pos_type getpos(std::ios_base::openmode direction) const override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode direction) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode mode) override;
    bool acquire(std::uint8_t*& ptr, size_t& count) override;
    void release(std::uint8_t*, size_t) override {}

protected:
    pplx::task<int_type> _putc(std::uint8_t) override { return pplx::task_from_result<int_type>(traits::eof()); }
    pplx::task<size_t> _putn(const std::uint8_t*, size_t) override { return pplx::task_from_result<size_t>(0); }
    pplx::task<int_type> _bumpc() override { return pplx::task_from_result(_sbumpc()); }
    int_type _sbumpc() override;
    pplx::task<int_type> _getc() override { return pplx::task_from_result(_sgetc()); }
    int_type _sgetc() override;
    pplx::task<int_type> _nextc() override;
    pplx::task<int_type> _ungetc() override;
    pplx::task<size_t> _getn(std::uint8_t* ptr, size_t count) override;
    size_t _scopy(std::uint8_t* ptr, size_t count) override;
    pplx::task<bool> _sync() override { return pplx::task_from_result(true); }
    std::uint8_t* _alloc(size_t) override { return nullptr; }
    void _commit(size_t) override {}
    pplx::task<void> _close_read() override;

private:
    // Reads from the position without moving it; the bytes read.
    size_t read_at(std::uint8_t* ptr, size_t count) const;

    int fd_;
    const std::uint64_t size_;
    std::uint64_t position_ = 0;
};

// A download's destination, written straight into a file: each block the
// download hands over is written at once, on its own thread, with no task of
// its own. Write only; the descriptor closes with the stream. The download may
// still be writing on its thread when a failed sync closes the stream: the
// descriptor is handed out under a lock, so it closes once and no block lands
// in a file that reuses its number.
class DepotryFileSink final : public concurrency::streams::details::streambuf_state_manager<std::uint8_t> {
public:
    // Takes the descriptor of a file open for writing.
    static concurrency::streams::ostream open(int fd);

    explicit DepotryFileSink(int fd);
    ~DepotryFileSink() override;

    DepotryFileSink(const DepotryFileSink&) = delete;
    DepotryFileSink& operator=(const DepotryFileSink&) = delete;

    bool can_seek() const override { return false; }
    bool has_size() const override { return false; }
    size_t buffer_size(std::ios_base::openmode) const override { return 0; }
    void set_buffer_size(size_t, std::ios_base::openmode) override {}
    size_t in_avail() const override { return 0; }
    pos_type getpos(std::ios_base::openmode direction) const override;
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return static_cast<pos_type>(-1); }
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override
    {
        return static_cast<pos_type>(-1);
    }
    bool acquire(std::uint8_t*& ptr, size_t& count) override;
    void release(std::uint8_t*, size_t) override {}

    // The whole block into the file, on the caller's thread; throws once the
    // stream is closed or the write fails.
    void write(const std::uint8_t* ptr, size_t count);

protected:
    pplx::task<int_type> _putc(std::uint8_t ch) override;
    pplx::task<size_t> _putn(const std::uint8_t* ptr, size_t count) override;
    pplx::task<int_type> _bumpc() override { return pplx::task_from_result<int_type>(traits::eof()); }
    int_type _sbumpc() override { return traits::eof(); }
    pplx::task<int_type> _getc() override { return pplx::task_from_result<int_type>(traits::eof()); }
    int_type _sgetc() override { return traits::eof(); }
    pplx::task<int_type> _nextc() override { return pplx::task_from_result<int_type>(traits::eof()); }
    pplx::task<int_type> _ungetc() override { return pplx::task_from_result<int_type>(traits::eof()); }
    pplx::task<size_t> _getn(std::uint8_t*, size_t) override { return pplx::task_from_result<size_t>(0); }
    size_t _scopy(std::uint8_t*, size_t) override { return 0; }
    pplx::task<bool> _sync() override { return pplx::task_from_result(true); }
    std::uint8_t* _alloc(size_t) override { return nullptr; }
    void _commit(size_t) override {}
    pplx::task<void> _close_write() override;

private:
    mutable std::mutex mutex_;
    int fd_;
    std::uint64_t written_ = 0;
};

} // namespace Depotry
