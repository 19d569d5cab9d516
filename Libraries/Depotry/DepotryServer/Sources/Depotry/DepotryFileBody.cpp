/*
 * Adapts file descriptors to the asynchronous stream buffers of cpprest, one class for reading and
 * one for writing. Both do their I/O at once on the calling thread and return tasks that have
 * already finished or failed. On the reading side the reads go through read_at, which leaves
 * position_ alone, so each caller decides whether bytes are consumed or only peeked at. On the
 * writing side _putc and _putn end in write, whose mutex also guards the closing of the descriptor
 * and the byte count.
 */
#include "Depotry/DepotryFileBody.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace Depotry {

std::pair<concurrency::streams::istream, std::uint64_t> DepotryFileBody::open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // Saved first, since the close below may overwrite errno.
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::system_error(error, std::generic_category(), path);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // From here the buffer owns fd and closes it, either in _close_read or in its destructor.
    auto body = std::make_shared<DepotryFileBody>(fd, size);
    return {concurrency::streams::streambuf<std::uint8_t>(body).create_istream(), size};
}

DepotryFileBody::DepotryFileBody(int fd, std::uint64_t size)
    : streambuf_state_manager<std::uint8_t>(std::ios_base::in)
    , fd_(fd)
    , size_(size)
{
}

DepotryFileBody::~DepotryFileBody()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

size_t DepotryFileBody::in_avail() const
{
    // The min keeps the unsigned subtraction from wrapping: with size 100 and position 120 the
    // result is 0.
    return static_cast<size_t>(size_ - std::min(position_, size_));
}

DepotryFileBody::pos_type DepotryFileBody::getpos(std::ios_base::openmode direction) const
{
    return direction == std::ios_base::in && is_open() ? static_cast<pos_type>(position_) : static_cast<pos_type>(-1);
}

DepotryFileBody::pos_type DepotryFileBody::seekpos(pos_type pos, std::ios_base::openmode direction)
{
    // A position equal to the size is accepted and means the end. A refused seek leaves position_
    // as it was.
    if (direction != std::ios_base::in || !is_open() || pos < 0 || static_cast<std::uint64_t>(pos) > size_) {
        return static_cast<pos_type>(-1);
    }
    position_ = static_cast<std::uint64_t>(pos);
    return pos;
}

DepotryFileBody::pos_type DepotryFileBody::seekoff(off_type offset, std::ios_base::seekdir way,
                                                   std::ios_base::openmode mode)
{
    // Signed, so that a negative offset works: with size 100 and position 40, an offset of -10
    // gives 30 from the current position and 90 from the end. seekpos does the range check.
    const auto base = static_cast<off_type>(way == std::ios_base::beg   ? 0
                                            : way == std::ios_base::cur ? position_
                                                                        : size_);
    return seekpos(static_cast<pos_type>(base + offset), mode);
}

bool DepotryFileBody::acquire(std::uint8_t*& ptr, size_t& count)
{
    // No bytes held in memory: readers copy through _getn.
    ptr = nullptr;
    count = 0;
    return false;
}

size_t DepotryFileBody::read_at(std::uint8_t* ptr, size_t count) const
{
    size_t done = 0;
    while (done < count && position_ + done < size_) {
        // pread takes its offset explicitly, so the descriptor's own offset neither matters nor
        // moves. With size 10, position 6 and count 8, a read that gets 4 bytes ends the loop, as
        // 6 + 4 reaches the size.
        const ssize_t read = ::pread(fd_, ptr + done, count - done, static_cast<off_t>(position_ + done));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw std::system_error(errno, std::generic_category(), "read of a reply body");
        }
        if (read == 0) {
            break; // the file got shorter: the body ends early
        }
        done += static_cast<size_t>(read);
    }
    return done;
}

DepotryFileBody::int_type DepotryFileBody::_sgetc()
{
    std::uint8_t byte = 0;
    // The byte is unsigned, so 0xFF becomes 255 and cannot be mistaken for eof.
    return read_at(&byte, 1) == 1 ? static_cast<int_type>(byte) : traits::eof();
}

DepotryFileBody::int_type DepotryFileBody::_sbumpc()
{
    const int_type c = _sgetc();
    if (c != traits::eof()) {
        ++position_;
    }
    return c;
}

