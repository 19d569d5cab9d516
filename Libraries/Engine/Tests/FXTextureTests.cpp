/*
 * Checks the textures of a shader effect: render targets, pictures from files and the two audio
 * textures. Parsing is tested first, with settings, refusals and the folder that picture files
 * must lie in, which comes from the current description file set for the whole process. The GL
 * tests then call Create and look at sizes, sharing and contents. Targets without a private
 * texture borrow one from a pool between acquire and release, while the audio textures are filled
 * by update calls that carry a frame time and read a scripted analyser.
 */
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EffectGLFixture.h"
#include "Effects/ShaderFXLoader/FXTexture.h"
#include "FXTestSupport.h"
#include "GPU/RenderTargetPool.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "ZelTest/PngImage.h"

namespace {

class FXTextureTest : public FXParseTest {
protected:
    void TearDown() override
    {
        // The current file is global state, so it is cleared before the base class takes down the
        // rest. Otherwise the next test would resolve pictures against this test's folder.
        SetCurrentFXFile(L"");
        FXParseTest::TearDown();
    }

    std::unique_ptr<FXTexture_RenderTarget> ParseTarget(const std::string& attributes)
    {
        return FXTexture_RenderTarget::Parse(Element("<render_target " + attributes + "/>"));
    }
    std::unique_ptr<FXTexture_FromFile> ParsePicture(const std::string& attributes)
    {
        return FXTexture_FromFile::Parse(Element("<picture " + attributes + "/>"));
    }

