/*
 * Drives a ServerConnectionService through its public calls and checks the signals it sends back,
 * kept as text lines by a recorder. One test talks to a canned HTTP responder that holds its reply
 * open, so that requests pile up behind it. The other uploads a picture to one of two media
 * servers and has it transferred to the second. Signals that depend on network replies arrive
 * while SpinUntil or SpinFor runs the event loop, so the recorder is attached before the first
 * connectToServer and each expectation comes after a wait or an immediate effect.
 */
#include <gtest/gtest.h>

#include "DepotryTestSupport.h"
#include "HandlerRecorder.h"
#include "QtPrinting.h"
#include "Service/ServerConnectionService.h"
#include "Service/ServerInfoService.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PrivateNetwork.h"

using namespace DepotryTest;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// What the service re-emitted, in order.
struct ServiceRecorder {
    // The lambdas capture this and are connected without a context object, so the connections last
    // as long as the service. The recorder must therefore stay at its address, neither copied nor
    // moved, while the service can still emit.
    explicit ServiceRecorder(ServerConnectionService& service)
    {
        using S = ServerConnectionService;
        QObject::connect(&service, &S::serverConnected, [this](QUuid, QHostAddress address) {
            events.push_back("connected " + address.toString().toStdString());
        });
        QObject::connect(&service, &S::serverDisconnected,
                         [this](QUuid, Depotry::ServerDisconnectReason reason, QString) {
                             // The reason is written as its number, as is the sync state below, so
                             // expected strings hold digits and not enumerator names.
                             events.push_back("disconnected " + std::to_string(reason));
                         });
        QObject::connect(&service, &S::visualRemoveFinished, [this](QUuid, int folder, int file) {
            events.push_back("remove finished " + std::to_string(folder) + " " + std::to_string(file));
        });
        QObject::connect(&service, &S::syncProgressUpdate,
                         [this](QUuid, int folder, int file, int percent, Depotry::SyncStates state) {
                             events.push_back("progress " + std::to_string(folder) + " " + std::to_string(file) +
                                              " " + std::to_string(percent) + " " + std::to_string(state));
                         });
        QObject::connect(&service, &S::syncFinished, [this](QUuid, int folder, int file) {
            events.push_back("sync finished " + std::to_string(folder) + " " + std::to_string(file));
        });
        QObject::connect(&service, &S::syncOperationFinished,
                         [this](QUuid) { events.push_back("sync operation finished"); });
        QObject::connect(&service, &S::uploadedFileFinished, [this](QUuid) { events.push_back("upload finished"); });
        QObject::connect(&service, &S::serverLibraryChanged, [this](QUuid) { events.push_back("library changed"); });
    }
    bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

    std::vector<std::string> events;
};

class ConnectionServiceTest : public testing::Test {
protected:
    void SetUp() override { EventLoopApplication(); }


    // Declared before cache_, whose initialiser reads dir_.path(). Members are destroyed in
    // reverse, so the directory also outlasts the cache setting that points into it.
    ZelTest::TempDir dir_;
    CacheFolderFor cache_{dir_.path() / "cache"};
    ZelTest::CapturedLog log_;
};

} // namespace

