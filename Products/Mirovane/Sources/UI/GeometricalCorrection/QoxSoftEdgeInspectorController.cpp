/*
 * Keeps a panel of soft-edge and colour controls in step with one display of an output group. A
 * selection notification supplies the edge and three ids; ObserveOutputGroup stores the ids,
 * registers with that group's notifiers and fills the controls through updateUI. In the other
 * direction, spin box and check box slots write the model, while slider slots set the matching
 * spin box and let its slot do the writing. Group, output and display are looked up again from the
 * stored ids in each handler, so a lookup that fails turns the model write into a no-op. Two
 * guards stop feedback: signal blockers while the code sets controls, and a suspended callback
 * while a spin box edit changes the model.
 */
#include "UI/GeometricalCorrection/QoxSoftEdgeInspectorController.h"

#include <cmath>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "InterProcess/IPCApplication.h"
#include "Model/QoxCoordinateConvertor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "UI/GeometricalCorrection/QoxSoftEdgeSelectionController.h"
#include "UI/QoxDefaultValueSlider.h"
#include "ui_QoxMainWindow.h"

namespace {

// A spin value on its slider (x 100). Rounded: 0.29 is stored as
// 0.28999..., which truncation would show as 28.
int SliderOf(double value) { return static_cast<int>(std::lround(value * 100.0)); }

// Sets a slider without its signals when it shows another value.
void Follow(QSlider* slider, int value)
{
    if (slider->value() == value)
        return;
    // Unblocked, the slider's valueChanged would run the slider slots, which set the spin box
    // again while its own handler is still running.
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

// Takes the inspector off the group's output-management notifier for one
// edit, so that the edit's own soft-edge notification does not come back;
// it is appended again at the end.
class SuspendedCallback {
public:
    // The method passed in must be the one registered on this notifier, because the destructor
    // registers whatever it was given. Other observers of the notifier stay registered and still
    // hear the edit.
    SuspendedCallback(QoxSoftEdgeInspectorController& observer, Observable& observable,
                      T_CallbackObserver<QoxSoftEdgeInspectorController>::Method method)
        : observer_(observer)
        , observable_(observable)
        , method_(method)
    {
        observer_.UnregisterCallback(observable_);
    }
    // Runs on every way out of the scope, so an early return or an exception in an edit cannot
    // leave the inspector unregistered.
    ~SuspendedCallback() { observer_.RegisterCallback(observable_, method_); }
    // A copy would register the callback a second time when it is destroyed.
    SuspendedCallback(const SuspendedCallback&) = delete;
    SuspendedCallback& operator=(const SuspendedCallback&) = delete;

private:
    // Held by reference: the inspector and the notifier must both outlive the guard, so keep it a
    // local within a single edit.
    QoxSoftEdgeInspectorController& observer_;
    Observable& observable_;
    T_CallbackObserver<QoxSoftEdgeInspectorController>::Method method_;
};

} // namespace

QoxSoftEdgeInspectorController::QoxSoftEdgeInspectorController()
    : convertor_(std::make_unique<QoxCoordinateConvertor>())
{
}

// The selection controller, the application and the manager are dereferenced here when set, so
// they must outlive this object.
QoxSoftEdgeInspectorController::~QoxSoftEdgeInspectorController()
{
    if (softEdgeSelection_ != nullptr)
        UnregisterCallback(softEdgeSelection_->GetSelectionNotifier());
    if (application_ != nullptr)
        UnregisterCallback(application_->GetApplicationNotifier());
    ObserveOutputGroup(Qoxuid(), Qoxuid(), Qoxuid());
    // Released last, because ObserveOutputGroup can reach resetPixelSpace, which dereferences the
    // convertor.
    convertor_.reset();
}

// Stores the pointers without taking ownership, and accepts null for each of them. Call it once: a
// second call would connect the controls again and run each slot twice per change. It reads the
// remembered edge but observes no group; that waits for the first selection notification.
bool QoxSoftEdgeInspectorController::Init(Ui_QoxMainWindow* form, QoxOutputManager* manager,
                                          QoxDisplaySelectionWidget*, QoxSoftEdgeSelectionController* softEdgeSelection,
                                          IPCApplication* application)
{
    form_ = form;
    manager_ = manager;
    softEdgeSelection_ = softEdgeSelection;
    application_ = application;
    // The control slots dereference form_ unchecked. They rely on being connected only when there
    // is a form.
    if (form_ != nullptr)
        connectControls();
    if (softEdgeSelection_ != nullptr) {
        RegisterCallback(softEdgeSelection_->GetSelectionNotifier(),
                         &QoxSoftEdgeInspectorController::SoftEdgeSelectionControllerNotification);
        selectedEdge_ =
            static_cast<uint8_t>(softEdgeSelection_->GetRememberedEdge(softEdgeSelection_->GetObservedDisplayId()));
    }
    if (application_ != nullptr)
        RegisterCallback(application_->GetApplicationNotifier(), &QoxSoftEdgeInspectorController::NewMappingLoaded);
    return true;
}

void QoxSoftEdgeInspectorController::connectControls()
{
    Ui_QoxMainWindow& f = *form_;
    // valueChanged is overloaded in some Qt versions, so the double variant has to be named
    // explicitly.
    const auto spin = qOverload<double>(&QDoubleSpinBox::valueChanged);
    const auto slider = &QSlider::valueChanged;
    // The gamma, brightness and contrast boxes share one slot with the link switch. The slot takes
    // no argument and reads all of their values afresh, so it need not know which control changed.
    connect(f.softEdgeLinkGammas, &QCheckBox::stateChanged, this, &QoxSoftEdgeInspectorController::UpdateValues);
    for (QDoubleSpinBox* box : {f.softEdgeGamma, f.softEdgeGammaRed, f.softEdgeGammaGreen, f.softEdgeGammaBlue,
                                f.softEdgeBrightness, f.softEdgeContrast})
        connect(box, spin, this, &QoxSoftEdgeInspectorController::UpdateValues);
    connect(f.softEdgeWidth, spin, this, &QoxSoftEdgeInspectorController::SoftEdgeWidthChanged);
    connect(f.softEdgeCurve, spin, this, &QoxSoftEdgeInspectorController::SoftEdgeCurveChanged);
    connect(f.softEdgeCenter, spin, this, &QoxSoftEdgeInspectorController::SoftEdgeCenterChanged);
    connect(f.seEnableCheckbox, &QCheckBox::stateChanged, this,
            &QoxSoftEdgeInspectorController::SoftEdgeProcessingChanged);
    connect(f.poEnableCheckbox, &QCheckBox::stateChanged, this, &QoxSoftEdgeInspectorController::ColorTransformChanged);
    connect(f.hsseWidth, slider, this, &QoxSoftEdgeInspectorController::SoftEdgeWidthSliderChanged);
    for (QSlider* s : {static_cast<QSlider*>(f.hsseCurve), static_cast<QSlider*>(f.hsseCenter),
                       static_cast<QSlider*>(f.hsseLinkedGamma), static_cast<QSlider*>(f.hsseGammaRed),
                       static_cast<QSlider*>(f.hsseGammaGreen), static_cast<QSlider*>(f.hsseGammaBlue),
                       static_cast<QSlider*>(f.hsseBrightness), static_cast<QSlider*>(f.hsseContrast)})
        connect(s, slider, this, &QoxSoftEdgeInspectorController::UpdateSliderValues);
}

// Looked up by id on each call instead of keeping a pointer between events. Callers must test the
// result for null.
QoxOutputGroup* QoxSoftEdgeInspectorController::observedGroup() const
{
    return manager_ != nullptr ? manager_->GetOutputGroup(groupId_) : nullptr;
}

// Walks from group to output to span and gives null as soon as a step fails. A non-null result
// therefore implies that observedGroup() is non-null too, which is why the edit slots test only
// the span before using the group.
QoxSpanElement* QoxSoftEdgeInspectorController::observedDisplay() const
{
    QoxOutputGroup* group = observedGroup();
    QoxOutput* output = group != nullptr ? group->GetOutput(outputId_) : nullptr;
    if (output == nullptr || !displayId_.IsValid())
        return nullptr;
    for (QoxSpanElement* span : output->GetSpanElements()) {
        if (span != nullptr && span->GetId() == displayId_)
            return span;
    }
    return nullptr;
}

// The payload is cast without a check, so this handler may only be registered on the selection
// controller's notifier.
void QoxSoftEdgeInspectorController::SoftEdgeSelectionControllerNotification(Observable&, ObservableData* data)
{
    const auto* picked = static_cast<QoxSoftEdgeSelectionController::SelectionNotifier::Data*>(data);
    if (picked == nullptr)
        return;
    // Set before ObserveOutputGroup, whose updateUI call reads the edge to choose the width range
    // and the edge values.
    selectedEdge_ = static_cast<uint8_t>(picked->edgeIndex);
    ObserveOutputGroup(Qoxuid(static_cast<uint32_t>(picked->groupId)), Qoxuid(static_cast<uint32_t>(picked->outputId)),
                       Qoxuid(static_cast<uint32_t>(picked->displayId)));
}

// The payload is not looked at: whatever the application notifier sends resets the observed ids.
void QoxSoftEdgeInspectorController::NewMappingLoaded(Observable&, ObservableData*)
{
    ObserveOutputGroup(Qoxuid(), Qoxuid(), Qoxuid());
}

// Moves the observer from the old group to the new one. Passing the same group again is fine,
// since it is unregistered first and so not registered twice. If the new id finds no group, the
// controls keep the values they last showed.
void QoxSoftEdgeInspectorController::ObserveOutputGroup(Qoxuid group, Qoxuid output, Qoxuid display)
{
    // Must come before the ids change: the old group can be found only through the old groupId_.
    if (QoxOutputGroup* observed = observedGroup()) {
        UnregisterCallback(observed->GetOutputManagementNotifier());
        UnregisterCallback(observed->GetGroupDisplaySettingsNotifier());
    }
    groupId_ = group;
    outputId_ = output;
    displayId_ = display;
    QoxOutputGroup* observed = observedGroup();
    if (observed == nullptr)
        return;
    RegisterCallback(observed->GetOutputManagementNotifier(), &QoxSoftEdgeInspectorController::UpdateOutputGroupManager);
    RegisterCallback(observed->GetGroupDisplaySettingsNotifier(),
                     &QoxSoftEdgeInspectorController::UpdateOutputGroupDisplaySettings);
    // The pixel space comes first because updateUI takes the upper limit of the width controls
    // from it.
    resetPixelSpace();
    updateUI();
}

// Takes the size of the whole output, not of the single display. If the output is not found, the
// convertor keeps its earlier dimensions.
void QoxSoftEdgeInspectorController::resetPixelSpace()
{
    QoxOutputGroup* group = observedGroup();
    if (QoxOutput* output = group != nullptr ? group->GetOutput(outputId_) : nullptr) {
        const Zel::Vector2D<int> size = output->GetSpanResolution();
        convertor_->SetPixelSpaceDimensions({static_cast<float>(size.x), static_cast<float>(size.y)});
    }
}

// Copies the observed display's values into the controls, from model to panel only. Without a
// display or a form, the panel stays as it is.
void QoxSoftEdgeInspectorController::updateUI()
{
    QoxSpanElement* span = observedDisplay();
    if (span == nullptr || form_ == nullptr)
        return;
    Ui_QoxMainWindow& f = *form_;
    QWidget* controls[] = {f.softEdgeWidth,      f.hsseWidth,          f.softEdgeCurve,     f.hsseCurve,
                           f.softEdgeCenter,     f.hsseCenter,         f.softEdgeBrightness, f.hsseBrightness,
                           f.softEdgeContrast,   f.hsseContrast,       f.softEdgeGamma,     f.hsseLinkedGamma,
                           f.softEdgeGammaRed,   f.hsseGammaRed,       f.softEdgeGammaGreen, f.hsseGammaGreen,
                           f.softEdgeGammaBlue,  f.hsseGammaBlue,      f.softEdgeLinkGammas, f.seEnableCheckbox,
                           f.poEnableCheckbox};
    // The blockers last until the function returns. Without them, setting the brightness box would
    // run UpdateValues at once, and that would write the contrast and gammas still shown for the
    // previous display into the new one.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget* control : controls)
        blockers.push_back(std::make_unique<QSignalBlocker>(control));

    const auto edge = static_cast<QoxSpanElement::EdgeIndex>(selectedEdge_);
    const Zel::Vector2D<float> pixels = convertor_->GetPixelSpaceDimensions();
    // Left and right edges are limited by the horizontal size, top and bottom by the vertical. On
    // a 1920 x 1080 output the left edge can go up to 1920 and the top edge up to 1080. Any other
    // edge value leaves the limit at 0.
    int maximum = 0;
    if (edge == QoxSpanElement::EdgeLeft || edge == QoxSpanElement::EdgeRight)
        maximum = static_cast<int>(pixels.x);
    else if (edge == QoxSpanElement::EdgeTop || edge == QoxSpanElement::EdgeBottom)
        maximum = static_cast<int>(pixels.y);
    const auto width = static_cast<int>(span->GetSEWidth(edge));
    // The range goes before the value, because setValue clamps to the current range. With a limit
    // of 1080 left from a top edge, a left width of 1200 would be shown as 1080.
    f.softEdgeWidth->setRange(0, maximum);
    f.softEdgeWidth->setValue(width);
    f.hsseWidth->setRange(0, maximum);
    f.hsseWidth->setValue(width);
    f.hsseWidth->defaultValue = static_cast<int>(span->GetDefaultSEWidth(edge));

    const double curve = span->GetSECurve(edge);
    const double centre = span->GetSECenter(edge);
    f.softEdgeCurve->setValue(curve);
    f.hsseCurve->setValue(SliderOf(curve));
    // Slider defaults use the slider scale of 100 steps per unit, so 100 here means a curve of
    // 1.00 and the 50 below a centre of 0.50.
    f.hsseCurve->defaultValue = 100;
    f.softEdgeCenter->setValue(centre);
    f.hsseCenter->setValue(SliderOf(centre));
    f.hsseCenter->defaultValue = 50;

    const QoxSpanColorCorrection& colour = span->GetColorCorrection();
    const QoxSpanColorCorrection defaults;
    f.softEdgeBrightness->setValue(colour.brightness);
    f.hsseBrightness->setValue(SliderOf(colour.brightness));
    f.hsseBrightness->defaultValue = SliderOf(defaults.brightness);
    f.softEdgeContrast->setValue(colour.contrast);
    f.hsseContrast->setValue(SliderOf(colour.contrast));
    f.hsseContrast->defaultValue = SliderOf(defaults.contrast);
    // The linked box shows red for all three channels, which are equal after a linked edit. For
    // separate gammas of 1.8, 2.0 and 2.2 it shows 1.8, and switching the link on would then write
    // 1.8 to all three.
    f.softEdgeGamma->setValue(colour.gammaRed);
    f.hsseLinkedGamma->setValue(SliderOf(colour.gammaRed));
    f.hsseLinkedGamma->defaultValue = SliderOf(defaults.gammaRed);
    f.softEdgeGammaRed->setValue(colour.gammaRed);
    f.hsseGammaRed->setValue(SliderOf(colour.gammaRed));
    f.hsseGammaRed->defaultValue = SliderOf(defaults.gammaRed);
    f.softEdgeGammaGreen->setValue(colour.gammaGreen);
    f.hsseGammaGreen->setValue(SliderOf(colour.gammaGreen));
    f.hsseGammaGreen->defaultValue = SliderOf(defaults.gammaGreen);
    f.softEdgeGammaBlue->setValue(colour.gammaBlue);
    f.hsseGammaBlue->setValue(SliderOf(colour.gammaBlue));
    f.hsseGammaBlue->defaultValue = SliderOf(defaults.gammaBlue);

    f.softEdgeLinkGammas->setChecked(colour.linkGammas);
    f.seEnableCheckbox->setChecked(span->IsSoftEdgeProcessingEnabled());
    f.poEnableCheckbox->setChecked(span->IsColorTransformEnabled());
    f.gammaStackWidget->setCurrentIndex(colour.linkGammas ? 0 : 1);
}

// Writes the width of the selected edge, then moves the slider. The cast drops any fraction, so
// 12.7 gives 12 in both the model and the slider.
void QoxSoftEdgeInspectorController::SoftEdgeWidthChanged(double value)
{
    QoxOutputGroup* group = observedGroup();
    QoxSpanElement* span = observedDisplay();
    if (span != nullptr) {
        const SuspendedCallback suspended(*this, group->GetOutputManagementNotifier(),
                                          &QoxSoftEdgeInspectorController::UpdateOutputGroupManager);
        span->SetSEWidth(static_cast<QoxSpanElement::EdgeIndex>(selectedEdge_), static_cast<uint32_t>(value));
    }
    // Outside the test on purpose of order: the slider follows the box even when no display is
    // observed.
    Follow(form_->hsseWidth, static_cast<int>(value));
}

void QoxSoftEdgeInspectorController::SoftEdgeCurveChanged(double value)
{
    QoxOutputGroup* group = observedGroup();
    QoxSpanElement* span = observedDisplay();
    if (span != nullptr) {
        const SuspendedCallback suspended(*this, group->GetOutputManagementNotifier(),
                                          &QoxSoftEdgeInspectorController::UpdateOutputGroupManager);
        span->SetSECurve(static_cast<QoxSpanElement::EdgeIndex>(selectedEdge_), value);
    }
    Follow(form_->hsseCurve, SliderOf(value));
}

void QoxSoftEdgeInspectorController::SoftEdgeCenterChanged(double value)
{
    QoxOutputGroup* group = observedGroup();
    QoxSpanElement* span = observedDisplay();
    if (span != nullptr) {
        const SuspendedCallback suspended(*this, group->GetOutputManagementNotifier(),
                                          &QoxSoftEdgeInspectorController::UpdateOutputGroupManager);
        span->SetSECenter(static_cast<QoxSpanElement::EdgeIndex>(selectedEdge_), value);
    }
    Follow(form_->hsseCenter, SliderOf(value));
}

void QoxSoftEdgeInspectorController::SoftEdgeWidthSliderChanged(int value)
{
    // The spin box's own handler writes the model.
    form_->softEdgeWidth->setValue(value);
}

// Writes the colour settings from the controls in one go, then brings the sliders into line with
// their boxes.
void QoxSoftEdgeInspectorController::UpdateValues()
{
    Ui_QoxMainWindow& f = *form_;
    const bool linked = f.softEdgeLinkGammas->isChecked();
    QoxOutputGroup* group = observedGroup();
    QoxSpanElement* span = observedDisplay();
    if (span != nullptr) {
        // Must stay alive past the notification sent at the end of this block. Otherwise the
        // inspector would answer its own edit if updateUI were triggered, resetting the controls
        // while the user is changing them.
        const SuspendedCallback suspended(*this, group->GetOutputManagementNotifier(),
                                          &QoxSoftEdgeInspectorController::UpdateOutputGroupManager);
        QoxSpanColorCorrection& colour = span->GetColorCorrection();
        colour.linkGammas = linked;
        if (linked) {
            // The three separate boxes are not touched here; they take the common value the next
            // time updateUI runs.
            colour.gammaRed = colour.gammaGreen = colour.gammaBlue = f.softEdgeGamma->value();
        } else {
            colour.gammaRed = f.softEdgeGammaRed->value();
            colour.gammaGreen = f.softEdgeGammaGreen->value();
            colour.gammaBlue = f.softEdgeGammaBlue->value();
        }
        colour.brightness = f.softEdgeBrightness->value();
        colour.contrast = f.softEdgeContrast->value();
        f.gammaStackWidget->setCurrentIndex(linked ? 0 : 1);
        // The colour settings are changed through a plain reference, so the group has to be told
        // explicitly.
        group->SendSpanSoftEdgeChangeNotification(outputId_, false);
    }
    Follow(f.hsseBrightness, SliderOf(f.softEdgeBrightness->value()));
    Follow(f.hsseContrast, SliderOf(f.softEdgeContrast->value()));
    Follow(f.hsseLinkedGamma, SliderOf(f.softEdgeGamma->value()));
    Follow(f.hsseGammaRed, SliderOf(f.softEdgeGammaRed->value()));
    Follow(f.hsseGammaGreen, SliderOf(f.softEdgeGammaGreen->value()));
    Follow(f.hsseGammaBlue, SliderOf(f.softEdgeGammaBlue->value()));
}

// Finds the moved slider by comparison, since the slot is shared. If brightness moves from 128 to
// 129 while its box holds 1.28, the centre and curve pairs match, brightness differs, and its box
// is set to 1.29. That runs UpdateValues, whose Follow call finds the slider already at 129.
void QoxSoftEdgeInspectorController::UpdateSliderValues()
{
    Ui_QoxMainWindow& f = *form_;
    const std::pair<QSlider*, QDoubleSpinBox*> pairs[] = {
        {f.hsseCenter, f.softEdgeCenter},         {f.hsseCurve, f.softEdgeCurve},
        {f.hsseBrightness, f.softEdgeBrightness}, {f.hsseContrast, f.softEdgeContrast},
        {f.hsseLinkedGamma, f.softEdgeGamma},     {f.hsseGammaRed, f.softEdgeGammaRed},
        {f.hsseGammaGreen, f.softEdgeGammaGreen}, {f.hsseGammaBlue, f.softEdgeGammaBlue},
    };
    for (const auto& [slider, box] : pairs) {
        if (slider->value() != SliderOf(box->value())) {
            // The spin box's own handler writes the model.
            box->setValue(slider->value() / 100.0);
            // One signal stands for one moved slider, so the search ends at the first pair that
            // differs.
            return;
        }
    }
}

void QoxSoftEdgeInspectorController::SoftEdgeProcessingChanged(int state)
{
    QoxOutputGroup* group = observedGroup();
    if (group == nullptr)
        return;
    QoxSoftEdgeMatrix matrix;
    // The matrix is read first and written back whole, so that only the enable flag changes.
    group->GetSEMatrix(matrix);
    matrix.softEdgesEnabled = state == Qt::Checked;
    group->SetSEMatrix(matrix, true);
}

// Applies the switch to each display of each output in the group, not just the observed one, and
// sends one notification per display: an output with three displays sends three.
void QoxSoftEdgeInspectorController::ColorTransformChanged(int state)
{
    QoxOutputGroup* group = observedGroup();
    if (group == nullptr)
        return;
    for (auto it = group->GetOutputIteratorBegin(); it != group->GetOutputIteratorEnd(); ++it) {
        if (it->second == nullptr)
            continue;
        for (QoxSpanElement* span : it->second->GetSpanElements()) {
            if (span == nullptr)
                continue;
            span->SetColorTransformEnabled(state == Qt::Checked);
            group->SendSpanSoftEdgeChangeNotification(it->first, false);
        }
    }
}

// Refreshes the panel after changes made elsewhere. The inspector's own spin box edits do not
// arrive here, because they suspend this callback. A refresh does not write back to the model,
// since updateUI blocks the controls' signals.
void QoxSoftEdgeInspectorController::UpdateOutputGroupManager(Observable&, ObservableData* data)
{
    const auto* change = static_cast<QoxOutputGroup::OutputManagementNotifier::Data*>(data);
    if (change != nullptr && change->kind == 4)
        updateUI();
}

void QoxSoftEdgeInspectorController::UpdateOutputGroupDisplaySettings(Observable&, ObservableData* data)
{
    const auto* change = static_cast<QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(data);
    if (change == nullptr)
        return;
    const auto kind = static_cast<int>(change->kind);
    // Only the stored dimensions are renewed here. The width controls get their new limit at the
    // next updateUI.
    if (kind == 0 || kind == 1 || kind == 4)
        resetPixelSpace();
}
