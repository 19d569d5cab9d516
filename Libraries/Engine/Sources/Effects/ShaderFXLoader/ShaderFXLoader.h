#pragma once

#include <memory>

#include "Effects/Effect.h"
#include "Effects/ShaderFXLoader/FXList.h"
#include "System/T_Singleton.h"

class EffectLibrary;
class FXCore;

// An effect described by a shader-effect file: every answer comes from its
// parsed description, whose programs it compiles while the engine runs.
class ShaderFXEffect : public Effect {
public:
    explicit ShaderFXEffect(std::shared_ptr<FXCore> core);
    ~ShaderFXEffect() override;

    bool Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool* pool) override;
    void Uninitialize() override;
    std::unique_ptr<Processor> CreateProcessor() override;
    int GetParameterCount() override;
    const wchar_t* GetParameterName(int index) override;
    float GetParameterDefault(int index) override;
    bool GeneratesAlpha() override;

    const FXCore& GetCore() const noexcept { return *core_; }

    // Puts the colour-adjustment function before the pixel shaders that call
    // it without declaring its uniforms.
    static void AddColourAdjustment(FXCore& core);

private:
    std::shared_ptr<FXCore> core_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
};

// The effects described in the shader-effect folders, scanned once at
// start-up into the effect library.
class ShaderFXLoader : public T_Singleton<ShaderFXLoader> {
public:
    ~ShaderFXLoader() override = default;

    static ShaderFXLoader* GetInstance() { return Instance(); }

    // Scans "fx:" and the user's folder and adds one effect per kept file.
    int LoadEffects(EffectLibrary* library);
    // Forgets the scanned descriptions; the effects keep theirs.
    void Unload() { list_.Clear(); }
    void Clear() { Unload(); }
    const FXList& GetList() const noexcept { return list_; }

private:
    friend class T_Singleton<ShaderFXLoader>;
    ShaderFXLoader() = default;

    FXList list_;
};
