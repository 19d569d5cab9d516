/*
 * Uploads tiny images through the texture pool and reads the texels back from OpenGL to check byte
 * order, row order and size. A test hands an image or a file name to pool_, which puts the new
 * texture into texture_; Bytes_() then reads level 0 of that texture. The fixture has one texture
 * slot, which TearDown() releases, so a test that creates several textures has to release and
 * clear it in between.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

#include "AweSome/Textures/TexturePool.h"
#include "AweSomeTestSupport.h"
#include "ZelTest/CapturedLog.h"

namespace {

using Bytes = std::array<int, 4>;

class TexturePoolTest : public AweSomeTest::AweSomeMesaTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the pool is initialised with Renderer(); TearDown()
        // undoes the steps in reverse.
        AweSomeMesaTest::SetUp();
        ASSERT_EQ(pool_.init(Renderer()), 0);
    }
    void TearDown() override
    {
        // Null when nothing was created or when the test has released the texture itself.
        if (texture_ != nullptr) {
            texture_->Release();
        }
        pool_.Destroy();
        AweSomeMesaTest::TearDown();
    }

    // The texture's bytes in memory order (row 0 first), blue first.
    std::vector<Bytes> Bytes_() const
    {
        const auto& desc = texture_->GetDesc();
        std::vector<uint8_t> raw(static_cast<size_t>(desc.width) * desc.height * 4);
        glBindTexture(GL_TEXTURE_2D, texture_->GetOGLImpl()->glTexture);
        // No padding after a row, so the read fills exactly width * height * 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, raw.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<Bytes> pixels;
        for (size_t i = 0; i < raw.size(); i += 4) {
            pixels.push_back({raw[i], raw[i + 1], raw[i + 2], raw[i + 3]});
        }
        return pixels;
    }

    AweSome::TexturePool pool_;
    GPU::Texture2D* texture_ = nullptr;
};

constexpr Bytes kRed{0, 0, 255, 255};
constexpr Bytes kBlue{255, 0, 0, 255};

TEST_F(TexturePoolTest, TheImageIsUploadedBlueFirstWithItsSize)
{
    // Not in the pool's format: converted first.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 0, 255));
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    // A stale value that the call has to overwrite with the image's own width.
    desc.width = 99;
    ASSERT_EQ(pool_.CreateTexture2DFromQPixMap(desc, image, &texture_), 0);
    ASSERT_NE(texture_, nullptr);
    EXPECT_EQ(desc.width, 2u);
    EXPECT_EQ(desc.height, 1u);
    EXPECT_EQ(texture_->GetDesc().width, 2u);
    EXPECT_EQ(Bytes_(), (std::vector<Bytes>{kRed, kBlue}));
}

// In the pool's format and in the one the engine paints (uploaded without a
// conversion); translucent pixels keep their colour.
TEST_F(TexturePoolTest, RowsAreUploadedBottomFirst)
{
    for (QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_ARGB32}) {
        QImage image(1, 2, format);
        image.setPixelColor(0, 0, QColor(255, 0, 0));
        // Alpha 128 tells straight from premultiplied colour: blue has to come back as 255, not
        // about 128.
        image.setPixelColor(0, 1, QColor(0, 0, 255, 128));
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        ASSERT_EQ(pool_.CreateTexture2DFromQPixMap(desc, image, &texture_), 0);
        EXPECT_EQ(Bytes_(), (std::vector<Bytes>{{255, 0, 0, 128}, kRed})) << format;
        texture_->Release();
        // Cleared so that TearDown() does not release the same texture a second time.
        texture_ = nullptr;
    }
}

TEST_F(TexturePoolTest, AFileIsReadAndANameOfNothingIsRefusedWithoutATexture)
{
    QImage image(1, 2, QImage::Format_RGBA8888);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(0, 1, QColor(0, 0, 255, 255));
    const QString file = QString::fromStdString((dir_.path() / "page.png").string());
    ASSERT_TRUE(image.save(file));
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    ASSERT_EQ(pool_.CreateTexture2DFromQtResource(desc, file, &texture_), 0);
    EXPECT_EQ(Bytes_(), (std::vector<Bytes>{kBlue, kRed}));

    // Counted while the first texture is alive, so an equal count afterwards shows that the
    // refused call left none behind.
    const uint32_t textures = renderer_->GetMemory().textures.count;
    // Starts as a non-null pointer so that even a null written by the failed call would be
    // noticed.
    GPU::Texture2D* untouched = texture_;
    ZelTest::CapturedLog log;
    EXPECT_EQ(pool_.CreateTexture2DFromQtResource(desc, QStringLiteral(":/data/none.png"), &untouched), -3);
    EXPECT_EQ(untouched, texture_);
    EXPECT_EQ(renderer_->GetMemory().textures.count, textures);
    EXPECT_NE(log.Text().find("CreateTexture2DFromFile: Could not open file :/data/none.png!"), std::string::npos);
}

} // namespace
