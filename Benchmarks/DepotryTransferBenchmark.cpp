// The media hub's transfers on loopback, each beside a baseline in the same
// run:
// - downloads of a 64 MiB and a 1 GiB slot file by 1 and 8 libcurl clients at
//   once, from the hub, from the HTTP library sending the same bytes from
//   memory, and from nginx serving the same file (goal: with 8 clients the
//   hub reaches 0.8 of the library's memory rate; the ratio to nginx is told);
// - a 1 GiB upload beside writing the same bytes into the temporary folder,
//   with the server's peak resident-memory growth (goal: under a sixteenth of
//   the file) and the temporary folder's peak use;
// - ten syncs from one server to another beside curl fetching the same files
//   into files (goal: 0.8 of curl's rate).
// Release build: build/release/bin/ZelBenchmarks --benchmark_filter=Depotry.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/http_listener.h>
#include <cpprest/rawptrstream.h>
#include <curl/curl.h>

#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryPushChannel.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr Depotry::DepotryHTTPServer::FolderRanges kRanges = {0, 240, 242, 242, 249, 253, 255, 255};

// The slot files, written once: slot 1 holds 64 MiB, slot 2 1 GiB.
class SlotFiles {
public:
    SlotFiles()
    {
        Write(Path(1), 64 * kMiB);
        Write(Path(2), 1024 * kMiB);
    }
    fs::path Path(int slot) const { return dir_.path() / (slot == 1 ? "clip64.mov" : "clip1024.mov"); }
    static std::uint64_t Size(int slot) { return slot == 1 ? 64 * kMiB : 1024 * kMiB; }
    const fs::path& Folder() const { return dir_.path(); }

private:
    static void Write(const fs::path& path, std::uint64_t size)
    {
        std::vector<char> block(kMiB);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 131 % 251);
        }
        std::ofstream out(path, std::ios::binary);
        for (std::uint64_t written = 0; written < size; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ZelTest::TempDir dir_;
};

SlotFiles& Files()
{
    static SlotFiles files;
    return files;
}

// A hub whose folder 1 holds the slot files.
struct Hub {
    Hub()
        : port(ZelTest::FreeLoopbackPort())
        , url("http://127.0.0.1:" + std::to_string(port))
        , server(std::make_shared<Depotry::DepotryHTTPServer>(url + "/depotry", kRanges, 1, 255))
    {
        server->visual_path_callback = [](int folder, int slot,
                                          pplx::task_completion_event<Depotry::VisualPathData> event) {
            Depotry::VisualPathData data;
            if (folder == 1 && slot >= 1 && slot <= 2) {
                data.path = Files().Path(slot).string();
            } else if (folder == 1 && slot >= 10 && slot < 20) {
                data.path = Files().Path(1).string();
            }
            event.set(data);
        };
        started = server->Start("00112233445566778899aabbccddeeff", "{}");
    }
    ~Hub() { server->Stop(); }
    std::uint16_t port;
    std::string url;
    std::shared_ptr<Depotry::DepotryHTTPServer> server;
    bool started = false;
};

// The HTTP library itself, answering every GET with the mapped file's bytes
// straight from memory.
class MemoryServer {
public:
    explicit MemoryServer(int slot)
        : size_(SlotFiles::Size(slot))
        , listener_(web::uri("http://127.0.0.1:" + std::to_string(ZelTest::FreeLoopbackPort()) + "/mem"))
    {
        const int fd = ::open(Files().Path(slot).c_str(), O_RDONLY | O_CLOEXEC);
        data_ = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
        ::close(fd);
        listener_.support(web::http::methods::GET, [this](web::http::http_request request) {
            web::http::http_response response(web::http::status_codes::OK);
            response.set_body(concurrency::streams::rawptr_stream<std::uint8_t>::open_istream(
                                  static_cast<const std::uint8_t*>(data_), size_),
                              size_, "application/octet-stream");
            request.reply(response).then([](const pplx::task<void>& sent) {
                try {
                    sent.get();
                } catch (...) {
                }
            });
        });
        listener_.open().wait();
    }
    ~MemoryServer()
    {
        listener_.close().wait();
        ::munmap(data_, size_);
    }
    std::string Url() const { return listener_.uri().to_string(); }

private:
    std::uint64_t size_;
    void* data_ = nullptr;
    web::http::experimental::listener::http_listener listener_;
};

