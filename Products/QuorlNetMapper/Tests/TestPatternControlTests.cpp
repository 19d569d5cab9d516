// The test pattern control on real image files in a folder of the test's
// own: which picture each index names, stepping, skipping and scaling.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QSettings>

#include <filesystem>
#include <fstream>

#include "Devices/DeviceManager.h"
#include "MapEditorFixture.h"
#include "UI/QUORLTestPatternControl.h"
#include "ZelTest/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Exercises the control through one index space: 0 and 1 are the built-in pictures, 2 is the
// user's image, and the folder's images follow from 3 in listing order. Each test writes small
// files into a fresh folder, hands that folder or a user image to a control, steps or reloads, and
// checks the index together with the pixmap. Pictures made here differ in size, so a size is
// enough to tell which file was loaded. The last test passes a device manager, whose canvas size
// then sets the size of the pixmap.
QImage Plain(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Converted to the same format as the shown picture in ShowsBuiltIn, since comparing two QImages
// needs matching formats to say anything about their pixels.
QImage Resource(const char* name)
{
    return QImage(QString::fromLatin1(name)).convertToFormat(QImage::Format_RGB32);
}

class TestPatternControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because QPixmap needs a running GUI application.
        QuorlMapperTest::OffscreenApplication();
        folder_ = dir_.path() / "pictures";
        fs::create_directories(folder_);
    }
    // b.png (2 x 2), A.gif (1 x 1, the committed fixture) and c.BMP (3 x 3).
    void WriteThree()
    {
        ASSERT_TRUE(Plain(2, 2, Qt::green).save(Path("b.png"), "PNG"));
        fs::copy_file(fs::path(ZEL_QUORL_MAPPER_FIXTURES) / "Red1x1.gif", folder_ / "A.gif");
        // The upper-case extension checks that the listing picks files by extension without regard
        // to case.
        ASSERT_TRUE(Plain(3, 3, Qt::blue).save(Path("c.BMP"), "BMP"));
    }
    QString Path(const char* name) const { return QString::fromStdString((folder_ / name).string()); }
    QString Folder() const { return QString::fromStdString(folder_.string()); }
    // What is shown, by its size: the built-in pictures are told apart by
    // their pixels.
    static QSize Shown(const QUORLTestPatternControl& control) { return control.CurrentPattern()->size(); }
    // A value of 1 for which selects the first built-in picture; any other value selects the
    // second.
    static bool ShowsBuiltIn(const QUORLTestPatternControl& control, int which)
    {
        const QImage shown = control.CurrentPattern()->toImage().convertToFormat(QImage::Format_RGB32);
        return shown == Resource(which == 1 ? ":/bitmaps/Resources/DemoPicture.bmp"
                                            : ":/bitmaps/Resources/DemoPictureCBars.png");
    }

    ZelTest::TempDir dir_;
    // A subfolder of dir_, so that a file placed beside it, such as settings.conf, stays out of
    // the listing.
    fs::path folder_;
};

} // namespace

