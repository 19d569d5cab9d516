/*
 * Routes the HTTP requests of a media library server: it checks a request's length, version and
 * tag headers, picks a handler by path, and answers with files, JSON or the result of a library
 * operation. Work that needs the library goes out through callbacks that get a task completion
 * event; the reply is a continuation on that event, attached before the callback runs. Copies of
 * visuals from another server are syncs, kept in a running list and a waiting queue under
 * sync_mutex_; one that ends hands its place to the next. One push channel at a time hears of
 * library changes, statistics and transfers. Start sets the library's state before it opens the
 * transport, and Stop refuses new work, cancels, closes and then waits for the live syncs.
 */
#include "Depotry/DepotryHTTPServer.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <thread>

#include <sys/statvfs.h>

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>
#include <cpprest/filestream.h>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_generators.hpp>

#include "Depotry/DepotryFileBody.h"
#include "Depotry/DepotryMessages.h"
#include "Depotry/DepotryPushChannel.h"
#include "Depotry/DepotryVisualSyncHandler.h"
#include "Depotry/DepotryText.h"
#include "Depotry/DepotryVisualUploadHandler.h"
#include "Log/ZelLog.h"

namespace Depotry {

namespace {

using web::http::http_request;
using web::http::http_response;
using web::http::status_code;
using web::http::status_codes;
using web::http::methods;

constexpr const char* kTextType = "text/plain; charset=utf-8";
// Length of a tag in hexadecimal digits, two for each of 16 bytes. read_if_none_match cuts out
// exactly this many characters, and set_library_etag sends no hash of another length.
constexpr std::size_t kTagLength = 32;
// How long Stop waits for canceled syncs to end and clean up.
constexpr std::chrono::seconds kSyncEndTimeout{10};

// The path's segments, split at "/" with empty ones dropped, not decoded.
std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    // A "/" at the very end leaves start equal to the size, where find returns npos and the empty
    // rest is dropped. "/depotry//visuals/3/7" gives depotry, visuals, 3 and 7.
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        if (stop > start) {
            segments.push_back(path.substr(start, stop - start));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return segments;
}

// The two segments after the first one equal to name, when exactly two follow.
bool TwoAfter(const std::vector<std::string>& segments, const char* name, std::string& first, std::string& second)
{
    // What stands before the name does not matter, so a server behind a path prefix matches too.
    // The first match decides: with "visuals/visuals/3/7" three segments follow it and the answer
    // is false, although the second match would fit. first and second are written just on success.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i] == name) {
            if (segments.size() - i - 1 != 2) {
                return false;
            }
            first = segments[i + 1];
            second = segments[i + 2];
            return true;
        }
    }
    return false;
}

bool HasUnannouncedLength(const http_request& request)
{
    // Such a body comes in pieces without a Content-Length, so its size is unknown until it has
    // been read.
    return request.headers().find("Transfer-Encoding") != request.headers().end();
}

// Reads and drops the body through one small buffer until it ends (true) or
// more than limit bytes have come (false).
pplx::task<bool> DropBodyUpTo(Concurrency::streams::streambuf<std::uint8_t> body, std::uint64_t limit)
{
    // The buffer is shared because the read goes on after this function returns; the
    // continuation's capture keeps it alive until the bytes have arrived.
    auto buffer = std::make_shared<std::array<std::uint8_t, 65536>>();
    return body.getn(buffer->data(), buffer->size()).then([body, buffer, limit](std::size_t read) {
        if (read == 0) {
            return pplx::task_from_result(true);
        }
        if (read > limit) {
            return pplx::task_from_result(false);
        }
        // The limit shrinks by what was read. With 100000 allowed, a read of 65536 leaves 34464,
        // and a next read of 40000 ends with false. A body of exactly the limit gets down to 0 and
        // still counts as ended if the next read brings nothing.
        return DropBodyUpTo(body, limit - read);
    });
}

std::string Hex(const std::uint8_t* bytes, std::size_t size, const char* digits)
{
    std::string text;
    text.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xAF gives "AF" or "af", depending on the digits passed in.
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

std::string UpperHex(const std::uint8_t* bytes, std::size_t size)
{
    return Hex(bytes, size, "0123456789ABCDEF");
}

std::string LowerHex(const std::uint8_t* bytes, std::size_t size)
{
    return Hex(bytes, size, "0123456789abcdef");
}

// (folder, slot) as non-negative 32-bit numbers, or the conversion's text
// (empty for a negative number).
std::pair<std::optional<std::pair<std::int32_t, std::int32_t>>, std::string> ConvertSlot(const std::string& folder,
                                                                                      const std::string& slot)
{
    try {
        const auto f = boost::lexical_cast<std::int32_t>(folder);
        const auto s = boost::lexical_cast<std::int32_t>(slot);
        // "-1" converts well but names no slot, so it is refused without a text; "abc" or an empty
        // string ends in the catch below with the conversion's message. Callers send that text as
        // the body of their 400.
        if (f < 0 || s < 0) {
            return {std::nullopt, std::string()};
        }
        return {std::pair{f, s}, std::string()};
    } catch (const boost::bad_lexical_cast& e) {
        return {std::nullopt, e.what()};
    }
}

constexpr const char* kFormType = "application/x-www-form-urlencoded";

// A form field that does not read: the request gets 400.
struct FieldError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Decimal digits after an optional sign; (magnitude, negative).
std::pair<std::uint64_t, bool> ReadDecimal(const std::string& text, const char* field)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    // The sign is taken off here because from_chars reads no "+" at all and no "-" for an unsigned
    // type. The caller applies the sign, since the permitted range differs by type.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 10);
    // Refuses an empty text, a lone sign, a second sign as in "+-5", a value beyond 64 bits and
    // trailing characters as in "12x". The test for an empty rest comes first so that *first is
    // not read at the end.
    if (first == last || *first == '+' || *first == '-' || error != std::errc() || end != last) {
        throw FieldError(std::string(field) + " is not a decimal number");
    }
    return {value, negative};
}

std::int32_t ReadSigned32(const std::string& text, const char* field)
{
    const auto [value, negative] = ReadDecimal(text, field);
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not. The
    // negation is done in 64 bits because 2147483648 does not fit a signed 32-bit number.
    if (value > (negative ? 2147483648ULL : 2147483647ULL)) {
        throw FieldError(std::string(field) + " is out of range");
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::int32_t>(value);
}

// A leading "-" negates modulo 2^32.
std::uint32_t ReadUnsigned32(const std::string& text)
{
    const auto [value, negative] = ReadDecimal(text, "req_type");
    if (value > UINT32_MAX) {
        throw FieldError("req_type is out of range");
    }
    const auto number = static_cast<std::uint32_t>(value);
    // Unsigned arithmetic wraps, so "-1" gives 4294967295, which is no request type that
    // execute_form knows and ends in its default case.
    return negative ? 0U - number : number;
}

// The field's number; nothing when the form lacks it.
std::optional<std::int32_t> FindNumber(const std::map<std::string, std::string>& fields, const char* name)
{
    // A missing field and an unreadable one differ: the first gives nothing and the caller
    // decides, the second throws FieldError, which handle_execute_request answers with 400.
    const auto found = fields.find(name);
    if (found == fields.end()) {
        return std::nullopt;
    }
    return ReadSigned32(found->second, name);
}

// "%" and two hexadecimal digits give one byte; "+" stays "+".
std::string PercentDecode(const std::string& text, const char* field)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        unsigned byte = 0;
        const char* begin = text.data() + i + 1;
        // The length test comes first, so the two digits are not read past the end: "%4" has size
        // 2 and is refused at once, while "%41" gives "A".
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(begin[0])) ||
            !std::isxdigit(static_cast<unsigned char>(begin[1]))) {
            throw FieldError(std::string(field) + " holds a bad percent escape");
        }
        std::from_chars(begin, begin + 2, byte, 16);
        decoded.push_back(static_cast<char>(byte));
        // Skips the two digits; the loop's own step skips the "%". Decoded bytes are not looked at
        // again, so "%2541" gives "%41" and not "A".
        i += 2;
    }
    return decoded;
}

