/*
 * Checks how the passes of a shader effect document are read and when a document is refused. Every
 * test sends its XML text through Load, which parses it, gives the root element to FXLoad and
 * returns the result together with the log text. The tests then look at the pass list of the core:
 * it is null until a load has succeeded, and a refused document leaves it as it was.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "ZelShaderFX/ZelShaderFX.h"
#include "ZelTest/CapturedLog.h"

namespace {

struct Loaded {
    bool ok = false;
    std::string log;
};

Loaded Load(ZelShaderFXCore& core, const std::string& text)
{
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    // Capturing starts after the parse, so the text holds what FXLoad logs.
    ZelTest::CapturedLog log;
    Loaded loaded;
    loaded.ok = document.RootElement() != nullptr && core.FXLoad(*document.RootElement());
    loaded.log = log.Text();
    return loaded;
}

TEST(ShaderFXTest, PassesAreReadInOrderWithTheirFilesAndDefines)
{
    ZelShaderFXCore core;
    const Loaded loaded = Load(core, R"(<shader_fx>
      <shaders><vertex_shader name="v"><GLSL_code profile="GLSL110"><![CDATA[void main(){}]]></GLSL_code></vertex_shader></shaders>
      <passes>
        <pass name="Textured" vertex_shader="textured.vs" pixel_shader="textured.ps" defines=",A,,B," other="x"/>
        <note/>
        <pass name="Spaced" vertex_shader="a.vs" pixel_shader="a.ps" defines="A, B"/>
        <pass name="Textured" vertex_shader="second.vs" pixel_shader="second.ps"/>
        <pass vertex_shader="unnamed.vs" pixel_shader="unnamed.ps"/>
      </passes>
      <passes><pass name="Late" vertex_shader="l.vs" pixel_shader="l.ps"/></passes>
    </shader_fx>)");
    ASSERT_TRUE(loaded.ok) << loaded.log;
    const ZelShaderFXPassList* list = core.GetPassList();
    ASSERT_NE(list, nullptr);
    // Textured twice, Spaced and the unnamed pass make 4: the note element is skipped, and a
    // duplicate name still counts.
    EXPECT_EQ(list->size(), 4u);
    const ZelShaderFXPass* textured = list->get_pass("Textured");
    ASSERT_NE(textured, nullptr);
    EXPECT_EQ(textured->vertexShader, "textured.vs"); // the first of the two
    EXPECT_EQ(textured->pixelShader, "textured.ps");
    // Empty pieces are dropped but blanks are kept: ",A,,B," gives "A" and "B", while "A, B" gives
    // "A" and " B".
    EXPECT_EQ(textured->defines, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list->get_pass("Spaced")->defines, (std::vector<std::string>{"A", " B"}));
    ASSERT_NE(list->get_pass(""), nullptr);
    EXPECT_EQ(list->get_pass("")->vertexShader, "unnamed.vs");
    EXPECT_EQ(list->get_pass("Late"), nullptr); // a second passes element is never read
    // Lookup takes the whole name and minds case, so neither another case nor a longer name
    // matches.
    EXPECT_EQ(list->get_pass("textured"), nullptr);
    EXPECT_EQ(list->get_pass("Textured2"), nullptr);
}

TEST(ShaderFXTest, AnyRootNameLoads)
{
    ZelShaderFXCore core;
    EXPECT_TRUE(Load(core, R"(<effect><passes><pass name="P" vertex_shader="a" pixel_shader="b"/></passes></effect>)").ok);
    EXPECT_NE(core.GetPassList()->get_pass("P"), nullptr);
}

// Each case gets a new core, so a null pass list shows that nothing of the refused document was
// kept, not even a good pass that stands before the bad one, as A does before B.
TEST(ShaderFXTest, BadDocumentsLoadNothingAndSayWhy)
{
    struct Case {
        std::string passes;
        const char* text; // null: no message expected
    };
    // A missing passes element is reported in the log, while one that holds no pass is refused
    // without a message.
    const std::vector<Case> cases = {
        {"", "No pass definition found. You must define at least one pass."},
        {"<passes><!-- none --><other/></passes>", nullptr},
        {R"(<passes><pass name="A" vertex_shader="a" pixel_shader="b"/><pass name="B" pixel_shader="b"/></passes>)",
         "ZelShaderFX: Error pass B: vertex_shader tag not found!"},
        {R"(<passes><pass name="C" vertex_shader="a"/></passes>)", "ZelShaderFX: Error pass C: pixel_shader tag not found!"},
        {R"(<passes><pass vertex_shader="a"/></passes>)", "ZelShaderFX: Error pass : pixel_shader tag not found!"},
    };
    for (const Case& c : cases) {
        ZelShaderFXCore core;
        const Loaded loaded = Load(core, "<shader_fx>" + c.passes + "</shader_fx>");
        EXPECT_FALSE(loaded.ok) << c.passes;
        EXPECT_EQ(core.GetPassList(), nullptr);
        if (c.text != nullptr) {
            EXPECT_NE(loaded.log.find(c.text), std::string::npos) << loaded.log;
        } else {
            EXPECT_EQ(loaded.log.find("ZelShaderFX"), std::string::npos) << loaded.log;
            EXPECT_EQ(loaded.log.find("No pass definition"), std::string::npos) << loaded.log;
        }
    }
}

TEST(ShaderFXTest, FortyPassesLoadAndAFortyFirstRefusesTheDocument)
{
    std::string passes;
    for (int i = 0; i < 40; ++i) {
        passes += "<pass name=\"P" + std::to_string(i) + "\" vertex_shader=\"a\" pixel_shader=\"b\"/>";
    }
    ZelShaderFXCore forty;
    ASSERT_TRUE(Load(forty, "<shader_fx><passes>" + passes + "</passes></shader_fx>").ok);
    EXPECT_NE(forty.GetPassList()->get_pass("P39"), nullptr);
    // The string still holds P0 to P39, so this pass makes 41. Going over the limit refuses the
    // whole document instead of dropping the extra pass.
    passes += R"(<pass name="P40" vertex_shader="a" pixel_shader="b"/>)";
    ZelShaderFXCore fortyOne;
    const Loaded loaded = Load(fortyOne, "<shader_fx><passes>" + passes + "</passes></shader_fx>");
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(fortyOne.GetPassList(), nullptr);
    EXPECT_NE(loaded.log.find("41 passes"), std::string::npos) << loaded.log;
}

TEST(ShaderFXTest, AFailedReloadKeepsTheEarlierPasses)
{
    ZelShaderFXCore core;
    ASSERT_TRUE(Load(core, R"(<fx><passes><pass name="P" vertex_shader="a" pixel_shader="b"/></passes></fx>)").ok);
    // The same core is loaded again. Q lacks both shader attributes, so the load fails, and P must
    // still be found; a loader that emptied the list before checking the new document would lose
    // it.
    EXPECT_FALSE(Load(core, R"(<fx><passes><pass name="Q"/></passes></fx>)").ok);
    ASSERT_NE(core.GetPassList(), nullptr);
    EXPECT_NE(core.GetPassList()->get_pass("P"), nullptr);
}

} // namespace
