#include "System/SingletonRegistry.h"

namespace {

// Constant-initialised, so it exists before any static constructor can
// create a singleton.
constinit SingletonRegistry registry;

} // namespace

SingletonRegistry::~SingletonRegistry()
{
    RemoveAll(false);
}

SingletonRegistry* SingletonRegistry::GetInstance() noexcept
{
    return &registry;
}
