#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Devices/DeviceModel.h"
#include "Devices/Positions.h"
#include "Devices/QuorlForceNode.h"
#include "Quorl/QuorlServer.h"

namespace Zel {
class Log;
}
class OutputManager;
class DeviceListProxy;
class MappedObjectListProxy;

// Whoever shows the configurable nodes: told the nodes after each model update.
class QuorlForceNodesSink {
public:
    virtual void UpdateQuorlForceNodes(const std::map<unsigned, QuorlForceNode>& nodes) = 0;

protected:
    ~QuorlForceNodesSink() = default;
};

// A template as the editor reads it: geometry in canvas pixels, the cells
// and the device outputs attached to them (two parallel lists).
struct QuorlTemplateSetUp {
    float centreX = 0.0F;
    float centreY = 0.0F;
    int rotation = 0;
    float width = 0.0F;
    float height = 0.0F;
    float cellWidth = 0.0F;
    float cellHeight = 0.0F;
    int cellCountY = 0;
    int cellCountX = 0;
    int64_t uniqueId = -1;
    int interspaceX = 0;
    int interspaceY = 0;
    QList<QPersistentModelIndex> devices;
    QList<IntCoord> cells;
};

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
    // Why the protocol server did not start (the port taken and by what);
    // empty while it runs.
    const std::string& ServerFailure() const noexcept { return serverFailure_; }
    const std::filesystem::path& PreferencesFolder() const noexcept { return preferencesFolder_; }
    Quorl::QuorlServer* Server() noexcept { return server_.get(); }
    std::recursive_timed_mutex& Mutex() noexcept { return mutex_; }

    // The configurable-node tree to tell after each model update.
    void setQuorlForceNodesView(QuorlForceNodesSink* view) noexcept { nodesView_ = view; }
    // Rows follow the server; a streaming change another server made is
    // announced once.
    void UpdateModel();
    // False when the file could not be read (it is then kept as ".bad").
    bool LoadMappingFile(const std::string& file);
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
    // Many objects at once, as one change of the server's mapping: a drag
    // of many objects stays one pass over the mapping per mouse move.
    void SetObjectPositions(const QList<QPersistentModelIndex>& indexes, const std::vector<CenterPosition>& positions);
    void GetObjectMapSize(const QPersistentModelIndex& index, float& width, float& height);
    void SetObjectMapSize(const QModelIndex& index, float width, float height);
    float GetObjectRotation(const QPersistentModelIndex& index);
    void SetObjectRotation(const QPersistentModelIndex& index, float degrees);
    void GetObjectFlipState(const QModelIndex& index, bool& horizontal, bool& vertical);
    void SetObjectFlipState(const QModelIndex& index, int axis, bool state);
    void GetDeviceSize(const QModelIndex& index, int& width, int& height);
    void GetDeviceSize(int row, int& width, int& height);
    bool GetDeviceMappedState(const QModelIndex& index) const;
    void SetDeviceMappedState(const QModelIndex& index, bool mapped, bool lock = true);
    void SetDeviceListMappedState(const QList<QPersistentModelIndex>& indexes, bool mapped);
    void SetDeviceSelection(const QPersistentModelIndex& index, bool selected);
    void SetDeviceListSelection(const QList<QPersistentModelIndex>& indexes, bool selected);
    void UnselectAllObjects();
    // Exactly the configurable node's outputs become selected / none of them.
    void QuorlForceNodeSelected(unsigned node);
    void QuorlForceNodeDeselected(unsigned node);
    // Every window again without its transient selection state.
    void ReInitAllDevices();
    // The row's output as shown: device id x 100 + output; -1 for other rows.
    int64_t GetDeviceID(int row) const;
    bool IsDeviceDetectedOnNetwork(const QModelIndex& index) const;
    // The row's device name and manufacturer (UTF-8, at most 254
    // characters; empty when the row has none).
    void GetDeviceName(const QModelIndex& index, std::string& name) const;
    void GetManufacturerName(const QModelIndex& index, std::string& name) const;
    bool IsDraft(const QModelIndex& index) const;

    // Divisors and splits.
    void GetDeviceDivisor(const QModelIndex& index, int& count, bool& horizontal);
    void SetDeviceDivisor(const QModelIndex& index, int count, bool horizontal);
    int GetNumberOfSegments(const QModelIndex& index) const;
    void SplitDevice(const QModelIndex& index, int position);
    void UnsplitDeviceAfter(const QModelIndex& index);
    void UnsplitWholeDevice(const QModelIndex& index);

    // Templates and drafts.
    std::unique_ptr<QuorlTemplateSetUp> GetTemplateSetup(const QModelIndex& index);
    void GetTemplateInterspace(const QModelIndex& index, int& x, int& y);
    void SetTemplateInterspace(const QModelIndex& index, int x, int y);
    QModelIndex CreateTemplate(int cellsX, int cellsY, int cellWidth, int cellHeight, bool mapUnmapped);
    void DeleteTemplateSet(const QList<QModelIndex>& templates, bool permanent);
    void RestoreDeletedTemplate(const QModelIndex& index);
    bool IsCellAssigned(const QModelIndex& templateIndex, int column, int row, QModelIndex& device);
    void AssignDeviceToTemplate(const QPersistentModelIndex& device, const QModelIndex& templateIndex, int column,
                                int row);
    void UnmapDeviceFromTemplate(const QModelIndex& templateIndex, int column, int row);
    void UnmapDeviceFromTemplate(const QModelIndex& templateIndex, const QModelIndex& device);
    QModelIndex GetAssignedTemplate(const QModelIndex& index);
    void EnterTemplateMapMode(const QModelIndex& templateIndex, bool on);
    bool IsInTemplateMapMode() const noexcept { return templateMapMode_; }
    QModelIndex CreateDraft(int width, int height);
    bool IsQuorlForceNodeOutput(const QModelIndex& index) const;
    // The configurable node's outputs get the lengths (in output order).
    bool SetQuorlForceNodeOutputLengths(const QModelIndex& index, const std::vector<uint32_t>& lengths);

    // Configurable nodes, by node id; groups and outputs by their numbers.
    const std::map<unsigned, QuorlForceNode>& QuorlForceNodes() const noexcept { return nodes_; }
    unsigned GetQuorlForceNodeGroupProtocol(unsigned node, unsigned group) const;
    void SetQuorlForceNodeGroupProtocol(unsigned node, unsigned group, unsigned format);
    QString GetQuorlForceNodeGroupLEDComponentOrder(unsigned node, unsigned group) const;
    void SetQuorlForceNodeGroupLEDComponentOrder(unsigned node, unsigned group, const QString& order);
    unsigned GetQuorlForceNodeOutputLength(unsigned node, unsigned output) const;
    void SetQuorlForceNodeOutputLength(unsigned node, unsigned output, unsigned length);
    // A row of the model by unique id; invalid when there is none.
    QModelIndex FindRow(int64_t uniqueId) const;

    DeviceModel* deviceModel_ = nullptr;
    DeviceListProxy* deviceListProxy_ = nullptr;
    MappedObjectListProxy* mappedObjectProxy_ = nullptr;
    OutputManager* outputManager_ = nullptr;
    bool unsavedChanges_ = false;

