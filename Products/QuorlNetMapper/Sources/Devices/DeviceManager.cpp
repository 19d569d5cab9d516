#include "Devices/DeviceManager.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Devices/OutputManager.h"
#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"

namespace {

constexpr float kSubPixel = static_cast<float>(Quorl::kSubPixel);

std::filesystem::path UserFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / fallback;
}

int32_t Sub(float pixels)
{
    return static_cast<int32_t>(std::lround(pixels * kSubPixel));
}

float Pixels(int32_t sub)
{
    return static_cast<float>(sub) / kSubPixel;
}

} // namespace

DeviceManager::DeviceManager() = default;

DeviceManager::~DeviceManager()
{
    output_.reset();
    if (server_) {
        server_->Shutdown();
    }
    server_.reset();
    model_.reset();
    if (log_) {
        if (Zel::Singleton<Zel::Log>::instance_ == log_) {
            Zel::Singleton<Zel::Log>::Init(nullptr);
        }
        log_->Shutdown();
    }
}

bool DeviceManager::Init(int mode)
{
    const char* program = mode == kOrvelle ? "Orvelle2" : "Pravion";
    logFile_ = UserFolder("XDG_STATE_HOME", ".local/state") / "Zelkor" / program / "QuorlNetMapper.txt";
    preferencesFolder_ = UserFolder("XDG_CONFIG_HOME", ".config") / "Zelkor" / (mode == kOrvelle ? "Orvelle2" : "Pravion5");
    std::error_code error;
    std::filesystem::create_directories(logFile_.parent_path(), error);
    // The protocol log, unless the program logs already.
    if (!Zel::Singleton<Zel::Log>::instance_) {
        log_ = std::make_shared<Zel::Log>(logFile_.string());
        Zel::Singleton<Zel::Log>::Init(log_);
    }
    server_ = std::make_unique<Quorl::QuorlServer>();
    if (!server_->Init(Quorl::QuorlSettings::Read(preferencesFolder_, "QuorlNetMapper"))) {
        server_.reset();
        return false;
    }
    // The editor streams only when its output manager asks.
    server_->SetStreaming(false);
    server_->Pool().addNotification([this](uint32_t type, const std::string&) { OnNotification(type); });
    model_ = std::make_unique<DeviceModel>();
    deviceModel_ = model_.get();
    output_ = std::make_unique<OutputManager>(*this);
    outputManager_ = output_.get();
    return true;
}

void DeviceManager::OnNotification(uint32_t type)
{
    if (type == Quorl::kSetState) {
        streamingChanged_ = true;
    } else if (type == Quorl::kClose) {
        suppressChoose_ = true;
    }
}

int64_t DeviceManager::UniqueId(const RowKey& key)
{
    return (static_cast<int64_t>(key.manufacturerId & 0xFFFF) << 40) | (static_cast<int64_t>(key.deviceId) << 8) |
           static_cast<int64_t>(key.output & 0xFF);
}

std::optional<DeviceManager::RowKey> DeviceManager::KeyOf(const QModelIndex& index) const
{
    if (!model_ || !index.isValid() || index.model() != model_.get()) {
        return std::nullopt;
    }
    const QStandardItem* item = model_->item(index.row(), DeviceModel::kUniqueId);
    if (item == nullptr) {
        return std::nullopt;
    }
    const int64_t id = item->data(Qt::UserRole).toLongLong();
    return RowKey{static_cast<uint32_t>((id >> 8) & 0xFFFFFFFF), static_cast<uint32_t>(id >> 40),
                  static_cast<uint32_t>(id & 0xFF)};
}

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

