/*
 * Holds two XML effect documents as raw string literals, so quotes and line breaks reach the
 * parser just as they stand here. In both, a pass ties a name to a vertex shader and a pixel
 * shader; the default document adds defines to some. ShaderProgramPool can take such a text in
 * createShaderFromZelShaderFXDataString: it parses the text, looks a pass up by name and reads the
 * two shaders from the archive, under a folder that depends on the renderer's API. The shader
 * attributes therefore carry file names without a folder.
 */
#include "AweSome/Shaders/ShaderDocuments.h"

namespace AweSome::ShaderDocuments {

// The vertex shader scales x and y by the z and w of g_vViewportDim and maps 0..1 to -1..1. With z
// at 0.001, an x of 500 lands at 0, the middle, and an x of 0 at -1, the left edge. Larger y
// values lie higher, and v is flipped, so 0.25 samples at 0.75. The pixel shader copies the
// texture's alpha into all four channels: an alpha of 0.5 gives (0.5, 0.5, 0.5, 0.5). CDATA keeps
// characters such as < and & in the code from being read as markup.
const char* const kColorPass = R"(<shader_fx>
  <shaders>
    <vertex_shader name="color_vs"><GLSL_code profile="GLSL110"><![CDATA[
attribute vec3 POSITION;
attribute vec4 COLOR;
attribute vec2 TEXCOORD;
uniform vec4 g_vViewportDim;
varying vec4 vColor;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION.x * g_vViewportDim.z * 2.0 - 1.0, POSITION.y * g_vViewportDim.w * 2.0 - 1.0, POSITION.z, 1.0);
    vColor = COLOR;
    vTex = vec2(TEXCOORD.x, 1.0 - TEXCOORD.y);
}
]]></GLSL_code></vertex_shader>
    <pixel_shader name="color_ps"><GLSL_code profile="GLSL110"><![CDATA[
uniform sampler2D Tex0S;
varying vec2 vTex;
void main()
{
    float a = texture2D(Tex0S, vTex).a;
    gl_FragColor = clamp(vec4(a, a, a, a), 0.0, 1.0);
}
]]></GLSL_code></pixel_shader>
  </shaders>
  <passes>
    <pass name="shader_color_pass" vertex_shader="color.vs" pixel_shader="color.ps"/>
  </passes>
</shader_fx>)";

