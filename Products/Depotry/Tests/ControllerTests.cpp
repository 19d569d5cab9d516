/*
 * Tests the main window's controller, its two server decks and the thumbnail service against
 * libraries built in memory and canned HTTP replies. Library descriptions become JSON listings,
 * then Server records, which the fixture puts into the model; updateServerViews() then shows them
 * on deck A and deck B. The comparison tests read the result at once, while the thumbnail tests
 * spin the event loop until the recorded signals arrive. The pixmap cache is shared by the whole
 * process, so thumbnail tests clear it or use hashes of their own. The last test opens the window
 * and its dialogs to check that their text fits.
 */
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmapCache>

#include <map>
#include <memory>

#include "Controller/ServerBankController.h"
#include "Controller/UIController.h"
#include "UI/ErrorMessageDialog.h"
#include "DepotryTestSupport.h"
#include "Model/Application.h"
#include "Service/ThumbnailService.h"
#include "UI/AboutDialog.h"
#include "UI/TransferDialog.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvProgressDialog.h"
#include "ZelTest/CannedHttpServer.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QtWindowFit.h"

using namespace DepotryTest;

namespace {

// A library as folder slot -> (name, file slot -> hash).
struct Library {
    // The maps are ordered, so Listing() walks folders and files by ascending slot whatever order
    // a test adds them in.
    std::map<int, std::pair<QString, std::map<int, QString>>> folders;
    // Shared by default, so two libraries with different content still count as equal by hash
    // unless a test changes it.
    QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
};

QString Hash(int seed)
{
    // Pads the seed to 32 lowercase hex digits: Hash(99) is thirty zeros followed by 63. Different
    // seeds give different hashes, and their text order follows the order of the seeds.
    return QStringLiteral("%1").arg(seed, 32, 16, QLatin1Char('0'));
}

QJsonObject Listing(const Library& library, bool reversed = false)
{
    QJsonArray folders;
    for (const auto& [slot, folder] : library.folders) {
        QJsonArray files;
        for (const auto& [fileSlot, hash] : folder.second) {
            const QJsonObject file{{QStringLiteral("slot"), fileSlot},
                                   {QStringLiteral("name"), QStringLiteral("%1_visual").arg(fileSlot, 3, 10, QLatin1Char('0'))},
                                   {QStringLiteral("hash"), hash}};
            // Only the files within a folder are turned round: slots 1, 2, 3 are listed as 3, 2,
            // 1. The folders keep their order.
            if (reversed) {
                files.prepend(file);
            } else {
                files.append(file);
            }
        }
        folders.append(QJsonObject{{QStringLiteral("slot"), slot}, {QStringLiteral("name"), folder.first},
                                   {QStringLiteral("files"), files}});
    }
    return QJsonObject{{QStringLiteral("folders"), folders}, {QStringLiteral("hash"), library.hash}};
}

// A connected record as the controller keeps it.
Server Record(const QString& name, const QString& address, const Library& library, bool reversed = false)
{
    // A fresh id on each call keeps two records apart even when they share name, address and
    // library, as both decks do in the cancelling tests.
    Server server(QUuid::createUuid(), QHostAddress(address), 8, name);
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
    // function must return a Server.
    EXPECT_TRUE(server.load(Listing(library, reversed)));
    server.setConnectedAddress(QHostAddress(address));
    server.connected = true;
    return server;
}

// A picture of the size as PNG bytes.
std::string PngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The CRC-32 that PNG puts after each chunk, worked out bit by bit. The register starts with all
// bits set and is inverted at the end; leaving out either step gives sums a PNG reader rejects.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is a mask: all ones when the low bit is set, zero otherwise. The
            // polynomial is thus mixed in only when a one is shifted out, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 60000 is 0xEA60 and becomes the bytes 00 00
// EA 60.
std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A valid PNG head announcing the size, with one tiny data chunk.
std::string PngClaiming(std::uint32_t width, std::uint32_t height)
{
    // The checksum covers the chunk type as well as the data, so the type is part of this string.
    // The length 5 is given explicitly because a plain literal would end at its first zero byte.
    const std::string header = "IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x02\0\0\0", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length field counts the data without the four type letters: 4 for the width, 4 for the
    // height and 5 more make 13.
    png += BigEndian(13) + header + BigEndian(Crc32(header));
    const std::string data = std::string("IDAT") + std::string("\x78\x9c\x03\0\0\0\0\x01", 8);
    png += BigEndian(8) + data + BigEndian(Crc32(data));
    // The closing chunk has no data, so its length is 0 and its checksum covers the type letters
    // alone.
    return png + BigEndian(0) + "IEND" + BigEndian(Crc32("IEND"));
}

// The length is taken from the body, so an empty body gives a complete reply with Content-Length:
// 0 and the client does not wait for more.
std::string ImageReply(const std::string& body, const std::string& status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What a thumbnail service reported.
struct ThumbnailReports {
    explicit ThumbnailReports(ThumbnailService& service)
    {
        // The index is the number the caller gave to loadThumbnails(), handed back so that a
        // result can be matched to its request.
        QObject::connect(&service, &ThumbnailService::finished,
                         [this](int index, const QVector<QPixmap>& pixmaps) { finished.emplace_back(index, pixmaps); });
        QObject::connect(&service, &ThumbnailService::increaseDownloadSize, [this](int count) { sizes.push_back(count); });
        // Keeps the visual's slot only; the tests that read this list use a single server, so the
        // address would add nothing.
        QObject::connect(&service, &ThumbnailService::error, [this](int slot, const QHostAddress&) { errors.push_back(slot); });
        QObject::connect(&service, &ThumbnailService::aborted, [this] { ++aborted; });
    }
    std::vector<std::pair<int, QVector<QPixmap>>> finished;
    std::vector<int> sizes;
    std::vector<int> errors;
    int aborted = 0;
};

class ControllerTest : public testing::Test {
protected:
    void SetUp() override { EventLoopApplication(); }

    // The main window as the program makes it, with the two records shown on deck A and deck B.
    void Show(const Server& a, const Server& b, bool closeReports = true)
    {
        // With closeReports false no ShownReports exists, and the test has to deal with the error
        // dialogs itself.
        if (closeReports) {
            reports_.emplace();
        }
        window_ = std::make_unique<ZuvMainWindow>(nullptr, model_);
        model_.setDiscoveredServer(a);
        model_.setDiscoveredServer(b);
        Controller().updateServerViews();
        // Pins down that the first server put into the model lands on deck A and the second on
        // deck B, which later checks rely on. A failure here leaves only this helper; the calling
        // test goes on.
        ASSERT_EQ(window_->bank(DeckA).serverUuid(), a.id);
        ASSERT_EQ(window_->bank(DeckB).serverUuid(), b.id);
    }

    // Both decks show folder 2 with one visual, in slot 7, whose thumbnail the responder refuses.
    void ShowRefusedThumbnail(int hash, const char* addressB, bool closeReports)
    {
        // A picture cached under the same hash would be used without a request, and then the
        // refusal would never be met.
        QPixmapCache::clear();
        refusing_.emplace(ImageReply("", "404 Not Found"), false, 4567);
        const Library library{{{2, {QStringLiteral("002_Clips"), {{7, Hash(hash)}}}}}};
        Show(Record(QStringLiteral("X"), QStringLiteral("127.0.0.1"), library),
             Record(QStringLiteral("Y"), QString::fromLatin1(addressB), library), closeReports);
    }

    UIController& Controller() { return window_->controller(); }
    // isVisible() would be false for as long as the main window itself is not shown. isHidden()
    // tells whether the indicator was hidden itself, so it also works with an unshown window.
    bool IndicatorShown() const { return !window_->form().unsyncServers->isHidden(); }

    ZelTest::TempDir dir_;
    CacheFolderFor cache_{dir_.path() / "cache"};
    // Declared before window_, which works on this object by reference. Reverse destruction takes
    // the window down first, while the model still exists.
    Application model_;
    std::unique_ptr<ZuvMainWindow> window_;
    std::optional<ShownReports> reports_;
    std::optional<ZelTest::CannedHttpServer> refusing_;
};

} // namespace

TEST_F(ControllerTest, TheComparisonQueriesFollowTheLoadedLibraries)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The slot lists name what must differ; differingFiles and folderNamesEqual refer to the one
    // folder given in the field folder. The indicator is the expected state of the
    // unsynced-servers sign.
    struct Case {
        const char* name;
        Library a;
        Library b;
        bool reversedB;
        int folder;
        std::vector<int> differingFolders;
        std::vector<int> differingFiles;
        bool folderNamesEqual;
        bool indicator;
    };
    const Library base{{{0, {QStringLiteral("000_Clips"), {{1, Hash(1)}, {2, Hash(2)}, {3, Hash(3)}}}}}};
    Library onlyOnA = base;
    // Slot 200 checks that the comparison reaches well into the 256 slots and not just the low
    // ones.
    onlyOnA.folders[5] = {QStringLiteral("005_Extra"), {{4, Hash(4)}, {200, Hash(5)}}};
    Library renamed = base;
    renamed.folders[0].first = QStringLiteral("000_Other");
    Library changed = base;
    changed.folders[0].second[2] = Hash(99);
    // The visual with Hash(3) leaves slot 3 for slot 7. Since comparison goes slot by slot, one
    // move shows up as two differences, 3 and 7.
    Library moved = base;
    moved.folders[0].second.erase(3);
    moved.folders[0].second[7] = Hash(3);
    Library otherHash = base;
    otherHash.hash = QStringLiteral("ffffffffffffffffffffffffffffffff");
    const std::vector<Case> cases = {
        {"a folder only one side has", onlyOnA, base, false, 5, {5}, {4, 200}, false, false},
        {"equal folders listed in different orders", base, base, true, 0, {}, {}, true, false},
        {"a renamed folder", base, renamed, false, 0, {0}, {}, false, false},
        // The indicator follows the hashes only, not the content.
        {"a changed visual under equal hashes", base, changed, false, 0, {0}, {2}, true, false},
        {"a visual moved to another slot", base, moved, false, 0, {0}, {3, 7}, true, false},
        {"equal content under different hashes", base, otherHash, false, 0, {}, {}, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The window refers to model_, so it has to go before the model is replaced by an empty
        // one. The fresh model keeps the servers of the previous case off the decks.
        window_.reset();
        model_ = Application();
        Show(Record(QStringLiteral("A"), QStringLiteral("127.0.0.1"), test.a),
             Record(QStringLiteral("B"), QStringLiteral("127.0.0.2"), test.b, test.reversedB));
        const UIController::SyncSet folders = Controller().readFolderSync();
        const UIController::SyncSet files = Controller().readFileSync(test.folder);
        std::vector<int> differingFolders;
        std::vector<int> differingFiles;
        for (int slot = 0; slot < 256; ++slot) {
            // A set bit means equal on both decks, so the clear bits are collected. For the
            // changed visual that yields folder 0 and file 2.
            if (!folders.test(static_cast<size_t>(slot))) {
                differingFolders.push_back(slot);
            }
            if (!files.test(static_cast<size_t>(slot))) {
                differingFiles.push_back(slot);
            }
            // The single query and the bulk query must agree for each slot of the folder.
            EXPECT_EQ(Controller().isSync(test.folder, slot), files.test(static_cast<size_t>(slot))) << slot;
        }
        EXPECT_EQ(differingFolders, test.differingFolders);
        EXPECT_EQ(differingFiles, test.differingFiles);
        EXPECT_EQ(Controller().readFolderNameSync(test.folder), test.folderNamesEqual);
        EXPECT_EQ(IndicatorShown(), test.indicator);
        // Slots past 255 are never compared, so never differ.
        EXPECT_TRUE(Controller().isSync(256, 1));
        EXPECT_TRUE(Controller().isSync(test.folder, 256));
        EXPECT_TRUE(Controller().isSync(300, 300));
        // Copying from left to right stays possible even when nothing differs; it needs a server
        // on both decks.
        EXPECT_TRUE(window_->form().leftToRightButton->isEnabled());
    }
    EXPECT_TRUE(reports_->reports.empty());
}

// Show() cannot be used here, as it expects a server on both decks.
TEST_F(ControllerTest, WithOneDeckEmptyEverythingCountsAsInSyncButTheIndicatorShows)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    reports_.emplace();
    window_ = std::make_unique<ZuvMainWindow>(nullptr, model_);
    const Library library{{{0, {QStringLiteral("000_Clips"), {{1, Hash(1)}}}}}};
    model_.setDiscoveredServer(Record(QStringLiteral("A"), QStringLiteral("127.0.0.1"), library));
    Controller().updateServerViews();
    EXPECT_TRUE(Controller().readFolderSync().all());
    EXPECT_TRUE(Controller().readFileSync(0).all());
    EXPECT_TRUE(Controller().readFolderNameSync(0));
    // Slot 2 is empty on deck A as well. The queries report equality because there is no second
    // library to compare with, not because of what the slot holds.
    EXPECT_TRUE(Controller().isSync(0, 2));
    EXPECT_TRUE(IndicatorShown());
    EXPECT_FALSE(window_->form().leftToRightButton->isEnabled());
    EXPECT_FALSE(window_->form().rightToLeftButton->isEnabled());
}

