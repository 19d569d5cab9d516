#pragma once

// The map editor's canvas over a real device manager: the scene, its view
// and the undo stack as the main window makes them, the device model's
// signals connected, on the toolkit's off-screen platform.
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QUndoStack>

#include <memory>
#include <vector>

#include "DeviceManagerFixture.h"
#include "OffscreenApplication.h"
#include "Editor/MapEditorInfo.h"
#include "UI/MappingObject.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"

namespace QuorlMapperTest {

// Undo commands with the texts and ids they must show; none merges.
class CommandTable {
public:
    void Add(std::unique_ptr<QUndoCommand> command, const char* text, int id)
    {
        cases_.push_back(Case{std::move(command), text, id});
    }
    void Check() const
    {
        for (const Case& test : cases_) {
            SCOPED_TRACE(testing::Message() << test.text << " " << test.id);
            EXPECT_EQ(test.command->text(), test.text);
            EXPECT_EQ(test.command->id(), test.id);
            EXPECT_FALSE(test.command->mergeWith(cases_.front().command.get()));
        }
    }

private:
    struct Case {
        std::unique_ptr<QUndoCommand> command;
        const char* text;
        int id;
    };
    std::vector<Case> cases_;
};

class MapEditorTest : public DeviceManagerTest {
protected:
    // After SetUpNetwork: the canvas of the given size, in a view of
    // 820 x 620.
    void SetUpEditor(int width = 200, int height = 200)
    {
        OffscreenApplication();
        devices_.SetCanvasSize(width, height);
        stack_ = std::make_unique<QUndoStack>();
        stack_->setUndoLimit(10);
        scene_ = std::make_unique<QUORLMapEditorScene>();
        scene_->Init(nullptr, &info_, &devices_, nullptr, stack_.get(), nullptr);
        scene_->ConnectModel(devices_.deviceModel_);
        scene_->SetCanvasSize(width, height);
        view_ = std::make_unique<QUORLMapEditorView>();
        view_->setScene(scene_.get());
        view_->Init(&info_, &devices_, nullptr);
        view_->resize(820, 620);
        view_->show();
        view_->UpdateViewRect();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        view_.reset();
        stack_.reset();
        scene_.reset();
    }

    // Maps the row with that geometry; its item comes with the model's
    // creation signal.
    MappingObject* Map(const QModelIndex& row, float width, float height, CenterPosition centre, float rotation = 0)
    {
        devices_.SetDeviceMappedState(row, true);
        devices_.SetObjectMapSize(row, width, height);
        devices_.SetObjectRotation(QPersistentModelIndex(row), rotation);
        devices_.SetObjectPosition(row, centre);
        return Item(row);
    }
    MappingObject* Item(const QModelIndex& row) { return scene_->Controller().GetItem(devices_.GetUniqueID(row)); }
    void Size(const QModelIndex& row, float& width, float& height)
    {
        devices_.GetObjectMapSize(QPersistentModelIndex(row), width, height);
    }
    // A mouse event on an item, in scene coordinates.
    void Mouse(QGraphicsItem* item, QEvent::Type type, QPointF scenePosition,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scenePosition);
        event.setPos(item->mapFromScene(scenePosition));
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        event.setButtonDownScenePos(Qt::LeftButton, pressedAt_);
        event.setModifiers(modifiers);
        if (type == QEvent::GraphicsSceneMousePress) {
            pressedAt_ = scenePosition;
            event.setButtonDownScenePos(Qt::LeftButton, scenePosition);
        }
        scene_->sendEvent(item, &event);
    }
    // Selected objects show their handles when they are painted.
    void Paint()
    {
        view_->viewport()->repaint();
        QApplication::processEvents();
    }
    void Drag(QGraphicsItem* item, QPointF from, QPointF to)
    {
        Mouse(item, QEvent::GraphicsSceneMousePress, from);
        Mouse(item, QEvent::GraphicsSceneMouseMove, (from + to) / 2);
        Mouse(item, QEvent::GraphicsSceneMouseMove, to);
        Mouse(item, QEvent::GraphicsSceneMouseRelease, to);
    }

    MapEditorInfo info_;
    std::unique_ptr<QUndoStack> stack_;
    std::unique_ptr<QUORLMapEditorScene> scene_;
    std::unique_ptr<QUORLMapEditorView> view_;
    QPointF pressedAt_;
};

} // namespace QuorlMapperTest
