#pragma once

// Anything the singleton registry deletes at exit: deleted through this base.
class I_AutoFree {
public:
    virtual ~I_AutoFree() = default;
};
