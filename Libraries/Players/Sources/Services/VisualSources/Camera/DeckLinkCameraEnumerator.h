#pragma once

#include "Services/VisualSources/Camera/CameraEnumerator.h"

// The capture cards that have a video input, as the card maker's driver,
// loaded at run time, lists them (at most 16); without the driver, no card.
class DeckLinkCameraEnumerator final : public CameraEnumerator {
public:
    DeckLinkCameraEnumerator() = default;
    ~DeckLinkCameraEnumerator() override;

    bool Initialize() override;
    bool Refresh() override;
    void ReleaseAll() override;
};