// nginx on 127.0.0.1 with a configuration of its own, serving the slot files.
class Nginx {
public:
    Nginx()
        : port_(ZelTest::FreeLoopbackPort())
    {
        const fs::path conf = dir_.path() / "nginx.conf";
        std::ofstream(conf) << "daemon off;\nmaster_process off;\nuser root;\npid " << (dir_.path() / "nginx.pid").string()
                            << ";\nerror_log " << (dir_.path() / "error.log").string()
                            << ";\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n"
                               "  server {\n    listen 127.0.0.1:"
                            << port_ << ";\n    root " << Files().Folder().string() << ";\n  }\n}\n";
        process_.emplace(std::vector<std::string>{"nginx", "-p", dir_.path().string(), "-c", conf.string()},
                         ZelTest::ChildProcess::Environment{}, (dir_.path() / "output.txt").string());
        ZelTest::HttpClient client;
        ready_ = ZelTest::WaitUntil([&] { return client.Get(Url(1), {"Range: bytes=0-0"}).status == 206; },
                                    std::chrono::seconds(10), std::chrono::milliseconds(20));
    }
    ~Nginx()
    {
        if (process_) {
            process_->Signal(SIGQUIT);
            process_->WaitForExitCode(std::chrono::seconds(10));
        }
    }
    bool Ready() const { return ready_; }
    std::string Url(int slot) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + Files().Path(slot).filename().string();
    }

private:
    ZelTest::TempDir dir_;
    std::uint16_t port_;
    std::optional<ZelTest::ChildProcess> process_;
    bool ready_ = false;
};

struct Received {
    std::uint64_t bytes = 0;
    std::FILE* file = nullptr; // kept as curl -o keeps it, when set
};

size_t CountBytes(char* data, size_t size, size_t count, void* target)
{
    auto* received = static_cast<Received*>(target);
    received->bytes += size * count;
    if (received->file != nullptr && std::fwrite(data, size, count, received->file) != count) {
        return 0;
    }
    return size * count;
}

// Every client fetches url once, all at once, into a file of folder when one
// is given; the seconds it took, or a negative number when a body came short.
double FetchAll(const std::string& url, int clients, std::uint64_t size, const fs::path& folder = {})
{
    std::vector<std::thread> threads;
    std::atomic<bool> whole{true};
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            CURL* curl = curl_easy_init();
            Received received;
            fs::path file;
            if (!folder.empty()) {
                file = folder / ("fetched-" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())));
                received.file = std::fopen(file.c_str(), "wb");
            }
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CountBytes);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
            if (curl_easy_perform(curl) != CURLE_OK || received.bytes != size) {
                whole = false;
            }
            curl_easy_cleanup(curl);
            if (received.file != nullptr) {
                std::fclose(received.file);
                fs::remove(file);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return whole ? seconds : -1.0;
}

enum class Source { Hub, Memory, Nginx };

// Arguments: slot (1: 64 MiB, 2: 1 GiB), clients, source.
void BM_DepotryDownload(benchmark::State& state)
{
    const int slot = static_cast<int>(state.range(0));
    const int clients = static_cast<int>(state.range(1));
    const auto source = static_cast<Source>(state.range(2));
    const std::uint64_t size = SlotFiles::Size(slot);
    std::optional<Hub> hub;
    std::optional<MemoryServer> memory;
    std::optional<Nginx> nginx;
    std::string url;
    if (source == Source::Hub) {
        hub.emplace();
        url = hub->url + "/depotry/visuals/1/" + std::to_string(slot);
    } else if (source == Source::Memory) {
        memory.emplace(slot);
        url = memory->Url();
    } else {
        nginx.emplace();
        if (!nginx->Ready()) {
            state.SkipWithError("nginx did not start");
            return;
        }
        url = nginx->Url(slot);
    }
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = FetchAll(url, clients, size);
        if (seconds < 0) {
            state.SkipWithError("a download came short");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["MB_per_s"] =
        static_cast<double>(size) * clients * static_cast<double>(state.iterations()) / 1e6 / total;
}

void DownloadArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"slot", "clients", "source"});
    for (const int slot : {1, 2}) {
        for (const int clients : {1, 8}) {
            for (const int source : {0, 1, 2}) {
                benchmark->Args({slot, clients, source});
            }
        }
    }
}

