/*
 * Shows the display settings of one output group in the form's boxes and keeps lookup tables from
 * box rows back to entries of the resolution list. A settings notification enters through
 * UpdateGroupDisplaySettings, whose kind selects the helpers that run. The helpers depend on their
 * order: the resolution rows come first, then the current size, then the frequency rows filtered
 * by that size. Signals of the boxes are blocked while they are filled, because the connected
 * slots would write the values back to the group.
 */
#include "UI/QoxOutputInspector.h"

#include <QPoint>
#include <QSignalBlocker>
#include <QSize>

#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxAspectRatioHelper.h"
#include "ui_QoxMainWindow.h"

namespace {

// (columns, rows) of the spans offered, in the box's order.
constexpr int kSpans[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 2}, {4, 1}, {3, 1}, {2, 1}};

} // namespace

QoxOutputInspector::QoxOutputInspector(QWidget* parent)
    : QStackedWidget(parent)
{
}

void QoxOutputInspector::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager)
{
    form_ = form;
    manager_ = manager;
    if (form_ == nullptr)
        return;
    // Adding the first item to an empty combo box moves its index from -1 to 0 and emits a change,
    // which must not count as a choice.
    const QSignalBlocker spanBlocker(form_->displaySpanComboBox);
    const QSignalBlocker layoutBlocker(form_->displaySpanLayoutComboBox);
    // The item data carries the span itself, so updateSpan can find a row by value and the text
    // stays free to change.
    for (const auto& span : kSpans)
        form_->displaySpanComboBox->addItem(QStringLiteral("%1 x %2").arg(span[0]).arg(span[1]),
                                            QSize(span[0], span[1]));
    form_->displaySpanLayoutComboBox->addItem(QStringLiteral("Horizontal"), static_cast<int>(QoxOutput::Horizontal));
    form_->displaySpanLayoutComboBox->addItem(QStringLiteral("Vertical"), static_cast<int>(QoxOutput::Vertical));
}

void QoxOutputInspector::GetComboBoxResolution(int row, int& width, int& height) const
{
    // Several entries can share a row, and the search stops at the first. With rows {0, 0, 1}, row
    // 1 leads to entry 2 and row 0 to entry 0.
    for (size_t i = 0; i < resolutionRows_.size(); ++i) {
        if (resolutionRows_[i] != row)
            continue;
        // fillResolutionBox leaves both lists equally long, so this fallback covers only tables
        // that are out of step.
        if (i >= resolutions_.size()) {
            width = 800;
            height = 600;
        } else {
            width = static_cast<int>(resolutions_[i].width);
            height = static_cast<int>(resolutions_[i].height);
        }
        return;
    }
}

bool QoxOutputInspector::GetFrequencyRowEntry(int row, QoxResolution& entry, int& index) const
{
    if (row < 0 || row >= static_cast<int>(frequencyRows_.size()))
        return false;
    // The table gives a position in the full resolution list, not in the box. That position is
    // what the caller passes on to the manager, and both outputs stay untouched when the result is
    // false.
    const int found = frequencyRows_[static_cast<size_t>(row)];
    if (found < 0 || found >= static_cast<int>(resolutions_.size()))
        return false;
    entry = resolutions_[static_cast<size_t>(found)];
    index = found;
    return true;
}

void QoxOutputInspector::UpdateGroupDisplaySettings(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(observed);
    if (data == nullptr || data->displayInfo == nullptr || form_ == nullptr)
        return;
    const OutputGroupDisplayInfo& info = *data->displayInfo;
    const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(data->groupId) : nullptr;
    // Kind 0 runs every step. Kind 1 refreshes the custom size and group resolution, kind 2 the
    // force box and visibility, kind 4 the group resolution and span; the enabled states are
    // redone for any kind.
    const int kind = static_cast<int>(data->kind);
    // Filling the boxes must not read as the user's edits.
    const QSignalBlocker resolutionBlocker(form_->resolutionComboBox);
    const QSignalBlocker customBlocker(form_->customResolutionCheckBox);
    const QSignalBlocker forceBlocker(form_->forceResolutionCheckBox);
    // This has to precede updateCustomSize, which looks up the row of the current entry in the
    // table built here.
    if (kind == 0)
        fillResolutionBox(info);
    if (kind == 0 || kind == 2) {
        // Set before updateCustomSize, because the frequency box it fills is shown or hidden by
        // this check mark.
        form_->forceResolutionCheckBox->setChecked(info.screenMode == 0);
        updateVisibility(group);
    }
    if (kind == 0 || kind == 1)
        updateCustomSize(info);
    if ((kind == 0 || kind == 1 || kind == 4) && group != nullptr)
        updateGroupResolution(*group);
    if (kind == 0 || kind == 4)
        updateSpan(group, data->groupId);
    // Comes last because it reads the force check box and the text of the size fields as the steps
    // above left them.
    updateResolutionStates(info);
}

