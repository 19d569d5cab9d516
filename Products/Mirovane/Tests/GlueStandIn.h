/*
 * Observes the model and the selection, and translates each notice into a heap-allocated message
 * pushed into the engine's inbox. Surface and selection notices become the same message type, told
 * apart by its kind, while source notices become a message of their own. Nothing is applied here:
 * the effect comes only when the inbox is drained. Pushes that the inbox refuses are counted in
 * lost, which lets a test prove that it overflowed the inbox.
 */
#pragma once

#include <vector>

#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_VirtualScreen.h"
#include "Engine/ThreadMessage/ThreadMessageInbox.h"
#include "Framework/T_CallbackObserver.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "UI/QoxSelectionController.h"

// Turns the model's surface notices and the selection notices into the
// messages the engine receives, as the editor's model glue does.
class GlueStandIn : public T_CallbackObserver<GlueStandIn> {
public:
    // Subscribes to the groups that exist at this moment, so a group created later sends no
    // surface notices through here. The inbox is kept by reference and must outlive this object.
    GlueStandIn(QoxOutputManager& manager, QoxSelectionController& selection, ThreadMessageInbox& inbox)
        : inbox_(inbox)
    {
        for (auto it = manager.GetOutputGroupIteratorBegin(); it != manager.GetOutputGroupIteratorEnd(); ++it)
            RegisterCallback(it->second->GetVSManagementNotifier(), &GlueStandIn::Surfaces);
        RegisterCallback(selection.GetSelectionNotifier(), &GlueStandIn::Selection);
    }

    void Surfaces(Observable&, ObservableData* data)
    {
        // Indexed by the notice's kind and holding the message's kind; -1 marks a notice that is
        // not passed on. Kind 4 becomes message kind 2, for instance, and kind 16 is dropped.
        static constexpr int kMessageKind[19] = {0, 0, 0, 0, 2, 3, 4, 7, 8, 6, 1, 0, 0, 0, 0, 0, -1, 0, 0};
        auto* notice = static_cast<VSManagementNotifier::Data*>(data);
        // The range check has to come first, as it guards the table lookup to its right.
        if (notice->kind > 18 || kMessageKind[notice->kind] < 0)
            return;
        auto* message = new ThreadMessage_VirtualScreen_General();
        message->kind = uint32_t(kMessageKind[notice->kind]);
        message->groupId = notice->groupId;
        for (Qoxuid id : notice->outputIds)
            message->outputSurfaces.push_back({notice->groupId, id});
        for (Qoxuid id : notice->samplingIds)
            message->samplingSurfaces.push_back({notice->groupId, id});
        // An id of 0 means that the notice concerns no correction, and the message keeps its
        // defaults.
        if (notice->correctionId != 0) {
            message->correctionGroupId = notice->groupId;
            message->correctionOutputId = Qoxuid(notice->correctionId);
        }
        push(message);
    }

    void Selection(Observable&, ObservableData* data)
    {
        auto* notice = static_cast<QoxSelectionController::SelectionNotifier::Data*>(data);
        // SELECTION_NONE is let through so that clearing the selection reaches the engine too;
        // other kinds of selection are ignored.
        if (notice->type != SELECTION_VS_OUTPUT && notice->type != SELECTION_VS_SAMPLING && notice->type != SELECTION_OUTPUT_GROUP &&
            notice->type != SELECTION_NONE)
            return;
        auto* message = new ThreadMessage_VirtualScreen_General();
        message->kind = ThreadMessage_VirtualScreen_General::kSelection;
        // Selecting a group sends a message with empty lists, which tells the engine that no
        // surface is selected.
        if (notice->type != SELECTION_OUTPUT_GROUP) {
            for (const ItemIDInfo& item : notice->vsOutputs)
                message->outputSurfaces.push_back({item.parentId, item.id});
            for (const ItemIDInfo& item : notice->vsSamplings)
                message->samplingSurfaces.push_back({item.parentId, item.id});
        }
        push(message);
    }

    // A source made current, or new content of the current source.
    void ObservePool(QoxInputSourcePool& pool)
    {
        // Set before the registration, because Source() reads the current source id through it.
        pool_ = &pool;
        RegisterCallback(pool.GetNotifier(), &GlueStandIn::Source);
    }

    // A changed picture matters only for the current source; a change in another one sends
    // nothing.
    void Source(Observable&, ObservableData* data)
    {
        auto* notice = static_cast<SourceManagementNotifier::Data*>(data);
        if (notice->kind == SourceManagementNotifier::kSelected ||
            (notice->kind == SourceManagementNotifier::kPictureChanged && notice->sourceId == pool_->GetCurrentSourceId()))
            push(new ThreadMessage_Source_General());
    }

    // Counts refused pushes over the object's whole life and is never reset.
    int lost = 0;

private:
    QoxInputSourcePool* pool_ = nullptr;
    void push(ThreadMessage* message)
    {
        if (!inbox_.Push(message))
            ++lost;
    }

    ThreadMessageInbox& inbox_;
};
