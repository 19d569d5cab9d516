#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <cpprest/json.h>

#include "Depotry/DepotryHTTPServer.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/NulStreamReader.h"
#include "ZelTest/PrivateNetwork.h"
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
