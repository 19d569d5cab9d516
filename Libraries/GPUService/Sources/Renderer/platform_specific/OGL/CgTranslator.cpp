/*
 * Turns one Cg stage into GLSL 1.20 text plus a list of its parameters. TranslateCg puts a macro
 * prelude in front of the source, has glslang parse, link and emit SPIR-V, and hands that to
 * ToGlsl. There SPIRV-Cross reflects the parameters and renames the stage inputs and outputs; the
 * generated text is then edited so that those names become fixed-function variables. The
 * reflection and renaming must come before the compile, which writes the names into the text. A
 * failing step ends the translation with its message in the listing.
 */
#include "Renderer/platform_specific/OGL/CgTranslator.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <sstream>

// The library is built with its HLSL front end.
#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

namespace GPU_OLD {

namespace {

// Builds macros that map the Cg types to float ones: half3 becomes float3 and fixed4x4 becomes
// float4x4. Of the matrix types, only the square ones are covered.
std::string BuildWordsPrelude()
{
    std::string prelude;
    for (const char* type : {"half", "fixed"}) {
        prelude += std::string("#define ") + type + " float\n";
        for (int n = 2; n <= 4; ++n) {
            prelude += "#define " + std::string(type) + std::to_string(n) + " float" + std::to_string(n) + "\n";
            prelude += "#define " + std::string(type) + std::to_string(n) + "x" + std::to_string(n) + " float" +
                       std::to_string(n) + "x" + std::to_string(n) + "\n";
        }
    }
    // Rectangle samplers are 2D samplers over textures of any size; their
    // lookups take pixel coordinates, divided by the unit's texture size.
    prelude += "#define samplerRECT sampler2D\n";
    // The sampler's name is pasted into the macro's, so texRECT(texture_2, uv) becomes
    // tex2D(texture_2, (uv) / MAX_TEX_COORDS_2). This works only when the argument is literally
    // texture_0 to texture_7, and the program must declare the matching MAX_TEX_COORDS_n itself.
    prelude += "#define texRECT(s, c) tex2D(s, (c) / ZEL_EXTENT_##s)\n";
    for (int unit = 0; unit < 8; ++unit) {
        prelude += "#define ZEL_EXTENT_texture_" + std::to_string(unit) + " MAX_TEX_COORDS_" + std::to_string(unit) +
                   "\n";
    }
    // Restarts the line count, so the compiler's messages give lines of the caller's source and
    // not of the prelude and source together.
    prelude += "#line 1\n";
    return prelude;
}

// glslang needs its process-wide set-up before the first shader is made; call_once keeps it to one
// run even when several threads translate.
void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold.
std::string Upper(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A size of 4 falls to the default and takes no swizzle, as the fixed-function variables are used
// whole then.
std::string Swizzle(unsigned size)
{
    switch (size) {
    case 1:
        return ".x";
    case 2:
        return ".xy";
    case 3:
        return ".xyz";
    default:
        return "";
    }
}

// The fixed-function variable of a semantic; empty for one not joined.
std::string BuiltinOf(const std::string& semantic, bool vertexStage, bool input, unsigned size)
{
    // Semantics are compared in upper case, so texcoord0 and TEXCOORD0 are the same.
    const std::string s = Upper(semantic);
    auto indexOf = [&s](const char* prefix) {
        // The digits after the prefix are the index, and none means 0: TEXCOORD gives 0, TEXCOORD3
        // gives 3.
        const std::string rest = s.substr(std::char_traits<char>::length(prefix));
        return rest.empty() ? 0 : std::stoi(rest);
    };
    const std::string swizzle = Swizzle(size);
    if (s.rfind("TEXCOORD", 0) == 0) {
        const int n = indexOf("TEXCOORD");
        if (vertexStage && input) {
            return "gl_MultiTexCoord" + std::to_string(n) + swizzle;
        }
        // A vertex output and a pixel input get the same variable, which is how the two stages
        // meet: a float2 with TEXCOORD1 is gl_TexCoord[1].xy on both sides.
        return "gl_TexCoord[" + std::to_string(n) + "]" + swizzle;
    }
    if (s.rfind("COLOR", 0) == 0) {
        const int n = indexOf("COLOR");
        if (vertexStage) {
            if (input) {
                return (n == 0 ? "gl_Color" : "gl_SecondaryColor") + swizzle;
            }
            return (n == 0 ? "gl_FrontColor" : "gl_FrontSecondaryColor") + swizzle;
        }
        // A pixel colour output gives the empty string, which ToGlsl accepts for pixel outputs and
        // treats as an error elsewhere.
        return input ? (n == 0 ? "gl_Color" : "gl_SecondaryColor") + swizzle : std::string();
    }
    if (s == "POSITION" || s == "POSITION0" || s == "SV_POSITION") {
        if (vertexStage) {
            return input ? "gl_Vertex" + swizzle : "gl_Position";
        }
        return "gl_FragCoord" + swizzle;
    }
    if (s == "WPOS" && !vertexStage && input) {
        return "gl_FragCoord" + swizzle;
    }
    if ((s == "NORMAL" || s == "NORMAL0") && vertexStage && input) {
        // gl_Normal has three components, so a four-component input is widened with a w of 0.
        return size == 4 ? "vec4(gl_Normal, 0.0)" : "gl_Normal" + Swizzle(size);
    }
    return {};
}

// Owns the SPIRV-Cross context. Destroying it also frees the parsed module, the compiler and the
// strings they returned, so whatever outlives ToGlsl must be copied out first.
struct Compiler {
    spvc_context context = nullptr;
    ~Compiler()
    {
        if (context != nullptr) {
            spvc_context_destroy(context);
        }
    }
};

// Removes the line that declares the name and returns whether it was there.
bool RemoveDeclaration(std::string& glsl, const std::string& name)
{
    // The leading space and the semicolon make the match exact: looking for zel_io_1 does not find
    // the declaration of zel_io_10.
    const std::string tail = " " + name + ";\n";
    const size_t at = glsl.find(tail);
    if (at == std::string::npos) {
        return false;
    }
    // The erased range runs from just after the previous line break to the end of the declaration,
    // so qualifiers and type go with the name.
    const size_t start = glsl.rfind('\n', at);
    const size_t begin = start == std::string::npos ? 0 : start + 1;
    glsl.erase(begin, at + tail.size() - begin);
    return true;
}

// Fills the parameters and the GLSL text of the result. Returns false with a listing on failure,
// when parameters already reflected may remain in the list.
bool ToGlsl(const std::vector<uint32_t>& spirv, bool vertexStage, CgTranslation& result)
{
    Compiler owner;
    if (spvc_context_create(&owner.context) != SPVC_SUCCESS) {
        result.listing = "no SPIR-V compiler";
        return false;
    }
    spvc_context context = owner.context;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
            SPVC_SUCCESS) {
        result.listing = spvc_context_get_last_error_string(context);
        return false;
    }
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 120);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // GLSL 1.20 has no uniform blocks, so the global block is written as a plain struct uniform
    // whose members are set one by one.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    spvc_compiler_install_compiler_options(compiler, options);

    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;

