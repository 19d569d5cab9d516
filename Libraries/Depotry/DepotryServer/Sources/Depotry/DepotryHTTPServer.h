#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include <cpprest/http_msg.h>
#include <cpprest/json.h>
#include <pplx/pplxtasks.h>

#include "Depotry/DepotryHTTPTransport.h"
#include "Depotry/DepotryRecords.h"

namespace Depotry {

class DepotryPushChannel;
class DepotryVisualSyncHandler;
class DepotryVisualUploadHandler;

// The media server's HTTP endpoint for media-hub clients, under the base path
// "/depotry". It answers from what it caches (the library listing and its
// hash, the debug-variable texts) and, for everything that needs the library,
// through callbacks that the hub bridge installs: a handler hands a one-shot
// completion event to a callback and replies in the event's continuation, so
// no request thread ever waits for the user-interface thread.
//
// Always made as a shared object: running tasks hold the server. Requests
// arrive on the transport's connection threads and their continuations run
// on the HTTP library's task pool; the bridge calls Start, Stop, PushStats and
// the setters from the user-interface thread and UpdateLibrary from whichever
// thread the library notifies on. Not reused after Stop.
class DepotryHTTPServer : public std::enable_shared_from_this<DepotryHTTPServer> {
public:
    using ServerId = Id;
    using FolderRanges = std::array<std::int32_t, 8>;

    static constexpr std::uint16_t kPort = 4567;
    static constexpr std::uint64_t kProtocolVersion = 0x0001000000000000ULL;
    static constexpr std::uint64_t kFeatureBits = ~0ULL;
    static constexpr std::size_t kMaxRunningSyncs = 10;
    // Longer queries are not split: the request gets the version error.
    static constexpr std::size_t kMaxQueryLength = 4096;
    // Larger bodies of requests other than uploads get 413 at once, unread,
    // with a closed connection; bodies of unannounced length get it once
    // they have passed this many bytes (or ended).
    static constexpr std::uint64_t kMaxMemoryBodyLength = 1 << 20;

    // The callbacks; each answers its event exactly once, from any thread.
    std::function<void(int folder, int slot, pplx::task_completion_event<ThumbnailData>)> thumbnail_callback;
    std::function<void(int folder, int slot, pplx::task_completion_event<VisualPathData>)> visual_path_callback;
    std::function<void(const std::wstring& path, int folder, int slot, pplx::task_completion_event<MediaLibraryAsyncOp>)>
        replace_visual_callback;
    std::function<void(int folder, int source_slot, int target_slot, pplx::task_completion_event<MediaLibraryAsyncOp>)>
        move_visual_callback;
    std::function<void(int folder, const std::wstring& name, pplx::task_completion_event<MediaLibraryAsyncOp>)>
        rename_folder_callback;
    std::function<void(pplx::task_completion_event<FileData>)> logfile_callback;
    std::function<void(const std::string& name, pplx::task_completion_event<FileData>)> html_file_callback;
    // Monotonic nanoseconds that time the syncs' progress reports; the
    // steady clock when empty. Set before the first sync.
    std::function<std::int64_t()> sync_clock;

    // base_uri: "http://host:port/depotry". folder_ranges: four inclusive
    // (first, last) pairs of the folders that requests may name.
    // limits: the transport's time-outs and connection cap.
    DepotryHTTPServer(const std::string& base_uri, const FolderRanges& folder_ranges, std::int32_t first_slot,
                      std::int32_t last_slot, const DepotryHTTPLimits& limits = {});
    virtual ~DepotryHTTPServer();

    DepotryHTTPServer(const DepotryHTTPServer&) = delete;
    DepotryHTTPServer& operator=(const DepotryHTTPServer&) = delete;

    // Caches the pair and starts listening. True when it listens and both
    // texts are non-empty.
    bool Start(const std::string& hash, const std::string& listing);
    // Answers every request "Shutting down", drops waiting syncs, cancels the
    // running ones, tells the push channel and ends every connection.
    void Stop();
    // Replaces the cached pair; a changed hash tells the push channel. True
    // when both texts are non-empty.
    bool UpdateLibrary(const std::string& hash, const std::string& listing);
    void PushStats(std::int32_t full_screen, float graph_rate, float engine_rate, float display_rate);
    void SetDebugVariableTypes(const char* text, std::size_t length);
    void SetDebugVariableValues(const char* text, std::size_t length);
    // Made on first use; all zero again after Stop.
    ServerId GetServerId();

