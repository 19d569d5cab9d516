// The program as a lighting operator uses it: started in fixture mode with a
// library, driven by a console's ArtDmx datagrams through the shipped
// fixture personalities, watched through its show-control status and its
// output window, and stopped with SIGTERM.
#include <gtest/gtest.h>

// Before the screenshot header, which takes back Xlib's macros.
#include "ZelTest/XKeyboard.h"
#include "ZelTest/XPointer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "CITPTestConsole.h"
#include "Quorl/QuorlMapping.h"
#include "Quorl/QuorlServer.h"
#include "ZelTest/PravionProgram.h"
#include "Services/VisualSources/ThumbnailHelper.h"
#include "System/WideText.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/FlashTestMovies.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/ShippedFixtureLevels.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowScreenshot.h"
#ifdef ZEL_TEST_MOVIES
#include "ZelTest/TestMovies.h"
#endif

namespace {

using namespace PravionProgram;
using CITPTest::Bytes;

constexpr int kTransparency = ZelTest::kShippedLayerTransparency;
constexpr int kCopyMode = ZelTest::kShippedLayerCopyMode;
constexpr int kVisualLibrary = ZelTest::kShippedLayerVisualLibrary;
constexpr int kVisualFile = ZelTest::kShippedLayerVisualFile;
// The show-control server's default TCP port.
constexpr uint16_t kCitpPort = 4811;
constexpr uint16_t kArtNetPort = 6454;

// The still's four quadrants, top-left, top-right, bottom-left, bottom-right.
constexpr std::array<std::array<uint8_t, 3>, 4> kQuadrants = {{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}}};

// One layer's entry of the server's layer status.
struct LayerState {
    int library = -1;
    int file = -1;
    std::wstring name;
    bool operator==(const LayerState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LayerState& state)
{
    return out << state.library << "/" << state.file << " \"" << std::string(state.name.begin(), state.name.end()) << "\"";
}

// A lighting console on the loopback network: one universe of levels sent
// as ArtDmx, and a show-control connection that reads the layer status.
class Console {
public:
    Console()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        levels_.fill(0);
        ZelTest::HomeShippedLayer(levels_, 0);
        ZelTest::HomeShippedLayer(levels_, 1);
        ZelTest::HomeShippedMaster(levels_);
    }
    ~Console()
    {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The master's channel, from 1 at channel 498.
    void SetMaster(int channel, uint8_t level) { ZelTest::SetShippedMaster(levels_, channel, level); }

    // Layer n (from 0) patched at channel 1 + n x 68.
    void SetLayer(int layer, int channel, uint8_t level) { ZelTest::SetShippedLayer(levels_, layer, channel, level); }

    // Once: a console repeats its universe, so a lost datagram heals.
    void SendUniverse()
    {
        const std::vector<uint8_t> packet = ArtNetTest::ArtDmx(0, 0, std::vector<uint8_t>(levels_.begin(), levels_.end()));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kArtNetPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    bool ConnectShowControl()
    {
        return ZelTest::WaitUntil([&] {
            status_.emplace(kCitpPort);
            return status_->IsConnected();
        }, std::chrono::seconds(30), std::chrono::milliseconds(50));
    }

    // The layers of the next layer status (sent every 2 s), empty on a timeout.
    std::vector<LayerState> NextLayerStatus()
    {
        std::vector<LayerState> layers;
        ZelTest::WaitUntil([&] {
            SendUniverse();
            if (!status_->Receive()) {
                return true;
            }
            while (!status_->Messages().empty()) {
                CITPTest::Message message = std::move(status_->Messages().front());
                status_->Messages().pop_front();
                if (message.Type() == "SInf") {
                    serverInformation_ = std::move(message);
                } else if (message.Type() == "LSta") {
                    layers = Parse(message.bytes);
                    return true;
                }
            }
            return false;
        }, std::chrono::seconds(10), std::chrono::milliseconds(40));
        return layers;
    }

    // Sends until layer n's status is the wanted one.
    testing::AssertionResult WaitForLayer(size_t layer, const LayerState& wanted)
    {
        std::vector<LayerState> last;
        for (int attempt = 0; attempt < 8; ++attempt) {
            last = NextLayerStatus();
            if (last.size() > layer && last[layer] == wanted) {
                return testing::AssertionSuccess();
            }
        }
        testing::AssertionResult failure = testing::AssertionFailure() << "layer " << layer << " never became " << wanted;
        if (last.size() > layer) {
            failure << "; last " << last[layer];
        }
        return failure;
    }

    // The server information the connection began with, once a layer status has been waited for.
    const std::optional<CITPTest::Message>& ServerInformation() const { return serverInformation_; }

private:
    static std::vector<LayerState> Parse(const Bytes& bytes)
    {
        std::vector<LayerState> layers;
        size_t at = 27;
        for (uint8_t i = 0; i < bytes.at(26); ++i) {
            LayerState state;
            state.library = bytes.at(at + 2);
            state.file = bytes.at(at + 3);
            at += 4;
            state.name = CITPTest::Ucs2At(bytes, at);
            at += 13;
            layers.push_back(state);
        }
        return layers;
    }

    int socket_ = -1;
    ZelTest::ShippedLevels levels_{};
    std::optional<CITPTest::Console> status_;
    std::optional<CITPTest::Message> serverInformation_;
};

class PravionPlaysTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const fs::path clips = LibraryRoot() / "001_Clips";
        fs::create_directories(clips);
        // The folder's first slot: H.264, 1920x1080, 25 fps, each frame
        // showing its number.
#ifdef ZEL_TEST_MOVIES
        ZelTest::TestMovies::MovieSpec movie;
        movie.width = 1920;
        movie.height = 1080;
        movie.frameCount = 100;
        ASSERT_EQ(ZelTest::TestMovies::WriteMovie(Movie().string(), movie), "");
#endif
        WriteStill(clips / "002_still.png");
        // A picture whose bytes are no picture: it cannot be opened.
        ZelTest::WriteFileBytes(clips / "003_broken.png", std::string("\x89PNG\r\n\x1a\n not really", 19));

        // Fixture mode, the Art-Net input on universe 0 of Sub-Net 0, two
        // layers patched one after the other and the master at its default
        // place; the output on the X screen, not exclusive, so the previews
        // are drawn too.
        WritePreferences(FixtureModePreferences(1));
    }

    // Full screen at its own size (not fitted to the screen), the output
    // window covers the screen's top-left and every window below it.
    static std::string FixtureModePreferences(int universeCount, bool fullScreen = true)
    {
        return "APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"" +
               std::to_string(universeCount) + "\" "
               "EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"" + (fullScreen ? "1" : "0") + "\" FITTOSCREEN=\"0\" WIDTH=\"1920\" HEIGHT=\"1080\" LAYERSFIXTURE=\"Layer Full 1.1\" "
                         "MASTERFIXTURE=\"Master Full 1.0\" MASTERACTIVE=\"1\" MASTERUNIVERSE=\"0\" "
                         "MASTERSTARTCHANNEL=\"498\" LAYERSUNIVERSE_0=\"0\" LAYERSSTARTCHANNEL_0=\"1\" "
                         "LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\"";
    }

