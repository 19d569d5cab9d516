#include "UI/QoxMappingFiles.h"

#include <fstream>
#include <sstream>

#include <tinyxml2.h>

#include "File/ZelAtomicSave.h"
#include "Log/ZelLog.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Zip/ZelZip.h"

namespace fs = std::filesystem;

std::string QoxMappingFiles::MappingText() const
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
    root->SetAttribute("version", kVersion);
    document.InsertEndChild(root);
    manager_.Save(root);
    pool_.Save(root);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

std::string QoxMappingFiles::OutputsText() const
{
    // The groups the mapping names, for a reader that wants them without
    // parsing the whole mapping.
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("OUTPUTS");
    document.InsertEndChild(root);
    for (auto it = manager_.GetOutputGroupIteratorBegin(); it != manager_.GetOutputGroupIteratorEnd(); ++it) {
        if (it->second == nullptr || it->second->IsRemoved())
            continue;
        tinyxml2::XMLElement* group = document.NewElement("OUTPUT_GROUP");
        group->SetAttribute("ID", it->first.value);
        group->SetAttribute("NAME", it->second->GetName().c_str());
        group->SetAttribute("OUTPUTS", it->second->GetOutputCount());
        root->InsertEndChild(group);
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

bool QoxMappingFiles::Save(const fs::path& path) const
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    return Zel::SaveFileAtomically(path, MappingText()) &&
        Zel::SaveFileAtomically(path.parent_path() / kOutputsFile, OutputsText());
}

bool QoxMappingFiles::LoadText(const std::string& text, const std::string& origin)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("Could not load mapping file (%s) (%s)", origin.c_str(), document.ErrorName());
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("MIROVANE");
    const tinyxml2::XMLElement* content = root != nullptr ? root->FirstChildElement("OUTPUTMANAGER") : nullptr;
    if (content == nullptr) {
        ZEL_LOG_ERROR("Could not find master node (%s)", origin.c_str());
        return false;
    }
    if (content->IntAttribute("VERSION", 0) >= 3) {
        ZEL_LOG_ERROR("Only mappings up to version 2 are supported (%s)", origin.c_str());
        return false;
    }
    if (!manager_.Restore(content)) {
        ZEL_LOG_ERROR("Parse error (%s)", origin.c_str());
        return false;
    }
    if (const tinyxml2::XMLElement* sources = root->FirstChildElement("SOURCE_POOL"))
        pool_.Restore(sources);
    return true;
}

bool QoxMappingFiles::Load(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!LoadText(bytes.str(), path.string())) {
        Zel::KeepAsBad(path, "not a mapping the editor can read");
        return false;
    }
    return true;
}

bool QoxMappingFiles::Export(const fs::path& archive) const
{
    const std::string mapping = MappingText();
    const std::string outputs = OutputsText();
    return Zel::SaveFileAtomically(archive, [&](const fs::path& temporary) {
        std::error_code error;
        const fs::path folder = temporary.string() + ".files";
        fs::create_directories(folder, error);
        const bool written = Zel::SaveFileAtomically(folder / kMappingFile, mapping) &&
            Zel::SaveFileAtomically(folder / kOutputsFile, outputs);
        const Zel::ZipCompressFileEntry entries[] = {{(folder / kMappingFile).string(), {}},
                                                     {(folder / kOutputsFile).string(), {}}};
        fs::remove(temporary, error);
        const bool compressed = written && Zel::Zip::CompressFiles(temporary.string(), entries);
        fs::remove_all(folder, error);
        return compressed;
    });
}

bool QoxMappingFiles::Import(const fs::path& archive)
{
    try {
        Zel::ZipReader reader(archive.string());
        // Only the two documents at the archive's top are taken, by name;
        // the reader never hands out absolute names or names with "..".
        std::uintmax_t total = 0;
        for (const std::string& name : reader.GetFileNames()) {
            if (const auto size = reader.GetFileSize(name))
                total += *size;
        }
        const auto size = reader.GetFileSize(kMappingFile);
        if (!size || total > kImportSizeCap) {
            ZEL_LOG_ERROR("The archive %s holds no mapping within %ju bytes", archive.string().c_str(),
                          static_cast<std::uintmax_t>(kImportSizeCap));
            return false;
        }
        std::string text;
        if (!reader.ReadFile(kMappingFile, text) || text.size() > kImportSizeCap)
            return false;
        return LoadText(text, archive.string());
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Could not open the archive %s: %s", archive.string().c_str(), error.what());
        return false;
    }
}