    // A description file in the test's folder with a picture beside it.
    void DescriptionBeside(const char* picture)
    {
        // The stream is a temporary and closes at the end of the statement, so the file is there
        // before a picture is parsed. Its content is no image, which is enough because parsing
        // just checks that the file can be opened.
        std::ofstream(dir_.path() / picture) << "not read at parse time";
        SetCurrentFXFile((dir_.path() / "effect.xml").wstring());
    }
};

TEST_F(FXTextureTest, RenderTargetSizesDecideWhetherTheyArePrivate)
{
    // A target is private when it is double buffered, when the file says so or when its size is
    // not that of the output: 100% stays shared and 50% does not. Double buffering wins over
    // private="false". A size of 0 takes the output's, so "0,300" gives 1000 x 300, and 200% is
    // held to 1000 x 500. Fixed sizes pass through unchecked, even -5.
    struct Case {
        const char* attributes;
        bool relative;
        float width;
        float height;
        bool doubleBuffered;
        bool isPrivate;
        GPU_OLD::Int2 sizeFor1000x500;
    } cases[] = {
        {R"(name="t")", false, 0, 0, false, false, {1000, 500}},
        {R"(name="t" size="640,480")", false, 640, 480, false, true, {640, 480}},
        {R"(name="t" size="50%,50%")", true, 0.5F, 0.5F, false, true, {500, 250}},
        {R"(name="t" size="100%,100%")", true, 1, 1, false, false, {1000, 500}},
        {R"(name="t" size="100%,100%" private="true")", true, 1, 1, false, true, {1000, 500}},
        {R"(name="t" size="200%,200%")", true, 2, 2, false, true, {1000, 500}},
        {R"(name="t" double_buffered="true" private="false")", false, 0, 0, true, true, {1000, 500}},
        {R"(name="t" size="0,300")", false, 0, 300, false, true, {1000, 300}},
        {R"(name="t" size="100000,100000")", false, 100000, 100000, false, true, {100000, 100000}},
        {R"(name="t" size="-5,-5")", false, -5, -5, false, true, {-5, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto target = ParseTarget(c.attributes);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetKind(), FXTexture::kRenderTarget);
        EXPECT_EQ(target->GetDimension(), 2);
        EXPECT_EQ(target->HasRelativeSize(), c.relative);
        EXPECT_FLOAT_EQ(target->GetWidth(), c.width);
        EXPECT_FLOAT_EQ(target->GetHeight(), c.height);
        EXPECT_EQ(target->IsDoubleBuffered(), c.doubleBuffered);
        EXPECT_EQ(target->IsPrivate(), c.isPrivate);
        const GPU_OLD::Int2 size = target->SizeFor({1000, 500});
        EXPECT_EQ(size.x, c.sizeFor1000x500.x);
        EXPECT_EQ(size.y, c.sizeFor1000x500.y);
    }
}

// The number of sizes must match the dimension: a 3D picture refuses "4,4" and a picture without a
// type, which is 2D, refuses "4,4,4". A reserved name is an error line for a render target but an
// informational one for a picture.
TEST_F(FXTextureTest, RenderTargetAndPictureRefusalsLogTheirLineAtTheirLevel)
{
    struct Case {
        const char* xml;
        const char* line;
        const char* source;
        bool error;
    } cases[] = {
        {"<render_target/>", "Render Target name not defined.", "FXTexture", false},
        {R"(<render_target name="output"/>)", R"(Render Target name is reserved: "output")", "FXTexture", true},
        {R"(<render_target name="input_waveform"/>)", R"(Render Target name is reserved: "input_waveform")", "FXTexture", true},
        {R"(<render_target name="t" size="big"/>)", R"(Render Target size syntax error: "big")", "FXTexture", false},
        {R"(<render_target name="t" size="50%"/>)", R"(Render Target size syntax error: "50%")", "FXTexture", false},
        {R"(<render_target name="t" double_buffered="yes"/>)",
         R"(Render Target double buffered parameter syntax error: "yes" (should be "true" or "false"))", "FXTexture", false},
        {R"(<render_target name="t" private="False"/>)",
         R"(Render Target private parameter syntax error: "False" (should be "true" or "false"))", "FXTexture", false},
        {R"(<picture file="a.png" size="1,1"/>)", "Picture name not defined", "FXTexture", false},
        {R"(<picture name="reserved_rgb_2_hsv" file="a.png" size="1,1"/>)", R"(Picture name "reserved_rgb_2_hsv" is reserved)",
         "FXTexture", false},
        {R"(<picture name="p" size="1,1"/>)", "Picture file not defined", "FXTexture", false},
        {R"(<picture name="p" file="a.png" type="2d" size="1,1"/>)", R"(Unknown picture dimension: "2d")", "FXTexture", true},
        {R"(<picture name="p" file="a.png"/>)", "Picture size not defined", "FXTexture", true},
        {R"(<picture name="p" file="a.png" type="3D" size="4,4"/>)", R"(Picture size syntax error: "4,4")", "FXTexture", true},
        {R"(<picture name="p" file="a.png" size="4,4,4"/>)", R"(Picture size syntax error: "4,4,4")", "FXTexture", true},
        {R"(<picture name="p" file="a.png" type="1D" size="x"/>)", R"(Picture size syntax error: "x")", "FXTexture", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_FALSE(ExpectLine(
            [&] {
                // The reference stays good through the parse because Element is not called again
                // until the next run. The element's own name picks the parser.
                const TiXmlElement& element = Element(c.xml);
                return element.ValueStr() == "picture" ? FXTexture_FromFile::Parse(element) != nullptr
                                                       : FXTexture_RenderTarget::Parse(element) != nullptr;
            },
            c.line, c.source, c.error));
    }
}

TEST_F(FXTextureTest, APictureIsAFileInsideTheDescriptionsFolder)
{
    DescriptionBeside("a.png");
    std::filesystem::create_directory(dir_.path() / "sub");
    std::ofstream(dir_.path() / "sub" / "b.png") << "x";
    const std::string folder = dir_.path().string() + "/";
    const auto beside = ParsePicture(R"(name="p" file="a.png" size="16,16")");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->GetFullPath(), Utf8ToWide(folder + "a.png"));
    EXPECT_EQ(beside->GetFile(), L"a.png");
    EXPECT_EQ(beside->GetDimension(), 2);
    EXPECT_EQ(beside->GetWidth(), 16.0F);
    // A flat picture has no depth and answers -1.
    EXPECT_EQ(beside->GetDepth(), -1.0F);
    ASSERT_NE(ParsePicture(R"(name="p" file="sub/b.png" size="16,16")"), nullptr);
    // A depth of 0 gets through parsing; creation deals with it later.
    const auto volume = ParsePicture(R"(name="v" file="a.png" type="3D" size="4,4,0")");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetDimension(), 3);
    // The 1D type is accepted here although creating such a texture fails.
    EXPECT_NE(ParsePicture(R"(name="l" file="a.png" type="1D" size="8")"), nullptr);

    // Files outside the folder (or not there) are refused alike.
    const std::string outside = (dir_.path().parent_path() / "x.png").string();
    std::ofstream(outside) << "x";
    struct Case {
        std::string file;
        std::string fullPath;
    } refused[] = {
        {"missing.png", folder + "missing.png"},
        {"../x.png", folder + "../x.png"},
        {"sub/../../x.png", folder + "sub/../../x.png"},
        {outside, folder + outside},
        {"res:x.png", folder + "res:x.png"},
        {"", folder},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(ExpectLine([&] { return ParsePicture(R"(name="p" size="1,1" file=")" + c.file + "\"") != nullptr; },
                                "Picture \"" + c.fullPath + "\" could not be opened", "FXTexture", true));
    }
    std::filesystem::remove(outside);
}

