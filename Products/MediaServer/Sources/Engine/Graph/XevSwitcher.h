#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

// Hands on the layer's own picture (A) while its source element has a
// visual, else the picture from below (B).
class XevSwitcher : public GraphElement {
public:
    // What the switcher asks of the layer's source element, whichever kind.
    class AbstractSourceElement {
    public:
        virtual ~AbstractSourceElement() = default;
        virtual bool HasSource() const = 0;
    };

    template <typename Element>
    class SourceElement final : public AbstractSourceElement {
    public:
        explicit SourceElement(const Element* element) noexcept
            : element_(element)
        {
        }
        bool HasSource() const override { return element_ != nullptr && element_->HasSource(); }

    private:
        const Element* element_;
    };

    explicit XevSwitcher(int index)
        : GraphElement("XevSwitcher", index)
        , inputA_(std::make_shared<InputTexturePin>(this))
        , inputB_(std::make_shared<InputTexturePin>(this))
        , output_(std::make_shared<OutputTexturePin>(this))
    {
        AddOutputPin(output_);
        AddInputPin(inputA_);
        AddInputPin(inputB_);
    }

    // Replaces the adapter of the previous source element.
    template <typename Element>
    void SetSourceElement(const Element* source)
    {
        source_ = std::make_unique<SourceElement<Element>>(source);
    }

    bool Init(const EngineContext& /*context*/) override { return true; }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ResetState() override
    {
        processed_ = false;
        GraphElement::ResetState();
    }
    // The own picture first; the picture from below only when it is handed
    // on: a layer with a visual of its own draws its effect without waiting
    // for the layers below.
    void Process() override
    {
        if (processed_) {
            return;
        }
        Pull(*inputA_);
        if (!ShowsOwnPicture()) {
            Pull(*inputB_);
        }
        ProcessElement();
        processed_ = true;
    }
    // Asked every frame, after the source element bound or dropped its visual.
    void ProcessElement() override { output_->Forward(ShowsOwnPicture() ? *inputA_ : *inputB_); }
    void AfterFrame() override {}

    const std::shared_ptr<InputTexturePin>& GetInputPinA() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinB() const noexcept { return inputB_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    bool ShowsOwnPicture() const { return source_ != nullptr && source_->HasSource(); }
    static void Pull(const InputTexturePin& pin)
    {
        if (OutputPin* source = pin.GetSource()) {
            source->GetOwner()->Process();
        }
    }

    std::unique_ptr<AbstractSourceElement> source_;
    std::shared_ptr<InputTexturePin> inputA_;
    std::shared_ptr<InputTexturePin> inputB_;
    std::shared_ptr<OutputTexturePin> output_;
    bool processed_ = false;
};
