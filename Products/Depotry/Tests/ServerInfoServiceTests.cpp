/*
 * Tests how ServerInfoService downloads a server's library listing, keeps it in a disk cache and
 * turns it into a Server record. A test calls fetchServer, turns the event loop and looks at
 * received_, where the fixture copies each record the service emits; for refused answers it looks
 * for the log line instead. One test compares the result with a real hub's listing read by a
 * separate client, and the others serve canned replies. The cache folder is set before the service
 * exists and belongs to one test, so no entity tag carries over from another.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

#include "DepotryTestSupport.h"
#include "QtPrinting.h"
#include "Service/ServerInfoService.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/PrivateNetwork.h"

using namespace DepotryTest;

namespace {

const char* const kListingUrl = "http://127.0.0.1:4567/depotry/library.json?ver=281474976710656";

// The listing service with its disk cache in a folder of the test's own.
class ServerInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Members are constructed before SetUp runs, so the service sits in an optional and is
        // made here, once the application exists.
        EventLoopApplication();
        service_.emplace();
        // The record is copied into received_, so it stays available after the signal has been
        // handled.
        QObject::connect(&*service_, &ServerInfoService::receivedServer,
                         [this](const Server& server) { received_.push_back(server); });
    }

    Server Record() const
    {
        // The quotes and the %s in the name reappear unchanged in the expected log lines, which
        // shows that the name is not treated as a format.
        return Server(id_, QHostAddress(QStringLiteral("127.0.0.1")), 8, QStringLiteral("hub \"one\" %s"));
    }

    ZelTest::TempDir dir_;
    CacheFolderFor cache_{dir_.path() / "cache"};
    ZelTest::CapturedLog log_;
    QUuid id_ = QUuid::createUuid();
    std::optional<ServerInfoService> service_;
    std::vector<Server> received_;
};

std::string HubReply(const std::string& headers, const std::string& body)
{
    // The extra headers are spliced in ahead of Content-Length, so each of them has to bring its
    // own line end.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kVersionHeaders = "X-ZuvProtocolVersion: 281474976710656\r\nX-ZuvFeatureList: " +
                                    std::string(64, '1') + "\r\n";

// One folder with one file. The library hash of 32 b's is used again as the entity tag in the
// second-fetch test.
const std::string kSmallListing =
    R"({"folders":[{"slot":0,"name":"Zero","files":[{"slot":1,"name":"001_a.png","hash":")" + std::string(32, 'a') +
    R"("}]}],"hash":")" + std::string(32, 'b') + R"("})";

} // namespace

TEST_F(ServerInfoTest, ReadsTheRealHubsListingAndRevalidatesItThroughTheDiskCache)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DEPOTRY_TEST_NEEDS_DISPLAY();
    MediaServerProgram hub(dir_.path() / "hub");
    ASSERT_TRUE(hub.Start());

    service_->fetchServer(Record());
    ASSERT_TRUE(SpinUntil([&] { return received_.size() == 1; }));
    const ZelTest::HttpReply direct = ZelTest::HttpClient().Get(kListingUrl);
    ASSERT_EQ(direct.status, 200) << direct.error;
    // Sent after the first listing has arrived, so there is a stored copy to check against the
    // hub.
    service_->fetchServer(Record());
    ASSERT_TRUE(SpinUntil([&] { return received_.size() == 2; }));

    // The hub's own listing, read independently.
    const QJsonObject listing = QJsonDocument::fromJson(QByteArray::fromStdString(direct.body)).object();
    // This reference stays valid because both records are already in the vector and nothing is
    // added afterwards.
    const Server& first = received_[0];
    EXPECT_EQ(first.id, id_);
    EXPECT_EQ(first.protocolVersion, 281474976710656ULL);
    EXPECT_TRUE(first.featureBit);
    EXPECT_EQ(first.libraryHash, listing.value("hash").toString());
    // The hub uses the library hash, in quotes, as the entity tag of its listing.
    EXPECT_EQ("\"" + first.libraryHash.toStdString() + "\"", direct.Header("etag"));
    const QJsonArray folders = listing.value("folders").toArray();
    // The loop below indexes both lists with one counter, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(first.folders.size(), static_cast<size_t>(folders.size()));
    size_t files = 0;
    for (int index = 0; index < folders.size(); ++index) {
        const QJsonObject folder = folders[index].toObject();
        const MediaFolder& read = first.folders[static_cast<size_t>(index)];
        EXPECT_EQ(read.slot, folder.value("slot").toInt());
        EXPECT_EQ(read.name, folder.value("name").toString());
        // Multisets ignore the order of files within a folder but still count files that share a
        // hash.
        std::multiset<QString> hashes;
        for (const QJsonValue& file : folder.value("files").toArray()) {
            hashes.insert(file.toObject().value("hash").toString());
        }
        std::multiset<QString> readHashes;
        for (const MediaFile& file : read.files) {
            readHashes.insert(file.hash);
        }
        EXPECT_EQ(readHashes, hashes) << "folder " << read.slot;
        files += read.files.size();
    }
    // Without a file in any folder the comparisons above would pass without having compared a
    // hash.
    EXPECT_GT(files, 0u) << "the new library has its default masks";
    // The second answer came from the cache, revalidated: the same listing.
    EXPECT_EQ(received_[1].folders.size(), first.folders.size());
    EXPECT_EQ(received_[1].libraryHash, first.libraryHash);
    // Shows that the listing was written to disk and not just kept in memory.
    EXPECT_FALSE(fs::is_empty(dir_.path() / "cache" / "DepotryTestsserverInfo"));
    EXPECT_EQ(hub.Quit(), 0);

    const std::string text = log_.Text();
    EXPECT_NE(text.find(std::string("Downloading server info from: ") + kListingUrl), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Downloaded server info from: ") + kListingUrl), std::string::npos) << text;
}

TEST_F(ServerInfoTest, ASecondFetchAsksWithTheListingsEntityTag)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The responder sends the full listing every time, so this test is about what the client asks,
    // not about a "not modified" answer.
    ZelTest::CannedHttpServer responder(
        HubReply(kVersionHeaders + "Etag: \"" + std::string(32, 'b') + "\"\r\n", kSmallListing), false, 4567);
    service_->fetchServer(Record());
    ASSERT_TRUE(SpinUntil([&] { return received_.size() == 1; }));
    service_->fetchServer(Record());
    ASSERT_TRUE(SpinUntil([&] { return received_.size() == 2; }));
    const std::vector<std::string> requests = responder.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /depotry/library.json?ver=281474976710656 HTTP/1.1\r\n", 0), 0u) << requests[0];
    // The quotes belong to the entity tag and have to come back with it.
    EXPECT_NE(requests[1].find("If-None-Match: \"" + std::string(32, 'b') + "\""), std::string::npos) << requests[1];
}

TEST_F(ServerInfoTest, HostileAnswersAreDiscardedWithTheirLogLines)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        std::string reply;
        std::string logLine;
    };
    // Well-formed JSON whose hash is a number instead of a string, which has to fail as a parse
    // error.
    const std::string numericHash = R"({"folders":[],"hash":12})";
    // A missing version and one that is not a number lead to the same refusal. The oversized body
    // is 67108865 bytes, one more than the limit named in its log line. The text for the 404 stops
    // after "error: ", as what follows is not compared.
    const Case cases[] = {
        {HubReply("X-ZuvFeatureList: 1\r\n", kSmallListing),
         "Discarding library.json from server hub \"one\" %s for unsupported version"},
        {HubReply("X-ZuvProtocolVersion: many\r\n", kSmallListing),
         "Discarding library.json from server hub \"one\" %s for unsupported version"},
        {HubReply(kVersionHeaders, numericHash), "Error while parsing library.json from server hub \"one\" %s"},
        {HubReply(kVersionHeaders, "not json"), "Error while parsing library.json from server hub \"one\" %s"},
        // Larger than any listing: refused before it is read whole.
        {HubReply(kVersionHeaders, std::string(64 * 1024 * 1024 + 1, ' ')),
         "Refused server info from http://127.0.0.1:4567/depotry/library.json?ver=281474976710656: larger than "
         "67108864 bytes"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "Failed to download server info from http://127.0.0.1:4567/depotry/library.json?ver=281474976710656 "
         "error: "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.logLine);
        // Made anew for each case, so that port 4567 is released before the next one needs it.
        ZelTest::CannedHttpServer responder(test.reply, false, 4567);
        service_->fetchServer(Record());
        ASSERT_TRUE(SpinUntil(
            [&] { return ZelTest::ReadFileBytes(log_.File()).find(test.logLine) != std::string::npos; }));
        // Leaves time for a record that should not come.
        SpinFor(100ms);
        EXPECT_TRUE(received_.empty());
    }
}

TEST_F(ServerInfoTest, AClearFirstFeatureCharacterClearsTheBitAndAnEmptyLibraryLoads)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::string empty = R"({"folders":[],"hash":")" + std::string(32, 'c') + R"("})";
    // The 63 characters after the first are all 1, so a false featureBit can come from the first
    // character alone.
    ZelTest::CannedHttpServer responder(
        HubReply("X-ZuvProtocolVersion: 7\r\nX-ZuvFeatureList: 0" + std::string(63, '1') + "\r\n", empty), false, 4567);
    Server record = Record();
    // The three folders the record brings along have to be replaced by the empty listing, not kept
    // beside it.
    record.folders.resize(3);
    service_->fetchServer(record);
    ASSERT_TRUE(SpinUntil([&] { return received_.size() == 1; }));
    EXPECT_FALSE(received_[0].featureBit);
    EXPECT_EQ(received_[0].protocolVersion, 7u);
    EXPECT_TRUE(received_[0].folders.empty());
    EXPECT_EQ(received_[0].libraryHash, QString(32, 'c'));
}
