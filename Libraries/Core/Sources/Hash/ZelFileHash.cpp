/*
 * Computes MD5 digests of files and memory, copies a file while hashing it, and writes digests as
 * hexadecimal. The file functions feed an MD5 block by block and finalise it only after the
 * reading ended without error. Their failures, exceptions included, come back as the all-zero
 * hash; an empty file does not, since the MD5 of no bytes is not zero. CopyFileHashing drives
 * CopyHashing, which relies on WriteAll to finish each block.
 */
#include "Hash/ZelFileHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "File/ZelFileHandle.h"
#include "Hash/ZelMD5.h"

namespace Zel {

FileHash ComputeFileHash(const boost::filesystem::path& path) noexcept
{
    try {
        const FileHandle file = OpenReadBinaryFile(path);
        if (!file) {
            return {};
        }
        constexpr size_t kBlockSize = 32768;
        std::vector<std::byte> block(kBlockSize);
        MD5 md5;
        size_t read = 0;
        while ((read = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
            md5.update(block.data(), read);
        }
        // A read error would otherwise pass off the hash of a prefix as the file's.
        if (std::ferror(file.get()) != 0) {
            return {};
        }
        md5.finalize();
        return md5.digest();
    } catch (...) {
        return {};
    }
}

FileHash ComputeMemoryHash(gsl::span<const std::byte> bytes) noexcept
{
    return MD5(bytes).digest();
}

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
    // Below zero means there is nothing to close. One Descriptor must be the sole owner of its
    // number, as a copy would close it twice.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// write may take only part of a block: if 1000 of 4096 bytes go out, the loop goes on with the
// other 3096. A result of 0 counts as failure, since retrying might never end.
bool WriteAll(int fd, const std::byte* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool CopyHashing(int in, int out, MD5& md5)
{
    // Large blocks: the copy runs at the disk's pace, not the calls'.
    std::vector<std::byte> block(size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        md5.update(block.data(), static_cast<size_t>(got));
        if (!WriteAll(out, block.data(), static_cast<size_t>(got))) {
            return false;
        }
    }
}

} // namespace

FileHash CopyFileHashing(const boost::filesystem::path& from, const boost::filesystem::path& to) noexcept
{
    try {
        const Descriptor in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
        struct stat status {};
        // Type and mode are read from the open descriptor, so they belong to the very file being
        // copied even if the path is renamed meanwhile.
        if (in.fd < 0 || ::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            return {};
        }
        bool copied = false;
        MD5 md5;
        {
            // A new file starts as 0600 and gets the source's bits only once its content is
            // complete. Unlike the mode given here, fchmod is not cut by the umask.
            Descriptor out{::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
            if (out.fd < 0) {
                return {};
            }
            copied = CopyHashing(in.fd, out.fd, md5) && ::fchmod(out.fd, status.st_mode & 0777) == 0;
            // A failing close can be the write's own failure.
            copied = ::close(std::exchange(out.fd, -1)) == 0 && copied;
        }
        if (!copied) {
            ::unlink(to.c_str());
            return {};
        }
        md5.finalize();
        return md5.digest();
    } catch (...) {
        return {};
    }
}

std::string FileHashToString(const FileHash& hash) noexcept
{
    try {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text(hash.size() * 2, '0');
        for (size_t i = 0; i < hash.size(); ++i) {
            // High half first: a byte 0xAF at index 1 gives A in text[2] and F in text[3].
            text[i * 2] = kDigits[hash[i] >> 4];
            text[i * 2 + 1] = kDigits[hash[i] & 0x0f];
        }
        return text;
    } catch (...) {
        return {};
    }
}

} // namespace Zel
