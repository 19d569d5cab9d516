#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/json.h>

#include "Depotry/DepotryHTTPServer.h"
#include "Hash/ZelMD5.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/NulStreamReader.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/RawConnection.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace PravionProgram;

constexpr const char* kNotifier = "/depotry/notifier.html?ver=281474976710656";

// The messages of a push stream, read on a thread of their own until the
// server's shutdown message.
class PushListener {
public:
    bool Open(const std::string& host)
    {
        if (!reader_.Open(4567, kNotifier, host) || reader_.Status() != 200) {
            return false;
        }
        thread_ = std::thread([this] {
            while (std::optional<std::string> message = reader_.Next(60s)) {
                const web::json::value parsed = web::json::value::parse(*message);
                std::lock_guard lock(mutex_);
                messages_.push_back(parsed);
                if (parsed.at("msg_type").as_integer() == 4) {
                    break;
                }
            }
        });
        return true;
    }
    ~PushListener()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::vector<web::json::value> Messages(int type)
    {
        std::vector<web::json::value> found;
        std::lock_guard lock(mutex_);
        for (const web::json::value& message : messages_) {
            if (message.at("msg_type").as_integer() == type) {
                found.push_back(message);
            }
        }
        return found;
    }

private:
    ZelTest::NulStreamReader reader_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<web::json::value> messages_;
};

class PravionHubTest : public ProgramTest {
protected:
    fs::path Picture() const { return fs::path(ZEL_PRAVION_RESOURCES_DIR) / "bitmaps" / "AlphaBG.png"; }
    std::string Hub(const std::string& host = "127.0.0.1") const { return "http://" + host + ":4567/depotry/"; }

    // The thumbnail once the program has made it, or the last answer within a minute.
    ZelTest::HttpReply MadeThumbnail(ZelTest::HttpClient& client, const std::string& slot) const
    {
        ZelTest::HttpReply thumbnail;
        ZelTest::WaitUntil(
            [&] {
                thumbnail = client.Get(Hub() + "thumbnails/" + slot + ".png");
                return thumbnail.status == 200;
            },
            60s, 100ms);
        return thumbnail;
    }

    // The program's setup store holding entries (ENTRY elements).
    testing::AssertionResult WriteSetup(const std::string& entries) const
    {
        fs::create_directories(PreferencesFolder());
        if (!ZelTest::WriteFileBytes(PreferencesFolder() / "Zelkor Pravion Ultor_settings.xml",
                                     "<Settings>" + entries + "</Settings>")) {
            return testing::AssertionFailure() << "the setup store was not written";
        }
        return testing::AssertionSuccess();
    }
};

