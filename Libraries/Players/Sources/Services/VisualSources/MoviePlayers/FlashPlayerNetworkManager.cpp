#include "Services/VisualSources/MoviePlayers/FlashPlayerNetworkManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Log/ZelLog.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashThreader.h"

namespace {

// How long a poll waits for the transfer's sockets, and so how soon a
// paused transfer tries the plug-in again.
constexpr int kPollMilliseconds = 20;

void InitializeCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_NOTHING); });
}

} // namespace

// One request: its transfer, the stream the plug-in sees, and the thread
// that runs the transfer.
class FlashPlayerNetworkManager::CurlStream {
public:
    CurlStream(LinuxFlashThreadMessenger* messenger, NPP instance, const NPPluginFuncs& plugin, const char* url,
               void* notifyData, const Limits& limits)
        : messenger_(messenger)
        , instance_(instance)
        , plugin_(plugin)
        , url_(url)
        , limits_(limits)
    {
        stream_.ndata = this;
        stream_.url = url_.c_str();
        stream_.notifyData = notifyData;
    }

    ~CurlStream()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        if (multi_ != nullptr && easy_ != nullptr) {
            curl_multi_remove_handle(multi_, easy_);
        }
        if (easy_ != nullptr) {
            curl_easy_cleanup(easy_);
        }
        if (multi_ != nullptr) {
            curl_multi_cleanup(multi_);
        }
    }

    CurlStream(const CurlStream&) = delete;
    CurlStream& operator=(const CurlStream&) = delete;

    // On the plug-in thread: the plug-in's stream, then the transfer and its thread.
    bool Open()
    {
        char mime[] = "text/html";
        if (plugin_.newstream(instance_, mime, &stream_, false, &type_) != NPERR_NO_ERROR) {
            return false;
        }
        opened_ = true;
        InitializeCurl();
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (easy_ == nullptr || multi_ == nullptr) {
            Finish(NPRES_NETWORK_ERR);
            return true;
        }
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlStream::Write);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 8L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMilliseconds);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMilliseconds);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            Finish(NPRES_NETWORK_ERR);
            return true;
        }
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
        return true;
    }

    bool IsFinished() const noexcept { return finished_.load(); }
    bool IsRunning() const noexcept { return thread_.joinable() && !ended_.load(); }

    // On the plug-in thread, after the thread was asked to end and joined.
    void Stop()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        if (opened_ && !finished_.load()) {
            Finish(NPRES_USER_BREAK);
        }
    }

    void Join()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    void Run(const std::stop_token& stop)
    {
        stop_ = &stop;
        CURLcode result = CURLE_OK;
        bool done = false;
        while (!stop.stop_requested() && !done) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || running == 0 || stop.stop_requested()) {
                done = true;
                break;
            }
            curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
            if (paused_) {
                paused_ = false;
                // Delivers the held data again through the write function.
                curl_easy_pause(easy_, CURLPAUSE_CONT);
            }
        }
        if (done && !stop.stop_requested()) {
            const auto reason = static_cast<NPReason>(result);
            messenger_->RunPosted([&] { Finish(reason); }, stop);
        }
        ended_ = true;
    }

    // On the plug-in thread.
    void Finish(NPReason reason)
    {
        if (finished_.exchange(true)) {
            return;
        }
        if (reason == NPRES_DONE && plugin_.asfile != nullptr) {
            plugin_.asfile(instance_, &stream_, nullptr);
        }
        if (plugin_.urlnotify != nullptr) {
            plugin_.urlnotify(instance_, url_.c_str(), reason, stream_.notifyData);
        }
        plugin_.destroystream(instance_, &stream_, reason);
    }

    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        return static_cast<CurlStream*>(user)->Deliver(data, size * count);
    }

    // On the stream thread: as much as the plug-in takes now, on its thread.
    size_t Deliver(const char* data, size_t total)
    {
        size_t from = 0;
        if (held_ > 0 || heldTotal_ > 0) {
            // The data of a pause comes again: what was delivered is skipped.
            from = std::min(held_, total);
            if (total > heldTotal_) {
                received_ += static_cast<int64_t>(total - heldTotal_);
            }
        } else {
            received_ += static_cast<int64_t>(total);
        }
        held_ = 0;
        heldTotal_ = 0;
        if (received_ > limits_.maxBytes) {
            return 0;
        }
        if (type_ == NP_ASFILEONLY) {
            return total;
        }
        bool failed = false;
        const bool ran = messenger_->RunPosted(
            [&] {
                while (from < total) {
                    if (plugin_.writeready(instance_, &stream_) < 1) {
                        break;
                    }
                    const int32_t written = plugin_.write(instance_, &stream_, offset_,
                                                          static_cast<int32_t>(total - from),
                                                          const_cast<char*>(data + from));
                    if (written < 0) {
                        failed = true;
                        break;
                    }
                    if (written == 0) {
                        break;
                    }
                    from += std::min(static_cast<size_t>(written), total - from);
                    offset_ += written;
                }
            },
            *stop_);
        if (!ran || failed) {
            return 0;
        }
        if (from < total) {
            // Not ready: held until the next poll tries again.
            held_ = from;
            heldTotal_ = total;
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        return total;
    }

    LinuxFlashThreadMessenger* messenger_;
    NPP instance_;
    NPPluginFuncs plugin_;
    std::string url_;
    Limits limits_;
    NPStream stream_{};
    uint16_t type_ = NP_NORMAL;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    // Stream thread only.
    const std::stop_token* stop_ = nullptr;
    int64_t received_ = 0;
    int32_t offset_ = 0;
    size_t held_ = 0;
    size_t heldTotal_ = 0;
    bool paused_ = false;
    bool opened_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<bool> ended_{false};
    std::jthread thread_;
};

