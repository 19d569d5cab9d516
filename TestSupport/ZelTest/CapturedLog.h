#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace ZelTest {

// The process log, installed for the lifetime of the object and written to
// "log.txt" in a folder of its own. The log writes from its own threads: the
// file holds every line only once the log has flushed or ended, which
// TakeNew() and Text() do.
class CapturedLog {
public:
    CapturedLog() { Open(); }
    ~CapturedLog() { Zel::Singleton<Zel::Log>::instance_.reset(); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // For reading while the log still runs (what its threads wrote so far).
    const std::filesystem::path& File() const { return file_; }

    // Ends the log and returns the lines it wrote since the last TakeNew();
    // later lines are not kept. Only once no other thread logs any more.
    std::string Text()
    {
        Zel::Singleton<Zel::Log>::instance_.reset();
        return Untaken(ReadFileText(file_));
    }

    // Returns the lines logged since the last call, the log running on: the
    // threads that may still be logging keep their log. After Text() a fresh
    // log is started (the old file goes to the log's history).
    std::string TakeNew()
    {
        Zel::Log* log = Zel::Singleton<Zel::Log>::instance_.get();
        if (log == nullptr) {
            std::string text = Untaken(ReadFileText(file_));
            Open();
            taken_ = 0;
            return text;
        }
        log->Flush();
        const std::string text = ReadFileText(file_);
        // A line the writer is still in the middle of comes with the next call.
        const std::size_t end = text.rfind('\n');
        if (end == std::string::npos || end < taken_) {
            return {};
        }
        std::string taken = text.substr(taken_, end + 1 - taken_);
        taken_ = end + 1;
        return taken;
    }

private:
    // The file may have been started again by someone else meanwhile.
    std::string Untaken(const std::string& text) const
    {
        return taken_ <= text.size() ? text.substr(taken_) : text;
    }

    void Open() { Zel::Singleton<Zel::Log>::Create(file_.string()); }

    TempDir dir_;
    std::filesystem::path file_ = dir_.path() / "log.txt";
    std::size_t taken_ = 0;
};

} // namespace ZelTest
