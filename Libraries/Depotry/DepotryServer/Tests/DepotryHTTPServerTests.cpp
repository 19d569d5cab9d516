/*
 * Runs a real server on a local port and checks its routes, limits, connection handling, push
 * channel and shutdown. Ordinary requests go through the HTTP client; where the exact bytes, the
 * timing or the closing of the connection matter, a test writes to a raw socket and reads back
 * what arrives. Tests of a refusal often finish with a plain listing request, to show that the
 * server still answers. Limits and callbacks are set before StartServer, and Stop ends the service
 * within a test that looks at what remains afterwards.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Depotry/DepotryMessages.h"
#include "DepotryServerFixture.h"
#include "ZelTest/WaitUntil.h"

namespace {

using Depotry::DepotryHTTPServer;

struct RouteCase {
    const char* method;
    const char* path;
    long status;
};

// GoogleTest finds this by its argument's type and prints the method and path for a failing case;
// otherwise it would print the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* out)
{
    *out << c.method << " " << c.path;
}

// Joins the server fixture with the parameter, so a TEST_P body can use both server_ and GetParam.
class DepotryRouteTest : public DepotryServerTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(DepotryRouteTest, EveryRequestGetsTheAnswerOfItsRoute)
{
    const RouteCase& c = GetParam();
    ASSERT_TRUE(StartServer());
    const ZelTest::HttpReply reply = client_.Request(c.method, base_ + c.path);
    EXPECT_EQ(reply.status, c.status) << reply.error;
    // These refusals come without a text. Statuses outside the list are not checked for their body
    // here.
    if (c.status == 404 || c.status == 501 || c.status == 400) {
        EXPECT_EQ(reply.body, "");
    }
}

// Cases are named by their index because a path holds slashes and dots, which a test name may not
// contain. The expected statuses also tell routes apart: 400 means that a callback route was
// recognised, 404 that no route matched. So "/depotry/a/thumbnails/3/17.png" still counts as a
// thumbnail request, while a trailing slash or a capital letter in library.json does not match.
INSTANTIATE_TEST_SUITE_P(
    Routes, DepotryRouteTest,
    testing::Values(
        // No callback is installed: the callback routes refuse.
        RouteCase{"GET", "/depotry/thumbnails/3/17.png", 400}, RouteCase{"GET", "/depotry/a/thumbnails/3/17.png", 400},
        RouteCase{"GET", "/depotry/visuals/4/2", 400},
        // "thumbnails" with one follower: a visual request for folder "thumbnails".
        RouteCase{"GET", "/depotry/visuals/thumbnails/1", 400}, RouteCase{"GET", "/depotry/thumbnails/3", 404},
        RouteCase{"GET", "/depotry/thumbnails/3/17/x", 404}, RouteCase{"GET", "/depotry/Chart.min.js", 400},
        RouteCase{"GET", "/depotry/profiling.html", 400}, RouteCase{"GET", "/depotry/log.txt", 400},
        RouteCase{"GET", "/depotry/notifier.html", 400}, RouteCase{"GET", "/depotry/notifier.html?ver=abc", 400},
        RouteCase{"GET", "/depotry/library.json?ver=1", 200}, RouteCase{"GET", "/depotry/library.json?ver=1&x=y", 200},
        RouteCase{"GET", "/depotry/library.json/", 404}, RouteCase{"GET", "/depotry/Library.json", 404},
        RouteCase{"GET", "/depotry/debug_variables_types.json", 404}, RouteCase{"GET", "/depotry/unknown", 404},
        RouteCase{"GET", "/elsewhere/library.json", 404}, RouteCase{"POST", "/depotry/unknown.html", 404},
        RouteCase{"POST", "/depotry/library.json", 404}, RouteCase{"PUT", "/depotry/library.json", 501},
        RouteCase{"DELETE", "/depotry/visuals/1/2", 501}, RouteCase{"HEAD", "/depotry/library.json", 501},
        RouteCase{"PATCH", "/depotry", 501}),
    [](const testing::TestParamInfo<RouteCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(DepotryServerTest, AMethodOfNoRouteIsLoggedWithItsUri)
{
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(client_.Request("PUT", base_ + "/depotry/x.html?a=1").status, 501);
    EXPECT_NE(LogText().find("Request PUT /depotry/x.html?a=1 is discarded"), std::string::npos) << LogText();
}

TEST_F(DepotryServerTest, BodiesTooLargeToHoldAreDroppedAndRefused)
{
    ASSERT_TRUE(StartServer());
    // One byte more than 2 MiB, 2097153 bytes in all.
    const std::string large((2 << 20) + 1, 'x');
    for (const char* path : {"/depotry/execute.html", "/depotry/other.html"}) {
        // The unknown page gets 413 as well and not its 404, so the size is judged before the
        // route.
        EXPECT_EQ(client_.Request("POST", base_ + path, {}, large).status, 413) << path;
    }
    // This body has three bytes but is sent in chunks and so declares no length; it is refused all
    // the same.
    EXPECT_EQ(client_.Request("POST", base_ + "/depotry/execute.html", {"Transfer-Encoding: chunked"}, "a=b").status,
              413);
    // The size also goes before the method: a PUT with a small body would get 501.
    EXPECT_EQ(client_.Request("PUT", base_ + "/depotry/x", {}, large).status, 413);
    // Small bodies reach their route.
    EXPECT_EQ(client_.Request("POST", base_ + "/depotry/other.html", {}, "a=b").status, 404);
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
}

TEST_F(DepotryServerTest, ABodyOverTheLimitIsRefusedBeforeItIsSent)
{
    ASSERT_TRUE(StartServer());
    // 64 KiB is 65536 bytes, which is 10000 in hexadecimal; the chunked case below writes that
    // number as its chunk size, so the two must change together.
    const std::string piece(64 << 10, 'x');
    const std::string head = "HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        std::string request;
        std::string piece;        // sent over and over after the headers
        // For a declared length this is one piece, so the answer has to come without the rest of
        // the body. The chunked case is ready to send 256 MiB.
        std::uint64_t body_limit; // what the client is ready to send
    };
    const Case cases[] = {
        // Declared over the limit: answered after the headers and one buffer.
        {"POST /depotry/upload.html " + head + "Content-Type: multipart/form-data; boundary=b\r\n"
                                                   "Content-Length: 4611686018427387904\r\n\r\n",
         piece, piece.size()},
        {"POST /depotry/execute.html " + head + "Content-Type: application/x-www-form-urlencoded\r\n"
                                                    "Content-Length: 67108864\r\n\r\n",
         piece, piece.size()},
        {"GET /depotry/library.json?ver=1 " + head + "Content-Length: 67108864\r\n\r\n", piece, piece.size()},
        {"PUT /depotry/x " + head + "Content-Length: 67108864\r\n\r\n", piece, piece.size()},
        // No declared length: cut at the limit, long before the client is done.
        {"POST /depotry/execute.html " + head + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + piece + "\r\n",
         std::uint64_t{256} << 20},
    };
    for (const Case& c : cases) {
        // Names the case by its request line, the text before the first carriage return.
        SCOPED_TRACE(c.request.substr(0, c.request.find('\r')));
        const PushedExchange exchange = PushRequest(port_, c.request, c.piece, c.body_limit, std::chrono::seconds(10));
        EXPECT_EQ(exchange.received.substr(0, 12), "HTTP/1.1 413") << exchange.received;
        // The unread rest of the body would otherwise be taken for the next request, so the reply
        // has to announce the close and the connection has to end.
        EXPECT_NE(exchange.received.find("\r\nConnection: close\r\n"), std::string::npos) << exchange.received;
        EXPECT_TRUE(exchange.closed);
        // This bound matters for the chunked case: the client would go on to 256 MiB, and must
        // have been stopped before 64 MiB.
        EXPECT_LT(exchange.body_sent, std::uint64_t{64} << 20);
    }
    // The server goes on answering.
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
}

// Refusals while bodies still stream in, from several clients at once: the
// connection's close must never meet the library's reading of it.
TEST_F(DepotryServerTest, BodiesRefusedWhileTheyStillArriveNeverBringTheServerDown)
{
    ASSERT_TRUE(StartServer());
    const std::string piece(16 << 10, 'x');
    // The request declares 64 MiB but a client sends at most 8 MiB of it, so no request here ever
    // completes its body.
    const std::string request = "POST /depotry/execute.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 67108864\r\n\r\n";
    constexpr int kClients = 8;
    constexpr int kRequestsEach = 25;
    std::vector<std::thread> clients;
    // Atomic because the client threads count in it together. The threads hold references to these
    // locals, so they must be joined before the test returns.
    std::atomic<int> refused{0};
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (int i = 0; i < kRequestsEach; ++i) {
                const PushedExchange exchange =
                    PushRequest(port_, request, piece, std::uint64_t{8} << 20, std::chrono::seconds(30));
                // An exchange counts when the refusal arrived and the connection was closed after
                // it; a reset that swallowed the reply would be missing from the total.
                if (exchange.received.rfind("HTTP/1.1 413", 0) == 0 && exchange.closed) {
                    ++refused;
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    // 8 clients with 25 requests make 200 refusals, and a single lost one fails the test.
    EXPECT_EQ(refused.load(), kClients * kRequestsEach);
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
}

TEST_F(DepotryServerTest, RequestsAreLoggedAtDebugLevelAndTheirRefusalsAtInformationLevel)
{
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
    EXPECT_EQ(Get("/depotry/library.json?ver=abc").status, 400);
    EXPECT_EQ(client_.Request("PUT", base_ + "/depotry/x.html").status, 501);
    // Taken before the level is lowered, so it shows what the default threshold lets through: the
    // refusals, but no line for a GET.
    const std::string quiet = LogText();
    EXPECT_EQ(quiet.find("Request GET"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("Cannot extract Depotry protocol version"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("Request for library json finished early with status code 400"), std::string::npos);
    EXPECT_NE(quiet.find("Request PUT /depotry/x.html is discarded"), std::string::npos);
    // With the threshold at debug, each GET is told.
    Zel::Singleton<Zel::Log>::instance_->SetLevel(1);
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
    EXPECT_EQ(Get("/depotry/nothing").status, 404);
    const std::string told = LogText();
    EXPECT_NE(told.find("Request GET /depotry/library.json?ver=1 is processed"), std::string::npos) << told;
    // A GET that ends in 404 is told as processed too; the line speaks of the request and not of
    // its success.
    EXPECT_NE(told.find("Request GET /depotry/nothing is processed"), std::string::npos) << told;
}

TEST_F(DepotryServerTest, OptionsNamesTheMethodsItServes)
{
    ASSERT_TRUE(StartServer());
    const ZelTest::HttpReply reply = client_.Request("OPTIONS", base_ + "/depotry/library.json");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("allow"), "GET, POST");
}

// The channel sends its requests from within its own shutdown call. Stop cannot go on until that
// call returns, so both requests surely fall into the time when the server is stopping but still
// listens.
TEST_F(DepotryServerTest, RequestsDuringStopAreAnsweredShuttingDown)
{
    // The channel's shutdown runs inside Stop, before the listener closes.
    class AskingChannel final : public RecordingChannel {
    public:
        explicit AskingChannel(std::string base) : base_(std::move(base)) {}
        void shutdown(const web::json::value& message) override
        {
            // Recorded first, so that the message is kept whatever becomes of the two requests.
            RecordingChannel::shutdown(message);
            ZelTest::HttpClient client;
            get = client.Get(base_ + "/depotry/library.json?ver=1");
            post = client.Request("POST", base_ + "/depotry/execute.html", {}, "a=b");
        }
        // Filled during Stop and read by the test after Stop has returned.
        ZelTest::HttpReply get;
        ZelTest::HttpReply post;

    private:
        std::string base_;
    };
    ASSERT_TRUE(StartServer());
    auto channel = std::make_shared<AskingChannel>(base_);
    ASSERT_TRUE(server_->register_push_channel(channel));
    server_->Stop();
    for (const ZelTest::HttpReply* reply : {&channel->get, &channel->post}) {
        EXPECT_EQ(reply->status, 500);
        EXPECT_EQ(reply->body, "Shutting down");
        EXPECT_EQ(reply->Header("content-type"), "text/plain; charset=utf-8");
    }
    // The channel is told exactly once, and Stop then lets go of it.
    EXPECT_EQ(channel->Sent(), std::vector<std::string>{"shutdown:{\"msg_type\":4}"});
    EXPECT_FALSE(server_->has_push_channel());
    // Closed: connections are refused now.
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 0);
}

TEST_F(DepotryServerTest, TheServerIdIsARandomVersionFourIdUntilStop)
{
    const DepotryHTTPServer::ServerId id = server_->GetServerId();
    EXPECT_NE(id, DepotryHTTPServer::ServerId{});
    // In a version 4 id the upper half of byte 6 is 4, and the two top bits of byte 8 are 1 and 0.
    // The mask 0xC0 keeps those two bits, so 0x80 to 0xBF pass.
    EXPECT_EQ(id[6] >> 4, 4);
    EXPECT_EQ(id[8] & 0xC0, 0x80);
    ASSERT_TRUE(server_->Start(kHash, kListing));
    // The id is made when it is first asked for, here before the start, and starting does not
    // replace it.
    EXPECT_EQ(server_->GetServerId(), id);
    const std::string text = Depotry::IdText(id);
    // 32 hexadecimal digits and 4 hyphens make 36 characters; positions 8 and 23 are the first and
    // the last hyphen.
    EXPECT_EQ(text.size(), 36u);
    EXPECT_EQ(text[8], '-');
    EXPECT_EQ(text[23], '-');
    server_->Stop();
    // A new one would be made on the next request for it.
    const DepotryHTTPServer::ServerId after = server_->GetServerId();
    EXPECT_NE(after, id);
    // A second server on the same address has an id of its own; it is never started, so the
    // address does not clash.
    auto other = std::make_shared<DepotryHTTPServer>(base_ + "/depotry", kRanges, 1, 255);
    EXPECT_NE(other->GetServerId(), id);
}

TEST_F(DepotryServerTest, AStartOnATakenPortFailsAndIsLogged)
{
    // Takes the port before the server does. It has to listen on the same loopback address and
    // port, or the server's start could succeed.
    const int blocker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    // The failure is reported by the return value and the log; no exception leaves Start.
    EXPECT_FALSE(server_->Start(kHash, kListing));
    ::close(blocker);
    EXPECT_NE(LogText().find("[DepotryHTTPServer.cpp:"), std::string::npos);
    EXPECT_NE(LogText().find("Exception during server start: "), std::string::npos);
}

TEST_F(DepotryServerTest, AnEmptyPairStartsButReportsFalse)
{
    // A false result does not mean that nothing listens: the server runs and answers, but has no
    // listing to give. A caller that takes false for a failed start would leave it running.
    EXPECT_FALSE(server_->Start("", ""));
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 404);
}

// The hash decides whether the channel is told, and the text is replaced either way. With the hash
// already held the new text is served without a message; a new hash sends one message. An empty
// hash or an empty text is refused and sends nothing.
TEST_F(DepotryServerTest, UpdateLibraryTellsThePushChannelOnlyOfANewNonEmptyHash)
{
    ASSERT_TRUE(StartServer());
    auto channel = std::make_shared<RecordingChannel>();
    ASSERT_TRUE(server_->register_push_channel(channel));
    // There is room for one channel. The second is turned away and the first stays registered, as
    // the messages below show.
    EXPECT_FALSE(server_->register_push_channel(std::make_shared<RecordingChannel>()));

    EXPECT_TRUE(server_->UpdateLibrary(kHash, "{\"same\":1}"));
    EXPECT_TRUE(channel->Sent().empty());
    EXPECT_EQ(Get("/depotry/library.json?ver=1").body, "{\"same\":1}");

    EXPECT_TRUE(server_->UpdateLibrary("ffffffffffffffffffffffffffffffff", "{\"new\":1}"));
    EXPECT_FALSE(server_->UpdateLibrary("", "{\"x\":1}"));
    EXPECT_FALSE(server_->UpdateLibrary("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", ""));
    // The four updates together have sent this one message, for the single new hash.
    EXPECT_EQ(channel->Sent(), std::vector<std::string>{"{\"msg_type\":6}"});

    server_->PushStats(1, 59.5f, 60.0f, 60.0f);
    // Asserted and not merely expected, because the next line reads the second element.
    ASSERT_EQ(channel->Sent().size(), 2u);
    const web::json::value stats = web::json::value::parse(channel->Sent()[1]);
    EXPECT_EQ(stats.at("msg_type").as_integer(), 5);
    // 59.5 has an exact binary form, so passing from float to text to double changes nothing and
    // plain equality holds.
    EXPECT_EQ(stats.at("GFPS").as_double(), 59.5);
    EXPECT_TRUE(stats.at("FS").as_bool());

    // The channel is removed by its address, so a caller has to pass the one that was registered.
    server_->remove_push_channel(channel.get());
    EXPECT_FALSE(server_->has_push_channel());
}

TEST_F(DepotryServerTest, DebugVariableTextsAreServedAsStored)
{
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(Get("/depotry/debug_variables_values.json").status, 404);
    // This is not valid JSON, since float stands without quotes. The server must pass the text on
    // as bytes and not parse it.
    const std::string types = "{\"fps\":float}";
    server_->SetDebugVariableTypes(types.data(), types.size());
    const ZelTest::HttpReply reply = Get("/depotry/debug_variables_types.json");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, types);
    EXPECT_EQ(reply.Header("content-type"), "application/json");
}

TEST_F(DepotryServerTest, ASecondNotifierIsRefusedWhileOneIsRegistered)
{
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(server_->register_push_channel(std::make_shared<RecordingChannel>()));
    // The version is readable here, so the request gets as far as the registration and fails there
    // with 500. An unreadable version is a 400 and never comes to this point.
    const ZelTest::HttpReply reply = Get("/depotry/notifier.html?ver=281474976710656");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "Already has notifier");
    EXPECT_NE(LogText().find("Notifier registration failed: Already has notifier"), std::string::npos);
}

TEST_F(DepotryServerTest, AConnectionCarriesRequestsOneAfterAnotherAlsoWhenSentAtOnce)
{
    ASSERT_TRUE(StartServer());
    // In one write: a small body that no route reads, then two requests, the
    // last of which asks for the close.
    const RawExchange exchange =
        ExchangeRaw(port_,
                    "POST /depotry/other.html HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                    "GET /depotry/library.json?ver=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /depotry/unknown HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                    std::chrono::seconds(30));
    // The close comes from the last request's Connection header; the first two leave the
    // connection open.
    EXPECT_TRUE(exchange.closed);
    std::vector<std::string> statuses;
    // Walks over the status lines in the received text. "HTTP/1.1 " has 9 characters, so the three
    // after it are the status.
    for (std::size_t at = exchange.received.find("HTTP/1.1 "); at != std::string::npos;
         at = exchange.received.find("HTTP/1.1 ", at + 1)) {
        statuses.push_back(exchange.received.substr(at + 9, 3));
    }
    // The order matters: answers must come in the order of the requests, and the three bytes "abc"
    // must not be read as the start of the second one.
    EXPECT_EQ(statuses, (std::vector<std::string>{"404", "200", "404"})) << exchange.received;
    // The next status line has to follow the listing directly. A stray byte between them would
    // shift the next answer for a client that goes by Content-Length.
    EXPECT_NE(exchange.received.find(std::string("\r\n\r\n") + kListing + "HTTP/1.1 404"), std::string::npos)
        << exchange.received;
}

// The ranges are pairs of first and last folder, both included: 0 to 240, 242, 249 to 253, and
// 255. The server is only constructed, since these checks need no connection.
TEST(DepotryFolderRanges, RequestsMayNameTheListedFoldersAndSlots)
{
    auto server = std::make_shared<DepotryHTTPServer>("http://127.0.0.1:1/depotry",
                                                      DepotryHTTPServer::FolderRanges{0, 240, 242, 242, 249, 253, 255, 255},
                                                      1, 255);
    for (int folder : {0, 17, 240, 242, 249, 253, 255}) {
        EXPECT_TRUE(server->IsFolderAccepted(folder)) << folder;
    }
    // These are the nearest neighbours of the ranges' ends, where a comparison that is off by one
    // would show.
    for (int folder : {-1, 241, 243, 248, 254, 256}) {
        EXPECT_FALSE(server->IsFolderAccepted(folder)) << folder;
    }
    EXPECT_FALSE(server->IsSlotAccepted(0));
    EXPECT_TRUE(server->IsSlotAccepted(255));
    EXPECT_FALSE(server->IsSlotAccepted(256));
}

} // namespace

TEST_F(DepotryServerTest, AMalformedContentLengthIsAnswered400AndTheConnectionClosed)
{
    ASSERT_TRUE(StartServer());
    struct Case {
        const char* method;
        const char* lengths;
    };
    // A length must be plain decimal digits that fit the number. A sign, a list, an empty value, a
    // hexadecimal prefix or trailing letters break the rule, and the long row of nines overflows
    // 64 bits. OPTIONS and PUT are here because the length is judged before the method gets its
    // own answer of 200 or 501.
    const Case cases[] = {
        {"GET", "Content-Length: -5\r\n"},
        {"POST", "Content-Length: -5\r\n"},
        {"POST", "Content-Length: 3, 30\r\n"},
        {"POST", "Content-Length: 3,\r\n"},
        {"GET", "Content-Length: abc\r\n"},
        {"GET", "Content-Length: 5x\r\n"},
        {"GET", "Content-Length: \r\n"},
        {"GET", "Content-Length: 99999999999999999999999\r\n"},
        {"GET", "Content-Length: +5\r\n"},
        {"GET", "Content-Length: 0x10\r\n"},
        {"OPTIONS", "Content-Length: -5\r\n"},
        {"PUT", "Content-Length: -5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.lengths);
        const RawExchange exchange = ExchangeRaw(
            port_, std::string(c.method) + " /depotry/library.json?ver=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.lengths + "\r\n",
            std::chrono::seconds(10));
        EXPECT_EQ(exchange.received.substr(0, 12), "HTTP/1.1 400") << exchange.received;
        // After an unreadable length nobody can say where the next request begins, so the
        // connection cannot be used again.
        EXPECT_TRUE(exchange.closed) << exchange.received;
    }
    // The server goes on answering.
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
}

TEST_F(DepotryServerTest, RequestsThatBreakTheProtocolAreAnswered400AndClosed)
{
    ASSERT_TRUE(StartServer());
    std::string headers;
    // 98 fields with Host and Connection make 100 header lines, which are still accepted; the case
    // with X-One-More has 101 and is refused.
    for (int i = 0; i < 98; ++i) {
        headers += "X-Field-" + std::to_string(i) + ": v\r\n";
    }
    const std::string chunked = "POST /depotry/execute.html HTTP/1.1\r\nHost: x\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"a chunk size that is no number", chunked + "zz\r\nreq_type=4\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"a chunk size past 64 bits", chunked + "1ffffffffffffffffff\r\nreq_type=4\r\n0\r\n\r\n", "HTTP/1.1 400"},
        {"HTTP/1.1 without Host", "GET /depotry/library.json?ver=1 HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
        {"two Hosts", "GET /depotry/library.json?ver=1 HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400"},
        {"101 header lines",
         "GET /depotry/library.json?ver=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-One-More: v\r\n" + headers + "\r\n",
         "HTTP/1.1 400"},
        {"100 header lines", "GET /depotry/library.json?ver=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n",
         "HTTP/1.1 200"},
        {"HTTP/1.0 without Host", "GET /depotry/library.json?ver=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RawExchange exchange = ExchangeRaw(port_, c.request, std::chrono::seconds(10));
        EXPECT_EQ(exchange.received.substr(0, 12), c.status) << exchange.received;
        // The accepted requests are closed too: one asks for it in its header, and an HTTP/1.0
        // request without keep-alive ends its connection by default.
        EXPECT_TRUE(exchange.closed) << exchange.received;
    }
    EXPECT_EQ(Get("/depotry/library.json?ver=1").status, 200);
}

namespace {

// A task scheduler that holds what it is given, as the HTTP library's pool
// does when its threads get no turn before the process ends. That pool then
// drops what it holds unrun, and what it dropped leaks.
class HoldingScheduler : public pplx::scheduler_interface {
public:
    // Stores the function and its argument and never runs them. The lock is needed because tasks
    // may come from several threads.
    void schedule(pplx::TaskProc_t proc, void* parameter) override
    {
        std::lock_guard lock(mutex_);
        held_.emplace_back(proc, parameter);
    }

    std::size_t Held()
    {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

private:
    std::mutex mutex_;
    // Nothing is taken out again, so the size counts whatever was ever scheduled, not just what
    // still waits.
    std::vector<std::pair<pplx::TaskProc_t, void*>> held_;
};

} // namespace

// A reply made on the connection's thread (the listing, most small answers)
// leaves no task behind on the HTTP library's pool: once the server has
// stopped, nothing of it waits there for the process to end. In a process of
// its own, whose first task scheduler holds its tasks.
TEST_F(DepotryServerTest, RepliesMadeOnTheConnectionsThreadLeaveNoTaskOnThePool)
{
    // This style starts the test program anew for the child and runs this test from its set-up, so
    // no earlier test has used the task library in that process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto serve = [this] {
        const auto scheduler = std::make_shared<HoldingScheduler>();
        try {
            // Has to come before the server starts: the library accepts a scheduler only while it
            // has none, and throws once one is in use.
            pplx::set_ambient_scheduler(scheduler);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the scheduler was not set: %s\n", e.what());
            // Exit code 2 stands for a failed set-up and 1 for failed cases. _Exit leaves without
            // running destructors or exit handlers, so tasks that are held cannot block or disturb
            // the end of the process.
            std::_Exit(2);
        }
        if (!StartServer()) {
            std::fprintf(stderr, "the server did not start\n");
            std::_Exit(2);
        }
        struct Case {
            const char* what;
            std::string request;
            const char* status;
        };
        // With the close requested, the end of the connection marks the end of the exchange, and
        // the count of tasks is read after it.
        const std::string close = "Host: x\r\nConnection: close\r\n";
        const Case cases[] = {
            {"the listing", "GET /depotry/library.json?ver=1 HTTP/1.1\r\n" + close + "\r\n", "HTTP/1.1 200"},
            {"the listing unchanged",
             "GET /depotry/library.json?ver=1 HTTP/1.1\r\n" + close + "If-None-Match: \"" + kHash + "\"\r\n\r\n",
             "HTTP/1.1 304"},
            {"the listing without a version", "GET /depotry/library.json HTTP/1.1\r\n" + close + "\r\n",
             "HTTP/1.1 4"},
            {"no route", "GET /depotry/nothing HTTP/1.1\r\n" + close + "\r\n", "HTTP/1.1 404"},
            {"the methods", "OPTIONS /depotry/library.json HTTP/1.1\r\n" + close + "\r\n", "HTTP/1.1 200"},
            {"a method not served", "PUT /depotry/library.json HTTP/1.1\r\n" + close + "\r\n", "HTTP/1.1 501"},
        };
        int failures = 0;
        // A failing case is printed and counted, and the loop goes on, so one run names them all.
        for (const Case& c : cases) {
            const RawExchange exchange = ExchangeRaw(port_, c.request, std::chrono::seconds(10));
            // The reply is handed over before it is sent.
            const std::size_t held = scheduler->Held();
            // Because held tasks do not run, a reply that depended on the pool would not arrive at
            // all; one that merely left a task behind shows in the count.
            if (exchange.received.rfind(c.status, 0) != 0 || !exchange.closed || held != 0) {
                std::fprintf(stderr, "%s: answered \"%s\", %s, %zu tasks left\n", c.what,
                             exchange.received.substr(0, 12).c_str(), exchange.closed ? "closed" : "open", held);
                ++failures;
            }
        }
        server_->Stop();
        // Checked again because stopping might hand over tasks of its own.
        if (const std::size_t held = scheduler->Held(); held != 0) {
            std::fprintf(stderr, "stopped: %zu tasks left\n", held);
            ++failures;
        }
        std::_Exit(failures == 0 ? 0 : 1);
    };
    // The child passes with exit code 0; the empty pattern accepts whatever it printed.
    EXPECT_EXIT(serve(), testing::ExitedWithCode(0), "");
}

// Past the cap, the connection that has waited longest for a request gives
// way to a new one; when every connection is busy, a new one gets 503.
TEST_F(DepotryServerTest, PastTheCapANewClientIsServedBeforeIdleOnesOrAnswered503)
{
    // Has to be set before MakeServer, which builds the server with these limits; the callback is
    // then installed on that server.
    limits_.max_connections = 2;
    ASSERT_TRUE(MakeServer());
    std::mutex mutex;
    std::vector<pplx::task_completion_event<Depotry::VisualPathData>> held;
    server_->visual_path_callback = [&](int, int, pplx::task_completion_event<Depotry::VisualPathData> event) {
        std::lock_guard lock(mutex);
        // Keeps the event and returns without an answer, so the request stays busy until the test
        // completes it.
        held.push_back(event);
    };
    const auto heldCount = [&] {
        std::lock_guard lock(mutex);
        return held.size();
    };
    ASSERT_TRUE(StartServer());
    // These two connect and send nothing. They fill both places while waiting for a first request.
    const int first = ConnectAndSend(port_, "");
    const int second = ConnectAndSend(port_, "");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Gives the server time to take both connections in before the next one arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Two requests waiting for the library: the idle connections give way.
    const std::string request = "GET /depotry/visuals/1/2 HTTP/1.1\r\nHost: x\r\n\r\n";
    const int busy = ConnectAndSend(port_, request);
    // Waits until the callback has the request. Before that, the new connection could itself still
    // count as waiting and be the one to give way.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return heldCount() == 1; }, std::chrono::seconds(10), std::chrono::milliseconds(5)));
    const int busier = ConnectAndSend(port_, request);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return heldCount() == 2; }, std::chrono::seconds(10), std::chrono::milliseconds(5)));
    for (const int idle : {first, second}) {
        RawExchange exchange;
        ReadUntil(idle, exchange, [](const std::string&) { return false; }, std::chrono::seconds(5));
        EXPECT_TRUE(exchange.closed);
        // An idle connection is closed without a word; the 503 is for a newcomer that finds no
        // place.
        EXPECT_EQ(exchange.received, "");
        ::close(idle);
    }
    // Both places now belong to requests that wait for the library, so there is no idle connection
    // to close.
    const RawExchange refused = ExchangeRaw(port_, "GET /depotry/library.json?ver=1 HTTP/1.1\r\nHost: x\r\n\r\n",
                                            std::chrono::seconds(10));
    EXPECT_EQ(refused.received.substr(0, 12), "HTTP/1.1 503") << refused.received;
    EXPECT_TRUE(refused.closed);
    {
        std::lock_guard lock(mutex);
        for (auto& event : held) {
            // Data without a path means that the slot is empty, which gives the 404 expected
            // below.
            event.set(Depotry::VisualPathData{});
        }
    }
    for (const int connection : {busy, busier}) {
        RawExchange answered;
        // Reading stops at the end of the headers, since these connections are kept open after
        // their answer.
        ReadUntil(connection, answered, [](const std::string& text) { return text.find("\r\n\r\n") != std::string::npos; },
                  std::chrono::seconds(10));
        // The busy requests were not harmed by the refusal beside them: both still get their own
        // answer.
        EXPECT_EQ(answered.received.substr(0, 12), "HTTP/1.1 404") << answered.received;
        ::close(connection);
    }
    // Their places come free once the server has read their ends, which may
    // come after the next client's connection.
    int status = 0;
    // Tries again for up to 10 seconds, taking a 503 in between as not yet. The lambda stores the
    // last status so that a failure can print it.
    EXPECT_TRUE(ZelTest::WaitUntil(
        [&] { return (status = Get("/depotry/library.json?ver=1").status) == 200; }, std::chrono::seconds(10),
        std::chrono::milliseconds(20)))
        << status;
}
