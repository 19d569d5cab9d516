#pragma once

#include <filesystem>
#include <string>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace ZelTest {

// The process log, installed for the lifetime of the object and written to
// "log.txt" in a folder of its own. The log writes from its own threads: the
// file holds every line only once the log has ended, which Text() and
// TakeNew() do.
class CapturedLog {
public:
    CapturedLog() { Open(); }
    ~CapturedLog() { Zel::Singleton<Zel::Log>::instance_.reset(); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // For reading while the log still runs (what its threads wrote so far).
    const std::filesystem::path& File() const { return file_; }

    // Ends the log and returns every line it wrote; later lines are not kept.
    std::string Text()
    {
        Zel::Singleton<Zel::Log>::instance_.reset();
        return ReadFileText(file_);
    }

    // Ends the log, returns its lines and starts a fresh one (the old file
    // goes to the log's history): each call returns the lines since the last.
    std::string TakeNew()
    {
        std::string text = Text();
        Open();
        return text;
    }

private:
    void Open() { Zel::Singleton<Zel::Log>::Create(file_.string()); }

    TempDir dir_;
    std::filesystem::path file_ = dir_.path() / "log.txt";
};

} // namespace ZelTest