    bool IsFolderAccepted(std::int32_t folder) const noexcept;
    bool IsSlotAccepted(std::int32_t slot) const noexcept { return first_slot_ <= slot && slot <= last_slot_; }

    // The push channel of the one registered client; false while one is.
    bool register_push_channel(const std::shared_ptr<DepotryPushChannel>& channel);
    void remove_push_channel(const DepotryPushChannel* channel);
    bool has_push_channel();
    // The sync lists, for the sync between servers.
    std::mutex& sync_mutex() noexcept { return sync_mutex_; }
    std::vector<std::shared_ptr<DepotryVisualSyncHandler>>& running_syncs() noexcept { return running_syncs_; }
    std::deque<std::shared_ptr<DepotryVisualSyncHandler>>& waiting_syncs() noexcept { return waiting_syncs_; }
    // Message 0 of every running, then every waiting sync; the caller holds
    // sync_mutex().
    web::json::value collect_active_transfers() const;
    // The form fields of an execute request (values as sent): 200 when the
    // sync was accepted, 400 when refused; throws on a field that does not
    // read.
    web::http::status_code handle_sync_request(const std::map<std::string, std::string>& fields);
    void cancel_sync(const std::string& id_text);
    void cancel_all_syncs();
    // Takes an ended sync out of the lists and starts the next waiting one.
    void sync_finished(const std::shared_ptr<DepotryVisualSyncHandler>& sync);
    // A sync counts itself from its making to the end of its clean-up (its
    // thread joined, its files removed): Stop waits for the count to drop.
    void sync_made();
    void sync_gone();
    pplx::cancellation_token cancellation_token() const { return cancellation_source_.get_token(); }
    // The import of a saved visual; result 2 at once without a callback.
    pplx::task<MediaLibraryAsyncOp> request_replace_visual(const std::wstring& path, int folder, int slot);
    void upload_finished(const DepotryVisualUploadHandler* upload);
    // Sets bytes aside in dir for a transfer; false when the free space less
    // what running transfers hold cannot take them.
    bool reserve_temp_space(const std::string& dir, std::uint64_t bytes);
    void release_temp_space(std::uint64_t bytes);

    // The execute form's fields: 200 with the values or 400; a field that
    // does not read throws std::invalid_argument.
    web::http::status_code extract_slot_parameters(const std::map<std::string, std::string>& fields,
                                                   std::int32_t& folder, std::int32_t& slot) const;
    web::http::status_code extract_move_parameters(const std::map<std::string, std::string>& fields,
                                                   std::int32_t& folder, std::int32_t& slot,
                                                   std::int32_t& target) const;
    web::http::status_code extract_rename_parameters(const std::map<std::string, std::string>& fields,
                                                     std::int32_t& folder, std::string& name) const;
    // The execute form's "req_type"; throws std::invalid_argument.
    static std::uint32_t read_request_type(const std::string& text);

