#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "PravionDialogFixture.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/PrivateMounts.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/TextSearch.h"

namespace {

using namespace PravionProgram;

// The start-up's own lines that both editions log, in their order.
const std::vector<std::string> kCommonSteps = {
    "] version: Zelkor Pravion 5.3.1\n",
    "] Init Resources\n",
    "] Create Visual Service\n",
    "] Reading arguments\n",
    "] Installing aliases\n",
    "] Creating window frame\n",
    "] Restoring/Init Preferences\n",
    "] Initializing Reporting System\n",
    "] Loading text library\n",
    "] Loading time library\n",
    "] Init Keyboard Service\n",
    "] Booting VisualSource Service\n",
    "] Init Audio Service\n",
    "] Initializing monitor service\n",
    "] Catching GPU Level\n",
    "] Initializing GPU Resources\n",
    "] Installing Quartz-Composer sources\n",
    "] Installing sizers\n",
    "] Initialize effect library\n",
    "] Installing Quartz-Composer effects\n",
    "] Initialize transition library\n",
    "] Initialize audio input\n",
    "] Initialize beat detection and tempo services\n",
    "] Initialize timecode\n",
    "] Initialize audio analyser and controller source\n",
    "] Initialize generator library\n",
};

struct EditionCase {
    const char* name;
    std::vector<std::string> arguments;
    // The preference APPLICATIONMODE written before the start; none: no file.
    int preference;
    bool brisa;
};

void PrintTo(const EditionCase& edition, std::ostream* out)
{
    *out << edition.name;
}

class PravionEditionTest : public ProgramTest, public testing::WithParamInterface<EditionCase> {
protected:
    void WritePreference(int mode) { WritePreferences("APPLICATIONMODE=\"" + std::to_string(mode) + "\""); }
};

TEST_P(PravionEditionTest, ReachesTheEndOfStartUpAndShutsDown)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const EditionCase& edition = GetParam();
    if (edition.preference >= 0) {
        WritePreference(edition.preference);
    }
    Start(edition.arguments);
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string log = ZelTest::ReadFileBytes(LogFile());
    std::vector<std::string> steps = kCommonSteps;
    if (!edition.brisa) {
        steps.push_back("] Starting CITP Server\n");
    }
    steps.push_back("] Starting Depotry Server\n");
    if (edition.brisa) {
        steps.push_back("] Loading Brisa mode data\n");
    }
    for (const char* last : {"] Initialize frame\n", "] Showing frame\n", "] Application initialized\n",
                             "] Closing the application\n", "] BootApp::OnExit\n", "] Releasing Log\n"}) {
        steps.push_back(last);
    }
    EXPECT_TRUE(InOrder(log, steps));
    EXPECT_EQ(log.find(edition.brisa ? "] Starting CITP Server\n" : "] Loading Brisa mode data\n"), std::string::npos);
    EXPECT_EQ(log.find("Message box"), std::string::npos) << log;
    // The out-of-memory stand-in picture is there to be shown.
    EXPECT_EQ(log.find("OOM.png"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Editions, PravionEditionTest,
                         testing::Values(EditionCase{"SimpleOption", {"-simple"}, 0, true},
                                         EditionCase{"FixtureOption", {"-fixture"}, 1, false},
                                         EditionCase{"TheaterPreference", {}, 1, true},
                                         EditionCase{"FixturePreference", {}, 0, false},
                                         EditionCase{"NoPreferencesFile", {}, -1, false}),
                         [](const testing::TestParamInfo<EditionCase>& info) { return std::string(info.param.name); });

// No helper is installed: compositions in the user's effect folder are not
// even looked at, and start-up goes straight on to the transitions.
TEST_F(ProgramTest, WithoutTheCompositionHelperOneLineSaysCompositionsAreUnsupported)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::filesystem::path effects = DefaultLibraryRoot().parent_path() / "Quartz Composer" / "Effects";
    std::filesystem::create_directories(effects);
    ZelTest::WriteFileBytes(effects / "Glow.qtz", "inputs: none\n");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string log = ZelTest::ReadFileBytes(LogFile());
    const std::string unsupported = "] Quartz Composer is not available: compositions are not supported\n";
    EXPECT_EQ(ZelTest::CountOccurrences(log, unsupported), 1) << log;
    EXPECT_TRUE(InOrder(log, {"] Installing Quartz-Composer sources\n", unsupported, "] Installing sizers\n"}));
    const size_t effectsStep = log.find("] Installing Quartz-Composer effects\n");
    ASSERT_NE(effectsStep, std::string::npos);
    const size_t nextLine = log.find('\n', effectsStep) + 1;
    EXPECT_EQ(log.find("] Initialize transition library\n", nextLine), log.find("] ", nextLine)) << log;
    EXPECT_EQ(log.find("Glow.qtz"), std::string::npos) << log;
}

// A socket on the discovery port of this namespace.
class DiscoveryListener {
public:
    DiscoveryListener()
        : socket_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        const int on = 1;
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(3001);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound_ = ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~DiscoveryListener() { ::close(socket_); }
    DiscoveryListener(const DiscoveryListener&) = delete;
    DiscoveryListener& operator=(const DiscoveryListener&) = delete;

