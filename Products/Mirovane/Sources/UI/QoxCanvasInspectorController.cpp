/*
 * Keeps the canvas-size box, its two fields and the apply button in step with the one selected
 * output group. A selection change either shows a group, which subscribes to that group's
 * notifiers, or clears the panel and drops the subscriptions. User input goes the other way, from
 * the widgets into the group that groupId_ names. The group is looked up by id in the manager each
 * time, so no pointer to it is held between calls. Init has to succeed before the other methods
 * touch the form.
 */
#include "UI/QoxCanvasInspectorController.h"

#include <QCheckBox>
#include <QFrame>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxSelectionController.h"
#include "ui_QoxMainWindow.h"

namespace {

// The display-settings kinds that change a group's own resolution.
bool ChangesResolution(GroupDisplaySettingsUpdate kind)
{
    // The kind numbered 0 counts as a resolution change too, beside the two named ones.
    const auto value = static_cast<int>(kind);
    return value == 0 || kind == GroupDisplaySettingsUpdate::Resolution || kind == GroupDisplaySettingsUpdate::DisplaySpan;
}

// Output-management kinds: arrangement changed, soft edge of a span changed.
constexpr uint8_t kArrangementChanged = 3;
constexpr uint8_t kSpanSoftEdgeChanged = 4;

void SetRange(QLineEdit* edit, int maximum)
{
    // QLineEdit hands its validator out as const, hence the cast. Reusing the one already there
    // keeps repeated ticks of the box from piling up validators, since the field is their parent
    // and would free them only at its own end.
    auto* validator = qobject_cast<QIntValidator*>(const_cast<QValidator*>(edit->validator()));
    if (validator == nullptr) {
        validator = new QIntValidator(edit);
        edit->setValidator(validator);
    }
    // With 1 as the lower bound, an empty field or a 0 is not acceptable input, which makes the
    // apply click return without touching the group.
    validator->setRange(1, maximum);
}

} // namespace

QoxCanvasInspectorController::~QoxCanvasInspectorController()
{
    // Both pointers stay null when Init was never called, so each is tested. When set, the
    // selection controller and the manager must still be alive here, because the callbacks are
    // removed through them.
    if (selection_ != nullptr)
        UnregisterCallback(selection_->GetSelectionNotifier());
    forgetGroup();
}

bool QoxCanvasInspectorController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                        QoxSelectionController* selection)
{
    form_ = form;
    manager_ = manager;
    selection_ = selection;
    if (form_ == nullptr || manager_ == nullptr || selection_ == nullptr)
        return false;
    Ui_QoxMainWindow& f = *form_;
    // Nothing can be edited until a selected group enables the widgets through updateUI.
    f.checkCanvasSize->setEnabled(false);
    f.applyCustomCanvasSizeButton->setEnabled(false);
    f.lineCanvasWidth->setEnabled(false);
    f.lineCanvasHeight->setEnabled(false);
    RegisterCallback(selection_->GetSelectionNotifier(), &QoxCanvasInspectorController::itemSelectionChanged);
    connect(f.checkCanvasSize, &QCheckBox::stateChanged, this, &QoxCanvasInspectorController::useCustomCanvasSizeChanged);
    connect(f.applyCustomCanvasSizeButton, &QPushButton::clicked, this,
            &QoxCanvasInspectorController::applyCustomCanvasSizeClicked);
    // textEdited fires for typing but not for setText, so filling the fields from a group does not
    // count as an edit.
    connect(f.lineCanvasWidth, &QLineEdit::textEdited, this, &QoxCanvasInspectorController::canvasSizeChanged);
    connect(f.lineCanvasHeight, &QLineEdit::textEdited, this, &QoxCanvasInspectorController::canvasSizeChanged);
    return true;
}

// Slots

