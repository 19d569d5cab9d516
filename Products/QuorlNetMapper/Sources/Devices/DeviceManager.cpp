/*
 * Keeps a Qt item model of device outputs and templates in step with the mapping held by a Quorl
 * server, and carries out edits to that mapping. An edit turns a model index into a RowKey,
 * changes a copy of the mapping, stores it with SetMapping() and then signals through the model so
 * that views can follow. Positions and sizes are whole numbers of 1/256 pixel inside and float
 * pixels at the interface. Methods that hold mutex_ call others that take it again, so it has to
 * be a recursive mutex. Init() must have succeeded before there is a server or a model.
 */
#include "Devices/DeviceManager.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Devices/DeviceListProxies.h"
#include "Devices/OutputManager.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"

namespace {

constexpr float kSubPixel = static_cast<float>(Quorl::kSubPixel);

std::filesystem::path UserFolder(const char* variable, const char* fallback)
{
    // Only an absolute path is accepted from the variable. A relative value such as "state" is
    // ignored, and the fallback under HOME is used, or under /tmp if HOME is not set.
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / fallback;
}

} // namespace

int32_t DeviceManager::Sub(float pixels)
{
    // Rounds to the nearest step, halves away from zero: 1.5 pixels become 384.
    return static_cast<int32_t>(std::lround(pixels * kSubPixel));
}

float DeviceManager::Pixels(int32_t sub)
{
    // The way back from Sub(): 384 becomes 1.5 pixels.
    return static_cast<float>(sub) / kSubPixel;
}

DeviceManager::DeviceManager() = default;

DeviceManager::~DeviceManager()
{
    // The output manager was given a reference to this object, so it goes first, while the server
    // and the model still exist.
    output_.reset();
    if (server_) {
        server_->Shutdown();
    }
    server_.reset();
    // Both proxies have the model as their source, so they go before it.
    mappedProxy_.reset();
    listProxy_.reset();
    model_.reset();
    if (log_) {
        // The global log is taken down only if it is still the one installed here; another may
        // have replaced it since.
        if (Zel::Singleton<Zel::Log>::instance_ == log_) {
            Zel::Singleton<Zel::Log>::Init(nullptr);
        }
        log_->Shutdown();
    }
}

bool DeviceManager::Init(int mode)
{
    const char* program = mode == kOrvelle ? "Orvelle2" : "Pravion";
    // The log and preference folders are spelled out separately because in one of the modes their
    // last parts differ.
    logFile_ = UserFolder("XDG_STATE_HOME", ".local/state") / "Zelkor" / program / "QuorlNetMapper.txt";
    preferencesFolder_ = UserFolder("XDG_CONFIG_HOME", ".config") / "Zelkor" / (mode == kOrvelle ? "Orvelle2" : "Pravion5");
    std::error_code error;
    // The overload with an error code does not throw, so Init() carries on even if the folder
    // cannot be made.
    std::filesystem::create_directories(logFile_.parent_path(), error);
    // The protocol log, unless the program logs already.
    if (!Zel::Singleton<Zel::Log>::instance_) {
        // log_ stays empty when the program already logs, which is how the destructor knows to
        // leave that log alone.
        log_ = std::make_shared<Zel::Log>(logFile_.string());
        Zel::Singleton<Zel::Log>::Init(log_);
    }
    server_ = std::make_unique<Quorl::QuorlServer>();
    if (!server_->Init(Quorl::QuorlSettings::Read(preferencesFolder_, "QuorlNetMapper"))) {
        // The reason is copied out before the server is destroyed. After a failure server_ is null
        // and neither model nor proxies exist, which is why the methods below test for them.
        serverFailure_ = server_->InitFailure();
        server_.reset();
        return false;
    }
    // The editor streams only when its output manager asks.
    server_->SetStreaming(false);
    // The callback captures this, so the server must not outlive the object; it only sets flags
    // that later calls act on.
    server_->Pool().addNotification([this](uint32_t type, const std::string&) { OnNotification(type); });
    model_ = std::make_unique<DeviceModel>();
    // The raw pointers only refer to the objects; the unique_ptr members own them.
    deviceModel_ = model_.get();
    listProxy_ = std::make_unique<DeviceListProxy>();
    listProxy_->setSourceModel(model_.get());
    deviceListProxy_ = listProxy_.get();
    mappedProxy_ = std::make_unique<MappedObjectListProxy>();
    mappedProxy_->setSourceModel(model_.get());
    mappedObjectProxy_ = mappedProxy_.get();
    // Made last, because it receives this object and can then find the server and the model in
    // place.
    output_ = std::make_unique<OutputManager>(*this);
    outputManager_ = output_.get();
    return true;
}

// Only takes notes: UpdateModel() reports the streaming state later, and ChoosePravionOutput()
// uses up the other flag.
void DeviceManager::OnNotification(uint32_t type)
{
    if (type == Quorl::kSetState) {
        streamingChanged_ = true;
    } else if (type == Quorl::kClose) {
        suppressChoose_ = true;
    }
}

// Packs a key into one number that KeyOf() can take apart again. Bit 62 marks a template, with its
// id in the low bits. For a device the output takes bits 0 to 7, the device id 8 to 39, the
// manufacturer 40 to 55 and the segment 56 to 61. Device 5, output 2, manufacturer 1, segment 0
// gives 2^40 + 5 * 256 + 2. Larger values are cut off by the masks, so segments stay distinct only
// up to 63 and outputs up to 255.
int64_t DeviceManager::UniqueId(const RowKey& key)
{
    if (key.templateId > 0) {
        return (int64_t{1} << 62) | key.templateId;
    }
    return (static_cast<int64_t>(key.segment & 0x3F) << 56) | (static_cast<int64_t>(key.manufacturerId & 0xFFFF) << 40) |
           (static_cast<int64_t>(key.deviceId) << 8) | static_cast<int64_t>(key.output & 0xFF);
}

DeviceManager::RowKey DeviceManager::KeyOfWindow(const Quorl::QuorlSamplingWindow& window)
{
    // The last field is 0 even for a window placed in a template: the key names the device, so the
    // row keeps its id when the window joins or leaves a template.
    return {static_cast<uint32_t>(window.deviceId), static_cast<uint32_t>(window.manufacturerId),
            static_cast<uint32_t>(window.output), window.segment, 0};
}