    static bool WritePng(wxImage& image, const fs::path& file)
    {
        // A handler of its own: without a running toolkit nobody would free a registered one.
        wxPNGHandler png;
        wxMemoryOutputStream out;
        if (!png.SaveFile(&image, out, false)) {
            return false;
        }
        std::string bytes(out.GetSize(), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        return ZelTest::WriteFileBytes(file, bytes);
    }

    fs::path Movie() const { return LibraryRoot() / "001_Clips" / "001_countdown.mp4"; }

    // What the program recorded in the thumbnail it keeps beside the movie
    // when a layer opened it: the code of the loader whose player plays it
    // (a later opening goes straight to that loader) and the description,
    // which starts with the player's type name.
    struct MovieThumbnail {
        uint32_t handlerCode = 0;
        std::wstring description;
    };
    std::optional<MovieThumbnail> ReadMovieThumbnail() const
    {
        const ThumbnailHelper::SharedBitmap bitmap =
            ThumbnailHelper::LoadThumbnail(ThumbnailHelper::ThumbnailPath(Movie().wstring()));
        MovieThumbnail thumbnail;
        if (!bitmap || !ThumbnailHelper::ReadThumbnailFields(bitmap.get(), nullptr, &thumbnail.description, nullptr,
                                                             &thumbnail.handlerCode, nullptr, nullptr)) {
            return std::nullopt;
        }
        return thumbnail;
    }

    // The program in fixture mode, windowed (the full-screen output would lie
    // over the main window), on a screen of its own where no other test's
    // window lies over it either.
    void StartWindowed()
    {
        WritePreferences(FixtureModePreferences(1, false));
        windowedDisplay_.emplace("1920x1080x24");
        ASSERT_TRUE(windowedDisplay_->IsRunning()) << "Xvfb did not start";
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    }

    static ZelTest::CapturedWindow FixtureModeWindow()
    {
        return ZelTest::CaptureWindowTitled("Pravion Ultor 5.3.1 / Fixture mode");
    }

    // The status lamps' blue, a colour nothing else of the window uses.
    static std::ptrdiff_t LitLampPixels()
    {
        const ZelTest::CapturedWindow shot = FixtureModeWindow();
        return std::count_if(shot.pixels.begin(), shot.pixels.end(),
                             [](const ZelTest::Bgra& p) { return p.r == 20 && p.g == 110 && p.b == 230; });
    }

    // How often the knob's frame picture shows in the window: each place
    // where every opaque pixel of it is found.
    static int CountKnobFrames(const ZelTest::CapturedWindow& shot, int frame)
    {
        wxImage picture;
        {
            const std::string bytes = ZelTest::ReadFileBytes(fs::path(ZEL_PRAVION_RESOURCES_DIR) / "bitmaps" /
                                                             "rotary_transp" / (std::to_string(frame) + ".png"));
            wxMemoryInputStream in(bytes.data(), bytes.size());
            wxPNGHandler png;
            if (!png.LoadFile(&picture, in, false)) {
                return -1;
            }
        }
        struct Opaque {
            int x, y;
            uint8_t r, g, b;
        };
        std::vector<Opaque> opaque;
        for (int y = 0; y < picture.GetHeight(); ++y) {
            for (int x = 0; x < picture.GetWidth(); ++x) {
                if (!picture.HasAlpha() || picture.GetAlpha(x, y) == 255) {
                    opaque.push_back({x, y, picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)});
                }
            }
        }
        int found = 0;
        for (int top = 0; top + picture.GetHeight() <= shot.height; ++top) {
            for (int left = 0; left + picture.GetWidth() <= shot.width; ++left) {
                const bool all = std::all_of(opaque.begin(), opaque.end(), [&](const Opaque& o) {
                    const ZelTest::Bgra& p = shot.pixels[static_cast<size_t>((top + o.y) * shot.width + left + o.x)];
                    return p.r == o.r && p.g == o.g && p.b == o.b;
                });
                found += all ? 1 : 0;
            }
        }
        return found;
    }

    static void WriteStill(const fs::path& file)
    {
        wxImage image(64, 36);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 64; ++x) {
                const auto& colour = kQuadrants[(y < 18 ? 0 : 2) + (x < 32 ? 0 : 1)];
                image.SetRGB(x, y, colour[0], colour[1], colour[2]);
            }
        }
        ASSERT_TRUE(WritePng(image, file));
    }

    // Processes still running with this test's home folder in their
    // environment: the program and whatever it started.
    std::vector<int> ProcessesOfThisRun() const { return ProcessesWithHome(home_); }

    int CountInLog(const std::string& text) const
    {
        const std::string log = ZelTest::ReadFileBytes(LogFile());
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    Console console_;
    std::optional<ZelTest::PrivateDisplay> windowedDisplay_;
};

// No capture card driver and no camera device here: the library's camera
// list has the capture-card and the system-camera enumerators, and no camera.
TEST_F(PravionPlaysTest, TheCameraListHasBothEnumeratorsAndNoCamera)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(CountInLog("] Camera Enumerators: 2\n"), 1) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(CountInLog("] Initializing DeckLink Camera Service\n"), 2);
    EXPECT_EQ(CountInLog("] Returning from intialize\n"), 1);
    EXPECT_EQ(CountInLog("] Refreshing DeckLink Camera Service\n"), 1);
    EXPECT_EQ(CountInLog("failed to load icon"), 0);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(CountInLog("] Shutting down DeckLink Camera Service\n"), 1);
}

// The test tree's capture-card driver under the driver's own name, found
// through the library path: the program lists its cards with an input, each
// with the display modes the card offers, and still starts normally.
TEST_F(PravionPlaysTest, TheCaptureCardsOfTheDriverFoundAreListedWithTheirModes)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path drivers = LibraryRoot().parent_path() / "drivers";
    fs::create_directories(drivers);
    fs::create_symlink(ZEL_FAKE_DECKLINK, drivers / "libDeckLinkAPI.so");
    extraEnvironment_["LD_LIBRARY_PATH"] = drivers.string();
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    for (const char* name : {"Intensity Pro 00", "Intensity Pro 01", "Unknown DeckLink 03"}) {
        EXPECT_EQ(CountInLog("] inserting video input device: " + std::string(name) + "\n"), 1)
            << ZelTest::ReadFileBytes(LogFile());
    }
    EXPECT_EQ(CountInLog("] DeckLink device Mini Monitor is no DeckLinkInput\n"), 1);
    // The one mode of the card whose field dominance the system does not know.
    EXPECT_EQ(CountInLog("] Unknown field dominace mode for camera Intensity Pro 00\n"), 1);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(CountInLog("] Shutting down DeckLink Camera Service\n"), 1);
}

TEST_F(PravionPlaysTest, AConsolePicksFolderFileAndIntensityThroughTheShippedFixturesAndSigtermEndsInOrder)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    // The layer edition's main frame.
    EXPECT_TRUE(ZelTest::WaitUntil([] { return !ZelTest::CaptureWindowTitled("Pravion Ultor 5.3.1 / Fixture mode").Empty(); },
                                   std::chrono::seconds(20), std::chrono::milliseconds(100)));
    ASSERT_TRUE(console_.ConnectShowControl()) << ZelTest::ReadFileBytes(LogFile());

    // The fixture defaults: nothing selected, nothing shown.
    ASSERT_TRUE(console_.WaitForLayer(0, {0, 0, L"No visual"}));
    // The server information names each layer's and the master's address
    // and shipped personality, its identifier in one pair of braces.
    ASSERT_TRUE(console_.ServerInformation().has_value());
    EXPECT_EQ(CITPTest::DmxSourceTexts(*console_.ServerInformation()),
              (std::vector<std::string>{"ArtNet/0/0/1/PersonalityID/{5A7E1C20-3B0D-4F11-9E61-1A7E50F00011}",
                                        "ArtNet/0/0/69/PersonalityID/{5A7E1C20-3B0D-4F11-9E61-1A7E50F00011}",
                                        "ArtNet/0/0/498/PersonalityID/{5A7E1C20-3B0D-4F11-9E61-1A7E50F00010}"}));

    // Layer 1: folder 1, file 2, full intensity.
    console_.SetLayer(0, kVisualLibrary, 1);
    console_.SetLayer(0, kVisualFile, 2);
    console_.SetLayer(0, kTransparency, 255);
    EXPECT_TRUE(console_.WaitForLayer(0, {1, 2, L"002_still.png"})) << ZelTest::ReadFileBytes(LogFile());

    // Intensity 0 shows nothing, whatever the slot holds.
    console_.SetLayer(0, kTransparency, 0);
    EXPECT_TRUE(console_.WaitForLayer(0, {1, 2, L"No visual"}));
    console_.SetLayer(0, kTransparency, 255);

    // An empty slot shows the library's placeholder picture.
    console_.SetLayer(0, kVisualFile, 9);
    EXPECT_TRUE(console_.WaitForLayer(0, {1, 9, L"no_visual_bitmap.jpg"}));

    // A file that the library could not open is no visual of its slot: the
    // slot shows the placeholder too, and the log told it once, at listing,
    // however many frames the layer asks for it. The other layer plays on,
    // on top, with another blend mode and half intensity.
    console_.SetLayer(0, kVisualFile, 3);
    console_.SetLayer(1, kVisualLibrary, 1);
    console_.SetLayer(1, kVisualFile, 2);
    console_.SetLayer(1, kCopyMode, 40);
    console_.SetLayer(1, kTransparency, 128);
    EXPECT_TRUE(console_.WaitForLayer(0, {1, 3, L"no_visual_bitmap.jpg"}));
    EXPECT_TRUE(console_.WaitForLayer(1, {1, 2, L"002_still.png"}));
    console_.NextLayerStatus();
    const std::string broken = (LibraryRoot() / "001_Clips" / "003_broken.png").string();
    EXPECT_EQ(CountInLog("No hander for file " + broken), 1) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(CountInLog("cannot be opened"), 0) << ZelTest::ReadFileBytes(LogFile());

    // SIGTERM: the engine ends, the preferences are saved, status 0 and the
    // ordered shutdown's last line; nothing of the run is left.
    // (The run has saved them before, at start-up: the quit writes them again.)
    fs::remove(PreferencesFile());
    ASSERT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(InOrder(log, {"] Closing the application\n", "] Releasing GUI\n", "] Releasing Log\n"}));
    const std::vector<std::string> messages = LogMessages(log);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Releasing Log");
    // The file is UTF-16: its ASCII text without the zero bytes.
    std::string saved = ZelTest::ReadFileBytes(PreferencesFile());
    std::erase(saved, '\0');
    EXPECT_NE(saved.find("APPLICATIONMODE=\"0\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("LAYERSSTARTCHANNEL_1=\"69\""), std::string::npos) << saved;
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return ProcessesOfThisRun().empty(); }, std::chrono::seconds(10),
                                   std::chrono::milliseconds(50)));
}

