// The frame-sharing inputs drawn through generators on llvmpipe, fed by
// publishers in child processes on a segment folder of the test's own.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FrameSharing/SharedFrameSegment.h"
#include "GeneratorTestSupport.h"
#include "Generators/Modules/InputSyphon.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

const Rgba kGreen{0, 1, 0, 1};
const Rgba kRed{1, 0, 0, 1};
const Rgba kBlue{0, 0, 1, 1};

// A program of this user publishing a server channel from a child process,
// under a program name of its choosing. Each Publish sends one frame, top
// half in the first colour, bottom half in the second.
class Publisher {
public:
    Publisher(const std::string& name, const std::string& application)
    {
        int commands[2] = {-1, -1};
        int ready[2] = {-1, -1};
        if (::pipe(commands) != 0 || ::pipe(ready) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only its own pipes: a copy of another publisher's would keep
            // that one from seeing its end.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != commands[0] && fd != ready[1]) {
                    ::close(fd);
                }
            }
            ::_exit(Run(name, application, commands[0], ready[1]));
        }
        ::close(commands[0]);
        ::close(ready[1]);
        commands_ = commands[1];
        ready_ = ready[0];
        ok_ = Acknowledged();
    }
    ~Publisher() { Stop(); }
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    bool Started() const { return ok_; }
    // A frame of w x h; true once it is in the channel.
    bool Publish(Rgba top, Rgba bottom, int w = 8, int h = 8)
    {
        const uint8_t command[11] = {'f',
                                     Byte(top.b),
                                     Byte(top.g),
                                     Byte(top.r),
                                     Byte(bottom.b),
                                     Byte(bottom.g),
                                     Byte(bottom.r),
                                     static_cast<uint8_t>(w & 0xFF),
                                     static_cast<uint8_t>(w >> 8),
                                     static_cast<uint8_t>(h & 0xFF),
                                     static_cast<uint8_t>(h >> 8)};
        return ::write(commands_, command, sizeof(command)) == static_cast<ssize_t>(sizeof(command)) &&
               Acknowledged();
    }
    // Begins a frame and dies before it is complete.
    void DieInAFrame()
    {
        const uint8_t command[11] = {'d', 0, 0, 0, 0, 0, 0, 8, 0, 8, 0};
        (void)!::write(commands_, command, sizeof(command));
        Reap();
    }
    void Stop()
    {
        if (commands_ >= 0) {
            ::close(commands_);
            commands_ = -1;
        }
        Reap();
    }

