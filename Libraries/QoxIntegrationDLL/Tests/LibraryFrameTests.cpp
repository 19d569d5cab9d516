// The integration library as the media server drives it: this test program is
// the host. It links the library at load time, has its own EGL context on an
// X server of its own, saves a mapping with the model and reads the library's
// full-screen window back from the X server after each frame.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <EGL/egl.h>
#include <GL/gl.h>
#include <tinyxml2.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Log/ZelLog.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "Pointers/ZelSingleton.h"
#include "QoxIntegrationDLL/QoxIntegrationAPI.h"
#include "StringService/ZelStringService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/TempDir.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr uint32_t kPictureWidth = 256;
constexpr uint32_t kPictureHeight = 64;

struct Rgb {
    int r;
    int g;
    int b;
};

// The top-level windows the library shows, as the X server knows them.
std::vector<Window> ShownWindows(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> shown;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                shown.push_back(children[i]);
            }
        }
        XFree(children);
    }
    return shown;
}

class LibraryFrameTest : public GPU2Test::MesaTest {
protected:
    void SetUp() override
    {
        MesaTest::SetUp();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        // The server's own cursor keeps the picture it covered: out of the way.
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, kWidth - 1, kHeight - 1);
        XSync(display_, False);
    }

    void TearDown() override
    {
        if (library_ != nullptr) {
            library_->DestroyQoxGraph();
            library_->StopEngine();
            library_->UninitEngine();
        }
        if (mapping_ != nullptr) {
            mapping_->Release();
        }
        if (library_ != nullptr) {
            EXPECT_EQ(library_->Release(), 0);
        }
        if (hostTexture_ != 0) {
            glDeleteTextures(1, &hostTexture_);
        }
        model_.reset();
        masks_.Destroy();
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        MesaTest::TearDown();
    }

    // Two surfaces that swap the halves of the host's picture; the right one
    // masked on its right half; the output's colour correction lifting black.
    void SaveMapping()
    {
        QoxOutputGroup* group = nullptr;
        ASSERT_NO_FATAL_FAILURE(group = &StartModel());
        left_ = Surface(*group, -0.5f, 0.5f);
        right_ = Surface(*group, 0.5f, -0.5f);
        ASSERT_NO_FATAL_FAILURE(Mask(*group, right_));
        ASSERT_NO_FATAL_FAILURE(SaveModel());
    }

    // The model with one group shown full screen, its output linear (gamma 1)
    // with black lifted by a quarter.
    QoxOutputGroup& StartModel()
    {
        model_ = std::make_unique<QoxOutputManager>();
        EXPECT_TRUE(model_->Init(&service_));
        model_->RegenerateGPULayout(false);
        EXPECT_EQ(std::distance(model_->GetOutputGroupIteratorBegin(), model_->GetOutputGroupIteratorEnd()), 1);
        QoxOutputGroup& group = *model_->GetOutputGroupIteratorBegin()->second;
        // As the editor's user does: the display shows the mapping full screen.
        group.SetEnable(true, false);
        QoxOutput& output = *group.GetOutputIteratorBegin()->second;
        EXPECT_FALSE(output.GetSpanElements().empty());
        QoxSpanElement& span = *output.GetSpanElements()[0];
        span.SetColorTransformEnabled(true);
        span.GetColorCorrection() = {};
        span.GetColorCorrection().gammaRed = 1.0;
        span.GetColorCorrection().gammaGreen = 1.0;
        span.GetColorCorrection().gammaBlue = 1.0;
        span.GetColorCorrection().brightness = 0.75;
        return group;
    }

    // White (shown) on the left of the surface, black (hidden) on its right.
    void Mask(QoxOutputGroup& group, Qoxuid surface)
    {
        const std::filesystem::path mask = dir_.path() / "mask.png";
        if (!std::filesystem::exists(mask)) {
            FIBITMAP* picture = FreeImage_Allocate(64, 8, 24);
            RGBQUAD white{255, 255, 255, 0};
            for (unsigned y = 0; y < 8; ++y) {
                for (unsigned x = 0; x < 32; ++x) {
                    FreeImage_SetPixelColor(picture, x, y, &white);
                }
            }
            ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture, mask.c_str(), 0));
            FreeImage_Unload(picture);
        }
        QoxVirtualScreenOutput* masked = group.GetVirtualScreenOutput(surface);
        masked->SetMaskSource(masks_.LoadSourceImage(mask.wstring()));
        masked->SetMaskEnabled(true);
    }

    void SaveModel()
    {
        model_->GetCanvas()->RegenerateCanvasZones(nullptr, false);
        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
        document.InsertEndChild(root);
        model_->Save(root);
        ASSERT_EQ(document.SaveFile(path_.c_str()), tinyxml2::XML_SUCCESS);
        if (const char* copy = std::getenv("QOX_KEEP_MAPPING")) {
            document.SaveFile(copy);
        }
    }

    // A surface over half the group, sampling the other half of the canvas.
    // Given its centre and half width across the group, which spans -1 to 1.
    static Qoxuid Surface(QoxOutputGroup& group, float outputX, float samplingX, float halfWidth = 0.5f)
    {
        const Qoxuid id = group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
        QoxVirtualScreenOutput* output = group.GetVirtualScreenOutput(id);
        QoxVirtualScreenSampling* sampling = output->GetSampling();
        static_cast<QoxGeometryRectangle*>(sampling->GetGeometry())->SetRectangle({{samplingX, 0.0f}, {0.5f, 1.0f}});
        sampling->Reconstruct(false);
        static_cast<QoxGeometryRectangle*>(output->GetGeometry())->SetRectangle({{outputX, 0.0f}, {halfWidth, 1.0f}});
        output->Reconstruct(false);
        return id;
    }

    // The host's picture, a 2D texture of its own context: red left, blue right.
    void MakeHostTexture()
    {
        std::vector<uint8_t> pixels;
        for (uint32_t y = 0; y < kPictureHeight; ++y) {
            for (uint32_t x = 0; x < kPictureWidth; ++x) {
                const bool left = x < kPictureWidth / 2;
                pixels.insert(pixels.end(), {static_cast<uint8_t>(left ? 255 : 0), 0,
                                             static_cast<uint8_t>(left ? 0 : 255), 255});
            }
        }
        glGenTextures(1, &hostTexture_);
        glBindTexture(GL_TEXTURE_2D, hostTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureWidth, kPictureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glFinish();
    }

    void StartLibrary(bool debugTools = false, int zoneCount = 2)
    {
        HostServices();
        bool flags[3] = {};
        ASSERT_EQ(CreateQoxIntegrationService(&Zel::Singleton<Zel::Log>::instance_, &strings_, nullptr, nullptr,
                                              QOX_SHADER_ARCHIVE_DIR_W, &library_, &flags[0], &flags[1],
                                              &flags[2]),
                  0);
        QOXINTEGRATION_MAPPING_DESC desc{};
        std::strncpy(desc.mappingPath, path_.c_str(), sizeof(desc.mappingPath) - 1);
        ASSERT_EQ(library_->CreateQoxMapping(desc, &mapping_, -10000, -10000), 0);
        ASSERT_EQ(mapping_->GetRenderZoneCount(), zoneCount);
        zones_.resize(static_cast<size_t>(zoneCount));
        ASSERT_EQ(mapping_->GetRenderZones(zones_), 0);
        const QOXINTEGRATION_INTEGRATION_OPTIONS options{0, static_cast<uint8_t>(debugTools ? 1 : 0), {0, 0}, 1};
        ASSERT_EQ(library_->InitEngine(options, mapping_), 0);
        QOXINTEGRATION_RENDERER_INFO renderer{0, 0, reinterpret_cast<uint64_t>(eglGetCurrentContext())};
        ASSERT_EQ(library_->LaunchEngine(&renderer), 0);
        EXPECT_EQ(renderer.rendererKind, 3u);
        ASSERT_EQ(library_->InitQoxGraph(), 0);
    }

    void HostServices() { strings_ = std::make_shared<Zel::StringService>(); }

    // One frame as the host runs it; the zones given get the host's picture.
    void Frame(const std::vector<uint32_t>& zones)
    {
        ASSERT_EQ(library_->BeginFrame(), 0);
        library_->ResetRenderZoneTextures();
        QOXINTEGRATION_RENDERZONE_TEXTURE texture{hostTexture_, kPictureWidth, kPictureHeight};
        for (const uint32_t zone : zones) {
            library_->SetRenderZoneTexture(zone, &texture);
        }
        ASSERT_EQ(library_->EndFrameAndPresent(), 0);
    }

    std::vector<uint32_t> AllZones() const
    {
        std::vector<uint32_t> all;
        for (const QOX_IPC_DATA::RenderZoneInfo& zone : zones_) {
            all.push_back(zone.zoneId);
        }
        return all;
    }
    uint32_t ZoneOf(Qoxuid surface) const
    {
        const QoxOutputGroup& group = *model_->GetOutputGroupIteratorBegin()->second;
        return group.GetVirtualScreenOutput(surface)->GetSampling()->GetId().value;
    }

    // The screen's pixel as the X server holds it.
    Rgb At(int x, int y)
    {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return {-1, -1, -1};
        }
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF)};
    }

    // The library presents through its own connection to the X server: the
    // picture is waited for (generously) rather than read once.
    void ExpectShown(int x, int y, const Rgb& expected, const char* where)
    {
        auto near = [&expected](const Rgb& p) {
            return std::abs(p.r - expected.r) <= 12 && std::abs(p.g - expected.g) <= 12 &&
                   std::abs(p.b - expected.b) <= 12;
        };
        Rgb seen = At(x, y);
        for (int i = 0; i < 600 && !near(seen); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            seen = At(x, y);
        }
        EXPECT_TRUE(near(seen)) << where << ": " << seen.r << ", " << seen.g << ", " << seen.b << " instead of "
                                << expected.r << ", " << expected.g << ", " << expected.b;
    }

    ZelTest::TempDir dir_;
    std::filesystem::path path_ = dir_.path() / "Mapping.xml";
    std::unique_ptr<QoxOutputManager> model_;
    QoxMaskSourcePool masks_;
    Qoxuid left_;
    Qoxuid right_;
    Display* display_ = nullptr;
    GLuint hostTexture_ = 0;
    std::shared_ptr<Zel::StringService> strings_;
    IQoxIntegrationService* library_ = nullptr;
    IQoxMappingObject* mapping_ = nullptr;
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones_;
};