TEST_F(PravionHubTest, ACurlUploadLandsInItsSlotIsListedShownAndAnnounced)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(LibraryRoot() / "001_Clips");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    PushListener push;
    ASSERT_TRUE(push.Open("127.0.0.1"));

    const ZelTest::ProgramResult curl =
        ZelTest::RunProgram({"curl", "-s", "--noproxy", "*", "-H", "Expect:", "-F", "ver=281474976710656", "-F",
                             "folderIdx=1", "-F", "visualIdx=10", "-F", "visualFile=@" + Picture().string(),
                             Hub() + "upload.html"});
    EXPECT_EQ(curl.exitCode, 0) << curl.output;
    EXPECT_EQ(curl.output, "{\"RESULT\":0,\"msg_type\":7}");
    EXPECT_EQ(ZelTest::ReadFileBytes(LibraryRoot() / "001_Clips" / "010_AlphaBG.png"), ZelTest::ReadFileBytes(Picture()));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return !push.Messages(6).empty(); }, 60s, 10ms));

    ZelTest::HttpClient client;
    const ZelTest::HttpReply listing = client.Get(Hub() + "library.json?ver=281474976710656");
    EXPECT_TRUE(std::regex_search(listing.body,
                                  std::regex("\\{\"slot\":10,\"hash\":\"[0-9a-f]{32}\",\"name\":\"[^\"]*AlphaBG\\.png\"\\}")))
        << listing.body;
    const ZelTest::HttpReply thumbnail = MadeThumbnail(client, "1/10");
    EXPECT_EQ(thumbnail.status, 200);
    EXPECT_EQ(thumbnail.Header("content-type"), "image/png");
    EXPECT_EQ(thumbnail.Header("etag").size(), 34u);
    EXPECT_EQ(thumbnail.body.rfind("\x89PNG", 0), 0u);
    const ZelTest::HttpReply visual = client.Get(Hub() + "visuals/1/10");
    EXPECT_EQ(visual.status, 200);
    EXPECT_EQ(visual.body, ZelTest::ReadFileBytes(Picture()));

    // Move it, then rename its folder, through the execute form.
    const std::vector<std::string> form = {"Content-Type: application/x-www-form-urlencoded"};
    const ZelTest::HttpReply moved =
        client.Request("POST", Hub() + "execute.html", form, "req_type=3&folderIdx=1&visualIdx=10&visualToIdx=11");
    EXPECT_EQ(moved.body, "{\"RESULT\":0,\"msg_type\":7}");
    EXPECT_TRUE(fs::exists(LibraryRoot() / "001_Clips" / "011_AlphaBG.png"));
    const ZelTest::HttpReply renamed =
        client.Request("POST", Hub() + "execute.html", form, "req_type=5&folderIdx=1&folderName=Hub%20Clips");
    EXPECT_EQ(renamed.body, "{\"RESULT\":0,\"msg_type\":7}");
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::exists(LibraryRoot() / "001_Hub Clips" / "011_AlphaBG.png"); },
                                   60s, 10ms));

    // The pages and the program's own log file.
    const ZelTest::HttpReply page = client.Get(Hub() + "profiling.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("content-type"), "text/html");
    EXPECT_NE(page.body.find("Chart.min.js"), std::string::npos);
    const ZelTest::HttpReply chart = client.Get(Hub() + "Chart.min.js");
    EXPECT_EQ(chart.status, 200);
    EXPECT_EQ(chart.Header("content-type"), "text/javascript");
    const ZelTest::HttpReply log = client.Get(Hub() + "log.txt");
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(log.Header("content-type"), "text/plain");
    EXPECT_NE(log.body.find("Application initialized"), std::string::npos);

    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return !push.Messages(4).empty(); }, 60s, 10ms));
}

// An upload form as a client sends it, with the file name's bytes as given.
std::string UploadForm(int folder, int slot, const std::string& fileName, const std::string& bytes)
{
    const std::string field = "--b0undary\r\nContent-Disposition: form-data; name=";
    return field + "\"folderIdx\"\r\n\r\n" + std::to_string(folder) + "\r\n" + field + "\"visualIdx\"\r\n\r\n" +
           std::to_string(slot) + "\r\n" + field + "\"visualFile\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--b0undary--\r\n";
}

// The names of the files below a folder, hidden ones (thumbnails) left out,
// relative to it.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind('.', 0) != 0) {
            names.insert(fs::relative(entry.path(), folder).string());
        }
    }
    return names;
}

