// The editor and the media server as a show technician runs them side by
// side: a mapping made in the editor plays on the media server's projector,
// and while both run the editor shows the media server's pictures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetrics>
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
#include "ZelTest/XPointer.h"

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

// What the projector shows in each quarter of the output (top-left,
// top-right, bottom-left, bottom-right): the still's quadrant, or -1 for
// none of them.
using Picture = std::array<int, 4>;
// The mapping file: the output's left half shows the still's right half
// and the other way round.
constexpr Picture kSwapped = {1, 0, 3, 2};
// The left surface dragged down by half the output in the editor: its upper
// half, the still's top-right quadrant, fills the bottom-left quarter, and
// the top-left quarter is bare.
constexpr Picture kLeftSurfaceMovedDown = {-1, 0, 1, 2};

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

// Which program starts first in a link test.
enum class FirstStarted { Editor, MediaServer };

class MirovanePravionProgramTest : public testing::Test {
protected:
    void LinkMoveRestartAndLeave(FirstStarted first);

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
    fs::path ServerLog() const { return PravionProgram::PravionLogFile(ServerHome()); }
    const PravionProgram::FreshHome& ServerHome() const { return serverHome_ ? *serverHome_ : home_; }

    // The media server in a home of its own, whose library holds the still
    // and a copy of the mapping file: what the editor saves, now or by its
    // timer, never reaches the media server's own mapping, so that only the
    // editor draws what was changed in it.
    void GiveTheServerAHomeOfItsOwn()
    {
        serverHome_.emplace(dir_.path() / "server");
        const fs::path root = serverHome_->root / "library";
        fs::create_directories(root / "001_Clips");
        fs::create_directories(root / "Mirovane");
        ASSERT_NO_FATAL_FAILURE(WriteStill(root / "001_Clips" / "002_still.png"));
        fs::copy_file(Mapping(), root / "Mirovane" / "Mapping.xml");
        PravionProgram::WritePravionPreferences(*serverHome_, root, ServerPreferences());
    }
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
        std::this_thread::sleep_for(300ms);
        ASSERT_NO_FATAL_FAILURE(PickTheLeftSurfaceAndShowTheSources());
    }

    // The media server quits, with a fresh log for the next one.
    void QuitServerForARestart()
    {
        ASSERT_EQ(QuitServer(), 0) << ServerTranscript();
        fs::rename(ServerLog(), ServerLog().string() + ".before");
    }

    // The media server started, without waiting for it; layer 1 is to take
    // the still of library 1 at full intensity.
    void LaunchServer()
    {
        server_.emplace(std::vector<std::string>{ZEL_PRAVION_PATH}, ServerHome().Environment(),
                        (home_.root / "server.txt").string());
        ASSERT_TRUE(server_->Started());
        SetLayer(0, ZelTest::kShippedLayerVisualLibrary, 1);
        SetLayer(0, ZelTest::kShippedLayerVisualFile, 2);
        SetLayer(0, ZelTest::kShippedLayerTransparency, 255);
    }

    // The media server started and up, its window beside the projector.
    void StartServer()
    {
        ASSERT_NO_FATAL_FAILURE(LaunchServer());
        ASSERT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "] Application initialized\n", 60s, *server_))
            << ServerTranscript();
        ASSERT_TRUE(ZelTest::WaitUntil([] { return ZelTest::IsWindowShown(kServerTitle); }, 60s, 50ms));
        MoveBesideTheProjector(kServerTitle, 900);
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

    // Whether the projector shows the picture now: at each quarter's centre
    // and close to both sides of the vertical seam. What was seen is kept
    // for a failure's report.
    static bool ShowsNow(const Picture& picture, std::string& seen)
    {
        seen.clear();
        // One connection for all points: the time to the first right
        // picture is read from these looks.
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            seen = "no X connection\n";
            return false;
        }
        const auto at = [&](int x, int y) {
            std::array<int, 3> rgb{-1, -1, -1};
            if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long value = XGetPixel(image, 0, 0);
                rgb = {int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
                XDestroyImage(image);
            }
            return rgb;
        };
        bool all = true;
        for (int q = 0; q < 4; ++q) {
            const int row = q / 2;
            const int column = q % 2;
            const int y = kProjectorHeight / 4 + row * kProjectorHeight / 2;
            for (int x : {kProjectorWidth / 4 + column * kProjectorWidth / 2,
                          kProjectorWidth / 2 + (column == 0 ? -12 : 12)}) {
                const std::array<int, 3> pixel = at(x, y);
                bool right = true;
                if (picture[q] >= 0) {
                    right = Near(pixel, kQuadrants[picture[q]]);
                } else {
                    for (const auto& colour : kQuadrants) {
                        right = right && !Near(pixel, colour);
                    }
                }
                seen += '(';
                seen += std::to_string(x);
                seen += ',';
                seen += std::to_string(y);
                seen += ") ";
                seen += Text(pixel);
                seen += " for ";
                seen += (picture[q] >= 0 ? Text(kQuadrants[picture[q]]) : std::string("none of the still"));
                seen += '\n';
                all = all && right;
            }
        }
        XCloseDisplay(display);
        return all;
    }

    // Whether the projector shows the picture within the time.
    testing::AssertionResult Shows(const Picture& picture, std::chrono::milliseconds timeout = 60s)
    {
        std::string seen;
        const bool shown = ZelTest::WaitUntil([&] {
            SendUniverse();
            return ShowsNow(picture, seen);
        }, timeout, 200ms);
        if (shown) {
            return testing::AssertionSuccess();
        }
        const ZelTest::CapturedWindow main = ZelTest::CaptureWindowTitled(kServerTitle);
        int red = 0;
        for (const ZelTest::Bgra& pixel : main.pixels) {
            red += Near({pixel.r, pixel.g, pixel.b}, kQuadrants[0]) ? 1 : 0;
        }
        return testing::AssertionFailure() << "the projector does not show the picture:\n" << seen << TopWindows()
                                           << "red pixels in the media server's window: " << red << "\n";
    }

    // The picture on the projector once the programs have settled after a
    // change of link, and still there a moment later: not a full-screen
    // window on its way out.
    testing::AssertionResult Holds(const Picture& picture)
    {
        std::this_thread::sleep_for(3s);
        testing::AssertionResult first = Shows(picture);
        if (!first) {
            return first;
        }
        std::this_thread::sleep_for(1500ms);
        return Shows(picture, 2s);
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

    // The place of the editor's window's top left corner on the screen.
    static std::optional<std::pair<int, int>> EditorOrigin()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return std::nullopt;
        }
        std::optional<std::pair<int, int>> origin;
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle);
        int x = 0;
        int y = 0;
        Window child = 0;
        if (window != 0 && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
            origin.emplace(x, y);
        }
        XCloseDisplay(display);
        return origin;
    }

    // The editor's window above every other, the full-screen windows that
    // come and go with the link among them.
    static void RaiseTheEditor()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return;
        }
        if (const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle)) {
            XRaiseWindow(display, window);
            XSync(display, 0);
        }
        XCloseDisplay(display);
    }

    void Click(int x, int y)
    {
        RaiseTheEditor();
        ZelTest::XPointer pointer;
        ASSERT_TRUE(pointer.IsOpen());
        pointer.MoveTo(x, y);
        std::this_thread::sleep_for(200ms);
        pointer.Button(1, true);
        std::this_thread::sleep_for(100ms);
        pointer.Button(1, false);
        std::this_thread::sleep_for(500ms);
    }

    // The X server keeps the pointer on its displays, here the projector's
    // corner of the screen: for the pointer's work the editor's window is
    // put there, above the full-screen windows, and back beside the
    // projector afterwards.
    class EditorOnTheProjector {
    public:
        EditorOnTheProjector() { Place(0, 0, true); }
        ~EditorOnTheProjector() { Place(kProjectorWidth + 20, 0, false); }
        EditorOnTheProjector(const EditorOnTheProjector&) = delete;
        EditorOnTheProjector& operator=(const EditorOnTheProjector&) = delete;

    private:
        static void Place(int x, int y, bool raise)
        {
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr) {
                return;
            }
            const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle);
            if (window != 0) {
                XMoveWindow(display, window, x, y);
                if (raise) {
                    XRaiseWindow(display, window);
                }
                XSync(display, 0);
            }
            XCloseDisplay(display);
            std::this_thread::sleep_for(500ms);
        }
    };

    // The side panel's two tabs: Sources, then Mapping Setup, each 104
    // pixels wide from its left edge in the window.
    static constexpr int kSourcesTab = 6;
    static constexpr int kMappingTab = 110;

    // Whether the editor's side panel shows that tab: the other one is then
    // drawn in the window's own colour (the shown one is lighter, and
    // lighter still under the pointer).
    static bool TabShown(int left)
    {
        const int other = left == kSourcesTab ? kMappingTab : kSourcesTab;
        const ZelTest::CapturedWindow shot = ZelTest::CaptureWindowTitled(kEditorTitle);
        if (shot.width <= kMappingTab + 104 || shot.height <= 72) {
            return false;
        }
        const ZelTest::Bgra& tab = shot.At(other + 14, 72);
        return Near({tab.r, tab.g, tab.b}, {51, 58, 67});
    }

    // The side panel's tab clicked until it is shown: the first clicks may
    // come before the window takes input.
    void ShowTab(int left)
    {
        const std::optional<std::pair<int, int>> origin = EditorOrigin();
        ASSERT_TRUE(origin.has_value());
        for (int attempt = 0; attempt < 20 && !TabShown(left); ++attempt) {
            ASSERT_NO_FATAL_FAILURE(Click(origin->first + left + 52, origin->second + 81));
        }
        ASSERT_TRUE(TabShown(left)) << "the side panel's tab at " << left << " is not shown";
    }

    // In the Mapping Setup tab, "Surface 1", the left surface, is picked in
    // the tree: the output view then shows the surfaces for editing. Then
    // the Sources tab: its list names the sources the editor takes its
    // pictures from. The Sources tab first, so that the window is known to
    // take the clicks.
    void PickTheLeftSurfaceAndShowTheSources()
    {
        const EditorOnTheProjector placed;
        ASSERT_NO_FATAL_FAILURE(ShowTab(kSourcesTab));
        ASSERT_NO_FATAL_FAILURE(ShowTab(kMappingTab));
        const std::optional<std::pair<int, int>> origin = EditorOrigin();
        ASSERT_TRUE(origin.has_value());
        ASSERT_NO_FATAL_FAILURE(Click(origin->first + 200, origin->second + 315));
        ASSERT_NO_FATAL_FAILURE(ShowTab(kSourcesTab));
    }

    // The text the sources list shows in its row below the "Applications"
    // title, where the linked media server is listed: the number of its
    // text's pixels and their width, read from the editor's window.
    struct RowText {
        int pixels = 0;
        int width = 0;
    };
    static RowText ApplicationRow()
    {
        // Below the "Images" title and the five built-in pictures, 30
        // pixels a row, and the "Applications" title.
        constexpr int kLeft = 26;
        constexpr int kRight = 330;
        constexpr int kTop = 398;
        constexpr int kBottom = 424;
        RowText text;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return text;
        }
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle);
        XImage* image = window != 0 ? XGetImage(display, window, kLeft, kTop, kRight - kLeft, kBottom - kTop,
                                                AllPlanes, ZPixmap)
                                    : nullptr;
        if (image != nullptr) {
            // The row's own background is its commonest colour; text is
            // what stands out from it.
            std::map<unsigned long, int> counts;
            for (int y = 0; y < kBottom - kTop; ++y) {
                for (int x = 0; x < kRight - kLeft; ++x) {
                    ++counts[XGetPixel(image, x, y)];
                }
            }
            const unsigned long background =
                std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                })->first;
            const auto channel = [](unsigned long value, int shift) { return int((value >> shift) & 0xFF); };
            int left = kRight;
            int right = -1;
            for (int y = 0; y < kBottom - kTop; ++y) {
                for (int x = 0; x < kRight - kLeft; ++x) {
                    const unsigned long value = XGetPixel(image, x, y);
                    int difference = 0;
                    for (int shift : {0, 8, 16}) {
                        difference += std::abs(channel(value, shift) - channel(background, shift));
                    }
                    if (difference > 90) {
                        ++text.pixels;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            text.width = right >= left ? right - left + 1 : 0;
            XDestroyImage(image);
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return text;
    }

    // Whether the list's row shows the media server's name as the rows
    // write it, "Pravion" in Arial at 11 pixels: its width within a few
    // pixels of that text's.
    static bool ListsTheMediaServer(const RowText& text)
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        const int wanted = QFontMetrics(font).boundingRect(QStringLiteral("Pravion")).width();
        return text.pixels >= 20 && std::abs(text.width - wanted) <= 4;
    }

    // Whether the editor lists the media server within the time.
    testing::AssertionResult ListsTheMediaServerWithin(std::chrono::milliseconds timeout)
    {
        RowText text;
        if (ZelTest::WaitUntil([&] {
                SendUniverse();
                return ListsTheMediaServer(text = ApplicationRow());
            }, timeout, 100ms)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the editor never lists the media server below Applications: "
                                           << text.pixels << " text pixels " << text.width << " wide";
    }

    // Whether the editor's list shows no source below "Applications" within
    // a minute.
    static testing::AssertionResult ListsNoMediaServer()
    {
        RowText text;
        if (ZelTest::WaitUntil([&] { return (text = ApplicationRow()).pixels == 0; }, 60s, 100ms)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the editor still lists a source below Applications: " << text.pixels
                                           << " text pixels " << text.width << " wide";
    }

    // The editor's output view, as the engine draws it: its clear colour
    // around the shown group's canvas, below the input view drawn alike. Its picture, its place on the screen
    // and the canvas in it.
    struct OutputView {
        ZelTest::CapturedWindow shot;
        int x = 0;
        int y = 0;
        int left = 0;
        int top = 0;
        int right = -1;
        int bottom = -1;
        // The screen point of a point of the canvas in identity space.
        std::pair<int, int> Screen(double u, double v) const
        {
            return {x + left + int(std::lround((u + 1.0) * 0.5 * (right - left + 1))),
                    y + top + int(std::lround((1.0 - v) * 0.5 * (bottom - top + 1)))};
        }
        const ZelTest::Bgra& At(double u, double v) const
        {
            const auto [sx, sy] = Screen(u, v);
            return shot.At(sx - x, sy - y);
        }
    };
    static bool NearClear(const ZelTest::Bgra& pixel)
    {
        return Near({pixel.r, pixel.g, pixel.b}, {51, 58, 67});
    }
    static std::optional<OutputView> FindOutputView()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return std::nullopt;
        }
        std::optional<OutputView> found;
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        const Window top = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle);
        std::vector<Window> pending{top};
        while (top != 0 && !pending.empty()) {
            const Window window = pending.back();
            pending.pop_back();
            XWindowAttributes attributes{};
            if (window != top && XGetWindowAttributes(display, window, &attributes) != 0 &&
                attributes.map_state == IsViewable && attributes.width >= 50 && attributes.height >= 50) {
                OutputView view;
                view.shot.width = attributes.width;
                view.shot.height = attributes.height;
                view.shot.pixels = ZelTest::Detail::ReadImage(display, window, attributes.width, attributes.height);
                const ZelTest::CapturedWindow& shot = view.shot;
                // Read away from the picked left surface's handles, which
                // reach beyond the canvas.
                if (!shot.Empty() && NearClear(shot.At(shot.width - 3, 2)) &&
                    !NearClear(shot.At(shot.width / 4, shot.height / 2))) {
                    Window child = 0;
                    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &view.x, &view.y, &child);
                    const int middleY = shot.height * 3 / 4;
                    const int middleX = shot.width * 3 / 4;
                    for (view.left = 0; view.left < shot.width && NearClear(shot.At(view.left, middleY)); ++view.left) {
                    }
                    for (view.right = shot.width - 1; view.right > view.left && NearClear(shot.At(view.right, middleY));
                         --view.right) {
                    }
                    for (view.top = 0; view.top < shot.height && NearClear(shot.At(middleX, view.top)); ++view.top) {
                    }
                    for (view.bottom = shot.height - 1;
                         view.bottom > view.top && NearClear(shot.At(middleX, view.bottom)); --view.bottom) {
                    }
                    // The output view lies below the input view.
                    if (view.right - view.left > 40 && view.bottom - view.top > 20 && (!found || view.y > found->y)) {
                        found = std::move(view);
                    }
                }
            }
            Window root = 0;
            Window up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, window, &root, &up, &children, &count) != 0) {
                pending.insert(pending.end(), children, children + count);
                if (children != nullptr) {
                    XFree(children);
                }
            }
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return found;
    }

    // The left surface dragged down by half the output in the editor's
    // output view, with the X server's own pointer. Linked,
    // the view shows the left surface with the still's green top-right
    // quadrant in its upper half; once moved, the top of the left half is
    // bare. A drag whose start a busy machine let pass unseen is made again.
    void DragTheLeftSurfaceDown()
    {
        const EditorOnTheProjector placed;
        ZelTest::XPointer pointer;
        ASSERT_TRUE(pointer.IsOpen());
        const auto green = [](const OutputView& view) {
            const ZelTest::Bgra& pixel = view.At(-0.5, 0.6);
            return pixel.g > pixel.r + 80 && pixel.g > pixel.b + 80;
        };
        const auto bare = [&](const OutputView& view) { return !green(view); };
        std::optional<OutputView> view;
        const bool seen = ZelTest::WaitUntil([&] { return (view = FindOutputView()).has_value() && green(*view); }, 60s,
                                       200ms);
        ASSERT_TRUE(seen) << "the editor's output view never shows the left surface with the media server's picture";
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Within the top of the output view, which the pointer reaches:
            // below the top edge's handle, down by half the output.
            const std::pair<int, int> from = view->Screen(-0.5, 0.75);
            const std::pair<int, int> to = view->Screen(-0.5, -0.25);
            RaiseTheEditor();
            pointer.MoveTo(from.first, from.second);
            std::this_thread::sleep_for(200ms);
            pointer.Button(1, true);
            std::this_thread::sleep_for(200ms);
            for (int step = 1; step <= 10; ++step) {
                pointer.MoveTo(from.first, from.second + (to.second - from.second) * step / 10);
                std::this_thread::sleep_for(50ms);
            }
            std::this_thread::sleep_for(200ms);
            pointer.Button(1, false);
            std::this_thread::sleep_for(300ms);
            // The pointer off the view, so that no hover is drawn on it.
            pointer.MoveTo(view->x - 40, view->y - 40);
            if (ZelTest::WaitUntil([&] {
                    const std::optional<OutputView> now = FindOutputView();
                    return now && bare(*now);
                }, 10s, 200ms)) {
                return;
            }
        }
        FAIL() << "the drag never moved the left surface";
    }

    // How long after a start the editor listed the media server and the
    // projector first showed the picture.
    struct LinkTimes {
        std::optional<std::chrono::milliseconds> listed;
        std::optional<std::chrono::milliseconds> shown;
    };

    // Looks at the editor's list and the projector from the start on until
    // the editor lists the media server and the projector shows the
    // picture; the media server's window is put beside the projector once
    // it is up.
    testing::AssertionResult WaitForTheLink(const Picture& picture, std::chrono::steady_clock::time_point start,
                                            LinkTimes& times)
    {
        bool placed = false;
        std::string seen;
        RowText text;
        const auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        };
        const bool linked = ZelTest::WaitUntil([&] {
            if (!placed && ZelTest::IsWindowShown(kServerTitle)) {
                MoveBesideTheProjector(kServerTitle, 900);
                placed = true;
            }
            SendUniverse();
            if (!times.listed && ListsTheMediaServer(text = ApplicationRow())) {
                times.listed = since();
            }
            if (!times.shown && ShowsNow(picture, seen)) {
                times.shown = since();
            }
            return times.listed && times.shown;
        }, 120s, 20ms);
        if (linked) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << (times.listed ? "" : "the editor never lists the media server (its row: ")
                                           << (times.listed ? "" : std::to_string(text.pixels) + " text pixels " +
                                                                       std::to_string(text.width) + " wide)\n")
                                           << (times.shown ? "" : "the projector never shows the picture:\n" + seen)
                                           << TopWindows();
    }

    // The figures of a link, in the test's report and on its output.
    void Report(const std::string& what, const LinkTimes& times)
    {
        const auto ms = [](const std::optional<std::chrono::milliseconds>& time) {
            return time ? std::to_string(time->count()) : std::string("-");
        };
        RecordProperty(what + " listed ms", ms(times.listed));
        RecordProperty(what + " picture ms", ms(times.shown));
        std::cout << "[ figures  ] " << what << ": the editor lists the media server after " << ms(times.listed)
                  << " ms, the projector shows the picture after " << ms(times.shown) << " ms\n";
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
    std::optional<PravionProgram::FreshHome> serverHome_;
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
    EXPECT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(ServerLog());

    // 3. The editor again, while the media server runs: they link, and the
    // editor's surfaces show the media server's pictures.
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    EXPECT_TRUE(ListsTheMediaServerWithin(60s)) << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        SendUniverse();
        return EditorPixelsNear(kQuadrants[0]) > 100 && EditorPixelsNear(kQuadrants[1]) > 100;
    }, 60s, 200ms)) << "the editor's surfaces never show the media server's pictures";
    // Linked, the editor's full-screen output puts the same picture on the projector.
    EXPECT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(EditorLog());
    KeepScreenshot("mirovane-beside-pravion.png");
    EXPECT_EQ(QuitEditor(), 0) << EditorTranscript();
    // Back on the file's mapping.
    EXPECT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(ServerLog());

    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
    EXPECT_FALSE(fs::exists(kSegment));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return PravionProgram::ProcessesWithHome(home_.Home()).empty(); }, 10s, 50ms));
}

