#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace ZelTest {

// What happened, in order, written from any thread.
class Journal {
public:
    void Add(std::string line)
    {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> Lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // How often the line was added.
    std::size_t Count(const std::string& line) const
    {
        const std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
    }
    void Clear()
    {
        const std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace ZelTest
