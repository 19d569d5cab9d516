#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Renderer/GPUObject.h"
#include "Renderer/GPUTypes.h"

namespace GPU_OLD {

class Mapping;
class Renderer;
class Texture;
class Texture2D;
class TextureImpl;

enum AddressMode : int32_t {
    ADDRESS_REPEAT = 0,
    ADDRESS_CLAMP_TO_EDGE = 1,
};

enum CombineFunction : int32_t {
    COMBINE_REPLACE = 0,
    COMBINE_ADD = 1,
    COMBINE_MULTIPLY = 2,
    COMBINE_SUBTRACT = 3,
};

// Colour operands; alpha operands are TEXTURE_ALPHA 0 and PREVIOUS_ALPHA 1.
enum CombineOperand : int32_t {
    OPERAND_TEXTURE_COLOR = 0,
    OPERAND_TEXTURE_ALPHA = 1,
    OPERAND_PREVIOUS_COLOR = 2,
    OPERAND_PREVIOUS_ALPHA = 3,
};
enum AlphaOperand : int32_t {
    ALPHA_OPERAND_TEXTURE_ALPHA = 0,
    ALPHA_OPERAND_PREVIOUS_ALPHA = 1,
};

// The graphics API's side of a mapping: the set-up kept translated.
class MappingImpl : public Object {
public:
    MappingImpl(Mapping* mapping, Renderer* renderer)
        : Object("MappingImpl")
        , mapping_(mapping)
        , renderer_(renderer)
    {
    }

    virtual GPUResultCode Init() = 0;
    virtual GPUResultCode Clear() = 0;
    virtual GPUResultCode SetTexture(int unit, TextureImpl* texture) = 0;
    virtual GPUResultCode SetAddressModes(int unit, Int3 modes) = 0;
    virtual GPUResultCode SetFilter(int unit, Int2 filter) = 0;
    virtual GPUResultCode SetColorOperation(int unit, Int4 operation) = 0;
    virtual GPUResultCode SetAlphaOperation(int unit, Int4 operation) = 0;

protected:
    Mapping* mapping_;
    Renderer* renderer_;
};

// The texture-stage set-up of a drawable: per unit (at most 7) the texture,
// its addressing and filtering and the fixed-function combine operations.
// Entries take effect at the next Renderer::SetMapping. Textures are not owned.
class Mapping : public Object {
public:
    static constexpr int kCapacity = 8;

    // Invalid (status -2) for 8 or more units.
    static std::unique_ptr<Mapping> Create(Renderer* renderer, int unitCount);

    Mapping(Renderer* renderer, int unitCount);
    ~Mapping() override;

    GPUResultCode SetAddressModes(int unit, Int3 modes);
    GPUResultCode SetFilter(int unit, Int2 filter);
    GPUResultCode SetColorOperation(int unit, Int4 operation);
    GPUResultCode SetAlphaOperation(int unit, Int4 operation);
    // Copies the texture's name and target at this moment; any dimension
    // (shader programs sample lookup cubes too).
    GPUResultCode SetTexture(int unit, Texture* texture);
    Texture* GetTexture(int unit) const;

    Renderer* GetRenderer() const noexcept { return renderer_; }
    MappingImpl* GetImplementation() const noexcept { return implementation_.get(); }
    uint8_t GetUnitCount() const noexcept { return unitCount_; }
    Int3 GetAddressModes(int unit) const { return addressModes_.at(static_cast<size_t>(unit)); }
    Int2 GetFilter(int unit) const { return filters_.at(static_cast<size_t>(unit)); }
    Int4 GetColorOperation(int unit) const { return colorOperations_.at(static_cast<size_t>(unit)); }
    Int4 GetAlphaOperation(int unit) const { return alphaOperations_.at(static_cast<size_t>(unit)); }

private:
    bool InRange(int unit) const noexcept { return unit >= 0 && unit < unitCount_; }

    Renderer* renderer_;
    std::weak_ptr<const void> rendererLifetime_;
    std::unique_ptr<MappingImpl> implementation_;
    uint8_t unitCount_ = 0;
    std::array<Int3, kCapacity> addressModes_{};
    std::array<Int2, kCapacity> filters_{};
    std::array<Int4, kCapacity> colorOperations_{};
    std::array<Int4, kCapacity> alphaOperations_{};
    std::array<Texture*, kCapacity> textures_{};
};

} // namespace GPU_OLD
