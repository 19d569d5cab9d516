// Keyboard nudging and scaling of the sampling editor.
#include <cmath>

#include <QKeyEvent>

#include "Log/ZelLog.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxSamplingEditorController.h"
#include "UI/QoxSelectionController.h"

using namespace QoxEditorInteraction;

namespace {

using Vec2 = Zel::Vector2D<float>;

void Push(QoxCommand* command) { QoxUndoService::Instance().Push(command, false); }

} // namespace

ItemIDInfoList QoxSamplingEditorController::keyItems() const
{
    ItemIDInfoList items;
    if (editor_->IsCropModeEnabled()) {
        if (QoxVirtualScreenSampling* cropped = editor_->GetCurrentVirtualScreenSampling()) {
            ItemIDInfo item;
            item.object = cropped;
            item.id = cropped->GetId();
            item.parentId = cropped->GetGroupId();
            item.type = ITEM_VS_SAMPLING;
            item.editTarget = true;
            items.push_back(item);
        }
        return items;
    }
    if (selection_ != nullptr)
        for (const auto& [id, record] : selection_->GetSelectedVirtualScreenSampling())
            items.push_back(record);
    return items;
}

void QoxSamplingEditorController::KeyPress(QKeyEvent* event)
{
    if (editor_ == nullptr || manager_ == nullptr || selection_ == nullptr)
        return;
    const float pixels = KeyStepPixels(event->modifiers());
    const Vec2 unit = convertor_.GetPixelToIdentityScale();
    const Vec2 step{pixels * std::fabs(unit.x), pixels * std::fabs(unit.y)};
    const int key = event->key();
    const ItemIDInfoList items = keyItems();
    if (items.size() == 1) {
        if (QoxVirtualScreen* surface = FindVirtScreenObject(manager_, items.front(), ITEM_VS_SAMPLING)) {
            bool handled = false;
            switch (surface->GetGeometryType()) {
            case VSGEOM_TRIANGLE:
                handled = onKeyPressVSTriangle(key, *surface, items.front(), step);
                break;
            case VSGEOM_ROTRECTANGLE:
                handled = onKeyPressVSRotRectangle(key, *surface, items.front(), step);
                break;
            case VSGEOM_GRID:
                handled = onKeyPressVSGrid(key, *surface, items.front(), step);
                break;
            default:
                break;
            }
            if (handled)
                return;
        }
    }
    if (IsArrow(key))
        moveSelection(ArrowDelta(key, step), items);
}

void QoxSamplingEditorController::moveSelection(Vec2 delta, const ItemIDInfoList& items)
{
    if (items.empty())
        return;
    move_.reset();
    auto command = std::make_unique<VirtScreenMoveCommand>(*manager_, *selection_, ITEM_VS_SAMPLING);
    command->records.assign(items.begin(), items.end());
    command->SetVSPointerToNull();
    command->toOffset = delta;
    Push(command.release());
}

bool QoxSamplingEditorController::onKeyPressVSTriangle(int key, QoxVirtualScreen& surface, const ItemIDInfo& item,
                                                       Vec2 step)
{
    auto* triangle = dynamic_cast<QoxGeometryTriangle*>(surface.GetGeometry());
    if (triangle == nullptr)
        return false;
    const int handle = surface.GetSelectedCornerBox();
    auto command = std::make_unique<VirtScreenTriangleModCommand>(*manager_, *selection_);
    command->record = item;
    for (int i = 0; i < 3; ++i)
        command->oldCorners[i] = command->newCorners[i] = triangle->GetCorner(i);
    const auto& old = command->oldCorners;
    if (IsPlusMinus(key)) {
        const Zel::Vector3D<float> c{(old[0].x + old[1].x + old[2].x) / 3.0f, (old[0].y + old[1].y + old[2].y) / 3.0f,
                                     (old[0].z + old[1].z + old[2].z) / 3.0f};
        const float dx = old[0].x - c.x;
        const float dy = old[0].y - c.y;
        const float dz = old[0].z - c.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Corner 0 on the centroid gives no scale to change.
        if (!(length > 0.0f))
            return false;
        const float wanted = key == Qt::Key_Plus ? length + step.x : length - step.x;
        // Never through the centroid: the triangle would turn inside out.
        const float s = wanted < 0.0f ? 0.001f / length : wanted / length;
        for (int i = 0; i < 3; ++i)
            command->newCorners[i] = {(old[i].x - c.x) * s + c.x, (old[i].y - c.y) * s + c.y,
                                      (old[i].z - c.z) * s + c.z};
        Push(command.release());
        return false;
    }
    if (IsArrow(key) && handle >= 0 && handle <= 2) {
        const Vec2 delta = ArrowDelta(key, step);
        command->newCorners[handle].x += delta.x;
        command->newCorners[handle].y += delta.y;
        Push(command.release());
        return true;
    }
    return false;
}