// Answers the request with the library's result once the event is set.
void ReplyWithResult(const http_request& request, const pplx::task_completion_event<MediaLibraryAsyncOp>& event,
                     const char* message)
{
    // Callers must come here before they hand the event to a callback, so that the reply is in
    // place even if the callback answers at once. message is a format string with exactly one %s
    // for the error text.
    DepotryHTTPServer::observe_reply(pplx::create_task(event).then(
        [request, message](const pplx::task<MediaLibraryAsyncOp>& answer) {
            OperationResult result;
            try {
                // get rethrows what the callback's side has set as an exception on the event, and
                // the two handlers below turn that into a failed result.
                result.result = answer.get().result;
            } catch (const std::exception& e) {
                result.result = MediaLibraryAsyncOp::kFailure;
                result.error = e.what();
            } catch (...) {
                DepotryHTTPServer::log_task_exception(pplx::task_from_exception<void>(std::current_exception()));
                result.result = MediaLibraryAsyncOp::kFailure;
            }
            if (!result.error.empty()) {
                ZEL_LOG_INFO(message, result.error.c_str());
                // A text turns a plain failure into kFailureWithText, so a client can tell whether
                // there is something to show. An exception whose text is empty stays kFailure.
                result.result = MediaLibraryAsyncOp::kFailureWithText;
            }
            // The status is 200 for failed operations too; the outcome is in the body.
            return request.reply(status_codes::OK, build_result_message(result));
        }));
}

bool IsStrongOrBareStar(const std::string& value)
{
    // A star with or without quotes. read_if_none_match answers these two with 412 and other short
    // values with 400.
    return value == "*" || value == "\"*\"";
}

} // namespace

// The handler given to the transport holds a plain this, so no request may be dispatched once this
// object is gone. Nothing is served before Start opens the transport.
DepotryHTTPServer::DepotryHTTPServer(const std::string& base_uri, const FolderRanges& folder_ranges,
                                     std::int32_t first_slot, std::int32_t last_slot, const DepotryHTTPLimits& limits)
    : transport_(web::uri(base_uri), [this](http_request request) { dispatch(std::move(request)); }, limits)
    , folder_ranges_(folder_ranges)
    , first_slot_(first_slot)
    , last_slot_(last_slot)
{
}

DepotryHTTPServer::~DepotryHTTPServer()
{
    // Closed before the members are destroyed, because the transport's handler uses them through
    // this.
    transport_.Close();
}

// Entry point for each request the transport delivers. GET and POST have routes of their own,
// OPTIONS names those two, and anything else, HEAD included, goes to on_not_handled_method.
void DepotryHTTPServer::dispatch(http_request request)
{
    const web::http::method method = request.method();
    if (method == methods::GET) {
        on_verb_get(std::move(request));
    } else if (method == methods::POST) {
        on_verb_post(std::move(request));
    } else if (method == methods::OPTIONS) {
        if (reply_if_length_malformed(request)) {
            return;
        }
        http_response response(status_codes::OK);
        response.headers().add("Allow", "GET, POST");
        observe_reply(request.reply(response));
    } else {
        on_not_handled_method(std::move(request));
    }
}

pplx::task<void> DepotryHTTPServer::reply_streaming(http_request& request, const http_response& response)
{
    observe_reply(request.reply(response));
    // The task of request.reply ends when the reply is handed over, not when it has been sent, so
    // a caller who streams a body gets the transport's own task for this request instead.
    return transport_.reply_sent(request);
}

bool DepotryHTTPServer::Start(const std::string& hash, const std::string& listing)
{
    // Set before the transport opens, so that the first request already finds them. library_lock_
    // is not taken here; later changes go through UpdateLibrary, which takes it.
    library_hash_ = hash;
    library_listing_ = listing;
    try {
        transport_.Open();
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception during server start: %s", e.what());
        return false;
    }
    // False has two meanings: the transport did not open, or it is open but the hash or the
    // listing was empty. In the second case the server runs, has an id and takes requests, and
    // UpdateLibrary can supply the library later.
    const bool result = !hash.empty() && !listing.empty();
    ensure_server_id();
    return result;
}

void DepotryHTTPServer::Stop()
{
    // Raised before anything is taken down, so GET and POST requests that still arrive get
    // "Shutting down" and start no new work.
    shutting_down_.exchange(true);
    try {
        {
            // Declared before the lock, so it is destroyed after it: the dropped syncs are
            // released with sync_mutex_ free again.
            std::deque<std::shared_ptr<DepotryVisualSyncHandler>> dropped;
            std::lock_guard lock(sync_mutex_);
            dropped.swap(waiting_syncs_);
        }
        // Comes after the queue has been emptied. A running sync that ends through this calls
        // sync_finished, which would otherwise start the next waiting one in the middle of the
        // stop.
        cancellation_source_.cancel();
        {
            std::lock_guard lock(push_mutex_);
            if (push_channel_) {
                // The listener gets its farewell message while the transport is still open;
                // closing first would leave no connection to send it on.
                push_channel_->shutdown(build_shutdown_message());
                push_channel_.reset();
            }
        }
        transport_.Close();
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception during server stop: %s", e.what());
    }
    {
        // A canceled sync ends at once. None may go on writing into the
        // library or the temporary folder once its owner has stopped the
        // server, nor outlive the program on a thread of its own.
        std::unique_lock lock(live_syncs_mutex_);
        // The count is checked before the first wait, so without live syncs this returns at once.
        // After the timeout Stop logs the number left and goes on rather than hanging.
        if (!live_syncs_changed_.wait_for(lock, kSyncEndTimeout, [this] { return live_syncs_ == 0; })) {
            ZEL_LOG_ERROR("Server stop: %d syncs did not end", live_syncs_);
        }
    }
    std::lock_guard lock(id_mutex_);
    // Zero bytes mean "no id", so the next ensure_server_id draws a new one and clients can tell
    // one run of the server from another.
    server_id_ = {};
}

bool DepotryHTTPServer::UpdateLibrary(const std::string& hash, const std::string& listing)
{
    bool changed = false;
    bool result = false;
    {
        std::unique_lock lock(library_lock_);
        // Compared before the old hash is overwritten. A new listing under the same hash is
        // stored, but the listener is not told.
        changed = hash != library_hash_;
        library_hash_ = hash;
        library_listing_ = listing;
        result = !hash.empty() && !listing.empty();
    }
    // An incomplete library is stored as well but not announced; with an empty listing
    // browse_library answers 404.
    if (changed && result) {
        std::shared_ptr<DepotryPushChannel> channel;
        {
            std::lock_guard lock(push_mutex_);
            // The pointer is copied and send runs with both locks released, so a slow listener
            // holds up neither library requests nor a registration. The copy keeps the channel
            // alive if it is removed meanwhile.
            channel = push_channel_;
        }
        if (channel) {
            channel->send(build_library_changed_message());
        }
    }
    return result;
}

void DepotryHTTPServer::PushStats(std::int32_t full_screen, float graph_rate, float engine_rate, float display_rate)
{
    std::shared_ptr<DepotryPushChannel> channel;
    {
        std::lock_guard lock(push_mutex_);
        // The same pattern as in UpdateLibrary: copy under the lock, send outside it. Without a
        // listener the numbers are dropped, not kept for a later one.
        channel = push_channel_;
    }
    if (channel) {
        // The order differs from the parameters: the three rates come first and the full screen
        // flag, where any nonzero number counts as true, comes last.
        channel->send(build_stats_message(StatsData{graph_rate, engine_rate, display_rate, full_screen != 0}));
    }
}

void DepotryHTTPServer::SetDebugVariableTypes(const char* text, std::size_t length)
{
    std::lock_guard lock(debug_mutex_);
    // The length rules, so the text needs no terminating zero. A null pointer stores an empty text
    // whatever the length says, and the route then answers 404.
    debug_variable_types_.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
}

