/*
 * Drives the output editor's controller without a widget, by building Qt events and handing them
 * straight to its handlers. Tests state positions in identity space, the canvas coordinates, and
 * the helpers turn them into widget pixels through the controller's current view. The modifiers
 * member feeds both the mouse events and the controller's modifier source, so a test sets it
 * before the gesture it is meant for.
 */
#pragma once

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "CommandModelFixture.h"
#include "Model/QoxOutputEditor.h"
#include "UI/QoxOutputEditorController.h"

// The widget pixel of an identity-space point of the controller's view.
inline QPointF WidgetPixelOf(const QoxCoordinateConvertor& convertor, Zel::Vector2D<float> p)
{
    // Inverts the convertor by sampling it at pixels (0, 0) and (1, 1), which works because the
    // mapping is linear in each axis. If pixel 0 lies at -1 and pixel 1 at -0.9975, then x = 0
    // gives 1 / 0.0025 = 400.
    Zel::Vector2D<float> origin{0.0f, 0.0f};
    Zel::Vector2D<float> unit{0.0f, 0.0f};
    convertor.ConvertEditorToIdentitySpace(origin, {0.0f, 0.0f});
    convertor.ConvertEditorToIdentitySpace(unit, {1.0f, 1.0f});
    return {double((p.x - origin.x) / (unit.x - origin.x)), double((p.y - origin.y) / (unit.y - origin.y))};
}

// The output editor's controller over the real model, selection and undo
// service, the group shown in a view of the given size; events are sent to
// it as the widget hands them on, with the modifiers the test states.
class OutputEditorControllerFixture : public CommandModelFixture {
protected:
    using Vec2 = Zel::Vector2D<float>;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 450;

    OutputEditorControllerFixture()
    {
        editor = manager.GetOutputEditor();
        GPU::DisplaySettingsOutputPtr display(new GPU::DisplaySettingsOutput());
        display->width_ = 1920;
        display->height_ = 1080;
        group->CreateNewOutput("Out", display, nullptr, 0, 0, nullptr);
        group->SetGroupResolution(1920, 1080, true, 0);
        editor->SetCurrentOutputGroup(group->GetId());
        controller.Init(nullptr, &manager, &selection);
        // The lambda reads the member at the time of the call, so a change between two events
        // takes effect at once.
        controller.SetModifierSource([this] { return modifiers; });
        controller.ResizeEditor(kWidth, kHeight);
    }

    // The widget pixel of an identity-space point.
    QPointF At(Vec2 p) const { return WidgetPixelOf(controller.GetConvertor(), p); }
    Vec2 Identity(QPointF pixel) const
    {
        Vec2 out{0.0f, 0.0f};
        controller.GetConvertor().ConvertEditorToIdentitySpace(out, {float(pixel.x()), float(pixel.y())});
        return out;
    }

    void PressAt(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, button, button, modifiers);
        controller.MousePress(&event);
    }
    void MoveTo(QPointF at, Qt::MouseButton held = Qt::LeftButton)
    {
        // As in Qt's own move events, no button caused the event and the held one is in the button
        // state. The release below is the reverse: it names its button and leaves none held.
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, held, modifiers);
        controller.MouseMove(&event);
    }
    void ReleaseAt(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        controller.MouseRelease(&event);
    }
    // A press, a few moves and the release.
    void Drag(Vec2 from, Vec2 to, Qt::MouseButton button = Qt::LeftButton)
    {
        // Both pixels are worked out before the press. A drag that pans changes the view on the
        // way, and converting later would shift the target.
        const QPointF a = At(from);
        const QPointF b = At(to);
        PressAt(a, button);
        // The fourth move already lands on b, so the release adds no distance.
        for (int i = 1; i <= 4; ++i)
            MoveTo(a + (b - a) * (i / 4.0), button);
        ReleaseAt(b, button);
    }
    void Click(Vec2 at, Qt::MouseButton button = Qt::LeftButton)
    {
        PressAt(At(at), button);
        ReleaseAt(At(at), button);
    }
    // The event carries the modifiers of the argument, not those of the member.
    void Key(int key, Qt::KeyboardModifiers keyModifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, keyModifiers);
        controller.KeyPress(&event);
    }

    void Select(std::initializer_list<QoxVirtualScreenOutput*> surfaces)
    {
        ItemIDInfoList outputs;
        ItemIDInfoList samplings;
        for (QoxVirtualScreenOutput* surface : surfaces) {
            outputs.push_back(Output(*surface));
            samplings.push_back(Sampling(*surface));
        }
        selection.GraphicalEditorSelectionChanged({outputs.data(), outputs.size()},
                                                  {samplings.data(), samplings.size()});
        selection.RecalcMultiSelectionBoxes();
    }
    std::vector<Qoxuid> Selected() const
    {
        // The ids come in the order of the selection's own container, so a test that expects
        // several sorts its list.
        std::vector<Qoxuid> ids;
        for (const auto& [id, record] : selection.GetSelectedVirtualScreenOutputs())
            ids.push_back(id);
        return ids;
    }
    // A rotated rectangle placed by its centre and half size.
    QoxVirtualScreenOutput* Rectangle(Vec2 centre, Vec2 half);

    QoxOutputEditor* editor = nullptr;
    QoxOutputEditorController controller;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
