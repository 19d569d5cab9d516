/*
 * Gives the layers of the manager's engine numbered slots and keeps that numbering in an XML file
 * under the library root. The manager's notices drive it: OnManagerEvent has the file read through
 * LoadOnce, AssignRenderLayers numbers the layers the file did not name and hands the slots to the
 * engine, and in mode 1 Save writes the result back. A slot holds a layer that is present, while
 * zoneMap_ and usedIndexes_ also remember surfaces that are away. mutex_ guards this state and has
 * to be recursive, because locked methods call one another.
 */
#include "Model/RenderLayerManagerService.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>
#include <tinyxml.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Pointers/ZelSingleton.h"
#include "System/Path.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelXml.h"
#include "Zip/ZelZip.h"

namespace {

constexpr int kEntryDirectory = 1;

// A folder's text ending in exactly one "/".
std::wstring WithOneSlash(std::wstring folder)
{
    // "D:/Show//" becomes "D:/Show/", and an empty text becomes "/".
    while (!folder.empty() && folder.back() == L'/') {
        folder.pop_back();
    }
    return folder + L"/";
}

bool IsReservedZone(uint32_t id)
{
    return id == RenderLayer::kAllOutputsId || id == RenderLayer::kQuorlNetId || id == RenderLayer::kStrandelId;
}

// A whole decimal number, or nothing (also for a missing attribute).
std::optional<long long> ReadNumber(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look bad.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // The whole text must be used up: "12" passes, while "12a" stops at the "a" and is refused.
    if (errno != 0 || end == text || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ReadZoneId(const TiXmlElement& element)
{
    const std::optional<long long> value = ReadNumber(element, "udid");
    // 4294967295 is the last id accepted. A negative number has to stop here, as the cast below
    // would wrap it into a valid-looking id.
    if (!value || *value < 0 || *value > 0xFFFFFFFFLL) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

std::optional<int32_t> ReadIndex(const TiXmlElement& element)
{
    const std::optional<long long> value = ReadNumber(element, "index");
    // Load uses the result to index slots_ through Assign, which does not check it, so a number
    // out of range has to end here.
    if (!value || *value < 0 || *value >= RenderLayerManagerService::kFirstUnusedIndex) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

// An archive entry name that stays inside the folder it is unpacked into.
bool IsContainedEntry(const std::string& name)
{
    const std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) {
        return false;
    }
    // Whole parts are compared: "a/../b" is refused even though it would land inside, while "a..b"
    // is an ordinary name.
    for (const auto& part : path) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

// The entries of a map of layers or zones that the test keeps.
template <typename Map, typename Keep>
Map KeepOnly(Map entries, Keep keep)
{
    // The map was passed by value, so entries are dropped from this copy and the engine keeps its
    // own.
    std::erase_if(entries, [&keep](const auto& entry) { return !keep(*entry.second); });
    return entries;
}

} // namespace

RenderLayerManagerService::RenderLayerManagerService()
    : slots_(kSlotCount)
{
}

RenderLayerManagerService::~RenderLayerManagerService()
{
    Detach();
}

bool RenderLayerManagerService::Init(RenderLayerManager* manager, const std::wstring& libraryRoot,
                                     uint8_t displayOutputMode)
{
    std::lock_guard lock(mutex_);
    // Ends the registration with an earlier manager, so Init can be called again with another one
    // or with null.
    Detach();
    manager_ = manager;
    slots_.assign(kSlotCount, nullptr);
    if (manager_ != nullptr) {
        managerNotifier_ = &manager_->GetNotifier();
        RegisterCallback(managerNotifier_, &RenderLayerManagerService::OnManagerEvent);
    }

    TakeLibraryRoot(libraryRoot);
    displayOutputMode_ = displayOutputMode;
    return true;
}

void RenderLayerManagerService::TakeLibraryRoot(const std::wstring& libraryRoot)
{
    // The names below are joined without adding a separator, so the root must end in "/":
    // "D:/Show" would give "D:/ShowMirovane/". FollowLibraryRoot sees to this with WithOneSlash.
    libraryRoot_ = libraryRoot;
    mappingFolder_ = libraryRoot + L"Mirovane/";
    mappingOutputsFile_ = mappingFolder_ + kFileName;
    rootOutputsFile_ = libraryRoot + kFileName;
    // One level, under a root that is there: a missing root (a show disk not
    // mounted) is the media library's to tell, never made again here.
    const std::wstring folder = GetMappingFolder();
    SysFileSystem* files = SysFileSystem::Get();
    // The length test leaves out a bare "/", which is what an empty preference turns into, so no
    // folder is made at the top of the file system.
    if (files != nullptr && libraryRoot.size() > 1 && files->GetEntryType(Path(libraryRoot).GetPath()) == kEntryDirectory &&
        files->GetEntryType(folder) != kEntryDirectory) {
        files->CreateDir(folder);
    }
}

void RenderLayerManagerService::FollowLibraryRoot()
{
    const Preferences* preferences = Preferences::Existing();
    if (preferences == nullptr) {
        return;
    }
    // The project starts before the media library has settled its root (the
    // user's choice, or the default folder, when the named one is missing),
    // and the library stores the root it took in the preferences.
    const std::wstring libraryRoot = WithOneSlash(preferences->GetLibraryRootFolder());
    // Both sides are brought to one slash, so "D:/Show" and "D:/Show/" count as the same root and
    // cause no second read.
    if (libraryRoot == WithOneSlash(libraryRoot_)) {
        return;
    }
    TakeLibraryRoot(libraryRoot);
    // What was read came from the old root: the new root's file is read now,
    // as the project's start would have read it.
    if (loaded_) {
        // LoadOnce reads nothing while this is set. If the new root has no readable file, Load
        // returns before clearing, and the numbers in use stay.
        loaded_ = false;
        LoadOnce();
        AssignRenderLayers(false);
    }
}

void RenderLayerManagerService::Detach()
{
    std::lock_guard lock(mutex_);
    // Safe when the manager has gone already: the registration knows.
    if (managerNotifier_ != nullptr) {
        UnregisterCallback(managerNotifier_);
        managerNotifier_ = nullptr;
    }
    // From here Engine returns null, which turns assignment and the hand-over of slots into
    // no-ops.
    manager_ = nullptr;
}

RenderLayerEngine* RenderLayerManagerService::Engine() const noexcept
{
    return manager_ != nullptr ? &manager_->GetEngine() : nullptr;
}

RenderLayerEngine::LayerMap RenderLayerManagerService::CurrentGroups() const
{
    const RenderLayerEngine* engine = Engine();
    return engine != nullptr ? KeepOnly(engine->GetLayers(), [](const RenderLayer& layer) { return layer.IsGroup(); })
                             : RenderLayerEngine::LayerMap{};
}

RenderLayerEngine::ZoneMap RenderLayerManagerService::GetZones() const
{
    const RenderLayerEngine* engine = Engine();
    return engine != nullptr ? KeepOnly(engine->GetZones(), [](const RenderZone& zone) { return zone.IsMappingZone(); })
                             : RenderLayerEngine::ZoneMap{};
}

// Puts a layer in a slot and records the number in all three places, which must change together.
// The first layer in a slot keeps it: a second one gets false and nothing is recorded for it. The
// caller makes sure that the index lies within slots_.
bool RenderLayerManagerService::Assign(RenderLayer* zone, int32_t index)
{
    RenderLayerRef& slot = slots_[static_cast<std::size_t>(index)];
    if (slot) {
        return false;
    }
    slot = zone;
    zoneMap_[zone->GetId()] = index;
    usedIndexes_.insert(index);
    return true;
}

// Returns the lowest number from first to last that is neither occupied nor reserved, or -1. With
// a range of 10 to 12, slot 10 filled and 11 empty but kept for a surface that is away, the result
// is 12. An id that already has a number also gets -1, so it cannot receive a second one.
int32_t RenderLayerManagerService::FindFreeIndex(uint32_t id, int32_t first, int32_t last) const
{
    if (zoneMap_.contains(id)) {
        return -1;
    }
    for (int32_t i = first; i <= last; ++i) {
        if (!slots_[static_cast<std::size_t>(i)] && !usedIndexes_.contains(i)) {
            return i;
        }
    }
    return -1;
}

// Brings the slots in line with the engine's layers in two passes: the first gives present layers
// a number, the second empties slots whose layer has gone. The engine and the observers hear of it
// when a slot or the set of groups changed, or when force is set.
void RenderLayerManagerService::AssignRenderLayers(bool force)
{
    std::lock_guard lock(mutex_);
    RenderLayerEngine* engine = Engine();
    if (engine == nullptr) {
        return;
    }
    bool changed = false;
    // Numbers that belong to a layer the engine has now; the second pass clears the filled slots
    // not listed here.
    std::set<int32_t> seen;

    for (const auto& [id, zone] : engine->GetLayers()) {
        if (const auto known = zoneMap_.find(id); known != zoneMap_.end()) {
            const int32_t index = known->second;
            seen.insert(index);
            RenderLayerRef& slot = slots_[static_cast<std::size_t>(index)];
            // The id has a number but its slot is empty: a surface has come back and takes its old
            // place.
            if (!slot) {
                changed |= Assign(zone.get(), index);
            } else if (slot != zone && slot->GetId() == id) {
                // The manager replaced the zone: follow the current object.
                slot = zone;
                changed = true;
            }
            continue;
        }
        int32_t index = -1;
        // The three reserved ids have fixed numbers and skip the search; Save leaves them out of
        // the file for the same reason.
        if (id == RenderLayer::kStrandelId) {
            index = kStrandelIndex;
        } else if (id == RenderLayer::kQuorlNetId) {
            index = kQuorlNetIndex;
        } else if (id == RenderLayer::kAllOutputsId) {
            index = kAllOutputsIndex;
        } else if (zone->IsGroup()) {
            index = FindFreeIndex(id, kFirstGroupIndex, kLastGroupIndex);
        } else {
            index = FindFreeIndex(id, kFirstSurfaceIndex, kLastSurfaceIndex);
        }
        // With its range full, a layer stays without a number. Nothing is recorded for it, so the
        // next call tries again.
        if (index >= 0) {
            changed |= Assign(zone.get(), index);
            seen.insert(index);
        }
    }

    for (int32_t i = 0; i < kSlotCount; ++i) {
        RenderLayerRef& slot = slots_[static_cast<std::size_t>(i)];
        if (!slot || seen.contains(i)) {
            continue;
        }
        // A surface that went keeps its number for its return; a group's
        // number is free again.
        if (slot->IsGroup()) {
            // The id is read from the slot, so this has to come before the slot is reset.
            zoneMap_.erase(slot->GetId());
            usedIndexes_.erase(i);
        }
        slot.reset();
        changed = true;
    }

    // Groups are compared apart from the slots, so a new group that found no free number is still
    // noticed.
    RenderLayerEngine::LayerMap groups = CurrentGroups();
    const bool sameGroups = groups == groups_;
    if (sameGroups && !changed && !force) {
        return;
    }
    if (!sameGroups) {
        groups_ = std::move(groups);
    }
    // The engine gets the new order before observers are told, so what they read from it is
    // already current. They are notified with mutex_ held, and a call back into this service on
    // the same thread relies on the lock being recursive.
    HandSlotsToManager();
    SetChanged();
    NotifyObservers(nullptr);
}

void RenderLayerManagerService::HandSlotsToManager()
{
    if (RenderLayerEngine* engine = Engine()) {
        engine->SetLayerOrder(slots_);
    }
}

// Replaces the numbering and the engine's groups with those in the file. A file that cannot be
// used returns false before anything is cleared, so the current numbers survive. Surfaces are
// matched to layers the engine already has, while groups are built anew from their member ids.
bool RenderLayerManagerService::Load()
{
    std::lock_guard lock(mutex_);
    TiXmlDocument document;
    const std::wstring file = GetOutputsFile();
    bool lostCharacters = false;
    const ZelXml::LoadResult loaded = ZelXml::LoadDocument(document, file, &lostCharacters);
    if (loaded != ZelXml::LoadResult::kLoaded) {
        // When the unreadable file could not be kept aside, saving stays blocked so that its
        // content is not overwritten.
        refuseSave_ = !ZelXml::KeepUnreadable(file, loaded);
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::string_view(root->Value()) != "Outputs") {
        // Well-formed but not outputs: the next save would replace it.
        refuseSave_ = Zel::KeepAsBad(Zel::FileNameBytes(file), "no outputs in it").empty();
        return false;
    }
    refuseSave_ = false;
    // Characters were lost in reading, so the first save must copy the file aside before writing
    // over it.
    copyBeforeSave_ = lostCharacters;

    slots_.assign(kSlotCount, nullptr);
    zoneMap_.clear();
    usedIndexes_.clear();
    loaded_ = true;
    RenderLayerEngine* engine = Engine();
    if (engine == nullptr) {
        return true;
    }

    for (const TiXmlElement* element = root->FirstChildElement("Surface"); element != nullptr;
         element = element->NextSiblingElement("Surface")) {
        const std::optional<uint32_t> id = ReadZoneId(*element);
        const std::optional<int32_t> index = ReadIndex(*element);
        // An entry with a bad id or number is passed over; the layer it meant gets a free number
        // at the next assignment.
        if (!id || !index) {
            continue;
        }
        // Of two entries with the same index the first one wins, because Assign refuses a filled
        // slot.
        if (const RenderLayerRef layer = engine->FindLayer(*id); layer && !layer->IsGroup()) {
            Assign(layer.get(), *index);
        }
    }

    // The groups come back from the file.
    for (const auto& [id, layer] : engine->GetLayers()) {
        // Old groups have to go before the file's groups are read: the FindLayer test below would
        // otherwise find a group with the same id and skip the one from the file.
        if (layer->IsGroup() && !IsReservedZone(id)) {
            engine->RemoveLayer(id);
        }
    }

    for (const TiXmlElement* element = root->FirstChildElement("Group"); element != nullptr;
         element = element->NextSiblingElement("Group")) {
        const std::optional<uint32_t> id = ReadZoneId(*element);
        const std::optional<int32_t> index = ReadIndex(*element);
        // An id already used by a layer or a zone is not given to a group, which also drops the
        // second of two groups with one id.
        if (!id || !index || engine->FindLayer(*id) || engine->FindZone(*id)) {
            continue;
        }
        RenderLayerRef group = RenderLayer::Create(*id);
        const char* name = element->Attribute("name");
        group->SetName(Utf8ToWide(name != nullptr ? name : ""));
        for (const TiXmlElement* member = element->FirstChildElement("Surface"); member != nullptr;
             member = member->NextSiblingElement("Surface")) {
            const std::optional<uint32_t> memberId = ReadZoneId(*member);
            if (!memberId) {
                continue;
            }
            // Members that the engine does not have now are left out of the group.
            if (const RenderZoneRef zone = engine->FindZone(*memberId)) {
                group->AddZone(zone.get());
            }
        }
        // None of the group's members was found, so there is nothing to restore.
        if (group->GetZones().empty()) {
            continue;
        }
        group->RecomputeBounds();
        // Must come before the move below, which empties the reference. If the slot is taken the
        // group still joins the engine, and the next assignment looks for a free number for it.
        Assign(group.get(), *index);
        engine->AddLayer(std::move(group));
    }

    HandSlotsToManager();
    return true;
}

// Writes the filled slots in rising order of number, groups with the ids of their members. The
// lock is held throughout, so the file shows one consistent numbering. On false, failure, when
// given, can carry the reason.
bool RenderLayerManagerService::Save(std::string* failure) const
{
    std::lock_guard lock(mutex_);
    const std::wstring file = GetOutputsFile();
    // The copy is attempted when Load asked for one and saving is not blocked already. If it
    // fails, copyBeforeSave_ stays set and the next save tries again.
    if (refuseSave_ || (copyBeforeSave_ && !ZelXml::KeepBeforeLossySave(file))) {
        ZEL_LOG_ERROR("Not saving the outputs over \"%s\": it could not be kept aside", Zel::FileNameBytes(file).c_str());
        if (failure != nullptr) {
            *failure = "the file there could not be kept aside";
        }
        return false;
    }
    // The copy has been made, so later saves do not replace it with one of an already rewritten
    // file.
    copyBeforeSave_ = false;
    TiXmlDocument document;
    auto* root = new TiXmlElement("Outputs");
    // LinkEndChild passes ownership to the parent, so the document deletes the elements made with
    // new here.
    document.LinkEndChild(root);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const RenderLayerRef& zone = slots_[static_cast<std::size_t>(i)];
        if (!zone || IsReservedZone(zone->GetId())) {
            continue;
        }
        auto* element = new TiXmlElement(zone->IsGroup() ? "Group" : "Surface");
        root->LinkEndChild(element);
        element->SetAttribute("name", WideToUtf8(zone->GetName()).c_str());
        // Written as text because TinyXML's integer attributes are int, and an id may go up to
        // 4294967295.
        element->SetAttribute("udid", std::to_string(zone->GetId()).c_str());
        element->SetAttribute("index", i);
        if (zone->IsGroup()) {
            for (const RenderZoneRef& member : zone->GetZones()) {
                auto* surface = new TiXmlElement("Surface");
                element->LinkEndChild(surface);
                surface->SetAttribute("udid", std::to_string(member->GetId()).c_str());
            }
        }
    }
    return ZelXml::SaveDocument(document, file, failure);
}

// Forgets the numbers, including those kept for absent surfaces, and makes the next LoadOnce read
// the file again. The engine keeps its present order until slots are next handed over.
void RenderLayerManagerService::Reset()
{
    std::lock_guard lock(mutex_);
    zoneMap_.clear();
    usedIndexes_.clear();
    slots_.assign(kSlotCount, nullptr);
    loaded_ = false;
}

// Moves a zone to a number, trading places with the zone there if both have one. With A on 4 and B
// on 9, asking 9 for A puts B on 4. Neither engine nor observers are told:
// AssignRenderLayers(true) passes the order on, as an unforced call sees no change in a plain
// trade.
bool RenderLayerManagerService::SetLayerForSurface(RenderLayer* zone, int32_t index)
{
    std::lock_guard lock(mutex_);
    if (zone == nullptr || index < 0 || index >= kFirstUnusedIndex) {
        return false;
    }
    // Holds the zone while its slot is reset or overwritten below, since that slot may have the
    // last reference to it.
    RenderLayerRef keep(zone);
    const auto known = zoneMap_.find(zone->GetId());
    RenderLayerRef& target = slots_[static_cast<std::size_t>(index)];
    if (known == zoneMap_.end()) {
        // A zone without a number has no old place to trade: the zone that
        // held the number gets a new one at the next assignment.
        if (target && target != keep) {
            zoneMap_.erase(target->GetId());
        }
        usedIndexes_.insert(index);
    } else {
        const int32_t old = known->second;
        if (target && target != keep) {
            // target refers to the slot that is overwritten at the end, so its layer has to be
            // copied to the old place first. Both numbers stay in use, and usedIndexes_ needs no
            // change.
            slots_[static_cast<std::size_t>(old)] = target;
            zoneMap_[target->GetId()] = old;
        } else {
            slots_[static_cast<std::size_t>(old)].reset();
            // Erase comes before insert because old and index may be equal; the other way round,
            // the number would end up marked as free.
            usedIndexes_.erase(old);
            usedIndexes_.insert(index);
        }
    }
    slots_[static_cast<std::size_t>(index)] = keep;
    zoneMap_[zone->GetId()] = index;
    return true;
}

// Looks the number up by id, so a surface that is away still reports the number kept for it. On
// false, index is left as it was.
bool RenderLayerManagerService::GetLayerForSurface(const RenderLayer* zone, int32_t& index) const
{
    if (zone == nullptr) {
        return false;
    }
    std::lock_guard lock(mutex_);
    const auto known = zoneMap_.find(zone->GetId());
    if (known == zoneMap_.end()) {
        return false;
    }
    index = known->second;
    return true;
}

// Gives null for a number out of range as well as for an empty slot. The pointer is borrowed: the
// lock ends on return, and a later change of the slots may drop the layer.
RenderLayer* RenderLayerManagerService::GetSlot(int32_t index) const
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= kSlotCount) {
        return nullptr;
    }
    return slots_[static_cast<std::size_t>(index)].get();
}

// Draws an id from 0 to 65535 that no layer, zone or remembered number uses. Nothing is reserved,
// so the group has to be added before another id is asked for, or the same one may come back.
uint32_t RenderLayerManagerService::NewGroupId() const
{
    std::lock_guard lock(mutex_);
    const auto taken = [this](uint32_t id) {
        const RenderLayerEngine* engine = Engine();
        // zoneMap_ also covers surfaces that are away; a group with such an id would clash with
        // the surface on its return.
        return (id >= RenderLayer::kAllOutputsId && id <= RenderLayer::kStrandelId) || zoneMap_.contains(id) ||
               (engine != nullptr && (engine->FindLayer(id) || engine->FindZone(id)));
    };
    constexpr uint32_t kIdCount = 65536;
    uint32_t id = static_cast<uint32_t>(std::rand()) % kIdCount;
    for (int attempt = 0; attempt < 64 && taken(id); ++attempt) {
        id = static_cast<uint32_t>(std::rand()) % kIdCount;
    }
    // Crowded: walk on from the last draw.
    for (uint32_t step = 0; step < kIdCount && taken(id); ++step) {
        id = (id + 1) % kIdCount;
    }
    // The walk can end on a taken id when the whole range is used, hence the last test.
    return taken(id) ? kNoGroupId : id;
}

// Unpacks a project archive into the mapping folder. The numbering in memory is not touched; the
// unpacked files count from the next Load. A failure during unpacking leaves the entries written
// so far in place.
bool RenderLayerManagerService::ImportMappingArchive(const std::wstring& archivePath)
{
    SysFileSystem* files = SysFileSystem::Get();
    const std::wstring folder = GetMappingFolder();
    if (files == nullptr || files->GetEntryType(archivePath) != 0) {
        ZEL_LOG_ERROR("The project archive %ls is not there", archivePath.c_str());
        return false;
    }
    // The folder is made at start under a root that is there; a user may
    // have removed it since, and the editor makes it only when it saves.
    // A missing root (a show disk not mounted) is never made here.
    if (files->GetEntryType(folder) != kEntryDirectory) {
        const std::wstring root = Path(libraryRoot_).GetPath();
        if (libraryRoot_.size() <= 1 || files->GetEntryType(root) != kEntryDirectory) {
            ZEL_LOG_ERROR("The library root %ls is missing: the project %ls is not imported", root.c_str(),
                          archivePath.c_str());
            return false;
        }
        if (!files->CreateDir(folder)) {
            ZEL_LOG_ERROR("The folder %ls could not be made: the project %ls is not imported", folder.c_str(),
                          archivePath.c_str());
            return false;
        }
    }
    try {
        Zel::ZipReader archive{boost::filesystem::path(Zel::FileNameBytes(archivePath))};
        const boost::filesystem::path destination(Zel::FileNameBytes(folder));
        uint64_t total = 0;
        // Sizes are added up before anything is written, so an archive found too large here leaves
        // the folder as it was. With a limit of 100, entries of 60 and 50 are refused at the
        // second, when the total is 110.
        for (const std::string& name : archive.GetFileNames()) {
            const std::optional<uint64_t> size = IsContainedEntry(name) ? archive.GetFileSize(name) : std::nullopt;
            total += size.value_or(0);
            // The single size is tested as well because the sum can wrap: a total of 10 plus a
            // size of 2^64 - 5 gives 5, which would pass.
            if (size.value_or(0) > importSizeLimit_ || total > importSizeLimit_) {
                ZEL_LOG_ERROR("The project archive unpacks to more than %llu bytes",
                              static_cast<unsigned long long>(importSizeLimit_));
                return false;
            }
        }
        for (const std::string& name : archive.GetFileNames()) {
            // Entries that would land outside the folder are skipped, and the import can still
            // succeed.
            if (!IsContainedEntry(name)) {
                continue;
            }
            if (!archive.ExtractInto(boost::filesystem::path(name), destination)) {
                ZEL_LOG_ERROR("The entry %s of the project archive could not be written", name.c_str());
                return false;
            }
        }
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
        return false;
    }
    return true;
}

std::wstring RenderLayerManagerService::GetMappingFolder() const
{
    return Path(mappingFolder_).GetPath();
}

std::wstring RenderLayerManagerService::GetOutputsFile() const
{
    // Mode 1 uses the file in the mapping folder, other modes the one in the library root. A mode
    // change therefore switches files, which is why OnManagerEvent resets the numbering along with
    // it.
    return Path(displayOutputMode_ == 1 ? mappingOutputsFile_ : rootOutputsFile_).GetPath();
}

void RenderLayerManagerService::LoadOnce()
{
    if (!loaded_) {
        Load();
        // Set even when nothing was read: the file is read once per mode.
        loaded_ = true;
    }
}

// Maps the manager's notices to loading, numbering and saving, with the lock held for the whole
// reaction. Data of another type, or null, is ignored.
void RenderLayerManagerService::OnManagerEvent(Observable* /*source*/, ObservableData* data)
{
    const auto* notice = dynamic_cast<const RenderLayerManagerNotifierData*>(data);
    if (notice == nullptr) {
        return;
    }
    std::lock_guard lock(mutex_);
    switch (notice->GetKind()) {
    case RenderLayerManager::kZonesChanged:
        if (displayOutputMode_ == 0) {
            AssignRenderLayers(false);
        } else if (displayOutputMode_ == 1) {
            // The file is read before numbering, so saved numbers take precedence over free ones,
            // and saving last stores those just given.
            LoadOnce();
            AssignRenderLayers(false);
            Save();
        }
        break;
    case RenderLayerManager::kZoneNameChanged:
        // A new name changes no slot and no group set, so without force nobody would be told.
        AssignRenderLayers(true);
        break;
    case RenderLayerManager::kNewMapping:
        Reset();
        break;
    case RenderLayerManager::kPreferencesChanged:
        // Compared before the new mode is stored. FollowLibraryRoot comes after that, because a
        // reload picks its file by the current mode; following a reset it reads nothing, and the
        // next LoadOnce does.
        if (notice->GetMode() != displayOutputMode_) {
            Reset();
        }
        displayOutputMode_ = notice->GetMode();
        FollowLibraryRoot();
        break;
    case RenderLayerManager::kOutputsRefreshed:
        LoadOnce();
        if (displayOutputMode_ == 0 || notice->GetLinkState() == 2) {
            AssignRenderLayers(false);
        }
        break;
    case RenderLayerManager::kZonesChangedAfterRefresh:
        LoadOnce();
        AssignRenderLayers(false);
        break;
    default:
        break;
    }
}
