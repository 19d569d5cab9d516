/*
 * Checks the requests a ServerConnectionHandler posts and the events it makes of the answers. One
 * test drives a real hub through uploads, a move, a rename and removals, and compares the recorded
 * events with the hub's listing and its files on disk. The others use a canned responder on port
 * 4567 to pin the text of each result and the encoding of the form fields. Request calls return at
 * once, and their results come in while SpinUntil turns the event loop. The handler opens its push
 * channel as well, so a canned reply also goes to that channel.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "DepotryTestSupport.h"
#include "HandlerRecorder.h"
#include "QtPrinting.h"
#include "Service/ServerConnectionHandler.h"
#include "Service/ServerInfoService.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PrivateNetwork.h"

using namespace DepotryTest;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// The file of the library whose name ends so, or an empty path.
fs::path FindInLibrary(const fs::path& root, const std::string& name)
{
    // The whole file name has to match, slot prefix included, as in "001_Circle.png". A directory
    // of that name is passed over.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename().string() == name) {
            return entry.path();
        }
    }
    return {};
}

class RequestTest : public testing::Test {
protected:
    void SetUp() override { EventLoopApplication(); }


    ZelTest::TempDir dir_;
    // Built from dir_, so it has to be declared after it; it is also destroyed before the folder
    // goes.
    CacheFolderFor cache_{dir_.path() / "cache"};
    ZelTest::CapturedLog log_;
    QUuid id_ = QUuid::createUuid();
};

std::string ResultReply(const std::string& body)
{
    // The length counts the bytes of the body, so the client can tell where the result ends.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST_F(RequestTest, TheRealHubTakesUploadsMovesRenamesAndRemovals)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DEPOTRY_TEST_NEEDS_DISPLAY();
    MediaServerProgram hub(dir_.path() / "hub");
    ASSERT_TRUE(hub.Start());
    const fs::path picture = hub.LibraryRoot() / "255_Masks" / "001_Circle.png";
    const std::string bytes = ZelTest::ReadFileBytes(picture);
    ASSERT_FALSE(bytes.empty());
    const fs::path quoted = dir_.path() / "say \"cheese\".png";
    const fs::path plain = dir_.path() / "plain.png";
    ASSERT_TRUE(ZelTest::WriteFileBytes(quoted, bytes));
    // Sixteen extra bytes give this file a hash of its own, which later shows which of the two
    // files sits in which slot.
    ASSERT_TRUE(ZelTest::WriteFileBytes(plain, bytes + std::string(16, '\0')));

    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("connected"); }));

    // The name with its quotes reaches the hub whole; a second upload while
    // one runs is ignored.
    handler.startUpload(0, 1, QString::fromStdString(quoted.string()));
    // Slot 9 is used nowhere else, so finding it empty in the listing later shows that this call
    // stored nothing.
    handler.startUpload(0, 9, QString::fromStdString(plain.string()));
    // The upload's answer and the push channel's notice travel on separate connections, so both
    // are awaited in either order.
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("upload finished") && recorder.Has("library changed"); }))
        << testing::PrintToString(recorder.events);
    // The hub puts the slot in front of the name: slot 1 turns say "cheese".png into 001_say
    // "cheese".png.
    const fs::path landed = FindInLibrary(hub.LibraryRoot(), "001_say \"cheese\".png");
    ASSERT_FALSE(landed.empty()) << hub.LibraryRoot();
    EXPECT_EQ(ZelTest::ReadFileBytes(landed), bytes);
    EXPECT_GT(recorder.uploadProgress, 0);
    handler.startUpload(0, 2, QString::fromStdString(plain.string()));
    // Has would already be true from the first upload, so the finished uploads are counted.
    ASSERT_TRUE(SpinUntil([&] { return recorder.Count("upload finished") == 2; }))
        << testing::PrintToString(recorder.events);
    Server listing = FetchListingUntil(
        kLoopback, [](const Server& server) { return FileIn(server, 0, 1) != nullptr && FileIn(server, 0, 2) != nullptr; });
    const MediaFile* first = FileIn(listing, 0, 1);
    const MediaFile* second = FileIn(listing, 0, 2);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->name, QStringLiteral("001_say \"cheese\".png"));
    EXPECT_EQ(second->name, QStringLiteral("002_plain.png"));
    EXPECT_NE(first->hash, second->hash);
    EXPECT_EQ(FileIn(listing, 0, 9), nullptr);
    // Copied out because second points into listing, which is assigned anew after the move.
    const QString secondHash = second->hash;

    handler.moveVisuals(0, 2, 5);
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("move finished"); })) << testing::PrintToString(recorder.events);
    // The name is spelled as UTF-8 bytes, so the encoding of the source does not matter. An
    // ampersand sent as it is would end the form field early.
    const QString name = QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x94 \xE6\x98\xA0\xE5\x83\x8F & more");
    handler.renameFolders({{0, name}});
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("rename finished 0"); })) << testing::PrintToString(recorder.events);
    listing = FetchListingUntil(kLoopback, [](const Server& server) { return FileIn(server, 0, 2) == nullptr; });
    ASSERT_NE(FileIn(listing, 0, 5), nullptr);
    EXPECT_EQ(FileIn(listing, 0, 5)->hash, secondHash);
    EXPECT_EQ(FileIn(listing, 0, 2), nullptr);
    // The hub names its folders after their slots.
    EXPECT_EQ(listing.folder(listing.getArrayIndexFromSlot(0)).name, QStringLiteral("000_") + name);

    // Removals go one at a time, in order.
    handler.removeVisuals({{0, 1}, {0, 5}});
    // Cancelling transfers must leave the queued removals alone: both still finish below.
    handler.cancelSync();
    // Waiting for the last removal is enough, as they run one after the other.
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("remove finished 0 5"); }))
        << testing::PrintToString(recorder.events);
    std::vector<std::string> removals;
    // Keeps the events that start with "remove"; rfind with position 0 looks at the start alone.
    std::copy_if(recorder.events.begin(), recorder.events.end(), std::back_inserter(removals),
                 [](const std::string& event) { return event.rfind("remove", 0) == 0; });
    EXPECT_EQ(removals, (std::vector<std::string>{"remove finished 0 1", "remove finished 0 5"}));
    listing = FetchListingUntil(kLoopback, [](const Server& server) { return FileIn(server, 0, 5) == nullptr; });
    EXPECT_EQ(FileIn(listing, 0, 1), nullptr);
    EXPECT_EQ(FileIn(listing, 0, 5), nullptr);
    EXPECT_TRUE(FindInLibrary(hub.LibraryRoot(), "001_say \"cheese\".png").empty());
    for (const std::string& event : recorder.events) {
        EXPECT_EQ(event.find("error"), std::string::npos) << event;
    }
    EXPECT_EQ(hub.Quit(), 0);
}

TEST_F(RequestTest, ResultsAreReadIntoTheirTexts)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        std::string body;
        std::string moveEvent;
    };
    // Result 3 passes on the server's own ERROR text, and the unlisted 9 gives an empty reason. A
    // reply with another msg_type is invalid even when its RESULT is 0. The last body is
    // well-formed and reports success, but its 65 KiB of padding gets it refused.
    const Case cases[] = {
        {R"({"msg_type":7,"RESULT":0})", "move finished"},
        {R"({"msg_type":7,"RESULT":1})", "move error Visual is in use"},
        {R"({"msg_type":7,"RESULT":2})", "move error Unknown failure"},
        {R"({"msg_type":7,"RESULT":3,"ERROR":"can't find the visualFile form input variable"})",
         "move error can't find the visualFile form input variable"},
        {R"({"msg_type":7,"RESULT":4})", "move error Media library folder is in use"},
        {R"({"msg_type":7,"RESULT":5})", "move error Reserved or read-only folder"},
        {R"({"msg_type":7,"RESULT":9})", "move error "},
        {R"({"msg_type":6,"RESULT":0})", "move error Invalid response data"},
        {"<html>no</html>", "move error Invalid response data"},
        {R"({"msg_type":7,"RESULT":0,"pad":")" + std::string(65 * 1024, ' ') + "\"}", "move error Invalid response data"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.moveEvent);
        ZelTest::CannedHttpServer responder(ResultReply(test.body), false, 4567);
        ServerConnectionHandler handler(kLoopback, id_, nullptr);
        HandlerRecorder recorder(handler);
        // The move is sent without waiting for the push channel to open.
        handler.moveVisuals(1, 2, 3);
        // On the push channel the canned body has no NUL, so it yields no message and the channel
        // ends with "disconnected 0". The move's event can come before or after that.
        ASSERT_TRUE(SpinUntil([&] { return recorder.events.size() >= 2 && recorder.Has("disconnected 0"); }))
            << testing::PrintToString(recorder.events);
        ASSERT_TRUE(SpinUntil([&] { return recorder.Has(test.moveEvent); })) << testing::PrintToString(recorder.events);
    }
}

TEST_F(RequestTest, RequestsCarryTheirFieldsPercentEncoded)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::CannedHttpServer responder(ResultReply(R"({"msg_type":7,"RESULT":3,"ERROR":"no %s here"})"), false, 4567);
    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    handler.renameFolders({{4, QString::fromUtf8("\xC3\xA9t\xC3\xA9 & co")}, {5, QStringLiteral("x")}});
    handler.removeVisuals({{2, 3}});
    handler.startSync(QHostAddress(QStringLiteral("10.0.0.2")), {{7, 8}});
    // The error for folder 5 shows that a failed rename of folder 4 does not stop the one after
    // it.
    ASSERT_TRUE(SpinUntil([&] {
        return recorder.Has("rename error 5 no %s here") && recorder.Has("remove error 2 3 no %s here");
    })) << testing::PrintToString(recorder.events);
    EXPECT_TRUE(recorder.Has("progress 7 8 0 0"));
    std::vector<std::string> bodies;
    for (const std::string& request : responder.Requests()) {
        // The responder also recorded the push channel's request, which this prefix leaves out.
        if (request.rfind("POST /depotry/execute.html ", 0) == 0) {
            EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
            // Skips the four characters of the blank line that ends the headers.
            bodies.push_back(request.substr(request.find("\r\n\r\n") + 4));
        }
    }
    // Renames, the removal and the sync do not wait for each other, so their order of arrival is
    // not fixed.
    std::sort(bodies.begin(), bodies.end());
    // Encoding is applied to the UTF-8 bytes: a space becomes %20 rather than a plus sign, and &
    // becomes %26, so neither can be taken for form syntax.
    const std::vector<std::string> expected = {
        "req_type=1&serverURL=http%3A%2F%2F10.0.0.2%3A4567&folderIdx=7&visualIdx=8&ver=281474976710656",
        "req_type=2&folderIdx=2&visualIdx=3&ver=281474976710656",
        "req_type=5&folderIdx=4&folderName=%C3%A9t%C3%A9%20%26%20co&ver=281474976710656",
        "req_type=5&folderIdx=5&folderName=x&ver=281474976710656",
    };
    EXPECT_EQ(bodies, expected);
    // A server's text is an argument of the log line, never its format.
    const std::string text = log_.Text();
    EXPECT_NE(text.find("Folder rename failed on server 127.0.0.1 folder 4 reason: no %s here"), std::string::npos)
        << text;
}
