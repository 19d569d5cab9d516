#include "Hash/ZelFileHash.h"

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

std::string FileHashToString(const FileHash& hash) noexcept
{
    try {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text(hash.size() * 2, '0');
        for (size_t i = 0; i < hash.size(); ++i) {
            text[i * 2] = kDigits[hash[i] >> 4];
            text[i * 2 + 1] = kDigits[hash[i] & 0x0f];
        }
        return text;
    } catch (...) {
        return {};
    }
}

} // namespace Zel
