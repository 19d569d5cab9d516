/*
 * Exercises the push channel at two levels. The parser tests feed raw bytes to PushStreamParser
 * and watch which NUL-terminated messages come out. The fixture tests let a
 * ServerConnectionHandler connect to a real media server or to a canned reply on port 4567, and
 * compare the event strings a HandlerRecorder gathers. The listening side is up before the handler
 * is made, because the handler starts connecting without a further call. Events arrive while
 * SpinUntil or SpinFor turns the event loop, which is why the recorder can be attached after the
 * handler.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <random>

#include "DepotryTestSupport.h"
#include "HandlerRecorder.h"
#include "QtPrinting.h"
#include "Service/ServerConnectionHandler.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PrivateNetwork.h"

using namespace DepotryTest;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// A push channel of the test's own: the canned head and body on port 4567.
std::string PushReply(const std::string& body)
{
    // There is no Content-Length, so the body lasts until the connection closes, as a stream of
    // unknown length must.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body;
}

std::string Nul(const std::string& message)
{
    // The NUL is added as a counted string; appending the literal "\0" would add nothing, since it
    // reads as an empty C string.
    return message + std::string(1, '\0');
}

} // namespace

TEST(PushStreamParser, DispatchesEachOfManyMessagesOnceWhateverTheSplits)
{
    // The fixed seed gives the same cuts on every run, so a failure can be repeated.
    std::mt19937 random(83);
    QByteArray stream;
    for (int index = 0; index < 10000; ++index) {
        stream += "{\"msg_type\":5,\"n\":" + QByteArray::number(index) + "}";
        stream += '\0';
    }
    // A tail without its NUL waits for more.
    stream += "{\"msg_type\":5,\"n\":10000";
    PushStreamParser parser;
    std::vector<int> seen;
    int position = 0;
    while (position < stream.size()) {
        // Pieces are 1 to 64 bytes long, clipped to what is left. A message such as
        // {"msg_type":5,"n":0} takes 20 bytes and its NUL, so one piece can end a message, hold
        // whole ones and start another.
        const int length = std::min<int>(static_cast<int>(random() % 64) + 1, stream.size() - position);
        ASSERT_TRUE(parser.feed(stream.mid(position, length), [&](const QByteArray& piece) {
            // A piece that is not the expected JSON is recorded as -1, which matches no index and
            // so fails the comparison below.
            seen.push_back(QJsonDocument::fromJson(piece).object().value("n").toInt(-1));
        }));
        position += length;
    }
    ASSERT_EQ(seen.size(), 10000u);
    for (int index = 0; index < 10000; ++index) {
        ASSERT_EQ(seen[static_cast<size_t>(index)], index);
    }
    EXPECT_EQ(parser.pending(), QByteArray("{\"msg_type\":5,\"n\":10000"));
    // Its NUL completes it; empty pieces between NULs are skipped.
    parser.feed(QByteArray("}\0\0", 3), [&](const QByteArray& piece) {
        seen.push_back(QJsonDocument::fromJson(piece).object().value("n").toInt(-1));
    });
    EXPECT_EQ(seen.back(), 10000);
    // Those three bytes add one message, not two: the first NUL ends number 10000 and the second
    // closes an empty piece.
    EXPECT_EQ(seen.size(), 10001u);
    EXPECT_TRUE(parser.pending().isEmpty());
}

TEST(PushStreamParser, PendingBytesPastTheBoundAreReported)
{
    PushStreamParser parser;
    int dispatched = 0;
    const auto count = [&](const QByteArray&) { ++dispatched; };
    // The bound is inclusive: exactly kMaxPendingBytes without a NUL are still accepted, and one
    // byte more makes feed return false.
    EXPECT_TRUE(parser.feed(QByteArray(PushStreamParser::kMaxPendingBytes, 'x'), count));
    EXPECT_FALSE(parser.feed(QByteArray(1, 'x'), count));
    EXPECT_EQ(dispatched, 0);
}

class PushChannelTest : public testing::Test {
protected:
    void SetUp() override { EventLoopApplication(); }

    ZelTest::TempDir dir_;
    ZelTest::CapturedLog log_;
    QUuid id_ = QUuid::createUuid();
};

TEST_F(PushChannelTest, TheRealHubOpensWithItsTransfersThenSendsFiguresAndRefusesASecondClient)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DEPOTRY_TEST_NEEDS_DISPLAY();
    MediaServerProgram hub(dir_.path() / "hub");
    ASSERT_TRUE(hub.Start());

    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    // Eleven figures are needed to measure ten gaps.
    ASSERT_TRUE(SpinUntil([&] { return recorder.stats.size() >= 11; })) << testing::PrintToString(recorder.events);
    ASSERT_FALSE(recorder.messageTypes.empty());
    EXPECT_EQ(recorder.messageTypes.front(), 0);
    EXPECT_EQ(recorder.events.front(), "connected");
    // About every 150 ms: ten gaps between the first and the eleventh.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(recorder.stats[10] - recorder.stats[0]);
    // The average gap has to lie between 100 and 300 ms, a total of 1000 to 3000 ms, which leaves
    // a busy machine some room around 150.
    EXPECT_GT(span.count(), 10 * 100) << span.count();
    EXPECT_LT(span.count(), 10 * 300) << span.count();

    // The hub keeps one channel at a time.
    ServerConnectionHandler second(kLoopback, QUuid::createUuid(), nullptr);
    HandlerRecorder refused(second);
    // Code 3 also stands for an oversized message further down, so the error text is checked to
    // tell a refusal apart.
    ASSERT_TRUE(SpinUntil([&] { return refused.Has("disconnected 3"); }));
    EXPECT_FALSE(refused.Has("connected"));
    EXPECT_NE(refused.disconnectError.find("Already has notifier"), std::string::npos) << refused.disconnectError;

    // A media server that quits says so before the stream ends.
    EXPECT_EQ(hub.Quit(), 0);
    // A stream that ends after message type 4 is reported as 1; the canned stream of the next test
    // ends without that message and is reported as 0.
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("disconnected 1"); })) << testing::PrintToString(recorder.events);
    EXPECT_EQ(recorder.disconnectError, "");
    EXPECT_EQ(recorder.messageTypes.back(), 4);
    const std::string text = log_.Text();
    EXPECT_NE(text.find("Connecting to notification stream of server : "
                        "http://127.0.0.1:4567/depotry/notifier.html?ver=281474976710656"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Connection to server http://127.0.0.1:4567/depotry/notifier.html?%2 terminated"),
              std::string::npos);
}

TEST_F(PushChannelTest, TransfersAreAnnouncedFollowedAndEnded)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The ids carry their own quotes, so they can be spliced into the raw JSON as they are.
    const std::string a = "\"11111111-2222-3333-4444-555555555555\"";
    const std::string b = "\"aaaaaaaa-2222-3333-4444-555555555555\"";
    // Good messages are mixed with ones that must pass without an event of their own: a stray 7 in
    // the transfer array, progress for an id never announced, text that is not JSON, and a last
    // message that never gets its NUL.
    const std::string stream =
        Nul(R"({"msg_type":0,"active_transfers":[{"ID":)" + a +
            R"(,"STATUS":1,"SERVER":"http://10.0.0.2:4567","FLDIDX":3,"VISIDX":4},7]})") +
        Nul(R"({"msg_type":1,"sync":{"ID":)" + b + R"(,"STATUS":0,"SERVER":"s","FLDIDX":5,"VISIDX":6}})") +
        Nul(R"({"msg_type":2,"sync":{"ID":"bbbbbbbb-2222-3333-4444-555555555555","CPERCENT":50,"STATUS":1}})") +
        Nul(R"({"msg_type":2,"sync":{"ID":)" + a + R"(,"CPERCENT":42,"SPEEDBPS":9,"STATUS":1}})") + Nul("not json") +
        Nul(R"({"msg_type":3,"sync":{"ID":)" + a +
            R"(,"STATUS":3,"SERVER":"http://10.0.0.2:4567","FLDIDX":3,"VISIDX":4,"ERROR":"gone"}})") +
        Nul(R"({"msg_type":6})") +
        Nul(R"({"msg_type":3,"sync":{"ID":)" + b + R"(,"STATUS":6,"FLDIDX":5,"VISIDX":6}})") +
        Nul(R"({"active_transfers":"none"})") + "{\"msg_type\":6";
    ZelTest::CannedHttpServer responder(PushReply(stream), false, 4567);
    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("disconnected 0"); })) << testing::PrintToString(recorder.events);
    // Progress and end messages are matched to a transfer by ID: 42 percent for the first id comes
    // out as folder 3, visual 4, though that message names neither. "sync operation finished"
    // appears once, after both transfers have ended, and not after the first one's error. The
    // unfinished type 6 at the tail adds no second "library changed".
    const std::vector<std::string> expected = {
        "connected",
        "progress 3 4 0 0",
        "progress 5 6 0 0",
        "progress 3 4 42 1",
        "sync error 3 4 3 gone",
        "library changed",
        "sync finished 5 6",
        "sync operation finished",
        "disconnected 0",
    };
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(recorder.disconnectError, "");
}

TEST_F(PushChannelTest, AStreamWithoutANulWithinAMebibyteEndsAsANetworkError)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // One complete message comes first, to show that it is still delivered before 2 MiB of spaces
    // overrun the pending bound.
    ZelTest::CannedHttpServer responder(PushReply(Nul(R"({"msg_type":6})") + std::string(2 * 1024 * 1024, ' ')), true,
                                        4567);
    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("disconnected 3"); })) << testing::PrintToString(recorder.events);
    EXPECT_TRUE(recorder.Has("library changed"));
    EXPECT_EQ(recorder.disconnectError, "Push channel message larger than 1 MiB");
}

TEST_F(PushChannelTest, AnAbortedChannelTellsNothingMore)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::CannedHttpServer responder(PushReply(Nul(R"({"msg_type":0})")), true, 4567);
    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    ASSERT_TRUE(SpinUntil([&] { return recorder.Has("connected"); }));
    handler.abortConnection();
    // Turning the event loop gives a late "disconnected" time to show up; a check straight after
    // the abort would miss it.
    SpinFor(300ms);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"connected"});
}

TEST_F(PushChannelTest, CancellingMarksOnlyQueuedAndDownloadingTransfers)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    std::string transfers;
    // States 0, 2 and 1 go to visuals 1, 2 and 3 in that order, so the expected cancellations are
    // those of visuals 1 and 3.
    const int states[] = {0, 2, 1};
    for (int index = 0; index < 3; ++index) {
        transfers += std::string(index ? "," : "") + "{\"ID\":\"0000000" + std::to_string(index) +
                     "-2222-3333-4444-555555555555\",\"STATUS\":" + std::to_string(states[index]) +
                     ",\"FLDIDX\":1,\"VISIDX\":" + std::to_string(index + 1) + "}";
    }
    ZelTest::CannedHttpServer responder(PushReply(Nul(R"({"msg_type":0,"active_transfers":[)" + transfers + "]}")),
                                        true, 4567);
    ServerConnectionHandler handler(kLoopback, id_, nullptr);
    HandlerRecorder recorder(handler);
    // Four events are "connected" and one progress line for each of the three transfers; they are
    // cleared so that what follows comes from the cancel alone.
    ASSERT_TRUE(SpinUntil([&] { return recorder.events.size() == 4; })) << testing::PrintToString(recorder.events);
    recorder.events.clear();
    handler.cancelSync();
    // cancelSync reports before it returns, as the event loop is not turned here. Sorting keeps
    // the test independent of the order in which the transfers are visited.
    std::sort(recorder.events.begin(), recorder.events.end());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 1 1 0 4", "progress 1 3 0 4"}));
    handler.abortConnection();
}