// The output window's picture, read back from the X server: the still's
// quadrants at full and half intensity, the movie's frame as FFmpeg itself
// decodes it, then the still again with itself added on top at half.
constexpr const char* kOutputWindowTitle = "Pravion Output";
constexpr const char* kMainWindowTitle = "Pravion Ultor";

// A window's place and size on the screen.
struct ShownRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Asks a window manager for neither frame nor title bar.
    bool undecorated = false;
};
constexpr int kTolerance = 12;
// The still's blend over itself through channel 2 at 40: "add".
constexpr uint8_t kAddMode = 40;

// One colour of the still as layer 1 over black at the intensity, with
// layer 2's own picture added on top at half: a x (1 - t) + min(a + b, 1) x t.
int Expected(int colour, int layer1, int layer2Added)
{
    const double a = colour * layer1 / 255.0;
    if (layer2Added == 0) {
        return static_cast<int>(a + 0.5);
    }
    const double t = layer2Added / 255.0;
    return static_cast<int>(a * (1.0 - t) + std::min(a + colour, 255.0) * t + 0.5);
}

class PravionOutputTest : public PravionPlaysTest {
protected:
    // The program started, the console connected and layer 1 showing the
    // still at full intensity.
    void StartWithTheStill()
    {
        display_ = std::make_unique<ZelTest::PrivateDisplay>("3840x1080x24");
        ASSERT_TRUE(display_->IsRunning()) << "Xvfb did not start";
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(console_.ConnectShowControl());
        console_.SetLayer(0, kVisualLibrary, 1);
        console_.SetLayer(0, kVisualFile, 2);
        console_.SetLayer(0, kTransparency, 255);
        ASSERT_TRUE(console_.WaitForLayer(0, {1, 2, L"002_still.png"}));
    }

    // Whether each quadrant's centre of the output window shows the colour.
    bool QuadrantsShow(int layer1, int layer2Added)
    {
        console_.SendUniverse();
        shot_ = ZelTest::CaptureWindowTitled(kOutputWindowTitle);
        if (shot_.Empty()) {
            return false;
        }
        for (int q = 0; q < 4; ++q) {
            const int x = shot_.width / 4 + (q % 2) * shot_.width / 2;
            const int y = shot_.height / 4 + (q / 2) * shot_.height / 2;
            const ZelTest::Bgra& p = shot_.At(x, y);
            const int got[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - Expected(kQuadrants[q][c], layer1, layer2Added)) > kTolerance) {
                    return false;
                }
            }
        }
        return true;
    }

    testing::AssertionResult WaitForQuadrants(int layer1, int layer2Added)
    {
        if (ZelTest::WaitUntil([&] { return QuadrantsShow(layer1, layer2Added); }, std::chrono::seconds(30),
                               std::chrono::milliseconds(100))) {
            return testing::AssertionSuccess();
        }
        testing::AssertionResult failure = testing::AssertionFailure()
                                           << "no window titled \"" << kOutputWindowTitle << "\" showing the still at "
                                           << layer1 << " (+" << layer2Added << " added), " << shot_.width << "x"
                                           << shot_.height;
        if (!shot_.Empty()) {
            const ZelTest::Bgra& p = shot_.At(shot_.width / 4, shot_.height / 4);
            failure << ", top-left quadrant " << int(p.r) << "," << int(p.g) << "," << int(p.b);
        }
        return failure;
    }

    // The main window moved beside the output window: its master preview
    // shows what the output shows.
    testing::AssertionResult MasterPreviewShows(int layer1, int layer2Added)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return testing::AssertionFailure() << "no X display";
        }
        const Window main = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kMainWindowTitle);
        if (main != 0) {
            XMoveWindow(display, main, shot_.width, 0);
            XSync(display, 0);
        }
        XCloseDisplay(display);
        if (main == 0) {
            return testing::AssertionFailure() << "no window titled \"" << kMainWindowTitle << "\"";
        }
        // The three quadrants whose colours differ between the still alone
        // and the mix (white saturates either way).
        std::vector<ZelTest::Bgra> wanted;
        for (int q = 0; q < 3; ++q) {
            wanted.push_back({static_cast<uint8_t>(Expected(kQuadrants[q][2], layer1, layer2Added)),
                              static_cast<uint8_t>(Expected(kQuadrants[q][1], layer1, layer2Added)),
                              static_cast<uint8_t>(Expected(kQuadrants[q][0], layer1, layer2Added)), 255});
        }
        const auto near = [](const ZelTest::Bgra& p, const ZelTest::Bgra& q) {
            return std::abs(p.r - q.r) <= kTolerance && std::abs(p.g - q.g) <= kTolerance &&
                   std::abs(p.b - q.b) <= kTolerance;
        };
        if (ZelTest::WaitUntil([&] {
                console_.SendUniverse();
                const ZelTest::CapturedWindow moved = ZelTest::CaptureWindowTitled(kMainWindowTitle);
                return std::all_of(wanted.begin(), wanted.end(), [&](const ZelTest::Bgra& colour) {
                    return std::any_of(moved.pixels.begin(), moved.pixels.end(),
                                       [&](const ZelTest::Bgra& p) { return near(p, colour); });
                });
            }, std::chrono::seconds(20), std::chrono::milliseconds(200))) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the master preview never shows the quadrants at " << layer1
                                           << " (+" << layer2Added << " added)";
    }

#ifdef ZEL_TEST_MOVIES
    // The movie on file 1: the window shows a frame whose number it carries,
    // the same as FFmpeg's own decode of that frame, within the tolerance.
    testing::AssertionResult MovieShown()
    {
        const ZelTest::TestMovies::DecodedMovie decoded = ZelTest::TestMovies::DecodeMovie(Movie().string(), "bgra", 0);
        if (!decoded.error.empty()) {
            return testing::AssertionFailure() << decoded.error;
        }
        console_.SetLayer(0, kTransparency, 255);
        console_.SetLayer(0, kVisualFile, 1);
        if (!console_.WaitForLayer(0, {1, 1, L"001_countdown.mp4"})) {
            return testing::AssertionFailure() << "the layer never took the movie";
        }
        int number = -1;
        int wrong = -1;
        const bool shown = ZelTest::WaitUntil([&] {
            console_.SendUniverse();
            shot_ = ZelTest::CaptureWindowTitled(kOutputWindowTitle);
            if (shot_.width != decoded.width || shot_.height != decoded.height) {
                return false;
            }
            const auto* bgra = reinterpret_cast<const uint8_t*>(shot_.pixels.data());
            const size_t bytes = shot_.pixels.size() * 4;
            number = ZelTest::TestMovies::ReadNumberBgra(bgra, shot_.width * 4, shot_.width, shot_.height);
            if (number < 0) {
                return false;
            }
            for (const ZelTest::TestMovies::DecodedPicture& picture : decoded.pictures) {
                if (picture.number != number) {
                    continue;
                }
                wrong = 0;
                for (size_t i = 0; i < bytes; i += 4) {
                    for (size_t c = 0; c < 3; ++c) {
                        wrong += std::abs(int(bgra[i + c]) - int(picture.pixels[i + c])) > kTolerance ? 1 : 0;
                    }
                }
                // The engine converts the colours its own way: a few samples may differ more.
                return wrong <= static_cast<int>(bytes / 100);
            }
            return false;
        }, std::chrono::seconds(30), std::chrono::milliseconds(100));
        if (shown) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "frame " << number << ", " << wrong << " samples off (" << shot_.width
                                           << "x" << shot_.height << ")";
    }
#endif

    // With ZEL_PRAVION_SCREENSHOT naming a PNG file, the whole X screen is
    // kept there at half size.
    void KeepScreenshot()
    {
        const char* file = std::getenv("ZEL_PRAVION_SCREENSHOT");
        if (file == nullptr || *file == '\0') {
            return;
        }
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const Window root = DefaultRootWindow(display);
        XWindowAttributes screen{};
        XGetWindowAttributes(display, root, &screen);
        const std::vector<ZelTest::Bgra> pixels = ZelTest::Detail::ReadImage(display, root, screen.width, screen.height);
        XCloseDisplay(display);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(screen.width) * screen.height);
        wxImage image(screen.width, screen.height);
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                const ZelTest::Bgra& p = pixels[static_cast<size_t>(y) * screen.width + x];
                image.SetRGB(x, y, p.r, p.g, p.b);
            }
        }
        image.Rescale(screen.width / 2, screen.height / 2, wxIMAGE_QUALITY_HIGH);
        ASSERT_TRUE(WritePng(image, file));
    }

    // A screen of the test's own, wide enough for the output window and the
    // main window side by side, so no window of another test covers them.
    std::unique_ptr<ZelTest::PrivateDisplay> display_;
    ZelTest::CapturedWindow shot_;
};