TEST_F(ControllerTest, TheWindowHasItsSizeTitleAndTheStoredViewSettings)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        bool listMode;
        int iconSize;
        const char* checkedMode;
        const char* checkedSize;
    };
    // The last case stores an icon size of 7, beyond the three known ones, and expects the large
    // button to be checked.
    for (const Case& test : {Case{false, 2, "gridModeButton", "largeSizeButton"},
                             Case{true, 0, "listModeButton", "smallSizeButton"},
                             Case{false, 1, "gridModeButton", "mediumSizeButton"},
                             Case{true, 7, "listModeButton", "largeSizeButton"}}) {
        SCOPED_TRACE(test.checkedSize);
        Application model;
        model.listMode = test.listMode;
        model.iconSize = test.iconSize;
        ZuvMainWindow window(nullptr, model);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Zelkor Depotry"));
        EXPECT_EQ(window.size(), QSize(1163, 700));
        EXPECT_EQ(window.minimumSize(), QSize(1163, 700));
        for (const char* name : {"listModeButton", "gridModeButton", "smallSizeButton", "mediumSizeButton",
                                 "largeSizeButton"}) {
            auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            // Exactly two of the five buttons may be checked, one for the mode and one for the
            // size, so a wrongly checked button fails as well as a missing one.
            EXPECT_EQ(button->isChecked(), std::string(name) == test.checkedMode || std::string(name) == test.checkedSize)
                << name;
        }
        EXPECT_EQ(window.bank(DeckA).objectName(), QStringLiteral("serverBankA"));
        EXPECT_EQ(window.bank(DeckB).objectName(), QStringLiteral("serverBankB"));
        // A click on a view button reaches the model and both panels.
        window.form().gridModeButton->click();
        window.form().smallSizeButton->click();
        // The click went through the window and changed the local model, so the window holds a
        // reference to it and no copy. In the cases already in grid mode, clicking the grid button
        // again must not switch it off.
        EXPECT_FALSE(model.listMode);
        EXPECT_EQ(model.iconSize, 0);
        EXPECT_EQ(window.bank(DeckB).form().mediaListWidget->iconSize(), QSize(32, 24));
        EXPECT_EQ(&window.aboutDialog(), window.findChild<AboutDialog*>());
    }
}

