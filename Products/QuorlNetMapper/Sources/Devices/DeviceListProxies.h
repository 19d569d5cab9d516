#pragma once

#include <QSet>
#include <QSortFilterProxyModel>

#include <cstdint>
#include <map>

#include "Devices/QuorlForceNode.h"

// The device list's view of the device model: the device outputs (no
// templates), filtered by the search text and by kind (outputs of
// configurable nodes or stand-alone devices); the nodes whose outputs are
// hidden hide theirs too. Each row that becomes hidden or shown again is
// announced by its unique id, so that the canvas and the mapped list follow.
class DeviceListProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit DeviceListProxy(QObject* parent = nullptr);

signals:
    void setDeviceFilteredOut(qint64 uniqueId, bool filteredOut);

public slots:
    void setFilter(const QString& text);
    void showQuorlForceDevices(bool show);
    void showStandaloneDevices(bool show);
    void quorlForceNodeDevicesVisibilityChanged(const QuorlForceNode& node, bool visible);
    void updateQuorlForceNodes(const std::map<unsigned int, QuorlForceNode>& nodes);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool IsNodeOutput(int sourceRow) const;
    // Re-filters and announces the rows whose state changed.
    void Refilter();

    QString text_;
    bool showNodeOutputs_ = true;
    bool showStandalone_ = true;
    QSet<QString> hiddenNodeAddresses_;
    QSet<qint64> filteredOut_;
};

// The mapped objects (device outputs and templates whose "Mapped" column
// says so), without the device outputs the device list filters out.
class MappedObjectListProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit MappedObjectListProxy(QObject* parent = nullptr);

public slots:
    void setDeviceFilteredOut(qint64 uniqueId, bool filteredOut);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QSet<qint64> filteredOut_;
};