TEST_F(FXTextureTest, TheFolderIsTheTextUpToTheLastSeparator)
{
    // Both kinds of slash count as separators. One at the very start does not: "/effect.xml" gives
    // an empty folder, just like a bare file name.
    struct Case {
        const wchar_t* file;
        const wchar_t* folder;
    } cases[] = {
        {L"/a/b/effect.xml", L"/a/b/"}, {L"C:\\fx\\e.xml", L"C:\\fx\\"}, {L"effect.xml", L""},
        {L"/effect.xml", L""},          {L"", L""},
    };
    for (const Case& c : cases) {
        SetCurrentFXFile(c.file);
        EXPECT_EQ(GetCurrentFXFolder(), c.folder) << c.file;
    }
    // Folder texts have no length limit.
    const std::wstring deep = L"/" + std::wstring(5000, L'd') + L"/";
    SetCurrentFXFile(deep + L"e.xml");
    EXPECT_EQ(GetCurrentFXFolder(), deep);
}

TEST_F(FXTextureTest, CopiesKeepTheirSettingsButNotTheirResources)
{
    const auto target = ParseTarget(R"(name="t" size="50%,25%" double_buffered="true")");
    const auto copy = target->Clone();
    auto* copied = dynamic_cast<FXTexture_RenderTarget*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetName(), L"t");
    EXPECT_TRUE(copied->HasRelativeSize());
    EXPECT_FLOAT_EQ(copied->GetHeight(), 0.25F);
    EXPECT_TRUE(copied->IsDoubleBuffered());
    EXPECT_TRUE(copied->IsPrivate());
    EXPECT_FALSE(copied->IsCreated());
    EXPECT_EQ(copied->GetTexture(), nullptr);
    // The copy of a waveform texture keeps the very name that render targets are refused.
    EXPECT_EQ(FXTexture_WaveForm().Clone()->GetName(), L"input_waveform");
    EXPECT_EQ(FXTexture_Spectrum().Clone()->GetKind(), FXTexture::kSpectrum);
}

// The analyser's data as a test scripts it, counting the copies made.
class ScriptedAnalyser : public AudioSpectrumSource {
public:
    bool GetSpectrum(std::vector<uint8_t>& points) const override
    {
        // Counted before the data is looked at, so a failed read counts too. Tests use the
        // counters to tell a real update from a skipped one.
        ++spectrumReads;
        points = spectrum;
        // An empty script means that there is no data.
        return !spectrum.empty();
    }
    bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const override
    {
        ++waveformReads;
        bytes = waveform;
        bits = 16;
        return !waveform.empty();
    }

    std::vector<uint8_t> waveform;
    std::vector<uint8_t> spectrum;
    // The counters are mutable because the reading methods are const.
    mutable int waveformReads = 0;
    mutable int spectrumReads = 0;
};

class FXTextureGLTest : public EffectGLTestOf<FXTextureTest> {
protected:
    void SetUp() override
    {
        EffectGLTestOf<FXTextureTest>::SetUp();
        // The test keeps its own pointer, so it can change the script after the analyser is
        // installed.
        analyser_ = std::make_shared<ScriptedAnalyser>();
        AudioSpectrumSource::Install(analyser_);
    }
    void TearDown() override
    {
        // The analyser goes before the renderer's fixture is taken down, the reverse of SetUp. One
        // test has released it already by then, so a second release must do no harm.
        AudioSpectrumSource::Release();
        EffectGLTestOf<FXTextureTest>::TearDown();
    }

