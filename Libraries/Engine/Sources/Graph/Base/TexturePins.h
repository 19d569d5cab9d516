#pragma once

#include <cstdint>

#include "Graph/Base/GraphPins.h"
#include "Renderer/Texture.h"

// A texture input: holds one counted use of the texture last handed to it.
class InputTexturePin : public InputPin {
public:
    enum State : int32_t { kEmpty = 0, kSet = 1, kReady = 2, kDisconnected = 3 };

    explicit InputTexturePin(GraphElement* owner) noexcept
        : InputPin(owner)
    {
    }

    void SetTexture(GPU_OLD::Texture2D* texture) noexcept
    {
        texture_ = GPU_OLD::TextureRef(texture);
        // Textures here are whole once made; nothing reports itself unready.
        state_ = kReady;
    }
    GPU_OLD::Texture2D* GetTexture() const noexcept
    {
        return (state_ == kSet || state_ == kReady) ? static_cast<GPU_OLD::Texture2D*>(texture_.Get()) : nullptr;
    }
    bool IsEmpty() const noexcept { return GetTexture() == nullptr; }
    int32_t GetState() const noexcept { return state_; }

    void Disconnect() override
    {
        texture_.Reset();
        state_ = kDisconnected;
    }

private:
    GPU_OLD::TextureRef texture_;
    int32_t state_ = kEmpty;
};

// A texture output: hands each texture to every connected input in
// connection order.
class OutputTexturePin : public OutputPin {
public:
    explicit OutputTexturePin(GraphElement* owner) noexcept
        : OutputPin(owner)
    {
    }

    void SetTexture(GPU_OLD::Texture2D* texture) noexcept
    {
        for (InputPin* pin : GetConnections()) {
            static_cast<InputTexturePin*>(pin)->SetTexture(texture);
        }
    }
    void Forward(const InputTexturePin& input) noexcept { SetTexture(input.GetTexture()); }

    void Disconnect() override {}
};
