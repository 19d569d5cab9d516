// Whole mappings written to the mapping document and read back, over the
// scripted displays.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tinyxml2.h>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "ScriptedMappingSupport.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TempDir.h"

namespace {

using QoxTest::SurfaceRecorder;
using SavedGroupTexts = std::map<std::string, std::string>;

// The same groups by name; for a group that differs, the first line that does.
void ExpectSameGroups(const SavedGroupTexts& actual, const SavedGroupTexts& expected, const std::string& what = {})
{
    // Names are compared first. A failed ASSERT leaves this function, so the lookup by name below
    // can't meet a missing group. Both maps are sorted by name, which makes the two lists
    // comparable in order.
    std::vector<std::string> names;
    for (const auto& [name, text] : expected) {
        names.push_back(name);
    }
    std::vector<std::string> actualNames;
    for (const auto& [name, text] : actual) {
        actualNames.push_back(name);
    }
    ASSERT_EQ(actualNames, names) << what;
    for (const auto& [name, text] : expected) {
        std::istringstream a(actual.at(name));
        std::istringstream e(text);
        std::string lineA;
        std::string lineE;
        int line = 1;
        for (; std::getline(e, lineE); ++line) {
            if (!std::getline(a, lineA) || lineA != lineE) {
                ADD_FAILURE() << what << " group " << name << " line " << line << ": " << lineA << " instead of "
                              << lineE;
                // One difference usually shifts the lines after it, so a group reports its first
                // one and the loop goes on to the next group.
                break;
            }
        }
    }
}

// Round trips run through this fixture: a mapping is built on the manager of the base, saved to a
// tree or a text, restored from text, and saved again for comparison. Comparisons go by group
// name, because a load gives groups new ids. SavedGroups suits a load into the same manager, while
// SavedGroupValues also drops what depends on the displays and suits a new manager.
class MappingDocumentTest : public QoxTest::ScriptedMappingTest {
protected:
    void SetUp() override
    {
        // The base goes first, as the manager is used right after it. The manager gets its picture
        // pool before it is told about the displays, and tests that make a new manager repeat this
        // order.
        ScriptedMappingTest::SetUp();
        manager_->SetSourcePool(&pool_);
        manager_->DisplayHasReconfigured();
    }

    void TearDown() override
    {
        // The pool is emptied after the base has been torn down, the reverse of the order in
        // SetUp.
        ScriptedMappingTest::TearDown();
        pool_.RemoveAllSources();
    }

