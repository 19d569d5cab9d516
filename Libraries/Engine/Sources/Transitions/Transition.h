#pragma once

#include "Effects/Effect.h"

// An effect that blends a layer's picture over what lies below it, with its
// icons under "bitmap:transitions/".
class Transition : public Effect {
public:
    using Effect::Effect;

    // Kind 1: the transition's own icon.
    std::shared_ptr<wxBitmap> GetIcon(int kind) override { return kind == 1 ? GetOwnIcon() : nullptr; }
    // The first existing of the name's ".png" and ".jpg", the user's
    // "userres:TXFiles/" picture and the generic "transition.png". True.
    bool LoadIcon() override;
};
