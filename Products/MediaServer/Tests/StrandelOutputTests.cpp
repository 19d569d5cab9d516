// The LED-mapping output plug-in as the host's loader drives it: its entry
// points, the ArtDmx it sends through the host's Art-Net service, its
// statuses, the files it refuses and the console merge.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

#include "ArtNet/ZelArtNetService.h"
#include "LEDPluginTestSupport.h"
#include "Pointers/ZelSingleton.h"
#include "System/BlitterService.h"
#include "System/WideText.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/RunProgram.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using LEDPluginTest::BitmapLoader;
using LEDPluginTest::ScopedSetupData;
using Datagram = std::vector<uint8_t>;

// Where the mapping sends: another loopback address, so the test's socket
// takes the datagrams and not the service's own.
constexpr const char* kNode = "127.0.0.2";

// Truncates, so a second call replaces the file's whole text, and binary mode keeps the bytes as
// given. The stream is a temporary that closes at the end of the statement, so the text is on file
// before a caller changes the write time or loads it.
void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The fixtures and the node go in unescaped, so a test can pass fixture elements, a huge XML
// comment or a destination that is no address.
std::string MappingText(int width, int height, const std::string& fixtures, const std::string& node = kNode)
{
    return "<StrandelMapping width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\">\n  <ArtNet destination=\"" + node + "\"/>\n" + fixtures + "</StrandelMapping>\n";
}

// The numbers are plain ints with no range check, so that a refusal test can write universe 32768
// or a fixture off the canvas.
std::string FixtureText(const std::string& type, int x, int y, int universe, int channel)
{
    return "  <Fixture type=\"" + type + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" universe=\"" + std::to_string(universe) + "\" channel=\"" + std::to_string(channel) + "\"/>\n";
}

// Puts the 15-bit port address together from the header's SubUni and Net bytes: 0x23 and 0x01 give
// 0x123. The datagram must hold at least 16 bytes; SendUntil checks the size before it calls this.
uint16_t PortAddressOf(const Datagram& datagram)
{
    return static_cast<uint16_t>(datagram[14] | (datagram[15] << 8));
}

// The host's side: the binaries folder of a tree holding the shipped fixture
// library, the Art-Net service listening on 127.0.0.1, the test's node on
// 127.0.0.2 at the same port, and the plug-in's loader.
class StrandelOutputTest : public testing::Test {
protected:
    // The folder tree and the alias are in place before a test loads the plug-in. A failed
    // assertion in here skips the test's body, but TearDown still runs.
    void SetUp() override
    {
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        fs::create_directories(root_.path() / "bin");
        fs::create_directories(FixtureFile().parent_path());
        // Each test gets its own copy of the library, so a test may overwrite or remove it without
        // touching the shipped file.
        fs::copy_file(ZEL_STRANDEL_FIXTURES, FixtureFile());
        previousBin_ = Path::FindAlias(L"bin");
        Path::SetAlias(L"bin", (root_.path() / "bin").wstring());
        // One port number serves two sockets, which works because they bind different loopback
        // addresses. A mapping names just an address, so the node has to listen on the service's
        // port.
        port_ = ZelTest::FreeLoopbackPort();
        service_ = std::make_shared<Zel::ArtNetService>("Pravion", "Pravion", false);
        service_->SetListening(boost::asio::ip::make_address_v4("127.0.0.1"), port_);
        // The singleton shares ownership with service_, so TearDown has to reset both before the
        // service can go.
        Zel::Singleton<Zel::ArtNetService>::instance_ = service_;
        node_ = std::make_unique<ZelTest::UdpEndpoint>(kNode, port_);
        ASSERT_TRUE(node_->IsBound());
    }
    void TearDown() override
    {
        // The plug-in goes first, while the Art-Net service, the alias and the blitter service it
        // ran with are still there.
        loader_.reset();
        Zel::Singleton<Zel::ArtNetService>::instance_.reset();
        service_.reset();
        Path::SetAlias(L"bin", previousBin_.value_or(std::wstring()));
        BlitterService::Release();
    }

    // The library lies in share, beside the bin folder that the alias names, not inside it.
    fs::path FixtureFile() const { return root_.path() / "share" / "Pravion" / "StrandelFixtures.xml"; }
    fs::path MappingFile() const { return root_.path() / "mapping.stlm"; }

