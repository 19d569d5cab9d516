// The editor's shader pool: the line passes and the texture-monitor
// document come from its Qt resources.
#include "File/ZelQtFileName.h"
#include "AweSome/Shaders/ShaderProgramPool.h"

#include <QFile>
#include <QString>

#include "AweSome/Shaders/ShaderArchive.h"
#include "AweSome/Shaders/ShaderDocuments.h"
#include "Log/ZelLog.h"
#include "ZelShaderFX/ZelShaderFX.h"

// Outside any namespace, as Qt's resource registration asks.
static void InitAweSomeResources() { Q_INIT_RESOURCE(AweSome); }

namespace AweSome {

namespace {

// The same string opens the Qt resource and is passed on as the document's path, so both must stay
// the resource form ":/data/...".
const wchar_t* const kLineDocument = L":/data/shader_line.xml";
const wchar_t* const kTextureMonitorDocument = L":/data/shader_texturemonitor.xml";

// Slots 3 to 35 come from the default text, 36 and 37 from the texture-monitor document.
constexpr size_t kFirstDefault = 3;
// Exclusive end of init's loop over the default slots, which covers 36 - 3 = 33 programs.
constexpr size_t kFirstMonitor = 36;

std::wstring Wide(const QString& text) { return Zel::WideFromQt(text); }

// The whole resource, or false when it cannot be opened or is empty.
bool ReadResource(const QString& resource, QByteArray& bytes)
{
    QFile file(resource);
    // Text mode turns CRLF line ends into LF, so the parser sees the same text whichever way the
    // document was saved.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bytes = file.readAll();
    return !bytes.isEmpty();
}

} // namespace

// Only the archive and the texture-monitor document decide the result. The results of the single
// compile calls are dropped, so one failing program does not stop the others.
int32_t ShaderProgramPool::init(const GPU::RendererPtr& renderer, const std::wstring& resourceFolder)
{
    InitAweSomeResources();
    const std::wstring path = resourceFolder + L"shaders.dat";
    ShaderArchive archive;
    // Returning here leaves renderer_ and the slots as they were before the call.
    if (archive.Open(path) < 0) {
        return -7;
    }
    // Has to precede the compile calls: createShaderFromQtResource refuses with -10 while
    // renderer_ is null.
    renderer_ = renderer;

    createShaderFromZelShaderFXDataString(ShaderDocuments::kColorPass, "shader_color_pass", archive, shader_color_pass);
    const QString line = QString::fromWCharArray(kLineDocument);
    // Each of these two calls reads and parses the line document anew; the default and monitor
    // documents below are parsed once and shared by their passes.
    createShaderFromQtResource(line, "shader_line_pass", archive, shader_line_pass);
    createShaderFromQtResource(line, "shader_line_colorarg_pass", archive, shader_line_colorarg_pass);

    std::unique_ptr<ZelShaderFXCore> core;
    if (CreateZelShaderFXCoreFromDataString(ShaderDocuments::kDefault, core) == 0) {
        for (size_t i = kFirstDefault; i < kFirstMonitor; ++i) {
            // The table's member pointer selects the field of this pool, which keeps pass name and
            // destination paired. The path is null because this text is built in.
            createShaderFromZelShaderFX(*core, kSlots[i].pass, nullptr, archive, this->*kSlots[i].program);
        }
    } else {
        ZEL_LOG_INFO("Failed to load default shaders");
    }

    // Stays -7 unless the monitor document loads; a default text that cannot be parsed is only
    // logged.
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

int32_t ShaderProgramPool::createShaderFromQtResource(const QString& resource, boost::string_ref pass,
                                                      const ShaderArchive& archive, Program& out)
{
    // Checked first, so that no document is read or parsed without a renderer.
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

int32_t ShaderProgramPool::CreateZelShaderFXCoreFromQtResource(const QString& resource,
                                                               std::unique_ptr<ZelShaderFXCore>& out)
{
    // This method is static and can run before init, so it registers the resources itself.
    InitAweSomeResources();
    const std::wstring path = Wide(resource);
    QByteArray bytes;
    if (!ReadResource(resource, bytes)) {
        ZEL_LOG_INFO("ShaderProgramPool: Error: Failed to load '%ls'", path.c_str());
        return -7;
    }
    return CreateZelShaderFXCoreFromText(bytes.constData(), static_cast<size_t>(bytes.size()), &path, out);
}

} // namespace AweSome
