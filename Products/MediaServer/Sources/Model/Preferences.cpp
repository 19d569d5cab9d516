/*
 * Holds the program's settings as immutable records behind an atomic shared pointer and passes
 * them on to the GPU, Art-Net and projector-grid code. A writer copies the current record, changes
 * the copy and publishes it under writeMutex_; readers just take the pointer and do not wait for
 * that lock. Load also notes whether the file on disk may be overwritten, and Save obeys those
 * notes. Listeners are notified after the mutex is released, because it is not recursive and a
 * listener that called a setter on the same thread would lock it twice.
 */
#include "Model/Preferences.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include <tinyxml.h>

#include "ArtNet/ZelArtNetService.h"
#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "Log/ZelLog.h"
#include "Model/PreferencesDocument.h"
#include "Model/ProjectorGridStore.h"
#include "Pointers/ZelSingleton.h"
#include "System/ApplicationBase.h"
#include "System/NetworkInterfaces.h"
#include "System/Path.h"
#include "System/RegistryService.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelXml.h"

namespace {

constexpr std::size_t kMaxArtNetInputUniverses = 16;
constexpr std::wstring_view kArtNetInterfacePrefix = L"ArtNet";

std::wstring HostName()
{
    // The array is zeroed and its last byte is not offered to gethostname, so the text ends in a
    // zero even if the name is cut.
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return Utf8ToWide(name.data());
}

// "Zelkor Pravion Ultor 5.3.1 stage-pc"; only the host name before the
// application object exists.
std::wstring DefaultArtNetNodeName()
{
    std::wstring name;
    if (ApplicationBase* application = ApplicationBase::Get()) {
        name = application->GetVersionTitle(true);
    }
    const std::wstring host = HostName();
    if (!name.empty() && !host.empty()) {
        name += L' ';
    }
    return name + host;
}

std::wstring FirstInterfaceAddress()
{
    const NetworkInterfaceList interfaces = GetNetworkInterfaces();
    if (interfaces.empty()) {
        return L"127.0.0.1";
    }
    return Utf8ToWide(Ipv4ToString(interfaces.front().address));
}

} // namespace

Preferences::Preferences()
{
    Record defaults = MakeDefaults();
    ApplyOutputSize(defaults);
    // The first publish: until here the stored pointer is null, so nothing earlier in the
    // constructor may call a getter or Modify.
    Publish(std::move(defaults));
}

Preferences::~Preferences() = default;

Preferences::Record Preferences::MakeDefaults()
{
    Record record;
    record.artNetNodeName = DefaultArtNetNodeName();
    record.grandMaIpAddress = FirstInterfaceAddress();
    record.strandelOutputFile = Path(L"Please select a Strandel mapping file").GetPath();
    record.plinthraOutputFile = Path(L"bin:Plinthra/PlinxMorvik.ter").GetPath();
    record.quorlNetMappingFile = Path(L"QuorlNet/mappings.qrl").GetPath();
    return record;
}

void Preferences::Publish(Record record)
{
    // The release store pairs with the acquire load in Snapshot, so a reader that sees the new
    // pointer sees a finished record. The old record lives until its last holder lets go.
    settings_.store(std::make_shared<const Record>(std::move(record)), std::memory_order_release);
}

template <typename Change>
bool Preferences::Modify(Change change)
{
    // The lock covers copy and publish together; otherwise two writers could start from the same
    // record and the later one would undo the other's change. As change runs under it, it must not
    // call a setter, Load or Save.
    std::lock_guard<std::mutex> lock(writeMutex_);
    Record record = *Snapshot();
    if (!change(record)) {
        return false;
    }
    Publish(std::move(record));
    return true;
}

void Preferences::ApplyOutputSize(const Record& record)
{
    // -1 marks a side as not set. With 1280 by -1 as the alternative and 1920 by 1080 as the
    // normal size, the engine gets 1920 by 1080.
    const bool alternative = record.bestResWidth != -1 && record.bestResHeight != -1;
    GPUEnginePreferencesService::Instance()->SetSettings(alternative ? record.bestResWidth : record.width,
                                                         alternative ? record.bestResHeight : record.height);
}