FlashPlayerNetworkManager::FlashPlayerNetworkManager(LinuxFlashThreadMessenger* messenger)
    : messenger_(messenger)
{
}

FlashPlayerNetworkManager::~FlashPlayerNetworkManager()
{
    ReleaseAll();
}

bool FlashPlayerNetworkManager::Start(NPP instance, const NPPluginFuncs& plugin, const char* url, void* notifyData)
{
    if (url == nullptr || messenger_ == nullptr || plugin.newstream == nullptr || plugin.writeready == nullptr ||
        plugin.write == nullptr || plugin.destroystream == nullptr) {
        return false;
    }
    Reap();
    auto stream = std::make_unique<CurlStream>(messenger_, instance, plugin, url, notifyData, limits_);
    if (!stream->Open()) {
        return false;
    }
    std::lock_guard lock(lock_);
    streams_.push_back(std::move(stream));
    return true;
}

void FlashPlayerNetworkManager::Reap()
{
    std::vector<std::unique_ptr<CurlStream>> finished;
    {
        std::lock_guard lock(lock_);
        auto done = std::stable_partition(streams_.begin(), streams_.end(),
                                          [](const auto& stream) { return !stream->IsFinished(); });
        std::move(done, streams_.end(), std::back_inserter(finished));
        streams_.erase(done, streams_.end());
    }
    for (auto& stream : finished) {
        stream->Join();
    }
}

void FlashPlayerNetworkManager::ReleaseAll()
{
    // Streams started while the others end are ended by the next pass.
    while (true) {
        std::vector<std::unique_ptr<CurlStream>> streams;
        {
            std::lock_guard lock(lock_);
            streams.swap(streams_);
        }
        if (streams.empty()) {
            return;
        }
        for (auto& stream : streams) {
            stream->Stop();
        }
    }
}

size_t FlashPlayerNetworkManager::GetRunningCount() const
{
    std::lock_guard lock(lock_);
    return static_cast<size_t>(
        std::count_if(streams_.begin(), streams_.end(), [](const auto& stream) { return stream->IsRunning(); }));
}
