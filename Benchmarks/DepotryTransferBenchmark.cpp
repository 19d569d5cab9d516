// The media hub's transfers on loopback, each beside its baselines in the
// same run:
// - downloads of a 64 MiB and a 1 GiB slot file by 1 and 8 libcurl clients at
//   once, from the hub, from the HTTP library sending the same bytes from
//   memory, and from nginx serving the same file, with the hub's ratio to
//   each (goal: the show network's line rate, 117 MB/s, for every client, and
//   900 MB/s in all with 8);
// - a 1 GiB upload through the hub beside nginx taking the same upload into a
//   file and beside writing the same bytes into the temporary folder (goal:
//   117 MB/s), with the server's peak resident-memory growth (goal: under a
//   sixteenth of the file) and the temporary folder's peak use;
// - library.json answered in full and as "not modified" to 8 kept-alive
//   clients, beside nginx serving the same bytes (goal: half of nginx's
//   requests per second for each);
// - 2,000 idle connections: the hub's resident size with them and after
//   them (goal: a few KiB each, and back within a tenth once closed);
// - ten syncs from one server to another beside curl fetching the same files
//   into files (goal: 0.8 of curl's rate).
// Release build: build/rel/bin/DepotryTransferBenchmarks.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

#include "BenchmarkGoals.h"
#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryPushChannel.h"
#include "HubListing.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/RawConnection.h"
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
    explicit Hub(const std::string& listing = "{}")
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
        started = server->Start(HubBench::kListingHash, listing);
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