    // Writes a small picture of one colour into the temporary directory and returns its path in
    // the wide form that LoadSourceImage is given. Saving is checked with EXPECT, since the
    // function returns a value.
    std::wstring WritePicture(const std::string& name)
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 10));
        const std::filesystem::path path = dir_.path() / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.wstring();
    }

    // Tests look groups up again by name after a load, as an id noted before it may no longer fit.
    // The result is nullptr when no group has the name, so callers that expect one assert it
    // first.
    QoxOutputGroup* GroupNamed(const std::string& name) const
    {
        for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
            if (it->second->GetName() == name) {
                return it->second;
            }
        }
        return nullptr;
    }

    // The cast is unchecked, so the side passed in must have been created as VSGEOM_GRID.
    static QoxGeometryGrid& GridOf(QoxVirtualScreen* side) { return *static_cast<QoxGeometryGrid*>(side->GetGeometry()); }

    // Both displays in one group (arrangement B, A) with a soft edge, every
    // surface kind, a bent grid, a mask, a geometric correction, a colour
    // correction and a new drawing order; and a draft group with a spanning
    // output, a custom resolution and a picture as its test screen.
    void BuildWholeMapping()
    {
        // ASSERT in this helper leaves the helper, not the test that called it. The tests notice a
        // mapping that is only partly built through their own checks on names and counts.
        QoxOutputGroup* wall = Holder("Panel 1").first;
        QoxOutputGroup* second = Holder("Panel 2").first;
        ASSERT_NE(wall, nullptr);
        ASSERT_NE(second, nullptr);
        QoxOutputManager::IdList surfaces;
        QoxOutputManager::IdList outputs;
        // The outputs of the second group move into the wall, and the second group isn't used
        // after this. The two lists are filled by the call and aren't needed here.
        manager_->MergeGroups(second->GetId(), wall->GetId(), surfaces, outputs);
        ASSERT_EQ(wall->GetOutputCount(), 2);
        manager_->SetOutputGroupName(wall->GetId(), "Wall");
        ScreenArrangement arrangement = wall->GetScreenArrangement();
        // The swap makes the arrangement differ from the order in which the cells were first laid
        // out. A load that merely rebuilt the default order would therefore be noticed.
        std::swap(arrangement.cells[0], arrangement.cells[1]);
        wall->SetScreenArrangement(arrangement);
        const Qoxuid left = arrangement.cells[0];
        // Kept as the display's identifier and not as an output id, because another manager gives
        // its outputs ids of its own.
        firstCell_ = wall->GetOutput(left)->GetUniqueIdentifier();
        wall->SetSEWidth(left, QoxSpanElement::EdgeRight, 240);
        wall->SetSECurve(left, QoxSpanElement::EdgeRight, 0.75);
        wall->SetCanvasSize(2048, 1024);

        const Qoxuid triangle = wall->CreateAndInitVirtualScreen(VSGEOM_TRIANGLE, VSGEOM_ROTRECTANGLE, true);
        const Qoxuid rotated = wall->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
        const Qoxuid grid = wall->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, true);
        QoxVirtualScreenOutput* gridOutput = wall->GetVirtualScreenOutput(grid);
        // Adds points at x = 0.2, 0.45 and 0.7 with y = 0.3, so that the saved grid has more than
        // its corners.
        for (int k = 0; k < 3; ++k) {
            GridOf(gridOutput).GetGrid().AddControlPoint({0.2f + 0.25f * static_cast<float>(k), 0.3f});
        }
        // This moves the grid object beneath the geometry, so the surface is reconstructed
        // afterwards to bring its mesh in line.
        GridOf(gridOutput).GetGrid().Move({0.125f, -0.25f});
        gridOutput->Reconstruct(false);
        wall->GetVirtualScreenOutput(rotated)->Move({0.25f, 0.5f}, false);
        // Locked, hidden, high quality, masked and inverted are set on different surfaces, each
        // away from a plain new surface, so that a value lost on the way shows as a changed line
        // in the saved text.
        wall->GetVirtualScreenOutput(rotated)->SetLocked(true, false);
        wall->GetVirtualScreenOutput(triangle)->SetVisible(false, false);
        wall->SetVirtualScreensUseHighQualityRendering(rotated, true);
        QoxVirtualScreenOutput* masked = wall->GetVirtualScreenOutput(triangle);
        masked->SetMaskSource(pool_.LoadSourceImage(WritePicture("mask.png")));
        masked->SetMaskEnabled(true);
        masked->SetMaskInverted(true);
        // The grid was created last. Moving it to place 0 gives a drawing order that isn't the
        // order of creation, so the order itself has to be saved and restored.
        wall->MoveVirtualScreenOutputZOrder(grid, 0, false);

        QoxOutput* right = wall->GetOutput(arrangement.cells[1]);
        QoxSpanElement* span = right->GetSpanElements()[0];
        span->GetGeometricCorrection()->SetEnabled(true);
        span->GetGeometricCorrection()->Move({0.0f, 0.125f}, false);
        // Both values have few digits but aren't whole numbers, so a correction read back as an
        // integer would change the text.
        span->GetColorCorrection().gammaRed = 1.8;
        span->GetColorCorrection().brightness = 0.625;

        QoxOutputGroup* draft = manager_->GetOutputGroup(manager_->CreateDraftOutput());
        ASSERT_NE(draft, nullptr);
        // A span of two by one gives the single output of the draft two span elements, which a
        // later test counts after loading.
        draft->GetOutputIteratorBegin()->second->SetDisplaySpan({2, 1});
        // As the editor does: a custom resolution goes with screen mode 1.
        draft->SetGroupResolution(1000, 700, true, 0);
        draft->SetGroupScreenMode(1);
        draft->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_TRIANGLE, true);
        draft->SetGroupOutputTestScreenMode(static_cast<EGROUPTESTPATTERNMODE>(2));
        // The space in the file name is deliberate material for the round trip: the name is
        // compared in full after a load.
        draft->SetGroupOutputTestScreenSource(pool_.LoadSourceImage(WritePicture("test screen.png")));
    }

    void SaveInto(tinyxml2::XMLDocument& document) const
    {
        // Cleared first, so a document can be used again. The outer element is made here, and Save
        // puts OUTPUTMANAGER beneath it, which is where RestoreText looks for it.
        document.Clear();
        tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
        document.InsertEndChild(root);
        manager_->Save(root);
    }

    bool RestoreText(const std::string& text)
    {
        // The parsed document is a member and so remains in place after the call, until the next
        // load replaces it. The result is the manager's own answer, which lets tests expect a
        // refusal as well.
        loaded_.Clear();
        EXPECT_EQ(loaded_.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
        return manager_->Restore(loaded_.RootElement()->FirstChildElement("OUTPUTMANAGER"));
    }

    // Each saved group's element by name, without the ids a load draws anew:
    // the group's and its geometric corrections'.
    SavedGroupTexts SavedGroups() const
    {
        tinyxml2::XMLDocument document;
        SaveInto(document);
        SavedGroupTexts groups;
        const tinyxml2::XMLElement* mapping =
            document.RootElement()->FirstChildElement("OUTPUTMANAGER")->FirstChildElement("MAPPING");
        for (const tinyxml2::XMLElement* group = mapping->FirstChildElement("OUTPUT_GROUP"); group != nullptr;
             group = group->NextSiblingElement("OUTPUT_GROUP")) {
            // The clone belongs to the same document but isn't linked into its tree. Attributes
            // can be removed from it without disturbing the walk over the siblings, and it is
            // deleted again at the end of the round.
            tinyxml2::XMLElement* copy = group->DeepClone(&document)->ToElement();
            copy->DeleteAttribute("ID");
            StripCorrectionIds(*copy);
            tinyxml2::XMLPrinter printer;
            copy->Accept(&printer);
            // Keyed by name, so group names have to differ within a mapping: a second group of the
            // same name would replace the first.
            groups[group->Attribute("NAME")] = printer.CStr();
            document.DeleteNode(copy);
        }
        return groups;
    }

    // Goes down through the whole subtree, since corrections sit at some depth inside a group. The
    // element passed in is not changed itself, which is why the caller removes the group's own ID.
    static void StripCorrectionIds(tinyxml2::XMLElement& element)
    {
        for (tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            if (std::string(child->Name()) == "GEOMETRY_CORRECTION") {
                child->DeleteAttribute("ID");
            }
            StripCorrectionIds(*child);
        }
    }

    // The saved groups without what a load draws anew or takes from the
    // displays found: every id of an output and its spans, and the
    // displays' labels.
    SavedGroupTexts SavedGroupValues(const tinyxml2::XMLElement* mapping = nullptr) const
    {
        // Declared outside the branch because the mapping found in it points into this document.
        // When a mapping from another document is passed, this one merely owns the clones.
        tinyxml2::XMLDocument document;
        if (mapping == nullptr) {
            SaveInto(document);
            mapping = document.RootElement()->FirstChildElement("OUTPUTMANAGER")->FirstChildElement("MAPPING");
        }
        SavedGroupTexts groups;
        for (const tinyxml2::XMLElement* group = mapping->FirstChildElement("OUTPUT_GROUP"); group != nullptr;
             group = group->NextSiblingElement("OUTPUT_GROUP")) {
            tinyxml2::XMLElement* copy = group->DeepClone(&document)->ToElement();
            copy->DeleteAttribute("ID");
            StripIdentities(*copy);
            tinyxml2::XMLPrinter printer;
            copy->Accept(&printer);
            groups[group->Attribute("NAME")] = printer.CStr();
            document.DeleteNode(copy);
        }
        return groups;
    }

    static void StripIdentities(tinyxml2::XMLElement& element)
    {
        for (tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string name = child->Name();
            if (name == "GEOMETRY_CORRECTION" || name == "OUTPUT" || name == "SPAN_ELEMENT") {
                child->DeleteAttribute("ID");
            }
            // Removed from children of any name. Where the attribute is absent, tinyxml2 leaves
            // the element as it is.
            child->DeleteAttribute("GPUName");
            StripIdentities(*child);
        }
    }

    // The full text with ids and display labels. It serves as input for a load, and for exact
    // comparison where no load may have taken place or where both texts come from the same state.
    std::string SavedText() const
    {
        tinyxml2::XMLDocument document;
        SaveInto(document);
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        return printer.CStr();
    }

    // The document's text as the mapping writes it, without a tree.
    std::string WrittenText() const
    {
        // Uses the overload of Save that writes to a printer. The outer element is opened and
        // closed by hand, to match the one SaveInto creates in its tree.
        tinyxml2::XMLPrinter printer;
        printer.OpenElement("MIROVANE");
        manager_->Save(printer);
        printer.CloseElement();
        return printer.CStr();
    }

    ZelTest::TempDir dir_;
    QoxMaskSourcePool pool_;
    // The display identifier of the wall's first cell.
    std::string firstCell_;
    tinyxml2::XMLDocument loaded_;
};

