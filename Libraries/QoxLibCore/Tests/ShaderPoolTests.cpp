/*
 * Tests how the shader program pool fills its slots from an archive of shader files. All but the
 * last test go through InitFrom, which runs init on a folder and keeps the log; some first write a
 * changed set of the tree's shaders as the archive of the test's own folder. The table kSlots ties
 * a pass name to a member of the pool, so programs can be counted and checked in a loop. The last
 * test calls the document loading steps directly.
 */
#include <gtest/gtest.h>

#include <string>

#include <QString>

#include "AweSome/Shaders/ShaderArchive.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "ZelShaderFX/ZelShaderFX.h"
#include "AweSomeTestSupport.h"
#include "ZelTest/CapturedLog.h"

namespace {

using AweSome::ShaderProgramPool;
using AweSomeTest::Files;

class ShaderPoolTest : public AweSomeTest::AweSomeMesaTest {
protected:
    int32_t InitFrom(const std::wstring& folder)
    {
        ZelTest::CapturedLog log;
        const int32_t result = pool_.init(Renderer(), folder);
        log_ = log.Text();
        return result;
    }
    size_t Filled() const
    {
        size_t filled = 0;
        // The table holds pointers to members, so pool_.*slot.program reads the program of this
        // pool; an empty one counts as not filled.
        for (const auto& slot : ShaderProgramPool::kSlots) {
            filled += (pool_.*slot.program) ? 1 : 0;
        }
        return filled;
    }

    ShaderProgramPool pool_;
    std::string log_;
};

TEST_F(ShaderPoolTest, TheBuiltArchiveFillsEverySlotInTableOrder)
{
    ASSERT_EQ(InitFrom(BuiltFolder()), 0) << log_;
    EXPECT_EQ(Filled(), ShaderProgramPool::kSlotCount) << log_;
    // Starting at 0 asks the first id to be above 0 as well. Strictly rising ids show that the
    // programs were made in table order and that no two share an id.
    uint64_t previous = 0;
    for (const auto& slot : ShaderProgramPool::kSlots) {
        const auto& program = pool_.*slot.program;
        ASSERT_TRUE(program) << slot.pass;
        EXPECT_EQ(program->GetName(), slot.pass);
        EXPECT_GT(program->GetUniqueId(), previous) << slot.pass;
        previous = program->GetUniqueId();
    }
    // Find returns a pointer to the slot's program: null for these two names, and for a known pass
    // the same program that the member holds.
    EXPECT_EQ(pool_.Find("shader_test"), nullptr);
    EXPECT_EQ(pool_.Find("shader_ide_colored_flash"), nullptr);
    ASSERT_NE(pool_.Find("shader_geocorr_helper"), nullptr);
    EXPECT_EQ(*pool_.Find("shader_geocorr_helper"), pool_.shader_geocorr_helper);
}

TEST_F(ShaderPoolTest, AFolderWithoutTheArchiveFailsBeforeTryingTheMonitorDocument)
{
    EXPECT_EQ(InitFrom(Folder()), -7);
    EXPECT_EQ(Filled(), 0u);
    const std::string path = (dir_.path() / "shaders.dat").string();
    EXPECT_NE(log_.find("failed to open " + path), std::string::npos) << log_;
    EXPECT_EQ(log_.find("shader_texturemonitor"), std::string::npos) << log_;
}

TEST_F(ShaderPoolTest, ADamagedArchiveIsAZipError)
{
    // The file exists and opens with a zip signature, but no archive follows. The result is the
    // same -7 as for a missing file, so only the log tells the two apart.
    ASSERT_TRUE(ZelTest::WriteFileBytes(dir_.path() / "shaders.dat", "PK\x03\x04 this is no zip archive at all"));
    EXPECT_EQ(InitFrom(Folder()), -7);
    EXPECT_EQ(Filled(), 0u);
    EXPECT_NE(log_.find("Zip error, failed to open " + (dir_.path() / "shaders.dat").string()), std::string::npos)
        << log_;
}

TEST_F(ShaderPoolTest, AMissingPixelShaderLeavesTheTenMaskedSlotsEmpty)
{
    Files files = AweSomeTest::TreeShaders();
    ASSERT_EQ(files.erase("glsl/masked.ps"), 1u);
    WriteFolderArchive(files);
    // A program that cannot be built leaves its slot empty; init goes on with the others and still
    // returns 0.
    ASSERT_EQ(InitFrom(Folder()), 0) << log_;
    EXPECT_EQ(Filled(), ShaderProgramPool::kSlotCount - 10);
    size_t empty = 0;
    for (const auto& slot : ShaderProgramPool::kSlots) {
        const bool masked = std::string(slot.pass).find("mask") != std::string::npos;
        EXPECT_EQ(!(pool_.*slot.program), masked) << slot.pass;
        empty += masked ? 1 : 0;
    }
    EXPECT_EQ(empty, 10u);
    size_t messages = 0;
    const std::string message = "ShaderProgramPool: Error: Failed to load pixel shader 'glsl/masked.ps' from archive!";
    // Moving on one character from each hit counts every copy of the message, since each of the
    // ten slots reports the missing file for itself.
    for (size_t at = log_.find(message); at != std::string::npos; at = log_.find(message, at + 1)) {
        ++messages;
    }
    EXPECT_EQ(messages, 10u) << log_;
}

// The size limit holds for the entry's size; names are matched without regard to case.
struct EntryCase {
    const char* name;
    size_t size;
    bool compiled;
};

class ShaderPoolEntryTest : public ShaderPoolTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ShaderPoolEntryTest, TheTexturedPixelShaderIsUsedOnlyWithinTheLimit)
{
    const EntryCase& entry = GetParam();
    Files files = AweSomeTest::TreeShaders();
    std::string text = files.at("glsl/textured.ps");
    // The original entry goes, so only the entry under test can supply this shader.
    files.erase("glsl/textured.ps");
    // The filler stands in a line comment, so the text reaches the exact size and still compiles.
    text += "\n//";
    // Guards the subtraction below: sizes are unsigned, so a text longer than the entry would wrap
    // round to a huge count.
    ASSERT_LE(text.size(), entry.size);
    text.append(entry.size - text.size(), 'x');
    files[entry.name] = text;
    WriteFolderArchive(files);
    ASSERT_EQ(InitFrom(Folder()), 0) << log_;
    EXPECT_EQ(static_cast<bool>(pool_.shader_textured), entry.compiled) << log_;
    // This slot uses the same pixel shader and shares its fate, while shader_texcolarg does not
    // need it and must be filled in every case.
    EXPECT_EQ(static_cast<bool>(pool_.shader_ide_textured), entry.compiled);
    EXPECT_TRUE(pool_.shader_texcolarg);
    EXPECT_EQ(log_.find("Failed to load pixel shader 'glsl/textured.ps' from archive!") != std::string::npos,
              !entry.compiled)
        << log_;
}

