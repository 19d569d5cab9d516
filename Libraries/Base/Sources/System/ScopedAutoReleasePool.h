#pragma once

// Gives the enclosing scope its own pool for the platform frameworks'
// temporary objects, drained when the scope ends. Scopes nest; a pool belongs
// to the thread that made it. Platforms without such pools make it a no-op.
class ScopedAutoReleasePool {
public:
    ScopedAutoReleasePool() noexcept;
    ~ScopedAutoReleasePool();

    ScopedAutoReleasePool(const ScopedAutoReleasePool&) = delete;
    ScopedAutoReleasePool& operator=(const ScopedAutoReleasePool&) = delete;
};