TEST_F(MappingDocumentTest, AWholeMappingReadsBackToAnEqualDocument)
{
    BuildWholeMapping();
    const SavedGroupTexts before = SavedGroups();
    ASSERT_EQ(before.size(), 2u);
    const std::string text = SavedText();

    // The text is loaded into the manager that still holds the mapping, so the load has to replace
    // the groups, take over their outputs and keep the output ids that SavedGroups leaves in the
    // text.
    ASSERT_TRUE(RestoreText(text));
    ExpectSameGroups(SavedGroups(), before);
    // The merged-away group and the groups made for the displays are pruned.
    EXPECT_EQ(GroupCount(), 2);
    QoxOutputGroup* wall = GroupNamed("Wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetScreenArrangement().columns, 2);
    for (auto it = wall->GetOutputIteratorBegin(); it != wall->GetOutputIteratorEnd(); ++it) {
        EXPECT_TRUE(it->second->IsConnected());
    }
    // Read from the objects and not from the saved text, so a value that was merely carried
    // through would not be enough.
    EXPECT_EQ(wall->GetDisplayInfo().canvasSize, Zel::Vector2D<int>(2048, 1024));
    EXPECT_EQ(wall->GetDrawingOrder().size(), 3u);
    EXPECT_EQ(manager_->GetCanvas()->GetZones().size(), 4u);

    // A second load of the same document changes nothing either.
    ASSERT_TRUE(RestoreText(text));
    ExpectSameGroups(SavedGroups(), before);
}

// A new editor over the same displays finds them again by their identifiers.
TEST_F(MappingDocumentTest, ASavedMappingFindsItsDisplaysInAnotherEditor)
{
    BuildWholeMapping();
    const std::string text = SavedText();
    // The old manager and its groups are destroyed by this assignment. Only the text and the
    // identifier in firstCell_ are carried over, and every group pointer is fetched anew below.
    manager_ = std::make_unique<QoxOutputManager>();
    ASSERT_TRUE(manager_->Init(scripted_.get()));
    manager_->SetSourcePool(&pool_);
    // Makes the groups for the displays before the load, so the saved outputs have something to be
    // matched with.
    manager_->DisplayHasReconfigured();

    ASSERT_TRUE(RestoreText(text));
    EXPECT_EQ(GroupCount(), 2);
    QoxOutputGroup* wall = GroupNamed("Wall");
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->GetOutputCount(), 2);
    const ScreenArrangement& arrangement = wall->GetScreenArrangement();
    ASSERT_EQ(arrangement.cells.size(), 2u);
    // The saved arrangement, not the order of the output ids.
    EXPECT_EQ(wall->GetOutput(arrangement.cells[0])->GetUniqueIdentifier(), firstCell_);
    EXPECT_TRUE(wall->GetOutput(arrangement.cells[0])->IsConnected());
    EXPECT_EQ(wall->GetSEWidth(arrangement.cells[0], QoxSpanElement::EdgeRight), 240u);
    QoxOutputGroup* draft = GroupNamed("Draft Display 1");
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(draft->IsDraft());
    // These follow the draft's settings from the build: 1000 by 700 as custom resolution with a
    // refresh rate of 0, and two span elements on an output that no display stands behind.
    EXPECT_EQ(draft->GetDisplayInfo().useCustomResolution, 1);
    EXPECT_EQ(draft->GetDisplayInfo().currentResolution, (QoxResolution{1000, 700, 0}));
    ASSERT_NE(draft->GetGroupOutputTestScreenSource(), nullptr);
    EXPECT_EQ(draft->GetGroupOutputTestScreenSource()->GetPath().GetName(), L"test screen.png");
    ASSERT_EQ(draft->GetOutputCount(), 1);
    EXPECT_FALSE(draft->GetOutputIteratorBegin()->second->IsConnected());
    EXPECT_EQ(draft->GetOutputIteratorBegin()->second->GetSpanElements().size(), 2u);
}

