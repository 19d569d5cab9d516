/*
 * Runs the thumbnail helper on small media files written for each test and checks what comes back
 * from the stored PNG. WriteThumbnail puts a picture beside the media file with its details in
 * text tags. ReadThumbnail and ValidateThumbnail later find it again from the media path alone.
 * The tests follow that round trip, then disturb one side of it: the media's time, its bytes, or
 * the tags. Log text is checked where a refusal or a change must also be reported.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <wx/image.h>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/FreeImageSupport.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/ThumbnailHelper.h"
#include "Hash/ZelFileHash.h"
#include <boost/filesystem/path.hpp>
#include "System/WideText.h"

namespace {

namespace TH = ThumbnailHelper;

// Media returns the path as wide text, the form the helper takes, after the file exists on disk.
class ThumbnailTest : public PlayersTest::SourceServicesTest {
protected:
    std::wstring Media(const std::string& name, const std::string& bytes)
    {
        ZelTest::WriteFileBytes(File(name), bytes);
        return File(name).wstring();
    }

    static wxImage Picture()
    {
        wxImage image(3, 2, false);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                // Each pixel gets a colour that tells its place: (2, 0) has red 160 and (0, 1) has
                // green 200. A picture flipped or with swapped channels would fail the later
                // checks.
                image.SetRGB(x, y, static_cast<unsigned char>(x * 80), static_cast<unsigned char>(y * 200), 7);
            }
        }
        return image;
    }

    static void SetModified(const std::wstring& file, time_t seconds)
    {
        utimbuf times{seconds, seconds};
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_EQ(::utime(WideToUtf8(file).c_str(), &times), 0);
    }

    // Made-up bytes, not the hash of any media content. They serve as long as the media's time
    // still matches the stored one, because the content is then not compared.
    TH::Digest digest_{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

TEST_F(ThumbnailTest, PathsUseTheFirstThreeCharacters)
{
    EXPECT_EQ(TH::ThumbnailPath(L"/lib/001_Movies/012_clip.mov"), L"/lib/001_Movies/.012_thumbnail.png");
    // Only the three leading characters count, so two media files sharing them in one folder also
    // share one thumbnail. A name with fewer than three gives an empty path and a log entry.
    EXPECT_EQ(TH::ThumbnailPath(L"/lib/012_other.mov"), TH::ThumbnailPath(L"/lib/012_clip.mov"));
    EXPECT_EQ(TH::ThumbnailPath(L"/lib/ab"), L"");
    EXPECT_NE(log_.Text().find("Invalid filename /lib/ab"), std::string::npos);
}

TEST_F(ThumbnailTest, AWrittenThumbnailReadsBackWithItsTags)
{
    const std::wstring media = Media("012_clip.mov", "content");
    // The time is passed as 0, yet the record must hold the media file's own modification time,
    // which is read back below for the comparison.
    const SourceInfo info{0, 12500, 3, 2, 25};
    ASSERT_TRUE(TH::WriteThumbnail(media, Picture(), L"PNG Loader (3x2)\nCodec: ünï", info, 0x20474E50, digest_, false));
    const std::wstring thumbnail = TH::ThumbnailPath(media);
    ASSERT_TRUE(std::filesystem::exists(thumbnail));
    TH::SharedBitmap bitmap = TH::LoadThumbnail(thumbnail);
    ASSERT_TRUE(bitmap);
    int64_t modified = 0;
    int64_t size = 0;
    ASSERT_TRUE(TH::FileInfo(media, &modified, &size));
    EXPECT_EQ(TH::ReadTag(bitmap.get(), "Zelkor-1"),
              std::to_string(modified) + "|12500|7|" + std::to_string(0x20474E50) + "|3|2|25");
    EXPECT_EQ(TH::ReadTag(bitmap.get(), "Zelkor-3"), "0102030405060708090A0B0C0D0E0F10");
    EXPECT_EQ(TH::ReadTag(bitmap.get(), "Zelkor-4"), "false");

    wxImage image;
    // Starting from a different text proves that the description was really written.
    std::wstring description = L"unchanged";
    SourceInfo read;
    ASSERT_TRUE(TH::ReadThumbnail(media, &image, &description, &read));
    EXPECT_EQ(description, L"PNG Loader (3x2)\nCodec: ünï");
    EXPECT_EQ(read.time, modified);
    EXPECT_EQ(read.duration, 12500);
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.rate, 25);
    ASSERT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetRed(2, 0), 160);
    EXPECT_EQ(image.GetGreen(0, 1), 200);

    uint32_t code = 0;
    TH::Digest digest{};
    // Starts as the opposite of the stored value, so the false below must come from the tag.
    bool ignoreAlpha = true;
    EXPECT_TRUE(TH::ValidateThumbnail(media, &code, &digest, &ignoreAlpha));
    EXPECT_EQ(code, 0x20474E50u);
    EXPECT_EQ(digest, digest_);
    EXPECT_FALSE(ignoreAlpha);
    EXPECT_TRUE(TH::StoreIgnoreAlpha(media, true));
    EXPECT_TRUE(TH::ValidateThumbnail(media, &code, &digest, &ignoreAlpha));
    EXPECT_TRUE(ignoreAlpha);
}

TEST_F(ThumbnailTest, ATouchedFileIsCheckedByContentAndRewritten)
{
    const std::wstring media = Media("013_clip.mov", "same content");
    // The true hash is needed here: once the times differ, validation compares the content, and
    // made-up bytes would fail.
    const Zel::FileHash real = Zel::ComputeFileHash(boost::filesystem::path(WideToUtf8(media)));
    ASSERT_TRUE(TH::WriteThumbnail(media, Picture(), L"", SourceInfo{}, 1, real, false));
    SetModified(media, 1000000);
    uint32_t code = 0;
    // The time no longer matches but the hash does, so the thumbnail stays valid and its record
    // takes the new time.
    EXPECT_TRUE(TH::ValidateThumbnail(media, &code, nullptr, nullptr));
    EXPECT_NE(log_.Text().find("File '013_clip.mov' changed after thumbnail creation"), std::string::npos);
    SourceInfo info;
    ASSERT_TRUE(TH::ReadThumbnail(media, nullptr, nullptr, &info));
    // The file time was set to 1000000 seconds and reads back as 1000000000, so records count in
    // milliseconds.
    EXPECT_EQ(info.time, 1000000000);

    // A new content of the same size makes the thumbnail invalid.
    ZelTest::WriteFileBytes(File("013_clip.mov"), "SAME CONTENT");
    // Differs from the recorded time, so the content is hashed again. Both texts are 12 bytes
    // long, which leaves the hash to tell them apart.
    SetModified(media, 2000000);
    EXPECT_FALSE(TH::ValidateThumbnail(media, &code, nullptr, nullptr));
}

TEST_F(ThumbnailTest, MalformedRecordsAndForeignPicturesAreRefused)
{
    const std::wstring media = Media("014_clip.mov", "x");
    ASSERT_TRUE(TH::WriteThumbnail(media, Picture(), L"", SourceInfo{}, 1, digest_, false));
    const std::wstring thumbnail = TH::ThumbnailPath(media);
    // A record is exactly seven values with '|' between them. A trailing separator, a missing
    // value or another separator spoils it.
    const struct {
        const char* record;
        bool ok;
    } cases[] = {{"1|2|3|4|5|6|7", true}, {"1|2|3|4|5|6|7|", false}, {"1|2|3|4|5|6", false}, {"1|2|3;4|5|6|7", false}};
    for (const auto& c : cases) {
        TH::SharedBitmap bitmap = TH::LoadThumbnail(thumbnail);
        ASSERT_TRUE(TH::WriteTag(bitmap.get(), "Zelkor-1", c.record));
        // With no output asked for, the record is not parsed, so even a malformed one answers
        // true. Asking for the code below forces the parse.
        EXPECT_EQ(TH::ReadThumbnailFields(bitmap.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), true);
        uint32_t code = 0;
        EXPECT_EQ(TH::ReadThumbnailFields(bitmap.get(), nullptr, nullptr, nullptr, &code, nullptr, nullptr), c.ok)
            << c.record;
        // Capitals are not a yes.
        ASSERT_TRUE(TH::WriteTag(bitmap.get(), "Zelkor-4", "TRUE"));
        // Starts true so that the false must come from the tag. The call succeeds for the
        // malformed records too, since nothing from them is requested.
        bool ignore = true;
        EXPECT_TRUE(TH::ReadThumbnailFields(bitmap.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &ignore));
        EXPECT_FALSE(ignore);
    }
    EXPECT_NE(log_.Text().find("expected seperator '|'"), std::string::npos);

    EnsureFreeImage();
    FreeImageBitmap large(FreeImage_Allocate(600, 400, 24));
    // Saving accepts this picture, so the refusal comes from loading, which answers with an empty
    // bitmap.
    ASSERT_TRUE(TH::SaveThumbnail(thumbnail, large.get()));
    EXPECT_FALSE(TH::LoadThumbnail(thumbnail));
}

TEST_F(ThumbnailTest, DurationsPrintAsHoursMinutesSecondsAndTenths)
{
    // 3725.47 seconds are 1 hour, 2 minutes and 5.47 seconds. Hours are padded to two digits,
    // minutes and seconds are not, and tenths are cut off: 59.99 stays at 59 and 9 tenths instead
    // of rounding up to a minute.
    EXPECT_EQ(MemoryManagedSourceService::FormatDuration(3725.47), L"01:2'5\"4");
    EXPECT_EQ(MemoryManagedSourceService::FormatDuration(59.99), L"00:0'59\"9");
}

} // namespace
