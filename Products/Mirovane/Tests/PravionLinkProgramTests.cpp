// The editor and the media server as a show technician runs them side by
// side: a mapping made in the editor plays on the media server's projector,
// and while both run the editor shows the media server's pictures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <tinyxml2.h>

#include "GPU/GPUService.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "GPU/Service/X11/XRandRDisplayProvider.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/ShippedFixtureLevels.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowPixel.h"
#include "ZelTest/XKeyboard.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The X screen, and the projector's display in its top-left corner.
constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1800;
constexpr int kProjectorWidth = 1280;
constexpr int kProjectorHeight = 720;
constexpr const char* kEditorTitle = "Zelkor Mirovane";
constexpr const char* kServerTitle = "Pravion Ultor";
constexpr const char* kSegment = "/dev/shm/Mirovane_SharedMemory";
constexpr int kTolerance = 16;

// The still's quadrants: top-left, top-right, bottom-left, bottom-right.
constexpr std::array<std::array<int, 3>, 4> kQuadrants = {{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}}};

// The media server's preferences: fixture mode, a console on Art-Net, the
// shipped layer and master fixtures, and the video-mapping output.
std::string ServerPreferences(bool autoFullscreen = true)
{
    return std::string("APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
                       "EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"") +
           (autoFullscreen ? "1" : "0") +
           "\" WIDTH=\"1920\" HEIGHT=\"1080\" DISPLAYOUTPUTMODE=\"1\" "
           "LAYERSFIXTURE=\"Layer Full 1.1\" MASTERFIXTURE=\"Master Full 1.0\" MASTERACTIVE=\"1\" "
           "MASTERUNIVERSE=\"0\" MASTERSTARTCHANNEL=\"498\" LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"1\" "
           "LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\"";
}

bool Near(const std::array<int, 3>& seen, const std::array<int, 3>& wanted)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(seen[c] - wanted[c]) > kTolerance) {
            return false;
        }
    }
    return true;
}

std::string Text(const std::array<int, 3>& colour)
{
    return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," + std::to_string(colour[2]);
}

// A surface over one half of the group, sampling the other half of the canvas.
void AddSurface(QoxOutputGroup& group, float outputX, float samplingX)
{
    const Qoxuid id = group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    QoxVirtualScreenOutput* output = group.GetVirtualScreenOutput(id);
    QoxVirtualScreenSampling* sampling = output->GetSampling();
    static_cast<QoxGeometryRectangle*>(sampling->GetGeometry())->SetRectangle({{samplingX, 0.0f}, {0.5f, 1.0f}});
    sampling->Reconstruct(false);
    static_cast<QoxGeometryRectangle*>(output->GetGeometry())->SetRectangle({{outputX, 0.0f}, {0.5f, 1.0f}});
    output->Reconstruct(false);
}

class MirovanePravionProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        display_ = std::make_unique<ZelTest::PrivateDisplay>(std::to_string(kScreenWidth) + "x" +
                                                            std::to_string(kScreenHeight) + "x24");
        ASSERT_TRUE(display_->IsRunning()) << "Xvfb did not start";
        ASSERT_NO_FATAL_FAILURE(NarrowTheProjector());
        fs::create_directories(Root() / "001_Clips");
        ASSERT_NO_FATAL_FAILURE(WriteStill(Root() / "001_Clips" / "002_still.png"));
        PravionProgram::WritePravionPreferences(home_, Root(), ServerPreferences());
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ZelTest::HomeShippedMaster(levels_);
        ZelTest::HomeShippedLayer(levels_, 0);
        ZelTest::HomeShippedLayer(levels_, 1);
    }

    void TearDown() override
    {
        for (std::optional<ZelTest::ChildProcess>* program : {&editor_, &server_}) {
            if (*program && (*program)->IsRunning()) {
                (*program)->Signal(SIGKILL);
                (*program)->Wait(60s);
            }
        }
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }

    // The one display of the X server set to a mode smaller than the
    // screen: the projector's output then leaves room beside it for the
    // programs' windows.
    void NarrowTheProjector()
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // Xvfb offers its screen's size only: the smaller mode is made and
        // given to its one output first.
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
        ASSERT_NE(resources, nullptr);
        ASSERT_EQ(resources->noutput, 1);
        std::string name = std::to_string(kProjectorWidth) + "x" + std::to_string(kProjectorHeight);
        XRRModeInfo info{};
        info.width = kProjectorWidth;
        info.height = kProjectorHeight;
        info.hTotal = kProjectorWidth + 160;
        info.vTotal = kProjectorHeight + 30;
        info.dotClock = static_cast<unsigned long>(info.hTotal) * info.vTotal * 60;
        info.name = name.data();
        info.nameLength = static_cast<unsigned>(name.size());
        const RRMode mode = XRRCreateMode(display, DefaultRootWindow(display), &info);
        XRRAddOutputMode(display, resources->outputs[0], mode);
        XRRFreeScreenResources(resources);
        XSync(display, 0);
        XCloseDisplay(display);

        const std::shared_ptr<GPU::X11Connection> connection = GPU::X11Connection::Open();
        ASSERT_TRUE(connection);
        GPU::XRandRDisplayProvider provider(connection);
        const auto displays = provider.ListDisplays();
        ASSERT_TRUE(displays.has_value() && displays->size() == 1u);
        ASSERT_TRUE(provider.SwitchMode(displays->front().identifier, {kProjectorWidth, kProjectorHeight, 0, 32}));
    }

    static void WriteStill(const fs::path& file)
    {
        QImage image(64, 36, QImage::Format_RGB32);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 64; ++x) {
                const auto& colour = kQuadrants[(y < 18 ? 0 : 2) + (x < 32 ? 0 : 1)];
                image.setPixel(x, y, qRgb(colour[0], colour[1], colour[2]));
            }
        }
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    }

    // The mapping as the model writes it for this X server: one group on the
    // projector, two surfaces each showing the other half of the canvas,
    // shown full screen, without colour correction.
    void WriteMapping()
    {
        GPU::GPUService service;
        bool a = true;
        bool b = true;
        bool c = true;
        ASSERT_EQ(service.Init(a, b, c), 0);
        {
            QoxOutputManager manager;
            ASSERT_TRUE(manager.Init(&service));
            manager.RegenerateGPULayout(false);
            ASSERT_EQ(std::distance(manager.GetOutputGroupIteratorBegin(), manager.GetOutputGroupIteratorEnd()), 1);
            QoxOutputGroup& group = *manager.GetOutputGroupIteratorBegin()->second;
            group.SetEnable(true, false);
            AddSurface(group, -0.5f, 0.5f);
            AddSurface(group, 0.5f, -0.5f);
            QoxOutput& output = *group.GetOutputIteratorBegin()->second;
            ASSERT_FALSE(output.GetSpanElements().empty());
            output.GetSpanElements()[0]->SetColorTransformEnabled(false);
            manager.GetCanvas()->RegenerateCanvasZones(nullptr, false);
            tinyxml2::XMLDocument document;
            tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
            document.InsertEndChild(root);
            manager.Save(root);
            fs::create_directories(Mapping().parent_path());
            ASSERT_EQ(document.SaveFile(Mapping().c_str()), tinyxml2::XML_SUCCESS);
        }
        service.Destroy();
    }

    // Whether the model loads the file as a mapping of one group with two surfaces.
    static testing::AssertionResult LoadsAsTheMapping(const fs::path& file)
    {
        tinyxml2::XMLDocument document;
        if (document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr) {
            return testing::AssertionFailure() << file << " is no XML document";
        }
        GPU::GPUService service;
        bool a = true;
        bool b = true;
        bool c = true;
        if (service.Init(a, b, c) != 0) {
            return testing::AssertionFailure() << "no GPU service";
        }
        testing::AssertionResult result = testing::AssertionSuccess();
        {
            QoxOutputManager manager;
            // Bound to this X server's displays first, as a program binds it.
            const bool bound = manager.Init(&service);
            if (bound) {
                manager.RegenerateGPULayout(false);
            }
            if (!bound || !manager.Restore(document.RootElement()->FirstChildElement("OUTPUTMANAGER"))) {
                result = testing::AssertionFailure() << "the model does not load " << file;
            } else {
                const auto groups = std::distance(manager.GetOutputGroupIteratorBegin(), manager.GetOutputGroupIteratorEnd());
                const std::size_t surfaces =
                    groups > 0 ? manager.GetOutputGroupIteratorBegin()->second->GetVirtualScreenOutputs().size() : 0;
                if (groups != 1 || surfaces != 2) {
                    result = testing::AssertionFailure()
                             << groups << " groups, the first with " << surfaces << " surfaces, not one with two";
                }
            }
        }
        service.Destroy();
        return result;
    }

    fs::path Root() const { return home_.root / "library"; }
    fs::path Mapping() const { return Root() / "Mirovane" / "Mapping.xml"; }
    fs::path EditorLog() const { return home_.State() / "Zelkor" / "Mirovane" / "log.txt"; }
    fs::path ServerLog() const { return PravionProgram::PravionLogFile(home_); }
    std::string EditorTranscript() const { return ZelTest::ReadFileBytes(home_.root / "editor.txt"); }
    std::string ServerTranscript() const { return ZelTest::ReadFileBytes(home_.root / "server.txt"); }

    void StartEditor()
    {
        editor_.emplace(std::vector<std::string>{ZEL_MIROVANE_PATH}, home_.Environment({{"QT_QPA_PLATFORM", "xcb"}}),
                        (home_.root / "editor.txt").string());
        ASSERT_TRUE(editor_->Started());
        ASSERT_TRUE(ZelTest::WaitUntil([] { return ZelTest::IsWindowShown(kEditorTitle); }, 60s, 50ms))
            << EditorTranscript();
        MoveBesideTheProjector(kEditorTitle, 0);
    }

    // The media server quits and starts again, with a fresh log.
    void RestartServer()
    {
        ASSERT_EQ(QuitServer(), 0) << ServerTranscript();
        fs::rename(ServerLog(), ServerLog().string() + ".before");
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }

    void StartServer()
    {
        server_.emplace(std::vector<std::string>{ZEL_PRAVION_PATH}, home_.Environment(),
                        (home_.root / "server.txt").string());
        ASSERT_TRUE(server_->Started());
        ASSERT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "] Application initialized\n", 60s, *server_))
            << ServerTranscript();
        ASSERT_TRUE(ZelTest::WaitUntil([] { return ZelTest::IsWindowShown(kServerTitle); }, 60s, 50ms));
        MoveBesideTheProjector(kServerTitle, 900);
        // Layer 1 takes the still of library 1 at full intensity.
        SetLayer(0, ZelTest::kShippedLayerVisualLibrary, 1);
        SetLayer(0, ZelTest::kShippedLayerVisualFile, 2);
        SetLayer(0, ZelTest::kShippedLayerTransparency, 255);
    }

    // The window to the right of the projector's display, the editor's above
    // the media server's, so that none covers another.
    static void MoveBesideTheProjector(const std::string& title, int top)
    {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
        if (window != 0) {
            XMoveWindow(display, window, kProjectorWidth + 20, top);
            XSync(display, 0);
        }
        XCloseDisplay(display);
        ASSERT_NE(window, 0u) << title;
    }

    void SetLayer(int layer, int channel, uint8_t level) { ZelTest::SetShippedLayer(levels_, layer, channel, level); }

    // Display > Toggle Fullscreen by its key in the media server's window.
    // The command is refused, with a line in the log, while the engine
    // starts: the key is pressed again once the engine has started. Whether
    // the engine was restarted for it.
    testing::AssertionResult ToggleServerFullscreen()
    {
        const auto count = [&](const char* line) {
            return ZelTest::CountOccurrences(ZelTest::ReadFileBytes(ServerLog()), line);
        };
        constexpr const char* kStarted = "] OnEngineStart called\n";
        constexpr const char* kRefused = "] FullScreen failed, Engine Adapter is not running\n";
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!ZelTest::WaitUntil([&] { return count(kStarted) > 0; }, 60s, 50ms)) {
                break;
            }
            const int started = count(kStarted);
            const int refused = count(kRefused);
            if (!ZelTest::PressKeyIn(kServerTitle, "f", "Control_L")) {
                return testing::AssertionFailure() << "no key pressed in the media server's window";
            }
            if (!ZelTest::WaitUntil([&] { return count(kStarted) > started || count(kRefused) > refused; }, 60s,
                                    50ms)) {
                break;
            }
            if (count(kRefused) == refused) {
                return testing::AssertionSuccess();
            }
        }
        return testing::AssertionFailure() << "the engine never restarted for Toggle Fullscreen\n"
                                           << ZelTest::ReadFileBytes(ServerLog());
    }

    void SendUniverse()
    {
        const std::vector<uint8_t> packet = ArtNetTest::ArtDmx(0, 0, std::vector<uint8_t>(levels_.begin(), levels_.end()));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(6454);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    // The projector's display at a point, as the X server shows it.
    static std::array<int, 3> ProjectorPixel(int x, int y)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return {-1, -1, -1};
        }
        const Window root = DefaultRootWindow(display);
        XCloseDisplay(display);
        return ZelTest::WindowPixel(root, x, y);
    }

    // Whether the projector shows the still with its halves swapped: at each
    // quadrant's centre and close to both sides of the seam.
    testing::AssertionResult ShowsTheSwappedStill(std::chrono::milliseconds timeout = 60s)
    {
        std::string seen;
        const bool shown = ZelTest::WaitUntil([&] {
            SendUniverse();
            seen.clear();
            bool all = true;
            for (int q = 0; q < 4; ++q) {
                const int row = q / 2;
                const int column = q % 2;
                // The output's left half shows the still's right half and the other way round.
                const auto& wanted = kQuadrants[row * 2 + (1 - column)];
                const int y = kProjectorHeight / 4 + row * kProjectorHeight / 2;
                for (int x : {kProjectorWidth / 4 + column * kProjectorWidth / 2,
                              kProjectorWidth / 2 + (column == 0 ? -12 : 12)}) {
                    const std::array<int, 3> pixel = ProjectorPixel(x, y);
                    seen += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + Text(pixel) + " for " +
                            Text(wanted) + "\n";
                    all = all && Near(pixel, wanted);
                }
            }
            return all;
        }, timeout, 200ms);
        if (shown) {
            return testing::AssertionSuccess();
        }
        const ZelTest::CapturedWindow main = ZelTest::CaptureWindowTitled(kServerTitle);
        int red = 0;
        for (const ZelTest::Bgra& pixel : main.pixels) {
            red += Near({pixel.r, pixel.g, pixel.b}, kQuadrants[0]) ? 1 : 0;
        }
        return testing::AssertionFailure() << "the projector does not show the swapped still:\n" << seen << TopWindows()
                                           << "red pixels in the media server's window: " << red << "\n";
    }

    // The still on the projector once the programs have settled after a
    // change of link, and still there a moment later: not a full-screen
    // window on its way out.
    testing::AssertionResult HoldsTheSwappedStill()
    {
        std::this_thread::sleep_for(3s);
        testing::AssertionResult first = ShowsTheSwappedStill();
        if (!first) {
            return first;
        }
        std::this_thread::sleep_for(1500ms);
        return ShowsTheSwappedStill(2s);
    }

    // Whether the projector shows no part of the still: nothing is on it.
    testing::AssertionResult LeftTheProjector()
    {
        const bool left = ZelTest::WaitUntil([&] {
            SendUniverse();
            for (int q = 0; q < 4; ++q) {
                const std::array<int, 3> pixel =
                    ProjectorPixel(kProjectorWidth / 4 + (q % 2) * kProjectorWidth / 2,
                                   kProjectorHeight / 4 + (q / 2) * kProjectorHeight / 2);
                for (const auto& colour : kQuadrants) {
                    if (Near(pixel, colour)) {
                        return false;
                    }
                }
            }
            return true;
        }, 60s, 200ms);
        return left ? testing::AssertionSuccess()
                    : testing::AssertionFailure() << "the still stays on the projector\n" << TopWindows();
    }

    // The viewable top-level windows with their places, for a failure's report.
    static std::string TopWindows()
    {
        std::string text;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return text;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
                    text += "window \"" + ZelTest::Detail::WindowTitle(display, children[i]) + "\" " +
                            std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + "+" +
                            std::to_string(attributes.x) + "+" + std::to_string(attributes.y) + "\n";
                }
            }
            XFree(children);
        }
        XCloseDisplay(display);
        return text;
    }

    // Pixels of the editor's window close to the still's colour.
    static int EditorPixelsNear(const std::array<int, 3>& colour)
    {
        const ZelTest::CapturedWindow shot = ZelTest::CaptureWindowTitled(kEditorTitle);
        int count = 0;
        for (const ZelTest::Bgra& pixel : shot.pixels) {
            count += Near({pixel.r, pixel.g, pixel.b}, colour) ? 1 : 0;
        }
        return count;
    }

    // With ZEL_MIROVANE_SCREENSHOTS naming a folder, the whole screen is
    // kept there at half size (the picture in docs/ is made so).
    static void KeepScreenshot(const char* name)
    {
        const char* folder = std::getenv("ZEL_MIROVANE_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') {
            return;
        }
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const std::vector<ZelTest::Bgra> pixels =
            ZelTest::Detail::ReadImage(display, DefaultRootWindow(display), kScreenWidth, kScreenHeight);
        XCloseDisplay(display);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
        QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const ZelTest::Bgra& pixel = pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
                image.setPixel(x, y, qRgb(pixel.r, pixel.g, pixel.b));
            }
        }
        EXPECT_TRUE(image.scaled(kScreenWidth / 2, kScreenHeight / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .save(QString::fromStdString((fs::path(folder) / name).string()), "PNG"));
    }

    int QuitEditor()
    {
        EXPECT_TRUE(ZelTest::PressKeyIn(kEditorTitle, "q", "Control_L"));
        return editor_->WaitForExitCode(60s);
    }

    int QuitServer()
    {
        EXPECT_TRUE(server_->Signal(SIGTERM));
        return server_->WaitForExitCode(60s);
    }

    std::unique_ptr<ZelTest::PrivateDisplay> display_;
    ZelTest::TempDir dir_;
    PravionProgram::FreshHome home_{dir_.path()};
    std::optional<ZelTest::ChildProcess> editor_;
    std::optional<ZelTest::ChildProcess> server_;
    int socket_ = -1;
    ZelTest::ShippedLevels levels_{};
};

