#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Effects/EffectTypes.h"

class EffectCategory;
class Path;
class Processor;
class wxBitmap;

// The bitmap of a path that exists, else none.
std::shared_ptr<wxBitmap> BitmapIfPresent(const Path& path);

// Describes one visual effect (or transition) for the whole run: its display
// name, which is its identity in the libraries, its icon, its category, its
// parameters and the lowest GPU level it needs. For every user that applies it
// the effect makes one Processor. Used on the engine thread once registered.
class Effect {
public:
    // "<NO NAME>", accepted on every GPU; loads no icon.
    Effect();
    // Loads the icon named after the effect.
    explicit Effect(std::wstring_view name);
    virtual ~Effect();

    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Keeps what the processors will need.
    virtual bool Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool* pool) = 0;
    virtual void Uninitialize() = 0;
    // A new processor for one user; never shared.
    virtual std::unique_ptr<Processor> CreateProcessor() = 0;
    virtual int GetParameterCount() = 0;
    // Valid while the effect lives.
    virtual const wchar_t* GetParameterName(int index) = 0;
    virtual float GetParameterDefault(int index) = 0;
    // Kind 1: the effect's own icon, possibly empty. Other kinds would give
    // the small icon shared by all effects, which is not loaded yet: empty.
    virtual std::shared_ptr<wxBitmap> GetIcon(int kind);
    // True when the output's alpha must be respected by the layer blend.
    virtual bool GeneratesAlpha() { return false; }
    // Looks the icon up under "bitmap:effects/" (by icon file name, else by
    // display name and ".jpg"), then in "userres:FXFiles/". True when the
    // effect has an icon.
    virtual bool LoadIcon();

    const wchar_t* GetName() const noexcept { return name_.c_str(); }
    // Also forgets the category and a failed initialisation.
    void SetName(std::wstring_view name);
    // Falls back to the display-name icon (and an empty file name) when the
    // file has no image.
    void SetIconFileName(std::wstring_view fileName);
    const std::wstring& GetIconFileName() const noexcept { return iconFileName_; }

    // Set by the library that registers the effect; owned by it.
    void SetCategory(const EffectCategory* category) noexcept { category_ = category; }
    const EffectCategory* GetCategory() const noexcept { return category_; }

    // Signed: 255 reads as -1, which any machine satisfies.
    int8_t GetRequiredGpuLevel() const noexcept { return requiredGpuLevel_; }

    bool InitializeAndRecord(GPU_OLD::Renderer* renderer, RenderTargetPool* pool);
    bool InitializationFailed() const noexcept { return initializationFailed_; }

protected:
    void SetRequiredGpuLevel(int8_t level) noexcept { requiredGpuLevel_ = level; }
    // For subclasses with icons of their own.
    const std::shared_ptr<wxBitmap>& GetOwnIcon() const noexcept { return icon_; }
    void SetOwnIcon(std::shared_ptr<wxBitmap> icon) noexcept { icon_ = std::move(icon); }

private:
    int8_t requiredGpuLevel_ = -1;
    std::shared_ptr<wxBitmap> icon_;
    std::wstring name_ = L"<NO NAME>";
    std::wstring iconFileName_;
    const EffectCategory* category_ = nullptr;
    bool initializationFailed_ = false;
};
