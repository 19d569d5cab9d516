#pragma once

#include <string>

#include "Graph/Base/EngineContext.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"
#include "System/Path.h"

class RenderTargetPool;
class TiXmlElement;

namespace GPU_OLD {
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// A named texture of a generator that its passes read or draw into: a still
// picture or a render target.
class GeneratorTexture {
public:
    virtual ~GeneratorTexture() = default;
    GeneratorTexture(const GeneratorTexture&) = delete;
    GeneratorTexture& operator=(const GeneratorTexture&) = delete;

    // Reads the texture's element of the generator file; logs and answers
    // false at the first bad attribute.
    virtual bool Load(const TiXmlElement& element) = 0;
    virtual bool CreateResources(const EngineContext& context)
    {
        renderer_ = context.renderer;
        return true;
    }
    virtual void ReleaseResources() { renderer_ = nullptr; }
    virtual bool Start() = 0;
    virtual void Stop() = 0;

    const std::wstring& GetName() const noexcept { return name_; }
    // What modules draw with now; null when there is none.
    GPU_OLD::Texture2D* GetTexture() const noexcept { return texture_; }

protected:
    explicit GeneratorTexture(std::wstring name)
        : name_(std::move(name))
    {
    }
    // The "name" attribute, required.
    bool LoadName(const TiXmlElement& element);

    std::wstring name_;
    GPU_OLD::Texture2D* texture_ = nullptr;
    GPU_OLD::Renderer* renderer_ = nullptr;
};

class GeneratorTexture2D : public GeneratorTexture {
public:
    GPU_OLD::Int2 GetSize() const noexcept { return size_; }

protected:
    using GeneratorTexture::GeneratorTexture;

    GPU_OLD::Int2 size_{100, 100};
};

// A picture file next to the generator file, shared through the GPU resource
// service for as long as the engine's resources exist.
class GeneratorPicture2D final : public GeneratorTexture2D {
public:
    explicit GeneratorPicture2D(std::wstring name = {})
        : GeneratorTexture2D(std::move(name))
    {
    }

    bool Load(const TiXmlElement& element) override;
    bool CreateResources(const EngineContext& context) override;
    void ReleaseResources() override;
    bool Start() override { return true; }
    void Stop() override {}

    const Path& GetFile() const noexcept { return file_; }

private:
    Path file_;
};

// A target the passes draw into. A private one owns a texture from the
// generator's start to its stop; a shared one holds a pooled target only
// while one frame of its generator renders.
class GeneratorRenderTarget final : public GeneratorTexture2D {
public:
    static constexpr const wchar_t* kMainName = L"mainRenderTarget";

    explicit GeneratorRenderTarget(std::wstring name = {})
        : GeneratorTexture2D(std::move(name))
    {
    }

    bool Load(const TiXmlElement& element) override;
    bool CreateResources(const EngineContext& context) override;
    void ReleaseResources() override;
    bool Start() override;
    void Stop() override;

    void BeginFrame(GPU_OLD::Int2 size);
    void EndFrame();

    bool IsPrivate() const noexcept { return private_; }
    bool IsSizeInPercent() const noexcept { return percent_; }
    // The size Start asks for before the clamping and the sizer.
    GPU_OLD::Int2 GetRequestedSize() const;

private:
    RenderTargetPool* pool_ = nullptr;
    GPU_OLD::TextureRef frameTarget_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> owned_;
    bool percent_ = true;
    bool private_ = true;
};
