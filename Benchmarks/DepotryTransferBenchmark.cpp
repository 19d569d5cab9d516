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
// - a 4K still and a 64 MiB movie uploaded to bin/Pravion's hub with the
//   import answered, beside nginx taking the same file by PUT, with the
//   upload's phases (the body in the spool, the parse, the import's placing,
//   hashing and thumbnail) and the file's hash and copy alone (goal: the
//   reception into the spool at least half of nginx's PUT);
// - library.json answered in full and as "not modified" to 8 kept-alive
//   clients, beside nginx serving the same bytes (goal: half of nginx's
//   requests per second for each);
// - 2,000 idle connections: the hub's resident size with them and after
//   them (goal: a few KiB each, and back within a tenth once closed);
// - library.json asked for again and again among 2,000 clients sending a head
//   a byte at a time, 2,000 sending nothing and 100 stopping within a body
//   (goal: the worst and the 99th-percentile listing under a second);
// - ten syncs from one server to another beside curl fetching the same files
//   into files (goal: 0.8 of curl's rate).
// Release build: build/rel/bin/DepotryTransferBenchmarks (under xvfb-run -a
// for bin/Pravion's figures).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/http_listener.h>
#include <cpprest/rawptrstream.h>
#include <curl/curl.h>

#include "BenchmarkGoals.h"
#include "Depotry/DepotryHTTPServer.h"
#include "Depotry/DepotryPushChannel.h"
#include "Hash/ZelFileHash.h"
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

// A file posted to the hub's upload route, into folder 1, slot 2, as the
// media-hub client posts it; the reply, or an error text.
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

// Files of a typical size for a show, made once with the ffmpeg program: a
// 4K still (JPEG) and a 1080p movie of about 64 MiB (MPEG-4 in QuickTime),
// both of noise, which costs what real pictures cost to hash and decode.
class ShowFiles {
public:
    ShowFiles()
    {
        Make("-f lavfi -i testsrc2=size=3840x2160 -vf noise=alls=40:allf=u -frames:v 1 -q:v 2", Path(0));
        Make("-f lavfi -i testsrc2=size=1920x1080:rate=25 -vf noise=alls=40:allf=t+u -t 10.7 -c:v mpeg4 "
             "-b:v 50M -minrate 50M -maxrate 50M -bufsize 50M",
             Path(1));
    }
    fs::path Path(int kind) const { return dir_.path() / (kind == 0 ? "still-4K.jpg" : "clip-1080p.mov"); }

private:
    static void Make(const std::string& options, const fs::path& path)
    {
        const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y " + options + " '" +
                                    path.string() + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            fs::remove(path);
        }
    }
    ZelTest::TempDir dir_;
};

ShowFiles& ShowFileSet()
{
    static ShowFiles files;
    return files;
}

// Runs body on a thread of its own in a new network namespace whose only
// interface, loopback, is up: what that thread starts (servers, programs,
// clients) lives there, so nothing they announce reaches a real network.
std::string RunInOwnNetwork(const std::function<void()>& body)
{
    std::string error;
    std::thread thread([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            error = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return;
        }
        if (std::system("ip link set lo up") != 0) {
            error = "ip link set lo up failed";
            return;
        }
        body();
    });
    thread.join();
    return error;
}

// The times at which files of some folders were created, written and
// closed, or moved in, watched on a thread of its own.
class FolderEvents {
public:
    struct Event {
        std::size_t folder;
        std::string name;
        std::uint32_t mask;
        Clock::time_point when;
    };

