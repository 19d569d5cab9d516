/*
 * Ends the render graph by holding the final texture on its input pin; nothing is drawn or copied
 * here. GetTexture returns what that pin holds at the moment of the call, so it reflects the last
 * frame processed by the elements before it.
 */
#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

// The end of the chain: holds the final picture.
class XevMainOutElement : public GraphElement {
public:
    XevMainOutElement()
        : GraphElement("XevMainOutElement")
        , input_(std::make_shared<InputTexturePin>(this))
    {
        AddInputPin(input_);
    }
    // Disconnects here as well, for an element destroyed without Uninit.
    ~XevMainOutElement() override { DisconnectPins(); }

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override {}
    void AfterFrame() override {}
    bool IsOutput() const override { return true; }

    GPU_OLD::Texture2D* GetTexture() const noexcept { return input_->GetTexture(); }
    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }

private:
    std::shared_ptr<InputTexturePin> input_;
};