bool DeviceManager::Matches(const Quorl::QuorlSamplingWindow& window, const RowKey& key)
{
    // A template's key has zeros in the device fields, so it is ruled out first; otherwise it
    // could match a window whose fields are all zero.
    return key.templateId == 0 && static_cast<uint32_t>(window.deviceId) == key.deviceId &&
           static_cast<uint32_t>(window.manufacturerId) == key.manufacturerId &&
           static_cast<uint32_t>(window.output) == key.output && window.segment == key.segment;
}

std::optional<DeviceManager::RowKey> DeviceManager::KeyOf(const QModelIndex& index) const
{
    // Only indexes of the device model itself resolve. An index from one of the proxies gives
    // nothing and has to be mapped to the source first.
    if (!model_ || !index.isValid() || index.model() != model_.get()) {
        return std::nullopt;
    }
    const QStandardItem* item = model_->item(index.row(), DeviceModel::kUniqueId);
    if (item == nullptr) {
        return std::nullopt;
    }
    const int64_t id = item->data(Qt::UserRole).toLongLong();
    if ((id >> 62) == 1) {
        return RowKey{0, 0, 0, 0, static_cast<int32_t>(id & 0x7FFFFFFF)};
    }
    // Reverses the packing in UniqueId(); the masks remove the neighbouring fields, as the
    // manufacturer still sits above the device id after the shift by 8.
    return RowKey{static_cast<uint32_t>((id >> 8) & 0xFFFFFFFF), static_cast<uint32_t>((id >> 40) & 0xFFFF),
                  static_cast<uint32_t>(id & 0xFF), static_cast<int32_t>((id >> 56) & 0x3F), 0};
}

// Searches the rows one by one for the numeric id and returns an index in column 0, or an invalid
// one if there is no such row or no model yet.
QModelIndex DeviceManager::FindRow(int64_t uniqueId) const
{
    std::lock_guard lock(mutex_);
    for (int row = 0; model_ && row < model_->rowCount(); ++row) {
        if (model_->item(row, DeviceModel::kUniqueId)->data(Qt::UserRole).toLongLong() == uniqueId) {
            return model_->index(row, 0);
        }
    }
    return {};
}

// Works in two stages: it first gathers the rows that should exist from the devices found and the
// stored mapping, then brings the model to that state. Rows that stay are updated in place and not
// rebuilt, so persistent indexes to them remain valid. Callers hold mutex_.
void DeviceManager::SyncRows()
{
    // The rows built below point into these two local objects, so neither may change while the
    // rows are in use.
    const std::vector<Quorl::QuorlDeviceInfo> devices = server_->Devices();
    const Quorl::QuorlMapping mapping = server_->GetMapping();
    struct Row {
        RowKey key;
        const Quorl::QuorlDeviceInfo* device = nullptr;
        int index = -1;
        bool mapped = false;
        uint32_t width = 0;
        uint32_t height = 0;
        const Quorl::QuorlTemplate* record = nullptr;
    };
    std::vector<Row> rows;
    const auto hasWindows = [&](const RowKey& key) {
        return std::any_of(mapping.windows.begin(), mapping.windows.end(), [&](const auto& window) {
            // The key borrows the window's own segment, so the segment comparison holds in any
            // case: the question is whether any segment of this output has a window.
            return Matches(window, RowKey{key.deviceId, key.manufacturerId, key.output, window.segment, 0});
        });
    };
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto& device = devices[i];
        const RowKey key{device.deviceId, device.manufacturerId, device.output, 0, 0};
        // An output with windows gets one row for each of them further down; listing it here as
        // well would show it twice.
        if (!hasWindows(key)) {
            rows.push_back({key, &device, static_cast<int>(i), false, device.pixelWidth, device.pixelHeight});
        }
    }
    // Every window is a row, found or not: placed outputs stay listed while
    // their device is away, and drafts.
    for (const auto& window : mapping.windows) {
        // A window counts as mapped only when both sides are above zero; one without size is the
        // trace of an output that was unmapped.
        Row row{KeyOfWindow(window), nullptr, -1, window.mapWidth > 0 && window.mapHeight > 0,
                static_cast<uint32_t>(window.pixelWidth), static_cast<uint32_t>(window.pixelHeight)};
        for (size_t i = 0; i < devices.size(); ++i) {
            // The segment is left out of the comparison, since all segments of an output belong to
            // the same device.
            if (devices[i].deviceId == row.key.deviceId && devices[i].manufacturerId == row.key.manufacturerId &&
                devices[i].output == row.key.output) {
                row.device = &devices[i];
                row.index = static_cast<int>(i);
            }
        }
        rows.push_back(row);
    }
    for (const auto& record : mapping.templates) {
        Row row;
        row.key.templateId = record.id;
        // A deleted template keeps its row but counts as unmapped.
        row.mapped = record.deleted == 0;
        row.width = static_cast<uint32_t>(record.cellsX);
        row.height = static_cast<uint32_t>(record.cellsY);
        row.record = &record;
        rows.push_back(row);
    }
    // Rows no longer there go; the others are updated in place.
    for (int r = model_->rowCount() - 1; r >= 0; --r) {
        const int64_t id = model_->item(r, DeviceModel::kUniqueId)->data(Qt::UserRole).toLongLong();
        if (std::none_of(rows.begin(), rows.end(), [&](const Row& row) { return UniqueId(row.key) == id; })) {
            model_->removeRow(r);
        }
    }
    for (const Row& row : rows) {
        const int64_t id = UniqueId(row.key);
        QModelIndex existing = FindRow(id);
        // For a new row this is the count before appending, which is the index the appended row
        // will get.
        int r = existing.isValid() ? existing.row() : model_->rowCount();
        if (!existing.isValid()) {
            QList<QStandardItem*> items;
            for (int c = 0; c < DeviceModel::kColumnCount; ++c) {
                items.append(new QStandardItem());
            }
            model_->appendRow(items);
        }
        const auto set = [&](int column, const QString& text) {
            QStandardItem* item = model_->item(r, column);
            // Unchanged text is left alone, so a refresh without news does not set the list
            // proxies filtering on its account.
            if (item->text() != text) {
                item->setText(text);
            }
        };
        const bool draft = row.record == nullptr && static_cast<int32_t>(row.key.manufacturerId) == Quorl::kDraftManufacturer;
        // For a device this is its size in pixels, for a template the number of cells across and
        // down.
        const QString size = QString("%1 x %2").arg(row.width).arg(row.height);
        set(DeviceModel::kObjectType, row.record != nullptr ? "Template" : "Device");
        set(DeviceModel::kProductName, row.record != nullptr ? "Template"
                                       : draft          ? "Draft"
                                       : row.device     ? QString::fromStdString(row.device->productName)
                                                        : QString());
        set(DeviceModel::kSize, size);
        set(DeviceModel::kId, row.record != nullptr
                                  ? QString::number(row.record->id)
                                  : QString::number(static_cast<qint64>(row.key.deviceId) * 100 + row.key.output));
        set(DeviceModel::kIp, row.device ? QString::fromStdString(row.device->ip) : QString());
        set(DeviceModel::kManufacturer, row.device ? QString::fromStdString(row.device->manufacturerName) : QString());
        set(DeviceModel::kQuorlIndex, QString::number(row.index));
        set(DeviceModel::kUniqueId, QString::number(id));
        // KeyOf() and FindRow() read this numeric form; the text beside it is only for display.
        model_->item(r, DeviceModel::kUniqueId)->setData(QVariant::fromValue<qlonglong>(id), Qt::UserRole);
        set(DeviceModel::kMapped, row.mapped ? "yes" : "no");
        model_->item(r, DeviceModel::kMapped)->setData(row.mapped, Qt::UserRole);
        model_->item(r, DeviceModel::kSize)->setData(QSize(static_cast<int>(row.width), static_cast<int>(row.height)),
                                                    Qt::UserRole);
        // The text of this column is -1 when the device was not found, while the user role says
        // whether the device is configurable; the list filter and IsQuorlForceNodeOutput() read
        // the latter.
        model_->item(r, DeviceModel::kQuorlIndex)->setData(row.device != nullptr && row.device->configurable, Qt::UserRole);
        // While a template is mapped only outputs of its cell size can go in.
        const bool enabled = !templateMapMode_ || row.record != nullptr ||
                             QSize(static_cast<int>(row.width), static_cast<int>(row.height)) == templateCellSize_;
        for (int c = 0; c < DeviceModel::kColumnCount; ++c) {
            if (model_->item(r, c)->isEnabled() != enabled) {
                model_->item(r, c)->setEnabled(enabled);
            }
        }
        // Comes after the mapped flag is written, because the colour is chosen from it.
        ColourRow(r);
    }
}

