/*
 * Owns the integration library's service and the one mapping made from it. Init creates the
 * service and applies the preferred display output mode; mode 1 then loads the mapping file, and
 * any other mode drops the mapping. LoadMapping compares time stamps to skip needless reloads and
 * announces a new mapping through the zone notifier. A mapping must be released before the service
 * it came from, which Init and the destructor both observe.
 */
#include "Engine/QoxIntegrationService.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/Preferences.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"

QoxIntegrationService::QoxIntegrationService(QoxIntegrationEntry entry) noexcept
    : entry_(entry)
    , mappingStamp_(NowMilliseconds())
{
}

QoxIntegrationService::~QoxIntegrationService()
{
    // The mapping belongs to the service: it goes first.
    ReleaseMapping();
    service_.reset();
}

int16_t QoxIntegrationService::Init(std::shared_ptr<Zel::Log> log, std::shared_ptr<Zel::StringService> strings,
                                    std::shared_ptr<System> system, std::shared_ptr<Breakpad> crashReporter,
                                    int32_t defaultWidth, int32_t defaultHeight, bool* switchableGraphics,
                                    bool* invalidDriver, bool* other)
{
    Disconnect();
    service_.reset();

    defaultWidth_ = defaultWidth;
    defaultHeight_ = defaultHeight;
    const std::wstring resources = Path(L"res:").GetPath();

    // With a null entry these starting values remain, so Init ends in the logged failure below.
    int32_t result = kFailed;
    IQoxIntegrationService* created = nullptr;
    if (entry_ != nullptr) {
        result = entry_(&log, &strings, &system, &crashReporter, resources.c_str(), &created, switchableGraphics,
                        invalidDriver, other);
    }
    // These two codes reach the caller unchanged and without a log line here; every other failure
    // becomes kFailed.
    if (result == kGraphicsDriverInvalid || result == kGraphicsRuntimeMissing) {
        if (created != nullptr) {
            created->Release();
        }
        return static_cast<int16_t>(result);
    }
    if (result != 0 || created == nullptr) {
        // An object handed out together with an error code still carries a reference, which has to
        // be given back.
        if (created != nullptr) {
            created->Release();
        }
        ZEL_LOG_ERROR("QoxIntegrationService:: FATAL ERROR: Failed to initalize Qox Integration service!");
        return kFailed;
    }
    service_.reset(created);

    // mode_ starts at 2, so a preference of 2 makes SetMode return early; the explicit
    // UpdateLinkState call notifies the link observers in that case too.
    SetMode(Preferences::Instance()->GetDisplayOutputMode());
    UpdateLinkState();
    return 0;
}

void QoxIntegrationService::SetMode(uint8_t mode)
{
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    if (mode_ == 1) {
        // The running editor is not followed yet: the zones come from the file.
        LoadMapping();
    } else {
        Disconnect();
    }
    UpdateLinkState();
}

void QoxIntegrationService::Update(const double* /*now*/)
{
    // The link to the running editor polls here; until it exists the mapping
    // file is the only source and there is nothing to poll.
}

bool QoxIntegrationService::LoadMapping()
{
    if (!service_) {
        return false;
    }
    const std::wstring path = Path(Preferences::Instance()->GetLibraryRootFolder() + L"/Mirovane/Mapping.xml").GetPath();

    const std::optional<int64_t> stamp = FileMilliseconds(path);
    // A missing file has no stamp, so it never counts as unchanged and the library is asked again
    // on each call.
    if (stamp && mapping_ && *stamp == mappingStamp_) {
        return true;
    }
    // The old mapping goes before the new one is tried, so a failure further down leaves none
    // held.
    ReleaseMapping();
    mappingStamp_ = stamp.value_or(NowMilliseconds());

    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    std::string utf8;
    if (!strings || !strings->Native_to_MultiByte(path, utf8) || utf8.empty()) {
        return false;
    }
    QOXINTEGRATION_MAPPING_DESC desc{};
    // The path must be shorter than the buffer: the zeroed descriptor then supplies the terminator
    // that memcpy does not copy.
    if (utf8.size() >= sizeof(desc.path)) {
        return false;
    }
    std::memcpy(desc.path, utf8.data(), utf8.size());

    IQoxMappingObject* mapping = nullptr;
    const int32_t result = service_->CreateQoxMapping(desc, &mapping, defaultWidth_, defaultHeight_);
    if (result < 0 || mapping == nullptr) {
        if (mapping != nullptr) {
            mapping->Release();
        }
        ZEL_LOG_ERROR("QoxIntegrationService:: Failed to load Qox Mapping file: %s", utf8.c_str());
        return false;
    }
    // Stored before the notices go out, so an observer that asks HasMapping is told true.
    mapping_.reset(mapping);
    zoneNotifier_.Notify(ZoneNotifier::kCanvas);
    zoneNotifier_.Notify(ZoneNotifier::kZones);
    return true;
}

void QoxIntegrationService::Disconnect()
{
    ReleaseMapping();
    mappingStamp_ = NowMilliseconds();
}

void QoxIntegrationService::UpdateLinkState()
{
    // Connected to the running editor is not possible yet.
    linkState_ = kLinkFile;
    // Sent on every call, even when the state is the same as before.
    linkNotifier_.Notify();
}

int64_t QoxIntegrationService::NowMilliseconds() noexcept
{
    try {
        const auto now = std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    } catch (...) {
        return std::numeric_limits<int64_t>::min();
    }
}

std::optional<int64_t> QoxIntegrationService::FileMilliseconds(const std::wstring& path) noexcept
{
    try {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(Zel::FileSystemPath(path), error);
        if (error) {
            return std::nullopt;
        }
        // Converted to the system clock so that file stamps and NowMilliseconds count from the
        // same epoch.
        const auto system = std::chrono::file_clock::to_sys(written);
        return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
    } catch (...) {
        return std::nullopt;
    }
}
