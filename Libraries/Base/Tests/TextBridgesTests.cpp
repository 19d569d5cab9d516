/*
 * Checks the wide-text bridges to the system: UTF-8 conversion, the home and user data folders,
 * the OS version text and nested autorelease scopes. The fixture creates the string service before
 * each test and drops it afterwards. The folder tests set HOME and XDG_DATA_HOME through scoped
 * guards and read the folder while the guard is alive.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/ScopedAutoReleasePool.h"
#include "System/TextBridges.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

class TextBridgesTest : public testing::Test {
protected:
    void SetUp() override { Zel::Singleton<Zel::StringService>::Create(); }
    void TearDown() override { Zel::Singleton<Zel::StringService>::instance_.reset(); }
};

TEST_F(TextBridgesTest, ConvertsUtf8AndReplacesTheOutput)
{
    std::wstring out = L"old text";
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // so \x9F and "e" would otherwise run together. The input covers sequences of one to four
    // bytes.
    ConvertNSStringToWide("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xAC", out);
    EXPECT_EQ(out, L"Gr\u00FC\u00DFe \u20AC \U0001F3AC");

    // A stray byte is left out, the rest kept.
    ConvertNSStringToWide("a\xFF" "b", out);
    EXPECT_EQ(out, L"ab");

    // out still holds "ab" here, so empty input has to clear it and not just append nothing.
    ConvertNSStringToWide("", out);
    EXPECT_EQ(out, L"");
}

TEST_F(TextBridgesTest, HomeWithNonAsciiLettersComesBackUnchanged)
{
    ZelTest::ScopedEnvironment home("HOME", "/home/Zo\xC3\xAB \xC3\x91" "and\xC3\xBA/\xE5\xAE\xB6");
    EXPECT_EQ(GetHomeDirectory(), L"/home/Zo\u00EB \u00D1and\u00FA/\u5BB6");
}

TEST_F(TextBridgesTest, HomeLosesItsTrailingSlashes)
{
    {
        ZelTest::ScopedEnvironment home("HOME", "/home/user//");
        EXPECT_EQ(GetHomeDirectory(), L"/home/user");
    }
    {
        // Trimming stops at one character, or the root folder would turn into an empty path. HOME
        // also changes within one process, so a result kept from the first call would fail here.
        ZelTest::ScopedEnvironment home("HOME", "/");
        EXPECT_EQ(GetHomeDirectory(), L"/");
    }
}

TEST_F(TextBridgesTest, HomeFallsBackToThePasswordDatabase)
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) {
        GTEST_SKIP() << "no password database entry for this user";
    }
    // Copied before GetHomeDirectory runs, because getpwuid may return static storage that a later
    // lookup overwrites.
    std::string expected = entry->pw_dir;
    while (expected.size() > 1 && expected.back() == '/') {
        expected.pop_back();
    }
    std::wstring wideExpected;
    ConvertNSStringToWide(expected, wideExpected);

    // A null and an empty HOME must both lead to the database entry.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ZelTest::ScopedEnvironment home("HOME", value);
        EXPECT_EQ(GetHomeDirectory(), wideExpected);
    }
}

TEST_F(TextBridgesTest, ApplicationSupportIsTheUserDataFolder)
{
    struct Case {
        const char* dataHome;
        const char* home;
        const wchar_t* expected;
    };
    // XDG_DATA_HOME wins when it is absolute, and loses its trailing slash; otherwise .local/share
    // is put below HOME. With HOME at "/" the join must not double the slash.
    const Case cases[] = {
        {"/data/\xC3\xA9t\xC3\xA9/", "/home/u", L"/data/\u00E9t\u00E9"},
        {nullptr, "/home/u/", L"/home/u/.local/share"},
        {"", "/home/u", L"/home/u/.local/share"},
        // Relative values are not valid base folders.
        {"relative/share", "/home/u", L"/home/u/.local/share"},
        {nullptr, "/", L"/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ZelTest::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
        ZelTest::ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(GetApplicationSupportFolder(), c.expected);
    }
}

TEST_F(TextBridgesTest, OsVersionComesFromUname)
{
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    std::wstring release;
    ConvertNSStringToWide(names.release, release);
    const std::wstring text = GetOSVersionText();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind(L"Linux ", 0), 0u) << "got: " << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(release), std::wstring::npos);
}

TEST_F(TextBridgesTest, AutoreleaseScopesNest)
{
    // Nothing is pooled on this platform; nested scopes around a bridge still work.
    ScopedAutoReleasePool outer;
    {
        ScopedAutoReleasePool inner;
        ZelTest::ScopedEnvironment home("HOME", "/h");
        EXPECT_EQ(GetHomeDirectory(), L"/h");
    }
}

} // namespace
