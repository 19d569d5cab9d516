#pragma once

#include <QPersistentModelIndex>
#include <QStandardItemModel>

#include <cstdint>

#include "Devices/Positions.h"

// The device outputs (one row a segment) and the templates as rows of nine columns; the
// device manager fills it and raises its signals on the GUI thread.
class DeviceModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Column {
        kObjectType,
        kProductName,
        kSize,
        kId,
        kIp,
        kManufacturer,
        kQuorlIndex,
        kUniqueId,
        kMapped,
        kColumnCount
    };
    explicit DeviceModel(QObject* parent = nullptr);

    // While a template is being mapped, only device outputs of its cell size
    // (whole pixels) may go into it.
    void SetTemplateMapMode(bool on, QSize cellSize)
    {
        templateMapMode_ = on;
        templateCellSize_ = on ? cellSize : QSize();
    }
    bool IsTemplateMapMode() const noexcept { return templateMapMode_; }
    QSize TemplateCellSize() const noexcept { return templateCellSize_; }

signals:
    void deviceChangeCentreXY(qint64 uniqueId, float x, float y);
    void deviceChangePosition(qint64 uniqueId, const CenterPosition& position);
    void deviceChangePosition(qint64 uniqueId, const FirstCellPosition& position);
    void deviceChangeMapSize(qint64 uniqueId, float width, float height);
    void deviceChangeRotation(qint64 uniqueId, float degrees);
    void deviceChangeFlip(qint64 uniqueId, int axis, bool state);
    void deviceChangeSelection(qint64 uniqueId, bool selected, const QModelIndex& index);
    void deviceClearSelection();
    void deviceListChangeSelection(const QList<qint64>& uniqueIds, bool selected, const QList<QModelIndex>& indexes);
    void createRectangleDevice(float centreX, float centreY, float width, float height, float rotation, int flipH,
                               int flipV, const QPersistentModelIndex& index, qint64 uniqueId, bool draft,
                               bool inTemplate, qint64 templateId);
    void createTemplate(qint64 uniqueId, const QPersistentModelIndex& index, float centreX, float centreY, float width,
                        float height, float rotation, int columns, int rows);
    void deleteGraphicObject(qint64 uniqueId);
    void changeCanvasSize(int width, int height);
    void changeFilteringMode(int mode);
    void allowStreamingStateChange(int state, bool external);

private:
    bool templateMapMode_ = false;
    QSize templateCellSize_;
};

// Process-wide options of the editor, 0 at start, never stored.
struct QUORLProjectOptionsValues {
    static inline int useBilinear_ = 0;
    static inline int useCenterForPosition_ = 0;
};
