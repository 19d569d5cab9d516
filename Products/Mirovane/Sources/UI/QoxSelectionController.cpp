/*
 * Holds the current selection and spreads every change of it. The public entry points all end in
 * SelectionChanged, which rebuilds the item list and the lookup maps, works out one selection type
 * and notifies the observers. This object observes its own notifier too, and through that callback
 * points the sampling and output editors at the selected surface or group. The boxes around
 * several surfaces are computed from the maps, so they have to follow SelectionChanged.
 */
#include "UI/QoxSelectionController.h"

#include <cmath>

#include "Model/QoxEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometry.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

QoxSelectionController::~QoxSelectionController()
{
    UnregisterCallback(notifier_);
    manager_ = nullptr;
}

bool QoxSelectionController::Init(QoxOutputInspectorController* outputInspector,
                                  QoxDisplaySelectionWidget* displaySelection,
                                  QoxSoftEdgeSelectionController* softEdgeSelection,
                                  QoxSoftEdgeInspectorController* softEdgeInspector, QoxOutputManager* manager)
{
    // The pointers are only stored; the destructor deletes none of them, so their owners must keep
    // them alive while this object uses them.
    outputInspector_ = outputInspector;
    displaySelection_ = displaySelection;
    softEdgeSelection_ = softEdgeSelection;
    softEdgeInspector_ = softEdgeInspector;
    manager_ = manager;
    // Registered on its own notifier, so the editors follow a selection
    // before every observer that registers later.
    RegisterCallback(notifier_, &QoxSelectionController::externalSelectionChangedForEditors);
    return true;
}

void QoxSelectionController::GraphicalEditorSelectionChanged(std::span<const ItemIDInfo> first,
                                                             std::span<const ItemIDInfo> second)
{
    SelectionChanged(first, second, false);
}

void QoxSelectionController::TreeSelectionChanged(std::span<ItemIDInfo> items)
{
    // Writes the surface pointer into the caller's own items. The box calculation casts that
    // pointer and would skip an item without it. If the group is not found, the item keeps the
    // pointer it came with.
    for (ItemIDInfo& item : items) {
        if (item.type != ITEM_VS_OUTPUT)
            continue;
        const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(item.parentId) : nullptr;
        if (group != nullptr)
            item.object = group->GetVirtualScreen(item.id);
    }
    SelectionChanged(items, {}, true);
    RecalcMultiSelectionBoxes();
}

void QoxSelectionController::IdentifierWidgetSelectionChanged(std::span<const ItemIDInfo> items)
{
    SelectionChanged(items, {}, false);
}

void QoxSelectionController::DisplaySelectorWidgetSelectionChanged(ItemIDInfo item)
{
    // The span covers a local parameter, which is enough because SelectionChanged copies the
    // items.
    SelectionChanged(std::span<const ItemIDInfo>(&item, 1), {}, false);
}

void QoxSelectionController::SelectAllVirtualScreens(Qoxuid groupId)
{
    const QoxOutputGroup* group = manager_ != nullptr ? manager_->GetOutputGroup(groupId) : nullptr;
    if (group == nullptr)
        return;
    ItemIDInfoList items;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        ItemIDInfo item;
        item.object = surface;
        item.id = id;
        item.parentId = groupId;
        item.type = ITEM_VS_OUTPUT;
        items.push_back(item);
    }
    // A group without surfaces gives an empty list here, which selects nothing and clears the
    // former selection.
    SelectionChanged(std::span<const ItemIDInfo>(items.data(), items.size()), {}, true);
    RecalcMultiSelectionBoxes();
}

