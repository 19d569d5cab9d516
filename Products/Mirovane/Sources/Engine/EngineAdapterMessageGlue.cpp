/*
 * Turns the notices of the model into messages for the engine's queue. Init attaches the callbacks
 * of the manager, canvas, source pool and editors, while those of a group come and go with its
 * created and removed notices. A callback typically casts the notice to its notifier's data class,
 * copies the fields into a new message and gives that to push(), which hands its reference to the
 * adapter. Most callbacks return at once while blocked_ is set, and the resync message sent on
 * unblocking makes up for what they skipped. Destroy takes the registrations back.
 */
#include "Engine/EngineAdapterMessageGlue.h"

#include "Engine/GraphData/GraphSelection.h"

#include "Engine/EngineAdapter.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtScreenGridNotifier.h"
#include "Model/VirtualScreen/VSManagementNotifier.h"

namespace {

// The surface notice kinds as message kinds; -1 sends nothing.
constexpr int kSurfaceMessageKind[19] = {0, 0, 0, 0, 2, 3, 4, 7, 8, 6, 1, 0, 0, 0, 0, 0, -1, 0, 0};

// Compared with the kind of a group management notice, so the numbers must stay equal to those the
// output manager sends.
enum : uint8_t { kGroupCreated = 0, kGroupRemoved = 1 };
// The same for the output management notices of a single group; UpdateOutputGroupManager ignores
// the other kinds.
enum : uint8_t { kArrangementSet = 3, kSoftEdgesChanged = 4 };

} // namespace

// Only keeps the addresses of the three objects. Nothing is observed until Init runs.
EngineAdapterMessageGlue::EngineAdapterMessageGlue(QoxOutputManager& outputManager, QoxInputSourcePool& pool,
                                                   EngineAdapter& adapter, bool blocked)
    : outputManager_(&outputManager), pool_(&pool), adapter_(&adapter), blocked_(blocked)
{
}

EngineAdapterMessageGlue::~EngineAdapterMessageGlue() { Destroy(); }

// Pairs each notifier with the callback that knows its data class. The callbacks use static_cast
// on the notice, so attaching one to a notifier with another data class would compile and then
// misread memory. Must not run after Destroy, which clears outputManager_.
void EngineAdapterMessageGlue::Init()
{
    QoxOutputManager& manager = *outputManager_;
    if (QoxCanvas* canvas = manager.GetCanvas())
        RegisterCallback(canvas->GetNotifier(), &EngineAdapterMessageGlue::QoxCanvas_Notification);
    // No group is attached in Init itself. A group is picked up through its created notice, so
    // this registration must be in place before the groups whose changes the engine should follow
    // are made.
    RegisterCallback(manager.GetGroupManagementNotifier(), &EngineAdapterMessageGlue::QoxOutputManager_UpdateGroup);
    RegisterCallback(manager.GetGeneralOptionsNotifier(), &EngineAdapterMessageGlue::QoxOutputManager_GeneralOptions);
    RegisterCallback(pool_->GetNotifier(), &EngineAdapterMessageGlue::QoxInputSourcePool_Update);
    if (QoxOutputEditor* editor = manager.GetOutputEditor()) {
        // The view notifiers of all three editors share this one callback, which tells them apart
        // by the address of the notifier.
        RegisterCallback(editor->GetViewNotifier(), &EngineAdapterMessageGlue::UpdateDisplaySettingsOutput);
        RegisterCallback(editor->GetOutputEditorNotifier(),
                         &EngineAdapterMessageGlue::QoxOutputEditor_UpdateOutputEditor);
        RegisterCallback(editor->GetRubberBandNotifier(), &EngineAdapterMessageGlue::QoxOutputEditor_UpdateRubberBand);
        RegisterCallback(editor->GetEditorSpaceNotifier(), &EngineAdapterMessageGlue::QoxOutputEditor_UpdateEditorSpace);
        RegisterCallback(editor->GetOutputMousePosNotifier(),
                         &EngineAdapterMessageGlue::QoxOutputEditor_UpdateFullScreenMousePos);
    }
    if (QoxSamplingEditor* editor = manager.GetSamplingEditor()) {
        RegisterCallback(editor->GetViewNotifier(), &EngineAdapterMessageGlue::UpdateDisplaySettingsOutput);
        RegisterCallback(editor->GetSamplingEditorNotifier(),
                         &EngineAdapterMessageGlue::QoxSamplingEditor_UpdateSamplingEditor);
        RegisterCallback(editor->GetRubberBandNotifier(),
                         &EngineAdapterMessageGlue::QoxSamplingEditor_UpdateRubberBand);
        RegisterCallback(editor->GetEditorSpaceNotifier(),
                         &EngineAdapterMessageGlue::QoxSamplingEditor_UpdateEditorSpace);
    }
    if (QoxGeometricCorrectionEditor* editor = manager.GetGeometricCorrectionEditor()) {
        RegisterCallback(editor->GetViewNotifier(), &EngineAdapterMessageGlue::UpdateDisplaySettingsOutput);
        RegisterCallback(editor->GetGeometricCorrectionEditorNotifier(),
                         &EngineAdapterMessageGlue::QoxGeometricCorrectionEditor_UpdateOutputEditor);
        RegisterCallback(editor->GetEditorSpaceNotifier(),
                         &EngineAdapterMessageGlue::QoxGeometricCorrectionEditor_UpdateEditorSpace);
    }
}