// A load that fails in its second group puts the mapping in hand back: the
// outputs the first group took return, and the surfaces come back.
TEST_F(MappingDocumentTest, AFailedLoadPutsBackTheMappingInHand)
{
    BuildWholeMapping();
    QoxOutputGroup* wall = GroupNamed("Wall");
    const Qoxuid wallId = wall->GetId();
    const size_t zones = manager_->GetCanvas()->GetZones().size();
    // The surfaces come back as the very objects, a soft-removed one (kept
    // for undo) included.
    const std::map<Qoxuid, QoxVirtualScreenOutput*> surfaces = wall->GetVirtualScreenOutputs();
    std::vector<Qoxuid> order;
    for (const QoxVirtualScreenOutput* output : wall->GetDrawingOrder()) {
        order.push_back(output->GetId());
    }
    // A fourth surface is created and then removed softly. It is no longer part of the live
    // mapping but still exists in the group, and a failed load must not lose it.
    const Qoxuid removed = wall->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    wall->RemoveVirtualScreen(true, removed);
    // Taken after the removal, so that it describes the state directly before the load.
    const SavedGroupTexts before = SavedGroups();

    // The saved mapping with a broken last group: the first one takes both
    // displays' outputs before the second fails.
    tinyxml2::XMLDocument document;
    SaveInto(document);
    tinyxml2::XMLElement* mapping = document.RootElement()->FirstChildElement("OUTPUTMANAGER")->FirstChildElement("MAPPING");
    // Appended after the good groups, so that these have been read when the load fails. It has a
    // name and a background but no GROUP_RESOLUTION, which is what the expected message is about.
    tinyxml2::XMLElement* broken = mapping->InsertNewChildElement("OUTPUT_GROUP");
    broken->SetAttribute("NAME", "Broken");
    broken->InsertNewChildElement("GROUP_BACKGROUND");
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);

    ZelTest::CapturedLog log;
    EXPECT_FALSE(RestoreText(printer.CStr()));
    EXPECT_NE(log.Text().find("Could not find resolution element!"), std::string::npos);
    ExpectSameGroups(SavedGroups(), before);
    // The same id must lead to the same object, so pointers held elsewhere stay usable after a
    // failed load.
    EXPECT_EQ(manager_->GetOutputGroup(wallId), wall);
    EXPECT_EQ(GroupNamed("Broken"), nullptr);
    EXPECT_EQ(manager_->GetCanvas()->GetZones().size(), zones);
    ASSERT_NE(wall->GetVirtualScreenOutput(removed), nullptr);
    EXPECT_TRUE(wall->GetVirtualScreenOutput(removed)->IsRemoved());
    for (const auto& [id, output] : surfaces) {
        EXPECT_EQ(wall->GetVirtualScreenOutput(id), output);
    }
    std::vector<Qoxuid> orderAfter;
    for (const QoxVirtualScreenOutput* output : wall->GetDrawingOrder()) {
        // The expected order was noted before the removed surface existed, so that surface is
        // skipped here.
        if (output->GetId() != removed) {
            orderAfter.push_back(output->GetId());
        }
    }
    EXPECT_EQ(orderAfter, order);
}

TEST_F(MappingDocumentTest, ATooNewDocumentLeavesTheMappingUntouched)
{
    BuildWholeMapping();
    const std::string before = SavedText();
    // Watches the surfaces of the wall. Equal text alone would also fit a mapping taken apart and
    // put back, but an empty list of payloads shows that no surface change was announced on the
    // way.
    SurfaceRecorder surfaces(GroupNamed("Wall")->GetVSManagementNotifier());
    ZelTest::CapturedLog log;
    // Version 3 is one above the 2 used by the current documents in these tests. The version is
    // refused before the empty mapping can replace anything.
    EXPECT_FALSE(RestoreText(R"(<MIROVANE><OUTPUTMANAGER VERSION="3"><MAPPING/></OUTPUTMANAGER></MIROVANE>)"));
    EXPECT_NE(log.Text().find("file format too new"), std::string::npos);
    EXPECT_EQ(SavedText(), before);
    EXPECT_TRUE(surfaces.payloads.empty());
}

