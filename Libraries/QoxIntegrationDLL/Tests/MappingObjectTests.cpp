// The library's mapping over the scripted displays: documents saved by the
// model, and the temporary mapping made when there is no usable document.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Implementation/QoxIntegrationServiceImpl.h"
#include "Implementation/QoxMappingObject.h"
#include "Model/QoxCanvas.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "ScriptedMappingSupport.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TempDir.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value-initialised struct is all zeroes and at most size - 1 bytes are copied, so the path
// stays terminated even when a long one is cut short.
QOXINTEGRATION_MAPPING_DESC DescOf(const std::filesystem::path& path)
{
    QOXINTEGRATION_MAPPING_DESC desc{};
    std::strncpy(desc.mappingPath, path.c_str(), sizeof(desc.mappingPath) - 1);
    return desc;
}

// The model on the left saves as the editor does; the library's mapping,
// made for a service of the library's own kind, loads on the same displays.
class MappingObjectTest : public QoxTest::ScriptedMappingTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the next line already uses manager_.
        ScriptedMappingTest::SetUp();
        manager_->DisplayHasReconfigured();
    }
    void TearDown() override
    {
        // The mapping goes before the service, since it holds a reference on it; the count of 0
        // expected below is reached only once every mapping a test made has been released.
        if (mapping_ != nullptr) {
            mapping_->Release();
        }
        // The service goes with the mapping's reference.
        EXPECT_EQ(service_->Release(), 0);
        masks_.Destroy();
        ScriptedMappingTest::TearDown();
    }

    // Writes the model under the root element MIROVANE to path_. A failed assertion here leaves
    // only this helper, not the calling test, which would then go on to Load.
    void Save()
    {
        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
        document.InsertEndChild(root);
        manager_->Save(root);
        ASSERT_EQ(document.SaveFile(path_.c_str()), tinyxml2::XML_SUCCESS);
    }

    // Makes a mapping from whatever lies at path_, with x and y as the position of the host's
    // window. The defaults are far outside the scripted displays, so no display counts as the
    // host's and a temporary mapping leaves no group out.
    int32_t Load(int32_t x = -100000, int32_t y = -100000)
    {
        // The old pointer is overwritten without a release, so a test that loads twice must
        // release the first mapping itself.
        mapping_ = new QoxMappingObject(*service_, *scripted_);
        // The capture spans Create alone; its text is copied to log_ before it ends, so log_
        // describes the latest load only.
        ZelTest::CapturedLog log;
        const int32_t result = mapping_->Create(DescOf(path_), x, y);
        log_ = log.Text();
        return result;
    }

    // Usable only after Load, as neither the mapping nor its output manager is checked for null.
    QoxOutputManager& Loaded() const { return *mapping_->GetOutputManager(); }

    // Surface names of the loaded model's groups, by group name.
    std::multiset<std::string> SurfaceNames() const
    {
        // A multiset keeps two surfaces of the same name as two entries, so an unwanted duplicate
        // shows up in a comparison.
        std::multiset<std::string> names;
        for (auto it = Loaded().GetOutputGroupIteratorBegin(); it != Loaded().GetOutputGroupIteratorEnd(); ++it) {
            for (const auto& [id, output] : it->second->GetVirtualScreenOutputs()) {
                names.insert(output->GetName());
            }
        }
        return names;
    }

    ZelTest::TempDir dir_;
    // Members are initialised in the order of declaration, so dir_ has to stay above this line.
    // The file itself does not exist until a test writes it, which is how the tests without a
    // document work.
    std::filesystem::path path_ = dir_.path() / "Mapping.xml";
    QoxIntegrationServiceImpl* service_ = new QoxIntegrationServiceImpl();
    QoxMappingObject* mapping_ = nullptr;
    QoxMaskSourcePool masks_;
    std::string log_;
};