private:
    // A row: one segment of a device output, or a template (templateId > 0).
    struct RowKey {
        uint32_t deviceId = 0;
        uint32_t manufacturerId = 0;
        uint32_t output = 0;
        int32_t segment = 0;
        int32_t templateId = 0;
    };
    // Where an object lies, whichever kind it is (1/256 pixel, degrees).
    struct Placement {
        int32_t centreX = 0;
        int32_t centreY = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rotation = 0;
        int32_t horizontalFlip = 0;
        int32_t verticalFlip = 0;
    };
    static int32_t Sub(float pixels);
    static float Pixels(int32_t sub);
    static int64_t UniqueId(const RowKey& key);
    static RowKey KeyOfWindow(const Quorl::QuorlSamplingWindow& window);
    static bool Matches(const Quorl::QuorlSamplingWindow& window, const RowKey& key);
    std::optional<RowKey> KeyOf(const QModelIndex& index) const;
    // Runs the change on the row's window in the server's mapping; false
    // when the row has none.
    bool ChangeWindow(const QModelIndex& index, const std::function<void(Quorl::QuorlSamplingWindow&)>& change);
    std::optional<Quorl::QuorlSamplingWindow> WindowOf(const QModelIndex& index) const;
    std::optional<Placement> PlacementOf(const QModelIndex& index) const;
    // Changes a window or a template (whose cells follow); false for
    // other rows.
    bool ChangePlacement(const QModelIndex& index, const std::function<void(Placement&)>& change);
    // Lays the template's attached windows into their cells.
    static void LayOut(const Quorl::QuorlTemplate& record, Quorl::QuorlMapping& mapping);
    static Quorl::QuorlTemplate* TemplateIn(Quorl::QuorlMapping& mapping, int32_t id);
    // The windows of one output, by segment; an unmapped whole one when the
    // mapping has none.
    std::vector<Quorl::QuorlSamplingWindow> Segments(const Quorl::QuorlMapping& mapping, const RowKey& key) const;
    // The output's size as its controller last told; invalid when unknown.
    QSize OutputSize(const RowKey& key) const;
    static void ReplaceSegments(Quorl::QuorlMapping& mapping, const RowKey& key,
                                const std::vector<Quorl::QuorlSamplingWindow>& segments);
    // Selects the segment alone among its output's.
    void SelectSegmentAlone(const RowKey& key);
    // The row's window, made unmapped (of no map size) when it has none.
    Quorl::QuorlSamplingWindow& EnsureWindow(Quorl::QuorlMapping& mapping, const RowKey& key, const QModelIndex& index);
    void MarkMapped(int row, bool mapped);
    void SyncRows();
    void ColourRow(int row);
    void AnnouncePosition(const QModelIndex& index);
    void AnnouncePlacement(int64_t id, const Placement& placement);
    void AnnounceCreated(const Quorl::QuorlSamplingWindow& window);
    void AnnounceTemplate(const Quorl::QuorlTemplate& record);
    void OnNotification(uint32_t type);
    void SyncNodes();
    const QuorlForceNodeGroup* NodeGroup(unsigned node, unsigned group) const;
    // Runs the change on the segments of the row's output, the row's own
    // segment given by its place; keeps them and re-syncs when it says so.
    bool ChangeSegments(const QModelIndex& index,
                        const std::function<bool(std::vector<Quorl::QuorlSamplingWindow>&, size_t)>& change);
    // Changes the node's state, sends it whole and follows it in the rows.
    bool ChangeNode(unsigned node, const std::function<bool(QuorlForceNode&)>& change);

    mutable std::recursive_timed_mutex mutex_;
    std::filesystem::path logFile_;
    std::string serverFailure_;
    std::filesystem::path preferencesFolder_;
    std::shared_ptr<Zel::Log> log_;
    std::unique_ptr<Quorl::QuorlServer> server_;
    std::unique_ptr<DeviceModel> model_;
    std::unique_ptr<DeviceListProxy> listProxy_;
    std::unique_ptr<MappedObjectListProxy> mappedProxy_;
    QuorlForceNodesSink* nodesView_ = nullptr;
    std::unique_ptr<OutputManager> output_;
    int canvasWidth_ = 1;
    int canvasHeight_ = 1;
    std::map<unsigned, QuorlForceNode> nodes_;
    bool templateMapMode_ = false;
    QSize templateCellSize_;
    std::atomic<bool> streamingChanged_{false};
    std::atomic<bool> suppressChoose_{false};
};
