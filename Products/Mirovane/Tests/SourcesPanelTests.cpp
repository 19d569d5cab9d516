/*
 * Works the sources panel of the running main window with real clicks and pointer moves, and
 * checks the list against the pool of sources behind it. The pool is shared by the tests of the
 * suite, so the fixture notes its contents at the start and restores them at the end. Pictures are
 * written to a temporary folder and added through the panel's button, whose dialogs are answered
 * by a helper that has to be in place before the click. Rows are found by their text, and the ids
 * they carry lead to the pool.
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSettings>
#include <QTabWidget>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "Model/QoxInputSourcePool.h"
#include "UI/SourcesPanel/QoxSourceList.h"
#include "UI/SourcesPanel/SourceListItemDelegate.h"
// After the toolkit: X11 defines None.
#include "ZelTest/XPointer.h"

namespace {

namespace fs = std::filesystem;

// The sources panel of the running main window, its tab shown.
class SourcesPanel : public MainWindowFixture {
protected:
    // The pool is noted before a test can add to it. Waiting for the list to be visible matters
    // because row rectangles and screen positions are used for clicks; the assertion keeps the
    // test body from running without them.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        for (const auto& [id, source] : Pool().GetSources())
            before_.push_back(id);
        current_ = Pool().GetCurrentSourceId();
        Form().browserTab->setCurrentIndex(0);
        ASSERT_TRUE(ProcessUntil([] { return List().isVisible(); }));
    }
    // The pool outlives the mapping: the pictures a test added go, and the
    // source current before it is current again, for the suite's next test.
    void TearDown() override
    {
        // The ids are collected first and removed in a second loop, since removing a source while
        // walking the pool would change the container under the iteration.
        std::vector<uint64_t> added;
        for (const auto& [id, source] : Pool().GetSources())
            if (std::find(before_.begin(), before_.end(), id) == before_.end())
                added.push_back(id);
        for (const uint64_t id : added)
            Pool().RemoveSource(id);
        // A test may have removed the source that was current, so it is looked up before it is
        // selected again.
        if (Pool().GetSources().count(current_) != 0)
            Pool().SelectSource(current_);
        Process();
        Form().browserTab->setCurrentIndex(1);
    }

    static QoxSourceList& List() { return *Form().sourceList; }
    static QoxInputSourcePool& Pool() { return *Core().GetInputSourcePool(); }
    static QStringList Texts()
    {
        // Title rows are included, in the order shown, so a test can check which group a picture
        // stands in.
        QStringList texts;
        for (int i = 0; i < List().count(); ++i)
            texts << List().item(i)->text();
        return texts;
    }
    static QoxSourceItem* Row(const QString& text)
    {
        // Gives the first row with exactly this text, or null when there is none or when it is not
        // a source item. Callers check for null before using it.
        const QList<QListWidgetItem*> found = List().findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : dynamic_cast<QoxSourceItem*>(found.front());
    }
    // The row as the delegate paints it, hovered or not.
    static QImage Paint(QListWidgetItem& item, bool hovered)
    {
        QImage image(300, 30, QImage::Format_ARGB32);
        // Filled first, so that pixels the delegate leaves alone are equal in two pictures and a
        // difference comes from the painting.
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(List().viewport());
        option.rect = image.rect();
        // The two variants differ in the hover flag alone.
        option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
        List().itemDelegate()->paint(&painter, option, List().model()->index(List().row(&item), 0));
        painter.end();
        // Cut down to the place of the close icon, so changes elsewhere in the row do not count.
        return image.copy(SourceListItemDelegate::CloseIconRect(image.rect()));
    }
    // Adds the files through the panel's button and its file dialog; the
    // message boxes that follow are answered with OK.
    static QStringList AddThroughTheButton(const QStringList& files, int boxes)
    {
        // The answers are queued in the order the dialogs open: the file dialog, then one OK per
        // expected message box. They must be ready before the click, because a modal dialog would
        // keep the click from returning.
        std::vector<ModalAnswer::Answer> answers{ModalAnswer::Files(files)};
        for (int i = 0; i < boxes; ++i)
            answers.push_back(ModalAnswer::Button(QMessageBox::Ok));
        ModalAnswer answer(std::move(answers));
        QTest::mouseClick(Form().addSourceButton, Qt::LeftButton);
        Process();
        return answer.texts;
    }
    QString Picture(const char* name, const char* format)
    {
        // The format argument chooses the encoder, not the ending of the name, so the two have to
        // be passed to match.
        const fs::path path = files_.path() / name;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(path.string()), format);
        return QString::fromStdString(path.string());
    }

    ZelTest::TempDir files_;
    std::vector<uint64_t> before_;
    uint64_t current_ = 0;
};

} // namespace

TEST_F(SourcesPanel, TitleRowsFrameTheBuiltInPicturesNewestFirst)
{
    const QStringList texts = Texts();
    // With fewer rows mid() would return a shorter list, and the comparison would hide how many
    // were there.
    ASSERT_GE(texts.size(), 7);
    EXPECT_EQ(texts.mid(0, 7), (QStringList{"Images", "Blank.png", "Test Card 4x3.png", "Test Card 16x10.png",
                                            "Test Card 16x9.png", "Test Image.png", "Applications"}));
    for (const QString& title : {QStringLiteral("Images"), QStringLiteral("Applications")}) {
        SCOPED_TRACE(title.toStdString());
        QoxSourceItem* row = Row(title);
        ASSERT_NE(row, nullptr);
        // Kind 0 marks a title row and kind 1 a picture. Without item flags a title can be neither
        // selected nor used.
        EXPECT_EQ(row->data(QoxSourceItem::kKindRole).toInt(), 0);
        EXPECT_EQ(row->flags(), Qt::NoItemFlags);
        EXPECT_EQ(row->background().color(), QColor(120, 120, 120));
        EXPECT_EQ(row->foreground().color(), QColor(Qt::white));
        EXPECT_EQ(List().visualItemRect(row).height(), 50);
    }
    QoxSourceItem* image = Row(QStringLiteral("Blank.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data(QoxSourceItem::kKindRole).toInt(), 1);
    EXPECT_EQ(image->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(image->font().pixelSize(), 11);
    EXPECT_EQ(List().visualItemRect(image).height(), 30);
    EXPECT_NE(Pool().GetSources().count(image->GetSourceId()), 0u);
}

TEST_F(SourcesPanel, TheCloseIconShowsOnAHoveredImageRowOnly)
{
    QoxSourceItem* image = Row(QStringLiteral("Test Image.png"));
    QoxSourceItem* title = Row(QStringLiteral("Applications"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_NE(Paint(*image, true), Paint(*image, false));
    EXPECT_EQ(Paint(*title, true), Paint(*title, false));

    // The pointer over the row on the X server shows the icon there.
    const QRect icon = SourceListItemDelegate::CloseIconRect(List().visualItemRect(image));
    const auto shot = [&] { return List().viewport()->grab(icon).toImage(); };
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const QPoint away = List().viewport()->mapToGlobal(List().visualItemRect(title).center());
    // The pointer is parked on a title row first, so the reference picture is taken without hover
    // wherever the pointer was before.
    pointer.MoveTo(away.x(), away.y());
    Process();
    const QImage plain = shot();
    const QPoint over = List().viewport()->mapToGlobal(List().visualItemRect(image).center());
    pointer.MoveTo(over.x(), over.y());
    // Pointer moves reach the window through the X server, so the change is waited for and not
    // expected at once.
    EXPECT_TRUE(ProcessUntil([&] { return shot() != plain; }));
    pointer.MoveTo(away.x(), away.y());
    EXPECT_TRUE(ProcessUntil([&] { return shot() == plain; }));
}

TEST_F(SourcesPanel, AClickOnTheCloseIconRemovesTheImageAndElsewhereKeepsIt)
{
    ASSERT_TRUE(AddThroughTheButton({Picture("gone.png", "PNG")}, 0).isEmpty());
    QoxSourceItem* row = Row(QStringLiteral("gone.png"));
    ASSERT_NE(row, nullptr);
    const uint64_t id = row->GetSourceId();
    // Taken once for both clicks. It stays valid because the first click leaves the row in place.
    const QRect rect = List().visualItemRect(row);

    // A quarter of the row's width left of the middle: in a row 200 wide that is 50 pixels from
    // the centre, away from the icon.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, rect.center() - QPoint(rect.width() / 4, 0));
    Process();
    ASSERT_EQ(Row(QStringLiteral("gone.png")), row);

    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, SourceListItemDelegate::CloseIconRect(rect).center());
    Process();
    EXPECT_EQ(Row(QStringLiteral("gone.png")), nullptr);
    // Both sides are checked: the row has left the list, and its source has left the pool.
    EXPECT_EQ(Pool().GetSources().count(id), 0u);
}

TEST_F(SourcesPanel, ADoubleClickMakesTheRowsSourceCurrent)
{
    // Two rows in turn: whichever source was current at the start, the second pass has to make a
    // real change.
    for (const QString& text : {QStringLiteral("Test Card 4x3.png"), QStringLiteral("Blank.png")}) {
        SCOPED_TRACE(text.toStdString());
        QoxSourceItem* row = Row(text);
        ASSERT_NE(row, nullptr);
        // A real double click on the X server: the toolkit makes it one
        // from two quick clicks on the same spot.
        ZelTest::XPointer pointer;
        ASSERT_TRUE(pointer.IsOpen());
        const QPoint spot = List().viewport()->mapToGlobal(List().visualItemRect(row).center());
        pointer.MoveTo(spot.x(), spot.y());
        Process();
        // The four button events are sent without handling events in between, which keeps the two
        // clicks close enough to count as one double click.
        for (int i = 0; i < 2; ++i) {
            pointer.Button(1, true);
            pointer.Button(1, false);
        }
        ASSERT_TRUE(ProcessUntil([&] { return Pool().GetCurrentSourceId() == row->GetSourceId(); }));
        EXPECT_EQ(Pool().GetCurrentSourceId(), row->GetSourceId());
    }
}

TEST_F(SourcesPanel, AnUnreadableFileAmongSeveralIsReportedAndTheOthersAreAdded)
{
    const QString first = Picture("first.png", "PNG");
    const QString bad = QString::fromStdString((files_.path() / "bad.png").string());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the panel opens the file.
    std::ofstream(bad.toStdString()) << "no picture here";
    const QString third = Picture("third.bmp", "BMP");

    // One OK for the one bad file. The two good files on either side of it show that loading goes
    // on after a failure.
    const QStringList boxes = AddThroughTheButton({first, bad, third}, 1);
    EXPECT_EQ(boxes, (QStringList{"The file bad.png could not be loaded"}));
    // The newest image heads its group; the last good one is current.
    const QStringList texts = Texts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.mid(0, 3), (QStringList{"Images", "third.bmp", "first.png"}));
    EXPECT_EQ(Row(QStringLiteral("bad.png")), nullptr);
    EXPECT_EQ(Pool().GetCurrentSourceId(), Row(QStringLiteral("third.bmp"))->GetSourceId());

    // The folder is offered again next time and kept with the window
    // settings when the editor quits. It quits the event loop the program
    // runs: a quit outside one would end every modal loop of the suite's
    // later tests at once.
    QTimer::singleShot(0, Form().action_Quit, &QAction::trigger);
    QTimer stuck;
    stuck.setSingleShot(true);
    // If the editor has not quit after 60 seconds the loop ends with 1, so the test fails instead
    // of hanging.
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(60000);
    EXPECT_EQ(QApplication::exec(), 0) << "the editor did not quit";
    // Opened after the loop has ended, since the folder is stored on quitting. The stored path
    // ends with a slash, which the expected text adds.
    const QSettings settings(QStringLiteral("Zelkor"), QStringLiteral("Mirovane"));
    EXPECT_EQ(settings.value(QStringLiteral("AddSourcePath")).toString(),
              QString::fromStdString(files_.path().string()) + QLatin1Char('/'));
}