    // Both rows of an audio texture, as the GPU holds them.
    std::vector<uint8_t> Bytes(GPU_OLD::Texture* texture)
    {
        auto* implementation = static_cast<GPU_OLD::TextureImplOGL*>(texture->GetImplementation());
        // Two rows of 512 texels with one alpha byte each, so the second row starts at index 512.
        std::vector<uint8_t> bytes(512 * 2);
        glBindTexture(implementation->GetTarget(), implementation->GetName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(implementation->GetTarget(), 0, GL_ALPHA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(implementation->GetTarget(), 0);
        return bytes;
    }

    std::shared_ptr<ScriptedAnalyser> analyser_;
};

TEST_F(FXTextureGLTest, PrivateTargetsTakeTheirSizesAndDoubleBuffersSwap)
{
    const auto half = ParseTarget(R"(name="h" size="50%,25%")");
    // Half and a quarter of 16 x 16 give 8 x 4.
    ASSERT_EQ(half->Create(renderer_.get(), {16, 16}), 0);
    auto* read = dynamic_cast<GPU_OLD::Texture2D*>(half->GetTexture());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetWidth(), 8);
    EXPECT_EQ(read->GetHeight(), 4);
    EXPECT_EQ(half->GetWriteTexture(), half->GetTexture());
    // With a single buffer reading and writing use the same texture, and Swap changes nothing.
    half->Swap();
    EXPECT_EQ(half->GetWriteTexture(), read);

    const auto twice = ParseTarget(R"(name="d" size="6,3" double_buffered="true")");
    ASSERT_EQ(twice->Create(renderer_.get(), {16, 16}), 0);
    GPU_OLD::Texture* first = twice->GetTexture();
    GPU_OLD::Texture* second = twice->GetWriteTexture();
    ASSERT_NE(first, second);
    EXPECT_EQ(dynamic_cast<GPU_OLD::Texture2D*>(second)->GetWidth(), 6);
    twice->Swap();
    EXPECT_EQ(twice->GetTexture(), second);
    EXPECT_EQ(twice->GetWriteTexture(), first);
    // A private target keeps its own textures whatever the pool offers.
    twice->AcquireFrameTarget({16, 16}, nullptr);
    EXPECT_EQ(twice->GetTexture(), second);
    twice->ReleaseFrameTarget();
    EXPECT_EQ(twice->GetTexture(), second);

    // These sizes pass the parser and fail in Create, which answers -1 and marks the texture
    // invalid. In "0,-1" the width would be the output's 16, so the height alone is at fault.
    for (const char* size : {"100000,100000", "-5,-5", "0,-1", "-50%,50%"}) {
        SCOPED_TRACE(size);
        const auto refused = ParseTarget(std::string(R"(name="x" size=")") + size + "\"");
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->Create(renderer_.get(), {16, 16}), -1);
        EXPECT_TRUE(refused->IsInvalid());
        EXPECT_EQ(refused->GetTexture(), nullptr);
    }
}

TEST_F(FXTextureGLTest, PooledTargetsBorrowOneTargetPerRun)
{
    RenderTargetPool pool(renderer_.get(), {64, 64});
    const auto pooled = ParseTarget(R"(name="p")");
    // For a pooled target Create succeeds without making anything: IsCreated stays false and there
    // is no texture until one is acquired.
    EXPECT_EQ(pooled->Create(renderer_.get(), {16, 16}), 0);
    EXPECT_FALSE(pooled->IsCreated());
    EXPECT_EQ(pooled->GetTexture(), nullptr);
    pooled->AcquireFrameTarget({12, 10}, &pool);
    auto* borrowed = dynamic_cast<GPU_OLD::Texture2D*>(pooled->GetTexture());
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(pooled->GetWriteTexture(), borrowed);
    // The size is the one asked for at the acquire, not the 16 x 16 given to Create or the pool's
    // 64 x 64.
    EXPECT_EQ(borrowed->GetWidth(), 12);
    EXPECT_EQ(borrowed->GetHeight(), 10);
    pooled->Swap();
    EXPECT_EQ(pooled->GetTexture(), borrowed);
    pooled->ReleaseFrameTarget();
    EXPECT_EQ(pooled->GetTexture(), nullptr);
    EXPECT_EQ(pooled->GetWriteTexture(), nullptr);
    // Given back: the next run gets the same target again.
    pooled->AcquireFrameTarget({12, 10}, &pool);
    EXPECT_EQ(pooled->GetTexture(), borrowed);
    // Two runs and still one target in the pool: the release made it free to be lent again.
    EXPECT_EQ(pool.GetCount(), 1U);
    pooled->ReleaseFrameTarget();
}

