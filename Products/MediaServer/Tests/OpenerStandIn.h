#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"

// While it lives, "xdg-open" on PATH is a stand-in that records in a file of
// the folder the arguments it was given (each followed by a NUL).
class OpenerStandIn {
public:
    explicit OpenerStandIn(const std::filesystem::path& folder)
        : bin_(folder / "bin")
        , recordFile_(folder / "opened")
    {
        std::filesystem::create_directories(bin_);
        std::filesystem::create_symlink(ZEL_RECORD_ARGUMENTS_PATH, bin_ / "xdg-open");
        const char* path = std::getenv("PATH");
        path_.emplace("PATH", (bin_.string() + ":" + (path != nullptr ? path : "")).c_str());
        record_.emplace("ZEL_RECORD_ARGUMENTS_FILE", recordFile_.c_str());
    }

    bool Opened() const { return std::filesystem::exists(recordFile_); }
    // What the last openings recorded, then forgotten; empty when none.
    std::string Take()
    {
        std::string bytes = Opened() ? ZelTest::ReadFileBytes(recordFile_) : std::string();
        std::filesystem::remove(recordFile_);
        return bytes;
    }

private:
    std::filesystem::path bin_;
    std::filesystem::path recordFile_;
    std::optional<ZelTest::ScopedEnvironment> path_;
    std::optional<ZelTest::ScopedEnvironment> record_;
};
