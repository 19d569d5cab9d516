#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define ZEL_TEST_SANITIZER_REPORT_FD 1
#endif

namespace ZelTest {

// The criticals and warnings the toolkit (GTK, GDK and their object system)
// writes to the process's standard error while the object lives. Standard
// error runs through a pipe of its own meanwhile: every line still reaches
// the real one, the toolkit's complaints are kept besides. A sanitizer's
// report bypasses the pipe, so that a dying process still tells it.
class ToolkitMessages {
public:
    ToolkitMessages()
    {
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ < 0 || ::pipe2(ends_, O_CLOEXEC) != 0) {
            return;
        }
        std::fflush(stderr);
        ::dup2(ends_[1], STDERR_FILENO);
#ifdef ZEL_TEST_SANITIZER_REPORT_FD
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved_)));
#endif
        reader_ = std::thread([this] { Read(); });
        active_ = this;
    }

    ~ToolkitMessages()
    {
        if (active_ == this) {
            active_ = nullptr;
        }
        if (reader_.joinable()) {
            ::dup2(saved_, STDERR_FILENO);
#ifdef ZEL_TEST_SANITIZER_REPORT_FD
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(STDERR_FILENO)));
#endif
            // The reader ends at its last mark: programs started meanwhile
            // may still hold the pipe as their standard error.
            const std::string last = std::string(kMark) + kLast + "\n";
            if (::write(ends_[1], last.data(), last.size()) == static_cast<ssize_t>(last.size())) {
                reader_.join();
            } else {
                reader_.detach();
            }
            ::close(ends_[1]);
            ::close(ends_[0]);
        }
        if (saved_ >= 0) {
            ::close(saved_);
        }
    }

    ToolkitMessages(const ToolkitMessages&) = delete;
    ToolkitMessages& operator=(const ToolkitMessages&) = delete;

    // The one living now, if any.
    static ToolkitMessages* Active() noexcept { return active_; }

    // The toolkit's complaints written since the last call, each as
    // "Gtk-CRITICAL gtk_...: assertion '...' failed" (the process and the time
    // left out): all written before the call, as the pipe is read up to a
    // mark the call writes.
    std::vector<std::string> Take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!reader_.joinable()) {
            return {};
        }
        const uint64_t mark = ++marksWritten_;
        const std::string line = std::string(kMark) + std::to_string(mark) + "\n";
        lock.unlock();
        if (::write(STDERR_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return {};
        }
        lock.lock();
        seen_.wait_for(lock, std::chrono::seconds(10), [&] { return marksRead_ >= mark; });
        std::vector<std::string> taken;
        taken.swap(complaints_);
        return taken;
    }

    // The complaints in a line: each different one once, with how often
    // it came, in the order they first came.
    static std::string Summary(const std::vector<std::string>& complaints)
    {
        std::vector<std::pair<std::string, size_t>> counted;
        for (const std::string& complaint : complaints) {
            auto found = std::find_if(counted.begin(), counted.end(),
                                      [&](const std::pair<std::string, size_t>& seen) { return seen.first == complaint; });
            if (found == counted.end()) {
                counted.emplace_back(complaint, 1);
            } else {
                ++found->second;
            }
        }
        std::string text = "the toolkit complained " + std::to_string(complaints.size()) + " times:";
        for (const auto& [complaint, times] : counted) {
            text += " \"" + complaint + "\" (" + std::to_string(times) + (times == 1 ? " time)" : " times)");
        }
        return text;
    }

private:
    static constexpr const char* kMark = "\x01zel-toolkit-messages-mark ";
    static constexpr const char* kLast = "last";

    void Read()
    {
        std::string pending;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(ends_[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            pending.append(buffer, static_cast<size_t>(got));
            std::string passed;
            size_t start = 0;
            for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
                const std::string line = pending.substr(start, end - start);
                start = end + 1;
                if (line.rfind(kMark, 0) == 0) {
                    if (line.substr(std::string(kMark).size()) == kLast) {
                        Pass(passed);
                        return;
                    }
                    std::lock_guard<std::mutex> lock(mutex_);
                    marksRead_ = std::stoull(line.substr(std::string(kMark).size()));
                    seen_.notify_all();
                    continue;
                }
                passed += line + "\n";
                Keep(line);
            }
            pending.erase(0, start);
            Pass(passed);
        }
        Pass(pending);
    }

    void Pass(const std::string& text) const
    {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(saved_, text.data() + done, text.size() - done);
            if (wrote <= 0) {
                return;
            }
            done += static_cast<size_t>(wrote);
        }
    }

    // "(Program:123): Gtk-CRITICAL **: 02:41:00.123: text" kept as "Gtk-CRITICAL text".
    void Keep(const std::string& line)
    {
        for (const char* domain : {"Gtk-", "Gdk-", "GLib-GObject-"}) {
            for (const char* level : {"CRITICAL **: ", "WARNING **: "}) {
                const std::string tag = std::string(domain) + level;
                const size_t at = line.find(tag);
                if (at == std::string::npos) {
                    continue;
                }
                std::string text = line.substr(at + tag.size());
                // The time of day before the text.
                if (const size_t colon = text.find(": "); colon != std::string::npos && colon <= 12 &&
                                                          text.find_first_not_of("0123456789:.") == colon + 1) {
                    text.erase(0, colon + 2);
                }
                std::lock_guard<std::mutex> lock(mutex_);
                complaints_.push_back(tag.substr(0, tag.size() - 5) + " " + text);
                return;
            }
        }
    }

    inline static ToolkitMessages* active_ = nullptr;
    int saved_ = -1;
    int ends_[2] = {-1, -1};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable seen_;
    uint64_t marksWritten_ = 0;
    uint64_t marksRead_ = 0;
    std::vector<std::string> complaints_;
};

} // namespace ZelTest