TEST_F(PravionOutputTest, TheOutputWindowShowsTheStillAtFullThenAtHalfIntensity)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    StartWithTheStill();
    if (HasFatalFailure()) {
        return;
    }

    // The still is stretched over the output: each quadrant's centre shows
    // its colour, then half of it at half intensity (on black).
    EXPECT_TRUE(WaitForQuadrants(255, 0)) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(MasterPreviewShows(255, 0));
    KeepScreenshot();
    console_.SetLayer(0, kTransparency, 128);
    EXPECT_TRUE(WaitForQuadrants(128, 0));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

TEST_F(PravionOutputTest, TheOutputWindowShowsTheMovieThenTheMix)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    StartWithTheStill();
    if (HasFatalFailure()) {
        return;
    }

#ifdef ZEL_TEST_MOVIES
    EXPECT_TRUE(MovieShown());
    const std::optional<MovieThumbnail> thumbnail = ReadMovieThumbnail();
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->handlerCode, 0x474D4646u); // the FFmpeg loader
    EXPECT_EQ(thumbnail->description.rfind(L"FFMPEG Player (", 0), 0u) << WideToUtf8(thumbnail->description);
#endif

    // The mix: the still on layer 1 and, on top, the still again on layer 2
    // added at half intensity.
    console_.SetLayer(0, kTransparency, 255);
    console_.SetLayer(0, kVisualFile, 2);
    console_.SetLayer(1, kVisualLibrary, 1);
    console_.SetLayer(1, kVisualFile, 2);
    console_.SetLayer(1, kCopyMode, kAddMode);
    console_.SetLayer(1, kTransparency, 128);
    EXPECT_TRUE(WaitForQuadrants(255, 128));
    EXPECT_TRUE(MasterPreviewShows(255, 128));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

#ifdef ZEL_TEST_MOVIES
// The setting puts the second movie player first: it plays the movie into
// its own texture, which the engine shows.
class PravionSecondPlayerTest : public PravionOutputTest {
protected:
    void SetUp() override
    {
        PravionOutputTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The setup store of the program's title.
        fs::create_directories(PreferencesFolder());
        ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesFolder() / "Zelkor Pravion Ultor_settings.xml",
                                            "<Settings><ENTRY KEY=\"QTFIRST\" DATA=\"true\" /></Settings>"));
    }
};

TEST_F(PravionSecondPlayerTest, TheOutputWindowShowsTheMovieThroughTheSecondPlayer)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    StartWithTheStill();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(MovieShown());
    // The second loader's code and its player's type name: the first loader
    // never had the file.
    const std::optional<MovieThumbnail> thumbnail = ReadMovieThumbnail();
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->handlerCode, 0x20205641u);
    EXPECT_EQ(thumbnail->description.rfind(L"AV Fondation Player (", 0), 0u) << WideToUtf8(thumbnail->description);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}
#endif

// No Flash plug-in exists for this system: a Flash movie of the library
// tells so each time its layer starts it, shows nothing, and the program
// plays on.
TEST_F(PravionOutputTest, AFlashMovieSaysItCannotBePlayedShowsNothingAndTheOutputPlaysOn)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(ZelTest::WriteSwf(LibraryRoot() / "001_Clips" / "004_clip.swf", {}));
    StartWithTheStill();
    if (HasFatalFailure()) {
        return;
    }
    const std::string line = "] Flash player: could not initialize plugin\n";
    int logged = CountInLog(line);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        console_.SetLayer(0, kVisualFile, 4);
        EXPECT_TRUE(console_.WaitForLayer(0, {1, 4, L"004_clip.swf"}));
        EXPECT_TRUE(WaitForQuadrants(0, 0));
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return CountInLog(line) > logged; }, std::chrono::seconds(10),
                                       std::chrono::milliseconds(50)))
            << ZelTest::ReadFileBytes(LogFile());
        logged = CountInLog(line);
        console_.SetLayer(0, kVisualFile, 2);
        EXPECT_TRUE(WaitForQuadrants(255, 0));
    }
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// An OLA daemon as a receiving Art-Net node in the far namespace of the
// pair: only its Art-Net plug-in on, bound to the far address, input ports
// 1 and 2 patched to universes 1 and 2. olad refuses root, so it runs as the
// package's own user with a config folder of the test's.
class OlaNode {
public:
    explicit OlaNode(const ZelTest::NetworkNamespacePair& pair)
        : pair_(pair)
    {
        for (const char* plugin : {"dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst",
                                   "opendmx", "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet",
                                   "spi", "stageprofi", "uartdmx", "usbdmx", "usbserial"}) {
            std::ofstream(folder_ / ("ola-" + std::string(plugin) + ".conf")) << "enabled = false\n";
        }
        std::ofstream(folder_ / "ola-artnet.conf") << "enabled = true\nip = " << pair.FarAddress() << "\n";
        // The daemon's user must read the folder: a plug-in whose file it
        // cannot read would start with its defaults, the device ones too.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        ZelTest::RunProgram({"chown", "-R", "olad:", folder_.string()});
        if (ZelTest::RunProgram({"setpriv", "--reuid=olad", "--regid=olad", "--init-groups", "test", "-w",
                                 (folder_ / "ola-usbserial.conf").string()})
                .exitCode != 0) {
            return;
        }
        daemon_.emplace(pair.InFar({"setpriv", "--reuid=olad", "--regid=olad", "--init-groups", "olad", "-c",
                                    folder_.string(), "--no-http", "--no-register-with-dns-sd"}),
                        ZelTest::ChildProcess::Environment{}, (folder_ / "olad.log").string());
        // The patch succeeds once the daemon answers on its RPC port.
        patched_ = ZelTest::WaitUntil([&] { return Patch(1, true); }, std::chrono::seconds(20),
                                      std::chrono::milliseconds(200)) &&
                   Patch(2, true);
    }
    OlaNode(const OlaNode&) = delete;
    OlaNode& operator=(const OlaNode&) = delete;

    bool IsPatched() const { return patched_; }
    std::string Log() const
    {
        return ZelTest::ReadFileBytes(folder_ / "olad.log") + ZelTest::ReadFileBytes(folder_ / "recorder.log");
    }

    // Records universes 1 and 2 from now on.
    void StartRecording()
    {
        recording_.reset();
        fs::remove(RecordingFile());
        recording_.emplace(pair_.InFar({"ola_recorder", "-r", RecordingFile().string(), "-u", "1,2"}),
                           ZelTest::ChildProcess::Environment{}, (folder_ / "recorder.log").string());
    }
    // Ends the recording (it ends only on a signal) and answers the frames
    // of each universe in order, each the DMX values it received.
    std::map<int, std::vector<std::vector<int>>> StopRecording()
    {
        std::map<int, std::vector<std::vector<int>>> frames;
        if (!recording_) {
            return frames;
        }
        // The daemon can crash when a client it hands a universe to goes
        // away (it drops the client while it walks the universe's clients):
        // no port feeds the universes while the recorder ends.
        Patch(1, false);
        Patch(2, false);
        recording_->Signal(SIGTERM);
        recording_->WaitForExitCode(std::chrono::seconds(10));
        recording_.reset();
        Patch(1, true);
        Patch(2, true);
        // "OLA Show", then per frame "<universe> <v1>,<v2>,..." and a line with the delay.
        std::vector<std::pair<int, std::vector<int>>> received;
        std::istringstream show(ZelTest::ReadFileBytes(RecordingFile()));
        std::string line;
        std::getline(show, line);
        while (std::getline(show, line)) {
            const size_t space = line.find(' ');
            if (space == std::string::npos) {
                continue;
            }
            std::vector<int> values;
            std::istringstream list(line.substr(space + 1));
            for (std::string value; std::getline(list, value, ',');) {
                values.push_back(std::stoi(value));
            }
            received.emplace_back(std::stoi(line.substr(0, space)), std::move(values));
        }
        // The ports are unpatched one after the other: the recording ends
        // with the last frame of the universe that ended first.
        std::map<int, size_t> last;
        for (size_t i = 0; i < received.size(); ++i) {
            last[received[i].first] = i;
        }
        size_t end = received.size();
        for (const auto& [universe, index] : last) {
            end = std::min(end, index + 1);
        }
        for (size_t i = 0; i < end; ++i) {
            frames[received[i].first].push_back(std::move(received[i].second));
        }
        return frames;
    }

private:
    fs::path RecordingFile() const { return folder_ / "show.txt"; }