// nginx on 127.0.0.1 with a configuration of its own, serving the files of
// root (the slot files unless given), ready once it serves probe.
class Nginx {
public:
    Nginx(fs::path root = {}, std::string probe = {})
        : port_(ZelTest::FreeLoopbackPort())
    {
        if (root.empty()) {
            root = Files().Folder();
            probe = Files().Path(1).filename().string();
        }
        const fs::path conf = dir_.path() / "nginx.conf";
        fs::create_directories(dir_.path() / "put");
        // Uploads are PUT into a folder of its own, through a file of its
        // temporary folder, as the hub takes them.
        std::ofstream(conf) << "daemon off;\nmaster_process off;\nuser root;\npid " << (dir_.path() / "nginx.pid").string()
                            << ";\nerror_log " << (dir_.path() / "error.log").string()
                            << ";\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n"
                               "  client_max_body_size 0;\n  client_body_temp_path "
                            << (dir_.path() / "body").string() << ";\n  server {\n    listen 127.0.0.1:" << port_
                            << ";\n    root " << root.string() << ";\n    location /put/ {\n      root "
                            << dir_.path().string() << ";\n      dav_methods PUT;\n    }\n  }\n}\n";
        process_.emplace(std::vector<std::string>{"nginx", "-p", dir_.path().string(), "-c", conf.string()},
                         ZelTest::ChildProcess::Environment{}, (dir_.path() / "output.txt").string());
        ZelTest::HttpClient client;
        ready_ = ZelTest::WaitUntil([&] { return client.Get(UrlOf(probe), {"Range: bytes=0-0"}).status == 206; },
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
    std::string PutUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/put/upload.mov"; }
    fs::path PutFile() const { return dir_.path() / "put" / "upload.mov"; }
    std::string Url(int slot) const { return UrlOf(Files().Path(slot).filename().string()); }
    std::string UrlOf(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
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

struct Fetched {
    double seconds = -1.0;         // all clients, negative when a body came short
    double slowest_seconds = -1.0; // the slowest client's own
};

// Every client fetches url once, all at once, into a file of folder when one
// is given.
Fetched FetchAll(const std::string& url, int clients, std::uint64_t size, const fs::path& folder = {})
{
    std::vector<std::thread> threads;
    std::atomic<bool> whole{true};
    std::vector<double> own(static_cast<std::size_t>(clients), 0.0);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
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
            own[static_cast<std::size_t>(i)] = std::chrono::duration<double>(Clock::now() - start).count();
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
    Fetched fetched;
    if (whole) {
        fetched.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        fetched.slowest_seconds = *std::max_element(own.begin(), own.end());
    }
    return fetched;
}

constexpr double kLineRate = 117.0; // MB/s of the show network, 1 GbE

// Arguments: slot (1: 64 MiB, 2: 1 GiB), clients. Each iteration fetches from
// the hub, then from the library's memory body, then from nginx; the manual
// time is the hub's.
void BM_DepotryDownload(benchmark::State& state)
{
    const int slot = static_cast<int>(state.range(0));
    const int clients = static_cast<int>(state.range(1));
    const std::uint64_t size = SlotFiles::Size(slot);
    Hub hub;
    MemoryServer memory(slot);
    Nginx nginx;
    if (!hub.started || !nginx.Ready()) {
        state.SkipWithError("a server did not start");
        return;
    }
    const std::string urls[] = {hub.url + "/depotry/visuals/1/" + std::to_string(slot), memory.Url(), nginx.Url(slot)};
    double seconds[3] = {};
    double slowest = 0.0;
    for (auto _ : state) {
        Fetched fetched[3];
        for (int source = 0; source < 3; ++source) {
            fetched[source] = FetchAll(urls[source], clients, size);
            if (fetched[source].seconds < 0) {
                state.SkipWithError("a download came short");
                return;
            }
            seconds[source] += fetched[source].seconds;
        }
        slowest = std::max(slowest, fetched[0].slowest_seconds);
        state.SetIterationTime(fetched[0].seconds);
    }
    const double megabytes = static_cast<double>(size) * clients * static_cast<double>(state.iterations()) / 1e6;
    const double hub_rate = megabytes / seconds[0];
    state.counters["library_MB_per_s"] = megabytes / seconds[1];
    state.counters["nginx_MB_per_s"] = megabytes / seconds[2];
    state.counters["hub_to_library"] = seconds[1] / seconds[0];
    state.counters["hub_to_nginx"] = seconds[2] / seconds[0];
    BenchmarkGoals goals(state);
    goals.AtLeast("hub_MB_per_s", hub_rate, clients == 1 ? kLineRate : 900.0);
    // The slowest client of the slowest iteration.
    goals.AtLeast("hub_slowest_client_MB_per_s", static_cast<double>(size) / 1e6 / slowest, kLineRate);
}

void DownloadArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"slot", "clients"});
    for (const int slot : {1, 2}) {
        for (const int clients : {1, 8}) {
            benchmark->Args({slot, clients});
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

// The 1 GiB file posted to the hub as the media-hub client posts it; the
// reply, or an error text.
std::string PostToHub(const std::string& url, const fs::path& file)
{
    CURL* curl = curl_easy_init();
    curl_mime* form = curl_mime_init(curl);
    for (const auto& [name, value] :
         {std::pair{"ver", "281474976710656"}, std::pair{"folderIdx", "1"}, std::pair{"visualIdx", "2"}}) {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, name);
        curl_mime_data(part, value, CURL_ZERO_TERMINATED);
    }
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "visualFile");
    curl_mime_filedata(part, file.c_str());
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
    return code == CURLE_OK ? reply : curl_easy_strerror(code);
}

// The same file PUT to nginx; whether it answered 201 or 204.
bool PutToNginx(const std::string& url, const fs::path& file, std::uint64_t size)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, in);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    long status = 0;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    std::fclose(in);
    return code == CURLE_OK && (status == 201 || status == 204);
}

// The same bytes written into the temporary folder; whether all were.
bool WriteToTemp(const fs::path& file, const fs::path& copy, std::uint64_t size)
{
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
    fs::remove(copy);
    return written == size;
}

