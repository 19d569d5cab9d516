// The editor and the media server as programs side by side on one X server:
// the media server restarted under the running editor, timed from its start
// to the first frame of the editor's own mapping on the projector, and from
// the moment the editor lists it again to that frame. The editor holds a
// mapping that differs from the one the media server reads from its own
// home, so only the editor's frame counts. Goal: the picture back within a second of the
// editor seeing the link. Run as root and alone (--benchmark_filter): the
// process moves into a network and a mount namespace of its own, which takes
// a process without threads yet. The programs are those of this build tree.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <tinyxml2.h>

#include "BenchmarkGoals.h"
#include "Percentile.h"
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
#include "ZelTest/ShippedFixtureLevels.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"
// After the toolkit: X11 defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/XKeyboard.h"
#include "ZelTest/XPointer.h"
// X.h names a stacking order Below, a goal of BenchmarkGoals.
#undef Below

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1800;
constexpr int kProjectorWidth = 1280;
constexpr int kProjectorHeight = 720;
constexpr const char* kEditorTitle = "Zelkor Mirovane";
constexpr const char* kServerTitle = "Pravion Ultor";
// The still's quadrants: top-left, top-right, bottom-left, bottom-right.
constexpr std::array<std::array<int, 3>, 4> kQuadrants = {{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}}};

bool Near(const std::array<int, 3>& seen, const std::array<int, 3>& wanted)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(seen[c] - wanted[c]) > 16)
            return false;
    }
    return true;
}

// The programs of the link on an X server of their own whose one display,
// the projector, is narrowed to the screen's top-left corner.
class LinkedPrograms {
public:
    // Empty when everything is in place, else why not.
    std::string Start()
    {
        if (::geteuid() != 0)
            return "needs root for a network and a mount namespace";
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
            return std::string("no network and mount namespace of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") != 0)
            return "no /dev/shm of its own";
        // Broadcast and multicast stay on loopback.
        if (std::system("ip link set lo up && ip route replace 224.0.0.0/4 dev lo src 127.0.0.1 && "
                        "ip route replace 255.255.255.255/32 dev lo src 127.0.0.1") != 0)
            return "the loopback interface does not come up (iproute2)";
        display_ = std::make_unique<ZelTest::PrivateDisplay>(std::to_string(kScreenWidth) + "x" +
                                                            std::to_string(kScreenHeight) + "x24");
        if (!display_->IsRunning())
            return "Xvfb did not start";
        if (!NarrowTheProjector())
            return "the projector's mode was not set";
        // Each program in a home of its own: what the editor saves, now or
        // by its timer, never reaches the media server's own mapping.
        for (const fs::path& root : {Root(home_), Root(serverHome_)}) {
            fs::create_directories(root / "001_Clips");
            if (!WriteStill(root / "001_Clips" / "002_still.png"))
                return "no still";
        }
        PravionProgram::WritePravionPreferences(home_, Root(home_));
        PravionProgram::WritePravionPreferences(
            serverHome_, Root(serverHome_),
            "APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
            "EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"1\" WIDTH=\"1920\" HEIGHT=\"1080\" DISPLAYOUTPUTMODE=\"1\" "
            "LAYERSFIXTURE=\"Layer Full 1.1\" MASTERFIXTURE=\"Master Full 1.0\" MASTERACTIVE=\"1\" "
            "MASTERUNIVERSE=\"0\" MASTERSTARTCHANNEL=\"498\" LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"1\" "
            "LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\"");
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ZelTest::HomeShippedMaster(levels_);
        ZelTest::HomeShippedLayer(levels_, 0);
        ZelTest::HomeShippedLayer(levels_, 1);
        ZelTest::SetShippedLayer(levels_, 0, ZelTest::kShippedLayerVisualLibrary, 1);
        ZelTest::SetShippedLayer(levels_, 0, ZelTest::kShippedLayerVisualFile, 2);
        ZelTest::SetShippedLayer(levels_, 0, ZelTest::kShippedLayerTransparency, 255);