// Many passes share shader files and differ only in their defines, a comma-separated list:
// masked.ps serves both the transmask and the blackmask passes, with PS_FLASH, PS_CHECKER and
// PS_RECTANGLERECT selecting variants. Renaming a shader file means changing every pass that names
// it. The ide passes pair vertex shaders of their own with pixel shaders that other passes use
// too. The names here and the slots of ShaderProgramPool are not the same set: shader_test has no
// slot, and shader_line_pass has a slot but no entry here.
const char* const kDefault = R"(<shader_fx>
  <passes>
    <pass name="shader_textured" vertex_shader="textured.vs" pixel_shader="textured.ps"/>
    <pass name="shader_textured_texcoparams" vertex_shader="textured.vs" pixel_shader="textured.ps" defines="VS_TEXCOORDCORRECTION"/>
    <pass name="shader_textured_texcoparams_rect" vertex_shader="textured_rect.vs" pixel_shader="textured_rect.ps" defines="VS_TEXCOORDCORRECTION"/>
    <pass name="shader_colored" vertex_shader="colored.vs" pixel_shader="colored.ps"/>
    <pass name="shader_colored_flash" vertex_shader="colored.vs" pixel_shader="coloredflash.ps"/>
    <pass name="shader_coloredarg" vertex_shader="positiononly.vs" pixel_shader="coloredarg.ps"/>
    <pass name="shader_texcol" vertex_shader="texcolored.vs" pixel_shader="texcolored.ps"/>
    <pass name="shader_texcolarg" vertex_shader="textured.vs" pixel_shader="texcoloredarg.ps"/>
    <pass name="shader_texcolarg_gamma" vertex_shader="textured.vs" pixel_shader="texcoloredarg_gamma.ps"/>
    <pass name="shader_texcolarg_gamma_pattern" vertex_shader="textured.vs" pixel_shader="texcoloredarg_gamma_pattern.ps"/>
    <pass name="shader_texflashcolarg" vertex_shader="textured.vs" pixel_shader="texflashcoloredarg.ps" defines="VS_TEXCOORDCORRECTION"/>
    <pass name="shader_texturedchecker" vertex_shader="textured.vs" pixel_shader="texturedchkboard.ps" defines="VS_TEXCOORDCORRECTION,PS_CHECKER"/>
    <pass name="shader_texflashcolargchecker" vertex_shader="textured.vs" pixel_shader="texturedchkboard.ps" defines="VS_TEXCOORDCORRECTION,PS_CHECKER,PS_FLASH"/>
    <pass name="shader_test" vertex_shader="doubletextured.vs" pixel_shader="test.ps"/>
    <pass name="shader_transmasktextured" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_TRANSMASK"/>
    <pass name="shader_transmasktextured_rect" vertex_shader="doubletextured_rect.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_TRANSMASK,PS_RECTANGLERECT"/>
    <pass name="shader_transmasktexturedflash" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_TRANSMASK,PS_FLASH"/>
    <pass name="shader_transmasktexturedcheck" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_TRANSMASK,PS_CHECKER"/>
    <pass name="shader_transmasktexturedcheckflash" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_TRANSMASK,PS_CHECKER,PS_FLASH"/>
    <pass name="shader_blackmasktextured" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_BLACKMASK"/>
    <pass name="shader_blackmasktextured_rect" vertex_shader="doubletextured_rect.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_BLACKMASK,PS_RECTANGLERECT"/>
    <pass name="shader_blackmasktexturedflash" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_BLACKMASK,PS_FLASH"/>
    <pass name="shader_blackmasktexturedcheck" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_BLACKMASK,PS_CHECKER"/>
    <pass name="shader_blackmasktexturedflashcheck" vertex_shader="doubletextured.vs" pixel_shader="masked.ps" defines="VS_TEXCOORDCORRECTION,PS_BLACKMASK,PS_CHECKER,PS_FLASH"/>
    <pass name="shader_ide_textured" vertex_shader="ide_textured.vs" pixel_shader="textured.ps"/>
    <pass name="shader_ide_textured_rect" vertex_shader="ide_textured_rect.vs" pixel_shader="textured_rect.ps"/>
    <pass name="shader_ide_colored" vertex_shader="ide_colored.vs" pixel_shader="colored.ps"/>
    <pass name="shader_ide_colored_flash" vertex_shader="ide_colored.vs" pixel_shader="coloredflash.ps"/>
    <pass name="shader_ide_coloredarg" vertex_shader="ide_positiononly.vs" pixel_shader="coloredarg.ps"/>
    <pass name="shader_ide_texcol" vertex_shader="ide_texcolored.vs" pixel_shader="texcolored.ps"/>
    <pass name="shader_ide_texcolarg" vertex_shader="ide_textured.vs" pixel_shader="texcoloredarg.ps"/>
    <pass name="shader_edge_blending" vertex_shader="edge_blending.vs" pixel_shader="edge_blending.ps"/>
    <pass name="shader_edge_blending_pattern" vertex_shader="edge_blending.vs" pixel_shader="edge_blending_pattern.ps"/>
    <pass name="shader_geocorr_helper" vertex_shader="geocorr_helper.vs" pixel_shader="geocorr_helper.ps"/>
    <pass name="shader_geocorr_helper_pattern" vertex_shader="geocorr_helper.vs" pixel_shader="geocorr_helper_pattern.ps"/>
  </passes>
</shader_fx>)";

} // namespace AweSome::ShaderDocuments
