/*
 * Edits an ordered list of cues and decides which cues another may refer to. Positions change with
 * each insert, erase or move, so ids identify cues and FindCueIndex turns them into positions.
 * Moves work on what a view filter shows: InSameView picks the neighbour, MoveCue swaps one pair
 * and MoveCues repeats that for a selection. The reference rules depend on play order and on halt
 * cues, so a move can change which references are valid.
 */
#include "Model/CueList.h"

#include <algorithm>
#include <utility>

#include "Model/SimpleModeCell.h"

void CueList::InsertCue(int32_t position, const Cue& cue)
{
    // Negative positions are raised to 0 before the unsigned cast, which would otherwise turn them
    // into huge values and append. In a list of three, -1 inserts at the front and 9 at the end.
    const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(position, 0)), 0, cues_.size());
    cues_.insert(cues_.begin() + static_cast<std::ptrdiff_t>(at), cue);
}

void CueList::EraseCue(int32_t position)
{
    if (position >= 0 && position < GetCueCount()) {
        cues_.erase(cues_.begin() + position);
    }
}

int32_t CueList::FindCueIndex(int32_t id) const
{
    for (std::size_t position = 0; position < cues_.size(); ++position) {
        if (cues_[position].GetId() == id) {
            return static_cast<int32_t>(position);
        }
    }
    return -1;
}

bool CueList::ReplaceCue(const Cue& cue)
{
    const int32_t position = FindCueIndex(cue.GetId());
    if (position < 0) {
        return false;
    }
    cues_[static_cast<std::size_t>(position)] = cue;
    return true;
}

void CueList::RemoveCues(const CueSelection& selection)
{
    std::erase_if(cues_, [&selection](const Cue& cue) {
        // Matches on the id alone, so positions in the selection that no longer fit do not matter.
        return std::any_of(selection.begin(), selection.end(),
                           [&cue](const std::pair<int32_t, int32_t>& item) { return item.second == cue.GetId(); });
    });
}

int32_t CueList::FilterPriority(int32_t filter)
{
    // Filters four apart share a priority: 1 and 5 give 0, 2 and 6 give 1, 3 and 7 give 2. Filters
    // 0 and 4 also land in the default, so test FilterShowsAll first, as InSameView does.
    switch (filter) {
    case 1:
    case 5:
        return 0;
    case 3:
    case 7:
        return 2;
    default:
        return 1;
    }
}

bool CueList::InSameView(const Cue& moved, const Cue& other, int32_t filter) const
{
    if (other.IsFreeRunning() != moved.IsFreeRunning()) {
        return false;
    }
    if (FilterShowsAll(filter)) {
        return true;
    }
    const SimpleModeCell* cell = other.GetCell();
    // A cue without a cell has no priority and counts as part of every view. The moved cue's own
    // priority is not tested; the caller is expected to pass one that the view shows.
    return cell == nullptr || cell->GetPriority() == FilterPriority(filter);
}

int32_t CueList::MoveCue(int32_t direction, int32_t index, int32_t filter)
{
    if (index < 0 || index >= GetCueCount()) {
        return 0;
    }
    const int32_t step = direction >= 0 ? 1 : -1;
    for (int32_t j = index + step; j >= 0 && j < GetCueCount(); j += step) {
        // Cues outside the view are stepped over and keep their places. If position 1 moves down
        // and 2 is hidden, 1 and 3 are swapped and the result is 2.
        if (InSameView(cues_[static_cast<std::size_t>(index)], cues_[static_cast<std::size_t>(j)], filter)) {
            std::swap(cues_[static_cast<std::size_t>(index)], cues_[static_cast<std::size_t>(j)]);
            return j - index;
        }
    }
    return 0;
}