TEST_F(TestPatternControlTest, TheFolderListsByNameWithoutCaseAfterTheUserImage)
{
    ASSERT_NO_FATAL_FAILURE(WriteThree());
    std::ofstream(folder_ / "notes.txt") << "not a picture";
    // The link leads to a loadable PNG, so its absence from the listing comes from being a link
    // and not from its content.
    fs::create_symlink(folder_ / "b.png", folder_ / "link.png");
    // Without a device manager the pictures keep their files' own sizes, which the size checks
    // below depend on.
    QUORLTestPatternControl control(nullptr);
    control.SetDefaultTestPatternDirectory(Folder());
    EXPECT_EQ(control.FolderListing(), QStringList({Path("A.gif"), Path("b.png"), Path("c.BMP")}));
    struct Step {
        int index;
        QSize size;
    };
    // Setting the folder already selects and loads its first image; no step is needed.
    EXPECT_EQ(control.Index(), 3);
    EXPECT_EQ(Shown(control), QSize(1, 1)) << "index 3 is A.gif";
    for (const Step& step : {Step{4, {2, 2}}, Step{5, {3, 3}}}) {
        control.LoadNextTestPattern();
        EXPECT_EQ(control.Index(), step.index);
        EXPECT_EQ(Shown(control), step.size);
    }
    // Three folder images take indexes 3 to 5, so the step from 5 wraps round to 0.
    control.LoadNextTestPattern();
    EXPECT_EQ(control.Index(), 0) << "past the last folder image: built-in picture 1";
    EXPECT_TRUE(ShowsBuiltIn(control, 1));
    control.LoadNextTestPattern();
    EXPECT_EQ(control.Index(), 1);
    EXPECT_TRUE(ShowsBuiltIn(control, 2));
    control.LoadPreviousTestPattern();
    control.LoadPreviousTestPattern();
    EXPECT_EQ(control.Index(), 5) << "before built-in picture 1: the last folder image";
    EXPECT_EQ(Shown(control), QSize(3, 3));
}

TEST_F(TestPatternControlTest, UnloadableFilesAreSkippedForward)
{
    ASSERT_NO_FATAL_FAILURE(WriteThree());
    // The file keeps its name and therefore its index 4; only loading it fails. That is why c.BMP
    // is still expected at 5.
    std::ofstream(folder_ / "b.png", std::ios::trunc) << "no picture inside";
    QUORLTestPatternControl control(nullptr);
    control.SetDefaultTestPatternDirectory(Folder());
    control.LoadNextTestPattern();
    EXPECT_EQ(control.Index(), 5) << "b.png is skipped going forward";
    // The step back goes from 5 to 4, fails there, and the forward skip returns to 5.
    control.LoadPreviousTestPattern();
    EXPECT_EQ(control.Index(), 5) << "and also going back: skipping always runs forward";
    EXPECT_EQ(Shown(control), QSize(3, 3));

    // No user image: index 2 is skipped on to the first folder image.
    control.SetDefaultTestPatternDirectory(Folder());
    EXPECT_EQ(control.Index(), 3);
    control.LoadPreviousTestPattern();
    EXPECT_EQ(control.Index(), 3);

    // Nothing loads at all: built-in picture 1.
    for (const char* name : {"A.gif", "c.BMP"}) {
        // With b.png already broken, indexes 3, 4 and 5 now all fail, and the reload from 3 runs
        // off the end to 0.
        std::ofstream(folder_ / name, std::ios::trunc) << "broken";
    }
    control.ReloadCurrentTestPattern();
    EXPECT_EQ(control.Index(), 0);
    EXPECT_TRUE(ShowsBuiltIn(control, 1));
}

TEST_F(TestPatternControlTest, TheUserImageIsIndexTwoAlsoWithAnEmptyFolder)
{
    ASSERT_TRUE(Plain(4, 1, Qt::yellow).save(Path("mine.png"), "PNG"));
    // The file lies in the parent of the folder given to the control, so it can be reached only as
    // the user image.
    const QString mine = Path("mine.png");
    fs::remove_all(folder_ / "empty");
    fs::create_directories(folder_ / "empty");
    QUORLTestPatternControl control(nullptr);
    control.SetDefaultTestPatternDirectory(QString::fromStdString((folder_ / "empty").string()));
    EXPECT_EQ(control.Index(), 0) << "a folder without images shows built-in picture 1";
    // Stepping back from 0 ends at 1 and not at 2, because no user image has been chosen yet.
    control.LoadPreviousTestPattern();
    EXPECT_EQ(control.Index(), 1) << "before index 0 with no folder images: built-in picture 2";
    control.LoadUserTestImage(mine);
    EXPECT_EQ(control.Index(), 2);
    EXPECT_EQ(Shown(control), QSize(4, 1));
    control.LoadUserTestImage(Path("missing.png"));
    EXPECT_EQ(control.Index(), 0) << "a user image that does not load falls back to picture 1";
}

