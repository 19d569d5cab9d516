/*
 * Checks that a shared surface can be opened a second time by its identifier, and that a segment
 * of the wrong size or owner is turned away. Each test creates a surface, inspects or changes its
 * file under /dev/shm, and then asks Lookup for it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "FrameSharing/SharedSurface.h"

namespace {

using FrameSharing::SharedSurface;

std::filesystem::path SegmentFile(uint32_t id)
{
    // Linux shows POSIX shared memory as files here; no separator is added, so the name has to
    // begin with a slash.
    return "/dev/shm" + SharedSurface::NameOf(id);
}

TEST(SharedSurfaceTest, ASurfaceIsFoundByItsIdentifierAndOutlivesItsName)
{
    auto made = SharedSurface::Create(5, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetId(), 0U);
    struct stat status = {};
    ASSERT_EQ(::stat(SegmentFile(made->GetId()).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    std::memset(made->GetPixels(), 0x5A, 5 * 3 * 4);
    auto found = SharedSurface::Lookup(made->GetId());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetWidth(), 5);
    EXPECT_EQ(found->GetHeight(), 3);
    EXPECT_EQ(found->GetBytesPerRow(), 20);
    // The last of the 5 * 3 * 4 = 60 bytes.
    EXPECT_EQ(found->GetPixels()[59], 0x5A);
    // Copied first, since made is null after the reset.
    const uint32_t id = made->GetId();
    made.reset();
    // Gone for new lookups; the holder keeps its pixels.
    EXPECT_EQ(SharedSurface::Lookup(id), nullptr);
    EXPECT_EQ(found->GetPixels()[0], 0x5A);
    EXPECT_EQ(SharedSurface::Lookup(0), nullptr);
    EXPECT_EQ(SharedSurface::Create(0, 720), nullptr);
}

TEST(SharedSurfaceTest, ASegmentWhoseSizeDoesNotFitItsPictureIsIgnored)
{
    // One pixel too long, one too short, and 4096 bytes too long: a larger segment is refused just
    // like a smaller one.
    for (const long change : {4L, -4L, 4096L}) {
        SCOPED_TRACE(change);
        auto made = SharedSurface::Create(4, 4);
        ASSERT_NE(made, nullptr);
        const std::filesystem::path file = SegmentFile(made->GetId());
        std::filesystem::resize_file(file, static_cast<uintmax_t>(static_cast<long>(std::filesystem::file_size(file)) + change));
        EXPECT_EQ(SharedSurface::Lookup(made->GetId()), nullptr);
    }
}

TEST(SharedSurfaceTest, ASegmentOfAnotherUserIsIgnored)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs the right to give a file away";
    }
    auto made = SharedSurface::Create(4, 4);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(::chown(SegmentFile(made->GetId()).c_str(), 65534, 65534), 0);
    EXPECT_EQ(SharedSurface::Lookup(made->GetId()), nullptr);
}

} // namespace