void EngineAdapterMessageGlue::SetSelectionController(GraphSelection& selection)
{
    // The old selection is released before the pointer is overwritten, otherwise its changes would
    // keep reaching the engine next to those of the new one. Passing the same selection again also
    // works: it is detached and attached once more.
    if (selection_)
        UnregisterCallback(selection_->GetSelectionChangeNotifier());
    selection_ = &selection;
    RegisterCallback(selection.GetSelectionChangeNotifier(), &EngineAdapterMessageGlue::QoxSelectionController_SelectionItem);
}

// Builds a surface message of kind kSelection that replaces the engine's selection with the lists
// in the notice. The dynamic_cast gives null for a null or foreign notice, which is then ignored
// like the kinds not listed below.
void EngineAdapterMessageGlue::QoxSelectionController_SelectionItem(Observable&, ObservableData* data)
{
    const auto* notice = dynamic_cast<const GraphSelectionNotice*>(data);
    // Surfaces (0, 1), a group (2: no surface stays selected) and nothing (5).
    if (!notice || (notice->kind != 0 && notice->kind != 1 && notice->kind != 2 && notice->kind != 5))
        return;
    auto* message = new ThreadMessage_VirtualScreen_General();
    message->kind = ThreadMessage_VirtualScreen_General::kSelection;
    message->groupId = Qoxuid(0xFFFFFFFFu);
    // For a group the message still goes out, with both lists empty. That is what clears surfaces
    // selected earlier, so returning early here would leave them marked.
    if (notice->kind != 2) {
        message->outputSurfaces.assign(notice->outputSurfaces.begin(), notice->outputSurfaces.end());
        message->samplingSurfaces.assign(notice->samplingSurfaces.begin(), notice->samplingSurfaces.end());
    }
    push(message);
}

