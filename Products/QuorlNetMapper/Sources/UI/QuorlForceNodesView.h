#pragma once

#include <QTreeWidget>

#include <map>
#include <vector>

#include "Devices/DeviceManager.h"
#include "Devices/QuorlForceNode.h"

// The configurable nodes found on the network: one row each (a check box
// that shows or hides its outputs in the device list, its name, maker and
// id). Selecting a node selects its outputs.
class QuorlForceNodesView : public QTreeWidget, public QuorlForceNodesSink {
    Q_OBJECT
public:
    enum Column { kVisible, kName, kManufacturer, kId, kColumnCount };

    explicit QuorlForceNodesView(QWidget* parent = nullptr);

    // The ids of the selected nodes, in row order.
    std::vector<unsigned> getSelectedNodesIDs() const;
    void UpdateQuorlForceNodes(const std::map<unsigned, QuorlForceNode>& nodes) override;

public slots:
    void clearSelection();

signals:
    void quorlForceNodeSelectionChanged(unsigned int id, bool selected);
    void quorlForceNodeSelected(const QuorlForceNode& node);
    void setQuorlForceNodeDevicesVisible(const QuorlForceNode& node, bool visible);
    void updateQuorlForceNodes(const std::map<unsigned int, QuorlForceNode>& nodes);
    void updateSelectedQuorlForceNodeProperties(const QuorlForceNode& node);

private:
    void OnSelectionChanged();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    QTreeWidgetItem* ItemOf(unsigned id) const;

    std::map<unsigned, QuorlForceNode> nodes_;
    std::vector<unsigned> selected_;
    bool filling_ = false;
};