TEST_F(MirovanePravionProgramTest, AMappingMadeInTheEditorPlaysOnTheMediaServerAndTheEditorShowsItsPictures)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(WriteMapping());

    // 1. The editor loads the mapping, saves it and quits.
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    const fs::file_time_type before = fs::last_write_time(Mapping());
    std::this_thread::sleep_for(1100ms);
    ASSERT_TRUE(ZelTest::PressKeyIn(kEditorTitle, "s", "Control_L"));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::last_write_time(Mapping()) != before; }, 60s, 50ms))
        << EditorTranscript();
    EXPECT_EQ(QuitEditor(), 0) << EditorTranscript();
    EXPECT_TRUE(LoadsAsTheMapping(Mapping()));
    // Saved whole and renamed into place: no temporary file is left beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(Mapping().parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".Mapping.xml."), std::string::npos) << entry.path();
    }

    // 2. The media server maps its output onto the projector through the saved mapping.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_TRUE(ShowsTheSwappedStill()) << ZelTest::ReadFileBytes(ServerLog());

    // 3. The editor again, while the media server runs: they link, and the
    // editor's surfaces show the media server's pictures.
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    EXPECT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "IPC: Connected to Mirovane!", 60s, *server_))
        << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        SendUniverse();
        return EditorPixelsNear(kQuadrants[0]) > 100 && EditorPixelsNear(kQuadrants[1]) > 100;
    }, 60s, 200ms)) << "the editor's surfaces never show the media server's pictures";
    // Linked, the editor's full-screen output puts the same picture on the projector.
    EXPECT_TRUE(ShowsTheSwappedStill()) << ZelTest::ReadFileBytes(EditorLog());
    KeepScreenshot("mirovane-beside-pravion.png");
    EXPECT_EQ(QuitEditor(), 0) << EditorTranscript();
    // Back on the file's mapping.
    EXPECT_TRUE(ShowsTheSwappedStill()) << ZelTest::ReadFileBytes(ServerLog());

    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
    EXPECT_FALSE(fs::exists(kSegment));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return PravionProgram::ProcessesWithHome(home_.Home()).empty(); }, 10s, 50ms));
}