// Can be called more than once: the pointers cleared here make a second call, such as the one from
// the destructor, do nothing. The manager, its editors and the pool must still exist at the first
// call, because their notifiers are fetched from them again.
void EngineAdapterMessageGlue::Destroy()
{
    // Handled ahead of the manager check, so a selection that was set after an earlier Destroy is
    // still released.
    if (selection_) {
        UnregisterCallback(selection_->GetSelectionChangeNotifier());
        selection_ = nullptr;
    }
    if (!outputManager_)
        return;
    QoxOutputManager& manager = *outputManager_;
    // From here on the steps mirror Init. A notifier added there needs its counterpart here, or it
    // would keep a callback into a destroyed object.
    if (QoxCanvas* canvas = manager.GetCanvas())
        UnregisterCallback(canvas->GetNotifier());
    UnregisterCallback(manager.GetGroupManagementNotifier());
    UnregisterCallback(manager.GetGeneralOptionsNotifier());
    UnregisterCallback(pool_->GetNotifier());
    if (QoxOutputEditor* editor = manager.GetOutputEditor()) {
        UnregisterCallback(editor->GetViewNotifier());
        UnregisterCallback(editor->GetOutputEditorNotifier());
        UnregisterCallback(editor->GetRubberBandNotifier());
        UnregisterCallback(editor->GetEditorSpaceNotifier());
        UnregisterCallback(editor->GetOutputMousePosNotifier());
    }
    if (QoxSamplingEditor* editor = manager.GetSamplingEditor()) {
        UnregisterCallback(editor->GetViewNotifier());
        UnregisterCallback(editor->GetSamplingEditorNotifier());
        UnregisterCallback(editor->GetRubberBandNotifier());
        UnregisterCallback(editor->GetEditorSpaceNotifier());
    }
    if (QoxGeometricCorrectionEditor* editor = manager.GetGeometricCorrectionEditor()) {
        UnregisterCallback(editor->GetViewNotifier());
        UnregisterCallback(editor->GetGeometricCorrectionEditorNotifier());
        UnregisterCallback(editor->GetEditorSpaceNotifier());
    }
    // Groups were attached one by one as they were created, so they are released one by one too.
    // Entries that are empty or already marked as removed are passed over; the removed notice is
    // where those are detached.
    for (auto it = manager.GetOutputGroupIteratorBegin(); it != manager.GetOutputGroupIteratorEnd(); ++it)
        if (it->second && !it->second->IsRemoved())
            unregisterGroup(*it->second);
    outputManager_ = nullptr;
}

void EngineAdapterMessageGlue::UnBlockSomeModelMessagesWhileLoadAMappingAndSync()
{
    // Callbacks work again from here on. Notices skipped while blocked are not stored anywhere, so
    // a single resync option stands in for all of them.
    blocked_ = false;
    auto* resync = new ThreadMessage_General_Options();
    resync->option = ETHM_OPTION_RESYNC;
    resync->enabled = true;
    push(resync);
}

// The adapter takes a ThreadMessage*& and so needs a variable of exactly that type. The parameter
// provides it, which lets callers pass a pointer to a derived message or a fresh new expression.
// The adapter takes over the reference even when it drops the message because the engine is not
// running, so nothing is released here and the result is not needed.
void EngineAdapterMessageGlue::push(ThreadMessage* message)
{
    adapter_->PushThreadMessage(message);
}

// Attaches the five notifiers of a group. unregisterGroup must name the same five.
void EngineAdapterMessageGlue::registerGroup(QoxOutputGroup& group)
{
    RegisterCallback(group.GetOutputManagementNotifier(), &EngineAdapterMessageGlue::UpdateOutputGroupManager);
    RegisterCallback(group.GetGroupDisplaySettingsNotifier(),
                     &EngineAdapterMessageGlue::QoxOutputGroup_UpdateGroupDisplaySettings);
    RegisterCallback(group.GetVSManagementNotifier(),
                     &EngineAdapterMessageGlue::QoxOutputGroup_UpdateOutputGroupVirtualScreen);
    RegisterCallback(group.GetGridNotifier(),
                     &EngineAdapterMessageGlue::QoxOutputGroup_UpdateOutputGroupVirtualScreenGrid);
    RegisterCallback(group.GetPropertyNotifier(), &EngineAdapterMessageGlue::QoxOutputGroup_UpdateGroupProperty);
}

void EngineAdapterMessageGlue::unregisterGroup(QoxOutputGroup& group)
{
    UnregisterCallback(group.GetOutputManagementNotifier());
    UnregisterCallback(group.GetGroupDisplaySettingsNotifier());
    UnregisterCallback(group.GetVSManagementNotifier());
    UnregisterCallback(group.GetGridNotifier());
    UnregisterCallback(group.GetPropertyNotifier());
}

