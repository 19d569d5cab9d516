#pragma once

#include <functional>

// The tests' application object. It is made before any test: on xcb when an
// X server is reachable, else offscreen. A suite whose views must draw on
// the X server of its own (the one DISPLAY names once the suite has started
// it) makes it again there, and gives the first one back when it ends.
namespace TestApplication {

// A widget application on xcb on the current DISPLAY; false when that
// server cannot be reached (the first application is kept then).
bool MakeOnCurrentDisplay();
// The application the tests started with, on the display it had.
void Restore();
// Runs the event loop until done holds or a minute has passed; false then.
bool ProcessUntil(const std::function<bool()>& done);

} // namespace TestApplication
