#pragma once

#include <QPersistentModelIndex>
#include <QStandardItemModel>

#include <cstdint>

#include "Devices/Positions.h"

// The device outputs (and, later, templates) as rows of nine columns; the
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

signals:
    void deviceChangeCentreXY(qint64 uniqueId, float x, float y);
    void deviceChangePosition(qint64 uniqueId, const CenterPosition& position);
    void deviceChangePosition(qint64 uniqueId, const FirstCellPosition& position);
    void deviceChangeMapSize(qint64 uniqueId, float width, float height);
    void deviceChangeRotation(qint64 uniqueId, float degrees);
    void deviceChangeFlip(qint64 uniqueId, int axis, bool state);
    void deviceChangeSelection(qint64 uniqueId, bool selected, const QModelIndex& index);
    void createRectangleDevice(float centreX, float centreY, float width, float height, float rotation, int flipH,
                               int flipV, const QPersistentModelIndex& index, qint64 uniqueId, bool draft,
                               bool inTemplate, qint64 templateId);
    void deleteGraphicObject(qint64 uniqueId);
    void changeCanvasSize(int width, int height);
    void changeFilteringMode(int mode);
    void allowStreamingStateChange(int state, bool external);
};

// Process-wide options of the editor, 0 at start, never stored.
struct QUORLProjectOptionsValues {
    static inline int useBilinear_ = 0;
    static inline int useCenterForPosition_ = 0;
};