// Linked, the projector shows the editor's mapping, with a surface moved in
// the editor that the media server's own mapping does not hold; the media
// server restarted under the running editor links again and the moved
// surface comes back; once the editor is gone the projector shows the
// media server's own mapping. The times to each link are reported.
void MirovanePravionProgramTest::LinkMoveRestartAndLeave(FirstStarted first)
{
    ASSERT_NO_FATAL_FAILURE(WriteMapping());
    ASSERT_NO_FATAL_FAILURE(GiveTheServerAHomeOfItsOwn());
    const char* order = first == FirstStarted::Editor ? "editor first" : "media server first";
    LinkTimes times;
    if (first == FirstStarted::Editor) {
        ASSERT_NO_FATAL_FAILURE(StartEditor());
        // Alone, the editor lists no media server and leaves the projector alone.
        EXPECT_TRUE(ListsNoMediaServer());
        EXPECT_TRUE(LeftTheProjector()) << ZelTest::ReadFileBytes(EditorLog());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(LaunchServer());
        ASSERT_TRUE(WaitForTheLink(kSwapped, start, times)) << ZelTest::ReadFileBytes(ServerLog());
        Report(std::string(order) + ", the media server started", times);
    } else {
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(ServerLog());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(StartEditor());
        ASSERT_TRUE(WaitForTheLink(kSwapped, start, times)) << ZelTest::ReadFileBytes(EditorLog());
        Report(std::string(order) + ", the editor started", times);
    }
    EXPECT_TRUE(Holds(kSwapped)) << order << "\n" << ZelTest::ReadFileBytes(EditorLog());

    // The editor's surface moved: only the editor draws it.
    ASSERT_NO_FATAL_FAILURE(DragTheLeftSurfaceDown());
    EXPECT_TRUE(Holds(kLeftSurfaceMovedDown)) << order << ", surface moved\n" << ZelTest::ReadFileBytes(EditorLog());

    // The media server gone, the editor lists it no more and leaves the
    // projector; restarted, it links again and the moved surface is back.
    // The outputs file (UTF-16) holds the numbers of the editor's zones,
    // which the restart finds the same: the file stays as it is.
    const fs::path outputs = ServerHome().root / "library" / "Mirovane" / "Outputs.xml";
    const auto inode = [](const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    ASSERT_NO_FATAL_FAILURE(QuitServerForARestart());
    const std::string zones = ZelTest::ReadFileBytes(outputs);
    EXPECT_NE(zones.find(std::string("<\0S\0u\0r\0f\0a\0c\0e\0", 16)), std::string::npos)
        << order << ": no surface in " << outputs;
    const ino_t outputsInode = inode(outputs);
    EXPECT_TRUE(ListsNoMediaServer()) << order;
    EXPECT_TRUE(LeftTheProjector()) << order << ", media server gone\n" << ZelTest::ReadFileBytes(EditorLog());
    times = {};
    const auto restart = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(LaunchServer());
    ASSERT_TRUE(WaitForTheLink(kLeftSurfaceMovedDown, restart, times))
        << order << ", media server restarted\n" << ZelTest::ReadFileBytes(ServerLog());
    Report(std::string(order) + ", the media server restarted", times);
    EXPECT_TRUE(Holds(kLeftSurfaceMovedDown)) << order << ", media server restarted\n"
                                               << ZelTest::ReadFileBytes(EditorLog());
    EXPECT_EQ(ZelTest::ReadFileBytes(outputs), zones) << order;
    EXPECT_EQ(inode(outputs), outputsInode) << order << ": the restart replaced " << outputs;

    // The editor killed: the media server's own picture, without the move.
    ASSERT_TRUE(editor_->Signal(SIGKILL));
    editor_->Wait(60s);
    EXPECT_TRUE(Holds(kSwapped)) << order << ", editor killed\n" << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
}

TEST_F(MirovanePravionProgramTest, TheEditorStartedFirstShowsItsMovedSurfaceThroughEachMediaServerItLinksTo)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    LinkMoveRestartAndLeave(FirstStarted::Editor);
}

