// The editor's font loading: page images and font files read through Qt.
#include "File/ZelFileName.h"
#include "File/ZelQtFileName.h"
#include "AweSome/Fonts/FontBMFontLoader.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Textures/TexturePool.h"
#include "Log/ZelLog.h"

namespace AweSome {

// Looks the image up by joining the font's directory and the file name, with no separator added
// here. The page is set whatever the outcome, so a failed load still reaches the font as a null
// page.
void FontBMFontLoader::LoadPage(int32_t id, const std::string& file, const Path& fontPath)
{
    const std::wstring path = fontPath.GetDirectory() + Zel::WideFileName(file);
    GPU::Texture2D* texture = nullptr;
    // Starts as a failure, so a missing facade or texture pool takes the same logged path as a
    // texture that could not be created.
    int32_t result = -3;
    AweSomeRenderer* facade = font_->GetFacade();
    if (facade != nullptr && facade->texturePool) {
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = 0;
        desc.height = 0;
        desc.format = GPU::FORMAT_R8G8B8A8_UNORM;
        desc.dynamic = 0;
        desc.mipmapped = 0;
        desc.multisampled = 0;
        desc.renderTarget = 0;
        result = facade->texturePool->CreateTexture2DFromQtResource(desc, Zel::QtFromWide(path), &texture);
    }
    if (result < 0) {
        ZEL_LOG_INFO("Failed to load font page '%ls' (%X)", path.c_str(), static_cast<unsigned>(result));
        texture = nullptr;
    }
    font_->SetPage(id, texture);
}

int32_t FontBMFontLoaderTextFormat::LoadFromQFile(QFile& file)
{
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        // The null page and false send page lines to LoadPage, which reads image files. The caller
        // must have opened the file; it is closed here after the last line.
        InterpretLine(stream.readLine().toStdString(), nullptr, false);
    }
    file.close();
    return 0;
}

} // namespace AweSome
