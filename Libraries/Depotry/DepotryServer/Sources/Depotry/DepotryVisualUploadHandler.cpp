#include "Depotry/DepotryVisualUploadHandler.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <fstream>
#include <locale>
#include <random>

#include <boost/filesystem/path.hpp>

#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryMessages.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Depotry/DepotryText.h"

namespace Depotry {

namespace {

using web::http::status_codes;
using parser_exception = DepotryMultipartParser::parser_exception;

constexpr std::size_t kWriteSize = 1 << 20;
// How much of the body is consumed between handing the freed blocks back.
constexpr std::uint64_t kTrimInterval = 32 << 20;

bool IsSpace(char c)
{
    return std::isspace(c, std::locale::classic());
}

std::string Trim(const std::string& text)
{
    std::size_t start = 0;
    std::size_t stop = text.size();
    while (start < stop && IsSpace(text[start])) {
        ++start;
    }
    while (stop > start && IsSpace(text[stop - 1])) {
        --stop;
    }
    return text.substr(start, stop - start);
}

// Pieces between separators; a run of separators counts as one.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start) {
            pieces.push_back(text.substr(start, stop - start));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return pieces;
}

bool ContainsNoCase(const std::string& text, const std::string& word)
{
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (EqualsNoCase(std::string_view(text).substr(i, word.size()), word)) {
            return true;
        }
    }
    return false;
}

std::string StripQuotes(std::string value)
{
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        value.erase(0, 1);
    }
    if (!value.empty() && (value.back() == '"' || value.back() == '\'')) {
        value.pop_back();
    }
    return value;
}

std::string ReadLine(std::istream& body)
{
    std::string line;
    std::getline(body, line, '\r');
    return line;
}

void ExpectLf(std::istream& body)
{
    if (body.get() != '\n') {
        throw parser_exception("expected LF - something else found");
    }
}

void ExpectLfCrLf(std::istream& body)
{
    const int lf = body.get();
    const int cr = body.get();
    const int lf2 = body.get();
    if (lf != '\n' || cr != '\r' || lf2 != '\n') {
        throw parser_exception("expected LFCRLF - something else found");
    }
}

template <typename Number>
Number ToNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    bool negative = false;
    if constexpr (std::is_unsigned_v<Number>) {
        if (first != last && *first == '-' && text[0] != '+') {
            negative = true;
            ++first;
        }
    }
    Number value{};
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || end != last || (first != text.data() && *first == '-')) {
        throw std::invalid_argument("form value is not a decimal number: " + text);
    }
    return negative ? static_cast<Number>(0 - value) : value;
}

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "write to temporary file");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void RemoveFile(const std::string& path)
{
    if (!path.empty() && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
        ZEL_LOG_INFO("Exception caught in task: can't delete %s", path.c_str());
    }
}

// Stopping the server cancels what is linked to its token.
pplx::cancellation_token_source LinkedTo(pplx::cancellation_token token)
{
    return pplx::cancellation_token_source::create_linked_source(token);
}

} // namespace

std::string DepotryMultipartParser::last_component(const std::string& name)
{
    // The library's paths read a backslash as a separator as well: a name
    // holding one would be read as another file, outside its folder.
    const std::size_t separator = name.find_last_of("/\\");
    std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
    // Control characters are no part of a file name a person gave; they only
    // confuse the listing and the log.
    const bool control = std::any_of(last.begin(), last.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (last.empty() || last == "." || last == ".." || control || last.size() > kMaxNameLength) {
        return {};
    }
    return last;
}

std::wstring DepotryMultipartParser::utf8_to_wide(const std::string& text)
{
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            throw std::range_error("file name is not valid UTF-8");
        }
        if (i + length > text.size()) {
            throw std::range_error("file name is not valid UTF-8");
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw std::range_error("file name is not valid UTF-8");
            }
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            throw std::range_error("file name is not valid UTF-8");
        }
        wide.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return wide;
}