        // The editor holds the swapped mapping; the media server plays the
        // straight one on its own.
        if (!WriteMapping(true, Mapping(home_)) || !WriteMapping(false, Mapping(serverHome_)))
            return "the mappings were not written";
        editor_.emplace(std::vector<std::string>{ZEL_MIROVANE_PATH}, home_.Environment({{"QT_QPA_PLATFORM", "xcb"}}),
                        (home_.root / "editor.txt").string());
        if (!editor_->Started() || !ZelTest::WaitUntil([] { return ZelTest::IsWindowShown(kEditorTitle); }, 60s, 50ms))
            return "the editor did not start";
        if (!PravionProgram::WaitForTextIn(home_.State() / "Zelkor" / "Mirovane" / "log.txt", "Launched engine", 60s,
                                           *editor_))
            return "the editor's engine did not start";
        if (!ShowTheSources())
            return "the editor's Sources tab does not show";
        MoveWindow(kEditorTitle, 0);
        std::optional<std::chrono::milliseconds> listed;
        std::optional<std::chrono::milliseconds> shown;
        if (!StartServerAndWait(listed, shown))
            return "the first link never showed the editor's mapping";
        return {};
    }

    ~LinkedPrograms()
    {
        for (std::optional<ZelTest::ChildProcess>* program : {&editor_, &server_}) {
            if (*program && (*program)->IsRunning()) {
                (*program)->Signal(SIGKILL);
                (*program)->Wait(60s);
            }
        }
        if (socket_ >= 0)
            ::close(socket_);
    }

    // The media server quits and starts again; how long from its start the
    // editor took to list it and the projector to show the editor's mapping.
    // Empty when it did, else what went wrong.
    std::string Restart(std::optional<std::chrono::milliseconds>& listed,
                        std::optional<std::chrono::milliseconds>& shown)
    {
        server_->Signal(SIGTERM);
        if (const int code = server_->WaitForExitCode(60s); code != 0)
            return "the media server quit with " + std::to_string(code);
        fs::remove(PravionProgram::PravionLogFile(serverHome_));
        // The editor sees it go before the next start.
        if (!ZelTest::WaitUntil([&] { return ApplicationRowPixels() == 0; }, 60s, 50ms))
            return "the editor still lists the media server that quit";
        if (!StartServerAndWait(listed, shown)) {
            return std::string("the restarted media server was ") + (listed ? "" : "never listed, ") +
                   (shown ? "" : "never shown, ") + "the end of its log:\n" + LogEnd();
        }
        return {};
    }

