/*
 * Checks frame sharing from end to end: segment naming, listing and lifetime, frame transfer, the
 * syphon_server and NDIVideoSender paths on an offscreen GPU, and the plain NDIlib_send calls
 * without one. Tests publish in this process and read through SharedFrameClient, from the same
 * thread, from a second thread or from a forked child where a process must die or read from
 * outside. Channel names carry the process id, because channels are visible to the user's other
 * processes. The marked bitmap and the read and publish counters show whether a picture arrived
 * upright and whether work was skipped when nobody was attached.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrameSharing/NDISend.h"
#include "FrameSharing/NDIVideoSender.h"
#include "FrameSharing/SharedFrameSegment.h"
#include "FrameSharing/syphon_server.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/GPUService.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using FrameSharing::SharedFrame;
using FrameSharing::SharedFrameClient;
using ZelTest::Bgra;

// The sides differ, so a mix-up of width and height shows in the size checks.
constexpr int kWidth = 32;
constexpr int kHeight = 16;

// Top half red, bottom half blue, the top-left pixel green: a flip shows.
std::unique_ptr<PixelBuffer> MarkedBitmap()
{
    auto bitmap = PixelBuffer::Create(kWidth, kHeight, 3, true);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = bitmap->GetData() + y * bitmap->GetPitch() + x * 4;
            const bool top = y < kHeight / 2;
            // Bytes are in blue, green, red, alpha order: rows 0 to 7 become 0, 0, 255, 255 (red)
            // and rows 8 to 15 become 255, 0, 0, 255 (blue).
            p[0] = top ? 0 : 255;
            p[1] = 0;
            p[2] = top ? 255 : 0;
            p[3] = 255;
        }
    }
    // The first pixel was red; setting its green byte and clearing its red byte leaves 0, 255, 0,
    // 255. It breaks the left-right symmetry, so a mirrored picture shows as well.
    bitmap->GetData()[1] = 255;
    bitmap->GetData()[2] = 0;
    return bitmap;
}

// Frame rows are packed, so the frame's width is also the row length in pixels: in a frame 32
// wide, x = 1 and y = 2 start at byte (2 * 32 + 1) * 4 = 260.
Bgra PixelOf(const SharedFrame& frame, int x, int y)
{
    const uint8_t* p = frame.pixels.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the frame equals the bitmap's, top row first.
int CountWrongPixels(const SharedFrame& frame, const PixelBuffer& bitmap)
{
    // The loops run over the bitmap's size, so the frame must be at least that large. A count
    // rather than a yes or no lets a failure tell a stray pixel from a wrong picture.
    int wrong = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            wrong += PixelOf(frame, x, y) == ZelTest::PixelOf(bitmap, x, y) ? 0 : 1;
        }
    }
    return wrong;
}

// The process id keeps test runs going on at the same time out of each other's channels. The space
// in the name also sends each of these names through the escaping of SegmentName.
std::string UniqueName(const char* base)
{
    return std::string(base) + " " + std::to_string(::getpid());
}

// A child process that runs body and exits with its answer; the parent's
// objects are left alone in the child.
pid_t Fork(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    // _exit skips static destructors and exit handlers, and the stack of the test is not unwound.
    // The child's copies of the parent's publishers therefore never remove segments that the
    // parent still uses.
    if (pid == 0) {
        ::_exit(body());
    }
    return pid;
}

// The exit status of the child once it ended, -1 when it did not in time.
int WaitForChild(pid_t pid, std::chrono::milliseconds timeout = 10s)
{
    int status = 0;
    // WNOHANG keeps each look from blocking, so the time-out can take effect on a child that
    // hangs.
    const bool ended = ZelTest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout, 1ms);
    // A child that overstays is killed and then reaped, so that neither a process nor a zombie
    // outlives the test.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    // A child ended by a signal has no exit status and also gives -1, which no test takes for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FrameSharingSegmentTest, NamesKeepPlainBytesAndEscapeTheRest)
{
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ(FrameSharing::SegmentName(ChannelKind::kServer, 12, "Main Output"),
              "/zelkor-frames-" + uid + "-server-12-Main%20Output");
    EXPECT_EQ(FrameSharing::SegmentName(ChannelKind::kServer, 512, "_512_3"),
              "/zelkor-frames-" + uid + "-server-512-_512_3");
    // The slash is byte 2F and the percent sign byte 25. Because the sign itself is escaped,
    // "a%20b" becomes "a%2520b" and cannot meet "a b", which becomes "a%20b".
    EXPECT_EQ(FrameSharing::SegmentName(ChannelKind::kSender, 7, "a/b%"),
              "/zelkor-frames-" + uid + "-sender-7-a%2Fb%25");
    // An escaped name never meets a plain one.
    EXPECT_NE(FrameSharing::SegmentName(ChannelKind::kSender, 7, "a b"),
              FrameSharing::SegmentName(ChannelKind::kSender, 7, "a%20b"));
}

TEST(FrameSharingSegmentTest, TheListingGivesRunningServersByNameAndProgram)
{
    const std::string plain = UniqueName("listed");
    // A slash, a percent sign, a space and a two-byte UTF-8 letter: the listing has to turn the
    // escaped segment name back into exactly these bytes.
    const std::string escaped = UniqueName("a/b%c \xC3\xA9");
    auto first = SegmentPublisher::Create(ChannelKind::kServer, plain);
    auto second = SegmentPublisher::Create(ChannelKind::kServer, escaped);
    // Of the other kind, so it must be missing from the server listing below.
    auto sender = SegmentPublisher::Create(ChannelKind::kSender, UniqueName("not listed"));
    ASSERT_TRUE(first && second && sender);
    // Left by a process that is gone.
    const std::string gone = UniqueName("gone");
    // release gives up the pointer without running the destructor, so the child ends with its
    // segment still in place. The listing must then leave it out by noticing that the process is
    // gone.
    const pid_t child =
        Fork([&] { return SegmentPublisher::Create(ChannelKind::kServer, gone).release() != nullptr ? 0 : 1; });
    ASSERT_EQ(WaitForChild(child), 0);
    char application[32] = {};
    // Linux gives the process's own name here, followed by a newline that has to be cut off. It is
    // the name expected when a publisher is created without an application.
    std::FILE* comm = std::fopen("/proc/self/comm", "r");
    ASSERT_NE(comm, nullptr);
    ASSERT_NE(std::fgets(application, sizeof(application), comm), nullptr);
    std::fclose(comm);
    application[std::strcspn(application, "\n")] = 0;

    std::vector<FrameSharing::ChannelListing> ours;
    for (const FrameSharing::ChannelListing& channel : FrameSharing::ListChannels(ChannelKind::kServer)) {
        EXPECT_NE(channel.pid, child);
        // Other programs of this user may be publishing too, so the count below covers this
        // process alone.
        if (channel.pid == ::getpid()) {
            ours.push_back(channel);
        }
    }
    ASSERT_EQ(ours.size(), 2U);
    // By name within a process.
    const auto& [a, b] = std::pair(ours[0], ours[1]);
    // The order is by the plain names, not by the order of creation: the name starting with "a/b"
    // comes before the one starting with "listed", although it was published second.
    EXPECT_EQ(a.name, std::min(plain, escaped));
    EXPECT_EQ(b.name, std::max(plain, escaped));
    EXPECT_EQ(a.application, application);
    EXPECT_EQ(b.application, application);
    ::shm_unlink(FrameSharing::SegmentName(ChannelKind::kServer, child, gone).c_str());
}

TEST(FrameSharingSegmentTest, TheListingGivesTheWrittenProgramNameAndAnIdentifierOfTheSegment)
{
    const std::string name = UniqueName("identified");
    auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name, false, "Pravion");
    ASSERT_NE(publisher, nullptr);
    // Each call lists afresh. When the channel is missing it returns an empty listing, whose empty
    // id the assertion below catches before any identifiers are compared.
    const auto listed = [&] {
        for (const FrameSharing::ChannelListing& channel : FrameSharing::ListChannels(ChannelKind::kServer)) {
            if (channel.pid == ::getpid() && channel.name == name) {
                return channel;
            }
        }
        return FrameSharing::ChannelListing();
    };
    const FrameSharing::ChannelListing first = listed();
    EXPECT_EQ(first.application, "Pravion");
    ASSERT_FALSE(first.id.empty());
    EXPECT_EQ(first.id, publisher->GetId());
    // The same while the segment lives, and the client sees it too.
    EXPECT_EQ(listed().id, first.id);
    auto client = SharedFrameClient::Connect(ChannelKind::kServer, name, ::getpid());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetId(), first.id);
    client.reset();
    // The name published again is another segment.
    publisher.reset();
    // The old publisher had to go first, as one process cannot hold a name twice. The new one also
    // tries the length limit: of 100 letters the first 63 are kept.
    publisher = SegmentPublisher::Create(ChannelKind::kServer, name, false, std::string(100, 'x'));
    ASSERT_NE(publisher, nullptr);
    const FrameSharing::ChannelListing second = listed();
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.application, std::string(63, 'x'));
}

TEST(FrameSharingSegmentTest, AFrameSizeBeyondThePixelAreaIsNeverRead)
{
    const std::string name = UniqueName("hostile size");
    auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name);
    ASSERT_NE(publisher, nullptr);
    // An honest frame of 4 x 4 pixels, 64 bytes, gives the header valid values to start from.
    uint8_t* rows = publisher->BeginWrite(4, 4);
    ASSERT_NE(rows, nullptr);
    publisher->EndWrite();
    // A publisher that lies about its frame: the header is the peer's.
    const int descriptor = ::shm_open(publisher->GetSegmentName().c_str(), O_RDWR, 0);
    ASSERT_GE(descriptor, 0);
    // A second, writable view of the segment's first page, where the header lies, lets the test
    // change fields behind the publisher's back.
    void* mapping = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    ::close(descriptor);
    ASSERT_NE(mapping, MAP_FAILED);
    auto client = SharedFrameClient::Connect(ChannelKind::kServer, name, ::getpid());
    ASSERT_NE(client, nullptr);
    SharedFrame frame;
    // The true frame must be readable first; otherwise the refusals below would prove nothing
    // about the sizes.
    ASSERT_TRUE(client->ReadFrame(frame));
    // width and height follow the magic, layout, pid, flag, sequence and capacity.
    auto* size = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(mapping) + 32);
    ASSERT_EQ(size[0], 4);
    ASSERT_EQ(size[1], 4);
    // The first size is one row more than was written, 80 bytes instead of 64. The others need
    // 2^62 and 2^34 bytes, and both come out as zero when multiplied in 32 bits.
    for (const auto& [width, height] : {std::pair{4, 5}, std::pair{1 << 30, 1 << 30}, std::pair{65536, 65536}}) {
        size[0] = width;
        size[1] = height;
        // The 64-bit field behind the height, at byte 40, goes up as well, so that the client does
        // not refuse merely because the frame is no newer than the one it has.
        reinterpret_cast<uint64_t*>(size + 2)[0] += 1;
        EXPECT_FALSE(client->ReadFrame(frame, frame.number)) << width << " x " << height;
    }
    ::munmap(mapping, 4096);
}

TEST(FrameSharingSegmentTest, TheSegmentIsThisUsersOnlyAndGoesWithThePublisher)
{
    const std::string name = UniqueName("mode");
    auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name);
    ASSERT_NE(publisher, nullptr);
    // Linux shows shared-memory objects as files under /dev/shm, so stat can check mode and owner
    // without opening the segment. The segment name brings its own leading slash.
    const std::string path = "/dev/shm" + publisher->GetSegmentName();
    struct stat status = {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    EXPECT_EQ(status.st_uid, ::geteuid());
    // A second publisher of the running process cannot take the name.
    EXPECT_EQ(SegmentPublisher::Create(ChannelKind::kServer, name), nullptr);
    // Destroying the publisher must remove both the file and the way to connect by name.
    publisher.reset();
    EXPECT_NE(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kServer, name), nullptr);
}

TEST(FrameSharingSegmentTest, SegmentsLeftByProcessesThatAreGoneAreRemovedAndNeverConnected)
{
    const std::string name = UniqueName("left");
    const pid_t child = Fork([&] {
        // Left behind: the child ends without removing it.
        return SegmentPublisher::Create(ChannelKind::kSender, name).release() != nullptr ? 0 : 1;
    });
    // Waiting also reaps the child. A zombie would still count as an existing process, and its
    // segment would not yet look abandoned.
    ASSERT_EQ(WaitForChild(child), 0);
    const std::string left = "/dev/shm" + FrameSharing::SegmentName(ChannelKind::kSender, child, name);
    struct stat status = {};
    ASSERT_EQ(::stat(left.c_str(), &status), 0);
    // The segment still exists, as stat has just shown, yet Connect must pass over it because its
    // publisher no longer runs.
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kSender, name), nullptr);
    auto publisher = SegmentPublisher::Create(ChannelKind::kSender, name);
    ASSERT_NE(publisher, nullptr);
    // Creating a publisher of the same name swept the leftover away, although that one carried
    // another process id in its segment name.
    EXPECT_NE(::stat(left.c_str(), &status), 0);
    // Found by name alone now that it is the one running publisher.
    EXPECT_NE(SharedFrameClient::Connect(ChannelKind::kSender, name), nullptr);
}

TEST(FrameSharingSegmentTest, AClientReadsTheLatestWholeFrameAndGrowingKeepsItReadable)
{
    const std::string name = UniqueName("grow");
    auto publisher = SegmentPublisher::Create(ChannelKind::kSender, name);
    ASSERT_NE(publisher, nullptr);
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(publisher->HasClients());
    SharedFrame frame;
    // A client may attach before anything has been published; it then simply gets no frame.
    EXPECT_FALSE(client->ReadFrame(frame));
    // From 16 bytes to 12288 while the client stays attached, so its existing view has to follow
    // the segment as it grows.
    for (const auto& [width, height, value] : {std::tuple{2, 2, 7}, std::tuple{64, 48, 9}}) {
        uint8_t* rows = publisher->BeginWrite(width, height);
        ASSERT_NE(rows, nullptr);
        std::memset(rows, value, static_cast<size_t>(width) * height * 4);
        // A frame being written is never handed out.
        EXPECT_FALSE(client->ReadFrame(frame, frame.number));
        publisher->EndWrite();
        ASSERT_TRUE(client->ReadFrame(frame, frame.number));
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, height);
        // The whole frame was filled with one value, so its last byte shows that the copy reached
        // the end and its first that it began in the right place.
        EXPECT_EQ(frame.pixels.back(), value);
        EXPECT_EQ(frame.pixels.front(), value);
    }
    EXPECT_EQ(frame.number, 2U);
    // Nothing newer than what was read.
    EXPECT_FALSE(client->ReadFrame(frame, frame.number));
    // An empty size is refused without opening a frame, so no EndWrite follows.
    EXPECT_EQ(publisher->BeginWrite(0, 10), nullptr);
    // Destroying the client gives its slot back, and the publisher sees that at its next count.
    client.reset();
    EXPECT_FALSE(publisher->HasClients());
}

TEST(FrameSharingSegmentTest, AFrameReadBottomRowFirstHoldsTheChannelsRowsInTurnFromTheLast)
{
    const std::string name = UniqueName("rows");
    auto publisher = SegmentPublisher::Create(ChannelKind::kSender, name);
    ASSERT_NE(publisher, nullptr);
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    // Each row's bytes count up from its own number, so a row out of place
    // or a row cut short shows.
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;
    constexpr size_t kRowBytes = size_t{kWidth} * 4;
    uint8_t* rows = publisher->BeginWrite(kWidth, kHeight);
    ASSERT_NE(rows, nullptr);
    for (size_t i = 0; i < kRowBytes * kHeight; ++i) {
        // Row 0 holds 0 to 19, row 1 holds 100 to 119 and row 2 holds 200 to 219, so the values
        // fit in a byte and no two rows share one.
        rows[i] = static_cast<uint8_t>(i / kRowBytes * 100 + i % kRowBytes);
    }
    publisher->EndWrite();
    SharedFrame top;
    ASSERT_TRUE(client->ReadFrame(top));
    SharedFrame bottom;
    // With `after` at 0 the same client may read the same frame a second time, which the equal
    // numbers below confirm.
    ASSERT_TRUE(client->ReadFrame(bottom, 0, SharedFrameClient::Rows::kBottomFirst));
    ASSERT_EQ(bottom.pixels.size(), kRowBytes * kHeight);
    EXPECT_EQ(bottom.width, kWidth);
    EXPECT_EQ(bottom.height, kHeight);
    EXPECT_EQ(bottom.number, top.number);
    for (size_t row = 0; row < kHeight; ++row) {
        // Row 0 of the bottom-first frame must equal row 2 of the other, row 1 equals row 1, and
        // row 2 equals row 0.
        const auto begin = top.pixels.begin() + static_cast<std::ptrdiff_t>(kRowBytes * (kHeight - 1 - row));
        EXPECT_TRUE(std::equal(begin, begin + kRowBytes,
                               bottom.pixels.begin() + static_cast<std::ptrdiff_t>(kRowBytes * row)))
            << "row " << row;
        // Checks the reference itself: without it, two reads that were wrong in matching ways
        // would agree with each other.
        EXPECT_EQ(top.pixels[kRowBytes * row], row * 100);
    }
}

TEST(FrameSharingSegmentTest, AClientThatDiedIsNoLongerCounted)
{
    const std::string name = UniqueName("died");
    auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name);
    ASSERT_NE(publisher, nullptr);
    // The pipe makes the parent wait until the child has tried to attach, with no guess about
    // timing.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = Fork([&] {
        auto client = SharedFrameClient::Connect(ChannelKind::kServer, name, static_cast<int32_t>(::getppid()));
        // The child answers in both cases; were it silent on failure, the parent would block in
        // read, as it holds a writing end of the pipe itself.
        const char answer = client ? 'y' : 'n';
        (void)::write(ready[1], &answer, 1);
        ::pause();
        return 0;
    });
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(publisher->HasClients());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL let no destructor run, so the slot was still marked as taken. It is freed during
    // this count, once the publisher finds that its process is gone; the waitpid before makes sure
    // that no zombie remains.
    EXPECT_FALSE(publisher->HasClients());
}

// Gives each test an offscreen renderer, the marked bitmap as a texture and a surface that draws
// it unchanged. A test creates server_ or sender_ when it needs one, and TearDown releases them
// while the renderer still exists.
class FrameSharingGPUTest : public testing::Test {
protected:
    void SetUp() override
    {
        renderer_ = ZelTest::MakeOffscreenRenderer({kWidth, kHeight});
        ASSERT_NE(renderer_, nullptr);
        bitmap_ = MarkedBitmap();
        // GPU objects are made and released between BeginFrame and EndFrame, here and throughout
        // the tests, so that the renderer's context is held meanwhile.
        renderer_->BeginFrame();
        texture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        surface_ = std::make_unique<GPU_OLD::GPUSurface>(renderer_.get(), 1,
                                                         GPU_OLD::VertexFormat::Make(false, false, {2}));
        surface_->GetMapping()->SetColorOperation(0, {GPU_OLD::COMBINE_REPLACE, GPU_OLD::OPERAND_TEXTURE_COLOR, 0, 0});
        surface_->GetMapping()->SetAlphaOperation(0, {GPU_OLD::COMBINE_REPLACE, GPU_OLD::ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
        surface_->SetTexture(0, texture_.get());
        renderer_->EndFrame();
    }

    void TearDown() override
    {
        // An assertion that fails in SetUp can leave no renderer, and TearDown still runs. The
        // objects that use the renderer go before it, inside one last frame.
        if (renderer_) {
            renderer_->BeginFrame();
            server_.reset();
            sender_.reset();
            surface_.reset();
            texture_.reset();
            renderer_->EndFrame();
        }
        renderer_.reset();
        GPU_OLD::Service::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // One frame of the server as a displayer draws it; whether one was bound.
    bool PublishThroughServer()
    {
        renderer_->BeginFrame();
        const bool bound = server_->bindToDrawFrameOfSize(kWidth, kHeight);
        if (bound) {
            renderer_->SetRenderState(GPU_OLD::STATE_BLEND, false);
            renderer_->Draw(surface_.get());
        }
        // Called even when nothing was bound, as it must then do nothing. After a refused bind the
        // whole sequence leaves the published count unchanged.
        server_->unbindAndPublish();
        renderer_->EndFrame();
        return bound;
    }

    bool Send()
    {
        renderer_->BeginFrame();
        const bool sent = sender_->SendFrame(texture_.get(), kWidth, kHeight);
        renderer_->EndFrame();
        return sent;
    }

    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> texture_;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    std::unique_ptr<syphon_server> server_;
    std::unique_ptr<NDIVideoSender> sender_;
};

TEST_F(FrameSharingGPUTest, AServerWithoutClientsBindsNothingAndReadsNothingBack)
{
    server_ = syphon_server::start(renderer_.get(), UniqueName("Main Output"), false);
    ASSERT_NE(server_, nullptr);
    EXPECT_FALSE(server_->hasClients());
    EXPECT_FALSE(PublishThroughServer());
    EXPECT_EQ(server_->publishedCount(), 0U);
    // A stopped server has no publisher any more, and the same calls must still answer false
    // rather than fail.
    server_->stop();
    EXPECT_FALSE(server_->hasClients());
    EXPECT_FALSE(PublishThroughServer());
}

TEST_F(FrameSharingGPUTest, AClientInAnotherProcessReadsTheServersFrameUpright)
{
    const std::string name = UniqueName("_7_3");
    server_ = syphon_server::start(renderer_.get(), name, false);
    ASSERT_NE(server_, nullptr);
    // The child compares against its own copy of the bitmap, which fork gave it. It makes no GPU
    // calls; the drawing stays with the parent.
    const PixelBuffer& bitmap = *bitmap_;
    const pid_t child = Fork([&] {
        auto client = SharedFrameClient::Connect(ChannelKind::kServer, name, static_cast<int32_t>(::getppid()));
        SharedFrame frame;
        // Exit status 2 means no connection or no frame within ten seconds, 1 a frame with the
        // wrong size or pixels, and 0 a match.
        if (!client || !ZelTest::WaitUntil([&] { return client->ReadFrame(frame); }, 10s, 1ms)) {
            return 2;
        }
        return frame.width == kWidth && frame.height == kHeight && CountWrongPixels(frame, bitmap) == 0 ? 0 : 1;
    });
    int status = -1;
    int ended = 0;
    // Frames drawn before the child attaches are dropped, and the parent cannot tell when that
    // happens. It therefore keeps drawing until the child has ended.
    const bool done = ZelTest::WaitUntil([&] {
        PublishThroughServer();
        ended = ::waitpid(child, &status, WNOHANG);
        return ended == child;
    }, 10s, 1ms);
    if (!done) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(server_->publishedCount(), 1U);
}

TEST_F(FrameSharingGPUTest, ASenderSkipsFramesUntilAReceiverAttaches)
{
    const std::string name = UniqueName("Pravion output");
    sender_ = std::make_unique<NDIVideoSender>(renderer_.get(), name);
    EXPECT_EQ(sender_->GetWidth(), -1);
    // Nothing exists before the first frame, which only prepares.
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kSender, name), nullptr);
    // The first frame creates the channel and takes on the size. This is why a client can connect
    // further down, although no pixels have been read back yet.
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetWidth(), kWidth);
    EXPECT_EQ(sender_->GetHeight(), kHeight);
    // Nobody receives: nothing is read back, nothing sent.
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetReadCount(), 0U);
    EXPECT_EQ(sender_->GetSentCount(), 0U);
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(sender_->HasConnections());
    // The same call as before, but now a receiver is attached, so both counters move from 0 to 1.
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetReadCount(), 1U);
    EXPECT_EQ(sender_->GetSentCount(), 1U);
    SharedFrame frame;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return client->ReadFrame(frame); }, 10s, 1ms));
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.height, kHeight);
    // These three pixels tell the likely mistakes apart: the green one shows flips and mirroring,
    // the red one beside it swapped colour bytes, and the blue one in the last row a picture cut
    // short.
    EXPECT_EQ(PixelOf(frame, 0, 0), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(frame, 1, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(frame, 0, kHeight - 1), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(CountWrongPixels(frame, *bitmap_), 0);
    client.reset();
    // Skipping a frame for want of a receiver still counts as success; the unchanged counters show
    // that no work was done.
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetReadCount(), 1U);
    EXPECT_EQ(sender_->GetSentCount(), 1U);
    // No texture: nothing to send.
    renderer_->BeginFrame();
    EXPECT_FALSE(sender_->SendFrame(nullptr, kWidth, kHeight));
    renderer_->EndFrame();
}

// Zones may share a name: the second sender of it is made without a
// channel of its own and skips its frames, the first keeps its receiver.
TEST_F(FrameSharingGPUTest, ASecondSenderOfANameSkipsItsFramesAndTheFirstKeepsItsReceiver)
{
    const std::string name = UniqueName("shared name");
    sender_ = std::make_unique<NDIVideoSender>(renderer_.get(), name);
    ASSERT_TRUE(Send());
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    auto second = std::make_unique<NDIVideoSender>(renderer_.get(), name);
    renderer_->BeginFrame();
    // The first call would only prepare in any case. The second has a size and would send, but
    // without a channel this sender has no connections, so it reads nothing back.
    EXPECT_TRUE(second->SendFrame(texture_.get(), kWidth, kHeight));
    EXPECT_TRUE(second->SendFrame(texture_.get(), kWidth, kHeight));
    EXPECT_FALSE(second->HasConnections());
    EXPECT_EQ(second->GetReadCount(), 0U);
    renderer_->EndFrame();
    EXPECT_TRUE(Send());
    SharedFrame frame;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return client->ReadFrame(frame); }, 10s, 1ms));
    // The first sender's earlier call only prepared, so this is its first published frame. A
    // higher number would mean that the second sender had written into the channel as well.
    EXPECT_EQ(frame.number, 1U);
    EXPECT_EQ(CountWrongPixels(frame, *bitmap_), 0);
    renderer_->BeginFrame();
    // Destroying the sender without a channel must not withdraw the name that the first one holds.
    second.reset();
    renderer_->EndFrame();
    EXPECT_TRUE(client->IsPublished());
}

// A channel that cannot be made (here something else sits at its place in
// shared memory) is tried again with every frame and said once in the log.
TEST_F(FrameSharingGPUTest, ASenderWhoseChannelCannotBeMadeTriesAgainEveryFrame)
{
    ZelTest::CapturedLog log;
    const std::string name = UniqueName("blocked");
    const std::string place =
        "/dev/shm" + FrameSharing::SegmentName(ChannelKind::kSender, static_cast<int32_t>(::getpid()), name);
    // A directory at the segment's path makes creation fail, as no shared-memory object can be
    // opened there.
    ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
    sender_ = std::make_unique<NDIVideoSender>(renderer_.get(), name);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Send());
    }
    // The size is taken on once the channel exists, so after three failures it still has its
    // initial value.
    EXPECT_EQ(sender_->GetWidth(), -1);
    ASSERT_EQ(::rmdir(place.c_str()), 0);
    // With the directory gone, the same sender recovers at its next frame without being made
    // again. This frame prepares, and the one after the client connects is sent.
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetWidth(), kWidth);
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(Send());
    SharedFrame frame;
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return client->ReadFrame(frame); }, 10s, 1ms));
    const std::string text = log.Text();
    const std::string line = "NDI: cannot create the sender \"" + name + "\"";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    // Searching on from one place past the first hit finds a second copy of the line, if there is
    // one. Three failed frames must have written it once.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
    // The publisher's own message must be missing: the sender tries with every frame, and the log
    // would otherwise fill up.
    EXPECT_EQ(text.find("Frame sharing: cannot publish"), std::string::npos) << text;
}

// Each size's first frame only prepares; the receiver attached before
// stays attached and gets the frames of every later size.
TEST_F(FrameSharingGPUTest, AResizeKeepsTheSenderAndItsFirstFrameSendsNothing)
{
    const std::string name = UniqueName("resize");
    sender_ = std::make_unique<NDIVideoSender>(renderer_.get(), name);
    ASSERT_TRUE(Send());
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    SharedFrame frame;
    // The sizes are 64 x 16, 16 x 48 and back to 32 x 16, so each side both grows and shrinks
    // while the client stays attached.
    for (const auto& [width, height] : {std::pair{2 * kWidth, kHeight}, std::pair{kWidth / 2, 3 * kHeight},
                                        std::pair{kWidth, kHeight}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const uint64_t reads = sender_->GetReadCount();
        const uint64_t number = frame.number;
        renderer_->BeginFrame();
        EXPECT_TRUE(sender_->SendFrame(texture_.get(), width, height));
        // The first frame of a new size leaves the read count alone; the second, of the same size,
        // raises it by one.
        EXPECT_EQ(sender_->GetReadCount(), reads);
        EXPECT_EQ(sender_->GetWidth(), width);
        EXPECT_TRUE(sender_->SendFrame(texture_.get(), width, height));
        EXPECT_EQ(sender_->GetReadCount(), reads + 1);
        renderer_->EndFrame();
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return client->ReadFrame(frame, number); }, 10s, 1ms));
        // The number goes up by one per size, which shows that the preparing frame published
        // nothing and that the channel was not made anew.
        EXPECT_EQ(frame.number, number + 1);
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, height);
        // The picture scaled to the size: red above, blue below.
        EXPECT_EQ(PixelOf(frame, width - 1, 0), (Bgra{0, 0, 255, 255}));
        EXPECT_EQ(PixelOf(frame, width - 1, height - 1), (Bgra{255, 0, 0, 255}));
        EXPECT_TRUE(client->IsPublished());
    }
}

// Frames in three colours go out as fast as they can while a receiver on
// another thread reads them: every frame it gets is whole and of the colour
// its number was sent with, so no buffer was written while being sent.
TEST_F(FrameSharingGPUTest, AReceiverNeverSeesAFrameOverwrittenWhileItIsSent)
{
    constexpr int kSendWidth = 640;
    constexpr int kSendHeight = 360;
    constexpr int kFrames = 60;
    // In blue, green, red, alpha order these are red, green and blue. One wrong pixel is enough to
    // show that parts of two frames were mixed.
    const Bgra colours[3] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    std::vector<std::unique_ptr<PixelBuffer>> bitmaps;
    std::vector<std::unique_ptr<GPU_OLD::BitmapTexture2D>> textures;
    renderer_->BeginFrame();
    for (const Bgra& colour : colours) {
        // A small picture of a single colour suffices: scaled to 640 x 360 it still gives that
        // colour in every pixel.
        auto bitmap = PixelBuffer::Create(8, 8, 3, true);
        for (int i = 0; i < 64; ++i) {
            std::memcpy(bitmap->GetData() + i * 4, &colour, 4);
        }
        textures.push_back(GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0));
        bitmaps.push_back(std::move(bitmap));
    }
    renderer_->EndFrame();
    const std::string name = UniqueName("torn");
    sender_ = std::make_unique<NDIVideoSender>(renderer_.get(), name);
    renderer_->BeginFrame();
    // This frame only prepares the sender and creates the channel. The loop's first frame
    // therefore gets number 1, on which the colour check relies.
    ASSERT_TRUE(sender_->SendFrame(textures[0].get(), kSendWidth, kSendHeight));
    renderer_->EndFrame();
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);

    // The receiver writes these three plain variables, and the test reads them after the join.
    // What both threads use while the receiver runs goes through the two atomics.
    int framesSeen = 0;
    int wrongFrames = 0;
    uint64_t lastNumber = 0;
    std::atomic<bool> receiving{false};
    std::atomic<uint64_t> reached{0};
    std::thread receiver([&] {
        receiving.store(true);
        SharedFrame frame;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // The loop ends with frame 60, or after thirty seconds, so that a lost frame fails the
        // test instead of hanging it.
        while (lastNumber < kFrames && std::chrono::steady_clock::now() < deadline) {
            if (!client->ReadFrame(frame, lastNumber)) {
                std::this_thread::yield();
                continue;
            }
            ++framesSeen;
            lastNumber = frame.number;
            reached.store(lastNumber);
            // Numbers start at 1 and the sending loop at 0: frame 1 has colour 0, frame 4 colour 0
            // again and frame 60 colour 59 % 3 = 2.
            const Bgra wanted = colours[(frame.number - 1) % 3];
            int wrong = 0;
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    wrong += PixelOf(frame, x, y) == wanted ? 0 : 1;
                }
            }
            wrongFrames += wrong > 0 ? 1 : 0;
        }
    });
    // Bursts of ten, each in a frame of its own, with a breath between them:
    // a receiver whose thread is slow to be scheduled (under a sanitizer,
    // say) still meets several.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return receiving.load(); }, 10s, 1ms));
    for (int i = 0; i < kFrames; ++i) {
        // A renderer frame opens at i = 0, 10, 20 and so on, and closes after i = 9, 19, 29 and so
        // on; the last index closes one too, should kFrames stop being a multiple of ten.
        if (i % 10 == 0) {
            renderer_->BeginFrame();
        }
        EXPECT_TRUE(sender_->SendFrame(textures[static_cast<size_t>(i % 3)].get(), kSendWidth, kSendHeight));
        if (i % 10 == 9 || i == kFrames - 1) {
            renderer_->EndFrame();
            const uint64_t sent = static_cast<uint64_t>(i + 1);
            // The result is ignored on purpose: a receiver that is slow merely misses frames, and
            // the sender moves on after two seconds.
            ZelTest::WaitUntil([&] { return reached.load() >= sent; }, 2s, 1ms);
        }
    }
    receiver.join();
    EXPECT_EQ(sender_->GetSentCount(), static_cast<uint64_t>(kFrames));
    // The last frame stays in the channel as the latest one, so even a slow receiver gets to it in
    // the end.
    EXPECT_EQ(lastNumber, static_cast<uint64_t>(kFrames));
    // The receiver may skip frames that were replaced before it looked, so the test asks for more
    // than one and not for all sixty.
    EXPECT_GT(framesSeen, 1);
    EXPECT_EQ(wrongFrames, 0);
    renderer_->BeginFrame();
    textures.clear();
    renderer_->EndFrame();
}

// The sender's calls over a channel, without a GPU.
class FrameSharingSenderCallsTest : public testing::Test {
protected:
    // Runs also when a test never created a sender; destroying null does nothing, as the first
    // test below checks.
    void TearDown() override { NDIlib_send_destroy(sender_); }

    NDIlib_send_instance_t Create(const std::string& name)
    {
        NDIlib_send_create_t settings;
        // The settings hold a bare pointer into the caller's string, which has to live until
        // NDIlib_send_create returns.
        settings.name = name.c_str();
        sender_ = NDIlib_send_create(&settings);
        return sender_;
    }

    NDIlib_send_instance_t sender_ = nullptr;
};

TEST_F(FrameSharingSenderCallsTest, NullSendersAndRefusedFramesDoNothing)
{
    NDIlib_video_frame_v2_t frame;
    // Sixteen bytes are just enough for 2 x 2 pixels at a stride of 8, so the frame is valid until
    // one field is changed.
    std::vector<uint8_t> pixels(16, 1);
    frame.width = 2;
    frame.height = 2;
    frame.data = pixels.data();
    frame.lineStride = 8;
    NDIlib_send_send_video_async_v2(nullptr, &frame);
    NDIlib_send_send_video_async_v2(nullptr, nullptr);
    EXPECT_EQ(NDIlib_send_get_no_connections(nullptr, 0), 0);
    NDIlib_send_destroy(nullptr);
    EXPECT_EQ(NDIlib_send_create(nullptr), nullptr);
    NDIlib_send_create_t nameless;
    EXPECT_EQ(NDIlib_send_create(&nameless), nullptr);
    nameless.name = "";
    EXPECT_EQ(NDIlib_send_create(&nameless), nullptr);

    const std::string name = UniqueName("refused");
    ASSERT_NE(Create(name), nullptr);
    // With a client attached, the refusals below cannot be mistaken for frames skipped because
    // nobody was receiving.
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(NDIlib_send_get_no_connections(sender_, 0), 1);
    // Rows shorter than the picture, no pixels, another pixel format.
    NDIlib_video_frame_v2_t narrow = frame;
    // Two pixels need 8 bytes a row, so a stride of 4 would make the rows overlap.
    narrow.lineStride = 4;
    NDIlib_video_frame_v2_t empty = frame;
    empty.data = nullptr;
    NDIlib_video_frame_v2_t planar = frame;
    planar.fourCC = static_cast<NDIlib_FourCC_video_type_e>(MakeFourCC('U', 'Y', 'V', 'Y'));
    for (const NDIlib_video_frame_v2_t* refused : {&narrow, &empty, &planar}) {
        NDIlib_send_send_video_async_v2(sender_, refused);
    }
    NDIlib_send_send_video_async_v2(sender_, nullptr);
    SharedFrame received;
    // None of the refused frames, nor the send without a frame, may have published anything.
    EXPECT_FALSE(client->ReadFrame(received));
}

// A send without a frame returns once the frame before is in the channel:
// the caller may then write over its pixels.
TEST_F(FrameSharingSenderCallsTest, AFlushReturnsOnceTheFrameIsInTheChannel)
{
    constexpr int kFrameWidth = 1920;
    constexpr int kFrameHeight = 1080;
    // One pixel format with the extra bytes at the end of each row and the alpha value that a
    // receiver must see.
    struct Case {
        NDIlib_FourCC_video_type_e fourCC;
        int32_t padding;
        uint8_t alphaSeen;
    };
    const std::string name = UniqueName("flush");
    ASSERT_NE(Create(name), nullptr);
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    uint64_t number = 0;
    // BGRX frames reach receivers opaque; BGRA frames keep their alpha.
    for (const Case& test : {Case{NDIlib_FourCC_type_BGRX, 0, 255}, Case{NDIlib_FourCC_type_BGRA, 16, 7}}) {
        SCOPED_TRACE(test.padding);
        // The rows are 7680 bytes long without padding and 7696 with 16 bytes of it. The channel's
        // rows are packed, so the padding must not turn up in the frame received.
        const int32_t stride = kFrameWidth * 4 + test.padding;
        std::vector<uint8_t> pixels(static_cast<size_t>(stride) * kFrameHeight);
        for (int y = 0; y < kFrameHeight; ++y) {
            for (int x = 0; x < kFrameWidth; ++x) {
                uint8_t* p = pixels.data() + static_cast<size_t>(y) * stride + x * 4;
                // The values wrap at 256, so x = 300 gives 44. Blue follows the column and green
                // the row, so a picture shifted either way shows.
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x + y);
                p[3] = 7;
            }
        }
        NDIlib_video_frame_v2_t frame;
        frame.width = kFrameWidth;
        frame.height = kFrameHeight;
        frame.fourCC = test.fourCC;
        frame.data = pixels.data();
        frame.lineStride = stride;
        NDIlib_send_send_video_async_v2(sender_, &frame);
        NDIlib_send_send_video_async_v2(sender_, nullptr);
        // Clearing the pixels straight after the flush would spoil the received frame if the
        // sender were still reading them.
        std::fill(pixels.begin(), pixels.end(), uint8_t{0});
        SharedFrame received;
        // Read once and without waiting, because the flush promises that the frame is already
        // there. Passing the number before keeps the first case's frame from being taken for the
        // second's.
        ASSERT_TRUE(client->ReadFrame(received, number));
        number = received.number;
        ASSERT_EQ(received.width, kFrameWidth);
        ASSERT_EQ(received.height, kFrameHeight);
        int wrong = 0;
        for (int y = 0; y < kFrameHeight; ++y) {
            for (int x = 0; x < kFrameWidth; ++x) {
                const Bgra wanted{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y),
                                  test.alphaSeen};
                wrong += PixelOf(received, x, y) == wanted ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(FrameSharingSenderCallsTest, CountingConnectionsWaitsUpToTheTimeOutForOne)
{
    const std::string name = UniqueName("connections");
    ASSERT_NE(Create(name), nullptr);
    // A time-out of 0 asks for the present count and does not wait.
    EXPECT_EQ(NDIlib_send_get_no_connections(sender_, 0), 0);
    std::unique_ptr<SharedFrameClient> client;
    std::thread attach([&] {
        // The delay makes it likely that the count below is already waiting when the client
        // attaches; the test passes in either order.
        std::this_thread::sleep_for(20ms);
        client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    });
    // The time-out is ten seconds, but the call should return soon after the client attaches, with
    // the count it then finds.
    EXPECT_EQ(NDIlib_send_get_no_connections(sender_, 10000), 1);
    // The thread assigns client, so the test must join it before touching that variable.
    attach.join();
    EXPECT_NE(client, nullptr);
    client.reset();
    EXPECT_EQ(NDIlib_send_get_no_connections(sender_, 0), 0);
}

TEST(FrameSharingServerCallsTest, EveryCallTakesANullServer)
{
    // Without a renderer, start returns before it publishes anything, so the handle is null.
    EXPECT_EQ(CreateSyphonServer(nullptr, "no renderer", false), nullptr);
    DestroySyphonServer(nullptr);
    EXPECT_FALSE(SyphonServerHasClients(nullptr));
    EXPECT_FALSE(SyphonServerBindToDrawFrame(nullptr, 16, 16));
    SyphonServerUnbindAndPublish(nullptr);
}

TEST_F(FrameSharingGPUTest, AServerWithoutANameIsStillMadeAndPublished)
{
    SyphonServerHandle server = CreateSyphonServer(renderer_.get(), nullptr, false);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->name(), "");
    EXPECT_FALSE(SyphonServerHasClients(server.get()));
    // The process id is given because another program of this user could publish a server without
    // a name as well.
    auto client = SharedFrameClient::Connect(ChannelKind::kServer, "", static_cast<int32_t>(::getpid()));
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(SyphonServerHasClients(server.get()));
    renderer_->BeginFrame();
    ASSERT_TRUE(SyphonServerBindToDrawFrame(server.get(), kWidth, kHeight));
    renderer_->SetRenderState(GPU_OLD::STATE_BLEND, false);
    renderer_->Draw(surface_.get());
    SyphonServerUnbindAndPublish(server.get());
    renderer_->EndFrame();
    SharedFrame frame;
    ASSERT_TRUE(client->ReadFrame(frame));
    EXPECT_EQ(CountWrongPixels(frame, *bitmap_), 0);
    renderer_->BeginFrame();
    // The server is destroyed inside a frame, as its converter's GPU objects need the renderer's
    // context.
    DestroySyphonServer(std::move(server));
    renderer_->EndFrame();
    // The client still has its view of the segment and learns from it that the publisher has
    // stopped.
    EXPECT_FALSE(client->IsPublished());
}

// A texture handed over by its OpenGL name reaches the clients upright, in a
// frame of the server's own when the renderer is in none, and is not even
// looked at while nobody is attached.
TEST_F(FrameSharingGPUTest, ANewFrameIsPublishedOnlyWhileAClientIsAttached)
{
    const std::string name = UniqueName("new frame");
    server_ = syphon_server::start(renderer_.get(), name, false);
    ASSERT_NE(server_, nullptr);
    // A texture as OpenGL renders it, the bottom row first.
    renderer_->BeginFrame();
    // Drawing the marked bitmap into a target gives a texture with OpenGL's own row order, which
    // new_frame has to turn upright.
    auto rendered = GPU_OLD::RenderTarget2D::Create(renderer_.get(), {kWidth, kHeight}, GPU_OLD::TEXTURE_BGRA8, "drawn");
    ASSERT_EQ(renderer_->BeginRenderToTexture(rendered.get()), GPU_OLD::Result::kOK);
    renderer_->SetViewport({0, 0}, {kWidth, kHeight});
    renderer_->SetRenderState(GPU_OLD::STATE_BLEND, false);
    renderer_->Draw(surface_.get());
    renderer_->EndRender();
    renderer_->EndFrame();
    // new_frame takes the bare OpenGL name, so it is fetched from the texture's implementation.
    // The target must stay alive while that name is in use.
    const uint32_t textureName = static_cast<GPU_OLD::TextureImplOGL*>(rendered->GetImplementation())->GetName();
    const int32_t frames = renderer_->GetFrameCount();
    server_->new_frame(textureName, kWidth, kHeight);
    // The frame count shows that the renderer was left alone: without a client, new_frame returns
    // before it begins a frame.
    EXPECT_EQ(renderer_->GetFrameCount(), frames);
    EXPECT_EQ(server_->publishedCount(), 0U);

    auto client = SharedFrameClient::Connect(ChannelKind::kServer, name);
    ASSERT_NE(client, nullptr);
    server_->new_frame(textureName, kWidth, kHeight);
    EXPECT_FALSE(renderer_->IsInFrame());
    // Called outside a frame, new_frame ran one of its own and closed it again, which adds exactly
    // one.
    EXPECT_EQ(renderer_->GetFrameCount(), frames + 1);
    SharedFrame frame;
    ASSERT_TRUE(client->ReadFrame(frame));
    EXPECT_EQ(PixelOf(frame, 0, 0), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(CountWrongPixels(frame, *bitmap_), 0);
    // Inside a frame it neither begins nor ends one.
    renderer_->BeginFrame();
    server_->new_frame(textureName, kWidth, kHeight);
    EXPECT_TRUE(renderer_->IsInFrame());
    renderer_->EndFrame();
    // One frame came from the earlier call and one from this test's own BeginFrame. A count of
    // three would mean that new_frame had started another inside it.
    EXPECT_EQ(renderer_->GetFrameCount(), frames + 2);
    EXPECT_EQ(server_->publishedCount(), 2U);
    renderer_->BeginFrame();
    rendered.reset();
    renderer_->EndFrame();
}

} // namespace