void DepotryHTTPServer::SetDebugVariableValues(const char* text, std::size_t length)
{
    std::lock_guard lock(debug_mutex_);
    // Same handling of null and length as for the types; the two texts share debug_mutex_ but are
    // set independently of each other.
    debug_variable_values_.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
}

DepotryHTTPServer::ServerId DepotryHTTPServer::GetServerId()
{
    // Takes id_mutex_ itself, so it has to run before the lock below and not under it.
    ensure_server_id();
    std::lock_guard lock(id_mutex_);
    return server_id_;
}

void DepotryHTTPServer::ensure_server_id()
{
    std::lock_guard lock(id_mutex_);
    // A single nonzero byte means that an id is in place. A drawn id cannot be all zero, because
    // its version and variant bits are set, so an id once drawn stays until Stop clears it.
    for (const std::uint8_t byte : server_id_) {
        if (byte != 0) {
            return;
        }
    }
    // Version 4: 122 random bits, the version and variant bits set.
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    std::copy(id.begin(), id.end(), server_id_.begin());
}

bool DepotryHTTPServer::IsFolderAccepted(std::int32_t folder) const noexcept
{
    // The ranges are a flat list of pairs, lowest and highest folder, both included; the number of
    // entries must be even or the last step reads past the end. With 0, 9, 20, 29 the folders 5
    // and 20 are accepted and 12 is not.
    for (std::size_t i = 0; i < folder_ranges_.size(); i += 2) {
        if (folder_ranges_[i] <= folder && folder <= folder_ranges_[i + 1]) {
            return true;
        }
    }
    return false;
}

bool DepotryHTTPServer::register_push_channel(const std::shared_ptr<DepotryPushChannel>& channel)
{
    std::lock_guard lock(push_mutex_);
    // One listener at a time: a second channel is refused and the first one stays until
    // remove_push_channel or Stop lets it go.
    if (push_channel_ || !channel) {
        return false;
    }
    push_channel_ = channel;
    return true;
}

void DepotryHTTPServer::remove_push_channel(const DepotryPushChannel* channel)
{
    std::lock_guard lock(push_mutex_);
    // Compared by address, so a channel that ends late does not remove another one registered
    // after it.
    if (push_channel_.get() == channel) {
        push_channel_.reset();
    }
}

bool DepotryHTTPServer::has_push_channel()
{
    std::lock_guard lock(push_mutex_);
    return push_channel_ != nullptr;
}

// The caller must hold sync_mutex_, because both lists are walked without a lock here. Running
// syncs come first, then the waiting ones in the order in which they will start.
web::json::value DepotryHTTPServer::collect_active_transfers() const
{
    std::vector<web::json::value> records;
    for (const std::shared_ptr<DepotryVisualSyncHandler>& sync : running_syncs_) {
        records.push_back(build_sync_status_record(*sync));
    }
    for (const std::shared_ptr<DepotryVisualSyncHandler>& sync : waiting_syncs_) {
        records.push_back(build_sync_status_record(*sync));
    }
    return build_active_transfers_message(web::json::value::array(records));
}

// Gives a status and the version from the query's "ver", with 0 for none. A missing or empty value
// is no error here, as callers treat it differently: the library listing answers 417, the notifier
// 400. "ver=12" gives 12, while "ver=1x" or a number beyond 64 bits gives 400.
std::pair<status_code, std::uint64_t> DepotryHTTPServer::extract_protocol_version(const http_request& request)
{
    const std::string query = request.request_uri().query();
    // Checked before the split, so an overlong query is not copied into a map first.
    if (query.size() > kMaxQueryLength) {
        ZEL_LOG_INFO("Cannot extract Depotry protocol version");
        return {status_codes::BadRequest, 0};
    }
    const std::map<std::string, std::string> pairs = web::uri::split_query(query);
    const auto found = pairs.find("ver");
    if (found == pairs.end()) {
        ZEL_LOG_INFO("Cannot extract Depotry protocol version");
        return {status_codes::OK, 0};
    }
    std::string value;
    try {
        // split_query leaves the values percent-encoded, and decode throws on a broken escape,
        // which is the client's fault and gives 400.
        value = web::uri::decode(found->second);
    } catch (const std::exception&) {
        ZEL_LOG_INFO("Cannot extract Depotry protocol version");
        return {status_codes::BadRequest, 0};
    }
    if (value.empty()) {
        return {status_codes::OK, 0};
    }
    std::uint64_t version = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), version, 10);
    if (error != std::errc() || end != value.data() + value.size()) {
        ZEL_LOG_INFO("Cannot extract Depotry protocol version");
        return {status_codes::BadRequest, 0};
    }
    return {status_codes::OK, version};
}

// Gives 200 with the length, or 400 for a header that does not read. An absent header gives 200
// and 0, so callers who must tell it from a real 0 look for the header themselves. "5, 5" reads as
// 5; "5, 6", "5," and an empty value are refused.
std::pair<status_code, std::uint64_t> DepotryHTTPServer::read_content_length(const http_request& request)
{
    const web::http::http_headers& headers = request.headers();
    const auto found = headers.find("Content-Length");
    if (found == headers.end()) {
        return {status_codes::OK, 0};
    }
    // The HTTP library joins repeated headers with commas: repeats must agree.
    const std::string& text = found->second;
    std::optional<std::uint64_t> length;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::size_t stop = comma == std::string::npos ? text.size() : comma;
        std::size_t first = start;
        std::size_t last = stop;
        // Blanks around each number are dropped, since joined headers come as "5, 5" with a space
        // after the comma.
        while (first < last && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
        }
        while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) {
            --last;
        }
        std::uint64_t value = 0;
        const bool digits = first < last && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first),
                                                        text.begin() + static_cast<std::ptrdiff_t>(last),
                                                        [](char c) { return c >= '0' && c <= '9'; });
        const auto [end, error] = std::from_chars(text.data() + first, text.data() + last, value, 10);
        // An empty piece has no digits and fails here, as do signs, blanks inside a number, values
        // beyond 64 bits and a number that differs from the one before it.
        if (!digits || error != std::errc() || end != text.data() + last || (length && *length != value)) {
            return {status_codes::BadRequest, 0};
        }
        length = value;
        if (comma == std::string::npos) {
            return {status_codes::OK, *length};
        }
        start = comma + 1;
    }
}

// Gives a status and the tag's 32 characters. An absent header gives 200 with an empty tag, which
// callers read as "no condition".
std::pair<status_code, std::string> DepotryHTTPServer::read_if_none_match(const http_request& request)
{
    const web::http::http_headers& headers = request.headers();
    const auto found = headers.find("If-None-Match");
    if (found == headers.end()) {
        return {status_codes::OK, {}};
    }
    const std::string& value = found->second;
    if (value.size() >= kTagLength) {
        std::size_t start = 0;
        // Skips the weak mark and the opening quote, so weak and strong tags are treated alike. A
        // weak tag with its quotes has 36 characters; start becomes 3, 33 remain, and the first 32
        // are the tag. What follows is ignored, so of a list just the first tag counts.
        while (start < value.size() && (value[start] == 'W' || value[start] == '/' || value[start] == '"')) {
            ++start;
        }
        if (value.size() - start >= kTagLength) {
            return {status_codes::OK, value.substr(start, kTagLength)};
        }
        ZEL_LOG_INFO("Cannot extract hash value");
        return {status_codes::BadRequest, {}};
    }
    ZEL_LOG_INFO("Cannot extract hash value");
    // Too short to hold a tag. A star stands for "any version", which gives 412 here; the rest is
    // malformed.
    return {IsStrongOrBareStar(value) ? status_codes::PreconditionFailed : status_codes::BadRequest, {}};
}

