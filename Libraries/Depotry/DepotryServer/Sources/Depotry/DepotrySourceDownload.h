#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <cpprest/base_uri.h>
#include <cpprest/http_msg.h>

namespace Depotry {

// One GET of a file from another server, run to its end on the caller's
// thread: each block of the body goes from the socket into one buffer and on
// to the caller, with no task or thread between them. Ten syncs at once
// through the HTTP library's client hopped through its shared pool for every
// block and fell behind curl by a fifth.
class DepotrySourceDownload {
public:
    // The status and headers, before any of the body.
    using HeadHandler = std::function<void(const web::http::http_response&)>;
    // A block of the body and the body's bytes so far; throws to end the
    // download.
    using BlockHandler = std::function<void(const std::uint8_t* data, std::size_t size, std::uint64_t received)>;

    // A wait for the source longer than timeout ends the download.
    explicit DepotrySourceDownload(std::chrono::milliseconds timeout);
    ~DepotrySourceDownload();

    DepotrySourceDownload(const DepotrySourceDownload&) = delete;
    DepotrySourceDownload& operator=(const DepotrySourceDownload&) = delete;

    // Fetches the address's path; blocks of block_size bytes, the last one
    // shorter. Throws when the source cannot be reached, its reply does not
    // read or ends early, a wait times out, or the download is canceled.
    void run(const web::uri& url, std::size_t block_size, const HeadHandler& on_head, const BlockHandler& on_block);
    // From any thread, before or during run: run ends soon with an error.
    void cancel();

private:
    const int timeout_ms_;
    // Wakes run's waits; the flag ends it between blocks that need none.
    const int wakeup_;
    std::atomic<bool> canceled_{false};
};

} // namespace Depotry
