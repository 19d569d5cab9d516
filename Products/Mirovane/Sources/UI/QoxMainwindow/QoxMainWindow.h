#pragma once

#include <memory>

#include <QList>
#include <QMainWindow>
#include <QTimer>

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "System/Path.h"
#include "UI/ItemIDInfo.h"
#include "UI/QoxPrompts.h"

class QAction;
class QoxDisplaySelectionWidget;
class QTreeWidgetItem;
class QoxApplicationCore;
class QoxCanvasInspectorController;
class QoxGeometricCorrectionEditorController;
class QoxGeometricCorrectionInspectorController;
class QoxInputSourcePool;
class QoxMaskSourcePool;
class QoxMonitorIdentifierController;
class QoxOutputEditorController;
class QoxOutputInspectorController;
class QoxSamplingEditorController;
class QoxOutputManager;
class QoxOutputTreeController;
class QoxPreferences;
class QoxPreferencesDialog;
class QoxSamplingInspectorController;
class QoxSelectionController;
class QoxSoftEdgeInspectorController;
class QoxSoftEdgeSelectionController;
class QoxSourceListController;
class QoxToolbarController;
class QoxVirtualScreenOutputInspectorController;
class Ui_QoxMainWindow;

// The editor's one main window: its form, its start-up wiring and the
// commands behind its menus and buttons.
class QoxMainWindow : public QMainWindow, public T_CallbackObserver<QoxMainWindow> {
    Q_OBJECT

public:
    static constexpr int kSaveIntervalMs = 30000;
    static constexpr const char* kSaveFailedText = "The mapping could not be saved";
    static constexpr const char* kDisplayTopLeftKey = "DisplayTopLeftPosition";

    QoxMainWindow(QWidget* parent, QoxApplicationCore* application);
    ~QoxMainWindow() override;
    QoxMainWindow(const QoxMainWindow&) = delete;
    QoxMainWindow& operator=(const QoxMainWindow&) = delete;

    // The preferences and the display labels (shown from the "i" button) may
    // be null.
    void Init(QoxOutputManager* manager, QoxInputSourcePool* pool, QoxMaskSourcePool* masks,
              QoxPreferences* preferences, QoxMonitorIdentifierController* identifiers);
    // The editor's one selection, made by Init and kept as long as the window.
    QoxSelectionController* GetSelectionController() const { return selection_.get(); }
    void ReadSettings();
    void WriteSettings();
    void SaveMappingBeforeQuitting();
    // The output view shows the mapping's first group.
    void SelectFirstOutputGroup();
    // The group of the selection (see the current group rule); none without.
    Qoxuid GetCurrentGroupID() const;
    void SetVSVisible(bool visible);
    void SetVSLocked(bool locked);
    // 1 copies each selected surface's output shape onto its sampling side,
    // 0 the other way; one undo step.
    void copyGeometry(int direction);
    bool deleteControlPoints(const ItemIDInfo& item);
    bool selectAllControlPoints(const ItemIDInfo& item);
    void ShowUnsupportedGroupMergeMessage(bool draft, bool span);
    // The output tree's selection operations, used by the undo commands.
    void ClearItemSelection();
    QTreeWidgetItem* SelectVirtualScreenOutput(Qoxuid id);
    QTreeWidgetItem* SelectOutputGroup(Qoxuid id);
    Qoxuid GetTreeItemAbove(Qoxuid id) const;
    // The application's surface limit; it says so in a box when reached.
    bool IsMaxNbOfVirtualScreensReached();
    void ReloadMasks();

    // The form's actions that the context menus hold.
    QAction* GetShowAllAction() const;
    QAction* GetHideAllOtherAction() const;
    QAction* GetDeleteEmptyOutputAction() const;
    QAction* GetVSBringForwardsAction() const;
    QAction* GetVSSendBackwardsAction() const;
    QAction* GetVSBringTopAction() const;
    QAction* GetVSSendBottomAction() const;
    QAction* GetDuplicateSurfaceAction() const;
    QAction* GetMergeGroupsAction() const;
    QAction* GetUnmergeGroupsAction() const;
    QAction* getCopyFromOutput() const;
    QAction* getCopyFromSampling() const;
    // Hide or show, lock or unlock: for the first selected surface found.
    QAction* GetVisibleSurfaceAction() const;
    QAction* GetLockedSurfaceAction() const;
    QoxOutputTreeController* GetOutputTreeController() const { return treeController_.get(); }

