#pragma once

#include <filesystem>
#include <string>

#include "Pointers/ZelSingleton.h"
#include "Tracing/ZelTracingManager.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace ZelTest {

// The process's trace recorder, installed for the lifetime of the object and
// writing into a folder of its own; recording as asked.
class RecordedTrace {
public:
    explicit RecordedTrace(bool recording)
    {
        std::filesystem::create_directories(folder_);
        Zel::Singleton<Zel::TracingManager>::Create(folder_.string());
        Zel::Singleton<Zel::TracingManager>::instance_->SetRecording(recording);
    }
    ~RecordedTrace() { Zel::Singleton<Zel::TracingManager>::instance_.reset(); }
    RecordedTrace(const RecordedTrace&) = delete;
    RecordedTrace& operator=(const RecordedTrace&) = delete;

    // Ends the recorder, which writes what it holds, and returns every file's text.
    std::string Text()
    {
        Zel::Singleton<Zel::TracingManager>::instance_.reset();
        std::string written;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            written += ReadFileText(entry.path());
        }
        return written;
    }

private:
    TempDir dir_;
    std::filesystem::path folder_ = dir_.path() / "traces";
};

} // namespace ZelTest
