// A whole media-hub request as the HTTP library hands it over: the first
// line is "<method> <target>", then header lines up to an empty one, then the
// body. Routed by the server's own dispatch and answered before the next
// input.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <cpprest/http_msg.h>
#include <cpprest/uri.h>
#include <pplx/pplxtasks.h>

#include "Depotry/DepotryHTTPServer.h"

namespace {

// Runs the tasks on threads of its own and tells when none is queued or
// running: every continuation of an input (the reply's observers among them)
// has then run before the next input, and before the program ends.
class CountingScheduler final : public pplx::scheduler_interface {
public:
    explicit CountingScheduler(int threads)
    {
        for (int i = 0; i < threads; ++i) {
            workers_.emplace_back([this] { Work(); });
        }
    }
    ~CountingScheduler()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }
    CountingScheduler(const CountingScheduler&) = delete;
    CountingScheduler& operator=(const CountingScheduler&) = delete;

    void schedule(pplx::TaskProc_t proc, void* parameter) override
    {
        {
            const std::lock_guard lock(mutex_);
            queue_.emplace_back(proc, parameter);
            ++pending_;
        }
        wake_.notify_one();
    }

    void WaitUntilIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            const auto [proc, parameter] = queue_.front();
            queue_.pop_front();
            lock.unlock();
            proc(parameter);
            lock.lock();
            // A task that queued others counted them before it ends here.
            if (--pending_ == 0) {
                idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::pair<pplx::TaskProc_t, void*>> queue_;
    std::size_t pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

std::shared_ptr<CountingScheduler> InstalledScheduler()
{
    auto scheduler = std::make_shared<CountingScheduler>(4);
    pplx::set_ambient_scheduler(scheduler);
    return scheduler;
}

// The server with its dispatch in reach and every library callback set.
class RoutedServer final : public Depotry::DepotryHTTPServer {
public:
    RoutedServer()
        : DepotryHTTPServer("http://127.0.0.1:4567/depotry", FolderRanges{0, 239, 240, 241, 250, 253, 255, 255}, 0, 255)
    {
        thumbnail_callback = [](int, int, pplx::task_completion_event<Depotry::ThumbnailData> done) {
            done.set(Depotry::ThumbnailData{});
        };
        visual_path_callback = [](int, int, pplx::task_completion_event<Depotry::VisualPathData> done) {
            done.set(Depotry::VisualPathData{});
        };
        logfile_callback = [](pplx::task_completion_event<Depotry::FileData> done) { done.set(Depotry::FileData{}); };
        html_file_callback = [](const std::string&, pplx::task_completion_event<Depotry::FileData> done) {
            done.set(Depotry::FileData{});
        };
        UpdateLibrary("0123456789abcdef0123456789abcdef", "{\"folders\":[]}");
        const std::string variables = "{\"threading\":true}";
        SetDebugVariableTypes(variables.data(), variables.size());
        SetDebugVariableValues(variables.data(), variables.size());
    }

    void Route(web::http::http_request request)
    {
        const web::http::method method = request.method();
        if (method == web::http::methods::GET) {
            on_verb_get(std::move(request));
        } else if (method == web::http::methods::POST) {
            on_verb_post(std::move(request));
        } else {
            on_not_handled_method(std::move(request));
        }
    }
};

std::string NextLine(const std::string& text, std::size_t& at)
{
    const std::size_t end = text.find('\n', at);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    std::string line = text.substr(at, stop - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<CountingScheduler> scheduler = InstalledScheduler();
    static const std::shared_ptr<RoutedServer> server = std::make_shared<RoutedServer>();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    const std::string first = NextLine(text, at);
    const std::size_t space = first.find(' ');
    if (space == std::string::npos || space == 0) {
        return 0;
    }
    web::http::http_request request(first.substr(0, space));
    try {
        request.set_request_uri(web::uri(first.substr(space + 1)));
        std::vector<std::pair<std::string, std::string>> headers;
        for (std::string line = NextLine(text, at); !line.empty(); line = NextLine(text, at)) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) {
                return 0; // the HTTP library refuses such a header
            }
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
        }
        // A request from the listener always has a body stream, and the
        // headers its client sent.
        request.set_body(at < text.size() ? text.substr(at) : std::string());
        request.headers().clear();
        for (const auto& [name, value] : headers) {
            request.headers().add(name, value);
        }
    } catch (const web::uri_exception&) {
        return 0; // the HTTP library refuses the request before any route sees it
    }
    server->Route(request);
    request.get_response().wait();
    scheduler->WaitUntilIdle();
    return 0;
}
