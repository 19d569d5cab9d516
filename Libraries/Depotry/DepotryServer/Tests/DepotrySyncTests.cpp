/*
 * Drives a server's visual syncs from end to end: a form posted to it names a source, the server
 * downloads the visual from there, hands the file to the import callback and reports each stage to
 * its push channel. The fixture records the imports and the channel's messages, and the tests wait
 * on those records, since the answer to the form only says that the sync was taken on. Sources are
 * either a second real server or a peer that sends crafted bytes and can hold its connections
 * open, which keeps syncs transferring for as long as a test needs. Two further tests cover the
 * reading of ids and the closing of the file that a download writes to.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Depotry/DepotryFileBody.h"
#include "Depotry/DepotryMessages.h"
#include "Depotry/DepotryVisualSyncHandler.h"
#include "DepotryServerFixture.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/SmallFileSystem.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Depotry::SyncStates;

// A source of the test's own: every request gets the same crafted bytes;
// held connections stay open for more bytes until the peer goes.
class CraftedPeer {
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns, even while Serve has not yet reached its first poll.
    explicit CraftedPeer(std::string reply, bool hold = false)
        : reply_(std::move(reply))
        , hold_(hold)
        , listener_(ZelTest::BoundLoopbackSocket(port_))
        , stop_(::eventfd(0, EFD_CLOEXEC))
    {
        // After a failure here no thread exists, which is why the destructor asks whether it can
        // be joined.
        if (listener_.get() < 0 || ::listen(listener_.get(), 32) != 0) {
            ADD_FAILURE() << "cannot start the crafted peer";
            return;
        }
        thread_ = std::thread([this] { Serve(); });
    }
    // The write to the eventfd wakes Serve from its endless poll. The held connections are closed
    // only after the join, when nothing can add to the list, so no lock is needed. A client that
    // is slow with its head can delay this by up to 5 seconds a read.
    ~CraftedPeer()
    {
        const uint64_t one = 1;
        if (::write(stop_.get(), &one, sizeof one) != sizeof one) {
            ADD_FAILURE() << "cannot stop the crafted peer";
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        for (const int held : held_) {
            ::close(held);
        }
    }
    CraftedPeer(const CraftedPeer&) = delete;
    CraftedPeer& operator=(const CraftedPeer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Counts every connection ever held: one stays in the list after its client has gone. After
    // ten syncs, one cancel and one successor the count is therefore 11, not 10.
    int Held() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(held_.size());
    }
    // More body on every held connection.
    void SendMore(const std::string& bytes)
    {
        std::lock_guard lock(mutex_);
        // A client may have gone already. MSG_NOSIGNAL turns that into a failed send, where a
        // signal would end the whole test process.
        for (const int held : held_) {
            ::send(held, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
    }

private:
    // Handles one connection at a time: accept, read the head, send the reply, then hold or close.
    // A second client waits in the listen queue meanwhile.
    void Serve()
    {
        for (;;) {
            pollfd waits[2] = {{listener_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
            // The stop is looked at before the listener, so a connection still in the queue does
            // not delay the end.
            if (::poll(waits, 2, -1) <= 0 || waits[1].revents != 0) {
                return;
            }
            const int connection = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            std::string head;
            // The head is read to its blank line but not looked at. If the client closes or stays
            // silent for 5 seconds, the reply is sent all the same.
            while (head.find("\r\n\r\n") == std::string::npos) {
                pollfd wait{connection, POLLIN, 0};
                char block[1024];
                const ssize_t n = ::poll(&wait, 1, 5000) > 0 ? ::recv(connection, block, sizeof block, 0) : -1;
                if (n <= 0) {
                    break;
                }
                head.append(block, static_cast<size_t>(n));
            }
            ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            if (hold_) {
                // Added after the send, so a connection that Held counts has already had its reply
                // written to the socket. Tests rely on this before they send more body.
                std::lock_guard lock(mutex_);
                held_.push_back(connection);
            } else {
                ::close(connection);
            }
        }
    }

    const std::string reply_;
    const bool hold_;
    // Must stay above listener_: members are initialized in the order of declaration, and the
    // listener's initializer takes this port by name and needs it to exist already.
    uint16_t port_ = 0;
    Zel::UniqueFd listener_;
    Zel::UniqueFd stop_;
    mutable std::mutex mutex_;
    std::vector<int> held_;
    std::thread thread_;
};

// The import's wide path as the file system's bytes.
std::string Utf8(const std::wstring& wide)
{
    // Takes each wide character as one whole code point, as on Linux, where wchar_t has 32 bits;
    // surrogate pairs would not be joined.
    std::string text;
    for (const wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Example: é is E9, so the first byte is C0 | 3 = C3 and the second is 80 | 29 = A9.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (c >> 12)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (c >> 18)));
            text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

std::string HexName(const std::string& name)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Read as unsigned, or a byte of 80 and above would give a negative index. "clip.mov" becomes
    // 636C69702E6D6F76.
    for (const unsigned char c : name) {
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 15]);
    }
    return text;
}

// Must differ from the id of the server under test, which refuses to sync with itself.
constexpr const char* kPeerId = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0";

// Each header passed in must bring its own line end, since only the blank line is added here. The
// body's length is not computed, so a caller can announce more bytes than it sends.
std::string PeerReply(const std::string& headers, const std::string& body, const std::string& status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

// One call of the import callback. The bytes are copied while the call runs, because the file goes
// with the sync's directory later.
struct Imported {
    std::string name;
    std::string bytes;
    int folder = 0;
    int slot = 0;
};

// The server under test pulls from a second server in this process, or from
// a crafted peer; its imports are recorded, its messages kept.
class DepotrySyncTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        server_->replace_visual_callback = [this](const std::wstring& path, int folder, int slot,
                                                  pplx::task_completion_event<Depotry::MediaLibraryAsyncOp> event) {
            const fs::path file(Utf8(path));
            // The file is read before the event is set, as setting it lets the sync finish and
            // remove its directory.
            Imported imported{file.filename().string(), ZelTest::ReadFileBytes(file), folder, slot};
            {
                std::lock_guard lock(mutex_);
                imported_.push_back(imported);
            }
            Depotry::MediaLibraryAsyncOp op;
            // Zero lets the import succeed. The failure test sets other values to see which error
            // text each one gives.
            op.result = import_result_;
            event.set(op);
        };
        ASSERT_TRUE(StartServer());
        ASSERT_TRUE(server_->register_push_channel(channel_));
    }
    // The server under test stops first, so its syncs have ended before the source they read from
    // goes away.
    void TearDown() override
    {
        DepotryServerTest::TearDown();
        if (source_) {
            source_->Stop();
        }
    }

    // A second server that serves file as folder 7, slot 3.
    void StartSource(const fs::path& file)
    {
        const uint16_t port = ZelTest::FreeLoopbackPort();
        source_url_ = "http://127.0.0.1:" + std::to_string(port);
        source_ = std::make_shared<Depotry::DepotryHTTPServer>(source_url_ + "/depotry", kRanges, 1, 255);
        // The path is captured by value because the callback outlives this call. Any other folder
        // or slot leaves the path empty.
        source_->visual_path_callback = [file](int folder, int slot,
                                               pplx::task_completion_event<Depotry::VisualPathData> event) {
            Depotry::VisualPathData data;
            if (folder == 7 && slot == 3) {
                data.path = file.string();
            }
            event.set(data);
        };
        ASSERT_TRUE(source_->Start(kHash, kListing));
    }

    // The form goes out exactly as given, with nothing escaped. In these tests req_type 1 starts a
    // sync, 0 cancels the one that syncid names and 4 cancels all of them.
    ZelTest::HttpReply Execute(const std::string& form)
    {
        return client_.Request("POST", base_ + "/depotry/execute.html",
                               {"Content-Type: application/x-www-form-urlencoded"}, form);
    }
    // Folder and slot are texts, so that a test can send "007" and see what becomes of the zeros.
    ZelTest::HttpReply Sync(const std::string& url, const std::string& folder = "7", const std::string& slot = "3")
    {
        return Execute("req_type=1&ver=281474976710656&serverURL=" + url + "&folderIdx=" + folder +
                       "&visualIdx=" + slot);
    }

    std::vector<web::json::value> Messages() const
    {
        std::vector<web::json::value> messages;
        for (const std::string& text : channel_->Sent()) {
            // Shutdown messages carry a prefix in the recording and would not parse as JSON.
            if (text.rfind("shutdown:", 0) != 0) {
                messages.push_back(web::json::value::parse(text));
            }
        }
        return messages;
    }
    // The sync records of one msg_type, in order.
    std::vector<web::json::value> Records(int type) const
    {
        // Type 1 reports a sync taken on, 2 its progress and 3 its end. The result is a fresh
        // copy, so two calls in a row may differ while a sync runs.
        std::vector<web::json::value> records;
        for (const web::json::value& message : Messages()) {
            if (message.at("msg_type").as_integer() == type) {
                records.push_back(message.at("sync"));
            }
        }
        return records;
    }
    // The count covers all syncs since the test began, not only new ones, so a test with several
    // syncs has to raise it each time.
    bool WaitForFinished(std::size_t count, std::chrono::seconds timeout = 60s)
    {
        return ZelTest::WaitUntil([&] { return Records(3).size() >= count; }, timeout, 5ms);
    }
    std::vector<Imported> ImportedFiles()
    {
        std::lock_guard lock(mutex_);
        return imported_;
    }
    // Whether any sync directory is left in the temporary folder.
    static std::size_t SyncDirectories()
    {
        // The temporary folder is looked up on each call, so a TMPDIR set by the test takes effect
        // here as it does in the server, which runs in the same process.
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
            count += entry.path().filename().string().rfind("depotry-sync-", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // Held by the fixture as well, so the records can still be read after the server has stopped.
    std::shared_ptr<RecordingChannel> channel_ = std::make_shared<RecordingChannel>();
    std::shared_ptr<Depotry::DepotryHTTPServer> source_;
    std::string source_url_;
    // Atomic because the test sets it while the callback reads it on a thread of the server's
    // choosing.
    std::atomic<std::int32_t> import_result_{0};
    std::mutex mutex_;
    std::vector<Imported> imported_;
    ZelTest::TempDir dir_;
};

TEST_F(DepotrySyncTest, AVisualOfAnotherServerLandsInTheSameSlotUnderItsName)
{
    // A temporary folder of the test's own: other tests' syncs come and go in the shared one.
    const fs::path temporary = dir_.path() / "tmp";
    // Made before TMPDIR points to it, since the lookup of the temporary folder fails for a path
    // that is no directory.
    fs::create_directories(temporary);
    const ZelTest::ScopedEnvironment own("TMPDIR", temporary.c_str());
    const std::size_t before = SyncDirectories();
    std::string content(3 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 131 % 251);
    }
    // The é takes two bytes, so the name compares equal only if it survives the way to the
    // import's wide path and back through Utf8.
    const fs::path file = dir_.path() / "007 Clouds é.mov";
    ASSERT_TRUE(ZelTest::WriteFileBytes(file, content));
    StartSource(file);

    const ZelTest::HttpReply reply = Sync(source_url_, "007", "3");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    ASSERT_TRUE(WaitForFinished(1));

    const std::vector<Imported> imported = ImportedFiles();
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].name, "007 Clouds é.mov");
    EXPECT_TRUE(imported[0].bytes == content);
    EXPECT_EQ(imported[0].folder, 7);
    EXPECT_EQ(imported[0].slot, 3);

    const std::vector<web::json::value> started = Records(1);
    ASSERT_EQ(started.size(), 1u);
    const std::string id = started[0].at("ID").as_string();
    EXPECT_EQ(started[0].at("STATUS").as_integer(), 0);
    // The folder text goes into the address as received.
    EXPECT_EQ(started[0].at("SERVER").as_string(), source_url_ + "/depotry/visuals/007/3");
    EXPECT_EQ(started[0].at("FLDIDX").as_integer(), 7);

    const std::vector<web::json::value> progress = Records(2);
    // Only the first and the last report are fixed: status 1 at 0 percent and status 2 at 100. How
    // many come between them depends on the time the transfer takes.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front().at("STATUS").as_integer(), 1);
    EXPECT_EQ(progress.front().at("CPERCENT").as_integer(), 0);
    EXPECT_EQ(progress.back().at("STATUS").as_integer(), 2);
    EXPECT_EQ(progress.back().at("CPERCENT").as_integer(), 100);
    EXPECT_EQ(progress.back().at("ID").as_string(), id);

    const web::json::value finished = Records(3).at(0);
    EXPECT_EQ(finished.at("STATUS").as_integer(), static_cast<int>(SyncStates::Finished));
    EXPECT_FALSE(finished.has_field("ERROR"));
    // The handler goes with its directory once it has left the lists.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return SyncDirectories() == before; }, 10s, 5ms));
}

TEST_F(DepotrySyncTest, EachFailureOfTheSourceEndsTheSyncWithItsText)
{
    // The headers of a good answer. Each case leaves one out or spoils it, so the error text shows
    // which check refused the answer.
    const std::string id = std::string("X-Depotry-Server-Id: ") + kPeerId + "\r\n";
    const std::string name = "X-Depotry-Original-Filename: " + HexName("clip.mov") + "\r\n";
    const std::string ownId = "X-Depotry-Server-Id: " + Depotry::IdText(server_->GetServerId()) + "\r\n";
    // A result other than 0 means that the transfer worked and the import refused the file.
    struct Case {
        std::string reply;
        std::string error;
        std::int32_t result = 0;
    };
    const Case cases[] = {
        {PeerReply("Content-Length: 0\r\n" + id + name, ""), "can't get sync file size"},
        {PeerReply("Content-Length: 5\r\n" + name, "abcde"), "server did not send its id"},
        {PeerReply("Content-Length: 5\r\nX-Depotry-Server-Id: not-an-id\r\n" + name, "abcde"),
         "server did not send its id"},
        {PeerReply("Content-Length: 5\r\n" + ownId + name, "abcde"), "cannot sync with myself"},
        // A source that has lost the file is told as such, whatever else its
        // answer lacks.
        {PeerReply("Content-Length: 0\r\n", "", "404 Not Found"), "could not GET the file"},
        {PeerReply("Content-Length: 5\r\n", "abcde", "404 Not Found"), "could not GET the file"},
        {PeerReply("Content-Length: 5\r\n" + id + name, "abcde", "500 Internal Server Error"), "could not GET the file"},
        {PeerReply("Content-Length: 5\r\n" + id, "abcde"), "can't get original file name"},
        {PeerReply("Content-Length: 5\r\n" + id + "X-Depotry-Original-Filename: \"\r\n", "abcde"),
         "can't get original file name"},
        {PeerReply("Content-Length: 5\r\n" + id + "X-Depotry-Original-Filename: " + HexName("a/..") + "\r\n",
                   "abcde"),
         "can't get original file name"},
        {PeerReply("Content-Length: 5\r\n" + id + "X-Depotry-Original-Filename: \"414\"\r\n", "abcde"),
         "file name is not hexadecimal: odd number of digits"},
        {PeerReply("Content-Length: 5\r\n" + id + "X-Depotry-Original-Filename: 4G\r\n", "abcde"),
         "file name is not hexadecimal"},
        {PeerReply("Content-Length: 5\r\n" + id + name, "abcde"), "Visual is in use", 1},
        {PeerReply("Content-Length: 5\r\n" + id + name, "abcde"), "Unknown error", 2},
        {PeerReply("Content-Length: 5\r\n" + id + name, "abcde"), "Unknown error", 5},
    };
    // Finished records add up over the cases, so the wait has to ask for one more each time and
    // the newest is the last.
    std::size_t ended = 0;
    for (const Case& c : cases) {
        import_result_ = c.result;
        CraftedPeer peer(c.reply);
        ASSERT_EQ(Sync(peer.Url()).status, 200);
        ASSERT_TRUE(WaitForFinished(++ended)) << c.error;
        const web::json::value finished = Records(3).back();
        EXPECT_EQ(finished.at("STATUS").as_integer(), static_cast<int>(SyncStates::Failed)) << c.error;
        EXPECT_EQ(finished.has_field("ERROR") ? finished.at("ERROR").as_string() : "", c.error) << c.reply;
        const bool logged = LogText().find("Exception during sync request handling: " + c.error) != std::string::npos;
        // An import's refusal reaches the client as a text but is not logged as an exception, so
        // the cases with results 1, 2 and 5 expect no log line.
        EXPECT_EQ(logged, c.result == 0) << c.error;
    }
    // A length that does not read, and a source that is not there.
    CraftedPeer bad(PeerReply("Content-Length: 12abc\r\n" + id + name, "abcde"));
    ASSERT_EQ(Sync(bad.Url()).status, 200);
    ASSERT_TRUE(WaitForFinished(++ended));
    // Here the text only has to name the header at fault; for the absent source below, it only has
    // to be there at all.
    EXPECT_NE(Records(3).back().at("ERROR").as_string().find("Content-Length"), std::string::npos);
    ASSERT_EQ(Sync("http://127.0.0.1:" + std::to_string(ZelTest::FreeLoopbackPort())).status, 200);
    ASSERT_TRUE(WaitForFinished(++ended));
    EXPECT_FALSE(Records(3).back().at("ERROR").as_string().empty());
}

TEST_F(DepotrySyncTest, ANameThatClimbsOutLandsInTheSyncsOwnDirectory)
{
    CraftedPeer peer(PeerReply(std::string("Content-Length: 3\r\nX-Depotry-Server-Id: ") + kPeerId +
                                   "\r\nX-Depotry-Original-Filename: \"" + HexName("../../x.mov") + "\"\r\n",
                               "xyz"));
    ASSERT_EQ(Sync(peer.Url()).status, 200);
    ASSERT_TRUE(WaitForFinished(1));
    EXPECT_EQ(Records(3).back().at("STATUS").as_integer(), static_cast<int>(SyncStates::Finished));
    const std::vector<Imported> imported = ImportedFiles();
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].name, "x.mov");
    EXPECT_EQ(imported[0].bytes, "xyz");
    // From a sync directory inside the temporary folder, "../../x.mov" would lead to that folder's
    // parent. With /tmp as the folder, that is /x.mov.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path().parent_path() / "x.mov"));
}

TEST_F(DepotrySyncTest, TenTransferAnEleventhWaitsAndCancelsFreeTheirPlaces)
{
    // Four of 1000 bytes and then silence: every sync that gets a connection stays in transfer
    // until it is canceled.
    CraftedPeer peer(PeerReply(std::string("Content-Length: 1000\r\nX-Depotry-Server-Id: ") + kPeerId + "\r\n",
                               "part"),
                     true);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(Sync(peer.Url()).status, 200);
    }
    // Ten held connections are ten syncs that had their answer; the other two of the twelve have
    // not asked the source yet.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return peer.Held() == 10; }, 60s, 5ms));
    std::vector<std::string> ids;
    // Waiting syncs are announced too, so there are twelve records, and their order gives the ids
    // used below.
    for (const web::json::value& started : Records(1)) {
        EXPECT_EQ(started.at("STATUS").as_integer(), 0);
        ids.push_back(started.at("ID").as_string());
    }
    ASSERT_EQ(ids.size(), 12u);
    {
        // The lists may only be read under this mutex. The block releases it before the next
        // requests, which change the same lists.
        std::lock_guard lock(server_->sync_mutex());
        EXPECT_EQ(server_->running_syncs().size(), 10u);
        EXPECT_EQ(server_->waiting_syncs().size(), 2u);
        // A listener that registers now hears the running ones first.
        const web::json::value active = server_->collect_active_transfers().at("active_transfers");
        // The ten running syncs take places 0 to 9 with status 1; the waiting ones follow at 10
        // and 11 with status 0, in the order they were asked for.
        ASSERT_EQ(active.size(), 12u);
        EXPECT_EQ(active.at(0).at("STATUS").as_integer(), 1);
        EXPECT_EQ(active.at(10).at("STATUS").as_integer(), 0);
        EXPECT_EQ(active.at(11).at("ID").as_string(), ids[11]);
    }

    // The twelfth leaves the queue at once and no other sync starts for it.
    ASSERT_EQ(Execute("req_type=0&syncid=" + ids[11]).status, 200);
    ASSERT_TRUE(WaitForFinished(1));
    EXPECT_EQ(Records(3).at(0).at("ID").as_string(), ids[11]);
    EXPECT_EQ(Records(3).at(0).at("STATUS").as_integer(), static_cast<int>(SyncStates::Canceled));
    EXPECT_FALSE(Records(3).at(0).has_field("ERROR"));
    // Ids that match nothing change nothing.
    EXPECT_EQ(Execute("req_type=0&syncid=not-an-id").status, 200);
    EXPECT_EQ(Execute("req_type=0&syncid=" + std::string(kPeerId)).status, 200);

    // A running one's cancel starts the eleventh.
    ASSERT_EQ(Execute("req_type=0&syncid=" + ids[0]).status, 200);
    ASSERT_TRUE(WaitForFinished(2));
    EXPECT_EQ(Records(3).at(1).at("ID").as_string(), ids[0]);
    EXPECT_EQ(Records(3).at(1).at("STATUS").as_integer(), static_cast<int>(SyncStates::Canceled));
    EXPECT_TRUE(ZelTest::WaitUntil(
        [&] {
            for (const web::json::value& progress : Records(2)) {
                if (progress.at("ID").as_string() == ids[10] && progress.at("STATUS").as_integer() == 1) {
                    return true;
                }
            }
            return false;
        },
        60s, 5ms));
    // The peer never forgets a connection, so the eleventh sync's makes 11 although only ten are
    // running.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return peer.Held() == 11; }, 60s, 5ms));

    // Values are not decoded: "%2B4" is no number.
    ASSERT_EQ(Execute("req_type=%2B4").status, 400);
    // The plus sign is read as part of the number, so this is type 4. It ends the ten syncs that
    // are left, which with the two canceled before makes the 12 awaited here.
    ASSERT_EQ(Execute("req_type=+4").status, 200);
    ASSERT_TRUE(WaitForFinished(12));
    for (const web::json::value& finished : Records(3)) {
        EXPECT_EQ(finished.at("STATUS").as_integer(), static_cast<int>(SyncStates::Canceled));
    }
    std::lock_guard lock(server_->sync_mutex());
    EXPECT_TRUE(server_->running_syncs().empty());
    EXPECT_TRUE(server_->waiting_syncs().empty());
}

TEST_F(DepotrySyncTest, ProgressIsReportedAtMostOnceASecondOfTheClock)
{
    // The download hands the body on in blocks of the chunk size.
    constexpr std::size_t kBlock = Depotry::DepotryVisualSyncHandler::kChunkSize;
    // Nanoseconds that move only when the test says so. The real sleeps below give a wrong report
    // time to appear without bringing the next one due.
    std::atomic<std::int64_t> now{5'000'000'000};
    server_->sync_clock = [&now] { return now.load(); };
    CraftedPeer peer(PeerReply("Content-Length: " + std::to_string(4 * kBlock) + "\r\nX-Depotry-Server-Id: " + kPeerId +
                                   "\r\nX-Depotry-Original-Filename: " + HexName("p.mov") + "\r\n",
                               std::string(kBlock, 'a')),
                     true);
    ASSERT_EQ(Sync(peer.Url()).status, 200);
    const auto reports = [&] { return Records(2).size(); };
    // The two reports are the one at the start and the one for the first data. With the clock
    // standing still, no third may follow.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return reports() >= 2 && peer.Held() == 1; }, 60s, 5ms));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(reports(), 2u);
    const web::json::value first = Records(2).at(1);
    EXPECT_EQ(first.at("SPEEDBPS").as_integer(), 0);
    // The first data may have been reported before or after a full block was counted: one block of
    // four is 25 percent, anything less shows as 0 here.
    const std::int64_t firstBytes = first.at("CPERCENT").as_integer() == 25 ? kBlock : 0;
    EXPECT_TRUE(first.at("CPERCENT").as_integer() == 25 || first.at("CPERCENT").as_integer() == 0);

    // One nanosecond short of a second: the second block must pass without a report.
    now += 999'999'999;
    peer.SendMore(std::string(kBlock, 'b'));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports(), 2u);
    // Now exactly one second has passed, and the next block brings the report.
    now += 1;
    peer.SendMore(std::string(kBlock, 'c'));
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return reports() >= 3; }, 60s, 5ms));
    const web::json::value second = Records(2).at(2);
    // The client's blocks need not start where the peer's do: the second
    // report counts what came since the first, at most the two new blocks.
    const std::int64_t speed = second.at("SPEEDBPS").as_integer();
    const std::int64_t percent = second.at("CPERCENT").as_integer();
    EXPECT_GT(speed, 0);
    // If the first report stood at 25 percent and this one at 75, two blocks came in one second:
    // the speed is two blocks, and with the first block that makes the limit of three.
    EXPECT_LE(speed + firstBytes, static_cast<std::int64_t>(3 * kBlock));
    EXPECT_GE(percent, 50);
    EXPECT_LE(percent, 75);
    EXPECT_EQ(second.at("STATUS").as_integer(), 1);

    peer.SendMore(std::string(kBlock, 'd'));
    ASSERT_TRUE(WaitForFinished(1));
    const std::vector<web::json::value> progress = Records(2);
    // The clock has not moved since the last report, so the final one is not held back by the one
    // second rule. It gives a speed of 0.
    EXPECT_EQ(progress.back().at("CPERCENT").as_integer(), 100);
    EXPECT_EQ(progress.back().at("SPEEDBPS").as_integer(), 0);
    EXPECT_EQ(progress.back().at("STATUS").as_integer(), 2);
    EXPECT_EQ(Records(3).at(0).at("STATUS").as_integer(), static_cast<int>(SyncStates::Finished));
    ASSERT_EQ(ImportedFiles().size(), 1u);
    EXPECT_TRUE(ImportedFiles()[0].bytes == std::string(kBlock, 'a') + std::string(kBlock, 'b') +
                                                std::string(kBlock, 'c') + std::string(kBlock, 'd'));
}

// Stop returns once the canceled syncs have ended: none is left in the
// temporary folder and none goes on behind the server's owner.
TEST_F(DepotrySyncTest, StopDropsWaitingSyncsSilentlyCancelsTransferringOnesAndReturnsOnceTheyEnded)
{
    const fs::path temporary = dir_.path() / "tmp";
    fs::create_directories(temporary);
    const ZelTest::ScopedEnvironment own("TMPDIR", temporary.c_str());
    CraftedPeer peer(PeerReply(std::string("Content-Length: 1000\r\nX-Depotry-Server-Id: ") + kPeerId + "\r\n", "x"),
                     true);
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(Sync(peer.Url()).status, 200);
    }
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return peer.Held() == 10; }, 60s, 5ms));
    // Eleven syncs were asked for, but the waiting one has no directory yet.
    EXPECT_EQ(SyncDirectories(), 10u);
    const std::string waiting = Records(1).at(10).at("ID").as_string();
    // TearDown stops the server again, so Stop has to bear a second call.
    server_->Stop();
    // Checked at once and without a wait, because the directories must be gone by the time Stop
    // returns.
    EXPECT_EQ(SyncDirectories(), 0u);
    EXPECT_EQ(Records(3).size(), 10u);
    // Time for a late record to show up, had a sync gone on after Stop.
    std::this_thread::sleep_for(200ms);
    const std::vector<web::json::value> finished = Records(3);
    EXPECT_EQ(finished.size(), 10u);
    for (const web::json::value& record : finished) {
        EXPECT_EQ(record.at("STATUS").as_integer(), static_cast<int>(SyncStates::Canceled));
        // The waiting sync was announced as started, but it gets no finished record.
        EXPECT_NE(record.at("ID").as_string(), waiting);
    }
    EXPECT_EQ(LogText().find("Exception during sync request handling"), std::string::npos) << LogText();
}

TEST_F(DepotrySyncTest, AVisualThatCannotFitTheTemporaryFolderEndsTheSyncWithAText)
{
    ZEL_TEST_ON_SMALL_FILE_SYSTEM(folder, 1024);
    const ZelTest::ScopedEnvironment small("TMPDIR", folder.c_str());
    const std::string id = std::string("X-Depotry-Server-Id: ") + kPeerId + "\r\nX-Depotry-Original-Filename: " +
                           HexName("big.mov") + "\r\n";
    // The peer sends a single byte and holds the connection, so the refusal can only come from the
    // announced length, not from a disk that filled up.
    CraftedPeer big(PeerReply("Content-Length: " + std::to_string(2 << 20) + "\r\n" + id, "b"), true);
    ASSERT_EQ(Sync(big.Url()).status, 200);
    ASSERT_TRUE(WaitForFinished(1));
    EXPECT_EQ(Records(3).back().at("ERROR").as_string(), "not enough free space in the temporary folder for the visual");
    // What was refused holds nothing back: a visual that fits lands.
    CraftedPeer fits(PeerReply("Content-Length: " + std::to_string(600 << 10) + "\r\n" + id, std::string(600 << 10, 'f')));
    ASSERT_EQ(Sync(fits.Url()).status, 200);
    ASSERT_TRUE(WaitForFinished(2));
    EXPECT_EQ(Records(3).back().at("STATUS").as_integer(), static_cast<int>(SyncStates::Finished));
    ASSERT_EQ(ImportedFiles().size(), 1u);
    EXPECT_EQ(ImportedFiles()[0].bytes.size(), 600u << 10);
    // The finished message goes out before the sync's directory is removed, hence the wait.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::is_empty(folder); }, 10s, 5ms));
}

TEST_F(DepotrySyncTest, RefusedSyncRequestsAreAnswered400)
{
    const std::string url = "http://127.0.0.1:9";
    // Each form spoils one thing: a missing server, folder or slot; folder 241, in the gap between
    // the ranges 0 to 240 and 242; slot 0, below the first slot 1; another scheme; a user in the
    // address, plain or escaped; a folder in words; a broken escape.
    const char* forms[] = {
        "req_type=1&folderIdx=7&visualIdx=3",
        "req_type=1&serverURL=http://127.0.0.1:9&visualIdx=3",
        "req_type=1&serverURL=http://127.0.0.1:9&folderIdx=7",
        "req_type=1&serverURL=http://127.0.0.1:9&folderIdx=241&visualIdx=3",
        "req_type=1&serverURL=http://127.0.0.1:9&folderIdx=7&visualIdx=0",
        "req_type=1&serverURL=https://127.0.0.1:9&folderIdx=7&visualIdx=3",
        "req_type=1&serverURL=http://user:pw@127.0.0.1:9&folderIdx=7&visualIdx=3",
        "req_type=1&serverURL=http%3A%2F%2Fuser%40127.0.0.1&folderIdx=7&visualIdx=3",
        "req_type=1&serverURL=http://127.0.0.1:9&folderIdx=seven&visualIdx=3",
        "req_type=1&serverURL=http://127.0.0.1:9%zz&folderIdx=7&visualIdx=3",
    };
    for (const char* form : forms) {
        EXPECT_EQ(Execute(form).status, 400) << form;
    }
    EXPECT_NE(LogText().find("Error during processing an sync request"), std::string::npos);
    // The refusal comes before a sync exists, so no listener hears of one.
    EXPECT_TRUE(Records(1).empty());
}

TEST(DepotrySyncIds, IdsReadInEitherCaseWithSpaceBeforeTheirParts)
{
    const Depotry::Id id = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x49, 0x78,
                            0x86, 0x95, 0xa4, 0xb3, 0xc2, 0xd1, 0xe0, 0xf0};
    struct Case {
        const char* text;
        bool reads;
    };
    // Spaces may stand before a part or its dash. The dashes themselves, all 16 bytes and an end
    // right after the last digit are required.
    for (const Case& c : {Case{"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0", true},
                          Case{"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0", true},
                          Case{" 0f1e2d3c -4b5a-4978-8695-a4b3c2d1e0f0", true},
                          Case{"0f1e2d3c4b5a49788695a4b3c2d1e0f0", false},
                          Case{"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f", false},
                          Case{"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0x", false}, Case{"", false}}) {
        const std::optional<Depotry::Id> read = Depotry::DepotryVisualSyncHandler::read_id(c.text);
        EXPECT_EQ(read.has_value(), c.reads) << c.text;
        if (c.reads && read) {
            EXPECT_EQ(*read, id) << c.text;
        }
    }
}

// A failed sync closes its download while the HTTP client may still write
// to it or close it too.
TEST(DepotryFileSinkTest, ClosesRacingWritesCloseTheFileOnceAndNoBlockLandsInAFileThatTakesItsNumber)
{
    const ZelTest::TempDir dir;
    const fs::path download = dir.path() / "download";
    const fs::path other = dir.path() / "other";
    const std::string block(4096, 'x');
    // A single round may miss the moment where a write and the closes overlap, so the race is run
    // many times, each on a newly emptied file.
    for (int round = 0; round < 200; ++round) {
        const int fd = ::open(download.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // The sink owns the descriptor from here on. The test must not close it, as its number may
        // belong to another file by then.
        concurrency::streams::streambuf<std::uint8_t> sink = Depotry::DepotryFileSink::open(fd).streambuf();
        std::atomic<int> failed_closes{0};
        std::atomic<bool> closed{false};
        // Three places, for the writer and the two closers: none goes on before all have arrived.
        std::latch start(3);
        auto close = [&] {
            start.arrive_and_wait();
            try {
                // The wait rethrows a failed close. The closer that comes second must succeed as
                // well, so any exception counts as a failure.
                sink.close(std::ios_base::out).wait();
            } catch (const std::exception&) {
                ++failed_closes;
            }
            closed = true;
        };
        std::thread writer([&] {
            start.arrive_and_wait();
            while (!closed) {
                try {
                    // The block is not copied, so the wait has to end before its memory may go. A
                    // write that meets the closed sink throws and ends the loop; otherwise the
                    // closed flag does.
                    sink.putn_nocopy(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()).wait();
                } catch (const std::exception&) {
                    break;
                }
            }
        });
        std::thread first(close);
        std::thread second(close);
        first.join();
        second.join();
        // A file opened now takes the freed number while the writer may still run.
        const int reused = ::open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Joined before the check on the new descriptor, since a failed check returns and a thread
        // still joinable then would end the process. The sizes below are also final only after
        // this.
        writer.join();
        ASSERT_GE(reused, 0);
        ::close(reused);
        EXPECT_EQ(failed_closes, 0) << "round " << round;
        // A single block written to the reused number would make this 4096.
        EXPECT_EQ(fs::file_size(other), 0u) << "round " << round;
        // A write under way is finished before the file closes, so the size is a whole number of
        // blocks, such as 12288 for three. A close in its midst could leave a part of one.
        EXPECT_EQ(fs::file_size(download) % block.size(), 0u) << "round " << round;
    }
}

} // namespace