TEST_F(FXTextureGLTest, PicturesComeFromTheResourceService)
{
    // The pictures are fetched through this service, so it must exist before the first Create.
    GPUResourceServiceScope resources(renderer_.get());
    ZelTest::AddPngHandler();
    wxImage image(4, 8);
    image.SetRGB(wxRect(0, 0, 4, 8), 10, 200, 30);
    std::ofstream(dir_.path() / "pic.png", std::ios::binary) << ZelTest::PngBytes(image);
    SetCurrentFXFile((dir_.path() / "effect.xml").wstring());

    const auto flat = ParsePicture(R"(name="p" file="pic.png" size="4,8")");
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->Create(renderer_.get(), {16, 16}), 0);
    // The picture does not own a separate copy: asking the service for the same path gives the
    // same texture. That is why the second picture below, with another name, shares it.
    EXPECT_EQ(flat->GetTexture(), GPUResourceService::Get()->GetTexture(Path(flat->GetFullPath(), true)));
    EXPECT_EQ(flat->GetTexture()->GetDimension(), 2);
    const auto again = ParsePicture(R"(name="q" file="pic.png" size="4,8")");
    ASSERT_EQ(again->Create(renderer_.get(), {16, 16}), 0);
    EXPECT_EQ(again->GetTexture(), flat->GetTexture());

    // Four slices of 4 x 2; a depth of 0 becomes 1 at creation.
    const auto volume = ParsePicture(R"(name="v" file="pic.png" type="3D" size="4,2,4")");
    ASSERT_EQ(volume->Create(renderer_.get(), {16, 16}), 0);
    auto* texture3D = dynamic_cast<GPU_OLD::Texture3D*>(volume->GetTexture());
    ASSERT_NE(texture3D, nullptr);
    EXPECT_EQ(texture3D->GetDepth(), 4);
    const auto thin = ParsePicture(R"(name="t" file="pic.png" type="3D" size="4,8,0")");
    EXPECT_EQ(thin->Create(renderer_.get(), {16, 16}), 0);
    EXPECT_EQ(thin->GetDepth(), 1.0F);
    // Volumes are cached by path. Sizes that do not fit the picture make no
    // texture, and 1D none at all.
    std::filesystem::copy_file(dir_.path() / "pic.png", dir_.path() / "other.png");
    // The file is a fresh copy because pic.png already has a cached volume, which would be found
    // by its path and hide the wrong size.
    const auto wrong = ParsePicture(R"(name="w" file="other.png" type="3D" size="100000,100000,100000")");
    EXPECT_EQ(wrong->Create(renderer_.get(), {16, 16}), -1);
    EXPECT_TRUE(wrong->IsInvalid());
    const auto line = ParsePicture(R"(name="l" file="pic.png" type="1D" size="4")");
    EXPECT_EQ(line->Create(renderer_.get(), {16, 16}), -1);
}

TEST_F(FXTextureGLTest, TheWaveformTakesEveryFewBytesWithItsTopBitInverted)
{
    analyser_->waveform.resize(1024);
    for (size_t i = 0; i < analyser_->waveform.size(); ++i) {
        // The product wraps at 256, which gives neighbouring bytes different values, so reading
        // from a wrong place shows.
        analyser_->waveform[i] = static_cast<uint8_t>(i * 7);
    }
    // These two bytes check the inverted top bit at its ends: 0 becomes 128 and 128 becomes 0.
    analyser_->waveform[0] = 0;
    analyser_->waveform[1] = 128;
    FXTexture_WaveForm waveform;
    ASSERT_EQ(waveform.Create(renderer_.get(), {16, 16}), 0);
    ASSERT_EQ(UpdateWaveformTexture(1.0), 0);
    const std::vector<uint8_t> bytes = Bytes(waveform.GetTexture());
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 0);
    for (size_t i : {2U, 3U, 100U, 511U}) {
        // Texel i takes byte 1023 x i / 512, rounded down. For i = 100 that is byte 199, whose
        // value 199 x 7 wraps to 113, and with the top bit inverted the texel holds 241. Both rows
        // carry the same bytes.
        const uint8_t expected = static_cast<uint8_t>(analyser_->waveform[1023 * i / 512] ^ 0x80);
        EXPECT_EQ(bytes[i], expected) << i;
        EXPECT_EQ(bytes[512 + i], expected) << i;
    }
    EXPECT_EQ(bytes[511], static_cast<uint8_t>(analyser_->waveform[1021] ^ 0x80));
}

