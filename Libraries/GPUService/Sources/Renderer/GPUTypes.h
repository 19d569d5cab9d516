#pragma once

#include <cstdint>

namespace GPU_OLD {

// Results of the GPU layer.
using GPUResultCode = int16_t;
namespace Result {
constexpr GPUResultCode kOK = 0;
constexpr GPUResultCode kNoTargetOrBitmap = -1;
constexpr GPUResultCode kEmptySize = -2;
constexpr GPUResultCode kOtherRenderer = -11;
constexpr GPUResultCode kFormatRefused = -20;
constexpr GPUResultCode kBadPitch = -22;
constexpr GPUResultCode kBadMatrixMode = -24;
constexpr GPUResultCode kUnitOutOfRange = -50;
constexpr GPUResultCode kPassState = -60;
constexpr GPUResultCode kParameterNotDeclared = -70;
constexpr GPUResultCode kShaderUnused = -71;
constexpr GPUResultCode kNoProgram = -72;
constexpr GPUResultCode kBadVertexShader = -73;
constexpr GPUResultCode kBadPixelShader = -74;
constexpr GPUResultCode kBadMesh = -80;
constexpr GPUResultCode kBadMapping = -81;
constexpr GPUResultCode kBadProgram = -82;
constexpr GPUResultCode kPlatform = -100;
constexpr GPUResultCode kPresentFailed = -300;
// A texture without a texture name bound as a render target.
constexpr GPUResultCode kTextureWithoutName = 10001;
} // namespace Result

struct Int2 {
    int32_t x = 0;
    int32_t y = 0;
};

struct Int3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

struct Int4 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t w = 0;
};

struct Float2 {
    float x = 0.0F;
    float y = 0.0F;
};

struct Float3 {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
};

// An RGBA colour or a rectangle.
struct Float4 {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    float w = 0.0F;
};

enum BlendEquation : int32_t {
    BLEND_ADD = 0,
    BLEND_SUBTRACT = 1,
    BLEND_REVERSE_SUBTRACT = 2,
    BLEND_MINIMUM = 3,
    BLEND_MAXIMUM = 4,
};

// 2 and 3 are DST_COLOR and its ONE_MINUS form as a source factor, SRC_COLOR
// and its ONE_MINUS form as a destination factor.
enum BlendFactor : int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_OTHER_COLOR = 2,
    BLEND_ONE_MINUS_OTHER_COLOR = 3,
    BLEND_SRC_ALPHA = 4,
    BLEND_ONE_MINUS_SRC_ALPHA = 5,
    BLEND_DST_ALPHA = 6,
    BLEND_ONE_MINUS_DST_ALPHA = 7,
};

struct BlendMode {
    int32_t equation = BLEND_ADD;
    int32_t source = BLEND_ONE;
    int32_t destination = BLEND_ZERO;
};

struct BlendModeSeparate {
    int32_t equation = BLEND_ADD;
    int32_t colorSource = BLEND_ONE;
    int32_t colorDestination = BLEND_ZERO;
    int32_t alphaSource = BLEND_ONE;
    int32_t alphaDestination = BLEND_ZERO;
};

// States of Renderer::SetRenderState.
enum RenderState : int32_t {
    STATE_BLEND = 0,
    STATE_DEPTH_TEST = 1,
    STATE_LIGHTING = 2,
    STATE_NORMALIZE = 3,
};

struct RendererOptions {
    bool firstFlag = true;
    bool verticalSync = false;
    int32_t index = -1;
};
static_assert(sizeof(RendererOptions) == 8);

struct RendererCapabilities {
    bool pixelBuffers = false;
    int32_t maxTextureSize = 0;
    bool rectangleTextures = false;
    bool depthTextures = false;
    int32_t textureUnits = 0;
    bool textureEnvAdd = false;
    bool dot3 = false;
    bool blendSubtract = false;
    bool blendMinMax = false;
    int32_t pixelShaderMinor = 0;
    int32_t pixelShaderMajor = 0;
    int32_t value512 = 0;
    int32_t vertexShaderMinor = 0;
    int32_t vertexShaderMajor = 0;
    int32_t vertexLimits[3] = {};
    int32_t pixelLimits[3] = {};
    int32_t last = 0;
    // Not a field of the original record: whether render targets can be made
    // (frame-buffer objects), and non-power-of-two textures, which the level
    // test needs.
    bool frameBufferObjects = false;
    bool nonPowerOfTwoTextures = false;
    // Texture channels can be swizzled (opaque pictures upload as they come).
    bool textureSwizzle = false;
    // The OpenGL vendor is ATI or AMD (shader effects test it).
    bool atiGraphics = false;
};

} // namespace GPU_OLD
