#pragma once

#include <cstddef>
#include <cstdint>

// The zeroed memory of a frame the converters write (a user frame of the
// first movie player, a ring slot of the second). A frame of 2 MB or more
// gets a mapping of its own, 2 MB aligned and on huge pages where the kernel
// has them: the converters write a whole frame per picture, and on 4 KB
// pages every 4 KB of a row costs a page walk that the streaming stores wait
// for. Smaller frames come from the heap, 32-byte aligned.
class FrameMemory {
public:
    FrameMemory() = default;
    ~FrameMemory() { Release(); }
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    // Replaces what was held; false (and nothing held) when memory runs out.
    bool Allocate(size_t bytes);
    void Release() noexcept;

    uint8_t* Data() const noexcept { return data_; }
    bool IsMapped() const noexcept { return mappedBytes_ != 0; }

private:
    uint8_t* data_ = nullptr;
    size_t mappedBytes_ = 0;
};