void DepotryMultipartParser::parse(const std::string& content_type, std::istream& body)
{
    const std::vector<std::string> pieces = Split(content_type, ';');
    if (pieces.size() < 2) {
        throw parser_exception("invalid content-type header");
    }
    const std::size_t equals = pieces[1].find('=');
    if (equals == std::string::npos || equals + 1 == pieces[1].size()) {
        throw parser_exception("can't extract content boundary");
    }
    boundary_ = StripQuotes(pieces[1].substr(equals + 1));
    if (boundary_.size() < 2) {
        throw parser_exception("can't extract content boundary");
    }
    for (;;) {
        if (body.peek() == std::char_traits<char>::eof()) {
            throw parser_exception("stream is already at eof");
        }
        const std::string line = ReadLine(body);
        if (line == "--") {
            return;
        }
        if (line.empty()) {
            throw parser_exception("bad request or parser error - empty content line");
        }
        if (line.size() <= 2) {
            throw parser_exception("bad request or parser error - 1 char long content line");
        }
        if (line != "--" + boundary_) {
            throw parser_exception("can't match content boundary");
        }
        ExpectLf(body);
        parse_body_part(body);
    }
}

void DepotryMultipartParser::parse_body_part(std::istream& body)
{
    const std::string line = ReadLine(body);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        throw parser_exception("malformed header");
    }
    if (!EqualsNoCase(Trim(line.substr(0, colon)), "Content-Disposition")) {
        throw parser_exception("can't find Content-Disposition header");
    }
    const std::vector<std::string> pieces = Split(Trim(line.substr(colon + 1)), ';');
    if (pieces.size() != 2 && pieces.size() != 3) {
        throw parser_exception("unexpected header value format");
    }
    if (!EqualsNoCase(pieces[0], "form-data")) {
        throw parser_exception("body part does not contain form-data");
    }
    if (pieces.size() == 2) {
        parse_simple_input_part(body, pieces);
    } else {
        parse_file_input_part(body, pieces);
    }
}

void DepotryMultipartParser::parse_simple_input_part(std::istream& body, const std::vector<std::string>& pieces)
{
    const std::vector<std::string> items = Split(Trim(pieces[1]), '=');
    // A name without "=" is refused rather than read past.
    if (items.size() != 2 || !ContainsNoCase(items[0], "name")) {
        throw parser_exception("can't find the name of the form input variable");
    }
    enum class Field { Visual, Folder, Version } field;
    if (ContainsNoCase(items[1], "visualIdx")) {
        field = Field::Visual;
    } else if (ContainsNoCase(items[1], "folderIdx")) {
        field = Field::Folder;
    } else if (ContainsNoCase(items[1], "ver")) {
        field = Field::Version;
    } else {
        throw parser_exception("unexpected form input variable");
    }
    ExpectLfCrLf(body);
    const std::string value = Trim(ReadLine(body));
    if (field == Field::Visual) {
        visual_index_ = ToNumber<std::int32_t>(value);
    } else if (field == Field::Folder) {
        folder_index_ = ToNumber<std::int32_t>(value);
    } else {
        ToNumber<std::uint64_t>(value);
    }
    ExpectLf(body);
}

void DepotryMultipartParser::parse_file_input_part(std::istream& body, const std::vector<std::string>& pieces)
{
    const std::vector<std::string> items = Split(Trim(pieces[1]), '=');
    if (items.size() < 2 || items.size() > 3 || !ContainsNoCase(items[0], "name")) {
        throw parser_exception("can't find the name of the form input variable");
    }
    if (!ContainsNoCase(items[1], "visualFile")) {
        throw parser_exception("can't find the visualFile form input variable");
    }
    const std::string attribute = Trim(pieces[2]);
    if (attribute.empty()) {
        throw parser_exception("filename invalid");
    }
    const std::vector<std::string> names = Split(attribute, '=');
    if (names.size() != 2 || !ContainsNoCase(names[0], "filename")) {
        throw parser_exception("can't find the filename attribute of the file input variable");
    }
    std::string name = names[1];
    if (name.size() >= 3) {
        name = StripQuotes(name);
    }
    name = last_component(name);
    if (name.empty()) {
        throw parser_exception("filename invalid");
    }
    std::string path = temp_dir_ + "/" + name;
    int fd = DepotryVisualUploadHandler::create_exclusive(path);
    if (fd < 0 && errno == EEXIST) {
        // Another file or upload holds the name: the visual takes an infix.
        const boost::filesystem::path file(name);
        do {
            path = temp_dir_ + "/" + file.stem().string() + "." + DepotryVisualUploadHandler::random_name() +
                   file.extension().string();
            fd = DepotryVisualUploadHandler::create_exclusive(path);
        } while (fd < 0 && errno == EEXIST);
    }
    if (fd < 0) {
        throw parser_exception("can't open output stream");
    }
    visual_file_path_ = path;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ExpectLf(body);
    ReadLine(body);
    ExpectLfCrLf(body);
    copy_content(body, fd);
}