// Compares the header's tag with a visual's id: 304 when they match, 200 when there is no tag or
// another one, and the status of read_if_none_match when the header does not read.
status_code DepotryHTTPServer::check_if_none_match(const http_request& request, const Id& visual_id)
{
    const auto [status, tag] = read_if_none_match(request);
    if (status != status_codes::OK || tag.empty()) {
        return status;
    }
    Id sent{};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        unsigned byte = 0;
        const char* begin = tag.data() + 2 * i;
        // The tag is compared as bytes, so both letter cases match. Both digits must be consumed:
        // "4G" would stop after the "4" and is refused by the check on end.
        const auto [end, error] = std::from_chars(begin, begin + 2, byte, 16);
        if (error != std::errc() || end != begin + 2) {
            throw std::invalid_argument("If-None-Match holds a character that is not a hexadecimal digit: " + tag);
        }
        sent[i] = static_cast<std::uint8_t>(byte);
    }
    return sent == visual_id ? status_codes::NotModified : status_codes::OK;
}

void DepotryHTTPServer::set_library_etag(http_response& response, const std::string& hash) const
{
    // A hash of another length could never come back through read_if_none_match, so it gets no tag
    // and the client loads the listing afresh each time.
    if (hash.size() == kTagLength) {
        response.headers().add("Etag", "\"" + hash + "\"");
    }
}

void DepotryHTTPServer::set_protocol_headers(http_response& response) const
{
    response.headers().add("X-ZuvProtocolVersion", std::to_string(kProtocolVersion));
    std::string bits;
    // Highest bit first, always 64 characters with leading zeros kept: a value of 5 would give 61
    // zeros and then "101".
    for (int bit = 63; bit >= 0; --bit) {
        bits.push_back((kFeatureBits >> bit) & 1U ? '1' : '0');
    }
    response.headers().add("X-ZuvFeatureList", bits);
}

void DepotryHTTPServer::log_task_exception(const pplx::task<void>& task)
{
    // Calling get is the point: a task whose exception nobody has looked at ends the process when
    // it is destroyed. task_canceled derives from std::exception and so has to be caught before
    // it.
    try {
        task.get();
    } catch (const pplx::task_canceled&) {
        // Cancelled on purpose.
    } catch (const std::exception& e) {
        ZEL_LOG_INFO("Exception caught: %s", e.what());
    } catch (...) {
        ZEL_LOG_INFO("Unknown exception caught.");
    }
}

// The one place where the outcome of a reply is looked at. report gets the finished task and must
// call get on it, or a failure stays unobserved.
void DepotryHTTPServer::observe_reply(const pplx::task<void>& reply, ReplyReport report)
{
    // A reply handed to the transport has ended already (request.reply's task
    // ends at once): it is looked at here. A continuation would be left on the
    // HTTP library's pool, where one still waiting when the process ends is
    // dropped unrun, and leaks.
    if (reply.is_done()) {
        report(reply);
        return;
    }
    // Reached by replies that still wait, for instance for a callback's answer. report runs once,
    // on whichever path is taken.
    reply.then(report);
}

// As with the two checks that follow, true means that the request has been answered, and the
// caller must return without another reply.
bool DepotryHTTPServer::reply_if_shutting_down(http_request& request)
{
    if (!shutting_down_.load()) {
        return false;
    }
    observe_reply(request.reply(status_codes::InternalError, "Shutting down", kTextType));
    return true;
}

// Has to run before reply_if_body_too_large and the handlers: the former looks at the number
// alone, and a malformed header reads as 0 there and would pass as a small body.
bool DepotryHTTPServer::reply_if_length_malformed(http_request& request)
{
    if (read_content_length(request).first == status_codes::OK) {
        return false;
    }
    // (A negative length reads as nearly 2^64 bytes to the HTTP library.)
    refuse_unread(request, status_codes::BadRequest);
    return true;
}

bool DepotryHTTPServer::reply_if_body_too_large(http_request& request)
{
    // The HTTP library holds a request body in memory until it is read: only
    // uploads, which stream to disk, may be large.
    if (HasUnannouncedLength(request)) {
        // Refused with 413 even if the body turns out to be small; the limit just settles how much
        // of it is read before the reply.
        refuse_beyond_limit(request);
        return true;
    }
    // A body of exactly the limit is still accepted.
    if (read_content_length(request).second <= kMaxMemoryBodyLength) {
        return false;
    }
    refuse_unread(request, status_codes::RequestEntityTooLarge);
    return true;
}

void DepotryHTTPServer::refuse_unread(http_request& request, status_code status)
{
    // A closed body stream tells the transport to leave the rest unread: the
    // reply goes out at once and the connection ends after it.
    request._get_impl()->outstream().close(std::make_exception_ptr(std::runtime_error("request body refused")));
    http_response response(status);
    // The unread bytes would stand where the next request is expected, so the connection cannot be
    // used again.
    response.headers().add("Connection", "close");
    observe_reply(request.reply(response));
}

void DepotryHTTPServer::refuse_beyond_limit(http_request& request)
{
    // A body of unannounced length is refused too, but read no further than
    // the limit: a client cannot make the server take any amount first.
    DropBodyUpTo(request.body().streambuf(), kMaxMemoryBodyLength).then([request](const pplx::task<bool>& dropped) {
        // Stays false when reading fails, so that case takes the same way as a body beyond the
        // limit: the stream is closed before the reply.
        bool ended = false;
        try {
            ended = dropped.get();
        } catch (const std::exception&) {
            // The client went away; the reply below fails and is logged.
        }
        // The captured request is const inside the lambda. A copy is a second handle on the same
        // request, so replying through it answers the original.
        http_request copy = request;
        // The whole body has been read, so the stream needs no closing and a plain reply is
        // enough.
        if (ended) {
            http_response response(status_codes::RequestEntityTooLarge);
            response.headers().add("Connection", "close");
            observe_reply(copy.reply(response));
        } else {
            refuse_unread(copy, status_codes::RequestEntityTooLarge);
        }
    });
}

void DepotryHTTPServer::reply_status(http_request& request, status_code status)
{
    observe_reply(request.reply(status));
}

// The checks run in this order because each one relies on the one before it, and each replies on
// its own when it refuses. A GET may carry a body too, so the memory limit applies here as well.
void DepotryHTTPServer::on_verb_get(http_request request)
{
    if (reply_if_shutting_down(request) || reply_if_length_malformed(request)) {
        return;
    }
    if (reply_if_body_too_large(request)) {
        return;
    }
    // Every download and thumbnail passes here: a line each only when asked for.
    ZEL_LOG_DEBUG("Request GET %s is processed", request.request_uri().to_string().c_str());
    const std::string path = request.request_uri().path();
    const std::vector<std::string> segments = Segments(path);
    std::string first;
    std::string second;
    // Matched by segments at any depth, before the fixed paths below. handle_sync_request builds
    // its address by appending to whatever path the other server's address has, and such a prefix
    // is accepted here.
    if (TwoAfter(segments, "thumbnails", first, second)) {
        handle_thumbnail_request(std::move(request), first, second);
        return;
    }
    if (TwoAfter(segments, "visuals", first, second)) {
        handle_visual_request(std::move(request), first, second);
        return;
    }
    // From here on the whole path must match, letter case included; a trailing "/" is enough for a
    // 404.
    if (path == "/depotry/Chart.min.js") {
        handle_file_request(std::move(request), "Chart.min.js", "text/javascript");
    } else if (path == "/depotry/profiling.html") {
        handle_file_request(std::move(request), "profiling.html", "text/html");
    } else if (path == "/depotry/debug_variables_types.json") {
        handle_debug_variables_request(std::move(request), true);
    } else if (path == "/depotry/debug_variables_values.json") {
        handle_debug_variables_request(std::move(request), false);
    } else if (path == "/depotry/log.txt") {
        handle_logfile_request(std::move(request));
    } else if (path == "/depotry/library.json") {
        handle_library_browse(std::move(request));
    } else if (path == "/depotry/notifier.html") {
        handle_notifier_registration(std::move(request));
    } else {
        reply_status(request, status_codes::NotFound);
    }
}

