/*
 * Turns edits in the output inspector's form into calls on the output manager or on the selected
 * group, and follows the selection to decide which group that is. A selection change reaches
 * ObserveOutputGroup, which moves the callbacks of this object and of the inspector page to the
 * new group and then fills the form by calling the handlers directly. The group is kept as an id
 * and looked up again for each use, so the slots test for null. Signals run the other way: a box
 * changes, its slot reads the form, and the result goes to the model. Init must come before any of
 * this.
 */
#include "UI/QoxOutputInspectorController.h"

#include <memory>
#include <optional>

#include <QFileDialog>
#include <QImage>
#include <QIntValidator>
#include <QPoint>
#include <QSettings>
#include <QSignalBlocker>
#include <QSize>
#include <QTimer>

#include "File/ZelQtFileDialog.h"
#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "UI/QoxOutputInspector.h"
#include "UI/QoxPrompts.h"
#include "UI/QoxSelectionController.h"
#include "ui_QoxMainWindow.h"

namespace {

// The accepted range starts at 1 because the inspector shows a stored 0 as an empty field, meaning
// no custom size.
constexpr int kLargestCustomSize = 100000;

// Both fields hold a number the validator takes as a size.
bool AcceptableSize(const QIntValidator& validator, const QLineEdit& width, const QLineEdit& height)
{
    // validate() takes its text by non-const reference, hence the copies. An empty field counts as
    // intermediate, not acceptable, so both fields have to be filled.
    QString w = width.text();
    QString h = height.text();
    int position = 0;
    return validator.validate(w, position) == QValidator::Acceptable &&
           validator.validate(h, position) == QValidator::Acceptable;
}

} // namespace

QoxOutputInspectorController::QoxOutputInspectorController() = default;

QoxOutputInspectorController::~QoxOutputInspectorController()
{
    // Removes this object's own callbacks and, unlike unobserve(), does not use form_. The manager
    // and the selection controller must still exist here.
    if (QoxOutputGroup* observed = observing_ ? group() : nullptr) {
        UnregisterCallback(observed->GetDescriptionNotifier());
        UnregisterCallback(observed->GetPropertyNotifier());
    }
    if (selection_ != nullptr)
        UnregisterCallback(selection_->GetSelectionNotifier());
}

bool QoxOutputInspectorController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                        QoxSelectionController* selection, QoxMaskSourcePool* masks)
{
    form_ = form;
    manager_ = manager;
    selection_ = selection;
    masks_ = masks;
    // The pointers are stored even on failure, and the other entry points that use form_ during
    // selection changes test it for null.
    if (form_ == nullptr)
        return false;
    // Run Init once per object: a second call would connect the signals again and each edit would
    // then be handled twice.
    connectWidgets();
    form_->customResolutionCheckBox->setChecked(false);
    form_->HResolutionLineEdit->setEnabled(false);
    form_->VResolutionLineEdit->setEnabled(false);
    form_->applyCustomResolutionButton->setEnabled(false);
    // The controller is the validator's parent and deletes it; the two fields merely refer to it.
    validator_ = new QIntValidator(1, kLargestCustomSize, this);
    form_->HResolutionLineEdit->setValidator(validator_);
    form_->VResolutionLineEdit->setValidator(validator_);
    // The selection controller is optional; without it, a group is followed only when
    // ObserveOutputGroup is called from elsewhere.
    if (selection_ != nullptr)
        RegisterCallback(selection_->GetSelectionNotifier(), &QoxOutputInspectorController::ItemIsSelected);
    SetEmptyView();
    return true;
}

