/*
 * Filters the device model for two lists. DeviceListProxy judges each row by kind, hidden node
 * address and search text, remembers the ids it rejects, and emits a signal for each device whose
 * state has changed. MappedObjectListProxy keeps a set of ids of its own, filled through a slot
 * that takes the same id and flag as that signal, and shows the mapped rows not in it. Changed
 * filter settings go through Refilter(), which keeps the view and the announcements together.
 */
#include "Devices/DeviceListProxies.h"

#include "Devices/DeviceModel.h"

namespace {

QString Cell(const QAbstractItemModel* model, int row, int column)
{
    return model->index(row, column).data().toString();
}

bool IsTemplateRow(const QAbstractItemModel* model, int row)
{
    // Goes by the display text, so it depends on the exact word DeviceManager::SyncRows() writes
    // into this column.
    return Cell(model, row, DeviceModel::kObjectType) == QLatin1String("Template");
}

qint64 UniqueIdOf(const QAbstractItemModel* model, int row)
{
    return model->index(row, DeviceModel::kUniqueId).data(Qt::UserRole).toLongLong();
}

} // namespace

DeviceListProxy::DeviceListProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Rows that come and go are announced like the ones the filter changes.
    connect(this, &QSortFilterProxyModel::sourceModelChanged, this, [this] {
        // The source can also be taken away, and then there is nothing to connect to.
        if (sourceModel() != nullptr) {
            connect(sourceModel(), &QAbstractItemModel::rowsInserted, this, &DeviceListProxy::Refilter);
            connect(sourceModel(), &QAbstractItemModel::dataChanged, this, &DeviceListProxy::Refilter);
        }
    });
}

bool DeviceListProxy::IsNodeOutput(int sourceRow) const
{
    // This column holds two things: the device's index as text and, under the user role, whether
    // the device is configurable.
    return sourceModel()->index(sourceRow, DeviceModel::kQuorlIndex).data(Qt::UserRole).toBool();
}

bool DeviceListProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceParent.isValid() || IsTemplateRow(sourceModel(), sourceRow)) {
        return false;
    }
    const bool node = IsNodeOutput(sourceRow);
    if ((node && !showNodeOutputs_) || (!node && !showStandalone_)) {
        return false;
    }
    // Hidden addresses apply to node outputs only; a stand-alone device with the same address
    // stays.
    if (node && hiddenNodeAddresses_.contains(Cell(sourceModel(), sourceRow, DeviceModel::kIp))) {
        return false;
    }
    if (text_.isEmpty()) {
        return true;
    }
    // One matching column is enough: "120" finds a device whose size reads "120 x 60".
    for (const int column : {DeviceModel::kProductName, DeviceModel::kSize, DeviceModel::kId, DeviceModel::kIp,
                             DeviceModel::kManufacturer}) {
        if (Cell(sourceModel(), sourceRow, column).contains(text_, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

void DeviceListProxy::Refilter()
{
    // This renews the view but does not tell which devices changed, hence the second pass over the
    // source rows below.
    invalidateFilter();
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr) {
        return;
    }
    for (int row = 0; row < source->rowCount(); ++row) {
        // The filter rejects templates outright, so without this skip they would be announced as
        // filtered out and vanish from the mapped list too.
        if (IsTemplateRow(source, row)) {
            continue;
        }
        const qint64 id = UniqueIdOf(source, row);
        const bool out = !filterAcceptsRow(row, {});
        // A device that was out and still is gives no signal; only a difference from the
        // remembered state does.
        if (out != filteredOut_.contains(id)) {
            if (out) {
                filteredOut_.insert(id);
            } else {
                filteredOut_.remove(id);
            }
            emit setDeviceFilteredOut(id, out);
        }
    }
}

void DeviceListProxy::setFilter(const QString& text)
{
    text_ = text.trimmed();
    Refilter();
}

void DeviceListProxy::showQuorlForceDevices(bool show)
{
    showNodeOutputs_ = show;
    Refilter();
}

void DeviceListProxy::showStandaloneDevices(bool show)
{
    showStandalone_ = show;
    Refilter();
}

void DeviceListProxy::quorlForceNodeDevicesVisibilityChanged(const QuorlForceNode& node, bool visible)
{
    const QString address = QString::fromStdString(node.getIp());
    if (visible) {
        hiddenNodeAddresses_.remove(address);
    } else {
        hiddenNodeAddresses_.insert(address);
    }
    Refilter();
}

void DeviceListProxy::updateQuorlForceNodes(const std::map<unsigned int, QuorlForceNode>& nodes)
{
    // A node that has gone shows its outputs again when it comes back.
    QSet<QString> addresses;
    for (const auto& entry : nodes) {
        addresses.insert(QString::fromStdString(entry.second.getIp()));
    }
    // With A and B hidden and nodes B and C present, only B stays hidden and A is forgotten.
    const QSet<QString> hidden = hiddenNodeAddresses_ & addresses;
    if (hidden != hiddenNodeAddresses_) {
        hiddenNodeAddresses_ = hidden;
        Refilter();
    }
}

MappedObjectListProxy::MappedObjectListProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

bool MappedObjectListProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceParent.isValid()) {
        return false;
    }
    const QModelIndex mapped = sourceModel()->index(sourceRow, DeviceModel::kMapped);
    // Being mapped is not enough: a device the other list hides is left out here as well.
    return mapped.data(Qt::UserRole).toBool() && !filteredOut_.contains(UniqueIdOf(sourceModel(), sourceRow));
}

void MappedObjectListProxy::setDeviceFilteredOut(qint64 uniqueId, bool filteredOut)
{
    if (filteredOut) {
        filteredOut_.insert(uniqueId);
    } else {
        filteredOut_.remove(uniqueId);
    }
    invalidateFilter();
}