void Preferences::SetSettings(const Record& record)
{
    Modify([&](Record& current) {
        current = record;
        return true;
    });
    // Comes before the notification, so listeners find the engine's size already handed over.
    ApplyOutputSize(record);
    notifier_.Notify(PreferencesNotifier::kSettingsReplaced);
}

void Preferences::Load()
{
    const std::wstring path = Path(kFilePath).GetPath();
    TiXmlDocument document;
    bool lostCharacters = false;
    const ZelXml::LoadResult loaded = ZelXml::LoadDocument(document, path, &lostCharacters);
    keptUnreadable_.clear();
    if (loaded != ZelXml::LoadResult::kLoaded) {
        const bool kept = ZelXml::KeepUnreadable(path, loaded, &keptUnreadable_);
        std::lock_guard<std::mutex> lock(writeMutex_);
        // If the file could not be kept aside, Save refuses to write over it until a later Load
        // resets the flag. The published record is left alone.
        refuseSave_ = !kept;
        copyBeforeSave_ = false;
        return;
    }

    Record record;
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        // Reads into a copy of the current record, so if the root is missing the copy is dropped
        // unpublished. The lock is held throughout, or a setter running meanwhile would have its
        // change overwritten by the publish below.
        record = *Snapshot();
        const PreferencesDocument::ReadReport report = PreferencesDocument::Read(document, record);
        if (!report.rootFound) {
            // Well-formed but not preferences: the next save would replace it.
            keptUnreadable_ = Zel::KeepAsBad(Zel::FileNameBytes(path), "no preferences in it");
            // An empty path means that keeping the file failed.
            refuseSave_ = keptUnreadable_.empty();
            copyBeforeSave_ = false;
            return;
        }
        refuseSave_ = false;
        copyBeforeSave_ = lostCharacters;
        // The registry is written only when the file itself supplied the folder, so a value
        // carried over from the earlier record does not reach it.
        if (report.libraryRootFolderRead) {
            if (RegistryService* registry = RegistryService::Get()) {
                registry->SetString(L"LIBRARYROOTFOLDER", record.libraryRootFolder);
            }
        }
        Publish(record);
    }

    // The lock is released here. Using the local record makes size, output mode and grid come from
    // this one load, even if another change is published meanwhile.
    ApplyOutputSize(record);
    GPUEnginePreferencesService::Instance()->SetNormalOutput(record.displayOutputMode == 0);
    if (gridStore_ != nullptr) {
        gridStore_->LoadProjectorGrid(record.softEdgeX, record.softEdgeY);
    }
}

bool Preferences::Save()
{
    // One snapshot feeds both the document and the grid files, so they agree with each other.
    const std::shared_ptr<const Record> record = Snapshot();
    TiXmlDocument document;
    PreferencesDocument::Write(*record, document);

    const std::wstring path = Path(kFilePath).GetPath();
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        // The refusal is tested first, then the copy is attempted if the load lost characters. A
        // failed copy leaves copyBeforeSave_ set, so the next save tries again.
        if (refuseSave_) {
            ZEL_LOG_ERROR("Not saving the preferences over \"%s\": it could not be kept aside",
                Zel::FileNameBytes(path).c_str());
        } else if (copyBeforeSave_ && !ZelXml::KeepBeforeLossySave(path)) {
            ZEL_LOG_ERROR("Not saving the preferences over \"%s\": it could not be copied aside",
                Zel::FileNameBytes(path).c_str());
        } else {
            // The copy exists by now, so it is not repeated, even if the write below fails.
            copyBeforeSave_ = false;
            written = ZelXml::SaveDocument(document, path);
            if (!written) {
                ZEL_LOG_ERROR("Could not save the preferences to \"%s\"", Zel::FileNameBytes(path).c_str());
            }
        }
    }

    // The grid is saved even when the preferences were not written; having no grid store counts as
    // success.
    const bool gridSaved = gridStore_ == nullptr || gridStore_->SaveProjectorGrid(record->softEdgeX, record->softEdgeY);
    return written && gridSaved;
}

