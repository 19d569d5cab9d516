#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>

#include "ZelTest/WaitUntil.h"
#include "ZelTest/XPointer.h"

namespace MapperTest {

// Opens the editor's File menu (the menu bar's first entry; the window's
// top-left corner on the screen given) with the X server's test extension
// and picks the entry the keys lead to, again until done answers true: a
// click may come before the program takes input.
inline bool PickFromFileMenu(int x, int y, std::initializer_list<const char*> keys, const std::function<bool()>& done,
                             std::chrono::milliseconds within = std::chrono::seconds(60))
{
    ZelTest::XPointer pointer;
    if (!pointer.IsOpen()) {
        return false;
    }
    return ZelTest::WaitUntil([&] {
        pointer.MoveTo(x + 18, y + 10);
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

} // namespace MapperTest