void DepotryHTTPServer::on_verb_post(http_request request)
{
    if (reply_if_shutting_down(request) || reply_if_length_malformed(request)) {
        return;
    }
    const std::string path = request.request_uri().path();
    // Uploads are let through because they go to disk and not into memory; handle_upload_request
    // checks their length against the free space instead. Other paths are held to the memory
    // limit, unknown ones included, before they get their 404.
    if (path != "/depotry/upload.html" && reply_if_body_too_large(request)) {
        return;
    }
    if (path == "/depotry/execute.html") {
        handle_execute_request(std::move(request));
    } else if (path == "/depotry/upload.html") {
        handle_upload_request(std::move(request));
    } else {
        reply_status(request, status_codes::NotFound);
    }
}

void DepotryHTTPServer::on_not_handled_method(http_request request)
{
    const std::string method = request.method();
    const std::string uri = request.request_uri().to_string();
    ZEL_LOG_INFO("Request %s %s is discarded", method.c_str(), uri.c_str());
    // The length checks come before the 501, so a large body sent with an unknown method is
    // refused unread too.
    if (reply_if_length_malformed(request) || reply_if_body_too_large(request)) {
        return;
    }
    observe_reply(request.reply(status_codes::NotImplemented), [](const pplx::task<void>& task) {
        try {
            task.get();
        } catch (const web::http::http_exception& e) {
            ZEL_LOG_INFO("Exception during NotImplemented reply: %s", e.what());
        } catch (...) {
            // get may be called again on the same task and rethrows the same exception, so
            // log_task_exception sees what was not an HTTP error.
            log_task_exception(task);
        }
    });
}

void DepotryHTTPServer::handle_library_browse(http_request request)
{
    // Each connection has a thread of its own, so the listing is answered on
    // it: no task is left behind on the pool once the answer is out.
    try {
        browse_library(request);
    } catch (const std::exception& e) {
        // browse_library answers its own errors with 500; what arrives here is mostly a failure of
        // that very reply, so there is nothing left to do but log it.
        ZEL_LOG_ERROR("Library listing failed: %s", e.what());
    }
}

void DepotryHTTPServer::browse_library(http_request& request)
{
    // Held until the reply is handed over, so listing and hash always match.
    std::shared_lock lock(library_lock_);
    try {
        // Without a listing the answer is 404 before version and tag are looked at, so a client
        // gets it whatever it sent.
        if (library_listing_.empty()) {
            reply_status(request, status_codes::NotFound);
            return;
        }
        const status_code status = check_library_preconditions(request, library_hash_);
        if (status == status_codes::OK || status == status_codes::NotModified) {
            // 304 takes the same path as 200, because it carries the tag and the protocol headers
            // as well; just the body is left out.
            http_response response(status);
            if (!library_hash_.empty()) {
                set_library_etag(response, library_hash_);
                set_protocol_headers(response);
            }
            if (status == status_codes::OK) {
                response.set_body(library_listing_, "application/json");
            }
            observe_reply(request.reply(response));
            return;
        }
        ZEL_LOG_INFO("Request for library json finished early with status code %u", static_cast<unsigned>(status));
        reply_status(request, status);
    } catch (const std::exception& e) {
        ZEL_LOG_INFO("Exception caught during library json request processing: %s", e.what());
        observe_reply(request.reply(status_codes::InternalError, std::string(e.what()), kTextType));
    }
}

// Decides between 200, 304 and a refusal. The version comes first: without one, or with "ver=0",
// the answer is 417 even if the tag matches. With "ver=1", the current tag gives 304, another or
// no tag gives 200.
status_code DepotryHTTPServer::check_library_preconditions(const http_request& request, const std::string& hash) const
{
    const auto [versionStatus, version] = extract_protocol_version(request);
    if (versionStatus != status_codes::OK) {
        return versionStatus;
    }
    if (version == 0) {
        return status_codes::ExpectationFailed;
    }
    const auto [tagStatus, tag] = read_if_none_match(request);
    if (tagStatus != status_codes::OK) {
        return tagStatus;
    }
    if (tag.empty()) {
        return status_codes::OK;
    }
    // Compared as text, so letter case counts here, unlike in check_if_none_match. The tag sent
    // out by set_library_etag is the hash itself and comes back unchanged.
    return tag == hash ? status_codes::NotModified : status_codes::OK;
}

void DepotryHTTPServer::handle_debug_variables_request(http_request request, bool types)
{
    std::string text;
    {
        // Copied under the lock and sent after it, so setting new texts does not wait for a reply.
        std::lock_guard lock(debug_mutex_);
        text = types ? debug_variable_types_ : debug_variable_values_;
    }
    if (text.empty()) {
        reply_status(request, status_codes::NotFound);
        return;
    }
    observe_reply(request.reply(status_codes::OK, text, "application/json"));
}

void DepotryHTTPServer::handle_thumbnail_request(http_request request, const std::string& folder,
                                                 const std::string& slot)
{
    if (!thumbnail_callback || folder.empty() || slot.empty()) {
        reply_status(request, status_codes::BadRequest);
        return;
    }
    // The slot comes as a file name: "7.png" is slot 7 and a plain "7" works too. Just the last
    // extension goes, so "7.a.png" becomes "7.a" and fails the conversion, as does ".png", which
    // leaves nothing.
    const std::size_t dot = slot.rfind('.');
    const auto [converted, error] = ConvertSlot(folder, dot == std::string::npos ? slot : slot.substr(0, dot));
    if (!converted) {
        ZEL_LOG_INFO("Bad thumbnail request %s", error.c_str());
        observe_reply(request.reply(status_codes::BadRequest, error, kTextType));
        return;
    }
    pplx::task_completion_event<ThumbnailData> event;
    // Attached before the callback gets the event. The continuation uses static functions and what
    // it has captured, so it needs no hold on the server.
    observe_reply(pplx::create_task(event).then([request](const pplx::task<ThumbnailData>& answer) {
        // Tells whether the reply with the file has been handed over. A request may be answered
        // once, so an exception after that point must be logged and not answered with a 500.
        auto handed = std::make_shared<bool>(false);
        auto failed = [request, handed](const std::exception& e) {
            ZEL_LOG_INFO("Exception caught during thumbnail request processing: %s", e.what());
            return *handed ? pplx::task_from_result() : request.reply(status_codes::InternalError, e.what(), kTextType);
        };
        try {
            const ThumbnailData data = answer.get();
            if (data.path.empty()) {
                ZEL_LOG_INFO("Could not find thumbnail during %s %s", request.method().c_str(),
                             request.request_uri().to_string().c_str());
                return request.reply(status_codes::NotFound);
            }
            // Done before the file is opened, so a client that has the current thumbnail costs no
            // file access. Statuses other than 200, such as 304, 400 or 412, are sent without a
            // body.
            const status_code status = check_if_none_match(request, data.visual_id);
            if (status != status_codes::OK) {
                return request.reply(status);
            }
            const auto [body, size] = DepotryFileBody::open(data.path);
            http_response response(status_codes::OK);
            // A thumbnail without an id gets no tag, as all such thumbnails would otherwise share
            // one and be taken for each other.
            if (data.visual_id != Id{}) {
                response.headers().add("Etag", "\"" + UpperHex(data.visual_id.data(), data.visual_id.size()) + "\"");
            }
            response.set_body(body, size, "image/png");
            *handed = true;
            return request.reply(response);
        } catch (const std::exception& e) {
            return failed(e);
        }
    }));
    thumbnail_callback(converted->first, converted->second, event);
}