TEST_F(FXTextureGLTest, TheSpectrumKeepsItsBytesAndNoDataAnswersMinusOne)
{
    FXTexture_Spectrum spectrum;
    ASSERT_EQ(spectrum.Create(renderer_.get(), {16, 16}), 0);
    // There is a user but no data, which answers -1; having no user at all answers 0.
    EXPECT_EQ(UpdateSpectrumTexture(1.0), -1);
    analyser_->spectrum = {0, 50, 100, 255};
    ASSERT_EQ(UpdateSpectrumTexture(2.0), 0);
    const std::vector<uint8_t> bytes = Bytes(spectrum.GetTexture());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[171], 50);  // 3 * 171 / 512 = 1
    EXPECT_EQ(bytes[342], 100); // 3 * 342 / 512 = 2
    // The index 3 x 511 / 512 rounds down to 2, so the last byte, 255, does not reach the texture.
    EXPECT_EQ(bytes[511], 100);
    EXPECT_EQ(bytes[512 + 342], 100);
    // A single byte fills the whole texture.
    analyser_->spectrum = {77};
    ASSERT_EQ(UpdateSpectrumTexture(3.0), 0);
    EXPECT_EQ(Bytes(spectrum.GetTexture())[400], 77);
    // Without an installed analyser the update must answer -1 and not reach for the old one. The
    // time is a new one, so the call is not skipped as a repeat.
    AudioSpectrumSource::Release();
    EXPECT_EQ(UpdateSpectrumTexture(4.0), -1);
}

TEST_F(FXTextureGLTest, EightUsersShareOneTextureUploadedOncePerFrameTime)
{
    analyser_->waveform.assign(512, 0);
    std::vector<std::unique_ptr<FXTexture_WaveForm>> users;
    for (int i = 0; i < 8; ++i) {
        users.push_back(std::make_unique<FXTexture_WaveForm>());
        ASSERT_EQ(users.back()->Create(renderer_.get(), {16, 16}), 0);
        // The users do not get textures of their own; they all point to the first one's.
        EXPECT_EQ(users.back()->GetTexture(), users.front()->GetTexture());
    }
    // Without a created user there is nothing to update.
    EXPECT_EQ(UpdateSpectrumTexture(1.0), 0);
    EXPECT_EQ(analyser_->spectrumReads, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(UpdateWaveformTexture(1.0), 0);
        // The script changes after the first update, but the later calls carry the same time 1.0
        // and must not read it. The texel therefore stays at 0 with its top bit inverted, 128,
        // until time 1.5 brings 10 in as 138.
        analyser_->waveform.assign(512, 10);
    }
    EXPECT_EQ(analyser_->waveformReads, 1);
    EXPECT_EQ(Bytes(users.front()->GetTexture())[5], 128);
    ASSERT_EQ(UpdateWaveformTexture(1.5), 0);
    EXPECT_EQ(analyser_->waveformReads, 2);
    EXPECT_EQ(Bytes(users.front()->GetTexture())[5], 138);

    // A copy is no user; the texture goes with its last user.
    auto copy = users.front()->Clone();
    users.resize(1);
    GPU_OLD::Texture* shared = users.front()->GetTexture();
    EXPECT_EQ(UpdateWaveformTexture(2.0), 0);
    EXPECT_EQ(analyser_->waveformReads, 3);
    users.clear();
    // The time is new, yet the read count stays at 3, so the update stopped for want of a user and
    // not because of the time.
    EXPECT_EQ(UpdateWaveformTexture(3.0), 0);
    EXPECT_EQ(analyser_->waveformReads, 3);
    // After the last user has gone, a new one must be able to start the shared texture again.
    FXTexture_WaveForm fresh;
    ASSERT_EQ(fresh.Create(renderer_.get(), {16, 16}), 0);
    EXPECT_NE(fresh.GetTexture(), nullptr);
    (void)shared;
}

} // namespace
