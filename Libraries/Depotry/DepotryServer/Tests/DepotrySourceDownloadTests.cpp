/*
 * Runs a source download against canned HTTP answers and checks what it hands to its two
 * callbacks: the answer's head, then the body in blocks with a running total. Where a download
 * succeeds, Fetch gathers both callbacks' input into one record to compare with the expected
 * status, header, bytes and block sizes. The other tests look at how a run ends: broken or silent
 * sources, a cancel before or during the run, and a handler that throws must each come out of run
 * as an exception. Every source is local to its test, so nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Depotry/DepotrySourceDownload.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Depotry::DepotrySourceDownload;

// What one run delivered. The status stays 0 and the marker empty unless the head callback ran, so
// a run without a head shows up in the comparisons.
struct Fetched {
    int status = 0;
    std::string marker;
    std::string body;
    std::vector<std::size_t> blocks;
    bool counted = true; // every block's running total matched the bytes so far
};

// The callbacks write to a local by reference, which works because run calls them before it
// returns. An exception from run passes straight through and the partial record is lost.
Fetched Fetch(DepotrySourceDownload& download, const std::string& url, std::size_t block)
{
    Fetched fetched;
    download.run(
        web::uri(url), block,
        [&](const web::http::http_response& head) {
            fetched.status = head.status_code();
            const auto found = head.headers().find("X-Marker");
            fetched.marker = found != head.headers().end() ? found->second : "";
        },
        [&](const std::uint8_t* data, std::size_t size, std::uint64_t received) {
            fetched.body.append(reinterpret_cast<const char*>(data), size);
            fetched.blocks.push_back(size);
            // Once false it stays false, so one wrong total in the middle is not hidden by later
            // right ones. The block is appended first, because the total includes it.
            fetched.counted = fetched.counted && received == fetched.body.size();
        });
    return fetched;
}

// The path is repeated in the request line that the first test expects, so the two must change
// together.
std::string Url(const ZelTest::CannedHttpServer& server)
{
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/depotry/visuals/1/2";
}

// The values repeat only every 251 bytes (0, 131, 11, ...), which does not divide a power of two,
// so a block that is lost, doubled or swapped changes the text.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    return bytes;
}

TEST(DepotrySourceDownload, TheBodyComesInWholeBlocksHoweverTheSourceFramesIt)
{
    const std::string big = Pattern(3 * 1024 * 1024 + 5);
    struct Case {
        const char* name;
        std::string reply;
        std::size_t block;
        std::string body;
        // Empty: any blocks no larger than the block size.
        std::vector<std::size_t> blocks;
    };
    // Exact sizes are expected where the length is announced: 10 bytes in blocks of 4 give 4, 4,
    // 2. The case without a body also skips that comparison, but the size check in the loop and
    // the empty body together rule out any block.
    const Case cases[] = {
        {"length", ZelTest::Reply("abcdefghij"), 4, "abcdefghij", {4, 4, 2}},
        {"length, many reads a block", ZelTest::Reply(big), 1024 * 1024, big, {1 << 20, 1 << 20, 1 << 20, 5}},
        {"until the close", ZelTest::Reply("abcdefghij", false), 4, "abcdefghij", {}},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Marker: m\r\n\r\n3\r\nabc\r\n5\r\ndefgh\r\n0\r\n\r\n", 4,
         "abcdefgh", {}},
        {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\n" + ZelTest::Reply("abcde"), 8, "abcde", {5}},
        {"no body", ZelTest::Reply(""), 4, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = c.reply;
        // Searching from the last status line keeps the marker out of the interim answer. There
        // that answer takes 25 bytes, so the search starts at 25 and the marker becomes the first
        // header after "200 OK".
        if (reply.find("X-Marker") == std::string::npos) {
            // In the final answer's head.
            reply.insert(reply.find("\r\n", reply.rfind("HTTP/1.1 ")) + 2, "X-Marker: m\r\n");
        }
        ZelTest::CannedHttpServer server(reply);
        DepotrySourceDownload download(10s);
        const Fetched fetched = Fetch(download, Url(server), c.block);
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.marker, "m");
        // Compared as a truth value, so that a mismatch does not print three megabytes.
        EXPECT_TRUE(fetched.body == c.body);
        EXPECT_TRUE(fetched.counted);
        if (!c.blocks.empty()) {
            EXPECT_EQ(fetched.blocks, c.blocks);
        }
        for (const std::size_t size : fetched.blocks) {
            EXPECT_GT(size, 0u);
            EXPECT_LE(size, c.block);
        }
        ASSERT_EQ(server.Requests().size(), 1u);
        const std::string request = server.Requests()[0];
        EXPECT_EQ(request.rfind("GET /depotry/visuals/1/2 HTTP/1.1\r\n", 0), 0u) << request;
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"), std::string::npos)
            << request;
    }
}

TEST(DepotrySourceDownload, ASourceThatFailsEndsTheDownloadWithAnError)
{
    // hold keeps the connection open after the reply; headed tells whether the head callback must
    // have run before the error.
    struct Case {
        const char* name;
        std::string reply;
        bool hold;
        bool headed;
    };
    const Case cases[] = {
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", false, true},
        {"a head that does not read", "HTTP/1.1 two hundred\r\n\r\n", false, false},
        {"a length that does not read", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nabcde", false, false},
        {"no answer at all", "", true, false},
        {"a body that stops", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTest::CannedHttpServer server(c.reply, c.hold);
        // The held cases send nothing more and do not close, so only this short limit ends them.
        DepotrySourceDownload download(300ms);
        bool headed = false;
        EXPECT_ANY_THROW(download.run(
            web::uri(Url(server)), 4, [&](const web::http::http_response&) { headed = true; },
            [](const std::uint8_t*, std::size_t, std::uint64_t) {}));
        EXPECT_EQ(headed, c.headed);
    }
    DepotrySourceDownload download(10s);
    // Nobody listens on a port just found free, so the connection itself fails and no head may
    // arrive.
    EXPECT_ANY_THROW(download.run(
        web::uri("http://127.0.0.1:" + std::to_string(ZelTest::FreeLoopbackPort()) + "/x"), 4,
        [](const web::http::http_response&) { ADD_FAILURE() << "a head from no source"; },
        [](const std::uint8_t*, std::size_t, std::uint64_t) {}));
}

TEST(DepotrySourceDownload, ACancelEndsAWaitingDownloadAndTheConnection)
{
    // The source sends part of the body and then nothing, for longer than
    // the test runs.
    ZelTest::CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabcd", true);
    // Far longer than the 60 second waits below, so it is the cancel and not the time limit that
    // ends the run. It is declared before the future, whose destructor waits for the task that
    // uses it.
    DepotrySourceDownload download(600s);
    std::atomic<bool> headed{false};
    auto running = std::async(std::launch::async, [&] {
        download.run(
            web::uri(Url(server)), 4, [&](const web::http::http_response&) { headed = true; },
            [](const std::uint8_t*, std::size_t, std::uint64_t) {});
    });
    // Waiting for the head makes sure the cancel meets a download that is already waiting for its
    // body.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return headed.load(); }, 60s, 1ms));
    download.cancel();
    ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
    EXPECT_ANY_THROW(running.get());
    // The held connection ended: the source answers the next one.
    DepotrySourceDownload next(300ms);
    bool answered = false;
    // The same held answer is cut short again, so this run fails as well; what counts is that its
    // head arrived within the limit.
    EXPECT_ANY_THROW(next.run(
        web::uri(Url(server)), 4, [&](const web::http::http_response&) { answered = true; },
        [](const std::uint8_t*, std::size_t, std::uint64_t) {}));
    EXPECT_TRUE(answered);

    // Canceled before it starts, a download asks nothing.
    DepotrySourceDownload early(600s);
    early.cancel();
    EXPECT_ANY_THROW(early.run(
        web::uri(Url(server)), 4, [](const web::http::http_response&) { ADD_FAILURE() << "a canceled download's head"; },
        [](const std::uint8_t*, std::size_t, std::uint64_t) {}));
}

TEST(DepotrySourceDownload, ABlockHandlerThatThrowsEndsTheDownload)
{
    // 64 bytes in blocks of 8 would make 8 calls. The count of 1 shows that no block follows the
    // throw, and the exception's own type reaches the caller of run.
    ZelTest::CannedHttpServer server(ZelTest::Reply(Pattern(64)));
    DepotrySourceDownload download(10s);
    int blocks = 0;
    EXPECT_THROW(download.run(
                     web::uri(Url(server)), 8, [](const web::http::http_response&) {},
                     [&](const std::uint8_t*, std::size_t, std::uint64_t) {
                         ++blocks;
                         throw std::runtime_error("full");
                     }),
                 std::runtime_error);
    EXPECT_EQ(blocks, 1);
}

} // namespace
