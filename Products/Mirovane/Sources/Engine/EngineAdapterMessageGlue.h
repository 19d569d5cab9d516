/*
 * Declares the link between the model's notifiers and the engine adapter. The callbacks all take
 * the notifier and its data, as the observer base expects, and end in push(). The expected order
 * is construction, Init, optionally SetSelectionController, and finally Destroy, which the
 * destructor also calls.
 */
#pragma once

#include "Framework/T_CallbackObserver.h"
#include "Model/IDService.h"

class EngineAdapter;
class GraphSelection;
class QoxInputSourcePool;
class QoxOutputGroup;
class QoxOutputManager;
class ThreadMessage;

// Observes the model (output manager, canvas, groups, editors, source pool,
// and the selection once it is given) and turns each notice into the thread message the engine applies at its
// next frame. While a mapping loads it pushes nothing, and afterwards asks
// for one full resynchronisation.
class EngineAdapterMessageGlue : public T_CallbackObserver<EngineAdapterMessageGlue> {
public:
    // The three objects are not owned and must outlive the registrations. Passing true for blocked
    // starts in the loading state, so the first messages wait for the unblocking call.
    EngineAdapterMessageGlue(QoxOutputManager& outputManager, QoxInputSourcePool& pool, EngineAdapter& adapter,
                             bool blocked = false);
    ~EngineAdapterMessageGlue() override;
    // Not copyable, since the callbacks are registered for this very object.
    EngineAdapterMessageGlue(const EngineAdapterMessageGlue&) = delete;
    EngineAdapterMessageGlue& operator=(const EngineAdapterMessageGlue&) = delete;

    // Call once, before the groups to be followed are created.
    void Init();
    // From then on each change of the selection moves the engine's.
    void SetSelectionController(GraphSelection& selection);
    // Needs the model to be alive still. Init cannot be called again afterwards.
    void Destroy();
    // Notices that arrive from now on are skipped, not queued. Group creation and removal are
    // still followed.
    void BlockSomeModelMessagesWhileLoadAMapping() { blocked_ = true; }
    void UnBlockSomeModelMessagesWhileLoadAMappingAndSync();
    bool IsBlocked() const { return blocked_; }

private:
    void QoxCanvas_Notification(Observable& observable, ObservableData* data);
    void QoxOutputManager_UpdateGroup(Observable& observable, ObservableData* data);
    void QoxOutputManager_GeneralOptions(Observable& observable, ObservableData* data);
    void QoxInputSourcePool_Update(Observable& observable, ObservableData* data);
    // Serves the view notifiers of three editors and is the one callback that uses its first
    // argument.
    void UpdateDisplaySettingsOutput(Observable& observable, ObservableData* data);
    void QoxOutputEditor_UpdateOutputEditor(Observable& observable, ObservableData* data);
    void QoxOutputEditor_UpdateRubberBand(Observable& observable, ObservableData* data);
    void QoxSamplingEditor_UpdateRubberBand(Observable& observable, ObservableData* data);
    void QoxOutputEditor_UpdateEditorSpace(Observable& observable, ObservableData* data);
    void QoxSamplingEditor_UpdateEditorSpace(Observable& observable, ObservableData* data);
    void QoxGeometricCorrectionEditor_UpdateEditorSpace(Observable& observable, ObservableData* data);
    void QoxOutputEditor_UpdateFullScreenMousePos(Observable& observable, ObservableData* data);
    void QoxSamplingEditor_UpdateSamplingEditor(Observable& observable, ObservableData* data);
    void QoxGeometricCorrectionEditor_UpdateOutputEditor(Observable& observable, ObservableData* data);
    void UpdateOutputGroupManager(Observable& observable, ObservableData* data);
    void QoxOutputGroup_UpdateGroupDisplaySettings(Observable& observable, ObservableData* data);
    void QoxOutputGroup_UpdateOutputGroupVirtualScreen(Observable& observable, ObservableData* data);
    void QoxOutputGroup_UpdateOutputGroupVirtualScreenGrid(Observable& observable, ObservableData* data);
    void QoxOutputGroup_UpdateGroupProperty(Observable& observable, ObservableData* data);
    void QoxSelectionController_SelectionItem(Observable& observable, ObservableData* data);

    // Called when a group's created notice arrives, and its counterpart on removal and from
    // Destroy.
    void registerGroup(QoxOutputGroup& group);
    void unregisterGroup(QoxOutputGroup& group);
    void rubberBand(uint32_t editor, ObservableData* data);
    void editorSpace(uint32_t editor, ObservableData* data);
    // Gives the caller's reference away, so the message must not be touched afterwards.
    void push(ThreadMessage* message);

    // Null once Destroy has run, which is how a repeated call is recognised.
    QoxOutputManager* outputManager_;
    QoxInputSourcePool* pool_;
    EngineAdapter* adapter_;
    // Null until a selection is given, and again after Destroy.
    GraphSelection* selection_ = nullptr;
    // Read by the callbacks themselves and not by push(), so a new callback has to check it on its
    // own.
    bool blocked_;
};
