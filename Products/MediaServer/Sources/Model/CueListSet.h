#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Model/CueList.h"
#include "System/Observer.h"

// Every cue list of the show: list names are non-empty and unique, cue ids
// are unique across all lists and below the next cue id.
class CueListSet : public ObservableData {
public:
    CueListSet() = default;

    // False (nothing added) for an empty or already used name.
    bool AddCueList(const CueList& list);
    int32_t FindCueList(const std::wstring& name) const;
    // Never the last list.
    bool RemoveCueList(int32_t position);
    bool ClearCueList(int32_t position);
    // Every list goes; with the flag one empty list is added.
    void Reset(bool addDefaultList);
    int32_t GetCueListCount() const noexcept { return static_cast<int32_t>(lists_.size()); }
    bool CopyCueList(int32_t position, CueList& destination) const;
    std::vector<std::wstring> GetCueListNames() const;
    CueList* GetCueList(int32_t position);
    const CueList* GetCueList(int32_t position) const;

    bool SetActiveCueListIndex(uint64_t position);
    uint64_t GetActiveCueListIndex() const noexcept { return activeIndex_; }
    CueList* GetActiveCueList();

    // The low 31 bits of the next id, which then moves on.
    int32_t AllocateCueId();
    // Refuses (logged) negative values and 2147483647.
    void SetNextCueId(int32_t value);
    int32_t GetNextCueId() const noexcept { return nextCueId_; }
    bool GetDisplayNames() const noexcept { return displayNames_; }
    void SetDisplayNames(bool display) noexcept { displayNames_ = display; }

    // "Cue list 001", "Cue list 002", ...: the first that no list has; empty
    // when all 99999 are taken.
    std::wstring NextCueListName() const;
    static std::wstring MakeCueListName(int32_t number);

private:
    std::vector<CueList> lists_;
    uint64_t activeIndex_ = 0;
    int32_t nextCueId_ = 0;
    bool displayNames_ = false;
};
