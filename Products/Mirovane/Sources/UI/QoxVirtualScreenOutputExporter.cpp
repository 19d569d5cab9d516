/*
 * Turns the surfaces of a group into Wavefront OBJ text in two stages. SurfacesOf first copies
 * name, type, vertices and grid size out of the group, and Export then writes from those copies
 * alone, so it also works on surfaces that come from no live group. The text is built in passes
 * over the same list: vertices, picture coordinates, the shared normal, then one face group per
 * surface. OBJ numbers vertices across the whole file, so the passes must skip the same surfaces
 * in the same order for the face indices to fit.
 */
#include "UI/QoxVirtualScreenOutputExporter.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputGroup.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "System/Path.h"

namespace {

// One face corner: vertex and picture coordinate share the index, the
// normal is always the single one.
void WriteCorner(QTextStream& stream, int index)
{
    stream << index << "/" << index << "/1 ";
}

} // namespace

std::vector<QoxVirtualScreenOutputExporter::Surface>
QoxVirtualScreenOutputExporter::SurfacesOf(const QoxOutputGroup& group)
{
    std::vector<Surface> surfaces;
    // Null outputs are dropped here, while removed ones are kept with their flag set and left to
    // Export to skip.
    for (const auto& [id, output] : group.GetVirtualScreenOutputs()) {
        if (output == nullptr)
            continue;
        Surface surface;
        surface.name = output->GetName();
        surface.type = output->GetGeometryType();
        surface.removed = output->IsRemoved();
        surface.vertices = output->GetVertices();
        // If the geometry is no QoxGeometryGrid, gridSize keeps its default of 2 by 2, a single
        // cell.
        if (surface.type == VSGEOM_GRID)
            if (const auto* grid = dynamic_cast<const QoxGeometryGrid*>(output->GetGeometry()))
                surface.gridSize = grid->GetGrid().GetMeshSize();
        surfaces.push_back(std::move(surface));
    }
    return surfaces;
}

bool QoxVirtualScreenOutputExporter::Export(const Path& path, QoxOutputGroup& group,
                                            QoxVirtualScreenOutputExporterOptions& options)
{
    return Export(path, group.GetGroupResolution(), SurfacesOf(group), options);
}

bool QoxVirtualScreenOutputExporter::Export(const Path& path, Zel::Vector2D<int> resolution,
                                            const std::vector<Surface>& surfaces,
                                            const QoxVirtualScreenOutputExporterOptions& options)
{
    // Vertices are scaled in y alone, so x keeps its range. A group of 1920 by 1080 gives 1080 /
    // 1920 = 0.5625, and a vertex at y = 1 is written at 0.5625. A side of 0 counts as 1, which
    // avoids a division by zero.
    float factor = 1.0f;
    if (options.applyGroupAspectRatio) {
        const float width = resolution.x == 0 ? 1.0f : static_cast<float>(resolution.x);
        const float height = resolution.y == 0 ? 1.0f : static_cast<float>(resolution.y);
        factor = height / width;
    }
    QFile file(Zel::QtFromWide(path.GetPath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        ZEL_LOG_INFO("Failed to write to file");
        return false;
    }
    QTextStream stream(&file);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setRealNumberPrecision(6);
    stream.setCodec("UTF-8");
    stream << "# Wavefront OBJ exported by Zelkor\n";

    // Number of vertices written before each surface, which its faces add to their local indices.
    // A triangle followed by a rectangle of four vertices gives 0 and 3, with a vertexCount of 7.
    // Entries of removed surfaces stay 0 and are not read.
    std::vector<int> firstVertex(surfaces.size(), 0);
    int vertexCount = 0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        if (surfaces[i].removed)
            continue;
        firstVertex[i] = vertexCount;
        for (const GPU::VERTEX_3P2T2T& vertex : surfaces[i].vertices) {
            stream << "\nv " << vertex.x << " " << vertex.y * factor << " " << vertex.z;
            ++vertexCount;
        }
    }
    stream << "\n# " << vertexCount << " vertices\n";
    stream.flush();

    // This pass must match the vertex pass one for one, since WriteCorner uses a single index for
    // both.
    for (const Surface& surface : surfaces) {
        if (surface.removed)
            continue;
        for (const GPU::VERTEX_3P2T2T& vertex : surface.vertices)
            stream << "\nvt " << vertex.u << " " << (options.invertTextureV ? 1.0f - vertex.v : vertex.v);
    }
    stream << "\n# " << vertexCount << " texture coordinates\n";
    stream.flush();

    stream << "\nvn 0.000000 0.000000 1.000000";
    stream.flush();
    stream << "\n# 1 normals\n";
    stream.flush();

    int total = 0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const Surface& surface = surfaces[i];
        if (surface.removed)
            continue;
        const int first = firstVertex[i];
        // OBJ separates the names of a group by blanks, so a name with a space would otherwise
        // read as two groups.
        stream << "\ng " << QString::fromStdString(surface.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        switch (surface.type) {
        case VSGEOM_RECTANGLE:
        case VSGEOM_ROTRECTANGLE:
            writeGridFaces(stream, {2, 2}, first, total);
            break;
        case VSGEOM_GRID:
            writeGridFaces(stream, surface.gridSize, first, total);
            break;
        case VSGEOM_TRIANGLE:
            stream << "\nf ";
            for (int corner = 1; corner <= 3; ++corner)
                WriteCorner(stream, first + corner);
            stream << "\n# 1 triangles in group\n";
            stream.flush();
            total += 1;
            break;
        default:
            break;
        }
    }
    stream << "\n# " << total << " triangles total\n";
    stream.flush();
    file.close();
    return true;
}

// Indices are computed from size alone, so the surface must have written size.x * size.y vertices,
// row by row. With fewer than two columns or rows there is no cell: no face is written, the
// group's count line says 0 and total stays as it was.
void QoxVirtualScreenOutputExporter::writeGridFaces(QTextStream& stream, Zel::Vector2D<int> size, int first,
                                                    int& total)
{
    const int columns = size.x;
    const int rows = size.y;
    int triangles = 0;
    if (columns >= 2 && rows >= 2) {
        for (int row = 0; row + 1 < rows; ++row) {
            for (int column = 0; column + 1 < columns; ++column) {
                // i is the cell's first corner, 0-based, while OBJ counts from 1. With 3 columns
                // and first = 0, the cell at row 0, column 0 becomes the faces 1 4 5 and 1 5 2,
                // which share the diagonal from 1 to 5.
                const int i = first + row * columns + column;
                stream << "\nf ";
                WriteCorner(stream, i + 1);
                WriteCorner(stream, i + columns + 1);
                WriteCorner(stream, i + columns + 2);
                stream << "\nf ";
                WriteCorner(stream, i + 1);
                WriteCorner(stream, i + columns + 2);
                WriteCorner(stream, i + 2);
            }
        }
        triangles = 2 * (columns - 1) * (rows - 1);
    }
    stream << "\n# " << triangles << " triangles in group\n";
    stream.flush();
    total += triangles;
}