void DeviceManager::ColourRow(int row)
{
    const bool mapped = model_->item(row, DeviceModel::kMapped)->data(Qt::UserRole).toBool();
    // The default brush takes the colour off again once a row is no longer mapped.
    const QBrush brush = mapped ? QBrush(QColor(196, 228, 196)) : QBrush();
    for (int c = 0; c < DeviceModel::kColumnCount; ++c) {
        if (model_->item(row, c)->background() != brush) {
            model_->item(row, c)->setBackground(brush);
        }
    }
}

void DeviceManager::UpdateModel()
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    // The rows come first and the nodes after them, so that the view is handed nodes that have
    // just been brought up to date.
    SyncRows();
    SyncNodes();
    if (nodesView_ != nullptr) {
        nodesView_->UpdateQuorlForceNodes(nodes_);
    }
    // Reads and clears the flag in one step, so a change noted in the meantime is kept for the
    // next call.
    if (streamingChanged_.exchange(false)) {
        emit model_->allowStreamingStateChange(server_->IsStreaming() ? 1 : 0, true);
    }
}

void DeviceManager::AnnounceCreated(const Quorl::QuorlSamplingWindow& window)
{
    // A window without size has no place on the canvas, so nothing is created for it.
    if (window.mapWidth <= 0 || window.mapHeight <= 0) {
        return;
    }
    const int64_t id = UniqueId(KeyOfWindow(window));
    // The owner's id ties the rectangle to its template; a window outside any template passes -1
    // instead.
    RowKey owner;
    owner.templateId = window.templateId;
    emit model_->createRectangleDevice(Pixels(window.centreX), Pixels(window.centreY), Pixels(window.mapWidth),
                                       Pixels(window.mapHeight), static_cast<float>(window.rotation),
                                       window.horizontalFlip, window.verticalFlip, QPersistentModelIndex(FindRow(id)), id,
                                       window.manufacturerId == Quorl::kDraftManufacturer, window.templateId > 0,
                                       window.templateId > 0 ? UniqueId(owner) : -1);
}

void DeviceManager::AnnounceTemplate(const Quorl::QuorlTemplate& record)
{
    RowKey key;
    key.templateId = record.id;
    // The row is looked up by this id, so it should have been made by SyncRows() before the
    // template is announced.
    const int64_t id = UniqueId(key);
    emit model_->createTemplate(id, QPersistentModelIndex(FindRow(id)), Pixels(record.centreX), Pixels(record.centreY),
                                Pixels(record.cellWidth * record.cellsX), Pixels(record.cellHeight * record.cellsY),
                                static_cast<float>(record.rotation), record.cellsX, record.cellsY);
}

bool DeviceManager::LoadMappingFile(const std::string& file)
{
    std::lock_guard lock(mutex_);
    // A failed load returns before any signal or change of size.
    if (!server_ || !server_->LoadMappingFile(file)) {
        return false;
    }
    const Quorl::QuorlMapping mapping = server_->GetMapping();
    emit model_->changeCanvasSize(mapping.canvasWidth, mapping.canvasHeight);
    emit model_->changeFilteringMode(mapping.bilinear);
    canvasWidth_ = mapping.canvasWidth;
    canvasHeight_ = mapping.canvasHeight;
    if (output_) {
        output_->SetCanvasSize(canvasWidth_, canvasHeight_);
    }
    // The announcements below look up their rows by id, so the rows have to be there first.
    SyncRows();
    // Templates go before windows, because a window placed in one names it as its owner.
    for (const auto& record : mapping.templates) {
        if (record.deleted == 0) {
            AnnounceTemplate(record);
        }
    }
    for (const auto& window : mapping.windows) {
        AnnounceCreated(window);
    }
    return true;
}

