/*
 * Keeps a small table that pairs each visual with one shared controller and a use count.
 * GetController adds a use and ReleaseController takes one away, but only PurgeUnused deletes, so
 * a controller released and requested again before the purge is the same object with its state
 * intact.
 */
#include "Engine/VisualSources/SourceControllerService.h"

#include <algorithm>

SourceControllerService::SourceControllerService(GPU_OLD::Renderer* renderer, RenderTargetPool* pool)
    : renderer_(renderer)
    , pool_(pool)
{
    // Binding happens on the engine thread between frames of steady play.
    entries_.reserve(kCapacity);
}

SourceController* SourceControllerService::GetController(VisualSource* visual, bool& existing)
{
    for (Entry& entry : entries_) {
        if (entry.visual == visual) {
            ++entry.uses;
            existing = true;
            return entry.controller.get();
        }
    }
    existing = false;
    // Entries at zero uses still fill the table until the purge. Staying within the reserved
    // capacity also means that adding an entry does not reallocate.
    if (entries_.size() >= kCapacity) {
        return nullptr;
    }
    entries_.push_back({visual, std::make_unique<SourceController>(renderer_, pool_), 1});
    return entries_.back().controller.get();
}

SourceController* SourceControllerService::FindController(const VisualSource* visual) const noexcept
{
    for (const Entry& entry : entries_) {
        if (entry.visual == visual) {
            return entry.controller.get();
        }
    }
    return nullptr;
}

void SourceControllerService::ReleaseController(SourceController* controller) noexcept
{
    for (Entry& entry : entries_) {
        // The count stops at zero, so a surplus release cannot cancel a later use.
        if (entry.controller.get() == controller && entry.uses > 0) {
            --entry.uses;
            return;
        }
    }
}

void SourceControllerService::PurgeUnused()
{
    // Pointers to the erased controllers dangle from here on; the others stay valid, since entries
    // hold their controllers by unique_ptr.
    std::erase_if(entries_, [](const Entry& entry) { return entry.uses <= 0; });
}

int32_t SourceControllerService::GetUseCount(const SourceController* controller) const noexcept
{
    for (const Entry& entry : entries_) {
        if (entry.controller.get() == controller) {
            return entry.uses;
        }
    }
    return 0;
}
