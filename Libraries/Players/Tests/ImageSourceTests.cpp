/*
 * Exercises the path of a still picture from a file or archive entry, through the handler the
 * service picks for it, to the source's bitmap, texture and snapshot. The test pictures are 16 x
 * 16 with red at the top and blue at the bottom, so a vertical flip or a swap of the red and blue
 * channels shows up as a wrong pixel. The fixture owns an OpenGL renderer with a surface of the
 * same size and reads pixels back from the texture and from the drawn result. The service's
 * handler list, its failure log lines and its settings are checked as well, the settings on a
 * service built without the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include <zip.h>

#include "PlayersTestSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "Services/VisualSources/AlphaBackground.h"
#include "Services/VisualSources/ImageLoaders/ImageLoaders.h"
#include "Services/VisualSources/ImageLoaders/ImageSource.h"
#include "System/FileKinds.h"
#include "ZelTest/TextSearch.h"

namespace {

using PlayersTest::Bgra;

// Adds an OpenGL renderer to the source services of the base fixture. The renderer is set up after
// the base and released before it, so the services are still there for as long as it lives.
class ImageSourceTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        // Drawn() relies on this 16 x 16 size for its viewport, its read-back rectangle and its
        // 256-pixel buffer; change them together.
        renderer_ = gpu_.CreateRenderer(nullptr, {16, 16}, GPU_OLD::RendererOptions{});
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override
    {
        renderer_.reset();
        SourceServicesTest::TearDown();
    }

    // The texture's level 0 as OpenGL holds it: its first row first.
    std::vector<Bgra> TexturePixels(GPU_OLD::Texture2D& texture)
    {
        // OpenGL calls act on the context current on this thread, so the renderer's main context
        // is held for the whole read-back. The cast is unchecked and holds because gpu_, a
        // ServiceOGL, created the renderer.
        GPU_OLD::ScopedCurrentContext current(static_cast<GPU_OLD::RendererOGL&>(*renderer_).GetMainContext());
        const auto* implementation = static_cast<GPU_OLD::TextureImplOGL*>(texture.GetImplementation());
        // glGetTexImage is given no buffer size and writes the whole level, so the vector must
        // hold width x height pixels beforehand.
        std::vector<Bgra> pixels(static_cast<size_t>(texture.GetWidth()) * texture.GetHeight());
        glBindTexture(GL_TEXTURE_2D, implementation->GetName());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // Draws the texture over the renderer's 16 x 16 surface; the pixels from
    // the top row down.
    std::vector<Bgra> Drawn(GPU_OLD::Texture2D& texture)
    {
        using namespace GPU_OLD;
        auto mapping = Mapping::Create(renderer_.get(), 1);
        mapping->SetTexture(0, &texture);
        Quad quad(renderer_.get(), mapping.get(), VertexFormat::Make(true, false, {2}), {1, 1}, {2.0F, 2.0F});
        renderer_->BeginFrame();
        renderer_->BeginRender(-1);
        renderer_->SetViewport({0, 0}, {16, 16});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        quad.Draw();
        // glReadPixels returns the bottom row first. The loop below starts at y = 15, copying
        // elements 240 to 255 to the front, and ends with y = 0, so index row * 16 + column counts
        // from the top in the result.
        std::vector<Bgra> bottomUp(256);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, 16, 16, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        renderer_->EndRender();
        renderer_->EndFrame();
        std::vector<Bgra> topDown;
        for (int y = 15; y >= 0; --y) {
            topDown.insert(topDown.end(), bottomUp.begin() + y * 16, bottomUp.begin() + (y + 1) * 16);
        }
        return topDown;
    }

    // Declared before renderer_ so that it is destroyed after the renderer it created.
    GPU_OLD::ServiceOGL gpu_;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
};

// One row of the format test: the file to write, the handler code expected back, and whether the
// source must report alpha, which also decides the expected texture format.
struct FormatCase {
    const char* name;
    FREE_IMAGE_FORMAT format;
    uint32_t handler;
    bool alpha;
};

TEST_F(ImageSourceTest, EachStillFormatOpensAndDrawsWithItsTopRowFirst)
{
    const FormatCase cases[] = {
        {"001_picture.png", FIF_PNG, HandlerCode('P', 'N', 'G', ' '), true},
        {"002_picture.jpg", FIF_JPEG, HandlerCode('J', 'P', 'E', 'G'), false},
        {"003_picture.bmp", FIF_BMP, HandlerCode('B', 'M', 'P', ' '), false},
    };
    for (const FormatCase& c : cases) {
        PlayersTest::SavePicture(File(c.name), c.format);
        int code = 0;
        std::unique_ptr<VisualSource> source(service_->CreateSource(PathOf(File(c.name)), {}, &code));
        ASSERT_NE(source, nullptr) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(code), c.handler) << c.name;
        EXPECT_TRUE(source->IsOpened());
        EXPECT_EQ(source->GetNameText(), c.name);
        EXPECT_EQ(source->GetWidth(), 16);
        EXPECT_EQ(source->GetHeight(), 16);
        EXPECT_EQ(source->HasAlpha(), c.alpha) << c.name;
        ASSERT_TRUE(source->Start(true));
        GPU_OLD::Texture2D* texture = source->GetTexture(renderer_.get());
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetPixelFormat(), c.alpha ? 2 : 1);
        const std::vector<Bgra> pixels = TexturePixels(*texture);
        ASSERT_EQ(pixels.size(), 256u);
        // Row 0 of the texture is the picture's top row: red; the bottom is blue.
        const Bgra top = pixels[1];
        // Index 241 is column 1 of the last row. Column 1 is used because the PNG's pixel in
        // column 0 of the top row is half transparent.
        const Bgra bottom = pixels[15 * 16 + 1];
        // The colours are compared with wide limits because JPEG is lossy and does not give back
        // exact values.
        EXPECT_GT(top.r, 200) << c.name << " " << top;
        EXPECT_LT(top.b, 60) << c.name << " " << top;
        EXPECT_GT(bottom.b, 200) << c.name << " " << bottom;
        EXPECT_LT(bottom.r, 60) << c.name << " " << bottom;
        if (c.alpha) {
            EXPECT_EQ(pixels[0].a, 128) << c.name;
            EXPECT_EQ(pixels[1].a, 255) << c.name;
        }
        // Drawn on a surface, the picture's top is at the top.
        const std::vector<Bgra> drawn = Drawn(*texture);
        // Index 21 is row 1, column 5, and index 229 is row 14, column 5: one row in from the top
        // and bottom edges.
        EXPECT_GT(drawn[16 + 5].r, 200) << c.name << " " << drawn[16 + 5];
        EXPECT_GT(drawn[14 * 16 + 5].b, 200) << c.name << " " << drawn[14 * 16 + 5];
        // The same bitmap without a new frame keeps the texture.
        EXPECT_EQ(source->GetTexture(renderer_.get()), texture);
        // Balances the Start(true) above; the use count must be back at zero before the source is
        // destroyed.
        source->Stop();
        EXPECT_EQ(source->GetUseCount(), 0);
    }
}

TEST_F(ImageSourceTest, AnEntryOfTheResourceArchiveLoadsThroughMemory)
{
    PlayersTest::SavePicture(File("inside.png"), FIF_PNG);
    const std::filesystem::path archive = File("resources.dat");
    int error = 0;
    zip_t* zip = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* entry = zip_source_file(zip, File("inside.png").string().c_str(), 0, -1);
    ASSERT_GE(zip_file_add(zip, "bitmaps/inside.png", entry, ZIP_FL_OVERWRITE), 0);
    // libzip reads the added file only when the archive is closed, so inside.png has to exist
    // until this call has succeeded.
    ASSERT_EQ(zip_close(zip), 0);
    // With the loose file gone, the picture can only come from the archive.
    std::filesystem::remove(File("inside.png"));
    ZelResourcesService::Create();
    ZelResourcesService::Get()->AddArchive(Path(archive.wstring()));

    const Path path(L"res:bitmaps/inside.png", true);
    ASSERT_TRUE(path.IsInArchive());
    std::unique_ptr<VisualSource> source(service_->CreateSource(path, {}, nullptr));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetBitmap(), nullptr);
    // PNG is lossless, so exact values are expected: opaque red in the top row and opaque blue in
    // row 15, in B, G, R, A order.
    EXPECT_EQ(PlayersTest::PixelOf(*source->GetBitmap(), 1, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(PlayersTest::PixelOf(*source->GetBitmap(), 1, 15), (Bgra{255, 0, 0, 255}));
}

TEST_F(ImageSourceTest, HandlersComeInTheirOrderWithTheirCodesAndNames)
{
    const auto& handlers = service_->GetHandlers();
    ASSERT_EQ(handlers.size(), 8u);
    // The movie loaders sit before the GIF loader (their kinds are checked with them).
    const size_t stills[] = {0, 1, 2, 5};
    const uint32_t codes[] = {0x4745504A, 0x20504D42, 0x20474E50, 0x20464947};
    const wchar_t* names[] = {L"JPEG Loader", L"BMP Loader", L"PNG Loader", L"GIF Loader"};
    const int kinds[] = {FileKind::kJpeg, FileKind::kBmp, FileKind::kPng, FileKind::kGif};
    for (size_t i = 0; i < 4; ++i) {
        VisualHandler* handler = handlers[stills[i]].get();
        EXPECT_EQ(handler->GetHandlerCode(), codes[i]) << i;
        EXPECT_STREQ(handler->GetHandlerName(), names[i]);
        // Walks the kinds from 0 to kOgg, so a handler that also accepts a neighbour's kind fails
        // here.
        for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
            EXPECT_EQ(handler->CanHandle(kind), kind == kinds[i]) << i << " " << kind;
        }
        EXPECT_EQ(service_->FindHandler(codes[i]), handler);
    }
    // The four remaining positions, 3, 4, 6 and 7, are checked by lookup only; with the stills
    // above, all eight handlers are found by code.
    EXPECT_EQ(service_->FindHandler(0x474D4646), handlers[3].get());
    EXPECT_EQ(service_->FindHandler(0x20205641), handlers[4].get());
    EXPECT_EQ(service_->FindHandler(0x5F465753), handlers[6].get());
    EXPECT_EQ(service_->FindHandler(0x5F5A5451), handlers[7].get());
}

// Calls the loader directly instead of going through the service. The source it returns is not yet
// opened, whereas one from the service's CreateSource already is, so Open() must come before the
// bitmap is read.
TEST_F(ImageSourceTest, TheGifLoaderMakesStillSourcesOfItsOwn)
{
    PlayersTest::SavePicture(File("anim.gif"), FIF_GIF);
    GIFLoader loader;
    std::unique_ptr<VisualSource> source(loader.CreateSource(PathOf(File("anim.gif")), {}));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->IsOpened());
    EXPECT_STREQ(source->GetInfoText(), L"GIF");
    EXPECT_STREQ(source->GetTypeName(), L"Image Loader");
    ASSERT_TRUE(source->Open());
    EXPECT_EQ(source->GetKind(), VisualSource::kStillImage);
    EXPECT_EQ(PlayersTest::PixelOf(*source->GetBitmap(), 2, 0).r, 255);
    EXPECT_EQ(PlayersTest::PixelOf(*source->GetBitmap(), 2, 15).b, 255);
}

TEST_F(ImageSourceTest, FilesNoHandlerTakesGiveNothingAndTheLine)
{
    // The content is no PNG, yet the log reports type 4, so the kind comes from the file name and
    // the failure comes later, when the picture is loaded.
    ZelTest::WriteFileBytes(File("broken.png"), "not a picture");
    ZelTest::WriteFileBytes(File("notes.txt"), "text");
    EXPECT_EQ(service_->CreateSource(PathOf(File("broken.png")), {}, nullptr), nullptr);
    EXPECT_EQ(service_->CreateSource(PathOf(File("notes.txt")), {}, nullptr), nullptr);
    const std::string text = log_.Text();
    // The log text is matched letter for letter, so this string and the logged message must change
    // together.
    EXPECT_NE(text.find("No hander for file " + File("broken.png").string() + " of type 4 found"), std::string::npos);
    EXPECT_NE(text.find("of type 0 found"), std::string::npos);
}

TEST_F(ImageSourceTest, TransparentSnapshotsLieOverTheTiledBackground)
{
    auto background = PixelBuffer::Create(2, 1, 3, true);
    // Two opaque pixels of four bytes each, in B, G, R, A order.
    const uint8_t tiles[8] = {10, 20, 30, 255, 200, 100, 50, 255};
    std::copy(tiles, tiles + 8, background->GetData());
    AlphaBackground::SetShared(std::move(background));
    PlayersTest::SavePicture(File("001_alpha.png"), FIF_PNG);
    std::unique_ptr<VisualSource> source(service_->CreateSource(PathOf(File("001_alpha.png")), {}, nullptr));
    ASSERT_NE(source, nullptr);
    // Worked for pixel (0, 0), with integer division and the background weighted 255 - 128 = 127:
    // blue 1270 / 255 = 4, green 2540 / 255 = 9, red (3810 + 32640) / 255 = 142. The opaque pixel
    // beside it hides its tile completely.
    PixelBuffer* snapshot = source->GetSnapshot(-1.0f);
    ASSERT_NE(snapshot, nullptr);
    // (0, 0): red at alpha 128 over the first tile; alpha stays.
    EXPECT_EQ(PlayersTest::PixelOf(*snapshot, 0, 0),
              (Bgra{uint8_t(10 * 127 / 255), uint8_t(20 * 127 / 255), uint8_t((30 * 127 + 255 * 128) / 255), 128}));
    EXPECT_EQ(PlayersTest::PixelOf(*snapshot, 1, 0), (Bgra{0, 0, 255, 255}));
    // A second snapshot is the cached one whatever the position.
    EXPECT_EQ(source->GetSnapshot(0.9f), snapshot);
    // The background is shared state that outlives the source, so it is cleared for the tests that
    // follow.
    AlphaBackground::SetShared(nullptr);

    auto opaque = PixelBuffer::Create(1, 1, 2, true);
    EXPECT_FALSE(AlphaBackground::CompositeOverAlphaBackground(snapshot, *opaque));
}

} // namespace

namespace {

TEST(VisualSourceServiceTest, AnUnknownRefreshRateCountsAsSixtyHertz)
{
    VisualSourceService service;
    EXPECT_DOUBLE_EQ(service.GetDisplayRefreshRate(), 60.0);
    service.SetDisplayRefreshRate(50.0f);
    EXPECT_DOUBLE_EQ(service.GetDisplayRefreshRate(), 50.0);
    // Setting zero after 50 shows that zero brings back the default of 60 and does not keep the
    // last known rate.
    service.SetDisplayRefreshRate(0.0f);
    EXPECT_DOUBLE_EQ(service.GetDisplayRefreshRate(), 60.0);
    // An option of 0 is not stored as given; it reads back as 1.
    service.SetFlashFrameOption(0);
    EXPECT_EQ(service.GetFlashFrameOption(), 1);
}

} // namespace