CueSelection CueList::MoveCues(const CueSelection& selection, int32_t direction, int32_t filter,
                               const std::vector<int32_t>& visiblePositions)
{
    if (selection.empty()) {
        return selection;
    }
    // The set is sorted by position, so its two ends bound the whole block. A block that would
    // pass the edge is refused before any swap.
    const int32_t first = selection.begin()->first + direction;
    const int32_t last = selection.rbegin()->first + direction;
    if (FilterShowsAll(filter)) {
        if (first < 0 || last >= GetCueCount()) {
            return selection;
        }
    } else {
        if (visiblePositions.empty()) {
            return selection;
        }
        const auto [lowest, highest] = std::minmax_element(visiblePositions.begin(), visiblePositions.end());
        if (first < *lowest || last > *highest) {
            return selection;
        }
    }
    std::vector<std::pair<int32_t, int32_t>> order(selection.begin(), selection.end());
    // The cue nearest the target goes first. Moving B and C down in A B C D swaps C with D, then B
    // with D, giving A D B C. In the opposite order B would swap with C, and the second step would
    // move B again instead of C.
    if (direction > 0) {
        std::reverse(order.begin(), order.end());
    }
    CueSelection moved;
    int32_t step = direction;
    for (const auto& [position, id] : order) {
        const int32_t distance = MoveCue(step, position, filter);
        if (distance == 0) {
            return selection;
        }
        // MoveCue uses just the sign of its direction, so the distance can serve as the next step.
        step = distance;
        moved.emplace(position + distance, id);
    }
    return moved;
}

std::set<int32_t> CueList::GetReferenceCandidates(const Cue& cue) const
{
    std::set<int32_t> candidates;
    const int32_t i = FindCueIndex(cue.GetId());
    if (i < 0) {
        return candidates;
    }
    // A free-running cue may refer to any earlier cue, but to a later one only if that is not
    // free-running.
    if (cue.IsFreeRunning()) {
        candidates = {Cue::kOriginReference, Cue::kDefaultReference};
        for (int32_t j = 0; j < GetCueCount(); ++j) {
            if (j < i || (j > i && !cues_[static_cast<std::size_t>(j)].IsFreeRunning())) {
                candidates.insert(cues_[static_cast<std::size_t>(j)].GetId());
            }
        }
        return candidates;
    }
    // Finds the last halt before the cue, which limits how far back it may refer. With ids 10, 11,
    // 12, 13, none free-running and 11 a halt, cue 13 gets -1, 11 and 12. The origin is offered
    // only when no halt lies in between.
    int32_t halt = -1;
    for (int32_t j = 0; j < i; ++j) {
        if (cues_[static_cast<std::size_t>(j)].GetSyncMode() == CueSyncMode::kHalt) {
            halt = j;
        }
    }
    candidates.insert(Cue::kDefaultReference);
    if (halt < 0) {
        candidates.insert(Cue::kOriginReference);
    }
    for (int32_t j = std::max(halt, 0); j < i; ++j) {
        if (!cues_[static_cast<std::size_t>(j)].IsFreeRunning()) {
            candidates.insert(cues_[static_cast<std::size_t>(j)].GetId());
        }
    }
    return candidates;
}

bool CueList::IsReferenceValid(const Cue& cue) const
{
    // The position comes from the stored cue with this id, the flags and the reference from the
    // argument, so an edited copy can be checked before ReplaceCue stores it.
    const int32_t i = FindCueIndex(cue.GetId());
    const int32_t reference = cue.GetReferenceCueId();
    if (i < 0 || reference == cue.GetId()) {
        return false;
    }
    if (reference == Cue::kDefaultReference) {
        return true;
    }
    if (cue.IsFreeRunning()) {
        if (reference == Cue::kOriginReference) {
            return true;
        }
        const int32_t target = FindCueIndex(reference);
        if (target < 0) {
            return false;
        }
        return target < i || !cues_[static_cast<std::size_t>(target)].IsFreeRunning();
    }
    int32_t start = 0;
    if (reference != Cue::kOriginReference) {
        const int32_t target = FindCueIndex(reference);
        if (target < 0 || target > i) {
            return false;
        }
        // The search for a halt begins after the target, so a halt cue may itself be the
        // reference, while anything before it may not. The origin has no position and is checked
        // from 0.
        start = target + 1;
    }
    for (int32_t j = start; j < i; ++j) {
        if (cues_[static_cast<std::size_t>(j)].GetSyncMode() == CueSyncMode::kHalt) {
            return false;
        }
    }
    return true;
}
