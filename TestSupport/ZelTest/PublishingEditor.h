#pragma once

#include <memory>
#include <string>

#include "ZelTest/StandInEditor.h"

namespace ZelTest {

#ifdef ZEL_STAND_IN_EDITOR
// A stand-in editor that has made the segment and published zones 1 .. count
// ("Zone <id>", each width x height) on a canvas of canvasWidth x
// canvasHeight; null when it did not get that far.
inline std::unique_ptr<StandInEditor> StartPublishingEditor(const std::string& segment, int count, int width,
                                                            int height, int canvasWidth, int canvasHeight)
{
    auto editor = std::make_unique<StandInEditor>();
    const bool published = editor->Started() && editor->Send("create " + segment).rfind("ok ", 0) == 0 &&
                           editor->Send("zones " + std::to_string(count) + " " + std::to_string(width) + " " +
                                        std::to_string(height)) == "ok" &&
                           editor->Send("canvas " + std::to_string(canvasWidth) + " " +
                                        std::to_string(canvasHeight) + " 1") == "ok" &&
                           editor->Send("publish") == "ok";
    return published ? std::move(editor) : nullptr;
}
#endif

} // namespace ZelTest