// The group element's own rules, one saved group changed at a time.
TEST_F(MappingDocumentTest, GroupElementEdgeCases)
{
    // Two outputs in the arrangement (B, A), and no surfaces.
    QoxOutputGroup* wall = Holder("Panel 1").first;
    QoxOutputManager::IdList surfaces;
    QoxOutputManager::IdList outputs;
    manager_->MergeGroups(Holder("Panel 2").first->GetId(), wall->GetId(), surfaces, outputs);
    // The cells are swapped so that the checks below can tell the order of the arrangement from
    // the order of the output ids.
    ScreenArrangement arrangement = wall->GetScreenArrangement();
    std::swap(arrangement.cells[0], arrangement.cells[1]);
    wall->SetScreenArrangement(arrangement);
    tinyxml2::XMLDocument document;
    SaveInto(document);
    tinyxml2::XMLElement* group =
        document.RootElement()->FirstChildElement("OUTPUTMANAGER")->FirstChildElement("MAPPING")->FirstChildElement(
            "OUTPUT_GROUP");
    ASSERT_NE(group, nullptr);
    const tinyxml2::XMLElement* first = group->FirstChildElement("OUTPUT");
    ASSERT_NE(first, nullptr);
    // Outputs are written in the order of the arrangement, so the first OUTPUT element is the
    // first cell.
    EXPECT_EQ(Qoxuid(first->UnsignedAttribute("ID")), arrangement.cells[0]);
    const tinyxml2::XMLElement* cell = group->FirstChildElement("SCREEN_ARRANGEMENT")->FirstChildElement("ARRANGEMENT");
    ASSERT_NE(cell, nullptr);
    // A cell names its output by the display's identifier, which still fits when a later load
    // gives the output another id.
    EXPECT_EQ(std::string(cell->Attribute("uid")), wall->GetOutput(arrangement.cells[0])->GetUniqueIdentifier());
    ASSERT_NE(cell->NextSiblingElement("ARRANGEMENT"), nullptr);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    const std::string saved = printer.CStr();

    // One round edits the saved group, loads it, compares the result with loads and then runs
    // check on the group. check is null for the cases that must be refused. Both members are plain
    // function pointers, so the lambdas can't capture anything and get what they need as an
    // argument.
    struct Case {
        const char* what;
        void (*change)(tinyxml2::XMLElement& group);
        bool loads;
        void (*check)(QoxOutputGroup& group);
    };
    const Case cases[] = {
        {"no canvas size",
         [](tinyxml2::XMLElement& g) {
             // The canvas size is optional: without it the group loads and reports (-1, -1). The
             // refresh rate in the same element is required, as the next case shows.
             g.FirstChildElement("GROUP_RESOLUTION")->DeleteAttribute("canvas_x");
             g.FirstChildElement("GROUP_RESOLUTION")->DeleteAttribute("canvas_y");
         },
         true, [](QoxOutputGroup& g) { EXPECT_EQ(g.GetDisplayInfo().canvasSize, Zel::Vector2D<int>(-1, -1)); }},
        {"no refresh rate", [](tinyxml2::XMLElement& g) { g.FirstChildElement("GROUP_RESOLUTION")->DeleteAttribute("res_hz"); },
         false, nullptr},
        {"custom resolution without a width",
         [](tinyxml2::XMLElement& g) {
             // A custom resolution is switched on while its width is 0. The load must not produce
             // a group without width.
             g.FirstChildElement("GROUP_RESOLUTION")->SetAttribute("usecustres", 1);
             g.FirstChildElement("GROUP_RESOLUTION")->SetAttribute("custres_h", 0);
         },
         true,
         [](QoxOutputGroup& g) {
             // The group falls back to 800 by 600, both as current resolution and as custom width,
             // and screen mode 1 goes with the custom resolution that stays switched on.
             EXPECT_EQ(g.GetDisplayInfo().currentResolution.width, 800u);
             EXPECT_EQ(g.GetDisplayInfo().currentResolution.height, 600u);
             EXPECT_EQ(g.GetDisplayInfo().customWidth, 800u);
             EXPECT_EQ(g.GetDisplayInfo().screenMode, 1);
         }},
        {"a huge arrangement",
         [](tinyxml2::XMLElement& g) { g.FirstChildElement("SCREEN_ARRANGEMENT")->SetAttribute("size_x", 100000); },
         true,
         [](QoxOutputGroup& g) {
             // A width of 100000 cells doesn't fit two outputs. The group still loads, with its
             // outputs laid out as two columns in one row.
             EXPECT_EQ(g.GetScreenArrangement().columns, 2);
             EXPECT_EQ(g.GetScreenArrangement().rows, 1);
         }},
        {"no drawing order",
         [](tinyxml2::XMLElement& g) { g.DeleteChild(g.FirstChildElement("VIRTUAL_SCREEN_OUTPUT_ZORDER")); }, false,
         nullptr},
        {"no background", [](tinyxml2::XMLElement& g) { g.DeleteChild(g.FirstChildElement("GROUP_BACKGROUND")); },
         false, nullptr},
        {"a triangle over a sampling of no type",
         [](tinyxml2::XMLElement& g) {
             // A node can be inserted only into the document that owns it. The set is therefore
             // parsed in a document of its own and cloned into the document of the group.
             tinyxml2::XMLDocument* d = g.GetDocument();
             tinyxml2::XMLDocument part;
             part.Parse(R"(<VIRTUAL_SCREEN_SET MAXIMUM_QUALITY_RENDERING="false">)"
                        R"(<VIRTUAL_SCREEN TYPE="Output" GEOM_TYPE="Triangle" NAME="T"><GEOMETRY><CORNER_SET>)"
                        R"(<CORNER X="-1" Y="-1" Z="0"/><CORNER X="1" Y="-1" Z="0"/><CORNER X="0" Y="1" Z="0"/>)"
                        R"(</CORNER_SET></GEOMETRY></VIRTUAL_SCREEN>)"
                        R"(<VIRTUAL_SCREEN TYPE="Sampling" ID="0" GEOM_TYPE="" NAME="T">)"
                        R"(<GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY>)"
                        R"(</VIRTUAL_SCREEN>)"
                        R"(</VIRTUAL_SCREEN_SET>)");
             g.InsertEndChild(part.RootElement()->DeepClone(d));
         },
         true,
         [](QoxOutputGroup& g) {
             // One surface, with the two sides of different kinds: the output keeps its triangle,
             // and the sampling comes back as a grid placed by the SIZE element.
             ASSERT_EQ(g.GetVirtualScreenOutputs().size(), 1u);
             const QoxVirtualScreenOutput* output = g.GetVirtualScreenOutputs().begin()->second;
             EXPECT_EQ(output->GetGeometryType(), VSGEOM_TRIANGLE);
             EXPECT_EQ(output->GetSampling()->GetGeometryType(), VSGEOM_GRID);
             // Not in the saved drawing order: restored, but not drawn.
             EXPECT_TRUE(g.GetDrawingOrder().empty());
         }},
    };
    for (const Case& c : cases) {
        tinyxml2::XMLDocument changed;
        // Parsed afresh from the saved text, so the edits of one case don't reach the next. The
        // manager is kept, however, so the cases are loaded one after another over what the
        // previous load left.
        ASSERT_EQ(changed.Parse(saved.c_str()), tinyxml2::XML_SUCCESS);
        tinyxml2::XMLElement* element = changed.RootElement()
                                            ->FirstChildElement("OUTPUTMANAGER")
                                            ->FirstChildElement("MAPPING")
                                            ->FirstChildElement("OUTPUT_GROUP");
        c.change(*element);
        tinyxml2::XMLPrinter text;
        changed.Print(&text);
        EXPECT_EQ(RestoreText(text.CStr()), c.loads) << c.what;
        if (c.check != nullptr) {
            QoxOutputGroup* restored = nullptr;
            for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
                // The group is found by its two outputs, as the merged group is the one that holds
                // both displays.
                if (it->second->GetOutputCount() == 2) {
                    restored = it->second;
                }
            }
            ASSERT_NE(restored, nullptr) << c.what;
            c.check(*restored);
        }
    }
}