// Whatever bytes a client puts in an uploaded file's name, the visual lands
// in its own folder under its slot name, or is refused and not stored; a
// download of the slot serves that visual, never a file outside the library.
TEST_F(PravionHubTest, AnUploadedNameNeverLeavesItsFolder)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path folder = LibraryRoot() / "017_Clips";
    fs::create_directories(folder);
    // What a name climbing out of the library would reach.
    const std::string outside = "not a file of the library";
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "outside-read.png", outside));
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "clip.png", outside));
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    const std::string picture = ZelTest::ReadFileBytes(Picture());
    std::set<std::string> library = FilesBelow(LibraryRoot());

    struct Case {
        std::string sent;
        std::string stored; // empty: refused
    };
    const std::vector<Case> cases = {
        {"..\\..\\..\\..\\outside-read.png", "021_outside-read.png"},
        {"C:\\Users\\show\\..\\clip.png", "022_clip.png"},
        {"res:scene 1.png", "023_res:scene 1.png"},
        {"x\\..", ""},
        {"bad\x01name.png", ""},
        {"bell\x7f.png", ""},
        {std::string(241, 'n') + ".png", ""},
    };
    std::set<std::string> expected;
    ZelTest::HttpClient client;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int slot = 21 + static_cast<int>(i);
        const ZelTest::HttpReply reply =
            client.Request("POST", Hub() + "upload.html", {"Content-Type: multipart/form-data; boundary=b0undary"},
                           UploadForm(17, slot, cases[i].sent, picture));
        EXPECT_EQ(reply.status, 200) << cases[i].sent << ": " << reply.error;
        if (cases[i].stored.empty()) {
            EXPECT_EQ(reply.body.find("\"RESULT\":0"), std::string::npos) << cases[i].sent << ": " << reply.body;
            EXPECT_EQ(client.Get(Hub() + "visuals/17/" + std::to_string(slot)).status, 404) << cases[i].sent;
        } else {
            EXPECT_EQ(reply.body, "{\"RESULT\":0,\"msg_type\":7}") << cases[i].sent;
            expected.insert(cases[i].stored);
            library.insert((fs::path("017_Clips") / cases[i].stored).string());
            const ZelTest::HttpReply download = client.Get(Hub() + "visuals/17/" + std::to_string(slot));
            EXPECT_EQ(download.status, 200) << cases[i].sent;
            EXPECT_TRUE(download.body == picture) << cases[i].sent << " served " << download.body.size() << " bytes";
        }
        EXPECT_EQ(FilesBelow(folder), expected) << cases[i].sent;
    }
    EXPECT_EQ(FilesBelow(LibraryRoot()), library);
    EXPECT_EQ(ZelTest::ReadFileBytes(dir_.path() / "outside-read.png"), outside);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// A picture of more than a copy's block, noise around a red middle.
wxImage RedMiddlePicture()
{
    wxImage image(1024, 768, false);
    unsigned state = 12345;
    unsigned char* pixels = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            unsigned char* pixel = pixels + (y * image.GetWidth() + x) * 3;
            const bool middle = x >= 384 && x < 640 && y >= 288 && y < 480;
            for (int c = 0; c < 3; ++c) {
                state = state * 1103515245u + 12345u;
                pixel[c] = middle ? (c == 0 ? 255 : 0) : static_cast<unsigned char>(state >> 16);
            }
        }
    }
    return image;
}

// An upload lands whole, hashed right and with the thumbnail of its own
// pixels, whether the program's temporary folder is on the library's file
// system (the upload's file becomes the slot's) or on another one (it is
// copied in, hashed on the way); nothing of it stays in the temporary folder.
TEST_F(PravionHubTest, AnUploadLandsWholeWithItsHashAndThumbnailWhereverTheTemporaryFolderIs)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path folder = LibraryRoot() / "017_Clips";
    fs::create_directories(folder);
    const std::string picture = ZelTest::PngBytes(RedMiddlePicture());
    ASSERT_GT(picture.size(), std::size_t{3} << 19);
    const ZelTest::TempDir other = [] {
        const ZelTest::ScopedEnvironment shared("TMPDIR", "/dev/shm");
        return ZelTest::TempDir();
    }();
    struct stat library {};
    struct stat elsewhere {};
    ASSERT_EQ(::stat(LibraryRoot().c_str(), &library), 0);
    ASSERT_EQ(::stat(other.path().c_str(), &elsewhere), 0);
    ASSERT_NE(library.st_dev, elsewhere.st_dev) << "/dev/shm is on the library's file system";
    const std::vector<std::pair<const char*, fs::path>> temporaries = {
        {"the library's file system", dir_.path() / "tmp"},
        {"another file system", other.path()},
    };
    int slot = 30;
    for (const auto& [where, temporary] : temporaries) {
        SCOPED_TRACE(where);
        fs::create_directories(temporary);
        extraEnvironment_["TMPDIR"] = temporary.string();
        fs::remove(LogFile());
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        const std::set<std::string> before = FilesBelow(temporary);
        ZelTest::HttpClient client;
        ++slot;
        const ZelTest::HttpReply reply =
            client.Request("POST", Hub() + "upload.html", {"Content-Type: multipart/form-data; boundary=b0undary"},
                           UploadForm(17, slot, "red middle.png", picture));
        EXPECT_EQ(reply.body, "{\"RESULT\":0,\"msg_type\":7}") << reply.error;
        const fs::path stored = folder / ("0" + std::to_string(slot) + "_red middle.png");
        EXPECT_TRUE(ZelTest::ReadFileBytes(stored) == picture) << stored;

        const std::string hash = Zel::md5(picture);
        const ZelTest::HttpReply listing = client.Get(Hub() + "library.json?ver=281474976710656");
        EXPECT_NE(listing.body.find("{\"slot\":" + std::to_string(slot) + ",\"hash\":\"" + hash + "\""),
                  std::string::npos)
            << hash << " in " << listing.body;
        const ZelTest::HttpReply thumbnail = MadeThumbnail(client, "17/" + std::to_string(slot));
        ASSERT_EQ(thumbnail.status, 200);
        std::string upper = hash;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(thumbnail.Header("etag"), "\"" + upper + "\"");
        ZelTest::AddPngHandler();
        wxMemoryInputStream in(thumbnail.body.data(), thumbnail.body.size());
        wxImage shown;
        ASSERT_TRUE(shown.LoadFile(in, wxBITMAP_TYPE_PNG));
        const int x = shown.GetWidth() / 2;
        const int y = shown.GetHeight() / 2;
        EXPECT_GE(shown.GetRed(x, y), 240);
        EXPECT_LE(shown.GetGreen(x, y), 15);
        EXPECT_LE(shown.GetBlue(x, y), 15);

        EXPECT_TRUE(ZelTest::WaitUntil([&] { return FilesBelow(temporary) == before; }, 10s, 50ms))
            << "left in " << temporary;
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
        // Whole after the program has gone as well.
        EXPECT_TRUE(ZelTest::ReadFileBytes(stored) == picture) << stored;
    }
}

