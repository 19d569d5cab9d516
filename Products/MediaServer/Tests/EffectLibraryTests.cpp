/*
 * Checks how the effect library numbers, finds and replaces effects. Add registers a fake under a
 * name, category and required GPU level, and Names walks the library's iterator to show the
 * resulting order. Both use the library singleton, so expected positions rely on ShowModelTest's
 * teardown deleting it after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Effects/EffectCategory.h"
#include "EffectTestSupport.h"

namespace {

class EffectLibraryTest : public ShowModelTest {
protected:
    static FakeEffect* Add(const wchar_t* name, const wchar_t* category, int8_t level = -1)
    {
        auto effect = std::make_unique<FakeEffect>(name, std::vector<std::wstring>{});
        effect->RequireGpuLevel(level);
        // Taken before the move below, which leaves effect empty.
        FakeEffect* added = effect.get();
        Effects().AddEffect(std::move(effect), category);
        return added;
    }

    static std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (auto it = Effects().CreateIterator(false); !it->IsDone(); it->Next()) {
            names.emplace_back(it->Current()->GetName());
        }
        return names;
    }
};

TEST_F(EffectLibraryTest, EffectsAreNumberedInRegistrationOrder)
{
    FakeEffect* blur = Add(L"Motion Blur", L"Blur");
    FakeEffect* invert = Add(L"Invert", L"Color");
    FakeEffect* contrast = Add(L"Contrast", L"Color");

    EXPECT_EQ(Effects().GetEffectAt(0), blur);
    EXPECT_EQ(Effects().GetEffectAt(2), contrast);
    EXPECT_EQ(Effects().GetEffectAt(3), nullptr);
    EXPECT_EQ(Effects().GetEffectAt(-1), nullptr);

    // Neither lookup yields 7, so FindEffect must itself write both the 1 of the hit and the -1 of
    // the miss.
    int32_t position = 7;
    EXPECT_EQ(Effects().FindEffect(L"Invert", &position), invert);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(Effects().FindEffect(L"contrast", &position), nullptr);
    EXPECT_EQ(position, -1);
    // The view covers only "Contras"; a lookup reading on to the terminator would wrongly find
    // "Contrast".
    EXPECT_EQ(Effects().FindEffect(std::wstring_view(L"Contrast", 7)), nullptr);
    EXPECT_EQ(invert->GetCategory(), contrast->GetCategory());
    EXPECT_EQ(invert->GetCategory()->GetName(), L"Color");
}

TEST_F(EffectLibraryTest, SameNameKeepsTheOneRequiringTheHigherLevel)
{
    FakeEffect* first = Add(L"Contrast", L"Color", 2);
    Add(L"Invert", L"Color", 0);
    Add(L"Contrast", L"Shader", 1); // refused: lower level
    Add(L"Contrast", L"Shader", 2); // refused: a tie keeps the first
    EXPECT_EQ(Effects().FindEffect(L"Contrast"), first);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Contrast", L"Invert"}));

    // Level 3 beats 2: the first Contrast goes and the new one joins at the end, moving Invert
    // from position 1 to 0.
    FakeEffect* stronger = Add(L"Contrast", L"Shader", 3);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Invert", L"Contrast"}));
    EXPECT_EQ(Effects().GetEffectAt(1), stronger);
    EXPECT_EQ(Effects().GetEffectAt(0)->GetName(), std::wstring(L"Invert"));
}

} // namespace
