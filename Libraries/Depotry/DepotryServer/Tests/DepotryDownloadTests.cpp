/*
 * Requests thumbnails and visual files from a running server over HTTP and checks status, headers,
 * body and log text. The fixture writes two files to a temporary folder and installs two lookup
 * callbacks that record the folder and slot and answer by slot number, so a request's path picks
 * its outcome. The callbacks are installed before the server starts, and the tests then rely on
 * those fixed slots. One test uses raw sockets in place of the HTTP client, to watch what Stop
 * does to connections that are still open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "DepotryServerFixture.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Depotry::Id;

// kTag spells these sixteen bytes in the same order as uppercase hexadecimal between quotes: 0xab,
// 0x01, 0x23 become AB0123, and the whole tag has 32 digits and two quotes. Change one constant
// and the other must follow.
constexpr Id kVisualId = {0xab, 0x01, 0x23, 0x45, 0x67, 0x89, 0xcd, 0xef, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
constexpr const char* kTag = "\"AB0123456789CDEF1032547698BADCFE\"";

// The server with a library of a few slots: folder 3, slot 12 holds a
// thumbnail and the visual file abc; slot 13 has an all-zero id; slot 14's
// files are missing on disk; slot 99's lookup fails; every other slot is empty.
class DepotryDownloadTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        // The length is given because the bytes hold a zero: 8 signature bytes, the zero and
        // "thumb" make 14. Without it the string would end before "thumb", and the download would
        // not be tried on binary content.
        ASSERT_TRUE(ZelTest::WriteFileBytes(Png(), std::string("\x89PNG\r\n\x1a\n\0thumb", 14)));
        // 200000 bytes of v and 4 more, the first of them a zero, make a file of 200004 bytes.
        ASSERT_TRUE(ZelTest::WriteFileBytes(Visual(), std::string(200000, 'v') + std::string("\0end", 4)));
        server_->thumbnail_callback = [this](int folder, int slot, pplx::task_completion_event<Depotry::ThumbnailData> event) {
            asked_.emplace_back(folder, slot);
            Depotry::ThumbnailData data;
            if (folder == 3 && slot == 12) {
                data = {Png().string(), kVisualId};
            } else if (folder == 3 && slot == 13) {
                data = {Png().string(), Id{}};
            } else if (folder == 3 && slot == 14) {
                data = {(dir_.path() / "gone.png").string(), kVisualId};
            } else if (folder == 3 && slot == 99) {
                event.set_exception(std::runtime_error("library failure"));
                // The event takes one outcome, so the failing slot must leave before the set at
                // the end.
                return;
            }
            // A slot without a branch sends the default data, which names no file; the tests
            // expect a 404 for it.
            event.set(data);
        };
        server_->visual_path_callback = [this](int folder, int slot, pplx::task_completion_event<Depotry::VisualPathData> event) {
            asked_.emplace_back(folder, slot);
            Depotry::VisualPathData data;
            if (folder == 3 && slot == 12) {
                data.path = Visual().string();
            } else if (folder == 3 && slot == 14) {
                data.path = (dir_.path() / "gone.mov").string();
            }
            event.set(data);
        };
        ASSERT_TRUE(StartServer());
    }

    fs::path Png() const { return dir_.path() / "thumb.png"; }
    fs::path Visual() const { return dir_.path() / "abc"; }

    ZelTest::TempDir dir_;
    std::vector<std::pair<int, int>> asked_;
};

// A name loses its extension and the rest must read as a decimal int. "012" and "+3" read as 12
// and 3; "1.2.png" leaves "1.2" and ".png" leaves nothing, so both fail with the conversion's
// text. 2147483648 is one past the largest int and fails too, while 2147483647 converts and is
// merely not found. "-1" converts as well but is refused with an empty body.
TEST_F(DepotryDownloadTest, ThumbnailNamesAndFoldersConvertAsDecimalNumbers)
{
    struct Case {
        const char* path;
        long status;
        const char* body;
    };
    const std::string cast = "bad lexical cast: source type value could not be interpreted as target";
    const Case cases[] = {
        {"/depotry/thumbnails/3/12.png", 200, nullptr}, {"/depotry/thumbnails/3/12", 200, nullptr},
        {"/depotry/thumbnails/3/12.jpg", 200, nullptr}, {"/depotry/thumbnails/3/012.png", 200, nullptr},
        {"/depotry/thumbnails/+3/12.png?x=1", 200, nullptr}, {"/depotry/thumbnails/3/1.2.png", 400, cast.c_str()},
        {"/depotry/thumbnails/3/.png", 400, cast.c_str()}, {"/depotry/thumbnails/-1/12.png", 400, ""},
        {"/depotry/thumbnails/2147483648/1.png", 400, cast.c_str()},
        {"/depotry/thumbnails/3/2147483647.png", 404, ""}, {"/depotry/thumbnails/3/50.png", 404, ""},
    };
    // A body of nullptr marks the 200 cases, which are compared with the file instead. Cases with
    // another status need a text, even an empty one, because the body is compared with it as a C
    // string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ZelTest::HttpReply reply = Get(c.path);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(reply.Header("content-type"), "image/png");
            EXPECT_EQ(reply.body, ZelTest::ReadFileBytes(Png()));
            EXPECT_EQ(reply.Header("etag"), kTag);
        } else {
            EXPECT_EQ(reply.body, c.body);
        }
    }
    // The first case asks for 3/12 and the last for 3/50, so the two ends of the record also show
    // that folder comes before slot.
    EXPECT_EQ(asked_.front(), (std::pair{3, 12}));
    EXPECT_EQ(asked_.back(), (std::pair{3, 50}));
    const std::string log = LogText();
    EXPECT_NE(log.find("Bad thumbnail request \n"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not find thumbnail during GET /depotry/thumbnails/3/50.png"), std::string::npos);
}

TEST_F(DepotryDownloadTest, AThumbnailRevalidatesByItsTag)
{
    struct Case {
        const char* path;
        std::string tag;
        long status;
    };
    // The outcome depends on the tag's form first. A matching tag gives 304, also when marked weak
    // or written in lowercase; a well-formed tag of another id gives 200; a star gives 412, quoted
    // or not; a text of the wrong length gives 400.
    const Case cases[] = {
        {"/depotry/thumbnails/3/12.png", kTag, 304},
        {"/depotry/thumbnails/3/12.png", std::string("W/") + kTag, 304},
        {"/depotry/thumbnails/3/12.png", "\"ab0123456789cdef1032547698badcfe\"", 304},
        // The tag is compared before the file is opened.
        {"/depotry/thumbnails/3/14.png", kTag, 304},
        {"/depotry/thumbnails/3/12.png", "\"00000000000000000000000000000000\"", 200},
        {"/depotry/thumbnails/3/12.png", "*", 412},
        {"/depotry/thumbnails/3/12.png", "\"*\"", 412},
        {"/depotry/thumbnails/3/12.png", "\"ABCD\"", 400},
        {"/depotry/thumbnails/3/12.png", std::string(40, '/'), 400},
        // 32 characters that are not all hexadecimal digits, quoted or bare.
        {"/depotry/thumbnails/3/12.png", "\"ab0123456789cdef1032547698badcfg\"", 500},
        {"/depotry/thumbnails/3/12.png", "-b0123456789cdef1032547698badcfe", 500},
        {"/depotry/thumbnails/3/12.png", "ab0123456789 def1032547698badcfe", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const ZelTest::HttpReply reply = Get(c.path, {"If-None-Match: " + c.tag});
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 500) {
            EXPECT_EQ(reply.Header("content-type"), "text/plain; charset=utf-8");
            EXPECT_NE(reply.body.find("not a hexadecimal digit"), std::string::npos) << reply.body;
            // The logged line must end in the very text the client got, so the body is part of
            // what is searched for.
            EXPECT_NE(LogText().find("Exception caught during thumbnail request processing: " + reply.body),
                      std::string::npos);
        } else if (c.status != 200) {
            EXPECT_EQ(reply.body, "");
        }
        // The tag goes out with a 200 alone: neither a 304 nor a refusal repeats it.
        if (c.status != 200) {
            EXPECT_FALSE(reply.Has("etag"));
        }
    }
    // An all-zero id sends no tag.
    const ZelTest::HttpReply zero = Get("/depotry/thumbnails/3/13.png");
    EXPECT_EQ(zero.status, 200);
    EXPECT_FALSE(zero.Has("etag"));
}

TEST_F(DepotryDownloadTest, FailuresOfTheBridgeOrTheFileAre500WithTheirText)
{
    const ZelTest::HttpReply missing = Get("/depotry/thumbnails/3/14.png");
    EXPECT_EQ(missing.status, 500);
    // The text comes from the failed opening of the file, so the test asks only that there is one.
    // Slot 99 fails with a text of its own and can be compared exactly.
    EXPECT_FALSE(missing.body.empty());
    const ZelTest::HttpReply bridge = Get("/depotry/thumbnails/3/99.png");
    EXPECT_EQ(bridge.status, 500);
    EXPECT_EQ(bridge.body, "library failure");
    const ZelTest::HttpReply visual = Get("/depotry/visuals/3/14");
    EXPECT_EQ(visual.status, 500);
    EXPECT_FALSE(visual.body.empty());
    EXPECT_NE(LogText().find("Exception caught during visual request processing: "), std::string::npos);
}

TEST_F(DepotryDownloadTest, AVisualDownloadCarriesTheFileItsNameAndTheServerId)
{
    const ZelTest::HttpReply reply = Get("/depotry/visuals/3/12");
    EXPECT_EQ(reply.status, 200);
    // EXPECT_TRUE keeps a mismatch from printing both strings of 200004 bytes.
    EXPECT_TRUE(reply.body == ZelTest::ReadFileBytes(Visual()));
    EXPECT_EQ(reply.Header("content-type"), "application/octet-stream");
    EXPECT_EQ(reply.Header("content-length"), std::to_string(fs::file_size(Visual())));
    // The name travels as the hexadecimal digits of its bytes: "abc" is 61 62 63.
    EXPECT_EQ(reply.Header("x-depotry-original-filename"), "616263");
    EXPECT_FALSE(reply.Has("etag"));
    const std::string id = reply.Header("x-depotry-server-id");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    // The id belongs to the server and not to the request, so a second download carries the same
    // one.
    EXPECT_EQ(Get("/depotry/visuals/3/12").Header("x-depotry-server-id"), id);
}

TEST_F(DepotryDownloadTest, StopEndsOpenConnectionsAlsoADownloadItsClientNoLongerReads)
{
    // Far more than the connection's buffers hold: the sending waits for the
    // client, which reads only the head.
    fs::resize_file(Visual(), std::uint64_t{1} << 30);
    // The file now has 1 GiB, and this client stops reading after the headers, so the server is in
    // the middle of sending when Stop is called.
    const int stalled = ConnectAndSend(port_, "GET /depotry/visuals/3/12 HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_GE(stalled, 0);
    RawExchange download;
    ReadUntil(stalled, download, [](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; },
              std::chrono::seconds(30));
    ASSERT_EQ(download.received.rfind("HTTP/1.1 200", 0), 0u) << download.received;
    // An idle connection after its answer.
    const int idle = ConnectAndSend(port_, "GET /depotry/library.json?ver=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_GE(idle, 0);
    RawExchange listing;
    ReadUntil(idle, listing, [](const std::string& text) { return text.find(kListing) != std::string::npos; },
              std::chrono::seconds(30));
    // The listing's connection must still be open here, or the check after Stop would prove
    // nothing about idle connections.
    ASSERT_FALSE(listing.closed);
    server_->Stop();
    // The exchanges go by pointer so that further reading adds to what was received before. The
    // predicate never holds, so the reading waits for the close, with 60 seconds as its bound.
    for (const auto& [socket, exchange] : {std::pair{stalled, &download}, std::pair{idle, &listing}}) {
        ReadUntil(socket, *exchange, [](const std::string&) { return false; }, std::chrono::seconds(60));
        ::close(socket);
        EXPECT_TRUE(exchange->closed);
    }
    // Fewer bytes than the file has show that the download was cut off and not finished.
    EXPECT_LT(download.received.size(), std::size_t{1} << 30);
}

TEST_F(DepotryDownloadTest, VisualSlotsAreWholeNumbers)
{
    // Unlike a thumbnail's name, a visual's slot has no extension removed, so "12.mov" fails to
    // convert. "-3" does convert and is refused without a text.
    EXPECT_EQ(Get("/depotry/visuals/3/12.mov").status, 400);
    EXPECT_EQ(Get("/depotry/visuals/3/12.mov").body,
              "bad lexical cast: source type value could not be interpreted as target");
    const ZelTest::HttpReply negative = Get("/depotry/visuals/-3/12");
    EXPECT_EQ(negative.status, 400);
    EXPECT_EQ(negative.body, "");
    const ZelTest::HttpReply empty = Get("/depotry/visuals/3/40");
    EXPECT_EQ(empty.status, 404);
    EXPECT_EQ(empty.body, "");
}

} // namespace
