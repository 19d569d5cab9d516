/*
 * Exercises the libcurl-based version query against a canned HTTP server on loopback. A test puts
 * the server's address into an in-memory settings store, runs GetLatestVersion, and then checks
 * the returned result, the filled record, the captured log and what the server saw. The store has
 * to be installed before a query, since the wrapper takes the service address from there. Most
 * queries use a relaxed policy that permits plain HTTP; some use the product's own policy to show
 * what it refuses.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Pointers/ZelSingleton.h"
#include "SettingsTestSupport.h"
#include "StringService/ZelStringService.h"
#include "System/RegistryService.h"
#include "System/WebWrapper.h"
#include "SystemAdapters/Linux/LinuxWebWrapper.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

using namespace std::chrono_literals;

using ZelTest::BoundLoopbackSocket;
using ZelTest::CannedHttpServer;
using Zel::UniqueFd;
using ZelTest::Reply;

// The settings store, in memory.
class MemoryRegistry : public RegistryService {
public:
    bool SetString(std::wstring_view key, std::wstring_view value) override
    {
        values_[std::wstring(key)] = value;
        return true;
    }
    bool GetString(std::wstring_view key, std::wstring& out, std::wstring_view /*domain*/) override
    {
        const auto found = values_.find(std::wstring(key));
        if (found == values_.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
    // A deleted key stays in the map holding one space, so GetString still returns true for it.
    bool DeleteKey(std::wstring_view key) override { return SetString(key, L" "); }

private:
    std::map<std::wstring, std::wstring> values_;
};

class UpdateCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        Zel::Singleton<Zel::StringService>::Create();
        RegistryService::Install(registry_);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the next test starts with its own store and
        // string service.
        RegistryService::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    void SetAddress(const std::wstring& address) { registry_->SetString(WebWrapper::kServiceAddressKey, address); }

    // Plain HTTP for the loopback server, and a short time-out.
    static LinuxWebWrapper::TransferPolicy TestPolicy()
    {
        // The size limit keeps its default, so the tests for overlong answers run against the
        // product's limit.
        LinuxWebWrapper::TransferPolicy policy;
        policy.protocols = "http";
        policy.timeout = 300ms;
        return policy;
    }

    // Asks a server that gives the reply; the record, and the log of the query.
    LatestVersionInfo AskServer(const std::string& reply, std::string& log)
    {
        // The server lives until this function returns, so it is there for the whole query. Its
        // address is known only once it exists, hence the order of these two lines.
        CannedHttpServer server(reply);
        SetAddress(server.Url());
        LatestVersionInfo latest;
        // The capture has to begin before the query, or the lines the query logs would be missed.
        ZelTest::CapturedLog capture;
        const WebResult result = LinuxWebWrapper(TestPolicy()).GetLatestVersion(latest);
        // The code and message are delivered twice, in the return value and in the record, and
        // both must agree.
        EXPECT_EQ(result.resultCode, latest.resultCode);
        EXPECT_EQ(result.message, latest.message);
        log = capture.Text();
        return latest;
    }

    // The fixture keeps its own share, so SetAddress still has a store to write to after
    // RegistryService::Release.
    std::shared_ptr<MemoryRegistry> registry_ = std::make_shared<MemoryRegistry>();
    // Loopback is never reached through a proxy of the environment.
    ZelTest::ScopedEnvironment noProxy_{"no_proxy", "*"};
    // libcurl looks at both spellings of this variable, and an asterisk switches proxies off for
    // every host.
    ZelTest::ScopedEnvironment noProxyUpper_{"NO_PROXY", "*"};
};

// Checks the fields that an answer would fill. The result code and message are left out because a
// failure sets those.
void ExpectUntouchedVersion(const LatestVersionInfo& latest)
{
    EXPECT_TRUE(latest.url.empty());
    EXPECT_TRUE(latest.description.empty());
    EXPECT_TRUE(latest.extraParam.empty());
    EXPECT_EQ(latest.major, 0);
    EXPECT_EQ(latest.minor, 0);
    EXPECT_EQ(latest.sub, 0);
    EXPECT_EQ(latest.updateIndex, 0);
}