void EngineAdapterMessageGlue::QoxCanvas_Notification(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxCanvas::CanvasNotifier::Data*>(data);
    auto* message = new ThreadMessage_Canvas_General();
    message->kind = notice.kind;
    message->width = notice.canvasResolution.x;
    message->height = notice.canvasResolution.y;
    push(message);
}

// Creating and removing a group is handled even while blocked. Otherwise the groups made while a
// mapping loads would never be attached, and their later changes would not reach the engine. Only
// the message for the other kinds is held back.
void EngineAdapterMessageGlue::QoxOutputManager_UpdateGroup(Observable&, ObservableData* data)
{
    const auto& notice = *static_cast<QoxOutputManager::GroupManagementNotifier::Data*>(data);
    // The notice carries just an id, so the group must still be found in the manager when the
    // notice arrives; without it there is nothing to attach or detach.
    QoxOutputGroup* group = outputManager_->GetOutputGroup(notice.groupId);
    if (!group)
        return;
    if (notice.kind == kGroupCreated) {
        registerGroup(*group);
    } else if (notice.kind == kGroupRemoved) {
        unregisterGroup(*group);
    } else if (!blocked_) {
        push(new ThreadMessage_General_OutputGroupUpdate());
    }
}

void EngineAdapterMessageGlue::QoxOutputManager_GeneralOptions(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxOutputManager::GeneralOptionsNotifier::Data*>(data);
    auto* message = new ThreadMessage_General_Options();
    // The kind goes over as the option number without translation, so the notifier's kinds and the
    // option numbers of the message have to agree.
    message->option = notice.kind;
    message->enabled = notice.value;
    message->value = notice.overlayValue;
    push(message);
}

void EngineAdapterMessageGlue::QoxInputSourcePool_Update(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<SourceManagementNotifier::Data*>(data);
    // A new selection always counts, but a changed picture only when it belongs to the current
    // source. With source 7 current, a picture change of source 3 sends nothing, while one of
    // source 7 sends a message. The message carries no id.
    const bool current = notice.kind == SourceManagementNotifier::kSelected ||
        (notice.kind == SourceManagementNotifier::kPictureChanged && notice.sourceId == pool_->GetCurrentSourceId());
    if (current)
        push(new ThreadMessage_Source_General());
}

void EngineAdapterMessageGlue::UpdateDisplaySettingsOutput(Observable& observable, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxOutput::DisplaySettingsNotifier::Data*>(data);
    QoxOutputManager& manager = *outputManager_;
    // The output editor is the fallback: a notifier that is neither the sampling editor's nor the
    // geometric correction editor's is taken as its view. An editor attached to this callback
    // later needs a branch of its own.
    uint32_t view = kEditorViewOutput;
    if (manager.GetSamplingEditor() && &observable == &manager.GetSamplingEditor()->GetViewNotifier())
        view = kEditorViewSampling;
    else if (manager.GetGeometricCorrectionEditor() &&
             &observable == &manager.GetGeometricCorrectionEditor()->GetViewNotifier())
        view = kEditorViewGeomCorrection;
    auto* message = new ThreadMessage_General_OutputUpdate();
    // The message gets a clone, because it is applied at a later frame and the model may have
    // changed its own object by then. Without an output in the notice the field keeps its default,
    // and the message is still sent with the view id.
    if (notice.displaySettingsOutput)
        message->displaySettings = notice.displaySettingsOutput->clone();
    message->viewId = view;
    push(message);
}

void EngineAdapterMessageGlue::QoxOutputEditor_UpdateOutputEditor(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    auto* message = new ThreadMessage_OutputEditor_General();
    message->groupId = static_cast<QoxOutputEditor::OutputEditorNotifier::Data*>(data)->groupId;
    push(message);
}

