#pragma once

#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"

// One capture card with a video input. It holds the card and its input;
// capturing from it is not built yet, so it has no picture and does not start.
class DeckLinkCamera final : public Camera {
public:
    // Takes the reference to the device.
    DeckLinkCamera(const wchar_t* name, DeckLinkAPI::IDeckLink* device);
    ~DeckLinkCamera() override;

    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    bool UsesWorkerThread() override { return true; }
    int GetCameraType() override { return 0; }
    bool RunMenuCommand(int) override { return true; }
    void SetDeinterlace(bool on) override { StoreDeinterlace(on); }
    void DoTrigger(const double&, bool) override {}
    bool Init() override { return true; }
    void Uninit() override {}
    bool DoStart() override { return false; }
    void DoStop() override {}

    bool HasInput() const noexcept { return static_cast<bool>(input_); }

private:
    DeckLinkAPI::Ref<DeckLinkAPI::IDeckLink> device_;
    DeckLinkAPI::Ref<DeckLinkAPI::IDeckLinkInput> input_;
};