int DeviceManager::SaveMappingFile(const std::string& file)
{
    std::lock_guard lock(mutex_);
    // Without a server the result is -1.
    return server_ ? server_->SaveMappingFile(file) : -1;
}

void DeviceManager::ClearDevices()
{
    std::lock_guard lock(mutex_);
    if (server_) {
        server_->ClearDevices();
        Quorl::QuorlMapping mapping = server_->GetMapping();
        // Only the windows go; templates, canvas size and filtering stay in the mapping.
        mapping.windows.clear();
        server_->SetMapping(std::move(mapping));
        SyncRows();
        SyncNodes();
    }
}

void DeviceManager::SetCanvasSize(int width, int height)
{
    std::lock_guard lock(mutex_);
    // Kept in the members as well, so the size is known even without a server. A width of 0
    // becomes 1, and anything above the limit is cut to it.
    canvasWidth_ = std::clamp(width, 1, Quorl::QuorlMapping::kLargestCanvas);
    canvasHeight_ = std::clamp(height, 1, Quorl::QuorlMapping::kLargestCanvas);
    if (server_) {
        Quorl::QuorlMapping mapping = server_->GetMapping();
        mapping.canvasWidth = canvasWidth_;
        mapping.canvasHeight = canvasHeight_;
        server_->SetMapping(std::move(mapping));
    }
    if (output_) {
        output_->SetCanvasSize(canvasWidth_, canvasHeight_);
    }
}

void DeviceManager::GetCanvasSize(int& width, int& height) const
{
    width = canvasWidth_;
    height = canvasHeight_;
}

void DeviceManager::SetUseBilinear(bool bilinear)
{
    std::lock_guard lock(mutex_);
    if (server_) {
        Quorl::QuorlMapping mapping = server_->GetMapping();
        mapping.bilinear = bilinear ? 1 : 0;
        server_->SetMapping(std::move(mapping));
    }
    if (output_) {
        // A new frame is asked for so that the other filtering becomes visible.
        output_->RequestFrame();
    }
}

int DeviceManager::GetSelectionMode() const
{
    std::lock_guard lock(mutex_);
    return server_ ? server_->GetSelectionMode() : 0;
}

void DeviceManager::SetSelectionMode(int mode)
{
    std::lock_guard lock(mutex_);
    if (server_) {
        server_->SetSelectionMode(mode);
    }
    if (output_) {
        output_->RequestFrame();
    }
}

namespace {

// The corners of a turned rectangle (1/256 pixel) widen the box.
void Widen(int32_t centreX, int32_t centreY, int32_t width, int32_t height, int32_t rotation, int32_t box[4])
{
    // A temporary window is used for its corner calculation. The corners are read as four x, y
    // pairs, and the box holds the smallest x and y followed by the largest.
    Quorl::QuorlSamplingWindow shape;
    shape.centreX = centreX;
    shape.centreY = centreY;
    shape.mapWidth = width;
    shape.mapHeight = height;
    shape.rotation = rotation;
    shape.UpdateCorners();
    for (int i = 0; i < 4; ++i) {
        box[0] = std::min(box[0], shape.corners[2 * i]);
        box[1] = std::min(box[1], shape.corners[2 * i + 1]);
        box[2] = std::max(box[2], shape.corners[2 * i]);
        box[3] = std::max(box[3], shape.corners[2 * i + 1]);
    }
}

} // namespace

void DeviceManager::CropCanvasSize(const QList<QPersistentModelIndex>& objects)
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    // The box starts inside out, so the first corner replaces all four sides.
    int32_t box[4] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (const QPersistentModelIndex& index : objects) {
        const auto placement = PlacementOf(index);
        if (placement && placement->width > 0 && placement->height > 0) {
            Widen(placement->centreX, placement->centreY, placement->width, placement->height, placement->rotation, box);
        }
    }
    // Still inside out means that no listed object had a size; the canvas is left as it was.
    if (box[0] > box[2]) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    // The whole layout is shifted, not just the listed objects, so the distances between objects
    // stay as they are and the box starts at 0, 0.
    for (auto& window : mapping.windows) {
        if (window.mapWidth > 0 && window.mapHeight > 0) {
            window.centreX -= box[0];
            window.centreY -= box[1];
        }
    }
    for (auto& record : mapping.templates) {
        if (record.deleted == 0) {
            record.centreX -= box[0];
            record.centreY -= box[1];
        }
    }
    // Whole pixels only: a box 2600 steps wide gives 2600 / 256 = 10. A box narrower than one
    // pixel still gives 1.
    mapping.canvasWidth = std::clamp((box[2] - box[0]) / Quorl::kSubPixel, 1, Quorl::QuorlMapping::kLargestCanvas);
    mapping.canvasHeight = std::clamp((box[3] - box[1]) / Quorl::kSubPixel, 1, Quorl::QuorlMapping::kLargestCanvas);
    canvasWidth_ = mapping.canvasWidth;
    canvasHeight_ = mapping.canvasHeight;
    server_->SetMapping(std::move(mapping));
    if (output_) {
        output_->SetCanvasSize(canvasWidth_, canvasHeight_);
    }
}

int DeviceManager::GetServerNumber() const
{
    return server_ ? server_->Pool().getNumServers() : 0;
}

void DeviceManager::GetServerNames(std::vector<std::string>& names)
{
    std::lock_guard lock(mutex_);
    // Reading the list ends the suppression, so the next choice is sent even after a close
    // notification. The names are added to whatever the caller's vector already holds.
    suppressChoose_ = false;
    for (int n = 0; server_ && n < server_->Pool().getNumServers(); ++n) {
        names.push_back(server_->Pool().getServer(n).name);
    }
}

