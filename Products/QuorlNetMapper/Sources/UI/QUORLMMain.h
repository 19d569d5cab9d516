#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "Devices/OutputManager.h"

class DeviceManager;
class DeviceListProxy;
class MappedObjectListProxy;
class MapEditorInfo;
class QApplication;
class QComboBox;
class QLabel;
class QMenu;
class QSettings;
class QSignalMapper;
class QTimer;
class QToolButton;
class QUndoStack;
class QUndoView;
class QUORLMapEditorScene;
class PreviewWindow;
class QItemSelection;
class QUORLInspectorController;
class QUORLTestPatternControl;
class QuorlForceNode;
class QUORLNewDraftDialog;
class QUORLPrompt;
class QUORLStatusLed;
class Ui_QUORLMMain;

// The LED editor's main window: builds the form, owns the editor's parts,
// restores and saves its settings, keeps the device lists in line with the
// protocol server every 2000 ms and makes every connection in one place.
class QUORLMMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kModelUpdateMs = 2000;

    QUORLMMain(int argc, char** argv, QApplication* application, DeviceManager* devices, QWidget* parent = nullptr);
    ~QUORLMMain() override;

    // Where a window of the stored place and size goes: kept on a screen
    // that holds the place, else at the default screen's corner and no
    // larger than it less 200; never below 200 x 200.
    static QRect RestoredGeometry(QPoint position, QSize size, const QList<QRect>& screens, QRect defaultScreen);

    Ui_QUORLMMain* Form() const noexcept { return ui_.get(); }
    QUndoStack* UndoStack() const noexcept { return undoStack_; }
    QUORLMapEditorScene* MapEditorScene() const noexcept { return mapEditorScene_; }
    QAction* UndoAction() const noexcept { return undoAction_; }
    QAction* RedoAction() const noexcept { return redoAction_; }
    QToolButton* OutputSourceButton() const noexcept { return outputButton_; }
    QToolButton* SelectionModeButton() const noexcept { return selectionButton_; }
    QComboBox* ZoomCombo() const noexcept { return zoomCombo_; }
    const std::string& CurrentFileName() const noexcept { return currentFileName_; }
    QUORLInspectorController* Inspector() const noexcept { return inspector_.get(); }
    QUORLTestPatternControl* TestPatternControl() const noexcept { return testPattern_.get(); }
    PreviewWindow* Preview() const noexcept { return preview_.get(); }
    // Tests stand in for the person who answers the boxes.
    void SetPrompt(std::unique_ptr<QUORLPrompt> prompt);

    // What the scene uses of the window.
    QAction* GetActionDelete() const;
    QAction* GetActionCanvasSize() const;
    QAction* GetActionCropCanvasToSelection() const;
    QAction* GetActionMapTemplateMode() const;
    QMenu* GetAlignMenu() const;
    QMenu* GetRotateMenu() const;
    void EnabledUndoRedoActions(bool enabled);
    void SetDraftAndTemplateButtonsEnabled(bool enabled);
    void EnableObjectInspectorPannel(bool enabled);
    // Opens a mapping file (UTF-8 inside). A file that does not exist yet
    // starts an empty mapping under its name; one that cannot be read is
    // reported and leaves an empty "Untitled" mapping.
    void OpenFile(const QString& file);
    // The player program of the application mode: "Pravion", "Orvelle" or
    // empty.
    QString getExternalServerName() const;
    QMenu* PlayerMenu() const noexcept { return playerMenu_; }

