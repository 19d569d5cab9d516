/*
 * Keeps a tree with one row per node in step with the node map it is given, and reports what the
 * user ticks and selects. UpdateQuorlForceNodes() edits rows in place, so selection and check
 * marks of nodes that stay are kept. While it does so, filling_ silences both handlers. nodes_
 * holds the last map and selected_ the last reported selection, against which the next one is
 * compared.
 */
#include "UI/QuorlForceNodesView.h"

#include <QHeaderView>

#include <algorithm>

QuorlForceNodesView::QuorlForceNodesView(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(kColumnCount);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &QuorlForceNodesView::OnSelectionChanged);
    connect(this, &QTreeWidget::itemChanged, this, &QuorlForceNodesView::OnItemChanged);
}

// Rows are found by the number stored in the id column's user data, not by the shown text; null
// means the node has no row yet.
QTreeWidgetItem* QuorlForceNodesView::ItemOf(unsigned id) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(kId, Qt::UserRole).toUInt() == id) {
            return topLevelItem(i);
        }
    }
    return nullptr;
}

std::vector<unsigned> QuorlForceNodesView::getSelectedNodesIDs() const
{
    std::vector<unsigned> ids;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) {
            ids.push_back(topLevelItem(i)->data(kId, Qt::UserRole).toUInt());
        }
    }
    return ids;
}

void QuorlForceNodesView::clearSelection()
{
    QTreeWidget::clearSelection();
}

void QuorlForceNodesView::UpdateQuorlForceNodes(const std::map<unsigned, QuorlForceNode>& nodes)
{
    filling_ = true;
    // Runs backwards because taking a row out shifts the ones after it. takeTopLevelItem hands
    // over ownership, hence the delete.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        if (nodes.count(topLevelItem(i)->data(kId, Qt::UserRole).toUInt()) == 0) {
            delete takeTopLevelItem(i);
        }
    }
    for (const auto& [id, node] : nodes) {
        QTreeWidgetItem* item = ItemOf(id);
        if (item == nullptr) {
            item = new QTreeWidgetItem(this);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(kVisible, Qt::Checked);
            item->setData(kId, Qt::UserRole, id);
        }
        const QString idText = QString::number(id);
        if (item->text(kName) != node.getName()) {
            item->setText(kName, node.getName());
        }
        if (item->text(kId) != idText) {
            item->setText(kId, idText);
        }
    }
    filling_ = false;
    const bool changedSelection = nodes_.size() != nodes.size();
    // Replaced before the calls below, since OnSelectionChanged() looks the selected ids up in it.
    nodes_ = nodes;
    emit updateQuorlForceNodes(nodes_);
    if (changedSelection) {
        OnSelectionChanged();
    }
    if (selected_.size() == 1) {
        emit updateSelectedQuorlForceNodeProperties(nodes_.at(selected_.front()));
    }
}

void QuorlForceNodesView::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (filling_ || column != kVisible) {
        return;
    }
    const auto node = nodes_.find(item->data(kId, Qt::UserRole).toUInt());
    if (node != nodes_.end()) {
        emit setQuorlForceNodeDevicesVisible(node->second, item->checkState(kVisible) == Qt::Checked);
    }
}

// Reports differences only, removals first: going from {1, 2} to {2, 3} emits (1, false) and then
// (3, true). A selection of exactly one node is also announced with the node itself.
void QuorlForceNodesView::OnSelectionChanged()
{
    if (filling_) {
        return;
    }
    const std::vector<unsigned> now = getSelectedNodesIDs();
    for (const unsigned id : selected_) {
        if (std::find(now.begin(), now.end(), id) == now.end()) {
            emit quorlForceNodeSelectionChanged(id, false);
        }
    }
    for (const unsigned id : now) {
        if (std::find(selected_.begin(), selected_.end(), id) == selected_.end()) {
            emit quorlForceNodeSelectionChanged(id, true);
        }
    }
    selected_ = now;
    if (selected_.size() == 1 && nodes_.count(selected_.front()) != 0) {
        emit quorlForceNodeSelected(nodes_.at(selected_.front()));
    }
}
