#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class QoxInputSourcePool;
class QoxOutputManager;

// The editor's mapping document "Mapping.xml" and the ".qoxp" archive that
// carries it with the media server's "Outputs.xml". Writes go through the
// atomic save, because the media server may read the file at any moment.
class QoxMappingFiles {
public:
    static constexpr const char* kMappingFile = "Mapping.xml";
    static constexpr const char* kOutputsFile = "Outputs.xml";
    // The model format the editor writes; newer ones are refused.
    static constexpr int kCurrentFormat = 2;
    // An archive entry name of this length or more ends an import.
    static constexpr std::size_t kNameLimit = 1023;
    // An entry larger than this ends an import like a failed extraction.
    static constexpr std::uint64_t kEntrySizeCap = 64u * 1024u * 1024u;

    QoxMappingFiles(QoxOutputManager& manager, QoxInputSourcePool& pool) : manager_(manager), pool_(pool) {}

    // The document of the mapping in hand: root "MIROVANE" with the
    // application's version, the model, then the input sources.
    std::string MappingText() const;
    bool Save(const std::filesystem::path& path) const;

    // The mapping file and, when it exists, the presets file at the
    // archive's top level.
    static bool Export(const std::filesystem::path& archive, const std::filesystem::path& mapping,
                       const std::filesystem::path& presets);
    // Every file below the folder, named relative to it.
    static bool CompressFolder(const std::filesystem::path& archive, const std::filesystem::path& folder);
    // Replaces the folder's "Mapping.xml" and "Outputs.xml" with the
    // archive's top-level entries of exactly those names, in archive order;
    // each is read whole before it replaces its file. False (entries taken
    // so far stay) when the archive cannot be read, a name is too long or an
    // entry cannot be extracted.
    static bool Import(const std::filesystem::path& archive, const std::filesystem::path& folder);

private:
    QoxOutputManager& manager_;
    QoxInputSourcePool& pool_;
};