// A saved current resolution no list entry has joins the list of a group
// without connected outputs; a disconnected output keeps its saved name.
TEST_F(MappingDocumentTest, AnUnknownResolutionJoinsTheListOfAnUnboundGroup)
{
    // The output id of the adapter belongs to neither scripted display, so the output stays
    // disconnected and the group has no display to ask for its resolutions. The saved 1000 by 700
    // is then the sole source for that entry.
    const char* text = R"(<MIROVANE><OUTPUTMANAGER VERSION="2"><MAPPING>
        <OUTPUT_GROUP ID="7" NAME="Away">
          <OUTPUT ID="9" Name="Gone" GPUName="X1" ADAPTER_OUTPUT_ID="31337"/>
          <GROUP_RESOLUTION custres_h="0" custres_v="0" custres_hz="0" scmode="0" active="1" draft="false"
              usecustres="0" res_h="1000" res_v="700" res_hz="60"/>
          <GROUP_BACKGROUND mode="0"/>
          <VIRTUAL_SCREEN_OUTPUT_ZORDER/>
          <VIRTUAL_SCREEN_SET MAXIMUM_QUALITY_RENDERING="true">
            <VIRTUAL_SCREEN TYPE="Output" ID="501" GEOM_TYPE="RotRectangle" NAME="Only"><GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY></VIRTUAL_SCREEN>
            <VIRTUAL_SCREEN TYPE="Sampling" ID="502" GEOM_TYPE="RotRectangle" NAME="Only"><GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY></VIRTUAL_SCREEN>
          </VIRTUAL_SCREEN_SET>
        </OUTPUT_GROUP></MAPPING></OUTPUTMANAGER></MIROVANE>)";
    ASSERT_TRUE(RestoreText(text));
    QoxOutputGroup* away = GroupNamed("Away");
    ASSERT_NE(away, nullptr);
    const OutputGroupDisplayInfo& info = away->GetDisplayInfo();
    // The unknown entry is added at the end: 16 entries with index 15 as the current one. Custom
    // resolution stays off, so the size counts as a listed one.
    EXPECT_EQ(info.supportedResolutions.size(), 16u);
    EXPECT_EQ(info.supportedResolutions.back(), (QoxResolution{1000, 700, 60}));
    EXPECT_EQ(info.currentIndex, 15);
    EXPECT_EQ(info.useCustomResolution, 0);
    EXPECT_EQ(info.active, 1);
    ASSERT_EQ(away->GetOutputCount(), 1);
    EXPECT_EQ(away->GetOutputIteratorBegin()->second->GetName(), "Gone");
    EXPECT_FALSE(away->GetOutputIteratorBegin()->second->IsConnected());
    // The ids 501 and 502 are free in this manager, so the surface and its sampling keep them. A
    // clash is the subject of the next test.
    QoxVirtualScreenOutput* only = away->GetVirtualScreenOutput(Qoxuid(501));
    ASSERT_NE(only, nullptr);
    EXPECT_TRUE(only->GetUseHighQualityRendering());
    EXPECT_EQ(only->GetSampling()->GetId(), Qoxuid(502));
    // The displays' own groups are still there: the load took no output of theirs.
    EXPECT_EQ(GroupCount(), 3);
}

// Surface sets that share ids, and a drawing order naming one surface twice,
// leave each surface owned once.
TEST_F(MappingDocumentTest, RepeatedIdsGetNewSurfaces)
{
    // Both sets use 501 for the output and 502 for the sampling, and the drawing order lists 501
    // twice.
    const char* text = R"(<MIROVANE><OUTPUTMANAGER VERSION="2"><MAPPING>
        <OUTPUT_GROUP NAME="Twice">
          <OUTPUT Name="Gone" ADAPTER_OUTPUT_ID="31337"/>
          <GROUP_RESOLUTION custres_h="0" custres_v="0" custres_hz="0" scmode="0" active="1" draft="false"
              usecustres="0" res_h="800" res_v="600" res_hz="60"/>
          <GROUP_BACKGROUND mode="0"/>
          <VIRTUAL_SCREEN_OUTPUT_ZORDER><VIRTUAL_SCREEN_OUTPUT ID="501"/><VIRTUAL_SCREEN_OUTPUT ID="501"/>
          </VIRTUAL_SCREEN_OUTPUT_ZORDER>
          <VIRTUAL_SCREEN_SET MAXIMUM_QUALITY_RENDERING="false">
            <VIRTUAL_SCREEN TYPE="Output" ID="501" GEOM_TYPE="RotRectangle" NAME="A"><GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY></VIRTUAL_SCREEN>
            <VIRTUAL_SCREEN TYPE="Sampling" ID="502" GEOM_TYPE="RotRectangle" NAME="A"><GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY></VIRTUAL_SCREEN>
          </VIRTUAL_SCREEN_SET>
          <VIRTUAL_SCREEN_SET MAXIMUM_QUALITY_RENDERING="false">
            <VIRTUAL_SCREEN TYPE="Output" ID="501" GEOM_TYPE="RotRectangle" NAME="B"><GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY></VIRTUAL_SCREEN>
            <VIRTUAL_SCREEN TYPE="Sampling" ID="502" GEOM_TYPE="RotRectangle" NAME="B"><GEOMETRY><SIZE X="0" Y="0" WIDTH="2" HEIGHT="2" ROTATION="0"/></GEOMETRY></VIRTUAL_SCREEN>
          </VIRTUAL_SCREEN_SET>
        </OUTPUT_GROUP></MAPPING></OUTPUTMANAGER></MIROVANE>)";
    ASSERT_TRUE(RestoreText(text));
    QoxOutputGroup* twice = GroupNamed("Twice");
    ASSERT_NE(twice, nullptr);
    // Two surfaces with two samplings remain, so the second set was given ids of its own. The
    // repeated entry in the drawing order counts once, and the second surface, which the order
    // doesn't name, isn't drawn.
    EXPECT_EQ(twice->GetVirtualScreenOutputs().size(), 2u);
    EXPECT_EQ(twice->GetVirtualScreenSamplings().size(), 2u);
    EXPECT_EQ(twice->GetDrawingOrder().size(), 1u);
    // Destroying them is part of the check: a surface owned under two entries would be deleted
    // twice here.
    twice->RemoveAndDestroyAllVirtualScreens();
    EXPECT_TRUE(twice->GetDrawingOrder().empty());
}

