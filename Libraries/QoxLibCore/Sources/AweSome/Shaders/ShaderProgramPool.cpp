#include "AweSome/Shaders/ShaderProgramPool.h"

#include <QFile>
#include <QString>
#include <tinyxml2.h>

#include "AweSome/Shaders/ShaderArchive.h"
#include "GPU/Renderer/Renderer.h"
#include "Log/ZelLog.h"
#include "ZelShaderFX/ZelShaderFX.h"

// Outside any namespace, as Qt's resource registration asks.
static void InitAweSomeResources() { Q_INIT_RESOURCE(AweSome); }

namespace AweSome {

namespace {

using P = ShaderProgramPool;

constexpr const char* kColorText = R"(<shader_fx>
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

constexpr const char* kDefaultText = R"(<shader_fx>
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

const wchar_t* const kLineDocument = L":/data/shader_line.xml";
const wchar_t* const kTextureMonitorDocument = L":/data/shader_texturemonitor.xml";

// Slots 3 to 35 come from the default text, 36 and 37 from the texture-monitor document.
constexpr size_t kFirstDefault = 3;
constexpr size_t kFirstMonitor = 36;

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

std::wstring Wide(const QString& text) { return text.toStdWString(); }

// The parsed document's core, or a negative status with the log line written.
int32_t CoreFromText(const char* text, size_t size, const std::wstring* resource,
                     std::unique_ptr<ZelShaderFXCore>& out)
{
    const wchar_t* name = resource != nullptr ? resource->c_str() : L"";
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
    out = std::move(core);
    return 0;
}

// The whole resource, or false when it cannot be opened or is empty.
bool ReadResource(const QString& resource, QByteArray& bytes)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bytes = file.readAll();
    return !bytes.isEmpty();
}

} // namespace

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

int32_t ShaderProgramPool::init(const GPU::RendererPtr& renderer, const std::wstring& resourceFolder)
{
    InitAweSomeResources();
    const std::wstring path = resourceFolder + L"shaders.dat";
    ShaderArchive archive;
    if (archive.Open(path) < 0) {
        return -7;
    }
    renderer_ = renderer;

    createShaderFromZelShaderFXDataString(kColorText, "shader_color_pass", archive, shader_color_pass);
    const QString line = QString::fromWCharArray(kLineDocument);
    createShaderFromQtResource(line, "shader_line_pass", archive, shader_line_pass);
    createShaderFromQtResource(line, "shader_line_colorarg_pass", archive, shader_line_colorarg_pass);

    std::unique_ptr<ZelShaderFXCore> core;
    if (CreateZelShaderFXCoreFromDataString(kDefaultText, core) == 0) {
        for (size_t i = kFirstDefault; i < kFirstMonitor; ++i) {
            createShaderFromZelShaderFX(*core, kSlots[i].pass, nullptr, archive, this->*kSlots[i].program);
        }
    } else {
        ZEL_LOG_INFO("Failed to load default shaders");
    }

    int32_t result = -7;
    const QString monitor = QString::fromWCharArray(kTextureMonitorDocument);
    if (CreateZelShaderFXCoreFromQtResource(monitor, core) == 0) {
        createShaderFromZelShaderFX(*core, "shader_texture_finalrender_pass", kTextureMonitorDocument, archive,
                                    shader_texture_finalrender_pass);
        createShaderFromZelShaderFX(*core, "shader_texture_copy_pass", kTextureMonitorDocument, archive,
                                    shader_texture_copy_pass);
        result = 0;
    } else {
        ZEL_LOG_INFO("Could not load shader_texturemonitor.xml");
    }
    archive.Close();
    return result;
}

void ShaderProgramPool::Destroy()
{
    for (const Slot& slot : kSlots) {
        (this->*slot.program).reset();
    }
    renderer_.reset();
}

const ShaderProgramPool::Program* ShaderProgramPool::Find(boost::string_ref pass) const
{
    for (const Slot& slot : kSlots) {
        if (pass == slot.pass) {
            return &(this->*slot.program);
        }
    }
    return nullptr;
}

int32_t ShaderProgramPool::createShaderFromZelShaderFX(const ZelShaderFXCore& core, boost::string_ref pass,
                                                       const wchar_t* filePath, const ShaderArchive& archive,
                                                       Program& out)
{
    if (!renderer_) {
        ZEL_LOG_INFO("ShaderProgramPool: Renderer not initialized!");
        return -10;
    }
    const std::string passName(pass);
    if (passName.empty()) {
        ZEL_LOG_INFO("ShaderProgramPool: Shader pass name is empty!");
        return -3;
    }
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
    std::string pixelSource;
    if (!archive.Extract(pixelEntry, pixelSource)) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load pixel shader '%s' from archive!", pixelEntry.c_str());
        return -7;
    }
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
    if (!renderer_) {
        ZEL_LOG_INFO("ShaderProgramPool: Renderer not initialized!");
        return -10;
    }
    std::unique_ptr<ZelShaderFXCore> core;
    const int32_t result = CreateZelShaderFXCoreFromDataString(text, core);
    if (result < 0) {
        return result;
    }
    return createShaderFromZelShaderFX(*core, pass, nullptr, archive, out);
}

int32_t ShaderProgramPool::createShaderFromQtResource(const QString& resource, boost::string_ref pass,
                                                      const ShaderArchive& archive, Program& out)
{
    if (!renderer_) {
        ZEL_LOG_INFO("ShaderProgramPool: Renderer not initialized!");
        return -10;
    }
    std::unique_ptr<ZelShaderFXCore> core;
    const int32_t result = CreateZelShaderFXCoreFromQtResource(resource, core);
    if (result < 0) {
        return result;
    }
    const std::wstring path = Wide(resource);
    return createShaderFromZelShaderFX(*core, pass, path.c_str(), archive, out);
}

int32_t ShaderProgramPool::CreateZelShaderFXCoreFromDataString(const char* text,
                                                               std::unique_ptr<ZelShaderFXCore>& out)
{
    if (text == nullptr || *text == '\0') {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load");
        return -7;
    }
    return CoreFromText(text, std::char_traits<char>::length(text), nullptr, out);
}

int32_t ShaderProgramPool::CreateZelShaderFXCoreFromQtResource(const QString& resource,
                                                               std::unique_ptr<ZelShaderFXCore>& out)
{
    InitAweSomeResources();
    const std::wstring path = Wide(resource);
    QByteArray bytes;
    if (!ReadResource(resource, bytes)) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load '%ls'", path.c_str());
        return -7;
    }
    return CoreFromText(bytes.constData(), static_cast<size_t>(bytes.size()), &path, out);
}

} // namespace AweSome