// Each iteration uploads the 1 GiB file through the hub, then PUTs it to
// nginx, then writes it into the temporary folder; the manual time is the
// hub's.
void BM_DepotryUpload(benchmark::State& state)
{
    // The slot files outlive this run's temporary folder.
    Files();
    const ZelTest::TempDir temp;
    const ZelTest::ScopedEnvironment tmpdir("TMPDIR", temp.path().c_str());
    const fs::path file = Files().Path(2);
    const std::uint64_t size = SlotFiles::Size(2);
    Hub hub;
    Nginx nginx;
    if (!hub.started || !nginx.Ready()) {
        state.SkipWithError("a server did not start");
        return;
    }
    std::atomic<std::uint64_t> imported{0};
    hub.server->replace_visual_callback = [&imported](const std::wstring& path, int, int,
                                                      pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
        std::string narrow(path.begin(), path.end());
        imported = fs::file_size(narrow);
        event.set(Depotry::MediaLibraryAsyncOp{Depotry::MediaLibraryAsyncOp::kSuccess});
    };
    double seconds[3] = {};
    double resident = 0;
    double used = 0;
    for (auto _ : state) {
        PeakSampler sampler(temp.path());
        Clock::time_point start = Clock::now();
        const std::string reply = PostToHub(hub.url + "/depotry/upload.html", file);
        const double hub_seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sampler.Stop();
        if (reply != "{\"RESULT\":0,\"msg_type\":7}" || imported != size) {
            state.SkipWithError(("the upload failed: " + reply).c_str());
            return;
        }
        resident = std::max(resident, sampler.ResidentGrowth());
        used = std::max(used, sampler.UsedGrowth());
        start = Clock::now();
        const bool put = PutToNginx(nginx.PutUrl(), file, size) && fs::file_size(nginx.PutFile()) == size;
        seconds[1] += std::chrono::duration<double>(Clock::now() - start).count();
        fs::remove(nginx.PutFile());
        start = Clock::now();
        const bool copied = WriteToTemp(file, temp.path() / "copy", size);
        seconds[2] += std::chrono::duration<double>(Clock::now() - start).count();
        if (!put || !copied) {
            state.SkipWithError(put ? "the copy came short" : "nginx did not take the upload");
            return;
        }
        seconds[0] += hub_seconds;
        state.SetIterationTime(hub_seconds);
    }
    const double megabytes = static_cast<double>(size) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["nginx_MB_per_s"] = megabytes / seconds[1];
    state.counters["temp_write_MB_per_s"] = megabytes / seconds[2];
    state.counters["hub_to_nginx"] = seconds[1] / seconds[0];
    state.counters["peak_temp_MiB"] = used / kMiB;
    BenchmarkGoals goals(state);
    goals.AtLeast("hub_MB_per_s", megabytes / seconds[0], kLineRate);
    goals.Below("peak_resident_growth_MiB", resident / kMiB, static_cast<double>(size) / 16 / kMiB);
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
// Curl runs first: the syncs' goal is measured against its rate of this run.
void BM_DepotrySyncs(benchmark::State& state)
{
    static double curlRate = 0.0;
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
                    if (FetchAll(source.url + "/depotry/visuals/1/" + std::to_string(slot), 1, size, temp.path())
                            .seconds < 0) {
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
    const double rate = static_cast<double>(size) * 10 * static_cast<double>(state.iterations()) / 1e6 / total;
    state.counters["MB_per_s"] = rate;
    if (!syncs) {
        curlRate = rate;
    } else if (curlRate > 0.0) {
        state.counters["curl_MB_per_s"] = curlRate;
        BenchmarkGoals(state).AtLeast("syncs_over_curl", rate / curlRate, 0.8);
    }
}

} // namespace

// Clients that connect and send nothing, as many as a crowd on a show
// network: the hub's resident size while they are connected and once they
// have gone. Goals: a few KiB a connection beyond the base (the connections
// past the cap are closed); after, within a tenth of the base.
void BM_DepotryIdleConnections(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // Both ends of every connection are in this process.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    Hub hub;
    ZelTest::HttpClient client;
    if (!hub.started || client.Get(hub.url + "/depotry/library.json?ver=1").status != 200) {
        state.SkipWithError("the hub did not start");
        return;
    }
    const double base = static_cast<double>(ResidentBytes());
    double open = 0.0;
    double after = 0.0;
    bool served = true;
    for (auto _ : state) {
        std::vector<int> connections;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < count; ++i) {
            connections.push_back(ZelTest::ConnectAndSend(hub.port, ""));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        open = std::max(open, static_cast<double>(ResidentBytes()));
        served = served && client.Get(hub.url + "/depotry/library.json?ver=1").status == 200;
        for (const int connection : connections) {
            if (connection >= 0) {
                ::close(connection);
            }
        }
        // Their threads linger two seconds for what the clients still send.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        after = static_cast<double>(ResidentBytes());
    }
    if (!served) {
        state.SkipWithError("a client was not served among the idle ones");
        return;
    }
    constexpr double kMiB = 1 << 20;
    state.counters["base_MiB"] = base / kMiB;
    state.counters["open_MiB"] = open / kMiB;
    state.counters["after_MiB"] = after / kMiB;
    state.counters["KiB_per_connection"] = (open - base) / count / 1024.0;
    state.counters["after_to_base"] = after / base;
}

namespace {

size_t DropBytes(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Every client asks for url `requests` times on one kept-alive connection,
// all at once, with the header when one is given; the seconds taken, negative
// when an answer was not the status expected.
double AskAll(const std::string& url, const std::string& header, long expected, int clients, int requests)
{
    std::vector<std::thread> threads;
    std::atomic<bool> right{true};
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            CURL* curl = curl_easy_init();
            curl_slist* headers = header.empty() ? nullptr : curl_slist_append(nullptr, header.c_str());
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DropBytes);
            for (int n = 0; n < requests && right; ++n) {
                long status = 0;
                if (curl_easy_perform(curl) != CURLE_OK ||
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != expected) {
                    right = false;
                }
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return right ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
}

} // namespace

// Argument: 0 the full listing (200), 1 "not modified" (304) to a client
// that sends the listing's tag. Each iteration asks the hub, then nginx
// serving the same bytes from a file with its own tag; the manual time is
// the hub's. Goal: at least half of nginx's requests per second.
void BM_DepotryLibraryJson(benchmark::State& state)
{
    const bool tagged = state.range(0) == 1;
    constexpr int kClients = 8;
    constexpr int kRequests = 1000;
    const std::string listing = HubBench::MakeListing();
    ZelTest::TempDir root;
    const fs::path file = root.path() / "library.json";
    std::ofstream(file, std::ios::binary) << listing;
    Hub hub(listing);
    Nginx nginx(root.path(), "library.json");
    if (!hub.started || !nginx.Ready()) {
        state.SkipWithError(hub.started ? "nginx did not start" : "the hub did not start");
        return;
    }
    // nginx's tag: the file's modification time and size in hexadecimal.
    struct stat status {};
    ::stat(file.c_str(), &status);
    char nginxTag[64];
    std::snprintf(nginxTag, sizeof nginxTag, "If-None-Match: \"%lx-%lx\"", static_cast<unsigned long>(status.st_mtime),
                  static_cast<unsigned long>(status.st_size));
    const std::string hubTag = std::string("If-None-Match: \"") + HubBench::kListingHash + "\"";
    const long expected = tagged ? 304 : 200;
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state) {
        const double hubSeconds = AskAll(hub.url + "/depotry/library.json?ver=281474976710656", tagged ? hubTag : "",
                                         expected, kClients, kRequests);
        const double nginxSeconds = AskAll(nginx.UrlOf("library.json"), tagged ? nginxTag : "", expected, kClients,
                                           kRequests);
        if (hubSeconds < 0 || nginxSeconds < 0) {
            state.SkipWithError(hubSeconds < 0 ? "the hub gave another status" : "nginx gave another status");
            return;
        }
        state.SetIterationTime(hubSeconds);
        seconds[0] += hubSeconds;
        seconds[1] += nginxSeconds;
    }
    const double requests = static_cast<double>(state.iterations()) * kClients * kRequests;
    state.counters["hub_per_s"] = requests / seconds[0];
    state.counters["nginx_per_s"] = requests / seconds[1];
    BenchmarkGoals goals(state);
    goals.AtLeast("hub_to_nginx", seconds[1] / seconds[0], 0.5);
}

BENCHMARK(BM_DepotryDownload)->Apply(DownloadArguments)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryUpload)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryLibraryJson)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryIdleConnections)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotrySyncs)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
