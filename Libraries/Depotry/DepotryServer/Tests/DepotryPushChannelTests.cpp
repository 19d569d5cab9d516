#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Depotry/DepotryMessages.h"
#include "DepotryServerFixture.h"
#include "ZelTest/NulStreamReader.h"

#include <curl/curl.h>

namespace {

using namespace std::chrono_literals;

constexpr const char* kNotifier = "/depotry/notifier.html?ver=281474976710656";

class DepotryPushChannelTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        ASSERT_TRUE(StartServer());
    }

    // A client registered on the server, its first message read.
    std::unique_ptr<ZelTest::NulStreamReader> Register()
    {
        auto reader = std::make_unique<ZelTest::NulStreamReader>();
        EXPECT_TRUE(reader->Open(port_, kNotifier));
        EXPECT_EQ(reader->Status(), 200) << reader->Head();
        const std::optional<std::string> first = reader->Next();
        EXPECT_TRUE(first.has_value());
        EXPECT_EQ(first.value_or(""), Depotry::build_active_transfers_message(web::json::value::array()).serialize());
        return reader;
    }
};

TEST_F(DepotryPushChannelTest, AVersionThatCannotBeReadIsRefused)
{
    struct Case {
        const char* query;
        bool logged;
    };
    for (const Case& c : {Case{"", true}, Case{"?ver=", false}, Case{"?ver=0", false}, Case{"?ver=abc", true}}) {
        logged_.clear();
        log_->TakeNew();
        const ZelTest::HttpReply reply = Get(std::string("/depotry/notifier.html") + c.query);
        EXPECT_EQ(reply.status, 400) << c.query;
        EXPECT_EQ(reply.body, "") << c.query;
        EXPECT_EQ(LogText().find("Cannot extract Depotry protocol version") != std::string::npos, c.logged) << c.query;
    }
    EXPECT_FALSE(server_->has_push_channel());
}

TEST_F(DepotryPushChannelTest, MessagesArriveAsCompactJsonEachEndedByOneNulAndStopEndsTheBody)
{
    std::unique_ptr<ZelTest::NulStreamReader> reader = Register();
    const std::string& head = reader->Head();
    EXPECT_NE(head.find("Content-Type: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;

    // A second client is refused while the first holds the channel.
    const ZelTest::HttpReply refused = Get(kNotifier);
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, "Already has notifier");
    EXPECT_EQ(refused.Header("content-type"), "text/plain; charset=utf-8");
    EXPECT_NE(LogText().find("Notifier registration failed: Already has notifier"), std::string::npos);

    server_->PushStats(0, 30.0f, 60.0f, 59.0f);
    ASSERT_TRUE(server_->UpdateLibrary("ffffffffffffffffffffffffffffffff", "{\"new\":1}"));
    const std::optional<std::string> stats = reader->Next();
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(*stats, Depotry::build_stats_message(Depotry::StatsData{30.0f, 60.0f, 59.0f, false}).serialize());
    EXPECT_EQ(stats->find(' '), std::string::npos);
    EXPECT_EQ(reader->Next(), std::optional<std::string>("{\"msg_type\":6}"));

    server_->Stop();
    EXPECT_EQ(reader->Next(), std::optional<std::string>("{\"msg_type\":4}"));
    EXPECT_TRUE(reader->WaitForEnd());
    EXPECT_FALSE(server_->has_push_channel());
}

struct CurlBody {
    std::string bytes;
    std::atomic<size_t> received{0};
};

size_t AppendBody(char* bytes, size_t size, size_t count, void* target)
{
    auto* body = static_cast<CurlBody*>(target);
    body->bytes.append(bytes, size * count);
    body->received += size * count;
    return size * count;
}

TEST_F(DepotryPushChannelTest, CurlReadsTheStreamToItsEndAtStop)
{
    CurlBody received;
    CURLcode result = CURLE_OK;
    std::thread client([&] {
        CURL* curl = curl_easy_init();
        const std::string url = base_ + kNotifier;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The active transfers first: then the statistics follow them.
    while (received.received == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    server_->PushStats(0, 1.0f, 2.0f, 3.0f);
    server_->Stop();
    client.join();
    EXPECT_EQ(result, CURLE_OK);
    const std::string& body = received.bytes;
    std::vector<std::string> messages;
    size_t start = 0;
    for (size_t nul = body.find('\0'); nul != std::string::npos; nul = body.find('\0', start)) {
        messages.push_back(body.substr(start, nul - start));
        start = nul + 1;
    }
    EXPECT_EQ(start, body.size()) << "bytes after the last NUL";
    ASSERT_EQ(messages.size(), 3u) << body;
    EXPECT_EQ(web::json::value::parse(messages[0]).at("msg_type").as_integer(), 0);
    EXPECT_EQ(web::json::value::parse(messages[1]).at("msg_type").as_integer(), 5);
    EXPECT_EQ(messages[2], "{\"msg_type\":4}");
}

TEST_F(DepotryPushChannelTest, MessagesWrittenAtOnceFromManyThreadsArriveWhole)
{
    std::unique_ptr<ZelTest::NulStreamReader> reader = Register();
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                server_->PushStats(t, static_cast<float>(i), 1.0f, 2.0f);
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    for (int n = 0; n < kThreads * kEach; ++n) {
        const std::optional<std::string> message = reader->Next();
        ASSERT_TRUE(message.has_value()) << n;
        ASSERT_EQ(web::json::value::parse(*message).at("msg_type").as_integer(), 5) << *message;
    }
    // Nothing more than the messages sent.
    EXPECT_FALSE(reader->Next(200ms).has_value());
}

TEST_F(DepotryPushChannelTest, AClientThatWentAwayIsDroppedAndTheNextOneRegisters)
{
    std::unique_ptr<ZelTest::NulStreamReader> first = Register();
    first->Close();
    // The server notices when it next sends on the connection.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server_->has_push_channel() && std::chrono::steady_clock::now() < deadline) {
        server_->PushStats(0, 1.0f, 1.0f, 1.0f);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(server_->has_push_channel());
    EXPECT_NE(LogText().find("Exception caught: "), std::string::npos);

    std::unique_ptr<ZelTest::NulStreamReader> second = Register();
    server_->PushStats(1, 1.0f, 1.0f, 1.0f);
    const std::optional<std::string> stats = second->Next();
    ASSERT_TRUE(stats.has_value());
    EXPECT_TRUE(web::json::value::parse(*stats).at("FS").as_bool());
}

} // namespace
