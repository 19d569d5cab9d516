#pragma once

#include <memory>
#include <string>

#include "Effects/Processor.h"

// Where a layer's effect element keeps the processor of the cell it plays, so
// the processor follows the cell from layer to layer. Owned by the layer
// dispatcher while the cell is queued; released on the engine thread.
struct CellEffectSlot {
    std::wstring effectName;
    std::unique_ptr<Processor> processor;
};