// A quarter of full brightness: what the colour correction makes of black.
constexpr Rgb kLifted{64, 64, 64};

TEST_F(LibraryFrameTest, EachFrameShowsWhatTheSavedMappingSays)
{
    ZelTest::CapturedLog log;
    ASSERT_NO_FATAL_FAILURE(SaveMapping());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary());
    ASSERT_EQ(ShownWindows(display_).size(), 1u);

    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    // The left surface shows the picture's right half, the right one its left
    // half; the mask hides the right surface's right half.
    ExpectShown(kWidth / 4, kHeight / 2, {64, 64, 255}, "left surface");
    ExpectShown(kWidth * 5 / 8, kHeight / 2, {255, 64, 64}, "right surface, unmasked half");
    ExpectShown(kWidth * 7 / 8, kHeight / 2, kLifted, "right surface, masked half");

    // A zone the host sent nothing for shows the transparent black picture.
    ASSERT_NO_FATAL_FAILURE(Frame({ZoneOf(left_)}));
    ExpectShown(kWidth / 4, kHeight / 2, {64, 64, 255}, "left surface");
    ExpectShown(kWidth * 5 / 8, kHeight / 2, kLifted, "right surface without a picture");

    library_->Blackout(true);
    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    ExpectShown(kWidth / 4, kHeight / 2, {0, 0, 0}, "blackout");
    ExpectShown(kWidth * 5 / 8, kHeight / 2, {0, 0, 0}, "blackout");
    library_->Blackout(false);
    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    ExpectShown(kWidth / 4, kHeight / 2, {64, 64, 255}, "after the blackout");
}