private:
    static uint8_t Byte(float v) { return static_cast<uint8_t>(v * 255.0F + 0.5F); }

    static int Run(const std::string& name, const std::string& application, int commands, int ready)
    {
        ::prctl(PR_SET_NAME, application.c_str());
        auto publisher = FrameSharing::SegmentPublisher::Create(FrameSharing::ChannelKind::kServer, name);
        const char yes = 1;
        if (!publisher || ::write(ready, &yes, 1) != 1) {
            return 1;
        }
        uint8_t command[11] = {};
        while (::read(commands, command, sizeof(command)) == static_cast<ssize_t>(sizeof(command))) {
            const int w = command[7] | (command[8] << 8);
            const int h = command[9] | (command[10] << 8);
            uint8_t* rows = publisher->BeginWrite(w, h);
            if (rows == nullptr) {
                return 1;
            }
            if (command[0] == 'd') {
                ::_exit(0); // the segment and its half-written frame stay behind
            }
            for (int y = 0; y < h; ++y) {
                const uint8_t* colour = y < h / 2 ? command + 1 : command + 4;
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = rows + 4 * (y * w + x);
                    p[0] = colour[0];
                    p[1] = colour[1];
                    p[2] = colour[2];
                    p[3] = 255;
                }
            }
            publisher->EndWrite();
            if (::write(ready, &yes, 1) != 1) {
                return 1;
            }
        }
        publisher.reset();
        return 0;
    }

    bool Acknowledged()
    {
        char answer = 0;
        return ::read(ready_, &answer, 1) == 1;
    }

    void Reap()
    {
        if (ready_ >= 0) {
            ::close(ready_);
            ready_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int ready_ = -1;
    bool ok_ = false;
};

class InputSyphonTest : public GeneratorGLTest {
protected:
    void SetUp() override
    {
        // Servers of other programs of this user would be listed too: the
        // test's thread (and its children) get a segment folder of their own.
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") != 0) {
            GTEST_SKIP() << "needs a mount namespace of its own";
        }
        set_ = true;
        GeneratorGLTest::SetUp();
        WritePicture("green.png", kGreen);
    }
    void TearDown() override
    {
        if (set_) {
            GeneratorGLTest::TearDown();
        }
        DeleteSingleton<GPUInputsService>();
    }
    // A generator drawing input n (render target "rt<n>") over the green fallback.
    Generator* Input(int n)
    {
        const std::string number = std::to_string(n);
        const std::string module = "InputSyphon" + std::to_string(std::max(n, 1));
        Write("input" + number + ".xml",
              GeneratorXml("Syphon " + number, "<pass module=\"" + module +
                                                   "\" clean=\"0,0,0\"><parameter exp=\"texture = green\"/></pass>",
                           "<picture name=\"green\" file=\"green.png\"/><render_target name=\"rt" + number + "\"/>"));
        Generator* generator = LoadGenerator("input" + number + ".xml");
        if (generator != nullptr) {
            EXPECT_TRUE(generator->DoStart());
        }
        return generator;
    }
    Rgba Top(Generator& generator)
    {
        Frame(generator, ++t_);
        return Pixel(generator, 8, 3);
    }
    Rgba Bottom(Generator& generator) { return Pixel(generator, 8, 12); }

    double t_ = 0.0;
    bool set_ = false;
};

TEST_F(InputSyphonTest, AnInputDrawsAnotherProcessesFramesUprightAndKeepsTheLastOnceItStops)
{
    Generator* input = Input(1);
    ASSERT_NE(input, nullptr);
    EXPECT_RGB_NEAR(Top(*input), kGreen, 0.01);

    Publisher publisher("Camera", "mixer");
    ASSERT_TRUE(publisher.Started());
    ASSERT_TRUE(publisher.Publish(kRed, kBlue));
    EXPECT_RGB_NEAR(Top(*input), kRed, 0.01);
    EXPECT_RGB_NEAR(Bottom(*input), kBlue, 0.01);
    // A new frame of another size makes the texture again.
    ASSERT_TRUE(publisher.Publish(kBlue, kRed, 4, 6));
    EXPECT_RGB_NEAR(Top(*input), kBlue, 0.01);
    EXPECT_RGB_NEAR(Bottom(*input), kRed, 0.01);
    publisher.Stop();
    EXPECT_RGB_NEAR(Top(*input), kBlue, 0.01);
    EXPECT_RGB_NEAR(Bottom(*input), kRed, 0.01);
}

TEST_F(InputSyphonTest, ASecondInputTakesAnotherServerAndMainOutputIsNeverShown)
{
    Publisher own("Main Output", "pravion");
    Publisher unnamed("", "Main Output");
    Publisher first("First", "mixer");
    Publisher second("Second", "mixer");
    ASSERT_TRUE(own.Started() && unnamed.Started() && first.Started() && second.Started());
    ASSERT_TRUE(own.Publish(kBlue, kBlue));
    ASSERT_TRUE(unnamed.Publish(kBlue, kBlue));
    ASSERT_TRUE(first.Publish(kRed, kRed));
    ASSERT_TRUE(second.Publish(kGreen, kRed));
    Generator* one = Input(1);
    Generator* two = Input(2);
    Generator* three = Input(3);
    ASSERT_TRUE(one != nullptr && two != nullptr && three != nullptr);
    EXPECT_RGB_NEAR(Top(*one), kRed, 0.01);
    EXPECT_RGB_NEAR(Top(*two), kGreen, 0.01);
    EXPECT_RGB_NEAR(Bottom(*two), kRed, 0.01);
    // Nothing left for the third: its fallback.
    EXPECT_RGB_NEAR(Top(*three), kGreen, 0.01);
    EXPECT_RGB_NEAR(Bottom(*three), kGreen, 0.01);
    EXPECT_EQ(GPUInputsService::Instance()->FindClaim("First"), 0);
    EXPECT_EQ(GPUInputsService::Instance()->FindClaim("Second"), 1);
    EXPECT_EQ(GPUInputsService::Instance()->FindClaim("Main Output"), -1);
}