// Shared by the output and sampling editors, whose callbacks differ only in the view id they pass.
// The id travels in the message so that the receiver can tell whose band it is.
void EngineAdapterMessageGlue::rubberBand(uint32_t editor, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxEditor::RubberBandNotifier::Data*>(data);
    // Kind 1 marks the selection box.
    auto* message =
        new ThreadMessage_General_RubberBand(notice.kind == 1 ? ETHM_GENERAL_SELECTIONBOX : ETHM_GENERAL_RUBBERBAND);
    message->editor = editor;
    message->rubberBand = notice.band;
    push(message);
}

void EngineAdapterMessageGlue::QoxOutputEditor_UpdateRubberBand(Observable&, ObservableData* data)
{
    rubberBand(kEditorViewOutput, data);
}

void EngineAdapterMessageGlue::QoxSamplingEditor_UpdateRubberBand(Observable&, ObservableData* data)
{
    rubberBand(kEditorViewSampling, data);
}

// The same pattern for the editor space of all three editors: the caller names the view and the
// settings are copied unchanged.
void EngineAdapterMessageGlue::editorSpace(uint32_t editor, ObservableData* data)
{
    if (blocked_)
        return;
    auto* message = new ThreadMessage_General_EditorSpace();
    message->editor = editor;
    message->settings = static_cast<QoxEditor::EditorSpaceNotifier::Data*>(data)->settings;
    push(message);
}

void EngineAdapterMessageGlue::QoxOutputEditor_UpdateEditorSpace(Observable&, ObservableData* data)
{
    editorSpace(kEditorViewOutput, data);
}

void EngineAdapterMessageGlue::QoxSamplingEditor_UpdateEditorSpace(Observable&, ObservableData* data)
{
    editorSpace(kEditorViewSampling, data);
}

void EngineAdapterMessageGlue::QoxGeometricCorrectionEditor_UpdateEditorSpace(Observable&, ObservableData* data)
{
    editorSpace(kEditorViewGeomCorrection, data);
}

void EngineAdapterMessageGlue::QoxOutputEditor_UpdateFullScreenMousePos(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxOutputEditor::OutputMousePos::Data*>(data);
    auto* message = new ThreadMessage_General_OutputMouse();
    message->groupId = notice.groupId;
    message->x = notice.position.x;
    message->y = notice.position.y;
    push(message);
}

void EngineAdapterMessageGlue::QoxSamplingEditor_UpdateSamplingEditor(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<SamplingEditorNotifier::Data*>(data);
    // The two kinds lead to different message classes: a change of the current surface carries
    // three ids, and the show-all switch just its flag. Other kinds send nothing.
    if (notice.kind == SamplingEditorNotifier::kCurrentChanged) {
        auto* message = new ThreadMessage_SamplingEditor_General();
        message->groupId = notice.groupId;
        message->samplingSurfaceId = notice.samplingId;
        message->outputSurfaceId = notice.outputId;
        push(message);
    } else if (notice.kind == SamplingEditorNotifier::kShowAll) {
        auto* message = new ThreadMessage_SamplingEditor_ShowAllVS();
        message->showAll = notice.showAll;
        push(message);
    }
}

void EngineAdapterMessageGlue::QoxGeometricCorrectionEditor_UpdateOutputEditor(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxGeometricCorrectionEditor::GeometricCorrectionEditorNotifier::Data*>(data);
    auto* message = new ThreadMessage_GeometricCorrectionEditor_General();
    message->groupId = notice.groupId;
    message->outputId = notice.outputId;
    // The correction id of the message comes from the field the notice calls displayId.
    message->correctionId = notice.displayId;
    push(message);
}

void EngineAdapterMessageGlue::UpdateOutputGroupManager(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxOutputGroup::OutputManagementNotifier::Data*>(data);
    // A new arrangement is reported without saying which group it concerns, whereas a soft edge
    // change names its group.
    if (notice.kind == kArrangementSet) {
        push(new ThreadMessage_General_OutputGroupUpdate());
    } else if (notice.kind == kSoftEdgesChanged) {
        auto* message = new ThreadMessage_SoftEdge_General();
        message->groupId = notice.groupId;
        push(message);
    }
}

