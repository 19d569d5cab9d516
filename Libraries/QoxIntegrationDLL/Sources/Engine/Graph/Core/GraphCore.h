#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/Renderer/Renderer.h"
#include "GPU/Renderer/Texture.h"

namespace AweSome {
class AweSomeRenderer;
}

struct GraphCoreInitParams {
    GPU::RendererPtr renderer;
    // Not owned; its shader program pool supplies the programs.
    AweSome::AweSomeRenderer* facade = nullptr;
};

// The common base of the library's render graph. Counted by hand, not
// atomically: the graph is only used inside the service's serialised calls.
class GraphCoreObject {
public:
    explicit GraphCoreObject(GraphCoreInitParams params) : params_(std::move(params)) {}
    GraphCoreObject(const GraphCoreObject&) = delete;
    GraphCoreObject& operator=(const GraphCoreObject&) = delete;
    virtual ~GraphCoreObject() = default;

    virtual int32_t AddRef(int n = 1) { return references_ += n; }
    virtual void Destroy() = 0;
    int32_t Release()
    {
        if (--references_ > 0) {
            return references_;
        }
        Destroy();
        delete this;
        return 0;
    }

protected:
    GraphCoreInitParams params_;

private:
    int32_t references_ = 1;
};

inline void intrusive_ptr_add_ref(GraphCoreObject* object) { object->AddRef(1); }
inline void intrusive_ptr_release(GraphCoreObject* object) { object->Release(); }

enum PIN_DIRECTION : int32_t { PIN_INPUT = 0, PIN_OUTPUT = 1 };

class GraphCoreElement;

// Joins two elements: an input pin pulls from the output pin it is connected to.
class GraphCorePin : public GraphCoreObject {
public:
    GraphCorePin(GraphCoreElement& element, PIN_DIRECTION direction);

    void Destroy() override;
    // Only an input to an output; false, changing nothing, for other pairs.
    static bool Connect(GraphCorePin& input, GraphCorePin& output);
    void RemoveConnection(GraphCorePin& pin);
    void DisconnectAll();

    GraphCoreElement* GetElement() const { return element_.get(); }
    PIN_DIRECTION GetDirection() const { return direction_; }
    bool IsConnected() const { return !connections_.empty(); }
    GraphCorePin* GetConnection() const { return connections_.empty() ? nullptr : connections_.front().get(); }
    const std::vector<boost::intrusive_ptr<GraphCorePin>>& GetConnections() const { return connections_; }

private:
    void addConnection(GraphCorePin& pin);

    boost::intrusive_ptr<GraphCoreElement> element_;
    PIN_DIRECTION direction_;
    std::vector<boost::intrusive_ptr<GraphCorePin>> connections_;
};

// A pin that hands a texture to the pins connected to it.
class GraphTexturePin final : public GraphCorePin {
public:
    using GraphCorePin::GraphCorePin;

    void Destroy() override;
    // Every connected pin gets its own reference; null empties them.
    void SetTexture(GPU::Texture2D* texture);
    // Hands the pin's reference over and leaves the pin empty.
    boost::intrusive_ptr<GPU::Texture2D> GetTexture() { return std::move(texture_); }

private:
    boost::intrusive_ptr<GPU::Texture2D> texture_;
};

class GraphCoreElement : public GraphCoreObject {
public:
    GraphCoreElement(GraphCoreInitParams params, std::string name);

    void Destroy() override;
    virtual void ClearState() { state_ = kNotProcessed; }
    // Pulls the elements connected to the input pins first, once a frame.
    virtual void Process(const double& time);
    virtual bool Init() = 0;
    virtual void BeforeFrame(const double& time) = 0;
    virtual void ProcessFrame(const double& time) = 0;
    virtual void AfterFrame(const double& time) = 0;
    virtual bool IsTerminal() const { return false; }

    void AddPin(GraphCorePin& pin);
    void DisconnectPins();
    const std::string& GetName() const { return name_; }

private:
    enum : int32_t { kNotProcessed = 0, kProcessing = 1, kProcessed = 2 };

    std::vector<boost::intrusive_ptr<GraphCorePin>> pins_;
    int32_t state_ = kNotProcessed;
    std::string name_;
};

// The elements in the order of addition; the terminals pull the rest.
class GraphCore : public GraphCoreObject {
public:
    using GraphCoreObject::GraphCoreObject;

    void Destroy() override { RemoveGraphElements(); }
    virtual void ProcessFrame(const double& time);

    void AddGraphElement(GraphCoreElement& element);
    void RemoveGraphElement(GraphCoreElement& element);
    void RemoveGraphElements();
    static bool Connect(GraphCorePin& input, GraphCorePin& output) { return GraphCorePin::Connect(input, output); }
    const std::vector<boost::intrusive_ptr<GraphCoreElement>>& GetElements() const { return elements_; }

private:
    std::vector<boost::intrusive_ptr<GraphCoreElement>> elements_;
};
