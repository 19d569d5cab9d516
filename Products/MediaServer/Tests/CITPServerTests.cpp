/*
 * Runs a CITPServer on loopback and talks to it as lighting consoles do, through real TCP and UDP
 * sockets. The fixture builds a small media library, installs the services the server needs and
 * replaces its clock, so periods and timeouts pass as fast as the test calls Beat. A test sends
 * request bytes, lets heartbeats pass and takes the answers from the Console's message queue, or
 * multicast datagrams from a MulticastListener. Fake time and socket delivery are separate:
 * heartbeats move the first, short real waits cover the second. Many tests end a series with a
 * request whose answer proves that what was sent before it has been handled.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Application/MSEX/CITPServer.h"
#include "CITPTestConsole.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "FakeQoxIntegration.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Project.h"
#include "Model/RenderLayerManagerService.h"
#include "Renderer/Texture.h"
#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "MediaLibraryFixture.h"
#include "System/ApplicationBase.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "SystemAdapters/Linux/LinuxDatagramSocketService.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WxGuiApp.h"

using namespace CITPTest;

namespace {

// The application as the server asks it for its title and version.
class TitledApplication final : public ApplicationBase {
public:
    bool Initialize(int, wchar_t**) override { return true; }
    bool InitPlatformServices() override { return true; }
    void Shutdown() override {}
    void ReleasePlatformServices() override {}
    wxFrame* GetMainFrame() override { return nullptr; }
    void OpenDocument(const wchar_t*) override {}
    void PostFrameCommand() override {}
    void ProcessMainThreadWork() override {}
    const wchar_t* GetProductName() override { return L"Pravion"; }
    // This title and the version 5.3 below are the values expected in SInf, and the title appears
    // again in the PLoc text.
    std::wstring GetVersionTitle(bool) override { return L"Zelkor Pravion Ultor"; }
    int GetVersionMajor() override { return 5; }
    int GetVersionMinor() override { return 3; }
    std::vector<std::wstring> GetRestartArguments() override { return {}; }
    bool ShouldRestart() override { return false; }
};

// One colour all over, so that a thumbnail can be recognised by its first pixel after scaling.
wxImage Solid(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    return image;
}

// A multicast listener of the server's UDP port, inside the test's namespace.
class MulticastListener {
public:
    explicit MulticastListener(uint16_t port)
    {
        descriptor_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The server uses the same UDP port, so both options must be set before bind for the two
        // sockets to share it.
        const int one = 1;
        ::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        // Bound to any address, because multicast datagrams are addressed to the group and a
        // socket bound to the loopback address would not receive them.
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        bound_ = ::bind(descriptor_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = htonl(0xE00000B4u);
        // Membership belongs to one interface; the server under test runs on loopback, so the
        // group is joined there.
        membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        // A failed bind skips the join, so IsBound is true only when both worked. A failed socket
        // call leaves -1, which makes bind fail too.
        bound_ = bound_ && ::setsockopt(descriptor_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
    }
    ~MulticastListener() { ::close(descriptor_); }
    MulticastListener(const MulticastListener&) = delete;
    MulticastListener& operator=(const MulticastListener&) = delete;

    bool IsBound() const { return bound_; }
    // Drains what has arrived and returns at once, so callers poll it inside a WaitUntil. A
    // datagram is one whole message here and needs no joining, unlike the TCP stream.
    std::vector<Message> Take()
    {
        std::vector<Message> out;
        // Larger than the biggest UDP payload, so recv cannot cut a datagram short.
        uint8_t block[65536];
        for (;;) {
            const ssize_t n = ::recv(descriptor_, block, sizeof block, MSG_DONTWAIT);
            if (n <= 0) {
                return out;
            }
            out.push_back(Message{Bytes(block, block + n)});
        }
    }

private:
    int descriptor_ = -1;
    bool bound_ = false;
};

// A movie three seconds into its 12.5 s, playing.
class PlayingMovie final : public MoviePlayer {
public:
    explicit PlayingMovie(const std::filesystem::path& file)
        : MoviePlayer(file.wstring().c_str(), {})
    {
        SetPath(Path(file.wstring()));
        SetDuration(12.5);
        Start(true);
    }
    // Ends the playback that the constructor started while this object is still a complete
    // PlayingMovie.
    ~PlayingMovie() override { Stop(); }
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    // 0.04 s per frame is reported as 25 frames per second in the layer status, and the position
    // of 3.0 s as 300, in hundredths of a second.
    double GetFrameDuration() override { return 0.04; }
    double GetShownPosition() override { return 3.0; }
    void SeekTo(double) override {}
};

// A folder whose slot 1 holds a source the test made.
class FolderWithSource final : public MediaLibraryFolder {
public:
    // The source stays the test's own object. Load and ReleaseSources do nothing, so the slot
    // keeps the pointer, and the folder has to be replaced before the source ends.
    FolderWithSource(VisualSource* source)
        : MediaLibraryFolder(L"007_Movies", kFileKind, false)
    {
        SetSlot(1, source);
    }
    bool Load() override { return true; }
    bool ReleaseSources() override { return true; }
};

} // namespace

// A running server on 127.0.0.1 over a media library whose folder 3 holds a
// 40 x 30 green picture in slot 1, with a fake clock that the test advances
// one 30 ms heartbeat at a time. Every test that starts it runs in its own
// network namespace (the server joins its multicast group).
class CITPServerTest : public MediaLibraryTest {
protected:
    // Also runs in the process that merely launches the copy inside the namespace. There it stops
    // early and leaves gui_ empty, which is why the test macro must deal with the namespace before
    // it asks HasGui.
    void SetUp() override
    {
        MediaLibraryTest::SetUp();
        if (std::getenv(ZelTest::kPrivateNetworkFlag) == nullptr) {
            return; // the copy in the namespace does the work
        }
        gui_.emplace();
        ZelTest::AddPngHandler();
        Zel::Singleton<Zel::DebugVariables>::Create();
        ApplicationBase::Install(std::make_shared<TitledApplication>());
        DatagramSocketService::Install(std::make_shared<LinuxDatagramSocketService>());
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        ZelResourcesService::Create();
        // Red, blue and green tell the folder icon, the missing visual and the clip apart in the
        // thumbnail answers. The files have to exist before Load at the end of this function.
        Touch(res_ / "bitmaps/skin/file-folder-default.png", ZelTest::PngBytes(Solid(32, 24, 255, 0, 0)));
        Touch(res_ / "bitmaps/skin/no-visual.png", ZelTest::PngBytes(Solid(16, 16, 0, 0, 255)));
        Touch(root_ / "003_Clips/001_green.png", ZelTest::PngBytes(Solid(40, 30, 0, 255, 0)));
        Preferences::Record record = Preferences::Instance()->GetSettings();
        // These numbers come back on the wire: 4 as the layer count in SInf and LSta, 1024 x 768
        // as the size of the output in VSrc.
        record.numberOfLayers = 4;
        record.width = 1024;
        record.height = 768;
        Preferences::Instance()->SetSettings(record);
        // The pictures are real image sources: their sizes and thumbnails go
        // on the wire.
        auto visuals = std::make_shared<VisualSourceService>();
        visuals->Initialize(false, true);
        VisualSourceService::Install(visuals);
        Load();
    }

    // Takes things down from the user to the used: the server goes before the pool, the sockets
    // and the blitter it works with, and the toolkit goes last.
    void TearDown() override
    {
        // Existing rather than Instance, since a test may have deleted the server already, or
        // never made one, and Instance would be the wrong call to find that out.
        if (CITPServer* server = CITPServer::Existing()) {
            delete server;
        }
        delete TextureToBitmapManagerPool::Existing();
        ZelResourcesService::Release();
        BlitterService::Release();
        DatagramSocketService::Release();
        ApplicationBase::Release();
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
        MediaLibraryTest::TearDown();
        gui_.reset();
    }

    bool HasGui() const { return gui_ && gui_->IsRunning(); }

    // Callers choose limits through the settings; address and port are overwritten here.
    // Everything is set before Start, so the server's first time stamp already comes from the fake
    // clock. The clock captures the fixture, so the server must be gone before the fixture is,
    // which TearDown sees to.
    CITPServer& StartServer(CITPServerSettings settings = {})
    {
        CITPServer* server = CITPServer::Instance();
        settings.listeningAddress = "127.0.0.1";
        settings.tcpPort = ZelTest::FreeLoopbackPort();
        server->SetSettings(settings);
        server->SetClock([this] { return now_; });
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(server->Start());
        return *server;
    }

    // One heartbeat.
    void Beat(Console* console = nullptr)
    {
        // Time moves first, so the Tick sees the new time. Between heartbeats, and during a Tick,
        // the clock stands still.
        now_ += 0.03;
        CITPServer::Instance()->Tick();
        // With a console given, its connection must still be open. Tests whose console was closed,
        // by themselves or by the server, call Beat without one.
        if (console != nullptr) {
            EXPECT_TRUE(console->Receive());
        }
    }

    // Heartbeats until the console holds a message of the type; it and what
    // came before it are taken.
    std::optional<Message> WaitFor(Console& console, const std::string& type, int beats = 20)
    {
        for (int i = 0; i < beats; ++i) {
            Beat(&console);
            // The kernel hands loopback bytes over at once; a few polls cover scheduling.
            ZelTest::WaitUntil([&] { return console.Receive() && !console.Messages().empty(); },
                               std::chrono::milliseconds(20));
            while (!console.Messages().empty()) {
                Message message = std::move(console.Messages().front());
                console.Messages().pop_front();
                if (message.Type() == type) {
                    return message;
                }
                skipped_.push_back(message.Type());
            }
        }
        return std::nullopt;
    }

    // A connected console that has had its SInf.
    std::unique_ptr<Console> Connect()
    {
        auto console = std::make_unique<Console>(CITPServer::Instance()->GetTcpPort());
        EXPECT_TRUE(console->IsConnected());
        EXPECT_TRUE(WaitFor(*console, "SInf").has_value());
        return console;
    }

    // Seconds as the server sees them. Only differences matter to the tests.
    double now_ = 100.0;
    std::optional<ZelTest::WxGuiApp> gui_;
    // Types of the messages WaitFor passed over.
    std::vector<std::string> skipped_;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. It has to
// come first in the test body. The namespace step precedes the display check: in the launching
// process gui_ is empty, and checking first would skip the test there.
#define CITP_SERVER_TEST()                                                   \
    ZEL_TEST_IN_PRIVATE_NETWORK();                                           \
    if (!HasGui()) {                                                         \
        GTEST_SKIP() << "no X display for the toolkit's pictures";           \
    }

namespace {

Bytes Geli10AllMedia()
{
    Bytes request = MsexRequest("GELI");
    U8(request, 1); // LibraryType: media
    U8(request, 0); // LibraryCount: all
    return Finish(request);
}

// The count byte is taken from the list, so the request always agrees with itself for up to 255
// elements. Element numbers that do not exist are allowed; the server leaves them out of its
// answer.
Bytes GEIn10(uint8_t library, std::vector<uint8_t> elements)
{
    Bytes request = MsexRequest("GEIn");
    U8(request, 1);       // LibraryType: media
    U8(request, library); // LibraryNumber
    U8(request, static_cast<uint8_t>(elements.size())); // ElementCount
    request.insert(request.end(), elements.begin(), elements.end()); // ElementNumbers
    return Finish(request);
}

// The reference to five chars accepts exactly a four-letter code with its terminator; a code of
// another length does not compile.
Bytes GELT10(const char (&format)[5], uint16_t width, uint16_t height, std::vector<uint8_t> libraries)
{
    Bytes request = MediaThumbnailRequest10("GELT", format, width, height);
    U8(request, static_cast<uint8_t>(libraries.size())); // LibraryCount
    request.insert(request.end(), libraries.begin(), libraries.end()); // LibraryNumbers
    return Finish(request);
}

// Every message the server writes carries these header fields.
void ExpectHeader(const Message& message)
{
    EXPECT_EQ(ReadCode(message.bytes, 0), "CITP");
    EXPECT_EQ(message.bytes[4], 1);
    EXPECT_EQ(message.bytes[5], 0);
    EXPECT_EQ(ReadU32(message.bytes, 8), message.bytes.size());
    EXPECT_EQ(ReadU16(message.bytes, 12), 1); // MessagePartCount
    EXPECT_EQ(ReadU16(message.bytes, 14), 1); // MessagePart
}

} // namespace

// Walks one connection through the requests a console makes, checking the answers at fixed byte
// offsets.
TEST_F(CITPServerTest, ConsoleGetsServerInformationFirstAndAnswersToItsRequests)
{
    CITP_SERVER_TEST();
    StartServer();
    Console console(CITPServer::Instance()->GetTcpPort());
    ASSERT_TRUE(console.IsConnected());

    const std::optional<Message> information = WaitFor(console, "SInf");
    ASSERT_TRUE(information.has_value());
    ExpectHeader(*information);
    // The body of an MSEX message starts at 26: 20 bytes of CITP header, 2 of MSEX version and 4
    // of message type. Ucs2At moves the offset past the text and its terminator, so the fields
    // behind it are read relative to the new position.
    size_t at = 26;
    EXPECT_EQ(Ucs2At(information->bytes, at), L"Zelkor Pravion Ultor");
    EXPECT_EQ(information->bytes[at], 5);     // ProductVersionMajor
    EXPECT_EQ(information->bytes[at + 1], 3); // ProductVersionMinor
    EXPECT_EQ(information->bytes[at + 2], 4); // LayerCount: 4 layers, no master
    EXPECT_TRUE(CITPServer::Instance()->HasClients());

    ASSERT_TRUE(console.Send(Geli10AllMedia()));
    const std::optional<Message> libraries = WaitFor(console, "ELIn");
    ASSERT_TRUE(libraries.has_value());
    ExpectHeader(*libraries);
    EXPECT_EQ(libraries->bytes[26], 1);   // LibraryType
    EXPECT_EQ(libraries->bytes[27], 255); // LibraryCount: 0..255 without 249
    // Entries have no fixed size because of their names, so they are walked one after another: a
    // number, two range bytes, the name, a count. Ending exactly at the message size shows that
    // nothing was left over or missing.
    at = 28;
    for (int n = 0; n <= 255; ++n) {
        if (n == 249) {
            continue;
        }
        EXPECT_EQ(libraries->bytes[at], n); // Number
        at += 3;                            // and the DMX range
        const std::wstring name = Ucs2At(libraries->bytes, at);
        const uint8_t elements = libraries->bytes[at++];
        if (n == 3) {
            EXPECT_EQ(name, L"003_Clips");
            EXPECT_EQ(elements, 2); // "Prev. Layer" and the picture
        } else {
            EXPECT_EQ(elements, 1) << n; // "Prev. Layer" alone
        }
    }
    EXPECT_EQ(at, libraries->bytes.size());

    // Element 0 is "Prev. Layer", 1 the picture, and 5 an empty slot that must be left out without
    // spoiling the rest.
    ASSERT_TRUE(console.Send(GEIn10(3, {0, 1, 5})));
    const std::optional<Message> media = WaitFor(console, "MEIn");
    ASSERT_TRUE(media.has_value());
    ExpectHeader(*media);
    EXPECT_EQ(media->bytes[26], 3); // LibraryNumber
    EXPECT_EQ(media->bytes[27], 2); // ElementCount: slot 5 is empty
    // The body's two leading bytes, then the element's number and its two range bytes, bring the
    // offset to the name.
    at = 28 + 3;
    EXPECT_EQ(Ucs2At(media->bytes, at), L"Prev. Layer");
    // Steps over the 17 fixed bytes behind the name to the number of the second element; three
    // more bytes lead to its name.
    at += 8 + 2 + 2 + 4 + 1;
    EXPECT_EQ(media->bytes[at], 1);
    at += 3;
    EXPECT_EQ(Ucs2At(media->bytes, at), L"001_green.png");

    ASSERT_TRUE(console.Send(GELT10("RGB8", 8, 6, {3})));
    const std::optional<Message> libraryThumbnail = WaitFor(console, "ELTh");
    ASSERT_TRUE(libraryThumbnail.has_value());
    ExpectHeader(*libraryThumbnail);
    EXPECT_EQ(ReadCode(libraryThumbnail->bytes, 28), "RGB8");
    EXPECT_EQ(ReadU16(libraryThumbnail->bytes, 36), 8 * 6 * 3); // ThumbnailBufferSize
    EXPECT_EQ(libraryThumbnail->bytes[38], 255); // red folder icon, R first
    EXPECT_EQ(libraryThumbnail->bytes[39], 0);
    EXPECT_EQ(libraryThumbnail->bytes[40], 0);

    // Two elements give two messages, in the order asked for, hence the two waits.
    ASSERT_TRUE(console.Send(GETh10("RGB8", 64, 48, 3, {0, 1})));
    const std::optional<Message> noVisual = WaitFor(console, "EThn");
    const std::optional<Message> picture = WaitFor(console, "EThn");
    ASSERT_TRUE(noVisual.has_value() && picture.has_value());
    for (const Message* thumbnail : {&*noVisual, &*picture}) {
        ExpectHeader(*thumbnail);
        // One byte further than in ELTh, since EThn also carries an element number. The size is at
        // 37 and the pixels start at 39.
        EXPECT_EQ(ReadU16(thumbnail->bytes, 37), 9216); // 64 x 48 x 3
        EXPECT_EQ(thumbnail->bytes.size(), 39u + 9216u);
    }
    EXPECT_EQ(noVisual->bytes[28], 0); // ElementNumber
    // Bytes 39, 40 and 41 are R, G and B of the first pixel, so blue shows at 41 and green at 40.
    EXPECT_EQ(noVisual->bytes[41], 255); // blue: R 0, G 0, B 255
    EXPECT_EQ(picture->bytes[28], 1);
    EXPECT_EQ(picture->bytes[40], 255); // green

    ASSERT_TRUE(console.Send(GETh10("JPEG", 64, 48, 3, {1})));
    const std::optional<Message> jpeg = WaitFor(console, "EThn");
    ASSERT_TRUE(jpeg.has_value());
    // The encoder decides how large a JPEG gets, so the message is checked against its own size
    // field and by its first two bytes.
    const uint16_t jpegSize = ReadU16(jpeg->bytes, 37);
    EXPECT_EQ(jpeg->bytes.size(), 39u + jpegSize);
    EXPECT_EQ(jpeg->bytes[39], 0xFF); // JPEG start of image
    EXPECT_EQ(jpeg->bytes[40], 0xD8);

    ASSERT_TRUE(console.Send(Finish(MsexRequest("GVSr", 1, 2))));
    const std::optional<Message> sources = WaitFor(console, "VSrc");
    ASSERT_TRUE(sources.has_value());
    ExpectHeader(*sources);
    EXPECT_EQ(ReadU16(sources->bytes, 26), 1); // SourceCount
    // The source count and the source's own identifier, two bytes each, come before the name.
    at = 30;
    EXPECT_EQ(Ucs2At(sources->bytes, at), L"Output");
    EXPECT_EQ(sources->bytes[at], 0);       // PhysicalOutput
    EXPECT_EQ(sources->bytes[at + 1], 255); // LayerNumber
    EXPECT_EQ(ReadU16(sources->bytes, at + 4), 1024);
    EXPECT_EQ(ReadU16(sources->bytes, at + 6), 768);
    // No part of an unfinished message may be left behind the last answer.
    EXPECT_EQ(console.PendingBytes(), 0u);
}

TEST_F(CITPServerTest, DispatcherSkipsGarbageAnswersInOrderAndLogsUnknownTypes)
{
    CITP_SERVER_TEST();
    StartServer();
    std::unique_ptr<Console> console = Connect();

    // Starts with a broken cookie, 'C', 'I', 'T' and then a zero, so the search for the next
    // message must not be fooled by a partial match. The three requests follow in the same send.
    Bytes burst = {'x', 'C', 'I', 'T', 0, 1, 2};
    const Bytes first = Finish(MsexRequest("GVSr"));
    const Bytes unknown = Finish(MsexRequest("Zzzz"));
    const Bytes second = GEIn10(3, {1});
    burst.insert(burst.end(), first.begin(), first.end());
    burst.insert(burst.end(), unknown.begin(), unknown.end());
    burst.insert(burst.end(), second.begin(), second.end());
    ASSERT_TRUE(console->Send(burst));
    for (int i = 0; i < 5; ++i) {
        Beat(console.get());
    }
    std::vector<std::string> answers;
    // Real time is needed here only for delivery; the heartbeats above have let the server read
    // and answer. LSta goes out by period and not on request, so it is left out of the order.
    ZelTest::WaitUntil([&] {
        console->Receive();
        while (!console->Messages().empty()) {
            if (console->Messages().front().Type() != "LSta") {
                answers.push_back(console->Messages().front().Type());
            }
            console->Messages().pop_front();
        }
        return answers.size() >= 2;
    }, std::chrono::seconds(5));
    EXPECT_EQ(answers, (std::vector<std::string>{"VSrc", "MEIn"}));
    EXPECT_NE(LogText().find("Unhandled MSEX packet: Zzzz"), std::string::npos);
}

TEST_F(CITPServerTest, HostileFramingIsBoundedAndSplitMessagesAreJoined)
{
    CITP_SERVER_TEST();
    StartServer();
    std::unique_ptr<Console> console = Connect();

    // A message split across two reads is answered once whole.
    const Bytes request = GEIn10(3, {1});
    // The cut at 23 falls inside the message type at bytes 22 to 25: the size is known already,
    // but the message is not complete. The two heartbeats let the server read the first part
    // alone, before the rest is sent.
    ASSERT_TRUE(console->Send(Bytes(request.begin(), request.begin() + 23)));
    Beat(console.get());
    Beat(console.get());
    ASSERT_TRUE(console->Send(Bytes(request.begin() + 23, request.end())));
    EXPECT_TRUE(WaitFor(*console, "MEIn").has_value());

    // MessageSize 0, below the header and above the largest message: the
    // rest of that read is dropped and the connection goes on.
    for (const uint32_t size : {0u, 12u, 0x7FFFFFFFu}) {
        Bytes bad = Finish(MsexRequest("GVSr"));
        // Overwrites MessageSize, low byte first: 0x7FFFFFFF becomes FF FF FF 7F at bytes 8 to 11.
        // 12 is less than the 20 bytes of the CITP header.
        for (int i = 0; i < 4; ++i) {
            bad[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        }
        const Bytes swallowed = Finish(MsexRequest("GVSr"));
        bad.insert(bad.end(), swallowed.begin(), swallowed.end());
        ASSERT_TRUE(console->Send(bad));
        // The bad bytes must be read before the next request is sent, or that request could land
        // in the same read and be dropped with them.
        for (int i = 0; i < 3; ++i) {
            Beat(console.get());
        }
        ASSERT_TRUE(console->Send(GEIn10(3, {1})));
        const std::optional<Message> answer = WaitFor(*console, "MEIn");
        EXPECT_TRUE(answer.has_value()) << size;
    }
    // Both the damaged request and the one behind it ask for VSrc, and nothing else in this test
    // does. WaitFor would have noted such an answer in skipped_.
    EXPECT_EQ(std::count(skipped_.begin(), skipped_.end(), "VSrc"), 0) << "a message behind a bad size was read";

    // Thumbnails far larger than any buffer are refused with a line.
    ASSERT_TRUE(console->Send(GETh10("JPEG", 65535, 65535, 3, {1})));
    // 160 x 140 x 3 is 67200, more than the 16-bit size field can hold, although both sides are
    // moderate. The larger request before it is stopped by its dimensions.
    ASSERT_TRUE(console->Send(GETh10("RGB8", 160, 140, 3, {1})));
    // This request is good, and its answer shows that the two before it were handled and the
    // connection survived, so the log can be read.
    ASSERT_TRUE(console->Send(GEIn10(3, {1})));
    const std::optional<Message> after = WaitFor(*console, "MEIn");
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(LogText().find("MSEX: thumbnails of 65535x65535 are above the limit"), std::string::npos);
    EXPECT_NE(LogText().find("MSEX: RGB8 thumbnails of 160x140 take more than 65535 bytes"), std::string::npos);

    // A console that leaves in the middle of a message costs nothing.
    const Bytes cut = GEIn10(3, {1});
    // The headers are again incomplete, so the server is holding a partial message when the
    // connection closes.
    ASSERT_TRUE(console->Send(Bytes(cut.begin(), cut.begin() + 25)));
    Beat(console.get());
    console->Close();
    for (int i = 0; i < 3; ++i) {
        Beat();
    }
    EXPECT_FALSE(CITPServer::Instance()->HasClients());
    EXPECT_NE(LogText().find("CITP: lost connection"), std::string::npos);
}

// Follows streams from subscription to expiry: first raw frames by TCP for MSEX 1.0, then JPEG
// frames by multicast for 1.1.
TEST_F(CITPServerTest, FrameStreamsGoOutAtTheirRateForTheirTimeByTcpAndMulticast)
{
    CITP_SERVER_TEST();
    // Joined before the server starts, so that nothing it sends to the group is missed.
    MulticastListener listener(4809);
    ASSERT_TRUE(listener.IsBound());
    // A grey still read back by an "output" manager on an off-screen renderer.
    std::unique_ptr<GPU_OLD::Renderer> renderer = ZelTest::MakeOffscreenRenderer({64, 48});
    ASSERT_NE(renderer, nullptr);
    std::unique_ptr<PixelBuffer> still = PixelBuffer::Create(320, 240, 3, true);
    // Rows may be padded, so the byte count uses the pitch and not 320 x 3.
    std::memset(still->GetData(), 0x80, static_cast<size_t>(still->GetPitch()) * 240);
    renderer->BeginFrame();
    std::unique_ptr<GPU_OLD::BitmapTexture2D> texture =
        GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), still.get(), 0);
    renderer->EndFrame();
    ASSERT_NE(texture, nullptr);
    // The manager and its registration come before the request, because the subscription places
    // its size with the manager registered as "output".
    auto output = std::make_shared<TextureToBitmapManager>(renderer.get());
    TextureToBitmapManagerPool::Instance()->Register("output", output);
    StartServer();
    std::unique_ptr<Console> console = Connect();

    // 64 x 48 at 10 frames a second for 5 seconds, asked for with MSEX 1.0.
    ASSERT_TRUE(console->Send(RqSt(0, "RGB8", 64, 48, 10, 5)));
    Beat(console.get());
    ASSERT_EQ(output->GetRequests().size(), 1u);
    // A single read-back supplies the picture for the whole test; the frames counted below all
    // come from it.
    ASSERT_EQ(output->ReadBack(texture.get(), 0, {1.0F, 1.0F}, {0.0F, 0.0F}), 0);
    int frames = 0;
    auto countFrames = [&] {
        while (!console->Messages().empty()) {
            const Message message = std::move(console->Messages().front());
            console->Messages().pop_front();
            if (message.Type() == "StFr") {
                ExpectHeader(message);
                EXPECT_EQ(ReadU16(message.bytes, 36), 9216);
                // The body before the pixels is 12 bytes, which with the headers makes 38; 64 x 48
                // x 3 is 9216.
                EXPECT_EQ(message.bytes.size(), 38u + 9216u);
                ++frames;
            }
        }
    };
    // Well past the 5 s of the subscription, so that its end is covered too.
    for (int i = 0; i < 300; ++i) { // 9 s of heartbeats
        Beat(console.get());
        countFrames();
    }
    // Whatever was still on its way comes before the answer to a later request.
    ASSERT_TRUE(console->Send(Finish(MsexRequest("GVSr"))));
    std::optional<Message> barrier;
    for (int i = 0; i < 20 && !barrier; ++i) {
        Beat(console.get());
        ZelTest::WaitUntil([&] { return console->Receive() && !console->Messages().empty(); },
                           std::chrono::milliseconds(50));
        // Stops at the VSrc. Frames found in front of it belong to the stream and still count.
        while (!console->Messages().empty() && !barrier) {
            if (console->Messages().front().Type() == "VSrc") {
                barrier = console->Messages().front();
                console->Messages().pop_front();
            } else if (console->Messages().front().Type() == "StFr") {
                ++frames;
                console->Messages().pop_front();
            } else {
                console->Messages().pop_front();
            }
        }
    }
    ASSERT_TRUE(barrier.has_value());
    // One frame on the first heartbeat at least 100 ms after the one before, for 5 s.
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 51);
    // The stream ran out by itself, and its size was withdrawn from the manager as well.
    EXPECT_EQ(CITPServer::Instance()->GetSubscriptionCount(), 0u);
    EXPECT_TRUE(output->GetRequests().empty());

    // MSEX 1.1 asks for multicast; two JPEG sizes give one frame of the larger sides.
    ASSERT_TRUE(console->Send(RqSt(1, "JPEG", 160, 120, 10, 2)));
    // The larger width comes from this request and the larger height from the one before, so the
    // shared frame is 320 x 120, a size that neither asked for.
    ASSERT_TRUE(console->Send(RqSt(1, "JPEG", 320, 90, 10, 2)));
    Beat(console.get());
    EXPECT_EQ(CITPServer::Instance()->GetSubscriptionCount(), 2u);
    // With the heartbeat above this makes ten, or 300 ms.
    for (int i = 0; i < 9; ++i) {
        Beat(console.get());
    }
    int jpegFrames = 0;
    ZelTest::WaitUntil([&] {
        for (const Message& message : listener.Take()) {
            // The group also receives the server's PLoc announcements, so the layer is checked
            // along with the type.
            if (message.Layer() == "MSEX" && message.Type() == "StFr") {
                ExpectHeader(message);
                EXPECT_EQ(message.MsexMinor(), 1);
                EXPECT_EQ(ReadCode(message.bytes, 28), "JPEG");
                EXPECT_EQ(ReadU16(message.bytes, 32), 320);
                EXPECT_EQ(ReadU16(message.bytes, 34), 120);
                ++jpegFrames;
            }
        }
        return jpegFrames >= 3;
    }, std::chrono::seconds(5));
    EXPECT_EQ(jpegFrames, 3); // at 0, 120 and 240 ms of the 300 ms of heartbeats
    // The heartbeats have received into the console's queue without anything being taken out, so a
    // frame sent by TCP would still be there.
    EXPECT_EQ(std::count_if(console->Messages().begin(), console->Messages().end(),
                            [](const Message& message) { return message.Type() == "StFr"; }),
              0)
        << "no frame by TCP for a 1.1 subscriber";

    // The manager and the texture were made on this renderer and must let go of it first, within a
    // frame. Then the renderer goes, and the GPU service last. The fixture's TearDown would be too
    // late, since the renderer is local to this test.
    renderer->BeginFrame();
    output->Shutdown();
    texture.reset();
    renderer->EndFrame();
    renderer.reset();
    GPU_OLD::Service::Release();
}

TEST_F(CITPServerTest, StreamRequestsAreCappedAndRenewalsReplace)
{
    CITP_SERVER_TEST();
    // No renderer is needed: this test looks at the requests placed with the manager and never
    // reads a picture back.
    auto output = std::make_shared<TextureToBitmapManager>(nullptr);
    TextureToBitmapManagerPool::Instance()->Register("output", output);
    StartServer();
    std::unique_ptr<Console> console = Connect();

    // 3000 requests for 100 different widths, 1 to 100, so the later ones partly repeat earlier
    // ones. They run for 10 s and the test takes well under a second of fake time, so none expires
    // while being counted.
    for (int batch = 0; batch < 10; ++batch) {
        Bytes flood;
        for (int i = 0; i < 300; ++i) {
            const Bytes request = RqSt(0, "RGB8", static_cast<uint16_t>(1 + i % 100), 10, 25, 10);
            flood.insert(flood.end(), request.begin(), request.end());
        }
        ASSERT_TRUE(console->Send(flood));
        Beat(console.get());
    }
    for (int i = 0; i < 5; ++i) {
        Beat(console.get());
    }
    // StartServer was called without settings, so the default limit applies. The manager must hold
    // the same number, since a refused stream may not leave its size behind.
    EXPECT_EQ(CITPServer::Instance()->GetSubscriptionCount(), CITPServerSettings{}.maxSubscriptionsPerClient);
    EXPECT_EQ(output->GetRequests().size(), CITPServerSettings{}.maxSubscriptionsPerClient);

    // Renewing an existing stream keeps one subscription.
    ASSERT_TRUE(console->Send(RqSt(0, "RGB8", 1, 10, 25, 10)));
    ASSERT_TRUE(console->Send(RqSt(0, "RGB8", 1, 10, 25, 10)));
    Beat(console.get());
    EXPECT_EQ(CITPServer::Instance()->GetSubscriptionCount(), CITPServerSettings{}.maxSubscriptionsPerClient);

    // A frame above the buffer is refused at once.
    ASSERT_TRUE(console->Send(RqSt(0, "RGB8", 200, 200, 25, 10)));
    Beat(console.get());
    EXPECT_NE(LogText().find("MSEX: stream of 200x200 RGB8 refused"), std::string::npos);

    // Leaving takes the subscriptions and their read-back sizes along.
    console->Close();
    for (int i = 0; i < 3; ++i) {
        Beat();
    }
    EXPECT_EQ(CITPServer::Instance()->GetSubscriptionCount(), 0u);
    EXPECT_TRUE(output->GetRequests().empty());
}

// Covers what the server sends without being asked: layer status by TCP, its location by
// multicast, and library changes.
TEST_F(CITPServerTest, PeerLocationLayerStatusAndLibraryUpdatesOnTheirPeriods)
{
    CITP_SERVER_TEST();
    MulticastListener listener(4809);
    ASSERT_TRUE(listener.IsBound());
    StartServer();
    std::unique_ptr<Console> console = Connect();

    int status = 0;
    for (int i = 0; i < 200; ++i) { // 6 s
        Beat(console.get());
        while (!console->Messages().empty()) {
            const Message message = std::move(console->Messages().front());
            console->Messages().pop_front();
            if (message.Type() == "LSta") {
                ExpectHeader(message);
                EXPECT_EQ(message.bytes[26], 4); // LayerCount
                // The first layer's entry starts at 27 with four one-byte fields, and its name
                // follows them.
                size_t at = 27 + 4;
                EXPECT_EQ(Ucs2At(message.bytes, at), L"No visual");
                ++status;
            }
        }
    }
    // Due times at 0, 2, 4 and 6 s give four messages, or three when the last falls just outside
    // the 200 heartbeats.
    EXPECT_GE(status, 3); // at the start and every 2 s
    EXPECT_LE(status, 4);

    int locations = 0;
    // The announcements of those 6 s have been waiting in the listener's socket, so they are
    // collected here in one go.
    ZelTest::WaitUntil([&] {
        for (const Message& message : listener.Take()) {
            if (message.Layer() == "PINF" && message.Type() == "PLoc") {
                ExpectHeader(message);
                // A PINF message has no version bytes, so its body starts at 24 instead of 26.
                EXPECT_EQ(ReadU16(message.bytes, 24), CITPServer::Instance()->GetTcpPort());
                const std::string text(message.bytes.begin() + 26, message.bytes.end());
                // Three texts, each with its zero: 12 + 21 + 6 = 39 bytes. The length must be
                // given, or the string would end at the first zero.
                EXPECT_EQ(text, std::string("MediaServer\0Zelkor Pravion Ultor\0Ready\0", 39));
                ++locations;
            }
        }
        return locations >= 5;
    }, std::chrono::seconds(5));
    EXPECT_GE(locations, 5); // about once a second over 6 s
    EXPECT_LE(locations, 7);

    // A folder change reaches the console within about 2 s, as ELUp 1.0 and 1.1.
    Library().GetFolder(3)->NotifyFileChanged(1);
    // 80 heartbeats are 2.4 s, enough for a check that comes every 2 s wherever in its period the
    // change falls.
    const std::optional<Message> old = WaitFor(*console, "ELUp", 80);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->MsexMinor(), 0);
    // Library type, library number 3 and the update flags. In the 1.1 form below, the number
    // becomes the four-byte identifier 1, 3, 0, 0.
    EXPECT_EQ(Bytes(old->bytes.begin() + 26, old->bytes.end()), (Bytes{1, 3, 2}));
    // Two heartbeats are enough because both versions are sent together, the older one first.
    const std::optional<Message> current = WaitFor(*console, "ELUp", 2);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->MsexMinor(), 1);
    EXPECT_EQ(Bytes(current->bytes.begin() + 26, current->bytes.end()), (Bytes{1, 1, 3, 0, 0, 2}));
}

TEST_F(CITPServerTest, StoppedServerHoldsNoPortAndStartsAgain)
{
    CITP_SERVER_TEST();
    CITPServer& server = StartServer();
    const uint16_t port = server.GetTcpPort();
    server.Stop();
    // A Tick on a stopped server must be harmless and must not open the port again.
    Beat();
    Console refused(port);
    EXPECT_FALSE(refused.IsConnected());
    // The settings and the clock given by StartServer are still in place, so Start alone is
    // enough.
    ASSERT_TRUE(server.Start());
    std::unique_ptr<Console> console = Connect();
    EXPECT_TRUE(server.HasClients());
}


namespace {

// The refusal lines of a log, in order.
std::vector<std::string> RefusalLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream stream(log);
    std::string line;
    while (std::getline(stream, line)) {
        const size_t at = line.find("CITP: refused ");
        if (at != std::string::npos) {
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

// Bytes waiting in the receive queues of this network's UDP sockets on the
// local port, as the kernel reports them.
size_t QueuedUdpBytes(uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the column names
    size_t queued = 0;
    char local[16];
    // The table writes ports as four upper-case hexadecimal digits after the address: 4809 appears
    // as ":12C9".
    std::snprintf(local, sizeof local, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        if (address.size() >= 5 && address.compare(address.size() - 5, 5, local) == 0) {
            // The field reads "sent:received" in hexadecimal; the part after the colon is the
            // receive queue.
            queued += std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return queued;
}

} // namespace

// The first refusal is logged at once, and those within the following second are gathered into one
// line.
TEST_F(CITPServerTest, RefusedConnectionsAreLoggedAtMostOnceASecondWithTheirCount)
{
    CITP_SERVER_TEST();
    CITPServerSettings settings;
    settings.maxClients = 2;
    StartServer(settings);
    std::unique_ptr<Console> first = Connect();
    std::unique_ptr<Console> second = Connect();

    // Ten more consoles within a third of a second, then a second and a half of heartbeats.
    std::vector<std::unique_ptr<Console>> refused;
    for (int i = 0; i < 10; ++i) {
        refused.push_back(std::make_unique<Console>(CITPServer::Instance()->GetTcpPort()));
        Beat();
    }
    for (int i = 0; i < 50; ++i) {
        Beat();
    }
    // Ten consoles at 30 ms apart take 0.3 s, so nine fall into the waiting second; the 1.5 s of
    // heartbeats after them let that second run out and the second line appear.
    EXPECT_EQ(RefusalLines(LogText()),
              (std::vector<std::string>{"CITP: refused 1 connection, 2 consoles are connected",
                                        "CITP: refused 9 connections, 2 consoles are connected"}));
    EXPECT_TRUE(CITPServer::Instance()->HasClients());
}

// Datagrams left unread would fill the socket's receive buffer. Three rounds show that the reading
// goes on and is not done just once.
TEST_F(CITPServerTest, WhatReachesTheDiscoveryPortIsReadAndDropped)
{
    CITP_SERVER_TEST();
    StartServer();
    const uint16_t port = CITPServer::Instance()->GetSettings().udpPort;
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<uint8_t> datagram(600, 0x55);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) {
            ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        // No heartbeat has run since the sending, so the datagrams must still be queued. Without
        // this check, a zero below could also mean that the wrong port was looked up.
        EXPECT_GT(QueuedUdpBytes(port), 0u) << round;
        EXPECT_TRUE(ZelTest::WaitUntil([&] {
            Beat();
            return QueuedUdpBytes(port) == 0;
        })) << round << ": " << QueuedUdpBytes(port) << " bytes still queued";
    }
    ::close(sender);
}

// SInf lists one text for each layer and one for the master, built from the preferences.
TEST_F(CITPServerTest, ServerInformationNamesTheDmxSourceOfEveryLayer)
{
    CITP_SERVER_TEST();
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.masterActive = true;
    record.dmxInterface = L"ArtNet";
    record.subnet = 0;
    // Universe and channel of each layer. With subnet 0 the second layer reads "ArtNet/0/1/101",
    // and the master, on universe 0, "ArtNet/0/0/498".
    record.layerAddresses = {{1, 1}, {1, 101}, {1, 201}, {1, 301}};
    record.masterUniverse = 0;
    record.masterStartChannel = 498;
    Preferences::Instance()->SetSettings(record);
    StartServer();

    struct Case {
        const wchar_t* interface;
        const wchar_t* layersPersonality;
        std::vector<std::string> texts;
    };
    // The four layers' sources with the personality's text, the master's without.
    const auto artNet = [](const std::string& personality) {
        std::vector<std::string> texts;
        for (const char* layer : {"ArtNet/0/1/1", "ArtNet/0/1/101", "ArtNet/0/1/201", "ArtNet/0/1/301"}) {
            texts.push_back(layer + personality);
        }
        texts.push_back("ArtNet/0/0/498");
        return texts;
    };
    const Case cases[] = {
        {L"ArtNet", L"", artNet("")},
        {L"Enttec Pro USB-DMX", L"", {"DMXInput/1", "DMXInput/101", "DMXInput/201", "DMXInput/301", ""}},
        {L"ArtNet", L"ABC", artNet("/PersonalityID/{ABC}")},
        // However the personality file writes its identifier, the text holds one pair of braces.
        {L"ArtNet", L"{ABC}", artNet("/PersonalityID/{ABC}")},
        {L"ArtNet", L" \t{ ABC }\n", artNet("/PersonalityID/{ABC}")},
        {L"ArtNet", L"{{ABC}}", artNet("/PersonalityID/{ABC}")},
        {L"ArtNet", L" {} ", artNet("")},
    };
    for (const Case& test : cases) {
        record.dmxInterface = test.interface;
        record.layersFixtureGuid = test.layersPersonality;
        Preferences::Instance()->SetSettings(record);
        // SInf goes out once when a console connects, so each case needs a new connection. The
        // server keeps running, so it has to take the preferences as they are at that moment.
        Console console(CITPServer::Instance()->GetTcpPort());
        const std::optional<Message> information = WaitFor(console, "SInf");
        ASSERT_TRUE(information.has_value());
        EXPECT_EQ(DmxSourceTexts(*information), test.texts);
    }
}

// Three layers differ in one point each: a still picture, a playing movie, and a picture on a
// layer that is not visible. The first layer is left untouched.
TEST_F(CITPServerTest, LayerStatusReportsTheLayersAndSelectionPicksOne)
{
    CITP_SERVER_TEST();
    FakeQoxIntegration::Reset();
    Project::Host host;
    host.integrationEntry = FakeQoxIntegration::Entry;
    // The host carries the integration entry point and has to be set before Initialize.
    Project::Instance()->SetHost(std::move(host));
    ASSERT_TRUE(Project::Instance()->Initialize(4, true, 0, 0));
    // On the test's stack, while folder 7 holds a pointer to it; see the order of the clean-up at
    // the end.
    PlayingMovie movie(root_ / "007_Movies" / "001_clip.mov");
    ASSERT_TRUE(Library().InstallFolder(7, std::make_unique<FolderWithSource>(&movie)));
    Layer& still = *Project::Instance()->GetLayer(1);
    // Layer variables run from 0 to 1, and numbers are stored as fractions of 255: 3 / 255 selects
    // library 3, 1 / 255 file 1.
    still.GetVariable(Layer::kVisualLibrary).SetValue(3.0f / 255.0f);
    still.GetVariable(Layer::kVisualFile).SetValue(1.0f / 255.0f);
    still.SetTransparency(1.0f);
    Layer& playing = *Project::Instance()->GetLayer(2);
    playing.GetVariable(Layer::kVisualLibrary).SetValue(7.0f / 255.0f);
    playing.GetVariable(Layer::kVisualFile).SetValue(1.0f / 255.0f);
    playing.SetTransparency(1.0f);
    // Gets a picture but no transparency value, and so stays at 0, where nothing of it is shown.
    Layer& hidden = *Project::Instance()->GetLayer(3);
    hidden.GetVariable(Layer::kVisualLibrary).SetValue(3.0f / 255.0f);
    hidden.GetVariable(Layer::kVisualFile).SetValue(1.0f / 255.0f);
    StartServer();
    Console console(CITPServer::Instance()->GetTcpPort());

    const std::optional<Message> status = WaitFor(console, "LSta");
    ASSERT_TRUE(status.has_value());
    const Bytes& bytes = status->bytes;
    ASSERT_EQ(bytes[26], 4);
    size_t at = 27;
    struct Entry {
        uint8_t library, file;
        std::wstring name;
        uint32_t position, length;
        uint8_t fps;
        uint32_t flags;
    };
    // The movie is at 3.0 s of 12.5 s with 0.04 s per frame, hence 300, 1250 and 25. The hidden
    // layer still reports its library and file numbers, but not the name.
    const Entry expected[] = {
        {0, 0, L"No visual", 0, 0, 0, 0},
        {3, 1, L"001_green.png", 0, 0, 0, 0},
        {7, 1, L"001_clip.mov", 300, 1250, 25, 1},
        {3, 1, L"No visual", 0, 0, 0, 0}, // transparency 0
    };
    for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bytes[at], i);                       // LayerNumber
        EXPECT_EQ(bytes[at + 1], 0);                   // PhysicalOutput
        EXPECT_EQ(bytes[at + 2], expected[i].library); // MediaLibraryNumber
        EXPECT_EQ(bytes[at + 3], expected[i].file);    // MediaNumber
        at += 4;
        EXPECT_EQ(Ucs2At(bytes, at), expected[i].name);
        EXPECT_EQ(ReadU32(bytes, at), expected[i].position);
        EXPECT_EQ(ReadU32(bytes, at + 4), expected[i].length);
        EXPECT_EQ(bytes[at + 8], expected[i].fps);
        EXPECT_EQ(ReadU32(bytes, at + 9), expected[i].flags);
        // Position 4 bytes, length 4, frame rate 1, flags 4.
        at += 13;
    }
    EXPECT_EQ(at, bytes.size());

    // FSEL Sele: the first identifier up to 7 selects that layer.
    auto select = [](std::vector<uint16_t> identifiers) {
        Bytes message;
        Code(message, "CITP"); // Cookie
        U8(message, 1);        // VersionMajor
        U8(message, 0);        // VersionMinor
        U16(message, 0);       // RequestIndex
        U32(message, 0);       // MessageSize
        U16(message, 1);       // MessagePartCount
        U16(message, 1);       // MessagePart
        Code(message, "FSEL"); // ContentType
        Code(message, "Sele"); // FSEL ContentType
        U8(message, 1);        // Complete
        U8(message, 0);        // Reserved
        U16(message, static_cast<uint16_t>(identifiers.size())); // FixtureCount
        for (const uint16_t identifier : identifiers) {
            U16(message, identifier); // FixtureIdentifiers
        }
        return Finish(message);
    };
    ASSERT_TRUE(console.Send(select({2, 5})));
    Beat(&console);
    EXPECT_EQ(MasterControl::Instance()->GetSelectedLayer(), 2);
    const float selected = MasterControl::Instance()->GetVariable(MasterControl::kLayerSelect)->GetValue();
    // Each of the four layers takes a quarter of the range, and layer 2 covers 0.5 to 0.75. The
    // middle, 0.625, is stored, so rounding cannot tip it into a neighbour.
    EXPECT_FLOAT_EQ(selected, 2.5f / 4.0f);
    // Neither an identifier above 7 nor an empty list names a layer, so the selection made before
    // must stay.
    ASSERT_TRUE(console.Send(select({9})));
    ASSERT_TRUE(console.Send(select({})));
    Beat(&console);
    EXPECT_FLOAT_EQ(MasterControl::Instance()->GetVariable(MasterControl::kLayerSelect)->GetValue(), selected);

    console.Close();
    Beat();
    // Folder 7 must drop its pointer before the movie on the stack ends. The server goes next,
    // before the project and the master control whose state it reports. The fixture's TearDown
    // then finds no server and leaves it at that.
    Library().InstallFolder(7, std::make_unique<MediaLibraryReservedFolder>(L"007_Reserved", nullptr));
    delete CITPServer::Instance();
    delete MasterControl::Existing();
    delete Project::Instance();
    delete RenderLayerManagerService::Instance();
    QoxIntegrationService::Release();
}

TEST_F(CITPServerTest, RequestsOutsideTheLibrariesGetTheirAnswersOrNone)
{
    CITP_SERVER_TEST();
    StartServer();
    std::unique_ptr<Console> console = Connect();

    // Four requests are sent before anything is read. The first three must bring no message, and
    // the last is answered, which marks the point where all have been handled.
    Bytes type3 = MsexRequest("GELI");
    U8(type3, 3); // LibraryType: neither media nor effects
    U8(type3, 0); // LibraryCount
    ASSERT_TRUE(console->Send(Finish(type3)));

    Bytes level2 = MsexRequest("GETh", 1, 1);
    Code(level2, "RGB8"); // ThumbnailFormat
    U16(level2, 8);       // ThumbnailWidth
    U16(level2, 8);       // ThumbnailHeight
    U8(level2, 0);        // ThumbnailFlags
    U8(level2, 1);        // LibraryType
    U8(level2, 2);        // LibraryId: Level 2
    U8(level2, 3);
    U8(level2, 1);
    U8(level2, 0);
    U8(level2, 0);        // ElementCount
    ASSERT_TRUE(console->Send(Finish(level2)));

    // An unknown format brings no thumbnail but a log line for each of the two elements.
    ASSERT_TRUE(console->Send(GETh10("PNG ", 8, 8, 3, {0, 1})));

    // Asks for the libraries below library 3. There is no second level, so the answer is a list
    // with library type 1 and a count of 0.
    Bytes parent = MsexRequest("GELI", 1, 1);
    U8(parent, 1); // LibraryType
    U8(parent, 1); // LibraryParentId: Level 1
    U8(parent, 3);
    U8(parent, 0);
    U8(parent, 0);
    U8(parent, 0); // LibraryCount
    ASSERT_TRUE(console->Send(Finish(parent)));

    const std::optional<Message> libraries = WaitFor(*console, "ELIn");
    ASSERT_TRUE(libraries.has_value());
    // The refused GELI was a 1.0 request, so minor version 1 shows that this is the answer to the
    // last request and not to that one.
    EXPECT_EQ(libraries->MsexMinor(), 1);
    EXPECT_EQ(Bytes(libraries->bytes.begin() + 26, libraries->bytes.end()), (Bytes{1, 0}));
    for (const std::string& type : skipped_) {
        EXPECT_EQ(type, "LSta") << "no answer expected before the ELIn";
    }
    const std::string log = LogText();
    size_t lines = 0;
    for (size_t at = log.find("BitmapFormat unknown: PNG "); at != std::string::npos;
         at = log.find("BitmapFormat unknown: PNG ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u); // once per picture
}

// In the other tests the clock stands still during a Tick, so the time budget for reading is never
// used up there.
TEST_F(CITPServerTest, QueuedReadsBeyondTheTickBudgetWaitForLaterTicks)
{
    CITP_SERVER_TEST();
    StartServer();
    std::vector<std::unique_ptr<Console>> consoles;
    for (int i = 0; i < 5; ++i) {
        consoles.push_back(Connect());
    }
    // Each reading of the clock finds 4 ms gone: two reads fit the 10 ms budget.
    CITPServer::Instance()->SetClock([this] { return now_ += 0.004; });
    for (const std::unique_ptr<Console>& console : consoles) {
        ASSERT_TRUE(console->Send(Finish(MsexRequest("GVSr"))));
    }
    // Messages are counted but not taken, so the result is a running total over all consoles and
    // the checks below look at differences.
    auto answered = [&] {
        int count = 0;
        for (const std::unique_ptr<Console>& console : consoles) {
            ZelTest::WaitUntil([&] { return console->Receive() && console->PendingBytes() == 0; },
                               std::chrono::milliseconds(20));
            for (const Message& message : console->Messages()) {
                count += message.Type() == "VSrc" ? 1 : 0;
            }
        }
        return count;
    };
    // The requests may reach the server a heartbeat apart; what was read
    // waits in the queue, two reads per heartbeat.
    std::vector<int> answers;
    // Five requests at two per heartbeat give totals such as 2, 4, 5, 5, 5, 5; the heartbeats
    // beyond the third allow for requests that arrive late.
    for (int i = 0; i < 6; ++i) {
        Beat();
        answers.push_back(answered());
    }
    EXPECT_EQ(answers.back(), 5);
    for (size_t i = 1; i < answers.size(); ++i) {
        EXPECT_LE(answers[i] - answers[i - 1], 2) << i;
    }
    EXPECT_LE(answers.front(), 2);
}