void DepotryHTTPServer::handle_visual_request(http_request request, const std::string& folder, const std::string& slot)
{
    if (!visual_path_callback || folder.empty() || slot.empty()) {
        reply_status(request, status_codes::BadRequest);
        return;
    }
    // Unlike for a thumbnail, the slot is a plain number here, so "7.png" is refused.
    const auto [converted, error] = ConvertSlot(folder, slot);
    if (!converted) {
        ZEL_LOG_INFO("Exception caught during visual request processing: %s", error.c_str());
        observe_reply(request.reply(status_codes::BadRequest, error, kTextType));
        return;
    }
    // The continuation calls a member function, so it holds the server until the callback has
    // answered.
    std::shared_ptr<DepotryHTTPServer> self = shared_from_this();
    pplx::task_completion_event<VisualPathData> event;
    observe_reply(pplx::create_task(event).then([request, self](const pplx::task<VisualPathData>& answer) {
        auto handed = std::make_shared<bool>(false);
        auto failed = [request, handed](const std::exception& e) {
            ZEL_LOG_INFO("Exception caught during visual request processing: %s", e.what());
            return *handed ? pplx::task_from_result() : request.reply(status_codes::InternalError, e.what(), kTextType);
        };
        try {
            const VisualPathData data = answer.get();
            if (data.path.empty()) {
                return request.reply(status_codes::NotFound);
            }
            http_response response(status_codes::OK);
            // Comes before open and throws when the file is missing, so a path that no longer
            // exists ends in the 500 below. The returned size is not used here; the body's length
            // comes from open.
            self->add_visual_headers(response, data.path);
            const auto [body, size] = DepotryFileBody::open(data.path);
            response.set_body(body, size, "application/octet-stream");
            *handed = true;
            return request.reply(response);
        } catch (const std::exception& e) {
            return failed(e);
        }
    }));
    visual_path_callback(converted->first, converted->second, event);
}