    Ui_QoxMainWindow* GetForm() const { return form_; }
    const Path& GetCurrentMappingPath() const { return currentMappingPath_; }
    // A new mapping belongs to no file yet, whichever was imported or
    // exported last.
    void ForgetMappingFile() { currentMappingPath_ = Path(L"Untitled"); }
    QAction* GetUndoAction() const { return undoAction_; }
    QAction* GetRedoAction() const { return redoAction_; }
    QTimer& GetSaveTimer() { return saveTimer_; }
    QoxOutputEditorController* GetOutputEditorController() const { return outputEditor_.get(); }
    QoxSamplingEditorController* GetSamplingEditorController() const { return samplingEditor_.get(); }
    QoxGeometricCorrectionEditorController* GetGeometricCorrectionEditorController() const
    {
        return correctionEditor_.get();
    }
    QoxGeometricCorrectionInspectorController* GetGeometricCorrectionInspectorController() const
    {
        return correctionInspector_.get();
    }
    QoxCanvasInspectorController* GetCanvasInspectorController() const { return canvasInspector_.get(); }
    QoxSamplingInspectorController* GetSamplingInspectorController() const { return samplingInspector_.get(); }
    QoxDisplaySelectionWidget* GetDisplaySelectionWidget() const { return displaySelection_; }
    QoxSoftEdgeSelectionController* GetSoftEdgeSelectionController() const { return softEdgeSelection_.get(); }
    QoxSoftEdgeInspectorController* GetSoftEdgeInspectorController() const { return softEdgeInspector_.get(); }
    QoxOutputInspectorController* GetOutputInspectorController() const { return outputInspector_.get(); }
    QoxVirtualScreenOutputInspectorController* GetSurfaceOutputInspectorController() const
    {
        return surfaceOutputInspector_.get();
    }

public slots:
    void CreateVirtualScreenRectangle();
    void CreateVirtualScreenTriangle();
    void CreateVirtualScreenRotRectangle();
    void OnHide_Other_Surfaces();
    void OnShow_All_Surfaces();
    void UnLock_All_Surfaces();
    void ShowBrowser(bool show);
    void ShowInfos(bool show);
    void CreateDraftOutput();
    void CreateOutputGroup();
    void DeleteItemSelection();
    void SelectAll();
    void SelectAllControlPoints();
    void ShowPreferencesDialog();
    void OnQuit();
    void OnNewMapping();
    void OnExportMapping();
    void OnSaveMapping();
    void OnImportMapping();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnDeleteEmptyOutput();
    void OnDisplayTopLeftCoordinates(bool on);
    void ExportSelectedOutputToOBJ();
    void BlackOut();
    void ToggleIdentifierWidgets();
    void WireFrame();
    void ToggleFullscreenGrid();
    void ToggleSnap(bool on);
    void toggleLink(bool on);
    void ToggleVirtualScreenNames();
    void ToggleFullscreenEditing();
    void ToggleFullscreenFlashing();
    void ToggleFullscreenCursor();
    void SetGroupOutputTestPattern();
    void ToggleDebugHUD();
    void ToggleFullscreen(bool on);
    void ToggleManualMode();
    void RelocateWindowOnMouseCursor();
    void ToggleMaximizeCurrentEditor();
    void OnAbout();
    void OnVSSendBackwards();
    void OnVSBringForwards();
    void OnVSSendBottom();
    void OnVSBringTop();
    void OnVSHide();
    void OnVSLock();
    void OnVSShow();
    void OnVSUnlock();
    void OnVSDuplicate();
    void OnMergeGroups();
    void OnUnmergeGroups();
    void CopyFromOutput();
    void CopyFromSampling();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void DoConnect();
    void EngineAdapterNotification(Observable& observable, ObservableData* data);
    // The header of the editor area follows the selection.
    void ItemSelectionChanged(Observable& observable, ObservableData* data);
    // The first selected surface whose group and surface still exist.
    const class QoxVirtualScreen* firstSelectedSurface() const;
    void createSurface(EVIRTSCREENTGEOMTYPE geometry);
    // The group the output editor shows, else none.
    Qoxuid outputEditorGroup() const;
    // The selection's group, else the output editor's.
    Qoxuid selectionOrEditorGroup() const;
    // The first selected item's group (the item itself when it is a group).
    Qoxuid firstItemGroup() const;
    void moveZOrder(int target);
    void showSaveFailure(bool failed);
    // The application's boxes and dialogs; the toolkit's own without one.
    QoxPrompts& prompts();

    Ui_QoxMainWindow* form_;
    QoxApplicationCore* application_;
    QoxWidgetPrompts ownPrompts_;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxInputSourcePool* pool_ = nullptr;
    QoxMaskSourcePool* masks_ = nullptr;
    std::unique_ptr<QoxSelectionController> selection_;
    // The form's; deleted here before the model it follows goes.
    QoxDisplaySelectionWidget* displaySelection_ = nullptr;
    QoxSourceListController* sourceList_ = nullptr;
    QoxMonitorIdentifierController* identifiers_ = nullptr;
    QoxPreferences* preferences_ = nullptr;
    std::unique_ptr<QoxOutputTreeController> treeController_;
    // Made on first use, kept for every later one.
    std::unique_ptr<QoxPreferencesDialog> preferencesDialog_;
    std::unique_ptr<QoxToolbarController> toolbar_;
    std::unique_ptr<QoxSamplingEditorController> samplingEditor_;
    std::unique_ptr<QoxOutputEditorController> outputEditor_;
    std::unique_ptr<QoxGeometricCorrectionEditorController> correctionEditor_;
    std::unique_ptr<QoxGeometricCorrectionInspectorController> correctionInspector_;
    std::unique_ptr<QoxCanvasInspectorController> canvasInspector_;
    std::unique_ptr<QoxSamplingInspectorController> samplingInspector_;
    std::unique_ptr<QoxSoftEdgeSelectionController> softEdgeSelection_;
    std::unique_ptr<QoxSoftEdgeInspectorController> softEdgeInspector_;
    std::unique_ptr<QoxOutputInspectorController> outputInspector_;
    std::unique_ptr<QoxVirtualScreenOutputInspectorController> surfaceOutputInspector_;
    Path currentMappingPath_;
    int32_t unusedOne_ = 1;
    bool fullscreenGuard_ = false;
    QList<int> sizes_;
    QTimer saveTimer_;
    bool saveFailureShown_ = false;
    bool link_ = false;
};