void EngineAdapterMessageGlue::QoxOutputGroup_UpdateGroupDisplaySettings(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxOutputGroup::GroupDisplaySettingsNotifier::Data*>(data);
    // This kind describes a test pattern and no outputs, so it leaves as a pattern message and
    // returns. Falling through would send a display settings message as well.
    if (notice.kind == GroupDisplaySettingsUpdate::GeometricCorrectionOutput) {
        auto* message = new ThreadMessage_GeometricCorrection_Pattern();
        message->groupId = notice.groupId;
        message->density = notice.gridDensity;
        message->pattern = ProceduralPattern(notice.pattern);
        message->animation = notice.animation;
        push(message);
        return;
    }
    // A missing output is passed on as a null entry. The list thus keeps its length and order, and
    // a list holding just that entry is not mistaken for the empty one.
    // EngineAdapterMessageDispatcher skips null and disabled entries.
    auto* message = new ThreadMessage_General_OutputGroupDisplaySettingsUpdate();
    // A new span arrangement restarts the engine, which an empty list asks for.
    if (notice.kind != GroupDisplaySettingsUpdate::DisplaySpan)
        for (const auto& output : notice.outputs)
            message->outputs.push_back(output ? output->clone() : nullptr);
    push(message);
}

void EngineAdapterMessageGlue::QoxOutputGroup_UpdateOutputGroupVirtualScreen(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<VSManagementNotifier::Data*>(data);
    // The limit comes first because 18 is the last index of the table, and a larger kind would
    // read past its end. For example, kind 9 is sent as 6, kind 10 as 1, and kind 16 is dropped.
    if (notice.kind > 18 || kSurfaceMessageKind[notice.kind] < 0)
        return;
    auto* message = new ThreadMessage_VirtualScreen_General();
    message->kind = uint32_t(kSurfaceMessageKind[notice.kind]);
    message->groupId = notice.groupId;
    // The notice lists bare ids within one group, while the message wants pairs. With group 2 and
    // output ids 5 and 6 it receives {2, 5} and {2, 6}.
    for (Qoxuid id : notice.outputIds)
        message->outputSurfaces.push_back({notice.groupId, id});
    for (Qoxuid id : notice.samplingIds)
        message->samplingSurfaces.push_back({notice.groupId, id});
    // A correction id of 0 means that no correction is concerned, and both correction fields then
    // keep their defaults.
    if (notice.correctionId != 0) {
        message->correctionGroupId = notice.groupId;
        message->correctionOutputId = Qoxuid(notice.correctionId);
    }
    push(message);
}

void EngineAdapterMessageGlue::QoxOutputGroup_UpdateOutputGroupVirtualScreenGrid(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<VirtScreenGridNotifier::Data*>(data);
    auto* message = new ThreadMessage_VirtualScreen_Grid();
    message->kind = notice.kind;
    message->outputGroupId = notice.groupId;
    message->outputSurfaceId = notice.surfaceId;
    // The two further ids become the sampling surface's group and id, and the two correction ids
    // below become the correction's group and output. The order matters, since swapping two ids
    // would still compile.
    message->samplingGroupId = notice.firstFurtherId;
    message->samplingSurfaceId = notice.secondFurtherId;
    message->correctionGroupId = notice.firstCorrectionId;
    message->correctionOutputId = notice.secondCorrectionId;
    push(message);
}

void EngineAdapterMessageGlue::QoxOutputGroup_UpdateGroupProperty(Observable&, ObservableData* data)
{
    if (blocked_)
        return;
    const auto& notice = *static_cast<QoxOutputGroup::QoxOutputGroupPropertyNotifier::Data*>(data);
    auto* message = new ThreadMessage_General_Group_Property();
    message->groupId = notice.groupId;
    // Sends which property changed but not its new value.
    message->property = notice.kind;
    push(message);
}