pplx::task<DepotryFileBody::int_type> DepotryFileBody::_nextc()
{
    // Consumes one byte, then peeks: on "AB" at position 0 it moves to 1 and returns 'B'. After
    // the last byte the peek gives eof.
    if (_sbumpc() == traits::eof()) {
        return pplx::task_from_result<int_type>(traits::eof());
    }
    return pplx::task_from_result(_sgetc());
}

pplx::task<DepotryFileBody::int_type> DepotryFileBody::_ungetc()
{
    if (position_ == 0) {
        return pplx::task_from_result<int_type>(traits::eof());
    }
    --position_;
    return pplx::task_from_result(_sgetc());
}

pplx::task<size_t> DepotryFileBody::_getn(std::uint8_t* ptr, size_t count)
{
    try {
        const size_t read = read_at(ptr, count);
        // Reached only when read_at did not throw, so a failed read leaves the position where it
        // was.
        position_ += read;
        return pplx::task_from_result(read);
    } catch (...) {
        return pplx::task_from_exception<size_t>(std::current_exception());
    }
}

size_t DepotryFileBody::_scopy(std::uint8_t* ptr, size_t count)
{
    return read_at(ptr, count);
}

pplx::task<void> DepotryFileBody::_close_read()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Keeps the destructor from closing the same number again, which may belong to another
        // file by then.
        fd_ = -1;
    }
    return streambuf_state_manager<std::uint8_t>::_close_read();
}

concurrency::streams::ostream DepotryFileSink::open(int fd)
{
    return concurrency::streams::streambuf<std::uint8_t>(std::make_shared<DepotryFileSink>(fd)).create_ostream();
}

DepotryFileSink::DepotryFileSink(int fd)
    : streambuf_state_manager<std::uint8_t>(std::ios_base::out)
    , fd_(fd)
{
}

DepotryFileSink::~DepotryFileSink()
{
    // The last owner: no other thread holds the sink any more.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DepotryFileSink::pos_type DepotryFileSink::getpos(std::ios_base::openmode direction) const
{
    if (direction != std::ios_base::out || !is_open()) {
        return static_cast<pos_type>(-1);
    }
    // written_ changes under this lock in write, possibly on another thread.
    std::lock_guard lock(mutex_);
    return static_cast<pos_type>(written_);
}

bool DepotryFileSink::acquire(std::uint8_t*& ptr, size_t& count)
{
    ptr = nullptr;
    count = 0;
    return false;
}

pplx::task<DepotryFileSink::int_type> DepotryFileSink::_putc(std::uint8_t ch)
{
    // The address of the parameter is enough because _putn has written the byte before it returns;
    // the continuation keeps its own copy.
    return _putn(&ch, 1).then([ch](size_t written) {
        return written == 1 ? static_cast<int_type>(ch) : traits::eof();
    });
}

void DepotryFileSink::write(const std::uint8_t* ptr, size_t count)
{
    // Held for the whole block, so blocks from two threads do not interleave and a close waits
    // until the block is done.
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        throw std::system_error(EBADF, std::generic_category(), "write of a closed download");
    }
    size_t done = 0;
    while (done < count) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = ::write(fd_, ptr + done, count - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw std::system_error(errno, std::generic_category(), "write of a download");
        }
        done += static_cast<size_t>(written);
    }
    written_ += done;
}

pplx::task<size_t> DepotryFileSink::_putn(const std::uint8_t* ptr, size_t count)
{
    try {
        write(ptr, count);
    } catch (...) {
        // A failure reaches the caller through the task, not as an exception thrown from this
        // call.
        return pplx::task_from_exception<size_t>(std::current_exception());
    }
    return pplx::task_from_result(count);
}

pplx::task<void> DepotryFileSink::_close_write()
{
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        // Leaves -1 in fd_, so a later write throws EBADF, and a second close or the destructor
        // finds nothing to close.
        std::swap(fd, fd_);
        if (fd >= 0 && ::close(fd) != 0) {
            const int error = errno;
            return pplx::task_from_exception<void>(
                std::make_exception_ptr(std::system_error(error, std::generic_category(), "close of a download")));
        }
    }
    return streambuf_state_manager<std::uint8_t>::_close_write();
}

} // namespace Depotry
