#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QSignalBlocker>
#include <boost/container/static_vector.hpp>

#include "Framework/T_CallbackObserver.h"
#include "Math/ZelVector.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/ItemIDInfo.h"

class QDoubleSpinBox;
class QoxCoordinateConvertor;
class QoxOutputGroup;
class QoxOutputManager;
class QoxSelectionController;
class QoxVirtualScreen;
class SWGridObjectCoreData;
class Ui_QoxMainWindow;
class VirtScreenCommand;

// The common part of the two halves of the surface inspector: it follows the
// selection, observes the shown surface and its group, converts between the
// model's identity space and the side's pixels and turns typed values into
// undo commands. The widgets belong to the subclasses.
class QoxVirtualScreenInspectorController : public QObject,
                                            public T_CallbackObserver<QoxVirtualScreenInspectorController> {
    Q_OBJECT

public:
    enum VsInspectorType : int32_t {
        VS_INSPECTOR_SAMPLING = 0,
        VS_INSPECTOR_OUTPUT = 1,
    };

    // What the boxes show: pixels, and the rotation in degrees.
    struct VSParametersValues {
        float width = 0.0f;
        float height = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        float rotation = 0.0f;
    };

    // Released, they give the boxes their signals back.
    using SignalBlockers = std::vector<QSignalBlocker>;
    // The selected control points themselves, as many as the list holds.
    using ControlPointValues = boost::container::static_vector<SWControlPoint, kMaxListedControlPoints>;
    // (source, destination) surfaces of a geometry copy.
    using GeometryPairs = std::vector<std::pair<QoxVirtualScreen*, QoxVirtualScreen*>>;

    explicit QoxVirtualScreenInspectorController(VsInspectorType type, QObject* parent = nullptr);
    ~QoxVirtualScreenInspectorController() override;
    QoxVirtualScreenInspectorController(const QoxVirtualScreenInspectorController&) = delete;
    QoxVirtualScreenInspectorController& operator=(const QoxVirtualScreenInspectorController&) = delete;

    virtual void OutputEditorControllerNotification(Observable& observable, ObservableData* data);
    virtual bool Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxSelectionController* selection);
    virtual void DoConnect();

    virtual void UI_ShowInspectorContent(bool show) = 0;
    virtual void UI_ShowSizeInfo(bool show) = 0;
    virtual void UI_ShowRotationInfo(bool show) = 0;
    virtual void UI_ShowGlobalGridInfo(bool show) = 0;
    virtual void UI_ShowPointPosition(bool show) = 0;
    virtual void UI_ShowInterpolationEditor(bool show) = 0;
    virtual void UI_ShowGridCheckBox(bool show) = 0;
    virtual SignalBlockers BlockOutputNotifications() = 0;
    virtual void UpdateVSTriangle(QoxVirtualScreen* surface) = 0;
    virtual void UpdateVSRotRectangle(QoxVirtualScreen* surface) = 0;
    virtual void UpdateVSGrid(QoxVirtualScreen* surface) = 0;
    virtual void UpdateControlPointPosition() = 0;
    virtual void UpdateGridControlButtons();
    virtual void UpdateCornerBoxPosition(QoxVirtualScreen* surface) = 0;
    virtual void UpdateEditGridCheckBox(bool checked) = 0;
    virtual void UpdateVSMask(QoxVirtualScreen* surface);
    virtual void UpdateSamplingOption(QoxVirtualScreen* surface);
    virtual void IChangedOfGeometricType();
    // Told by the sampling side when its geometry type changed; the output
    // side answers it.
    virtual void VSSamplingGeomtricTypeChanged();
    // The side's pixel space; the output side's by default.
    virtual Zel::Vector2D<float> GetOutputResolution(QoxOutputGroup* group);
    virtual void SendMoveCommand(Zel::Vector2D<float> position) = 0;
    virtual void SendResizeCommand(Zel::Vector2D<float> size) = 0;
    virtual void SendResizeAABBCommand(const Zel::Rectangle& oldBox, const Zel::Rectangle& newBox) = 0;

    // The position boxes show the top-left corner instead of the centre.
    void DisplayTopLeftCoordinates(bool on);
    bool IsDisplayingTopLeft() const { return displayTopLeft_; }
    // Each destination takes its source's shape; one undo step for all.
    void copyGeometry(const GeometryPairs& pairs);

    VsInspectorType GetInspectorType() const { return type_; }
    const ItemIDInfo& GetShownItem() const { return *shownItem_; }
    bool IsShowingSurface() const { return showing_; }
    int GetSelectedCornerIndex() const { return selectedCorner_; }
    // The shown surface, looked up again; null when it or its group is gone.
    QoxVirtualScreen* GetVirtualScreen() const;

    // A box takes a value only when it differs from the shown one by more
    // than this, so that rounding never disturbs typing.
    static constexpr double kBoxTolerance = 0.01;
    static void updateDoubleSpinBox(QDoubleSpinBox* box, double value);
    // Radians to the degrees a box shows, in (-180, 180].
    static float ToDisplayDegrees(float radians);

