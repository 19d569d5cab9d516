#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/imagjpeg.h>

#include "EffectGLFixture.h"
#include "FXTestSupport.h"
#include "GPU/RenderTargetPool.h"
#include "Generators/Audio/GeneratorAudioSystem.h"
#include "Generators/Cameras/GeneratorCamera.h"
#include "Generators/Generator.h"
#include "Generators/GeneratorLibrary.h"
#include "Renderer/TransformationMatrix.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerSource.h"
#include "Services/Tempo/TempoService.h"
#include "Services/Tempo/TempoSource.h"
#include "System/BlitterService.h"
#include "System/TimeService.h"
#include "SystemAdapters/Linux/LinuxBlitterService.h"
#include "ZelTest/FakeSysTime.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/TexturePixels.h"

// The analyser's data as the test sets it.
class ScriptedAnalyser final : public AudioSpectrumSource {
public:
    bool GetSpectrum(std::vector<uint8_t>& points) const override
    {
        points = spectrum;
        return !spectrum.empty();
    }
    bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const override
    {
        bytes = waveform;
        bits = bitsPerSample;
        return !waveform.empty();
    }
    // 16-bit samples, little-endian.
    void SetSamples(const std::vector<int16_t>& samples)
    {
        waveform.clear();
        for (const int16_t s : samples) {
            waveform.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFFU));
            waveform.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    }

    std::vector<uint8_t> waveform;
    std::vector<uint8_t> spectrum;
    int bitsPerSample = 16;
};

// The audio input's control channels, "audio:0:bass" and "audio:0:basspulse",
// while the object lives.
class AudioChannels final : public ControllerSource {
public:
    AudioChannels()
        : ControllerSource(L"audio", L"input")
    {
        SetOpen(true);
    }
    ~AudioChannels() override { SetOpen(false); }
    Channel* GetChannel(std::wstring_view rest) override
    {
        return rest == L"bass" ? &bass : rest == L"basspulse" ? &pulse : nullptr;
    }
    void Poll(double) override {}
    Channel bass{L"bass"};
    Channel pulse{L"basspulse"};
};

// The program clock, the tempo service's metronome and the rand() seed, as
// the test drives them: Frame(t) sets the clock to t seconds and ticks the
// tempo, which beats on the first frame after each period.
class ScriptedTime {
public:
    ScriptedTime()
    {
        SysTime::Install(clock_);
        std::srand(1);
    }
    ~ScriptedTime()
    {
        TempoService::Release();
        SysTime::Release();
    }
    ScriptedTime(const ScriptedTime&) = delete;
    ScriptedTime& operator=(const ScriptedTime&) = delete;

    void SetTempo(int bpm)
    {
        if (!tempo_) {
            tempo_ = std::make_shared<TempoService>(false);
            TempoService::Install(tempo_);
        }
        tempo_->GetSource(TempoService::kManualSlot)->SetTempo(bpm);
    }
    // Seconds since the time service began.
    void Frame(double seconds)
    {
        clock_->now.store(static_cast<int64_t>(seconds * 1000.0 + 0.5) + base_);
        if (tempo_ && ticking_) {
            tempo_->Tick();
        }
    }
    bool IsBeat() const { return tempo_ && tempo_->IsBeat(); }
    // Off: the tempo holds and no beat is reported.
    void SetTicking(bool ticking) { ticking_ = ticking; }
    void StartClock()
    {
        base_ = clock_->now.load();
        TimeService::Instance();
    }

private:
    std::shared_ptr<ZelTest::FakeSysTime> clock_ = std::make_shared<ZelTest::FakeSysTime>();
    std::shared_ptr<TempoService> tempo_;
    int64_t base_ = 0;
    bool ticking_ = true;
};