TEST_F(UpdateCheckTest, TheProductPolicyIsHttpsOnlyWithinFiveSecondsAndSixtyFourKiB)
{
    const LinuxWebWrapper wrapper;
    EXPECT_EQ(wrapper.GetPolicy().protocols, "https");
    EXPECT_EQ(wrapper.GetPolicy().timeout, 5s);
    EXPECT_EQ(wrapper.GetPolicy().maxAnswerBytes, 64u * 1024u);
}

TEST_F(UpdateCheckTest, WithoutAnAddressNothingIsAskedAndTheResultIsAConnectionFailure)
{
    // Any connection that libcurl made would reach the server through the proxy.
    CannedHttpServer server(Reply("<LatestVersion major=\"5\"/>"));
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server.Port());
    ZelTest::ScopedEnvironment allProxy("ALL_PROXY", proxy.c_str());
    // Lifts the fixture's asterisk for this test. With it in place libcurl would bypass the proxy,
    // and the connection count at the end would prove nothing.
    ZelTest::ScopedEnvironment noProxy("no_proxy", nullptr);
    ZelTest::ScopedEnvironment noProxyUpper("NO_PROXY", nullptr);

    // The null case has to run first: it stands for a key never written, and the later passes
    // leave one in the store.
    for (const wchar_t* stored : {static_cast<const wchar_t*>(nullptr), L"", L" \t"}) {
        if (stored != nullptr) {
            SetAddress(stored);
        }
        LatestVersionInfo latest;
        // A leftover value shows that the record is cleared even when no query is made.
        latest.major = 9;
        ZelTest::CapturedLog capture;
        const auto started = std::chrono::steady_clock::now();
        const WebResult result = LinuxWebWrapper().GetLatestVersion(latest);
        // Far below the five-second time-out of the default policy, so waiting on a connection
        // would show.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
        EXPECT_EQ(result.resultCode, 2);
        EXPECT_EQ(result.message, L"No update service address set");
        ExpectUntouchedVersion(latest);
        EXPECT_NE(capture.Text().find("No update service address set"), std::string::npos);
    }
    // With no settings store installed at all, the outcome is the same failure code.
    RegistryService::Release();
    LatestVersionInfo latest;
    EXPECT_EQ(LinuxWebWrapper().GetLatestVersion(latest).resultCode, 2);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(UpdateCheckTest, AValidAnswerFillsTheRecordFromAFormPost)
{
    CannedHttpServer server(Reply("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<LatestVersion errorCode=\"0\" major=\"5\" minor=\"4\" sub=\"2\" updateIndex=\"31\""
                                  " extraParam=\"beta 2\" url=\"https://downloads.example/pravion?v=5.4&amp;os=linux\""
                                  " description=\"Nouvelle version \xC3\xA9t\xC3\xA9\"/>\n"));
    // The blanks and the line break around the address must be trimmed before it is used.
    SetAddress(L"  " + server.Url() + L"\n");
    LatestVersionInfo latest;
    // A successful answer without a message must clear this text.
    latest.message = L"stale";
    const WebResult result = LinuxWebWrapper(TestPolicy()).GetLatestVersion(latest);

    EXPECT_EQ(result.resultCode, 0);
    EXPECT_EQ(result.message, L"");
    EXPECT_EQ(latest.major, 5);
    EXPECT_EQ(latest.minor, 4);
    EXPECT_EQ(latest.sub, 2);
    EXPECT_EQ(latest.updateIndex, 31);
    EXPECT_EQ(latest.extraParam, L"beta 2");
    // The XML entity in the answer has become a plain ampersand. In the description below, the two
    // UTF-8 bytes C3 A9 have become the single character U+00E9.
    EXPECT_EQ(latest.url, L"https://downloads.example/pravion?v=5.4&os=linux");
    EXPECT_EQ(latest.description, L"Nouvelle version \u00E9t\u00E9");

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests.front();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(request.rfind("POST /latest HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    // The body begins four characters after the start of the blank-line separator. Only its
    // beginning is fixed here; further form fields may follow.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4).rfind("action=latestversion", 0), 0u) << request;
}

TEST_F(UpdateCheckTest, TheServiceErrorAndAbsentAttributesAreTakenAsTheyCome)
{
    struct Case {
        const char* answer;
        int resultCode;
        const wchar_t* message;
        int major;
        int updateIndex;
        const char* logged; // null: nothing about the service's error
    };
    // A service error passes its code through, is logged, and does not stop the other attributes
    // from being read. A message without an error code is kept but not logged. A number that
    // cannot be read, such as "six", gives 0 and leaves its neighbours intact.
    const Case cases[] = {
        {"<LatestVersion errorCode=\"42\" errorMessage=\"Service \xC3\xA0 l'arr\xC3\xAAt\" major=\"5\"/>", 42,
         L"Service \u00E0 l'arr\u00EAt", 5, 0, "Web Wrapper returned (42): Service \xC3\xA0 l'arr\xC3\xAAt"},
        {"<LatestVersion errorMessage=\"all fine\" updateIndex=\"26\"/>", 0, L"all fine", 0, 26, nullptr},
        {"<LatestVersion major=\"six\" updateIndex=\"40\"/>", 0, L"", 0, 40, nullptr},
        {"<LatestVersion/>", 0, L"", 0, 0, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer);
        std::string log;
        const LatestVersionInfo latest = AskServer(Reply(test.answer), log);
        EXPECT_EQ(latest.resultCode, test.resultCode);
        EXPECT_EQ(latest.message, test.message);
        EXPECT_EQ(latest.major, test.major);
        EXPECT_EQ(latest.updateIndex, test.updateIndex);
        EXPECT_TRUE(latest.url.empty());
        EXPECT_TRUE(latest.description.empty());
        // Compares two truth values, so the case also fails when a service error is logged that
        // should not be.
        EXPECT_EQ(log.find("Web Wrapper returned") != std::string::npos, test.logged != nullptr) << log;
        if (test.logged != nullptr) {
            EXPECT_NE(log.find(test.logged), std::string::npos) << log;
        }
    }
}

TEST_F(UpdateCheckTest, UnusableAnswersFailWithAMessage)
{
    // Well-formed, but longer than an answer may be.
    const std::string longAnswer = "<LatestVersion major=\"5\" description=\"" + std::string(70 * 1024, 'x') + "\"/>";
    struct Case {
        const char* name;
        std::string reply;
        int resultCode;
        const char* logged;
        const wchar_t* message;
    };
    // The log gives libcurl's error code in hexadecimal, while the result code is decimal. An
    // announced length over the limit is refused from the header (3f is 63, file size exceeded).
    // Without an announced length the transfer is broken off while the body arrives (17 is 23,
    // write error). A redirect is not followed, so its empty body counts as an empty response.
    const Case cases[] = {
        {"not XML", Reply("<html><body>Bad gateway"), 1, "Invalid XML received from server",
         L"Invalid XML received from server"},
        {"another element", Reply("<Answer major=\"5\"><Version/></Answer>"), 1, "Invalid XML received from server",
         L"Invalid XML received from server"},
        {"empty", Reply(""), 17, "Empty server response", L"Empty server response"},
        {"redirect elsewhere", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n", 17,
         "Empty server response", L"Empty server response"},
        {"too long, announced", Reply(longAnswer), 2, "Curl Connection error : 3f",
         L"Server response larger than 65536 bytes"},
        {"too long, unannounced", Reply(longAnswer, false), 2, "Curl Connection error : 17",
         L"Server response larger than 65536 bytes"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string log;
        const LatestVersionInfo latest = AskServer(test.reply, log);
        EXPECT_EQ(latest.resultCode, test.resultCode);
        EXPECT_EQ(latest.message, test.message);
        EXPECT_NE(log.find(test.logged), std::string::npos) << log;
        ExpectUntouchedVersion(latest);
    }
}

TEST_F(UpdateCheckTest, ASilentServerTimesOutAndARefusedConnectionFails)
{
    // This server takes the request but never replies, so the query can end only through the
    // time-out.
    CannedHttpServer silent("", true);
    uint16_t closedPort = 0;
    // Bound but never listening: connections to it are refused.
    const UniqueFd closed = BoundLoopbackSocket(closedPort);
    struct Case {
        const char* name;
        std::wstring address;
        const char* logged;
    };
    // Hexadecimal 1c is 28, libcurl's time-out error; 7 means that it could not connect.
    const Case cases[] = {
        {"silent", silent.Url(), "Curl Connection error : 1c"},
        {"refused", L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/latest", "Curl Connection error : 7"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SetAddress(test.address);
        LatestVersionInfo latest;
        ZelTest::CapturedLog capture;
        const auto started = std::chrono::steady_clock::now();
        const WebResult result = LinuxWebWrapper(TestPolicy()).GetLatestVersion(latest);
        // Leaves room above the 300 ms of the test policy yet stays under the default five
        // seconds, so a policy that was ignored would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        EXPECT_EQ(result.resultCode, 2);
        EXPECT_FALSE(result.message.empty());
        EXPECT_NE(capture.Text().find(test.logged), std::string::npos);
        ExpectUntouchedVersion(latest);
    }
    // The request did arrive, which shows that the time-out struck while waiting for the answer
    // and not while connecting.
    EXPECT_EQ(silent.Requests().size(), 1u);
}

TEST_F(UpdateCheckTest, TextThatArrivedBeforeATimeOutIsStillRead)
{
    // The announced length is never reached; what came is a whole answer.
    const std::string body = "<LatestVersion major=\"5\" updateIndex=\"30\"/>";
    CannedHttpServer stalled(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size() + 100) + "\r\n\r\n" + body, true);
    SetAddress(stalled.Url());
    LatestVersionInfo latest;
    const WebResult result = LinuxWebWrapper(TestPolicy()).GetLatestVersion(latest);
    // The code comes from the answer that was read, so the time-out itself does not turn into a
    // failure.
    EXPECT_EQ(result.resultCode, 0);
    EXPECT_EQ(latest.major, 5);
    EXPECT_EQ(latest.updateIndex, 30);
}

TEST_F(UpdateCheckTest, TheProductRefusesPlainHttpWithoutConnecting)
{
    CannedHttpServer server(Reply("<LatestVersion major=\"5\"/>"));
    // None of the three schemes is in the default protocol list, which holds https alone. Only the
    // first address leads to the server whose connections are counted.
    const std::wstring addresses[] = {server.Url(), L"file:///etc/passwd", L"ftp://127.0.0.1/latest"};
    for (const std::wstring& address : addresses) {
        SCOPED_TRACE(std::string(address.begin(), address.end()));
        SetAddress(address);
        LatestVersionInfo latest;
        ZelTest::CapturedLog capture;
        const WebResult result = LinuxWebWrapper().GetLatestVersion(latest);
        EXPECT_EQ(result.resultCode, 2);
        EXPECT_FALSE(result.message.empty());
        // The line break is part of the search: without it, codes such as 17 or 1c would match as
        // well. Code 1 is libcurl's unsupported protocol.
        EXPECT_NE(capture.Text().find("Curl Connection error : 1\n"), std::string::npos);
        ExpectUntouchedVersion(latest);
    }
    EXPECT_EQ(server.Connections(), 0);
}

} // namespace