TEST_F(ControllerTest, ThumbnailsAreAskedInHashOrderAndCachedAtTheirSize)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    QPixmapCache::clear();
    ZelTest::CapturedLog log;
    ZelTest::CannedHttpServer responder(ImageReply(PngOf(300, 200)), false, 4567);
    // Declared before the service that uses it, so it is destroyed after it.
    QNetworkAccessManager network;
    ThumbnailService service(QSize(128, 96), network);
    ThumbnailReports reports(service);
    const auto& finished = reports.finished;
    const auto& sizes = reports.sizes;
    MediaFolder folder;
    // Slot 9 is listed before slot 2, but its hash is the greater one. Requests in listing order
    // would therefore ask for 9 first and fail the position check below.
    ASSERT_TRUE(folder.load(QJsonObject{
        {QStringLiteral("slot"), 4},
        {QStringLiteral("name"), QStringLiteral("004_Loops")},
        {QStringLiteral("files"),
         QJsonArray{QJsonObject{{QStringLiteral("slot"), 9}, {QStringLiteral("name"), QStringLiteral("009_b")},
                                {QStringLiteral("hash"), Hash(0xb)}},
                    QJsonObject{{QStringLiteral("slot"), 2}, {QStringLiteral("name"), QStringLiteral("002_a")},
                                {QStringLiteral("hash"), Hash(0xa)}}}}}));
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    // The 7 is only the index that comes back with finished; the folder's own slot, 4, is what
    // appears in the request path.
    service.loadThumbnails(folder, 7, loopback);
    ASSERT_TRUE(SpinUntil([&] { return finished.size() == 1; }));
    const std::string text = log.Text();
    const size_t second = text.find("Downloading thumbnail from: http://127.0.0.1:4567/depotry/thumbnails/4/2.png"
                                    "?ver=281474976710656");
    const size_t ninth = text.find("Downloading thumbnail from: http://127.0.0.1:4567/depotry/thumbnails/4/9.png"
                                   "?ver=281474976710656");
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(ninth, std::string::npos) << text;
    EXPECT_LT(second, ninth);
    // Two pictures have to be fetched, and the count is announced so that progress can be shown.
    EXPECT_EQ(sizes.at(0), 2);
    EXPECT_EQ(finished.at(0).first, 7);
    const QVector<QPixmap> pictures = finished.at(0).second;
    // The result has one entry per possible slot, and slots without a file hold a null pixmap, so
    // callers can index it by slot directly.
    ASSERT_EQ(pictures.size(), 256);
    for (int slot = 0; slot < 256; ++slot) {
        EXPECT_EQ(pictures[slot].isNull(), slot != 2 && slot != 9) << slot;
    }
    // The reply is 300 x 200. Scaling that to fit with its ratio kept would give 128 x 85, so the
    // full 128 x 96 shows that the requested size is filled exactly.
    EXPECT_EQ(pictures[2].size(), QSize(128, 96));
    for (const int hash : {0xa, 0xb}) {
        QPixmap cached;
        // The cache key is made from the hash alone, without server, folder or slot, so the same
        // visual elsewhere can reuse the picture.
        ASSERT_TRUE(QPixmapCache::find(QStringLiteral("thumbnail+") + Hash(hash), &cached));
        EXPECT_EQ(cached.size(), QSize(128, 96));
    }

    // Again: all from the cache, finished within the call and nothing asked.
    const int connections = responder.Connections();
    service.loadThumbnails(folder, 8, loopback);
    // Checked without spinning the event loop, which proves that finished was emitted inside
    // loadThumbnails(). The count of 0 is still announced.
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(sizes.at(1), 0);
    EXPECT_EQ(finished.at(1).first, 8);
    EXPECT_EQ(finished.at(1).second[9].size(), QSize(128, 96));
    // A request sent by mistake would need the event loop to reach the responder, so time is given
    // before the connections are compared.
    SpinFor(300ms);
    EXPECT_EQ(responder.Connections(), connections);
}

