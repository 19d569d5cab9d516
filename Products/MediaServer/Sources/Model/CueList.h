#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Model/Cue.h"
#include "System/Observer.h"

// The panels' selection: (position, id) pairs.
using CueSelection = std::set<std::pair<int32_t, int32_t>>;

// Cues in play order, with a name, a looping flag and a timecode offset
// (milliseconds). Copied by value everywhere (the player keeps its own).
class CueList : public ObservableData {
public:
    CueList() = default;
    explicit CueList(std::wstring name)
        : name_(std::move(name))
    {
    }
    CueList(const CueList&) = default;
    CueList& operator=(const CueList&) = default;
    CueList(CueList&&) = default;
    CueList& operator=(CueList&&) = default;

    void AppendCue(const Cue& cue) { cues_.push_back(cue); }
    // Before the position.
    void InsertCue(int32_t position, const Cue& cue);
    void SetCue(int32_t position, const Cue& cue) { cues_[static_cast<std::size_t>(position)] = cue; }
    const Cue& GetCue(int32_t position) const { return cues_[static_cast<std::size_t>(position)]; }
    Cue& GetCue(int32_t position) { return cues_[static_cast<std::size_t>(position)]; }
    int32_t GetCueCount() const noexcept { return static_cast<int32_t>(cues_.size()); }
    void EraseCue(int32_t position);
    void ClearCues() { cues_.clear(); }
    int32_t FindCueIndex(int32_t id) const;
    // Overwrites the cue of the same id; false when there is none.
    bool ReplaceCue(const Cue& cue);
    // Erases every cue whose id is in the selection.
    void RemoveCues(const CueSelection& selection);

    // Swaps the cue with the next one of the same view in the direction; the
    // distance moved, 0 when nothing moved.
    int32_t MoveCue(int32_t direction, int32_t index, int32_t filter);
    // The new selection; the old one when nothing could move.
    CueSelection MoveCues(const CueSelection& selection, int32_t direction, int32_t filter,
                          const std::vector<int32_t>& visiblePositions);

    // The ids the cue may reference (-2 origin, -1 default, cue ids).
    std::set<int32_t> GetReferenceCandidates(const Cue& cue) const;
    bool IsReferenceValid(const Cue& cue) const;

    const std::wstring& GetName() const noexcept { return name_; }
    void SetName(std::wstring name) { name_ = std::move(name); }
    bool IsLooping() const noexcept { return looping_; }
    void SetLooping(bool looping) noexcept { looping_ = looping; }
    int32_t GetTimecodeOffset() const noexcept { return timecodeOffset_; }
    void SetTimecodeOffset(int32_t milliseconds) noexcept { timecodeOffset_ = milliseconds; }

    const std::vector<Cue>& GetCues() const noexcept { return cues_; }

    // Cell priority of a view filter: 0 all views, else 0..2.
    static int32_t FilterPriority(int32_t filter);
    static bool FilterShowsAll(int32_t filter) { return filter == 0 || filter == 4; }

private:
    bool InSameView(const Cue& moved, const Cue& other, int32_t filter) const;

    std::vector<Cue> cues_;
    std::wstring name_;
    int32_t timecodeOffset_ = 0;
    bool looping_ = false;
};
