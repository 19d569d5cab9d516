/*
 * Gives graph elements one input pin and one output pin and, unless overridden, forwards the input
 * picture untouched. Both constructors end in MakePins, so the pins exist before a derived
 * constructor body runs. An element is built either for a layer, with an output record, or for the
 * whole graph; the members of the other kind stay null, and derived code has to know which
 * constructor ran.
 */
#pragma once

#include <memory>
#include <string_view>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
struct GraphOutputRecord;
class XevGraph;

// An element of one input and one output whose neutral settings hand the
// picture on unchanged; the elements that draw build on it.
class XevPassThroughElement : public GraphElement {
public:
    XevPassThroughElement(std::string_view name, Layer* layer, int index, GraphOutputRecord* const* outputRecord)
        : GraphElement(name, index)
        , layer_(layer)
        , outputRecord_(outputRecord)
    {
        MakePins();
    }
    XevPassThroughElement(std::string_view name, XevGraph* graph)
        : GraphElement(name)
        , graph_(graph)
    {
        MakePins();
    }

    bool Init(const EngineContext& context) override
    {
        // Copied so that derived elements can still read it after Init; an override that does not
        // call this one leaves context_ as constructed.
        context_ = context;
        return true;
    }
    void Uninit() override { DisconnectPins(); }
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& /*elapsed*/) override {}
    void ProcessElement() override { output_->Forward(*input_); }
    void AfterFrame() override {}
    // The input is handed on without drawing.
    virtual bool IsPassThrough() const { return true; }

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

protected:
    Layer* layer_ = nullptr;
    // Leads to a pointer held elsewhere, so the record can be exchanged without telling the
    // element.
    GraphOutputRecord* const* outputRecord_ = nullptr;
    XevGraph* graph_ = nullptr;
    EngineContext context_;
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;

private:
    void MakePins()
    {
        input_ = std::make_shared<InputTexturePin>(this);
        output_ = std::make_shared<OutputTexturePin>(this);
        AddInputPin(input_);
        AddOutputPin(output_);
    }
};
