#pragma once

#include <string>

#include "Model/CueListSet.h"

class TiXmlElement;

// The cue lists of the show in "CueLists.xml" under the media library root
// (UTF-16LE after FF FE, four blanks of indentation). Values that do not fit
// are logged and replaced; the simple-mode show must be loaded first, since
// cues are checked against its patches and cells.
class CueListService {
public:
    static constexpr const wchar_t* kFileName = L"CueLists.xml";

    // False (logged) when the file could not be written.
    static bool Save(const CueListSet& set);
    // Into the given set (emptied by the caller). False, the set unchanged,
    // when the file is missing, unreadable, malformed or has no "cue_lists"
    // (such a file is kept as ".bad").
    static bool Load(CueListSet& set);

    static void WriteCueList(const CueList& list, TiXmlElement& parent);
    static void ReadCueLists(CueListSet& set, const TiXmlElement& root);

    static const char* SyncModeName(CueSyncMode mode);
    // False, the mode unchanged, for an unknown text.
    static bool ParseSyncMode(const char* text, CueSyncMode& mode);

    static std::wstring GetFilePath();
};
