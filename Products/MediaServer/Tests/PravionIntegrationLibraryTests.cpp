#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ZelTest/PravionProgram.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/TextSearch.h"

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

} // namespace
