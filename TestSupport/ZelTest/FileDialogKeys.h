#pragma once

// For tests that pick a file in another process's file dialog by keys, as a
// person would, on an X server of the test's own (see XKeyboard.h).

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "ZelTest/WaitUntil.h"
#include "ZelTest/XKeyboard.h"

namespace ZelTest {

// Opens the dialog titled `dialog` with `open` (true once it shows), then
// picks the first file of the first folder of the program's home: "~" in
// the name field goes home, the list's first entry opens, then its first
// file. End then Home selects a list's first entry wherever its cursor
// starts. The dialog lists a folder in the background, late on a busy
// machine, and a key that comes before the listing is lost: an attempt that
// leaves the dialog open cancels it and starts again with twice the wait.
// True once the dialog closed on the file.
inline bool PickFirstFileOfTheHomesFirstFolder(const std::string& dialog, const std::function<bool()>& open)
{
    using namespace std::chrono_literals;
    const auto press = [&](std::initializer_list<std::pair<const char*, const char*>> keys) {
        for (const auto& [key, modifier] : keys) {
            if (!PressKeyIn(dialog, key, modifier)) {
                return false;
            }
        }
        return true;
    };
    const auto closed = [&](std::chrono::milliseconds within) {
        return WaitUntil([&] { return !IsWindowShown(dialog); }, within, 50ms);
    };
    std::chrono::milliseconds listing = 2s;
    for (int attempt = 0; attempt < 3; ++attempt, listing *= 2) {
        if (!open()) {
            return false;
        }
        // The name field has the focus once the dialog is drawn.
        std::this_thread::sleep_for(listing / 2);
        // Each press is checked only for the dialog to be there: a step
        // that went wrong shows as the dialog left open.
        press({{"asciitilde", "Shift_L"}, {"Return", nullptr}});
        std::this_thread::sleep_for(listing);
        // Back to the list from the name field, its first entry opened.
        press({{"Tab", "Shift_L"}, {"End", nullptr}, {"Home", nullptr}, {"Return", nullptr}});
        std::this_thread::sleep_for(listing);
        press({{"End", nullptr}, {"Home", nullptr}, {"Return", nullptr}});
        if (closed(10s)) {
            return true;
        }
        PressKeyIn(dialog, "Escape");
        if (!closed(10s)) {
            return false;
        }
    }
    return false;
}

} // namespace ZelTest
