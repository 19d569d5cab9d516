#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"
#include "System/HexText.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/PrivateMounts.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QuartzProtocolHelper.h"
#include "ZelTest/WaitUntil.h"

namespace {

// The 32-bit value of data pixel i of a frame's first row.
uint32_t DataPixel(const uint8_t* row, int i)
{
    // Copied because row + i * 4 need not be aligned for a 32-bit read. On a little-endian machine
    // BGRA bytes read as 0xAARRGGBB, so opaque red, 00 00 FF FF in memory, gives 0xFFFF0000.
    uint32_t value = 0;
    std::memcpy(&value, row + i * 4, 4);
    return value;
}

// The shared surfaces this process has mapped.
std::set<std::string> MappedSurfaces()
{
    // A surface may fill several lines of the map; the set counts it once. The name runs to the
    // end of the line, including the mark Linux adds to a mapped file that has been deleted.
    std::set<std::string> names;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find("/dev/shm/zelkor-surface-");
        if (at != std::string::npos) {
            names.insert(line.substr(at));
        }
    }
    return names;
}

class QuartzClientTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Clients a test has not destroyed itself end here, while the helper's folder still
        // exists, since helper_ is a member and goes later.
        for (ZelQuartzClient* client : clients_) {
            QuartzClientDestroy(client);
        }
    }

    // A client of a composition with the description; the helper records
    // what it receives in "commands".
    ZelQuartzClient* Start(const std::string& description, int width = 8, int height = 4, int stackSize = 1)
    {
        // The record line comes first, so the script already names the command file before the
        // lines of the test follow.
        composition_ = helper_.WriteComposition("composition.qtz",
                                                "record " + Recorded().string() + "\n" + description);
        ZelQuartzClient* client = QuartzClientCreate(composition_.wstring(), width, height, stackSize);
        if (client != nullptr) {
            clients_.push_back(client);
        }
        return client;
    }
    void Destroy(ZelQuartzClient* client)
    {
        // The client leaves the list before it is destroyed; otherwise TearDown would destroy it a
        // second time.
        std::erase(clients_, client);
        QuartzClientDestroy(client);
    }
    std::filesystem::path Recorded() const { return helper_.folder() / "commands"; }
    // The helper's "pid" and "args" lines.
    std::string Started() const { return ZelTest::ReadFileText(Recorded().string() + ".pid"); }
    // Returns 0 as long as the helper has not written its pid file: reading from an empty text
    // fails and leaves pid as it was set.
    pid_t HelperPid() const
    {
        std::istringstream lines(Started());
        std::string word;
        pid_t pid = 0;
        lines >> word >> pid;
        return pid;
    }

    ZelTest::InstalledQuartzHelper helper_;
    std::filesystem::path composition_;
    std::vector<ZelQuartzClient*> clients_;
};

TEST_F(QuartzClientTest, WithoutAHelperNoClientIsMade)
{
    // Only the helper program is taken away. Creation then answers null rather than a client that
    // cannot work.
    std::filesystem::remove(helper_.bin() / "QuartzCLI");
    EXPECT_EQ(QuartzClientCreate(L"/nowhere/x.qtz", 320, 240, 3), nullptr);
}