int DeviceManager::SendMappingToServer()
{
    std::lock_guard lock(mutex_);
    int sum = 0;
    for (int n = 0; server_ && n < server_->Pool().getNumServers(); ++n) {
        // The results for the single servers are added up; with no server at all the sum is 0.
        sum += server_->Pool().sendMapping(*server_, n);
    }
    return sum;
}

void DeviceManager::ChoosePravionOutput(int n)
{
    std::lock_guard lock(mutex_);
    // After a close notification one choice is swallowed. The flag is cleared below in either
    // case, so the following choice goes out.
    if (!suppressChoose_ && server_) {
        server_->Pool().sendStreamingState(*server_, n, 1);
    }
    suppressChoose_ = false;
}

int DeviceManager::GetObjectType(const QModelIndex& index) const
{
    const auto key = KeyOf(index);
    // 0 is a device output, 1 a template and 2 an index that does not resolve.
    return !key ? 2 : key->templateId > 0 ? 1 : 0;
}

int DeviceManager::GetObjectType(int row) const
{
    return model_ ? GetObjectType(model_->index(row, 0)) : 2;
}

int64_t DeviceManager::GetUniqueID(const QModelIndex& index) const
{
    const auto key = KeyOf(index);
    return key ? UniqueId(*key) : -1;
}

// Hands out a copy, so changing it does not touch the mapping. Templates and outputs without a
// window give nothing.
std::optional<Quorl::QuorlSamplingWindow> DeviceManager::WindowOf(const QModelIndex& index) const
{
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return std::nullopt;
    }
    for (const auto& window : server_->GetMapping().windows) {
        if (Matches(window, *key)) {
            return window;
        }
    }
    return std::nullopt;
}

bool DeviceManager::ChangeWindow(const QModelIndex& index, const std::function<void(Quorl::QuorlSamplingWindow&)>& change)
{
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return false;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    for (auto& window : mapping.windows) {
        if (Matches(window, *key)) {
            change(window);
            // The mapping has been moved away here, so the loop must not go on; hence the return
            // right after it. When no window matches, nothing is stored.
            server_->SetMapping(std::move(mapping));
            return true;
        }
    }
    return false;
}

Quorl::QuorlTemplate* DeviceManager::TemplateIn(Quorl::QuorlMapping& mapping, int32_t id)
{
    const auto found = std::find_if(mapping.templates.begin(), mapping.templates.end(),
                                    [&](const auto& record) { return record.id == id; });
    // The pointer leads into the mapping passed in and holds only as long as its template list is
    // not changed.
    return found == mapping.templates.end() ? nullptr : &*found;
}

// Places each window of a template from its cell numbers. The cell's offset from the template's
// centre is worked out along the template's own axes, mirrored, turned and then added to the
// centre. Whatever position the windows had before is overwritten.
void DeviceManager::LayOut(const Quorl::QuorlTemplate& record, Quorl::QuorlMapping& mapping)
{
    const float angle = static_cast<float>(record.rotation) * Quorl::kRadiansPerDegree;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float width = static_cast<float>(record.cellWidth) * static_cast<float>(record.cellsX);
    const float height = static_cast<float>(record.cellHeight) * static_cast<float>(record.cellsY);
    for (auto& window : mapping.windows) {
        if (window.templateId != record.id) {
            continue;
        }
        // With two cells of 2560 across, the half cell and half width give -1280 for cell 0 and
        // 1280 for cell 1, so the cells lie evenly around the centre.
        float u = (static_cast<float>(window.templateX) + 0.5F) * static_cast<float>(record.cellWidth) - width / 2.0F;
        float v = (static_cast<float>(window.templateY) + 0.5F) * static_cast<float>(record.cellHeight) - height / 2.0F;
        // Mirrored before turning, because the flips refer to the template's own axes and not to
        // those of the canvas.
        if (record.horizontalFlip != 0) {
            u = -u;
        }
        if (record.verticalFlip != 0) {
            v = -v;
        }
        window.centreX = record.centreX + static_cast<int32_t>(std::lround(u * c - v * s));
        window.centreY = record.centreY + static_cast<int32_t>(std::lround(u * s + v * c));
        // The gap is given in whole pixels: a cell of 2560 with a gap of 2 leaves 2560 - 512 =
        // 2048. At least one pixel remains however large the gap is.
        window.mapWidth = std::max(Quorl::kSubPixel, record.cellWidth - record.interspaceX * Quorl::kSubPixel);
        window.mapHeight = std::max(Quorl::kSubPixel, record.cellHeight - record.interspaceY * Quorl::kSubPixel);
        window.rotation = record.rotation;
    }
}

std::optional<DeviceManager::Placement> DeviceManager::PlacementOf(const QModelIndex& index) const
{
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return std::nullopt;
    }
    // Brings templates and device windows into one form, so the getters and setters need not tell
    // them apart. A template reports the size of the whole grid, a window its own.
    Quorl::QuorlMapping mapping = server_->GetMapping();
    if (key->templateId > 0) {
        const Quorl::QuorlTemplate* record = TemplateIn(mapping, key->templateId);
        if (record == nullptr) {
            return std::nullopt;
        }
        return Placement{record->centreX, record->centreY, record->cellWidth * record->cellsX,
                         record->cellHeight * record->cellsY, record->rotation, record->horizontalFlip,
                         record->verticalFlip};
    }
    for (const auto& window : mapping.windows) {
        if (Matches(window, *key)) {
            return Placement{window.centreX, window.centreY, window.mapWidth, window.mapHeight,
                             window.rotation, window.horizontalFlip, window.verticalFlip};
        }
    }
    return std::nullopt;
}

