#pragma once

#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

// How a pass reads a texture of the effect: the texture's name, its type and
// the address modes and filters set on the texture unit.
class FXSampler {
public:
    enum Type : int { k1D = 0, k2D = 1, k3D = 2, kCube = 3 };

    // Clamped to the edge in U, V and W, linear both ways.
    FXSampler(std::wstring name, int type, std::wstring texture);

    // One "sampler" element; null after logging the first bad attribute.
    static std::unique_ptr<FXSampler> Parse(const TiXmlElement& element);

    std::wstring name;
    std::wstring texture;
    int type;
    // 0 repeat, 1 clamp to edge.
    int addressU = 1;
    int addressV = 1;
    int addressW = 1;
    // 0 point, 1 linear.
    int minFilter = 1;
    int magFilter = 1;
};

using FXSamplerList = std::vector<std::unique_ptr<FXSampler>>;

// Every "sampler" child in order; null when one fails.
std::unique_ptr<FXSamplerList> ParseSamplerList(const TiXmlElement& element);
FXSamplerList CopySamplerList(const FXSamplerList& list);
// Exact names; null when none has it.
FXSampler* FindSampler(const FXSamplerList& list, std::wstring_view name);
