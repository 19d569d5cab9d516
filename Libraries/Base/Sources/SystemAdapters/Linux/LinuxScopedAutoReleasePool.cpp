#include "System/ScopedAutoReleasePool.h"

// Nothing on Linux is autoreleased: the scope has nothing to create or drain.
ScopedAutoReleasePool::ScopedAutoReleasePool() noexcept = default;

ScopedAutoReleasePool::~ScopedAutoReleasePool() = default;