TEST_F(MappingObjectTest, ADocumentSavedByTheModelLoadsWithItsZonesCanvasAndMasks)
{
    QoxOutputGroup* group = Holder("Panel 1").first;
    ASSERT_NE(group, nullptr);
    group->SetCanvasSize(1600, 900);
    // The ids are kept because the document carries them over: the same surfaces are looked up by
    // them in the loaded model further down.
    const Qoxuid first = group->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    const Qoxuid second = group->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, true);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    const std::filesystem::path mask = dir_.path() / "mask.png";
    // Unequal sides, so that a swapped width and height would be noticed.
    FIBITMAP* picture = FreeImage_Allocate(6, 5, 32);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture, mask.c_str(), 0));
    FreeImage_Unload(picture);
    group->GetVirtualScreenOutput(first)->SetMaskSource(masks_.LoadSourceImage(mask.wstring()));
    group->GetVirtualScreenOutput(first)->SetMaskEnabled(true);
    Save();

    ASSERT_EQ(Load(), 0) << log_;
    EXPECT_TRUE(Has(log_, "Creating a mapping in QoxIntegration library")) << log_;
    // The result alone proves little: an unreadable document also gives 0, by way of a temporary
    // mapping. The absence of that message shows that the document itself was used.
    EXPECT_FALSE(Has(log_, "temporary mapping")) << log_;
    const std::vector<QOX_IPC_DATA::RenderZoneInfo>& saved = manager_->GetCanvas()->GetZones();
    ASSERT_EQ(saved.size(), 2u);
    ASSERT_EQ(mapping_->GetRenderZoneCount(), 2);
    // The array must have exactly the length of the zone count; another length is refused with
    // -10.
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones(2);
    ASSERT_EQ(mapping_->GetRenderZones(zones), 0);
    // The zones are compared byte for byte with those of the saving model, so the order of the
    // zones counts as well as every field.
    EXPECT_EQ(std::memcmp(zones.data(), saved.data(), 2 * sizeof(QOX_IPC_DATA::RenderZoneInfo)), 0);

    // Bytes 12 to 15 stay the host's.
    QOX_IPC_DATA::CanvasInfo canvas;
    // A fill other than zero tells a byte that was left alone from one that was set to 0.
    std::memset(&canvas, 0x5A, sizeof(canvas));
    ASSERT_EQ(mapping_->GetCanvasInfo(canvas), 0);
    EXPECT_EQ(canvas.width, manager_->GetCanvas()->GetCanvasResolution().x);
    EXPECT_EQ(canvas.height, manager_->GetCanvas()->GetCanvasResolution().y);
    EXPECT_EQ(canvas.adapter, 0);
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(&canvas) + 12;
    EXPECT_EQ(std::vector<uint8_t>(tail, tail + 4), std::vector<uint8_t>(4, 0x5A));

    // The mask came back through the library's pool, read from its file.
    QoxOutputGroup* loaded = nullptr;
    for (auto it = Loaded().GetOutputGroupIteratorBegin(); it != Loaded().GetOutputGroupIteratorEnd(); ++it) {
        if (it->second->GetVirtualScreenOutput(first) != nullptr) {
            loaded = it->second;
        }
    }
    ASSERT_NE(loaded, nullptr);
    // The cast gives null both for a surface without a mask and for a source of another kind, so
    // the assertion below covers both.
    const auto* source = dynamic_cast<const QoxImageSource*>(loaded->GetVirtualScreenOutput(first)->GetMaskSource());
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetBitmap(), nullptr);
    EXPECT_EQ(source->GetBitmap()->GetWidth(), 6);
    EXPECT_EQ(source->GetBitmap()->GetHeight(), 5);
    // The second surface never had a mask, so null here shows that the mask came back on its own
    // surface only.
    EXPECT_EQ(loaded->GetVirtualScreenOutput(second)->GetMaskSource(), nullptr);
}

