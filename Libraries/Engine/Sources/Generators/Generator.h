#pragma once

#include <string>

#include "Services/VisualSources/VisualSource.h"

// A generated visual, named after its description. The generator modules
// join it with the render engine; until then it renders nothing.
class Generator : public VisualSource {
public:
    explicit Generator(std::wstring descriptionName)
        : descriptionName_(std::move(descriptionName))
    {
    }

    const std::wstring& GetDescriptionName() const noexcept { return descriptionName_; }

    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    bool IsMemoryManaged() override { return false; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    int GetKind() override { return kLive; }
    PixelBuffer* GetSnapshot(float) override { return nullptr; }
    std::wstring GetDescription() override { return L"TODO"; }
    void SetSuspended(bool suspended) override { suspended_ = suspended; }
    bool IsSuspended() const noexcept { return suspended_; }
    bool TakeNewFrame() override
    {
        const bool changed = changed_;
        changed_ = false;
        return changed;
    }
    void DoTrigger(const double&, bool) override {}
    bool Init() override { return true; }
    void Uninit() override {}
    bool DoStart() override { return true; }
    void DoStop() override {}

protected:
    void MarkChanged() noexcept { changed_ = true; }

private:
    std::wstring descriptionName_;
    bool suspended_ = false;
    bool changed_ = false;
};