TEST_F(QuartzClientTest, TheCommandsReachTheHelperByteForByte)
{
    ZelQuartzClient* client = Start("input 0 speed FLOAT 0 10\n");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(QuartzClientHasInput(client), 1);
    // The repeated questions must not reach the helper: the expected text below holds HAS_INPUT
    // and NUM_INPUTS once each, so the second answers come from what the client kept.
    EXPECT_EQ(QuartzClientHasInput(client), 1);
    EXPECT_EQ(QuartzClientGetInputCount(client), 1);
    EXPECT_EQ(QuartzClientGetInputCount(client), 1);
    QuartzClientSetDouble(client, "speed", 0.25);
    QuartzClientSetInteger(client, "count", -7);
    QuartzClientSetColor(client, "tint", 1.0, 0.5, 0.0);
    double values[16];
    for (int i = 0; i < 16; ++i) {
        // Quarters are exact in binary and in six decimals, so std::to_string gives the same
        // digits the client sends, such as 0.250000.
        values[i] = i / 4.0;
    }
    QuartzClientSetDoubles(client, "_protocolInput_AudioSpectrum", 16, values);
    QuartzClientSetString(client, "URL", "");
    // The literal is split before the e because a hex escape takes in all hex digits that follow,
    // and \x9Fe would be read as one number.
    QuartzClientSetString(client, "Name", "Gr\xC3\xBC\xC3\x9F" "e");
    QuartzClientRender(client, 1.5);
    QuartzClientRender(client, 12345.6789);
    // Destroying the client sends EXIT, which has to be in the record before it is read.
    Destroy(client);

    // Names and strings travel as hex of their UTF-8 bytes, so a # inside them cannot be taken for
    // a separator: speed becomes 7370656564.
    std::string expected = "#PARENT#" + std::to_string(::getpid()) + "#" + "#WIDTH#8#HEIGHT#4#LOAD#" +
                           HexEncode(composition_.string()) + "#" + "#HAS_INPUT#" + "#NUM_INPUTS#" +
                           "#SET_DOUBLE#7370656564#0.250000#" + "#SET_INTEGER#636F756E74#-7#" +
                           "#SET_COLOR#74696E74#1.000000#0.500000#0.000000#" +
                           "#SET_DOUBLE_TABLE#5F70726F746F636F6C496E7075745F417564696F537065637472756D#16#";
    for (int i = 0; i < 16; ++i) {
        expected += std::to_string(i / 4.0) + "#";
    }
    // An empty string leaves an empty field, which shows as two # in a row.
    expected += "#SET_STRING#55524C##";
    expected += "#SET_STRING#4E616D65#4772C3BCC39F65#";
    // The time is padded to nine characters with three decimals: 1.5 gives 00001.500 and
    // 12345.6789 is rounded to 12345.679. After it come the input surface's id, 0 as no texture
    // was set, and the frame number counted from 1.
    expected += "#RNDR#00001.500#0#1#";
    expected += "#RNDR#12345.679#0#2#";
    expected += "#EXIT";
    const std::string recorded = ZelTest::ReadFileBytes(Recorded());
    // The helper may end at the first EXIT, before the second one comes.
    EXPECT_TRUE(recorded == expected || recorded == expected + "#EXIT") << recorded;
    EXPECT_NE(Started().find("args -g -i\n"), std::string::npos) << Started();
}

TEST_F(QuartzClientTest, InputRecordsAreReplacedByIndexAndUnknownTypesReadAsZero)
{
    // Index 1 is described twice and the later record wins. FLAOT is misspelt on purpose to give a
    // type the client does not know, and the last name checks that UTF-8 passes through unchanged.
    ZelQuartzClient* client = Start("input 0 speed FLOAT -1 10\n"
                                    "input 1 tint COLOR 0 1\n"
                                    "input 1 hue INDEX 2 6\n"
                                    "input 2 mode FLAOT 0 1\n"
                                    "input 3 Caf\xC3\xA9 BOOLEAN 0 1\n"
                                    "count 4\n");
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    ASSERT_EQ(QuartzClientGetInputCount(client), 4);
    struct Case {
        int index;
        const char* key;
        int type;
        double minimum;
        double maximum;
    };
    const Case cases[] = {{0, "speed", QUARTZ_INPUT_FLOAT, -1.0, 10.0},
                          {1, "hue", QUARTZ_INPUT_INDEX, 2.0, 6.0},
                          {2, "mode", QUARTZ_INPUT_UNKNOWN, 0.0, 1.0},
                          {3, "Caf\xC3\xA9", QUARTZ_INPUT_BOOLEAN, 0.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const char* name = QuartzClientGetInputName(client, c.index);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.key);
        EXPECT_TRUE(QuartzClientHasInputNamed(client, c.key));
        EXPECT_EQ(QuartzClientGetInputType(client, c.key), c.type);
        EXPECT_EQ(QuartzClientGetInputMinimum(client, c.key), c.minimum);
        EXPECT_EQ(QuartzClientGetInputMaximum(client, c.key), c.maximum);
    }
    // The replaced name must be gone as well, not merely hidden behind the new one; asking for its
    // type gives 0.
    EXPECT_FALSE(QuartzClientHasInputNamed(client, "tint"));
    EXPECT_EQ(QuartzClientGetInputType(client, "tint"), 0);
}

TEST_F(QuartzClientTest, AnInputCountWithAMissingRecordIsAnsweredAfterTheTimeOut)
{
    // The helper announces three inputs but describes two. The client reports the announced count,
    // and the input without a record has no name.
    ZelQuartzClient* client = Start("input 0 a FLOAT 0 1\ninput 1 b FLOAT 0 1\ncount 3\n");
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    EXPECT_EQ(QuartzClientGetInputCount(client), 3);
    EXPECT_STREQ(QuartzClientGetInputName(client, 1), "b");
    EXPECT_EQ(QuartzClientGetInputName(client, 2), nullptr);
}

