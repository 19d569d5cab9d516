#pragma once

#include <unistd.h>

#include <utility>

namespace ZelConnect {

// Owns one socket descriptor (-1 for none) and closes it.
class UniqueSocket {
public:
    UniqueSocket() = default;
    explicit UniqueSocket(int descriptor) : descriptor_(descriptor) {}
    ~UniqueSocket() { Reset(); }

    UniqueSocket(UniqueSocket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.descriptor_, -1));
        }
        return *this;
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;

    int Get() const { return descriptor_; }
    bool IsValid() const { return descriptor_ >= 0; }

    void Reset(int descriptor = -1)
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

} // namespace ZelConnect
