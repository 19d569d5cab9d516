// Templates (grids of like cells the device outputs are attached to) and
// draft devices (placed before their controller is found).
#include <algorithm>

#include "Devices/DeviceManager.h"
#include "Devices/OutputManager.h"

namespace {

// A window fills a cell only while its map size is positive, so one that still carries the
// template id and cell with a map width of 0 leaves that cell free.
bool InTemplate(const Quorl::QuorlSamplingWindow& window, int32_t id, int column, int row)
{
    return window.templateId == id && window.templateX == column && window.templateY == row &&
           window.mapWidth > 0 && window.mapHeight > 0;
}

} // namespace

// The result is never null. When the index is no template or there is no server, a
// default-constructed setup comes back, so callers have to look at its fields, as
// EnterTemplateMapMode does with a negative uniqueId.
std::unique_ptr<QuorlTemplateSetUp> DeviceManager::GetTemplateSetup(const QModelIndex& index)
{
    std::lock_guard lock(mutex_);
    auto setup = std::make_unique<QuorlTemplateSetUp>();
    const auto key = KeyOf(index);
    if (!key || key->templateId == 0 || !server_) {
        return setup;
    }
    // This is a local mapping, and the record found next points into it, so the record is valid
    // only as long as this variable is left in place.
    Quorl::QuorlMapping mapping = server_->GetMapping();
    const Quorl::QuorlTemplate* record = TemplateIn(mapping, key->templateId);
    if (record == nullptr) {
        return setup;
    }
    setup->centreX = Pixels(record->centreX);
    setup->centreY = Pixels(record->centreY);
    setup->rotation = record->rotation;
    // The overall size counts cells only and leaves the interspace out: 4 cells of 32 pixels give
    // 128 whatever the gaps are.
    setup->width = Pixels(record->cellWidth * record->cellsX);
    setup->height = Pixels(record->cellHeight * record->cellsY);
    setup->cellWidth = Pixels(record->cellWidth);
    setup->cellHeight = Pixels(record->cellHeight);
    setup->cellCountX = record->cellsX;
    setup->cellCountY = record->cellsY;
    setup->uniqueId = UniqueId(*key);
    setup->interspaceX = record->interspaceX;
    setup->interspaceY = record->interspaceY;
    for (const auto& window : mapping.windows) {
        if (window.templateId == record->id && window.mapWidth > 0 && window.mapHeight > 0) {
            // The two lists run in parallel: entry n of cells is the place of entry n of devices,
            // so both must be appended together.
            setup->devices.append(QPersistentModelIndex(FindRow(UniqueId(KeyOfWindow(window)))));
            setup->cells.append(IntCoord{window.templateX, window.templateY});
        }
    }
    return setup;
}

void DeviceManager::GetTemplateInterspace(const QModelIndex& index, int& x, int& y)
{
    std::lock_guard lock(mutex_);
    x = 0;
    y = 0;
    const auto key = KeyOf(index);
    if (!key || key->templateId == 0 || !server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    if (const Quorl::QuorlTemplate* record = TemplateIn(mapping, key->templateId)) {
        x = record->interspaceX;
        y = record->interspaceY;
    }
}

// Negative gaps are taken as 0. The change is made in a local mapping and reaches the server only
// through SetMapping, after LayOut has worked the new gaps into the windows.
void DeviceManager::SetTemplateInterspace(const QModelIndex& index, int x, int y)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || key->templateId == 0 || !server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    Quorl::QuorlTemplate* record = TemplateIn(mapping, key->templateId);
    if (record == nullptr) {
        return;
    }
    record->interspaceX = std::max(0, x);
    record->interspaceY = std::max(0, y);
    LayOut(*record, mapping);
    // The windows are copied after LayOut, so they hold the new values, and before the mapping is
    // moved away, after which neither it nor the record may be read.
    std::vector<Quorl::QuorlSamplingWindow> attached;
    for (const auto& window : mapping.windows) {
        if (window.templateId == record->id) {
            attached.push_back(window);
        }
    }
    server_->SetMapping(std::move(mapping));
    // The signals go out once the server has the new mapping, so a slot that asks for it does not
    // get the old layout.
    for (const auto& window : attached) {
        emit model_->deviceChangeMapSize(UniqueId(KeyOfWindow(window)), Pixels(window.mapWidth), Pixels(window.mapHeight));
    }
}