    // Rules shared by the routes.
    // (status, version) of the query parameter "ver".
    static std::pair<web::http::status_code, std::uint64_t> extract_protocol_version(
        const web::http::http_request& request);
    // (status, the 32-character tag) of the "If-None-Match" header.
    static std::pair<web::http::status_code, std::string> read_if_none_match(const web::http::http_request& request);
    // (status, body length) of the "Content-Length" header: 400 unless every
    // value it holds is the same run of digits that fits 64 bits; 200 with
    // length 0 when there is none.
    static std::pair<web::http::status_code, std::uint64_t> read_content_length(const web::http::http_request& request);
    // 304 for the visual's own tag; throws std::invalid_argument for a tag
    // that is not 32 hexadecimal digits.
    static web::http::status_code check_if_none_match(const web::http::http_request& request, const Id& visual_id);
    void set_library_etag(web::http::http_response& response, const std::string& hash) const;
    // The download headers of a visual file; its size.
    std::uint64_t add_visual_headers(web::http::http_response& response, const std::string& path);
    void set_protocol_headers(web::http::http_response& response) const;
    // Logs a reply that failed to send; never replies again.
    static void log_task_exception(const pplx::task<void>& task);
    using ReplyReport = void (*)(const pplx::task<void>& reply);
    // Reports the reply's failure (by default logs it): at once when it has
    // ended, which leaves no task on the HTTP library's pool; else once it ends.
    static void observe_reply(const pplx::task<void>& reply, ReplyReport report = log_task_exception);
    // Replies with a body that streams for long; ends once all of it was
    // sent, fails when the connection ended first.
    pplx::task<void> reply_streaming(web::http::http_request& request, const web::http::http_response& response);
    // Once stopping, the open connections end: what is still running answers
    // no more.
    bool is_shutting_down() const { return shutting_down_.load(); }

protected:
    // Hands a request to the route of its method.
    void dispatch(web::http::http_request request);
    virtual void on_verb_get(web::http::http_request request);
    virtual void on_verb_post(web::http::http_request request);
    virtual void on_not_handled_method(web::http::http_request request);

private:
    void ensure_server_id();
    bool reply_if_shutting_down(web::http::http_request& request);
    bool reply_if_length_malformed(web::http::http_request& request);
    bool reply_if_body_too_large(web::http::http_request& request);
    // Answers at once, leaving the rest of the body unread, and closes the
    // connection.
    static void refuse_unread(web::http::http_request& request, web::http::status_code status);
    // Reads a body of unannounced length up to the memory limit, then
    // answers 413 and closes the connection.
    static void refuse_beyond_limit(web::http::http_request& request);
    void reply_status(web::http::http_request& request, web::http::status_code status);

    void handle_library_browse(web::http::http_request request);
    void browse_library(web::http::http_request& request);
    web::http::status_code check_library_preconditions(const web::http::http_request& request,
                                                       const std::string& hash) const;
    void handle_thumbnail_request(web::http::http_request request, const std::string& folder, const std::string& slot);
    void handle_visual_request(web::http::http_request request, const std::string& folder, const std::string& slot);
    void handle_file_request(web::http::http_request request, const std::string& name, const std::string& type);
    void handle_logfile_request(web::http::http_request request);
    void handle_debug_variables_request(web::http::http_request request, bool types);
    void handle_notifier_registration(web::http::http_request request);
    void handle_execute_request(web::http::http_request request);
    pplx::task<void> execute_form(web::http::http_request request, const std::string& body);
    void handle_file_request(web::http::http_request request, const pplx::task<FileData>& file,
                             const std::string& type);
    void handle_upload_request(web::http::http_request request);

    DepotryHTTPTransport transport_;
    std::mutex id_mutex_;
    ServerId server_id_{};
    std::mutex sync_mutex_;
    std::vector<std::shared_ptr<DepotryVisualSyncHandler>> running_syncs_;
    std::deque<std::shared_ptr<DepotryVisualSyncHandler>> waiting_syncs_;
    std::mutex live_syncs_mutex_;
    std::condition_variable live_syncs_changed_;
    int live_syncs_ = 0;
    pplx::cancellation_token_source cancellation_source_;
    std::string library_hash_;
    std::string library_listing_;
    mutable std::shared_mutex library_lock_;
    std::string debug_variable_types_;
    std::string debug_variable_values_;
    std::mutex debug_mutex_;
    std::shared_ptr<DepotryPushChannel> push_channel_;
    std::mutex push_mutex_;
    std::atomic<bool> shutting_down_{false};
    std::vector<std::shared_ptr<DepotryVisualUploadHandler>> upload_handlers_;
    std::mutex upload_mutex_;
    std::uint64_t reserved_temp_space_ = 0;
    std::mutex reserve_mutex_;
    FolderRanges folder_ranges_;
    std::int32_t first_slot_;
    std::int32_t last_slot_;
};

} // namespace Depotry
