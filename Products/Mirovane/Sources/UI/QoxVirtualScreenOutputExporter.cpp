#include "UI/QoxVirtualScreenOutputExporter.h"

#include <sstream>

#include "File/ZelAtomicSave.h"
#include "Model/QoxOutputGroup.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

bool QoxVirtualScreenOutputExporter::Export(const std::filesystem::path& path, const QoxOutputGroup& group,
                                            bool flipTextureV, bool scaleHeightsByAspect)
{
    const Zel::Vector2D<int> resolution = group.GetGroupResolution();
    const float heightScale = scaleHeightsByAspect && resolution.x > 0
        ? static_cast<float>(resolution.y) / static_cast<float>(resolution.x)
        : 1.0f;
    std::ostringstream text;
    text << kHeader << "\n";
    size_t written = 0;
    for (const QoxVirtualScreenOutput* surface : group.GetDrawingOrder()) {
        const QoxGeometry* geometry = surface != nullptr && !surface->IsRemoved() ? surface->GetGeometry() : nullptr;
        if (geometry == nullptr)
            continue;
        const QoxGeometry::Vertices& vertices = geometry->GetVertices();
        text << "o " << surface->GetName() << "\n";
        for (const GPU::VERTEX_3P2T2T& vertex : vertices)
            text << "v " << vertex.x << " " << vertex.y * heightScale << " " << vertex.z << "\n";
        for (const GPU::VERTEX_3P2T2T& vertex : vertices)
            text << "vt " << vertex.u << " " << (flipTextureV ? 1.0f - vertex.v : vertex.v) << "\n";
        for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
            const size_t a = written + i + 1;
            text << "f " << a << "/" << a << " " << a + 1 << "/" << a + 1 << " " << a + 2 << "/" << a + 2 << "\n";
        }
        written += vertices.size();
    }
    return Zel::SaveFileAtomically(path, text.str());
}