TEST_F(ControllerTest, HostileAndBrokenThumbnailsGiveThePlaceholderOrANullPicture)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        const char* name;
        std::string reply;
        bool placeholder;
        int errors;
    };
    const QPixmap placeholder(QStringLiteral(":/icons/Bin/bitmap/icons/no_thumbnail.png"));
    // Had the resource failed to load, a null result would equal this null placeholder and the
    // comparison below would prove nothing.
    ASSERT_FALSE(placeholder.isNull());
    // Only the oversized picture and the error status count as errors and give the placeholder. At
    // four bytes a pixel, 60000 x 60000 would need 14.4 billion bytes. Undecodable bytes give a
    // null picture and no error, and a picture smaller than the target is enlarged to it.
    const std::vector<Case> cases = {
        {"a picture claiming 60000 x 60000", ImageReply(PngClaiming(60000, 60000)), true, 1},
        {"garbage bytes", ImageReply("this is no picture at all"), false, 0},
        {"an error status", ImageReply("", "500 Internal Server Error"), true, 1},
        {"a small picture", ImageReply(PngOf(16, 8)), false, 0},
    };
    int hash = 0x100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ZelTest::CannedHttpServer responder(test.reply, false, 4567);
        QNetworkAccessManager network;
        ThumbnailService service(QSize(128, 96), network);
        ThumbnailReports reports(service);
        const auto& finished = reports.finished;
        const auto& errors = reports.errors;
        MediaFolder folder;
        folder.slot = 1;
        MediaFile file;
        file.slot = 3;
        // The seed goes up before use, so the four cases run with 0x101 to 0x104. Each has its own
        // cache key, and no case can be served the picture of another.
        file.hash = Hash(++hash);
        folder.files.push_back(file);
        service.loadThumbnails(folder, 1, QHostAddress(QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(SpinUntil([&] { return finished.size() == 1; }));
        // Index 3 is the file's slot, as the pictures are ordered by slot.
        const QPixmap shown = finished.at(0).second[3];
        EXPECT_EQ(static_cast<int>(errors.size()), test.errors);
        if (test.placeholder) {
            EXPECT_EQ(shown.toImage(), placeholder.toImage());
        } else if (std::string(test.name) == "garbage bytes") {
            EXPECT_TRUE(shown.isNull());
        } else {
            EXPECT_EQ(shown.size(), QSize(128, 96));
        }
    }
}