// Full-screen windows come from enabled groups only: the display of the
// host's window is left out of the temporary mapping.
TEST_F(MappingObjectTest, FullscreenWindowsAreThoseOfTheEnabledGroups)
{
    // The window at (10, 10) lies on the only display, so its group is left out and no full-screen
    // window remains; loading still succeeds.
    Show({1});
    ASSERT_EQ(Load(10, 10), 0) << log_;
    EXPECT_FALSE(mapping_->AreThereAnyFullscreenWindowsEnabled());
    mapping_->Release();
    // With a second display there is one group away from the window, and that one is enough to
    // turn the answer to true.
    Show({1, 2});
    ASSERT_EQ(Load(10, 10), 0) << log_;
    EXPECT_TRUE(mapping_->AreThereAnyFullscreenWindowsEnabled());
}

TEST_F(MappingObjectTest, AnArrayOfTheWrongLengthGetsMinusTenAndIsLeftAlone)
{
    // One surface on each of two groups makes two zones, so the lengths 1 and 3 tried below miss
    // the right one by one on either side.
    Holder("Panel 1").first->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    Holder("Panel 2").first->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    Save();
    ASSERT_EQ(Load(), 0) << log_;
    ASSERT_EQ(mapping_->GetRenderZoneCount(), 2);
    for (const size_t size : {size_t{1}, size_t{3}}) {
        std::vector<QOX_IPC_DATA::RenderZoneInfo> zones(size);
        // The pattern makes a partial write visible: each byte must still be 0x33 after the
        // refusal.
        std::memset(zones.data(), 0x33, size * sizeof(QOX_IPC_DATA::RenderZoneInfo));
        EXPECT_EQ(mapping_->GetRenderZones(zones), -10) << size;
        const auto* bytes = reinterpret_cast<const uint8_t*>(zones.data());
        EXPECT_TRUE(std::all_of(bytes, bytes + size * sizeof(QOX_IPC_DATA::RenderZoneInfo),
                                [](uint8_t b) { return b == 0x33; }))
            << size;
    }
}

// One row of the table below: a result of 0 stands for the fallback to a temporary mapping, and a
// null message means that no log text is expected for that row.
struct BadDocument {
    const char* name;
    const char* text;
    int32_t result;
    const char* message;
};

// Only text that is not well-formed XML falls back to a temporary mapping. A document that parses
// but has the wrong root, no elements or refused content makes Create fail with a negative result.
TEST_F(MappingObjectTest, DocumentsTheLibraryCannotUseGiveTheirResults)
{
    const std::vector<BadDocument> documents = {
        {"broken XML", "<MIROVANE><OUTPUTMANAGER", 0, "Could not load mapping file ("},
        {"another root", "<EDITOR><OUTPUTMANAGER VERSION=\"3\"/></EDITOR>", -5, "Could not find master node"},
        {"a root without content", "<MIROVANE>text only</MIROVANE>", -1, nullptr},
        {"content the model refuses", "<MIROVANE><GROUPS/></MIROVANE>", -5, "Parse error"},
    };
    for (const BadDocument& document : documents) {
        SCOPED_TRACE(document.name);
        ASSERT_TRUE(ZelTest::WriteFileBytes(path_, document.text));
        // There is no mapping yet on the first pass; later passes release the one before, and the
        // last is left to the code after the loop.
        if (mapping_ != nullptr) {
            mapping_->Release();
        }
        EXPECT_EQ(Load(), document.result) << log_;
        if (document.message != nullptr) {
            EXPECT_TRUE(Has(log_, document.message)) << log_;
        }
        // Comparing the two truths checks both directions: a result of 0 must come with the
        // temporary mapping, and a failure must come without it.
        EXPECT_EQ(Has(log_, "Creating a temporary mapping in the memory of the application"), document.result == 0)
            << log_;
    }
    // The parse error names the file, tinyxml2's error name and its text.
    ASSERT_TRUE(ZelTest::WriteFileBytes(path_, "<MIROVANE><OUTPUTMANAGER"));
    mapping_->Release();
    Load();
    // Only the start of the error name is matched, so the test does not depend on which parse
    // error tinyxml2 reports.
    EXPECT_TRUE(Has(log_, "Could not load mapping file (" + path_.string() + ") (XML_ERROR_")) << log_;
}

