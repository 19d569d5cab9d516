/*
 * Hands one picture between processes of a user through a shared-memory segment made of a small
 * header and the pixels behind it. Create draws a random identifier, makes the segment and fills
 * the header. Another process passes that identifier to Lookup, which derives the same name and
 * checks owner, header and size before it returns an object. Both ends map the same pages, and
 * nothing here orders their writes and reads. The creating object removes the name when it is
 * destroyed.
 */
#include "FrameSharing/SharedSurface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace FrameSharing {

namespace {

constexpr uint32_t kSurfaceMagic = 0x5A535246; // "ZSRF"
constexpr size_t kSurfacePixelOffset = 64;
// Far above any texture a GPU takes, so sizes never overflow.
constexpr int32_t kLargestSide = 65536;

struct SurfaceHeader {
    uint32_t magic;
    uint32_t id;
    int32_t width;
    int32_t height;
};
// The header takes 16 bytes, so the pixels at byte 64 leave room for more fields without moving.
static_assert(sizeof(SurfaceHeader) <= kSurfacePixelOffset);

// Create sizes the segment with this and Lookup demands exactly this size: 100 x 50 gives 64 +
// 20000 = 20064 bytes.
size_t BytesOf(int32_t width, int32_t height) noexcept
{
    return kSurfacePixelOffset + static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

uint32_t FreshId() noexcept
{
    uint32_t id = 0;
    // Zero is drawn again because Lookup takes it to mean no surface.
    while (id == 0) {
        if (::getrandom(&id, sizeof(id), 0) != static_cast<ssize_t>(sizeof(id))) {
            id = static_cast<uint32_t>(::getpid()) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&id));
        }
    }
    return id;
}

} // namespace

std::string SharedSurface::NameOf(uint32_t id)
{
    // The longest name is 35 characters. User 1000 and identifier 42 give
    // /zelkor-surface-1000-0000002A.
    char name[64];
    std::snprintf(name, sizeof(name), "/zelkor-surface-%u-%08X", static_cast<unsigned>(::geteuid()), id);
    return name;
}

std::unique_ptr<SharedSurface> SharedSurface::Create(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        return nullptr;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const uint32_t id = FreshId();
        const std::string name = NameOf(id);
        // O_EXCL makes a taken name fail with EEXIST, which leads to another identifier; other
        // errors end the attempts.
        const int descriptor = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return nullptr;
        }
        // Whatever the umask: this user only.
        ::fchmod(descriptor, 0600);
        const size_t size = BytesOf(width, height);
        void* mapping = MAP_FAILED;
        if (::ftruncate(descriptor, static_cast<off_t>(size)) == 0) {
            mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, descriptor, 0);
        }
        if (mapping == MAP_FAILED) {
            ::close(descriptor);
            ::shm_unlink(name.c_str());
            return nullptr;
        }
        // Until these fields are written the new segment holds zeros, which Lookup refuses for the
        // wrong magic.
        auto* header = static_cast<SurfaceHeader*>(mapping);
        header->magic = kSurfaceMagic;
        header->id = id;
        header->width = width;
        header->height = height;
        return std::unique_ptr<SharedSurface>(new SharedSurface(id, descriptor, mapping, size, true));
    }
    return nullptr;
}

std::unique_ptr<SharedSurface> SharedSurface::Lookup(uint32_t id)
{
    if (id == 0) {
        return nullptr;
    }
    const int descriptor = ::shm_open(NameOf(id).c_str(), O_RDWR, 0);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status = {};
    // The size is checked before the header is touched: reading a mapped page beyond the segment's
    // end raises SIGBUS.
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid() ||
        static_cast<size_t>(status.st_size) < kSurfacePixelOffset) {
        ::close(descriptor);
        return nullptr;
    }
    const auto size = static_cast<size_t>(status.st_size);
    // Whole frames are read at once: map the pages in one go.
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, descriptor, 0);
    if (mapping == MAP_FAILED) {
        ::close(descriptor);
        return nullptr;
    }
    const auto* header = static_cast<const SurfaceHeader*>(mapping);
    const bool fits = header->magic == kSurfaceMagic && header->id == id && header->width > 0 &&
                      header->height > 0 && header->width <= kLargestSide && header->height <= kLargestSide &&
                      BytesOf(header->width, header->height) == size;
    if (!fits) {
        ::munmap(mapping, size);
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<SharedSurface>(new SharedSurface(id, descriptor, mapping, size, false));
}

SharedSurface::SharedSurface(uint32_t id, int descriptor, void* mapping, size_t size, bool owner)
    : id_(id)
    , descriptor_(descriptor)
    , mapping_(mapping)
    , mappedSize_(size)
    , owner_(owner)
{
    // The size comes from the header, so Create has to fill it before constructing the object.
    const auto* header = static_cast<const SurfaceHeader*>(mapping_);
    width_ = header->width;
    height_ = header->height;
}

SharedSurface::~SharedSurface()
{
    ::munmap(mapping_, mappedSize_);
    ::close(descriptor_);
    // Unlinking removes just the name; the memory lasts until the last mapping and descriptor are
    // gone.
    if (owner_) {
        ::shm_unlink(NameOf(id_).c_str());
    }
}

uint8_t* SharedSurface::GetPixels() const noexcept
{
    return static_cast<uint8_t*>(mapping_) + kSurfacePixelOffset;
}

} // namespace FrameSharing
