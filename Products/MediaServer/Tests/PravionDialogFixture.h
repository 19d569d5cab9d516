#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "ZelTest/PravionProgram.h"
// First: the X headers it needs must come before the screenshot's.
#include "ZelTest/XKeyboard.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/WaitUntil.h"

namespace PravionProgram {

// The program started as in ProgramTest, answered and looked at as a
// person at its screen would.
class DialogProgramTest : public ProgramTest {
protected:
    // A program whose toolkit could not reach the test's own X server ends
    // at once, before it logs anything; seen now and then while many tests
    // start X servers at the same moment. It is started again, twice at most.
    void Start(const std::vector<std::string>& extraArguments = {})
    {
        for (int attempt = 0;; ++attempt) {
            ProgramTest::Start(extraArguments);
            if (HasFatalFailure() || attempt == 2) {
                return;
            }
            ZelTest::WaitUntil([&] { return fs::exists(LogFile()) || program_->Wait(0ms).has_value(); }, 30s, 20ms);
            if (fs::exists(LogFile()) || !program_->Wait(0ms).has_value() ||
                ZelTest::ReadFileBytes(output_).find("Unable to initialize GTK") == std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(500ms);
        }
    }

    // The crash folder beside the log holds no report, whole or begun.
    void ExpectNoCrashReport()
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(state_ / "Zelkor" / "Pravion" / "crashlogs", error)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with("crash-") || name.starts_with(".crash-")) << entry.path();
        }
    }

    // Waits until the program shows a window whose title holds the text;
    // false when it ended first or the time ran out.
    bool WaitForWindow(const std::string& title, std::chrono::milliseconds timeout = 60s)
    {
        ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(title) || program_->Wait(0ms).has_value(); }, timeout,
                           50ms);
        return ZelTest::IsWindowShown(title);
    }

    // Answers the window with the key as a person would, pressing it again
    // until the window has gone (it may be shown before it takes keys).
    bool Answer(const std::string& title, const char* key)
    {
        if (!WaitForWindow(title)) {
            return false;
        }
        return ZelTest::WaitUntil(
            [&] {
                if (!ZelTest::IsWindowShown(title)) {
                    return true;
                }
                ZelTest::PressKeyIn(title, key);
                std::this_thread::sleep_for(300ms);
                return false;
            },
            30s);
    }
};

} // namespace PravionProgram

// The copy of the test in its own network namespace also gets its own X
// server, so keys and screenshots reach only the program it started.
#define ZEL_TEST_ON_PRIVATE_DISPLAY()                                      \
    ZelTest::PrivateDisplay privateDisplay_;                               \
    ASSERT_TRUE(privateDisplay_.IsRunning()) << "Xvfb does not start"