// Cell sizes come in whole pixels and are stored in sub-pixels. Anything out of range, a missing
// server or a full template list gives an invalid index and changes nothing.
QModelIndex DeviceManager::CreateTemplate(int cellsX, int cellsY, int cellWidth, int cellHeight, bool mapUnmapped)
{
    std::lock_guard lock(mutex_);
    if (!server_ || cellsX < 1 || cellsY < 1 || cellsX > Quorl::QuorlTemplate::kMostCells ||
        cellsY > Quorl::QuorlTemplate::kMostCells || cellWidth < 1 || cellHeight < 1 ||
        cellWidth > Quorl::QuorlMapping::kLargestCanvas || cellHeight > Quorl::QuorlMapping::kLargestCanvas) {
        return {};
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    if (mapping.templates.size() >= Quorl::kMostDevices) {
        return {};
    }
    Quorl::QuorlTemplate record;
    // The new id is one above the largest in use: with templates 2 and 5 it becomes 6. Templates
    // only marked as deleted are still in the list and count too. Id 0 stands for no template
    // throughout.
    for (const auto& other : mapping.templates) {
        record.id = std::max(record.id, other.id);
    }
    ++record.id;
    record.centreX = canvasWidth_ * Quorl::kSubPixel / 2;
    record.centreY = canvasHeight_ * Quorl::kSubPixel / 2;
    record.cellsX = cellsX;
    record.cellsY = cellsY;
    record.cellWidth = cellWidth * Quorl::kSubPixel;
    record.cellHeight = cellHeight * Quorl::kSubPixel;
    mapping.templates.push_back(record);
    server_->SetMapping(std::move(mapping));
    // The rows are brought in line with the stored mapping first, because FindRow below looks the
    // new template up among them.
    SyncRows();
    AnnounceTemplate(record);
    RowKey key;
    key.templateId = record.id;
    const QModelIndex index = FindRow(UniqueId(key));
    if (mapUnmapped) {
        // The candidates are gathered before the first one is assigned, since assigning changes
        // the mapped state this scan filters on.
        QList<QPersistentModelIndex> unmapped;
        for (int row = 0; row < model_->rowCount(); ++row) {
            const QModelIndex device = model_->index(row, 0);
            if (GetObjectType(device) == 0 && !GetDeviceMappedState(device) &&
                model_->item(row, 0)->isEnabled()) {
                unmapped.append(QPersistentModelIndex(device));
            }
        }
        // Row by row, as many as there are cells.
        for (int n = 0; n < unmapped.size() && n < cellsX * cellsY; ++n) {
            // With 3 columns, device 4 goes to column 1, row 1. The call reports no refusal, so a
            // device it turns down leaves its cell empty and the next one does not move up. The
            // nested lock needs a mutex that the same thread may take again.
            AssignDeviceToTemplate(unmapped[n], index, n % cellsX, n / cellsX);
        }
    }
    return index;
}

// A permanent delete drops the records and frees their windows. Otherwise the records are only
// flagged and the windows keep their cells, which is what lets RestoreDeletedTemplate undo it by
// clearing the flag. Indexes that are not templates are skipped.
void DeviceManager::DeleteTemplateSet(const QList<QModelIndex>& templates, bool permanent)
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    std::vector<int32_t> ids;
    for (const QModelIndex& index : templates) {
        if (const auto key = KeyOf(index); key && key->templateId > 0) {
            ids.push_back(key->templateId);
        }
    }
    if (ids.empty()) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    const auto named = [&](int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (permanent) {
        std::erase_if(mapping.templates, [&](const auto& record) { return named(record.id); });
        // Windows must let go of a removed id because CreateTemplate can hand it out again: with
        // templates 2 and 3, removing 3 makes the next new one 3 as well, and a window still
        // naming it would turn up in that template.
        for (auto& window : mapping.windows) {
            if (named(window.templateId)) {
                window.templateId = window.templateX = window.templateY = 0;
            }
        }
    } else {
        for (auto& record : mapping.templates) {
            if (named(record.id)) {
                record.deleted = 1;
            }
        }
    }
    server_->SetMapping(std::move(mapping));
    SyncRows();
}

void DeviceManager::RestoreDeletedTemplate(const QModelIndex& index)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(index);
    if (!key || key->templateId == 0 || !server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    if (Quorl::QuorlTemplate* record = TemplateIn(mapping, key->templateId)) {
        record->deleted = 0;
        // The record points into the mapping, so it must not be touched after this move.
        server_->SetMapping(std::move(mapping));
        MarkMapped(index.row(), true);
    }
}

// The device argument is written only when the result is true; on false it keeps what the caller
// put in.
bool DeviceManager::IsCellAssigned(const QModelIndex& templateIndex, int column, int row, QModelIndex& device)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(templateIndex);
    if (!key || key->templateId == 0 || !server_) {
        return false;
    }
    for (const auto& window : server_->GetMapping().windows) {
        if (InTemplate(window, key->templateId, column, row)) {
            device = FindRow(UniqueId(KeyOfWindow(window)));
            return true;
        }
    }
    return false;
}