    // Input port n of the Art-Net device patched to universe n, or unpatched.
    bool Patch(int port, bool patched) const
    {
        std::vector<std::string> command = {"ola_patch", "-d", "1", "-p", std::to_string(port), "-i"};
        if (!patched) {
            command.push_back("-r");
        }
        command.insert(command.end(), {"-u", std::to_string(port)});
        return ZelTest::RunProgram(pair_.InFar(command)).exitCode == 0;
    }

    const ZelTest::NetworkNamespacePair& pair_;
    ZelTest::TempDir home_;
    fs::path folder_ = home_.path();
    std::optional<ZelTest::ChildProcess> daemon_;
    std::optional<ZelTest::ChildProcess> recording_;
    bool patched_ = false;
};

// The program in the near namespace of a veth pair with the LED-mapping
// output on, OLA as the Art-Net node in the far one. The mapping puts a
// 2 x 2 square over each quadrant of the still (a 16 x 9 canvas): universe 1
// holds the top two, universe 2 the bottom two, 12 channels each. The
// console drives layer 1 on universe 0 and sends its own levels on
// universes 1 and 2, all by unicast to the program.
class PravionStrandelTest : public PravionPlaysTest {
protected:
    static constexpr int kOutput = 65;
    // The LED-mapping zone's output number.
    static constexpr uint8_t kStrandelOutput = 250;

    void WriteMapping(const ZelTest::NetworkNamespacePair& pair)
    {
        fs::create_directories(LibraryRoot() / "Strandel");
        std::ofstream(LibraryRoot() / "Strandel" / "mapping.stlm")
            << "<StrandelMapping width=\"16\" height=\"9\">\n"
               "  <ArtNet destination=\""
            << pair.FarAddress()
            << "\"/>\n"
               "  <Fixture type=\"Square2x2\" x=\"3\" y=\"1\" universe=\"1\" channel=\"1\"/>\n"
               "  <Fixture type=\"Square2x2\" x=\"11\" y=\"1\" universe=\"1\" channel=\"13\"/>\n"
               "  <Fixture type=\"Square2x2\" x=\"3\" y=\"6\" universe=\"2\" channel=\"1\"/>\n"
               "  <Fixture type=\"Square2x2\" x=\"11\" y=\"6\" universe=\"2\" channel=\"13\"/>\n"
               "</StrandelMapping>\n";
    }

    using Frames = std::map<int, std::vector<std::vector<int>>>;

    // Layer 1 shows the still, opaque, on the output.
    void ShowStillOn(uint8_t output)
    {
        EXPECT_TRUE(console_.ConnectShowControl());
        console_.SetLayer(0, kVisualLibrary, 1);
        console_.SetLayer(0, kVisualFile, 2);
        console_.SetLayer(0, kTransparency, 255);
        console_.SetLayer(0, kOutput, output);
        EXPECT_TRUE(console_.WaitForLayer(0, {1, 2, L"002_still.png"}));
    }

    // A run of the program in the merger mode: the still on layer 1 routed
    // to the LED zone and the console's levels sent while the node records,
    // a second at a time, until the recording satisfies the check (the
    // program restarts its engine once while it starts up) or five seconds
    // were recorded. The last recording.
    template <typename Check>
    Frames RunInMode(OlaNode& ola, int mode, Check check)
    {
        WritePreferences(FixtureModePreferences(3) + " STRANDELOUTPUTACTIVE=\"1\" STRANDELMERGERMODE=\"" +
                         std::to_string(mode) + "\"");
        Start();
        EXPECT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        EXPECT_TRUE(WaitForLog("LED mapping \"")) << ZelTest::ReadFileBytes(LogFile());
        ShowStillOn(kStrandelOutput);
        Frames frames;
        for (int attempt = 0; attempt < 5; ++attempt) {
            ola.StartRecording();
            for (int i = 0; i < 25; ++i) {
                SendConsoleLevels();
                console_.SendUniverse();
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
            frames = ola.StopRecording();
            if (check(frames)) {
                break;
            }
        }
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
        return frames;
    }

    // The console's own levels on universes 1 and 2: 0 for the first square
    // of each, 100 for the second.
    void SendConsoleLevels()
    {
        std::vector<uint8_t> levels(24, 100);
        std::fill(levels.begin(), levels.begin() + 12, 0);
        console2_.SendTo("127.0.0.1", kArtNetPort, ArtNetTest::ArtDmx(0, 1, levels));
        console2_.SendTo("127.0.0.1", kArtNetPort, ArtNetTest::ArtDmx(0, 2, levels));
    }

    // What the node should get on the universe when each byte p of the
    // quadrants and d of the console make f(p, d).
    template <typename Merge>
    static std::vector<int> Expected(int universe, Merge merge)
    {
        std::vector<int> values;
        for (int square = 0; square < 2; ++square) {
            const auto& colour = kQuadrants[(universe - 1) * 2 + square];
            for (int pixel = 0; pixel < 4; ++pixel) {
                for (int c = 0; c < 3; ++c) {
                    values.push_back(merge(colour[c], square == 0 ? 0 : 100));
                }
            }
        }
        return values;
    }

    static testing::AssertionResult Near(const std::vector<int>& got, const std::vector<int>& wanted)
    {
        constexpr int kTolerance = 3;
        bool near = got.size() == wanted.size();
        for (size_t i = 0; near && i < got.size(); ++i) {
            near = std::abs(got[i] - wanted[i]) <= kTolerance;
        }
        if (near) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "got " << testing::PrintToString(got) << ", wanted "
                                           << testing::PrintToString(wanted);
    }

    // Pixels of the window in the colour at the middle of the orange lamp.
    static std::ptrdiff_t OrangeLampPixels()
    {
        wxImage lamp;
        const std::string bytes =
            ZelTest::ReadFileBytes(fs::path(ZEL_PRAVION_RESOURCES_DIR) / "bitmaps" / "buttons" / "led-orange.png");
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxPNGHandler png;
        if (!png.LoadFile(&lamp, in, false)) {
            return -1;
        }
        const int x = lamp.GetWidth() / 2;
        const int y = lamp.GetHeight() / 2;
        const ZelTest::CapturedWindow shot = FixtureModeWindow();
        return std::count_if(shot.pixels.begin(), shot.pixels.end(), [&](const ZelTest::Bgra& p) {
            return p.r == lamp.GetRed(x, y) && p.g == lamp.GetGreen(x, y) && p.b == lamp.GetBlue(x, y);
        });
    }

    ZelTest::UdpEndpoint console2_{"127.0.0.1", 0};
};

TEST_F(PravionStrandelTest, OlaRecordsTheQuadrantsInPixelOrderMergedWithTheConsoleInEachMode)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_EQ(ZelTest::RunProgram({"olad", "--version"}).exitCode, 0)
        << "OLA's olad cannot start: install the Debian package ola (scripts/install-deps.sh)";
    ZelTest::NetworkNamespacePair pair;
    ASSERT_TRUE(pair.IsUp()) << pair.Error();
    OlaNode ola(pair);
    ASSERT_TRUE(ola.IsPatched()) << ola.Log();
    WriteMapping(pair);

