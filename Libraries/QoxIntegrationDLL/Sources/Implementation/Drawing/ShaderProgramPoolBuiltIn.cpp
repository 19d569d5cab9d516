// The integration library's shader pool: every effect document is built in,
// only the shader files come from the archive; the editing aids' programs
// are not made.
#include <array>

#include "AweSome/Shaders/ShaderArchive.h"
#include "AweSome/Shaders/ShaderDocuments.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "Implementation/Drawing/BuiltInResources.h"
#include "Log/ZelLog.h"
#include "ZelShaderFX/ZelShaderFX.h"

namespace AweSome {

namespace {

using P = ShaderProgramPool;

// Each name is the pass looked up in the default effect document, and each pointer is the pool
// member that receives its program. A new program needs its pair here and a higher count. A count
// above the number of entries would leave slots with a null name and a null member pointer, which
// init would then use.
constexpr std::array<P::Slot, 20> kDefaultPrograms = {{
    {"shader_textured", &P::shader_textured},
    {"shader_textured_texcoparams", &P::shader_textured_texcoparams},
    {"shader_textured_texcoparams_rect", &P::shader_textured_texcoparams_rect},
    {"shader_colored", &P::shader_colored},
    {"shader_coloredarg", &P::shader_coloredarg},
    {"shader_texcol", &P::shader_texcol},
    {"shader_texcolarg", &P::shader_texcolarg},
    {"shader_texcolarg_gamma", &P::shader_texcolarg_gamma},
    {"shader_ide_textured", &P::shader_ide_textured},
    {"shader_ide_textured_rect", &P::shader_ide_textured_rect},
    {"shader_ide_colored", &P::shader_ide_colored},
    {"shader_ide_coloredarg", &P::shader_ide_coloredarg},
    {"shader_ide_texcol", &P::shader_ide_texcol},
    {"shader_ide_texcolarg", &P::shader_ide_texcolarg},
    {"shader_transmasktextured", &P::shader_transmasktextured},
    {"shader_transmasktextured_rect", &P::shader_transmasktextured_rect},
    {"shader_blackmasktextured", &P::shader_blackmasktextured},
    {"shader_blackmasktextured_rect", &P::shader_blackmasktextured_rect},
    {"shader_edge_blending", &P::shader_edge_blending},
    {"shader_geocorr_helper", &P::shader_geocorr_helper},
}};

} // namespace

// Returns 0 or -7, decided by the archive and the texture monitor document. A default document
// that cannot be read is only logged, and the programs of the table stay unmade.
int32_t ShaderProgramPool::init(const GPU::RendererPtr& renderer, const std::wstring& resourceFolder)
{
    // No separator is added, so the folder has to end with one: "res/" gives "res/shaders.dat",
    // but "res" gives "resshaders.dat".
    const std::wstring path = resourceFolder + L"shaders.dat";
    ShaderArchive archive;
    if (archive.Open(path) < 0) {
        return -7;
    }
    // Stored only once the archive is open, so a failed open leaves the pool as it was.
    renderer_ = renderer;

    createShaderFromZelShaderFXDataString(ShaderDocuments::kColorPass, "shader_color_pass", archive, shader_color_pass);

    std::unique_ptr<ZelShaderFXCore> core;
    if (CreateZelShaderFXCoreFromDataString(ShaderDocuments::kDefault, core) == 0) {
        for (const Slot& slot : kDefaultPrograms) {
            createShaderFromZelShaderFX(*core, slot.pass, nullptr, archive, this->*slot.program);
        }
    } else {
        ZEL_LOG_INFO("Failed to load default shaders");
    }

    int32_t result = -7;
    // The same core is filled again here, so the default programs have to be made from it before
    // this point.
    if (CreateZelShaderFXCoreFromDataString(QoxBuiltIn::kTextureMonitorDocument, core) == 0) {
        createShaderFromZelShaderFX(*core, "shader_texture_finalrender_pass", nullptr, archive,
                                    shader_texture_finalrender_pass);
        createShaderFromZelShaderFX(*core, "shader_texture_copy_pass", nullptr, archive, shader_texture_copy_pass);
        result = 0;
    } else {
        ZEL_LOG_INFO("Could not load shader_texturemonitor.xml");
    }
    archive.Close();
    return result;
}

} // namespace AweSome
