/*
 * Keeps shader programs in named slots and builds them from XML effect documents plus shader text
 * in an archive. A document's text is parsed into a core, the core yields the pass by name, the
 * pass names two archive entries, and the renderer compiles their contents with the pass's
 * defines. Each stage logs its failure and returns a negative code, which the callers pass on
 * unchanged. Creation needs a renderer in place, and Destroy gives it up together with the
 * programs.
 */
#include "AweSome/Shaders/ShaderProgramPool.h"

#include <tinyxml2.h>

#include "AweSome/Shaders/ShaderArchive.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"
#include "ZelShaderFX/ZelShaderFX.h"

namespace AweSome {

namespace {

using P = ShaderProgramPool;

// Lets one document serve several APIs: for textured.vs, API 3 reads glsl/textured.vs and API 4
// hlsl2/textured.vs. An API not listed reads the name without a folder.
const char* FolderPrefix(GPU::SZELGPUAPI api)
{
    switch (api) {
    case 1:
    case 2:
        return "hlsl/";
    case 3:
        return "glsl/";
    case 4:
        return "hlsl2/";
    default:
        return "";
    }
}

} // namespace

// Pairs each pass name with the member that holds its program. Destroy and Find both walk this
// table, so a program member left out of it is neither released by Destroy nor found by name.
// kSlotCount has to match the number of rows: too many rows do not compile, and too few leave
// empty slots at the end.
const std::array<ShaderProgramPool::Slot, ShaderProgramPool::kSlotCount> ShaderProgramPool::kSlots = {{
    {"shader_color_pass", &P::shader_color_pass},
    {"shader_line_pass", &P::shader_line_pass},
    {"shader_line_colorarg_pass", &P::shader_line_colorarg_pass},
    {"shader_textured", &P::shader_textured},
    {"shader_textured_texcoparams", &P::shader_textured_texcoparams},
    {"shader_textured_texcoparams_rect", &P::shader_textured_texcoparams_rect},
    {"shader_colored", &P::shader_colored},
    {"shader_colored_flash", &P::shader_colored_flash},
    {"shader_coloredarg", &P::shader_coloredarg},
    {"shader_texcol", &P::shader_texcol},
    {"shader_texcolarg", &P::shader_texcolarg},
    {"shader_texcolarg_gamma", &P::shader_texcolarg_gamma},
    {"shader_texcolarg_gamma_pattern", &P::shader_texcolarg_gamma_pattern},
    {"shader_texflashcolarg", &P::shader_texflashcolarg},
    {"shader_texturedchecker", &P::shader_texturedchecker},
    {"shader_texflashcolargchecker", &P::shader_texflashcolargchecker},
    {"shader_ide_textured", &P::shader_ide_textured},
    {"shader_ide_textured_rect", &P::shader_ide_textured_rect},
    {"shader_ide_colored", &P::shader_ide_colored},
    {"shader_ide_coloredarg", &P::shader_ide_coloredarg},
    {"shader_ide_texcol", &P::shader_ide_texcol},
    {"shader_ide_texcolarg", &P::shader_ide_texcolarg},
    {"shader_transmasktextured", &P::shader_transmasktextured},
    {"shader_transmasktextured_rect", &P::shader_transmasktextured_rect},
    {"shader_transmasktexturedflash", &P::shader_transmasktexturedflash},
    {"shader_transmasktexturedcheck", &P::shader_transmasktexturedcheck},
    {"shader_transmasktexturedcheckflash", &P::shader_transmasktexturedcheckflash},
    {"shader_blackmasktextured", &P::shader_blackmasktextured},
    {"shader_blackmasktextured_rect", &P::shader_blackmasktextured_rect},
    {"shader_blackmasktexturedflash", &P::shader_blackmasktexturedflash},
    {"shader_blackmasktexturedcheck", &P::shader_blackmasktexturedcheck},
    {"shader_blackmasktexturedflashcheck", &P::shader_blackmasktexturedflashcheck},
    {"shader_edge_blending", &P::shader_edge_blending},
    {"shader_geocorr_helper", &P::shader_geocorr_helper},
    {"shader_edge_blending_pattern", &P::shader_edge_blending_pattern},
    {"shader_geocorr_helper_pattern", &P::shader_geocorr_helper_pattern},
    {"shader_texture_finalrender_pass", &P::shader_texture_finalrender_pass},
    {"shader_texture_copy_pass", &P::shader_texture_copy_pass},
}};

void ShaderProgramPool::Destroy()
{
    for (const Slot& slot : kSlots) {
        (this->*slot.program).reset();
    }
    // Released after the programs, so the pool's hold on the renderer lasts until its programs are
    // let go. From then on the create methods return -10.
    renderer_.reset();
}

// Returns the address of the slot, not the program. Null means the name is unknown, while a known
// name whose program is not built gives a pointer to an empty one, so callers check both. Names
// must match exactly, case included.
const ShaderProgramPool::Program* ShaderProgramPool::Find(boost::string_ref pass) const
{
    for (const Slot& slot : kSlots) {
        if (pass == slot.pass) {
            return &(this->*slot.program);
        }
    }
    return nullptr;
}

// Returns -10 without a renderer, -3 for an empty pass name and -7 when the pass or a shader text
// cannot be found; otherwise it returns the renderer's own result. Until the renderer is called,
// out is left as it was.
int32_t ShaderProgramPool::createShaderFromZelShaderFX(const ZelShaderFXCore& core, boost::string_ref pass,
                                                       const wchar_t* filePath, const ShaderArchive& archive,
                                                       Program& out)
{
    if (!renderer_) {
        ZEL_LOG_INFO("ShaderProgramPool: Renderer not initialized!");
        return -10;
    }
    // A string_ref need not end in a zero byte, which the log's %s relies on, so the name is
    // copied.
    const std::string passName(pass);
    if (passName.empty()) {
        ZEL_LOG_INFO("ShaderProgramPool: Shader pass name is empty!");
        return -3;
    }
    // The path serves only the log messages; a null one prints as empty.
    const wchar_t* file = filePath != nullptr ? filePath : L"";
    const ZelShaderFXPassList* passes = core.GetPassList();
    if (passes == nullptr) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load pass '%s' from '%ls': pass list is empty!",
                     passName.c_str(), file);
        return -7;
    }
    const ZelShaderFXPass* found = passes->get_pass(passName);
    if (found == nullptr) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load pass '%s' from '%ls': invalid pass index!",
                     passName.c_str(), file);
        return -7;
    }
    const std::string prefix = FolderPrefix(renderer_->GetAPI());
    const std::string vertexEntry = prefix + found->vertexShader;
    const std::string pixelEntry = prefix + found->pixelShader;
    std::string vertexSource;
    if (!archive.Extract(vertexEntry, vertexSource)) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load vertex shader '%s' from archive!", vertexEntry.c_str());
        return -7;
    }
    // Both texts are read before anything is compiled, so a missing pixel shader costs no
    // compilation.
    std::string pixelSource;
    if (!archive.Extract(pixelEntry, pixelSource)) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load pixel shader '%s' from archive!", pixelEntry.c_str());
        return -7;
    }
    // The defines go along with the sources, so two passes naming the same files can still give
    // different programs.
    const int32_t result =
        renderer_->CreateShaderProgram(vertexSource, pixelSource, found->name, found->defines, out);
    if (result < 0) {
        ZEL_LOG_INFO("ShaderProgramPool: Shader compilation of vertex shader '%s' or pixel shader '%s' in file '%ls'",
                     vertexEntry.c_str(), pixelEntry.c_str(), file);
    }
    return result;
}