// The projector shows the media server's picture whichever program starts
// first: linked, the editor's full-screen output shows it; alone, the media
// server's own.
TEST_F(MirovanePravionProgramTest, TheProjectorShowsThePictureWhicheverProgramStartsFirstAndWhicheverLeaves)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(WriteMapping());

    // The editor first, the media server a while later.
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "IPC: Connected to Mirovane!", 60s, *server_))
        << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_TRUE(HoldsTheSwappedStill()) << "editor first\n" << ZelTest::ReadFileBytes(EditorLog());

    // The media server restarted while the editor runs.
    ASSERT_NO_FATAL_FAILURE(RestartServer());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "IPC: Connected to Mirovane!", 60s, *server_))
        << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_TRUE(HoldsTheSwappedStill()) << "media server restarted\n" << ZelTest::ReadFileBytes(EditorLog());

    // The editor quits: the media server shows the file's mapping itself.
    EXPECT_EQ(QuitEditor(), 0) << EditorTranscript();
    EXPECT_TRUE(HoldsTheSwappedStill()) << "editor quit\n" << ZelTest::ReadFileBytes(ServerLog());

    // The media server first, then the editor; the editor killed.
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "IPC: Connected to Mirovane!", 60s, *server_));
    EXPECT_TRUE(HoldsTheSwappedStill()) << "media server first\n" << ZelTest::ReadFileBytes(EditorLog());
    ASSERT_TRUE(editor_->Signal(SIGKILL));
    editor_->Wait(60s);
    EXPECT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "Server was not closed properly -> disconnect from memory",
                                              60s, *server_));
    EXPECT_TRUE(HoldsTheSwappedStill()) << "editor killed\n" << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
}

