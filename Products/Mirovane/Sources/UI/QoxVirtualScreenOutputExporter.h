#pragma once

#include <string>
#include <vector>

#include "Model/VirtualScreen/Geometry/QoxGeometry.h"

class Path;
class QTextStream;
class QoxOutputGroup;

// Writes the output sides of a group's surfaces as a Wavefront OBJ text:
// their vertices, picture coordinates, one normal and one triangle group
// per surface, so the mapping's geometry can be taken into 3D tools.
class QoxVirtualScreenOutputExporter {
public:
    struct QoxVirtualScreenOutputExporterOptions {
        bool invertTextureV = false;
        bool applyGroupAspectRatio = false;
    };

    // One surface's output side as the file takes it: its vertex list is a
    // row-major grid of gridSize (columns, rows); a triangle's holds its
    // three corners.
    struct Surface {
        std::string name;
        EVIRTSCREENTGEOMTYPE type = VSGEOM_RECTANGLE;
        bool removed = false;
        std::vector<GPU::VERTEX_3P2T2T> vertices;
        Zel::Vector2D<int> gridSize{2, 2};
    };

    // False when the file could not be opened for writing.
    static bool Export(const Path& path, QoxOutputGroup& group, QoxVirtualScreenOutputExporterOptions& options);
    // The same for surfaces already taken from a group of that resolution.
    static bool Export(const Path& path, Zel::Vector2D<int> resolution, const std::vector<Surface>& surfaces,
                       const QoxVirtualScreenOutputExporterOptions& options);
    // The group's surfaces in ascending id, as Export writes them.
    static std::vector<Surface> SurfacesOf(const QoxOutputGroup& group);

    // The two triangles of every cell of a grid of size (columns, rows)
    // whose first vertex is first (0-based); adds their number to total.
    static void writeGridFaces(QTextStream& stream, Zel::Vector2D<int> size, int first, int& total);
};