// The datagrams that reach the system log socket of a copy of the test
// program that has a /dev of its own.
class SystemLogSocket {
public:
    SystemLogSocket()
        : descriptor_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        // The address starts out zeroed and the copy leaves out the last byte, so the path stays
        // terminated.
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, "/dev/log", sizeof(address.sun_path) - 1);
        // The name /dev/log can be bound only where nothing holds it yet, hence the private /dev.
        // A socket that could not be made skips the bind and counts as unbound.
        bound_ = descriptor_ >= 0 && ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~SystemLogSocket()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    // The object owns its descriptor; a copy would close it twice.
    SystemLogSocket(const SystemLogSocket&) = delete;
    SystemLogSocket& operator=(const SystemLogSocket&) = delete;

    bool IsBound() const noexcept { return bound_; }
    // The messages received so far, without their line ends.
    std::vector<std::string> Take()
    {
        std::vector<std::string> messages;
        char buffer[2048];
        for (;;) {
            // Without MSG_DONTWAIT the loop would block once the queue is empty. As it is, the
            // call then fails and ends the loop with what has been gathered. One call takes one
            // datagram, which means one message.
            const ssize_t count = ::recv(descriptor_, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (count <= 0) {
                return messages;
            }
            std::string message(buffer, static_cast<size_t>(count));
            while (!message.empty() && (message.back() == '\n' || message.back() == '\0')) {
                message.pop_back();
            }
            messages.push_back(message);
        }
    }

private:
    int descriptor_;
    bool bound_ = false;
};

TEST_F(QuartzClientTest, AWaitThatRunsOutWritesItsTimeOutLineToTheSystemLog)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZEL_TEST_WITH_PRIVATE_MOUNTS(mounts);
    // The private /dev has to exist before the socket is bound, and the socket before the client
    // starts, or the lines would go elsewhere.
    ASSERT_TRUE(mounts.MakeFolderPrivate("/dev")) << mounts.Problem();
    SystemLogSocket log;
    ASSERT_TRUE(log.IsBound()) << std::strerror(errno);
    // One input of two answered, and no frame.
    ZelQuartzClient* client = Start("input 0 a FLOAT 0 1\ncount 2\nsilent-from 1\n");
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    EXPECT_EQ(QuartzClientGetInputCount(client), 2);
    QuartzClientRender(client, 0.0);
    const std::vector<std::string> messages = log.Take();
    for (const char* awaited : {"INPUT_VAR", "input frame 1"}) {
        SCOPED_TRACE(awaited);
        // The pattern is tied to the end of the message but not to its start, where the system log
        // puts a prefix of its own. The group captures the elapsed time.
        const std::regex line(std::string("composition\\.qtz Time out ([0-9]+) waiting for ") + awaited + "$");
        int found = 0;
        for (const std::string& message : messages) {
            std::smatch match;
            if (std::regex_search(message, match, line)) {
                ++found;
                // The elapsed microseconds: the limit of half a second reached.
                const long long elapsed = std::stoll(match[1].str());
                EXPECT_GE(elapsed, 500000);
                EXPECT_LT(elapsed, 5000000);
            }
        }
        // One wait writes one line; a repeated line would fail here too.
        EXPECT_EQ(found, 1) << testing::PrintToString(messages);
    }
}

// Answers in pieces or on standard error are read as whole answers.
TEST_F(QuartzClientTest, AnswersArePiecedTogetherFromWhereverTheyCome)
{
    for (const char* mode : {"split\n", "stderr\n", "split\nstderr\n"}) {
        SCOPED_TRACE(mode);
        // has-input answers 5 rather than 1 to show that the client passes the helper's number on
        // as it is.
        ZelQuartzClient* client = Start(std::string(mode) + "input 0 speed FLOAT 0 10\nhas-input 5\n");
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(QuartzClientHasInput(client), 5);
        EXPECT_EQ(QuartzClientGetInputCount(client), 1);
        EXPECT_STREQ(QuartzClientGetInputName(client, 0), "speed");
        QuartzClientSetDouble(client, "speed", 2.5);
        QuartzClientRender(client, 0.25);
        QuartzProcessSnapshot* snapshot = QuartzClientGetSnapshot(client);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->q_width, 8);
        EXPECT_EQ(snapshot->q_height, 4);
        EXPECT_EQ(snapshot->q_pixel_size, 4);
        // Pixel 0 holds the frame number, pixel 1 the time in thousandths (0.25 gives 250) and
        // pixel 3 the value that was set, in thousandths as well (2.5 gives 2500).
        EXPECT_EQ(DataPixel(snapshot->q_data, 0), 1U);
        EXPECT_EQ(DataPixel(snapshot->q_data, 1), 250U);
        EXPECT_EQ(DataPixel(snapshot->q_data, 3), 2500U);
        // The snapshot is handed back before the client that gave it is destroyed.
        QuartzClientReleaseSnapshot(client, snapshot);
        Destroy(client);
    }
}

