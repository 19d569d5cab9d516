#pragma once

#include <filesystem>

class QoxOutputGroup;

// Writes the output sides of a group's surfaces as a Wavefront OBJ text:
// one object per surface, its triangles with their picture coordinates.
class QoxVirtualScreenOutputExporter {
public:
    static constexpr const char* kHeader = "# Wavefront OBJ exported by Zelkor";

    static bool Export(const std::filesystem::path& path, const QoxOutputGroup& group, bool flipTextureV,
                       bool scaleHeightsByAspect);
};
