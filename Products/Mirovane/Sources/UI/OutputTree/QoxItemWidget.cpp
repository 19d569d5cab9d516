/*
 * Holds the state of the tree's rows and orders them. Name, kind and connection state are item
 * data, whose changes the view notices by itself, while z index, active flag and marks are plain
 * members, for which a sort or repaint must be asked for. The tree puts a row in place and then
 * calls its Init; from then on group and output rows take model notifications in their Update
 * methods and write the new state into themselves.
 */
#include "UI/OutputTree/QoxItemWidget.h"

#include <QTreeWidget>

#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "UI/OutputTree/QoxOutputTree.h"

// Child rows pass null here and keep tree_ null, even after they are added to a group row.
QoxItemWidget::QoxItemWidget(QTreeWidget* tree)
    : QTreeWidgetItem(tree, 0)
    , tree_(dynamic_cast<QoxOutputTree*>(tree))
{
}

std::string QoxItemWidget::GetCurrentName() const { return data(0, kNameRole).toString().toStdString(); }

void QoxItemWidget::SetName(const std::string& name)
{
    // savedName_ starts empty and changes only here, so an empty name on a new row writes nothing,
    // and a write to kNameRole from elsewhere leaves GetSavedName as it was.
    if (name == savedName_)
        return;
    savedName_ = name;
    const QString text = QString::fromStdString(name);
    setData(0, kNameRole, text);
    setData(0, Qt::ToolTipRole, text);
}

void QoxItemWidget::Freeze()
{
    // A second Freeze keeps the flags of the first; otherwise Thaw would restore NoItemFlags.
    if (!frozenFlags_)
        frozenFlags_ = flags();
    setFlags(Qt::NoItemFlags);
}

void QoxItemWidget::Thaw()
{
    if (!frozenFlags_)
        return;
    setFlags(*frozenFlags_);
    frozenFlags_.reset();
}

// The tree sorts in descending order, so the greater row stands higher: in a group, output rows
// (kind 2) come before surfaces (kind 1), and surfaces with z index 2, 1, 0 run from top to
// bottom.
bool QoxItemWidget::operator<(const QTreeWidgetItem& other) const
{
    const auto* row = dynamic_cast<const QoxItemWidget*>(&other);
    if (row == nullptr)
        return QTreeWidgetItem::operator<(other);
    const int kind = GetDisplayKind();
    const int otherKind = row->GetDisplayKind();
    const bool inactive = data(0, kInactiveRole).toBool();
    const bool otherInactive = row->data(0, kInactiveRole).toBool();
    if (inactive != otherInactive && kind != kSurfaceRow && otherKind != kSurfaceRow)
        return static_cast<int>(inactive) < static_cast<int>(otherInactive);
    if (kind == kGroupRow)
        return data(0, kNameRole).toString() < row->data(0, kNameRole).toString();
    if (kind == kSurfaceRow && otherKind == kSurfaceRow)
        return zIndex_ < row->zIndex_;
    return kind < otherKind;
}

void GroupItemWidget::Init(Qoxuid groupId, QoxOutputTreeController* controller)
{
    QoxItemWidget::Init(controller);
    setData(0, kKindRole, kGroupRow);
    setData(0, kInactiveRole, false);
    id_ = groupId;
    setExpanded(true);
    setFlags(flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
}

void GroupItemWidget::UpdateItemDescription(Observable&, ObservableData* data)
{
    // The cast is unchecked, so this method may be registered with the description notifier only.
    const auto* change = static_cast<const QoxOutputGroup::QoxOutputGroupDescriptionNotifier::Data*>(data);
    if (change == nullptr || updating_)
        return;
    // Not an edit of the user's: the tree's signals stay quiet.
    const QSignalBlocker blocker(treeWidget());
    if ((change->kind == 0 || change->kind == 1) && !change->name.empty())
        SetName(change->name);
}

void GroupItemWidget::UpdateItemDisplayInfo(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(data);
    if (change == nullptr || change->displayInfo == nullptr)
        return;
    const OutputGroupDisplayInfo& info = *change->displayInfo;
    if (change->kind == GroupDisplaySettingsUpdate::Resolution) {
        if (info.useCustomResolution != 0)
            SetResolutionLabelText(static_cast<int>(info.customWidth), static_cast<int>(info.customHeight));
        else
            SetResolutionLabelText(static_cast<int>(info.currentResolution.width),
                                   static_cast<int>(info.currentResolution.height));
    } else if (change->kind == GroupDisplaySettingsUpdate::Enable) {
        active_ = info.active != 0;
        // active_ is not item data, so the view has to be told to repaint.
        if (treeWidget() != nullptr)
            treeWidget()->viewport()->update();
    }
}

void GroupItemWidget::UpdateOutputInfo(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxOutput::DisplaySettingsNotifier::Data*>(data);
    if (change == nullptr || change->kind != QoxOutput::DisplaySettingsNotifier::ConnectionState || tree_ == nullptr)
        return;
    // This row's group, not the one the output belongs to now.
    setData(0, kConnectedRole, tree_->AreAllOutputsConnected(GetId()));
}

void GroupItemWidget::SetResolutionLabelText(int width, int height)
{
    setData(2, Qt::DisplayRole, QStringLiteral("%1 x %2").arg(width).arg(height));
}

SubItemOutputWidget::SubItemOutputWidget()
    : QoxItemWidget(nullptr)
{
    setFlags(flags() & ~Qt::ItemIsDragEnabled);
}

void SubItemOutputWidget::UpdateOutputInfo(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxOutput::DisplaySettingsNotifier::Data*>(data);
    if (change == nullptr || change->kind != QoxOutput::DisplaySettingsNotifier::ConnectionState ||
        change->output == nullptr)
        return;
    setData(0, kConnectedRole, change->output->IsConnected());
}

void SubItemOutputWidget::Init(Qoxuid outputId, QoxOutputTreeController* controller)
{
    QoxItemWidget::Init(controller);
    setData(0, kKindRole, kOutputRow);
    id_ = outputId;
    // setHidden has no effect on an item outside a view, so the row must be in the tree before
    // Init.
    setHidden(true);
}

void SubItemVirtualScreen::Init(Qoxuid surfaceId, const std::string& name, QoxOutputTreeController* controller)
{
    QoxItemWidget::Init(controller);
    id_ = surfaceId;
    setData(0, kKindRole, kSurfaceRow);
    setData(0, kHiddenRole, false);
    setData(0, kLockedRole, false);
    setData(0, kInactiveRole, false);
    SetName(name);
    setFlags(flags() | Qt::ItemIsEditable);
    // The highest int, so a new surface sorts above its siblings until SyncZOrderWithModel gives
    // it a real index.
    zIndex_ = kNewRowZIndex;
}