void QoxCanvasInspectorController::useCustomCanvasSizeChanged(int state)
{
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId_) : nullptr;
    if (group == nullptr)
        return;
    // Unticking takes effect at once: the explicit size is dropped and the fields are filled again
    // with the resolution the group then reports.
    if (state != Qt::Checked) {
        group->ClearCanvasSize();
        updateUI(*group);
        return;
    }
    Zel::Vector2D<int> largest{-1, -1};
    if (const GPU::GPULayoutPtr layout = manager_->GetGPULayout())
        largest = layout->GetMaxTextureSize();
    Ui_QoxMainWindow& f = *form_;
    // Ticking only opens the fields and sets their limits. The group receives no explicit size
    // until the apply button is clicked.
    f.lineCanvasWidth->setEnabled(true);
    f.lineCanvasHeight->setEnabled(true);
    f.lineCanvasWidth->setFocus();
    SetRange(f.lineCanvasWidth, largest.x);
    SetRange(f.lineCanvasHeight, largest.y);
    sizeEdited_ = false;
    f.applyCustomCanvasSizeButton->setEnabled(false);
}

void QoxCanvasInspectorController::applyCustomCanvasSizeClicked()
{
    Ui_QoxMainWindow& f = *form_;
    if (!f.lineCanvasWidth->hasAcceptableInput() || !f.lineCanvasHeight->hasAcceptableInput())
        return;
    QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId_) : nullptr;
    if (group == nullptr)
        return;
    // The edit flag is cleared after this call, not before. An updateUI running during it would
    // still see the flag set and enable the button, so the button is disabled explicitly
    // afterwards.
    group->SetCanvasSize(f.lineCanvasWidth->text().toInt(nullptr, 10), f.lineCanvasHeight->text().toInt(nullptr, 10));
    sizeEdited_ = false;
    f.applyCustomCanvasSizeButton->setEnabled(false);
}

void QoxCanvasInspectorController::canvasSizeChanged(const QString&)
{
    // Only the first keystroke after a reset has work to do; later ones find the button already
    // enabled.
    if (sizeEdited_)
        return;
    sizeEdited_ = true;
    form_->applyCustomCanvasSizeButton->setEnabled(true);
}

// Observers

void QoxCanvasInspectorController::itemSelectionChanged(Observable&, ObservableData* observed)
{
    const auto* data = dynamic_cast<const QoxSelectionController::SelectionNotifier::Data*>(observed);
    // Exactly one selected item is needed. An output stands for the group that is its parent; an
    // empty or multiple selection, another item type or a group the manager does not know ends in
    // clearUI.
    if (data != nullptr && data->items.size() == 1) {
        const ItemIDInfo& item = data->items.front();
        Qoxuid groupId;
        if (item.type == ITEM_OUTPUT_GROUP)
            groupId = item.id;
        else if (item.type == ITEM_OUTPUT)
            groupId = item.parentId;
        if (groupId.IsValid() && manager_->GetOutputGroup(groupId) != nullptr) {
            DisplayOutput(groupId);
            return;
        }
    }
    clearUI();
}

void QoxCanvasInspectorController::UpdateOutputGroupManager(Observable&, ObservableData* observed)
{
    const auto* data = dynamic_cast<const QoxOutputGroup::OutputManagementNotifier::Data*>(observed);
    if (data == nullptr || (data->kind != kArrangementChanged && data->kind != kSpanSoftEdgeChanged))
        return;
    if (QoxOutputGroup* group = manager_->GetOutputGroup(data->groupId))
        updateUI(*group);
}

void QoxCanvasInspectorController::UpdateOutputGroupDisplaySettings(Observable&, ObservableData* observed)
{
    const auto* data = dynamic_cast<const QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(observed);
    if (data == nullptr || !ChangesResolution(data->kind))
        return;
    if (QoxOutputGroup* group = manager_->GetOutputGroup(data->groupId))
        updateUI(*group);
}

// Showing a group