TEST_F(ControllerTest, AFailedThumbnailOfAShownServerIsReportedWithItsSlot)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ShowRefusedThumbnail(0x700, "127.0.0.2", true);
    Controller().folderChanged(2);
    // Both decks opened the folder; deck B's server (no responder) fails as
    // well and is reported too, in whichever order the two failures come.
    const std::string expected = "Download of thumbnail for visual 007 from server \"X\" failed.";
    // Looks through all reports instead of the first, since deck B's may come earlier. If the wait
    // runs out, the first report is printed, or a note that there was none, as front() on an empty
    // list is undefined.
    EXPECT_TRUE(SpinUntil([&] {
        return std::find(reports_->reports.begin(), reports_->reports.end(), expected) != reports_->reports.end();
    })) << (reports_->reports.empty() ? std::string("no report") : reports_->reports.front());
    EXPECT_EQ(window_->bank(DeckA).currentFolder(), 2);
    EXPECT_EQ(window_->bank(DeckB).currentFolder(), 2);
    // The selection is also kept in the model, not just in the two decks.
    EXPECT_EQ(model_.selectedFolder, 2);
}

// The reply is cut to its first 20 characters, which end inside the second header line at "Con".
// The client never gets a complete header, so the downloads can neither finish nor fail on their
// own.
TEST_F(ControllerTest, CancellingTheDownloadDialogAbortsBothThumbnailServices)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    QPixmapCache::clear();
    // A responder that never answers keeps both decks' loads pending.
    ZelTest::CannedHttpServer responder(ImageReply(PngOf(4, 4)).substr(0, 20), true, 4567);
    // Two visuals in the folder make two pending downloads on each deck, the number waited for
    // below.
    const Library library{{{2, {QStringLiteral("002_Clips"), {{7, Hash(0x800)}, {8, Hash(0x801)}}}}}};
    Show(Record(QStringLiteral("X"), QStringLiteral("127.0.0.1"), library),
         Record(QStringLiteral("Y"), QStringLiteral("127.0.0.1"), library));
    ThumbnailService& a = window_->bank(DeckA).controller()->thumbnails();
    ThumbnailService& b = window_->bank(DeckB).controller()->thumbnails();
    ThumbnailReports reportsA(a);
    ThumbnailReports reportsB(b);
    Controller().folderChanged(2);
    ASSERT_TRUE(SpinUntil([&] { return a.pendingCount() == 2 && b.pendingCount() == 2; }));
    // The dialog may appear later than the requests. Rejecting it only once it is visible imitates
    // a user's cancel.
    ASSERT_TRUE(SpinUntil([&] { return Controller().thumbnailProgressDialog()->isVisible(); }));
    Controller().thumbnailProgressDialog()->reject();
    // No event loop runs between reject() and these checks, so both services must abort, empty
    // their queues and signal it once within the call.
    EXPECT_EQ(reportsA.aborted, 1);
    EXPECT_EQ(reportsB.aborted, 1);
    EXPECT_EQ(a.pendingCount(), 0);
    EXPECT_EQ(b.pendingCount(), 0);
    EXPECT_FALSE(Controller().thumbnailProgressDialog()->isVisible());
    EXPECT_TRUE(window_->bank(DeckA).isEnabled());
    EXPECT_TRUE(window_->bank(DeckB).isEnabled());
}

