#pragma once

#include <string>

#include "Pointers/T_Installable.h"

// What the library's long changes stop and start around their work: the
// engine, the show-control server, the media hub and the simple-mode show. Without an installed
// one the program's own services are used; a test installs one that notes
// the order.
class LibraryShowControl : public T_Installable<LibraryShowControl> {
public:
    ~LibraryShowControl() override = default;

    virtual void StopEngine();
    virtual void StartEngine();
    virtual void StopShowControl();
    virtual void StartShowControl();
    virtual void StopHub();
    // Starts the media hub and its discovery under the node's name.
    virtual void StartHub(const std::string& utf8Name);
    // Simple mode: the cue lists go into the root that is being left.
    virtual void SaveCueLists();
    virtual void ClearLayers();
    // Simple mode: the presets, the show, its patches, the cells and the cue
    // player read again from the current root.
    virtual void ReloadSimpleModeShow();

    // The installed one, else the program's.
    static LibraryShowControl& Current();
};
