#pragma once

#include "Model/PreferencesSettingsRecord.h"

class TiXmlDocument;

// The preferences file's document: root "Xev_Preferences" with the inactive
// MIDI devices first and every other value as an attribute of "DATA".
namespace PreferencesDocument {

// Builds the whole document (no XML declaration).
void Write(const PreferencesSettingsRecord& record, TiXmlDocument& document);

struct ReadReport {
    bool rootFound = false;
    bool libraryRootFolderRead = false;
};

// Reads the document over the record, which holds the defaults beforehand:
// keys absent from the file keep them. Out-of-range values are replaced and
// logged; the layer addresses are filtered at the end.
ReadReport Read(const TiXmlDocument& document, PreferencesSettingsRecord& record);

// Keeps, in order, each address with a start channel 1..512 that is not
// already kept; NUMBEROFLAYERS becomes the number kept.
void FilterLayerAddresses(PreferencesSettingsRecord& record);

} // namespace PreferencesDocument