int32_t ShaderProgramPool::createShaderFromZelShaderFXDataString(const char* text, boost::string_ref pass,
                                                                 const ShaderArchive& archive, Program& out)
{
    // The same test comes again in createShaderFromZelShaderFX; here it saves parsing a document
    // that could not be used.
    if (!renderer_) {
        ZEL_LOG_INFO("ShaderProgramPool: Renderer not initialized!");
        return -10;
    }
    // The core lives for this call only, so building several passes from one text parses it again
    // each time.
    std::unique_ptr<ZelShaderFXCore> core;
    const int32_t result = CreateZelShaderFXCoreFromDataString(text, core);
    if (result < 0) {
        return result;
    }
    // There is no file behind the text, hence the null path.
    return createShaderFromZelShaderFX(*core, pass, nullptr, archive, out);
}

int32_t ShaderProgramPool::CreateZelShaderFXCoreFromDataString(const char* text,
                                                               std::unique_ptr<ZelShaderFXCore>& out)
{
    // Tested before the length is taken below, which needs a valid pointer.
    if (text == nullptr || *text == '\0') {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load");
        return -7;
    }
    return CreateZelShaderFXCoreFromText(text, std::char_traits<char>::length(text), nullptr, out);
}

// The resource name is optional and only chooses the wording of the log messages. On failure the
// result is -7 and out keeps what it held.
int32_t ShaderProgramPool::CreateZelShaderFXCoreFromText(const char* text, size_t size, const std::wstring* resource,
                                                         std::unique_ptr<ZelShaderFXCore>& out)
{
    const wchar_t* name = resource != nullptr ? resource->c_str() : L"";
    // Preserved whitespace keeps the line breaks of shader code written as element text, where a
    // directive or a // comment ends with its line.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        if (resource != nullptr) {
            ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to parse '%ls'", name);
        } else {
            ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to parse");
        }
        return -7;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // A text can parse without error and still have no element, for example when it holds nothing
    // but a comment.
    if (root == nullptr) {
        if (resource != nullptr) {
            ZEL_LOG_INFO("ShaderProgramPool: Error: Could not get root element of '%ls'", name);
        } else {
            ZEL_LOG_INFO("ShaderProgramPool: Error: Could not get root element ");
        }
        return -7;
    }
    auto core = std::make_unique<ZelShaderFXCore>();
    if (!core->FXLoad(*root)) {
        if (resource != nullptr) {
            ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load '%ls'", name);
        } else {
            ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load ");
        }
        return -7;
    }
    // Handed over only once loading has succeeded, so a caller never receives a half-loaded core.
    out = std::move(core);
    return 0;
}

} // namespace AweSome