// A slot file whose name on disk holds backslashes (put there by hand or by
// an older version): its download and thumbnail are refused, since the
// library's canonical form of that name climbs out of the library.
TEST_F(PravionHubTest, ASlotFileNamedWithBackslashesIsNotServedFromOutsideTheLibrary)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path folder = LibraryRoot() / "017_Clips";
    fs::create_directories(folder);
    const std::string picture = ZelTest::ReadFileBytes(Picture());
    // Read as a separator, each backslash climbs: the canonical form names
    // 005_z.png beside the library root.
    ASSERT_TRUE(ZelTest::WriteFileBytes(folder / "005_q\\..\\..\\..\\005_z.png", picture));
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "005_z.png", "not a file of the library"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / ".005_thumbnail.png", "not a file of the library"));
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);

    ZelTest::HttpClient client;
    const ZelTest::HttpReply listing = client.Get(Hub() + "library.json?ver=281474976710656");
    ASSERT_NE(listing.body.find("\"slot\":5,"), std::string::npos) << listing.body;
    const ZelTest::HttpReply visual = client.Get(Hub() + "visuals/17/5");
    EXPECT_EQ(visual.status, 404) << visual.body;
    const ZelTest::HttpReply thumbnail = client.Get(Hub() + "thumbnails/17/5.png");
    EXPECT_EQ(thumbnail.status, 404) << thumbnail.body;
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The program's open descriptors and its threads.
struct ProcessCounts {
    std::size_t descriptors = 0;
    std::size_t threads = 0;
};