void QoxOutputInspectorController::connectWidgets()
{
    Ui_QoxMainWindow& f = *form_;
    // Connections by SIGNAL and SLOT strings are matched at run time. Renaming a slot still
    // compiles but leaves its box without effect, so the strings must change along with the
    // declarations.
    connect(f.resolutionComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(ResolutionComboBoxChanged(int)));
    connect(f.frequencyComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(FrequencyComboBoxChanged(int)));
    connect(f.forceResolutionCheckBox, SIGNAL(stateChanged(int)), this, SLOT(ScreenModeChanged(int)));
    connect(f.customResolutionCheckBox, SIGNAL(stateChanged(int)), this, SLOT(UseCustomResolutionChanged(int)));
    // textEdited reports typing alone, so the sizes the inspector writes with setText do not mark
    // the field as edited.
    connect(f.HResolutionLineEdit, SIGNAL(textEdited(const QString&)), this, SLOT(ResolutionTextChanged(const QString&)));
    connect(f.VResolutionLineEdit, SIGNAL(textEdited(const QString&)), this, SLOT(ResolutionTextChanged(const QString&)));
    connect(f.applyCustomResolutionButton, SIGNAL(clicked()), this, SLOT(ApplyCustomResolutionClicked()));
    connect(f.groupTestPatternMode, SIGNAL(currentIndexChanged(int)), this, SLOT(GroupTestPatternModeChange(int)));
    connect(f.groupTestPatternOpenBitmap, SIGNAL(clicked()), this, SLOT(GroupTestPatternOpenBitmap()));
    connect(f.groupTestPatternThumbnail, SIGNAL(clicked()), this, SLOT(GroupTestPatternOpenBitmap()));
    connect(f.displaySpanComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(UpdateSpan(int)));
    connect(f.displaySpanLayoutComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(UpdateSpanLayout(int)));
    connect(f.arrangementSelection, SIGNAL(currentIndexChanged(int)), this, SLOT(ArrangementChanged(int)));
    // valueChanged and currentIndexChanged may be overloaded, so qOverload picks the signature by
    // argument type.
    connect(f.patternGridSize, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &QoxOutputInspectorController::GridDensityGeometricalCorrectionTestOutputChanged);
    connect(f.gcAnimateTestPattern, &QCheckBox::stateChanged, this,
            &QoxOutputInspectorController::GridGeometricalCorrectionTestOutputAnimationChanged);
    connect(f.cbTestPatternType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QoxOutputInspectorController::GridGeometricalCorrectionTestOutputPatternChanged);
    connect(f.gcPatternEnable, &QCheckBox::stateChanged, this,
            &QoxOutputInspectorController::GeometricalCorrectionTestOutputChanged);
}

// ---- settings

void QoxOutputInspectorController::ReadSettings(QSettings* settings)
{
    // Owns the default settings object when the caller passes none, and keeps it alive until the
    // function returns.
    std::unique_ptr<QSettings> own;
    if (settings == nullptr) {
        own = std::make_unique<QSettings>();
        settings = own.get();
    }
    testPatternPath_ = settings->value(QLatin1String(kTestPatternPathKey), QString()).toString();
}

void QoxOutputInspectorController::WriteSettings(QSettings* settings) const
{
    // When the default object is used, its destructor at the end of the function writes pending
    // changes to storage.
    std::unique_ptr<QSettings> own;
    if (settings == nullptr) {
        own = std::make_unique<QSettings>();
        settings = own.get();
    }
    settings->setValue(QLatin1String(kTestPatternPathKey), testPatternPath_);
}

// ---- following the selection

QoxOutputGroup* QoxOutputInspectorController::group() const
{
    // Null when there is no manager or it finds no such group; callers must not keep the pointer
    // between events.
    return manager_ != nullptr ? manager_->GetOutputGroup(groupId_) : nullptr;
}

void QoxOutputInspectorController::ItemIsSelected(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxSelectionController::SelectionNotifier::Data*>(observed);
    if (data == nullptr || form_ == nullptr)
        return;
    const ItemIDInfoList& items = data->items;
    // An empty selection ends the observation and shows page 0.
    if (items.empty()) {
        SetEmptyView();
        return;
    }
    if (items.size() == 1) {
        // A selected group is followed directly; for any other single item the parent is taken as
        // the group.
        ObserveOutputGroup(items[0].type == ITEM_OUTPUT_GROUP ? items[0].id : items[0].parentId);
        form_->outputInspector->setEnabled(true);
    } else if (items.size() == 2 && ((items[0].type == ITEM_VS_OUTPUT && items[1].type == ITEM_VS_SAMPLING) ||
                                     (items[0].type == ITEM_VS_SAMPLING && items[1].type == ITEM_VS_OUTPUT))) {
        // An output and a sampling item chosen together, in either order, count as one selection,
        // and the parent of the first names the group.
        ObserveOutputGroup(items[0].parentId);
        form_->outputInspector->setEnabled(true);
    } else {
        // Other combinations disable the page but keep the observation, so it goes on showing the
        // last group.
        form_->outputInspector->setEnabled(false);
    }
    // The stack holds the one full page, which stays shown.
    form_->outputInspector->setCurrentIndex(1);
}

