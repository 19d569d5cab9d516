/*
 * Checks how FXCore turns a shader_fx element into an effect: identity, textures, samplers,
 * shaders, passes, required GPU level and variables. Most tests build a small XML text, parse it
 * into the fixture's core and read the result back, or expect a refusal together with a log line.
 * Further tests cover translation through a message catalogue built byte by byte, copying a core,
 * and the free functions on texture lists. Several tests parse repeatedly into the same core, so
 * they also rely on a new parse replacing the values of the one before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/translation.h>

#include "Effects/ShaderFXLoader/FXCore.h"
#include "FXTestSupport.h"
#include "ZelTest/TempDir.h"

namespace {

// A one-pass effect around the given children of the root.
std::string Effect(const std::string& children, const std::string& attributes = R"(id="ABCD" name="Look" category="Color" icon="look.png")")
{
    // No pass is added here: the children must bring their own <passes>, and the test for missing
    // passes depends on that. Attributes given by the caller replace the default set as a whole,
    // so leaving one out of the text leaves it out of the effect.
    return "<shader_fx " + attributes + ">" + children + "</shader_fx>";
}

// Its ARBFP1 profile is what gives the copied effect further down its required level of 3.
const std::string kPixelShader = R"(<shaders><pixel_shader name="p"><CG_code profile="CG_PROFILE_ARBFP1">
float4 main(float2 uv : TEXCOORD0, uniform sampler2D texture_0) : COLOR { return tex2D(texture_0, uv); }
</CG_code></pixel_shader></shaders>)";

class FXCoreTest : public FXParseTest {
protected:
    bool Parse(const std::string& xml) { return core_.Parse(Element(xml)); }

    FXCore core_;
};

TEST_F(FXCoreTest, TheRootGivesIdentityAndDisplayData)
{
    ASSERT_TRUE(Parse(Effect("<passes><pass/></passes>", R"(id="ABCD" name="Look" category="Color" icon="l.png" generates_alpha="true")")));
    // The first letter lands in the highest byte: "ABCD" is 65, 66, 67, 68, which gives
    // 0x41424344.
    EXPECT_EQ(core_.GetIdentifier(), (65U << 24) | (66U << 16) | (67U << 8) | 68U);
    EXPECT_EQ(core_.GetName(), L"Look");
    EXPECT_EQ(core_.GetCategory(), L"Color");
    EXPECT_EQ(core_.GetIconName(), L"l.png");
    EXPECT_TRUE(core_.GeneratesAlpha());
    // The built-in textures lead the list, the preset shape "none" the shapes.
    ASSERT_EQ(core_.GetTextures().size(), 2U);
    EXPECT_EQ(core_.GetTextures()[0]->GetName(), L"input_waveform");
    EXPECT_EQ(core_.GetTextures()[1]->GetName(), L"input_spectrum");
    EXPECT_NE(core_.GetShapes().Find(L"none"), nullptr);

    // Just the exact text "true" turns the flag on. Other spellings still load, and since the
    // parse above left the flag true, this also shows that it is reset.
    for (const char* value : {"True", "1", "yes"}) {
        ASSERT_TRUE(Parse(Effect("<passes><pass/></passes>",
                                 std::string(R"(id="ABCD" name="n" category="c" icon="i" generates_alpha=")") + value + "\"")));
        EXPECT_FALSE(core_.GeneratesAlpha()) << value;
    }
}

TEST_F(FXCoreTest, OnlyTheFirstFourUtf8BytesArePacked)
{
    EXPECT_EQ(FXCore::PackIdentifier(L"\u00e9\u00e9\u00e9\u00e9"), 0xC3A9C3A9U);
    EXPECT_EQ(FXCore::PackIdentifier(L"zzzz"), 0x7A7A7A7AU);
}

// Root attributes with something wrong or absent, and the log line expected for them.
struct RootFault {
    const char* attributes;
    const char* line;
};

TEST_F(FXCoreTest, AMissingRootAttributeRefusesTheFile)
{
    // An id of three or five letters is reported in the same words as an absent one.
    const RootFault cases[] = {
        {R"(name="n" category="c")", R"(Effect "id" is not defined)"},
        {R"(id="ABC" name="n" category="c")", R"(Effect "id" is not defined)"},
        {R"(id="ABCDE" name="n" category="c")", R"(Effect "id" is not defined)"},
        {R"(id="ABCD" category="c")", R"(Effect "name" is not defined)"},
        {R"(id="ABCD" name="n")", R"(Effect "category" is not defined)"},
    };
    for (const RootFault& fault : cases) {
        const std::string xml = Effect("<passes><pass/></passes>", fault.attributes);
        EXPECT_FALSE(ExpectLine([&] { return Parse(xml); }, fault.line, "FXCore", false)) << fault.attributes;
    }
}

TEST_F(FXCoreTest, AFileWithoutIconLoadsAfterOneInfoLine)
{
    const std::string xml = Effect("<passes><pass/></passes>", R"(id="ABCD" name="n" category="c")");
    // Unlike id, name and category, a missing icon does not stop the load; the icon name is left
    // empty.
    EXPECT_TRUE(ExpectLine([&] { return Parse(xml); }, R"(Effect "icon" is undefined)", "FXCore", false));
    EXPECT_TRUE(core_.GetIconName().empty());
}

TEST_F(FXCoreTest, PassesAreRequired)
{
    EXPECT_FALSE(ExpectLine([&] { return Parse(Effect("")); },
                            "No pass definition found. You must define at least one pass.", "FXCore", false));
    // Empties the log, so that the line from the first refusal cannot be taken for one from the
    // second. An empty <passes/> is refused too, but without any line from FXCore.cpp.
    TakeLog();
    EXPECT_FALSE(Parse(Effect("<passes/>")));
    EXPECT_EQ(TakeLog().find("[FXCore.cpp:"), std::string::npos);
}

TEST_F(FXCoreTest, TexturesNamedByPassesGetOneDefaultSamplerEach)
{
    // "rt" is double buffered because the first pass both reads and writes it; with a single
    // buffer the parse would be refused.
    const std::string xml = Effect(R"(<textures><render_target name="rt" double_buffered="true"/></textures>
        <samplers><sampler name="s" texture="input_spectrum"/></samplers>
        <passes><pass texture_sampler_0="rt" texture_sampler_1="s" render_target="rt"/>
                <pass texture_sampler_0="rt" texture_sampler_1="input_waveform"/></passes>)");
    ASSERT_TRUE(Parse(xml)) << TakeLog();
    const FXSamplerList& samplers = core_.GetSamplers();
    // The declared sampler comes first, then the defaults in the order the passes name their
    // textures. "s" is already a sampler and gets no default, and the second use of "rt" shares
    // the one made for the first pass, which leaves three.
    ASSERT_EQ(samplers.size(), 3U);
    EXPECT_EQ(samplers[0]->name, L"s");
    EXPECT_EQ(samplers[1]->name, L"rt");
    EXPECT_EQ(samplers[1]->texture, L"rt");
    EXPECT_EQ(samplers[2]->name, L"input_waveform");
    EXPECT_EQ(samplers[2]->texture, L"input_waveform");
    // The default sampler settings: clamped, linear.
    EXPECT_EQ(samplers[1]->addressU, 1);
    EXPECT_EQ(samplers[1]->minFilter, 1);
}

// The children are a std::string because a case may put shared textures in front of its passes.
struct CrossCheckFault {
    std::string children;
    const char* line;
};

TEST_F(FXCoreTest, CrossChecksRefuseWithTheirLine)
{
    const std::string rt = R"(<textures><render_target name="rt"/><render_target name="db" double_buffered="true"/></textures>)";
    // Passes are numbered from 0 in the messages, so a fault in the second one reads "In pass 1".
    // A pass without render_target writes to "output", which is why reading "output" there already
    // clashes. A render target must be a texture that can be written: a sampler name,
    // "input_visual" and the two audio textures are each refused, with different lines for an
    // unknown name and for a texture of the wrong kind.
    const CrossCheckFault cases[] = {
        {R"(<passes><pass texture_sampler_0="nothing"/></passes>)", "Couldn't create default sampler"},
        {R"(<samplers><sampler name="s" texture="gone"/></samplers><passes><pass/></passes>)",
         R"(In sampler "s", "gone" is not a texture name)"},
        {R"(<passes><pass/><pass pixel_shader="q"/></passes>)", R"(In pass 1, "q" is not a shader name)"},
        {R"(<passes><pass vertex_shader="v"/></passes>)", R"(In pass 0, "v" is not a shader name)"},
        {R"(<shaders><pixel_shader name="p"><CG_code profile="CG_PROFILE_NONE">x</CG_code></pixel_shader></shaders>
            <passes><pass pixel_shader="p"/></passes>)",
         R"(Pixel Shader "p" profile is unknown: "CG_PROFILE_NONE".)"},
        {R"(<shaders><vertex_shader name="v"><CG_code profile="vs_9">x</CG_code></vertex_shader></shaders>
            <passes><pass vertex_shader="v"/></passes>)",
         R"(Vertex Shader "v" profile is unknown: "vs_9".)"},
        {R"(<passes><pass shape="star"/></passes>)", R"(In pass 0, "star" is not a shape name)"},
        {R"(<passes><pass render_target="input_visual"/></passes>)",
         R"(In pass 0, "input_visual" in not a render target name)"},
        {R"(<samplers><sampler name="s" texture="input_waveform"/></samplers><passes><pass render_target="s"/></passes>)",
         R"(In pass 0, "s" in not a render target name)"},
        {R"(<passes><pass texture_sampler_0="output"/></passes>)",
         R"(In pass 0, render target "output" is used as input and output but is not double buffered.)"},
        {R"(<passes><pass render_target="input_waveform"/></passes>)",
         R"(In pass 0, texture "input_waveform" is not a render target.)"},
        // A pass reading only "output" still may not write into an audio texture.
        {R"(<passes><pass texture_sampler_0="output" texture_sampler_1="output" render_target="input_spectrum"/></passes>)",
         R"(In pass 0, texture "input_spectrum" is not a render target.)"},
        {rt + R"(<passes><pass texture_sampler_0="rt" render_target="rt"/></passes>)",
         R"(In pass 0, render target "rt" is used as input and output but is not double buffered.)"},
    };
    for (const CrossCheckFault& fault : cases) {
        const std::string xml = Effect(fault.children);
        EXPECT_FALSE(ExpectLine([&] { return Parse(xml); }, fault.line, "FXCore", false)) << fault.children;
    }
}

TEST_F(FXCoreTest, WhatTheCrossChecksLetThrough)
{
    // The same two targets as above. A double-buffered one may be read and written in one pass.
    // "output" may be read when the pass writes elsewhere, and "rt" may be written by one pass and
    // read by the next, as the clash is looked for within a single pass.
    const std::string rt = R"(<textures><render_target name="db" double_buffered="true"/><render_target name="rt"/></textures>)";
    for (const std::string passes : {
             R"(<passes><pass texture_sampler_0="db" render_target="db"/></passes>)",
             R"(<passes><pass texture_sampler_0="output" render_target="rt"/></passes>)",
             R"(<passes><pass texture_sampler_0="input_visual" render_target="rt"/><pass texture_sampler_0="rt"/></passes>)",
         }) {
        EXPECT_TRUE(Parse(Effect(rt + passes))) << passes << "\n" << TakeLog();
    }
}

struct LevelCase {
    const char* pixelProfile;
    int level;
};

TEST_F(FXCoreTest, TheRequiredLevelIsThatOfTheMostDemandingShader)
{
    const LevelCase cases[] = {{"CG_PROFILE_ARBFP1", 3}, {"CG_PROFILE_FP40", 4}};
    for (const LevelCase& c : cases) {
        // The first pass has no shader, so the level has to come from the second.
        const std::string xml = Effect(std::string(R"(<shaders><pixel_shader name="p"><CG_code profile=")") +
                                       c.pixelProfile + R"(">x</CG_code></pixel_shader></shaders>
            <passes><pass/><pass pixel_shader="p"/></passes>)");
        ASSERT_TRUE(Parse(xml)) << TakeLog();
        EXPECT_EQ(core_.GetRequiredLevel(), c.level) << c.pixelProfile;
    }
    // Without shaders the level is 0, not the 4 left by the previous parse.
    ASSERT_TRUE(Parse(Effect("<passes><pass/></passes>")));
    EXPECT_EQ(core_.GetRequiredLevel(), 0);
}

TEST_F(FXCoreTest, VariablesAreTheParameters)
{
    ASSERT_TRUE(Parse(Effect(R"(<variables>
        <ui_variable display_name="Amount" variable_name="amount" default="0.25"/>
        <ui_variable display_name="Hue" variable_name="hue" range="0,10" default="5"/></variables>
        <passes><pass/></passes>)")));
    ASSERT_EQ(core_.GetVariableCount(), 2);
    EXPECT_STREQ(core_.GetVariableDisplayName(1), L"Hue");
    // Defaults are given as a fraction of the range. Amount has no range and keeps 0.25; Hue gives
    // (5 - 0) / (10 - 0) = 0.5.
    EXPECT_FLOAT_EQ(core_.GetVariableDefault(0), 0.25F);
    EXPECT_FLOAT_EQ(core_.GetVariableDefault(1), 0.5F);
    // An index out of range gives a null display name but a usable default of 0.5.
    EXPECT_EQ(core_.GetVariableDisplayName(2), nullptr);
    EXPECT_FLOAT_EQ(core_.GetVariableDefault(2), 0.5F);
    EXPECT_EQ(core_.GetVariableDisplayName(-1), nullptr);
}

// A message catalogue file of the toolkit (GNU .mo) holding the pairs, in
// UTF-8, with the header entry that names the charset.
std::string MessageCatalogue(std::vector<std::pair<std::string, std::string>> pairs)
{
    // Goes in before the count is taken, so that the count and the offsets derived from it include
    // the header entry.
    pairs.insert(pairs.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    const auto count = static_cast<uint32_t>(pairs.size());
    // The header is seven words of four bytes, so the first table starts at 28.
    const uint32_t originals = 28;
    // A table entry takes eight bytes, a length and an offset. With three pairs plus the header
    // entry, count is 4: the originals start at 28, the translations at 60 and the strings at 92.
    const uint32_t translations = originals + 8 * count;
    // The sixth word gives the hash table a size of zero, so its offset can simply point to where
    // the strings begin.
    std::vector<uint32_t> header = {0x950412deU, 0, count, originals, translations, 0, translations + 8 * count};
    std::string strings;
    uint32_t at = translations + 8 * count;
    // Adds an entry to the table and its text to the string block. The stored length leaves out
    // the terminator, but the offset must step over it: with count 4, the empty first text sits at
    // 92, "Look" at 93 with length 4, and the next text at 98.
    const auto add = [&](const std::string& text, std::string& table) {
        const uint32_t entry[2] = {static_cast<uint32_t>(text.size()), at};
        table.append(reinterpret_cast<const char*>(entry), sizeof(entry));
        strings += text;
        strings += '\0';
        at += static_cast<uint32_t>(text.size()) + 1;
    };
    std::string originalTable;
    std::string translationTable;
    for (const auto& [original, translation] : pairs) {
        add(original, originalTable);
    }
    // Runs in the same order as the loop above, because entry n of one table is matched with entry
    // n of the other.
    for (const auto& [original, translation] : pairs) {
        add(translation, translationTable);
    }
    std::string file(reinterpret_cast<const char*>(header.data()), header.size() * sizeof(uint32_t));
    // The parts must follow in this order, since the offsets were worked out for it.
    return file + originalTable + translationTable + strings;
}

// The catalogues of one language, read from the files of a folder.
class FolderCatalogues final : public wxTranslationsLoader {
public:
    FolderCatalogues(std::filesystem::path folder, std::string language)
        : folder_(std::move(folder))
        , language_(std::move(language))
    {
    }
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& language) override
    {
        // For another language there is no catalogue here, which null tells the toolkit.
        if (language != language_) {
            return nullptr;
        }
        const std::filesystem::path file = folder_ / (domain.ToStdString() + ".mo");
        return wxMsgCatalog::CreateFromFile(wxString(file.string()), domain);
    }
    // The toolkit chooses the language of a domain from this list, so it has to name the one that
    // LoadCatalog accepts.
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add(language_);
        return languages;
    }

private:
    std::filesystem::path folder_;
    std::string language_;
};

// The effect's name and its variables' display names are shown in the
// catalogue's language; a name the catalogue lacks stays as written.
TEST_F(FXCoreTest, TheNameAndTheVariablesDisplayNamesAreTranslated)
{
    ZelTest::TempDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before
    // AddCatalog reads it.
    std::ofstream(dir.path() / "effects.mo", std::ios::binary)
        << MessageCatalogue({{"Look", "Aspect"}, {"Amount", "Quantit\xC3\xA9"}, {"Hue", "Teinte"}});
    auto translations = std::make_unique<wxTranslations>();
    translations->SetLoader(new FolderCatalogues(dir.path(), "fr")); // owned by the translations
    translations->SetLanguage("fr");
    ASSERT_TRUE(translations->AddCatalog("effects"));
    wxTranslations::Set(translations.release()); // owned by the toolkit until replaced

    // The result is kept and asserted after the catalogue is taken down. A failed assertion at
    // this point would leave the test early and leave the French texts installed for the tests
    // that follow.
    const bool parsed = Parse(Effect(R"(<variables>
        <ui_variable display_name="Amount" variable_name="amount"/>
        <ui_variable display_name="Hue" variable_name="hue"/>
        <ui_variable display_name="Width" variable_name="width"/></variables>
        <passes><pass/></passes>)"));
    wxTranslations::Set(nullptr);
    ASSERT_TRUE(parsed);
    // Read after the catalogue is gone, so the translation must have happened during Parse.
    EXPECT_EQ(core_.GetName(), L"Aspect");
    ASSERT_EQ(core_.GetVariableCount(), 3);
    EXPECT_STREQ(core_.GetVariableDisplayName(0), L"Quantit\u00e9");
    EXPECT_STREQ(core_.GetVariableDisplayName(1), L"Teinte");
    EXPECT_STREQ(core_.GetVariableDisplayName(2), L"Width");
}

TEST_F(FXCoreTest, ACopyHasItsOwnListsAndNoIcon)
{
    ASSERT_TRUE(Parse(Effect(R"(<textures><render_target name="rt"/></textures>)" + kPixelShader +
                             R"(<passes><pass pixel_shader="p" texture_sampler_0="input_visual" render_target="rt"/>
                                        <pass texture_sampler_0="rt"/></passes>)")));
    const FXCore copy(core_);
    EXPECT_EQ(copy.GetIdentifier(), core_.GetIdentifier());
    EXPECT_EQ(copy.GetName(), core_.GetName());
    EXPECT_TRUE(copy.GetIconName().empty());
    EXPECT_EQ(copy.GetRequiredLevel(), 3);
    ASSERT_EQ(copy.GetTextures().size(), core_.GetTextures().size());
    // Index 2 is "rt", after the two built-in textures. A different address shows that the texture
    // itself was copied and not shared.
    EXPECT_NE(copy.GetTextures()[2].get(), core_.GetTextures()[2].get());
    EXPECT_EQ(copy.GetTextures()[2]->GetKind(), FXTexture::kRenderTarget);
    ASSERT_EQ(copy.GetPasses().size(), 2U);
    // The copy's pass must point to the copy's own shader; a pointer into the original would
    // dangle once that is destroyed.
    EXPECT_NE(copy.GetPassPixelShader(0), core_.GetPassPixelShader(0));
    EXPECT_EQ(copy.GetPassPixelShader(1), nullptr);
    EXPECT_EQ(copy.GetPassProgram(0), nullptr);
}

TEST(FXTextureListTest, ListOperations)
{
    FXTextureList list = CreateDefaultTextureList();
    EXPECT_EQ(AddTexture(list, nullptr), -1);
    // The 0 means accepted and is not an index, as the list already holds two textures. A name in
    // use is no reason to refuse; null is, with -1.
    EXPECT_EQ(AddTexture(list, std::make_unique<FXTexture_RenderTarget>(L"input_waveform", false, 0.0F, 0.0F, false, false)), 0);
    EXPECT_EQ(GetTextureAt(list, 3), nullptr);
    // The first texture with a name wins.
    EXPECT_EQ(FindTexture(list, L"input_waveform")->GetKind(), FXTexture::kWaveform);
    // Names are compared with case.
    EXPECT_EQ(FindTexture(list, L"input_Waveform"), nullptr);
}

} // namespace
