// Reading and writing the control-mappings file.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <tinyxml2.h>

#include "File/ZelFileName.h"
#include "File/ZelAtomicSave.h"
#include "Log/ZelLog.h"
#include "Model/ControlMappings.h"
#include "Model/MappingXml.h"
#include "Model/Preferences.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// unique_ptr calls its deleter only for a pointer that is not null, so a failed fopen does not
// reach fclose.
struct CloseFile {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

File OpenFile(const std::string& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode));
}

// Entities decoded, white space kept as written.
std::unique_ptr<tinyxml2::XMLDocument> NewDocument()
{
    return std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
}

// The library's control-mappings file; none when the library root is not a
// folder.
std::optional<Path> LibraryFile()
{
    Path file(Preferences::Instance()->GetLibraryRootFolder());
    const std::wstring root = file.GetText();
    file.Append(ControlMappings::kLibraryFile);
    // An Append that left the text unchanged is taken to mean that there is no folder to add the
    // file to, so the root itself is not returned as the file.
    if (file.GetText() == root) {
        return std::nullopt;
    }
    return file;
}

// An empty result stands for a missing resource service, a missing entry and an entry without
// content alike. Both callers treat it as not found.
std::string ReadArchiveEntry(const Path& path)
{
    std::string bytes;
    if (ZelResourcesService* resources = ZelResourcesService::Get()) {
        resources->ReadText(bytes, path, false);
    }
    return bytes;
}

// Limits files on disk only; an archive entry is searched whole. A description whose closing tag
// ends beyond this many bytes makes the file count as not valid.
constexpr std::size_t kDescriptionWindow = 4096;

} // namespace

bool ControlMappings::LoadFromLibrary()
{
    const std::optional<Path> file = LibraryFile();
    if (!file) {
        ZEL_LOG_INFO("Control mappings file not found");
        return false;
    }
    // False covers a missing file as well as an unreadable one; parseFailed_ tells them apart, so
    // that only a file that was there is kept aside.
    if (!LoadFile(file->GetPath())) {
        // A library file that exists but does not parse would be replaced by
        // the next save: keep it first.
        if (parseFailed_) {
            Zel::KeepAsBad(Zel::FileNameBytes(file->GetPath()), "not a control mappings document");
        }
        return false;
    }
    return true;
}