    // The plug-in loaded through the host's loader, no mapping yet.
    BitmapLoader& LoadPlugin()
    {
        // A second call replaces the loader, so a reference from an earlier call is no longer
        // valid. The check on Load is an EXPECT because a fatal assertion cannot be used in a
        // function that returns a value.
        loader_ = std::make_unique<BitmapLoader>();
        EXPECT_TRUE(loader_->Load(Path(Utf8ToWide(ZEL_STRANDEL_OUTPUT)), L"Zelkor Pravion 5.3.1"));
        return *loader_;
    }
    // With the mapping written and loaded, started.
    BitmapLoader& Started(const std::string& mapping)
    {
        // The file must exist before LoadMapping reads it, and the mapping must be loaded before
        // Start.
        WriteText(MappingFile(), mapping);
        BitmapLoader& loader = LoadPlugin();
        EXPECT_TRUE(loader.LoadMapping(Path(MappingFile().wstring())));
        loader.Start(nullptr);
        return loader;
    }
    // One engine frame: the picture given as red, green, blue bytes row after row.
    void SendFrame(const std::vector<uint8_t>& rgb)
    {
        // The size comes from the loader, so the picture must fit the canvas now loaded: 4 x 2
        // takes 24 bytes of rgb, which become 32 bytes of bitmap.
        const int32_t width = loader_->GetOutputWidth();
        const int32_t height = loader_->GetOutputHeight();
        std::vector<uint8_t> bgra;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            // The bitmap wants blue first and an opaque alpha: 11, 12, 13 goes in as 13, 12, 11,
            // 255. The datagrams are expected to carry red first again.
            bgra.insert(bgra.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 255});
        }
        ASSERT_EQ(bgra.size(), static_cast<size_t>(width * height * 4));
        loader_->SetBitmap(width, height, bgra);
        // The frame is read back before it is sent. A failed assertion leaves just this helper,
        // and the calling test goes on.
        ASSERT_TRUE(loader_->ReadBackFrame(nullptr));
        loader_->SendFrame();
    }
    // Frames of the picture until the node gets a datagram of the universe
    // that satisfies the check, or the deadline passes.
    template <typename Check>
    std::optional<Datagram> SendUntil(const std::vector<uint8_t>& rgb, uint16_t universe, Check check)
    {
        std::optional<Datagram> found;
        ZelTest::WaitUntil([&] {
            // A fresh frame goes out at each try, because what the check waits for, such as
            // console data reaching the service, may arrive after an earlier frame was sent.
            SendFrame(rgb);
            // Takes what has arrived until 20 ms pass with nothing. Datagrams of other universes,
            // or ones that fail the check, are dropped, so a later call cannot count on finding
            // them.
            while (std::optional<Datagram> datagram = node_->Receive(std::chrono::milliseconds(20))) {
                // The header is 18 bytes, so a size above 18 means at least one channel. The size
                // is tested first because PortAddressOf and the check index into the datagram.
                if (datagram->size() > 18 && PortAddressOf(*datagram) == universe && check(*datagram)) {
                    found = std::move(datagram);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Sets the write time from the file's previous one, so the change shows even if both writes
    // fall within the same clock step of the file system. The shifts add up: 5 and then 10 seconds
    // leave the file 15 seconds past its first time.
    void TouchMapping(const std::string& text, int secondsLater)
    {
        const fs::file_time_type before = fs::last_write_time(MappingFile());
        WriteText(MappingFile(), text);
        fs::last_write_time(MappingFile(), before + std::chrono::seconds(secondsLater));
    }
    int StatusAfterReloadCheck(int awaited)
    {
        // Returns the last status read, so a failed wait reports what the plug-in really answered.
        // The status is read once per try and the loop stops at a match, because the reload
        // statuses 2 and 1 are expected to show once and then give way to 0.
        int status = 0;
        ZelTest::WaitUntil(
            [&] {
                loader_->ProcessArtNetTrigger();
                status = loader_->GetStatus();
                return status == awaited;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(50));
        return status;
    }

    // Members are destroyed in reverse order, so the log capture outlives the folder, the sockets
    // and the loader.
    ZelTest::CapturedLog log_;
    ScopedSetupData setup_;
    ZelTest::TempDir root_;
    // Empty if no bin alias was set before the test; TearDown then sets an empty string.
    std::optional<std::wstring> previousBin_;
    uint16_t port_ = 0;
    std::shared_ptr<Zel::ArtNetService> service_;
    std::unique_ptr<ZelTest::UdpEndpoint> node_;
    std::unique_ptr<BitmapLoader> loader_;
};

TEST_F(StrandelOutputTest, TheLibraryExportsAllTwentyTwoNamesAndTheLoaderTakesIt)
{
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not at a later call. RTLD_LOCAL keeps its names out of the global scope.
    void* library = ::dlopen(ZEL_STRANDEL_OUTPUT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name : LEDOutputPlugin::kEntryPointNames) {
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    }
    ::dlclose(library);
    BitmapLoader& loader = LoadPlugin();
    ASSERT_TRUE(loader.IsLoaded());
    // The optional ones answer, so they were bound: no mapping, no universes.
    EXPECT_EQ(loader.GetUsedUniversesCount(), 0);
    // Starts at a value the plug-in is not expected to give, so the 0 below proves that the call
    // wrote the mode although it returned false.
    int mode = -1;
    EXPECT_FALSE(loader.GetMergerStatus(&mode));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(loader.GetStatus(), -2);
}

TEST_F(StrandelOutputTest, EachUniverseGetsOneArtDmxFieldByFieldInPixelOrder)
{
    // A 4 x 2 canvas: one pixel on universe 1 from channel 1 (3 channels, so
    // padded to 4), a 2 x 2 square on port address 0x123 from channel 10.
    Started(MappingText(4, 2, FixtureText("Pixel", 1, 0, 1, 1) + FixtureText("Square2x2", 2, 0, 0x123, 10)));
    uint16_t universes[4] = {};
    ASSERT_EQ(loader_->GetUsedUniverses(universes, 4), 2);
    EXPECT_EQ(universes[0], 1);
    EXPECT_EQ(universes[1], 0x123);

    std::vector<uint8_t> rgb;
    // Pixel i gets 10i+1, 10i+2 and 10i+3, so pixel 1 is 11, 12, 13 and pixel 7 is 71, 72, 73. No
    // value occurs twice, so a swapped pixel or colour shows.
    for (uint8_t i = 0; i < 8; ++i) {
        rgb.insert(rgb.end(), {static_cast<uint8_t>(10 * i + 1), static_cast<uint8_t>(10 * i + 2),
                               static_cast<uint8_t>(10 * i + 3)});
    }
    SendFrame(rgb);
    // One frame gives one datagram for each used universe, and they are expected in the order
    // GetUsedUniverses lists them: 1, then 0x123.
    const std::optional<Datagram> first = node_->Receive();
    const std::optional<Datagram> second = node_->Receive();
    ASSERT_TRUE(first && second);
    const Datagram expectedFirst = {
        'A', 'r', 't', '-', 'N', 'e', 't', 0, // ID
        0x00, 0x50,                           // OpDmx, low byte first
        0x00, 14,                             // protocol 14
        1,                                    // sequence: the first datagram
        0,                                    // physical port
        0x01, 0x00,                           // SubUni, Net: universe 1
        0x00, 0x04,                           // length 4, high byte first: 3 channels padded
        11, 12, 13,                           // pixel (1, 0)
        0,                                    // padding
    };
    EXPECT_EQ(*first, expectedFirst);
    Datagram expectedSecond = {
        'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 14, 1, 0,
        0x23, 0x01, // SubUni 0x23, Net 0x01
        0x00, 22,   // channels 10 to 21, even already
    };
    // The 18 header bytes are followed by nine zero channels, since the fixture starts at channel
    // 10 and ArtDmx data begins at channel 1.
    expectedSecond.resize(18 + 9, 0); // channels 1 to 9 are nobody's
    // The square's pixels in the fixture type's order: (0,0), (1,0), (1,1), (0,1) from (2,0).
    for (const int pixel : {2, 3, 7, 6}) {
        expectedSecond.insert(expectedSecond.end(), rgb.begin() + pixel * 3, rgb.begin() + pixel * 3 + 3);
    }
    // Nine empty channels and twelve of the square make 21, so one zero pads the data to the even
    // length 22 given in the header.
    expectedSecond.push_back(0);
    EXPECT_EQ(*second, expectedSecond);

    // The sequence counts on to 255 and wraps to 1, never 0.
    for (int frame = 2; frame <= 256; ++frame) {
        SendFrame(rgb);
        for (int universe = 0; universe < 2; ++universe) {
            const std::optional<Datagram> datagram = node_->Receive();
            ASSERT_TRUE(datagram) << frame;
            ASSERT_EQ((*datagram)[12], frame <= 255 ? frame : 1) << frame;
        }
    }
}

TEST_F(StrandelOutputTest, TheStatusFollowsTheMappingFileAndItsCanvas)
{
    WriteText(MappingFile(), MappingText(4, 2, FixtureText("Pixel", 0, 0, 1, 1)));
    BitmapLoader& loader = LoadPlugin();
    EXPECT_EQ(loader.GetStatus(), -2);
    ASSERT_TRUE(loader.LoadMapping(Path(MappingFile().wstring())));
    loader.Start(nullptr);
    EXPECT_EQ(loader.GetStatus(), 0);

    // Touched, the same canvas: reloaded once, then running again.
    TouchMapping(MappingText(4, 2, FixtureText("Pixel", 3, 1, 2, 1)), 5);
    // The helper has read the 2 already, so the next read must give 0 again.
    EXPECT_EQ(StatusAfterReloadCheck(2), 2);
    EXPECT_EQ(loader.GetStatus(), 0);
    uint16_t universe = 0;
    ASSERT_EQ(loader.GetUsedUniverses(&universe, 1), 1);
    EXPECT_EQ(universe, 2) << "the reloaded mapping is in use";

    // Another canvas: the host must load it again before frames flow.
    TouchMapping(MappingText(8, 2, FixtureText("Pixel", 7, 1, 2, 1)), 10);
    // Status 1 also shows once. The 0 after it does not mean that frames flow: the old canvas
    // stays in force until LoadMapping is called again.
    EXPECT_EQ(StatusAfterReloadCheck(1), 1);
    EXPECT_EQ(loader.GetStatus(), 0);
    // Clears earlier datagrams, so that one arriving below could only come from the frame sent
    // next.
    node_->Drain();
    // The loader still reports 4 x 2 here, so the 24 bytes pass SendFrame's size check and the
    // frame does reach the plug-in.
    SendFrame(std::vector<uint8_t>(4 * 2 * 3, 9));
    EXPECT_FALSE(node_->Receive(std::chrono::milliseconds(200))) << "a frame of the old canvas is not sent";
    ASSERT_TRUE(loader.LoadMapping(Path(MappingFile().wstring())));
    EXPECT_EQ(loader.GetOutputWidth(), 8);
    EXPECT_EQ(loader.GetStatus(), 0);
}

TEST_F(StrandelOutputTest, EveryHostileMappingOrFixtureFileIsRefusedWithALineNamingIt)
{
    const std::string goodFixtures = ZelTest::ReadFileText(ZEL_STRANDEL_FIXTURES);
    // Left without its closing tag, so that the oversized case can add a comment before closing it
    // and stay well-formed XML.
    const std::string fixtureLibrary = "<StrandelFixtures><FixtureType name=\"Pixel\"><Pixel x=\"0\" y=\"0\"/>"
                                       "</FixtureType>";
    // An empty fixtures text means that no library file is written. The logged text is a part of
    // the expected log line, enough to tell one refusal from another.
    struct Case {
        const char* what;
        std::string mapping;
        std::string fixtures;
        const char* logged;
    };
    const std::string fine = FixtureText("Pixel", 0, 0, 1, 1);
    // Each case spoils one of the two files and keeps the other good, so the refusal has one
    // cause. Several values lie just past a limit: universe 32768 after 32767, and x=4 on a canvas
    // whose columns are 0 to 3.
    const std::vector<Case> cases = {
        {"a mapping over 16 MiB",
         MappingText(4, 2, fine + "<!--" + std::string(16 * 1024 * 1024, 'x') + "-->\n"), goodFixtures,
         "mapping.stlm\" has"},
        {"a universe above 32767", MappingText(4, 2, FixtureText("Pixel", 0, 0, 32768, 1)), goodFixtures,
         "universe=32768"},
        {"channels past 512", MappingText(16, 2, FixtureText("Bar8", 0, 0, 1, 490)), goodFixtures, "channel=490"},
        {"a fixture off the canvas", MappingText(4, 2, FixtureText("Pixel", 4, 0, 1, 1)), goodFixtures, "x=4"},
        {"a fixture reaching past the canvas", MappingText(4, 2, FixtureText("Bar8", 0, 0, 1, 1)), goodFixtures,
         "reaches past"},
        {"an unknown fixture type", MappingText(4, 2, FixtureText("Cloud", 0, 0, 1, 1)), goodFixtures,
         "names no type"},
        {"a canvas of no width", MappingText(0, 2, fine), goodFixtures, "width=0"},
        {"a mapping that is not XML", "<StrandelMapping width=", goodFixtures, "is not XML"},
        {"a mapping without a destination", "<StrandelMapping width=\"4\" height=\"2\"/>", goodFixtures,
         "destination"},
        {"a destination that is no address", MappingText(4, 2, fine, "node.local"), goodFixtures, "destination"},
        {"a fixture library that is not XML", MappingText(4, 2, fine), "<StrandelFixtures>", "is not XML"},
        {"a fixture library over 16 MiB", MappingText(4, 2, fine),
         fixtureLibrary + "<!--" + std::string(16 * 1024 * 1024, 'x') + "--></StrandelFixtures>",
         "StrandelFixtures.xml\" has"},
        {"a pixel at a negative place", MappingText(4, 2, fine),
         "<StrandelFixtures><FixtureType name=\"Pixel\"><Pixel x=\"-1\" y=\"0\"/></FixtureType></StrandelFixtures>",
         "x=-1"},
        {"a type of more pixels than a universe holds", MappingText(4, 2, fine),
         [] {
             std::string text = "<StrandelFixtures><FixtureType name=\"Pixel\">";
             // At three channels a pixel, 171 pixels need 513 channels, one more than a universe's
             // 512; 170 would need 510 and fit.
             for (int i = 0; i < 171; ++i) {
                 text += "<Pixel x=\"0\" y=\"0\"/>";
             }
             return text + "</FixtureType></StrandelFixtures>";
         }(),
         "has 171 pixels"},
        {"a missing fixture library", MappingText(4, 2, fine), "", "cannot read"},
    };
    for (const Case& test : cases) {
        WriteText(MappingFile(), test.mapping);
        // Removed first, so the missing-library case does not find the file of the case before.
        // Removing a file that is not there is no error.
        fs::remove(FixtureFile());
        if (!test.fixtures.empty()) {
            WriteText(FixtureFile(), test.fixtures);
        }
        BitmapLoader& loader = LoadPlugin();
        EXPECT_FALSE(loader.LoadMapping(Path(MappingFile().wstring()))) << test.what;
        EXPECT_EQ(loader.GetStatus(), -2) << test.what;
        // Unloads the plug-in before the log is taken, so that the next case starts with a new
        // loader and no mapping.
        loader_.reset();
        const std::string text = log_.TakeNew();
        // The log excerpt is cut to 2000 characters to keep a failure message readable.
        EXPECT_NE(text.find(test.logged), std::string::npos) << test.what << "\n" << text.substr(0, 2000);
    }
    // The same files made sound load.
    WriteText(FixtureFile(), goodFixtures);
    WriteText(MappingFile(), MappingText(4, 2, fine));
    EXPECT_TRUE(LoadPlugin().LoadMapping(Path(MappingFile().wstring())));
}

TEST_F(StrandelOutputTest, ASendWithoutARouteFailsUntilTheRouteIsBack)
{
    // The test changes the kernel's routing table, so it needs a network of its own to leave the
    // machine's routes alone.
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Started(MappingText(4, 2, FixtureText("Pixel", 0, 0, 1, 1)));
    const std::vector<uint8_t> rgb(4 * 2 * 3, 7);
    // A first frame that arrives shows that the route worked before it is blocked.
    SendFrame(rgb);
    ASSERT_TRUE(node_->Receive());
    EXPECT_EQ(loader_->GetStatus(), 0);

    ASSERT_EQ(ZelTest::RunProgram({"ip", "route", "add", "unreachable", "127.0.0.2/32", "table", "local"}).exitCode, 0);
    SendFrame(rgb);
    EXPECT_EQ(loader_->GetStatus(), -1);
    SendFrame(rgb);
    EXPECT_EQ(loader_->GetStatus(), -1) << "while sends fail";

    ASSERT_EQ(ZelTest::RunProgram({"ip", "route", "del", "unreachable", "127.0.0.2/32", "table", "local"}).exitCode, 0);
    // The status changes back through a send that succeeds; no reload or restart comes between.
    SendFrame(rgb);
    EXPECT_EQ(loader_->GetStatus(), 0);
    EXPECT_TRUE(node_->Receive());
}

TEST_F(StrandelOutputTest, AConsolesUniversesMergeInTheirModeAndOthersPassAsThePictureHasThem)
{
    // Universes 1 and 2 come from the console too; universe 3 only from the picture.
    BitmapLoader& loader = Started(MappingText(
        4, 1, FixtureText("Pixel", 0, 0, 1, 1) + FixtureText("Pixel", 1, 0, 2, 1) + FixtureText("Pixel", 2, 0, 3, 1)));
    int mode = -1;
    EXPECT_FALSE(loader.GetMergerStatus(&mode));
    // Three inputs, 0 to 2. Universe 3 is left out on purpose, so it must pass unmerged.
    const uint16_t inputs[] = {0, 1, 2};
    loader.SetArtNetDMXInputSettings(true, L"", inputs, 3);
    EXPECT_TRUE(loader.GetMergerStatus(&mode));

    // The console sends to the service's own port: 100, 50, 250 on both universes.
    ZelTest::UdpEndpoint console("127.0.0.1", 0);
    ASSERT_TRUE(console.SendTo("127.0.0.1", port_, ArtNetTest::ArtDmx(0, 1, {100, 50, 250, 0})));
    ASSERT_TRUE(console.SendTo("127.0.0.1", port_, ArtNetTest::ArtDmx(0, 2, {100, 50, 250, 0})));
    // The three mapped pixels have the same colour, so one expected result serves both merged
    // universes. The fourth pixel has no fixture.
    const std::vector<uint8_t> rgb = {200, 20, 250, 200, 20, 250, 200, 20, 250, 0, 0, 0};
    struct Case {
        int mode;
        uint8_t intensity;
        std::vector<uint8_t> channels;
    };
    // In mode 4, 200 x 100 / 255 is 78.4 and 20 x 50 / 255 is 3.9, which give 78 and 3, so
    // fractions are dropped. In mode 7, 50 - 20 leaves 30, while 100 - 200 is held at 0. No two
    // neighbouring cases expect the same channels, and the first differs from the bare picture, so
    // a late datagram of the previous mode cannot pass for the new one.
    const std::vector<Case> cases = {
        {1, 255, {200, 50, 250, 0}}, // the higher
        {4, 255, {78, 3, 245, 0}},   // p x d / 255
        {8, 255, {0, 0, 0, 0}},      // zeros
        {5, 255, {255, 70, 255, 0}}, // added, held at 255
        {2, 51, {20, 10, 50, 0}},    // the lower, the console at a fifth: 20, 10, 50
        {7, 255, {0, 30, 0, 0}},     // console less picture
    };
    for (const Case& test : cases) {
        loader.SetStrandelMode(test.mode);
        loader.SetMergerIntensity(test.intensity);
        for (const uint16_t universe : {1, 2}) {
            // Waits for a match because the console's datagrams reach the service on their own
            // time. The comparison takes in the padding byte, hence four values per case.
            const std::optional<Datagram> datagram = SendUntil(rgb, universe, [&](const Datagram& d) {
                return std::vector<uint8_t>(d.begin() + 18, d.end()) == test.channels;
            });
            EXPECT_TRUE(datagram) << "mode " << test.mode << " universe " << universe;
        }
        EXPECT_TRUE(loader.GetMergerStatus(&mode));
        EXPECT_EQ(mode, test.mode);
    }

    // Mode 9 sends nothing on the merged universes; universe 3 goes on.
    loader.SetStrandelMode(9);
    SendFrame(rgb);
    // Drained after the mode change, so datagrams left from the earlier modes are gone before the
    // count below starts.
    node_->Drain();
    for (int frame = 0; frame < 5; ++frame) {
        SendFrame(rgb);
        // One datagram is read per frame. Were universe 1 or 2 still sent, one of its datagrams
        // would turn up here in place of universe 3 within the five rounds.
        const std::optional<Datagram> datagram = node_->Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(PortAddressOf(*datagram), 3);
        EXPECT_EQ(std::vector<uint8_t>(datagram->begin() + 18, datagram->end()),
                  (std::vector<uint8_t>{200, 20, 250, 0}));
    }
    // Without the input, nothing is merged.
    loader.SetArtNetDMXInputSettings(false, L"", nullptr, 0);
    EXPECT_FALSE(loader.GetMergerStatus(&mode));
    // Mode 9 is still set, yet universe 1 is sent again with the picture's own 200 and 20, so the
    // mode has no effect once the input is off.
    EXPECT_TRUE(SendUntil(rgb, 1, [](const Datagram& d) { return d[18] == 200 && d[19] == 20; }));
}

} // namespace
