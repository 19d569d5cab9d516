/*
 * Loads, adds, chooses and removes sources in a pool and compares the notifications each step
 * sends, in order, with the state the pool reports afterwards. PoolRecorder listens to one pool's
 * notifier, and PlainSource takes the place of sources that would need a file. SourcePoolTest
 * gives each test a fresh pool and temporary directory. The texture tests at the end follow a
 * picture from its PNG through the source and its controller to the bytes of a GL texture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColor>
#include <QImage>

#include <utility>
#include <vector>

#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/TempDir.h"

namespace {

using Kind = SourceManagementNotifier::Kind;

// Writes down every notification of a pool: kind, id and name.
class PoolRecorder final : public __ObservableCallBackExecutable {
public:
    // The notifier is handed this object's address, so the recorder must go before its pool does.
    // The tests keep it as a local while the pool is a fixture member, which also means that
    // TearDown's removals are not recorded.
    explicit PoolRecorder(QoxSourcePool& pool) : pool_(pool) { pool_.GetNotifier().AddCallback(this); }
    ~PoolRecorder() override { pool_.GetNotifier().RemoveCallback(this); }

    void Execute(Observable&, ObservableData* data) override
    {
        const auto& payload = dynamic_cast<const SourceManagementNotifier::Data&>(*data);
        kinds.push_back(payload.kind);
        ids.push_back(payload.sourceId);
        names.push_back(payload.name);
    }

    // One entry is added to each list per notification, so equal indexes describe the same event
    // until a test clears only some of the lists.
    std::vector<int32_t> kinds;
    std::vector<uint64_t> ids;
    std::vector<std::wstring> names;

private:
    QoxSourcePool& pool_;
};

// A source that needs no file.
class PlainSource final : public QoxSource {
public:
    PlainSource(uint64_t id, ESOURCE_TYPE type, const std::wstring& path) : QoxSource(id, type, path) {}
    QoxSourceController* GetSourceController(SSourceControllerParams&) override { return nullptr; }
};

class SourcePoolTest : public ::testing::Test {
protected:
    void TearDown() override { pool_.RemoveAllSources(); }

    // A picture whose four quadrants differ: red, green / blue, white, half transparent at the top left.
    std::wstring WritePicture(const std::string& name, int width = 8, int height = 4)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // With the default 8 by 4 size the right half starts at x = 4 and the bottom at y
                // = 2. With a height of 1, height / 2 is 0, so the single row counts as bottom and
                // is blue, then white.
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                const QColor colour = bottom ? (right ? QColor(255, 255, 255) : QColor(0, 0, 255))
                                             : (right ? QColor(0, 255, 0) : QColor(255, 0, 0));
                image.setPixel(x, y, colour.rgba());
            }
        }
        const std::filesystem::path path = dir_.path() / name;
        // EXPECT is used because ASSERT macros return without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.wstring();
    }

    ZelTest::TempDir dir_;
    QoxSourcePool pool_;
};

TEST_F(SourcePoolTest, APictureLoadsIntoAnRGBABitmapWithAThumbnailAndIsAnnouncedThenChosen)
{
    const std::wstring path = WritePicture("quadrants.png");
    PoolRecorder recorder(pool_);
    QoxImageSource* source = pool_.LoadSourceImage(path);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetName(), L"quadrants.png");
    EXPECT_EQ(source->GetRefCount(), 1);
    const ZelBitmap* bitmap = source->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetHeight(), 4);
    EXPECT_EQ(bitmap->GetType(), ZelBitmapType_RGBA32);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by the bitmap's own row size, which may exceed width * 4. Pixel (7, 0)
        // starts 28 bytes into the first row, and its four bytes are compared as red, green, blue,
        // alpha.
        const uint8_t* p = bitmap->GetDataPtr() + y * bitmap->GetRowBytes() + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(7, 0), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(0, 3), (std::vector<int>{0, 0, 255, 255}));
    // The thumbnail keeps red and blue where they are.
    const QImage* thumbnail = source->GetQtThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    // The 8 by 4 picture fills the whole square, so its proportions are not kept and each quadrant
    // covers 32 by 32 pixels: (5, 5) lies in the red one, (5, 60) in the blue one.
    EXPECT_EQ(thumbnail->size(), QSize(64, 64));
    EXPECT_EQ(QColor(thumbnail->pixel(5, 5)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(thumbnail->pixel(5, 60)), QColor(0, 0, 255));
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{Kind::kImageAdded, Kind::kSelected}));
    EXPECT_EQ(recorder.ids, (std::vector<uint64_t>{source->GetId(), source->GetId()}));
    EXPECT_EQ(recorder.names[0], L"quadrants.png");
    // Announced as chosen, yet the current id is not changed.
    EXPECT_EQ(pool_.GetCurrentSourceId(), 0u);
    EXPECT_EQ(pool_.GetSource(Path(path)), source);
}

TEST_F(SourcePoolTest, LoadingAPathAgainReplacesItsSourceWithANewId)
{
    const std::wstring path = WritePicture("again.png");
    QoxImageSource* first = pool_.LoadSourceImage(path);
    ASSERT_NE(first, nullptr);
    // Saved now because the second load removes this source, after which first must not be read.
    const uint64_t firstId = first->GetId();
    // Chosen before the recorder exists, so this selection is not recorded. It makes the removal
    // below move the choice as well: with nothing left in the pool, id 0 is announced before the
    // new source is added.
    pool_.SelectSource(firstId);
    PoolRecorder recorder(pool_);
    QoxImageSource* second = pool_.LoadSourceImage(path);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->GetId(), firstId);
    EXPECT_EQ(recorder.kinds,
              (std::vector<int32_t>{Kind::kRemoved, Kind::kSelected, Kind::kImageAdded, Kind::kSelected}));
    EXPECT_EQ(recorder.ids, (std::vector<uint64_t>{firstId, 0, second->GetId(), second->GetId()}));
    EXPECT_EQ(pool_.GetSourceCount(), 1u);
}

TEST_F(SourcePoolTest, PoolsAnnounceEveryKindAndAPresentIdKeepsItsSource)
{
    PoolRecorder recorder(pool_);
    // The ids from base to base + 4 lie above the last one given out, but the counter does not
    // move past them. Nothing in this test may ask for a generated id, or it could meet one of
    // them.
    const uint64_t base = QoxSourcePool::GenerateNewID() + 1;
    auto* image = new PlainSource(base, ESOURCE_TYPE_IMAGE, L"/a/one.png");
    pool_.AddSource(image);
    pool_.AddSource(new PlainSource(base + 1, ESOURCE_TYPE_TYPE2, L"/a/two"));
    pool_.AddSource(new PlainSource(base + 2, ESOURCE_TYPE_FRAME_SHARING, L"/a/three"));
    pool_.AddSource(new PlainSource(base + 3, ESOURCE_TYPE_MEDIA_SERVER, L"/a/four"));
    auto* hidden = new PlainSource(base + 4, ESOURCE_TYPE_IMAGE, L"/a/hidden.png");
    // Switched off before it is added, so the pool takes it without a notification; that is why
    // five kinds are expected from six calls.
    hidden->SetActive(false);
    pool_.AddSource(hidden);
    // The same id again: the present source stays, the new name is announced.
    auto* repeated = new PlainSource(base, ESOURCE_TYPE_IMAGE, L"/a/repeat.png");
    pool_.AddSource(repeated);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{Kind::kImageAdded, Kind::kLiveInputAdded, Kind::kLiveInputAdded,
                                                    Kind::kOtherAdded, Kind::kImageAdded}));
    EXPECT_EQ(recorder.names.back(), L"repeat.png");
    EXPECT_EQ(pool_.GetSource(Path(L"/a/one.png")), image);
    EXPECT_EQ(pool_.GetSource(Path(L"/a/repeat.png")), nullptr);
    repeated->Release(); // the pool never took it

    recorder.kinds.clear();
    recorder.ids.clear();
    pool_.SelectSource(base + 3);
    EXPECT_EQ(pool_.GetCurrentSource()->GetName(), L"four");
    // The removed source is the current one, so the pool falls back to base and announces that
    // after the removal.
    pool_.RemoveSource(base + 3);
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{Kind::kSelected, Kind::kRemoved, Kind::kSelected}));
    EXPECT_EQ(recorder.ids, (std::vector<uint64_t>{base + 3, base + 3, base}));

    // Unknown ids are chosen unchecked.
    pool_.SelectSource(999999);
    EXPECT_EQ(pool_.GetCurrentSourceId(), 999999u);
    EXPECT_EQ(pool_.GetCurrentSource(), nullptr);
}

TEST_F(SourcePoolTest, RemovingEverySourceSkipsInactiveOnesAndEndsWithIdZero)
{
    const uint64_t base = QoxSourcePool::GenerateNewID() + 1;
    auto* hidden = new PlainSource(base, ESOURCE_TYPE_IMAGE, L"/b/hidden.png");
    hidden->SetActive(false);
    pool_.AddSource(hidden);
    pool_.AddSource(new PlainSource(base + 1, ESOURCE_TYPE_IMAGE, L"/b/shown.png"));
    pool_.SelectFirstSource();
    EXPECT_EQ(pool_.GetCurrentSourceId(), base + 1);
    PoolRecorder recorder(pool_);
    pool_.RemoveAllSources();
    // Both removals are announced, the inactive source's too. The choice is announced once, at the
    // end, not after each removal.
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{Kind::kRemoved, Kind::kRemoved, Kind::kSelected}));
    EXPECT_EQ(recorder.ids, (std::vector<uint64_t>{base, base + 1, 0}));

    ZelTest::CapturedLog log;
    recorder.kinds.clear();
    // The id is gone already: the call only logs, and neither a removal nor a selection is sent.
    pool_.RemoveSource(base);
    EXPECT_TRUE(recorder.kinds.empty());
    EXPECT_NE(log.Text().find("No such source in the list"), std::string::npos);
}

TEST_F(SourcePoolTest, IdsComeFromOneCounterForEveryPool)
{
    QoxMaskSourcePool masks;
    const uint64_t first = QoxSourcePool::GenerateNewID();
    EXPECT_EQ(QoxMaskSourcePool::GenerateNewID(), first + 1);
}

TEST_F(SourcePoolTest, AFifoADirectoryAnOversizedPictureAndAMissingFileAreRefusedWithoutBlocking)
{
    const std::filesystem::path fifo = dir_.path() / "fifo.png";
    // Opening a FIFO for reading normally waits until a writer appears, and none does here, so a
    // plain open would hang the test. Mode 0600 makes it readable, so permissions are not what
    // refuses it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path folder = dir_.path() / "folder.png";
    std::filesystem::create_directory(folder);
    const std::wstring oversized = WritePicture("wide.png", QoxImageSource::kMaxSide + 1, 1);
    const std::wstring cases[] = {fifo.wstring(), folder.wstring(), oversized, (dir_.path() / "none.png").wstring()};
    PoolRecorder recorder(pool_);
    for (const std::wstring& path : cases) {
        ZelTest::CapturedLog log;
        EXPECT_EQ(pool_.LoadSourceImage(path), nullptr);
        const std::string expected =
            "QoxImageSource: Could not open file " + std::filesystem::path(path).string() + "!";
        EXPECT_NE(log.Text().find(expected), std::string::npos) << expected;
    }
    EXPECT_TRUE(recorder.kinds.empty());
    EXPECT_EQ(pool_.GetSourceCount(), 0u);
    // At the limit the picture is read.
    EXPECT_NE(pool_.LoadSourceImage(WritePicture("limit.png", QoxImageSource::kMaxSide, 1)), nullptr);
}

class ImageTextureTest : public GPU2Test::MesaTest {};

TEST_F(ImageTextureTest, TheControllersTextureHoldsThePictureBottomRowFirstInItsOwnColours)
{
    ZelTest::TempDir dir;
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 255));
    image.setPixel(0, 1, qRgba(0, 0, 255, 255));
    // This pixel tells straight alpha from premultiplied: PNG and ARGB32 keep colour apart from
    // alpha, and premultiplying would turn 10, 20, 30 into about 5, 10, 15.
    image.setPixel(1, 1, qRgba(10, 20, 30, 128));
    const std::filesystem::path path = dir.path() / "two.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));

    QoxMaskSourcePool pool;
    QoxImageSource* source = pool.LoadSourceImage(path.wstring());
    ASSERT_NE(source, nullptr);
    auto renderer = GPU2Test::MakeRecordingRenderer(true);
    SSourceControllerParams params{renderer};
    QoxSourceController* controller = source->GetSourceController(params);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetRefCount(), 2);
    EXPECT_EQ(source->GetSourceController(params), controller);
    // The controller was asked for twice and is released twice, here and after the readback. In
    // between one user is left, which keeps the texture alive for reading.
    controller->Release();
    GPU::Texture2D* texture = controller->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().width, 2u);
    std::vector<uint8_t> pixels(16);
    glBindTexture(GL_TEXTURE_2D, texture->GetOGLImpl()->glTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The first 8 bytes are the picture's lower row, blue and the half transparent pixel; the
    // upper row, red and green, follows.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 255, 255, 10, 20, 30, 128, 255, 0, 0, 255, 0, 255, 0, 255}));

    // The last user outside the source lets it go: the source forgets it.
    controller->Release();
    EXPECT_EQ(source->GetController(), nullptr);
    EXPECT_EQ(renderer->GetMemory().textures.count, 0u);
    pool.RemoveAllSources();
}

TEST_F(ImageTextureTest, ASourceWithoutPictureGetsNoController)
{
    ZelTest::CapturedLog log;
    auto* source = new QoxImageSource(QoxSourcePool::GenerateNewID(), L"/nowhere/none.png");
    EXPECT_FALSE(source->Init());
    auto renderer = GPU2Test::MakeRecordingRenderer(true);
    SSourceControllerParams params{renderer};
    EXPECT_EQ(source->GetSourceController(params), nullptr);
    // The failed attempt must not keep a reference to the source. No pool took it, so the test's
    // own release is the last one.
    EXPECT_EQ(source->GetRefCount(), 1);
    source->Release();
    const std::string text = log.Text();
    EXPECT_NE(text.find("QoxImageSourceController: could not create texture!"), std::string::npos);
    EXPECT_NE(text.find("QoxImageSource:: Failed to initialize image source!"), std::string::npos);
}

} // namespace
