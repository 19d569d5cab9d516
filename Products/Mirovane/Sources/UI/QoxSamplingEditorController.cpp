/*
 * Ties the sampling view to the model's sampling editor: set-up and tear-down, zooming, resizing,
 * double clicks and drops. View changes are written to the editor, and its notifications bring
 * them back into convertor_, which maps widget positions to identity space. The pick sizes depend
 * on the convertor, so they are recomputed after it changes. Init has to run before input arrives,
 * and Destroy while the main window, the manager and the widget still exist.
 */
#include "UI/QoxSamplingEditorController.h"

#include <cmath>

#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QWheelEvent>

#include "File/ZelQtFileName.h"
#include "AweSome/QtRendererWidget.h"
#include "Log/ZelLog.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxMainwindow/QoxMainWindow.h"
#include "UI/QoxSamplingEditorWidget.h"
#include "UI/QoxSelectionController.h"
#include "ui_QoxMainWindow.h"

using namespace QoxEditorInteraction;

// Defined here because the header only forward declares the command types held by its unique_ptr
// members, and those must be complete where the members are destroyed.
QoxSamplingEditorController::QoxSamplingEditorController() = default;

QoxSamplingEditorController::~QoxSamplingEditorController() { Destroy(); }

// Without a manager there is no editor either, and the controller falls back to a pixel space of 1
// by 1. A second Init needs a Destroy before it: connect would otherwise add a second connection
// and a click would zoom twice.
bool QoxSamplingEditorController::Init(QoxMainWindow* mainWindow, QoxOutputManager* manager,
                                       QoxSelectionController* selection, QoxInputSourcePool* pool)
{
    mainWindow_ = mainWindow;
    manager_ = manager;
    selection_ = selection;
    pool_ = pool;
    editor_ = manager_ != nullptr ? manager_->GetSamplingEditor() : nullptr;
    if (editor_ != nullptr) {
        convertor_.SetPixelSpaceDimensions(editor_->GetPixelDimensions());
        convertor_.SetEditorSpaceSettings(editor_->GetEditorSpaceSettings(), false);
        RegisterCallback(editor_->GetSamplingEditorNotifier(),
                         &QoxSamplingEditorController::SamplingEditorNotification);
        RegisterCallback(editor_->GetEditorSpaceNotifier(), &QoxSamplingEditorController::EditorSpaceNotification);
    }
    if (manager_ != nullptr) {
        if (manager_->GetCanvas() != nullptr)
            RegisterCallback(manager_->GetCanvas()->GetNotifier(), &QoxSamplingEditorController::CanvasNotification);
        RegisterCallback(manager_->GetGeneralOptionsNotifier(),
                         &QoxSamplingEditorController::GeneralOptionNotification);
    }
    // Replaces the pixel size set above when crop mode is already on, and gives aspect_ and the
    // pick sizes their first values.
    updatePixelSpaceDimensions();
    wireForm();
    return true;
}