TEST_F(MirovanePravionProgramTest, TheEditorStartedSecondShowsItsMovedSurfaceThroughARestartedMediaServer)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    LinkMoveRestartAndLeave(FirstStarted::MediaServer);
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
        EXPECT_TRUE(Shows(kSwapped)) << "round " << round << "\n" << ZelTest::ReadFileBytes(ServerLog());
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
    ASSERT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(ServerLog());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_TRUE(ListsTheMediaServerWithin(60s)) << ZelTest::ReadFileBytes(ServerLog());
    ASSERT_TRUE(editor_->Signal(SIGKILL));
    editor_->Wait(60s);
    EXPECT_TRUE(PravionProgram::WaitForTextIn(ServerLog(), "Server was not closed properly -> disconnect from memory",
                                              60s, *server_))
        << ZelTest::ReadFileBytes(ServerLog());
    // The editor's full-screen window went with it: the projector shows the media server's again.
    EXPECT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(ServerLog());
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
    EXPECT_TRUE(Shows(kSwapped)) << ZelTest::ReadFileBytes(ServerLog());
    EXPECT_TRUE(ZelTest::WaitUntil([] { return !fs::exists(kSegment); }, 60s, 50ms));
    EXPECT_EQ(ZelTest::ReadFileBytes(ServerLog()).find("IPC: Connected to Mirovane!"), std::string::npos);
    EXPECT_EQ(QuitServer(), 0) << ServerTranscript();
}

} // namespace