void DeviceManager::SyncRows()
{
    const std::vector<Quorl::QuorlDeviceInfo> devices = server_->Devices();
    const Quorl::QuorlMapping mapping = server_->GetMapping();
    struct Row {
        RowKey key;
        const Quorl::QuorlDeviceInfo* device = nullptr;
        int index = -1;
        bool mapped = false;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto& device = devices[i];
        rows.push_back({{device.deviceId, device.manufacturerId, device.output}, &device, static_cast<int>(i), false,
                        device.pixelWidth, device.pixelHeight});
    }
    // Placed outputs of the mapping stay listed while their device is away.
    for (const auto& window : mapping.windows) {
        const RowKey key{static_cast<uint32_t>(window.deviceId), static_cast<uint32_t>(window.manufacturerId),
                         static_cast<uint32_t>(window.output)};
        bool found = false;
        for (Row& row : rows) {
            if (UniqueId(row.key) == UniqueId(key)) {
                row.mapped = true;
                found = true;
            }
        }
        if (!found) {
            rows.push_back({key, nullptr, -1, true, static_cast<uint32_t>(window.pixelWidth),
                            static_cast<uint32_t>(window.pixelHeight)});
        }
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
            if (item->text() != text) {
                item->setText(text);
            }
        };
        set(DeviceModel::kObjectType, "Device");
        set(DeviceModel::kProductName, row.device ? QString::fromStdString(row.device->productName) : QString());
        set(DeviceModel::kSize, QString("%1 x %2").arg(row.width).arg(row.height));
        set(DeviceModel::kId, QString::number(static_cast<qint64>(row.key.deviceId) * 100 + row.key.output));
        set(DeviceModel::kIp, row.device ? QString::fromStdString(row.device->ip) : QString());
        set(DeviceModel::kManufacturer, row.device ? QString::fromStdString(row.device->manufacturerName) : QString());
        set(DeviceModel::kQuorlIndex, QString::number(row.index));
        set(DeviceModel::kUniqueId, QString::number(id));
        model_->item(r, DeviceModel::kUniqueId)->setData(QVariant::fromValue<qlonglong>(id), Qt::UserRole);
        set(DeviceModel::kMapped, row.mapped ? "yes" : "no");
        model_->item(r, DeviceModel::kMapped)->setData(row.mapped, Qt::UserRole);
        model_->item(r, DeviceModel::kSize)->setData(QSize(static_cast<int>(row.width), static_cast<int>(row.height)),
                                                    Qt::UserRole);
        model_->item(r, DeviceModel::kQuorlIndex)->setData(row.device != nullptr && row.device->configurable, Qt::UserRole);
    }
}

void DeviceManager::UpdateModel()
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    SyncRows();
    if (streamingChanged_.exchange(false)) {
        emit model_->allowStreamingStateChange(server_->IsStreaming() ? 1 : 0, true);
    }
}

void DeviceManager::LoadMappingFile(const std::string& file)
{
    std::lock_guard lock(mutex_);
    if (!server_ || !server_->LoadMappingFile(file)) {
        return;
    }
    const Quorl::QuorlMapping mapping = server_->GetMapping();
    emit model_->changeCanvasSize(mapping.canvasWidth, mapping.canvasHeight);
    emit model_->changeFilteringMode(mapping.bilinear);
    canvasWidth_ = mapping.canvasWidth;
    canvasHeight_ = mapping.canvasHeight;
    SyncRows();
    for (const auto& window : mapping.windows) {
        const RowKey key{static_cast<uint32_t>(window.deviceId), static_cast<uint32_t>(window.manufacturerId),
                         static_cast<uint32_t>(window.output)};
        emit model_->createRectangleDevice(Pixels(window.centreX), Pixels(window.centreY), Pixels(window.mapWidth),
                                           Pixels(window.mapHeight), static_cast<float>(window.rotation),
                                           window.horizontalFlip, window.verticalFlip,
                                           QPersistentModelIndex(FindRow(UniqueId(key))), UniqueId(key), false, false,
                                           -1);
    }
}

int DeviceManager::SaveMappingFile(const std::string& file)
{
    std::lock_guard lock(mutex_);
    return server_ ? server_->SaveMappingFile(file) : -1;
}

void DeviceManager::ClearDevices()
{
    std::lock_guard lock(mutex_);
    if (server_) {
        server_->ClearDevices();
        server_->SetMapping(Quorl::QuorlMapping{canvasWidth_, canvasHeight_, server_->GetMapping().bilinear, {}});
        SyncRows();
    }
}

void DeviceManager::SetCanvasSize(int width, int height)
{
    std::lock_guard lock(mutex_);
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

void DeviceManager::CropCanvasSize(const QList<QPersistentModelIndex>& objects)
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    int32_t left = std::numeric_limits<int32_t>::max();
    int32_t top = left;
    int32_t right = std::numeric_limits<int32_t>::min();
    int32_t bottom = right;
    for (const QPersistentModelIndex& index : objects) {
        if (const auto window = WindowOf(index)) {
            for (int i = 0; i < 4; ++i) {
                left = std::min(left, window->corners[2 * i]);
                right = std::max(right, window->corners[2 * i]);
                top = std::min(top, window->corners[2 * i + 1]);
                bottom = std::max(bottom, window->corners[2 * i + 1]);
            }
        }
    }
    if (left > right) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    for (auto& window : mapping.windows) {
        window.centreX -= left;
        window.centreY -= top;
    }
    mapping.canvasWidth = std::max(1, (right - left) / Quorl::kSubPixel);
    mapping.canvasHeight = std::max(1, (bottom - top) / Quorl::kSubPixel);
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
        sum += server_->Pool().sendMapping(*server_, n);
    }
    return sum;
}

void DeviceManager::ChoosePravionOutput(int n)
{
    std::lock_guard lock(mutex_);
    if (!suppressChoose_ && server_) {
        server_->Pool().sendStreamingState(*server_, n, 1);
    }
    suppressChoose_ = false;
}

