/*
 * Declares the edge picker of the soft-edge panel: a controller that owns a graphics scene, the
 * bar items inside it and the notifier that reports the picked edge. The bars pass mouse presses
 * back to the controller, which marks one bar as selected and sends its position in the list as
 * the edge index. Group, output and display are held as ids, not as pointers to model objects.
 */
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QObject>

#include "Framework/Observable.h"
#include "Framework/ObservableData.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class IPCApplication;
class QoxDisplaySelectionWidget;
class QoxOutputManager;
class Ui_QoxMainWindow;

// Shows the display picked in the display selection widget as a frame of
// four bars, one per edge, coloured by whether the edge blends; the user
// picks the edge the soft-edge inspector edits. The last edge picked for
// each display is remembered until a new mapping.
class QoxSoftEdgeSelectionController : public QObject, public T_CallbackObserver<QoxSoftEdgeSelectionController> {
    Q_OBJECT

public:
    class SelectionNotifier : public Observable {
    public:
        // The defaults of -1 stand for "nothing selected"; a real selection carries an edge index
        // from 0 to 3.
        class Data : public ObservableData {
        public:
            int groupId = -1;
            int outputId = -1;
            int displayId = -1;
            int edgeIndex = -1;
        };
    };

    // One bar; element i shows edge i (left, top, right, bottom).
    class DisplayElement : public QGraphicsItem {
    public:
        DisplayElement(int x, int y, int width, int height, bool enabled, QoxSoftEdgeSelectionController* controller);

        QRectF boundingRect() const override;
        void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
        bool IsSelected() const { return selected_; }
        bool IsEnabled() const { return enabled_; }
        // Changes only the flag; the caller must also call update() to have the bar repainted.
        void SetSelected(bool selected) { selected_ = selected; }

    protected:
        void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    private:
        int x_;
        int y_;
        int width_;
        int height_;
        bool selected_ = false;
        bool enabled_;
        // Not owned. The controller owns the scene and the scene owns the bar, so this pointer
        // stays valid for the bar's whole life.
        QoxSoftEdgeSelectionController* controller_;
    };

    static constexpr QRgb kEnabledColour = 0xFF3E8BD2;  // RGB (62, 139, 210)
    static constexpr QRgb kDisabledColour = 0xFF646464; // RGB (100, 100, 100)

    QoxSoftEdgeSelectionController() = default;
    ~QoxSoftEdgeSelectionController() override;
    QoxSoftEdgeSelectionController(const QoxSoftEdgeSelectionController&) = delete;
    QoxSoftEdgeSelectionController& operator=(const QoxSoftEdgeSelectionController&) = delete;

    // The pointers are kept, not owned, and the destructor uses them again to unregister, so the
    // objects have to outlive this controller.
    bool Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxDisplaySelectionWidget* displaySelection,
              IPCApplication* application);

    void ObserveOutputGroup(Qoxuid group, Qoxuid output, Qoxuid display);
    void UpdateGraphics(bool notify);
    // The element has to be one of GetElements(); its index there becomes the remembered edge of
    // the observed display.
    void DisplaySelected(DisplayElement* element, bool notify);
    void Deselect();
    void CleanGraphics();

    // The edge last picked for the display; 0 for a display not seen yet.
    int GetRememberedEdge(Qoxuid display) const;
    Qoxuid GetObservedDisplayId() const { return displayId_; }
    // Holds either no bars or four. The pointers become invalid at the next UpdateGraphics or
    // CleanGraphics.
    const std::vector<DisplayElement*>& GetElements() const { return elements_; }
    QGraphicsScene& GetScene() { return scene_; }
    SelectionNotifier& GetSelectionNotifier() { return notifier_; }

private:
    // Lets Qoxuid serve as a map key. Ids that compare equal must hash equally, so this has to
    // stay in line with Qoxuid's operator==.
    struct IdHash {
        size_t operator()(Qoxuid id) const { return std::hash<uint32_t>()(id.value); }
    };

    void DisplaySelectionControllerNotification(Observable& observable, ObservableData* data);
    void NewMappingLoaded(Observable& observable, ObservableData* data);
    void UpdateOutputSetting(Observable& observable, ObservableData* data);
    void notify(int group, int output, int display, int edge);
    // The inline "class" also declares QoxOutputGroup in the enclosing namespace, which is why it
    // needs no forward declaration above.
    class QoxOutputGroup* observedGroup() const;

    Ui_QoxMainWindow* form_ = nullptr;
    // Owns the bars added to it; elements_ lists the same items without owning them.
    QGraphicsScene scene_;
    QoxOutputManager* manager_ = nullptr;
    QoxDisplaySelectionWidget* displaySelection_ = nullptr;
    IPCApplication* application_ = nullptr;
    Qoxuid groupId_;
    Qoxuid outputId_;
    Qoxuid displayId_;
    std::vector<DisplayElement*> elements_;
    SelectionNotifier notifier_;
    std::unordered_map<Qoxuid, int, IdHash> rememberedEdges_;
};