TEST_F(InputSyphonTest, ClaimsFollowTheDisplayNamesAndTheirPrefixes)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> servers; // name, application
        std::vector<bool> connects;                               // inputs 1, 2, ...
    } cases[] = {
        {"a name that extends the next one's hides it", {{"Deck wide", "mixer"}, {"Deck", "mixer"}}, {true, false}},
        {"every server of Ruzod is Ruzod", {{"One", "Ruzod"}, {"Two", "Ruzod"}}, {true, false}},
        {"unnamed servers go by their program", {{"", "mixer"}, {"", "painter"}}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteSingleton<GPUInputsService>();
        std::vector<std::unique_ptr<Publisher>> publishers;
        for (const auto& [name, application] : c.servers) {
            publishers.push_back(std::make_unique<Publisher>(name, application));
            ASSERT_TRUE(publishers.back()->Started());
        }
        GPUInputsService* service = GPUInputsService::Instance();
        for (size_t i = 0; i < c.connects.size(); ++i) {
            EXPECT_EQ(service->ConnectClient(static_cast<int32_t>(i) + 1) != nullptr, c.connects[i]) << "input " << i + 1;
        }
    }
    EXPECT_EQ(GPUInputsService::Instance()->FindClaim("mixer"), 0);
    EXPECT_EQ(GPUInputsService::Instance()->FindClaim("painter"), 1);
    EXPECT_EQ(GPUInputsService::Instance()->FindClaim(""), 0);
}

TEST_F(InputSyphonTest, InputZeroTakesTheFirstUnclaimedServerWithoutClaimingIt)
{
    Publisher first("Taken", "mixer");
    Publisher second("Free", "mixer");
    ASSERT_TRUE(first.Started() && second.Started());
    GPUInputsService* service = GPUInputsService::Instance();
    ASSERT_NE(service->ConnectClient(1), nullptr);
    ASSERT_NE(service->ConnectClient(0), nullptr);
    EXPECT_EQ(service->FindClaim("Free"), -1);
    // A restarted input finds its own server again.
    ASSERT_NE(service->ConnectClient(1), nullptr);
    EXPECT_EQ(service->FindClaim("Taken"), 0);
    Generator* zero = Input(0);
    ASSERT_NE(zero, nullptr);
    ASSERT_TRUE(second.Publish(kRed, kRed));
    EXPECT_RGB_NEAR(Top(*zero), kRed, 0.01);
}

TEST_F(InputSyphonTest, APublisherDyingInAFrameOrAnnouncingAHugeOneLeavesThePreviousFrame)
{
    Generator* input = Input(1);
    ASSERT_NE(input, nullptr);
    Publisher publisher("Camera", "mixer");
    ASSERT_TRUE(publisher.Started());
    ASSERT_TRUE(publisher.Publish(kRed, kBlue));
    EXPECT_RGB_NEAR(Top(*input), kRed, 0.01);
    // Wider than any texture the GPU makes.
    ASSERT_TRUE(publisher.Publish(kGreen, kGreen, 40000, 1));
    EXPECT_RGB_NEAR(Top(*input), kRed, 0.01);
    EXPECT_RGB_NEAR(Bottom(*input), kBlue, 0.01);
    publisher.DieInAFrame();
    EXPECT_RGB_NEAR(Top(*input), kRed, 0.01);
    EXPECT_RGB_NEAR(Bottom(*input), kBlue, 0.01);
}

} // namespace