void QoxOutputInspectorController::unobserve()
{
    if (!observing_)
        return;
    // Depends on groupId_ still naming the old group, so it has to run before the id changes. If
    // that group is gone, there is nothing to unregister and only the flag is cleared.
    if (QoxOutputGroup* observed = group()) {
        UnregisterCallback(observed->GetDescriptionNotifier());
        UnregisterCallback(observed->GetPropertyNotifier());
        form_->outputInspector->UnregisterCallback(observed->GetGroupDisplaySettingsNotifier());
        form_->outputInspector->UnregisterCallback(observed->GetOutputManagementNotifier());
    }
    observing_ = false;
}

void QoxOutputInspectorController::SetEmptyView()
{
    if (form_ == nullptr)
        return;
    form_->outputInspector->setCurrentIndex(0);
    // groupId_ keeps its value, so group() may still find the last group; observing_ is what tells
    // whether one is being followed.
    unobserve();
}

void QoxOutputInspectorController::ObserveOutputGroup(Qoxuid groupId)
{
    if (form_ == nullptr)
        return;
    // Releases the previous group first. Selecting the same group again therefore does not
    // register its callbacks twice.
    unobserve();
    groupId_ = groupId;
    QoxOutputGroup* observed = group();
    if (observed == nullptr) {
        // An unknown id leaves nothing observed and resets the stored id, while the page keeps its
        // last contents.
        observing_ = false;
        groupId_ = Qoxuid();
        return;
    }
    QoxOutputInspector& page = *form_->outputInspector;
    RegisterCallback(observed->GetDescriptionNotifier(), &QoxOutputInspectorController::UpdateGroupDescription);
    RegisterCallback(observed->GetPropertyNotifier(), &QoxOutputInspectorController::GroupPropertyNotification);
    page.RegisterCallback(observed->GetGroupDisplaySettingsNotifier(), &QoxOutputInspector::UpdateGroupDisplaySettings);
    page.RegisterCallback(observed->GetOutputManagementNotifier(), &QoxOutputInspector::UpdateOutputManagementSettings);
    // Must be set before the two pattern updates at the end, which return at once while it is
    // false.
    observing_ = true;

    // The first fill goes through the same handlers as later changes, using hand-made messages.
    // Kind 1 is the one UpdateGroupDescription accepts for names.
    QoxOutputGroup::QoxOutputGroupDescriptionNotifier::Data description;
    description.kind = 1;
    description.name = observed->GetName();
    UpdateGroupDescription(observed->GetDescriptionNotifier(), &description);
    QoxOutputGroup::GroupDisplaySettingsNotifier::Data display;
    // Kind 0 asks the page for the complete refresh, including the resolution list that the other
    // kinds take as already filled.
    display.kind = static_cast<GroupDisplaySettingsUpdate>(0);
    display.groupId = groupId_;
    // Points into the group's own data, which is enough because the page copies the resolution
    // list during the call.
    display.displayInfo = &observed->GetDisplayInfo();
    page.UpdateGroupDisplaySettings(observed->GetGroupDisplaySettingsNotifier(), &display);
    updateGroupTestPatternGUI();
    updateGCPatternOutput();
}

void QoxOutputInspectorController::UpdateGroupDescription(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputGroup::QoxOutputGroupDescriptionNotifier::Data*>(observed);
    // An empty name is ignored, so the text shown before stays in place.
    if (data == nullptr || data->kind != 1 || data->name.empty())
        return;
    const QoxOutputGroup* observedGroup = group();
    const QString name = QString::fromStdString(data->name);
    // Follows the page's visibility rule: one output shows displayName, two or more show
    // groupName. Without a group the text goes to groupName.
    if (observedGroup != nullptr && observedGroup->GetOutputCount() < 2)
        form_->displayName->setText(name);
    else
        form_->groupName->setText(name);
}

void QoxOutputInspectorController::GroupPropertyNotification(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const QoxOutputGroup::QoxOutputGroupPropertyNotifier::Data*>(observed);
    // The observing_ test drops notifications that arrive while no group is being followed.
    if (data != nullptr && data->kind == 0 && observing_)
        updateGroupTestPatternGUI();
}

// ---- resolution

void QoxOutputInspectorController::ResolutionComboBoxChanged(int row)
{
    QoxOutputInspector& page = *form_->outputInspector;
    // Starts from the current size because GetComboBoxResolution leaves its outputs alone when no
    // entry has the row, as with -1 for an empty box.
    int width = page.GetCurrentWidth();
    int height = page.GetCurrentHeight();
    page.GetComboBoxResolution(row, width, height);
    page.SetCurrentResolution(width, height);
    if (const QoxOutputGroup* observed = group()) {
        // The size must be stored before this call, which lists only its rates and prefers 60 Hz.
        // The refill is silent, so the settings are applied explicitly afterwards, reading the
        // newly chosen frequency row.
        page.UpdateFrequencyComboBox(observed->GetDisplayInfo(), true);
        ApplyCurrentSettings();
    }
}