int DeviceManager::GetObjectType(const QModelIndex& index) const
{
    return KeyOf(index) ? 0 : 2;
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

std::optional<Quorl::QuorlSamplingWindow> DeviceManager::WindowOf(const QModelIndex& index) const
{
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return std::nullopt;
    }
    for (const auto& window : server_->GetMapping().windows) {
        if (static_cast<uint32_t>(window.deviceId) == key->deviceId &&
            static_cast<uint32_t>(window.manufacturerId) == key->manufacturerId &&
            static_cast<uint32_t>(window.output) == key->output && window.segment == 0) {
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
        if (static_cast<uint32_t>(window.deviceId) == key->deviceId &&
            static_cast<uint32_t>(window.manufacturerId) == key->manufacturerId &&
            static_cast<uint32_t>(window.output) == key->output && window.segment == 0) {
            change(window);
            server_->SetMapping(std::move(mapping));
            return true;
        }
    }
    return false;
}

void DeviceManager::GetObjectPosition(const QModelIndex& index, CenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto window = WindowOf(index)) {
        position = {Pixels(window->centreX), Pixels(window->centreY)};
    }
}

void DeviceManager::GetObjectPosition(const QModelIndex& index, FirstCellCenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto window = WindowOf(index)) {
        position = CenterPosition(Pixels(window->centreX), Pixels(window->centreY))
                       .ToFirstCellCenterPosition(Pixels(window->mapWidth), Pixels(window->mapHeight),
                                                  static_cast<float>(window->rotation));
    }
}

void DeviceManager::GetObjectPosition(const QModelIndex& index, FirstCellPosition& position)
{
    FirstCellCenterPosition centre;
    GetObjectPosition(index, centre);
    position = centre.ToFirstCellPosition();
}

void DeviceManager::AnnouncePosition(const QModelIndex& index)
{
    const auto window = WindowOf(index);
    if (!window) {
        return;
    }
    const int64_t id = GetUniqueID(index);
    const CenterPosition centre(Pixels(window->centreX), Pixels(window->centreY));
    emit model_->deviceChangeCentreXY(id, centre.x, centre.y);
    if (QUORLProjectOptionsValues::useCenterForPosition_ != 0) {
        emit model_->deviceChangePosition(id, centre);
    } else {
        FirstCellPosition first;
        GetObjectPosition(index, first);
        emit model_->deviceChangePosition(id, first);
    }
}

void DeviceManager::SetObjectPosition(const QModelIndex& index, const CenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (ChangeWindow(index, [&](auto& window) {
            window.centreX = Sub(position.x);
            window.centreY = Sub(position.y);
        })) {
        AnnouncePosition(index);
    }
}

void DeviceManager::SetObjectPosition(const QModelIndex& index, const FirstCellCenterPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto window = WindowOf(index)) {
        // The centre lies the turned half size less half a cell from the
        // first cell's centre, as from a first cell at the origin.
        const CenterPosition origin =
            FirstCellPosition(0, 0).ToCenterPosition(Pixels(window->mapWidth), Pixels(window->mapHeight),
                                                     static_cast<float>(window->rotation));
        SetObjectPosition(index, CenterPosition(position.x + origin.x - 0.5F, position.y + origin.y - 0.5F));
    }
}

void DeviceManager::SetObjectPosition(const QModelIndex& index, const FirstCellPosition& position)
{
    std::lock_guard lock(mutex_);
    if (const auto window = WindowOf(index)) {
        SetObjectPosition(index, position.ToCenterPosition(Pixels(window->mapWidth), Pixels(window->mapHeight),
                                                           static_cast<float>(window->rotation)));
    }
}

void DeviceManager::GetObjectMapSize(const QPersistentModelIndex& index, float& width, float& height)
{
    std::lock_guard lock(mutex_);
    if (const auto window = WindowOf(index)) {
        width = Pixels(window->mapWidth);
        height = Pixels(window->mapHeight);
    }
}

void DeviceManager::SetObjectMapSize(const QModelIndex& index, float width, float height)
{
    std::lock_guard lock(mutex_);
    if (ChangeWindow(index, [&](auto& window) {
            window.mapWidth = std::max(0, Sub(width));
            window.mapHeight = std::max(0, Sub(height));
        })) {
        emit model_->deviceChangeMapSize(GetUniqueID(index), width, height);
    }
}

float DeviceManager::GetObjectRotation(const QPersistentModelIndex& index)
{
    std::lock_guard lock(mutex_);
    const auto window = WindowOf(index);
    return window ? static_cast<float>(window->rotation) : 0.0F;
}

void DeviceManager::SetObjectRotation(const QPersistentModelIndex& index, float degrees)
{
    std::lock_guard lock(mutex_);
    // Whole degrees, truncated toward zero.
    const int32_t whole = static_cast<int32_t>(std::trunc(degrees));
    if (ChangeWindow(index, [&](auto& window) { window.rotation = whole; })) {
        emit model_->deviceChangeRotation(GetUniqueID(index), static_cast<float>(whole));
    }
}

