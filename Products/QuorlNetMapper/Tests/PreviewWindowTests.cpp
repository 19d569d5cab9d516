// The device preview: its simulated device record, the window corners and
// the picture it shows for an object on a real canvas.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <arpa/inet.h>

#include "MapEditorFixture.h"
#include "Quorl/CBitMap.h"
#include "UI/PreviewWindow.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

// Joins four bytes with the most significant first, so the result does not depend on the host's
// byte order: 0, 0, 0, 69 gives 69. The index is not checked, so the caller must know that at + 3
// lies inside the vector.
uint32_t BigEndianWord(const std::vector<uint8_t>& bytes, size_t at)
{
    // Each byte is widened before its shift; a bare uint8_t would be promoted to a signed int,
    // where a byte of 128 or more shifted by 24 does not fit.
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
           uint32_t{bytes[at + 3]};
}

} // namespace

TEST(PreviewWindowDeviceTest, TheRecordIsAPixelMessageOfTheResolution)
{
    // Qt needs its application object before the first widget is constructed, so this precedes the
    // preview.
    QuorlMapperTest::OffscreenApplication();
    PreviewWindow preview;
    EXPECT_EQ(preview.Resolution(), QSize(32, 32));
    struct Case {
        int width;
        int height;
    };
    for (const Case& size : {Case{5, 3}, Case{60, 1}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        preview.SetDeviceSize(size.width, size.height);
        const PreviewDevice& device = preview.Device();
        const auto pixels = static_cast<uint32_t>(size.width * size.height);
        // The buffer has four bytes per pixel but the length word counts three, both plus 24: 5 x
        // 3 is 15 pixels, so 84 bytes and a word of 69. A wrong size has to stop the test here, as
        // the reads below are unchecked.
        ASSERT_EQ(device.buffer.size(), pixels * 4 + 24);
        EXPECT_EQ(BigEndianWord(device.buffer, 0), pixels * 3 + 24);
        EXPECT_EQ(BigEndianWord(device.buffer, 4), 4U);
        // The reply's fields are in network byte order and need converting; those of the window
        // are compared as they are.
        EXPECT_EQ(ntohl(device.reply.pixelWidth), static_cast<uint32_t>(size.width));
        EXPECT_EQ(ntohl(device.reply.pixelHeight), static_cast<uint32_t>(size.height));
        EXPECT_EQ(device.segments, 1);
        EXPECT_EQ(device.bitsPerPixel, 24);
        EXPECT_EQ(device.window.pixelWidth, size.width);
        EXPECT_EQ(device.window.templateX, -1);
        EXPECT_EQ(device.window.templateY, -1);
    }
    // The last case left the resolution at 0 x 0, so the next call repeats it. With the cases in
    // another order it would be a real change of size.
    const PreviewDevice* before = &preview.Device();
    preview.SetDeviceSize(0, 0);
    EXPECT_EQ(&preview.Device(), before) << "the same resolution keeps the record";
}

// Corners are x, y pairs, unturned from the top left through top right and bottom right to bottom
// left. Half of 512 x 256 is 256 x 128, so the first is 1000 - 256 = 744, 2000 - 128 = 1872. A
// quarter turn takes an offset (x, y) to (-y, x): (-256, -128) becomes (128, -256), which gives
// 1128, 1744. A flip swaps the two x values or the two y values.
TEST(PreviewWindowDeviceTest, TheCornersRunAboutTheCentreInSubPixels)
{
    struct Case {
        int rotation;
        int flipH;
        int flipV;
        std::array<int32_t, 8> corners;
    };
    // A window 512 x 256 (2 x 1 pixels) about (1000, 2000).
    const Case cases[] = {
        {0, 0, 0, {744, 1872, 1256, 1872, 1256, 2128, 744, 2128}},
        {0, 1, 0, {1256, 1872, 744, 1872, 744, 2128, 1256, 2128}},
        {0, 0, 1, {744, 2128, 1256, 2128, 1256, 1872, 744, 1872}},
        {90, 0, 0, {1128, 1744, 1128, 2256, 872, 2256, 872, 1744}},
        {180, 0, 0, {1256, 2128, 744, 2128, 744, 1872, 1256, 1872}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.rotation << " " << test.flipH << test.flipV);
        PreviewDevice device;
        device.window.centreX = 1000;
        device.window.centreY = 2000;
        device.window.mapWidth = 512;
        device.window.mapHeight = 256;
        device.window.rotation = test.rotation;
        device.window.horizontalFlip = test.flipH;
        device.window.verticalFlip = test.flipV;
        PreviewWindow::calcWindowFromXMLDatas(device);
        // Copied into vectors because plain arrays would compare by address; a mismatch then
        // prints all eight values.
        EXPECT_EQ(std::vector<int32_t>(device.window.corners, device.window.corners + 8),
                  std::vector<int32_t>(test.corners.begin(), test.corners.end()));
    }
}

namespace {

// A canvas of 200 x 100 whose left half is red and right half blue.
class PreviewWindowTest : public QuorlMapperTest::MapEditorTest {
protected:
    // Called from the test body, after the private network macro, instead of overriding SetUp. A
    // fatal failure in here only leaves this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void SetUpPreview()
    {
        ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
        SetUpEditor(200, 100);
        QImage picture(200, 100, QImage::Format_RGB32);
        for (int x = 0; x < 200; ++x) {
            for (int y = 0; y < 100; ++y) {
                // Column 99 is the last red one and column 100 the first blue.
                picture.setPixelColor(x, y, x < 100 ? QColor(240, 10, 10) : QColor(10, 10, 240));
            }
        }
        pattern_ = std::make_unique<QPixmap>(QPixmap::fromImage(picture));
        label_ = std::make_unique<QLabel>();
        label_->setFixedSize(100, 100);
        preview_ = std::make_unique<PreviewWindow>();
        preview_->Init(scene_.get(), pattern_.get(), 200, 100, label_.get());
        preview_->setBackroundImage(pattern_.get(), 200, 100);
    }
    void TearDown() override
    {
        // The preview was given plain pointers to the label, the pixmap and the base class's
        // scene, so it goes first, while all of them still exist.
        preview_.reset();
        label_.reset();
        pattern_.reset();
        MapEditorTest::TearDown();
    }
    // A label without a pixmap yields a null image, which the tests use to recognise an empty
    // preview.
    QImage Shown() const { return label_->pixmap(Qt::ReturnByValue).toImage(); }

    // Made once the application is.
    std::unique_ptr<QPixmap> pattern_;
    std::unique_ptr<QLabel> label_;
    std::unique_ptr<PreviewWindow> preview_;
};

} // namespace

TEST_F(PreviewWindowTest, ADeviceAcrossBothHalvesShowsRedThenBlueAtItsOwnResolution)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpPreview());
    const QModelIndex strip = Row(11);
    // Centred on the column where red meets blue, so that each half of the strip lies on one
    // colour.
    MappingObject* item = Map(strip, 60, 1, CenterPosition(100, 50));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(preview_->Sampler().canvasWidth, 200);
    EXPECT_EQ(preview_->Sampler().canvasHeight, 100);
    preview_->SetDeviceSize(60, 1);
    preview_->UpdatePreview(devices_.GetUniqueID(strip));
    const QImage shown = Shown();
    ASSERT_FALSE(shown.isNull());
    const QRectF bounds = item->boundingRect();
    EXPECT_EQ(shown.width(), 100) << "wider than tall: 100 pixels wide";
    // Repeats the scaling in float and cuts off the fraction: bounds of 62 x 3 would give 4.84,
    // hence 4. Rounding or another precision could be off by one.
    EXPECT_EQ(shown.height(), static_cast<int>(100.0F * static_cast<float>(bounds.height()) /
                                               static_cast<float>(bounds.width())));
    EXPECT_GT(shown.height(), 0) << "the selection margin keeps it from a bare line";
    // Columns 10 and 90 are well away from the middle, where the colours meet and scaling could
    // blend them.
    EXPECT_EQ(QColor(shown.pixel(10, 0)), QColor(240, 10, 10));
    EXPECT_EQ(QColor(shown.pixel(90, 0)), QColor(10, 10, 240));

    // Flipped, the device runs from the other end; the preview still reads
    // as the canvas does.
    devices_.SetObjectFlipState(strip, 0, true);
    preview_->UpdatePreview(devices_.GetUniqueID(strip));
    EXPECT_EQ(QColor(Shown().pixel(10, 0)), QColor(240, 10, 10));

    // Taller than wide: 100 pixels high.
    devices_.SetObjectMapSize(strip, 4, 40);
    // The object's size on the canvas and the preview's device resolution are set separately, so
    // both have to change.
    preview_->SetDeviceSize(4, 40);
    preview_->UpdatePreview(devices_.GetUniqueID(strip));
    EXPECT_EQ(Shown().height(), 100);
    EXPECT_LT(Shown().width(), 100);

    // Narrower and lower than a pixel: nothing.
    preview_->SetDeviceSize(0, 0);
    preview_->UpdatePreview(devices_.GetUniqueID(strip));
    EXPECT_TRUE(Shown().isNull() || Shown().size().isEmpty());

    // Draws a picture again first; after the 0 x 0 update the label could already be empty, and
    // the check on ClearPreview would prove nothing.
    preview_->SetDeviceSize(4, 40);
    preview_->UpdatePreview(devices_.GetUniqueID(strip));
    preview_->ClearPreview();
    EXPECT_TRUE(label_->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(PreviewWindowTest, ASelectionOfTwoKeepsTheLastPreviewAndAZeroCanvasSamplesOnOne)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpPreview());
    MappingObject* first = Map(Row(11), 20, 2, CenterPosition(50, 50));
    // The second object lies on the blue half and the first on the red, so a preview that switched
    // to it would show another colour.
    MappingObject* second = Map(Row(12), 20, 2, CenterPosition(150, 50));
    first->setSelected(true);
    preview_->SetDeviceSize(20, 2);
    // Without an ID the preview goes by the selection, so the object must be selected before this
    // call.
    preview_->UpdatePreview();
    const QImage one = Shown();
    // Two null images compare equal, so without this check the comparison below could pass with no
    // picture at all.
    ASSERT_FALSE(one.isNull());
    second->setSelected(true);
    preview_->UpdatePreview();
    EXPECT_EQ(Shown(), one) << "two selected: the preview stays";

    // Only the stated canvas size is zero here; the pixmap is still 200 x 100. Each dimension is
    // raised to 1 separately.
    preview_->setBackroundImage(pattern_.get(), 0, 0);
    EXPECT_EQ(preview_->Sampler().canvasWidth, 1);
    EXPECT_EQ(preview_->Sampler().canvasHeight, 1);
}