    explicit FolderEvents(const std::vector<fs::path>& folders)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const int watch = ::inotify_add_watch(fd_, folders[i].c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
            watches_[watch] = i;
            ok_ = ok_ && watch >= 0;
        }
        thread_ = std::thread([this] { Read(); });
    }
    ~FolderEvents()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0 && ok_; }
    std::vector<Event> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    void Read()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0) {
                continue;
            }
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            for (ssize_t at = 0; got > 0 && at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                std::lock_guard lock(mutex_);
                events_.push_back({watches_[event->wd], event->len > 0 ? event->name : "", event->mask, now});
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    bool ok_ = true;
    std::map<int, std::size_t> watches_;
    std::mutex mutex_;
    std::vector<Event> events_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// bin/Pravion started as a user starts it, in a fresh home of its own with a
// library of one folder, and nginx beside it.
class ShowProgram {
public:
    // temporary: the program's temporary folder, the hub's spool; one of
    // its own folder when empty.
    explicit ShowProgram(const fs::path& temporary = {})
        : temporary_(temporary.empty() ? dir_.path() / "tmp" : temporary)
    {
        for (const fs::path& folder : {Home(), Temporary(), Library(), Preferences()}) {
            fs::create_directories(folder);
        }
        std::ofstream(Preferences() / "Zelkor Pravion_preferences.xml")
            << "<Xev_Preferences><DATA LIBRARYROOTFOLDER=\"" << (dir_.path() / "library").string()
            << "\" /></Xev_Preferences>";
        const ZelTest::ChildProcess::Environment environment{
            {"HOME", Home().string()},
            {"XDG_STATE_HOME", (dir_.path() / "state").string()},
            {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
            {"XDG_DATA_HOME", (dir_.path() / "data").string()},
            {"XDG_CACHE_HOME", (dir_.path() / "cache").string()},
            {"TMPDIR", Temporary().string()},
            {"LC_ALL", "C"},
            {"LANG", std::nullopt},
            {"NO_AT_BRIDGE", "1"},
        };
        process_.emplace(std::vector<std::string>{ZEL_PRAVION_PATH}, environment,
                         (dir_.path() / "output.txt").string());
        const fs::path log = dir_.path() / "state" / "Zelkor" / "Pravion" / "log.txt";
        ready_ = ZelTest::WaitUntil(
            [&] {
                std::ifstream in(log);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                return text.find("] Application initialized\n") != std::string::npos;
            },
            std::chrono::seconds(120), std::chrono::milliseconds(100));
    }
    ~ShowProgram()
    {
        if (process_) {
            process_->Signal(SIGTERM);
            process_->WaitForExitCode(std::chrono::seconds(60));
        }
    }
    bool Ready() const { return ready_; }
    const fs::path& Temporary() const { return temporary_; }
    fs::path Library() const { return dir_.path() / "library" / "001_Clips"; }
    static std::string Hub() { return "http://127.0.0.1:4567/depotry"; }

private:
    fs::path Home() const { return dir_.path() / "home"; }
    fs::path Preferences() const { return dir_.path() / "config" / "Zelkor" / "Pravion5"; }

    ZelTest::TempDir dir_;
    fs::path temporary_;
    std::optional<ZelTest::ChildProcess> process_;
    bool ready_ = false;
};

// The upload's phases from the events of the program's temporary folder
// (folder 0) and of its library folder (folder 1), in seconds from start;
// negative when a phase was not seen.
struct UploadPhases {
    double spooled = -1;   // the body file closed: the body is in the spool
    double parsed = -1;    // the visual's own file closed: the import is asked for
    double placed = -1;    // the slot file in the library folder
    double thumbnail = -1; // the slot's thumbnail written
};

// Whether name is the visual's in the spool: its own, or with the random
// infix it takes when another file holds its name.
bool SpoolName(const std::string& name, const std::string& visual)
{
    const fs::path file(visual);
    const std::string stem = file.stem().string() + ".";
    const std::string extension = file.extension().string();
    return name == visual || (name.size() == stem.size() + 19 + extension.size() && name.starts_with(stem) &&
                              name.ends_with(extension));
}

UploadPhases PhasesOf(const std::vector<FolderEvents::Event>& events, Clock::time_point start,
                      const std::string& visual, const std::string& slotFile, const std::string& thumbnail)
{
    const auto since = [start](Clock::time_point when) { return std::chrono::duration<double>(when - start).count(); };
    UploadPhases phases;
    for (const FolderEvents::Event& event : events) {
        const bool closed = (event.mask & IN_CLOSE_WRITE) != 0;
        // The first of each: a thumbnail, say, is written again later.
        const auto first = [&](double& phase) {
            if (phase < 0) {
                phase = since(event.when);
            }
        };
        if (event.folder == 0 && closed && event.name.size() == 19 && event.name.find('.') == std::string::npos) {
            first(phases.spooled);
        } else if (event.folder == 0 && closed && SpoolName(event.name, visual)) {
            first(phases.parsed);
        } else if (event.folder == 1 && event.name == slotFile && (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            first(phases.placed);
        } else if (event.folder == 1 && event.name == thumbnail && (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) {
            first(phases.thumbnail);
        }
    }
    return phases;
}

// Arguments: movie (0 the 4K still, 1 the 1080p movie) and tmpfs_spool (1:
// the program's temporary folder, the hub's spool, on /dev/shm, another file
// system than the library's, so the import copies the file in instead of
// giving the spool's file its slot name). Each iteration uploads the
// file to the hub of bin/Pravion and has the import answered, then PUTs the
// same file to nginx; both run in this benchmark's own network namespace.
// The program's folders, watched, give the upload's phases: the body in the
// spool, the visual's file parsed out of it, the slot file in place, its
// thumbnail written, the answer. Beside them, in the same run, the hash of
// the file (MD5, as the library computes it) and a copy of it, each alone.
// Goal: the body's reception into the spool at least half of nginx's PUT.
// The manual time is the program's, end to end.
void BM_DepotryUploadThroughProgram(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    const fs::path file = ShowFileSet().Path(static_cast<int>(state.range(0)));
    if (display == nullptr || *display == '\0' || !fs::exists(file)) {
        state.SkipWithError(display == nullptr || *display == '\0' ? "no X display (run under xvfb-run)"
                                                                   : "ffmpeg did not make the file");
        return;
    }
    const std::uint64_t size = fs::file_size(file);
    std::optional<ZelTest::TempDir> tmpfs;
    if (state.range(1) == 1) {
        const ZelTest::ScopedEnvironment shared("TMPDIR", "/dev/shm");
        tmpfs.emplace();
    }
    const std::string error = RunInOwnNetwork([&] {
        ShowProgram program(tmpfs ? tmpfs->path() : fs::path());
        Nginx nginx(file.parent_path(), file.filename().string());
        if (!program.Ready() || !nginx.Ready()) {
            state.SkipWithError(program.Ready() ? "nginx did not start" : "bin/Pravion did not start");
            return;
        }
        FolderEvents events({program.Temporary(), program.Library()});
        if (!events.Ok()) {
            state.SkipWithError("the folders cannot be watched");
            return;
        }
        const std::string visual = file.filename().string();
        const std::string slotFile = "002_" + visual;
        double total[7] = {}; // end to end, spooled, parsed, placed, thumbnail, nginx, hash
        double copy = 0;
        for (auto _ : state) {
            events.Take();
            const Clock::time_point start = Clock::now();
            const std::string reply = PostToHub(program.Hub() + "/upload.html", file);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // The last events of the folders come in within the watcher's poll.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const UploadPhases phases = PhasesOf(events.Take(), start, visual, slotFile, ".002_thumbnail.png");
            std::error_code missing;
            if (reply != "{\"RESULT\":0,\"msg_type\":7}" ||
                fs::file_size(program.Library() / slotFile, missing) != size) {
                state.SkipWithError(("the upload failed: " + reply).c_str());
                return;
            }
            if (phases.spooled < 0 || phases.parsed < 0 || phases.placed < 0 || phases.thumbnail < 0) {
                state.SkipWithError("a phase of the upload was not seen");
                return;
            }
            Clock::time_point at = Clock::now();
            const bool put = PutToNginx(nginx.PutUrl(), file, size) && fs::file_size(nginx.PutFile(), missing) == size;
            const double nginxSeconds = std::chrono::duration<double>(Clock::now() - at).count();
            fs::remove(nginx.PutFile());
            at = Clock::now();
            const Zel::FileHash hash = Zel::ComputeFileHash(file.string());
            const double hashSeconds = std::chrono::duration<double>(Clock::now() - at).count();
            at = Clock::now();
            const bool copied = WriteToTemp(file, program.Temporary() / "copy", size);
            copy += std::chrono::duration<double>(Clock::now() - at).count();
            if (!put || !copied || hash == Zel::FileHash{}) {
                state.SkipWithError(!put ? "nginx did not take the upload" : "the hash or the copy failed");
                return;
            }
            const double figures[7] = {seconds,          phases.spooled,  phases.parsed, phases.placed,
                                       phases.thumbnail, nginxSeconds,    hashSeconds};
            for (int i = 0; i < 7; ++i) {
                total[i] += figures[i];
            }
            state.SetIterationTime(seconds);
        }
        const double n = static_cast<double>(state.iterations());
        const double megabytes = static_cast<double>(size) / 1e6;
        state.counters["file_MB"] = megabytes;
        state.counters["end_to_end_MB_per_s"] = megabytes * n / total[0];
        state.counters["spool_MB_per_s"] = megabytes * n / total[1];
        state.counters["nginx_put_MB_per_s"] = megabytes * n / total[5];
        state.counters["end_to_end_to_nginx"] = total[5] / total[0];
        // The phases, in milliseconds each.
        state.counters["spool_ms"] = total[1] / n * 1e3;
        state.counters["parse_ms"] = (total[2] - total[1]) / n * 1e3;
        state.counters["import_ms"] = (total[0] - total[2]) / n * 1e3;
        state.counters["import_place_ms"] = (total[3] - total[2]) / n * 1e3;
        state.counters["import_hash_and_thumbnail_ms"] = (total[4] - total[3]) / n * 1e3;
        state.counters["import_answer_ms"] = (total[0] - total[4]) / n * 1e3;
        state.counters["hash_alone_ms"] = total[6] / n * 1e3;
        state.counters["copy_alone_ms"] = copy / n * 1e3;
        BenchmarkGoals goals(state);
        goals.AtLeast("spool_to_nginx_put", total[5] / total[1], 0.5);
    });
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    }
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
        // The hub ends each connection once its client has gone, and its
        // pool's threads a while after their last one.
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

// Clients that hold the hub's connections without a request to serve:
// 2,000 that send a head a byte at a time, 2,000 that send nothing and 100
// that send a head and part of its body, then nothing, at the default cap and
// time-outs. Meanwhile a client asks for the listing over and over, on a
// kept-alive connection and on a new one in turn; the listing's worst and
// 99th-percentile latency (goal: under a second each) and every listing
// answered 200.
void BM_DepotryListingUnderHostileClients(benchmark::State& state)
{
    constexpr int kSlow = 2000;
    constexpr int kIdle = 2000;
    constexpr int kCutBodies = 100;
    // The slow ones send their next byte this often, until the phase ends.
    constexpr auto kSlowPace = std::chrono::milliseconds(200);
    constexpr auto kPhase = std::chrono::seconds(8);
    // Both ends of every connection are in this process.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    Hub hub(HubBench::MakeListing());
    const std::string listing = hub.url + "/depotry/library.json?ver=281474976710656";
    ZelTest::HttpClient kept;
    if (!hub.started || kept.Get(listing).status != 200) {
        state.SkipWithError("the hub did not start");
        return;
    }
    const std::string head = "POST /depotry/execute.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\n";
    std::vector<double> latencies;
    int failed = 0;
    for (auto _ : state) {
        std::atomic<bool> over{false};
        std::vector<double> taken;
        std::thread asking([&] {
            for (bool anew = false; !over.load(); anew = !anew) {
                std::optional<ZelTest::HttpClient> newcomer;
                ZelTest::HttpClient& client = anew ? newcomer.emplace() : kept;
                const Clock::time_point asked = Clock::now();
                const long status = client.Get(listing).status;
                taken.push_back(std::chrono::duration<double>(Clock::now() - asked).count());
                failed += status == 200 ? 0 : 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const Clock::time_point start = Clock::now();
        struct Hostile {
            int fd;
            std::size_t sent;
        };
        std::vector<Hostile> slow;
        std::vector<int> others;
        // Mixed, as a crowd comes in; those past the cap are refused.
        constexpr int kAll = kSlow + kIdle + kCutBodies;
        int made[3] = {0, 0, 0};
        for (int i = 0; i < kAll; ++i) {
            const bool body = i % (kAll / kCutBodies) == 0 && made[2] < kCutBodies;
            const bool sending = !body && (made[1] >= kIdle || (made[0] < kSlow && i % 2 == 0));
            const int kind = body ? 2 : (sending ? 0 : 1);
            ++made[kind];
            const int fd =
                ZelTest::ConnectAndSend(hub.port, body ? head + "req_type=" : (sending ? head.substr(0, 1) : ""));
            if (sending && fd >= 0) {
                slow.push_back({fd, 1});
            } else if (fd >= 0) {
                others.push_back(fd);
            }
        }
        while (Clock::now() - start < kPhase) {
            for (Hostile& one : slow) {
                if (one.sent < head.size()) {
                    ::send(one.fd, head.data() + one.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    ++one.sent;
                }
            }
            std::this_thread::sleep_for(kSlowPace);
        }
        over.store(true);
        asking.join();
        for (const Hostile& one : slow) {
            ::close(one.fd);
        }
        for (const int fd : others) {
            ::close(fd);
        }
        state.SetIterationTime(*std::max_element(taken.begin(), taken.end()));
        latencies.insert(latencies.end(), taken.begin(), taken.end());
        // The hub lets the closed ones go before the next round.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    std::sort(latencies.begin(), latencies.end());
    const double worst = latencies.back();
    const double p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["listings"] = static_cast<double>(latencies.size());
    state.counters["median_ms"] = latencies[latencies.size() / 2] * 1000.0;
    BenchmarkGoals goals(state);
    goals.Below("worst_ms", worst * 1000.0, 1000.0);
    goals.Below("p99_ms", p99 * 1000.0, 1000.0);
    goals.AtMost("not_200", failed, 0.0);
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
BENCHMARK(BM_DepotryUploadThroughProgram)
    ->ArgNames({"movie", "tmpfs_spool"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryLibraryJson)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryIdleConnections)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotryListingUnderHostileClients)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepotrySyncs)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