    bool IsBound() const { return bound_; }

    // The next datagram, or an empty one at the deadline.
    std::vector<uint8_t> Receive(std::chrono::milliseconds timeout)
    {
        pollfd entry{socket_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) {
            return {};
        }
        std::vector<uint8_t> datagram(2048);
        const ssize_t size = ::recv(socket_, datagram.data(), datagram.size(), 0);
        datagram.resize(size > 0 ? static_cast<size_t>(size) : 0);
        return datagram;
    }

private:
    int socket_;
    bool bound_ = false;
};

TEST_F(ProgramTest, DiscoveryReachesAListenerTwiceASecond)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DiscoveryListener listener;
    ASSERT_TRUE(listener.IsBound());
    Start({"-fixture"});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);

    // The first comes within a tick of the frame's timer, the second a tick later.
    const std::vector<uint8_t> first = listener.Receive(30s);
    const std::vector<uint8_t> second = listener.Receive(30s);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    ASSERT_EQ(first.size(), 128u) << ZelTest::ReadFileBytes(output_);
    ASSERT_EQ(second.size(), 128u);
    EXPECT_EQ(first, second);
    const std::array<uint8_t, 8> header = {0, 0, 0, 1, 0, 0, 0, 128};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), first.begin()));
    // The only network here is loopback: 127.255.255.255, netmask 255.0.0.0,
    // both least significant byte first.
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 100, first.begin() + 104), (std::vector<uint8_t>{255, 255, 255, 127}));
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 116, first.begin() + 120), (std::vector<uint8_t>{0, 0, 0, 255}));
    // The name is the Art-Net node name, which starts with the version title.
    const std::string name(reinterpret_cast<const char*>(first.data() + 32), strnlen(reinterpret_cast<const char*>(first.data() + 32), 64));
    EXPECT_EQ(name.rfind("Zelkor Pravion", 0), 0u) << name;
    // A random server identifier (version 4).
    EXPECT_EQ(first[24 + 6] & 0xF0, 0x40);
}

TEST_F(ProgramTest, ServesItsLibraryListingOnThePortClientsExpect)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ZelTest::HttpClient client;
    const ZelTest::HttpReply reply = client.Get("http://127.0.0.1:4567/depotry/library.json?ver=281474976710656");
    const ZelTest::HttpReply other = client.Request("DELETE", "http://127.0.0.1:4567/depotry/library.json");
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(reply.Header("content-type"), "application/json");
    // The new library got the default masks.
    EXPECT_NE(reply.body.find("{\"slot\":255,\"name\":\"255_Masks\",\"files\":[{\"slot\":1,"), std::string::npos)
        << reply.body;
    EXPECT_EQ(reply.Header("etag").size(), 34u);
    EXPECT_EQ(other.status, 501);
    EXPECT_TRUE(fs::exists(LibraryRoot() / "255_Masks" / "001_Circle.png"));
}