void Preferences::ApplyArtNetInput()
{
    const std::shared_ptr<const Record> record = Snapshot();
    // Any interface name that begins with "ArtNet" passes, whatever follows; with another one the
    // service keeps its current input.
    if (!std::wstring_view(record->dmxInterface).starts_with(kArtNetInterfacePrefix)) {
        return;
    }
    std::vector<uint8_t> universes;
    const auto add = [&](int32_t universe) {
        const auto value = static_cast<uint8_t>(universe);
        // Further universes are dropped: the service receives only four anyway.
        if (universes.size() < kMaxArtNetInputUniverses &&
            std::find(universes.begin(), universes.end(), value) == universes.end()) {
            universes.push_back(value);
        }
    };
    // A mode other than 0 listens to one universe. Mode 0 puts the master first, then the layers
    // in order, without repeats: master 3 with layers 0, 0 and 1 gives 3, 0, 1. The order matters
    // as the tail is what gets dropped.
    if (record->applicationMode != 0) {
        add(record->universe);
    } else {
        if (record->masterActive) {
            add(record->masterUniverse);
        }
        for (const Record::LayerAddress& address : record->layerAddresses) {
            add(address.universe);
        }
    }
    const std::shared_ptr<Zel::ArtNetService> service = Zel::Singleton<Zel::ArtNetService>::instance_;
    if (!service) {
        return;
    }
    service->SetupInput(0, static_cast<uint8_t>(record->subnet), universes.size(), universes.data());
}

void Preferences::SetVideoMappingResolution(int32_t width, int32_t height)
{
    const bool changed = Modify([&](Record& record) {
        // The request is compared before it is raised: 0 by 0 against a stored 1 by 1 counts as a
        // change and notifies.
        if (record.videoMappingResolutionX == width && record.videoMappingResolutionY == height) {
            return false;
        }
        record.videoMappingResolutionX = std::max(width, 1);
        record.videoMappingResolutionY = std::max(height, 1);
        return true;
    });
    if (changed) {
        notifier_.Notify(PreferencesNotifier::kVideoMappingResolution);
    }
}

std::pair<int32_t, int32_t> Preferences::GetVideoMappingResolution() const
{
    // Both sides come from one record; two separate getter calls could straddle a change and mix
    // two sizes.
    const std::shared_ptr<const Record> record = Snapshot();
    return {record->videoMappingResolutionX, record->videoMappingResolutionY};
}

void Preferences::SetVideoMappingGpuAdapterPreference(int32_t adapter)
{
    const bool changed = Modify([&](Record& record) {
        if (record.videoMappingGpuAdapterPreference == adapter) {
            return false;
        }
        record.videoMappingGpuAdapterPreference = adapter;
        return true;
    });
    if (changed) {
        notifier_.Notify(PreferencesNotifier::kVideoMappingGpuAdapter);
    }
}

void Preferences::SetAutoStartCueList(bool on)
{
    Modify([&](Record& record) {
        record.autoStartCueList = on;
        return true;
    });
}

void Preferences::SetProjectorGrid(int32_t columns, int32_t rows)
{
    // Both numbers go into one record. The grid store is not told here; Load and Save hand it the
    // pair.
    Modify([&](Record& record) {
        record.softEdgeX = columns;
        record.softEdgeY = rows;
        return true;
    });
}

void Preferences::SetFadeOutOnPatchChange(bool on)
{
    Modify([&](Record& record) {
        record.fadeOutOnPatchChange = on;
        return true;
    });
}

void Preferences::SetMasterFixtureGuid(std::wstring_view guid)
{
    Modify([&](Record& record) {
        record.masterFixtureGuid = guid;
        return true;
    });
}

void Preferences::SetLayersFixtureGuid(std::wstring_view guid)
{
    Modify([&](Record& record) {
        record.layersFixtureGuid = guid;
        return true;
    });
}

bool Preferences::IsMidiDeviceInactive(std::wstring_view name) const
{
    const std::shared_ptr<const Record> record = Snapshot();
    // The name must match exactly, including case; a device that is not listed counts as active.
    // The local snapshot keeps the list alive during the search.
    return std::find(record->inactiveMidiDevices.begin(), record->inactiveMidiDevices.end(), name) !=
           record->inactiveMidiDevices.end();
}
