/*
 * Wraps XML loading and saving with a small state per path. Load records whether the file could be
 * kept aside or lost characters in conversion, and Save consults that record before it replaces
 * the file.
 */
#include "Model/XmlFileGuard.h"

#include <tinyxml.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "System/ZelXml.h"

XmlFileGuard::ReadResult XmlFileGuard::Load(TiXmlDocument& document, const std::wstring& path, const char* root,
                                            const char* noRootMessage)
{
    State& state = states_[path];
    // Each read starts afresh, so a refusal from an earlier read of this path is lifted.
    state = State{};
    bool lostCharacters = false;
    const ZelXml::LoadResult loaded = ZelXml::LoadDocument(document, path, &lostCharacters);
    if (loaded == ZelXml::LoadResult::kNoFile) {
        return ReadResult::kMissing;
    }
    if (loaded != ZelXml::LoadResult::kLoaded) {
        if (loaded == ZelXml::LoadResult::kMalformed) {
            ZEL_LOG_ERROR("Error parsing %s: %s", Zel::FileNameBytes(path).c_str(), document.ErrorDesc());
        }
        // When the bad file could not be kept aside, it is the only copy, and Save must not
        // replace it.
        state.refuseSave = !ZelXml::KeepUnreadable(path, loaded);
        return ReadResult::kBad;
    }
    if (document.FirstChildElement(root) == nullptr) {
        ZEL_LOG_INFO("%s", noRootMessage);
        // An empty result means that the file was not kept.
        state.refuseSave = Zel::KeepAsBad(Zel::FileNameBytes(path), "the file has no root element").empty();
        return ReadResult::kBad;
    }
    state.copyBeforeSave = lostCharacters;
    return ReadResult::kLoaded;
}

bool XmlFileGuard::Save(const TiXmlDocument& document, const std::wstring& path)
{
    const std::string name = Zel::FileNameBytes(path);
    // A path that was not read before gets a default state and is saved without checks.
    State& state = states_[path];
    if (state.refuseSave) {
        ZEL_LOG_ERROR("Not saving over \"%s\": it could not be kept aside", name.c_str());
        return false;
    }
    if (state.copyBeforeSave) {
        if (!ZelXml::KeepBeforeLossySave(path)) {
            ZEL_LOG_ERROR("Not saving over \"%s\": it could not be copied aside", name.c_str());
            return false;
        }
        // Cleared only after the copy succeeded: a failed copy is tried again at the next save,
        // and later saves make no second one.
        state.copyBeforeSave = false;
    }
    // A failure is logged at error level by the atomic save.
    return ZelXml::SaveDocument(document, path);
}
