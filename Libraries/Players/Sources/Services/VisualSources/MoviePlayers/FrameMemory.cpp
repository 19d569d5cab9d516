#include "Services/VisualSources/MoviePlayers/FrameMemory.h"

#include <sys/mman.h>

#include <cstring>

#include "Services/Audio/AlignedAlloc.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t bytes, size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// A mapping of bytes (a multiple of kHugePage) that starts on a kHugePage
// boundary: one page more is mapped and the ends beyond the boundaries
// are given back.
void* MapAligned(size_t bytes)
{
    const size_t spare = bytes + kHugePage;
    void* mapped = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const size_t tail = spare - (aligned - start) - bytes;
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    }
    return reinterpret_cast<void*>(aligned);
}

} // namespace

bool FrameMemory::Allocate(size_t bytes)
{
    Release();
    if (bytes == 0) {
        return false;
    }
    if (bytes >= kHugePage) {
        const size_t mapped = RoundUp(bytes, kHugePage);
        if (void* memory = MapAligned(mapped)) {
            // Refused where the kernel has no huge pages: small pages then.
            madvise(memory, mapped, MADV_HUGEPAGE);
            data_ = static_cast<uint8_t*>(memory);
            mappedBytes_ = mapped;
            // Touched now, so that the first picture does not pay for the faults.
            std::memset(data_, 0, mapped);
            return true;
        }
        return false;
    }
    data_ = static_cast<uint8_t*>(AlignedAlloc(bytes, 32));
    if (data_ == nullptr) {
        return false;
    }
    std::memset(data_, 0, bytes);
    return true;
}

void FrameMemory::Release() noexcept
{
    if (mappedBytes_ != 0) {
        munmap(data_, mappedBytes_);
    } else {
        AlignedFree(data_);
    }
    data_ = nullptr;
    mappedBytes_ = 0;
}
