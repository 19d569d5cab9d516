#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ZelTest/PravionProgram.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WindowPixel.h"

namespace {

using PravionProgram::InOrder;
using PravionProgram::ProgramTest;

// The program links the integration library at start-up: its service starts
// its GPU service on the program's X server; in video-mapping mode the
// program hands the path of the editor's mapping to the library, and the
// library's lines land in the program's one log. Without a saved mapping
// the library makes a temporary one.
TEST_F(ProgramTest, TheIntegrationLibraryStartsOnTheProgramsDisplayAndLogsIntoItsLog)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::filesystem::path mapping = LibraryRoot() / "Mirovane" / "Mapping.xml";
    WritePreferences("DISPLAYOUTPUTMODE=\"1\"");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] QoxIntegrationService: created\n"), 1) << log;
    // No editor saved a mapping yet: the library makes a temporary one.
    EXPECT_TRUE(InOrder(log, {"] QoxIntegrationService: created\n", "] Creating a mapping in QoxIntegration library\n",
                              "] Mapping file does not exist (" + mapping.string() + ").\n",
                              "] Creating a temporary mapping in the memory of the application\n"}))
        << log;
    EXPECT_EQ(log.find("Failed to load OpenGL"), std::string::npos) << log;
}

// The mapping the editor saved for a 1280 x 800 display (two surfaces over
// its halves, its output's colour correction lifting black to a quarter):
// the library draws it every frame on its own full-screen window.
TEST_F(ProgramTest, APravionInVideoMappingModeDrawsTheSavedMappingFullScreen)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning()) << "Xvfb did not start";
    const std::filesystem::path mapping = LibraryRoot() / "Mirovane" / "Mapping.xml";
    WritePreferences("DISPLAYOUTPUTMODE=\"1\" AUTOFULLSCREEN=\"1\"");
    std::filesystem::create_directories(mapping.parent_path());
    std::filesystem::copy_file(std::filesystem::path(ZEL_TEST_DATA_DIR) / "Mirovane" / "Mapping.xml", mapping);
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);

    // Nothing plays, so each zone's picture is black, lifted by the correction.
    ::Display* connection = XOpenDisplay(nullptr);
    ASSERT_NE(connection, nullptr);
    const unsigned long root = DefaultRootWindow(connection);
    XCloseDisplay(connection);
    const std::array<int, 3> lifted{64, 64, 64};
    std::array<int, 3> seen{};
    for (int i = 0; i < 600 && seen != lifted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = ZelTest::WindowPixel(root, 640, 400);
    }
    EXPECT_EQ(seen, lifted) << ZelTest::ReadFileBytes(LogFile());
    EXPECT_EQ(ZelTest::WindowPixel(root, 100, 700), lifted);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    const std::string log = ZelTest::ReadFileBytes(LogFile());
    EXPECT_GE(ZelTest::CountOccurrences(log, "] Creating a mapping in QoxIntegration library\n"), 1) << log;
    EXPECT_EQ(log.find("temporary mapping"), std::string::npos) << log;
    EXPECT_EQ(log.find("Qox Integration failed to present!"), std::string::npos) << log;
    EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
}

} // namespace
