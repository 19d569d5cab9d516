/*
 * Serves a local file to a Netscape plug-in by calling its stream functions directly.
 * FileInsideFolder turns the requested url into a resolved path, with an empty string as refusal,
 * and FileStream then drives newstream, write, urlnotify and destroystream in that order.
 * Everything happens synchronously, so the plug-in is re-entered before FileStream returns.
 */
#include "Services/VisualSources/MoviePlayers/FileStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace MozillaHost {

std::string FileInsideFolder(const std::string& folder, const char* url)
{
    if (url == nullptr || *url == '\0' || *url == '/' || std::strchr(url, '\\') != nullptr ||
        folder.size() + std::strlen(url) > kMaxFileStreamPath) {
        return {};
    }
    const std::string relative = url;
    const size_t colon = relative.find(':');
    if (colon != std::string::npos && colon < relative.find('/')) {
        return {};
    }
    // Whole components are compared, so a name such as "a..b" stays allowed.
    for (const auto& part : std::filesystem::path(relative)) {
        if (part == "..") {
            return {};
        }
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) {
        return {};
    }
    const std::filesystem::path file = std::filesystem::canonical(root / relative, error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    // Links may point anywhere: the resolved file must still be under the folder.
    const std::string rootText = root.string() + "/";
    // The slash added to the root keeps sibling folders out: "/m/ab/x" does not begin with
    // "/m/a/".
    const std::string fileText = file.string();
    if (fileText.compare(0, rootText.size(), rootText) != 0) {
        return {};
    }
    return fileText;
}

NPError FileStream(NPP instance, const NPPluginFuncs& plugin, const std::string& folder, const char* url,
                   bool notify, void* notifyData)
{
    const std::string file = FileInsideFolder(folder, url);
    if (file.empty() || plugin.newstream == nullptr || plugin.write == nullptr || plugin.destroystream == nullptr) {
        return NPERR_GENERIC_ERROR;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!input) {
        return NPERR_GENERIC_ERROR;
    }
    // stream.url points into this copy, so it must outlive the destroystream call.
    const std::string requested = url;
    NPStream stream{};
    stream.url = requested.c_str();
    stream.notifyData = notifyData;
    uint16_t type = NP_NORMAL;
    char mime[] = "text/html";
    const NPError answer = plugin.newstream(instance, mime, &stream, false, &type);
    if (answer != NPERR_NO_ERROR) {
        return answer;
    }
    NPReason reason = NPRES_DONE;
    int32_t offset = 0;
    char chunk[kFileStreamChunk];
    while (true) {
        // A partial accept continues where the accepted bytes end.
        if (std::fseek(input.get(), offset, SEEK_SET) != 0) {
            reason = NPRES_NETWORK_ERR;
            break;
        }
        const size_t read = std::fread(chunk, 1, sizeof chunk, input.get());
        // An empty file ends here at once: the plug-in sees newstream, no write, then NPRES_DONE.
        if (read == 0) {
            reason = std::ferror(input.get()) != 0 ? NPRES_NETWORK_ERR : NPRES_DONE;
            break;
        }
        const int32_t accepted = plugin.write(instance, &stream, offset, static_cast<int32_t>(read), chunk);
        // A plug-in that takes nothing more gets the end as a failure, not as done.
        if (accepted < 1) {
            reason = NPRES_NETWORK_ERR;
            break;
        }
        // If 600 of 1024 bytes are accepted, the next read starts 600 further on. The minimum
        // stops a plug-in that reports more than it was offered from skipping unread bytes.
        offset += std::min(accepted, static_cast<int32_t>(read));
    }
    input.reset();
    if (notify && plugin.urlnotify != nullptr) {
        plugin.urlnotify(instance, requested.c_str(), reason, notifyData);
    }
    plugin.destroystream(instance, &stream, reason);
    return NPERR_NO_ERROR;
}

} // namespace MozillaHost
