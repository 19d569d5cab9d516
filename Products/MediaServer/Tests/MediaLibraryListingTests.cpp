/*
 * Checks the JSON text and the MD5 hash that a media library builds to describe its folders. The
 * first test installs hand-filled folders and calls BuildListing itself, while the other two load
 * a library from a directory and read the result. The fixture puts a new library in the singleton
 * before each test and owns the sources that the hand-filled folders only point to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestVisualSource.h"
#include "Services/VisualSources/VisualSource.h"
#include "Hash/ZelMD5.h"
#include "MediaLibraryFixture.h"
#include "Model/MediaLibraryFileFolder.h"

namespace {

namespace fs = std::filesystem;

// A folder whose slots the test fills with sources of its own.
class GivenFolder final : public MediaLibraryFolder {
public:
    explicit GivenFolder(std::wstring_view name, int32_t kind = kFileKind)
        : MediaLibraryFolder(name, kind, false)
    {
    }
    bool Load() override { return true; }
    // Frees nothing, because the sources belong to the test fixture and not to the folder.
    bool ReleaseSources() override { return true; }
    void Put(int32_t slot, VisualSource* source) { SetSlot(slot, source); }
};

VisualSource::FileDigest Hash(uint8_t first)
{
    VisualSource::FileDigest hash{};
    for (std::size_t i = 0; i < hash.size(); ++i) {
        // Steps by 17 (0x11) and keeps the low eight bits: from 0x01 the bytes run 01, 12, 23 up
        // to ef, and the sixteenth, 1 + 255, wraps to 00.
        hash[i] = static_cast<uint8_t>(first + i * 17);
    }
    return hash;
}

class MediaLibraryListingTest : public MediaLibraryTest {
protected:
    void SetUp() override
    {
        MediaLibraryTest::SetUp();
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>(nullptr);
    }
    VisualSource* Source(const std::wstring& path, const VisualSource::FileDigest& hash)
    {
        sources_.push_back(std::make_unique<TestVisualSource>(Path(path), hash));
        // The raw pointer stays good when the vector grows, since growing moves the unique_ptr and
        // not the source.
        return sources_.back().get();
    }
    std::vector<std::unique_ptr<VisualSource>> sources_;
};

TEST_F(MediaLibraryListingTest, TheListingAndItsHashFollowTheFormatByteForByte)
{
    auto first = std::make_unique<GivenFolder>(L"000_Cl\"ips\\");
    // Slot 12 is filled before slot 3, yet the expected text lists 3 first: entries go by slot
    // number.
    first->Put(12, Source(L"/r/000_x/012_b\x01.png", Hash(0xA0)));
    first->Put(3, Source(L"/r/000_x/003_a.png", Hash(0x01)));
    // The zero-filled digest keeps this slot out of both the listing and the hash.
    first->Put(4, Source(L"/r/000_x/004_zero.png", {}));
    auto masks = std::make_unique<GivenFolder>(L"255_Masks");
    auto generators = std::make_unique<GivenFolder>(L"240_GENERATORS", MediaLibraryFolder::kGeneratorKind);
    generators->Put(1, Source(L"/gen", Hash(0x33)));
    Library().InstallFolder(0, std::move(first));
    Library().InstallFolder(255, std::move(masks));
    Library().InstallFolder(240, std::move(generators));
    Library().BuildListing();

    const std::string head0 = "{\"slot\":0,\"name\":\"000_Cl\\\"ips\\\\\",\"files\":[";
    const std::string entry3 = "{\"slot\":3,\"hash\":\"0112233445566778899aabbccddeef00\",\"name\":\"003_a.png\"},";
    const std::string entry12 =
        "{\"slot\":12,\"hash\":\"a0b1c2d3e4f5061728394a5b6c7d8e9f\",\"name\":\"012_b\\u0001.png\"},";
    const std::string head255 = "{\"slot\":255,\"name\":\"255_Masks\",\"files\":[";
    // The hash covers folder heads and file entries with their trailing commas, but neither the
    // closing brackets nor the commas between folders.
    const std::string hash = Zel::md5(head0 + entry3 + entry12 + head255);
    const std::string expected = "{\"folders\":[" + head0 + entry3 + entry12.substr(0, entry12.size() - 1) + "]}," +
                                 head255 + "]}],\"hash\":\"" + hash + "\"}";
    EXPECT_EQ(Library().GetListing(), expected);
    EXPECT_EQ(Library().GetListingHash(), hash);
}

TEST_F(MediaLibraryListingTest, AnEmptyLibraryListsTheTwoHundredFortySevenFileFolders)
{
    MediaLibraryTest::Load();
    const std::string& listing = Library().GetListing();
    std::string heads;
    for (int n = 0; n < 256; ++n) {
        // Selects 240 + 1 + 5 + 1 = 247 folders, the count checked below.
        if (n < 240 || n == 242 || (n >= 249 && n <= 253) || n == 255) {
            heads += "{\"slot\":" + std::to_string(n) + ",\"name\":\"" + WideToUtf8(Library().GetFolder(n)->GetName()) +
                     "\",\"files\":[";
        }
    }
    EXPECT_EQ(Library().GetListingHash(), Zel::md5(heads));
    std::size_t count = 0;
    for (std::size_t at = listing.find("\"files\":[]"); at != std::string::npos;
         at = listing.find("\"files\":[]", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 247u);
    EXPECT_EQ(listing.find("GENERATORS"), std::string::npos);
    EXPECT_EQ(listing.find("RESERVED"), std::string::npos);
}

TEST_F(MediaLibraryListingTest, TheHashDependsOnNamesAndContentsNotOnTheRoot)
{
    // The deduced return type is a plain string, so base is a copy that survives the next call
    // replacing the library.
    const auto hashOf = [this](const fs::path& root, const std::string& bytes, const char* folder) {
        Touch(root / folder / "001_a.png", bytes);
        SetRoot(root.wstring());
        Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
        EXPECT_TRUE(Library().Load());
        return Library().GetListingHash();
    };
    const std::string base = hashOf(dir_.path() / "one", "content", "004_Clips");
    EXPECT_EQ(hashOf(dir_.path() / "two", "content", "004_Clips"), base);
    EXPECT_NE(hashOf(dir_.path() / "three", "other", "004_Clips"), base);
    EXPECT_NE(hashOf(dir_.path() / "four", "content", "004_Renamed"), base);
    // The library is still the one loaded from "four", whose file holds "content"; a file's hash
    // is the MD5 of its bytes.
    EXPECT_NE(Library().GetListing().find("\"hash\":\"" + Zel::md5("content") + "\",\"name\":\"001_a.png\""),
              std::string::npos);
}

} // namespace
