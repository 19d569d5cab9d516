#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InProcessAudioOutput.h"
#include "PlayersTestSupport.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/TestMovies.h"

namespace PlayersTest {

// A movie player with sound on the real audio mixer, pulled by an
// in-process output thread one picture's worth at a time: the fixture owns
// the source and its user frame and plays it as the engine does.
template <class Player>
class MovieSoundTest : public SourceServicesTest {
protected:
    static constexpr int kRate = 48000;
    static constexpr double kFrame = 0.04;
    // One picture of sound at 25 pictures per second.
    static constexpr int kBufferFrames = 1920;

    struct DeleteSource {
        void operator()(VisualSource* source) const { delete source; }
    };
    using SourcePtr = std::unique_ptr<VisualSource, DeleteSource>;

    // The application title names the setup store the player reads.
    void SetUpSound(const wchar_t* title)
    {
        SourceServicesTest::SetUp();
        Path::SetAlias(L"prefs", prefs_.path().wstring());
        ASSERT_TRUE(SetupData::GetInstance()->SetApplicationTitle(title));
        sound_.Install(kRate, 2, kBufferFrames);
        output_ = &sound_.Output();
        mixer_ = sound_.Mixer();
    }
    void TearDown() override
    {
        Release();
        source_.reset();
        sound_.Uninstall();
        SourceServicesTest::TearDown();
    }

    std::string Write(const std::string& name, const ZelTest::TestMovies::MovieSpec& spec)
    {
        const std::string path = File(name).string();
        EXPECT_EQ(ZelTest::TestMovies::WriteMovie(path, spec), "") << name;
        return path;
    }

    SourcePtr Open(const std::string& path)
    {
        int fourCC = 0;
        return SourcePtr(service_->CreateSource(Path(Utf8ToWide(path)), {}, &fourCC));
    }

    // A movie of 25 pictures per second with the position pattern at the
    // mixer's rate.
    std::string PatternMovie(int frames = 100)
    {
        ZelTest::TestMovies::MovieSpec spec;
        spec.frameCount = frames;
        spec.audio = ZelTest::TestMovies::AudioCodec::PCM;
        spec.sampleRate = kRate;
        return Write("pattern.mov", spec);
    }

    // Opened and started at full volume, in the middle, with its user frame.
    Player* StartPlayer(const std::string& path)
    {
        source_ = Open(path);
        return StartPlayer();
    }
    Player* StartPlayer()
    {
        auto* player = dynamic_cast<Player*>(source_.get());
        if (player == nullptr || !player->Start(true)) {
            return nullptr;
        }
        player->SetAudioVolume(1.0);
        player->SetAudioPan(0.5);
        frame_ = player->AcquireFrame();
        player_ = player;
        return player;
    }

    // What the engine does for one picture, then the output thread's next
    // buffer.
    std::vector<int16_t> Play(double seconds, float speed = 1.0f)
    {
        player_->SetPlaybackSpeed(speed);
        player_->SetPosition(seconds);
        player_->SetRequestedPosition(seconds);
        player_->RequestFrame(frame_);
        player_->WaitForWorker();
        service_->NotifyFrameDone();
        return output_->Pull();
    }

    void Release()
    {
        if (player_ != nullptr && frame_ != nullptr) {
            player_->ReleaseFrame(frame_);
        }
        frame_ = nullptr;
    }

    ZelTest::TempDir prefs_;
    InProcessMixer sound_;
    InProcessAudioOutput* output_ = nullptr;
    AudioMixer* mixer_ = nullptr;
    SourcePtr source_;
    Player* player_ = nullptr;
    VisualSourceFrame* frame_ = nullptr;
};

} // namespace PlayersTest
