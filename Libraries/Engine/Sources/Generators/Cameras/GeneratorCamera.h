#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Generators/GeneratorParameter.h"
#include "Graph/Base/EngineContext.h"
#include "System/T_Singleton.h"

class TiXmlElement;

namespace GPU_OLD {
class Renderer;
} // namespace GPU_OLD

// One camera of a generator at work: its motion state, applied to the
// renderer's model-view matrix before a 3D module draws.
class GeneratorCameraModuleProcessor {
public:
    GeneratorCameraModuleProcessor() = default;
    virtual ~GeneratorCameraModuleProcessor() = default;
    GeneratorCameraModuleProcessor(const GeneratorCameraModuleProcessor&) = delete;
    GeneratorCameraModuleProcessor& operator=(const GeneratorCameraModuleProcessor&) = delete;

    virtual bool CreateResources(const EngineContext& context)
    {
        renderer_ = context.renderer;
        return true;
    }
    virtual void ReleaseResources() { renderer_ = nullptr; }
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Multiplies the camera's view at that time (seconds) onto the model-view matrix.
    virtual void Apply(double time) = 0;
    // False refuses the parameter, and with it the camera.
    virtual bool LoadParameter(const std::wstring& name, const std::wstring& value) = 0;

    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_; }

protected:
    // The audio input's bass level now, 0 without it.
    static float Bass();
    // The tempo service's beat of this frame.
    static bool IsBeat();

    GPU_OLD::Renderer* renderer_ = nullptr;
};

// A kind of moving camera that a generator's "camera" element names.
class GeneratorCameraModule {
public:
    explicit GeneratorCameraModule(std::wstring name)
        : name_(std::move(name))
    {
    }
    virtual ~GeneratorCameraModule() = default;
    GeneratorCameraModule(const GeneratorCameraModule&) = delete;
    GeneratorCameraModule& operator=(const GeneratorCameraModule&) = delete;

    virtual bool CreateResources(const EngineContext& /*context*/) { return true; }
    virtual void ReleaseResources() {}
    virtual std::unique_ptr<GeneratorCameraModuleProcessor> CreateProcessor() = 0;

    const std::wstring& GetName() const noexcept { return name_; }

private:
    std::wstring name_;
};

// The camera modules, in registration order.
class GeneratorCameraModuleLibrary : public T_Singleton<GeneratorCameraModuleLibrary> {
public:
    ~GeneratorCameraModuleLibrary() override = default;

    static GeneratorCameraModuleLibrary* GetInstance() { return Instance(); }

    void Add(std::unique_ptr<GeneratorCameraModule> module) { modules_.push_back(std::move(module)); }
    bool Initialize() { return true; }
    void Uninitialize() {}
    bool CreateResources(const EngineContext& context);
    void ReleaseResources();
    GeneratorCameraModule* FindModule(std::wstring_view name) const;
    size_t GetCount() const noexcept { return modules_.size(); }

private:
    friend class T_Singleton<GeneratorCameraModuleLibrary>;
    GeneratorCameraModuleLibrary() = default;

    std::vector<std::unique_ptr<GeneratorCameraModule>> modules_;
};

// A named camera of a generator, whose 3D passes look through it.
class GeneratorCamera {
public:
    explicit GeneratorCamera(std::wstring name = {})
        : name_(std::move(name))
    {
    }
    ~GeneratorCamera();
    GeneratorCamera(const GeneratorCamera&) = delete;
    GeneratorCamera& operator=(const GeneratorCamera&) = delete;

    // Logs nothing; false for a missing or unknown module, a missing name or
    // a refused parameter.
    bool Load(const TiXmlElement& element);
    bool CreateResources(const EngineContext& context);
    void ReleaseResources();
    bool Start();
    void Stop();
    void Apply(double time);

    const std::wstring& GetName() const noexcept { return name_; }
    GeneratorCameraModuleProcessor* GetProcessor() const noexcept { return processor_.get(); }

private:
    std::wstring name_;
    std::unique_ptr<GeneratorCameraModuleProcessor> processor_;
};

// Turns steadily about an axis, tilted, at a distance the bass pulls out.
class YRotatingCameraProcessor final : public GeneratorCameraModuleProcessor {
public:
    YRotatingCameraProcessor();
    bool Start() override { return true; }
    void Stop() override {}
    void Apply(double time) override;
    bool LoadParameter(const std::wstring& name, const std::wstring& value) override;

    float GetSpeedLength() const noexcept { return speedLength_; }
    float GetAngleLength() const noexcept { return angleLength_; }

private:
    float phase_;
    GeneratorVector3D speed_{10.0F, 10.0F, 10.0F};
    std::array<float, 3> speedAxis_{};
    float speedLength_ = 0.0F;
    GeneratorVector3D angle_{0.0F, 0.0F, 0.0F};
    std::array<float, 3> angleAxis_{};
    float angleLength_ = 0.0F;
    GeneratorVector2D distance_{10.0F, 20.0F};
};

// Jumps to its near distance on beats and drifts back to the far one.
class ZoomingCameraProcessor final : public GeneratorCameraModuleProcessor {
public:
    bool Start() override;
    void Stop() override {}
    void Apply(double time) override;
    bool LoadParameter(const std::wstring& name, const std::wstring& value) override;

    float GetDistance() const noexcept { return distance_; }

private:
    GeneratorValue attack_{0.0F};
    GeneratorValue release_{0.0F};
    GeneratorValue near_{20.0F};
    GeneratorValue far_{80.0F};
    float distance_ = 0.0F;
    double previousTime_ = 0.0;
};

// Sways about three axes between its ranges and turns about on beats.
class BeatAnimatedCameraProcessor final : public GeneratorCameraModuleProcessor {
public:
    bool Start() override;
    void Stop() override {}
    void Apply(double time) override;
    bool LoadParameter(const std::wstring& name, const std::wstring& value) override;

    float GetDistance() const noexcept { return distance_; }
    const std::array<float, 3>& GetAngles() const noexcept { return angles_; }
    const std::array<float, 3>& GetAngularSpeeds() const noexcept { return angularSpeeds_; }

private:
    GeneratorValue speed_{1.0F};
    GeneratorValue speedBassFactor_{1.0F};
    GeneratorValue zBassFactor_{0.0F};
    GeneratorValue increaseRate_{0.0F};
    GeneratorValue decreaseRate_{0.0F};
    GeneratorVector2D distanceRange_{5.0F, 40.0F};
    std::array<GeneratorVector2D, 3> angleRanges_{GeneratorVector2D{-3.1415F, 3.1415F},
                                                  GeneratorVector2D{-3.1415F, 3.1415F}, GeneratorVector2D{0.0F, 0.0F}};
    double previousTime_ = -1.0;
    float distance_ = 40.0F;
    float distanceSpeed_ = 0.0F;
    std::array<float, 3> angles_{};
    std::array<float, 3> angularSpeeds_{};
    std::array<int32_t, 3> directions_{1, 1, 1};
};

template <typename Processor>
class GeneratorCameraModuleOf final : public GeneratorCameraModule {
public:
    using GeneratorCameraModule::GeneratorCameraModule;
    std::unique_ptr<GeneratorCameraModuleProcessor> CreateProcessor() override
    {
        return std::make_unique<Processor>();
    }
};
using YRotatingCamera = GeneratorCameraModuleOf<YRotatingCameraProcessor>;
using ZoomingCamera = GeneratorCameraModuleOf<ZoomingCameraProcessor>;
using BeatAnimatedCamera = GeneratorCameraModuleOf<BeatAnimatedCameraProcessor>;