    struct Case {
        int mode;
        int (*merge)(int p, int d);
    };
    const std::vector<Case> cases = {
        {1, [](int p, int d) { return std::max(p, d); }},
        {4, [](int p, int d) { return p * d / 255; }},
        {8, [](int, int) { return 0; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("mode " + std::to_string(test.mode));
        // The last frame of each universe, once the console's levels were in.
        const auto merged = [&](Frames& frames) {
            return !frames[1].empty() && !frames[2].empty() &&
                   Near(frames[1].back(), Expected(1, test.merge)) && Near(frames[2].back(), Expected(2, test.merge));
        };
        Frames frames = RunInMode(ola, test.mode, merged);
        for (const int universe : {1, 2}) {
            ASSERT_FALSE(frames[universe].empty()) << universe << "\n" << ola.Log();
            EXPECT_TRUE(Near(frames[universe].back(), Expected(universe, test.merge))) << "universe " << universe;
        }
    }
    // Mode 9: the merged universes get no frames at all, up to the last second of five.
    const Frames muted = RunInMode(ola, 9, [](Frames&) { return false; });
    EXPECT_EQ(muted.count(1) + muted.count(2), 0u);
}

// The Art-Net interface chosen in the preferences (the near address), the
// LED-mapping output merging the console's universes: the mapping reloaded,
// then its canvas changed. No second socket is tried on the Art-Net port,
// the LED lamp does not turn orange, and after each reload OLA receives
// both universes again, one datagram of each per frame.
TEST_F(PravionStrandelTest, OnTheChosenInterfaceReloadsKeepTheArtNetPortAndEveryUniverse)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_EQ(ZelTest::RunProgram({"olad", "--version"}).exitCode, 0)
        << "OLA's olad cannot start: install the Debian package ola (scripts/install-deps.sh)";
    ZelTest::NetworkNamespacePair pair;
    ASSERT_TRUE(pair.IsUp()) << pair.Error();
    OlaNode ola(pair);
    ASSERT_TRUE(ola.IsPatched()) << ola.Log();
    WriteMapping(pair);
    WritePreferences(FixtureModePreferences(3, false) + " STRANDELOUTPUTACTIVE=\"1\" ART_NET_IP_ADDRESS=\"" +
                     pair.NearAddress() + "\"");
    windowedDisplay_.emplace("1920x1080x24");
    ASSERT_TRUE(windowedDisplay_->IsRunning()) << "Xvfb did not start";
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitForLog("LED mapping \"")) << ZelTest::ReadFileBytes(LogFile());
    // Frames of each universe in two seconds.
    const auto record = [&] {
        ola.StartRecording();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        Frames frames = ola.StopRecording();
        return std::make_pair(frames[1].size(), frames[2].size());
    };
    // Each frame of the output sends every universe: both come as often, but
    // for the frames the recording's ends cut and the odd datagram lost.
    const auto asOften = [](std::pair<size_t, size_t> counts) {
        const auto [fewer, more] = std::minmax(counts.first, counts.second);
        return fewer > 0 && more - fewer <= std::max<size_t>(2, more / 4);
    };
    // Two seconds of both universes, within a minute: the output pauses
    // while the engine starts again, as long as the machine takes.
    const auto bothArrive = [&](const char* when) {
        std::pair<size_t, size_t> last;
        const bool arrived = ZelTest::WaitUntil([&] { return asOften(last = record()); }, std::chrono::seconds(60));
        std::cerr << "frames in 2 s " << when << ": universe 1 " << last.first << ", universe 2 " << last.second
                  << "\n";
        return arrived;
    };
    ASSERT_TRUE(bothArrive("before the reloads")) << ola.Log() << ZelTest::ReadFileBytes(LogFile());
    const std::ptrdiff_t orange = OrangeLampPixels();

    const fs::path mapping = LibraryRoot() / "Strandel" / "mapping.stlm";
    struct Step {
        const char* what;
        int width;
        // Engine starts it costs: only a new canvas needs one.
        int restarts;
    };
    for (const Step& step : {Step{"reloaded", 16, 0}, Step{"on another canvas", 17, 1}}) {
        SCOPED_TRACE(step.what);
        const int loads = CountInLog("LED mapping \"");
        const int starts = CountInLog("] OnEngineStart called\n");
        std::string text = ZelTest::ReadFileBytes(mapping);
        text.replace(text.find("width=\"") + 7, 2, std::to_string(step.width));
        ZelTest::WriteFileBytes(mapping, text);
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return CountInLog("LED mapping \"") > loads; }, std::chrono::seconds(20),
                                       std::chrono::milliseconds(50)))
            << ZelTest::ReadFileBytes(LogFile());
        EXPECT_TRUE(bothArrive(step.what)) << ola.Log() << ZelTest::ReadFileBytes(LogFile());
        EXPECT_EQ(CountInLog("] OnEngineStart called\n"), starts + step.restarts) << ZelTest::ReadFileBytes(LogFile());
    }
    EXPECT_EQ(CountInLog("cannot bind"), 0) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_LT(OrangeLampPixels(), orange + 20) << "the LED lamp turned orange";
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The program with the Quorl-Net output on, its protocol server on
// 127.0.0.1 of the test's own network, two emulated controllers beside it
// and a server of the test standing in for the LED editor. The mapping puts
// a 4-LED strip across the top of the still (a 16 x 9 canvas) and another
// across the bottom; layer 1 shows the still on the Quorl-Net zone.
class PravionQuorlNetTest : public PravionStrandelTest {
protected:
    static constexpr uint8_t kQuorlNetOutput = 251;
    static constexpr const char* kEditorAddress = "127.0.0.5";

    static Quorl::QuorlSamplingWindow Across(uint32_t device, int width, float y)
    {
        Quorl::QuorlSamplingWindow window;
        window.deviceId = static_cast<int32_t>(device);
        window.manufacturerId = 7;
        window.pixelWidth = 4;
        window.pixelHeight = 1;
        window.mapWidth = width * 256;
        window.mapHeight = 256;
        window.centreX = width * 128;
        window.centreY = static_cast<int32_t>(y * 256);
        return window;
    }

    fs::path MappingFile() const { return LibraryRoot() / "QuorlNet" / "mappings.qrl"; }

    // The set-up written, the fixture-mode program with its Quorl-Net output
    // on, in a window, started up.
    void StartWithTheOutput()
    {
        ASSERT_NO_FATAL_FAILURE(WriteSetUp());
        WritePreferences(FixtureModePreferences(1, false) + " QUORLNETOUTPUTACTIVE=\"1\"");
        windowedDisplay_.emplace("1920x1080x24");
        ASSERT_TRUE(windowedDisplay_->IsRunning()) << "Xvfb did not start";
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    }

    void WriteSetUp()
    {
        fs::create_directories(PreferencesFolder());
        std::ofstream(PreferencesFolder() / "Quorl-Net.xml")
            << "<QuorlNet name=\"Pravion\" address=\"127.0.0.1\" discoveryIntervalMs=\"100\">"
               "<Discover address=\"127.0.0.2\"/><Discover address=\"127.0.0.3\"/><Discover address=\""
            << kEditorAddress << "\"/></QuorlNet>";
        Quorl::QuorlMapping mapping;
        mapping.canvasWidth = 16;
        mapping.canvasHeight = 9;
        mapping.windows = {Across(21, 16, 2), Across(22, 16, 7)};
        fs::create_directories(MappingFile().parent_path());
        ASSERT_EQ(Quorl::WriteMappingFile(MappingFile(), mapping), 0);
    }

    // The quadrants of the strip's LEDs, left to right, as RGB bytes.
    static std::vector<int> Expected(std::initializer_list<int> quadrants)
    {
        std::vector<int> values;
        for (int quadrant : quadrants) {
            values.insert(values.end(), kQuadrants[quadrant].begin(), kQuadrants[quadrant].end());
        }
        return values;
    }

    static std::vector<int> Frame(const ZelTest::QuorlController& controller)
    {
        const std::vector<uint8_t> bytes = controller.LastFrame(0);
        return std::vector<int>(bytes.begin(), bytes.end());
    }

    int EngineStarts() const
    {
        const std::string log = ZelTest::ReadFileBytes(LogFile());
        int count = 0;
        for (size_t at = log.find("OnEngineStart called"); at != std::string::npos;
             at = log.find("OnEngineStart called", at + 1)) {
            ++count;
        }
        return count;
    }

    fs::path OutputLog() const { return state_ / "Zelkor" / "Pravion" / "QuorlNetOutput.txt"; }
};

// Another program holds the protocol's discovery port: the program says
// that a port is taken, not that the mapping file failed, and the output's
// log names the port and the program.
TEST_F(PravionQuorlNetTest, ATakenDiscoveryPortIsToldAsSuchWithItsHolderInTheOutputsLog)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::UdpEndpoint holder("127.0.0.1", 3101);
    ASSERT_TRUE(holder.IsBound());
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    ASSERT_NO_FATAL_FAILURE(StartWithTheOutput());
    EXPECT_TRUE(WaitForLog(": QuorlNet output cannot start: a Quorl-Net port is taken by another program "
                           "(QuorlNetOutput.txt names the port and the program). QuorlNet output will be disabled.\n"))
        << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(WaitForText(OutputLog(), "UDP 3101 on 127.0.0.1 is taken by \"" + name + "\" (process " +
                                             std::to_string(::getpid()) + ")\n",
                            10s))
        << ZelTest::ReadFileBytes(OutputLog());
    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(log.find("Failed to load QuorlNet output mapping file"), std::string::npos) << log;
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