// Lets the caller edit a Placement and writes it back to whichever record the index stands for. It
// sends no signal, which is left to the callers, as is holding mutex_.
bool DeviceManager::ChangePlacement(const QModelIndex& index, const std::function<void(Placement&)>& change)
{
    const auto key = KeyOf(index);
    const auto placement = PlacementOf(index);
    if (!key || !placement) {
        return false;
    }
    Placement changed = *placement;
    change(changed);
    Quorl::QuorlMapping mapping = server_->GetMapping();
    if (key->templateId > 0) {
        // PlacementOf() found this template a moment ago, and the callers hold mutex_ over both
        // lookups.
        Quorl::QuorlTemplate* record = TemplateIn(mapping, key->templateId);
        record->centreX = changed.centreX;
        record->centreY = changed.centreY;
        // The size is divided among the cells and the remainder dropped: 1003 over 4 cells gives
        // 250 each, so the template reads back as 1000. A cell never gets smaller than 1.
        record->cellWidth = std::max(1, changed.width / record->cellsX);
        record->cellHeight = std::max(1, changed.height / record->cellsY);
        record->rotation = changed.rotation;
        record->horizontalFlip = changed.horizontalFlip;
        record->verticalFlip = changed.verticalFlip;
        // The windows take their place from the template, so they have to be laid out again after
        // any change to it.
        LayOut(*record, mapping);
    } else {
        for (auto& window : mapping.windows) {
            if (Matches(window, *key)) {
                window.centreX = changed.centreX;
                window.centreY = changed.centreY;
                window.mapWidth = changed.width;
                window.mapHeight = changed.height;
                window.rotation = changed.rotation;
                window.horizontalFlip = changed.horizontalFlip;
                window.verticalFlip = changed.verticalFlip;
            }
        }
    }
    server_->SetMapping(std::move(mapping));
    return true;
}

void DeviceManager::GetObjectPosition(const QModelIndex& index, CenterPosition& position)
{
    std::lock_guard lock(mutex_);
    // When the index does not resolve, the caller's position is left as it was.
    if (const auto placement = PlacementOf(index)) {
        position = {Pixels(placement->centreX), Pixels(placement->centreY)};
    }
}

void DeviceManager::GetObjectPosition(const QModelIndex& index, FirstCellCenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto placement = PlacementOf(index)) {
        position = CenterPosition(Pixels(placement->centreX), Pixels(placement->centreY))
                       .ToFirstCellCenterPosition(Pixels(placement->width), Pixels(placement->height),
                                                  static_cast<float>(placement->rotation));
    }
}

void DeviceManager::GetObjectPosition(const QModelIndex& index, FirstCellPosition& position)
{
    FirstCellCenterPosition centre;
    // Goes through the overload above, which does the locking and the turning.
    GetObjectPosition(index, centre);
    position = centre.ToFirstCellPosition();
}

void DeviceManager::AnnouncePosition(const QModelIndex& index)
{
    // Reads the stored placement back, so the signal carries the position after rounding to 1/256
    // pixel and not the one asked for.
    if (const auto placement = PlacementOf(index)) {
        AnnouncePlacement(GetUniqueID(index), *placement);
    }
}

void DeviceManager::AnnouncePlacement(int64_t id, const Placement& placement)
{
    const CenterPosition centre(Pixels(placement.centreX), Pixels(placement.centreY));
    emit model_->deviceChangeCentreXY(id, centre.x, centre.y);
    // The centre has gone out above in any case; this second signal follows the project option and
    // gives either the centre or the first cell.
    if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
        emit model_->deviceChangePosition(id, centre);
    } else {
        emit model_->deviceChangePosition(id, centre
                                                  .ToFirstCellCenterPosition(Pixels(placement.width),
                                                                             Pixels(placement.height),
                                                                             static_cast<float>(placement.rotation))
                                                  .ToFirstCellPosition());
    }
}

void DeviceManager::SetObjectPosition(const QModelIndex& index, const CenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (ChangePlacement(index, [&](Placement& placement) {
            placement.centreX = Sub(position.x);
            placement.centreY = Sub(position.y);
        })) {
        AnnouncePosition(index);
    }
}

void DeviceManager::SetObjectPosition(const QModelIndex& index, const FirstCellCenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto placement = PlacementOf(index)) {
        // The centre lies the turned half size less half a cell from the
        // first cell's centre, as from a first cell at the origin.
        const CenterPosition origin =
            FirstCellPosition(0, 0).ToCenterPosition(Pixels(placement->width), Pixels(placement->height),
                                                     static_cast<float>(placement->rotation));
        // An unturned object of 10 by 4 pixels has its centre at 5, 2 when its first cell is at
        // the origin. A first cell centred on 20.5, 30.5 therefore gives 20.5 + 5 - 0.5 = 25 and
        // 30.5 + 2 - 0.5 = 32.
        SetObjectPosition(index, CenterPosition(position.x + origin.x - 0.5F, position.y + origin.y - 0.5F));
    }
}

void DeviceManager::SetObjectPosition(const QModelIndex& index, const FirstCellPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto placement = PlacementOf(index)) {
        // Uses the size and rotation stored now. Since the centre is what gets stored, changing
        // either afterwards moves the first cell.
        SetObjectPosition(index, position.ToCenterPosition(Pixels(placement->width), Pixels(placement->height),
                                                           static_cast<float>(placement->rotation)));
    }
}

void DeviceManager::GetObjectMapSize(const QPersistentModelIndex& index, float& width, float& height)
{
    std::lock_guard lock(mutex_);
    if (const auto placement = PlacementOf(index)) {
        width = Pixels(placement->width);
        height = Pixels(placement->height);
    }
}

void DeviceManager::SetObjectMapSize(const QModelIndex& index, float width, float height)
{
    std::lock_guard lock(mutex_);
    if (ChangePlacement(index, [&](Placement& placement) {
            // Negative sizes become 0, and a window with a side of 0 counts as unmapped at the
            // next SyncRows().
            placement.width = std::max(0, Sub(width));
            placement.height = std::max(0, Sub(height));
        })) {
        emit model_->deviceChangeMapSize(GetUniqueID(index), width, height);
    }
}

float DeviceManager::GetObjectRotation(const QPersistentModelIndex& index)
{
    std::lock_guard lock(mutex_);
    const auto placement = PlacementOf(index);
    return placement ? static_cast<float>(placement->rotation) : 0.0F;
}

