/*
 * Serves a fixture library over HTTP on a loopback port and checks, through a real client, that
 * the listing, its entity tag and the replies to conditional requests follow the library's state
 * and the server's stop and restart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Application/DepotryServer.h"
#include "MediaLibraryFixture.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/HttpClient.h"

namespace {

namespace fs = std::filesystem;

class DepotryBridgeTest : public MediaLibraryTest {
protected:
    void TearDown() override
    {
        // The server goes first, while the library whose listing it serves still stands.
        bridge_.reset();
        MediaLibraryTest::TearDown();
    }
    std::unique_ptr<DepotryServer> bridge_;
};

TEST_F(DepotryBridgeTest, ClientsReadTheLibraryListingAndSeeItsChanges)
{
    Touch(root_ / "002_Two" / "001_a.png", "a");
    Load();
    const uint16_t port = ZelTest::FreeLoopbackPort();
    bridge_ = std::make_unique<DepotryServer>(ZelConnect::DiscoveryNetwork{}, DepotryServerSettings{"127.0.0.1", port});
    ASSERT_TRUE(bridge_->Start());
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/depotry/library.json?ver=1";

    ZelTest::HttpClient client;
    const ZelTest::HttpReply first = client.Get(url);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, Library().GetListing());
    // HTTP entity tags carry their double quotes, so the header can be sent back unaltered in
    // If-None-Match.
    EXPECT_EQ(first.Header("etag"), "\"" + Library().GetListingHash() + "\"");
    EXPECT_EQ(client.Get(url, {"If-None-Match: " + first.Header("etag")}).status, 304);

    fs::create_directories(outside_);
    ASSERT_EQ(Library().GetFolder(2)->ImportFiles({Touch(outside_ / "b.png", "b").wstring()}, 1, false), 1);
    // The tag from before the import no longer matches, so the whole listing comes instead of a
    // 304.
    const ZelTest::HttpReply changed = client.Get(url, {"If-None-Match: " + first.Header("etag")});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, Library().GetListing());
    EXPECT_NE(changed.body.find("002_b.png"), std::string::npos);

    bridge_->Stop();
    // Status 0 here means that no HTTP reply came.
    EXPECT_EQ(client.Get(url).status, 0);
    // A new server for the next start, with a new identity.
    ASSERT_TRUE(bridge_->Start());
    // The same object starts again on the same port, so the old address still reaches it.
    EXPECT_EQ(client.Get(url).status, 200);
}

} // namespace