void QoxOutputInspectorController::FrequencyComboBoxChanged(int) { ApplyCurrentSettings(); }

void QoxOutputInspectorController::ApplyCurrentSettings()
{
    if (form_ == nullptr || manager_ == nullptr || group() == nullptr)
        return;
    int width = 640;
    int height = 480;
    // Stays -1 when the frequency box has no usable row. Nothing is sent in that case, so the 640
    // x 480 starting values do not reach the manager.
    int index = -1;
    QoxResolution entry;
    if (form_->outputInspector->GetFrequencyRowEntry(form_->frequencyComboBox->currentIndex(), entry, index)) {
        width = static_cast<int>(entry.width);
        height = static_cast<int>(entry.height);
    }
    if (form_->forceResolutionCheckBox->isChecked()) {
        // The slot for this box would call back into this method through
        // ResolutionComboBoxChanged, so its signal is held back.
        const QSignalBlocker blocker(form_->customResolutionCheckBox);
        form_->customResolutionCheckBox->setChecked(false);
    } else if (form_->customResolutionCheckBox->isChecked() &&
               AcceptableSize(*validator_, *form_->HResolutionLineEdit, *form_->VResolutionLineEdit)) {
        // A valid typed size replaces the listed one while the index stays. With entry 3 selected
        // and 1000 by 500 typed, the call carries 1000, 500, false and 3.
        width = form_->HResolutionLineEdit->text().toInt();
        height = form_->VResolutionLineEdit->text().toInt();
    }
    if (index >= 0)
        manager_->SetOutputGroupResolution(groupId_, width, height, false, static_cast<unsigned>(index));
}

void QoxOutputInspectorController::ScreenModeChanged(int state)
{
    if (manager_ == nullptr || group() == nullptr)
        return;
    const bool force = state == Qt::Checked;
    // Ticked is stored as 0, matching the page, which ticks the box when screenMode is 0.
    manager_->SetOutputGroupScreenMode(groupId_, force ? 0 : 1);
    form_->customResolutionPanel->setEnabled(!force);
    // Refills the frequency box, whose visibility depends on the force check mark, and applies the
    // size again under the new mode.
    ResolutionComboBoxChanged(form_->resolutionComboBox->currentIndex());
}

void QoxOutputInspectorController::UseCustomResolutionChanged(int state)
{
    if (group() == nullptr)
        return;
    Ui_QoxMainWindow& f = *form_;
    // Unticking goes back to the list only if it has rows. With an empty list the fields stay
    // enabled, since there is nothing else to choose from.
    if (state != Qt::Checked && f.resolutionComboBox->count() > 0) {
        f.HResolutionLineEdit->setEnabled(false);
        f.VResolutionLineEdit->setEnabled(false);
        f.applyCustomResolutionButton->setEnabled(false);
        f.resolutionComboBox->setEnabled(true);
        // The row itself has not changed, so the box emits nothing; calling the slot directly
        // applies the listed size.
        ResolutionComboBoxChanged(f.resolutionComboBox->currentIndex());
        return;
    }
    f.HResolutionLineEdit->setEnabled(true);
    f.VResolutionLineEdit->setEnabled(true);
    f.resolutionComboBox->setEnabled(false);
    // Text left from an earlier edit is enough to enable the button; its values are checked on the
    // click.
    f.applyCustomResolutionButton->setEnabled(
        customSizeTyped_ || !(f.HResolutionLineEdit->text().isEmpty() && f.VResolutionLineEdit->text().isEmpty()));
}

void QoxOutputInspectorController::ResolutionTextChanged(const QString&)
{
    // Only the first keystroke after an apply does anything; the flag holds until the next click
    // resets it.
    if (customSizeTyped_)
        return;
    customSizeTyped_ = true;
    form_->applyCustomResolutionButton->setEnabled(true);
}