void DeviceManager::SetObjectRotation(const QPersistentModelIndex& index, float degrees)
{
    std::lock_guard lock(mutex_);
    // Whole degrees, truncated toward zero.
    const int32_t whole = static_cast<int32_t>(std::trunc(degrees));
    if (ChangePlacement(index, [&](Placement& placement) { placement.rotation = whole; })) {
        emit model_->deviceChangeRotation(GetUniqueID(index), static_cast<float>(whole));
    }
}

void DeviceManager::GetObjectFlipState(const QModelIndex& index, bool& horizontal, bool& vertical)
{
    std::lock_guard lock(mutex_);
    if (const auto placement = PlacementOf(index)) {
        horizontal = placement->horizontalFlip != 0;
        vertical = placement->verticalFlip != 0;
    }
}

void DeviceManager::SetObjectFlipState(const QModelIndex& index, int axis, bool state)
{
    std::lock_guard lock(mutex_);
    // Templates are flipped as well, since ChangePlacement() is evaluated first in the condition
    // below; only the signal is kept to devices. Axis 0 is the horizontal flip and any other value
    // the vertical one.
    const bool isDevice = GetObjectType(index) == 0;
    if (ChangePlacement(index, [&](Placement& placement) {
            (axis == 0 ? placement.horizontalFlip : placement.verticalFlip) = state ? 1 : 0;
        }) &&
        isDevice) {
        emit model_->deviceChangeFlip(GetUniqueID(index), axis, state);
    }
}

void DeviceManager::GetDeviceSize(const QModelIndex& index, int& width, int& height)
{
    std::lock_guard lock(mutex_);
    // Templates and unresolved indexes report 0 by 0.
    width = 0;
    height = 0;
    if (GetObjectType(index) == 0) {
        const QSize size = model_->item(index.row(), DeviceModel::kSize)->data(Qt::UserRole).toSize();
        width = size.width();
        height = size.height();
    }
}

void DeviceManager::GetDeviceSize(int row, int& width, int& height)
{
    GetDeviceSize(model_ ? model_->index(row, 0) : QModelIndex(), width, height);
}

bool DeviceManager::GetDeviceMappedState(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    // Answers from the model row and not from the mapping, so it is as fresh as the last
    // SyncRows() or MarkMapped().
    return KeyOf(index) && model_->item(index.row(), DeviceModel::kMapped)->data(Qt::UserRole).toBool();
}

void DeviceManager::SetDeviceMappedState(const QModelIndex& index, bool mapped, bool lock)
{
    // Callers that already hold mutex_ for a whole list pass false for lock and spare the second
    // locking.
    std::unique_lock guard(mutex_, std::defer_lock);
    if (lock) {
        guard.lock();
    }
    const auto key = KeyOf(index);
    if (!key || key->templateId > 0 || !server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    // Unmapping an output without a window has nothing to undo; going on would make EnsureWindow()
    // add one.
    if (!mapped && !std::any_of(mapping.windows.begin(), mapping.windows.end(),
                                [&](const auto& w) { return Matches(w, *key); })) {
        return;
    }
    Quorl::QuorlSamplingWindow* window = &EnsureWindow(mapping, *key, index);
    if (mapped) {
        // One canvas pixel a LED, at the canvas centre.
        window->mapWidth = window->pixelWidth * Quorl::kSubPixel;
        window->mapHeight = window->pixelHeight * Quorl::kSubPixel;
        // On a canvas 1920 pixels wide this is 1920 * 256 / 2 = 245760, the step form of pixel
        // 960.
        window->centreX = canvasWidth_ * Quorl::kSubPixel / 2;
        window->centreY = canvasHeight_ * Quorl::kSubPixel / 2;
        window->rotation = 0;
        window->horizontalFlip = 0;
        window->verticalFlip = 0;
    } else {
        // The window stays, of no size: segments keep their lengths.
        window->mapWidth = 0;
        window->mapHeight = 0;
        // Without this the next LayOut() of the template would give the window a size and a place
        // again.
        window->templateId = 0;
        window->templateX = 0;
        window->templateY = 0;
    }
    // The pointer leads into the mapping that is moved away on the next line, so the window is
    // copied first for the announcement.
    const Quorl::QuorlSamplingWindow stored = *window;
    server_->SetMapping(std::move(mapping));
    // Updates this one row directly and spares a full SyncRows().
    MarkMapped(index.row(), mapped);
    if (mapped) {
        AnnounceCreated(stored);
    } else {
        emit model_->deleteGraphicObject(UniqueId(*key));
    }
}

Quorl::QuorlSamplingWindow& DeviceManager::EnsureWindow(Quorl::QuorlMapping& mapping, const RowKey& key,
                                                         const QModelIndex& index)
{
    // Returns the matching window or adds one. Adding may move the vector's elements, so any
    // reference to a window taken earlier is no longer valid afterwards.
    const auto window = std::find_if(mapping.windows.begin(), mapping.windows.end(),
                                     [&](const auto& w) { return Matches(w, key); });
    if (window != mapping.windows.end()) {
        return *window;
    }
    int width = 0;
    int height = 0;
    GetDeviceSize(index, width, height);
    Quorl::QuorlSamplingWindow fresh;
    fresh.deviceId = static_cast<int32_t>(key.deviceId);
    fresh.manufacturerId = static_cast<int32_t>(key.manufacturerId);
    fresh.output = static_cast<int32_t>(key.output);
    fresh.segment = key.segment;
    // A row that gives no size still gets a window of at least one pixel, so that mapping it leads
    // to a size above zero.
    fresh.pixelWidth = std::max(1, width);
    fresh.pixelHeight = std::max(1, height);
    mapping.windows.push_back(fresh);
    return mapping.windows.back();
}

// Text and user role have to change together: the lists show the text, while the filter, the
// colour and GetDeviceMappedState() go by the role.
void DeviceManager::MarkMapped(int row, bool mapped)
{
    model_->item(row, DeviceModel::kMapped)->setText(mapped ? "yes" : "no");
    model_->item(row, DeviceModel::kMapped)->setData(mapped, Qt::UserRole);
    ColourRow(row);
}

void DeviceManager::SetDeviceListMappedState(const QList<QPersistentModelIndex>& indexes, bool mapped)
{
    std::lock_guard lock(mutex_);
    for (const QPersistentModelIndex& index : indexes) {
        SetDeviceMappedState(index, mapped, false);
    }
}

void DeviceManager::SetDeviceSelection(const QPersistentModelIndex& index, bool selected)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return;
    }
    // The server knows selection for outputs only; for a template just the signal below goes out.
    if (key->templateId == 0) {
        server_->SetSelected(key->deviceId, key->output, selected, key->segment);
        if (output_) {
            output_->RequestFrame();
        }
    }
    emit model_->deviceChangeSelection(UniqueId(*key), selected, index);
}

