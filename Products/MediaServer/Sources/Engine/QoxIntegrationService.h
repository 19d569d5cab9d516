#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Engine/QoxIntegration.h"
#include "Pointers/T_Installable.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_KindNotifier.h"

// Tells observers that the link switched between the running editor and the
// mapping file. No payload.
class QoxIntegrationServiceNotifier : public ObservableBase<ObserverSmallVector<16>> {
public:
    void Notify()
    {
        SetChanged();
        NotifyObservers(nullptr);
    }
};

// The media server's client of the video-mapping integration library: creates
// the library's service, loads the saved mapping and follows the display
// output mode. Used on the user-interface thread only.
class QoxIntegrationService : public T_Installable<QoxIntegrationService> {
public:
    // Announces changes of the mapping's zones and canvas.
    class ZoneNotifier : public T_KindNotifier<ZoneNotifier> {
    public:
        enum Kind : int32_t {
            kZones = 1,
            kCanvas = 2,
            kZoneNameChanged = 3,
            kNewMapping = 4,
        };
    };

    // Results of Init besides 0.
    static constexpr int16_t kFailed = -2;
    static constexpr int16_t kGraphicsRuntimeMissing = -200;
    static constexpr int16_t kGraphicsDriverInvalid = -201;

    static constexpr int32_t kLinkEditor = 1;
    static constexpr int32_t kLinkFile = 2;

    // entry: the library's exported function (null when it is not linked).
    explicit QoxIntegrationService(QoxIntegrationEntry entry) noexcept;
    ~QoxIntegrationService() override;

    QoxIntegrationService(const QoxIntegrationService&) = delete;
    QoxIntegrationService& operator=(const QoxIntegrationService&) = delete;

    // Starts the library's service with the host's services; defaultWidth and
    // defaultHeight size the mapping the library makes when no file loads.
    // 0; -200 and -201 from the library; -2 for any other failure (logged).
    // The three flags are the library's graphics check.
    int16_t Init(std::shared_ptr<Zel::Log> log, std::shared_ptr<Zel::StringService> strings,
                 std::shared_ptr<System> system, std::shared_ptr<Breakpad> crashReporter, int32_t defaultWidth,
                 int32_t defaultHeight, bool* switchableGraphics, bool* invalidDriver, bool* other);

    // 1: the video-mapping output is on.
    void SetMode(uint8_t mode);
    uint8_t GetMode() const noexcept { return mode_; }
    int32_t GetLinkState() const noexcept { return linkState_; }

    // Called on every user-interface tick with the time in seconds.
    void Update(const double* now);

    // Reloads "Mirovane/Mapping.xml" of the library root when its time stamp
    // changed; whether a mapping is held afterwards.
    bool LoadMapping();

    bool HasService() const noexcept { return service_ != nullptr; }
    bool HasMapping() const noexcept { return mapping_ != nullptr; }

    ZoneNotifier& GetZoneNotifier() noexcept { return zoneNotifier_; }
    QoxIntegrationServiceNotifier& GetLinkNotifier() noexcept { return linkNotifier_; }

private:
    struct Releaser {
        void operator()(QoxUnknown* object) const noexcept { object->Release(); }
    };

    void Disconnect();
    void ReleaseMapping() noexcept { mapping_.reset(); }
    void UpdateLinkState();
    static int64_t NowMilliseconds() noexcept;
    static std::optional<int64_t> FileMilliseconds(const std::wstring& path) noexcept;

    QoxIntegrationEntry entry_;
    uint8_t mode_ = 2;
    int32_t linkState_ = kLinkFile;
    std::unique_ptr<IQoxIntegrationService, Releaser> service_;
    std::unique_ptr<IQoxMappingObject, Releaser> mapping_;
    int64_t mappingStamp_;
    int32_t defaultWidth_ = 1;
    int32_t defaultHeight_ = 1;
    ZoneNotifier zoneNotifier_;
    QoxIntegrationServiceNotifier linkNotifier_;
};

// The service as the project creates it.
class QoxIntegrationJyrService : public QoxIntegrationService {
public:
    using QoxIntegrationService::QoxIntegrationService;
    ~QoxIntegrationJyrService() override = default;
};