TEST_F(PravionQuorlNetTest, ControllersReceiveTheStillAndTheEditorsMappingAndStreamingAreObeyed)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::QuorlController top(ZelTest::QuorlController::Node("127.0.0.2", 21, {{4, 1}}));
    ZelTest::QuorlController bottom(ZelTest::QuorlController::Node("127.0.0.3", 22, {{4, 1}}));
    ASSERT_TRUE(top.IsBound() && bottom.IsBound());
    ASSERT_NO_FATAL_FAILURE(StartWithTheOutput());
    ASSERT_TRUE(WaitForText(OutputLog(), "Quorl-Net output: mapping \"", 60s)) << ZelTest::ReadFileBytes(LogFile());
    ASSERT_NO_FATAL_FAILURE(ShowStillOn(kQuorlNetOutput));
    enum { TL, TR, BL, BR };
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.SendUniverse();
        return Near(Frame(top), Expected({TL, TL, TR, TR})) && Near(Frame(bottom), Expected({BL, BL, BR, BR}));
    }, 60s, 100ms)) << testing::PrintToString(Frame(top)) << " " << testing::PrintToString(Frame(bottom)) << "\n"
                    << ZelTest::ReadFileBytes(OutputLog());

    // The editor hands over a mapping on another canvas: the strips change
    // places and the program restarts its engine for the new canvas.
    Quorl::QuorlServer editor;
    Quorl::QuorlSettings settings;
    settings.name = "QuorlNetMapper";
    settings.address = kEditorAddress;
    settings.discoveryTargets = {"127.0.0.1"};
    settings.discoveryIntervalMs = 100;
    ASSERT_TRUE(editor.Init(settings));
    editor.SetStreaming(false);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return editor.Pool().getNumServers() == 1; }, 60s));
    EXPECT_EQ(editor.Pool().getServer(0).name, "Pravion");
    const int starts = EngineStarts();
    Quorl::QuorlMapping swapped;
    swapped.canvasWidth = 32;
    swapped.canvasHeight = 9;
    swapped.windows = {Across(21, 32, 7), Across(22, 32, 2)};
    editor.SetMapping(swapped);
    EXPECT_EQ(editor.Pool().sendMapping(editor, 0), 0);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return EngineStarts() > starts; }, 60s)) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.SendUniverse();
        return Near(Frame(top), Expected({BL, BL, BR, BR})) && Near(Frame(bottom), Expected({TL, TL, TR, TR}));
    }, 60s, 100ms)) << testing::PrintToString(Frame(top)) << " " << testing::PrintToString(Frame(bottom));
    const auto kept = Quorl::ReadMappingFile(MappingFile());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->canvasWidth, 32);

    // Another server takes the streaming: no more frames, and the lamp of the
    // output turns orange.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return editor.Pool().getNumServers() == 1; }, 60s));
    const std::ptrdiff_t orange = OrangeLampPixels();
    EXPECT_EQ(editor.Pool().sendStreamingState(editor, 0, 0), 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int frames = top.Frames();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(top.Frames(), frames);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return OrangeLampPixels() >= orange + 20; }, 60s, 200ms))
        << orange << " orange pixels while streaming";
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// Both LED outputs with a library root whose name holds a byte outside
// UTF-8, in the C locale and a UTF-8 one: each loads its mapping from the
// root, nothing is told in a box, and the controllers receive the still.
TEST_F(PravionQuorlNetTest, BothLedOutputsLoadTheirMappingsFromARootOfAnyNameInEveryLocaleAndSend)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    windowedDisplay_.emplace("1920x1080x24");
    ASSERT_TRUE(windowedDisplay_->IsRunning()) << "Xvfb did not start";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(std::string("LC_ALL=") + locale);
        libraryRoot_ = dir_.path() / locale / "library-\xE9";
        fs::create_directories(LibraryRoot() / "001_Clips");
        WriteStill(LibraryRoot() / "001_Clips" / "002_still.png");
        ASSERT_NO_FATAL_FAILURE(WriteSetUp());
        fs::create_directories(LibraryRoot() / "Strandel");
        ASSERT_TRUE(ZelTest::WriteFileBytes(LibraryRoot() / "Strandel" / "mapping.stlm",
                                            "<StrandelMapping width=\"16\" height=\"9\"><ArtNet destination=\"127.0.0.9\"/>"
                                            "<Fixture type=\"Square2x2\" x=\"3\" y=\"1\" universe=\"1\" channel=\"1\"/>"
                                            "</StrandelMapping>"));
        fs::remove(LogFile());
        fs::remove(OutputLog());
        ZelTest::QuorlController top(ZelTest::QuorlController::Node("127.0.0.2", 21, {{4, 1}}));
        ZelTest::QuorlController bottom(ZelTest::QuorlController::Node("127.0.0.3", 22, {{4, 1}}));
        ASSERT_TRUE(top.IsBound() && bottom.IsBound());
        extraEnvironment_["LC_ALL"] = locale;
        WritePreferences(FixtureModePreferences(1, false) + " QUORLNETOUTPUTACTIVE=\"1\" STRANDELOUTPUTACTIVE=\"1\"");
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        EXPECT_TRUE(WaitForLog("LED mapping \"" + (LibraryRoot() / "Strandel" / "mapping.stlm").string() + "\": 16x9"))
            << ZelTest::ReadFileBytes(LogFile());
        EXPECT_TRUE(WaitForText(OutputLog(), "Quorl-Net output: mapping \"" + MappingFile().string() + "\"", 60s))
            << ZelTest::ReadFileBytes(LogFile());
        ASSERT_NO_FATAL_FAILURE(ShowStillOn(kQuorlNetOutput));
        enum { TL, TR, BL, BR };
        EXPECT_TRUE(ZelTest::WaitUntil([&] {
            console_.SendUniverse();
            return Near(Frame(top), Expected({TL, TL, TR, TR})) && Near(Frame(bottom), Expected({BL, BL, BR, BR}));
        }, 60s, 100ms)) << testing::PrintToString(Frame(top)) << "\n" << ZelTest::ReadFileBytes(OutputLog());
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
        const std::string log = ZelTest::ReadFileBytes(LogFile());
        EXPECT_EQ(log.find("failed to load mapping"), std::string::npos) << log;
        EXPECT_EQ(log.find("will be disabled"), std::string::npos) << log;
    }
}

// The status strip of a fixture-mode program: a show-control console on
// loopback lights its lamp.
TEST_F(PravionPlaysTest, AShowControlConsoleLightsItsStatusLamp)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(StartWindowed());
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return LitLampPixels() == 0; }, std::chrono::seconds(20),
                                   std::chrono::milliseconds(100)))
        << "no lamp lit before the consoles";
    ASSERT_TRUE(console_.ConnectShowControl()) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return LitLampPixels() >= 20; }, std::chrono::seconds(20),
                                   std::chrono::milliseconds(100)));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// A console whose levels move lights the DMX lamp of the running program;
// once they stand still the lamp goes out again.
TEST_F(PravionPlaysTest, AConsolesMovingLevelsLightTheDmxLamp)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(StartWindowed());
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return LitLampPixels() == 0; }, std::chrono::seconds(20),
                                   std::chrono::milliseconds(100)))
        << "no lamp lit before the console";
    // A fader of layer 1's fixture moving up and down, one datagram each
    // 20 ms: every datagram changes a patched channel.
    uint8_t level = 0;
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        for (int i = 0; i < 5; ++i) {
            console_.SetLayer(0, 5, level);
            level = static_cast<uint8_t>(level + 7);
            console_.SendUniverse();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return LitLampPixels() >= 20;
    }, std::chrono::seconds(20), std::chrono::milliseconds(0)))
        << ZelTest::ReadFileBytes(LogFile());
    // The same levels again change nothing: the lamp goes out.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.SendUniverse();
        return LitLampPixels() == 0;
    }, std::chrono::seconds(20), std::chrono::milliseconds(40)));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// A console's brightness fader turns the master panel's knob in the running