    // Named parameters: the members of the global block, one uniform struct per stage.
    const std::string block = vertexStage ? "zel_cg_vertex" : "zel_cg_pixel";
    // The struct's name differs per stage because both stages are linked into one OpenGL program:
    // a parameter named "tint" in each stays two uniforms, zel_cg_vertex.tint and
    // zel_cg_pixel.tint.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        spvc_compiler_set_name(compiler, list[i].id, block.c_str());
        spvc_compiler_set_name(compiler, list[i].base_type_id, (block + "_type").c_str());
        spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].base_type_id);
        for (unsigned m = 0; m < spvc_type_get_num_member_types(type); ++m) {
            spvc_type member = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(type, m));
            CgDeclaredParameter parameter;
            parameter.name = spvc_compiler_get_member_name(compiler, list[i].base_type_id, m);
            parameter.uniform = block + "." + parameter.name;
            const unsigned columns = spvc_type_get_columns(member);
            const unsigned size = spvc_type_get_vector_size(member);
            parameter.kind = columns > 1 ? CgDeclaredParameter::Kind::Matrix : CgDeclaredParameter::Kind::Float;
            // A float3 has 1 column of 3, giving 3 components; a float4x4 has 4 columns of 4,
            // giving 16.
            parameter.components = static_cast<int>(columns * size);
            if (spvc_type_get_num_array_dimensions(member) > 0) {
                parameter.elements = static_cast<int>(spvc_type_get_array_dimension(member, 0));
                // An array's uniform is named by its first element, as in zel_cg_pixel.weights[0],
                // and the element count is kept apart.
                parameter.uniform += "[0]";
            }
            result.parameters.push_back(parameter);
        }
    }
    // Samplers lie outside the global block, so their uniform name is the declared name without a
    // struct prefix.
    for (const spvc_resource_type samplerType :
         {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE}) {
        spvc_resources_get_resource_list_for_type(resources, samplerType, &list, &count);
        for (size_t i = 0; i < count; ++i) {
            CgDeclaredParameter parameter;
            parameter.name = list[i].name;
            parameter.uniform = list[i].name;
            parameter.kind = CgDeclaredParameter::Kind::Sampler;
            result.parameters.push_back(parameter);
        }
    }

    // Inputs and outputs take fixed-function variables by their semantics.
    struct Joined {
        std::string name;
        std::string builtin;
    };
    std::vector<Joined> joined;
    // The counter runs on from inputs to outputs, so no two variables share a name.
    int next = 0;
    for (const bool input : {true, false}) {
        spvc_resources_get_resource_list_for_type(
            resources, input ? SPVC_RESOURCE_TYPE_STAGE_INPUT : SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
        for (size_t i = 0; i < count; ++i) {
            const char* semantic = spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationUserSemantic);
            const unsigned size =
                spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].base_type_id));
            const std::string builtin = BuiltinOf(semantic != nullptr ? semantic : "", vertexStage, input, size);
            if (builtin.empty()) {
                // A pixel program's colour output stays SPIR-V's own.
                if (!input && !vertexStage) {
                    continue;
                }
                result.listing = std::string("semantic \"") + (semantic != nullptr ? semantic : "") + "\" of \"" +
                                 list[i].name + "\" is not supported";
                return false;
            }
            // A generated name can be found again in the compiled text, whatever the source called
            // the variable.
            const std::string name = "zel_io_" + std::to_string(next++);
            spvc_compiler_set_name(compiler, list[i].id, name.c_str());
            joined.push_back({name, builtin});
        }
    }
    const char* source = nullptr;
    if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS) {
        result.listing = spvc_context_get_last_error_string(context);
        return false;
    }
    std::string glsl = source;
    std::string defines;
    for (const Joined& io : joined) {
        // The declaration must go before the macro is added, or the macro would rewrite the
        // declaration too. With "#define zel_io_0 gl_MultiTexCoord0.xy", each remaining use reads
        // the fixed-function variable.
        RemoveDeclaration(glsl, io.name);
        defines += "#define " + io.name + " " + io.builtin + "\n";
    }
    // After the version line.
    const size_t firstLine = glsl.find('\n');
    // GLSL lets no macro stand before the #version line, so the defines go in right after the
    // first line break.
    glsl.insert(firstLine == std::string::npos ? glsl.size() : firstLine + 1, defines);
    result.glsl = std::move(glsl);
    return true;
}

} // namespace

