#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FrameSharing/SharedFrameSegment.h"
#include "Generators/GeneratorModule.h"
#include "System/T_Singleton.h"

class PixelBuffer;

namespace GPU_OLD {
class BitmapTexture2D;
class Mapping;
class Quad;
} // namespace GPU_OLD

// One input's connection to a server channel, with the last frame it read.
struct InputSyphonClient {
    std::unique_ptr<FrameSharing::SharedFrameClient> channel;
    FrameSharing::SharedFrame frame;
};

// Lists the server channels of this user's programs and hands each of the
// four inputs its own, remembering which input took which server so that two
// inputs never show the same one and a restarted input finds its server
// again. Engine thread only.
class GPUInputsService final : public T_Singleton<GPUInputsService> {
public:
    static constexpr int kInputs = 4;

    // A client of the server that input n may show, or null when none fits.
    std::unique_ptr<InputSyphonClient> ConnectClient(int32_t input);
    static void ReleaseClient(std::unique_ptr<InputSyphonClient> client) { client.reset(); }
    // The client's frame when a newer one arrived; null otherwise.
    static const FrameSharing::SharedFrame* GetFrame(InputSyphonClient* client);
    // The first slot whose claimed name begins with name, -1 for none.
    int32_t FindClaim(std::string_view name) const;
    void Claim(std::string_view name, int32_t index);

private:
    friend class T_Singleton<GPUInputsService>;
    GPUInputsService() = default;

    std::array<std::string, kInputs> claims_;
};

// Draws the frames of one server channel over the target, or its fallback
// texture while there is none. The frame is uploaded into a texture of its
// own, made again only when the frame's size changes.
class InputSyphonProcessor final : public GeneratorModuleProcessor {
public:
    InputSyphonProcessor();
    ~InputSyphonProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    // The number of the first render target whose name holds "rt" ("rt1"
    // gives 1), 0 for none.
    int32_t InputNumber() const;
    bool HasFrameTexture() const noexcept { return frameTexture_ != nullptr; }

private:
    void TakeFrame(const FrameSharing::SharedFrame& frame);

    GeneratorTexture* fallback_ = nullptr;
    std::unique_ptr<GPU_OLD::Quad> quad_;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    std::unique_ptr<PixelBuffer> pixels_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> frameTexture_;
    std::unique_ptr<InputSyphonClient> client_;
};

// "InputSyphon1" to "InputSyphon4": the same module under four names.
class InputSyphon final : public GeneratorModule {
public:
    using GeneratorModule::GeneratorModule;
    std::unique_ptr<GeneratorModuleProcessor> CreateProcessor() override
    {
        return std::make_unique<InputSyphonProcessor>();
    }
};
