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

    ~InputTexturePin() override { Clear(); }

    // Gives back a held pooled target before it takes the new texture. A
    // pooled target is held by a counted use (kReady); any other texture, or
    // null, is borrowed from its producer (kSet).
    void SetTexture(GPU_OLD::Texture2D* texture) noexcept
    {
        Clear();
        texture_ = GPU_OLD::TextureRef(texture);
        state_ = texture != nullptr && texture->IsPooled() ? kReady : kSet;
    }
    GPU_OLD::Texture2D* GetTexture() const noexcept
    {
        return (state_ == kSet || state_ == kReady) ? static_cast<GPU_OLD::Texture2D*>(texture_.Get()) : nullptr;
    }
    bool IsEmpty() const noexcept { return GetTexture() == nullptr; }
    int32_t GetState() const noexcept { return state_; }

    void Disconnect() override
    {
        Clear();
        state_ = kDisconnected;
    }

private:
    void Clear() noexcept
    {
        if (state_ == kReady) {
            texture_.Reset();
        } else {
            texture_.Detach(); // borrowed: never the pin's to give back
        }
        state_ = kEmpty;
    }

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
