/*
 * Checks the server panel at two levels. The first tests drive its parts alone: thumbnail badges,
 * item sizes and the refusal of foreign drags. The last one starts a real hub in a private
 * network, waits in the event loop until the main window has found it, and then walks from the
 * library into a folder and back. Throughout that walk, list rows and slots have to be kept apart,
 * because an open folder has an extra "Back" row at the top.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmapCache>

#include <memory>

#include "Controller/UIController.h"
#include "DepotryTestSupport.h"
#include "Model/Application.h"
#include "QtPrinting.h"
#include "UI/ZuvMainWindow.h"
#include "UI/ZuvServerBank.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PrivateNetwork.h"

using namespace DepotryTest;

namespace {

// Returns a copy, so it has to be called again after the panel has changed its rows.
QStringList RowTexts(const ZuvServerBank& bank)
{
    QStringList texts;
    const QListWidget& list = *bank.form().mediaListWidget;
    for (int row = 0; row < list.count(); ++row) {
        texts << list.item(row)->text();
    }
    return texts;
}

TEST(PanelTest, BadgesGoInTheBottomRightQuarterAndComeFromTheCacheAfterwards)
{
    // Pixmaps and widgets need the application object to exist, so this comes before either is
    // made.
    EventLoopApplication();
    // Without this, a picture cached earlier in the process could answer the first request.
    QPixmapCache::clear();
    QPixmap base(64, 48);
    base.fill(QColor(10, 20, 30));
    // Both passes use the same hash. The second must get its own red badge and not the green one
    // cached by the first, so the cache has to tell the two states apart.
    for (const bool inSync : {true, false}) {
        SCOPED_TRACE(inSync);
        const QPixmap first = ZuvServerBank::loadThumbnail(QStringLiteral("some-hash"), inSync, base);
        const QImage image = first.toImage();
        ASSERT_EQ(image.size(), QSize(64, 48));
        // Outside the quarter the base stays as it was; inside it the badge's colour shows.
        for (const QPoint outside : {QPoint(5, 5), QPoint(40, 5), QPoint(5, 40), QPoint(31, 23)}) {
            EXPECT_EQ(image.pixelColor(outside), QColor(10, 20, 30)) << outside.x() << "," << outside.y();
        }
        const QColor centre = image.pixelColor(48, 36 + 8);
        EXPECT_NE(centre, QColor(10, 20, 30));
        // The quarter of a 64 by 48 picture begins at (32, 24). This point lies inside it, while
        // (31, 23) above is the last one outside on the diagonal.
        const QColor badge = image.pixelColor(36, 36);
        EXPECT_TRUE(inSync ? badge.green() > badge.red() : badge.red() > badge.green())
            << badge.name().toStdString();
        // The second request is the cached picture itself, whatever base it is given.
        QPixmap other(64, 48);
        other.fill(Qt::white);
        EXPECT_EQ(ZuvServerBank::loadThumbnail(QStringLiteral("some-hash"), inSync, other).cacheKey(), first.cacheKey());
    }
}

TEST(PanelTest, ItemSizesFollowTheViewModeAndIconSize)
{
    EventLoopApplication();
    ZuvServerBank bank;
    struct Case {
        bool list;
        int icon;
        QSize item;
        int points;
    };
    // One bank goes through all cases, so each setting has to replace the one before. In the grid
    // the font shrinks with the icons, from 8 to 7 to 5 points, while in list mode it is 8 points
    // at both sizes tried.
    for (const Case& c : {Case{false, 0, {38, 38}, 5}, Case{false, 1, {76, 62}, 7}, Case{false, 2, {153, 115}, 8},
                          Case{true, 2, {153, 96}, 8}, Case{true, 0, {38, 24}, 8}}) {
        bank.setListMode(c.list);
        bank.setIconSize(c.icon);
        EXPECT_EQ(bank.itemSize(), c.item) << c.list << " " << c.icon;
        EXPECT_EQ(bank.itemFont().pointSize(), c.points) << c.list << " " << c.icon;
    }
}

TEST(PanelTest, ADragFromElsewhereIsRefused)
{
    EventLoopApplication();
    MediaListWidget list;
    list.addItem(QStringLiteral("Back"));
    list.addItem(QStringLiteral("000: NO VISUAL"));
    list.addItem(QStringLiteral("003_picture.png"));
    list.addItem(QStringLiteral("012: EMPTY"));
    // With a picture selected and an empty slot as the target, the drop would be a plausible move
    // from slot 3 to slot 12. What is left to refuse is where the drag comes from.
    list.item(2)->setSelected(true);
    list.resize(300, 400);
    list.show();
    int moves = 0;
    QObject::connect(&list, &MediaListWidget::moveItem, [&](int, int) { ++moves; });
    QMimeData data;
    const QPoint onto = list.visualItemRect(list.item(3)).center();
    // The event is built by hand with no drag running in this application, so it has no source
    // widget. It goes to the viewport because that is where a scroll area receives its drag
    // events.
    QDragEnterEvent enter(onto, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(onto, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(list.count(), 4);
    // Rows read as the slot their text begins with.
    EXPECT_EQ(MediaListWidget::SlotOfText(QStringLiteral("012: EMPTY")), 12);
    // Text without a number reads as 0, the same as "000: NO VISUAL", so the result alone does not
    // tell the two rows apart.
    EXPECT_EQ(MediaListWidget::SlotOfText(QStringLiteral("Back")), 0);
}

// The main window's panels as the program makes them, showing a real hub.
class PanelRealHubTest : public testing::Test {
protected:
    void SetUp() override
    {
        DEPOTRY_TEST_NEEDS_DISPLAY();
        EventLoopApplication();
    }

    // The order of these members matters. The cache and the hub take their paths from the
    // directory, and destruction runs in reverse, so the window goes before the model it was given
    // and the directory goes last.
    ZelTest::TempDir dir_;
    CacheFolderFor cache_{dir_.path() / "cache"};
    ZelTest::CapturedLog log_;
    MediaServerProgram hub_{dir_.path() / "hub"};
    Application model_;
    // Held by pointer and made in the test: members are constructed before SetUp runs, which is
    // too early for a widget.
    std::unique_ptr<ZuvMainWindow> window_;
};

} // namespace

TEST_F(PanelRealHubTest, ThePanelShowsTheLibraryAFolderAndTheSelectionsOfARealServer)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(hub_.Start());
    window_ = std::make_unique<ZuvMainWindow>(nullptr, model_);
    window_->show();
    ZuvServerBank& bank = window_->bank(0);
    // The server arrives through the event loop some time after the window is shown, so the test
    // has to spin rather than look once.
    ASSERT_TRUE(SpinUntil([&] { return bank.form().serverComboBox->count() == 1; }));
    EXPECT_TRUE(bank.isEnabled());
    const QUuid id = bank.form().serverComboBox->itemData(0).value<QUuid>();
    const Server& server = model_.server(id);
    EXPECT_EQ(bank.form().serverComboBox->itemText(0), server.name);
    // Deck A shows the first server by itself; deck B is left without one.
    EXPECT_EQ(bank.serverUuid(), id);
    EXPECT_EQ(window_->bank(1).form().serverComboBox->count(), 0);
    EXPECT_FALSE(window_->bank(1).isEnabled());
    QStringList rows = RowTexts(bank);
    // In the library the row number is the folder slot, 0 to 255. Folders the hub does not list
    // show a made-up name such as "240_Folder".
    ASSERT_EQ(rows.size(), 256);
    EXPECT_EQ(bank.form().mediaListFolder->text(), "Library");
    EXPECT_EQ(rows[255], server.folder(server.getArrayIndexFromSlot(255)).name);
    EXPECT_EQ(rows[240], "240_Folder");
    EXPECT_EQ(rows[254], "254_Folder");
    EXPECT_TRUE(bank.form().removeButton->isEnabled());
    // Counts empty slots too, but not slot 0 of a folder, which leaves 255 for each of the 256
    // folders.
    EXPECT_EQ(bank.getAllFiles(false).size(), 256u * 255u);
    bank.setSelections({240});
    // With true, only slots that hold a file are returned, and folder 240 has none.
    EXPECT_TRUE(bank.getSelectedFiles(true).empty());
    EXPECT_EQ(bank.getSelectedFiles(false).size(), 255u);

    // A double click on the masks folder opens it; its thumbnails come later.
    QListWidget& list = *bank.form().mediaListWidget;
    emit list.itemDoubleClicked(list.item(255));
    // The panel is disabled while the folder is being opened and enabled again once its rows are
    // there.
    EXPECT_FALSE(bank.isEnabled());
    ASSERT_TRUE(SpinUntil([&] { return bank.isEnabled(); }));
    rows = RowTexts(bank);
    // "Back" plus 256 slots. From here on slot s is on row s + 1, so slot 1 is on row 2 and slot
    // 255 on row 256.
    ASSERT_EQ(rows.size(), 257);
    EXPECT_EQ(rows[0], "Back");
    EXPECT_EQ(rows[1], "000: NO VISUAL");
    const MediaFolder masks = server.folder(server.getArrayIndexFromSlot(255));
    EXPECT_EQ(bank.form().mediaListFolder->text(), "Library > " + masks.name);
    ASSERT_GE(masks.getArrayIndexFromSlot(1), 0);
    EXPECT_EQ(rows[2], masks.files[static_cast<size_t>(masks.getArrayIndexFromSlot(1))].name);
    EXPECT_EQ(rows[256], "255: EMPTY");
    EXPECT_EQ(bank.getAllFiles(false).size(), 255u);
    EXPECT_EQ(bank.getAllFiles(false).back(), std::make_pair(255, 255));
    EXPECT_EQ(bank.getAllFiles(true).size(), masks.files.size());

    // The add button: one slot row only.
    const std::vector<std::pair<std::vector<int>, bool>> selections = {
        {{0}, false}, {{1}, false}, {{2}, true}, {{200}, true}, {{2, 3}, false}, {{}, false}};
    // Row 0 is "Back" and row 1 is slot 0, so neither can be added to. Rows 2 and 200 are slots 1
    // and 199, and both work although only the first holds a file.
    for (const auto& [selected, enabled] : selections) {
        bank.setSelections(selected);
        emit list.itemSelectionChanged();
        EXPECT_EQ(bank.form().addButton->isEnabled(), enabled) << testing::PrintToString(selected);
    }
    bank.setSelections({0, 1, 2, 200});
    // "Back" and slot 0 drop out of the selection; rows 2 and 200 become the pairs (255, 1) and
    // (255, 199) of folder slot and file slot.
    EXPECT_EQ(bank.getSelectedFiles(false), (std::vector<std::pair<int, int>>{{255, 1}, {255, 199}}));
    EXPECT_EQ(bank.getSelectedFiles(true), (std::vector<std::pair<int, int>>{{255, 1}}));

    // "Back" returns to the library; a folder the hub does not list has only empty slots.
    emit list.itemDoubleClicked(list.item(0));
    EXPECT_EQ(RowTexts(bank).size(), 256);
    // The library has no "Back" row, so row 241 is folder slot 241 again.
    emit list.itemDoubleClicked(list.item(241));
    rows = RowTexts(bank);
    ASSERT_EQ(rows.size(), 257);
    EXPECT_EQ(rows[6], "005: EMPTY");
    EXPECT_EQ(bank.form().mediaListFolder->text(), "Library > 241_Folder");
    // Checked without spinning, unlike for the masks folder: this one has to be usable at once.
    EXPECT_TRUE(bank.isEnabled());
    EXPECT_EQ(hub_.Quit(), 0);
}
