/*
 * Saves and loads the cue lists of a show as XML. Save copies each list out of the set and
 * WriteCueList turns it into elements; Load goes the other way through ReadCueLists and ReadCue,
 * which log and replace most bad values rather than refuse the file. Cue ids are settled in two
 * steps: ReadCue marks a missing or repeated id with -1, and ReadCueLists hands out new ones once
 * the whole file is read. The attribute names and words appear separately in the writing and the
 * reading code, so a change to one needs the same change in the other.
 */
#include "Engine/CueList/CueListService.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Model/ShowFile.h"
#include "Model/SimpleModeShow.h"
#include "System/WideText.h"

namespace {

// The position of a name is the numeric value of its CueSyncMode. SyncModeName and ParseSyncMode
// both carry the count 5, so a new mode must be added there as well.
constexpr const char* kSyncModeNames[] = {"halt", "follow", "delay", "timecode", "crossfade"};

// The file keeps the low 32 bits of every number.
std::string Int32Text(int64_t value)
{
    // 4294967297 is written as "1" and 2147483648 as "-2147483648".
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
}

std::string FlagText(bool flag)
{
    return flag ? "1" : "0";
}

// The two special references are written as words, which ReadCue turns back into the constants.
std::string ReferenceText(int32_t reference)
{
    if (reference == Cue::kDefaultReference) {
        return "default";
    }
    if (reference == Cue::kOriginReference) {
        return "origin";
    }
    return std::to_string(reference);
}

// The attribute as an integer, when it is there and reads as one.
void ReadInteger(const TiXmlElement& element, const char* name, int32_t& value)
{
    int read = 0;
    if (element.QueryIntAttribute(name, &read) == TIXML_SUCCESS) {
        value = read;
    }
}

// The values of one cue as the file gives them, before they are checked. ReadInteger leaves a
// field alone when its attribute is missing or unreadable, so these initial values are the
// defaults. Flags are kept as integers so that a value such as 2 can be noticed instead of passing
// for true.
struct CueFields {
    int32_t duration = 0;
    int32_t fadein = 0;
    int32_t fadeout = 0;
    int32_t fadeinDuration = 1000;
    int32_t fadeoutDuration = 1000;
    int32_t visualPresetIndex = -1;
    int32_t patchIndex = -1;
    int32_t timeCode = 0;
    int32_t timeOffset = 0;
    int32_t intensity = 0;
    int32_t referenceCueId = -1;
    int32_t freeRunning = 0;
    int32_t id = -1;
    int32_t hold = 0;
    CueSyncMode syncMode = CueSyncMode::kHalt;
};

// Logs and replaces a value that fails its check.
void Check(bool bad, const char* message, int32_t& value, int32_t replacement)
{
    if (bad) {
        // The message is itself the format and needs exactly one %d, which receives the rejected
        // value before it is replaced.
        ZEL_LOG_INFO(message, value);
        value = replacement;
    }
}

// Checks the patch and preset indexes against the current show, so the show has to be in place
// before the cue lists are loaded. A bad index of either kind clears both, because a preset index
// means nothing without its patch.
void CheckCell(CueFields& fields)
{
    const SimpleModeShow* show = SimpleModeShow::Existing();
    // Without a show the count is 0, so any patch index from 0 up is refused.
    const int32_t patches = show != nullptr ? show->GetPatchCount() : 0;
    if (fields.patchIndex < -1 || fields.patchIndex >= patches) {
        ZEL_LOG_INFO("Cue patch index is invalid %d", fields.patchIndex);
        fields.patchIndex = -1;
        fields.visualPresetIndex = -1;
        return;
    }
    // With patch -1 there are no cells to compare with, and the preset index stays as read.
    if (fields.patchIndex < 0) {
        return;
    }
    // The show cannot be null here: an index from 0 up only passes the test above when the patch
    // count is greater than 0.
    SimpleModePatch* patch = const_cast<SimpleModeShow*>(show)->GetPatch(fields.patchIndex);
    const auto cells = static_cast<int32_t>(patch->GetCells().size());
    // A patch with 8 cells accepts -1 to 7.
    if (fields.visualPresetIndex < -1 || fields.visualPresetIndex >= cells) {
        ZEL_LOG_INFO("Cue visual preset index is invalid %d", fields.visualPresetIndex);
        fields.patchIndex = -1;
        fields.visualPresetIndex = -1;
    }
}

Cue ReadCue(const TiXmlElement& element, std::set<int32_t>& seenIds)
{
    CueFields fields;
    if (const char* mode = element.Attribute("sync_mode")) {
        // An unknown word leaves the default kHalt in place, without a log line.
        CueListService::ParseSyncMode(mode, fields.syncMode);
    } else {
        ZEL_LOG_INFO("Cue is missing sync mode");
    }
    ReadInteger(element, "duration", fields.duration);
    ReadInteger(element, "fadein", fields.fadein);
    ReadInteger(element, "fadeout", fields.fadeout);
    ReadInteger(element, "fadein_duration", fields.fadeinDuration);
    ReadInteger(element, "fadeout_duration", fields.fadeoutDuration);
    ReadInteger(element, "visual_preset_index", fields.visualPresetIndex);
    ReadInteger(element, "patch_index", fields.patchIndex);
    ReadInteger(element, "time_code", fields.timeCode);
    ReadInteger(element, "time_offset", fields.timeOffset);
    ReadInteger(element, "intensity", fields.intensity);
    ReadInteger(element, "reference_cue_id", fields.referenceCueId);
    ReadInteger(element, "free_running", fields.freeRunning);
    ReadInteger(element, "id", fields.id);
    ReadInteger(element, "hold", fields.hold);

    // The first cue with an id keeps it; later ones get -1 and a new id in ReadCueLists. The set
    // spans all lists of the file, so ids are unique across lists and not just within one.
    // Negative ids never enter it.
    if (fields.id < 0 || !seenIds.insert(fields.id).second) {
        fields.id = -1;
    }
    // The two words do not read as integers, so ReadInteger has left -1 for them and they are
    // matched here. A numeric reference stays as read, whether or not a cue has that id.
    if (const char* reference = element.Attribute("reference_cue_id")) {
        if (std::strcmp(reference, "default") == 0) {
            fields.referenceCueId = Cue::kDefaultReference;
        } else if (std::strcmp(reference, "origin") == 0) {
            fields.referenceCueId = Cue::kOriginReference;
        }
    }
    std::wstring name;
    if (const char* text = element.Attribute("name")) {
        name = Utf8ToWide(text);
    } else {
        ZEL_LOG_INFO("Cue is missing name");
    }

    Check(fields.duration < 0, "Cue duration is invalid %d", fields.duration, 0);
    Check(fields.fadein != 0 && fields.fadein != 1, "Cue fade in is invalid %d", fields.fadein, 0);
    Check(fields.fadeout != 0 && fields.fadeout != 1, "Cue fade out is invalid %d", fields.fadeout, 0);
    Check(fields.fadeinDuration < 0, "Cue fade in duration is invalid %d", fields.fadeinDuration, 0);
    Check(fields.fadeoutDuration < 0, "Cue fade out duration is invalid %d", fields.fadeoutDuration, 0);
    Check(fields.timeCode < 0, "Cue timecode is invalid %d", fields.timeCode, 0);
    Check(fields.timeOffset < 0, "Cue time offset is invalid %d", fields.timeOffset, 0);
    // An intensity of 150 or -5 becomes 100, whereas a missing one stays at 0.
    Check(fields.intensity < 0 || fields.intensity > 100, "Cue intensity is invalid %d", fields.intensity, 100);
    Check(fields.hold != 0 && fields.hold != 1, "Cue hold is invalid %d", fields.hold, 0);
    CheckCell(fields);

    Cue cue;
    cue.SetName(std::move(name));
    cue.SetId(fields.id);
    cue.SetReferenceCueId(fields.referenceCueId);
    cue.SetVisualPresetIndex(fields.visualPresetIndex);
    cue.SetPatchIndex(fields.patchIndex);
    cue.SetDuration(fields.duration);
    cue.SetIntensity(fields.intensity);
    // This flag has no check of its own: any number but 1 means off.
    cue.SetFreeRunning(fields.freeRunning == 1);
    cue.SetHold(fields.hold == 1);
    cue.SetSyncMode(fields.syncMode);
    cue.SetTimeOffset(fields.timeOffset);
    cue.SetTimeCode(fields.timeCode);
    cue.SetFadeIn(fields.fadein == 1);
    cue.SetFadeOut(fields.fadeout == 1);
    cue.SetFadeInDuration(fields.fadeinDuration);
    cue.SetFadeOutDuration(fields.fadeoutDuration);
    return cue;
}

} // namespace