// Surfaces that draw alike one after another may go to the driver together;
// each still covers those below it, and one that looks otherwise (masked)
// between them keeps its place in the order. Bottom to top: A and B blue
// and red, alike; C masked, its hidden right half over B; D red, alike to A
// and B but above C.
TEST_F(LibraryFrameTest, OverlappingSurfacesCoverInTheirOrderWhateverTheyDrawWith)
{
    QoxOutputGroup* group = nullptr;
    ASSERT_NO_FATAL_FAILURE(group = &StartModel());
    const Qoxuid a = Surface(*group, -0.5f, 0.5f);
    Surface(*group, 0.0f, -0.5f);
    const Qoxuid c = Surface(*group, 0.0f, 0.5f);
    ASSERT_NO_FATAL_FAILURE(Mask(*group, c));
    const Qoxuid d = Surface(*group, 0.0f, -0.5f, 0.25f);
    ASSERT_NO_FATAL_FAILURE(SaveModel());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary(false, 4));
    constexpr Rgb kBlue{64, 64, 255};
    constexpr Rgb kRed{255, 64, 64};
    const auto column = [](float x) { return static_cast<int>((x + 1.0f) * 0.5f * kWidth); };
    // Twice: the second frame draws from what the first one kept.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
        ExpectShown(column(-0.75f), kHeight / 2, kBlue, "A alone");
        ExpectShown(column(-0.375f), kHeight / 2, kBlue, "C's shown half over B");
        ExpectShown(column(-0.125f), kHeight / 2, kRed, "D over C's shown half");
        ExpectShown(column(0.375f), kHeight / 2, kRed, "B through C's hidden half");
        ExpectShown(column(0.75f), kHeight / 2, kLifted, "nothing");
    }
    // B without a picture draws with the black one, unlike A and D: the order
    // holds all the same.
    ASSERT_NO_FATAL_FAILURE(Frame({ZoneOf(a), ZoneOf(c), ZoneOf(d)}));
    ExpectShown(column(-0.375f), kHeight / 2, kBlue, "C's shown half over B without a picture");
    ExpectShown(column(-0.125f), kHeight / 2, kRed, "D over C, B without a picture");
    ExpectShown(column(0.375f), kHeight / 2, kLifted, "B without a picture, through C's hidden half");
}

