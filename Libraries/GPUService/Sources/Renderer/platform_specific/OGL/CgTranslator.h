#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GPU_OLD {

// A parameter a Cg program declares, as its OpenGL program names it.
struct CgDeclaredParameter {
    enum class Kind { Sampler, Float, Matrix };
    std::string name;
    // The uniform's name in the OpenGL program.
    std::string uniform;
    Kind kind = Kind::Float;
    // Floats per element (1 to 4, 16 for a matrix) and elements (1 for no array).
    int components = 1;
    int elements = 1;
};

struct CgTranslation {
    bool ok = false;
    std::string glsl;
    // The compiler's messages when it failed.
    std::string listing;
    std::vector<CgDeclaredParameter> parameters;
};

// Cg source to GLSL 1.20 for the compatibility profile: through the HLSL
// front end in its DX9-compatible mode to SPIR-V, then to GLSL. A short
// prelude gives the Cg-only words; stage inputs and outputs are joined to the
// fixed-function ones by their semantics (TEXCOORDn, COLORn, POSITION,
// NORMAL), so a pixel program runs behind the fixed-function vertex stage.
CgTranslation TranslateCg(const std::string& source, bool vertexStage);

// The words the translator puts in front of every program.
const std::string& CgWordsPrelude();

} // namespace GPU_OLD