TEST_F(QuartzClientTest, AFrameAnsweredWithoutASurfaceLeavesThePreviousFrame)
{
    // Frames 1 and 2 come with a surface; from frame 3 on the helper answers with the id 0.
    ZelQuartzClient* client = Start("zero-id-from 3\n", 8, 4, 3);
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    QuartzClientRender(client, 0.0);
    QuartzClientRender(client, 0.5);
    QuartzClientRender(client, 1.0);
    QuartzProcessSnapshot* snapshot = QuartzClientGetSnapshot(client);
    ASSERT_NE(snapshot, nullptr);
    // Three frames were rendered, but the snapshot is still that of the second.
    EXPECT_EQ(DataPixel(snapshot->q_data, 0), 2U);
    QuartzClientReleaseSnapshot(client, snapshot);
    // Frame numbers go on after the time-out.
    QuartzClientRender(client, 1.5);
    EXPECT_NE(ZelTest::ReadFileBytes(Recorded()).find("#RNDR#00001.500#0#4#"), std::string::npos);
}

TEST_F(QuartzClientTest, AStackOfFiveKeepsThreeFramesAndTheFourthTakesTheSecondSlot)
{
    ZelQuartzClient* client = Start("", 8, 4, 5);
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    // Surfaces mapped before the first frame are no frames of this test. They are taken out of
    // each later count.
    const std::set<std::string> before = MappedSurfaces();
    std::vector<std::set<std::string>> held;
    for (int frame = 1; frame <= 4; ++frame) {
        QuartzClientRender(client, frame);
        std::set<std::string> now = MappedSurfaces();
        for (const std::string& name : before) {
            now.erase(name);
        }
        held.push_back(now);
    }
    // The helper rotates four surfaces: frames 1 to 3 fill the queue, the
    // fourth lets the first frame's surface go.
    EXPECT_EQ(held[2].size(), 3U);
    // Asserted, like the size of held[0] below, because the check of the dropped surface means
    // nothing unless the sets have the expected size.
    ASSERT_EQ(held[3].size(), 3U);
    std::set<std::string> first = held[0];
    ASSERT_EQ(first.size(), 1U);
    // Frames 1, 2, 3 and 4 go to slots 1, 2, 0 and 1, so the fourth pushes out the surface of the
    // first.
    EXPECT_EQ(held[3].count(*first.begin()), 0U);
    QuartzProcessSnapshot* snapshot = QuartzClientGetSnapshot(client);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(DataPixel(snapshot->q_data, 0), 4U);
    QuartzClientReleaseSnapshot(client, snapshot);
}

TEST_F(QuartzClientTest, AHelperThatEndsEndsTheWaitsAndIsNotStartedAgain)
{
    ZelQuartzClient* client = Start("silent-handshake\n");
    ASSERT_NE(client, nullptr);
    // The pid must be known before the kill: with pid 0 the signal would go to the test's own
    // process group.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return HelperPid() > 0; }, std::chrono::seconds(10),
                                   std::chrono::milliseconds(5)));
    const pid_t pid = HelperPid();
    // The kill comes from a second thread because this one is blocked in QuartzClientHasInput when
    // it happens.
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(pid, SIGKILL);
    });
    // Would wait for the handshake's whole limit with the helper alive.
    EXPECT_EQ(QuartzClientHasInput(client), 0);
    killer.join();
    // With the helper gone, rendering and the queries must return at once with empty answers.
    QuartzClientRender(client, 0.0);
    EXPECT_EQ(QuartzClientGetInputCount(client), 0);
    EXPECT_EQ(QuartzClientGetSnapshot(client), nullptr);
    // A helper started anew would have written its own pid over the recorded one.
    EXPECT_EQ(HelperPid(), pid);
}