void QoxSamplingEditorController::wireForm()
{
    if (mainWindow_ == nullptr || mainWindow_->GetForm() == nullptr)
        return;
    Ui_QoxMainWindow& form = *mainWindow_->GetForm();
    connect(form.samplingEditorZoomInButton, &QPushButton::clicked, this, &QoxSamplingEditorController::ZoomIn);
    connect(form.samplingEditorZoomOutButton, &QPushButton::clicked, this, &QoxSamplingEditorController::ZoomOut);
    connect(form.samplingEditorResetViewButton, &QPushButton::clicked, this,
            &QoxSamplingEditorController::ResetView);
    connect(form.showAllVSSamplingButton, &QPushButton::toggled, this,
            &QoxSamplingEditorController::ShowAllVirtualScreens);
    // Unpolishing and polishing makes the style look at these buttons again, so that the style
    // sheet rules are applied to their present state.
    for (QWidget* button : {static_cast<QWidget*>(form.samplingEditorZoomInButton),
                            static_cast<QWidget*>(form.samplingEditorZoomOutButton),
                            static_cast<QWidget*>(form.samplingEditorResetViewButton),
                            static_cast<QWidget*>(form.showAllVSSamplingButton)}) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

// Also run by the destructor. A second call finds the main window, manager, editor and widget
// pointers null and skips their steps.
void QoxSamplingEditorController::Destroy()
{
    if (mainWindow_ != nullptr && mainWindow_->GetForm() != nullptr) {
        Ui_QoxMainWindow& form = *mainWindow_->GetForm();
        form.samplingEditorZoomInButton->disconnect(this);
        form.samplingEditorZoomOutButton->disconnect(this);
        form.samplingEditorResetViewButton->disconnect(this);
        form.showAllVSSamplingButton->disconnect(this);
    }
    // The pending commands were built on the manager and the selection, so they go before those
    // are let go. An unfinished drag leaves no undo step.
    deletePending();
    if (manager_ != nullptr) {
        UnregisterCallback(manager_->GetGeneralOptionsNotifier());
        if (manager_->GetCanvas() != nullptr)
            UnregisterCallback(manager_->GetCanvas()->GetNotifier());
    }
    if (editor_ != nullptr) {
        UnregisterCallback(editor_->GetSamplingEditorNotifier());
        UnregisterCallback(editor_->GetEditorSpaceNotifier());
    }
    // The widget has to forget this controller before UnRegisterWidget clears widget_; after that
    // there is no pointer left to reach it by.
    if (widget_ != nullptr)
        widget_->SetController(nullptr);
    // Needs manager_ and editor_ still set, otherwise the view would stay registered with the
    // editor. They are cleared below for that reason.
    UnRegisterWidget();
    mainWindow_ = nullptr;
    manager_ = nullptr;
    editor_ = nullptr;
}

void QoxSamplingEditorController::deletePending()
{
    move_.reset();
    resize_.reset();
    triangle_.reset();
    rotRectangle_.reset();
    controlPointMove_.reset();
    gridResize_.reset();
}

// Without display settings for the widget there is no view to register, so widget_ is cleared
// again and GetWidget returns null.
void QoxSamplingEditorController::RegisterWidget(QoxSamplingEditorWidget* widget)
{
    widget_ = widget;
    if (widget_ != nullptr)
        view_ = AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(*widget_);
    if (view_) {
        ResizeEditor(view_->width_, view_->height_);
        if (editor_ != nullptr)
            editor_->RegisterView(*view_);
    } else {
        ZEL_LOG_ERROR("Sampling Editor failed to register to model!");
        widget_ = nullptr;
    }
}

void QoxSamplingEditorController::UnRegisterWidget()
{
    // The editor is told to drop the view before view_ gives up its own reference.
    if (manager_ != nullptr && view_ && editor_ != nullptr)
        editor_->UnRegisterView();
    view_.reset();
    widget_ = nullptr;
}

void QoxSamplingEditorController::applySettings(const QoxEditorSpaceSettings& settings, bool force)
{
    if (editor_ != nullptr)
        editor_->SetEditorSpaceSettings(settings, force);
}

void QoxSamplingEditorController::ZoomIn() { QoxEditorInteraction::ZoomView(editor_, kZoomInFactor); }

void QoxSamplingEditorController::ZoomOut() { QoxEditorInteraction::ZoomView(editor_, kZoomOutFactor); }

void QoxSamplingEditorController::ResetView() { QoxEditorInteraction::ResetView(editor_); }

void QoxSamplingEditorController::OnResetView() { ResetView(); }

void QoxSamplingEditorController::ShowAllVirtualScreens(bool show)
{
    // Remembered even without an editor, because snapToOuterEdge reads it to decide whether
    // neighbouring surfaces attract a drag.
    showAll_ = show;
    if (editor_ != nullptr)
        editor_->ShowAllVirtualScreens(show);
}

// In crop mode the pixel space is the canvas of the current surface's output group, otherwise that
// of the editor. A missing group gives 0 by 0, which the checks below turn into an aspect ratio of
// 1.
void QoxSamplingEditorController::updatePixelSpaceDimensions()
{
    Vec2 pixels{1.0f, 1.0f};
    if (editor_ != nullptr) {
        if (editor_->IsCropModeEnabled()) {
            const QoxVirtualScreenSampling* cropped = editor_->GetCurrentVirtualScreenSampling();
            const QoxOutputGroup* group =
                cropped != nullptr && manager_ != nullptr ? manager_->GetOutputGroup(cropped->GetGroupId()) : nullptr;
            const Zel::Vector2D<int> size = group != nullptr ? group->GetGroupCanvasResolution() : Zel::Vector2D<int>{0, 0};
            pixels = {float(size.x), float(size.y)};
        } else {
            pixels = editor_->GetPixelDimensions();
        }
    }
    convertor_.SetPixelSpaceDimensions(pixels);
    // 1920 by 1080 pixels give about 1.78; a height of 0 gives 1 instead of a division by zero.
    aspect_ = pixels.y > 0.0f ? pixels.x / pixels.y : 1.0f;
    // Written as a negated comparison so that NaN is caught too. The handle code passes aspect_ to
    // its rotations and needs it finite and positive.
    if (!(aspect_ > 0.0f) || !std::isfinite(aspect_))
        aspect_ = 1.0f;
    recalcPickSizes();
}

void QoxSamplingEditorController::recalcPickSizes() { pick_.Recalc(convertor_); }

void QoxSamplingEditorController::ResizeEditor(int width, int height)
{
    convertor_.SetEditorSpaceDimensions({float(width), float(height)});
    // Clamped before the conversion, since -1 as unsigned would become a width of over four
    // billion.
    if (editor_ != nullptr)
        editor_->ResizeView(unsigned(std::max(width, 0)), unsigned(std::max(height, 0)));
    recalcPickSizes();
}

void QoxSamplingEditorController::SamplingEditorNotification(Observable&, ObservableData*)
{
    updatePixelSpaceDimensions();
}

// This is how convertor_ learns of a zoom or pan: the methods that change the view write to the
// editor and leave the convertor alone.
void QoxSamplingEditorController::EditorSpaceNotification(Observable&, ObservableData* data)
{
    // While the flag is set the convertor keeps its old settings, so positions are still converted
    // by the earlier view.
    if (ignoreSpaceNotifications_)
        return;
    auto* payload = dynamic_cast<QoxEditor::EditorSpaceNotifier::Data*>(data);
    if (payload == nullptr)
        return;
    convertor_.SetEditorSpaceSettings(payload->settings, false);
    recalcPickSizes();
}

void QoxSamplingEditorController::CanvasNotification(Observable&, ObservableData*) { updatePixelSpaceDimensions(); }

void QoxSamplingEditorController::GeneralOptionNotification(Observable&, ObservableData* data)
{
    auto* payload = dynamic_cast<QoxOutputManager::GeneralOptionsNotifier::Data*>(data);
    // Other kinds of option, and data of another type, leave the pixel space as it is.
    if (payload != nullptr && payload->kind == 9)
        updatePixelSpaceDimensions();
}

QoxSamplingEditorController::Vec2 QoxSamplingEditorController::toIdentity(double x, double y) const
{
    Vec2 out{0.0f, 0.0f};
    convertor_.ConvertEditorToIdentitySpace(out, {float(x), float(y)});
    return out;
}

void QoxSamplingEditorController::WheelEvent(QWheelEvent* event)
{
    if (editor_ == nullptr)
        return;
    // Rounded to whole pixels before conversion. With a converted x of 0.6 and an offsetX of 0.1,
    // the zoom is given 0.5 as its point.
    const QPointF at = event->position();
    const Vec2 p = toIdentity(std::round(at.x()), std::round(at.y()));
    const QoxEditorSpaceSettings& settings = editor_->GetEditorSpaceSettings();
    // The pan is measured from the view centre, which the further offsets move.
    const Vec2 point{p.x - settings.offsetX, p.y - settings.offsetY};
    applySettings(WheelZoom(settings, point, event->angleDelta().y() > 0), false);
    event->accept();
}

// In crop mode a double click resets the view. Outside it, a double click on a surface enters crop
// mode, and one on empty space resets the view.
void QoxSamplingEditorController::MouseDoubleClick(QMouseEvent* event)
{
    event->accept();
    if (editor_ == nullptr)
        return;
    if (editor_->IsCropModeEnabled()) {
        ResetView();
        return;
    }
    const Vec2 p = toIdentity(event->localPos().x(), event->localPos().y());
    const Hits hits = virtualScreenAABBPointTest(p);
    // Steps by two because the records come in pairs with the sampling side first, which is what
    // the cast below relies on.
    for (size_t i = 0; i < hits.records.size(); i += 2) {
        auto* surface = static_cast<QoxVirtualScreenSampling*>(hits.records[i].object);
        // The first test is against bounding boxes, which cover more than a turned or triangular
        // surface, so the real outline has to confirm the hit.
        if (surface != nullptr && surface->IsInVSPolygon(p)) {
            manager_->SetSamplingEditingCropMode(true);
            return;
        }
    }
    ResetView();
}

bool QoxSamplingEditorController::ItemDropped(int dragType, Qoxuid itemId, Qoxuid)
{
    // False tells the caller that the drop was not taken; nothing has been changed by then.
    if (dragType != ITEM_OUTPUT_GROUP)
        return false;
    // Goes through the undo service, which takes over the command, so the new surface can be
    // undone like an edit.
    QoxUndoService::Instance().Push(
        new CreateVirtualScreenCommand(CreateVirtualScreenCommand::kCreate, VSGEOM_RECTANGLE, itemId, Qoxuid(0)),
        false);
    return true;
}

bool QoxSamplingEditorController::FileDropped(const QString& path)
{
    if (pool_ == nullptr || path.isEmpty())
        return false;
    // True only if the pool returned a source, so a file it could not load is reported as not
    // taken.
    return pool_->LoadSourceImage(Zel::WideFromQt(path)) != nullptr;
}