ProcessCounts CountsOf(pid_t pid)
{
    ProcessCounts counts;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::error_code error;
    for (auto it = fs::directory_iterator(proc / "fd", error); !error && it != fs::directory_iterator(); it.increment(error)) {
        ++counts.descriptors;
    }
    for (auto it = fs::directory_iterator(proc / "task", error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        ++counts.threads;
    }
    return counts;
}

// Whether the program holds its shared frame file open.
bool FramesFileOpen(pid_t pid)
{
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    std::error_code error;
    for (auto it = fs::directory_iterator(fds, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code unread;
        if (fs::read_symlink(it->path(), unread).filename().string().starts_with("zelkor-frames-")) {
            return true;
        }
    }
    return false;
}

// The program's counts once its start-up is over: the output opens its
// shared frame file late, and whatever else starts then has started once the
// counts hold still a second.
testing::AssertionResult SettledCountsOf(pid_t pid, ProcessCounts& counts)
{
    if (!ZelTest::WaitUntil([pid] { return FramesFileOpen(pid); }, 30s, 100ms)) {
        return testing::AssertionFailure() << "the program never opened its shared frame file";
    }
    ProcessCounts last = CountsOf(pid);
    int still = 0;
    const bool settled = ZelTest::WaitUntil(
        [&] {
            const ProcessCounts now = CountsOf(pid);
            still = now.descriptors == last.descriptors && now.threads == last.threads ? still + 1 : 0;
            last = now;
            return still >= 5;
        },
        30s, 200ms);
    counts = last;
    if (!settled) {
        return testing::AssertionFailure() << "the program's descriptors and threads never held still";
    }
    return testing::AssertionSuccess();
}

// Whether the program's descriptors and threads come back to the counts
// within a while.
testing::AssertionResult CountsComeBackTo(pid_t pid, const ProcessCounts& before)
{
    ProcessCounts after;
    if (ZelTest::WaitUntil(
            [&] {
                after = CountsOf(pid);
                return after.descriptors <= before.descriptors && after.threads <= before.threads;
            },
            20s, 100ms)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "descriptors " << before.descriptors << " -> " << after.descriptors
                                       << ", threads " << before.threads << " -> " << after.threads;
}

// The program's resident size in KiB, 0 when it cannot be read.
std::size_t ResidentKiB(pid_t pid)
{
    std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stoul(line.substr(6));
        }
    }
    return 0;
}

// Requests to execute.html whose body never fully arrives (part of it, or
// none, then the client closes) are let go at once: the program's
// descriptors and threads come back to where they were, and it still answers.
TEST_F(PravionHubTest, ExecuteRequestsWhoseBodyIsCutLeaveNothingBehind)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(LibraryRoot() / "001_Clips");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ZelTest::HttpClient client;
    const std::vector<std::string> form = {"Content-Type: application/x-www-form-urlencoded"};
    ASSERT_EQ(client.Request("POST", Hub() + "execute.html", form, "req_type=4").status, 200);
    // Settled: the program's own start-up threads and files are done.
    ProcessCounts before;
    ASSERT_TRUE(SettledCountsOf(program_->Pid(), before));

    const std::string head = "POST /depotry/execute.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\n";
    std::vector<int> cut;
    for (int i = 0; i < 300; ++i) {
        const int connection = ZelTest::ConnectAndSend(4567, head + (i % 2 == 0 ? "req_type=4" : ""));
        ASSERT_GE(connection, 0);
        cut.push_back(connection);
    }
    // Each gets its head read before its client goes away.
    std::this_thread::sleep_for(1s);
    for (const int connection : cut) {
        ::close(connection);
    }
    EXPECT_TRUE(CountsComeBackTo(program_->Pid(), before));
    EXPECT_EQ(client.Request("POST", Hub() + "execute.html", form, "req_type=4").status, 200);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// Clients that send their request slowly, part of a body and then nothing,
// or nothing at all, thousands of them, eight times the connections the hub
// serves at once: the push channel and a client asking for the listing are
// served throughout, each listing before the others' time-out (set short in
// the program's setup store) would have made room for it, every one of the
// others is closed by the time-out, and the program's descriptors and
// threads come back to where they were. How fast a listing comes back among
// them is a benchmark's goal.
TEST_F(PravionHubTest, SlowAndIdleClientsAreClosedByTheTimeOutWhileOthersAreServed)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    constexpr int kSlow = 2000;
    constexpr int kIdle = 2000;
    constexpr int kCutBodies = 100;
    constexpr int kHostile = kSlow + kIdle + kCutBodies;
    // This side holds every hostile connection at once.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlim_t wanted = kHostile + 256;
    ASSERT_GE(files.rlim_max, wanted) << "the descriptor limit cannot be raised far enough";
    if (files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = wanted;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    fs::create_directories(LibraryRoot() / "001_Clips");
    constexpr auto kTimeOut = 3s;
    ASSERT_TRUE(WriteSetup("<ENTRY KEY=\"DEPOTRYSERVERTIMEOUT\" DATA=\"" + std::to_string(kTimeOut.count()) +
                           "\" />"));
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    PushListener push;
    ASSERT_TRUE(push.Open("127.0.0.1"));
    ZelTest::HttpClient client;
    ASSERT_EQ(client.Get(Hub() + "library.json?ver=281474976710656").status, 200);
    ProcessCounts before;
    ASSERT_TRUE(SettledCountsOf(program_->Pid(), before));
    const std::size_t base = ResidentKiB(program_->Pid());

    // Throughout, from before the first of them, a listing: to a client that
    // keeps its connection, and to one that connects anew.
    std::atomic<bool> attacked{false};
    long slowest = 0;
    int listings = 0;
    int failed = 0;
    std::string failure;
    std::thread legitimate([&] {
        while (!attacked.load()) {
            for (const bool anew : {false, true}) {
                std::optional<ZelTest::HttpClient> newcomer;
                ZelTest::HttpClient& asking = anew ? newcomer.emplace() : client;
                const auto asked = std::chrono::steady_clock::now();
                const ZelTest::HttpReply listing = asking.Get(Hub() + "library.json?ver=281474976710656");
                const auto took =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
                if (listing.status != 200) {
                    ++failed;
                    failure = listing.error;
                }
                ++listings;
                slowest = std::max<long>(slowest, static_cast<long>(took.count()));
            }
            std::this_thread::sleep_for(100ms);
        }
    });

    // The kinds mixed: a head a byte at a time, nothing at all, and now and
    // then part of a body and then nothing.
    const std::string head = "POST /depotry/execute.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\n";
    struct Attacker {
        int fd;
        std::size_t sent;
        bool slow;
    };
    std::vector<Attacker> attackers;
    attackers.reserve(kHostile);
    int slowMade = 0;
    int idleMade = 0;
    for (int i = 0; i < kHostile; ++i) {
        const bool body = i % (kHostile / kCutBodies) == 0 && i / (kHostile / kCutBodies) < kCutBodies;
        const bool slow = !body && (idleMade >= kIdle || (slowMade < kSlow && i % 2 == 0));
        slowMade += slow ? 1 : 0;
        idleMade += !body && !slow ? 1 : 0;
        const int fd = ZelTest::ConnectAndSend(4567, body ? head + "req_type=" : (slow ? "P" : ""));
        if (fd < 0) {
            // Connected past the cap and refused at once.
            continue;
        }
        attackers.push_back({fd, 1, slow});
    }
    const std::size_t stats = push.Messages(5).size();
    // The slow ones keep sending past the time-out, and a second more.
    const auto connected = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - connected < 4s) {
        for (Attacker& attacker : attackers) {
            if (attacker.slow && attacker.sent < head.size()) {
                ::send(attacker.fd, head.data() + attacker.sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                ++attacker.sent;
            }
        }
        std::this_thread::sleep_for(200ms);
    }
    attacked.store(true);
    legitimate.join();
    // Not left to wait until the time-out frees the hub.
    EXPECT_LT(slowest, std::chrono::milliseconds(kTimeOut).count()) << "of " << listings << " listings";
    EXPECT_EQ(failed, 0) << failure;
    EXPECT_GT(push.Messages(5).size(), stats + 10);
    // By now (the time-out and a second) every one of them was closed.
    std::size_t open = 0;
    for (const Attacker& attacker : attackers) {
        char byte = 0;
        const ssize_t got = ::recv(attacker.fd, &byte, 1, MSG_DONTWAIT);
        open += got < 0 && errno == EAGAIN ? 1 : 0;
        ::close(attacker.fd);
    }
    EXPECT_EQ(open, 0u) << "of " << attackers.size();
    EXPECT_TRUE(CountsComeBackTo(program_->Pid(), before));
    // Whether the resident size comes back is a benchmark's goal: the
    // sanitizers keep freed memory a while.
    RecordProperty("base_KiB", std::to_string(base));
    RecordProperty("after_KiB", std::to_string(ResidentKiB(program_->Pid())));
    RecordProperty("slowest_listing_ms", std::to_string(slowest));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// A library root, a folder and a file whose names hold a byte outside
// UTF-8, one at a time, in the C locale and a UTF-8 one: the hub serves the
// thumbnail and the download under the file's true name, lists the true
// name, and a file uploaded under such a name lands under it, as readable
// as the library's other files.
TEST_F(PravionHubTest, ARootFolderOrFileOfAnyNameIsServedListedAndUploadedToInEveryLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        const char* what;
        std::string root;
        std::string folder;
        std::string file;
        // The file's name in the listing's JSON.
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"root", "library-\xE9", "001_Clips", "002_still.png", "002_still.png"},
        {"folder", "library", "001_Clips-\xE9", "002_still.png", "002_still.png"},
        {"file", "library", "001_Clips", "002_still-\xE9.png", "002_still-\\udce9.png"},
    };
    const auto hex = [](const std::string& bytes) {
        std::string digits;
        for (const unsigned char byte : bytes) {
            digits += "0123456789ABCDEF"[byte >> 4];
            digits += "0123456789ABCDEF"[byte & 15];
        }
        return digits;
    };
    const std::string picture = ZelTest::ReadFileBytes(Picture());
    const fs::path upload = dir_.path() / "upload" / "clip-\xE9.png";
    fs::create_directories(upload.parent_path());
    ASSERT_TRUE(ZelTest::WriteFileBytes(upload, picture + "clip"));
    int run = 0;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + c.what);
            libraryRoot_ = dir_.path() / std::to_string(++run) / c.root;
            const fs::path folder = LibraryRoot() / c.folder;
            fs::create_directories(folder);
            ASSERT_TRUE(ZelTest::WriteFileBytes(folder / c.file, picture));
            fs::remove(PreferencesFile());
            fs::remove(LogFile());
            extraEnvironment_["LC_ALL"] = locale;
            Start();
            ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);

            ZelTest::HttpClient client;
            const ZelTest::HttpReply thumbnail = MadeThumbnail(client, "1/2");
            EXPECT_EQ(thumbnail.status, 200) << ZelTest::ReadFileBytes(LogFile());
            EXPECT_EQ(thumbnail.body.rfind("\x89PNG", 0), 0u);
            const ZelTest::HttpReply visual = client.Get(Hub() + "visuals/1/2");
            EXPECT_EQ(visual.status, 200);
            EXPECT_EQ(visual.body, picture);
            EXPECT_EQ(visual.Header("x-depotry-original-filename"), hex(c.file));
            const ZelTest::HttpReply listing = client.Get(Hub() + "library.json?ver=281474976710656");
            EXPECT_NE(listing.body.find(",\"name\":\"" + c.listed + "\"}"), std::string::npos) << listing.body;

            const ZelTest::ProgramResult curl = ZelTest::RunProgram(
                {"curl", "-s", "--noproxy", "*", "-H", "Expect:", "-F", "ver=281474976710656", "-F", "folderIdx=1", "-F",
                 "visualIdx=5", "-F", "visualFile=@" + upload.string(), Hub() + "upload.html"});
            EXPECT_EQ(curl.output, "{\"RESULT\":0,\"msg_type\":7}");
            const fs::path uploaded = folder / "005_clip-\xE9.png";
            EXPECT_EQ(ZelTest::ReadFileBytes(uploaded), picture + "clip");
            std::error_code error;
            EXPECT_EQ(fs::status(uploaded, error).permissions(), fs::status(folder / c.file, error).permissions());
            EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
        }
    }
}

