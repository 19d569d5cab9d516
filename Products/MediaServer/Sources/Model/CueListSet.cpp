/*
 * Manages the show's cue lists by position, and hands out list names and cue ids. AddCueList keeps
 * names non-empty and unique, and NextCueListName supplies names that pass that check. The active
 * list is stored as an index and checked against the current size when it is read. Cue ids come
 * from one counter shared by all lists.
 */
#include "Model/CueListSet.h"

#include <cstdio>

#include "Log/ZelLog.h"

bool CueListSet::AddCueList(const CueList& list)
{
    if (list.GetName().empty() || FindCueList(list.GetName()) >= 0) {
        return false;
    }
    lists_.push_back(list);
    return true;
}

int32_t CueListSet::FindCueList(const std::wstring& name) const
{
    for (std::size_t position = 0; position < lists_.size(); ++position) {
        if (lists_[position].GetName() == name) {
            return static_cast<int32_t>(position);
        }
    }
    return -1;
}

bool CueListSet::RemoveCueList(int32_t position)
{
    // The size test keeps one list in place; Reset is the way to empty the set.
    if (position < 0 || position >= GetCueListCount() || lists_.size() == 1) {
        return false;
    }
    lists_.erase(lists_.begin() + position);
    return true;
}

bool CueListSet::ClearCueList(int32_t position)
{
    CueList* list = GetCueList(position);
    if (list == nullptr) {
        return false;
    }
    list->ClearCues();
    return true;
}

void CueListSet::Reset(bool addDefaultList)
{
    lists_.clear();
    if (addDefaultList) {
        // The lists are gone by now, so the name search starts afresh and yields "Cue list 001".
        // The active index and the next cue id are not reset.
        AddCueList(CueList(NextCueListName()));
    }
}

bool CueListSet::CopyCueList(int32_t position, CueList& destination) const
{
    const CueList* list = GetCueList(position);
    if (list == nullptr) {
        return false;
    }
    destination = *list;
    return true;
}

std::vector<std::wstring> CueListSet::GetCueListNames() const
{
    std::vector<std::wstring> names;
    names.reserve(lists_.size());
    for (const CueList& list : lists_) {
        names.push_back(list.GetName());
    }
    return names;
}

CueList* CueListSet::GetCueList(int32_t position)
{
    // Points into the vector: adding or removing a list can invalidate it, so look it up again
    // afterwards.
    return position >= 0 && position < GetCueListCount() ? &lists_[static_cast<std::size_t>(position)] : nullptr;
}

const CueList* CueListSet::GetCueList(int32_t position) const
{
    return position >= 0 && position < GetCueListCount() ? &lists_[static_cast<std::size_t>(position)] : nullptr;
}

bool CueListSet::SetActiveCueListIndex(uint64_t position)
{
    // The position is unsigned, so a negative number converted to it is huge and refused. An empty
    // set refuses even 0.
    if (position >= lists_.size()) {
        return false;
    }
    activeIndex_ = position;
    return true;
}

CueList* CueListSet::GetActiveCueList()
{
    // Lists may have been removed since the index was set; an index past the end gives null.
    return activeIndex_ < lists_.size() ? &lists_[static_cast<std::size_t>(activeIndex_)] : nullptr;
}

int32_t CueListSet::AllocateCueId()
{
    // The counter steps in unsigned arithmetic, where wrapping is defined. After 2147483647 it
    // turns negative, and the mask makes the next id 0, so ids start to repeat from there.
    const int32_t id = nextCueId_ & 0x7FFFFFFF;
    nextCueId_ = static_cast<int32_t>(static_cast<uint32_t>(nextCueId_) + 1u);
    return id;
}

void CueListSet::SetNextCueId(int32_t value)
{
    // The largest value accepted is 2147483646; handing that out still leaves a non-negative
    // counter.
    if (value < 0 || value == 2147483647) {
        ZEL_LOG_INFO("invalid nextCueId %d", value);
        return;
    }
    nextCueId_ = value;
}

std::wstring CueListSet::MakeCueListName(int32_t number)
{
    wchar_t text[32];
    // Three digits is a minimum width: 7 gives "Cue list 007" and 1234 gives "Cue list 1234". Any
    // int32_t fits the buffer.
    std::swprintf(text, 32, L"Cue list %03d", number);
    return text;
}

std::wstring CueListSet::NextCueListName() const
{
    // The lowest free number wins, so gaps are filled: with 001 and 003 in use the result is 002.
    for (int32_t number = 1; number <= 99999; ++number) {
        std::wstring name = MakeCueListName(number);
        if (FindCueList(name) < 0) {
            return name;
        }
    }
    // AddCueList refuses this empty name, so running out of numbers adds no list.
    return {};
}
