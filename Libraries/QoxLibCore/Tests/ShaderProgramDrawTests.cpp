/*
 * Draws with the programs of the shader pool into an 8 by 8 target and compares chosen pixels with
 * colours worked out by hand. Cases() is the table: an entry joins a program with a mesh, up to
 * two pictures, a function that sets the parameters, and the expected pixels. For each entry Draw
 * makes and binds the pictures, applies the parameters and renders; the test then reads the target
 * back. It also notes which slots were drawn, so a new slot without a case fails the test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>

#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "AweSome/Textures/TexturePool.h"
#include "AweSomeTestSupport.h"

namespace {

using AweSome::ShaderProgramPool;
using Rgba = std::array<int, 4>;
using Program = GPU::ShaderProgram;

// Pictures of the target's size, so that every pixel samples one texel's centre.
enum class Picture { Untextured, RedBlue, WhiteBlack, Grey, White, HalfAlpha, Clear };
// The unit quad in clip space, the same with texture coordinates in pixels,
// a coloured sprite over the target in clip space, and one in pixels.
enum class Mesh { Quad, PixelQuad, Sprite, PixelSprite };

struct Expected {
    uint32_t x;
    uint32_t y;
    Rgba rgba;
};

// The program is a pointer to a member, so the table needs no pool and Draw picks the program out
// of its own. Several cases share a program, so set should write every parameter the result
// depends on and not count on an earlier case. vertexColour reaches only the sprite meshes; its
// default lets the quad cases leave it out.
struct ProgramCase {
    const char* label;
    ShaderProgramPool::Program ShaderProgramPool::*program;
    Mesh mesh;
    Picture tex0;
    Picture tex1;
    std::function<void(Program&)> set;
    std::vector<Expected> expected;
    Zel::Vector4D<float> vertexColour{1, 1, 1, 1};
};

// Only the diagonal is written, so the other elements must already be zero after default
// construction.
Zel::Matrix4x4 Identity()
{
    Zel::Matrix4x4 m;
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    return m;
}

// u' = 1 - u, with the translation in the last row as the renderer's matrices keep it.
Zel::Matrix4x4 MirrorU()
{
    // The centre of column 1, u = 0.1875, goes to 0.8125, the centre of column 6, so red and blue
    // change sides.
    Zel::Matrix4x4 m = Identity();
    m.m[0] = -1;
    m.m[12] = 1;
    return m;
}

const auto kHash = [](const char* name) { return GPU::shaderParameterHash(boost::string_ref(name)); };

// Setters that fail the case when the program lacks the parameter.
void F(Program& p, const char* name, float v) { EXPECT_TRUE(p.SetFloat(kHash(name), v)) << name; }
void F2(Program& p, const char* name, float x, float y) { EXPECT_TRUE(p.SetFloat2(kHash(name), {x, y})) << name; }
void F3(Program& p, const char* name, float x, float y, float z)
{
    EXPECT_TRUE(p.SetFloat3(kHash(name), {x, y, z})) << name;
}
void F4(Program& p, const char* name, float x, float y, float z, float w)
{
    EXPECT_TRUE(p.SetFloat4(kHash(name), {x, y, z, w})) << name;
}
void M(Program& p, const char* name, const Zel::Matrix4x4& m) { EXPECT_TRUE(p.SetMatrix(kHash(name), m)) << name; }

// Neutral grading on these linear pictures: colour white, gamma 1,
// brightness and contrast unchanged.
constexpr float kNeutralGamma = 1.0f;
// Gamma 2 (given as 1 / 2) takes the square root of the picture.
constexpr float kSquareRootGamma = 0.5f;
// Cases that test one grading value call this first and then override that value, so the order of
// the two calls matters.
void Neutral(Program& p)
{
    F4(p, "g_vColor", 1, 1, 1, 1);
    F3(p, "Gamma", kNeutralGamma, kNeutralGamma, kNeutralGamma);
    F2(p, "BrightnessContrast", 0, 0);
}
// With scale 0 and offset 1 every pixel lies at position 1, past the fade, so the picture keeps
// its full strength. The result of setting Offset is ignored, so a program without that parameter
// passes too.
void NeutralEdges(Program& p)
{
    Neutral(p);
    // Only the pattern moves by it.
    p.SetFloat2(kHash("Offset"), {0, 0});
    F4(p, "EdgeScale", 0, 0, 0, 0);
    F4(p, "EdgeOffset", 1, 1, 1, 1);
    F4(p, "EdgeDatas_A", 0.5f, 0.5f, 0.5f, 0.5f);
    F4(p, "EdgeDatas_P", 1, 1, 1, 1);
}
// A soft edge of 4 of the target's 8 pixels on the left (index 0) or right (index 2).
void Edge(Program& p, int index, float centre, float curve)
{
    // The position in the edge is t = u * scale + offset, and from 1 on the picture is at full
    // strength. On the left t is 2u: column 1 has its centre at 1.5 / 8 = 0.1875, so t = 0.375 and
    // white becomes 96. On the right t is 2 - 2u, which gives column 6, at 0.8125, the same 0.375.
    NeutralEdges(p);
    const float ratio = 4.0f / 8.0f;
    // Any index but 0 sets up the right ramp, so only 0 and 2 are meant: another would change the
    // centre and curve of an edge that has no ramp.
    if (index == 0) {
        F4(p, "EdgeScale", 1 / ratio, 0, 0, 0);
        F4(p, "EdgeOffset", 0, 1, 1, 1);
    } else {
        F4(p, "EdgeScale", 0, 0, -1 / ratio, 0);
        F4(p, "EdgeOffset", 1, 1, 1 / ratio, 1);
    }
    std::array<float, 4> a{0.5f, 0.5f, 0.5f, 0.5f};
    std::array<float, 4> curves{1, 1, 1, 1};
    // The centre is the strength at t = 0.5, and the curve is the exponent on both sides of it.
    // Below, the strength is centre * (2t)^curve; above, it is 1 - (1 - centre) * (2(1 -
    // t))^curve. With 0.5 and 1 both come to t itself.
    a[static_cast<size_t>(index)] = centre;
    curves[static_cast<size_t>(index)] = curve;
    F4(p, "EdgeDatas_A", a[0], a[1], a[2], a[3]);
    F4(p, "EdgeDatas_P", curves[0], curves[1], curves[2], curves[3]);
}
// Squares of 32 picture pixels over a picture of 8 x 32: one square per target pixel.
void Checker(Program& p, float strength)
{
    // In row 4 the columns 2 and 6 fall on darkened squares, 1 and 5 on untouched ones. A darkened
    // square keeps 1 - strength of its colour: 0.5 turns 255 into 128, and 1 turns it black.
    F(p, "g_checkerSizeValue", strength);
    F2(p, "g_checkerDimensionsValue", 256, 256);
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kDarkRed{128, 0, 0, 255};
constexpr Rgba kDarkBlue{0, 0, 128, 255};
// The expected half grey. Picture::Grey is the darker 64, whose square root this is on a scale of
// 0 to 1.
constexpr Rgba kGrey{128, 128, 128, 255};

// Left and right of the middle row; the checker and pattern cases also use
// (2, 4), whose square is the odd one.
std::vector<Expected> LR(Rgba left, Rgba right) { return {{1, 4, left}, {6, 4, right}}; }

using P = ShaderProgramPool;

// Every slot but the line pass needs at least one entry here, or the test fails at its end.
std::vector<ProgramCase> Cases()
{
    // Pixel coordinates run from 0 to 8, and the texture size of 8 by 8 brings them back to the
    // range 0 to 1.
    const auto rect = [](Program& p) {
        M(p, "g_mTexcoords", Identity());
        F2(p, "g_mTexSize0", 8, 8);
    };
    // With invert 0 the picture shows where the mask is white, on the left; with 1 it shows where
    // the mask is black. A transparent mask changes only alpha, a black mask only the colour.
    const auto masked = [](float invert) {
        return [invert](Program& p) {
            M(p, "g_mTexcoords", Identity());
            F(p, "g_invertMask", invert);
        };
    };
    const auto maskedRect = [](float invert) {
        return [invert](Program& p) {
            M(p, "g_mTexcoords", Identity());
            F2(p, "g_mTexSize0", 8, 8);
            F(p, "g_invertMask", invert);
        };
    };
    // A flash moves each colour channel towards 255 by its value: at 0.5 a channel at 0 becomes
    // 128 and one at 255 stays; at 1 the colour is white. Alpha is left as it was.
    const auto flash = [](float value) {
        return [value](Program& p) {
            F4(p, "g_vColor", 1, 1, 1, 1);
            F(p, "g_vFlashValue", value);
        };
    };
    const auto none = [](Program&) {};
    // A hidden pixel keeps its colour under alpha 0, so a program that blackened the hidden part
    // would fail.
    constexpr Rgba kClearRight{0, 0, 255, 0};
    constexpr Rgba kClearLeft{255, 0, 0, 0};
    return {
        {"textured", &P::shader_textured, Mesh::Quad, Picture::RedBlue, Picture::Untextured, none, LR(kRed, kBlue)},
        {"textured, coordinates corrected", &P::shader_textured_texcoparams, Mesh::Quad, Picture::RedBlue,
         Picture::Untextured, [](Program& p) { M(p, "g_mTexcoords", MirrorU()); }, LR(kBlue, kRed)},
        {"textured, pixel coordinates", &P::shader_textured_texcoparams_rect, Mesh::PixelQuad, Picture::RedBlue,
         Picture::Untextured, rect, LR(kRed, kBlue)},
        {"textured, pixel coordinates corrected", &P::shader_textured_texcoparams_rect, Mesh::PixelQuad,
         Picture::RedBlue, Picture::Untextured,
         [](Program& p) {
             // In pixels: u' = 8 - u.
             Zel::Matrix4x4 m = MirrorU();
             // The shift is in pixels because the matrix works before the division by the texture
             // size: 1.5 becomes 6.5, and 6.5 / 8 lies in the blue half.
             m.m[12] = 8;
             M(p, "g_mTexcoords", m);
             F2(p, "g_mTexSize0", 8, 8);
         },
         LR(kBlue, kRed)},
        {"colored", &P::shader_colored, Mesh::Sprite, Picture::Untextured, Picture::Untextured, none,
         LR({0, 255, 0, 255}, {0, 255, 0, 255}), {0, 1, 0, 1}},
        {"colored, flashing", &P::shader_colored_flash, Mesh::Sprite, Picture::Untextured, Picture::Untextured,
         [](Program& p) { F(p, "g_vFlashValue", 0.5f); }, LR({128, 255, 128, 255}, {128, 255, 128, 255}),
         {0, 1, 0, 1}},
        {"colour argument", &P::shader_coloredarg, Mesh::Quad, Picture::Untextured, Picture::Untextured,
         [](Program& p) { F4(p, "g_vColor", 1, 0, 1, 1); }, LR({255, 0, 255, 255}, {255, 0, 255, 255})},
        {"textured and coloured", &P::shader_texcol, Mesh::Sprite, Picture::RedBlue, Picture::Untextured, none,
         LR(kRed, kBlack), {1, 1, 0, 1}},
        {"textured, colour argument", &P::shader_texcolarg, Mesh::Quad, Picture::RedBlue, Picture::Untextured,
         [](Program& p) { F4(p, "g_vColor", 0.5f, 1, 1, 1); }, LR(kDarkRed, kBlue)},
        {"gamma 1", &P::shader_texcolarg_gamma, Mesh::Quad, Picture::RedBlue, Picture::Untextured, Neutral,
         LR(kRed, kBlue)},
        {"gamma 2", &P::shader_texcolarg_gamma, Mesh::Quad, Picture::Grey, Picture::Untextured,
         [](Program& p) {
             // The picture is 64 / 255, about 0.25; its square root is 0.5, so 128 is expected.
             Neutral(p);
             F3(p, "Gamma", kSquareRootGamma, kSquareRootGamma, kSquareRootGamma);
         },
         LR(kGrey, kGrey)},
        {"brightness", &P::shader_texcolarg_gamma, Mesh::Quad, Picture::Grey, Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             // Brightness 0.75.
             F2(p, "BrightnessContrast", 0.25f, 0);
         },
         LR(kGrey, kGrey)},
        {"contrast", &P::shader_texcolarg_gamma, Mesh::Quad, Picture::Grey, Picture::Untextured,
         [](Program& p) {
             // The picture lies 0.25 below mid grey; at twice that distance it reaches 0, so the
             // result is black.
             Neutral(p);
             // Contrast 1 doubles the distance from mid grey.
             F2(p, "BrightnessContrast", -0.5f, 1);
         },
         LR(kBlack, kBlack)},
        {"gamma, colour argument", &P::shader_texcolarg_gamma, Mesh::Quad, Picture::White, Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             F4(p, "g_vColor", 0.5f, 0.5f, 0.5f, 1);
         },
         LR(kGrey, kGrey)},
        {"gamma pattern", &P::shader_texcolarg_gamma_pattern, Mesh::Quad, Picture::Untextured, Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             F2(p, "Offset", 0, 0);
         },
         {{1, 4, kWhite}, {2, 4, kBlack}, {6, 4, kBlack}}},
        {"gamma pattern moved", &P::shader_texcolarg_gamma_pattern, Mesh::Quad, Picture::Untextured, Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             // An eighth of the 8 pixels is one pixel, the width of a pattern square, so white and
             // black change places.
             F2(p, "Offset", 0.125f, 0);
         },
         {{1, 4, kBlack}, {2, 4, kWhite}}},
        {"flash colour argument, no flash", &P::shader_texflashcolarg, Mesh::Quad, Picture::RedBlue,
         Picture::Untextured,
         [](Program& p) {
             M(p, "g_mTexcoords", Identity());
             F4(p, "g_vColor", 1, 1, 1, 1);
             F(p, "g_vFlashValue", 0);
         },
         LR(kRed, kBlue)},
        {"flash colour argument, half flash", &P::shader_texflashcolarg, Mesh::Quad, Picture::RedBlue,
         Picture::Untextured,
         [](Program& p) {
             M(p, "g_mTexcoords", Identity());
             F4(p, "g_vColor", 1, 1, 1, 1);
             F(p, "g_vFlashValue", 0.5f);
         },
         LR({255, 128, 128, 255}, {128, 128, 255, 255})},
        {"checker", &P::shader_texturedchecker, Mesh::Quad, Picture::RedBlue, Picture::Untextured,
         [](Program& p) {
             M(p, "g_mTexcoords", Identity());
             Checker(p, 0.5f);
         },
         {{1, 4, kRed}, {2, 4, kDarkRed}, {6, 4, kDarkBlue}}},
        {"checker, flashing", &P::shader_texflashcolargchecker, Mesh::Quad, Picture::RedBlue, Picture::Untextured,
         [](Program& p) {
             // The flash comes before the checker: red turns white, and the darkened square halves
             // that to 128. The other way round (2, 4) would be white.
             M(p, "g_mTexcoords", Identity());
             Checker(p, 0.5f);
             F4(p, "g_vColor", 1, 1, 1, 1);
             F(p, "g_vFlashValue", 1);
         },
         {{1, 4, kWhite}, {2, 4, kGrey}}},
        {"identity, textured", &P::shader_ide_textured, Mesh::Quad, Picture::RedBlue, Picture::Untextured, none,
         LR(kRed, kBlue)},
        {"identity, pixel coordinates", &P::shader_ide_textured_rect, Mesh::PixelQuad, Picture::RedBlue,
         Picture::Untextured, [](Program& p) { F2(p, "g_mTexSize0", 8, 8); }, LR(kRed, kBlue)},
        {"identity, coloured", &P::shader_ide_colored, Mesh::Sprite, Picture::Untextured, Picture::Untextured, none,
         LR({0, 0, 255, 255}, {0, 0, 255, 255}), {0, 0, 1, 1}},
        {"identity, colour argument", &P::shader_ide_coloredarg, Mesh::Quad, Picture::Untextured, Picture::Untextured,
         [](Program& p) { F4(p, "g_vColor", 0, 1, 1, 1); }, LR({0, 255, 255, 255}, {0, 255, 255, 255})},
        {"identity, textured and coloured", &P::shader_ide_texcol, Mesh::Sprite, Picture::RedBlue, Picture::Untextured,
         none, LR(kBlack, kBlue), {0, 1, 1, 1}},
        {"identity, textured, colour argument", &P::shader_ide_texcolarg, Mesh::Quad, Picture::RedBlue,
         Picture::Untextured, [](Program& p) { F4(p, "g_vColor", 1, 1, 0.5f, 1); }, LR(kRed, kDarkBlue)},
        {"transparent mask", &P::shader_transmasktextured, Mesh::Quad, Picture::RedBlue, Picture::WhiteBlack,
         masked(0), LR(kRed, kClearRight)},
        {"transparent mask, inverted", &P::shader_transmasktextured, Mesh::Quad, Picture::RedBlue,
         Picture::WhiteBlack, masked(1), LR(kClearLeft, kBlue)},
        {"transparent mask, pixel coordinates", &P::shader_transmasktextured_rect, Mesh::PixelQuad,
         Picture::RedBlue, Picture::WhiteBlack, maskedRect(0), LR(kRed, kClearRight)},
        {"transparent mask, flashing", &P::shader_transmasktexturedflash, Mesh::Quad, Picture::RedBlue,
         Picture::WhiteBlack,
         [&](Program& p) {
             masked(0)(p);
             flash(1)(p);
         },
         LR(kWhite, {255, 255, 255, 0})},
        {"transparent mask, checker", &P::shader_transmasktexturedcheck, Mesh::Quad, Picture::RedBlue,
         Picture::WhiteBlack,
         [&](Program& p) {
             masked(1)(p);
             // Strength 1 makes the darkened squares black, while alpha still follows the inverted
             // mask: (2, 4) is transparent black and (6, 4) opaque black.
             Checker(p, 1);
         },
         {{1, 4, {255, 0, 0, 0}}, {2, 4, {0, 0, 0, 0}}, {6, 4, {0, 0, 0, 255}}, {5, 4, kBlue}}},
        {"transparent mask, checker and flash", &P::shader_transmasktexturedcheckflash, Mesh::Quad,
         Picture::RedBlue, Picture::WhiteBlack,
         [&](Program& p) {
             masked(0)(p);
             Checker(p, 0.5f);
             flash(1)(p);
         },
         {{1, 4, kWhite}, {2, 4, kGrey}, {6, 4, {128, 128, 128, 0}}}},
        {"black mask", &P::shader_blackmasktextured, Mesh::Quad, Picture::RedBlue, Picture::WhiteBlack, masked(0),
         LR(kRed, kBlack)},
        {"black mask, inverted", &P::shader_blackmasktextured, Mesh::Quad, Picture::RedBlue, Picture::WhiteBlack,
         masked(1), LR(kBlack, kBlue)},
        {"black mask, pixel coordinates, inverted", &P::shader_blackmasktextured_rect, Mesh::PixelQuad,
         Picture::RedBlue, Picture::WhiteBlack, maskedRect(1), LR(kBlack, kBlue)},
        {"black mask, flashing", &P::shader_blackmasktexturedflash, Mesh::Quad, Picture::RedBlue,
         Picture::WhiteBlack,
         [&](Program& p) {
             // The mask is applied after the flash: the right half stays black, where flashing
             // black by half would give 128.
             masked(0)(p);
             flash(0.5f)(p);
         },
         LR({255, 128, 128, 255}, kBlack)},
        {"black mask, checker", &P::shader_blackmasktexturedcheck, Mesh::Quad, Picture::RedBlue,
         Picture::WhiteBlack,
         [&](Program& p) {
             masked(0)(p);
             Checker(p, 0.5f);
         },
         {{1, 4, kRed}, {2, 4, kDarkRed}, {6, 4, kBlack}}},
        {"black mask, checker and flash", &P::shader_blackmasktexturedflashcheck, Mesh::Quad, Picture::RedBlue,
         Picture::WhiteBlack,
         [&](Program& p) {
             masked(1)(p);
             Checker(p, 0.5f);
             // The full flash whitens (5, 4), the checker then halves (6, 4) to 128, and the mask
             // keeps (1, 4) black in spite of the flash.
             flash(1)(p);
         },
         {{1, 4, kBlack}, {5, 4, kWhite}, {6, 4, kGrey}}},
        {"no soft edge", &P::shader_edge_blending, Mesh::Quad, Picture::White, Picture::Untextured, NeutralEdges,
         {{0, 4, kWhite}, {7, 4, kWhite}}},
        {"left soft edge, linear", &P::shader_edge_blending, Mesh::Quad, Picture::White, Picture::Untextured,
         [](Program& p) { Edge(p, 0, 0.5f, 1); },
         {{0, 4, {32, 32, 32, 255}}, {1, 4, {96, 96, 96, 255}}, {3, 4, {223, 223, 223, 255}}, {5, 4, kWhite}}},
        {"left soft edge, centre and curve", &P::shader_edge_blending, Mesh::Quad, Picture::White, Picture::Untextured,
         [](Program& p) { Edge(p, 0, 0.25f, 2); },
         // t = 0.375: 0.25 * 0.75^2; t = 0.625: 1 - 0.75 * 0.75^2.
         {{1, 4, {36, 36, 36, 255}}, {2, 4, {147, 147, 147, 255}}, {7, 4, kWhite}}},
        {"right soft edge", &P::shader_edge_blending, Mesh::Quad, Picture::White, Picture::Untextured,
         [](Program& p) { Edge(p, 2, 0.5f, 1); }, {{7, 4, {32, 32, 32, 255}}, {6, 4, {96, 96, 96, 255}},
                                                  {0, 4, kWhite}}},
        {"soft edge, graded picture", &P::shader_edge_blending, Mesh::Quad, Picture::Grey, Picture::Untextured,
         [](Program& p) {
             // Grading is done before the fade: the root of 0.25 is 0.5, and times t = 0.375 that
             // gives 0.188, or 48. Fading first and taking the root afterwards would give about
             // 78.
             Edge(p, 2, 0.5f, 1);
             F3(p, "Gamma", kSquareRootGamma, kSquareRootGamma, kSquareRootGamma);
         },
         {{0, 4, kGrey}, {6, 4, {48, 48, 48, 255}}}},
        {"soft edge over the pattern", &P::shader_edge_blending_pattern, Mesh::Quad, Picture::Untextured,
         Picture::Untextured, [](Program& p) { Edge(p, 0, 0.5f, 1); },
         {{1, 4, {96, 96, 96, 255}}, {2, 4, kBlack}, {5, 4, kWhite}}},
        {"correction helper", &P::shader_geocorr_helper, Mesh::Quad, Picture::RedBlue, Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             F2(p, "Offset", 0, 0);
         },
         LR(kRed, kBlue)},
        {"correction helper, moved half a picture", &P::shader_geocorr_helper, Mesh::Quad, Picture::RedBlue,
         Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             // Half of the coordinates pass the border and wrap, so red and blue change sides;
             // held at the border, both columns would show the same colour.
             F2(p, "Offset", 0.5f, 0);
             // Alpha comes out as 128 beside full red and blue, so the colour is not multiplied by
             // it.
             F4(p, "g_vColor", 1, 1, 1, 0.5f);
         },
         LR({0, 0, 255, 128}, {255, 0, 0, 128})},
        {"correction pattern", &P::shader_geocorr_helper_pattern, Mesh::Quad, Picture::Untextured, Picture::Untextured,
         [](Program& p) {
             Neutral(p);
             F2(p, "Offset", 0, 0.125f);
         },
         {{1, 4, kBlack}, {2, 4, kWhite}}},
        {"line colour argument", &P::shader_line_colorarg_pass, Mesh::Quad, Picture::Untextured, Picture::Untextured,
         [](Program& p) { F4(p, "g_vColor", 1, 1, 0, 1); }, LR({255, 255, 0, 255}, {255, 255, 0, 255})},
        {"glyph coverage", &P::shader_color_pass, Mesh::PixelSprite, Picture::HalfAlpha, Picture::Untextured, none,
         LR({128, 128, 128, 128}, {128, 128, 128, 128}), {1, 0, 0, 1}},
        {"thumbnail", &P::shader_texture_finalrender_pass, Mesh::Quad, Picture::Clear, Picture::Untextured, none,
         LR(kRed, kRed)},
        {"texture copy", &P::shader_texture_copy_pass, Mesh::Quad, Picture::RedBlue, Picture::Untextured,
         [](Program& p) { F2(p, "g_frameDimensions", 8, 8); }, LR(kRed, kBlue)},
        {"texture copy into a larger frame", &P::shader_texture_copy_pass, Mesh::Quad, Picture::RedBlue,
         Picture::Untextured, [](Program& p) { F2(p, "g_frameDimensions", 16, 8); }, LR(kRed, kRed)},
    };
}

// The colour depends on the column alone, so testing one row is enough for the pictures.
QImage MakePicture(Picture picture)
{
    // This format does not premultiply, so HalfAlpha and Clear keep red at 255 under their alpha.
    // The glyph case expects that alpha of 128 in all four channels, and the thumbnail case
    // expects the red back as opaque.
    QImage image(8, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            QColor colour;
            switch (picture) {
            case Picture::RedBlue:
                colour = x < 4 ? QColor(255, 0, 0) : QColor(0, 0, 255);
                break;
            case Picture::WhiteBlack:
                // Black is opaque here, so a mask has to be read from its colour and not from its
                // alpha.
                colour = x < 4 ? QColor(255, 255, 255) : QColor(0, 0, 0);
                break;
            case Picture::Grey:
                colour = QColor(64, 64, 64);
                break;
            case Picture::HalfAlpha:
                colour = QColor(255, 0, 0, 128);
                break;
            case Picture::Clear:
                colour = QColor(255, 0, 0, 0);
                break;
            default:
                colour = QColor(255, 255, 255);
                break;
            }
            image.setPixelColor(x, y, colour);
        }
    }
    return image;
}

// The renderer and pool_ come from the base class. Both sprite kinds share sprite_, whose corners
// Draw rewrites for each case. The meshes serve the whole test, while textures are made per case
// and pile up in made_ until TearDown.
class ShaderProgramDrawTest : public AweSomeTest::AweSomePoolTest {
protected:
    void SetUp() override
    {
        AweSomePoolTest::SetUp();
        ASSERT_EQ(textures_.init(Renderer()), 0);
        // Must stay at the pictures' 8 by 8, since the expected columns and their values build on
        // it.
        BindTarget(8, 8);
        ASSERT_EQ(quad_.Create(Renderer()), 0);
        ASSERT_EQ(pixelQuad_.Create(Renderer()), 0);
        ASSERT_EQ(pixelQuad_.UpdateTextureCoords({0, 0}, {8, 8}), 0);
        ASSERT_EQ(sprite_.Create(Renderer(), 1, true), 0);
    }
    void TearDown() override
    {
        // Unbinding comes first, so that no texture is released while still bound. The base class
        // goes last, as everything here was made with its renderer.
        renderer_->UnBindResources();
        for (GPU::Texture2D* texture : made_) {
            texture->Release();
        }
        made_.clear();
        quad_.Destroy();
        pixelQuad_.Destroy();
        sprite_.Destroy();
        textures_.Destroy();
        AweSomePoolTest::TearDown();
    }

    GPU::Texture2D* Texture(Picture picture)
    {
        QImage image = MakePicture(picture);
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        GPU::Texture2D* texture = nullptr;
        EXPECT_EQ(textures_.CreateTexture2DFromQPixMap(desc, image, &texture), 0);
        made_.push_back(texture);
        return texture;
    }
    // A null texture means the case has no picture for this sampler, and nothing is bound.
    // Otherwise a negative slot fails, so a case cannot give a picture to a program that lacks the
    // sampler.
    void Bind(Program& program, const char* sampler, GPU::Texture2D* texture)
    {
        if (texture == nullptr) {
            return;
        }
        const int slot = program.GetTextureSlot(kHash(sampler), GPU::SHADER_PARAMETER_TEXTURE2D);
        ASSERT_GE(slot, 0) << sampler;
        ASSERT_EQ(renderer_->SetResource(slot, texture), 0);
    }
    // A failed assertion leaves Draw but not the test, which still compares this case's pixels and
    // goes on to the next.
    void Draw(const ProgramCase& c)
    {
        const auto& program = pool_.*c.program;
        ASSERT_TRUE(program);
        // Clearing to transparent black keeps the pixels of the case before from passing for this
        // one's.
        renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);
        renderer_->UnBindResources();
        // Made before binding: making a texture binds it on the active unit.
        GPU::Texture2D* tex0 = c.tex0 == Picture::Untextured ? nullptr : Texture(c.tex0);
        GPU::Texture2D* tex1 = c.tex1 == Picture::Untextured ? nullptr : Texture(c.tex1);
        // The order matters: parameters are set on the program, the program is made current, the
        // pictures go to the slots it reports, and ApplyShaderParameters comes last before the
        // draw.
        c.set(*program);
        renderer_->SetShaderProgram(program);
        Bind(*program, "Tex0S", tex0);
        Bind(*program, "Tex1S", tex1);
        renderer_->ApplyShaderParameters();
        const auto& k = c.vertexColour;
        switch (c.mesh) {
        case Mesh::Quad:
            ASSERT_EQ(quad_.Render(Renderer()), 0);
            break;
        case Mesh::PixelQuad:
            ASSERT_EQ(pixelQuad_.Render(Renderer()), 0);
            break;
        case Mesh::Sprite:
            // A corner is x, y, z, then the colour, then u and v. In clip space y points up, so
            // the lower left corner takes v = 1 and the upper right v = 0.
            sprite_.SetSprite(0, {-1, -1, 0, k.x, k.y, k.z, k.w, 0, 1}, {1, 1, 0, k.x, k.y, k.z, k.w, 1, 0});
            sprite_.UpdateSpriteData();
            ASSERT_EQ(sprite_.Render(Renderer()), 0);
            break;
        case Mesh::PixelSprite:
            sprite_.SetSprite(0, {0, 0, 0, k.x, k.y, k.z, k.w, 0, 0}, {8, 8, 0, k.x, k.y, k.z, k.w, 1, 1});
            sprite_.UpdateSpriteData();
            ASSERT_EQ(sprite_.Render(Renderer()), 0);
            break;
        }
    }

    AweSome::TexturePool textures_;
    AweSome::MeshQuadGrid quad_;
    AweSome::MeshQuadGrid pixelQuad_;
    AweSome::MeshSprites sprite_;
    std::vector<GPU::Texture2D*> made_;
};

TEST_F(ShaderProgramDrawTest, EveryProgramDrawsWhatItsParametersAsk)
{
    std::vector<bool> drawn(ShaderProgramPool::kSlotCount, false);
    for (const ProgramCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        Draw(c);
        const auto pixels = ReadPixels();
        for (const Expected& e : c.expected) {
            const Rgba actual = Pixel(pixels, e.x, e.y);
            for (size_t i = 0; i < 4; ++i) {
                // The target holds whole numbers, so a value such as 0.375 * 255 = 95.6 depends on
                // rounding; a difference of up to 2 is accepted in each channel.
                EXPECT_LE(std::abs(actual[i] - e.rgba[i]), 2)
                    << "pixel (" << e.x << ", " << e.y << ") channel " << i << ": " << actual[0] << " " << actual[1]
                    << " " << actual[2] << " " << actual[3];
            }
        }
        for (size_t i = 0; i < ShaderProgramPool::kSlotCount; ++i) {
            // Pointers to members are equal when they name the same member, which finds the slot
            // of the case just drawn. A flag once set stays set through later cases.
            drawn[i] = drawn[i] || ShaderProgramPool::kSlots[i].program == c.program;
        }
    }
    // The line pass draws in the mesh tests.
    for (size_t i = 0; i < ShaderProgramPool::kSlotCount; ++i) {
        EXPECT_TRUE(drawn[i] || ShaderProgramPool::kSlots[i].program == &P::shader_line_pass)
            << ShaderProgramPool::kSlots[i].pass;
    }
}

} // namespace