// A start saves the preferences and the projector-grid files each time. A
// file that holds what would be written stays as it is (the same file, not
// replaced), while one that is missing or differs is written again.
TEST_F(ProgramTest, ARestartKeepsTheFilesThatHoldWhatItWouldWriteAndWritesTheOthers)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path geometric = LibraryRoot() / "GeometricSettings.xml";
    const fs::path softEdges = LibraryRoot() / "CustomSoftEdgeSettings.xml";
    const auto startAndQuit = [&] {
        Start({"-fixture"});
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        // Written by the start itself, not only by a later save.
        EXPECT_TRUE(fs::exists(softEdges));
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    };
    const auto inode = [](const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    startAndQuit();
    const std::vector<fs::path> files = {PreferencesFile(), geometric, softEdges};
    std::vector<std::string> first;
    for (const fs::path& file : files) {
        first.push_back(ZelTest::ReadFileBytes(file));
        ASSERT_FALSE(first.back().empty()) << file;
    }
    const ino_t preferencesInode = inode(PreferencesFile());
    const ino_t geometricInode = inode(geometric);
    fs::remove(softEdges);
    // The next start's own log is waited for.
    fs::remove(LogFile());
    startAndQuit();

    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(ZelTest::ReadFileBytes(files[i]), first[i]) << files[i];
    }
    EXPECT_EQ(inode(PreferencesFile()), preferencesInode);
    EXPECT_EQ(inode(geometric), geometricInode);
}

using FailedStartTest = DialogProgramTest;

TEST_F(FailedStartTest, AStepThatFailsEndsWithItsMessageAndACleanExit)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The program's window resources cannot be read: the build's own file
    // stays as it is, covered in this test's mount namespace alone.
    ZEL_TEST_WITH_PRIVATE_MOUNTS(mounts);
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    const fs::path unreadable = dir_.path() / "resources.xrc";
    ASSERT_TRUE(ZelTest::WriteFileBytes(unreadable, "not a window resource <"));
    ASSERT_TRUE(mounts.Cover(fs::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc", unreadable)) << mounts.Problem();
    Start();
    ASSERT_TRUE(WaitForLog("] Message box \"Media Server\": could not load .xrc file\n"))
        << ZelTest::ReadFileBytes(output_);
    // The toolkit's own box of the parse error may lie over it.
    ASSERT_TRUE(ZelTest::WaitUntil(
        [&] {
            for (const char* title : {"Error", "Media Server"}) {
                if (ZelTest::IsWindowShown(title)) {
                    ZelTest::PressKeyIn(title, "Return");
                    break;
                }
            }
            std::this_thread::sleep_for(300ms);
            return program_->Wait(0ms).has_value();
        },
        60s))
        << ZelTest::ReadFileBytes(output_);

    // A failed start, ended in order: the start-up's windows, singletons and
    // services released without a fault.
    const std::optional<int> status = program_->Wait(0ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    const std::string output = ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_TRUE(InOrder(ZelTest::ReadFileBytes(LogFile()),
                        {"] Init Resources\n", "] Message box \"Media Server\": could not load .xrc file\n",
                         "] Releasing Log\n"}));
    EXPECT_EQ(ZelTest::ReadFileBytes(LogFile()).find("] Create Visual Service\n"), std::string::npos);
    ExpectNoCrashReport();
}

using BrokenPreferencesTest = DialogProgramTest;

// A preferences file cut in half: the start says, in a notice and in the
// log, that the settings were reset, and names the copy that keeps the old
// bytes; the notice holds up nothing, so the start ends with nobody there.
TEST_F(BrokenPreferencesTest, AFileCutInHalfIsKeptAsBadAndTheResetIsToldInANoticeThatHoldsNothingUp)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_ON_PRIVATE_DISPLAY();
    WritePreferences("APPLICATIONMODE=\"0\" WIDTH=\"1280\" HEIGHT=\"720\"");
    const std::string whole = ZelTest::ReadFileBytes(PreferencesFile());
    const std::string half = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(ZelTest::WriteFileBytes(PreferencesFile(), half));
    const fs::path kept = PreferencesFile().string() + ".bad";
    Start({"-fixture"});
    const std::string notice = "] Notice \"Preferences\": The preferences could not be read and were reset to "
                               "their defaults.\nThe file that could not be read is kept as \"" +
                               kept.string() + "\".\n";
    // The reset forgot the library root: the first start's question is the
    // one thing that waits.
    ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(LogFile());
    ASSERT_TRUE(Answer("Select MediaLibrary folder", "Escape")) << ZelTest::ReadFileBytes(LogFile());
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(WaitForWindow("Preferences"));
    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_TRUE(InOrder(log, {"] Restoring/Init Preferences\n",
                              "] The preferences could not be read and were reset; the file is kept as \"" +
                                  kept.string() + "\"\n",
                              notice, "] Application initialized\n"}));
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Notice \"Preferences\""), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Message box"), 0) << log;
    EXPECT_EQ(ZelTest::ReadFileBytes(kept), half);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

} // namespace