// Replaces the whole selection with both lists joined. With addSamplingSides set, observers also
// get the sampling side of each selected output that has one.
void QoxSelectionController::SelectionChanged(std::span<const ItemIDInfo> first, std::span<const ItemIDInfo> second,
                                              bool addSamplingSides)
{
    items_.assign(first.begin(), first.end());
    items_.insert(items_.end(), second.begin(), second.end());
    groups_.clear();
    outputs_.clear();
    samplings_.clear();

    SelectionNotifier::Data data;
    if (first.empty()) {
        data.type = SELECTION_NONE;
    } else {
        bool mixed = false;
        const ItemIDInfo* previous = nullptr;
        const QoxOutputGroup* group = nullptr;
        for (const ItemIDInfo& item : items_) {
            // Comparing neighbours is enough to find unlike types. Output and sampling may
            // alternate freely, as they are two sides of a surface; a group next to an output
            // makes the selection mixed, and later items cannot undo that.
            if (previous != nullptr && previous->type != item.type) {
                const bool sides = (previous->type == ITEM_VS_OUTPUT && item.type == ITEM_VS_SAMPLING) ||
                                   (previous->type == ITEM_VS_SAMPLING && item.type == ITEM_VS_OUTPUT);
                mixed = mixed || !sides;
            }
            previous = &item;
            switch (item.type) {
            case ITEM_OUTPUT_GROUP:
                groups_.push_back(item.id);
                break;
            case ITEM_VS_OUTPUT: {
                data.vsOutputs.push_back(item);
                // emplace keeps the first entry for an id, so a duplicate appears twice in
                // data.vsOutputs but once in the map.
                outputs_.emplace(item.id, item);
                if (!addSamplingSides || manager_ == nullptr)
                    break;
                // The last group is kept, so a run of surfaces from one group costs a single
                // lookup.
                if (group == nullptr || !(group->GetId() == item.parentId))
                    group = manager_->GetOutputGroup(item.parentId);
                const QoxVirtualScreenOutput* output =
                    group != nullptr ? group->GetVirtualScreenOutput(item.id) : nullptr;
                QoxVirtualScreenSampling* sampling = output != nullptr ? output->GetSampling() : nullptr;
                if (sampling != nullptr) {
                    ItemIDInfo side;
                    side.object = sampling;
                    side.id = sampling->GetId();
                    side.parentId = item.parentId;
                    side.type = ITEM_VS_SAMPLING;
                    // The added side goes to the observers only; items_ and samplings_ hold just
                    // what was passed in.
                    data.vsSamplings.push_back(side);
                }
                break;
            }
            case ITEM_VS_SAMPLING:
                data.vsSamplings.push_back(item);
                samplings_.emplace(item.id, item);
                break;
            default:
                break;
            }
        }
        if (mixed) {
            data.type = SELECTION_MIXED;
        } else {
            // The last item decides. For outputs followed by samplings the type is therefore
            // SELECTION_VS_SAMPLING.
            switch (items_.back().type) {
            case ITEM_OUTPUT_GROUP:
                data.type = SELECTION_OUTPUT_GROUP;
                break;
            case ITEM_OUTPUT:
                data.type = SELECTION_OUTPUT;
                break;
            case ITEM_VS_OUTPUT:
                data.type = SELECTION_VS_OUTPUT;
                break;
            case ITEM_VS_SAMPLING:
                data.type = SELECTION_VS_SAMPLING;
                break;
            default:
                data.type = SELECTION_NONE;
                break;
            }
        }
        data.items = items_;
    }
    type_ = data.type;
    data.kind = data.type;
    data.outputSurfaces.clear();
    data.samplingSurfaces.clear();
    // Built after the loop, so the id pairs include the sampling sides added there.
    for (const ItemIDInfo& item : data.vsOutputs)
        data.outputSurfaces.push_back({item.parentId, item.id});
    for (const ItemIDInfo& item : data.vsSamplings)
        data.samplingSurfaces.push_back({item.parentId, item.id});
    // The members are all up to date by now, so an observer may query this object. The data lives
    // on this stack frame, and an observer must copy whatever it wants to keep.
    notifier_.NotifyObservers(&data);
}

void QoxSelectionController::externalSelectionChangedForEditors(Observable&, ObservableData* observed)
{
    const auto* data = static_cast<const SelectionNotifier::Data*>(observed);
    if (manager_ == nullptr)
        return;
    const ItemIDInfo* first = data->items.empty() ? nullptr : &data->items.front();
    // The editor changes surface only when an output with a sampling side is found. An empty
    // selection or a group resets it with default ids, while a mixed selection or a plain output
    // leaves it as it is.
    if (QoxSamplingEditor* sampling = manager_->GetSamplingEditor()) {
        if ((data->type == SELECTION_VS_OUTPUT || data->type == SELECTION_VS_SAMPLING) && first != nullptr) {
            const QoxOutputGroup* group = manager_->GetOutputGroup(first->parentId);
            const QoxVirtualScreenOutput* output = group != nullptr ? group->GetVirtualScreenOutput(first->id) : nullptr;
            if (output != nullptr && output->GetSampling() != nullptr)
                sampling->SetCurrentVirtualScreenSampling(first->parentId, output->GetSampling()->GetId());
        } else if (data->type == SELECTION_OUTPUT_GROUP || data->type == SELECTION_NONE) {
            sampling->SetCurrentVirtualScreenSampling(Qoxuid(), Qoxuid());
        }
    }
    // With nothing selected first is null, and the output editor stays on its current group.
    if (QoxOutputEditor* output = manager_->GetOutputEditor(); output != nullptr && first != nullptr) {
        if (data->type == SELECTION_VS_OUTPUT || data->type == SELECTION_VS_SAMPLING || data->type == SELECTION_OUTPUT)
            output->SetCurrentOutputGroup(first->parentId);
        else if (data->type == SELECTION_OUTPUT_GROUP)
            output->SetCurrentOutputGroup(first->id);
    }
}

Qoxuid QoxSelectionController::GetCurrentOutputGroup() const
{
    if (items_.empty())
        return Qoxuid(0);
    const ItemIDInfo& first = items_.front();
    // A group item carries its own id; the other kinds name their group as parent. Only the first
    // item counts, even if the selection spans groups.
    return first.type == ITEM_OUTPUT_GROUP ? first.id : first.parentId;
}