INSTANTIATE_TEST_SUITE_P(Entries, ShaderPoolEntryTest,
                         ::testing::Values(EntryCase{"glsl/textured.ps", 8192, true},
                                           EntryCase{"glsl/textured.ps", 8193, false},
                                           EntryCase{"GLSL/Textured.PS", 600, true}));

TEST_F(ShaderPoolTest, AFailedCompilationTakesAnIdAndAMissingFileNone)
{
    Files files = AweSomeTest::TreeShaders();
    files["glsl/colored.ps"] = "void main() { this is no shader }";
    files.erase("glsl/positiononly.vs");
    WriteFolderArchive(files);
    ASSERT_EQ(InitFrom(Folder()), 0);
    EXPECT_FALSE(pool_.shader_colored);
    EXPECT_FALSE(pool_.shader_coloredarg);
    ASSERT_TRUE(pool_.shader_textured_texcoparams_rect);
    ASSERT_TRUE(pool_.shader_colored_flash);
    ASSERT_TRUE(pool_.shader_texcol);
    // With this id as n, the failed compilation of shader_colored takes n + 1, so the flash
    // program has n + 2 and shader_texcol n + 3. The missing file behind shader_coloredarg leaves
    // no gap.
    const uint64_t rect = pool_.shader_textured_texcoparams_rect->GetUniqueId();
    EXPECT_EQ(pool_.shader_colored_flash->GetUniqueId(), rect + 2);
    EXPECT_EQ(pool_.shader_texcol->GetUniqueId(), rect + 3);
    EXPECT_NE(log_.find("ShaderProgramPool: Shader compilation of vertex shader 'glsl/colored.vs' or pixel shader "
                        "'glsl/colored.ps' in file ''"),
              std::string::npos)
        << log_;
    EXPECT_NE(log_.find("Failed to load vertex shader 'glsl/positiononly.vs' from archive!"), std::string::npos);
}

TEST_F(ShaderPoolTest, TheDocumentStepsReportTheirFailures)
{
    ShaderProgramPool::Program program;
    ZelTest::CapturedLog log;
    AweSome::ShaderArchive archive;
    // init has not run in this test, so the pool has no renderer and the call returns -10.
    EXPECT_EQ(pool_.createShaderFromZelShaderFXDataString("<shader_fx/>", "x", archive, program), -10);
    std::unique_ptr<ZelShaderFXCore> core;
    EXPECT_EQ(ShaderProgramPool::CreateZelShaderFXCoreFromDataString("", core), -7);
    EXPECT_EQ(ShaderProgramPool::CreateZelShaderFXCoreFromDataString("<shader_fx", core), -7);
    EXPECT_EQ(ShaderProgramPool::CreateZelShaderFXCoreFromQtResource(QStringLiteral(":/data/none.xml"), core), -7);
    EXPECT_EQ(ShaderProgramPool::CreateZelShaderFXCoreFromQtResource(QStringLiteral(":/data/shader_line.xml"), core), 0);
    ASSERT_TRUE(core);
    ASSERT_NE(core->GetPassList(), nullptr);
    EXPECT_EQ(core->GetPassList()->size(), 2u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("ShaderProgramPool: Renderer not initialized!"), std::string::npos);
    // The newline is part of the search, so the longer message that goes on to name a resource
    // cannot satisfy it.
    EXPECT_NE(text.find("ShaderProgramPool: Error: Failed to load\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ShaderProgramPool: Error: Failed to parse\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ShaderProgramPool: Error: Failed to load ':/data/none.xml'"), std::string::npos) << text;
}

} // namespace