TEST_F(ControllerTest, ThumbnailDownloadsCancelledWhileAFailureIsReportedLeaveNothingBehind)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ShowRefusedThumbnail(0x900, "127.0.0.1", false);
    ThumbnailService& a = window_->bank(DeckA).controller()->thumbnails();
    ThumbnailService& b = window_->bank(DeckB).controller()->thumbnails();
    ThumbnailReports reportsA(a);
    ThumbnailReports reportsB(b);
    // The user cancels the downloads while the first failure's report is open, then closes the reports.
    int shown = 0;
    // Timers go on firing inside the event loop of a modal dialog, so the poll can reach a report
    // even while the code that opened it is still waiting for it to close.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ErrorMessageDialog*>(widget);
            if (dialog != nullptr && dialog->isVisible()) {
                // Just the first report triggers the cancel, and it does so before accept(), so
                // the abort happens while that report is still open. Later reports are simply
                // closed.
                if (shown++ == 0) {
                    Controller().thumbnailProgressDialog()->reject();
                }
                dialog->accept();
            }
        }
    });
    poll.start(10);
    Controller().folderChanged(2);
    ASSERT_TRUE(SpinUntil([&] { return reportsA.aborted == 1 && reportsB.aborted == 1; }));
    // Time for late replies or further reports to turn up after the abort, which would otherwise
    // go unseen by the checks below.
    SpinFor(500ms);
    EXPECT_GE(shown, 1);
    EXPECT_EQ(a.pendingCount(), 0);
    EXPECT_EQ(b.pendingCount(), 0);
    // The cancelled loads never finish.
    for (const auto& [index, pictures] : reportsA.finished) {
        // If a load did get through before the cancel, its result must still have all 256 entries.
        EXPECT_EQ(pictures.size(), 256) << index;
    }
    EXPECT_TRUE(window_->bank(DeckA).isEnabled());
}

