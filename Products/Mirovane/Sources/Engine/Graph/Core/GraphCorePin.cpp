/*
 * Stores each edge of the graph as a pair of references, one in the list of the pin at either end,
 * and passes textures along the edges. Connect adds both halves and DisconnectAll removes both.
 * Pins also hold their element, so these reference cycles do not come apart by counting alone.
 */
#include "Engine/Graph/Core/GraphCorePin.h"

#include <algorithm>

#include "Engine/Graph/Core/GraphCoreElement.h"

GraphCorePin::GraphCorePin(GraphCoreElement& element, PIN_DIRECTION direction)
    : GraphCoreObject(GraphCoreInitParams{}), element_(&element), direction_(direction)
{
}

GraphCorePin::~GraphCorePin() = default;

void GraphCorePin::Destroy()
{
    DisconnectAll();
    element_.reset();
}

bool GraphCorePin::Connect(GraphCorePin& input, GraphCorePin& output)
{
    if (input.direction_ != PIN_DIRECTION_INPUT || output.direction_ != PIN_DIRECTION_OUTPUT)
        return false;
    output.addConnection(input);
    input.addConnection(output);
    return true;
}

void GraphCorePin::addConnection(GraphCorePin& pin)
{
    // A repeated connection is not stored twice, so Connect may be called again for an existing
    // edge and still returns true.
    if (std::find(connections_.begin(), connections_.end(), &pin) == connections_.end())
        connections_.emplace_back(&pin);
}

void GraphCorePin::RemoveConnection(GraphCorePin& pin)
{
    auto it = std::find(connections_.begin(), connections_.end(), &pin);
    if (it != connections_.end())
        connections_.erase(it);
}

void GraphCorePin::DisconnectAll()
{
    // Our own references go last: the other pins may be kept alive by them.
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& pin : connections)
        pin->RemoveConnection(*this);
}

GraphTexturePin::~GraphTexturePin() = default;

void GraphTexturePin::Destroy()
{
    texture_.reset();
    GraphCorePin::Destroy();
}

void GraphTexturePin::SetTexture(GPU::Texture2D* texture)
{
    // The cast is unchecked: a texture pin may be connected to other texture pins only. A null
    // texture empties their slots.
    for (auto& pin : GetConnections())
        static_cast<GraphTexturePin&>(*pin).texture_ = texture;
}

boost::intrusive_ptr<GPU::Texture2D> GraphTexturePin::GetTexture()
{
    // Moving empties the slot, so a second call before the next SetTexture returns null.
    return std::move(texture_);
}
