#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QString>

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class QIntValidator;
class QSettings;
class QoxMaskSourcePool;
class QoxOutputGroup;
class QoxOutputManager;
class QoxPrompts;
class QoxSelectionController;
class Ui_QoxMainWindow;

// The output inspector: follows the selection, observes the selected item's
// output group and turns every edit of its boxes into a call on the model.
// None of these edits is an undo step.
class QoxOutputInspectorController : public QObject, public T_CallbackObserver<QoxOutputInspectorController> {
    Q_OBJECT

public:
    static constexpr const char* kTestPatternPathKey = "TestPatternPath";
    static constexpr int kGridDensityDelayMs = 300;

    QoxOutputInspectorController();
    ~QoxOutputInspectorController() override;
    QoxOutputInspectorController(const QoxOutputInspectorController&) = delete;
    QoxOutputInspectorController& operator=(const QoxOutputInspectorController&) = delete;

    bool Init(Ui_QoxMainWindow* form, QoxOutputManager* manager, QoxSelectionController* selection,
              QoxMaskSourcePool* masks);
    // Where the picture dialog goes, asked at each use; the toolkit's own
    // dialog without.
    void SetPrompts(std::function<QoxPrompts*()> prompts) { prompts_ = std::move(prompts); }

    // The last test-pattern folder; a null store is the default one.
    void ReadSettings(QSettings* settings);
    void WriteSettings(QSettings* settings) const;

    void ObserveOutputGroup(Qoxuid groupId);
    void SetEmptyView();

    Qoxuid GetObservedGroupId() const { return groupId_; }
    bool IsObserving() const { return observing_; }
    const QString& GetTestPatternPath() const { return testPatternPath_; }

public slots:
    void ResolutionComboBoxChanged(int row);
    void FrequencyComboBoxChanged(int row);
    void ScreenModeChanged(int state);
    void UseCustomResolutionChanged(int state);
    void ResolutionTextChanged(const QString& text);
    void ApplyCustomResolutionClicked();
    void ApplyCurrentSettings();
    void GroupTestPatternModeChange(int row);
    void GroupTestPatternOpenBitmap();
    void UpdateSpan(int row);
    void UpdateSpanLayout(int row);
    void ArrangementChanged(int row);
    void GridDensityGeometricalCorrectionTestOutputChanged(double value);
    void DelayGridDensityGeometricalCorrectionTestOutputChanged();
    void GridGeometricalCorrectionTestOutputAnimationChanged(int state);
    void GridGeometricalCorrectionTestOutputPatternChanged(int row);
    void GeometricalCorrectionTestOutputChanged(int state);

private:
    void ItemIsSelected(Observable& observable, ObservableData* data);
    void UpdateGroupDescription(Observable& observable, ObservableData* data);
    void GroupPropertyNotification(Observable& observable, ObservableData* data);
    void updateGroupTestPatternGUI();
    void updateGCPatternOutput();
    void unobserve();
    // The observed group while it exists.
    QoxOutputGroup* group() const;
    void connectWidgets();

    Ui_QoxMainWindow* form_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    Qoxuid groupId_{0};
    bool observing_ = false;
    QoxSelectionController* selection_ = nullptr;
    bool customSizeTyped_ = false;
    QIntValidator* validator_ = nullptr;
    QString testPatternPath_;
    QoxMaskSourcePool* masks_ = nullptr;
    std::function<QoxPrompts*()> prompts_;
};