// The media server alone in video-mapping output: Toggle Fullscreen puts the
// saved mapping on the projector, takes it off and puts it on again.
TEST_F(MirovanePravionProgramTest, ToggleFullscreenPutsTheSavedMappingOnTheProjectorTakesItOffAndPutsItBack)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(WriteMapping());
    PravionProgram::WritePravionPreferences(home_, Root(), ServerPreferences(false));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_TRUE(LeftTheProjector());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ToggleServerFullscreen());
        EXPECT_TRUE(ShowsTheSwappedStill()) << "round " << round << "\n" << ZelTest::ReadFileBytes(ServerLog());
        if (round == 0) {
            ASSERT_TRUE(ToggleServerFullscreen());
            EXPECT_TRUE(LeftTheProjector());
        }
    }
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
}

// A mapping file that is no XML: the library works on a temporary mapping
// of its own, says why once, and the media server plays on.
TEST_F(MirovanePravionProgramTest, AMappingFileThatIsNoXmlGivesATemporaryMappingAndOneClearLine)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(Mapping().parent_path());
    ASSERT_TRUE(ZelTest::WriteFileBytes(Mapping(), "this is no mapping <"));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(server_->IsRunning());
    const std::string log = ZelTest::ReadFileBytes(ServerLog());
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Could not load mapping file (" + Mapping().string() + ")"), 1) << log;
    EXPECT_TRUE(PravionProgram::InOrder(log, {"] Could not load mapping file (" + Mapping().string() + ")",
                                              "] Creating a temporary mapping in the memory of the application\n"}));
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
}

