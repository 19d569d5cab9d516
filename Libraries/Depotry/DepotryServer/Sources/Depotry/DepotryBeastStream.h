#pragma once

#include <cstddef>

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

namespace Depotry {

// Beast's synchronous reads want a stream with both read_some overloads; a
// stream that reads into an error code gets the throwing one from here.
template <typename Stream>
class DepotryThrowingReadSome {
public:
    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers)
    {
        boost::system::error_code error;
        const std::size_t got = static_cast<Stream&>(*this).read_some(buffers, error);
        if (error) {
            throw boost::system::system_error(error);
        }
        return got;
    }
};

} // namespace Depotry
