#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "File/ZelFileName.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace PravionProgram {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The message texts of a log file's lines, without their time and source prefix.
inline std::vector<std::string> LogMessages(const std::string& log)
{
    static const std::regex line(R"(^\[[^\]]*\]\[[^\]]*\] (.*)$)");
    std::vector<std::string> messages;
    std::istringstream stream(log);
    std::string text;
    while (std::getline(stream, text)) {
        std::smatch match;
        if (std::regex_match(text, match, line)) {
            messages.push_back(match[1]);
        }
    }
    return messages;
}

// Whether the needles occur in the text in this order.
inline testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& needles)
{
    size_t from = 0;
    for (const std::string& needle : needles) {
        const size_t found = text.find(needle, from);
        if (found == std::string::npos) {
            return testing::AssertionFailure() << "\"" << needle << "\" missing or out of order in:\n" << text;
        }
        from = found + needle.size();
    }
    return testing::AssertionSuccess();
}

// The folders of a program run in a fresh home below a root: its own XDG
// folders and temporary folder (what another run left in the shared one
// cannot change its file names), the state folder under a non-ASCII name,
// and the C locale.
struct FreshHome {
    fs::path root;

    fs::path Home() const { return root / "home"; }
    fs::path State() const { return root / "\xC3\xA9tat"; }
    fs::path Config() const { return root / "config"; }
    fs::path Data() const { return root / "data"; }
    fs::path Cache() const { return root / "cache"; }
    fs::path Temporary() const { return root / "tmp"; }

    // The environment changes that start a program there, and the extra ones.
    ZelTest::ChildProcess::Environment Environment(const ZelTest::ChildProcess::Environment& extra = {}) const
    {
        fs::create_directories(Home());
        fs::create_directories(Temporary());
        ZelTest::ChildProcess::Environment environment{
            {"HOME", Home().string()},
            {"XDG_STATE_HOME", State().string()},
            {"XDG_CONFIG_HOME", Config().string()},
            {"XDG_DATA_HOME", Data().string()},
            {"XDG_CACHE_HOME", Cache().string()},
            {"TMPDIR", Temporary().string()},
            {"LC_ALL", "C"},
            {"LANG", std::nullopt},
            {"NO_AT_BRIDGE", "1"},
        };
        for (const auto& change : extra) {
            environment[change.first] = change.second;
        }
        return environment;
    }
};

// The media server's files in a fresh home.
inline fs::path PravionLogFile(const FreshHome& home)
{
    return home.State() / "Zelkor" / "Pravion" / "log.txt";
}
inline fs::path PravionPreferencesFile(const FreshHome& home)
{
    return home.Config() / "Zelkor" / "Pravion5" / "Zelkor Pravion_preferences.xml";
}

// Preferences naming the library root, with the extra attributes; a root
// whose name is not all UTF-8 as the program writes it, its bytes beside.
inline void WritePravionPreferences(const FreshHome& home, const fs::path& libraryRoot, const std::string& attributes = "")
{
    const std::wstring root = Zel::WidePath(libraryRoot);
    std::string folder = "LIBRARYROOTFOLDER=\"" + Zel::FileNameBytes(Zel::ShownFileName(root)) + "\"";
    if (Zel::ShownFileName(root) != root) {
        folder += " LIBRARYROOTFOLDER_BYTES=\"" + Zel::EscapedFileNameBytes(root) + "\"";
    }
    fs::create_directories(PravionPreferencesFile(home).parent_path());
    std::ofstream(PravionPreferencesFile(home)) << "<Xev_Preferences><DATA " << folder << " " << attributes
                                                << " /></Xev_Preferences>";
}

// Processes still running with this home folder in their environment: the
// programs a test started and whatever they started.
inline std::vector<int> ProcessesWithHome(const fs::path& home)
{
    std::vector<int> found;
    const std::string mark = "HOME=" + home.string();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string environment = ZelTest::ReadFileBytes(entry.path() / "environ");
        if (environment.find(std::string(1, '\0') + mark + std::string(1, '\0')) != std::string::npos ||
            environment.rfind(mark + std::string(1, '\0'), 0) == 0) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// Waits until the file holds the text, the deadline passes or the program ends.
inline bool WaitForTextIn(const fs::path& file, const std::string& text, std::chrono::milliseconds timeout,
                          ZelTest::ChildProcess& program)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ZelTest::ReadFileBytes(file).find(text) != std::string::npos) {
            return true;
        }
        if (program.Wait(std::chrono::milliseconds(0))) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The program started in a fresh home with its own XDG folders, the state
// folder under a non-ASCII name, and the C locale in the environment. Once
// started up the program broadcasts its presence: tests that get that far
// run in their own network namespace.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no X display";
        }
        fs::create_directories(home_);
    }

    void Start(const std::vector<std::string>& extraArguments = {}, const std::string& program = ZEL_PRAVION_PATH)
    {
        // A program without a library root asks for one in a modal dialog.
        if (!freshUserFolders_ && !fs::exists(PreferencesFile())) {
            WritePreferences("");
        }
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        program_.emplace(arguments, FreshHome{dir_.path()}.Environment(extraEnvironment_), output_.string());
        ASSERT_TRUE(program_->Started());
    }

    fs::path LogFile() const { return PravionLogFile(FreshHome{dir_.path()}); }
    fs::path PreferencesFolder() const { return PravionPreferencesFile(FreshHome{dir_.path()}).parent_path(); }
    fs::path PreferencesFile() const { return PravionPreferencesFile(FreshHome{dir_.path()}); }
    fs::path LibraryRoot() const { return libraryRoot_; }
    // The folder the program offers when no root is set or the set one is missing.
    fs::path DefaultLibraryRoot() const { return FreshHome{dir_.path()}.Data() / "Zelkor" / "Pravion" / "Library"; }

    // A preferences file with the library root, made first, and the extra attributes.
    void WritePreferences(const std::string& attributes)
    {
        fs::create_directories(LibraryRoot());
        WritePreferencesNamingTheRoot(attributes);
    }

    // The same without making the root.
    void WritePreferencesNamingTheRoot(const std::string& attributes = "")
    {
        WritePravionPreferences(FreshHome{dir_.path()}, LibraryRoot(), attributes);
    }

    // Waits until the log file holds the text or the program has ended.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 60s)
    {
        return WaitForText(LogFile(), text, timeout);
    }

    // The same for the program's standard output and error.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = 60s)
    {
        return WaitForText(output_, text, timeout);
    }

    bool WaitForText(const fs::path& file, const std::string& text, std::chrono::milliseconds timeout)
    {
        return WaitForTextIn(file, text, timeout, *program_);
    }

    // SIGTERM, then the exit status.
    int Quit()
    {
        EXPECT_TRUE(program_->Signal(SIGTERM));
        return program_->WaitForExitCode(60s);
    }

    ZelTest::TempDir dir_;
    fs::path home_ = FreshHome{dir_.path()}.Home();
    fs::path state_ = FreshHome{dir_.path()}.State();
    fs::path config_ = FreshHome{dir_.path()}.Config();
    fs::path output_ = dir_.path() / "output.txt";
    fs::path libraryRoot_ = dir_.path() / "library";
    // No preferences file: the first start asks for the library root.
    bool freshUserFolders_ = false;
    // More of the program's environment, set before Start.
    ZelTest::ChildProcess::Environment extraEnvironment_;
    std::optional<ZelTest::ChildProcess> program_;
};

} // namespace PravionProgram
