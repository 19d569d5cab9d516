#pragma once

#include <QDoubleSpinBox>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

// The running editor with a surface of the mapping's first group picked as
// the output editor picks it, and the user's typing into the inspector boxes.
class SurfaceInspectorFixture : public MainWindowFixture {
protected:
    using Vec2 = Zel::Vector2D<float>;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_FALSE(Groups().empty());
        group_ = Groups().front();
        Form().actionDisplay_Top_Left_Coordinates->setChecked(true);
    }

    QoxOutputGroup& Group() const { return *group_; }

    // A new surface of the group whose two sides have these shapes.
    QoxVirtualScreenOutput* AddSurface(EVIRTSCREENTGEOMTYPE output, EVIRTSCREENTGEOMTYPE sampling) const
    {
        QoxVirtualScreenOutput* surface = group_->GetVirtualScreenOutput(group_->CreateAndInitVirtualScreen(output, sampling, true));
        Process();
        return surface;
    }
    static ItemIDInfo SamplingItem(QoxVirtualScreenSampling& sampling)
    {
        ItemIDInfo item;
        item.object = &sampling;
        item.id = sampling.GetId();
        item.parentId = sampling.GetGroupId();
        item.type = ITEM_VS_SAMPLING;
        return item;
    }
    // Both sides of the surface, output side first, as the editors select.
    static void Pick(QoxVirtualScreenOutput& surface)
    {
        const ItemIDInfo output[] = {SurfaceItem(surface)};
        const ItemIDInfo sampling[] = {SamplingItem(*surface.GetSampling())};
        Selection().GraphicalEditorSelectionChanged(output, sampling);
        Process();
    }
    static void PickNothing()
    {
        Selection().GraphicalEditorSelectionChanged({}, {});
        Process();
    }

    // The user types the number into the box and presses Return.
    static void Type(QDoubleSpinBox* box, double value)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value, 'f', 2));
        QTest::keyClick(box, Qt::Key_Return);
        Process();
    }

    static QoxGeometryRotRectangle& RotRectangle(QoxVirtualScreen& side)
    {
        return *dynamic_cast<QoxGeometryRotRectangle*>(side.GetGeometry());
    }
    static QoxGeometryGrid& Grid(QoxVirtualScreen& side) { return *dynamic_cast<QoxGeometryGrid*>(side.GetGeometry()); }
    static QoxGeometryTriangle& Triangle(QoxVirtualScreen& side)
    {
        return *dynamic_cast<QoxGeometryTriangle*>(side.GetGeometry());
    }
    // Gives a rotated rectangle its place as the model's own edits do.
    static void Place(QoxVirtualScreen& side, Vec2 centre, Vec2 half, float angle)
    {
        RotRectangle(side).SetRectangle(Zel::Rectangle{centre, half});
        RotRectangle(side).SetAngle(angle);
        side.Reconstruct(true);
        Process();
    }

    // Pixels of the canvas from identity units, worked out here on their own.
    Vec2 CanvasPixels(Vec2 identity) const
    {
        const Zel::Vector2D<int> canvas = group_->GetGroupCanvasResolution();
        return {(identity.x + 1.0f) * 0.5f * static_cast<float>(canvas.x),
                (1.0f - identity.y) * 0.5f * static_cast<float>(canvas.y)};
    }
    Vec2 Canvas() const
    {
        const Zel::Vector2D<int> canvas = group_->GetGroupCanvasResolution();
        return {static_cast<float>(canvas.x), static_cast<float>(canvas.y)};
    }

    QoxOutputGroup* group_ = nullptr;
};