void DepotryMultipartParser::copy_content(std::istream& body, int fd)
{
    // Searches large blocks for the delimiter, keeping the tail that may hold
    // its start for the next block; what follows it goes back to the stream.
    const std::string delimiter = "\r\n--" + boundary_;
    const std::boyer_moore_horspool_searcher searcher(delimiter.begin(), delimiter.end());
    std::vector<char> block(kWriteSize + delimiter.size());
    std::streambuf* in = body.rdbuf();
    std::size_t held = 0;
    for (;;) {
        const std::streamsize got = in->sgetn(block.data() + held, static_cast<std::streamsize>(kWriteSize));
        const std::size_t size = held + static_cast<std::size_t>(got);
        const auto end = block.begin() + static_cast<std::ptrdiff_t>(size);
        const auto found = std::search(block.begin(), end, searcher);
        if (found != end) {
            const auto at = static_cast<std::size_t>(found - block.begin());
            WriteAll(fd, block.data(), at);
            const auto after = static_cast<std::streamoff>(size - at - delimiter.size());
            if (after > 0 && in->pubseekoff(-after, std::ios_base::cur, std::ios_base::in) == std::streampos(-1)) {
                body.setstate(std::ios_base::badbit);
            }
            return;
        }
        if (got == 0) {
            // The body ended inside the file.
            body.setstate(std::ios_base::failbit);
            return;
        }
        const std::size_t kept = std::min(size, delimiter.size() - 1);
        WriteAll(fd, block.data(), size - kept);
        std::memmove(block.data(), block.data() + size - kept, kept);
        held = kept;
    }
}

std::string DepotryVisualUploadHandler::random_name()
{
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = "%%%%-%%%%-%%%%-%%%%";
    for (char& c : name) {
        if (c == '%') {
            c = kDigits[engine() & 15];
        }
    }
    return name;
}

