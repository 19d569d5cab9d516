#pragma once

#include "Services/VisualSources/Camera/CameraEnumerator.h"

// The capture cards of the card maker's driver. The driver is not loaded
// here: the enumerator lists no card.
class DeckLinkCameraEnumerator final : public CameraEnumerator {
public:
    DeckLinkCameraEnumerator() = default;
    ~DeckLinkCameraEnumerator() override;

    bool Initialize() override;
    bool Refresh() override;
    void ReleaseAll() override;
};