TEST_F(LibraryFrameTest, WithDebugToolsAZoneWithoutAPictureShowsTheTestImage)
{
    ASSERT_NO_FATAL_FAILURE(SaveMapping());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary(true));
    ASSERT_NO_FATAL_FAILURE(Frame({ZoneOf(left_)}));
    ExpectShown(kWidth / 4, kHeight / 2, {64, 64, 255}, "left surface");
    // The test image's checkerboard, not black: its light squares, lifted.
    const Rgb unset = At(kWidth * 5 / 8, kHeight / 2);
    EXPECT_GT(unset.r + unset.g + unset.b, 3 * 100) << unset.r << " " << unset.g << " " << unset.b;
}

TEST_F(LibraryFrameTest, TheTwentyFifthFramePutsAMovedWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(SaveMapping());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary());
    const std::vector<Window> windows = ShownWindows(display_);
    ASSERT_EQ(windows.size(), 1u);
    for (int frame = 1; frame <= 30; ++frame) {
        if (frame == 10) {
            XMoveWindow(display_, windows[0], 200, 100);
            XSync(display_, False);
        }
        ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(display_, windows[0], &attributes), 0);
        if (frame >= 10 && frame < 25) {
            EXPECT_EQ(attributes.x, 200) << frame;
        } else if (frame >= 25) {
            EXPECT_EQ(attributes.x, 0) << frame;
            EXPECT_EQ(attributes.y, 0) << frame;
        }
    }
}

// The frames are presented on the library's own thread, the host waiting
// for none: a present that fails there still reaches the host, on a later
// frame, and the engine stops with the thread in the middle of its frames.
TEST_F(LibraryFrameTest, AWindowDestroyedByAnotherClientFailsALaterFrame)
{
    ASSERT_NO_FATAL_FAILURE(SaveMapping());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary());
    const std::vector<Window> windows = ShownWindows(display_);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    ExpectShown(kWidth / 4, kHeight / 2, {64, 64, 255}, "before the loss");
    XDestroyWindow(display_, windows[0]);
    XSync(display_, False);
    int32_t result = 0;
    for (int frame = 0; frame < 600 && result == 0; ++frame) {
        ASSERT_EQ(library_->BeginFrame(), 0);
        result = library_->EndFrameAndPresent();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, -8);
}

// Building the graph again joins the presenting thread and gives the
// contexts back to the host's thread; the next frames start it anew, and the
// new graph has only the pictures handed to it since.
TEST_F(LibraryFrameTest, AGraphBuiltAgainBetweenFramesShowsWhatIsHandedAfter)
{
    ASSERT_NO_FATAL_FAILURE(SaveMapping());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary());
    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    ExpectShown(kWidth * 5 / 8, kHeight / 2, {255, 64, 64}, "right surface before");
    library_->Blackout(true);
    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    ExpectShown(kWidth / 4, kHeight / 2, {0, 0, 0}, "blackout before");
    ASSERT_EQ(library_->InitQoxGraph(), 0);
    // Neither the pictures nor the blackout stay with the old graph's frames.
    ASSERT_EQ(library_->BeginFrame(), 0);
    ASSERT_EQ(library_->EndFrameAndPresent(), 0);
    ExpectShown(kWidth * 5 / 8, kHeight / 2, kLifted, "right surface with nothing handed");
    ASSERT_NO_FATAL_FAILURE(Frame({ZoneOf(left_)}));
    ExpectShown(kWidth / 4, kHeight / 2, {64, 64, 255}, "left surface after");
    ExpectShown(kWidth * 5 / 8, kHeight / 2, kLifted, "right surface without a picture after");
}

TEST_F(LibraryFrameTest, EscapeInTheWindowAsksOnceToLeaveFullScreen)
{
    ASSERT_NO_FATAL_FAILURE(SaveMapping());
    ASSERT_NO_FATAL_FAILURE(MakeHostTexture());
    ASSERT_NO_FATAL_FAILURE(StartLibrary());
    const std::vector<Window> windows = ShownWindows(display_);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
    EXPECT_FALSE(library_->DoesUserWantsToExitFullscreen());
    XSetInputFocus(display_, windows[0], RevertToParent, CurrentTime);
    const KeyCode escape = XKeysymToKeycode(display_, XStringToKeysym("Escape"));
    ASSERT_TRUE(XTestFakeKeyEvent(display_, escape, True, CurrentTime));
    ASSERT_TRUE(XTestFakeKeyEvent(display_, escape, False, CurrentTime));
    XSync(display_, False);
    bool asked = false;
    for (int i = 0; i < 200 && !asked; ++i) {
        ASSERT_NO_FATAL_FAILURE(Frame(AllZones()));
        asked = library_->DoesUserWantsToExitFullscreen();
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(library_->DoesUserWantsToExitFullscreen());
}

} // namespace