const std::string& CgWordsPrelude()
{
    // Built at the first call and shared afterwards, so the returned reference stays valid until
    // the program exits.
    static const std::string prelude = BuildWordsPrelude();
    return prelude;
}

// The entry point must be called main. Callers test ok first: on failure it stays false and the
// listing holds the messages.
CgTranslation TranslateCg(const std::string& source, bool vertexStage)
{
    InitialiseOnce();
    CgTranslation result;
    const EShLanguage stage = vertexStage ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    // The shader keeps pointers to the text and does not copy it, so this string has to live until
    // parse has run.
    const std::string text = CgWordsPrelude() + source;
    const char* texts[] = {text.c_str()};
    shader.setStrings(texts, 1);
    shader.setEntryPoint("main");
    shader.setSourceEntryPoint("main");
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Makes glslang write each HLSL semantic into the SPIR-V as a decoration. ToGlsl reads it to
    // join inputs and outputs; without it the semantics would be lost.
    shader.setEnvTargetHlslFunctionality1();
    // Cg source gives no locations or bindings, which SPIR-V for Vulkan requires, so glslang
    // assigns them, partly in mapIO below.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                   EShMsgHlslDX9Compatible);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        result.listing = shader.getInfoLog();
        return result;
    }
    // Declared after the shader and so destroyed before it, the order glslang asks for.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO()) {
        result.listing = program.getInfoLog();
        return result;
    }
    std::vector<uint32_t> spirv;
    glslang::SpvOptions spvOptions;
    spvOptions.generateDebugInfo = false;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &spvOptions);
    result.ok = ToGlsl(spirv, vertexStage, result);
    return result;
}

} // namespace GPU_OLD
