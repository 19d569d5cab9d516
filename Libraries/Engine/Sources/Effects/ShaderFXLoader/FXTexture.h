#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

class RenderTargetPool;
class TiXmlElement;

namespace GPU_OLD {
class Renderer;
}

// A texture a shader effect reads or writes by name: a render target, a
// picture file, or one of the two audio textures filled from the analyser.
class FXTexture {
public:
    enum Kind : int { kRenderTarget = 2, kPicture = 3, kWaveform = 4, kSpectrum = 5 };

    virtual ~FXTexture();
    FXTexture& operator=(const FXTexture&) = delete;

    // A copy that is not created yet, of the same kind.
    virtual std::unique_ptr<FXTexture> Clone() const = 0;
    // Makes the GPU resources for the renderer and its output size: 0, or
    // -1 (and invalid) when they cannot be made.
    virtual int Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 outputSize) = 0;
    GPU_OLD::Texture* GetTexture() const noexcept { return readTexture_; }

    bool IsInvalid() const noexcept { return invalid_; }
    bool IsCreated() const noexcept { return created_; }
    const std::wstring& GetName() const noexcept { return name_; }
    int GetKind() const noexcept { return kind_; }
    int GetDimension() const noexcept { return dimension_; }
    bool HasRelativeSize() const noexcept { return relativeSize_; }
    float GetWidth() const noexcept { return width_; }
    float GetHeight() const noexcept { return height_; }
    float GetDepth() const noexcept { return depth_; }

protected:
    FXTexture(std::wstring name, int kind, int dimension);
    FXTexture(const FXTexture& other);

    bool invalid_ = false;
    std::wstring name_;
    int kind_;
    int dimension_;
    bool relativeSize_ = false;
    float width_ = 0.0F;
    float height_ = 0.0F;
    float depth_ = 0.0F;
    bool created_ = false;
    GPU_OLD::Texture* readTexture_ = nullptr;
};

using FXTextureList = std::vector<std::unique_ptr<FXTexture>>;

// A texture passes draw into. Private ones own their targets (two when
// double buffered, swapped after each pass); the others borrow a pooled
// target of the processing size for each run.
class FXTexture_RenderTarget final : public FXTexture {
public:
    FXTexture_RenderTarget(std::wstring name, bool relative, float width, float height, bool doubleBuffered,
                           bool isPrivate);
    ~FXTexture_RenderTarget() override;

    static std::unique_ptr<FXTexture_RenderTarget> Parse(const TiXmlElement& element);

    std::unique_ptr<FXTexture> Clone() const override;
    int Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 outputSize) override;

    // The target's size for an output size: never larger than the output
    // when relative; 0 takes the output's.
    GPU_OLD::Int2 SizeFor(GPU_OLD::Int2 outputSize) const;
    void AcquireFrameTarget(GPU_OLD::Int2 size, RenderTargetPool* pool);
    void ReleaseFrameTarget();
    void Swap();

    GPU_OLD::Texture* GetWriteTexture() const noexcept { return writeTexture_; }
    bool IsDoubleBuffered() const noexcept { return doubleBuffered_; }
    bool IsPrivate() const noexcept { return private_; }

private:
    FXTexture_RenderTarget(const FXTexture_RenderTarget& other);

    GPU_OLD::TextureRef frameTarget_;
    GPU_OLD::Texture* writeTexture_ = nullptr;
    bool doubleBuffered_;
    bool private_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> readTarget_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> writeTarget_;
};

// A picture file beside the description file, from the GPU resource
// service's cache (2D or volume).
class FXTexture_FromFile final : public FXTexture {
public:
    FXTexture_FromFile(std::wstring name, int dimension, int width, int height, int depth, std::wstring fullPath,
                       std::wstring file);

    // Refuses a file that is not a plain relative name inside the folder
    // (absolute, "..", an alias) like one that is not there.
    static std::unique_ptr<FXTexture_FromFile> Parse(const TiXmlElement& element);

    std::unique_ptr<FXTexture> Clone() const override;
    int Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 outputSize) override;

    const std::wstring& GetFullPath() const noexcept { return fullPath_; }
    const std::wstring& GetFile() const noexcept { return file_; }

private:
    FXTexture_FromFile(const FXTexture_FromFile& other) = default;

    std::wstring fullPath_;
    std::wstring file_;
    GPU_OLD::Renderer* renderer_ = nullptr;
};

// The analyser's waveform or spectrum as 512 x 2 bytes, one shared texture
// per kind for every user, uploaded at most once per frame time.
class FXTexture_Audio : public FXTexture {
public:
    ~FXTexture_Audio() override;
    int Create(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 outputSize) override;

protected:
    FXTexture_Audio(std::wstring name, int kind);
    FXTexture_Audio(const FXTexture_Audio& other);
};

class FXTexture_WaveForm final : public FXTexture_Audio {
public:
    FXTexture_WaveForm();
    std::unique_ptr<FXTexture> Clone() const override;

private:
    FXTexture_WaveForm(const FXTexture_WaveForm& other) = default;
};

class FXTexture_Spectrum final : public FXTexture_Audio {
public:
    FXTexture_Spectrum();
    std::unique_ptr<FXTexture> Clone() const override;

private:
    FXTexture_Spectrum(const FXTexture_Spectrum& other) = default;
};

// Refresh the shared audio textures for the frame time (seconds; the time
// service's when not given): 0, or -1 without analyser data or texture.
int UpdateWaveformTexture();
int UpdateSpectrumTexture();
int UpdateWaveformTexture(double frameTime);
int UpdateSpectrumTexture(double frameTime);

// The names no render target or picture may take.
bool IsReservedTextureName(std::wstring_view name);

// The description file being read (set by the folder scan before each file)
// and its folder, up to and including the last separator.
void SetCurrentFXFile(std::wstring path);
const std::wstring& GetCurrentFXFile();
std::wstring GetCurrentFXFolder();
