#pragma once

// For program tests that choose a folder in the desktop's folder chooser by
// keys, as a person would, on an X server of the test's own.

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "ZelTest/XKeyboard.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowScreenshot.h"

// Whether the titled window shows a selected row: a band of the toolkit's
// selection blue, wider than any blue button of the dialog.
inline bool ShowsASelectedRow(const std::string& title)
{
    const ZelTest::CapturedWindow window = ZelTest::CaptureWindowTitled(title);
    size_t blue = 0;
    for (const ZelTest::Bgra& pixel : window.pixels) {
        blue += pixel.b > 150 && pixel.b > pixel.r + 80 ? 1 : 0;
    }
    return blue > 8000;
}

// Every folder below the folder whose name holds what a lone byte becomes
// when it is read as text: U+FFFD, or the byte carried in a surrogate.
inline std::vector<std::filesystem::path> FoldersOfAMangledName(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    using Walk = std::filesystem::recursive_directory_iterator;
    for (auto it = Walk(folder, error); !error && it != Walk(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.find("\xEF\xBF\xBD") != std::string::npos ||
                                   name.find("\xED\xB3\xA9") != std::string::npos)) {
            found.push_back(it->path());
        }
    }
    return found;
}

// Presses the keys in the titled chooser until a row shows selected, then
// chooses it with Open. The chooser lists a folder in the background and a
// key before the listing selects nothing, so the keys come again until the
// selection shows, and Open again until the chooser is gone.
inline bool ChooseWithTheKeys(const std::string& chooser, std::initializer_list<const char*> keys)
{
    using namespace std::chrono_literals;
    const bool selected = ZelTest::WaitUntil(
        [&] {
            for (const char* key : keys) {
                ZelTest::PressKeyIn(chooser, key);
            }
            return ZelTest::WaitUntil([&] { return ShowsASelectedRow(chooser); }, 1s, 100ms);
        },
        30s, 100ms);
    if (!selected) {
        return false;
    }
    // Once a row shows, the folder is listed: the keys now land where meant.
    for (const char* key : keys) {
        ZelTest::PressKeyIn(chooser, key);
    }
    return ZelTest::WaitUntil(
        [&] {
            ZelTest::PressKeyIn(chooser, "o", "Alt_L");
            return ZelTest::WaitUntil([&] { return !ZelTest::IsWindowShown(chooser); }, 1s, 50ms);
        },
        30s, 100ms);
}