// Puts an unmapped device output into a free cell. A device that is already mapped, a template
// passed as the device, a taken cell, a deleted template or a cell outside the grid is refused
// silently, with the mapping unchanged.
void DeviceManager::AssignDeviceToTemplate(const QPersistentModelIndex& device, const QModelIndex& templateIndex,
                                           int column, int row)
{
    std::lock_guard lock(mutex_);
    const auto key = KeyOf(device);
    const auto owner = KeyOf(templateIndex);
    if (!key || key->templateId > 0 || !owner || owner->templateId == 0 || !server_ || GetDeviceMappedState(device)) {
        return;
    }
    QModelIndex occupant;
    if (IsCellAssigned(templateIndex, column, row, occupant)) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    const Quorl::QuorlTemplate* record = TemplateIn(mapping, owner->templateId);
    if (record == nullptr || record->deleted != 0 || column < 0 || row < 0 || column >= record->cellsX ||
        row >= record->cellsY) {
        return;
    }
    // The reference leads into the local mapping, so the fields set below are part of what
    // SetMapping stores.
    Quorl::QuorlSamplingWindow& window = EnsureWindow(mapping, *key, device);
    window.templateId = record->id;
    window.templateX = column;
    window.templateY = row;
    window.horizontalFlip = 0;
    window.verticalFlip = 0;
    LayOut(*record, mapping);
    // The window is looked up by key after LayOut and copied, so that the announcement carries its
    // final place and outlives the move of the mapping. The result is dereferenced unchecked,
    // which relies on EnsureWindow having left a window that matches the key.
    const Quorl::QuorlSamplingWindow placed =
        *std::find_if(mapping.windows.begin(), mapping.windows.end(), [&](const auto& w) { return Matches(w, *key); });
    server_->SetMapping(std::move(mapping));
    MarkMapped(device.row(), true);
    AnnounceCreated(placed);
    AnnouncePosition(device);
}

// Goes by the cell: whatever device IsCellAssigned finds there is unmapped, and an empty cell is
// left as it is.
void DeviceManager::UnmapDeviceFromTemplate(const QModelIndex& templateIndex, int column, int row)
{
    std::lock_guard lock(mutex_);
    QModelIndex device;
    if (IsCellAssigned(templateIndex, column, row, device)) {
        SetDeviceMappedState(device, false, false);
    }
}

// Goes by the device, and only if its window names this very template, so a device sitting in
// another template stays mapped.
void DeviceManager::UnmapDeviceFromTemplate(const QModelIndex& templateIndex, const QModelIndex& device)
{
    std::lock_guard lock(mutex_);
    const auto owner = KeyOf(templateIndex);
    const auto window = WindowOf(device);
    if (owner && owner->templateId > 0 && window && window->templateId == owner->templateId) {
        SetDeviceMappedState(device, false, false);
    }
}

// Gives an invalid index for templates and for devices in no template. Unlike InTemplate, it does
// not look at the map size, only at the template id.
QModelIndex DeviceManager::GetAssignedTemplate(const QModelIndex& index)
{
    std::lock_guard lock(mutex_);
    const auto window = GetObjectType(index) == 0 ? WindowOf(index) : std::nullopt;
    if (!window || window->templateId == 0) {
        return {};
    }
    RowKey owner;
    owner.templateId = window->templateId;
    return FindRow(UniqueId(owner));
}

void DeviceManager::EnterTemplateMapMode(const QModelIndex& templateIndex, bool on)
{
    std::lock_guard lock(mutex_);
    if (on) {
        // Switching on with an index that is no template returns before anything is set, so the
        // previous mode and cell size stay in force.
        const auto setup = GetTemplateSetup(templateIndex);
        if (setup->uniqueId < 0) {
            return;
        }
        templateCellSize_ = QSize(static_cast<int>(setup->cellWidth), static_cast<int>(setup->cellHeight));
    }
    templateMapMode_ = on;
    // The model has to know the mode and cell size before SyncRows, as the rows are enabled
    // according to them. When switching off, the model drops the size by itself.
    model_->SetTemplateMapMode(on, templateCellSize_);
    // Rows follow the mode: enabled by size, coloured by mapping.
    if (server_) {
        SyncRows();
    }
    if (!on) {
        UnselectAllObjects();
    }
}

// Places a draft in the middle of the canvas, mapped one to one: its map size is its pixel size
// expressed in sub-pixels.
QModelIndex DeviceManager::CreateDraft(int width, int height)
{
    std::lock_guard lock(mutex_);
    // The product is formed in 64 bits, as 70000 by 70000 would already overflow a 32-bit int
    // before the comparison.
    if (!server_ || width < 1 || height < 1 || int64_t{width} * height > Quorl::kLargestOutput) {
        return {};
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    Quorl::QuorlSamplingWindow window;
    // Drafts are numbered among themselves: with drafts 1 and 4 the next is 5, whatever ids real
    // devices have.
    for (const auto& other : mapping.windows) {
        if (other.manufacturerId == Quorl::kDraftManufacturer) {
            window.deviceId = std::max(window.deviceId, other.deviceId);
        }
    }
    ++window.deviceId;
    window.manufacturerId = Quorl::kDraftManufacturer;
    window.pixelWidth = width;
    window.pixelHeight = height;
    window.mapWidth = width * Quorl::kSubPixel;
    window.mapHeight = height * Quorl::kSubPixel;
    window.centreX = canvasWidth_ * Quorl::kSubPixel / 2;
    window.centreY = canvasHeight_ * Quorl::kSubPixel / 2;
    // The mapping gets a copy, so the local window can still be announced and looked up after the
    // mapping is moved.
    mapping.windows.push_back(window);
    server_->SetMapping(std::move(mapping));
    SyncRows();
    AnnounceCreated(window);
    return FindRow(UniqueId(KeyOfWindow(window)));
}
