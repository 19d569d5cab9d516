/*
 * Builds the text of Cg macros that let pixel shader source name its samplers and texture reads by
 * unit, for units 0 to 7. Each group of patterns is written out once per unit and appended to one
 * string.
 */
#include "Renderer/ShaderPrelude.h"

#include <cstdio>

namespace GPU_OLD {

namespace {

// A group: its header line and, for each unit, the lines of the patterns
// with the unit number written where %d stands.
void AppendGroup(std::string& prelude, std::initializer_list<const char*> patterns)
{
    prelude += "// \n";
    for (int unit = 0; unit < 8; ++unit) {
        for (const char* pattern : patterns) {
            char line[160];
            // Every %d gets the same unit. Four are passed, so a pattern may hold up to four, and
            // surplus arguments are ignored.
            std::snprintf(line, sizeof(line), pattern, unit, unit, unit, unit);
            prelude += line;
            prelude += " \n";
        }
    }
}

} // namespace

std::string BuildPixelShaderPrelude()
{
    std::string prelude;
    AppendGroup(prelude, {"#define TEX_%d_1D(texel) tex1D(texture_%d,texel)"});
    // Patterns in one group alternate by unit: NPOT and POT for unit 0, then both for unit 1.
    AppendGroup(prelude, {"#define TEX_%d_2D_NPOT(texel) texRECT(texture_%d,(texel))",
                          "#define TEX_%d_2D_POT(texel) tex2D(texture_%d,texel)"});
    AppendGroup(prelude, {"#define TEX_%d_3D(texel) tex3D(texture_%d,texel)"});
    AppendGroup(prelude, {"#define SAMPLER_%d_1D uniform sampler1D texture_%d"});
    AppendGroup(prelude, {"#define SAMPLER_%d_2D_NPOT uniform float2 MAX_TEX_COORDS_%d, uniform samplerRECT texture_%d",
                          "#define SAMPLER_%d_2D_POT uniform float2 MAX_TEX_COORDS_%d, uniform sampler2D texture_%d"});
    AppendGroup(prelude, {"#define SAMPLER_%d_3D uniform sampler3D texture_%d"});
    // For unit 3 this gives TEXEL_SCALE_UP_3(x), which uses the MAX_TEX_COORDS_3 declared by the
    // 2D sampler macros.
    AppendGroup(prelude, {"#define TEXEL_SCALE_UP_%d(x) x*MAX_TEX_COORDS_%d"});
    AppendGroup(prelude, {"#define TEXEL_SCALE_DOWN_%d(x) x/MAX_TEX_COORDS_%d"});
    return prelude;
}

} // namespace GPU_OLD