void DeviceManager::GetObjectFlipState(const QModelIndex& index, bool& horizontal, bool& vertical)
{
    std::lock_guard lock(mutex_);
    if (const auto window = WindowOf(index)) {
        horizontal = window->horizontalFlip != 0;
        vertical = window->verticalFlip != 0;
    }
}

void DeviceManager::SetObjectFlipState(const QModelIndex& index, int axis, bool state)
{
    std::lock_guard lock(mutex_);
    if (ChangeWindow(index, [&](auto& window) { (axis == 0 ? window.horizontalFlip : window.verticalFlip) = state; })) {
        emit model_->deviceChangeFlip(GetUniqueID(index), axis, state);
    }
}

void DeviceManager::GetDeviceSize(const QModelIndex& index, int& width, int& height)
{
    std::lock_guard lock(mutex_);
    width = 0;
    height = 0;
    if (KeyOf(index)) {
        const QSize size = model_->item(index.row(), DeviceModel::kSize)->data(Qt::UserRole).toSize();
        width = size.width();
        height = size.height();
    }
}

bool DeviceManager::GetDeviceMappedState(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    return KeyOf(index) && model_->item(index.row(), DeviceModel::kMapped)->data(Qt::UserRole).toBool();
}

void DeviceManager::SetDeviceMappedState(const QModelIndex& index, bool mapped, bool lock)
{
    std::unique_lock guard(mutex_, std::defer_lock);
    if (lock) {
        guard.lock();
    }
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    std::erase_if(mapping.windows, [&](const auto& window) {
        return static_cast<uint32_t>(window.deviceId) == key->deviceId &&
               static_cast<uint32_t>(window.manufacturerId) == key->manufacturerId &&
               static_cast<uint32_t>(window.output) == key->output;
    });
    if (mapped) {
        // One canvas pixel a LED, at the canvas centre.
        int width = 0;
        int height = 0;
        GetDeviceSize(index, width, height);
        Quorl::QuorlSamplingWindow window;
        window.deviceId = static_cast<int32_t>(key->deviceId);
        window.manufacturerId = static_cast<int32_t>(key->manufacturerId);
        window.output = static_cast<int32_t>(key->output);
        window.pixelWidth = std::max(1, width);
        window.pixelHeight = std::max(1, height);
        window.mapWidth = window.pixelWidth * Quorl::kSubPixel;
        window.mapHeight = window.pixelHeight * Quorl::kSubPixel;
        window.centreX = canvasWidth_ * Quorl::kSubPixel / 2;
        window.centreY = canvasHeight_ * Quorl::kSubPixel / 2;
        mapping.windows.push_back(window);
    }
    server_->SetMapping(std::move(mapping));
    model_->item(index.row(), DeviceModel::kMapped)->setText(mapped ? "yes" : "no");
    model_->item(index.row(), DeviceModel::kMapped)->setData(mapped, Qt::UserRole);
    const int64_t id = GetUniqueID(index);
    if (mapped) {
        const auto window = WindowOf(index);
        emit model_->createRectangleDevice(Pixels(window->centreX), Pixels(window->centreY), Pixels(window->mapWidth),
                                           Pixels(window->mapHeight), 0.0F, 0, 0, QPersistentModelIndex(index), id,
                                           false, false, -1);
    } else {
        emit model_->deleteGraphicObject(id);
    }
}

void DeviceManager::SetDeviceSelection(const QPersistentModelIndex& index, bool selected)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || !server_) {
        return;
    }
    server_->SetSelected(key->deviceId, key->output, selected);
    if (output_) {
        output_->RequestFrame();
    }
    emit model_->deviceChangeSelection(UniqueId(*key), selected, index);
}

bool DeviceManager::IsDeviceDetectedOnNetwork(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    return KeyOf(index) && model_->item(index.row(), DeviceModel::kQuorlIndex)->text() != "-1";
}

bool DeviceManager::IsQuorlForceNodeOutput(const QModelIndex& index) const
{
    std::lock_guard lock(mutex_);
    return KeyOf(index) && model_->item(index.row(), DeviceModel::kQuorlIndex)->data(Qt::UserRole).toBool();
}

bool DeviceManager::SetQuorlForceNodeOutputLengths(const QModelIndex& index, const std::vector<uint32_t>& lengths)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || !server_ || !IsQuorlForceNodeOutput(index)) {
        return false;
    }
    Quorl::NodeSettings settings;
    settings.outputLengths = lengths;
    return server_->SendNodeSettings(model_->item(index.row(), DeviceModel::kIp)->text().toStdString(), key->deviceId,
                                     settings);
}