TEST_F(QuartzClientTest, AHelperThatExitsMidFrameEndsTheFramesWait)
{
    // The helper answers frame 1 and ends at frame 2. The third render finds no helper, and the
    // snapshot still shows frame 1.
    ZelQuartzClient* client = Start("exit-at-frame 2\n");
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    QuartzClientRender(client, 0.0);
    QuartzClientRender(client, 0.1);
    QuartzClientRender(client, 0.2);
    QuartzProcessSnapshot* snapshot = QuartzClientGetSnapshot(client);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(DataPixel(snapshot->q_data, 0), 1U);
    QuartzClientReleaseSnapshot(client, snapshot);
}

// With the renderer: the input texture travels to the helper and its frames
// come back as textures of the renderer's objects.
class QuartzClientGPUTest : public QuartzClientTest {
protected:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 8;

    void SetUp() override
    {
        renderer_ = ZelTest::MakeOffscreenRenderer({kWidth, kHeight});
        ASSERT_NE(renderer_, nullptr);
        // The cast relies on the offscreen renderer being the OpenGL one. The context belongs to
        // the renderer and is only borrowed here.
        context_ = static_cast<GPU_OLD::RendererOGL&>(*renderer_).GetMainContext();
    }
    void TearDown() override
    {
        // The clients go first, while the renderer whose objects their textures belong to is
        // alive. The test's own textures follow with the context current, and the renderer comes
        // last.
        QuartzClientTest::TearDown();
        // If SetUp failed there are no textures, and the null context is not touched.
        if (!textures_.empty()) {
            GPU_OLD::ScopedCurrentContext current(context_);
            glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        }
        renderer_.reset();
        GPU_OLD::Service::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // A texture of the renderer's context whose memory rows 0 to 3 are red
    // and the rest blue.
    uint32_t TwoBandTexture()
    {
        GPU_OLD::ScopedCurrentContext current(context_);
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
                // The bytes are in the order blue, green, red, alpha, matching GL_BGRA in the
                // upload below.
                p[0] = y < kHeight / 2 ? 0 : 255;
                p[1] = 0;
                p[2] = y < kHeight / 2 ? 255 : 0;
                p[3] = 255;
            }
        }
        uint32_t name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The client reads this texture from another context, which may see the pixels only after
        // the upload has been completed here.
        glFinish();
        textures_.push_back(name);
        return name;
    }

    // The texture's level 0 as the renderer's context sees it, memory row 0 first.
    std::vector<uint8_t> Read(uint32_t name)
    {
        GPU_OLD::ScopedCurrentContext current(context_);
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows are 16 * 4 = 64 bytes, a multiple of 4, so no padding is added and the buffer is
        // filled exactly.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    GPU_OLD::GLContext* context_ = nullptr;
    std::vector<uint32_t> textures_;
};

TEST_F(QuartzClientGPUTest, FramesBecomeTexturesOfTheRenderersObjects)
{
    ZelQuartzClient* client = Start("", kWidth, kHeight, 3);
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    // Before the first render there is no current frame, hence no texture, although the slots
    // already have theirs.
    EXPECT_EQ(QuartzClientGetSurfaceTexture(client, context_), 0U);
    std::vector<uint32_t> slots;
    // A stack of 3 has the indexes 0 to 2; index 3 is asked for on purpose and answers 0.
    for (int i = 0; i < 4; ++i) {
        slots.push_back(QuartzClientGetSurfaceTextureAt(client, context_, i));
    }
    EXPECT_NE(slots[0], 0U);
    EXPECT_EQ(std::set<uint32_t>(slots.begin(), slots.begin() + 3).size(), 3U);
    EXPECT_EQ(slots[3], 0U);
    EXPECT_NE(QuartzClientGetContext(client), nullptr);
    QuartzClientSetInteger(client, "n", 42);
    for (int frame = 1; frame <= 4; ++frame) {
        QuartzClientRender(client, frame * 0.5);
        // The caller's context is current again after each call.
        GPU_OLD::ScopedCurrentContext current(context_);
        const uint32_t texture = QuartzClientGetSurfaceTexture(client, context_);
        EXPECT_TRUE(context_->IsCurrent());
        // The slot is the frame number modulo 3: frames 1 to 4 use slots 1, 2, 0 and 1, and the
        // texture names stay those fetched before the first frame.
        EXPECT_EQ(texture, slots[static_cast<size_t>(frame % 3)]);
        const std::vector<uint8_t> pixels = Read(texture);
        EXPECT_EQ(DataPixel(pixels.data(), 0), static_cast<uint32_t>(frame));
        // Frames are half a second apart and the pixel counts milliseconds, so frame 3 at 1.5 s
        // reads 1500.
        EXPECT_EQ(DataPixel(pixels.data(), 1), static_cast<uint32_t>(frame * 500));
        // Pixel 4 returns the integer set before the first render, and it holds for the later
        // frames too.
        EXPECT_EQ(DataPixel(pixels.data(), 4), 42U);
        // Below the data pixels: the fill colour.
        EXPECT_EQ(DataPixel(pixels.data(), kWidth * kHeight - 1), 0xFF804020U);
    }
}