bool ControlMappings::LoadFile(std::wstring_view path)
{
    // Cleared first, so that a failure of an earlier load does not make LoadFromLibrary set aside
    // a file that is merely missing now.
    parseFailed_ = false;
    const std::string narrow = Zel::FileNameBytes(path);
    std::error_code error;
    // On POSIX systems fopen can open a folder for reading, and the failing read would then pass
    // for a parse failure. The error_code form does not throw; on an error it gives false and
    // fopen decides. tinyxml2 expects the file in binary mode.
    File file = std::filesystem::is_directory(narrow, error) ? nullptr : OpenFile(narrow, "rb");
    if (file == nullptr) {
        ZEL_LOG_INFO("Control mappings file not found");
        return false;
    }
    const std::unique_ptr<tinyxml2::XMLDocument> document = NewDocument();
    // An empty file is an error for tinyxml2 too, so it ends up as a failed parse and not as a
    // file that was not found.
    if (document->LoadFile(file.get()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("Error parsing control mappings file %s", narrow.c_str());
        parseFailed_ = true;
        return false;
    }
    if (!Read(*document)) {
        ZEL_LOG_ERROR("Control mappings file %s is not a control mappings document", narrow.c_str());
        parseFailed_ = true;
        return false;
    }
    return true;
}

// Failures in the archive branch leave parseFailed_ alone, since that flag speaks for the last
// LoadFile.
bool ControlMappings::Load(const Path& path)
{
    if (!path.IsInArchive()) {
        return LoadFile(path.GetPath());
    }
    const std::string bytes = ReadArchiveEntry(path);
    if (bytes.empty()) {
        ZEL_LOG_INFO("Control mappings file not found");
        return false;
    }
    const std::unique_ptr<tinyxml2::XMLDocument> document = NewDocument();
    if (document->Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("Error parsing control mappings file %s", WideToUtf8(path.GetText()).c_str());
        return false;
    }
    return Read(*document);
}

// Both required tags are checked before anything is stored, so a false result leaves the
// description, controls and patches as they were.
bool ControlMappings::Read(const tinyxml2::XMLDocument& document)
{
    leftPatchesOut_ = false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("Controls");
    if (root == nullptr) {
        ZEL_LOG_INFO("Could not find control mappings tag");
        return false;
    }
    const tinyxml2::XMLElement* description = root->FirstChildElement("Description");
    if (description == nullptr) {
        ZEL_LOG_INFO("Could not find description tag");
        return false;
    }
    const char* text = description->GetText();
    // GetText gives null for an element without text, which is a valid empty description.
    description_ = text != nullptr ? text : "";
    if (const tinyxml2::XMLElement* range = root->FirstChildElement("PatchSelectorControllerRange")) {
        int value = 0;
        // Text that is no integer, or a number other than 16, 32 or 64, keeps the current range
        // and does not fail the load.
        if (MappingXml::ToInteger(range->GetText(), value)) {
            SetPatchSelectorControllerRange(value);
        }
    }

    for (const tinyxml2::XMLElement* control = root->FirstChildElement("Control"); control != nullptr;
         control = control->NextSiblingElement("Control")) {
        ControlMappingEntry entry;
        entry.Read(*control);
        controls_.push_back(std::move(entry));
    }

    // Stays without cells when the file has no default patch; filling then does nothing and the
    // patches are taken as written.
    PatchMapping defaults(false);
    if (const tinyxml2::XMLElement* defaultPatch = root->FirstChildElement("DefaultPatch")) {
        if (const tinyxml2::XMLElement* patch = defaultPatch->FirstChildElement("Patch")) {
            defaults.Read(*patch);
        }
    }
    if (const tinyxml2::XMLElement* patches = root->FirstChildElement("Patches")) {
        ReadPatches(*patches);
    }
    // The patches must be in before the defaults fill their gaps, and Compact must come last. An
    // unbound cell in a patch marks a default it does not have; compacting first would drop the
    // mark and the default cell would be filled in.
    FillFromDefaultPatch(defaults);
    Compact();
    return true;
}

bool ControlMappings::SaveToLibrary() const
{
    const std::optional<Path> file = LibraryFile();
    if (!file) {
        ZEL_LOG_ERROR("Could not save the control mappings: the media library folder is missing");
        return false;
    }
    return Save(file->GetPath());
}

bool ControlMappings::Save(std::wstring_view path, std::error_code* failure) const
{
    const std::unique_ptr<tinyxml2::XMLDocument> document = NewDocument();
    // The document owns its elements, so nothing here is deleted by hand. The root joins the tree
    // only with InsertEndChild.
    tinyxml2::XMLElement* root = document->NewElement("Controls");
    document->InsertEndChild(root);
    MappingXml::AppendText(*document, *root, "Description", description_.c_str());
    MappingXml::AppendInteger(*document, *root, "PatchSelectorControllerRange", patchSelectorControllerRange_);
    for (const ControlMappingEntry& control : controls_) {
        // Controls that lost their bindings, for instance through ClearMidiBindings, are left out
        // of the file but stay in the set.
        if (control.HasTarget() && control.IsMapped()) {
            control.Write(*document, *root);
        }
    }

    const PatchMapping defaults = BuildDefaultPatch();
    if (defaults.HasBoundCell()) {
        tinyxml2::XMLElement* defaultPatch = MappingXml::AppendElement(*document, *root, "DefaultPatch");
        // Written against a patch without cells, so the defaults appear in full.
        defaults.Write(*document, *defaultPatch, PatchMapping(false));
    }
    // Every patch index is written against the defaults: a patch that is not
    // there records that it has none of the default cells.
    tinyxml2::XMLElement* patches = MappingXml::AppendElement(*document, *root, "Patches");
    // Goes by index rather than through patches_, so the file is in index order, and a second
    // patch of an index or one outside 0 to 63 is not written.
    for (int32_t patchIndex = 0; patchIndex < PatchMapping::kPatchCount; ++patchIndex) {
        if (const PatchMapping* patch = FindPatch(patchIndex)) {
            patch->Write(*document, *patches, defaults);
        } else {
            PatchMapping(patchIndex).Write(*document, *patches, defaults);
        }
    }

    tinyxml2::XMLPrinter printer(nullptr, false);
    document->Print(&printer);
    const std::string narrow = Zel::FileNameBytes(path);
    Zel::AtomicSaveOptions options;
    options.failureCode = failure;
    // CStrSize counts the closing zero byte, which must not get into the file. The view points
    // into the printer's buffer, so the printer has to live until the save is done.
    if (!Zel::SaveFileAtomically(narrow, std::string_view(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)),
                                 options)) {
        ZEL_LOG_ERROR("Could not save the control mappings to %s", narrow.c_str());
        return false;
    }
    return true;
}

std::string ControlMappings::ReadDescription(const Path& path, bool& valid)
{
    valid = false;
    std::string text;
    if (path.IsInArchive()) {
        text = ReadArchiveEntry(path);
        if (text.empty()) {
            ZEL_LOG_ERROR("Control mappings file %s not found in resources", WideToUtf8(path.GetText()).c_str());
            return {};
        }
    } else {
        // A file that cannot be opened or yields no bytes returns with valid still false and
        // without a log line.
        const File file = OpenFile(Zel::FileNameBytes(path.GetPath()), "rb");
        if (file == nullptr) {
            return {};
        }
        text.resize(kDescriptionWindow);
        // Cut to the number of bytes read; otherwise a short file would be followed by zero bytes
        // up to the window size.
        text.resize(std::fread(text.data(), 1, text.size(), file.get()));
        if (text.empty()) {
            return {};
        }
    }

    // An absent marker counts as standing after every other.
    const auto position = [&text](std::string_view marker) { return text.find(marker); };
    // find gives npos, the largest value, for an absent marker. So a file without comments passes
    // the comment tests, while a missing root or closing tag fails its own.
    const std::size_t comment = position("<!--");
    const std::size_t root = position("<Controls>");
    const std::string_view open = "<Description>";
    const std::size_t opening = position(open);
    const std::size_t closing = position("</Description>");
    // Either way of writing the empty element, as the parser takes both.
    const std::size_t empty = std::min(position("<Description />"), position("<Description/>"));

    // An empty description is valid although nothing is returned; only the flag sets it apart from
    // a failure.
    if (root < empty && empty < comment) {
        valid = true;
        return {};
    }
    // The markers must stand in this order and ahead of any comment, since a plain search cannot
    // tell whether a tag lies inside one.
    valid = root < opening && opening < closing && closing < comment;
    if (!valid) {
        return {};
    }
    // In "<Controls><Description>Desk</Description>" the opening tag is at 10 and 13 long, the
    // closing one at 27: 27 - 10 - 13 takes the 4 characters from 23.
    return text.substr(opening + open.size(), closing - opening - open.size());
}
