#pragma once

#include <memory>
#include <string_view>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

namespace GraphTest {

// An element that does nothing in any phase, around the pins of a test.
class IdleElement : public GraphElement {
public:
    explicit IdleElement(std::string_view name)
        : GraphElement(name)
    {
    }
    bool Init(const EngineContext&) override { return true; }
    void Uninit() override {}
    bool Start(const double&) override { return true; }
    void Stop() override {}
    void BeforeFrame(double&) override {}
    void ProcessElement() override {}
    void AfterFrame() override {}
};

// Keeps what an element hands on.
class Sink : public IdleElement {
public:
    Sink()
        : IdleElement("Sink")
        , input(std::make_shared<InputTexturePin>(this))
    {
        AddInputPin(input);
    }
    std::shared_ptr<InputTexturePin> input;
};

// Hands a texture to the pins it feeds.
class Feed : public IdleElement {
public:
    Feed()
        : IdleElement("Feed")
        , output(std::make_shared<OutputTexturePin>(this))
    {
        AddOutputPin(output);
    }
    std::shared_ptr<OutputTexturePin> output;
};

} // namespace GraphTest
