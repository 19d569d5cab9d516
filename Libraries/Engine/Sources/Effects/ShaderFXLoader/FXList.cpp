/*
 * Finds shader effect descriptions on disk and turns them into a list of shared cores. A scan
 * gathers the paths of the built-in folder and then of the user's folder, and hands them one by
 * one to the loader, which reads the text, parses the XML, builds a core and adds it. A file that
 * fails at one of these steps is logged and dropped, and the scan goes on with the next. Since the
 * built-in files are loaded first, a built-in effect wins over a user effect with the same
 * identifier.
 */
#include "Effects/ShaderFXLoader/FXList.h"

#include <string>

#include <tinyxml.h>
#include <wx/stream.h>

#include "Effects/ShaderFXLoader/FXCore.h"
#include "Effects/ShaderFXLoader/FXTexture.h"
#include "Log/ZelLog.h"
#include "System/Dir.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// The description file's text; empty with the reason when it cannot be had.
bool ReadDescription(const std::wstring& file, std::wstring& text, std::wstring& reason)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    std::unique_ptr<wxInputStream> stream =
        resources != nullptr ? resources->OpenStream(Path(file, true)) : nullptr;
    if (stream == nullptr) {
        reason = L"the file cannot be read";
        return false;
    }
    const wxFileOffset length = stream->GetLength();
    // The invalid offset is negative and would turn into a huge number in the unsigned cast, so it
    // is tested first; such a stream is measured after reading instead.
    if (length != wxInvalidOffset && static_cast<uint64_t>(length) > FXList::kMaxFileBytes) {
        reason = L"the file is larger than 16 MiB";
        return false;
    }
    ZelResourcesService::ReadWideTextFrom(text, stream.get(), false);
    // A stream that did not tell its length is measured by what it gave.
    if (text.size() > FXList::kMaxFileBytes) {
        text.clear();
        reason = L"the file is larger than 16 MiB";
        return false;
    }
    return true;
}

} // namespace

FXList::~FXList() { Clear(); }

void FXList::Clear()
{
    // Releases the cores from the last loaded to the first. A core that a caller still holds
    // through its shared pointer outlives the list.
    while (!cores_.empty()) {
        cores_.pop_back();
    }
}

std::shared_ptr<FXCore> FXList::GetAt(int index) const
{
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return cores_[static_cast<size_t>(index)];
}

std::shared_ptr<FXCore> FXList::FindById(uint32_t identifier) const
{
    for (const std::shared_ptr<FXCore>& core : cores_) {
        if (core->GetIdentifier() == identifier) {
            return core;
        }
    }
    return nullptr;
}

int FXList::AddCore(std::shared_ptr<FXCore> core)
{
    // Returns a status, not an index: -1 for null, otherwise 0. Identifiers are not compared here,
    // so a caller must do that beforehand, as Load does.
    if (core == nullptr) {
        return -1;
    }
    cores_.push_back(std::move(core));
    return 0;
}

void FXList::Browse(const Path& folder, std::vector<std::wstring>& files)
{
    Dir listing(folder);
    const int count = listing.Scan(L"*.xml");
    for (auto it = listing.CreateIterator(); !it->IsDone(); it->Next()) {
        files.push_back(it->Current()->GetPath());
    }
    ZEL_LOG_INFO("Found: %zu XML files", static_cast<size_t>(count));
}

int FXList::Scan(const Path& builtInFolder)
{
    // A filled list is left as it is, so a rescan needs Clear first. The result is 0 here too, and
    // also when files failed to load.
    if (!cores_.empty()) {
        return 0;
    }
    ZEL_LOG_INFO("------------------------------------");
    ZEL_LOG_INFO("             ShaderFX log           ");
    ZEL_LOG_INFO("------------------------------------");

    std::vector<std::wstring> files;
    ZEL_LOG_INFO("Browsing FX folder: %ls", builtInFolder.GetPath().c_str());
    Browse(builtInFolder, files);

    // The user's folder carries the built-in folder's name ("FXFiles").
    const Path userFolder(L"userres:" + builtInFolder.GetName(), false);
    ZEL_LOG_INFO("Browsing User FX folder: %ls", userFolder.GetPath().c_str());
    Browse(userFolder, files);

    ZEL_LOG_INFO("Total count: %zu XML files", files.size());
    for (const std::wstring& file : files) {
        Load(file);
    }
    return 0;
}

void FXList::Load(const std::wstring& file)
{
    ZEL_LOG_INFO("Parsing file: %ls", file.c_str());
    SetCurrentFXFile(file);

    std::wstring text;
    std::wstring reason;
    if (!ReadDescription(file, text, reason)) {
        ZEL_LOG_INFO(" -> FAILED to load the XML file: %ls", reason.c_str());
        return;
    }
    TiXmlDocument document;
    // The text is wide by now, so it goes back to UTF-8 and the encoding is stated outright
    // instead of being left to TinyXML to detect.
    document.Parse(WideToUtf8(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        ZEL_LOG_INFO(" -> FAILED to load the XML file: %ls", Utf8ToWide(document.ErrorDesc()).c_str());
        return;
    }
    const TiXmlElement* root = document.FirstChildElement("shader_fx");
    if (root == nullptr) {
        ZEL_LOG_INFO(" -> ERROR: no <shader_fx> node in file !");
        ZEL_LOG_INFO(" -> FAILED to load the file !");
        return;
    }
    auto core = std::make_shared<FXCore>();
    if (!core->Parse(*root)) {
        ZEL_LOG_INFO(" -> FAILED to load the effect.");
        return;
    }
    // The identifier is known only once the core has parsed, so duplicates are found this late.
    // The core joins the list after this check, which keeps half-parsed and duplicate effects out
    // of it.
    if (const std::shared_ptr<FXCore> kept = FindById(core->GetIdentifier())) {
        ZEL_LOG_INFO(" -> ERROR: Effect %ls has the same ID than effect %ls. It will not be loaded.",
                     core->GetName().c_str(), kept->GetName().c_str());
        return;
    }
    ZEL_LOG_INFO(" -> Effect %ls loaded successfully", core->GetName().c_str());
    AddCore(std::move(core));
}