// program: to its first frame at 0 and to its last at full.
TEST_F(PravionPlaysTest, AConsolesBrightnessTurnsTheMasterKnob)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(StartWindowed());
    constexpr int kFirst = 1;
    constexpr int kLast = 22;
    // At home the brightness is at its middle; the other knobs of the
    // window (the master's and the layer panel's) stay as they are.
    int atZero = -1;
    int atFull = -1;
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.SendUniverse();
        const ZelTest::CapturedWindow shot = FixtureModeWindow();
        const int zeroBefore = atZero;
        const int fullBefore = atFull;
        atZero = CountKnobFrames(shot, kFirst);
        atFull = CountKnobFrames(shot, kLast);
        return atZero > 0 && atZero == zeroBefore && atFull == fullBefore;
    }, std::chrono::seconds(30), std::chrono::milliseconds(300)))
        << "knobs at 0: " << atZero << ", at full: " << atFull;
    console_.SetMaster(11, 0);
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.SendUniverse();
        return CountKnobFrames(FixtureModeWindow(), kFirst) == atZero + 1;
    }, std::chrono::seconds(20), std::chrono::milliseconds(100)));
    console_.SetMaster(11, 255);
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.SendUniverse();
        const ZelTest::CapturedWindow shot = FixtureModeWindow();
        return CountKnobFrames(shot, kLast) == atFull + 1 && CountKnobFrames(shot, kFirst) == atZero;
    }, std::chrono::seconds(20), std::chrono::milliseconds(100)));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The output as a first start sets it up (800 x 600, exclusive mode and
// fitting to the screen as the preferences give them) on a display larger
// than that, driven through the main window's keys as a person would.
class PravionDefaultOutputTest : public PravionPlaysTest {
protected:
    // Only the console's patch: every output preference is the first start's.
    static std::string PatchOnly()
    {
        return "APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
               "LAYERSFIXTURE=\"Layer Full 1.1\" MASTERFIXTURE=\"Master Full 1.0\" MASTERACTIVE=\"1\" "
               "MASTERUNIVERSE=\"0\" MASTERSTARTCHANNEL=\"498\" NUMBEROFLAYERS=\"2\" LAYERSUNIVERSE_0=\"0\" "
               "LAYERSSTARTCHANNEL_0=\"1\" LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\"";
    }

    // A key with Control held, pressed where the keyboard focus is: no
    // window is given the focus for it.
    static bool PressControlAndKey(const char* key)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        const KeyCode control = XKeysymToKeycode(display, XStringToKeysym("Control_L"));
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
        const bool pressed = control != 0 && code != 0 && XTestFakeKeyEvent(display, control, 1, CurrentTime) != 0 &&
                             XTestFakeKeyEvent(display, code, 1, CurrentTime) != 0 &&
                             XTestFakeKeyEvent(display, code, 0, CurrentTime) != 0 &&
                             XTestFakeKeyEvent(display, control, 0, CurrentTime) != 0;
        XSync(display, 0);
        XCloseDisplay(display);
        return pressed;
    }

    // Ctrl+F until the output is as wanted: while the engine starts again
    // after a toggle the program refuses the command (and logs it), so the
    // key is pressed again after a while, as a person would.
    static bool ControlFUntil(const std::function<bool()>& wanted)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!PressControlAndKey("f")) {
                return false;
            }
            if (ZelTest::WaitUntil(wanted, std::chrono::seconds(5), std::chrono::milliseconds(100))) {
                return true;
            }
        }
        return false;
    }

    // The title of the top-level window that holds the keyboard focus.
    static std::string FocusedTitle()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return "";
        }
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        std::string title;
        // Up to the root's child, looking for a title on the way.
        for (Window at = focus; at > static_cast<Window>(PointerRoot) && title.empty();) {
            title = ZelTest::Detail::WindowTitle(display, at);
            Window root = 0;
            Window up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, at, &root, &up, &children, &count) == 0) {
                break;
            }
            if (children != nullptr) {
                XFree(children);
            }
            at = up == root ? 0 : up;
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return title;
    }

    // The output window's place and size on the screen; width 0 without one.
    static ShownRect OutputRect()
    {
        ShownRect rect;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return rect;
        }
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kOutputWindowTitle);
        XWindowAttributes attributes{};
        Window child = 0;
        if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rect.x, &rect.y, &child) != 0) {
            rect.width = attributes.width;
            rect.height = attributes.height;
            // The toolkit's hint to a window manager: no frame, no title bar.
            const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", 1);
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (hints != 0 &&
                XGetWindowProperty(display, window, hints, 0, 5, 0, AnyPropertyType, &type, &format, &items, &after,
                                   &data) == 0 &&
                data != nullptr && format == 32 && items >= 3) {
                const auto* values = reinterpret_cast<const long*>(data);
                rect.undecorated = (values[0] & 2) != 0 && values[2] == 0;
            }
            if (data != nullptr) {
                XFree(data);
            }
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return rect;
    }

    // Whether the screen shows the still over all of it: each corner and
    // each side of the quadrants' middle lines shows its quadrant, so the
    // picture keeps the screen's proportions, its own.
    static bool ScreenShowsTheStill(std::string& seen)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        const int width = DisplayWidth(display, 0);
        const int height = DisplayHeight(display, 0);
        const std::vector<ZelTest::Bgra> screen =
            ZelTest::Detail::ReadImage(display, DefaultRootWindow(display), width, height);
        XCloseDisplay(display);
        if (screen.size() != static_cast<size_t>(width) * height) {
            return false;
        }
        // Inside each quadrant: near its outer corner and near the middle.
        const int margin = 8;
        const int nearMiddleX = width / 2 - width / 40;
        const int nearMiddleY = height / 2 - height / 40;
        struct Point {
            int x, y, quadrant;
        };
        const std::vector<Point> points = {
            {margin, margin, 0},
            {nearMiddleX, nearMiddleY, 0},
            {width - 1 - margin, margin, 1},
            {width - 1 - nearMiddleX, nearMiddleY, 1},
            {margin, height - 1 - margin, 2},
            {nearMiddleX, height - 1 - nearMiddleY, 2},
            {width - 1 - margin, height - 1 - margin, 3},
            {width - 1 - nearMiddleX, height - 1 - nearMiddleY, 3},
        };
        seen.clear();
        bool all = true;
        for (const Point& point : points) {
            const ZelTest::Bgra& p = screen[static_cast<size_t>(point.y) * width + point.x];
            const auto& colour = kQuadrants[static_cast<size_t>(point.quadrant)];
            const bool near = std::abs(p.r - colour[0]) <= kTolerance && std::abs(p.g - colour[1]) <= kTolerance &&
                              std::abs(p.b - colour[2]) <= kTolerance;
            all = all && near;
            seen += " (" + std::to_string(point.x) + "," + std::to_string(point.y) + ")=" + std::to_string(p.r) + "," +
                    std::to_string(p.g) + "," + std::to_string(p.b);
        }
        return all;
    }

    // Display > Toggle Fullscreen through the menu bar's keys in the main
    // window: F10, Right to the fourth menu, Down to its first item, Return.
    static bool ChooseToggleFullscreen()
    {
        if (!ZelTest::PressKeyIn(kMainWindowTitle, "F10")) {
            return false;
        }
        ZelTest::XPointer keys;
        for (const char* key : {"Right", "Right", "Right", "Down", "Return"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            keys.Key(key);
        }
        return true;
    }
};

// Display > Toggle Fullscreen with the first start's output preferences on a
// 1920 x 1080 display: a borderless window covers the whole display and the
// 800 x 600 output is scaled to fill it, so the 16:9 still keeps its
// proportions; 800 x 600 is no mode of the display, so exclusive mode (shown
// greyed and off) is not acted on; and the main window keeps the keyboard:
// Ctrl+F leaves the full screen and takes it again at once.
TEST_F(PravionDefaultOutputTest, ToggleFullscreenFillsTheLargerDisplayKeepsTheStillsShapeAndTheKeyboard)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay screen("1920x1080x24");
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    WritePreferences(PatchOnly());
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(console_.ConnectShowControl());
    console_.SetLayer(0, kVisualLibrary, 1);
    console_.SetLayer(0, kVisualFile, 2);
    console_.SetLayer(0, kTransparency, 255);
    ASSERT_TRUE(console_.WaitForLayer(0, {1, 2, L"002_still.png"}));
    ASSERT_FALSE(ZelTest::IsWindowShown(kOutputWindowTitle));

    ASSERT_TRUE(ChooseToggleFullscreen());
    const auto fillsTheScreen = [&](std::string& seen) {
        console_.SendUniverse();
        const ShownRect rect = OutputRect();
        seen = "output " + std::to_string(rect.width) + "x" + std::to_string(rect.height) + " at " +
               std::to_string(rect.x) + "," + std::to_string(rect.y) + ";";
        std::string pixels;
        const bool still = ScreenShowsTheStill(pixels);
        seen += pixels;
        return rect.x == 0 && rect.y == 0 && rect.width == 1920 && rect.height == 1080 && still;
    };
    std::string seen;
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fillsTheScreen(seen); }, std::chrono::seconds(30),
                                   std::chrono::milliseconds(200)))
        << seen;
    EXPECT_TRUE(OutputRect().undecorated);
    EXPECT_NE(FocusedTitle().find(kMainWindowTitle), std::string::npos) << FocusedTitle();
    // The display was not taken for a mode it does not have.
    EXPECT_EQ(CountInLog("Capturing Display"), 0) << ZelTest::ReadFileBytes(LogFile());

    // Ctrl+F where the keyboard is: the full screen goes, and comes back.
    const auto outputShown = [] { return ZelTest::IsWindowShown(kOutputWindowTitle); };
    EXPECT_TRUE(ControlFUntil([&] { return !outputShown(); }))
        << "Ctrl+F left the full screen on; the keyboard is with \"" << FocusedTitle() << "\"";
    EXPECT_TRUE(ControlFUntil(outputShown)) << "the keyboard is with \"" << FocusedTitle() << "\"";
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return fillsTheScreen(seen); }, std::chrono::seconds(30),
                                   std::chrono::milliseconds(200)))
        << seen;
    EXPECT_TRUE(ControlFUntil([&] { return !outputShown(); }));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

} // namespace
