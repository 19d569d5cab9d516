#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <cpprest/http_msg.h>
#include <pplx/pplxtasks.h>

namespace Depotry {

class DepotryHTTPServer;

// Reads the upload form from a saved body. The visual's bytes go to a file
// that it creates exclusively in temp_dir under the client's file name (or,
// when that name is taken, under the name with a random infix).
class DepotryMultipartParser {
public:
    struct parser_exception : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit DepotryMultipartParser(std::string temp_dir) : temp_dir_(std::move(temp_dir)) {}

    // Throws parser_exception, a stream failure or a conversion failure.
    void parse(const std::string& content_type, std::istream& body);

    std::int32_t folder_index() const noexcept { return folder_index_; }
    std::int32_t visual_index() const noexcept { return visual_index_; }
    // Empty until the file part was opened; the caller deletes it.
    const std::string& visual_file_path() const noexcept { return visual_file_path_; }

    // The longest name kept: the library copies a visual in under its slot
    // name ("NNN_" and the name) with ".importing_" before it, and a file name
    // has at most 255 bytes.
    static constexpr std::size_t kMaxNameLength = 240;

    // The last component of a name from the network, after the last slash or
    // backslash; empty when the library could not keep it as a slot file
    // (empty, "." or "..", a control character, too long).
    static std::string last_component(const std::string& name);
    // Throws std::range_error when text is not valid UTF-8.
    static std::wstring utf8_to_wide(const std::string& text);

private:
    void parse_body_part(std::istream& body);
    void parse_simple_input_part(std::istream& body, const std::vector<std::string>& pieces);
    void parse_file_input_part(std::istream& body, const std::vector<std::string>& pieces);
    void copy_content(std::istream& body, int fd);

    std::string temp_dir_;
    std::string boundary_;
    std::string visual_file_path_;
    std::int32_t folder_index_ = -1;
    std::int32_t visual_index_ = -1;
};

// One upload of a visual into a slot: saves the body, parses it, hands the
// visual to the library's import and answers with the import's result. Held
// by the server's list of running uploads and by its pending steps; deletes
// its temporary files when the last holder lets go.
class DepotryVisualUploadHandler : public std::enable_shared_from_this<DepotryVisualUploadHandler> {
public:
    using parser_exception = DepotryMultipartParser::parser_exception;

    // reserved: the temporary space the server set aside for this upload.
    DepotryVisualUploadHandler(web::http::http_request request, std::shared_ptr<DepotryHTTPServer> server,
                               std::string temp_dir, std::uint64_t reserved);
    ~DepotryVisualUploadHandler();

    DepotryVisualUploadHandler(const DepotryVisualUploadHandler&) = delete;
    DepotryVisualUploadHandler& operator=(const DepotryVisualUploadHandler&) = delete;

    // Chains the steps and returns; the request is answered by the chain.
    void execute();

    // A random name of four groups of four lowercase hexadecimal digits.
    static std::string random_name();
    // Creates path exclusively, never through a link; -1 when it exists. A
    // visual is readable as the library's other files; the request's own
    // body only by the program.
    static int create_exclusive(const std::string& path, unsigned mode = 0666);

private:
    pplx::task<std::uint64_t> save_body();
    pplx::task<std::int32_t> parse_and_import();

    web::http::http_request request_;
    std::shared_ptr<DepotryHTTPServer> server_;
    std::string temp_dir_;
    std::string body_file_path_;
    int body_fd_ = -1;
    std::uint64_t reserved_;
    DepotryMultipartParser parser_;
    pplx::cancellation_token_source cancellation_source_;
    std::int32_t result_ = 2;
    bool answered_ = false;
    bool out_of_range_ = false;
};

} // namespace Depotry