void QoxOutputInspectorController::ApplyCustomResolutionClicked()
{
    // Reset before the early returns, so the next keystroke enables the button again whatever
    // happens below.
    customSizeTyped_ = false;
    form_->applyCustomResolutionButton->setEnabled(false);
    if (manager_ == nullptr || group() == nullptr)
        return;
    int width = 0;
    int height = 0;
    if (AcceptableSize(*validator_, *form_->HResolutionLineEdit, *form_->VResolutionLineEdit)) {
        width = form_->HResolutionLineEdit->text().toInt();
        height = form_->VResolutionLineEdit->text().toInt();
    } else {
        // Nothing usable typed: the listed size becomes the custom one.
        if (form_->resolutionComboBox->count() == 0)
            return;
        form_->outputInspector->GetComboBoxResolution(form_->resolutionComboBox->currentIndex(), width, height);
        // Filling the fields by setText does not emit textEdited, so the button stays disabled
        // until the user types.
        form_->HResolutionLineEdit->setText(QString::number(width));
        form_->VResolutionLineEdit->setText(QString::number(height));
    }
    // Sends true with index 0, whereas ApplyCurrentSettings sends false with the index of a list
    // entry.
    manager_->SetOutputGroupResolution(groupId_, width, height, true, 0);
}

// ---- arrangement and span

void QoxOutputInspectorController::ArrangementChanged(int row)
{
    const QoxOutputGroup* observed = group();
    if (observed == nullptr || manager_ == nullptr || row < 0)
        return;
    // Works on a copy: the group changes only through the manager, and only if ChangeSize accepts
    // the new shape.
    ScreenArrangement arrangement = observed->GetScreenArrangement();
    // The page filled the box from the same function, so the row is an index into this list. The
    // bound check covers an output count that no longer matches the rows shown.
    const auto shapes = ScreenArrangement::GetPossibleDimensions(observed->GetOutputCount());
    if (row >= static_cast<int>(shapes.size()))
        return;
    const auto& [columns, rows] = shapes[static_cast<size_t>(row)];
    if (arrangement.ChangeSize(columns, rows))
        manager_->SetScreenArrangement(groupId_, arrangement);
}

void QoxOutputInspectorController::UpdateSpan(int row)
{
    const QoxOutputGroup* observed = group();
    // A span can be edited for a group of exactly one output, so the first iterator below is that
    // output. Row -1 means that nothing is selected.
    if (observed == nullptr || observed->GetOutputCount() != 1 || row < 0)
        return;
    QoxOutput* output = observed->GetOutputIteratorBegin()->second;
    if (output == nullptr)
        return;
    // The size comes from the item's data, so the order of the rows has no bearing here.
    const QSize span = form_->displaySpanComboBox->itemData(row).toSize();
    output->SetDisplaySpan({span.width(), span.height()});
}

void QoxOutputInspectorController::UpdateSpanLayout(int row)
{
    const QoxOutputGroup* observed = group();
    if (observed == nullptr || observed->GetOutputCount() != 1 || row < 0)
        return;
    QoxOutput* output = observed->GetOutputIteratorBegin()->second;
    if (output == nullptr)
        return;
    // The data holds the enum value stored when the page filled the box, so the cast restores it.
    output->SetDisplaySpanLayout(
        static_cast<QoxOutput::DisplaySpanLayout>(form_->displaySpanLayoutComboBox->itemData(row).toInt()));
}

// ---- background test pattern

void QoxOutputInspectorController::GroupTestPatternModeChange(int row)
{
    QoxOutputGroup* observed = group();
    if (observed == nullptr)
        return;
    // Rows 0 and 1 map to the modes of the same number; any other row, -1 included, gives mode 2.
    const int mode = row == 0 ? 0 : row == 1 ? 1 : 2;
    observed->SetGroupOutputTestScreenMode(static_cast<EGROUPTESTPATTERNMODE>(mode));
}

void QoxOutputInspectorController::GroupTestPatternOpenBitmap()
{
    QoxOutputGroup* observed = group();
    if (observed == nullptr)
        return;
    const QString caption = QStringLiteral("Open Mask");
    const QString filter = QStringLiteral("Image Files (*.png *.jpg *.bmp)");
    std::optional<QString> chosen;
    // A prompts object, when supplied, replaces the file dialog. No value and an empty path are
    // both treated as a cancelled choice.
    if (QoxPrompts* prompts = prompts_ ? prompts_() : nullptr) {
        chosen = prompts->ChooseFileToOpen(caption, filter, testPatternPath_);
    } else {
        const QStringList files = Zel::ChooseExistingFiles(nullptr, caption, testPatternPath_, filter);
        if (!files.isEmpty())
            chosen = files.front();
    }
    if (!chosen || chosen->isEmpty())
        return;
    const QString& file = *chosen;
    // Keeps the folder with its final slash as the next starting point: "/pics/a.png" gives
    // "/pics/". A name without a slash gives an empty path, since lastIndexOf returns -1. This
    // happens before loading, so the folder is remembered even if the picture fails.
    testPatternPath_ = file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
    QoxImageSource* source = masks_ != nullptr ? masks_->LoadSourceImage(Zel::WideFromQt(file)) : nullptr;
    if (source == nullptr) {
        // An unreadable picture leaves the pattern as it was.
        ZEL_LOG_ERROR("The test pattern picture could not be read");
        return;
    }
    // The picture is set before the mode, so that mode 2 does not start with the previous source.
    observed->SetGroupOutputTestScreenSource(source);
    observed->SetGroupOutputTestScreenMode(static_cast<EGROUPTESTPATTERNMODE>(2));
}

