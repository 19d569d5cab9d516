// Two displays side by side in one output group with a soft edge on each
// side of their seam, drawn by the library's engine on its two full-screen
// windows on an X server of the test's own.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <tinyxml2.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/EngineAdapter.h"
#include "GPU/GPUService.h"
#include "GPU/Service/DisplayProvider.h"
#include "GPU/Service/OGL/OGLAPIManager.h"
#include "Implementation/QoxIntegrationServiceImpl.h"
#include "Implementation/QoxMappingObject.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/PanelDisplays.h"
#include "ZelTest/PrivateDisplay.h"
#include "WallMappingSupport.h"
#include "ZelTest/TempDir.h"

namespace {

// Width of the soft edge in pixels on each side of the seam at x = 1920: the left display blends
// from 1680 up to the seam, the right one from there to 2160.
constexpr int kEdge = 240;

// The blue channel of a screen pixel, once the picture has settled.
int BlueAt(Display* display, int x, int y)
{
    // Reading the root window takes in the visible contents of the windows above it, so one set of
    // coordinates serves both displays.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        // No channel value is negative, so a failed read cannot be mistaken for black.
        return -1;
    }
    const auto blue = static_cast<int>(XGetPixel(image, 0, 0) & 0xFF);
    XDestroyImage(image);
    return blue;
}

TEST(SoftEdgeFrame, TheOverlapDimsTowardsTheSeamOnBothDisplays)
{
    ZelTest::KeepGLDriverLoaded();
    // Room for two panels of 1920 x 1080 side by side.
    const ZelTest::PrivateDisplay server("3840x1080x24");
    ASSERT_TRUE(server.IsRunning());
    auto provider = std::make_unique<GPU::ScriptedDisplayProvider>();
    ZelTest::ShowPanels(*provider, {1, 2});
    GPU::GPUService gpu(std::move(provider));
    bool flags[3] = {};
    ASSERT_EQ(gpu.Init(flags[0], flags[1], flags[2]), 0);
    ZelTest::TempDir dir;
    const std::filesystem::path path = dir.path() / "Mapping.xml";
    {
        // The editor's model: both displays in one group, blended over the seam,
        // one surface over the whole group.
        QoxOutputManager model;
        // The model lives in this block only, so the library learns of the wall through the saved
        // document alone.
        ASSERT_TRUE(model.Init(&gpu));
        QoxOutputGroup* wall = QoxIntegrationTest::MakeBlendedWall(model, kEdge);
        ASSERT_NE(wall, nullptr);
        QoxOutputGroup& group = *wall;
        const Qoxuid id = group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
        QoxVirtualScreenOutput* surface = group.GetVirtualScreenOutput(id);
        ASSERT_NE(surface, nullptr);
        // Centre 0 and half size 1 span -1 to 1 on both axes, the whole group across both
        // displays.
        static_cast<QoxGeometryRectangle*>(surface->GetGeometry())->SetRectangle({{0.0f, 0.0f}, {1.0f, 1.0f}});
        surface->Reconstruct(false);
        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
        document.InsertEndChild(root);
        model.Save(root);
        ASSERT_EQ(document.SaveFile(path.c_str()), tinyxml2::XML_SUCCESS);
    }

    // The GL calls below need a current context, and the same context is handed to the engine as
    // the host's when it is launched.
    GPU::EGLProbeContext host(gpu.GetEGLDisplay());
    GLuint picture = 0;
    glGenTextures(1, &picture);
    glBindTexture(GL_TEXTURE_2D, picture);
    // All channels are at 255, so the picture is white and a lower blue value on screen comes from
    // the blend.
    const std::vector<uint8_t> blue(64 * 64 * 4, 255);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
    // The upload has to be complete before the engine uses the texture outside this sequence of
    // commands.
    glFinish();

    auto* service = new QoxIntegrationServiceImpl();
    auto* mapping = new QoxMappingObject(*service, gpu);
    QOXINTEGRATION_MAPPING_DESC desc{};
    // The copy adds no terminator; the zeroed struct supplies it, because the last byte is never
    // written.
    path.string().copy(desc.mappingPath, sizeof(desc.mappingPath) - 1);
    ASSERT_EQ(mapping->Create(desc, -100000, -100000), 0);
    // One surface over the merged group is one zone, although two displays show it.
    ASSERT_EQ(mapping->GetRenderZoneCount(), 1);
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones(1);
    ASSERT_EQ(mapping->GetRenderZones(zones), 0);
    {
        // The adapter works on the mapping, so this block ends, and the adapter with it, before
        // the mapping is released.
        EngineAdapter adapter(gpu);
        const QOXINTEGRATION_INTEGRATION_OPTIONS options{0, 0, {0, 0}, 1};
        QOXINTEGRATION_RENDERER_INFO renderer{0, 0, reinterpret_cast<uint64_t>(eglGetCurrentContext())};
        ASSERT_EQ(adapter.InitEngine(options, mapping), 0);
        ASSERT_EQ(adapter.LaunchEngine(renderer), 0);
        ASSERT_EQ(adapter.InitQoxGraph(std::filesystem::path(QOX_SHADER_ARCHIVE_DIR).wstring()), 0);
        QOXINTEGRATION_RENDERZONE_TEXTURE texture{picture, 64, 64};
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        std::array<int, 5> seen{};
        // Far from the seam, inside the blend on each side, at the seam on each side.
        const std::array<int, 5> columns{960, 1920 - kEdge / 2, 1918, 1921, 1920 + kEdge / 2};
        // The first frames may not be on screen yet, so drawing and reading repeat, at most 100
        // times with 50 ms between, about five seconds of waiting.
        for (int frame = 0; frame < 100; ++frame) {
            ASSERT_EQ(adapter.BeginFrame(), 0);
            adapter.ResetRenderZoneTextures();
            adapter.SetRenderZoneTexture(zones[0].zoneId, &texture);
            ASSERT_EQ(adapter.EndFrameAndPresent(), 0);
            for (size_t i = 0; i < columns.size(); ++i) {
                seen[i] = BlueAt(display, columns[i], 540);
            }
            // Columns 960, 1800, 1918, 1921 and 2040 are sampled; the loop stops once the far one
            // is bright and both sides darken towards the seam. If that never happens, the
            // expectations below judge the last values read.
            if (seen[0] > 240 && seen[2] < seen[1] && seen[3] < seen[4]) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(display);
        EXPECT_GT(seen[0], 240) << "outside the blend";
        EXPECT_LT(seen[1], seen[0]) << "inside the left display's blend";
        EXPECT_LT(seen[2], seen[1]) << "at the seam on the left display";
        EXPECT_LT(seen[3], seen[4]) << "at the seam on the right display";
        EXPECT_LT(seen[4], 250) << "inside the right display's blend";
        // The seam is dimmed but not black; this also rules out the -1 of a failed read.
        EXPECT_GT(seen[2], 0);
        // Taken down in the reverse order of the set-up: graph, engine, adapter.
        adapter.DestroyQoxGraph();
        adapter.StopEngine();
        adapter.UninitEngine();
    }
    mapping->Release();
    // The mapping has given up its reference by now, so the test's own must be the last.
    EXPECT_EQ(service->Release(), 0);
    glDeleteTextures(1, &picture);
    gpu.Destroy();
}

} // namespace
