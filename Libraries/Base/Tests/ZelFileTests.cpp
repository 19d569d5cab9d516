#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "SystemAdapters/WXW/WXZelFile.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

using namespace std::string_literals;

namespace {

class WXZelFileTest : public testing::Test {
protected:
    void SetUp() override { Zel::Singleton<Zel::StringService>::Create(); }
    void TearDown() override { Zel::Singleton<Zel::StringService>::instance_.reset(); }

    std::unique_ptr<WXZelFile> Open(const char* mode)
    {
        return std::make_unique<WXZelFile>(std::fopen(file_.c_str(), mode));
    }

    ZelTest::TempDir dir_;
    std::filesystem::path file_ = dir_.path() / "file.txt";
};

TEST_F(WXZelFileTest, PrintfWritesUtf16LittleEndianWithoutMarkOrTerminator)
{
    {
        auto file = Open("wb");
        EXPECT_EQ(file->Printf(L"a\U0001F600"), 1);
        EXPECT_EQ(file->Printf(L"%d%ls", 7, L"\u00E9"), 1);
    }
    // 'a', the surrogate pair of U+1F600, '7', U+00E9.
    EXPECT_EQ(ZelTest::ReadFileBytes(file_), "a\0\x3D\xD8\x00\xDE" "7\0\xE9\0"s);
}

TEST_F(WXZelFileTest, PrintfWritesLongOutputWhole)
{
    const std::wstring longText(40000, L'x');
    {
        auto file = Open("wb");
        EXPECT_EQ(file->Printf(L"<%ls>", longText.c_str()), 1);
    }
    const std::string bytes = ZelTest::ReadFileBytes(file_);
    ASSERT_EQ(bytes.size(), 2 * (longText.size() + 2));
    EXPECT_EQ(bytes.substr(0, 4), "<\0x\0"s);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "x\0>\0"s);
}

TEST_F(WXZelFileTest, PutsWritesItsTextLiterally)
{
    {
        auto file = Open("wb");
        EXPECT_EQ(file->Puts(L"100% %d %ls"), 1);
    }
    EXPECT_EQ(ZelTest::ReadFileBytes(file_), "1\0" "0\0" "0\0%\0 \0%\0d\0 \0%\0l\0s\0"s);
}

TEST_F(WXZelFileTest, ReadAllTextDecodesByMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {"empty file", ""s, L""},
        {"UTF-16LE ends with one NUL", "\xFF\xFE\x41\x00"s, L"A\0"s},
        {"UTF-16BE ends with one NUL", "\xFE\xFF\x00\x41\x00\xE9"s, L"A\u00E9\0"s},
        {"UTF-16LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, L"\U0001F600\0"s},
        {"UTF-16LE unpaired surrogate skipped", "\xFF\xFE\x00\xD8\x41\x00"s, L"A\0"s},
        {"mark alone", "\xFF\xFE"s, L"\0"s},
        {"UTF-8 up to the first zero byte", "Gr\xC3\xBC\xC3\x9F" "e\0tail"s, L"Gr\u00FC\u00DFe"},
        {"UTF-8 with a stray byte", "a\xFF" "b"s, L"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ZelTest::WriteFileBytes(file_, c.bytes));
        auto file = Open("rb");
        std::wstring text = L"old";
        EXPECT_TRUE(file->ReadAllText(text));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(WXZelFileTest, SeekTellReadAndWriteWorkInBytes)
{
    auto file = Open("w+b");
    const char data[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(file->Write(data, 2, 2), 2u);
    EXPECT_EQ(file->Tell(), 4);
    EXPECT_EQ(file->Seek(1, SEEK_SET), 0);
    char read[3] = {};
    EXPECT_EQ(file->Read(read, 3, 1), 1u);
    EXPECT_EQ(std::string(read, 3), "bcd");
    EXPECT_EQ(file->Read(read, 1, 1), 0u);
}

TEST_F(WXZelFileTest, AFileWithoutStreamFailsEveryOperation)
{
    WXZelFile file(nullptr);
    std::wstring text = L"kept";
    char byte = 0;
    EXPECT_EQ(file.Printf(L"x"), 0);
    EXPECT_EQ(file.Puts(L"x"), 0);
    EXPECT_EQ(file.Write("x", 1, 1), 0u);
    EXPECT_EQ(file.Read(&byte, 1, 1), 0u);
    EXPECT_NE(file.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_FALSE(file.ReadAllText(text));
    EXPECT_EQ(text, L"kept");
}

} // namespace
