#pragma once

// The latch setting of a control's owner (the simple-mode patch window):
// while it is on, the owner's adapters work as toggles.
class ControlLatch {
public:
    virtual ~ControlLatch() = default;

    virtual bool IsLatchOn() const = 0;
};
