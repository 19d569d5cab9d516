/*
 * Keeps a mapping's texture set-up already in OpenGL's own values, one entry per unit.
 * RendererOGL::BindMapping reads the entries through GetUnit and hands them to the driver as they
 * stand, with no translation at bind time.
 */
#pragma once

#include <array>
#include <cstdint>

#include "Renderer/Mapping.h"

namespace GPU_OLD {

// One texture unit's set-up in OpenGL enumerants.
struct MappingUnitOGL {
    int32_t colorSources[3] = {};
    int32_t colorOperands[3] = {};
    int32_t alphaSources[3] = {};
    int32_t alphaOperands[3] = {};
    int32_t wrapS = 0;
    int32_t wrapT = 0;
    int32_t wrapR = 0;
    int32_t minFilter = 0;
    int32_t magFilter = 0;
    // BindMapping skips a unit whose name is 0.
    uint32_t texture = 0;
    uint32_t target = 0;
    int32_t colorFunction = 0;
    int32_t alphaFunction = 0;
    // The operand counts bound loops over the three-element arrays above, so neither may exceed 3.
    uint8_t colorOperandCount = 0;
    uint8_t alphaOperandCount = 0;
};

class MappingImplOGL final : public MappingImpl {
public:
    static constexpr size_t kCapacity = 16;

    MappingImplOGL(Mapping* mapping, Renderer* renderer)
        : MappingImpl(mapping, renderer)
    {
    }

    GPUResultCode Init() override;
    GPUResultCode Clear() override;
    GPUResultCode SetTexture(int unit, TextureImpl* texture) override;
    GPUResultCode SetAddressModes(int unit, Int3 modes) override;
    GPUResultCode SetFilter(int unit, Int2 filter) override;
    GPUResultCode SetColorOperation(int unit, Int4 operation) override;
    GPUResultCode SetAlphaOperation(int unit, Int4 operation) override;

    size_t GetUnitCount() const noexcept { return count_; }
    // Throws std::out_of_range for a unit of 16 or more, and for a negative one, which the cast
    // turns huge. A unit between count_ and kCapacity passes.
    const MappingUnitOGL& GetUnit(int unit) const { return units_.at(static_cast<size_t>(unit)); }

private:
    MappingUnitOGL* UnitAt(int unit);

    std::array<MappingUnitOGL, kCapacity> units_{};
    size_t count_ = 0;
};

} // namespace GPU_OLD
