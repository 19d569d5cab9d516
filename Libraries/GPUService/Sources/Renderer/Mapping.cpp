/*
 * Keeps the texture set-up of a drawable per unit and passes each change on to an implementation
 * object made by the renderer. The setters share one pattern: check the unit, store the value for
 * the getters, then forward it and return the implementation's result. A mapping whose
 * construction failed has zero units, so its setters stop at the range check and never reach the
 * missing implementation.
 */
#include "Renderer/Mapping.h"

#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"

namespace GPU_OLD {

std::unique_ptr<Mapping> Mapping::Create(Renderer* renderer, int unitCount)
{
    return std::make_unique<Mapping>(renderer, unitCount);
}

Mapping::Mapping(Renderer* renderer, int unitCount)
    : Object("Mapping")
    , renderer_(renderer)
{
    // Zero units are accepted, and 7 is the most; 8 is refused although the arrays have 8 entries.
    if (unitCount < 0 || unitCount >= kCapacity || renderer_ == nullptr) {
        SetStatus(Result::kEmptySize);
        return;
    }
    rendererLifetime_ = renderer_->GetLifetime();
    implementation_ = renderer_->CreateMappingImplementation(this);
    if (!implementation_ || !implementation_->IsValid()) {
        implementation_.reset();
        SetStatus(Result::kEmptySize);
        return;
    }
    // Must be set before the defaults below, because the setters check the unit against it.
    unitCount_ = static_cast<uint8_t>(unitCount);
    implementation_->Init();
    for (int unit = 0; unit < unitCount; ++unit) {
        SetAddressModes(unit, {ADDRESS_CLAMP_TO_EDGE, ADDRESS_CLAMP_TO_EDGE, ADDRESS_CLAMP_TO_EDGE});
        SetFilter(unit, {1, 1});
        SetColorOperation(unit, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
        SetAlphaOperation(unit, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    }
}

Mapping::~Mapping()
{
    // A mapping deleted while bound must not be unbound later.
    if (!rendererLifetime_.expired() && renderer_->GetCurrentMapping() == this) {
        renderer_->UnbindMapping();
    }
    if (implementation_) {
        implementation_->Clear();
    }
}

GPUResultCode Mapping::SetAddressModes(int unit, Int3 modes)
{
    if (!InRange(unit)) {
        return Result::kUnitOutOfRange;
    }
    addressModes_[static_cast<size_t>(unit)] = modes;
    return implementation_->SetAddressModes(unit, modes);
}

GPUResultCode Mapping::SetFilter(int unit, Int2 filter)
{
    if (!InRange(unit)) {
        return Result::kUnitOutOfRange;
    }
    filters_[static_cast<size_t>(unit)] = filter;
    return implementation_->SetFilter(unit, filter);
}

GPUResultCode Mapping::SetColorOperation(int unit, Int4 operation)
{
    if (!InRange(unit)) {
        return Result::kUnitOutOfRange;
    }
    colorOperations_[static_cast<size_t>(unit)] = operation;
    return implementation_->SetColorOperation(unit, operation);
}

GPUResultCode Mapping::SetAlphaOperation(int unit, Int4 operation)
{
    if (!InRange(unit)) {
        return Result::kUnitOutOfRange;
    }
    alphaOperations_[static_cast<size_t>(unit)] = operation;
    return implementation_->SetAlphaOperation(unit, operation);
}

GPUResultCode Mapping::SetTexture(int unit, Texture* texture)
{
    if (!InRange(unit)) {
        return Result::kUnitOutOfRange;
    }
    // Stored as a plain pointer without ownership. Null is allowed and hands a null implementation
    // on.
    textures_[static_cast<size_t>(unit)] = texture;
    return implementation_->SetTexture(unit, texture != nullptr ? texture->GetImplementation() : nullptr);
}

Texture* Mapping::GetTexture(int unit) const
{
    return InRange(unit) ? textures_[static_cast<size_t>(unit)] : nullptr;
}

} // namespace GPU_OLD