std::wstring CueListService::GetFilePath()
{
    return ShowFile::InLibrary(kFileName);
}

const char* CueListService::SyncModeName(CueSyncMode mode)
{
    const auto index = static_cast<int32_t>(mode);
    // The range test keeps a mode outside the table from reading beyond its end.
    return index >= 0 && index < 5 ? kSyncModeNames[index] : "";
}

// Compares exactly, including case, and writes mode only on a match, so the caller's default
// survives a failure.
bool CueListService::ParseSyncMode(const char* text, CueSyncMode& mode)
{
    if (text == nullptr) {
        return false;
    }
    for (int32_t index = 0; index < 5; ++index) {
        if (std::strcmp(text, kSyncModeNames[index]) == 0) {
            mode = static_cast<CueSyncMode>(index);
            return true;
        }
    }
    return false;
}

void CueListService::WriteCueList(const CueList& list, TiXmlElement& parent)
{
    // InsertEndChild stores a copy of its argument, so the attributes are set on the returned
    // node; set on the temporary they would be lost.
    TiXmlNode* node = parent.InsertEndChild(TiXmlElement("cue_list"));
    TiXmlElement* element = node->ToElement();
    element->SetAttribute("name", WideToUtf8(list.GetName()));
    element->SetAttribute("looping", FlagText(list.IsLooping()));
    element->SetAttribute("timecode_offset", std::to_string(list.GetTimecodeOffset()));
    for (const Cue& cue : list.GetCues()) {
        // Built the other way round from the list element: filled completely first, then copied
        // into the tree at the end of the loop body.
        TiXmlElement item("cue");
        item.SetAttribute("duration", Int32Text(cue.GetDuration()));
        item.SetAttribute("fadein", FlagText(cue.GetFadeIn()));
        item.SetAttribute("fadeout", FlagText(cue.GetFadeOut()));
        item.SetAttribute("fadein_duration", Int32Text(cue.GetFadeInDuration()));
        item.SetAttribute("fadeout_duration", Int32Text(cue.GetFadeOutDuration()));
        item.SetAttribute("visual_preset_index", std::to_string(cue.GetVisualPresetIndex()));
        item.SetAttribute("intensity", std::to_string(cue.GetIntensity()));
        item.SetAttribute("patch_index", std::to_string(cue.GetPatchIndex()));
        item.SetAttribute("hold", FlagText(cue.GetHold()));
        item.SetAttribute("reference_cue_id", ReferenceText(cue.GetReferenceCueId()));
        item.SetAttribute("free_running", FlagText(cue.IsFreeRunning()));
        item.SetAttribute("id", std::to_string(cue.GetId()));
        item.SetAttribute("sync_mode", SyncModeName(cue.GetSyncMode()));
        item.SetAttribute("time_code", Int32Text(cue.GetTimeCode()));
        item.SetAttribute("time_offset", Int32Text(cue.GetTimeOffset()));
        item.SetAttribute("name", WideToUtf8(cue.GetName()));
        element->InsertEndChild(item);
    }
}