std::uint64_t DepotryHTTPServer::add_visual_headers(http_response& response, const std::string& path)
{
    const std::uint64_t size = boost::filesystem::file_size(path);
    response.headers().add("Content-Type", "application/octet-stream");
    const Id id = GetServerId();
    const std::string hex = LowerHex(id.data(), id.size());
    // The 32 digits are cut into the usual UUID form of 8, 4, 4, 4 and 12.
    response.headers().add("X-Depotry-Server-Id", hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) +
                                                      "-" + hex.substr(16, 4) + "-" + hex.substr(20));
    const std::string name = boost::filesystem::path(path).filename().string();
    // The file name goes out as hexadecimal digits, because a header cannot carry every byte a
    // name may hold: "a.bin" becomes "612E62696E". A path that ends in no real name, such as one
    // ending in "/", gets no header.
    if (name != "." && name != ".." && name != "/") {
        response.headers().add("X-Depotry-Original-Filename",
                               UpperHex(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    }
    return size;
}

void DepotryHTTPServer::handle_file_request(http_request request, const std::string& name, const std::string& type)
{
    if (!html_file_callback) {
        reply_status(request, status_codes::BadRequest);
        return;
    }
    pplx::task_completion_event<FileData> event;
    // The reply is attached before the callback can answer.
    handle_file_request(std::move(request), pplx::create_task(event), type);
    html_file_callback(name, event);
}

void DepotryHTTPServer::handle_logfile_request(http_request request)
{
    if (!logfile_callback) {
        reply_status(request, status_codes::BadRequest);
        return;
    }
    pplx::task_completion_event<FileData> event;
    // As for the other files, the reply is attached before the callback is called; the reverse
    // order would run the callback with nobody waiting for its answer yet.
    handle_file_request(std::move(request), pplx::create_task(event), "text/plain");
    logfile_callback(event);
}

void DepotryHTTPServer::handle_file_request(http_request request, const pplx::task<FileData>& file,
                                            const std::string& type)
{
    // Shared end of both file routes. An empty path means "not found" and gives 404, while an
    // exception from the callback's side or from opening the file gives 500 with its text.
    observe_reply(file.then([request, type](const pplx::task<FileData>& answer) {
        const std::string method = request.method();
        const std::string uri = request.request_uri().to_string();
        auto failed = [request, method, uri](const std::exception& e) {
            ZEL_LOG_INFO("Exception %s during file request: %s %s", e.what(), method.c_str(), uri.c_str());
            return request.reply(status_codes::InternalError, e.what(), kTextType);
        };
        try {
            const FileData data = answer.get();
            if (data.path.empty()) {
                ZEL_LOG_INFO("Error NOTFOUND during file request: %s %s", method.c_str(), uri.c_str());
                return request.reply(status_codes::NotFound);
            }
            // A growing log file is cut at its size once opened.
            const auto [body, size] = DepotryFileBody::open(data.path);
            http_response response(status_codes::OK);
            response.set_body(body, size, type);
            return request.reply(response);
        } catch (const std::exception& e) {
            return failed(e);
        }
    }));
}

void DepotryHTTPServer::handle_notifier_registration(http_request request)
{
    // Here a missing version is a malformed request and gives 400, not the 417 of the library
    // listing.
    const auto [status, version] = extract_protocol_version(request);
    if (status != status_codes::OK || version == 0) {
        reply_status(request, status_codes::BadRequest);
        return;
    }
    std::shared_ptr<DepotryHTTPPushChannel> channel;
    {
        std::lock_guard lock(push_mutex_);
        if (!push_channel_) {
            // Check and store happen under one lock, so of two clients that register at the same
            // moment one wins; the other finds channel empty below and is refused.
            channel = std::make_shared<DepotryHTTPPushChannel>(request, shared_from_this());
            push_channel_ = channel;
        }
    }
    if (!channel) {
        ZEL_LOG_INFO("Notifier registration failed: Already has notifier");
        observe_reply(request.reply(status_codes::InternalError, "Already has notifier", kTextType));
        return;
    }
    channel->start();
    // Held from the snapshot to the last set_push_channel, so no sync can enter or leave the lists
    // between being reported and being given the listener.
    std::lock_guard lock(sync_mutex_);
    channel->send(collect_active_transfers());
    // The syncs get a weak pointer, so they do not keep the channel alive after its client has
    // gone.
    const std::weak_ptr<DepotryPushChannel> listener = channel;
    for (const std::shared_ptr<DepotryVisualSyncHandler>& sync : running_syncs_) {
        sync->set_push_channel(listener);
    }
    for (const std::shared_ptr<DepotryVisualSyncHandler>& sync : waiting_syncs_) {
        sync->set_push_channel(listener);
    }
}

void DepotryHTTPServer::handle_execute_request(http_request request)
{
    std::shared_ptr<DepotryHTTPServer> self = shared_from_this();
    // The true makes the library skip its own check of the content type, which execute_form does
    // instead. The continuation takes the text and not the task, so if reading the body fails it
    // is skipped and observe_reply gets the error.
    observe_reply(request.extract_utf8string(true).then([self, request](const std::string& body) {
        try {
            return self->execute_form(request, body);
        } catch (const std::exception& e) {
            // A field that does not read (a number, an escape, an address)
            // is refused like the route's other faults.
            ZEL_LOG_INFO("Exception caught: %s", e.what());
            return request.reply(status_codes::BadRequest);
        }
    }));
}

// Checks the form and acts on its req_type. Refusals come back as replies, while an unreadable
// field throws FieldError, which handle_execute_request turns into 400.
pplx::task<void> DepotryHTTPServer::execute_form(http_request request, const std::string& body)
{
    const auto refuse = [&request](status_code status) {
        ZEL_LOG_INFO("Error during processing an execute request");
        return request.reply(status);
    };
    const auto type = request.headers().find("Content-Type");
    if (body.empty() || type == request.headers().end() || !EqualsNoCase(type->second, kFormType)) {
        return refuse(status_codes::BadRequest);
    }
    // The values stay percent-encoded after this split. Numbers need no decoding; text fields go
    // through PercentDecode where they are read.
    const std::map<std::string, std::string> fields = web::uri::split_query(body);
    const auto req_type = fields.find("req_type");
    if (fields.empty() || req_type == fields.end()) {
        return refuse(status_codes::BadRequest);
    }
    switch (read_request_type(req_type->second)) {
    case 0: {
        const auto id = fields.find("syncid");
        if (id == fields.end()) {
            return refuse(status_codes::BadRequest);
        }
        // The answer is 200 even if the id is malformed or belongs to no sync, so canceling one
        // that has just ended is no error.
        cancel_sync(id->second);
        return request.reply(status_codes::OK);
    }
    case 1:
        // 200 means that the sync was taken on, not that it is done; its progress goes to the push
        // channel.
        return request.reply(handle_sync_request(fields));
    case 2: {
        std::int32_t folder = 0;
        std::int32_t slot = 0;
        const status_code status = extract_slot_parameters(fields, folder, slot);
        if (status != status_codes::OK) {
            return refuse(status);
        }
        if (!replace_visual_callback) {
            return refuse(status_codes::InternalError);
        }
        pplx::task_completion_event<MediaLibraryAsyncOp> event;
        ReplyWithResult(request, event, "Error during processing an execute request: %s");
        replace_visual_callback(std::wstring(), folder, slot, event);
        // The reply is sent by the continuation from ReplyWithResult once the event is set. This
        // finished task just tells the caller that nothing is left to do here; a reply at this
        // point would be a second one.
        return pplx::task_from_result();
    }
    case 3: {
        std::int32_t folder = 0;
        std::int32_t slot = 0;
        std::int32_t target = 0;
        // The checks on the fields come before the one on the callback, so a bad form gives 400
        // even where moving is not available.
        const status_code status = extract_move_parameters(fields, folder, slot, target);
        if (status != status_codes::OK) {
            return refuse(status);
        }
        if (!move_visual_callback) {
            return refuse(status_codes::InternalError);
        }
        pplx::task_completion_event<MediaLibraryAsyncOp> event;
        ReplyWithResult(request, event, "Error during processing an execute request %s");
        move_visual_callback(folder, slot, target, event);
        return pplx::task_from_result();
    }
    case 4:
        cancel_all_syncs();
        return request.reply(status_codes::OK);
    case 5: {
        std::int32_t folder = 0;
        std::string name;
        const status_code status = extract_rename_parameters(fields, folder, name);
        if (status != status_codes::OK) {
            // Replies directly and not through refuse, as extract_rename_parameters has already
            // logged its refusal.
            return request.reply(status);
        }
        if (!rename_folder_callback) {
            return request.reply(status_codes::InternalError);
        }
        std::wstring wide;
        try {
            // The decoded bytes may be no valid UTF-8. The error is rethrown as a FieldError that
            // names the field, so the log shows which one was bad.
            wide = DepotryMultipartParser::utf8_to_wide(name);
        } catch (const std::range_error& e) {
            throw FieldError(std::string("folderName: ") + e.what());
        }
        pplx::task_completion_event<MediaLibraryAsyncOp> event;
        ReplyWithResult(request, event, "Error during folder rename: %s");
        rename_folder_callback(folder, wide, event);
        return pplx::task_from_result();
    }
    default:
        // Unknown request types are accepted and ignored.
        return request.reply(status_codes::OK);
    }
}

std::uint32_t DepotryHTTPServer::read_request_type(const std::string& text)
{
    return ReadUnsigned32(text);
}

status_code DepotryHTTPServer::extract_slot_parameters(const std::map<std::string, std::string>& fields,
                                                       std::int32_t& folder, std::int32_t& slot) const
{
    const auto refuse = [] {
        ZEL_LOG_INFO("Error during slot parameters extraction");
        return status_codes::BadRequest;
    };
    const std::optional<std::int32_t> found_folder = FindNumber(fields, "folderIdx");
    if (!found_folder || !IsFolderAccepted(*found_folder)) {
        return refuse();
    }
    const std::optional<std::int32_t> found_slot = FindNumber(fields, "visualIdx");
    if (!found_slot || !IsSlotAccepted(*found_slot)) {
        return refuse();
    }
    // Written after both checks, so on a refusal the caller's values are unchanged. An unreadable
    // number does not get this far; FindNumber throws.
    folder = *found_folder;
    slot = *found_slot;
    return status_codes::OK;
}

status_code DepotryHTTPServer::extract_move_parameters(const std::map<std::string, std::string>& fields,
                                                       std::int32_t& folder, std::int32_t& slot,
                                                       std::int32_t& target) const
{
    const status_code status = extract_slot_parameters(fields, folder, slot);
    if (status != status_codes::OK) {
        return status;
    }
    const std::optional<std::int32_t> found_target = FindNumber(fields, "visualToIdx");
    // The target lies in the same folder and must differ from the slot: moving 4 to 4 is refused
    // with 400. folder and slot have been written by then, target has not.
    if (found_target && IsSlotAccepted(*found_target) && *found_target != slot) {
        target = *found_target;
        return status_codes::OK;
    }
    ZEL_LOG_INFO("Error during slot parameters extraction");
    return status_codes::BadRequest;
}

status_code DepotryHTTPServer::extract_rename_parameters(const std::map<std::string, std::string>& fields,
                                                         std::int32_t& folder, std::string& name) const
{
    const auto refuse = [] {
        ZEL_LOG_INFO("Error during rename parameters extraction");
        return status_codes::BadRequest;
    };
    const std::optional<std::int32_t> found_folder = FindNumber(fields, "folderIdx");
    if (!found_folder || !IsFolderAccepted(*found_folder)) {
        return refuse();
    }
    folder = *found_folder;
    const auto name_field = fields.find("folderName");
    // Emptiness is tested on the encoded text, before decoding. folder has been set already even
    // if the name is refused.
    if (name_field == fields.end() || name_field->second.empty()) {
        return refuse();
    }
    name = PercentDecode(name_field->second, "folderName");
    return status_codes::OK;
}

// Checks the form, builds the visual's address on the other server and starts or queues a sync.
// Bad fields give 400, either by the returned status or by a FieldError.
status_code DepotryHTTPServer::handle_sync_request(const std::map<std::string, std::string>& fields)
{
    const auto refuse = [] {
        ZEL_LOG_INFO("Error during processing an sync request");
        return status_codes::BadRequest;
    };
    const auto server_field = fields.find("serverURL");
    if (server_field == fields.end()) {
        return refuse();
    }
    const std::optional<std::int32_t> folder = FindNumber(fields, "folderIdx");
    if (!folder || !IsFolderAccepted(*folder)) {
        return refuse();
    }
    const std::optional<std::int32_t> slot = FindNumber(fields, "visualIdx");
    if (!slot || !IsSlotAccepted(*slot)) {
        return refuse();
    }
    // Decoded after the numbers have been checked. An address that does not parse throws, while
    // one that parses but is not permitted is refused by the check further down.
    const std::string address = PercentDecode(server_field->second, "serverURL");
    if (!web::uri::validate(address)) {
        throw FieldError("serverURL is not an address");
    }
    const web::uri source(address);
    // Only what the client sends: a plain address, no credentials to pass on.
    if (source.scheme() != "http" || !source.user_info().empty() || source.host().empty()) {
        return refuse();
    }
    web::uri_builder builder(source);
    // The numbers' texts go into the address as they came.
    builder.append_path("depotry/visuals").append_path(fields.at("folderIdx")).append_path(fields.at("visualIdx"));
    std::shared_ptr<DepotryPushChannel> channel;
    {
        std::lock_guard lock(push_mutex_);
        // May be empty when nobody listens; a listener that registers later is given to the queued
        // and running syncs by handle_notifier_registration.
        channel = push_channel_;
    }
    auto sync = std::make_shared<DepotryVisualSyncHandler>(shared_from_this(), channel, builder.to_uri(), *folder, *slot);
    bool running = false;
    {
        std::lock_guard lock(sync_mutex_);
        // The place is taken under the lock, before the sync runs, so requests arriving together
        // cannot exceed the limit.
        if (running_syncs_.size() >= kMaxRunningSyncs) {
            waiting_syncs_.push_back(sync);
        } else {
            running_syncs_.push_back(sync);
            running = true;
        }
    }
    if (running) {
        // Called with sync_mutex_ free, because a sync that ends reports to sync_finished, which
        // takes that mutex.
        sync->execute();
    }
    return status_codes::OK;
}

void DepotryHTTPServer::cancel_sync(const std::string& id_text)
{
    const std::optional<Id> id = DepotryVisualSyncHandler::read_id(id_text);
    if (!id) {
        return;
    }
    std::shared_ptr<DepotryVisualSyncHandler> found;
    {
        std::lock_guard lock(sync_mutex_);
        const auto matches = [&id](const auto& sync) { return sync->GetId() == *id; };
        const auto running = std::find_if(running_syncs_.begin(), running_syncs_.end(), matches);
        if (running != running_syncs_.end()) {
            found = *running;
        } else {
            const auto waiting = std::find_if(waiting_syncs_.begin(), waiting_syncs_.end(), matches);
            if (waiting != waiting_syncs_.end()) {
                found = *waiting;
            }
        }
    }
    if (found) {
        // Canceled outside the lock, since the end of a sync leads to sync_finished, which needs
        // it. found keeps the handler alive even if it leaves the lists in between.
        found->cancel();
    }
}

void DepotryHTTPServer::cancel_all_syncs()
{
    std::vector<std::shared_ptr<DepotryVisualSyncHandler>> running;
    std::deque<std::shared_ptr<DepotryVisualSyncHandler>> waiting;
    {
        std::lock_guard lock(sync_mutex_);
        // Both lists are emptied before the first cancel. A canceled sync then finds itself in
        // neither list when it calls sync_finished, so no waiting sync is started in its place.
        running.swap(running_syncs_);
        waiting.swap(waiting_syncs_);
    }
    for (const auto& sync : running) {
        sync->cancel();
    }
    for (const auto& sync : waiting) {
        sync->cancel();
    }
}

void DepotryHTTPServer::sync_made()
{
    std::lock_guard lock(live_syncs_mutex_);
    // Counts the syncs alive, in the lists or not. Each call must be paired with one of sync_gone,
    // or Stop waits for its full timeout.
    ++live_syncs_;
}

void DepotryHTTPServer::sync_gone()
{
    {
        std::lock_guard lock(live_syncs_mutex_);
        // Changed under the mutex that Stop waits with, so the change cannot slip in between its
        // check and its wait. The wake-up follows once the mutex is free.
        --live_syncs_;
    }
    live_syncs_changed_.notify_all();
}

void DepotryHTTPServer::sync_finished(const std::shared_ptr<DepotryVisualSyncHandler>& sync)
{
    std::shared_ptr<DepotryVisualSyncHandler> next;
    {
        std::lock_guard lock(sync_mutex_);
        const auto running = std::find(running_syncs_.begin(), running_syncs_.end(), sync);
        // Not running means that it was canceled while waiting, or that cancel_all_syncs or Stop
        // took it off the lists. It held no running place, so no other sync may start for it.
        if (running == running_syncs_.end()) {
            const auto waiting = std::find(waiting_syncs_.begin(), waiting_syncs_.end(), sync);
            if (waiting != waiting_syncs_.end()) {
                waiting_syncs_.erase(waiting);
            }
            return;
        }
        running_syncs_.erase(running);
        if (!waiting_syncs_.empty()) {
            // Oldest first. One leaves and at most one enters under the same lock, so the number
            // of running syncs stays within its limit.
            next = waiting_syncs_.front();
            waiting_syncs_.pop_front();
            running_syncs_.push_back(next);
        }
    }
    if (next) {
        next->execute();
    }
}

void DepotryHTTPServer::handle_upload_request(http_request request)
{
    const auto type = request.headers().find("Content-Type");
    std::string lowered = type == request.headers().end() ? std::string() : type->second;
    // Media types are compared without regard to case. The characters go through unsigned char
    // because tolower is undefined for negative values.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto [lengthStatus, length] = read_content_length(request);
    const auto announced = request.headers().find("Content-Length");
    // The length must be announced, since the space check below needs it; an upload in chunks
    // without a Content-Length is refused. The type is searched for and not compared, because a
    // boundary follows it.
    if (type == request.headers().end() || lowered.find("multipart/form-data") == std::string::npos ||
        announced == request.headers().end() || announced->second.empty() || lengthStatus != status_codes::OK) {
        ZEL_LOG_INFO("Error during processing upload request");
        // With no body on its way a plain reply is enough and the connection can stay open.
        // Otherwise the stream has to be closed first.
        if (lengthStatus == status_codes::OK && length == 0 && !HasUnannouncedLength(request)) {
            reply_status(request, status_codes::BadRequest);
        } else {
            // No body of a refused upload is held in memory first.
            refuse_unread(request, status_codes::BadRequest);
        }
        return;
    }
    std::string temp_dir;
    try {
        temp_dir = boost::filesystem::temp_directory_path().string();
    } catch (const std::exception& e) {
        ZEL_LOG_INFO("Exception during upload request handling: %s", e.what());
        reply_status(request, status_codes::InternalError);
        return;
    }
    // The body file and the visual file each hold about the whole body.
    const std::uint64_t needed = length > UINT64_MAX / 2 ? UINT64_MAX : 2 * length;
    if (!reserve_temp_space(temp_dir, needed)) {
        ZEL_LOG_INFO("Upload of %llu bytes does not fit the temporary folder", static_cast<unsigned long long>(length));
        refuse_unread(request, status_codes::RequestEntityTooLarge);
        return;
    }
    auto upload = std::make_shared<DepotryVisualUploadHandler>(request, shared_from_this(), temp_dir, needed);
    {
        std::lock_guard lock(upload_mutex_);
        // Listed before it runs, so that upload_finished finds it even if it ends at once. The
        // list keeps the handler alive until then.
        upload_handlers_.push_back(upload);
    }
    upload->execute();
}

pplx::task<MediaLibraryAsyncOp> DepotryHTTPServer::request_replace_visual(const std::wstring& path, int folder,
                                                                           int slot)
{
    if (!replace_visual_callback) {
        // Without a callback the caller gets a finished task with a default result, so it needs no
        // check of its own.
        return pplx::task_from_result(MediaLibraryAsyncOp{});
    }
    pplx::task_completion_event<MediaLibraryAsyncOp> event;
    replace_visual_callback(path, folder, slot, event);
    // The task completes when the callback's side sets the event, even if that happened before
    // this line.
    return pplx::create_task(event);
}

bool DepotryHTTPServer::reserve_temp_space(const std::string& dir, std::uint64_t bytes)
{
    struct statvfs info {};
    if (::statvfs(dir.c_str(), &info) != 0) {
        return false;
    }
    // Blocks open to ordinary users times the fragment size; the widening comes first so that the
    // product is computed in 64 bits.
    const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    std::lock_guard lock(reserve_mutex_);
    // The first test keeps the unsigned subtraction from wrapping. With 1000 bytes free and 400
    // reserved, a request for 600 passes and one for 700 is refused.
    if (available < reserved_temp_space_ || available - reserved_temp_space_ < bytes) {
        return false;
    }
    // Check and reservation share one lock, so two uploads cannot both claim the same free bytes.
    // Each success must be matched by release_temp_space with the same amount.
    reserved_temp_space_ += bytes;
    return true;
}

void DepotryHTTPServer::release_temp_space(std::uint64_t bytes)
{
    std::lock_guard lock(reserve_mutex_);
    // Capped at what is reserved, as going below zero would wrap to a huge reservation and every
    // later upload would be refused.
    reserved_temp_space_ -= std::min(bytes, reserved_temp_space_);
}

void DepotryHTTPServer::upload_finished(const DepotryVisualUploadHandler* upload)
{
    std::lock_guard lock(upload_mutex_);
    const auto found = std::find_if(upload_handlers_.begin(), upload_handlers_.end(),
                                    [upload](const auto& held) { return held.get() == upload; });
    if (found != upload_handlers_.end()) {
        // If the list was the last owner, the handler is destroyed right here with upload_mutex_
        // held, so its destructor must not take that mutex. An upload that is not listed changes
        // nothing.
        upload_handlers_.erase(found);
    }
}

} // namespace Depotry
