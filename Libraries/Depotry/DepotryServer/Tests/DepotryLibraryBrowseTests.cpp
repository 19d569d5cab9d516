#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DepotryServerFixture.h"

namespace {

const std::string kFeatureList(64, '1');

class DepotryLibraryBrowseTest : public DepotryServerTest {
protected:
    void SetUp() override
    {
        DepotryServerTest::SetUp();
        ASSERT_TRUE(StartServer());
    }
    ZelTest::HttpReply Browse(const std::string& query, const std::vector<std::string>& headers = {})
    {
        return Get("/depotry/library.json" + query, headers);
    }
    static void ExpectProtocolHeaders(const ZelTest::HttpReply& reply)
    {
        EXPECT_EQ(reply.Header("etag"), std::string("\"") + kHash + "\"");
        EXPECT_EQ(reply.Header("x-zuvprotocolversion"), "281474976710656");
        EXPECT_EQ(reply.Header("x-zuvfeaturelist"), kFeatureList);
    }
};

TEST_F(DepotryLibraryBrowseTest, TheListingIsServedByteForByteWithItsTag)
{
    const ZelTest::HttpReply reply = Browse("?ver=281474976710656");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kListing);
    EXPECT_EQ(reply.Header("content-type"), "application/json");
    ExpectProtocolHeaders(reply);
}

TEST_F(DepotryLibraryBrowseTest, TheTagInEachAcceptedFormGivesNotModified)
{
    const std::string hash = kHash;
    for (const std::string& tag : {"\"" + hash + "\"", "W/\"" + hash + "\"", hash, "\"" + hash + "\", \"other\""}) {
        SCOPED_TRACE(tag);
        const ZelTest::HttpReply reply = Browse("?ver=1", {"If-None-Match: " + tag});
        EXPECT_EQ(reply.status, 304);
        EXPECT_EQ(reply.body, "");
        ExpectProtocolHeaders(reply);
    }
    // The tag of a listing that changed since.
    ASSERT_TRUE(server_->UpdateLibrary("fedcba9876543210fedcba9876543210", "{\"folders\":[],\"hash\":\"x\"}"));
    const ZelTest::HttpReply reply = Browse("?ver=1", {"If-None-Match: \"" + hash + "\""});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"folders\":[],\"hash\":\"x\"}");
    EXPECT_EQ(reply.Header("etag"), "\"fedcba9876543210fedcba9876543210\"");
}

struct PreconditionCase {
    const char* query;
    const char* ifNoneMatch; // null: no header
    long status;
};

class DepotryPreconditionTest : public DepotryLibraryBrowseTest, public testing::WithParamInterface<PreconditionCase> {};

TEST_P(DepotryPreconditionTest, BadVersionsAndTagsEndEarlyWithTheirStatus)
{
    const PreconditionCase& c = GetParam();
    std::vector<std::string> headers;
    if (c.ifNoneMatch != nullptr) {
        headers.push_back(std::string("If-None-Match: ") + c.ifNoneMatch);
    }
    const ZelTest::HttpReply reply = Browse(c.query, headers);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, "");
    EXPECT_FALSE(reply.Has("etag"));
    EXPECT_NE(LogText().find("Request for library json finished early with status code " + std::to_string(c.status)),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepotryPreconditionTest,
    testing::Values(PreconditionCase{"", nullptr, 417}, PreconditionCase{"?ver=", nullptr, 417},
                    PreconditionCase{"?ver=0", nullptr, 417}, PreconditionCase{"?ver=abc", nullptr, 400},
                    PreconditionCase{"?ver=-1", nullptr, 400}, PreconditionCase{"?ver=18446744073709551616", nullptr, 400},
                    // The version is looked at first, even with a matching tag.
                    PreconditionCase{"", "\"0123456789abcdef0123456789abcdef\"", 417},
                    PreconditionCase{"?ver=1", "*", 412}, PreconditionCase{"?ver=1", "\"*\"", 412},
                    PreconditionCase{"?ver=1", "abc", 400},
                    PreconditionCase{"?ver=1", "W/\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"", 400}),
    [](const testing::TestParamInfo<PreconditionCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(DepotryLibraryBrowseTest, LettersAsVersionAreLogged)
{
    EXPECT_EQ(Browse("?ver=abc").status, 400);
    EXPECT_NE(LogText().find("Cannot extract Depotry protocol version"), std::string::npos);
}

TEST_F(DepotryLibraryBrowseTest, AnOverlongQueryIsRefused)
{
    EXPECT_EQ(Browse("?ver=1&pad=" + std::string(5000, 'x')).status, 400);
}

TEST_F(DepotryLibraryBrowseTest, WithoutAListingEveryRequestGetsNotFound)
{
    ASSERT_FALSE(server_->UpdateLibrary(kHash, ""));
    for (const char* query : {"?ver=1", "", "?ver=abc"}) {
        EXPECT_EQ(Browse(query, {"If-None-Match: *"}).status, 404) << query;
    }
}

TEST_F(DepotryLibraryBrowseTest, ListingAndHashAlwaysBelongTogetherDuringUpdates)
{
    // Each listing carries its own hash, so a reader can check the pair.
    const auto listing = [](int i) { return "{\"n\":" + std::to_string(i) + "}"; };
    const auto hash = [](int i) {
        std::string text = std::to_string(i);
        return std::string(32 - text.size(), '0') + text;
    };
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            server_->UpdateLibrary(hash(i), listing(i));
        }
        done = true;
    });
    ZelTest::HttpClient client;
    int checked = 0;
    while (!done || checked < 20) {
        const ZelTest::HttpReply reply = client.Get(base_ + "/depotry/library.json?ver=1");
        ASSERT_EQ(reply.status, 200);
        const std::string etag = reply.Header("etag");
        if (reply.body == kListing) {
            EXPECT_EQ(etag, std::string("\"") + kHash + "\"");
        } else {
            const int n = std::stoi(reply.body.substr(5));
            EXPECT_EQ(etag, "\"" + hash(n) + "\"");
        }
        ++checked;
    }
    writer.join();
}

} // namespace