void QoxSelectionController::GetPossibleZorderOperationsForSelection(bool& canMoveUp, bool& canMoveDown) const
{
    canMoveUp = false;
    canMoveDown = false;
    // Exactly one output must be selected; a selection of samplings alone leaves outputs_ empty
    // and both answers false.
    if ((type_ != SELECTION_VS_OUTPUT && type_ != SELECTION_VS_SAMPLING) || outputs_.size() != 1 ||
        manager_ == nullptr)
        return;
    const ItemIDInfo& only = outputs_.begin()->second;
    const QoxOutputGroup* group = manager_->GetOutputGroup(only.parentId);
    if (group == nullptr)
        return;
    // Removed surfaces are left out first, otherwise one of them could pass for a neighbour to
    // swap with.
    std::vector<const QoxVirtualScreenOutput*> order;
    for (const QoxVirtualScreenOutput* surface : group->GetDrawingOrder()) {
        if (surface != nullptr && !surface->IsRemoved())
            order.push_back(surface);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->GetId() == only.id) {
            // Later in the drawing order means further up. Of three surfaces, index 0 can only
            // move up and index 2 only down, since 2 + 1 equals the size; a lone surface can do
            // neither.
            canMoveDown = i > 0;
            canMoveUp = i + 1 != order.size();
            return;
        }
    }
}

void QoxSelectionController::RecalcMultiSelectionBoxes()
{
    if (manager_ == nullptr)
        return;
    if (QoxOutputEditor* editor = manager_->GetOutputEditor()) {
        SRubberBand box;
        box.active = false;
        if (outputs_.size() >= 2) {
            // Starting from the editor's present box keeps its angle and pivot, which the
            // calculation below uses.
            box = editor->GetSelectionAABB();
            box.active = true;
            const QoxOutputGroup* current = editor->GetCurrentOutputGroup();
            const Qoxuid filter = current != nullptr ? current->GetId() : Qoxuid();
            // Skipped surfaces do not count. With three selected and two of them locked only one
            // is left, and no box is shown.
            if (recalcMultiSelAABBBox(box, outputs_, &filter) <= 1)
                box.active = false;
        }
        // Set in every case, so an inactive box replaces the one from an earlier selection.
        editor->SetSelectionAABB(box, true);
    }
    if (QoxSamplingEditor* editor = manager_->GetSamplingEditor()) {
        SRubberBand box;
        box.active = false;
        if (samplings_.size() >= 2) {
            box.active = true;
            // Starts from a fresh box and passes no group filter, unlike the output side above.
            recalcMultiSelAABBBox(box, samplings_, nullptr);
        }
        editor->SetSelectionAABB(box, true);
    }
}

// Fits the box around the surfaces that are present, visible and unlocked, and returns how many
// took part.
int QoxSelectionController::recalcMultiSelAABBBox(SRubberBand& box, const ItemMap& surfaces, const Qoxuid* groupFilter)
{
    if (surfaces.empty())
        return 0;
    // These start values matter only if no surface counts: a centre of 10 with half size 4 gives 6
    // to 14 and comes back as 10 and 4.
    Zel::Vector2D<float> lower{box.centre.x - box.halfSize.x, box.centre.y - box.halfSize.y};
    Zel::Vector2D<float> upper{box.centre.x + box.halfSize.x, box.centre.y + box.halfSize.y};
    int count = 0;
    for (const auto& [id, item] : surfaces) {
        // The cast gives null for an item without an object, which is then skipped.
        auto* surface = dynamic_cast<QoxVirtualScreen*>(item.object);
        if (surface == nullptr || surface->IsRemoved() || !surface->IsVisible() || surface->IsLocked())
            continue;
        if (groupFilter != nullptr && !(surface->GetGroupId() == *groupFilter))
            continue;
        Zel::Rectangle bounds = surface->GetAABB();
        // For a turned box the bounds are taken at minus its angle around its pivot, so the
        // minimum and maximum are measured along the box's own axes. Tiny angles count as none.
        if (std::fabs(box.angle) > 1e-5f && surface->GetGeometry() != nullptr)
            surface->GetGeometry()->GetRotatedAABB(bounds, box.pivot, -box.angle);
        const Zel::Vector2D<float> low{bounds.centre.x - bounds.half.x, bounds.centre.y - bounds.half.y};
        const Zel::Vector2D<float> high{bounds.centre.x + bounds.half.x, bounds.centre.y + bounds.half.y};
        // The first surface replaces the start values instead of joining them, or the old box
        // would keep the new one from shrinking.
        if (count == 0) {
            lower = low;
            upper = high;
        } else {
            lower = {std::min(lower.x, low.x), std::min(lower.y, low.y)};
            upper = {std::max(upper.x, high.x), std::max(upper.y, high.y)};
        }
        ++count;
    }
    // Surfaces from 10 to 30 and from 50 to 90 give the limits 10 and 90, hence centre 50 and half
    // size 40.
    box.centre = {(lower.x + upper.x) * 0.5f, (lower.y + upper.y) * 0.5f};
    box.halfSize = {(upper.x - lower.x) * 0.5f, (upper.y - lower.y) * 0.5f};
    return count;
}

std::vector<VGAItem> QoxSelectionController::pairs(const ItemMap& map)
{
    std::vector<VGAItem> result;
    result.reserve(map.size());
    // Group id first, then surface id, the same layout as the pairs sent to the observers.
    for (const auto& [id, item] : map)
        result.push_back({item.parentId, item.id});
    return result;
}