public slots:
    void AskModelUpdate();
    void ActionNew();
    void ActionOpenFile();
    void ActionSaveFile();
    void ActionSaveAsFile();
    void ActionForgetAllDevices();
    void ActionSendMapping();
    // Refills the player submenu with the known protocol servers.
    void OutputButtonClicked();
    // The server of that index in the pool takes over the streaming.
    void PravionOrOrvelleOutputChosen(int server);
    void ActionSourcePravionOrOrvelle();
    void ActionAbout();
    // No object selected on the canvas, in either list or the node tree.
    void ClearAllSelection();
    // Device manager, scene, view, test picture and preview take the
    // canvas size.
    void UpdateCanvasSize(int width, int height);
    void ActionCanvasSize();
    void ActionTemplateMapMode();
    void OpenTemplateWizzard();
    void OpenDraftDialog();
    // The inspector's node panel: undo steps on the first selected node.
    void QuorlForceNodeGroupProtocolChanaged(unsigned int group, unsigned int protocol);
    void QuorlForceNodeGroupLEDComponentOrderChanaged(unsigned int group, const std::string& order);
    void QuorlForceNodeOutputLengthChanged(unsigned int group, unsigned int groupOutput, unsigned int output,
                                           unsigned int length);
    void quorlQuit();
    void ProxyIsResetting();
    void ActionSelectionMode_None();
    void ActionSelectionMode_Solid();
    void ActionSelectionMode_Flash();
    void ActionSelectAll();
    // Align by mode: 0 left, 1 centre, 2 right, 3 top, 4 middle, 5 bottom.
    void ActionAlign(int mode);
    void ActionAlignLeft() { ActionAlign(0); }
    void ActionAlignCenter() { ActionAlign(1); }
    void ActionAlignRight() { ActionAlign(2); }
    void ActionAlignTop() { ActionAlign(3); }
    void ActionAlignMiddle() { ActionAlign(4); }
    void ActionAlignBottom() { ActionAlign(5); }
    // Distribute: 0 horizontally, 1 vertically.
    void ActionAlignDistribute(int mode);
    void ActionAlignDistributeHorizontally() { ActionAlignDistribute(0); }
    void ActionAlignDistributeVertically() { ActionAlignDistribute(1); }
    // Turns every selected object by the angle (degrees).
    void ActionRotateLeftRight(float angle);
    void ActionRotateRight90() { ActionRotateLeftRight(90.0F); }
    void ActionRotateLeft90() { ActionRotateLeftRight(-90.0F); }

    // Canvas, zoom, grid and options.
    void ActionCropCanvasToSelectedDevices();
    void UpdateZoomWidgets();
    void ActionZoomIn();
    void ActionZoomOut();
    void ActionOnZoomCombo(const QString& text);
    void ActionDisplayPixelGrid();
    void ActionAttachToPixelGrid();
    void ActionUseDeviceCenterAsPosition(bool checked);
    void ActionPreferences();
    void UpdateFilterMode(int mode);
    // Output source and streaming permission.
    void ActionSourceNone();
    void ActionSourceTestPattern();
    void ActionSourceScreenGrabber();
    void UpdateAllowStreamingState(int allowStreamingState, bool externalCall);
    // Test pictures.
    void ActionNextTestImage();
    void ActionPreviousTestImage();
    void ActionChooseTestImage();
    void ActionChooseTestImageDirectory();
    void TestPatternImageChanged(QPixmap* picture);
    // The inspector's fields.
    void SpinBoxPosXChanged();
    void SpinBoxPosYChanged();
    void SpinBoxPosChanged(bool xChanged, bool yChanged);
    void SpinBoxSizeChanged();
    void SpinBoxRotationChanged();
    void CheckBoxHFlipChanged(int state);
    void CheckBoxVFlipChanged(int state);
    void SpinBoxInterspaceChanged();
    void BoxDeviceDivisorChanged(int item);
    void BoxDeviceDirectionChanged(int item);
    void DeviceDivisionParameterChanged();

    // One selection on the canvas, in both lists, in the inspector and on
    // the devices.
    void UpdateModelSelection(int event, unsigned int count, const QModelIndex& index);
    void UpdateModelSelection(const QItemSelection& selected, const QItemSelection& deselected, int list);
    void UpdateModlSelectionFromDeviceList(const QItemSelection& selected, const QItemSelection& deselected);
    void UpdateModlSelectionFromMappedObjectList(const QItemSelection& selected, const QItemSelection& deselected);
    void DeviceListTreeMouseReleaseEvent();
    void DeviceListMappedTreeMouseReleaseEvent();
    void DeviceListTreeMouseReleaseEvent(const QItemSelection& selection, int list);
    void UpdateDeviceListSelection(qint64 uniqueId, bool selected, const QModelIndex& index);
    void UpdateDeviceListSelection(const QList<qint64>& uniqueIds, bool selected, const QList<QModelIndex>& indexes);
    void SyncDeviceListSelectionWithScene();
    void UpdateDeviceListClearSelection();
    void SelectionHasChanged();
    void UnselectUnmappedObjects();
    void QuorlForceNodeSelectionChanged(unsigned int id, bool selected);
    void QuorlForceNodeSelected(const QuorlForceNode& node);
    void UpdateSelectedQuorlForceNodeProperties(const QuorlForceNode& node);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void readSettings();
    void writeSettings();
    void createZoomWidgets();
    void createUndoActions();
    // The canvas: its scene in the central view, following the device model.
    void createMapEditor();
    void createToolbarWidgets();
    void setupDeviceViews();
    void updateSelectionModeAction();
    QList<QPersistentModelIndex> SelectedObjects() const;
    void DoConnect();
    // The inspector's, the test pictures' and the selection's connections.
    void ConnectInspectorAndOutput();
    void changeOutputSource(EOUTPUT_MODE mode);
    // The device-model rows of list 0 (device list) or 1 (mapped objects).
    QModelIndexList SourceIndexes(const QItemSelection& selection, int list) const;
    // Sets the player program's texts and icons on the form's actions.
    void applyPlayerTexts();
    // Saves to the file; the name and the unsaved flag change only when it
    // was written.
    void saveTo(const std::string& file);
    // The first node selected in the node tree, if any.
    bool firstSelectedNode(unsigned& node) const;

    QComboBox* zoomCombo_ = nullptr;
    QUORLStatusLed* statusLed_ = nullptr;
    QToolButton* outputButton_ = nullptr;
    QToolButton* selectionButton_ = nullptr;
    QMenu* playerMenu_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    std::unique_ptr<Ui_QUORLMMain> ui_;
    QUndoStack* undoStack_ = nullptr;
    QUORLMapEditorScene* mapEditorScene_ = nullptr;
    std::unique_ptr<QUndoView> undoView_;
    int undoLimit_ = 10;
    QApplication* application_ = nullptr;
    DeviceManager* devices_ = nullptr;
    DeviceListProxy* deviceListProxy_ = nullptr;
    MappedObjectListProxy* mappedObjectProxy_ = nullptr;
    std::string currentFileName_;
    std::unique_ptr<MapEditorInfo> mapEditorInfo_;
    int defaultCanvasWidth_ = 100;
    int defaultCanvasHeight_ = 100;
    QTimer* modelTimer_ = nullptr;
    std::unique_ptr<QUORLPrompt> prompt_;
    std::unique_ptr<QUORLTestPatternControl> testPattern_;
    std::unique_ptr<PreviewWindow> preview_;
    std::unique_ptr<QUORLInspectorController> inspector_;
    int lastStreamingState_ = 0;
    // Stops the selection's echo between the lists and the device manager.
    bool syncInProgress_ = false;
    bool changeFromDeviceList_ = false;
    bool changeFromMappedList_ = false;
    // A node's outputs are being selected for it: its row stays selected.
    bool nodeSelectionInProgress_ = false;
    std::unique_ptr<QSignalMapper> signalMapper_;
    std::unique_ptr<QUORLNewDraftDialog> draftDialog_;
};
