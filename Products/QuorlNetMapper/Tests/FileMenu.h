#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>

#include "ZelTest/WaitUntil.h"
#include "ZelTest/XPointer.h"

namespace MapperTest {

// Opens a menu of the editor with a click at the screen point, through the
// X server's test extension, and picks the entry the keys lead to, again
// until done answers true: a click may come before the program takes input.
inline bool PickFromMenuAt(int x, int y, std::initializer_list<const char*> keys, const std::function<bool()>& done,
                           std::chrono::milliseconds within = std::chrono::seconds(60))
{
    ZelTest::XPointer pointer;
    if (!pointer.IsOpen()) {
        return false;
    }
    return ZelTest::WaitUntil([&] {
        pointer.MoveTo(x, y);
        pointer.Button(1, true);
        pointer.Button(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const char* key : keys) {
            pointer.Key(key);
        }
        pointer.Key("Return");
        return done();
    }, within);
}

// The same for the File menu, the menu bar's first entry, of the window
// whose top-left corner on the screen is given.
inline bool PickFromFileMenu(int x, int y, std::initializer_list<const char*> keys, const std::function<bool()>& done,
                             std::chrono::milliseconds within = std::chrono::seconds(60))
{
    return PickFromMenuAt(x + 18, y + 10, keys, done, within);
}

} // namespace MapperTest
