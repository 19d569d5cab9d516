/*
 * Copies one visual from another server into a folder slot of this one. Execute starts a chain of
 * tasks that creates a private temporary file, downloads into it on a separate thread, checks the
 * reply's headers while the body is still landing, gives the file its original name and hands it
 * to the server for import. A last step turns the outcome into a final state, tells the push
 * channel and reports the sync to the server as finished. The atomic state decides between execute
 * and cancel, and the destructor removes the temporary files and returns the reserved space.
 */
#include "Depotry/DepotryVisualSyncHandler.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <charconv>
#include <locale>
#include <random>
#include <stdexcept>
#include <system_error>

#include <boost/filesystem/operations.hpp>

#include "Depotry/DepotryFileBody.h"
#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryMessages.h"
#include "Depotry/DepotryPushChannel.h"
#include "Depotry/DepotrySourceDownload.h"
#include "Depotry/DepotryVisualUploadHandler.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"

namespace Depotry {

namespace {

using web::http::status_codes;

// An idle connection to the source ends the sync rather than holding one of
// the ten transfer places for ever.
constexpr std::chrono::seconds kClientTimeout{30};

// A random UUID of version 4: the high half of byte 6 is set to 4 and the top two bits of byte 8
// to binary 10. A byte 6 of 0xAB becomes 0x4B, a byte 8 of 0xFF becomes 0xBF.
Id RandomId()
{
    std::random_device entropy;
    std::mt19937 engine(entropy());
    Id id{};
    for (std::uint8_t& byte : id) {
        byte = static_cast<std::uint8_t>(engine() & 0xFF);
    }
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

// The digit's value, or -1 for any other character; callers must check for that before they
// combine digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The steady clock does not jump when the system time is set, so differences between two readings
// do not go negative.
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Accepts digits only. from_chars stops at the first other character, so "12a" and "12 " are
// caught by end differing from last; a number beyond 64 bits is reported through error.
std::uint64_t ReadLength(const std::string& text)
{
    std::uint64_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value, 10);
    if (text.empty() || text[0] == '-' || error != std::errc() || end != last) {
        throw std::invalid_argument("Content-Length is not a number: \"" + text + "\"");
    }
    return value;
}

// Stopping the server cancels what is linked to its token.
pplx::cancellation_token_source LinkedTo(pplx::cancellation_token token)
{
    return pplx::cancellation_token_source::create_linked_source(token);
}

// Leaves an empty path alone and takes a missing file or directory as already deleted. Other
// failures are logged rather than thrown, because the destructor calls this.
void RemovePath(const std::string& path, bool directory)
{
    if (path.empty()) {
        return;
    }
    const int result = directory ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (result != 0 && errno != ENOENT) {
        const std::string text = "can't delete " + path;
        DepotryHTTPServer::log_task_exception(pplx::task_from_exception<void>(std::runtime_error(text)));
    }
}

// The room a file takes on its file system, as the free space counts it.
std::uint64_t BytesOnDisk(const std::string& path)
{
    // st_blocks counts units of 512 bytes whatever the file system's block size is: 8 blocks are
    // 4096 bytes. A file that cannot be examined counts as 0.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

} // namespace

// Makes a sync without a server or push channel. It announces nothing, and the server steps in
// cancel and in the destructor are skipped.
DepotryVisualSyncHandler::DepotryVisualSyncHandler(const Id& id, std::string server, std::int32_t folder,
                                                   std::int32_t slot)
    : id_(id)
    , server_text_(std::move(server))
    , folder_(folder)
    , slot_(slot)
    , clock_(&SteadyNanoseconds)
{
}

// Some initializers read members set earlier, server_text_ from url_ and cancellation_ and clock_
// from server_, so the order in which the class declares them matters. The server must not be
// null.
DepotryVisualSyncHandler::DepotryVisualSyncHandler(std::shared_ptr<DepotryHTTPServer> server,
                                                   std::weak_ptr<DepotryPushChannel> channel, web::uri url,
                                                   std::int32_t folder, std::int32_t slot)
    : id_(RandomId())
    , url_(std::move(url))
    , server_text_(url_.to_string())
    , folder_(folder)
    , slot_(slot)
    , server_(std::move(server))
    , push_channel_(std::move(channel))
    , cancellation_(LinkedTo(server_->cancellation_token()))
    , clock_(server_->sync_clock ? server_->sync_clock : Clock(&SteadyNanoseconds))
{
    send_started_message();
    // Counted once made whole: only a made sync is destroyed, and uncounts.
    server_->sync_made();
}

DepotryVisualSyncHandler::~DepotryVisualSyncHandler()
{
    // The download's thread holds the sync while it runs: the last owner is
    // either that thread, ending, or another that finds it done.
    if (download_thread_.joinable()) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable would
        // terminate the process, so the download's own thread is detached here.
        if (download_thread_.get_id() == std::this_thread::get_id()) {
            download_thread_.detach();
        } else {
            download_thread_.join();
        }
    }
    // The file goes before its directory, because rmdir removes only an empty one.
    RemovePath(file_path_, false);
    RemovePath(directory_, true);
    if (server_) {
        server_->release_temp_space(reserved_);
        // Last: the server's Stop may return from here on.
        server_->sync_gone();
    }
}

// Returns a copy taken under the lock, since the text may be set on a task's thread meanwhile.
std::string DepotryVisualSyncHandler::GetError() const
{
    std::lock_guard lock(error_mutex_);
    return error_;
}

void DepotryVisualSyncHandler::SetError(std::string error)
{
    std::lock_guard lock(error_mutex_);
    error_ = std::move(error);
}

// Reads 32 hexadecimal digits in either case, with a dash after the 4th, 6th, 8th and 10th byte.
// White space is skipped before each digit and dash, but not after the last digit. Missing dashes,
// braces or trailing characters give nullopt.
std::optional<Id> DepotryVisualSyncHandler::read_id(const std::string& text)
{
    Id id{};
    std::size_t at = 0;
    const auto skip_space = [&] {
        while (at < text.size() && std::isspace(text[at], std::locale::classic())) {
            ++at;
        }
    };
    for (std::size_t i = 0; i < id.size(); ++i) {
        int digits[2];
        for (int& digit : digits) {
            skip_space();
            digit = at < text.size() ? HexDigit(text[at]) : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            ++at;
        }
        // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63.
        id[i] = static_cast<std::uint8_t>(digits[0] * 16 + digits[1]);
        if (i == 3 || i == 5 || i == 7 || i == 9) {
            skip_space();
            if (at >= text.size() || text[at] != '-') {
                return std::nullopt;
            }
            ++at;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return id;
}

// Decodes a name sent as two hexadecimal digits per byte, optionally in quotes: "612e6a7067" gives
// a.jpg. An odd length or another character throws. An empty result is possible, and check_name
// refuses it.
std::string DepotryVisualSyncHandler::read_original_filename(std::string text)
{
    if (!text.empty() && text.front() == '"') {
        // An opening quote drops the last character too, unchecked; a lone quote becomes an empty
        // name.
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    }
    if (text.size() % 2 != 0) {
        throw std::invalid_argument("file name is not hexadecimal: odd number of digits");
    }
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            throw std::invalid_argument("file name is not hexadecimal");
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return DepotryMultipartParser::last_component(bytes);
}

// Returns 0 when this call started the sync, otherwise the state it found, such as 5 after a
// cancel in the queue. Queued is itself 0, but the exchange cannot fail on it, so 0 is
// unambiguous. The work goes on in tasks after the return.
std::int32_t DepotryVisualSyncHandler::execute()
{
    std::int32_t expected = static_cast<std::int32_t>(SyncStates::Queued);
    if (!state_.compare_exchange_strong(expected, static_cast<std::int32_t>(SyncStates::Transferring))) {
        return expected;
    }
    // Each step that uses the sync holds this pointer, so the sync outlives its chain even if its
    // other owners let go.
    auto self = shared_from_this();
    const pplx::cancellation_token token = cancellation_.get_token();
    // Steps that take a plain value are skipped once an earlier one fails or is canceled. Those
    // that take a task run regardless, which is how report_result gets to see each outcome.
    pplx::create_task([self] { return self->open_file(); }, token)
        .then([self](concurrency::streams::ostream stream) { return self->send_request(stream); })
        // Runs after a failed request too and passes its failure on.
        .then([self](const pplx::task<web::http::http_response>& sent) {
            // get rethrows a failure of the request. The response is then carried past
            // check_headers, whose own task yields no value, because check_name needs its headers.
            const web::http::http_response response = sent.get();
            return self->check_headers(response).then([response] { return response; });
        })
        .then([self](const web::http::http_response& response) { return self->check_name(response); })
        .then([self](const std::string& final_path) { return self->place_and_import(final_path); })
        .then([self](const pplx::task<MediaLibraryAsyncOp>& result) { self->report_result(result); })
        .then([](const pplx::task<void>& reported) {
            // The end of the chain has to look at its result: pplx terminates the process when a
            // task's exception is never observed.
            try {
                reported.get();
            } catch (const pplx::task_canceled&) {
            } catch (const std::exception& e) {
                ZEL_LOG_INFO("Exception during sync request handling: %s", e.what());
            } catch (...) {
                DepotryHTTPServer::log_task_exception(reported);
            }
        });
    return 0;
}

pplx::task<concurrency::streams::ostream> DepotryVisualSyncHandler::open_file()
{
    send_progress_message(0, 0.0f);
    // A directory of its own: no other sync or user of the temporary folder
    // can take its file names or plant links there.
    std::string pattern = boost::filesystem::temp_directory_path().string() + "/depotry-sync-XXXXXX";
    // mkdtemp replaces the six X in place and creates the directory with access for its owner
    // only. directory_ is set after that succeeded, so the destructor does not try to remove one
    // that was never made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "create sync directory");
    }
    directory_ = pattern;
    file_path_ = directory_ + "/" + DepotryVisualUploadHandler::random_name();
    const int fd = DepotryVisualUploadHandler::create_exclusive(file_path_);
    if (fd < 0) {
        // errno is saved first, because later calls may change it. The path is cleared so that the
        // destructor does not delete a file this sync did not create.
        const int error = errno;
        file_path_.clear();
        throw std::system_error(error, std::generic_category(), "create sync file");
    }
    return pplx::task_from_result(DepotryFileSink::open(fd));
}

// The returned task completes with the reply's head, not its body, so the header checks can refuse
// a reply while the download is still running.
pplx::task<web::http::http_response> DepotryVisualSyncHandler::send_request(concurrency::streams::ostream stream)
{
    file_stream_ = stream;
    // The sink open_file made: the download writes into it on its own thread.
    sink_ = std::static_pointer_cast<DepotryFileSink>(stream.streambuf().get_base());
    download_ = std::make_shared<DepotrySourceDownload>(kClientTimeout);
    // The callback holds the download and not the sync. Holding the sync would make a cycle
    // through its own cancellation_ and keep it alive.
    const std::shared_ptr<DepotrySourceDownload> download = download_;
    // Runs at once when the sync was canceled already.
    cancellation_.get_token().register_callback([download] { download->cancel(); });
    pplx::task_completion_event<web::http::http_response> head;
    auto self = shared_from_this();
    // The thread owns a reference to the sync, so the sink, the address and the events it uses
    // stay valid until it ends.
    download_thread_ = std::thread([self, head] { self->download(head); });
    return pplx::create_task(head);
}

// Body of the download's thread. A failure before the head goes to head and so fails send_request;
// a later one goes to body_done_, on which the task from check_headers waits. Exactly one of the
// two is completed at the end, so the chain is not left waiting.
void DepotryVisualSyncHandler::download(const pplx::task_completion_event<web::http::http_response>& head)
{
    bool headed = false;
    std::exception_ptr failure;
    try {
        download_->run(
            url_, kChunkSize,
            [&](const web::http::http_response& response) {
                headed = true;
                head.set(response);
            },
            [this](const std::uint8_t* data, std::size_t size, std::uint64_t received) {
                // A failed sync closes the file: its write then fails and
                // ends the download.
                sink_->write(data, size);
                download_progress(received);
            });
    } catch (...) {
        failure = std::current_exception();
    }
    if (headed) {
        // A null pointer here means that the whole body was received and written.
        body_done_.set(failure);
    } else {
        head.set_exception(failure ? failure : std::make_exception_ptr(std::runtime_error("no reply from the source")));
    }
}

// Refuses a bad reply by throwing at once, while the body may still be landing. For an acceptable
// one it returns a task that completes when the download has ended, and fails if the download did.
pplx::task<void> DepotryVisualSyncHandler::check_headers(const web::http::http_response& response)
{
    // A source that has lost the file answers without the download headers:
    // its status says what went wrong, not their absence.
    if (response.status_code() != status_codes::OK) {
        throw std::runtime_error("could not GET the file");
    }
    const web::http::http_headers& headers = response.headers();
    const auto length = headers.find("Content-Length");
    // Without this header no room is reserved and the total stays unknown, so progress is reported
    // as 0 percent.
    if (length != headers.end()) {
        const std::uint64_t total = ReadLength(length->second);
        if (total == 0) {
            throw std::runtime_error("can't get sync file size");
        }
        // The client writes the body into the file while these headers are
        // read: what has landed already is gone from the free space and needs
        // no room again. Measured before the free space, so that more landing
        // meanwhile can only make the check stricter.
        const std::uint64_t needed = total - std::min(total, BytesOnDisk(file_path_));
        // Of 1000000 bytes with 262144 on disk, 737856 are asked for. The minimum above matters
        // because disk usage is rounded up to whole blocks: a 5000-byte file may take 8192, and
        // the unsigned subtraction would wrap.
        if (!server_->reserve_temp_space(directory_, needed)) {
            throw std::runtime_error("not enough free space in the temporary folder for the visual");
        }
        // Recorded only once granted, since the destructor gives back exactly this amount.
        reserved_ = needed;
        total_bytes_.store(total);
    }
    Id source{};
    const auto sent = headers.find("X-Depotry-Server-Id");
    if (sent != headers.end()) {
        // An id that cannot be read is treated like one that was not sent.
        source = read_id(sent->second).value_or(Id{});
    }
    if (source == Id{}) {
        throw std::runtime_error("server did not send its id");
    }
    if (source == server_->GetServerId()) {
        throw std::runtime_error("cannot sync with myself");
    }
    // Waits for the body as a continuation, so no pool thread is blocked during a long transfer.
    // Rethrowing turns the stored failure into one of the chain.
    return pplx::create_task(body_done_).then([](const std::exception_ptr& failure) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    });
}

std::string DepotryVisualSyncHandler::check_name(const web::http::http_response& response)
{
    // Reached only after the complete body has arrived. With the state past Transferring, a call
    // to cancel no longer triggers the cancellation token.
    state_.exchange(static_cast<std::int32_t>(SyncStates::Importing));
    send_progress_message(0, 100.0f);
    const auto found = response.headers().find("X-Depotry-Original-Filename");
    if (found == response.headers().end() || found->second.empty()) {
        throw std::runtime_error("can't get original file name");
    }
    const std::string name = read_original_filename(found->second);
    if (name.empty()) {
        throw std::runtime_error("can't get original file name");
    }
    return directory_ + "/" + name;
}

// The import starts only after the file has been closed; if closing fails, the continuation is
// skipped and the failure reaches report_result.
pplx::task<MediaLibraryAsyncOp> DepotryVisualSyncHandler::place_and_import(const std::string& final_path)
{
    auto self = shared_from_this();
    return file_stream_.close().then([self, final_path] {
        // If the original name equals the random one, the file is in place already, and the remove
        // below would delete the download itself.
        if (final_path != self->file_path_) {
            // Paths as bytes: a name in any script, whatever the locale.
            std::filesystem::remove(final_path);
            std::filesystem::rename(self->file_path_, final_path);
            // Kept in step with the rename, because both the import and the destructor's cleanup
            // go by this path.
            self->file_path_ = final_path;
        }
        return self->server_->request_replace_visual(Zel::WideFileName(self->file_path_),
                                                     self->folder_, self->slot_);
    });
}

// Sets the final state for success, failure and cancel alike. The state starts as Failed, so the
// branches that only set a text leave it so.
void DepotryVisualSyncHandler::report_result(const pplx::task<MediaLibraryAsyncOp>& result)
{
    SyncStates state = SyncStates::Failed;
    std::string error;
    try {
        // get rethrows whatever stopped an earlier step, so failures of the download, the checks
        // and the import arrive in the handlers below.
        switch (result.get().result) {
        case MediaLibraryAsyncOp::kSuccess:
            state = SyncStates::Finished;
            break;
        case MediaLibraryAsyncOp::kVisualInUse:
            error = "Visual is in use";
            break;
        default:
            error = "Unknown error";
            break;
        }
    } catch (const pplx::task_canceled&) {
        state = SyncStates::Canceled;
    } catch (const std::exception& e) {
        // An aborted download fails with its own error.
        if (cancellation_.get_token().is_canceled()) {
            state = SyncStates::Canceled;
        } else {
            ZEL_LOG_INFO("Exception during sync request handling: %s", e.what());
            error = e.what();
        }
    }
    // Still open when a step before place_and_import failed, and not valid when open_file never
    // delivered a stream. Closing makes the download's next write fail.
    if (file_stream_.is_valid() && file_stream_.is_open()) {
        file_stream_.close().then([](const pplx::task<void>& closed) { DepotryHTTPServer::log_task_exception(closed); });
    }
    // Nothing more is wanted from the source, whether it still sends or not.
    if (download_) {
        download_->cancel();
    }
    // The text is set before the state, so whoever sees Failed finds its reason. The finished
    // message is built from both and must follow them; the server is told last.
    SetError(error);
    state_.exchange(static_cast<std::int32_t>(state));
    send_finished_message();
    server_->sync_finished(shared_from_this());
}

// The exchange returns the previous state in one step, so of two concurrent cancels only one can
// see Queued and report the end.
void DepotryVisualSyncHandler::cancel()
{
    const auto old = static_cast<SyncStates>(state_.exchange(static_cast<std::int32_t>(SyncStates::Canceled)));
    // A queued sync has no chain that could report for it, and execute will now refuse to start
    // one, so the end is announced here. A transferring one is only signaled: its chain fails and
    // report_result does the rest.
    if (old == SyncStates::Queued) {
        send_finished_message();
        if (server_) {
            server_->sync_finished(shared_from_this());
        }
    } else if (old == SyncStates::Transferring) {
        cancellation_.cancel();
    }
}

// Called for each block on the download's thread, the only one that uses the last_ fields, so they
// need no lock. It reports on the first block, then once more than kReportInterval has passed, and
// without a pause when the state is no longer Transferring.
void DepotryVisualSyncHandler::download_progress(std::uint64_t bytes)
{
    const std::int64_t now = clock_();
    const bool due = !last_report_time_ || now - *last_report_time_ > kReportInterval ||
                     GetState() != SyncStates::Transferring;
    if (!due) {
        return;
    }
    const std::uint64_t total = total_bytes_.load();
    // 50 of 200 bytes give 25 percent. A total of 0 means that the length is not known or not yet
    // checked.
    const float percentage =
        total == 0 ? 0.0f : static_cast<float>(bytes) / static_cast<float>(total) * 100.0f;
    // Bytes since the previous report: 300 now after 100 then gives 200. The first report has
    // nothing to compare with and gives 0.
    const std::uint64_t since = last_report_time_ ? bytes - last_reported_bytes_ : 0;
    auto self = shared_from_this();
    // Building and sending the message happens in a task, so the download does not wait for it.
    // Values are captured, because the fields change with the next report.
    pplx::create_task([self, since, percentage] { self->send_progress_message(since, percentage); })
        .then([](const pplx::task<void>& sent) { DepotryHTTPServer::log_task_exception(sent); });
    last_reported_bytes_ = bytes;
    last_report_time_ = now;
}

// May be called while tasks send messages; those that have already fetched the old channel still
// use it.
void DepotryVisualSyncHandler::set_push_channel(std::weak_ptr<DepotryPushChannel> channel)
{
    std::lock_guard lock(push_channel_lock_);
    push_channel_ = std::move(channel);
}

// The sync holds its channel weakly and so does not keep a closed one alive. Returns null when
// there is none or it is gone, and the senders below then drop their message. The lock covers only
// the copy, not the sending.
std::shared_ptr<DepotryPushChannel> DepotryVisualSyncHandler::channel()
{
    std::weak_ptr<DepotryPushChannel> copy;
    {
        std::lock_guard lock(push_channel_lock_);
        copy = push_channel_;
    }
    return copy.lock();
}

void DepotryVisualSyncHandler::send_started_message()
{
    if (const auto listener = channel()) {
        listener->send(build_sync_started_message(build_sync_status_record(*this)));
    }
}

// bytes_since_last counts from the previous report, while percentage refers to the whole file.
void DepotryVisualSyncHandler::send_progress_message(std::uint64_t bytes_since_last, float percentage)
{
    if (const auto listener = channel()) {
        listener->send(build_sync_progress_message(build_sync_progress_record(*this, bytes_since_last, percentage)));
    }
}

// The record is taken from the sync as it is now, so callers must have set the final state and
// error before.
void DepotryVisualSyncHandler::send_finished_message()
{
    if (const auto listener = channel()) {
        listener->send(build_sync_finished_message(build_sync_status_record(*this)));
    }
}

} // namespace Depotry