// Each load draws the groups' ids afresh, so their id order changes from
// load to load; the first group stays the document's first, also ahead of a
// group made before the load.
TEST_F(MappingDocumentTest, TheFirstGroupIsTheDocumentsFirstWhateverItsId)
{
    // Made before the load, so there is already a group with an older id that could wrongly come
    // first.
    ASSERT_NE(manager_->GetOutputGroup(manager_->CreateDraftOutput()), nullptr);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.LoadFile((std::string(QOX_FIXTURES) + "/Mappings/Version2.xml").c_str()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // One load could give the wall the lowest id by chance. Repeating it varies the order of the
    // ids, so a choice made by id would be very likely to fail in some round.
    for (int load = 0; load < 24; ++load) {
        ASSERT_TRUE(RestoreText(printer.CStr()));
        QoxOutputGroup* first = manager_->GetFirstOutputGroup();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetName(), "Wall") << "load " << load;
    }
    QoxOutputGroup* wall = GroupNamed("Wall");
    ASSERT_NE(wall, nullptr);
    // With the first group gone, the next one has to take its place, and once no group is left the
    // answer is nullptr and not a stale pointer.
    manager_->RemoveGroup(true, wall->GetId());
    ASSERT_NE(manager_->GetFirstOutputGroup(), nullptr);
    EXPECT_EQ(manager_->GetFirstOutputGroup()->GetName(), "Draft Display 1");
    manager_->DestroyAllGroups();
    EXPECT_EQ(manager_->GetFirstOutputGroup(), nullptr);
}

// Documents of older editions, kept as they were written.
TEST_F(MappingDocumentTest, OlderDocumentsStillLoad)
{
    // The type is that of the first entry in the map of surfaces, which is sorted by id and need
    // not follow the drawing order.
    struct Case {
        const char* file;
        const char* group;
        size_t surfaces;
        EVIRTSCREENTGEOMTYPE firstOutputType;
    };
    const Case cases[] = {
        {"Mappings/NoVersion.xml", "Stage", 2, VSGEOM_TRIANGLE},
        {"Mappings/Version1.xml", "Old Wall", 2, VSGEOM_GRID},
        {"Mappings/Version2.xml", "Wall", 3, VSGEOM_TRIANGLE},
    };
    for (const Case& c : cases) {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.LoadFile((std::string(QOX_FIXTURES) + "/" + c.file).c_str()), tinyxml2::XML_SUCCESS)
            << c.file;
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        // The files are loaded one after another into the same manager, so each load also replaces
        // the mapping of the file before.
        ASSERT_TRUE(RestoreText(printer.CStr())) << c.file;
        QoxOutputGroup* group = GroupNamed(c.group);
        ASSERT_NE(group, nullptr) << c.file;
        ASSERT_EQ(group->GetVirtualScreenOutputs().size(), c.surfaces) << c.file;
        EXPECT_EQ(group->GetVirtualScreenOutputs().begin()->second->GetGeometryType(), c.firstOutputType) << c.file;
        // What was read is written in the current form and reads back the same.
        const SavedGroupTexts saved = SavedGroups();
        // Saving turns the older form into the current one. The comparison is between two saved
        // states and not with the file, whose older elements would differ.
        ASSERT_TRUE(RestoreText(SavedText())) << c.file;
        ExpectSameGroups(SavedGroups(), saved, c.file);
    }
}

