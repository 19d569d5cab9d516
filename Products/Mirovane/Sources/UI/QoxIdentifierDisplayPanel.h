#pragma once

#include <string>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <boost/container/small_vector.hpp>

#include "Model/IDService.h"
#include "Framework/T_CallbackObserver.h"

class QGraphicsSimpleTextItem;
class QGraphicsView;
class QoxOutputManager;
class QoxSelectionController;
namespace GPU {
class GPUAdapterOutput;
}

// One display of the desktop map: a grey rectangle labelled with the
// output's GPU name, in desktop pixels / 100.
class QoxIdentifierDisplayElement : public QGraphicsItem {
public:
    QoxIdentifierDisplayElement(float width, float height);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QGraphicsSimpleTextItem* label = nullptr;
    float width;
    float height;
    Qoxuid outputId;
    Qoxuid groupId;
};

// The circle that follows the mouse across the desktop map.
class QoxCursorElement : public QGraphicsItem {
public:
    explicit QoxCursorElement(QPointF size);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPen pen_;
    QPointF size_;
};

// The desktop map above the output tree: one rectangle per display an
// output of the mapping uses. Picking a rectangle selects its group; the
// editor's selection lights the displays of the groups involved.
class QoxIdentifierDisplayPanel : public QWidget, public T_CallbackObserver<QoxIdentifierDisplayPanel> {
    Q_OBJECT

public:
    using Elements = boost::container::small_vector<QoxIdentifierDisplayElement*, 16>;

    explicit QoxIdentifierDisplayPanel(QWidget* parent = nullptr);
    ~QoxIdentifierDisplayPanel() override;
    QoxIdentifierDisplayPanel(const QoxIdentifierDisplayPanel&) = delete;
    QoxIdentifierDisplayPanel& operator=(const QoxIdentifierDisplayPanel&) = delete;

    void Init(QoxOutputManager* manager, QoxSelectionController* selection, QGraphicsView* view);
    void UnregisterCallbacks();
    QoxIdentifierDisplayElement* CreateIdentifierDisplayElement(QPointF position, float width, float height,
                                                                const std::string& gpuName,
                                                                const QString& displayName,
                                                                const GPU::GPUAdapterOutput& adapterOutput);

    void GroupManagerChanged(Observable& source, ObservableData* data);
    void ExternalSelectionChanged(Observable& source, ObservableData* data);
    void GPULayoutRegenerated(Observable& source, ObservableData* data);
    void OutputManagementChanged(Observable& source, ObservableData* data);

    const Elements& GetElements() const { return elements_; }
    QGraphicsScene& GetScene() { return scene_; }
    QoxCursorElement* GetCursorElement() const { return cursor_; }

public slots:
    void UpdateCursorPosition();
    void DisplayElementSelectionChanged();

private:
    void rebuild();

    Elements elements_;
    QoxOutputManager* manager_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QGraphicsScene scene_;
    QoxCursorElement* cursor_ = nullptr;
    QPointF cursorSize_;
    QPoint lastCursor_{0, 0};
    QTimer* cursorTimer_ = nullptr;
    // Set while the panel hands its own pick to the selection controller,
    // so the notification does not come back.
    bool handingOver_ = false;
};
