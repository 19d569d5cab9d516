/*
 * Translates a mapping's texture, address, filter and combine settings into OpenGL values and
 * stores them in one record per texture unit. Init takes the number of units from the mapping, and
 * the setters reach their record through UnitAt. No OpenGL call is made here, so the setters need
 * no current context.
 */
#include "Renderer/platform_specific/OGL/MappingImplOGL.h"

#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"

namespace GPU_OLD {

namespace {

// Every mode other than ADDRESS_REPEAT clamps to the edge.
int32_t WrapOf(int32_t mode)
{
    return mode == ADDRESS_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

// Codes outside the tables fall back to the first entry.
void ColorOperand(int32_t operand, int32_t& source, int32_t& glOperand)
{
    switch (operand) {
    case OPERAND_TEXTURE_ALPHA:
        source = GL_TEXTURE;
        glOperand = GL_SRC_ALPHA;
        break;
    case OPERAND_PREVIOUS_COLOR:
        source = GL_PREVIOUS;
        glOperand = GL_SRC_COLOR;
        break;
    case OPERAND_PREVIOUS_ALPHA:
        source = GL_PREVIOUS;
        glOperand = GL_SRC_ALPHA;
        break;
    default:
        source = GL_TEXTURE;
        glOperand = GL_SRC_COLOR;
        break;
    }
}

void AlphaOperandOf(int32_t operand, int32_t& source, int32_t& glOperand)
{
    source = operand == ALPHA_OPERAND_PREVIOUS_ALPHA ? GL_PREVIOUS : GL_TEXTURE;
    glOperand = GL_SRC_ALPHA;
}

} // namespace

MappingUnitOGL* MappingImplOGL::UnitAt(int unit)
{
    // The sign is tested before the cast, which would turn -1 into a huge index. After Clear the
    // count is 0, so no unit is found and the setters change nothing, yet still return kOK.
    if (unit < 0 || static_cast<size_t>(unit) >= count_) {
        return nullptr;
    }
    return &units_[static_cast<size_t>(unit)];
}

GPUResultCode MappingImplOGL::Init()
{
    // Resets every record, so settings made before a repeated Init are lost and must be set again.
    units_ = {};
    count_ = mapping_->GetUnitCount();
    return Result::kOK;
}

GPUResultCode MappingImplOGL::Clear()
{
    units_ = {};
    count_ = 0;
    return Result::kOK;
}

GPUResultCode MappingImplOGL::SetTexture(int unit, TextureImpl* texture)
{
    if (MappingUnitOGL* record = UnitAt(unit)) {
        // Textures of OpenGL renderers have the OpenGL implementation.
        const auto* textureOGL = static_cast<TextureImplOGL*>(texture);
        // The record holds the name and target as they are now, not the texture object; a later
        // change of name needs another SetTexture. A null texture stores 0 for both.
        record->texture = textureOGL != nullptr ? textureOGL->GetName() : 0;
        record->target = textureOGL != nullptr ? textureOGL->GetTarget() : 0;
    }
    return Result::kOK;
}

GPUResultCode MappingImplOGL::SetAddressModes(int unit, Int3 modes)
{
    if (MappingUnitOGL* record = UnitAt(unit)) {
        record->wrapS = WrapOf(modes.x);
        record->wrapT = WrapOf(modes.y);
        record->wrapR = WrapOf(modes.z);
    }
    return Result::kOK;
}

GPUResultCode MappingImplOGL::SetFilter(int unit, Int2 filter)
{
    if (MappingUnitOGL* record = UnitAt(unit)) {
        // The two sides treat unlisted codes differently: a filter of {2, 2} gives GL_LINEAR for
        // minifying but GL_NEAREST for magnifying.
        record->minFilter = filter.x == 0 ? GL_NEAREST : GL_LINEAR;
        record->magFilter = filter.y == 1 ? GL_LINEAR : GL_NEAREST;
    }
    return Result::kOK;
}

GPUResultCode MappingImplOGL::SetColorOperation(int unit, Int4 operation)
{
    MappingUnitOGL* record = UnitAt(unit);
    if (record == nullptr) {
        return Result::kOK;
    }
    // The operand count is set with the function because the loop below relies on it. Operand
    // order matters for GL_SUBTRACT, which takes the second from the first.
    switch (operation.x) {
    case COMBINE_ADD:
        record->colorFunction = GL_ADD;
        record->colorOperandCount = 2;
        break;
    case COMBINE_MULTIPLY:
        record->colorFunction = GL_MODULATE;
        record->colorOperandCount = 2;
        break;
    case COMBINE_SUBTRACT:
        record->colorFunction = GL_SUBTRACT;
        record->colorOperandCount = 2;
        break;
    default:
        record->colorFunction = GL_REPLACE;
        record->colorOperandCount = 1;
        break;
    }
    const int32_t operands[3] = {operation.y, operation.z, operation.w};
    // For {COMBINE_ADD, OPERAND_PREVIOUS_COLOR, OPERAND_TEXTURE_ALPHA, 0} the count is 2: entry 0
    // becomes GL_PREVIOUS with GL_SRC_COLOR, entry 1 GL_TEXTURE with GL_SRC_ALPHA. Entries past
    // the count keep their old values, so readers must go by the count.
    for (int n = 0; n < record->colorOperandCount; ++n) {
        ColorOperand(operands[n], record->colorSources[n], record->colorOperands[n]);
    }
    return Result::kOK;
}

GPUResultCode MappingImplOGL::SetAlphaOperation(int unit, Int4 operation)
{
    MappingUnitOGL* record = UnitAt(unit);
    if (record == nullptr) {
        return Result::kOK;
    }
    switch (operation.x) {
    case COMBINE_ADD:
        record->alphaFunction = GL_ADD;
        record->alphaOperandCount = 2;
        break;
    case COMBINE_MULTIPLY:
        record->alphaFunction = GL_MODULATE;
        record->alphaOperandCount = 2;
        break;
    default:
        record->alphaFunction = GL_REPLACE;
        record->alphaOperandCount = 1;
        break;
    }
    const int32_t operands[3] = {operation.y, operation.z, operation.w};
    // Alpha has its own count, so a unit can add two colours while it copies a single alpha.
    for (int n = 0; n < record->alphaOperandCount; ++n) {
        AlphaOperandOf(operands[n], record->alphaSources[n], record->alphaOperands[n]);
    }
    return Result::kOK;
}

} // namespace GPU_OLD