// A show's projectors are often unplugged when its mapping opens: the
// mapping keeps every value, and saved again it is the document it was,
// for each kind of document, with no display and with its displays.
TEST_F(MappingDocumentTest, AMappingOpenedWithoutItsDisplaysSavesBackTheSameDocument)
{
    BuildWholeMapping();
    // The built mapping is saved to text before the loop, since the manager that holds it is
    // replaced in the first round.
    std::vector<std::pair<std::string, std::string>> documents = {{"the whole mapping", SavedText()}};
    for (const char* file : {"Mappings/NoVersion.xml", "Mappings/Version1.xml", "Mappings/Version2.xml"}) {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.LoadFile((std::string(QOX_FIXTURES) + "/" + file).c_str()), tinyxml2::XML_SUCCESS) << file;
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        documents.emplace_back(file, printer.CStr());
    }
    for (const bool withDisplays : {false, true}) {
        for (const auto& [what, text] : documents) {
            const std::string kind = what + (withDisplays ? " with its displays" : " without displays");
            // What the document holds, in the current form.
            Show({1, 2});
            manager_->DisplayHasReconfigured();
            ASSERT_TRUE(RestoreText(text)) << kind;
            // The document's groups; those made for displays it leaves out are not its values.
            SavedGroupTexts expected = SavedGroupValues();
            // Groups made for the displays aren't named in the document and are dropped. The
            // quotes and the attribute name in the search keep "Wall" from being found inside "Old
            // Wall".
            std::erase_if(expected, [&](const auto& group) {
                return text.find("NAME=\"" + group.first + "\"") == std::string::npos;
            });
            // Saved while the displays are still there. This text, and not the older document, is
            // what the new manager opens.
            const std::string current = SavedText();

            // The displays change before the new manager is created, so it never sees the earlier
            // set, and nothing from the first load can help it.
            Show(withDisplays ? std::vector<uint32_t>{1, 2} : std::vector<uint32_t>{});
            manager_ = std::make_unique<QoxOutputManager>();
            ASSERT_TRUE(manager_->Init(scripted_.get())) << kind;
            manager_->SetSourcePool(&pool_);
            manager_->DisplayHasReconfigured();
            // Reads the manager again at each call and keeps the groups the document had. It is
            // called after both loads.
            const auto documentGroups = [&] {
                SavedGroupTexts groups = SavedGroupValues();
                std::erase_if(groups, [&](const auto& group) { return expected.count(group.first) == 0; });
                return groups;
            };
            ASSERT_TRUE(RestoreText(current)) << kind;
            ExpectSameGroups(documentGroups(), expected, kind);
            // And read once more, as the autosave's file is at the next start.
            ASSERT_TRUE(RestoreText(SavedText())) << kind;
            ExpectSameGroups(documentGroups(), expected, kind + ", twice");
        }
    }
}

// The Version2 fixture is a document of the current form: opened without its
// displays and saved, every value of its groups is the file's.
TEST_F(MappingDocumentTest, ACurrentDocumentOpenedWithoutDisplaysKeepsTheFilesValues)
{
    tinyxml2::XMLDocument file;
    ASSERT_EQ(file.LoadFile((std::string(QOX_FIXTURES) + "/Mappings/Version2.xml").c_str()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLPrinter printer;
    // Printed before the tree is edited below. The text to load keeps the picture's path, and only
    // the expected values have it cleared.
    file.Print(&printer);
    // Its test-screen picture is not there: a picture that cannot be read is
    // not kept, displays or not.
    for (tinyxml2::XMLElement* group = file.RootElement()->FirstChildElement("OUTPUTMANAGER")->FirstChildElement("MAPPING")->FirstChildElement("OUTPUT_GROUP");
         group != nullptr; group = group->NextSiblingElement("OUTPUT_GROUP")) {
        if (tinyxml2::XMLElement* background = group->FirstChildElement("GROUP_BACKGROUND")) {
            background->SetAttribute("path", "");
        }
    }
    // The expectation comes from the file's own elements, without a load in between. An error made
    // alike in reading and writing would escape a comparison of two saves, but not this one.
    const SavedGroupTexts expected =
        SavedGroupValues(file.RootElement()->FirstChildElement("OUTPUTMANAGER")->FirstChildElement("MAPPING"));
    for (const bool withDisplays : {false, true}) {
        // A new manager is made for each round, after the displays are set, so the round with
        // displays doesn't start from the groups of the one without.
        Show(withDisplays ? std::vector<uint32_t>{1, 2} : std::vector<uint32_t>{});
        manager_ = std::make_unique<QoxOutputManager>();
        ASSERT_TRUE(manager_->Init(scripted_.get()));
        manager_->SetSourcePool(&pool_);
        manager_->DisplayHasReconfigured();
        ASSERT_TRUE(RestoreText(printer.CStr()));
        ExpectSameGroups(SavedGroupValues(), expected, withDisplays ? "with its displays" : "without displays");
    }
}

// The text written straight from the mapping is the document's print of its
// tree, byte for byte: numbers of every printed form, escaped texts, and the
// documents of older editions once read.
TEST_F(MappingDocumentTest, TheWrittenTextIsThePrintedDocument)
{
    BuildWholeMapping();
    QoxOutputGroup* wall = GroupNamed("Wall");
    ASSERT_NE(wall, nullptr);
    QoxVirtualScreenOutput* first = wall->GetVirtualScreenOutputs().begin()->second;
    // The name holds the five characters that XML has entities for, so both ways of writing have
    // to escape alike.
    first->SetName("A & \"<b>\" 'c'", false);
    first->Move({1.0e-7f, -3.14159274f}, false);
    QoxSpanColorCorrection& colours = wall->GetOutputIteratorBegin()->second->GetSpanElements()[0]->GetColorCorrection();
    // A third needs the full number of digits, and the other two are printed with an exponent.
    // 1.0e-300 is below the range of a float, so it also shows that the value is printed as a
    // double. The numbers are there for their printed form and aren't loaded again.
    colours.gammaGreen = 1.0 / 3.0;
    colours.brightness = -2.5e10;
    colours.contrast = 1.0e-300;
    const std::string written = WrittenText();
    // Looks for the special forms first. Without this, two texts that both lacked them would still
    // be equal.
    EXPECT_NE(written.find("A &amp; &quot;&lt;b&gt;&quot; &apos;c&apos;"), std::string::npos);
    EXPECT_NE(written.find("e-300"), std::string::npos);
    EXPECT_EQ(written, SavedText());

    for (const char* file : {"Mappings/NoVersion.xml", "Mappings/Version1.xml", "Mappings/Version2.xml"}) {
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.LoadFile((std::string(QOX_FIXTURES) + "/" + file).c_str()), tinyxml2::XML_SUCCESS) << file;
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        ASSERT_TRUE(RestoreText(printer.CStr())) << file;
        // Both texts are written from the same state of the manager, so ids and labels are equal
        // and the whole text can be compared without removing anything.
        EXPECT_EQ(WrittenText(), SavedText()) << file;
    }
}

} // namespace