TEST_F(QuartzClientGPUTest, TheInputTextureReachesTheHelperUpsideDownUnlessInverted)
{
    struct Case {
        bool invert;
        // The output's memory row 0: the inverted colour of the input
        // surface's row 0.
        uint32_t firstRow;
        // Colour expected in the output's last memory row, the inverse of the input surface's last
        // row.
        uint32_t lastRow;
    };
    // Without invert the surface's row 0 is the texture's last row (blue).
    const Case cases[] = {{false, 0xFFFFFF00U, 0xFF00FFFFU}, {true, 0xFF00FFFFU, 0xFFFFFF00U}};
    // Inverting leaves alpha alone: blue 0xFF0000FF becomes yellow 0xFFFFFF00 and red 0xFFFF0000
    // becomes cyan 0xFF00FFFF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invert);
        // The helper draws the input with its colours inverted, so a texture merely handed back by
        // the client would not pass.
        ZelQuartzClient* client = Start("output invert\n", kWidth, kHeight, 1);
        ASSERT_NE(client, nullptr);
        QuartzClientHasInput(client);
        QuartzClientSetInputTexture(client, context_, TwoBandTexture(), kWidth, kHeight, c.invert);
        QuartzClientRender(client, 0.0);
        const std::string recorded = ZelTest::ReadFileBytes(Recorded());
        // The third field of the command is the input surface's id; 0 would mean that the texture
        // was not sent.
        EXPECT_EQ(recorded.find("#RNDR#00000.000#0#"), std::string::npos) << "the input surface has an id";
        const std::vector<uint8_t> pixels = Read(QuartzClientGetSurfaceTexture(client, context_));
        EXPECT_EQ(DataPixel(pixels.data(), 0), c.firstRow);
        EXPECT_EQ(DataPixel(pixels.data(), kWidth * kHeight - 1), c.lastRow);
        Destroy(client);
    }
}

TEST_F(QuartzClientGPUTest, AFrameLargerThanTheGPUTakesGivesNoTexture)
{
    GLint largest = 0;
    {
        // The inner block gives up the context before the client is created.
        GPU_OLD::ScopedCurrentContext current(context_);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    }
    // One pixel wider than the largest texture and a single row high, which keeps the frame small
    // in memory.
    ZelQuartzClient* client = Start("output-size " + std::to_string(largest + 1) + " 1\n", kWidth, kHeight, 1);
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    QuartzClientRender(client, 0.0);
    QuartzProcessSnapshot* snapshot = QuartzClientGetSnapshot(client);
    ASSERT_NE(snapshot, nullptr);
    // The frame itself arrives whole and can be read as a snapshot; it is only the step to a
    // texture that fails, with 0 as the answer.
    EXPECT_EQ(snapshot->q_width, largest + 1);
    QuartzClientReleaseSnapshot(client, snapshot);
    EXPECT_EQ(QuartzClientGetSurfaceTexture(client, context_), 0U);
}

TEST_F(QuartzClientGPUTest, TheHelperSeesTheMeanColourOfTheInput)
{
    ZelQuartzClient* client = Start("", kWidth, kHeight, 1);
    ASSERT_NE(client, nullptr);
    QuartzClientHasInput(client);
    // The invert flag has no influence on this check, as turning the picture over leaves its mean
    // unchanged.
    QuartzClientSetInputTexture(client, context_, TwoBandTexture(), kWidth, kHeight, false);
    QuartzClientRender(client, 0.0);
    QuartzProcessSnapshot* snapshot = QuartzClientGetSnapshot(client);
    ASSERT_NE(snapshot, nullptr);
    // Half red, half blue: 128 of each (rounded), opaque.
    EXPECT_EQ(DataPixel(snapshot->q_data, 2), 0xFF800080U);
    QuartzClientReleaseSnapshot(client, snapshot);
}

} // namespace
