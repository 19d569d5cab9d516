/*
 * Turns the mapping model into XML text and moves that text, with the presets beside it, into and
 * out of zip archives. Each write ends in Zel::SaveFileAtomically: Save and Import hand it
 * finished bytes, while Export and CompressFolder hand it a callback that builds the archive at a
 * temporary path. Only MappingText and Save read the model; the static functions work on files
 * alone.
 */
#include "UI/QoxMappingFiles.h"

#include <fstream>
#include <vector>

#include <tinyxml2.h>

#include "ApplicationInfo.h"
#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputManager.h"
#include "Zip/ZelZip.h"

namespace fs = std::filesystem;

std::string QoxMappingFiles::MappingText() const
{
    // Written straight from the model: the same text as the printed tree,
    // without building the tree.
    tinyxml2::XMLPrinter printer;
    printer.OpenElement("MIROVANE");
    printer.PushAttribute("version", ApplicationInfo::versionString_.c_str());
    manager_.Save(printer);
    pool_.Save(printer);
    printer.CloseElement();
    // CStrSize counts the terminating null, which must not end up in the file.
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

bool QoxMappingFiles::Save(const fs::path& path) const { return Zel::SaveFileAtomically(path, MappingText()); }

bool QoxMappingFiles::Export(const fs::path& archive, const fs::path& mapping, const fs::path& presets)
{
    std::vector<Zel::ZipCompressFileEntry> entries{{mapping.string(), {}}};
    std::error_code error;
    // The error_code overload makes a missing or unreadable presets path a plain false instead of
    // an exception.
    if (fs::is_regular_file(presets, error))
        entries.push_back({presets.string(), {}});
    return Zel::SaveFileAtomically(archive, [&](const fs::path& temporary) {
        // The archive writer makes its file itself.
        std::error_code removed;
        fs::remove(temporary, removed);
        return Zel::Zip::CompressFiles(temporary.string(), entries);
    });
}

bool QoxMappingFiles::CompressFolder(const fs::path& archive, const fs::path& folder)
{
    return Zel::SaveFileAtomically(archive, [&](const fs::path& temporary) {
        std::error_code removed;
        fs::remove(temporary, removed);
        return Zel::Zip::CompressFolder(folder.string(), temporary.string());
    });
}

bool QoxMappingFiles::Import(const fs::path& archive, const fs::path& folder)
{
    if (!std::ifstream(archive, std::ios::binary)) {
        ZEL_LOG_ERROR("failed to open %ls", Zel::WidePath(archive).c_str());
        return false;
    }
    std::unique_ptr<Zel::ZipReader> reader;
    try {
        reader = std::make_unique<Zel::ZipReader>(archive.string());
    } catch (const std::exception&) {
        ZEL_LOG_ERROR("Zip error, failed to open %ls", Zel::WidePath(archive).c_str());
        return false;
    }
    for (const std::string& name : reader->GetFileNames()) {
        // Tested before the name filter, so a name of 1023 characters ends the import even on an
        // entry that would have been skipped.
        if (name.size() >= kNameLimit) {
            ZEL_LOG_ERROR("Invalid file name in archive");
            return false;
        }
        // The whole name is compared, so "sub/Mapping.xml" is skipped and the path joined below is
        // one of two fixed names.
        if (name != kMappingFile && name != kOutputsFile)
            continue;
        const auto size = reader->GetFileSize(name);
        std::string bytes;
        // Read whole before it replaces the file: a truncated entry leaves
        // the file as it was.
        if (!size || *size > kEntrySizeCap || !reader->ReadFile(name, bytes) || bytes.size() != *size ||
            !Zel::SaveFileAtomically(folder / name, bytes)) {
            ZEL_LOG_ERROR("Could not extract file from archive");
            return false;
        }
    }
    return true;
}
