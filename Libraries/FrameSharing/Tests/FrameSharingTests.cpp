#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "FrameSharing/NDIVideoSender.h"
#include "FrameSharing/SharedFrameSegment.h"
#include "FrameSharing/syphon_server.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Service/GPUService.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;
using FrameSharing::SharedFrame;
using FrameSharing::SharedFrameClient;
using ZelTest::Bgra;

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
            p[0] = top ? 0 : 255;
            p[1] = 0;
            p[2] = top ? 255 : 0;
            p[3] = 255;
        }
    }
    bitmap->GetData()[1] = 255;
    bitmap->GetData()[2] = 0;
    return bitmap;
}

Bgra PixelOf(const SharedFrame& frame, int x, int y)
{
    const uint8_t* p = frame.pixels.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the frame equals the bitmap's, top row first.
int CountWrongPixels(const SharedFrame& frame, const PixelBuffer& bitmap)
{
    int wrong = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            wrong += PixelOf(frame, x, y) == ZelTest::PixelOf(bitmap, x, y) ? 0 : 1;
        }
    }
    return wrong;
}

std::string UniqueName(const char* base)
{
    return std::string(base) + " " + std::to_string(::getpid());
}

// A child process that runs body and exits with its answer; the parent's
// objects are left alone in the child.
pid_t Fork(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    return pid;
}

// The exit status of the child once it ended, -1 when it did not in time.
int WaitForChild(pid_t pid, std::chrono::milliseconds timeout = 10s)
{
    int status = 0;
    const bool ended = ZelTest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout, 1ms);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FrameSharingSegmentTest, NamesKeepPlainBytesAndEscapeTheRest)
{
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ(FrameSharing::SegmentName(ChannelKind::kServer, 12, "Main Output"),
              "/zelkor-frames-" + uid + "-server-12-Main%20Output");
    EXPECT_EQ(FrameSharing::SegmentName(ChannelKind::kServer, 512, "_512_3"),
              "/zelkor-frames-" + uid + "-server-512-_512_3");
    EXPECT_EQ(FrameSharing::SegmentName(ChannelKind::kSender, 7, "a/b%"),
              "/zelkor-frames-" + uid + "-sender-7-a%2Fb%25");
    // An escaped name never meets a plain one.
    EXPECT_NE(FrameSharing::SegmentName(ChannelKind::kSender, 7, "a b"),
              FrameSharing::SegmentName(ChannelKind::kSender, 7, "a%20b"));
}

TEST(FrameSharingSegmentTest, TheSegmentIsThisUsersOnlyAndGoesWithThePublisher)
{
    const std::string name = UniqueName("mode");
    auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name);
    ASSERT_NE(publisher, nullptr);
    const std::string path = "/dev/shm" + publisher->GetSegmentName();
    struct stat status = {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    EXPECT_EQ(status.st_uid, ::geteuid());
    // A second publisher of the running process cannot take the name.
    EXPECT_EQ(SegmentPublisher::Create(ChannelKind::kServer, name), nullptr);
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
    ASSERT_EQ(WaitForChild(child), 0);
    const std::string left = "/dev/shm" + FrameSharing::SegmentName(ChannelKind::kSender, child, name);
    struct stat status = {};
    ASSERT_EQ(::stat(left.c_str(), &status), 0);
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kSender, name), nullptr);
    auto publisher = SegmentPublisher::Create(ChannelKind::kSender, name);
    ASSERT_NE(publisher, nullptr);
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
    EXPECT_FALSE(client->ReadFrame(frame));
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
        EXPECT_EQ(frame.pixels.back(), value);
        EXPECT_EQ(frame.pixels.front(), value);
    }
    EXPECT_EQ(frame.number, 2U);
    // Nothing newer than what was read.
    EXPECT_FALSE(client->ReadFrame(frame, frame.number));
    EXPECT_EQ(publisher->BeginWrite(0, 10), nullptr);
    client.reset();
    EXPECT_FALSE(publisher->HasClients());
}

TEST(FrameSharingSegmentTest, AClientThatDiedIsNoLongerCounted)
{
    const std::string name = UniqueName("died");
    auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name);
    ASSERT_NE(publisher, nullptr);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = Fork([&] {
        auto client = SharedFrameClient::Connect(ChannelKind::kServer, name, static_cast<int32_t>(::getppid()));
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
    EXPECT_FALSE(publisher->HasClients());
}

class FrameSharingGPUTest : public testing::Test {
protected:
    void SetUp() override
    {
        renderer_ = ZelTest::MakeOffscreenRenderer({kWidth, kHeight});
        ASSERT_NE(renderer_, nullptr);
        bitmap_ = MarkedBitmap();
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
    server_->stop();
    EXPECT_FALSE(server_->hasClients());
    EXPECT_FALSE(PublishThroughServer());
}

TEST_F(FrameSharingGPUTest, AClientInAnotherProcessReadsTheServersFrameUpright)
{
    const std::string name = UniqueName("_7_3");
    server_ = syphon_server::start(renderer_.get(), name, false);
    ASSERT_NE(server_, nullptr);
    const PixelBuffer& bitmap = *bitmap_;
    const pid_t child = Fork([&] {
        auto client = SharedFrameClient::Connect(ChannelKind::kServer, name, static_cast<int32_t>(::getppid()));
        SharedFrame frame;
        if (!client || !ZelTest::WaitUntil([&] { return client->ReadFrame(frame); }, 10s, 1ms)) {
            return 2;
        }
        return frame.width == kWidth && frame.height == kHeight && CountWrongPixels(frame, bitmap) == 0 ? 0 : 1;
    });
    int status = -1;
    int ended = 0;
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
    sender_ = std::make_unique<NDIVideoSender>(renderer_.get(), name, kWidth, kHeight);
    // Nothing exists before the first frame.
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kSender, name), nullptr);
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetSentCount(), 0U);
    auto client = SharedFrameClient::Connect(ChannelKind::kSender, name);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(sender_->HasConnections());
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetSentCount(), 1U);
    SharedFrame frame;
    ASSERT_TRUE(client->ReadFrame(frame));
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.height, kHeight);
    EXPECT_EQ(PixelOf(frame, 0, 0), (Bgra{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(frame, 1, 0), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(PixelOf(frame, 0, kHeight - 1), (Bgra{255, 0, 0, 255}));
    EXPECT_EQ(CountWrongPixels(frame, *bitmap_), 0);
    client.reset();
    EXPECT_TRUE(Send());
    EXPECT_EQ(sender_->GetSentCount(), 1U);
    // A second sender of the same name cannot open the channel.
    NDIVideoSender second(renderer_.get(), name, kWidth, kHeight);
    renderer_->BeginFrame();
    EXPECT_FALSE(second.SendFrame(texture_.get(), kWidth, kHeight));
    renderer_->EndFrame();
}

} // namespace