private:
    std::string LogEnd() const
    {
        const std::string log = ZelTest::ReadFileBytes(PravionProgram::PravionLogFile(serverHome_));
        return log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    }

    static fs::path Root(const PravionProgram::FreshHome& home) { return home.root / "library"; }
    static fs::path Mapping(const PravionProgram::FreshHome& home) { return Root(home) / "Mirovane" / "Mapping.xml"; }

    bool StartServerAndWait(std::optional<std::chrono::milliseconds>& listed,
                            std::optional<std::chrono::milliseconds>& shown)
    {
        const Clock::time_point start = Clock::now();
        server_.emplace(std::vector<std::string>{ZEL_PRAVION_PATH}, serverHome_.Environment(),
                        (serverHome_.root / "server.txt").string());
        if (!server_->Started())
            return false;
        const auto since = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start); };
        bool placed = false;
        listed.reset();
        shown.reset();
        return ZelTest::WaitUntil([&] {
            if (!placed && ZelTest::IsWindowShown(kServerTitle)) {
                MoveWindow(kServerTitle, 900);
                placed = true;
            }
            SendUniverse();
            if (!listed && ApplicationRowPixels() >= 20)
                listed = since();
            if (!shown && ShowsTheSwappedStill())
                shown = since();
            return listed && shown;
        }, 120s, 10ms);
    }

    bool NarrowTheProjector()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
        if (resources == nullptr || resources->noutput != 1) {
            XCloseDisplay(display);
            return false;
        }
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
        if (!connection)
            return false;
        GPU::XRandRDisplayProvider provider(connection);
        const auto displays = provider.ListDisplays();
        return displays.has_value() && displays->size() == 1u &&
               provider.SwitchMode(displays->front().identifier, {kProjectorWidth, kProjectorHeight, 0, 32});
    }

    static bool WriteStill(const fs::path& file)
    {
        QImage image(64, 36, QImage::Format_RGB32);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 64; ++x) {
                const auto& colour = kQuadrants[(y < 18 ? 0 : 2) + (x < 32 ? 0 : 1)];
                image.setPixel(x, y, qRgb(colour[0], colour[1], colour[2]));
            }
        }
        return image.save(QString::fromStdString(file.string()), "PNG");
    }

    static void AddSurface(QoxOutputGroup& group, float outputX, float samplingX)
    {
        const Qoxuid id = group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
        QoxVirtualScreenOutput* output = group.GetVirtualScreenOutput(id);
        QoxVirtualScreenSampling* sampling = output->GetSampling();
        static_cast<QoxGeometryRectangle*>(sampling->GetGeometry())->SetRectangle({{samplingX, 0.0f}, {0.5f, 1.0f}});
        sampling->Reconstruct(false);
        static_cast<QoxGeometryRectangle*>(output->GetGeometry())->SetRectangle({{outputX, 0.0f}, {0.5f, 1.0f}});
        output->Reconstruct(false);
    }

    // One group on the projector, two surfaces over its halves, each showing
    // the other half of the canvas when swapped, its own half otherwise.
    static bool WriteMapping(bool swapped, const fs::path& file)
    {
        GPU::GPUService service;
        bool a = true;
        bool b = true;
        bool c = true;
        if (service.Init(a, b, c) != 0)
            return false;
        bool written = false;
        {
            QoxOutputManager manager;
            if (manager.Init(&service)) {
                manager.RegenerateGPULayout(false);
                if (manager.GetOutputGroupIteratorBegin() != manager.GetOutputGroupIteratorEnd()) {
                    QoxOutputGroup& group = *manager.GetOutputGroupIteratorBegin()->second;
                    group.SetEnable(true, false);
                    AddSurface(group, -0.5f, swapped ? 0.5f : -0.5f);
                    AddSurface(group, 0.5f, swapped ? -0.5f : 0.5f);
                    QoxOutput& output = *group.GetOutputIteratorBegin()->second;
                    if (!output.GetSpanElements().empty())
                        output.GetSpanElements()[0]->SetColorTransformEnabled(false);
                    manager.GetCanvas()->RegenerateCanvasZones(nullptr, false);
                    tinyxml2::XMLDocument document;
                    tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
                    document.InsertEndChild(root);
                    manager.Save(root);
                    fs::create_directories(file.parent_path());
                    written = document.SaveFile(file.c_str()) == tinyxml2::XML_SUCCESS;
                }
            }
        }
        service.Destroy();
        return written;
    }

    static void MoveWindow(const char* title, int top)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
        if (window != 0) {
            XMoveWindow(display, window, kProjectorWidth + 20, top);
            XSync(display, 0);
        }
        XCloseDisplay(display);
    }

    // The Sources tab of the editor's side panel, clicked until it is shown
    // (the Mapping Setup tab beside it is then drawn in the window's own
    // colour). The X server keeps the pointer on its displays, the
    // projector's corner of the screen: the editor's window is put there
    // for the clicks and back beside it afterwards.
    static bool ShowTheSources()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle);
        if (window == 0) {
            XCloseDisplay(display);
            return false;
        }
        XMoveWindow(display, window, 0, 0);
        XSync(display, 0);
        std::this_thread::sleep_for(500ms);
        ZelTest::XPointer pointer;
        const auto shown = [&] {
            std::array<int, 3> rgb{-1, -1, -1};
            if (XImage* image = XGetImage(display, window, 124, 72, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long value = XGetPixel(image, 0, 0);
                rgb = {int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
                XDestroyImage(image);
            }
            return Near(rgb, {51, 58, 67});
        };
        for (int attempt = 0; attempt < 20 && !shown(); ++attempt) {
            pointer.MoveTo(58, 81);
            std::this_thread::sleep_for(200ms);
            pointer.Button(1, true);
            std::this_thread::sleep_for(100ms);
            pointer.Button(1, false);
            std::this_thread::sleep_for(500ms);
        }
        const bool done = shown();
        XMoveWindow(display, window, kProjectorWidth + 20, 0);
        XSync(display, 0);
        XCloseDisplay(display);
        return done;
    }

    // The text pixels of the sources list's row below "Applications", where
    // the editor lists the linked media server.
    static int ApplicationRowPixels()
    {
        constexpr int kLeft = 26;
        constexpr int kTop = 398;
        constexpr int kWidth = 304;
        constexpr int kHeight = 26;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return 0;
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kEditorTitle);
        XImage* image =
            window != 0 ? XGetImage(display, window, kLeft, kTop, kWidth, kHeight, AllPlanes, ZPixmap) : nullptr;
        int pixels = 0;
        if (image != nullptr) {
            std::map<unsigned long, int> counts;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x)
                    ++counts[XGetPixel(image, x, y)];
            }
            unsigned long background = 0;
            int most = 0;
            for (const auto& [value, count] : counts) {
                if (count > most) {
                    background = value;
                    most = count;
                }
            }
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const unsigned long value = XGetPixel(image, x, y);
                    int difference = 0;
                    for (int shift : {0, 8, 16})
                        difference += std::abs(int((value >> shift) & 0xFF) - int((background >> shift) & 0xFF));
                    pixels += difference > 90 ? 1 : 0;
                }
            }
            XDestroyImage(image);
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return pixels;
    }

    // The projector at each quarter's centre: the output's left half shows
    // the still's right half and the other way round.
    static bool ShowsTheSwappedStill()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        bool all = true;
        for (int q = 0; q < 4 && all; ++q) {
            const int row = q / 2;
            const int column = q % 2;
            const int x = kProjectorWidth / 4 + column * kProjectorWidth / 2;
            const int y = kProjectorHeight / 4 + row * kProjectorHeight / 2;
            std::array<int, 3> rgb{-1, -1, -1};
            if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long value = XGetPixel(image, 0, 0);
                rgb = {int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
                XDestroyImage(image);
            }
            all = Near(rgb, kQuadrants[row * 2 + (1 - column)]);
        }
        XCloseDisplay(display);
        return all;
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

    std::unique_ptr<ZelTest::PrivateDisplay> display_;
    ZelTest::TempDir dir_;
    PravionProgram::FreshHome home_{dir_.path() / "editor"};
    PravionProgram::FreshHome serverHome_{dir_.path() / "server"};
    std::optional<ZelTest::ChildProcess> editor_;
    std::optional<ZelTest::ChildProcess> server_;
    int socket_ = -1;
    ZelTest::ShippedLevels levels_{};
};

