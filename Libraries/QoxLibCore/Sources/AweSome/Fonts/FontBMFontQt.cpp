// The editor's fonts: font files and their pages come through Qt, from its
// resources or from files.
#include "File/ZelQtFileName.h"
#include "AweSome/Fonts/FontBMFont.h"

#include <QFile>
#include <QString>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFontLoader.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "Log/ZelLog.h"

namespace AweSome {

int32_t FontBMFont::InitQt(const QString& name, const Path* path, const GPU::RendererPtr& renderer,
                           AweSomeRenderer* facade)
{
    // The facade has to be stored before loading starts, because LoadPage asks the font for it to
    // reach the texture pool.
    facade_ = facade;
    renderer_ = renderer;
    if (path != nullptr) {
        fontPath_ = *path;
    }
    if (facade_ != nullptr && facade_->shaderProgramPool) {
        shaderProgram_ = facade_->shaderProgramPool->shader_color_pass;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    {
        // The loader gets no FILE, since the text comes from the QFile, and the font's own name as
        // its path, so that page images are looked up beside it.
        FontBMFontLoaderTextFormat loader(nullptr, this, Path(Zel::WideFromQt(name)));
        loader.LoadFromQFile(file);
    }
    // Reached only when the font file was opened; otherwise the font has no sprite mesh even
    // though the answer is 0.
    spriteMesh_ = std::make_unique<MeshSprites>();
    if (spriteMesh_->Create(renderer_, kBatch, true) < 0) {
        spriteMesh_->Destroy();
        spriteMesh_.reset();
        return -1;
    }
    return 0;
}

bool FontPool::Init(AweSomeRenderer* facade, const GPU::RendererPtr& renderer)
{
    font = std::make_unique<FontBMFont>();
    const Path none;
    // A font file that cannot be opened answers 0 and is not logged here; only a failed sprite
    // mesh is. In both cases the font object stays in place and Init answers true.
    if (font->InitQt(QStringLiteral(":/data/fonttest.fnt"), &none, renderer, facade) != 0) {
        ZEL_LOG_INFO("GPU::FontPool()::Error Loading Font...");
    }
    return true;
}

} // namespace AweSome
