/*
 * Sends HTTP requests through one libcurl handle and gathers each answer in an HttpReply. Request
 * sets every option afresh, then hands libcurl the address of its local reply; WriteBody and
 * WriteHeader fill that reply while curl_easy_perform blocks. The handle is the state shared
 * between calls, so one client serves one request at a time.
 */
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace ZelTest {

struct HttpReply {
    long status = 0; // 0 when no reply came
    std::string error;
    // Names in lower case; a repeated header keeps its last value.
    std::map<std::string, std::string> headers;
    std::string body;

    // Lookup is exact, so ask for "content-type", not "Content-Type".
    bool Has(const std::string& name) const { return headers.count(name) != 0; }
    // Gives an empty string for a missing header; Has tells that from an empty value.
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found != headers.end() ? found->second : std::string();
    }
};

// A libcurl client that keeps its connection between requests. Loopback
// only: tests never talk to another address.
class HttpClient {
public:
    HttpClient() : curl_(curl_easy_init()) {}
    ~HttpClient() { curl_easy_cleanup(curl_); }
    // The destructor frees the handle, so a copy would free it twice.
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply Request(const std::string& method, const std::string& url,
                      const std::vector<std::string>& headers = {}, const std::string& body = {})
    {
        HttpReply reply;
        // Clears the options of the previous request, or a HEAD would leave its no-body setting to
        // the next GET. Open connections survive the reset.
        curl_easy_reset(curl_);
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
        // Keeps proxy settings in the environment from diverting the request.
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http");
        if (method == "HEAD") {
            curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            curl_easy_setopt(curl_, CURLOPT_POST, 1L);
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
            // The explicit size lets a body with NUL bytes go out whole. libcurl doesn't copy
            // POSTFIELDS, so body has to outlive the perform call.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        } else if (method != "GET") {
            // Changes only the verb; body is sent for POST alone.
            curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        curl_slist* list = nullptr;
        for (const std::string& header : headers) {
            list = curl_slist_append(list, header.c_str());
        }
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpClient::WriteBody);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &HttpClient::WriteHeader);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply);
        const CURLcode code = curl_easy_perform(curl_);
        // An HTTP error such as 404 also counts as CURLE_OK: it sets status and leaves error
        // empty.
        if (code == CURLE_OK) {
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
        } else {
            reply.error = curl_easy_strerror(code);
        }
        curl_slist_free_all(list);
        return reply;
    }

    HttpReply Get(const std::string& url, const std::vector<std::string>& headers = {})
    {
        return Request("GET", url, headers);
    }

private:
    static size_t WriteBody(char* data, size_t size, size_t count, void* user)
    {
        static_cast<HttpReply*>(user)->body.append(data, size * count);
        // Any other count would make libcurl abort the transfer.
        return size * count;
    }
    static size_t WriteHeader(char* data, size_t size, size_t count, void* user)
    {
        std::string line(data, size * count);
        const size_t colon = line.find(':');
        // Called once per header line; the status line and the closing blank line normally have no
        // colon and are skipped.
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            const size_t first = value.find_first_not_of(" \t");
            const size_t last = value.find_last_not_of(" \t\r\n");
            // For "Content-Type: text/plain\r\n" the value is " text/plain\r\n", first is 1 and
            // last is 10, which leaves "text/plain".
            value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
            static_cast<HttpReply*>(user)->headers[name] = value;
        }
        return size * count;
    }

    CURL* curl_;
};

} // namespace ZelTest