void QoxOutputInspector::fillResolutionBox(const OutputGroupDisplayInfo& info)
{
    form_->resolutionComboBox->clear();
    resolutionRows_.clear();
    const QoxResolution* previous = nullptr;
    // Only neighbours are compared, so the rates of one size must stand next to each other to
    // share a row. Sizes 1920x1080, 1920x1080, 1280x720 give rows {0, 0, 1}; a size that returns
    // after a different one gets a second row.
    for (const QoxResolution& entry : info.supportedResolutions) {
        // Refresh rates of one size share its row.
        if (previous != nullptr && previous->width == entry.width && previous->height == entry.height) {
            // An entry with a predecessor always finds a row here, since the first entry added
            // one.
            resolutionRows_.push_back(resolutionRows_.back());
            previous = &entry;
            continue;
        }
        unsigned numerator = 0;
        unsigned denominator = 0;
        const QString text =
            QoxAspectRatioHelper::getAspectRatioFraction(entry.width, entry.height, numerator, denominator)
                ? QStringLiteral("%1 x %2  (%3:%4)").arg(entry.width).arg(entry.height).arg(numerator).arg(denominator)
                : QStringLiteral("%1 x %2").arg(entry.width).arg(entry.height);
        form_->resolutionComboBox->addItem(text);
        resolutionRows_.push_back(form_->resolutionComboBox->count() - 1);
        previous = &entry;
    }
    // A copy is kept because the row lookups happen later, when the notification's data is no
    // longer at hand.
    resolutions_ = info.supportedResolutions;
}

void QoxOutputInspector::updateVisibility(const QoxOutputGroup* group)
{
    // More than one output shows the group fields, exactly one shows the display fields, and zero
    // or no group hides both sets.
    const int count = group != nullptr ? group->GetOutputCount() : 0;
    for (QWidget* widget : {static_cast<QWidget*>(form_->groupProperties), static_cast<QWidget*>(form_->groupLabel),
                            static_cast<QWidget*>(form_->groupName), static_cast<QWidget*>(form_->arrangementTitle),
                            static_cast<QWidget*>(form_->arrangementSelection),
                            static_cast<QWidget*>(form_->groupResolutionTitle),
                            static_cast<QWidget*>(form_->groupResolutionValue)})
        widget->setVisible(count > 1);
    form_->displayTitle->setVisible(count == 1);
    form_->displayName->setVisible(count == 1);
}

void QoxOutputInspector::updateCustomSize(const OutputGroupDisplayInfo& info)
{
    form_->customResolutionCheckBox->setChecked(info.useCustomResolution != 0);
    // Zero stands for no custom size and appears as an empty field. setText does not emit
    // textEdited, so this does not count as typing in the controller.
    form_->HResolutionLineEdit->setText(info.customWidth == 0 ? QString() : QString::number(info.customWidth));
    form_->VResolutionLineEdit->setText(info.customHeight == 0 ? QString() : QString::number(info.customHeight));
    const int index = info.currentIndex;
    // An index outside either list leaves the current size and the selected row as they were.
    if (index >= 0 && index < static_cast<int>(resolutionRows_.size()) &&
        index < static_cast<int>(info.supportedResolutions.size())) {
        const QoxResolution& entry = info.supportedResolutions[static_cast<size_t>(index)];
        // The frequency box below lists the rates of this stored size, so it must be set first.
        SetCurrentResolution(static_cast<int>(entry.width), static_cast<int>(entry.height));
        form_->resolutionComboBox->setCurrentIndex(resolutionRows_[static_cast<size_t>(index)]);
    }
    UpdateFrequencyComboBox(info, false);
}

void QoxOutputInspector::updateGroupResolution(const QoxOutputGroup& group)
{
    if (form_ == nullptr)
        return;
    const Zel::Vector2D<int> size = group.GetGroupResolution();
    form_->groupResolutionValue->setText(QStringLiteral("%1 x %2").arg(size.x).arg(size.y));
}

void QoxOutputInspector::updateSpan(const QoxOutputGroup* group, Qoxuid groupId)
{
    form_->displaySpanWidget->setVisible(group != nullptr);
    if (group == nullptr)
        return;
    // The first output speaks for the whole group; a group without outputs is shown as 1 x 1.
    const QoxOutput* first = group->GetOutputCount() > 0 ? group->GetOutputIteratorBegin()->second : nullptr;
    const Zel::Vector2D<int> span = first != nullptr ? first->GetDisplaySpan() : Zel::Vector2D<int>{1, 1};
    const int spanRow = form_->displaySpanComboBox->findData(QSize(span.x, span.y));
    // A span missing from the box is logged, and the box keeps its former row.
    if (spanRow < 0) {
        ZEL_LOG_ERROR("Span %d x %d not a supported option", span.x, span.y);
    } else {
        // The caller blocks other boxes but not this one, so it needs a blocker of its own.
        const QSignalBlocker blocker(form_->displaySpanComboBox);
        form_->displaySpanComboBox->setCurrentIndex(spanRow);
    }
    if (first != nullptr) {
        const int layout = static_cast<int>(first->GetDisplaySpanLayout());
        const int layoutRow = form_->displaySpanLayoutComboBox->findData(layout);
        if (layoutRow < 0) {
            ZEL_LOG_ERROR("Span layout %d not a supported option", layout);
        } else {
            const QSignalBlocker blocker(form_->displaySpanLayoutComboBox);
            form_->displaySpanLayoutComboBox->setCurrentIndex(layoutRow);
        }
    }
    UpdateDimensionList(groupId, static_cast<int>(group->GetScreenArrangement().cells.size()));
}

