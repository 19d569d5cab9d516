#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <cpprest/producerconsumerstream.h>

namespace Depotry {

// A producer-consumer buffer that counts what its reader consumed and, when
// given one, calls back after each read. The count is shared, so a read that
// completes after the buffer has gone still has it.
class DepotryCountingBuffer final : public concurrency::streams::details::basic_producer_consumer_buffer<std::uint8_t> {
    using Base = concurrency::streams::details::basic_producer_consumer_buffer<std::uint8_t>;

public:
    DepotryCountingBuffer(std::size_t blockSize, std::shared_ptr<std::atomic<std::size_t>> read,
                          std::function<void()> consumed = {})
        : Base(blockSize)
        , read_(std::move(read))
        , consumed_(std::make_shared<std::function<void()>>(std::move(consumed)))
    {
    }

    void release(std::uint8_t* ptr, std::size_t count) override
    {
        Base::release(ptr, count);
        if (ptr != nullptr) {
            Consumed(count);
        }
    }

protected:
    pplx::task<std::size_t> _getn(std::uint8_t* ptr, std::size_t count) override
    {
        return Base::_getn(ptr, count).then([read = read_, consumed = consumed_](std::size_t got) {
            Count(*read, *consumed, got);
            return got;
        });
    }

    std::size_t _sgetn(std::uint8_t* ptr, std::size_t count) override
    {
        const std::size_t got = Base::_sgetn(ptr, count);
        if (got != static_cast<std::size_t>(traits::requires_async())) {
            Consumed(got);
        }
        return got;
    }

    pplx::task<int_type> _bumpc() override { return CountedByte(Base::_bumpc()); }

    int_type _sbumpc() override
    {
        const int_type c = Base::_sbumpc();
        if (c != traits::eof() && c != traits::requires_async()) {
            Consumed(1);
        }
        return c;
    }

    // Consumes the current byte and peeks at the next; at the end a consumed
    // byte may go uncounted, which only errs towards a reader keeping up.
    pplx::task<int_type> _nextc() override { return CountedByte(Base::_nextc()); }

private:
    static void Count(std::atomic<std::size_t>& read, const std::function<void()>& consumed, std::size_t count)
    {
        read.fetch_add(count);
        if (consumed) {
            consumed();
        }
    }

    void Consumed(std::size_t count) { Count(*read_, *consumed_, count); }

    pplx::task<int_type> CountedByte(const pplx::task<int_type>& byte)
    {
        return byte.then([read = read_, consumed = consumed_](int_type c) {
            if (c != traits::eof()) {
                Count(*read, *consumed, 1);
            }
            return c;
        });
    }

    std::shared_ptr<std::atomic<std::size_t>> read_;
    std::shared_ptr<std::function<void()>> consumed_;
};

} // namespace Depotry