TEST_F(TestPatternControlTest, TheSettingsKeepTheFolderTheImageAndTheIndex)
{
    ASSERT_TRUE(Plain(2, 2, Qt::green).save(Path("one.png"), "PNG"));
    ASSERT_TRUE(Plain(3, 3, Qt::green).save(Path("two.png"), "PNG"));
    const QString file = QString::fromStdString((dir_.path() / "settings.conf").string());
    {
        // The inner scope destroys this object, which writes its pending values to the file before
        // the next one opens it.
        QSettings settings(file, QSettings::NativeFormat);
        settings.setValue("defaultImgdir", Folder());
        settings.setValue("usrImgfile", Path("one.png"));
        // Two folder images reach only index 4, so 9 is out of range on purpose.
        settings.setValue("imgselval", 9);
    }
    QSettings settings(file, QSettings::NativeFormat);
    QUORLTestPatternControl control(nullptr);
    control.ReadSettings(&settings);
    EXPECT_EQ(control.Index(), 9) << "reading does not reload";
    control.ReloadCurrentTestPattern();
    EXPECT_EQ(control.Index(), 0) << "index 9 with two images: built-in picture 1";
    // The steps go 0, 1, 2, 3. Index 2 counts as a stop because the stored user image, one.png,
    // loads; were it skipped, the third step would end at 4.
    control.LoadNextTestPattern();
    control.LoadNextTestPattern();
    control.LoadNextTestPattern();
    EXPECT_EQ(control.Index(), 3);
    control.WriteSettings(&settings);
    EXPECT_EQ(settings.value("imgselval").toInt(), 3);
    EXPECT_EQ(settings.value("defaultImgdir").toString(), Folder());
    EXPECT_EQ(settings.value("usrImgfile").toString(), Path("one.png"));
}

TEST_F(TestPatternControlTest, ThePictureGoesOutStretchedToTheCanvasAndIsReloadedForANewSize)
{
    QImage picture = Plain(640, 480, Qt::red);
    // Red left half, blue right half: the border at x = 320 shows where scaling puts it.
    for (int x = 320; x < 640; ++x) {
        for (int y = 0; y < 480; ++y) {
            picture.setPixelColor(x, y, Qt::blue);
        }
    }
    ASSERT_TRUE(picture.save(Path("big.png"), "PNG"));
    // Declared before the control that is given its address, so it is destroyed after it.
    DeviceManager devices;
    devices.SetCanvasSize(1000, 500);
    QUORLTestPatternControl control(&devices);
    std::vector<QPixmap*> changes;
    QObject::connect(&control, &QUORLTestPatternControl::testPatternChange,
                     [&](QPixmap* pattern) { changes.push_back(pattern); });
    control.LoadUserTestImage(Path("big.png"));
    // Fatal on a mismatch, since front() on an empty vector is undefined.
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes.front(), control.CurrentPattern());
    const QImage shown = control.CurrentPattern()->toImage();
    EXPECT_EQ(shown.size(), QSize(1000, 500));
    // The border moves from 320 to 320 * 1000 / 640 = 500, so 499 is the last red column.
    // Unscaled, column 499 would already be blue.
    EXPECT_EQ(QColor(shown.pixel(499, 250)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(500, 250)), QColor(Qt::blue)) << "stretched, not cut";

    // A new canvas size: the file is read again, not the scaled copy.
    devices.SetCanvasSize(2, 2);
    control.ReloadCurrentTestPattern();
    // Back to the file's own size, where the shown picture must equal the original pixel for
    // pixel.
    devices.SetCanvasSize(640, 480);
    control.ReloadCurrentTestPattern();
    EXPECT_EQ(control.CurrentPattern()->toImage().convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    // One signal from the load and one from each of the two reloads; changing the canvas size
    // alone sends none.
    EXPECT_EQ(changes.size(), 3U);
}
