#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Effects/ShaderFXLoader/FXPassCondition.h"

class TiXmlElement;

// One render pass of a shader effect: the shaders it runs, the names it reads
// on texture units 0 to 7 and the one it writes, the shape it draws, its
// render states and, optionally, the condition under which it runs.
class FXPass {
public:
    static constexpr int kMaxInputs = 8;

    FXPass();
    virtual ~FXPass();
    FXPass(const FXPass& other);
    FXPass& operator=(const FXPass&) = delete;

    // One "pass" element; null after logging the first bad attribute.
    static std::unique_ptr<FXPass> Parse(const TiXmlElement& element);

    std::wstring vertexShader = L"none";
    std::wstring pixelShader = L"none";
    int inputCount = 2;
    std::array<std::wstring, kMaxInputs> inputs{L"input_visual", L"input_visual_B"};
    std::wstring renderTarget = L"output";
    std::wstring shape = L"none";
    int depthTest = 1;
    // 0 culls back faces ("front"), 1 front faces ("back"), 2 none.
    int cullMode = 2;
    // 0 solid, 1 line, 2 point.
    int fillMode = 0;
    int alphaBlending = 1;
    // Renderer codes; -1 for a name outside the lists.
    int blendOperation = 0;
    int sourceBlend = 4;
    int destinationBlend = 5;
    bool clearDepthFirst = true;
    bool clearColourFirst = false;
    bool perspective = false;
    float fieldOfView = 90.0F;
    float aspectRatio = 1.3333F;
    float nearPlane = 0.01F;
    float farPlane = 10.0F;
    std::array<float, 3> viewPoint{0.0F, 0.0F, -1.0F};
    std::unique_ptr<FXPassCondition> condition;
};

using FXPassList = std::vector<std::unique_ptr<FXPass>>;

// Every "pass" child in order; empty when one fails or there is none.
std::unique_ptr<FXPassList> ParsePassList(const TiXmlElement& element);
FXPassList CopyPassList(const FXPassList& list);

// The pass's blend names as renderer codes, -1 for other names.
int ParseBlendOperation(std::wstring_view name);
int ParseSourceBlend(std::wstring_view name);
int ParseDestinationBlend(std::wstring_view name);