std::uint64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// What the folder's files hold on disk; the file system is shared with
// others, so its free space would count their writes too.
std::uint64_t UsedBytes(const fs::path& folder)
{
    std::uint64_t used = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            used += static_cast<std::uint64_t>(info.st_blocks) * 512;
        }
    }
    return used;
}

// Samples resident memory and the temporary folder's use while it lives.
class PeakSampler {
public:
    explicit PeakSampler(fs::path folder)
        : folder_(std::move(folder))
        , resident_base_(ResidentBytes())
        , used_base_(UsedBytes(folder_))
        , thread_([this] {
            while (!stop_) {
                resident_peak_ = std::max(resident_peak_.load(), ResidentBytes());
                used_peak_ = std::max(used_peak_.load(), UsedBytes(folder_));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~PeakSampler() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    double ResidentGrowth() const
    {
        return static_cast<double>(resident_peak_ > resident_base_ ? resident_peak_ - resident_base_ : 0);
    }
    double UsedGrowth() const { return static_cast<double>(used_peak_ > used_base_ ? used_peak_ - used_base_ : 0); }

private:
    fs::path folder_;
    std::uint64_t resident_base_;
    std::uint64_t used_base_;
    std::atomic<std::uint64_t> resident_peak_{0};
    std::atomic<std::uint64_t> used_peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Argument 0: the upload through the hub; 1: the same bytes written into the
// temporary folder.
void BM_DepotryUpload(benchmark::State& state)
{
    const bool hub_upload = state.range(0) == 0;
    // The slot files outlive this run's temporary folder.
    Files();
    const ZelTest::TempDir temp;
    const ZelTest::ScopedEnvironment tmpdir("TMPDIR", temp.path().c_str());
    const fs::path file = Files().Path(2);
    const std::uint64_t size = SlotFiles::Size(2);
    std::optional<Hub> hub;
    std::atomic<std::uint64_t> imported{0};
    if (hub_upload) {
        hub.emplace();
        hub->server->replace_visual_callback = [&imported](const std::wstring& path, int, int,
                                                           pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
            std::string narrow(path.begin(), path.end());
            imported = fs::file_size(narrow);
            event.set(Depotry::MediaLibraryAsyncOp{Depotry::MediaLibraryAsyncOp::kSuccess});
        };
    }
    double resident = 0;
    double used = 0;
    for (auto _ : state) {
        PeakSampler sampler(temp.path());
        const Clock::time_point start = Clock::now();
        if (hub_upload) {
            CURL* curl = curl_easy_init();
            curl_mime* form = curl_mime_init(curl);
            for (const auto& [name, value] : {std::pair{"ver", "281474976710656"}, std::pair{"folderIdx", "1"},
                                              std::pair{"visualIdx", "2"}}) {
                curl_mimepart* part = curl_mime_addpart(form);
                curl_mime_name(part, name);
                curl_mime_data(part, value, CURL_ZERO_TERMINATED);
            }
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, "visualFile");
            curl_mime_filedata(part, file.c_str());
            const std::string url = hub->url + "/depotry/upload.html";
            std::string reply;
            curl_slist* headers = curl_slist_append(nullptr, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t s, size_t n, void* out) {
                static_cast<std::string*>(out)->append(data, s * n);
                return s * n;
            });
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
            const CURLcode code = curl_easy_perform(curl);
            curl_slist_free_all(headers);
            curl_mime_free(form);
            curl_easy_cleanup(curl);
            if (code != CURLE_OK || reply != "{\"RESULT\":0,\"msg_type\":7}" || imported != size) {
                state.SkipWithError(("the upload failed: " + reply).c_str());
                return;
            }
        } else {
            const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const int out = ::open((temp.path() / "copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            std::vector<char> block(kMiB);
            std::uint64_t written = 0;
            for (ssize_t read = 0; (read = ::read(in, block.data(), block.size())) > 0;) {
                if (::write(out, block.data(), static_cast<size_t>(read)) != read) {
                    break;
                }
                written += static_cast<std::uint64_t>(read);
            }
            ::close(in);
            ::close(out);
            fs::remove(temp.path() / "copy");
            if (written != size) {
                state.SkipWithError("the copy came short");
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        sampler.Stop();
        resident = std::max(resident, sampler.ResidentGrowth());
        used = std::max(used, sampler.UsedGrowth());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    state.counters["peak_resident_growth_MiB"] = resident / kMiB;
    state.counters["goal_resident_MiB"] = static_cast<double>(size) / 16 / kMiB;
    state.counters["peak_temp_MiB"] = used / kMiB;
}

// Counts the ends of syncs.
class FinishCounter : public Depotry::DepotryPushChannel {
public:
    void send(const web::json::value& message) override
    {
        if (message.at("msg_type").as_integer() == 3) {
            const web::json::value& sync = message.at("sync");
            if (sync.has_field("ERROR")) {
                std::lock_guard lock(mutex);
                error = sync.at("ERROR").as_string();
            }
            finished += sync.at("STATUS").as_integer() == 6 ? 1 : 1000;
        }
    }
    std::mutex mutex;
    std::string error;
    void shutdown(const web::json::value&) override {}
    std::atomic<int> finished{0};
};

// Argument 0: ten syncs of 64 MiB from one hub to another; 1: ten curl
// clients fetching the same files from the source into files, as curl -o.
void BM_DepotrySyncs(benchmark::State& state)
{
    const bool syncs = state.range(0) == 0;
    Files();
    const ZelTest::TempDir temp;
    const ZelTest::ScopedEnvironment tmpdir("TMPDIR", temp.path().c_str());
    Hub source;
    std::optional<Hub> target;
    auto counter = std::make_shared<FinishCounter>();
    if (syncs) {
        target.emplace();
        target->server->replace_visual_callback = [](const std::wstring&, int, int,
                                                     pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
            event.set(Depotry::MediaLibraryAsyncOp{Depotry::MediaLibraryAsyncOp::kSuccess});
        };
        target->server->register_push_channel(counter);
    }
    const std::uint64_t size = SlotFiles::Size(1);
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (syncs) {
            counter->finished = 0;
            ZelTest::HttpClient client;
            for (int slot = 10; slot < 20; ++slot) {
                client.Request("POST", target->url + "/depotry/execute.html",
                               {"Content-Type: application/x-www-form-urlencoded"},
                               "req_type=1&serverURL=" + source.url + "&folderIdx=1&visualIdx=" + std::to_string(slot));
            }
            ZelTest::WaitUntil([&] { return counter->finished.load() >= 10; }, std::chrono::seconds(600),
                               std::chrono::milliseconds(1));
            if (counter->finished.load() != 10) {
                state.SkipWithError(("a sync failed: " + counter->error).c_str());
                return;
            }
        } else {
            std::vector<std::thread> threads;
            std::atomic<bool> whole{true};
            for (int slot = 10; slot < 20; ++slot) {
                threads.emplace_back([&, slot] {
                    if (FetchAll(source.url + "/depotry/visuals/1/" + std::to_string(slot), 1, size, temp.path()) < 0) {
                        whole = false;
                    }
                });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            if (!whole) {
                state.SkipWithError("a download came short");
                return;
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["MB_per_s"] = static_cast<double>(size) * 10 * static_cast<double>(state.iterations()) / 1e6 / total;
}

} // namespace

BENCHMARK(BM_DepotryDownload)->Apply(DownloadArguments)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryUpload)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotrySyncs)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