void QoxOutputInspector::updateResolutionStates(const OutputGroupDisplayInfo& info)
{
    Ui_QoxMainWindow& f = *form_;
    if (f.forceResolutionCheckBox->isChecked()) {
        f.customResolutionPanel->setEnabled(false);
        f.customResolutionPanel->hide();
        f.resolutionComboBox->setEnabled(true);
        f.HResolutionLineEdit->setEnabled(false);
        f.VResolutionLineEdit->setEnabled(false);
        {
            // Unticking is a matter of display here: unblocked, it would run the controller's slot
            // and apply a resolution.
            const QSignalBlocker blocker(f.customResolutionCheckBox);
            f.customResolutionCheckBox->setChecked(false);
        }
        f.customResolutionCheckBox->hide();
        f.customResolutionLabel->hide();
        return;
    }
    // The forced branch hides these widgets, so leaving that mode has to show them again.
    f.customResolutionCheckBox->show();
    f.customResolutionLabel->show();
    f.customResolutionPanel->show();
    f.customResolutionPanel->setEnabled(true);
    const bool custom = info.useCustomResolution != 0;
    f.HResolutionLineEdit->setEnabled(custom);
    f.VResolutionLineEdit->setEnabled(custom);
    f.resolutionComboBox->setEnabled(!custom);
    // One filled field is enough: width 1024 with an empty height enables the button, and the
    // controller checks both values on the click.
    f.applyCustomResolutionButton->setEnabled(
        custom && !(f.HResolutionLineEdit->text().isEmpty() && f.VResolutionLineEdit->text().isEmpty()));
}

void QoxOutputInspector::UpdateOutputManagementSettings(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputGroup::OutputManagementNotifier::Data*>(observed);
    // Of these notifications, kinds 3 and 4 refresh the group's total resolution; the rest are
    // ignored.
    if (data == nullptr || (data->kind != 3 && data->kind != 4) || manager_ == nullptr)
        return;
    if (const QoxOutputGroup* group = manager_->GetOutputGroup(data->groupId))
        updateGroupResolution(*group);
}

void QoxOutputInspector::UpdateFrequencyComboBox(const OutputGroupDisplayInfo& info, bool prefer60Hz)
{
    if (form_ == nullptr)
        return;
    // Without the blocker, clearing and refilling would trigger FrequencyComboBoxChanged and apply
    // a half-built choice.
    const QSignalBlocker blocker(form_->frequencyComboBox);
    form_->frequencyComboBox->clear();
    frequencyRows_.clear();
    int chosen = -1;
    bool anyZero = false;
    for (size_t i = 0; i < info.supportedResolutions.size(); ++i) {
        const QoxResolution& entry = info.supportedResolutions[i];
        if (static_cast<int>(entry.width) != currentWidth_ || static_cast<int>(entry.height) != currentHeight_)
            continue;
        form_->frequencyComboBox->addItem(QStringLiteral("%1Hz").arg(entry.refreshRate));
        frequencyRows_.push_back(static_cast<int>(i));
        anyZero = anyZero || entry.refreshRate == 0;
        // The last match in list order wins. With rates 50, 60, 75 at entries 0 to 2, current
        // entry 0 and prefer60Hz set, row 0 is chosen first and then replaced by row 1; with
        // current entry 2, row 2 stays.
        if (static_cast<int>(i) == info.currentIndex || (prefer60Hz && entry.refreshRate == 60))
            chosen = form_->frequencyComboBox->count() - 1;
    }
    if (!frequencyRows_.empty())
        form_->frequencyComboBox->setCurrentIndex(chosen >= 0 ? chosen : 0);
    // A rate of zero on any entry of this size hides the box, as does leaving the forced mode.
    const bool shown = form_->forceResolutionCheckBox->isChecked() && !anyZero;
    form_->frequencyLabel->setVisible(shown);
    form_->frequencyComboBox->setVisible(shown);
}

void QoxOutputInspector::UpdateDimensionList(Qoxuid groupId, int count)
{
    if (form_ == nullptr)
        return;
    const QSignalBlocker blocker(form_->arrangementSelection);
    form_->arrangementSelection->clear();
    // The order must stay that of GetPossibleDimensions, because ArrangementChanged uses the row
    // number as an index into the same list.
    for (const auto& [columns, rows] : ScreenArrangement::GetPossibleDimensions(count))
        form_->arrangementSelection->addItem(QStringLiteral("%1 x %2").arg(columns).arg(rows), QPoint(columns, rows));
    const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    // Row -1 clears the selection when the group is unknown or its shape is not among those
    // listed.
    int row = -1;
    if (group != nullptr) {
        const ScreenArrangement& arrangement = group->GetScreenArrangement();
        row = form_->arrangementSelection->findData(QPoint(arrangement.columns, arrangement.rows));
    }
    form_->arrangementSelection->setCurrentIndex(row);
}