bool CueListService::Save(const CueListSet& set)
{
    const std::wstring path = GetFilePath();
    if (path.empty()) {
        ZEL_LOG_ERROR("Could not save the cue lists: the media library folder is missing");
        return false;
    }
    TiXmlDocument document;
    TiXmlElement* root = document.InsertEndChild(TiXmlElement("cue_lists"))->ToElement();
    for (int32_t position = 0; position < set.GetCueListCount(); ++position) {
        // WriteCueList works on a copy and never reads the list inside the set.
        CueList copy;
        set.CopyCueList(position, copy);
        WriteCueList(copy, *root);
    }
    root->SetAttribute("active_cue_list_index", Int32Text(static_cast<int64_t>(set.GetActiveCueListIndex())));
    root->SetAttribute("display_name", FlagText(set.GetDisplayNames()));
    return ShowFile::Save(document, path);
}

bool CueListService::Load(CueListSet& set)
{
    const std::wstring path = GetFilePath();
    TiXmlDocument document;
    // The set is untouched up to this point, so a false result leaves the caller's lists as they
    // were.
    if (path.empty() || ShowFile::Load(document, path, "cue_lists") != ShowFile::ReadResult::kLoaded) {
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("cue_lists");
    // These defaults hold when the root lacks the attributes: the first list is active and names
    // are shown.
    int active = 0;
    int displayName = 1;
    root->QueryIntAttribute("active_cue_list_index", &active);
    root->QueryIntAttribute("display_name", &displayName);
    ReadCueLists(set, *root);
    const Preferences* preferences = Preferences::Instance();
    // The auto-start preference overrides the active index stored in the file.
    if (preferences->GetAutoStartCueList()) {
        set.SetActiveCueListIndex(static_cast<uint64_t>(static_cast<int64_t>(preferences->GetAutoStartCueListIndex())));
    } else {
        // Widening through int64_t keeps the sign: -1 becomes a number with all 64 bits set, which
        // Save's Int32Text writes as -1 again.
        set.SetActiveCueListIndex(static_cast<uint64_t>(static_cast<int64_t>(active)));
    }
    set.SetDisplayNames(displayName != 0);
    return true;
}

// Adds the file's lists to the set without emptying it first. The next id is worked out from the
// file's ids alone, so the set is expected to come in without cues.
void CueListService::ReadCueLists(CueListSet& set, const TiXmlElement& root)
{
    std::set<int32_t> seenIds;
    for (const TiXmlElement* element = root.FirstChildElement("cue_list"); element != nullptr;
         element = element->NextSiblingElement("cue_list")) {
        CueList list;
        int32_t looping = 0;
        ReadInteger(*element, "looping", looping);
        if (looping != 0 && looping != 1) {
            ZEL_LOG_INFO("Cue list looping in is invalid %d", looping);
            looping = 0;
        }
        list.SetLooping(looping == 1);
        int32_t offset = 0;
        ReadInteger(*element, "timecode_offset", offset);
        list.SetTimecodeOffset(offset);
        const char* name = element->Attribute("name");
        // A list without a name is left out with all its cues. As this happens before they are
        // read, their ids remain free for other lists.
        if (name == nullptr) {
            continue;
        }
        list.SetName(Utf8ToWide(name));
        for (const TiXmlElement* cue = element->FirstChildElement("cue"); cue != nullptr;
             cue = cue->NextSiblingElement("cue")) {
            list.AppendCue(ReadCue(*cue, seenIds));
        }
        set.AddCueList(list);
    }
    // The set is sorted, so its last element is the highest id: 3 and 7 give 8 as the next id.
    // AllocateCueId in the loop below relies on this having been set.
    set.SetNextCueId(seenIds.empty() ? 0 : *seenIds.rbegin() + 1);
    // New ids wait until all lists are read; given out earlier, one could equal an id that a later
    // list brings along.
    for (int32_t position = 0; position < set.GetCueListCount(); ++position) {
        CueList& list = *set.GetCueList(position);
        for (int32_t index = 0; index < list.GetCueCount(); ++index) {
            Cue& cue = list.GetCue(index);
            if (cue.GetId() == -1) {
                cue.SetId(set.AllocateCueId());
            }
            // A free-running cue does not keep the halt mode, which is also what a missing or
            // unknown sync_mode reads as; it becomes follow.
            if (cue.IsFreeRunning() && cue.GetSyncMode() == CueSyncMode::kHalt) {
                cue.SetSyncMode(CueSyncMode::kFollow);
            }
        }
    }
}