void DeviceManager::SetDeviceListSelection(const QList<QPersistentModelIndex>& indexes, bool selected)
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    // Filled side by side, so that entry i of both lists means the same object. Indexes that do
    // not resolve are missing from both.
    QList<qint64> ids;
    QList<QModelIndex> rows;
    for (const QPersistentModelIndex& index : indexes) {
        const auto key = KeyOf(index);
        if (!key) {
            continue;
        }
        if (key->templateId == 0) {
            server_->SetSelected(key->deviceId, key->output, selected, key->segment);
        }
        ids.append(UniqueId(*key));
        rows.append(index);
    }
    // One frame and one signal serve the whole list, in contrast to calling SetDeviceSelection()
    // for each object.
    if (output_) {
        output_->RequestFrame();
    }
    emit model_->deviceListChangeSelection(ids, selected, rows);
}

void DeviceManager::QuorlForceNodeSelected(unsigned node)
{
    std::lock_guard lock(mutex_);
    QList<QPersistentModelIndex> outputs;
    for (int row = 0; model_ && row < model_->rowCount(); ++row) {
        const auto key = KeyOf(model_->index(row, 0));
        // The device number alone is not enough, since a stand-alone device could carry the same
        // one; the row must also be an output of a configurable device.
        if (key && key->templateId == 0 && key->deviceId == node && IsQuorlForceNodeOutput(model_->index(row, 0))) {
            outputs.append(QPersistentModelIndex(model_->index(row, 0)));
        }
    }
    // A node without listed outputs leaves the present selection alone.
    if (outputs.isEmpty()) {
        return;
    }
    // Cleared first so that only this node's outputs end up selected.
    UnselectAllObjects();
    SetDeviceListSelection(outputs, true);
}

void DeviceManager::QuorlForceNodeDeselected(unsigned node)
{
    std::lock_guard lock(mutex_);
    QList<QPersistentModelIndex> outputs;
    for (int row = 0; model_ && row < model_->rowCount(); ++row) {
        const auto key = KeyOf(model_->index(row, 0));
        if (key && key->templateId == 0 && key->deviceId == node && IsQuorlForceNodeOutput(model_->index(row, 0))) {
            outputs.append(QPersistentModelIndex(model_->index(row, 0)));
        }
    }
    // Unlike selecting, this leaves the selection of other objects as it is.
    if (!outputs.isEmpty()) {
        SetDeviceListSelection(outputs, false);
    }
}

void DeviceManager::ReInitAllDevices()
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    // Only the selection and the blinking are reset. Placement stays, and no signal tells the
    // views.
    for (auto& window : mapping.windows) {
        window.selected = 0;
        window.blinkCounter = 0;
    }
    server_->SetMapping(std::move(mapping));
}

int64_t DeviceManager::GetDeviceID(int row) const
{
    std::lock_guard lock(mutex_);
    const auto key = model_ ? KeyOf(model_->index(row, 0)) : std::nullopt;
    // Device 12, output 3 gives 1203, the same number SyncRows() shows in the id column. Segments
    // of one output share it; templates and unknown rows give -1.
    return key && key->templateId == 0 ? static_cast<int64_t>(key->deviceId) * 100 + key->output : -1;
}

void DeviceManager::UnselectAllObjects()
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    for (const auto& window : server_->GetMapping().windows) {
        if (window.selected != 0) {
            // The segment is passed along, because each segment of an output is a window with a
            // selection of its own.
            server_->SetSelected(static_cast<uint32_t>(window.deviceId), static_cast<uint32_t>(window.output), false,
                                 window.segment);
        }
    }
    if (output_) {
        output_->RequestFrame();
    }
    // One signal stands for the whole selection, so nothing is sent for the single objects.
    emit model_->deviceClearSelection();
}

bool DeviceManager::IsDeviceDetectedOnNetwork(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    // SyncRows() writes -1 into this column for a window whose device is not among those found.
    return GetObjectType(index) == 0 && model_->item(index.row(), DeviceModel::kQuorlIndex)->text() != "-1";
}

namespace {

void CellText(const DeviceModel* model, const QModelIndex& index, int column, std::string& text)
{
    // Emptied first, so an index that does not fit leaves no old text behind.
    text.clear();
    if (model == nullptr || !index.isValid() || index.model() != model || index.row() >= model->rowCount()) {
        return;
    }
    // At most 254 UTF-16 units are taken; as UTF-8 the result can be longer in bytes.
    text = model->item(index.row(), column)->text().left(254).toStdString();
}

} // namespace

void DeviceManager::GetDeviceName(const QModelIndex& index, std::string& name) const
{
    std::lock_guard lock(mutex_);
    CellText(model_.get(), index, DeviceModel::kProductName, name);
}

void DeviceManager::GetManufacturerName(const QModelIndex& index, std::string& name) const
{
    std::lock_guard lock(mutex_);
    CellText(model_.get(), index, DeviceModel::kManufacturer, name);
}

bool DeviceManager::IsDraft(const QModelIndex& index) const
{
    const auto key = KeyOf(index);
    // Drafts are told by their manufacturer number alone, the same test SyncRows() uses for the
    // name it shows.
    return key && key->templateId == 0 && static_cast<int32_t>(key->manufacturerId) == Quorl::kDraftManufacturer;
}

bool DeviceManager::IsQuorlForceNodeOutput(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    // Reads the configurable flag of the device. It is false for a window whose device was not
    // found, even if the output belongs to a node.
    return GetObjectType(index) == 0 && model_->item(index.row(), DeviceModel::kQuorlIndex)->data(Qt::UserRole).toBool();
}
