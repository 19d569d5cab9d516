#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QPointF>

#include <array>
#include <cstdint>

#include "Devices/Positions.h"
#include "UI/QUORLGraphicsItem.h"

class GraphCornerGrabber;
class RotationHandle;
class MappingTemplate;
class QUORLMapEditorScene;

enum EMAPOBJECT_TYPE { kMapObjectDevice = 1, kMapObjectTemplate = 2 };

// A mapped device output or template on the canvas: it draws and reports
// drags to the scene; what lasts comes back from the device manager through
// the outside updates.
class MappingObject : public QUORLGraphicsItem {
public:
    MappingObject(EMAPOBJECT_TYPE type, int width, int height, int64_t uniqueId, MapEditorInfo* info,
                  QGraphicsItem* parent = nullptr);
    ~MappingObject() override;

    // Places the centre, as an outside move.
    void Init(float x, float y);

    QRectF boundingRect() const override;
    QRectF boundingRectangle() const;
    void setupMatrix();
    void setCornerPositions();
    FirstCellCenterPosition FirstCellCenterPos() const;
    // Negative inside (the depth to the nearest edge), else the distance.
    float DistanceFromBorder(QPointF scenePoint) const;

    void ExternalUpdate_SetWidth(float width);
    void ExternalUpdate_SetHeight(float height);
    void ExternalUpdate_CentreX(float x);
    void ExternalUpdate_CentreY(float y);
    void ExternalUpdate_CentreXY(float x, float y);
    void ExternalUpdate_Selection(bool selected);
    void ExternalUpdate_Rotation(float degrees);
    void ExternalUpdate_Flip(float axis, bool state);
    virtual void ExternalUpdate_TemplateEditMode(bool on);
    virtual void updateZOrder() = 0;
    virtual bool templateModeMoveDisabled() const = 0;
    void SetFilteredOut(bool filteredOut);
    void SetHiglighted(bool highlighted);
    void NotifyPositionChange(QPointF start, QPointF position);
    // "hF", "vF", "vhF" or nothing.
    QString FlipLabel() const;
    // Reports to the scene stop: the item is leaving it.
    void MuteReports() { muted_ = true; }

    EMAPOBJECT_TYPE ObjectType() const noexcept { return type_; }
    float Width() const noexcept { return width_; }
    float Height() const noexcept { return height_; }
    float Rotation() const noexcept { return rotation_; }
    bool FlipH() const noexcept { return flipH_; }
    bool FlipV() const noexcept { return flipV_; }
    int64_t UniqueId() const noexcept { return uniqueId_; }
    bool IsHighlighted() const noexcept { return highlighted_; }
    bool IsFilteredOut() const noexcept { return filteredOut_; }
    MapEditorInfo* Info() const noexcept { return info_; }
    GraphCornerGrabber* Grabber(int number) const { return grabbers_.at(static_cast<size_t>(number)); }
    RotationHandle* Handle() const noexcept { return handle_; }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    QUORLMapEditorScene* EditorScene() const;
    // Shows or hides the handles, only when they have to change.
    void ShowHandles(bool visible);
    // The drag's press, move and release, shared by both kinds.
    void BeginDrag(QPointF mouseScene);
    void DragTo(QPointF mouseScene);
    void EndDrag();

    EMAPOBJECT_TYPE type_;
    float width_;
    float height_;
    float rotation_ = 0.0F;
    bool flipH_ = false;
    bool flipV_ = false;
    int64_t uniqueId_;
    bool moving_ = false;
    QPointF dragStart_;
    QPointF pressPosition_;
    bool guard_ = false;
    bool centreUpdate_ = false;
    std::array<GraphCornerGrabber*, 8> grabbers_{};
    RotationHandle* handle_ = nullptr;
    MapEditorInfo* info_;
    bool filteredOut_ = false;
    bool highlighted_ = false;
    bool muted_ = false;
};

class MappingRectangle : public MappingObject {
public:
    MappingRectangle(int width, int height, int64_t uniqueId, bool draft, MapEditorInfo* info, bool assigned,
                     int64_t templateUniqueId, MappingTemplate* templateItem, QGraphicsItem* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void ExternalUpdate_TemplateEditMode(bool on) override;
    void updateZOrder() override;
    bool templateModeMoveDisabled() const override;

    QColor OutlineColour() const;
    bool IsDraft() const noexcept { return draft_; }
    bool IsAssigned() const noexcept { return assigned_; }
    int64_t TemplateUniqueId() const noexcept { return templateUniqueId_; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // In template mapping mode it leaves the mode, as the template under it
    // would: the devices in the cells cover the template.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool InMappedTemplate() const;
    // The template's item, looked up by id: it may be deleted before the
    // devices in its cells.
    MappingTemplate* TemplateItem() const;
    bool assigned_;
    bool draft_;
    int64_t templateUniqueId_;
};

class MappingTemplate : public MappingObject {
public:
    MappingTemplate(int width, int height, int columns, int rows, int64_t uniqueId, MapEditorInfo* info,
                    QGraphicsItem* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void ExternalUpdate_TemplateEditMode(bool on) override;
    void updateZOrder() override;
    bool templateModeMoveDisabled() const override { return false; }
    QPoint calcCellIndexFromLocalMousePos(QPointF local) const;
    void DragMoveEvent(QPointF scenePoint);
    QPoint OutlinedCell() const noexcept { return outlined_; }
    int Columns() const noexcept { return columns_; }
    int Rows() const noexcept { return rows_; }

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool IsBeingMapped() const;
    void OutlineCell(QPoint cell);
    int columns_;
    int rows_;
    QPoint outlined_{-1, -1};
    double pressX_ = 0.0;
    double pressY_ = 0.0;
};
