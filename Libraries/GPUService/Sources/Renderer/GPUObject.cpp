/*
 * Keeps the name in a fixed array, cutting longer names at its capacity and zeroing the unused
 * rest, where reading stops.
 */
#include "Renderer/GPUObject.h"

#include <algorithm>
#include <cstring>

namespace GPU_OLD {

Object::Object(std::string_view name)
{
    SetName(name);
}

std::string_view Object::GetName() const noexcept
{
    return std::string_view(name_, strnlen(name_, kNameCapacity));
}

void Object::SetName(std::string_view name) noexcept
{
    std::memset(name_, 0, sizeof(name_));
    std::memcpy(name_, name.data(), std::min(name.size(), kNameCapacity));
}

} // namespace GPU_OLD