// No document: every group but the one whose display holds the host's window
// gets one whole-group surface named after its group.
TEST_F(MappingObjectTest, WithoutADocumentEachOtherDisplayGetsOneWholeSurface)
{
    Show({1, 2, 3});
    // The host's window on the right and bottom edges of the second display.
    ASSERT_EQ(Load(1920 * 2, 1080), 0);
    EXPECT_TRUE(Has(log_, "Mapping file does not exist (" + path_.string() + ").")) << log_;
    EXPECT_TRUE(Has(log_, "Creating a temporary mapping in the memory of the application")) << log_;
    // A group's state is read from the active flag of its display info, collected by name so that
    // the order of the groups does not matter.
    std::map<std::string, bool> enabled;
    for (auto it = Loaded().GetOutputGroupIteratorBegin(); it != Loaded().GetOutputGroupIteratorEnd(); ++it) {
        enabled[it->second->GetName()] = it->second->GetDisplayInfo().active != 0;
    }
    // The point is on the right edge of display 2 and the left edge of display 3.
    EXPECT_EQ(enabled, (std::map<std::string, bool>{{"Panel 1", true}, {"Panel 2", false}, {"Panel 3", false}}));
    EXPECT_EQ(SurfaceNames(), (std::multiset<std::string>{"Default Surface (Panel 1)"}));
    for (auto it = Loaded().GetOutputGroupIteratorBegin(); it != Loaded().GetOutputGroupIteratorEnd(); ++it) {
        for (const auto& [id, output] : it->second->GetVirtualScreenOutputs()) {
            const auto* geometry = dynamic_cast<const QoxGeometryRotRectangle*>(output->GetGeometry());
            ASSERT_NE(geometry, nullptr);
            // A half size of 1 around centre 0 reaches from -1 to 1, the full width of the group;
            // the same half size is expected in height.
            EXPECT_FLOAT_EQ(geometry->GetRectangle().half.x, 1.0f);
            EXPECT_FLOAT_EQ(geometry->GetRectangle().half.y, 1.0f);
            EXPECT_FLOAT_EQ(geometry->GetRectangle().centre.x, 0.0f);
            ASSERT_NE(output->GetSampling(), nullptr);
            EXPECT_EQ(output->GetSampling()->GetName(), "Default Surface (Panel 1)");
        }
    }
    // The one enabled group has one surface, which makes one zone; the two groups left out add
    // none.
    EXPECT_EQ(mapping_->GetRenderZoneCount(), 1);
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones(1);
    EXPECT_EQ(mapping_->GetRenderZones(zones), 0);
}

TEST_F(MappingObjectTest, TheSecondGroupOfANameGetsANumberedSurface)
{
    std::vector<GPU::ProvidedDisplay> displays;
    for (const uint32_t id : {1u, 2u, 3u}) {
        GPU::ProvidedDisplay display;
        display.identifier = id;
        // Ids 1, 2 and 3 give x = 0, 1920 and 3840, so the displays stand side by side without
        // overlapping.
        display.x = static_cast<int32_t>(id - 1) * 1920;
        display.width = 1920;
        display.height = 1080;
        display.refreshRate = 60;
        // Displays 1 and 2 share a name, and their groups take it over, which forces the numbering
        // of the surface names.
        display.name = id == 3 ? "Side" : "Twin";
        displays.push_back(display);
        provider_->SetModes(id, {{1920, 1080, 60}});
    }
    provider_->SetDisplays(displays);
    // The default position is off all three displays, so each group gets its surface and three
    // names are expected.
    ASSERT_EQ(Load(), 0) << log_;
    EXPECT_EQ(SurfaceNames(), (std::multiset<std::string>{"Default Surface (Twin)", "Default Surface (Twin) (1)",
                                                          "Default Surface (Side)"}));
}

} // namespace
