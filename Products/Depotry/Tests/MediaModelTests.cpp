/*
 * Checks how the media model reads JSON listings and how it looks up servers, folders and files.
 * Small builders make listings whose slots and hashes can be spoiled one at a time, and the
 * loading tests then demand all or nothing: a refused listing returns false and leaves the object
 * as it was. The remaining tests cover subnet matching, the list of paths a server keeps, and
 * which lookups see a server before and after it is connected. No network or window is needed.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Model/Application.h"
#include "Model/MediaFolder.h"
#include "Model/Server.h"
#include "QtPrinting.h"

namespace {

// Pads the number to 32 lower-case hexadecimal digits, so 255 becomes thirty zeros followed by
// "ff". Different numbers give different hashes, and for numbers from 0 up the text order follows
// the number order.
QString Hash(int number)
{
    return QStringLiteral("%1").arg(number, 32, 16, QLatin1Char('0'));
}

// The slot is a QJsonValue rather than an int, so a test can pass text, fractions or null.
QJsonObject File(const QJsonValue& slot, const QString& hash)
{
    return QJsonObject{{"slot", slot}, {"name", QStringLiteral("file")}, {"hash", hash}};
}

QJsonObject Folder(const QJsonValue& slot, const QJsonArray& files, const QString& name = QStringLiteral("folder"))
{
    return QJsonObject{{"slot", slot}, {"name", name}, {"files", files}};
}

QJsonArray Files(int count)
{
    QJsonArray files;
    for (int index = 0; index < count; ++index) {
        // The slot wraps at 256, so with a count of 257 the last file gets slot 0 again. Each
        // entry is then valid on its own, and it is the folder as a whole that has to be refused.
        files.append(File(index % 256, Hash(index)));
    }
    return files;
}

// The stored value counts only where loads is true; otherwise the test expects the slot the file
// had before.
struct SlotCase {
    QJsonValue slot;
    bool loads;
    int stored;
};

} // namespace

TEST(MediaFile, ReadsOnlyWholeSlotsUpTo255)
{
    // The two large numbers catch a loader that narrows before it checks: 4294967296 is 2^32 and
    // would wrap to 0, and -4294967041 is 255 - 2^32 and would wrap to 255. Both would then look
    // like valid slots. 7.0 passes because it is a whole number, whatever its notation.
    const SlotCase cases[] = {
        {255, true, 255},       {256, false, 0},        {-1, false, 0},          {7.25, false, 0},
        {QStringLiteral("7"), false, 0}, {7.0, true, 7}, {0, true, 0},           {4294967296.0, false, 0},
        {-4294967041.0, false, 0}, {QJsonValue(), false, 0},
    };
    for (const SlotCase& test : cases) {
        // Starts from recognisable values, so a refused load that had already written one field
        // would show.
        MediaFile file;
        file.slot = 42;
        file.name = QStringLiteral("before");
        const bool loaded = file.load(File(test.slot, Hash(1)));
        // The slot is wrapped in an object because a JSON document holds an object or array at its
        // top, not a bare value.
        EXPECT_EQ(loaded, test.loads) << QJsonDocument(QJsonObject{{"slot", test.slot}}).toJson().constData();
        EXPECT_EQ(file.slot, test.loads ? test.stored : 42);
        EXPECT_EQ(file.name, test.loads ? QStringLiteral("file") : QStringLiteral("before"));
    }
}

TEST(MediaFile, NeedsAHashOfExactly32CharactersAndTextNames)
{
    MediaFile file;
    EXPECT_FALSE(file.load(File(1, Hash(1).left(31))));
    EXPECT_FALSE(file.load(File(1, Hash(1) + QLatin1Char('0'))));
    EXPECT_FALSE(file.load(QJsonObject{{"slot", 1}, {"name", 3}, {"hash", Hash(1)}}));
    // None of the three refused loads may leave its hash behind, including the last one, where the
    // hash was valid and the name was not.
    EXPECT_TRUE(file.hash.isEmpty());
    EXPECT_TRUE(file.load(File(1, Hash(1))));
    EXPECT_EQ(file.hash, Hash(1));
}

TEST(MediaFolder, ABadFileOrSlotFailsTheWholeFolderAndKeepsItsContents)
{
    MediaFolder folder;
    ASSERT_TRUE(folder.load(Folder(3, QJsonArray{File(1, Hash(1))}, QStringLiteral("kept"))));
    // The first three entries start with a valid file carrying a new hash. A loader that filled
    // the folder while reading would replace Hash(1) before it reached the bad entry.
    const QJsonObject bad[] = {
        Folder(3, QJsonArray{File(1, Hash(2)), File(2, Hash(3).left(31))}),
        Folder(3, QJsonArray{File(1, Hash(2)), File(2, Hash(3) + QLatin1Char('a'))}),
        Folder(3, QJsonArray{File(1, Hash(2)), 7}),
        Folder(3, QJsonArray{QStringLiteral("file")}),
        Folder(257, QJsonArray{}),
        Folder(-1, QJsonArray{}),
        Folder(3.5, QJsonArray{}),
        Folder(3, Files(257)),
        QJsonObject{{"slot", 3}, {"name", "no files"}},
    };
    for (const QJsonObject& object : bad) {
        EXPECT_FALSE(folder.load(object)) << QJsonDocument(object).toJson().left(200).constData();
        EXPECT_EQ(folder.name, QStringLiteral("kept"));
        // Stops the test here if the size is wrong, because the next line reads the first element.
        ASSERT_EQ(folder.files.size(), 1u);
        EXPECT_EQ(folder.files[0].hash, Hash(1));
    }
    // The upper limits themselves are accepted: slot 256 for a folder, one more than a file may
    // have, and 256 files.
    EXPECT_TRUE(folder.load(Folder(256, Files(256))));
    EXPECT_EQ(folder.slot, 256);
    EXPECT_EQ(folder.files.size(), 256u);
    // An empty file list is valid and clears the folder, whereas a missing "files" key is an
    // error.
    EXPECT_TRUE(folder.load(Folder(0, QJsonArray{})));
    EXPECT_TRUE(folder.files.empty());
}

TEST(MediaFolder, HoldsFilesInHashOrderAndComparesEqualWhateverTheListingOrder)
{
    // Upper case sorts before lower case: ordinal comparison.
    const QString high = QStringLiteral("f").repeated(32);
    const QString low = QStringLiteral("0").repeated(32);
    const QString upper = QStringLiteral("A").repeated(32);
    MediaFolder first;
    MediaFolder second;
    // The slots are numbered in the expected hash order: '0' is 0x30, 'A' is 0x41 and 'f' is 0x66,
    // so index 0 has to hold slot 1, index 1 slot 2 and index 2 slot 3.
    ASSERT_TRUE(first.load(Folder(1, QJsonArray{File(3, high), File(1, low), File(2, upper)})));
    ASSERT_TRUE(second.load(Folder(1, QJsonArray{File(2, upper), File(3, high), File(1, low)})));
    ASSERT_EQ(first.files.size(), 3u);
    EXPECT_EQ(first.files[0].slot, 1);
    EXPECT_EQ(first.files[1].slot, 2);
    EXPECT_EQ(first.files[2].slot, 3);
    EXPECT_EQ(first.files, second.files);
    EXPECT_EQ(first.getArrayIndexFromSlot(3), 2);
    // The largest 64-bit value must be reported as not found, not narrowed to some slot.
    EXPECT_EQ(first.getArrayIndexFromSlot(static_cast<std::uint64_t>(-1)), -1);
    EXPECT_EQ(MediaFolder().getArrayIndexFromSlot(0), -1);
    ASSERT_TRUE(second.load(Folder(1, QJsonArray{File(0, low)})));
    EXPECT_EQ(second.getArrayIndexFromSlot(0), 0);
}

TEST(Server, ReadsAListingAllOrNothing)
{
    Server server;
    const QJsonArray good{Folder(0, Files(2)), Folder(255, Files(1))};
    ASSERT_TRUE(server.load(QJsonObject{{"folders", good}, {"hash", Hash(9)}}));
    EXPECT_EQ(server.folders.size(), 2u);
    EXPECT_EQ(server.libraryHash, Hash(9));
    // Slots and indexes differ here: slot 255 is the second folder and therefore has index 1. The
    // folder lookup below takes the index, and an index of -1 or past the end gives an empty
    // folder.
    EXPECT_EQ(server.getArrayIndexFromSlot(255), 1);
    EXPECT_EQ(server.getArrayIndexFromSlot(7), -1);
    EXPECT_EQ(server.folder(1).slot, 255);
    EXPECT_TRUE(server.folder(-1).files.empty());
    EXPECT_TRUE(server.folder(2).files.empty());

    // Covers a bad file inside an otherwise good listing, a hash that is not text, a folder that
    // is not an object, and a missing folder list.
    const QJsonObject bad[] = {
        QJsonObject{{"folders", QJsonArray{Folder(0, Files(2)), Folder(1, QJsonArray{File(1, Hash(1) + QLatin1Char('1'))})}},
                    {"hash", Hash(1)}},
        QJsonObject{{"folders", QJsonArray{Folder(1, QJsonArray{File(1, Hash(1).left(31))})}},
                    {"hash", Hash(1)}},
        QJsonObject{{"folders", good}, {"hash", 5}},
        QJsonObject{{"folders", QJsonArray{3}}, {"hash", Hash(1)}},
        QJsonObject{{"hash", Hash(1)}},
    };
    for (const QJsonObject& listing : bad) {
        EXPECT_FALSE(server.load(listing));
        EXPECT_EQ(server.folders.size(), 2u);
        EXPECT_EQ(server.libraryHash, Hash(9));
    }
    EXPECT_TRUE(server.load(QJsonObject{{"folders", QJsonArray{}}, {"hash", Hash(2)}}));
    EXPECT_TRUE(server.folders.empty());
}

TEST(Server, FindsTheFirstSubnetBothSidesShare)
{
    Server own(QUuid::createUuid(), QHostAddress("10.0.0.5"), 24, QStringLiteral("own"));
    Server near(QUuid::createUuid(), QHostAddress("10.0.0.9"), 24, QStringLiteral("near"));
    Server wide(QUuid::createUuid(), QHostAddress("10.0.1.9"), 16, QStringLiteral("wide"));
    const Server::SharedConnection shared = own.hasServerConnection(near);
    EXPECT_TRUE(shared.found);
    EXPECT_EQ(shared.ownAddress, QHostAddress("10.0.0.5"));
    EXPECT_EQ(shared.otherAddress, QHostAddress("10.0.0.9"));
    // 10.0.0.5 lies in 10.0.1.9/16, but 10.0.1.9 not in 10.0.0.5/24.
    const Server::SharedConnection none = own.hasServerConnection(wide);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.ownAddress.isNull());
    EXPECT_TRUE(none.otherAddress.isNull());
    // A second path of the wide server is in the subnet.
    wide.addConnection(QHostAddress("10.0.0.7"), 24);
    // The first path of the wide server still fails, so the search has to go on to its later
    // paths.
    EXPECT_EQ(own.hasServerConnection(wide).otherAddress, QHostAddress("10.0.0.7"));
}

TEST(Server, KeepsItsPathsAsDiscoveryReportsThem)
{
    Server server(QUuid::createUuid(), QHostAddress("10.0.0.5"), 24, QStringLiteral("server"));
    // A path reported twice is kept twice, which together with the next one makes three entries.
    server.addConnection(QHostAddress("10.0.0.5"), 24);
    server.addConnection(QHostAddress("192.168.3.4"), 16);
    EXPECT_EQ(server.connections.size(), 3);
    // Removal needs both address and prefix length to match; 24 instead of 16 removes nothing.
    server.removeConnection(QHostAddress("192.168.3.4"), 24);
    EXPECT_EQ(server.connections.size(), 3);
    server.setConnectedAddress(QHostAddress("192.168.3.4"));
    EXPECT_EQ(server.getConnectedAddress(), QHostAddress("192.168.3.4"));
    // An unknown address leaves the connected index on the third path, index 2.
    server.setConnectedAddress(QHostAddress("1.2.3.4"));
    EXPECT_EQ(server.connectedIndex, 2);
    // Takes away one of the two equal entries, so the address is still known afterwards.
    server.removeConnection(QHostAddress("10.0.0.5"), 24);
    EXPECT_EQ(server.connections.size(), 2);
    EXPECT_TRUE(server.hasAddress(QHostAddress("10.0.0.5")));
    EXPECT_FALSE(Server().hasAddress(QHostAddress("10.0.0.5")));
    EXPECT_TRUE(Server().getConnectedAddress().isNull());
}

TEST(Application, LooksUpConnectedServersOnlyWhereItSaysSo)
{
    Application application;
    const QUuid id = QUuid::createUuid();
    const QHostAddress address(QStringLiteral("10.0.0.5"));
    application.setDiscoveredServer(Server(id, address, 24, QStringLiteral("first")));
    // Discovered, not connected: hidden from the lookups, reachable for discovery's updates.
    EXPECT_TRUE(application.server(id).id.isNull());
    EXPECT_TRUE(application.server(address).id.isNull());
    EXPECT_TRUE(application.servers().isEmpty());
    // Discovery can add a path before the server is connected, and the returned server shows both.
    // An unknown id gives a server with a null id instead, as checked two lines down.
    EXPECT_EQ(application.addServerConnection(id, QHostAddress(QStringLiteral("10.1.0.5")), 16).connections.size(), 2);
    application.setServerName(id, QStringLiteral("renamed"));
    EXPECT_TRUE(application.addServerConnection(QUuid::createUuid(), address, 24).id.isNull());

    application.setServerConnected(id, QHostAddress(QStringLiteral("10.1.0.5")));
    EXPECT_EQ(application.server(id).name, QStringLiteral("renamed"));
    EXPECT_EQ(application.server(address).id, id);
    EXPECT_EQ(application.server(id).getConnectedAddress(), QHostAddress(QStringLiteral("10.1.0.5")));
    // Connected, but no folder yet: on no panel.
    EXPECT_TRUE(application.servers().isEmpty());
    // Works on a copy and hands it back under the same id; the server has to stay connected
    // through this update, otherwise it would be missing from the list below.
    Server listed = application.server(id);
    listed.folders.resize(1);
    application.setDiscoveredServer(listed);
    EXPECT_EQ(application.servers(), QList<QUuid>{id});

    application.updateServerStats(id, 60, 59, 30, true);
    EXPECT_TRUE(application.server(id).figuresValid);
    EXPECT_FLOAT_EQ(application.server(id).tfps, 59);
    application.removeServerConnection(id, address, 24);
    EXPECT_EQ(application.server(id).connections.size(), 1);
    // The result tells whether there was something to remove, so the second call with the same id
    // returns false.
    EXPECT_TRUE(application.removeServer(id));
    EXPECT_FALSE(application.removeServer(id));
    EXPECT_TRUE(Application::NO_SERVER.id.isNull());
    EXPECT_EQ(application.warningLevel, 4294967295u);
    EXPECT_EQ(application.iconSize, 1);
    EXPECT_EQ(application.selectedFolder, -1);
}
