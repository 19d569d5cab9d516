/*
 * Checks the MD5, file hash and MurmurHash3 functions against known values and against each other.
 * An MD5 object takes any number of updates, is finalized and then gives its hex digest. File
 * hashes are compared with the hash of the same content in memory, and an all-zero hash is the
 * sign of failure. The MurmurHash3 vectors are checked at run time and, through static assertions,
 * at compile time, so a mismatch in the latter stops the build.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Hash/ZelFileHash.h"
#include "Hash/ZelMD5.h"
#include "Hash/ZelMurmurHash3.h"
#include "ZelTest/TempDir.h"

namespace {

// Returns a view, not a copy: the string must outlive it. The length comes from the string, so
// zero bytes inside the content are hashed too.
gsl::span<const std::byte> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// RFC 1321, appendix A.5.
struct Md5Case {
    std::string input;
    std::string digest;
};

// The order matters: the chunk test takes the last entry and the one at index 5 by position.
const std::vector<Md5Case> kRfc1321Suite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// A million bytes are exactly 15,625 blocks of 64, so the padding needs a block of its own.
const std::string kMillionA(1000000, 'a');
const std::string kMillionADigest = "7707d6ae4e027c70eea2a935c2296f21";

TEST(MD5Test, MatchesRfc1321Suite)
{
    for (const Md5Case& test : kRfc1321Suite) {
        EXPECT_EQ(Zel::md5(test.input), test.digest) << '"' << test.input << '"';
    }
    EXPECT_EQ(Zel::md5(kMillionA), kMillionADigest);
}

// Any split of the input into updates gives the same digest: catches the
// buffering across block boundaries.
TEST(MD5Test, ChunkedUpdatesMatchOneShot)
{
    // The parts have 80, 62 and 300 bytes, 442 together, which is six whole blocks and 58 bytes.
    const std::string input = kRfc1321Suite.back().input + kRfc1321Suite[5].input + std::string(300, '\xa5');
    const std::string expected = Zel::md5(input);
    // The sizes lie on and just beside 64 and 128, where a partly filled block is completed or
    // carried over. 1000 exceeds the input and gives a single update.
    for (size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 1000u}) {
        Zel::MD5 md5;
        for (size_t offset = 0; offset < input.size(); offset += chunk) {
            // The last part is shorter when the size does not divide 442: chunks of 128 end with
            // one of 58 bytes.
            const std::string part = input.substr(offset, chunk);
            md5.update(reinterpret_cast<const std::byte*>(part.data()), part.size());
        }
        md5.finalize();
        EXPECT_EQ(md5.hexdigest(), expected) << "chunk " << chunk;
    }
}

TEST(MD5Test, DigestOnlyAfterFinalizeAndFinalizeOnce)
{
    Zel::MD5 md5;
    const std::string abc = "abc";
    md5.update(reinterpret_cast<const std::byte*>(abc.data()), abc.size());
    EXPECT_EQ(md5.hexdigest(), "");

    md5.finalize();
    EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
    // Once finalized, the digest is fixed: a second finalize does not pad again, and a later
    // update leaves it as it was.
    md5.finalize();
    md5.update(reinterpret_cast<const std::byte*>(abc.data()), abc.size());
    EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

class FileHashTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& content)
    {
        const auto path = dir_.path() / name;
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // is on file before the caller uses the path. An existing file of that name is
        // overwritten.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    ZelTest::TempDir dir_;
};

TEST_F(FileHashTest, EmptyFilePrintsUpperCaseDigest)
{
    const Zel::FileHash hash = Zel::ComputeFileHash(Write("empty", "").string());
    EXPECT_EQ(Zel::FileHashToString(hash), "D41D8CD98F00B204E9800998ECF8427E");
}

// A million bytes span many 32,768-byte reads and end inside one.
TEST_F(FileHashTest, FileAndMemoryHashAgreeOnLargeContent)
{
    const Zel::FileHash fromFile = Zel::ComputeFileHash(Write("big", kMillionA).string());
    // The content takes 30 full reads of 32,768 bytes and one of 16,960. The digest is the one
    // from the MD5 suite in upper case.
    EXPECT_EQ(Zel::FileHashToString(fromFile), "7707D6AE4E027C70EEA2A935C2296F21");
    EXPECT_EQ(Zel::ComputeMemoryHash(Bytes(kMillionA)), fromFile);
}

TEST_F(FileHashTest, UnreadableInputGivesAllZeroHash)
{
    // All zeros stands for "no hash". A caller has to compare with it, because an empty file gives
    // a real, nonzero digest.
    const Zel::FileHash zero{};
    EXPECT_EQ(Zel::ComputeFileHash((dir_.path() / "missing").string()), zero);
    // A folder opens but cannot be read; that is no hash of an empty file.
    EXPECT_EQ(Zel::ComputeFileHash(dir_.path().string()), zero);
    EXPECT_EQ(Zel::FileHashToString(zero), std::string(32, '0'));
}

// The copy is the file byte for byte, with its permission bits, and its
// digest is the file's, whether the file ends inside a block or on one.
TEST_F(FileHashTest, ACopyThatHashesGivesTheFilesBytesModeAndDigest)
{
    const std::size_t kBlock = std::size_t{1} << 20;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock, kBlock + 1, 3 * kBlock + 17}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The pattern repeats every 251 bytes, which does not divide the block size, so
            // neighbouring blocks differ and a repeated or swapped block would show.
            content[i] = static_cast<char>(i * 131 % 251);
        }
        const auto from = Write("from", content);
        std::filesystem::permissions(from, std::filesystem::perms(0640));
        // An older file of the name is replaced.
        const auto to = Write("to", "older and longer than some of the copies");
        const Zel::FileHash hash = Zel::CopyFileHashing(from.string(), to.string());
        EXPECT_EQ(hash, Zel::ComputeMemoryHash(Bytes(content)));
        std::ifstream copied(to, std::ios::binary);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to three megabytes of
        // content.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(copied), {}) == content);
        EXPECT_EQ(std::filesystem::status(to).permissions(), std::filesystem::perms(0640));
    }
}

// Nothing is written through a link of the target's name, and a failed copy
// leaves no target.
TEST_F(FileHashTest, ACopyThatHashesFailsWithoutTargetOrWriteThroughALink)
{
    const Zel::FileHash zero{};
    const auto from = Write("from", "bytes");
    const auto elsewhere = Write("elsewhere", "kept");
    std::filesystem::create_symlink(elsewhere, dir_.path() / "link");
    EXPECT_EQ(Zel::CopyFileHashing(from.string(), (dir_.path() / "link").string()), zero);
    std::ifstream kept(elsewhere, std::ios::binary);
    // The zero hash alone would not show that the linked file was left untouched, so its content
    // is read again.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    EXPECT_EQ(Zel::CopyFileHashing((dir_.path() / "missing").string(), (dir_.path() / "to").string()), zero);
    EXPECT_EQ(Zel::CopyFileHashing(dir_.path().string(), (dir_.path() / "to").string()), zero);
    // One check covers both failed copies above, the missing source and the folder, as they share
    // this target.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "to"));
}

// Published MurmurHash3 x86_32 verification values.
struct MurmurCase {
    std::string bytes;
    uint32_t seed;
    uint32_t hash;
};

// Lengths 0 to 4 and 13 cover the tails of 0 to 3 bytes that remain after whole four-byte blocks.
const std::vector<MurmurCase> kMurmurVectors = {
    {"", 0, 0},
    {"", 1, 0x514E28B7},
    {"", 0xffffffff, 0x81F16F39},
    {"\xff\xff\xff\xff", 0, 0x76293B50},
    {"\x21\x43\x65\x87", 0, 0xF55B516B},
    {"\x21\x43\x65\x87", 0x5082EDEE, 0x2362F9DE},
    {"\x21\x43\x65", 0, 0x7E4A8634},
    {"\x21\x43", 0, 0xA0F7B07A},
    {"\x21", 0, 0x72661CF4},
    {"Hello, world!", 1234, 0xFAF6CDB3},
};

TEST(MurmurHash3Test, RunTimeMatchesPublishedValues)
{
    for (const MurmurCase& test : kMurmurVectors) {
        EXPECT_EQ(Zel::runtimeMurmur3_32(Bytes(test.bytes), test.seed), test.hash)
            << "length " << test.bytes.size() << " seed " << test.seed;
    }
}

// These repeat the vectors above as literals; a vector added to one list has to be added to the
// other by hand.
static_assert(Zel::compileTimeMurmur3_32("", 0) == 0);
static_assert(Zel::compileTimeMurmur3_32("", 1) == 0x514E28B7);
static_assert(Zel::compileTimeMurmur3_32("", 0xffffffff) == 0x81F16F39);
static_assert(Zel::compileTimeMurmur3_32("\xff\xff\xff\xff", 0) == 0x76293B50);
static_assert(Zel::compileTimeMurmur3_32("\x21\x43\x65\x87", 0) == 0xF55B516B);
static_assert(Zel::compileTimeMurmur3_32("\x21\x43\x65\x87", 0x5082EDEE) == 0x2362F9DE);
static_assert(Zel::compileTimeMurmur3_32("\x21\x43\x65", 0) == 0x7E4A8634);
static_assert(Zel::compileTimeMurmur3_32("\x21\x43", 0) == 0xA0F7B07A);
static_assert(Zel::compileTimeMurmur3_32("\x21", 0) == 0x72661CF4);
static_assert(Zel::compileTimeMurmur3_32("Hello, world!", 1234) == 0xFAF6CDB3);

// Every tail length, bytes above 0x7f, and a name of five characters.
TEST(MurmurHash3Test, CompileTimeAgreesWithRunTime)
{
    constexpr uint32_t kSeed = 0x38ED27D8;
    // A constexpr array forces evaluation by the compiler, so the loop below really compares the
    // two versions.
    constexpr uint32_t kCompiled[] = {
        Zel::compileTimeMurmur3_32("Speed", kSeed),
        Zel::compileTimeMurmur3_32("Layer1", kSeed),
        Zel::compileTimeMurmur3_32("Opacity", kSeed),
        Zel::compileTimeMurmur3_32("Position", kSeed),
        Zel::compileTimeMurmur3_32("\xc3\xa9t\xc3\xa9\xff\x80", kSeed),
    };
    // Must keep the order of the array above, as the two are matched by index. The lengths 5, 6, 7
    // and 8 leave tails of 1, 2, 3 and 0 bytes. The last name would expose a version that
    // sign-extends bytes above 0x7f.
    const std::string names[] = {"Speed", "Layer1", "Opacity", "Position", "\xc3\xa9t\xc3\xa9\xff\x80"};
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(Zel::runtimeMurmur3_32(Bytes(names[i]), kSeed), kCompiled[i]) << names[i];
    }
}

} // namespace