void QoxOutputInspectorController::updateGroupTestPatternGUI()
{
    const QoxOutputGroup* observed = observing_ ? group() : nullptr;
    if (observed == nullptr)
        return;
    const QoxSource* source = observed->GetGroupOutputTestScreenSource();
    QImage thumbnail;
    // The image is copied into a local, and a missing source or thumbnail leaves it null, which
    // clears the preview below.
    if (source != nullptr && source->GetQtThumbnail() != nullptr)
        thumbnail = *source->GetQtThumbnail();
    form_->groupTestPatternThumbnail->SetThumbNail(thumbnail.isNull() ? nullptr : &thumbnail);
    // Not blocked: the mode it sends back is the one the group has.
    form_->groupTestPatternMode->setCurrentIndex(static_cast<int>(observed->GetGroupOutputTestScreenMode()));
}

// ---- geometric-correction test pattern

void QoxOutputInspectorController::updateGCPatternOutput()
{
    const QoxOutputGroup* observed = observing_ ? group() : nullptr;
    if (observed == nullptr)
        return;
    // The slots of these boxes write to the group, and the density slot also starts a timer, so
    // showing the stored values has to be silent.
    const QSignalBlocker animation(form_->gcAnimateTestPattern);
    const QSignalBlocker pattern(form_->cbTestPatternType);
    const QSignalBlocker density(form_->patternGridSize);
    form_->gcAnimateTestPattern->setChecked(observed->GetGeometricCorrectionOutputAnimation());
    form_->cbTestPatternType->setCurrentIndex(static_cast<int>(observed->GetGeometricCorrectionOutputPatternType()));
    form_->patternGridSize->setValue(observed->GetGridDensityGeometricCorrectionOutput());
}

void QoxOutputInspectorController::GridDensityGeometricalCorrectionTestOutputChanged(double)
{
    if (!observing_ || group() == nullptr)
        return;
    // Each change waits on its own; the value of the moment it fires applies.
    QTimer::singleShot(kGridDensityDelayMs, this,
                       &QoxOutputInspectorController::DelayGridDensityGeometricalCorrectionTestOutputChanged);
}

void QoxOutputInspectorController::DelayGridDensityGeometricalCorrectionTestOutputChanged()
{
    // The group is looked up again because the selection may have changed during the delay; the
    // value then goes to the group followed now. Having this object as the timer's context stops
    // the call if the controller is destroyed first.
    QoxOutputGroup* observed = observing_ ? group() : nullptr;
    // The cast drops the fraction, so 7.9 becomes 7.
    if (observed != nullptr)
        observed->SetGridDensityGeometricCorrectionOutput(static_cast<int>(form_->patternGridSize->value()));
}

void QoxOutputInspectorController::GridGeometricalCorrectionTestOutputAnimationChanged(int state)
{
    if (QoxOutputGroup* observed = group())
        observed->SetGeometricCorrectionOutputAnimation(state == Qt::Checked);
}

void QoxOutputInspectorController::GridGeometricalCorrectionTestOutputPatternChanged(int row)
{
    QoxOutputGroup* observed = group();
    // Other rows, such as -1 from a box without a selection, are dropped before the cast to the
    // enum.
    if (observed != nullptr && (row == 0 || row == 1))
        observed->SetGeometricCorrectionOutputPatternType(static_cast<ProceduralPattern>(row));
}

void QoxOutputInspectorController::GeometricalCorrectionTestOutputChanged(int state)
{
    // Applies to the manager as a whole, so unlike its neighbours it works without a selected
    // group.
    if (manager_ != nullptr)
        manager_->SetEnableGCTestPatternOutput(state == Qt::Checked);
}