// A 16 x 16 renderer with a render-target pool, the generator folder in a
// folder of the test ("gen:"), the GPU resources, the analyser, the audio
// channels and the scripted clock and tempo.
class GeneratorGLTest : public EffectGLTestOf<FXParseTest> {
protected:
    void SetUp() override
    {
        EffectGLTestOf<FXParseTest>::SetUp();
        time_.emplace();
        time_->StartClock();
        ZelTest::AddPngHandler();
        BlitterService::Install(std::make_shared<LinuxBlitterService>());
        folder_ = dir_.path() / "gen";
        std::filesystem::create_directories(folder_);
        Path::SetAlias(L"gen", folder_.wstring());
        resources_.emplace(renderer_.get());
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{kSide, kSide});
        analyser_ = std::make_shared<ScriptedAnalyser>();
        AudioSpectrumSource::Install(analyser_);
        SetLevel(3);
    }

    void TearDown() override
    {
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        DeleteSingleton<GeneratorWaveformSystem>();
        DeleteSingleton<GeneratorSpectrumSystem>();
        AudioSpectrumSource::Release();
        BlitterService::Release();
        EffectGLTestOf<FXParseTest>::TearDown();
        time_.reset();
    }

    void ReleaseGPUObjects() override
    {
        for (auto& generator : generators_) {
            generator->DoStop();
            generator->ReleaseResources();
        }
        generators_.clear();
        if (GeneratorLibrary* library = GeneratorLibrary::Existing()) {
            auto it = library->GetIterator();
            for (; !it->IsDone(); it->Next()) {
                it->Current()->DoStop();
            }
            library->ReleaseResources();
        }
        pool_.reset();
        resources_.reset();
    }

    EngineContext Context() const { return {renderer_.get(), pool_.get(), nullptr, 0}; }

    void Write(const std::string& file, const std::string& text) { ZelTest::WriteFileBytes(folder_ / file, text); }

    // A picture of one colour in the generator folder.
    void WritePicture(const std::string& file, const Rgba& colour, int side = kSide)
    {
        wxImage image(side, side);
        image.SetRGB(wxRect(0, 0, side, side), Byte(colour.r), Byte(colour.g), Byte(colour.b));
        if (colour.a < 1.0F) {
            image.InitAlpha();
            std::fill_n(image.GetAlpha(), side * side, Byte(colour.a));
        }
        Write(file, ZelTest::PngBytes(image));
    }

    // A red JPEG picture, as the thumbnails are.
    void WriteJpeg(const std::string& file, int w, int h)
    {
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr) {
            wxImage::AddHandler(new wxJPEGHandler()); // the toolkit owns its handlers
        }
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), 255, 0, 0);
        ASSERT_TRUE(image.SaveFile(wxString((folder_ / file).string()), wxBITMAP_TYPE_JPEG));
    }

    // "<Generator name=...>" around textures, cameras and passes.
    static std::string GeneratorXml(const std::string& name, const std::string& passes,
                                    const std::string& textures = "", const std::string& cameras = "")
    {
        return "<Generator name=\"" + name + "\">" + (textures.empty() ? "" : "<Textures>" + textures + "</Textures>") +
               (cameras.empty() ? "" : "<Cameras>" + cameras + "</Cameras>") + "<Passes>" + passes +
               "</Passes></Generator>";
    }

    // Loads a file of the folder as one generator with its resources; null
    // (with the test failed) when it does not load.
    Generator* LoadGenerator(const std::string& file)
    {
        GeneratorLibrary::GetInstance();
        auto generator = std::make_unique<Generator>(Path(L"gen:" + Utf8ToWide(file), true));
        if (!generator->Load()) {
            ADD_FAILURE() << file << " did not load";
            return nullptr;
        }
        EXPECT_TRUE(generator->CreateResources(Context()));
        generators_.push_back(std::move(generator));
        return generators_.back().get();
    }
    // Writes and loads it, then starts it at the clock's time.
    Generator* Started(const std::string& xml, double at = 0.0)
    {
        Write("g.xml", xml);
        Generator* generator = LoadGenerator("g.xml");
        if (generator == nullptr) {
            return nullptr;
        }
        time_->Frame(at);
        EXPECT_TRUE(generator->DoStart());
        return generator;
    }
    // One frame at t seconds (clock and tempo first).
    void Frame(Generator& generator, double t)
    {
        time_->Frame(t);
        generator.DoTrigger(t, false);
    }

    // A pixel of the generator's picture, x from the left and y from the top.
    Rgba Pixel(Generator& generator, int x, int y)
    {
        GPU_OLD::Texture2D* texture = generator.GetTexture(renderer_.get());
        if (texture == nullptr) {
            ADD_FAILURE() << "no texture";
            return {};
        }
        const std::vector<ZelTest::Bgra> pixels = ZelTest::ReadTexturePixels(*renderer_, *texture);
        const int w = texture->GetWidth();
        const int h = texture->GetHeight();
        const ZelTest::Bgra p = pixels.at(static_cast<size_t>((h - 1 - y) * w + x));
        return {p.r / 255.0F, p.g / 255.0F, p.b / 255.0F, p.a / 255.0F};
    }

    std::filesystem::path folder_;
    std::optional<ScriptedTime> time_;
    std::optional<GPUResourceServiceScope> resources_;
    std::unique_ptr<RenderTargetPool> pool_;
    std::shared_ptr<ScriptedAnalyser> analyser_;
    std::vector<std::unique_ptr<Generator>> generators_;
};
