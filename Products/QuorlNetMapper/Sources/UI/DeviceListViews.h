#pragma once

#include <QTreeView>

class DeviceManager;

// The list of the device outputs found on the network (over the device list
// proxy); it steps the selection through the mapped rows.
class QUORLDeviceListView : public QTreeView {
    Q_OBJECT
public:
    explicit QUORLDeviceListView(QWidget* parent = nullptr);
    void Init(DeviceManager* devices) noexcept { devices_ = devices; }

public slots:
    // From the last selected row (the end / the start without one) up /
    // down to the first mapped row, which becomes the one selected.
    void selectPreviousMappedDevice();
    void selectNextMappedDevice();

private:
    void SelectMapped(int step);

    DeviceManager* devices_ = nullptr;
};

// The list of the mapped device outputs and templates (over the
// mapped-object proxy).
class QUORLMappedObjectTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit QUORLMappedObjectTreeView(QWidget* parent = nullptr);
    void Init(DeviceManager* devices) noexcept { devices_ = devices; }

private:
    DeviceManager* devices_ = nullptr;
};
