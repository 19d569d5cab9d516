#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <cpprest/base_uri.h>
#include <cpprest/http_msg.h>
#include <cpprest/streams.h>
#include <pplx/pplxtasks.h>

#include "Depotry/DepotryRecords.h"

namespace Depotry {

class DepotryHTTPServer;
class DepotryFileSink;
class DepotryPushChannel;
class DepotrySourceDownload;

// One pull of a visual from another server into the same folder and slot of
// this server's library: a chain of tasks that downloads the file into a
// private temporary directory, checks the source's reply, and hands the file
// to the library's import. Always held through shared references: by the
// server's sync lists, by every pending step of its chain and by its
// download's thread while that runs.
class DepotryVisualSyncHandler : public std::enable_shared_from_this<DepotryVisualSyncHandler> {
public:
    // Monotonic nanoseconds.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t kReportInterval = 999'999'999;
    // The download hands the file on in blocks of this size, each one write
    // and one progress check. Small enough to stay in the core's cache from
    // the socket to the file, which blocks of 4 MiB did not.
    static constexpr std::size_t kChunkSize = 1024 * 1024;

    // A sync that the status messages describe, without a server to run it.
    DepotryVisualSyncHandler(const Id& id, std::string server, std::int32_t folder, std::int32_t slot);
    // Makes the id and tells the push channel (STATUS 0). Progress is timed
    // on the server's sync_clock when it has one.
    DepotryVisualSyncHandler(std::shared_ptr<DepotryHTTPServer> server, std::weak_ptr<DepotryPushChannel> channel,
                             web::uri url, std::int32_t folder, std::int32_t slot);
    ~DepotryVisualSyncHandler();

    DepotryVisualSyncHandler(const DepotryVisualSyncHandler&) = delete;
    DepotryVisualSyncHandler& operator=(const DepotryVisualSyncHandler&) = delete;

    // Starts the transfer from Queued and returns 0; otherwise returns the
    // state it found and does nothing.
    std::int32_t execute();
    void cancel();
    // The download's progress: the body's bytes so far.
    void download_progress(std::uint64_t bytes);
    void set_push_channel(std::weak_ptr<DepotryPushChannel> channel);

    SyncStates GetState() const noexcept { return static_cast<SyncStates>(state_.load()); }
    void SetState(SyncStates state) noexcept { state_.store(static_cast<std::int32_t>(state)); }
    std::string GetError() const;
    void SetError(std::string error);
    const Id& GetId() const noexcept { return id_; }
    // The full address the visual is fetched from.
    const std::string& GetServer() const noexcept { return server_text_; }
    std::int32_t GetFolder() const noexcept { return folder_; }
    std::int32_t GetSlot() const noexcept { return slot_; }

    // An id as the sync's messages and the download's header write it, in
    // either case; nothing when the text does not read so.
    static std::optional<Id> read_id(const std::string& text);
    // A file name sent as hexadecimal UTF-8, its last component; throws on a
    // text that is not even-length hexadecimal or not UTF-8, and gives the
    // empty text for a name that names no file.
    static std::string read_original_filename(std::string text);

private:
    pplx::task<concurrency::streams::ostream> open_file();
    // Starts the download's thread; the task ends with the source's head.
    pplx::task<web::http::http_response> send_request(concurrency::streams::ostream stream);
    void download(const pplx::task_completion_event<web::http::http_response>& head);
    pplx::task<void> check_headers(const web::http::http_response& response);
    std::string check_name(const web::http::http_response& response);
    pplx::task<MediaLibraryAsyncOp> place_and_import(const std::string& final_path);
    void report_result(const pplx::task<MediaLibraryAsyncOp>& result);

    std::shared_ptr<DepotryPushChannel> channel();
    void send_started_message();
    void send_progress_message(std::uint64_t bytes_since_last, float percentage);
    void send_finished_message();

    const Id id_;
    const web::uri url_;
    const std::string server_text_;
    const std::int32_t folder_;
    const std::int32_t slot_;
    const std::shared_ptr<DepotryHTTPServer> server_;
    std::shared_ptr<DepotrySourceDownload> download_;
    std::thread download_thread_;
    // Set once the body has landed or failed: no failure, or the failure.
    pplx::task_completion_event<std::exception_ptr> body_done_;
    concurrency::streams::ostream file_stream_;
    std::shared_ptr<DepotryFileSink> sink_;
    // The sync's own directory in the temporary folder and its file there.
    std::string directory_;
    std::string file_path_;
    std::uint64_t reserved_ = 0;
    mutable std::mutex error_mutex_;
    std::string error_;
    std::atomic<std::int32_t> state_{static_cast<std::int32_t>(SyncStates::Queued)};
    std::weak_ptr<DepotryPushChannel> push_channel_;
    std::mutex push_channel_lock_;
    pplx::cancellation_token_source cancellation_;
    std::atomic<std::uint64_t> total_bytes_{0};
    std::uint64_t last_reported_bytes_ = 0;
    std::optional<std::int64_t> last_report_time_;
    Clock clock_;
};

} // namespace Depotry