TEST_F(ControllerTest, EveryWindowTheMenusOpenShowsAllItsTextAtItsDefaultAndMinimumSize)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const Library library{{{2, {QStringLiteral("002_Clips"), {{7, Hash(1)}}}}}};
    Show(Record(QStringLiteral("Stage left"), QStringLiteral("127.0.0.1"), library),
         Record(QStringLiteral("Stage right"), QStringLiteral("127.0.0.2"), library));
    window_->show();
    // An idle server reports the graph's capped rate.
    Controller().serverUpdateFpsStats(window_->bank(DeckA).serverUuid(), 10000.0f, 60.0f, 60.0f, false);
    // The list starts with the main window's findings and the dialogs' are added later, so one
    // failing run names all problems together.
    std::vector<std::string> problems = ZelTest::QtWindowFit::AtBothSizes(*window_, "depotry-main-window");
    // Error reports are looked at here, not answered by the fixture.
    reports_.reset();
    // A transfer's list as a sync fills it: names as long as the library's.
    TransferDialog transfers(window_.get());
    // The dialog lives on the stack with the main window as its parent. It is destroyed when the
    // test body ends, before the fixture's window, and so leaves the parent's children in time not
    // to be deleted twice.
    transfers.addRow(2, 7, QStringLiteral("007_a_visual_with_a_long_file_name.mov"));
    transfers.updateRowState(2, 7, 40, Depotry::Downloading);
    // Each entry pairs a name for the findings with the action that opens the dialog, mostly
    // through the same menu action or controller call the program uses. The lambdas refer to the
    // window and to transfers, so both must outlive the run.
    const ZelTest::QtWindowFit::Openers openers = {
        {"Preferences", [this] { window_->form().actionPreferences->trigger(); }},
        {"About", [this] { window_->form().actionAbout->trigger(); }},
        {"an error report", [this] {
             Controller().showErrorMessageWithDetail(
                 QStringLiteral("Download of thumbnail for visual 007 from server \"Stage left\" failed."),
                 {QStringLiteral("007_visual: Connection refused")});
         }},
        {"the thumbnails' progress", [this] { Controller().increaseThumbnailDownloadSize(2); }},
        {"the remove question", [this] { Controller().handleRemoveVisuals(DeckA); }},
        {"a transfer", [&transfers] { transfers.show(); }},
    };
    // Goes up two levels from the test data directory and then into Sources: a data directory
    // /a/b/c would give /a/Sources.
    const std::filesystem::path sources =
        std::filesystem::path(ZEL_TEST_DATA_DIR).parent_path().parent_path() / "Sources";
    for (const std::string& problem : ZelTest::QtWindowFit::EveryDialog(openers, sources, "depotry-")) {
        problems.push_back(problem);
    }
    // Hidden before the final check, so the window is off the screen whether or not problems were
    // found.
    window_->hide();
    EXPECT_TRUE(problems.empty()) << ZelTest::QtWindowFit::Lines(problems);
}