public slots:
    void vsCentreXBoxEdited(double value);
    void vsCentreYBoxEdited(double value);
    void vsRotationBoxEdited(double value);
    void vsWidthBoxEdited(double value);
    void vsHeightBoxEdited(double value);
    void vsXBoxEdited(double value);
    void vsYBoxEdited(double value);

protected:
    // Fill the current position (and size and rotation) in identity units
    // and return the pixels the boxes show.
    Zel::Vector2D<float> GetVSTriangleCentre(QoxVirtualScreen* surface);
    void GetVSRotRectangleParameters(QoxVirtualScreen* surface, VSParametersValues& values);
    void GetVSGridParameters(QoxVirtualScreen* surface, VSParametersValues& values);
    void GetSelectedCornerPosition(QoxVirtualScreen* surface, float& x, float& y);
    void getControlPointList(const SWGridObjectCoreData& core, ControlPointValues& points) const;
    void ObserveControlPoint();
    void UpdateCornerBoxSelection();

    // Conversions of the side's pixel space.
    Zel::Vector2D<float> ToPixels(Zel::Vector2D<float> identity) const;
    Zel::Vector2D<float> ToIdentity(Zel::Vector2D<float> pixels) const;
    // The kind of item records of this side.
    EITEMTYPE SideItemType() const { return type_ == VS_INSPECTOR_OUTPUT ? ITEM_VS_OUTPUT : ITEM_VS_SAMPLING; }
    // The shown item with its object set to the shown surface.
    ItemIDInfo ShownRecord() const;
    void Push(VirtScreenCommand* command) const;

    VsInspectorType type_;
    Ui_QoxMainWindow* form_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    std::unique_ptr<QoxCoordinateConvertor> convertor_;
    std::unique_ptr<ItemIDInfo> shownItem_;
    bool showing_ = false;
    EVIRTSCREENTGEOMTYPE geometryType_ = VSGEOM_TRIANGLE;
    int selectedCorner_ = -1;
    ControlPointList selectedControlPoints_;
    Zel::Vector2D<float> currentSize_{0.0f, 0.0f};
    Zel::Vector2D<float> currentPosition_{0.0f, 0.0f};
    float currentRotation_ = 0.0f;
    bool displayTopLeft_ = true;

private:
    void ItemSelectionChanged(Observable& observable, ObservableData* data);
    void VirtualScreenChanged(Observable& observable, ObservableData* data);
    void GroupDisplaySettingsNotification(Observable& observable, ObservableData* data);
    void VsGridChanged(Observable& observable, ObservableData* data);
    void CanvasNotification(Observable& observable, ObservableData* data);

    void ObserveVirtualScreen(const ItemIDInfo& item, QoxVirtualScreen* surface);
    void StopShowing();
    // Shows the surface's values by its geometry type.
    void ShowValues(QoxVirtualScreen* surface);
    void vsPointBoxEdited(int axis, double value);
    VirtScreenCommand* doCopyGeometry(QoxVirtualScreen* source, QoxVirtualScreen* destination);
    QoxOutputGroup* ShownGroup() const;

    Observable* canvasNotifier_ = nullptr;
};
