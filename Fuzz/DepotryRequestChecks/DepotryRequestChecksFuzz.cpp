// A media-hub client's request line and a header value (the input's first
// line and the rest), as "If-None-Match" and as "Content-Length": checked by
// the rules every route shares, the protocol version of the query, the tag
// and the body length.
#include <cstddef>
#include <cstdint>
#include <string>

#include <cpprest/http_msg.h>
#include <cpprest/uri.h>

#include "Depotry/DepotryHTTPServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = text.find('\n');
    const std::string target = text.substr(0, lineEnd);
    const std::string tag = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
    web::http::http_request request(web::http::methods::GET);
    try {
        request.set_request_uri(web::uri(target));
        if (!tag.empty()) {
            request.headers().add("If-None-Match", tag);
            request.headers().add("Content-Length", tag);
        }
    } catch (const web::uri_exception&) {
        return 0; // the HTTP library refuses the request before any route sees it
    }
    Depotry::DepotryHTTPServer::extract_protocol_version(request);
    Depotry::DepotryHTTPServer::read_if_none_match(request);
    Depotry::DepotryHTTPServer::read_content_length(request);
    return 0;
}
