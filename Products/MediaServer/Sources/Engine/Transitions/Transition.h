#pragma once

#include "Engine/Effects/Effect.h"

// An effect that blends a layer's picture over what lies below it. The
// transition processors and their blending join this class later.
class Transition : public Effect {
public:
    using Effect::Effect;
};
