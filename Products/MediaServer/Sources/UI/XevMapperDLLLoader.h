#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "LED/LEDOutputDLLLoader.h"

class TextureToBitmapManager;

// A loader of the media server: hands the plug-in the program's Art-Net DMX
// input settings and reads the LED picture back at the plug-in's own output
// size, through a read-back manager that exists while the loader is started.
class XevMapperDLLLoader : public LEDOutputDLLLoader {
public:
    XevMapperDLLLoader();
    ~XevMapperDLLLoader() override;

    bool Start(GPU_OLD::Renderer* renderer) override;
    void Stop() override;
    // The Art-Net universes the program listens to, from the preferences.
    void ApplyInputSettings() override;
    const PixelBuffer* GetFrameBitmap(GPU_OLD::Texture2D* texture) override;

    // SUBNET x 16 + UNIVERSE + i for i below the count, within Art-Net's
    // 15-bit port addresses.
    static std::vector<uint16_t> MakeUniverseList(int32_t subnet, int32_t universe, int32_t count);

    const TextureToBitmapManager* GetReadBackManager() const noexcept { return manager_.get(); }

private:
    // Follows the output size, which a mapping loaded while started changes.
    void RequestOutputSize();

    std::unique_ptr<TextureToBitmapManager> manager_;
    int32_t requestedWidth_ = 0;
    int32_t requestedHeight_ = 0;
    bool requested_ = false;
    // The picture handed out last, kept until the next frame.
    std::shared_ptr<const PixelBuffer> bitmap_;
};
