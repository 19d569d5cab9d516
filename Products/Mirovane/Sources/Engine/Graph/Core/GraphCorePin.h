#pragma once

#include <cstdint>

#include <boost/container/small_vector.hpp>

#include "Engine/Graph/Core/GraphCoreObject.h"
#include "GPU/Renderer/Texture.h"

class GraphCoreElement;

enum PIN_DIRECTION : uint8_t {
    PIN_DIRECTION_INPUT = 0,
    PIN_DIRECTION_OUTPUT = 1,
};

// One end of an edge of the graph. A pin keeps its element alive, and the
// pins at the other end of its connections, until DisconnectAll.
class GraphCorePin : public GraphCoreObject {
public:
    GraphCorePin(GraphCoreElement& element, PIN_DIRECTION direction);
    ~GraphCorePin() override;

    void Destroy() override;

    GraphCoreElement* GetElement() const { return element_.get(); }
    PIN_DIRECTION GetDirection() const { return direction_; }
    bool IsConnected() const { return !connections_.empty(); }
    // The first connected pin, or null.
    GraphCorePin* GetConnection() const { return connections_.empty() ? nullptr : connections_.front().get(); }
    const auto& GetConnections() const { return connections_; }

    // Only an input pin to an output pin; false (and nothing changed) otherwise.
    static bool Connect(GraphCorePin& input, GraphCorePin& output);
    void RemoveConnection(GraphCorePin& pin);
    void DisconnectAll();

private:
    void addConnection(GraphCorePin& pin);

    boost::intrusive_ptr<GraphCoreElement> element_;
    PIN_DIRECTION direction_;
    boost::container::small_vector<boost::intrusive_ptr<GraphCorePin>, 4> connections_;
};

// A pin that carries one texture per frame from an output to its inputs.
class GraphTexturePin : public GraphCorePin {
public:
    using GraphCorePin::GraphCorePin;
    ~GraphTexturePin() override;

    void Destroy() override;

    // Hands the texture (null allowed) to every connected pin, each with a
    // reference of its own; this pin's own slot stays as it is.
    void SetTexture(GPU::Texture2D* texture);
    // The texture held here; the slot is emptied and the caller takes over
    // the reference.
    boost::intrusive_ptr<GPU::Texture2D> GetTexture();

private:
    boost::intrusive_ptr<GPU::Texture2D> texture_;
};
