#pragma once

#include <boost/container/small_vector.hpp>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "Framework/Observable.h"
#include "Framework/ObservableData.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"
#include "Model/QoxOutputGroup.h"

class QoxApplicationCore;
class QoxOutput;
class QoxOutputManager;
class QoxSelectionController;

// The displays of one output group drawn as their arrangement: a click picks
// the display whose geometry the correction tools edit, a drag of one display
// onto another swaps their outputs in the group's arrangement.
class QoxDisplaySelectionWidget : public QWidget, public T_CallbackObserver<QoxDisplaySelectionWidget> {
public:
    static constexpr const char* kReorderMimeType = "application/x-qox-output-reorder";
    // The frame around the arrangement, each side.
    static constexpr int kFrameMargin = 6;

    // Tells of every change of the picked display; all ids none for none.
    class SelectionNotifier : public Observable {
    public:
        class Data : public ObservableData {
        public:
            Qoxuid groupId;
            Qoxuid outputId;
            Qoxuid spanElementId;
        };
    };

    // A display on one side of another; both none when there is none.
    struct Neighbour {
        Qoxuid outputId;
        Qoxuid spanElementId;
        bool IsValid() const { return outputId.IsValid(); }
    };
    struct DisplayRect {
        QRectF rect;
        Neighbour left;
        Neighbour top;
        Neighbour right;
        Neighbour bottom;
        QString label;
        Qoxuid outputId;
        Qoxuid spanElementId;
        bool highlighted = false;
    };
    // Groups of up to 32 displays are laid out without allocating.
    using DisplayRects = boost::container::small_vector<DisplayRect, 32>;

    static inline const QColor backGroundColor{49, 49, 49, 255};
    static inline const QColor highlightbackGroundColor{60, 60, 60, 255};
    static inline const QColor outterBorderColor{109, 117, 128, 255};
    static inline const QColor innerBorderColor{0, 0, 0, 255};
    static inline const QColor overlapBorderColor{72, 72, 72, 255};
    static inline const QColor selectionBorderColor{62, 139, 210, 255};
    static inline const QColor fontBrushColor{40, 128, 215, 220};
    static inline const QColor fontPenColor{40, 128, 215, 170};

    explicit QoxDisplaySelectionWidget(QWidget* parent = nullptr);
    ~QoxDisplaySelectionWidget() override;
    QoxDisplaySelectionWidget(const QoxDisplaySelectionWidget&) = delete;
    QoxDisplaySelectionWidget& operator=(const QoxDisplaySelectionWidget&) = delete;

    // Each of the three may be null; the widget then does without it.
    void Init(QoxOutputManager* manager, QoxApplicationCore* application, QoxSelectionController* selection);

    // Shows the group (none for -1) and picks the first display of the output.
    void ObserveOutputGroup(Qoxuid groupId, Qoxuid outputId);
    // A user pick also goes to the selection controller.
    void setSelectedIndex(int index, bool fromUser);
    bool DisplayIndexFromPoint(const QPoint& point, int& index) const;
    QoxOutput* GetOutputById(Qoxuid outputId) const;
    int GetOverlapBorderSize() const;

    SelectionNotifier& GetSelectionNotifier() { return notifier_; }
    Qoxuid GetObservedGroupId() const { return groupId_; }
    int GetSelectedIndex() const { return selected_; }
    const DisplayRects& GetDisplayRects() const { return displays_; }
    const QRectF& GetFrameRect() const { return frame_; }
    const ScreenArrangement& GetArrangement() const { return arrangement_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    void NewMappingLoaded(Observable& observable, ObservableData* data);
    void ExternalSelectionChanged(Observable& observable, ObservableData* data);
    void UpdateGroupSettings(Observable& observable, ObservableData* data);
    void UpdateOutputSetting(Observable& observable, ObservableData* data);
    void UpdateOutputGroupDisplaySettings(Observable& observable, ObservableData* data);

    QoxOutputGroup* observedGroup() const;
    // Tells the own notifier and the correction editor.
    void announce(Qoxuid groupId, Qoxuid outputId, Qoxuid spanElementId);
    void updateGeometry();
    void relayout();
    void clearHighlights();
    // Only an output of one display changes places.
    bool isMovable(int index) const;
    bool isOwnReorderDrag(const QDropEvent& event) const;

    QoxOutputManager* manager_ = nullptr;
    QoxApplicationCore* application_ = nullptr;
    QoxSelectionController* selection_ = nullptr;
    Qoxuid groupId_;
    int selected_ = -1;
    ScreenArrangement arrangement_;
    SelectionNotifier notifier_;
    QRectF frame_;
    DisplayRects displays_;
    QPoint pressPoint_;
    QPoint dropPoint_{-1, -1};
    QFont labelFont_;
    // Set while a pick of this widget goes to the selection controller, so
    // that the selection it makes does not come back as an outside one.
    bool sendingSelection_ = false;
};