// An editor killed while linked: the media server notices it and goes back
// to the file's mapping.
TEST_F(MirovanePravionProgramTest, AnEditorKilledWhileLinkedLeavesTheMediaServerOnTheFilesMapping)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(WriteMapping());
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_TRUE(ShowsTheSwappedStill()) << ZelTest::ReadFileBytes(ServerLog());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "IPC: Connected to Mirovane!", 60s, *server_))
        << ZelTest::ReadFileBytes(ServerLog());
    ASSERT_TRUE(editor_->Signal(SIGKILL));
    editor_->Wait(60s);
    EXPECT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "Server was not closed properly -> disconnect from memory",
                                              60s, *server_))
        << ZelTest::ReadFileBytes(ServerLog());
    // The editor's full-screen window went with it: the projector shows the media server's again.
    EXPECT_TRUE(ShowsTheSwappedStill()) << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
    // The dead editor's segment name was removed by the media server.
    EXPECT_FALSE(fs::exists(kSegment));
}

// An editor killed while no media server ran leaves its shared memory
// behind: a media server started afterwards never takes the dead editor's
// zones, removes the segment and plays the mapping file.
TEST_F(MirovanePravionProgramTest, AMediaServerStartedAfterAKilledEditorPlaysTheMappingFile)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(WriteMapping());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(EditorLog(), "Launched engine", 60s, *editor_)) << EditorTranscript();
    ASSERT_TRUE(editor_->Signal(SIGKILL));
    editor_->Wait(60s);
    ASSERT_TRUE(fs::exists(kSegment));
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_TRUE(ShowsTheSwappedStill()) << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_TRUE(ZelTest::WaitUntil([] { return !fs::exists(kSegment); }, 60s, 50ms));
    EXPECT_EQ(ZelTest::ReadFileBytes(ServerLog()).find("IPC: Connected to Mirovane!"), std::string::npos);
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
}

} // namespace