// 2,000 clients that connect and send nothing, all held (the cap set above
// them): each costs the program little memory, it serves the listing among
// them, and once they have gone its threads and descriptors come back to
// where they were. (The resident size after them is a benchmark's goal: the
// sanitizers keep freed memory a while.)
TEST_F(PravionHubTest, TwoThousandIdleConnectionsCostLittleAndLeaveNothingBehind)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(LibraryRoot() / "001_Clips");
    ASSERT_TRUE(WriteSetup("<ENTRY KEY=\"DEPOTRYSERVERMAXCONNECTIONS\" DATA=\"2100\" />"));
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ZelTest::HttpClient client;
    ASSERT_EQ(client.Get(Hub() + "library.json?ver=281474976710656").status, 200);
    ProcessCounts before;
    ASSERT_TRUE(SettledCountsOf(program_->Pid(), before));
    const std::size_t base = ResidentKiB(program_->Pid());

    constexpr std::size_t kIdle = 2000;
    std::vector<int> idle;
    for (std::size_t i = 0; i < kIdle; ++i) {
        const int fd = ZelTest::ConnectAndSend(4567, "");
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    // Each held: its socket is open in the program.
    EXPECT_TRUE(ZelTest::WaitUntil(
        [&] { return CountsOf(program_->Pid()).descriptors >= before.descriptors + kIdle; }, 30s, 100ms));
    const std::size_t held = ResidentKiB(program_->Pid());
    EXPECT_EQ(client.Get(Hub() + "library.json?ver=281474976710656").status, 200);
    for (const int fd : idle) {
        ::close(fd);
    }
    EXPECT_TRUE(CountsComeBackTo(program_->Pid(), before));
    const std::size_t after = ResidentKiB(program_->Pid());
    RecordProperty("base_KiB", std::to_string(base));
    RecordProperty("held_KiB", std::to_string(held));
    RecordProperty("after_KiB", std::to_string(after));
    // A buffer of a body's size for each connection would cost a MiB each;
    // a waiting connection costs far less, even under the sanitizers.
    EXPECT_LT((held - std::min(held, base)) / kIdle, 512u)
        << "resident KiB: base " << base << ", with " << kIdle << " idle " << held << ", after " << after;
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The program runs in the far namespace of a veth pair; a server of this
// test's in the near one holds a visual that the program pulls into its own
// library.
TEST_F(PravionHubTest, TheProgramPullsAVisualFromAnotherServerAcrossTheNetwork)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::NetworkNamespacePair pair;
    ASSERT_TRUE(pair.IsUp()) << pair.Error();
    const fs::path file = dir_.path() / "source" / "Pulled clip.png";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, ZelTest::ReadFileBytes(Picture())));
    const uint16_t port = ZelTest::FreeLoopbackPort();
    const std::string sourceUrl = "http://" + pair.NearAddress() + ":" + std::to_string(port);
    auto source = std::make_shared<Depotry::DepotryHTTPServer>(
        sourceUrl + "/depotry", Depotry::DepotryHTTPServer::FolderRanges{0, 240, 242, 242, 249, 253, 255, 255}, 1, 255);
    source->visual_path_callback = [file](int folder, int slot, pplx::task_completion_event<Depotry::VisualPathData> event) {
        event.set(Depotry::VisualPathData{folder == 1 && slot == 5 ? file.string() : std::string()});
    };
    ASSERT_TRUE(source->Start("0123456789abcdef0123456789abcdef", "{}"));

    fs::create_directories(LibraryRoot() / "001_Clips");
    Start({"netns", "exec", pair.FarName(), ZEL_PRAVION_PATH}, "ip");
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    PushListener push;
    ASSERT_TRUE(push.Open(pair.FarAddress()));

    ZelTest::HttpClient client;
    const ZelTest::HttpReply accepted =
        client.Request("POST", Hub(pair.FarAddress()) + "execute.html", {"Content-Type: application/x-www-form-urlencoded"},
                       "req_type=1&ver=281474976710656&serverURL=" + sourceUrl + "&folderIdx=1&visualIdx=5");
    EXPECT_EQ(accepted.status, 200) << accepted.error;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return !push.Messages(3).empty(); }, 60s, 10ms));
    const web::json::value finished = push.Messages(3).at(0).at("sync");
    EXPECT_EQ(finished.at("STATUS").as_integer(), static_cast<int>(Depotry::SyncStates::Finished)) << finished.serialize();
    EXPECT_EQ(finished.at("SERVER").as_string(), sourceUrl + "/depotry/visuals/1/5");
    EXPECT_EQ(push.Messages(1).size(), 1u);
    EXPECT_EQ(ZelTest::ReadFileBytes(LibraryRoot() / "001_Clips" / "005_Pulled clip.png"), ZelTest::ReadFileBytes(file));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return !push.Messages(6).empty(); }, 60s, 10ms));

    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    source->Stop();
}

} // namespace
