/*
 * Runs the update decision on hand-made version records and a settings store in memory, without a
 * network. Each case compares the returned flag, the number of callback calls and the index left
 * in the store. A separate test covers a null store.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "System/RegistryService.h"
#include "System/UpdateCheck.h"

namespace {

// A settings store in memory.
class MemoryRegistry final : public RegistryService {
public:
    bool SetString(std::wstring_view key, std::wstring_view value) override
    {
        // An empty value leaves the old entry in place and still reports success. DeleteKey
        // therefore writes a single space, and the key can still be found afterwards.
        if (!value.empty()) {
            values[std::wstring(key)] = value;
        }
        return true;
    }
    bool GetString(std::wstring_view key, std::wstring& out, std::wstring_view) override
    {
        const auto found = values.find(std::wstring(key));
        if (found == values.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
    bool DeleteKey(std::wstring_view key) override { return SetString(key, L" "); }

    std::map<std::wstring, std::wstring> values;
};

TEST(UpdateCheckEvaluation, AnnouncesANewerReleaseOfTheOwnMajorVersionOnce)
{
    struct Case {
        const char* name;
        std::optional<std::wstring> stored;
        int resultCode;
        int major;
        int updateIndex;
        bool announced;
        std::optional<std::wstring> storedAfter;
    };
    // A release is announced when its major version matches and its index exceeds both the stored
    // one and 25. The store ends with the largest of the three: stored 3 and offered 20 leave 25.
    // Another major version stays silent but still raises the stored index, here to 50. A non-zero
    // result code leaves the store as it was.
    const Case cases[] = {
        {"nothing stored, index 26", std::nullopt, 0, 5, 26, true, L"26"},
        {"already told", L"40", 0, 5, 40, false, L"40"},
        {"older than told", L"40", 0, 5, 30, false, L"40"},
        {"another major version", std::nullopt, 0, 6, 50, false, L"50"},
        {"index 25 is never announced", std::nullopt, 0, 5, 25, false, L"25"},
        {"unreadable stored value", L"many", 0, 5, 26, true, L"26"},
        {"stored value below 25", L"3", 0, 5, 20, false, L"25"},
        {"failed query", L"30", 2, 5, 99, false, L"30"},
        {"failed query, nothing stored", std::nullopt, 1, 5, 99, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry settings;
        if (c.stored) {
            settings.values[WebWrapper::kHandledUpdateIndexKey] = *c.stored;
        }
        LatestVersionInfo latest;
        latest.resultCode = c.resultCode;
        latest.major = c.major;
        latest.updateIndex = c.updateIndex;
        int announcements = 0;
        const bool announced =
            UpdateCheck::Evaluate(latest, 5, &settings, [&](const LatestVersionInfo& release) {
                // The callback must receive the offered release itself; the counter catches a
                // second call.
                EXPECT_EQ(release.updateIndex, c.updateIndex);
                ++announcements;
            });
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(announcements, c.announced ? 1 : 0);
        const auto found = settings.values.find(WebWrapper::kHandledUpdateIndexKey);
        // An absent key becomes nullopt, so a case can tell that nothing was written from some
        // value being written.
        EXPECT_EQ(found == settings.values.end() ? std::nullopt : std::optional<std::wstring>(found->second),
                  c.storedAfter);
    }
}

TEST(UpdateCheckEvaluation, WithoutASettingsStoreNothingIsStored)
{
    LatestVersionInfo latest;
    latest.major = 5;
    latest.updateIndex = 26;
    int announcements = 0;
    // The result code is left at its default, which must count as success here. With no store to
    // remember it, the same release would be announced again on the next call.
    EXPECT_TRUE(UpdateCheck::Evaluate(latest, 5, nullptr, [&](const LatestVersionInfo&) { ++announcements; }));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(UpdateCheck::ReadHandledIndex(nullptr), UpdateCheck::kFirstAnnouncedIndex);
}

} // namespace
