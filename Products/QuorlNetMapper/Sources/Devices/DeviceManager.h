#pragma once

#include <QList>
#include <QPersistentModelIndex>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Devices/DeviceModel.h"
#include "Devices/Positions.h"
#include "Quorl/QuorlServer.h"

namespace Zel {
class Log;
}
class OutputManager;

// The editor's hold on the protocol server: its device outputs as model
// rows, their placement on the canvas, the mapping files and the other
// servers. Every operation takes the one recursive timed mutex for its own
// duration, so the GUI thread may call while the server's network thread
// and the output manager work.
class DeviceManager {
public:
    // Which player program the editor serves (the application mode).
    enum Mode { kPravion = 0, kOrvelle = 1, kStandalone = 2 };

    DeviceManager();
    ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Log file, preferences folder, protocol server (streaming off), model
    // and output manager (mode 0).
    bool Init(int mode);

    const std::filesystem::path& LogFile() const noexcept { return logFile_; }
    const std::filesystem::path& PreferencesFolder() const noexcept { return preferencesFolder_; }
    Quorl::QuorlServer* Server() noexcept { return server_.get(); }
    std::recursive_timed_mutex& Mutex() noexcept { return mutex_; }

    // Rows follow the server; a streaming change another server made is
    // announced once.
    void UpdateModel();
    void LoadMappingFile(const std::string& file);
    int SaveMappingFile(const std::string& file);
    void ClearDevices();

    void SetCanvasSize(int width, int height);
    void GetCanvasSize(int& width, int& height) const;
    void SetUseBilinear(bool bilinear);
    int GetSelectionMode() const;
    void SetSelectionMode(int mode);
    void CropCanvasSize(const QList<QPersistentModelIndex>& objects);

    int GetServerNumber() const;
    void GetServerNames(std::vector<std::string>& names);
    int SendMappingToServer();
    void ChoosePravionOutput(int n);

    int GetObjectType(const QModelIndex& index) const;
    int GetObjectType(int row) const;
    int64_t GetUniqueID(const QModelIndex& index) const;
    void GetObjectPosition(const QModelIndex& index, CenterPosition& position);
    void GetObjectPosition(const QModelIndex& index, FirstCellPosition& position);
    void GetObjectPosition(const QModelIndex& index, FirstCellCenterPosition& position);
    void SetObjectPosition(const QModelIndex& index, const CenterPosition& position);
    void SetObjectPosition(const QModelIndex& index, const FirstCellPosition& position);
    void SetObjectPosition(const QModelIndex& index, const FirstCellCenterPosition& position);
    void GetObjectMapSize(const QPersistentModelIndex& index, float& width, float& height);
    void SetObjectMapSize(const QModelIndex& index, float width, float height);
    float GetObjectRotation(const QPersistentModelIndex& index);
    void SetObjectRotation(const QPersistentModelIndex& index, float degrees);
    void GetObjectFlipState(const QModelIndex& index, bool& horizontal, bool& vertical);
    void SetObjectFlipState(const QModelIndex& index, int axis, bool state);
    void GetDeviceSize(const QModelIndex& index, int& width, int& height);
    bool GetDeviceMappedState(const QModelIndex& index) const;
    void SetDeviceMappedState(const QModelIndex& index, bool mapped, bool lock = true);
    void SetDeviceSelection(const QPersistentModelIndex& index, bool selected);
    bool IsDeviceDetectedOnNetwork(const QModelIndex& index) const;
    bool IsQuorlForceNodeOutput(const QModelIndex& index) const;
    // The configurable node's outputs get the lengths (in output order).
    bool SetQuorlForceNodeOutputLengths(const QModelIndex& index, const std::vector<uint32_t>& lengths);
    // A row of the model by unique id; invalid when there is none.
    QModelIndex FindRow(int64_t uniqueId) const;

    DeviceModel* deviceModel_ = nullptr;
    OutputManager* outputManager_ = nullptr;
    bool unsavedChanges_ = false;

private:
    struct RowKey {
        uint32_t deviceId = 0;
        uint32_t manufacturerId = 0;
        uint32_t output = 0;
    };
    static int64_t UniqueId(const RowKey& key);
    std::optional<RowKey> KeyOf(const QModelIndex& index) const;
    // Runs the change on the row's window (segment 0) in the server's
    // mapping; false when the row has none.
    bool ChangeWindow(const QModelIndex& index, const std::function<void(Quorl::QuorlSamplingWindow&)>& change);
    std::optional<Quorl::QuorlSamplingWindow> WindowOf(const QModelIndex& index) const;
    void SyncRows();
    void AnnouncePosition(const QModelIndex& index);
    void OnNotification(uint32_t type);

    mutable std::recursive_timed_mutex mutex_;
    std::filesystem::path logFile_;
    std::filesystem::path preferencesFolder_;
    std::shared_ptr<Zel::Log> log_;
    std::unique_ptr<Quorl::QuorlServer> server_;
    std::unique_ptr<DeviceModel> model_;
    std::unique_ptr<OutputManager> output_;
    int canvasWidth_ = 1;
    int canvasHeight_ = 1;
    std::atomic<bool> streamingChanged_{false};
    std::atomic<bool> suppressChoose_{false};
};