int DepotryVisualUploadHandler::create_exclusive(const std::string& path, unsigned mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

DepotryVisualUploadHandler::DepotryVisualUploadHandler(web::http::http_request request,
                                                       std::shared_ptr<DepotryHTTPServer> server, std::string temp_dir,
                                                       std::uint64_t reserved)
    : request_(std::move(request))
    , server_(std::move(server))
    , temp_dir_(temp_dir)
    , reserved_(reserved)
    , parser_(std::move(temp_dir))
    , cancellation_source_(LinkedTo(server_->cancellation_token()))
{
}

DepotryVisualUploadHandler::~DepotryVisualUploadHandler()
{
    if (body_fd_ >= 0) {
        ::close(body_fd_);
    }
    RemoveFile(body_file_path_);
    RemoveFile(parser_.visual_file_path());
    server_->release_temp_space(reserved_);
}

pplx::task<std::uint64_t> DepotryVisualUploadHandler::save_body()
{
    // The HTTP library buffers what the network delivers: large writes keep
    // the file ahead of it.
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(kWriteSize);
    auto total = std::make_shared<std::uint64_t>(0);
    auto self = shared_from_this();
    auto body = request_.body().streambuf();
    auto next = std::make_shared<std::function<pplx::task<std::uint64_t>()>>();
    *next = [self, body, buffer, total, weak = std::weak_ptr(next)]() mutable {
        return body.getn(buffer->data(), buffer->size()).then([self, buffer, total, weak](std::size_t read) {
            if (read == 0) {
                return pplx::task_from_result(*total);
            }
            WriteAll(self->body_fd_, reinterpret_cast<const char*>(buffer->data()), read);
            const std::uint64_t before = *total;
            *total += read;
            // The library allocates the body's blocks on its pool threads and
            // we free them here; each thread's heap would keep what it got
            // back, so a large upload's peak grows with the number of heaps.
            if (before / kTrimInterval != *total / kTrimInterval) {
                ::malloc_trim(0);
            }
            // What is on disk no longer needs setting aside.
            const std::uint64_t landed = std::min<std::uint64_t>(read, self->reserved_);
            self->server_->release_temp_space(landed);
            self->reserved_ -= landed;
            const auto again = weak.lock();
            return again ? (*again)() : pplx::task_from_result(*total);
        });
    };
    return (*next)().then([next](std::uint64_t read) { return read; });
}

pplx::task<std::int32_t> DepotryVisualUploadHandler::parse_and_import()
{
    {
        std::ifstream body;
        body.imbue(std::locale::classic());
        body.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        body.open(body_file_path_, std::ios_base::binary);
        const auto type = request_.headers().find("Content-Type");
        parser_.parse(type == request_.headers().end() ? std::string() : type->second, body);
    }
    if (parser_.folder_index() == -1 || parser_.visual_index() == -1 || parser_.visual_file_path().empty()) {
        throw parser_exception("Invalid state after parsing has finished");
    }
    // The library holds only the accepted folders and slots.
    if (!server_->IsFolderAccepted(parser_.folder_index()) || !server_->IsSlotAccepted(parser_.visual_index())) {
        out_of_range_ = true;
        throw std::out_of_range("folder or slot out of range");
    }
    return server_
        ->request_replace_visual(Zel::WideFileName(parser_.visual_file_path()),
                                 parser_.folder_index(), parser_.visual_index())
        .then([](const MediaLibraryAsyncOp& op) { return op.result; });
}

void DepotryVisualUploadHandler::execute()
{
    auto self = shared_from_this();
    const pplx::cancellation_token token = cancellation_source_.get_token();
    pplx::create_task(
        [self] {
            for (;;) {
                self->body_file_path_ = self->temp_dir_ + "/" + random_name();
                self->body_fd_ = create_exclusive(self->body_file_path_, 0600);
                if (self->body_fd_ >= 0) {
                    return;
                }
                const int error = errno;
                self->body_file_path_.clear();
                if (error != EEXIST) {
                    throw std::system_error(error, std::generic_category(), "create temporary file");
                }
            }
        },
        token)
        .then([self] { return self->save_body(); })
        .then([self](std::uint64_t read) {
            ::close(self->body_fd_);
            self->body_fd_ = -1;
            if (self->server_->is_shutting_down()) {
                throw std::runtime_error("Shutting down");
            }
            if (read == 0) {
                self->answered_ = true;
                DepotryHTTPServer::observe_reply(self->request_.reply(status_codes::BadRequest));
                throw std::runtime_error("empty request body");
            }
        })
        .then([self](const pplx::task<void>& previous) {
            previous.get();
            return self->parse_and_import();
        })
        .then([self](const pplx::task<std::int32_t>& previous) {
            OperationResult reply;
            std::string text;
            try {
                self->result_ = previous.get();
            } catch (const pplx::task_canceled&) {
                // Stopped: the stored result stands.
            } catch (const std::exception& e) {
                text = e.what();
            } catch (...) {
                DepotryHTTPServer::log_task_exception(pplx::task_from_exception<void>(std::current_exception()));
                self->result_ = MediaLibraryAsyncOp::kFailure;
            }
            if (!text.empty()) {
                reply.result = MediaLibraryAsyncOp::kFailureWithText;
                reply.error = text;
            } else {
                reply.result = self->result_;
            }
            if (self->answered_ || self->server_->is_shutting_down()) {
                throw std::runtime_error(text.empty() ? std::string("Shutting down") : text);
            }
            self->answered_ = true;
            if (self->out_of_range_) {
                return self->request_.reply(status_codes::BadRequest);
            }
            return self->request_.reply(status_codes::OK, build_result_message(reply));
        })
        .then([self](const pplx::task<void>& previous) {
            try {
                previous.get();
            } catch (const std::exception& e) {
                ZEL_LOG_INFO("Exception during upload request handling: %s", e.what());
                self->cancellation_source_.cancel();
            } catch (...) {
                DepotryHTTPServer::log_task_exception(pplx::task_from_exception<void>(std::current_exception()));
                self->cancellation_source_.cancel();
            }
            self->server_->upload_finished(self.get());
        });
}

} // namespace Depotry
