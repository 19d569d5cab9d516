#pragma once

#include "Services/VisualSources/Camera/CameraEnumerator.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"

// The capture cards that have a video input, as the card maker's driver,
// loaded at run time, lists them (at most 16); without the driver, no card.
// The driver stays loaded while the list lives, for the cards it serves.
class DeckLinkCameraEnumerator final : public CameraEnumerator {
public:
    DeckLinkCameraEnumerator() = default;
    ~DeckLinkCameraEnumerator() override;

    bool Initialize() override;
    bool Refresh() override;
    void ReleaseAll() override;

private:
    // Unloaded after the destructor has released the cards.
    DeckLinkAPI::Driver driver_;
};