void QoxCanvasInspectorController::DisplayOutput(Qoxuid groupId)
{
    // Selecting another output of the group already shown only refreshes the values, so the
    // callbacks are not registered a second time.
    if (groupId == groupId_) {
        if (QoxOutputGroup* group = manager_->GetOutputGroup(groupId_))
            updateUI(*group);
        return;
    }
    // Must run before groupId_ is overwritten, because it finds the old group's notifiers through
    // that id.
    forgetGroup();
    groupId_ = groupId;
    QoxOutputGroup* group = manager_->GetOutputGroup(groupId_);
    if (group == nullptr)
        return;
    RegisterCallback(group->GetOutputManagementNotifier(), &QoxCanvasInspectorController::UpdateOutputGroupManager);
    RegisterCallback(group->GetGroupDisplaySettingsNotifier(),
                     &QoxCanvasInspectorController::UpdateOutputGroupDisplaySettings);
    updateUI(*group);
    form_->canvasEditorFrame->show();
}

void QoxCanvasInspectorController::updateUI(QoxOutputGroup& group)
{
    Ui_QoxMainWindow& f = *form_;
    // Without the blockers, setChecked would emit stateChanged and run useCustomCanvasSizeChanged,
    // which changes the group or takes the focus although the user did nothing.
    const QSignalBlocker check(f.checkCanvasSize);
    const QSignalBlocker apply(f.applyCustomCanvasSizeButton);
    const QSignalBlocker width(f.lineCanvasWidth);
    const QSignalBlocker height(f.lineCanvasHeight);
    const Zel::Vector2D<int>& explicitSize = group.GetDisplayInfo().canvasSize;
    // A -1 in either dimension means no explicit size: 1920 by -1 leaves the box unticked, 1920 by
    // 1080 ticks it. The fields show the group's canvas resolution in both cases.
    const bool custom = explicitSize.x != -1 && explicitSize.y != -1;
    f.checkCanvasSize->setChecked(custom);
    f.checkCanvasSize->setEnabled(true);
    f.lineCanvasWidth->setEnabled(custom);
    f.lineCanvasHeight->setEnabled(custom);
    const Zel::Vector2D<int> resolution = group.GetGroupCanvasResolution();
    f.lineCanvasWidth->setText(QString::number(resolution.x, 10));
    f.lineCanvasHeight->setText(QString::number(resolution.y, 10));
    f.applyCustomCanvasSizeButton->setEnabled(sizeEdited_);
}

void QoxCanvasInspectorController::clearUI()
{
    Ui_QoxMainWindow& f = *form_;
    const QSignalBlocker check(f.checkCanvasSize);
    const QSignalBlocker apply(f.applyCustomCanvasSizeButton);
    const QSignalBlocker width(f.lineCanvasWidth);
    const QSignalBlocker height(f.lineCanvasHeight);
    f.checkCanvasSize->setChecked(false);
    f.lineCanvasWidth->clear();
    f.lineCanvasHeight->clear();
    // The blockers above matter here as well: the group is still current when the box is unticked,
    // and a signal would clear its stored canvas size merely because the selection changed.
    forgetGroup();
    f.checkCanvasSize->setEnabled(false);
    f.applyCustomCanvasSizeButton->setEnabled(false);
    f.lineCanvasWidth->setEnabled(false);
    f.lineCanvasHeight->setEnabled(false);
    f.canvasEditorFrame->hide();
    sizeEdited_ = false;
}

void QoxCanvasInspectorController::forgetGroup()
{
    // A group already gone from the manager leaves nothing to unregister from. Resetting the id
    // makes a repeated call harmless, as when the destructor follows clearUI.
    if (QoxOutputGroup* group = manager_ != nullptr && groupId_.IsValid() ? manager_->GetOutputGroup(groupId_) : nullptr) {
        UnregisterCallback(group->GetOutputManagementNotifier());
        UnregisterCallback(group->GetGroupDisplaySettingsNotifier());
    }
    groupId_ = Qoxuid();
}
