#pragma once

#include "Pointers/T_Installable.h"

// The displays the engine draws on: full-screen outputs, previews and
// virtual outputs. The platform start-up installs the one implementation;
// the displayers join it with the GPU layer.
class DisplayerService : public T_Installable<DisplayerService> {
public:
    ~DisplayerService() override = default;

    // The main displayer is made anew at its next use (the main window's
    // size changed). Nothing while there is no main displayer.
    virtual void InvalidateMainDisplayer() {}
};
