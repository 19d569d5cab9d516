/*
 * Drives the geometric correction editor the way a user does: it builds a one-output model, shows
 * a real widget and sends Qt mouse, wheel and key events to it. Tests speak in identity space,
 * where the display spans -1 to 1; At turns such a point into a widget pixel and Identity turns a
 * pixel back. Modifier keys reach the controller through a callback that reads the modifiers
 * member, so a test sets that member before sending events. Grid, Point, Rows and Columns read the
 * resulting control points straight from the model.
 */
#pragma once

#include <cmath>
#include <memory>

#include <QApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "CommandModelFixture.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutput.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "TestApplication.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorWidget.h"

// Counts the add-point mode changes the correction editor announces.
class AddPointModeListener : public T_CallbackObserver<AddPointModeListener> {
public:
    explicit AddPointModeListener(QoxGeometricCorrectionEditorController& controller)
    {
        RegisterCallback(controller.GetNotifier(), &AddPointModeListener::Heard);
    }
    void Heard(Observable&, ObservableData* data)
    {
        // A payload of another type gives null: the call is still counted, and last becomes false.
        auto* payload =
            dynamic_cast<QoxGeometricCorrectionEditorController::GeometricCorrectionEditorControllerNotifier::Data*>(
                data);
        ++count;
        last = payload != nullptr && payload->addPointMode;
    }
    int count = 0;
    bool last = false;
};

// The correction editor over the real model, its view a shown widget on the
// test's X server registered with the model's editor; the edited correction
// is the one of the group's only display, switched on. Events go through
// the widget, with the modifiers the test states.
class GeometricCorrectionEditorFixture : public CommandModelFixture {
protected:
    using Vec2 = Zel::Vector2D<float>;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 450;
    static constexpr int kPixelsX = 1920;
    static constexpr int kPixelsY = 1080;

    GeometricCorrectionEditorFixture()
    {
        GPU::DisplaySettingsOutputPtr display(new GPU::DisplaySettingsOutput());
        display->width_ = kPixelsX;
        display->height_ = kPixelsY;
        group->CreateNewOutput("Out", display, nullptr, 0, 0, nullptr);
        group->SetGroupResolution(kPixelsX, kPixelsY, true, 0);
        output = group->GetOutputIteratorBegin()->second;
        span = output->GetSpanElements().front();
        correction = span->GetGeometricCorrection();
        correction->SetEnabled(true);
        editor = manager.GetGeometricCorrectionEditor();
        editor->SetCurrentGeometryId(group->GetId(), output->GetId(), span->GetId());
        controller.Init(nullptr, &manager, &selection);
        controller.SetModifierSource([this] { return modifiers; });
        widget = std::make_unique<QoxGeometricCorrectionEditorWidget>();
        widget->resize(kWidth, kHeight);
        widget->show();
        // Showing a window takes effect through the event loop, so events are pumped until it is
        // exposed, before the controller is attached.
        TestApplication::ProcessUntil([this] {
            return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
        });
        widget->Init(&controller);
        // The view's size as the widget hands it on.
        controller.ResizeEditor(kWidth, kHeight);
    }
    ~GeometricCorrectionEditorFixture() override
    {
        // The widget was given the controller's address in Init, so it goes first, while the
        // controller is still intact.
        widget.reset();
        controller.Destroy();
    }

    QoxGeometryGrid& Grid() const { return *dynamic_cast<QoxGeometryGrid*>(correction->GetGeometry()); }
    SWControlPoint& Point(int row, int column) const
    {
        // Hands out the live point, so a test can set its selected flag or watch its position
        // change; copy the position to keep an old value.
        return *Grid().GetGrid().GetCoreData().GetControlPointPointer(row, column);
    }
    int Rows() const { return int(Grid().GetGrid().GetCoreData().rows.size()); }
    int Columns() const { return int(Grid().GetGrid().GetCoreData().rows.front().points.size()); }
    // One output pixel in identity units.
    static Vec2 OutputPixel() { return {2.0f / kPixelsX, 2.0f / kPixelsY}; }
    Vec2 ScreenPixel() const
    {
        // The scale may be negative on an axis; as a size the pixel needs its magnitude.
        const Vec2 s = controller.GetConvertor().GetEditorToIdentityScale();
        return {std::fabs(s.x), std::fabs(s.y)};
    }

    // The widget pixel of an identity-space point.
    QPointF At(Vec2 p) const
    {
        // Inverts the convertor by sampling it at pixels (0, 0) and (1, 1), which is enough as
        // long as each axis maps linearly. If pixel 0 gave x = -1 and pixel 1 gave -0.9975, then
        // p.x = 0 would be pixel 1 / 0.0025 = 400.
        Vec2 origin{0.0f, 0.0f};
        Vec2 unit{0.0f, 0.0f};
        controller.GetConvertor().ConvertEditorToIdentitySpace(origin, {0.0f, 0.0f});
        controller.GetConvertor().ConvertEditorToIdentitySpace(unit, {1.0f, 1.0f});
        return {double((p.x - origin.x) / (unit.x - origin.x)), double((p.y - origin.y) / (unit.y - origin.y))};
    }
    Vec2 Identity(QPointF pixel) const
    {
        Vec2 out{0.0f, 0.0f};
        controller.GetConvertor().ConvertEditorToIdentitySpace(out, {float(pixel.x()), float(pixel.y())});
        return out;
    }

    void Send(QEvent& event) { QApplication::sendEvent(widget.get(), &event); }
    void PressAt(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, button, button, modifiers);
        Send(event);
    }
    void MoveTo(QPointF at, Qt::MouseButton held = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, held, modifiers);
        Send(event);
    }
    void ReleaseAt(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        Send(event);
    }
    // A press, a few moves and the release, in identity space.
    void Drag(Vec2 from, Vec2 to, Qt::MouseButton button = Qt::LeftButton)
    {
        // Both pixels are fixed before the press, so a drag that pans the view does not shift its
        // own target.
        const QPointF a = At(from);
        const QPointF b = At(to);
        PressAt(a, button);
        // Moves at 25, 50, 75 and 100 percent of the way; the last one already reaches b, where
        // the release follows.
        for (int i = 1; i <= 4; ++i)
            MoveTo(a + (b - a) * (i / 4.0), button);
        ReleaseAt(b, button);
    }
    void Click(Vec2 at)
    {
        PressAt(At(at));
        ReleaseAt(At(at));
    }
    void Key(int key, Qt::KeyboardModifiers keyModifiers = Qt::NoModifier)
    {
        // Takes the modifiers as an argument and leaves the member alone, so the two can differ.
        QKeyEvent event(QEvent::KeyPress, key, keyModifiers);
        Send(event);
    }
    void Wheel(Vec2 at, int delta)
    {
        const QPointF pixel = At(at);
        // The delta goes in as the angle delta; the pixel delta stays null.
        QWheelEvent event(pixel, widget->mapToGlobal(pixel.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        Send(event);
    }

    QoxOutput* output = nullptr;
    QoxSpanElement* span = nullptr;
    QoxGeometricCorrection* correction = nullptr;
    QoxGeometricCorrectionEditor* editor = nullptr;
    QoxGeometricCorrectionEditorController controller;
    std::unique_ptr<QoxGeometricCorrectionEditorWidget> widget;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
