// The frame-sharing inputs drawn through generators on llvmpipe, fed by
// publishers in child processes on a segment folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GeneratorTestSupport.h"
#include "Generators/Modules/InputSyphon.h"
#include "ZelTest/ServerPublisher.h"

namespace {

using Publisher = ZelTest::ServerPublisher;

const Rgba kGreen{0, 1, 0, 1};
const Rgba kRed{1, 0, 0, 1};
const Rgba kBlue{0, 0, 1, 1};
const Publisher::Colour kRedFrame{1, 0, 0};
const Publisher::Colour kGreenFrame{0, 1, 0};
const Publisher::Colour kBlueFrame{0, 0, 1};

class InputSyphonTest : public GeneratorGLTest {
protected:
    void SetUp() override
    {
        // Servers of other programs of this user would be listed too: the
        // test's thread (and its children) get a segment folder of their own.
        if (!ZelTest::PrivateSegmentFolder()) {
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
    // After one more frame: the top and bottom halves.
    void ExpectShows(Generator& generator, Rgba top, Rgba bottom)
    {
        EXPECT_RGB_NEAR(Top(generator), top, 0.01);
        EXPECT_RGB_NEAR(Bottom(generator), bottom, 0.01);
    }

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
    ASSERT_TRUE(publisher.Publish(kRedFrame, kBlueFrame));
    ExpectShows(*input, kRed, kBlue);
    // A new frame of the same size goes into the same texture.
    ASSERT_TRUE(publisher.Publish(kBlueFrame, kRedFrame));
    ExpectShows(*input, kBlue, kRed);
    // A new frame of another size makes the texture again.
    ASSERT_TRUE(publisher.Publish(kBlueFrame, kRedFrame, 4, 6));
    ExpectShows(*input, kBlue, kRed);
    publisher.Stop();
    ExpectShows(*input, kBlue, kRed);
}

TEST_F(InputSyphonTest, ASecondInputTakesAnotherServerAndMainOutputIsNeverShown)
{
    Publisher own("Main Output", "pravion");
    Publisher unnamed("", "Main Output");
    Publisher first("First", "mixer");
    Publisher second("Second", "mixer");
    ASSERT_TRUE(own.Started() && unnamed.Started() && first.Started() && second.Started());
    ASSERT_TRUE(own.Publish(kBlueFrame, kBlueFrame));
    ASSERT_TRUE(unnamed.Publish(kBlueFrame, kBlueFrame));
    ASSERT_TRUE(first.Publish(kRedFrame, kRedFrame));
    ASSERT_TRUE(second.Publish(kGreenFrame, kRedFrame));
    Generator* one = Input(1);
    Generator* two = Input(2);
    Generator* three = Input(3);
    ASSERT_TRUE(one != nullptr && two != nullptr && three != nullptr);
    EXPECT_RGB_NEAR(Top(*one), kRed, 0.01);
    ExpectShows(*two, kGreen, kRed);
    // Nothing left for the third: its fallback.
    ExpectShows(*three, kGreen, kGreen);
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
    ASSERT_TRUE(second.Publish(kRedFrame, kRedFrame));
    EXPECT_RGB_NEAR(Top(*zero), kRed, 0.01);
}

TEST_F(InputSyphonTest, APublisherDyingInAFrameOrAnnouncingAHugeOneLeavesThePreviousFrame)
{
    Generator* input = Input(1);
    ASSERT_NE(input, nullptr);
    Publisher publisher("Camera", "mixer");
    ASSERT_TRUE(publisher.Started());
    ASSERT_TRUE(publisher.Publish(kRedFrame, kBlueFrame));
    EXPECT_RGB_NEAR(Top(*input), kRed, 0.01);
    // Wider than any texture the GPU makes.
    ASSERT_TRUE(publisher.Publish(kGreenFrame, kGreenFrame, 40000, 1));
    ExpectShows(*input, kRed, kBlue);
    publisher.DieInAFrame();
    ExpectShows(*input, kRed, kBlue);
}

} // namespace