void BM_MediaServerRestartedUnderTheEditorToItsPicture(benchmark::State& state)
{
    LinkedPrograms programs;
    if (const std::string why = programs.Start(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> startToPicture;
    std::vector<double> linkToPicture;
    for (auto _ : state) {
        std::optional<std::chrono::milliseconds> listed;
        std::optional<std::chrono::milliseconds> shown;
        if (const std::string why = programs.Restart(listed, shown); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(double(shown->count()) / 1000.0);
        startToPicture.push_back(double(shown->count()));
        // Shown before listed counts as at once.
        linkToPicture.push_back(double(std::max<std::int64_t>(0, (*shown - *listed).count())));
    }
    BenchmarkGoals goals(state);
    goals.Name("media server restarted " + std::to_string(linkToPicture.size()) + " times, slowest of them");
    state.counters["start_to_picture_ms"] = *std::max_element(startToPicture.begin(), startToPicture.end());
    state.counters["start_to_picture_median_ms"] = BenchmarkMedian(startToPicture);
    state.counters["listed_to_picture_median_ms"] = BenchmarkMedian(linkToPicture);
    goals.Below("listed_to_picture_ms", *std::max_element(linkToPicture.begin(), linkToPicture.end()), 1000.0);
}
BENCHMARK(BM_MediaServerRestartedUnderTheEditorToItsPicture)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
