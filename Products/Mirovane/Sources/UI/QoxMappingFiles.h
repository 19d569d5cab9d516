#pragma once

#include <filesystem>
#include <string>

class QoxInputSourcePool;
class QoxOutputManager;

// The editor's mapping files: "Mapping.xml" (the document the media server
// reads) and "Outputs.xml" side by side in a folder, and the ".qoxp" archive
// of both. Writes go through the atomic save, so a reader never sees half a
// file; a load that fails leaves the mapping in hand as it was.
class QoxMappingFiles {
public:
    static constexpr const char* kMappingFile = "Mapping.xml";
    static constexpr const char* kOutputsFile = "Outputs.xml";
    static constexpr const char* kVersion = "1.0";
    // What an imported archive may hold in all.
    static constexpr std::uintmax_t kImportSizeCap = 64u * 1024u * 1024u;

    QoxMappingFiles(QoxOutputManager& manager, QoxInputSourcePool& pool) : manager_(manager), pool_(pool) {}

    // The document of the mapping in hand.
    std::string MappingText() const;
    std::string OutputsText() const;
    // Writes the mapping to path and "Outputs.xml" beside it.
    bool Save(const std::filesystem::path& path) const;
    // Restores the mapping from the document's text; false (mapping kept)
    // for a text that is no mapping or one too new.
    bool LoadText(const std::string& text, const std::string& origin);
    // A file that exists but cannot be read is kept as ".bad".
    bool Load(const std::filesystem::path& path);
    // The archive of the two documents of the mapping in hand.
    bool Export(const std::filesystem::path& archive) const;
    // Takes the mapping of an archive; "Mapping.xml" must be there, within
    // the size cap.
    bool Import(const std::filesystem::path& archive);

private:
    QoxOutputManager& manager_;
    QoxInputSourcePool& pool_;
};