bool QoxSamplingEditorController::onKeyPressVSRotRectangle(int key, QoxVirtualScreen& surface,
                                                           const ItemIDInfo& item, Vec2 step)
{
    auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(surface.GetGeometry());
    if (rectangle == nullptr)
        return false;
    const int handle = surface.GetSelectedCornerBox();
    auto command = std::make_unique<VirtScreenRotRectangleModCommand>(*manager_, *selection_);
    command->record = item;
    command->oldAngle = command->newAngle = rectangle->GetAngle();
    command->oldRectangle = command->newRectangle = rectangle->GetRectangle();
    const Zel::Rectangle& r = command->oldRectangle;
    if (IsPlusMinus(key)) {
        const float g = key == Qt::Key_Plus ? step.x : -step.x;
        const float ratio = r.half.x != 0.0f ? r.half.y / r.half.x : 1.0f;
        command->newRectangle.half = {r.half.x + g * 0.5f, r.half.y + ratio * g * 0.5f};
        Push(command.release());
        return true;
    }
    if (IsArrow(key) && handle >= 0 && handle <= 7) {
        const Vec2 delta = ArrowDelta(key, step);
        const Vec2 local = RotateInScreen(delta, -command->oldAngle, aspect_);
        command->newRectangle = ResizeByBoxHandle(handle, r, delta, local, command->oldAngle, false, 1.0f, aspect_);
        Push(command.release());
        return true;
    }
    return false;
}

bool QoxSamplingEditorController::onKeyPressVSGrid(int key, QoxVirtualScreen& surface, const ItemIDInfo& item,
                                                   Vec2 step)
{
    QoxGeometryGrid* geometry = GridGeometryOf(&surface);
    if (geometry == nullptr || !IsArrow(key))
        return false;
    const int handle = surface.GetSelectedCornerBox();
    const Vec2 delta = ArrowDelta(key, step);
    if (handle < 0 || handle > 7) {
        ControlPointList list;
        if (!ListSelectedControlPoints(geometry->GetGrid(), list)) {
            ZEL_LOG_INFO("A step of more than %zu control points is refused", kMaxListedControlPoints);
            return true;
        }
        if (list.empty())
            return false;
        controlPointMove_.reset();
        auto command = std::make_unique<VirtScreenGridCtrpMoveCommand>(*manager_, *selection_, item, gridLink_);
        command->setControlPointList(list);
        command->setDiffPrevPosition({0.0f, 0.0f});
        command->setDiffPosition(delta);
        Push(command.release());
        return true;
    }
    gridResize_.reset();
    auto command = std::make_unique<VirtScreenGridResizeCommand>(*manager_, *selection_, item);
    const Vec2 local = RotateInScreen(delta, -command->oldAngle, aspect_);
    command->newRectangle =
        ResizeByBoxHandle(handle, command->oldRectangle, delta, local, command->oldAngle, false, 1.0f, aspect_);
    Push(command.release());
    return true;
}
