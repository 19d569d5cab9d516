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
// library's lines land in the program's one log.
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
    EXPECT_TRUE(InOrder(log, {"] QoxIntegrationService: created\n",
                              "] QoxIntegrationService: empty mapping for " + mapping.string() + " (host window at "}));
    EXPECT_EQ(log.find("Failed to load OpenGL"), std::string::npos) << log;
}

} // namespace