TEST_F(ConnectionServiceTest, KeepsOneHandlerPerServerAndDropsRequestsForUnknownOnes)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The push channel held open; every further connection waits behind it.
    ZelTest::CannedHttpServer responder(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"msg_type\":0}" + std::string(1, '\0'), true, 4567);
    ServerConnectionService service;
    ServiceRecorder recorder(service);
    const QUuid id = QUuid::createUuid();
    const QUuid unknown = QUuid::createUuid();
    service.connectToServer(kLoopback, id);
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("connected 127.0.0.1"); }));
    service.connectToServer(QHostAddress(QStringLiteral("127.0.0.9")), id);
    EXPECT_EQ(service.handlerCount(), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connected 127.0.0.1", "connected 127.0.0.1"}));

    // The first removal is in flight behind the held channel, the others queued.
    service.removeVisualsFromServer(id, {{1, 1}, {1, 2}, {1, 3}});
    // The source is known here but the destination is not. No progress or sync line is expected
    // from it, so one unknown end is enough to drop the whole transfer.
    service.startFileTransfer(id, kLoopback, unknown, kLoopback, {{1, 4}});
    service.moveVisualsFromServer(unknown, 1, 2, 3);
    service.cancelActiveTransfers();
    // Gives the event loop time to deliver whatever the cancel set off before the handler is taken
    // away.
    SpinFor(200ms);
    service.disconnectFromServer(id);
    EXPECT_EQ(service.handlerCount(), 0);
    // The id was removed by the call above, so this one only leaves a log line.
    service.disconnectFromServer(id);
    SpinFor(300ms);
    // Of the three removals the queued 1 2 and 1 3 are reported as finished, while 1 1, already in
    // flight, is not. Comparing the full list also proves that disconnecting on request sends no
    // "disconnected" event and that the unknown id causes none at all.
    const std::vector<std::string> expected = {"connected 127.0.0.1", "connected 127.0.0.1", "remove finished 1 2",
                                               "remove finished 1 3"};
    EXPECT_EQ(recorder.events, expected);

    const std::string text = log_.Text();
    const std::string unknownText = unknown.toString().toStdString();
    // The colon after "id" tells this message, for a request to an unknown server, from the one
    // checked below for the repeated disconnect, which has none.
    EXPECT_NE(text.find("Handler not found for id: " + unknownText + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Handler removed for server id " + id.toString().toStdString()), std::string::npos);
    EXPECT_NE(text.find("Handler not found for id " + id.toString().toStdString()), std::string::npos);
    EXPECT_NE(text.find("Adding handler for 127.0.0.1"), std::string::npos);
}

TEST_F(ConnectionServiceTest, ASyncAskedOfOneRealHubFromAnotherIsAnnouncedAndLandsWithTheSourcesHash)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DEPOTRY_TEST_NEEDS_DISPLAY();
    TwoMediaServers servers(dir_.path());
    ASSERT_TRUE(servers.Start());
    const ZelTest::NetworkNamespacePair& pair = servers.Pair();
    MediaServerProgram& source = servers.Near();
    MediaServerProgram& destination = servers.Far();
    const QHostAddress sourceAddress(QString::fromStdString(pair.NearAddress()));
    const QHostAddress destinationAddress(QString::fromStdString(pair.FarAddress()));
    const QUuid sourceId = QUuid::createUuid();
    const QUuid destinationId = QUuid::createUuid();

    ServerConnectionService service;
    ServiceRecorder recorder(service);
    service.connectToServer(sourceAddress, sourceId);
    service.connectToServer(destinationAddress, destinationId);
    ASSERT_TRUE(SpinUntil([&] {
        // rfind with position 0 tests for a prefix. Counting to two leaves open which of the
        // servers answers first.
        return std::count_if(recorder.events.begin(), recorder.events.end(),
                             [](const std::string& event) { return event.rfind("connected", 0) == 0; }) == 2;
    }));
    const fs::path picture = dir_.path() / "picture.png";
    // The appended text makes the bytes differ from the stock picture, so the upload is not a
    // byte-for-byte copy of a file the library already holds. PNG readers ignore what follows the
    // final chunk.
    ASSERT_TRUE(ZelTest::WriteFileBytes(picture, ZelTest::ReadFileBytes(source.LibraryRoot() / "255_Masks" /
                                                                        "002_HorizontalFade.png") +
                                                     "source"));
    service.startFileUpload(sourceId, 0, 7, QString::fromStdString(picture.string()));
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("upload finished"); })) << testing::PrintToString(recorder.events);
    // The checks below use positions counted from the start of the transfer, so connection and
    // upload events must be gone.
    recorder.events.clear();

    service.startFileTransfer(sourceId, sourceAddress, destinationId, destinationAddress, {{0, 7}});
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("sync operation finished"); }))
        << testing::PrintToString(recorder.events);
    // Asked (state 0), queued on the hub (type 1), followed (type 2), finished (type 3).
    std::vector<std::string> sync;
    // Library changes are announced at no fixed point among the sync events, so they are left out
    // before positions are compared.
    std::copy_if(recorder.events.begin(), recorder.events.end(), std::back_inserter(sync),
                 [](const std::string& event) { return event != "library changed"; });
    // Five is two opening progress lines, at least one followed progress line and two closing
    // lines. It also keeps the iterator range used below valid: with exactly five entries that
    // range holds just index 2.
    ASSERT_GE(sync.size(), 5u) << testing::PrintToString(sync);
    EXPECT_EQ(sync[0], "progress 0 7 0 0");
    EXPECT_EQ(sync[1], "progress 0 7 0 0");
    EXPECT_EQ(sync[sync.size() - 2], "sync finished 0 7");
    EXPECT_EQ(sync.back(), "sync operation finished");
    const auto followed = std::find_if(sync.begin() + 2, sync.end() - 2,
                                       [](const std::string& event) { return event.rfind("progress 0 7 ", 0) == 0; });
    EXPECT_NE(followed, sync.end() - 2) << testing::PrintToString(sync);

    // Gives an empty string both when slot 7 holds no file and when the file has no hash, so
    // callers can poll with isEmpty().
    const auto hashOf = [](const Server& server) {
        const MediaFolder folder = server.folder(server.getArrayIndexFromSlot(0));
        const int index = folder.getArrayIndexFromSlot(7);
        return index < 0 ? QString() : folder.files[static_cast<size_t>(index)].hash;
    };
    const Server from = FetchListing(sourceAddress);
    // Polled until the hash shows up, because the destination's listing may lag behind the end of
    // the sync operation.
    const Server to =
        FetchListingUntil(destinationAddress, [&](const Server& server) { return !hashOf(server).isEmpty(); });
    // Without this check two empty hashes would compare as equal and the test would pass with no
    // file on either side.
    EXPECT_FALSE(hashOf(from).isEmpty());
    EXPECT_EQ(hashOf(to), hashOf(from));
    EXPECT_EQ(source.Quit(), 0);
    EXPECT_EQ(destination.Quit(), 0);
}
