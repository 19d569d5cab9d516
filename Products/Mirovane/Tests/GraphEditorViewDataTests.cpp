/*
 * These tests drive the render side's copy of the model from outside. A test queues messages in
 * the inbox, lets Drain apply them, and then compares the copy's editor views, groups and surfaces
 * with the model or with worked-out numbers. Nothing pushed counts until Drain has run, so
 * expected values are read after it. Counters of rebuilds, textures and meshes show whether an
 * unchanged input caused needless work. The last test skips the copy and hands vertices straight
 * to the code that draws the editor aids.
 */
#include <cmath>
#include <filesystem>

#include <QImage>
#include <gtest/gtest.h>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Textures/TexturePool.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphSurfaceAids.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_Editors.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "EngineCopyFixture.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/TempDir.h"

namespace {

// The engine's copy with a renderer and the drawing layer's texture pool
// on Mesa, so that targets, textures and meshes are made.
class GraphEditorViewDataTest : public EngineCopyFixtureOver<GPU2Test::MesaTest> {
protected:
    // Each test calls this itself rather than having it run in SetUp, so that options such as
    // SetMultiSampled can be put on the manager before the copy is started.
    void Start()
    {
        renderer = GPU2Test::MakeRecordingRenderer(true);
        drawing.texturePool = std::make_unique<AweSome::TexturePool>();
        // The pool is initialised with the renderer before the base starts, because the base is
        // handed a pointer to the drawing layer and the copy may ask it for textures from then on.
        drawing.texturePool->init(renderer);
        EngineCopyFixtureOver::Start(renderer, &drawing);
    }
    void TearDown() override
    {
        // The order is the reverse of Start: the base was given the address of drawing, so it is
        // taken down while the drawing layer still exists.
        EngineCopyFixtureOver::TearDown();
        drawing.Destroy();
    }

    boost::intrusive_ptr<GPU2Test::RecordingRenderer> renderer;
    AweSome::AweSomeRenderer drawing;

    // The tests allocate messages with new and never delete them, so a pushed message is no longer
    // the test's to use. The ASSERT returns from this helper alone; a failed push marks the test
    // as failed, but the caller runs on.
    void Push(ThreadMessage* message) { ASSERT_TRUE(inbox.Push(message)); }

    // Queues a new size for one view. Several calls may be queued before a single Drain, as the
    // first test does for two views.
    void ViewSize(uint32_t view, int width, int height)
    {
        auto* update = new ThreadMessage_General_OutputUpdate();
        update->displaySettings = new GPU::DisplaySettingsOutput();
        update->displaySettings->width_ = width;
        update->displaySettings->height_ = height;
        update->viewId = view;
        Push(update);
    }

    // The settings travel as a whole struct. A caller that wants to alter one field keeps its
    // struct and sends it again, so the other fields repeat their earlier values.
    void Space(uint32_t editor, QoxEditorSpaceSettings settings)
    {
        auto* space = new ThreadMessage_General_EditorSpace();
        space->editor = editor;
        space->settings = settings;
        Push(space);
    }

    // Checks the pair that multisampled drawing needs: one target with samples to draw into and a
    // plain one to resolve to. The null checks come first because the descriptions are read
    // through those pointers, and a failed one leaves this helper early.
    static void ExpectTargets(const GraphEditorViewData& view, uint32_t width, uint32_t height)
    {
        ASSERT_NE(view.GetMultiSampledTarget(), nullptr);
        ASSERT_NE(view.GetResolveTarget(), nullptr);
        EXPECT_EQ(view.GetMultiSampledTarget()->GetDesc().width, width);
        EXPECT_EQ(view.GetMultiSampledTarget()->GetDesc().height, height);
        EXPECT_EQ(view.GetMultiSampledTarget()->GetDesc().multisampled, 1);
        EXPECT_EQ(view.GetResolveTarget()->GetDesc().width, width);
        EXPECT_EQ(view.GetResolveTarget()->GetDesc().multisampled, 0);
    }
};

// Checks an orthographic projection against the view rectangle. With scale 2 / (right - left) and
// offset -(right + left) / (right - left), x = right lands on (2 * right - right - left) / (right
// - left) = 1, and x = left lands on -1.
TEST_F(GraphEditorViewDataTest, AViewTakesItsSizeProjectionOnePixelAndTargetsFromItsMessages)
{
    manager.SetMultiSampled(true);
    Start();
    ViewSize(kEditorViewOutput, 800, 400);
    ViewSize(kEditorViewSampling, 0, 0);
    inbox.Drain();

    GraphOutputEditorData& output = *data->GetOutputEditor();
    const auto& v = output.GetConverter().GetViewRectangle();
    // One pixel is the width of the view rectangle shared out over the view's pixels. A rectangle
    // 2 units wide in an 800 pixel view would give 2 / 800 = 0.0025.
    EXPECT_FLOAT_EQ(output.GetOnePixel().x, (v.right - v.left) / 800.0f);
    EXPECT_FLOAT_EQ(output.GetOnePixel().y, (v.top - v.bottom) / 400.0f);
    const auto& p = output.GetProjection();
    EXPECT_FLOAT_EQ(p[0], 2.0f / (v.right - v.left));
    EXPECT_FLOAT_EQ(p[5], 2.0f / (v.top - v.bottom));
    EXPECT_FLOAT_EQ(p[12], -(v.right + v.left) / (v.right - v.left));
    EXPECT_FLOAT_EQ(p[15], 1.0f);
    ExpectTargets(output, 800, 400);
    // A view of no size keeps targets of one pixel.
    ExpectTargets(*data->GetSamplingEditor(), 1, 1);
    // The geometric-correction view was not named.
    EXPECT_EQ(data->GetGeomCorrectionEditor()->GetMultiSampledTarget(), nullptr);
}

// Turning the option off drops both targets of a view but just the multisampled twin of a group,
// whose plain target stays. Turning it on again must bring the missing ones back.
TEST_F(GraphEditorViewDataTest, MultisamplingSwitchesTheTwinTargetsOfViewsAndGroups)
{
    manager.SetMultiSampled(true);
    Start();
    ViewSize(kEditorViewOutput, 640, 480);
    inbox.Drain();
    // The reference is kept across the later Drain calls, so the copy has to update this group in
    // place and not replace it.
    GraphOutputGroupData& group = Copy(left);
    ASSERT_NE(group.GetGroupTarget(), nullptr);
    EXPECT_EQ(group.GetGroupTarget()->GetDesc().width, uint32_t(group.GetSize().x));
    ASSERT_NE(group.GetMultiSampledTarget(), nullptr);

    // The enabled field is left at its default here, and the test counts on that default meaning
    // off; the second message sets it to true.
    auto* off = new ThreadMessage_General_Options();
    off->option = ETHM_OPTION_MULTISAMPLING;
    Push(off);
    inbox.Drain();
    EXPECT_EQ(data->GetOutputEditor()->GetMultiSampledTarget(), nullptr);
    EXPECT_EQ(data->GetOutputEditor()->GetResolveTarget(), nullptr);
    EXPECT_EQ(group.GetMultiSampledTarget(), nullptr);
    EXPECT_NE(group.GetGroupTarget(), nullptr);

    auto* on = new ThreadMessage_General_Options();
    on->option = ETHM_OPTION_MULTISAMPLING;
    on->enabled = true;
    Push(on);
    inbox.Drain();
    // No new size message was sent, so the view must have kept 640 by 480 while it had no targets.
    ExpectTargets(*data->GetOutputEditor(), 640, 480);
    EXPECT_NE(group.GetMultiSampledTarget(), nullptr);
}

TEST_F(GraphEditorViewDataTest, AZoomChangeRebuildsTheEditorAidsOfTheViewsSurfaces)
{
    Start();
    ViewSize(kEditorViewOutput, 800, 600);
    ViewSize(kEditorViewSampling, 800, 600);
    inbox.Drain();
    GraphVirtualScreenData* outputSide = Copy(left).GetOutputSurfaces().begin()->second.get();
    GraphVirtualScreenData* samplingSide = Copy(left).GetSamplingSurfaces().begin()->second.get();
    // The counts are read after the first Drain, since starting and sizing the views may already
    // build aids. From here on just the differences matter.
    int outputAids = outputSide->GetRebuilds().editorAids;
    int samplingAids = samplingSide->GetRebuilds().editorAids;

    QoxEditorSpaceSettings settings;
    settings.panX = 0.25f; // the same zoom: not a view change
    Space(kEditorViewOutput, settings);
    inbox.Drain();
    EXPECT_EQ(outputSide->GetRebuilds().editorAids, outputAids);
    EXPECT_FLOAT_EQ(data->GetOutputEditor()->GetConverter().GetEditorSpaceSettings().panX, 0.25f);

    settings.zoom = 2.0f;
    // The struct still carries the pan of 0.25 sent before, so zoom is the one field that differs
    // from what the view already holds.
    Space(kEditorViewOutput, settings);
    inbox.Drain();
    EXPECT_EQ(outputSide->GetRebuilds().editorAids, outputAids + 1);
    // The flag must be down again once the change has been handled; left up, it would mark the
    // view as changed for the next sync as well.
    EXPECT_FALSE(data->GetOutputEditor()->viewChanged);

    // The sampling view: the extent alone is a view change.
    QoxEditorSpaceSettings sampling;
    sampling.scaleX = 0.5f;
    Space(kEditorViewSampling, sampling);
    inbox.Drain();
    EXPECT_EQ(samplingSide->GetRebuilds().editorAids, samplingAids + 1);
}

// Queues one message for each of the three editors and drains once, then checks that each view
// found its own group or surfaces from the ids in its message.
TEST_F(GraphEditorViewDataTest, CurrentItemMessagesPointTheViewsAtTheirGroupAndSurfaces)
{
    Start();
    auto* outputEditor = new ThreadMessage_OutputEditor_General();
    outputEditor->groupId = right->GetId();
    Push(outputEditor);
    QoxVirtualScreenOutput* surface = left->GetDrawingOrder().front();
    auto* samplingEditor = new ThreadMessage_SamplingEditor_General();
    samplingEditor->groupId = left->GetId();
    samplingEditor->samplingSurfaceId = surface->GetSampling()->GetId();
    samplingEditor->outputSurfaceId = surface->GetId();
    Push(samplingEditor);
    auto* geom = new ThreadMessage_GeometricCorrectionEditor_General();
    geom->groupId = left->GetId();
    geom->outputId = left->GetOutputIteratorBegin()->first;
    // Any recognisable id will do here: the check further down is that the view hands back the
    // same id it was sent.
    geom->correctionId = Qoxuid(7);
    Push(geom);
    inbox.Drain();

    // Addresses are compared, not ids: the view must point at the copy's own group object, not at
    // the model's.
    EXPECT_EQ(data->GetOutputEditor()->GetCurrentGroup(), &Copy(right));
    GraphSamplingEditorData& sampling = *data->GetSamplingEditor();
    ASSERT_NE(sampling.GetCurrentSampling(), nullptr);
    EXPECT_EQ(sampling.GetCurrentSampling()->GetId(), surface->GetSampling()->GetId());
    EXPECT_EQ(sampling.GetCurrentOutput()->GetId(), surface->GetId());
    // This is the first surface the view is pointed at, so there is no earlier one to remember.
    EXPECT_EQ(sampling.GetPreviousSampling(), nullptr);
    EXPECT_EQ(data->GetGeomCorrectionEditor()->GetCurrentGroup(), &Copy(left));
    EXPECT_EQ(data->GetGeomCorrectionEditor()->GetSpanId(), Qoxuid(7));

    // No surface: the sampling view lets go of all four.
    auto* none = new ThreadMessage_SamplingEditor_General();
    Push(none);
    auto* showAll = new ThreadMessage_SamplingEditor_ShowAllVS();
    showAll->showAll = true;
    Push(showAll);
    inbox.Drain();
    // The message carried no ids at all, which must clear the pointers rather than leave the last
    // surface in place. Showing all surfaces is a separate switch with its own message, so it
    // holds with no current surface.
    EXPECT_EQ(sampling.GetCurrentSampling(), nullptr);
    EXPECT_EQ(sampling.GetCurrentGroup(), nullptr);
    EXPECT_TRUE(sampling.IsShowingAllSurfaces());
}

TEST_F(GraphEditorViewDataTest, RubberBandsAndSelectionBoxesGoToTheEditorTheyName)
{
    Start();
    auto* band = new ThreadMessage_General_RubberBand(ETHM_GENERAL_RUBBERBAND);
    // In these messages 1 names the output editor and 0 the sampling editor, as the checks below
    // confirm.
    band->editor = 1;
    band->rubberBand.active = true;
    band->rubberBand.centre.x = 0.5f;
    Push(band);
    auto* box = new ThreadMessage_General_RubberBand(ETHM_GENERAL_SELECTIONBOX);
    box->editor = 0;
    box->rubberBand.active = true;
    box->rubberBand.halfSize.y = 0.25f;
    Push(box);
    inbox.Drain();
    EXPECT_TRUE(data->GetOutputEditor()->GetRubberBand().active);
    EXPECT_FLOAT_EQ(data->GetOutputEditor()->GetRubberBand().centre.x, 0.5f);
    // The box went to the sampling editor; the output editor, which got a rubber band in the same
    // Drain, must not show it.
    EXPECT_FALSE(data->GetOutputEditor()->GetSelectionBox().active);
    EXPECT_TRUE(data->GetSamplingEditor()->GetSelectionBox().active);
    EXPECT_FLOAT_EQ(data->GetSamplingEditor()->GetSelectionBox().halfSize.y, 0.25f);
    ASSERT_NE(data->GetOutputEditor()->GetRubberBandOutline(), nullptr);
    EXPECT_EQ(data->GetOutputEditor()->GetRubberBandOutline()->GetLineCount(), 4u);
    EXPECT_FLOAT_EQ(data->GetOutputEditor()->GetRubberBandFill()->GetSpriteDataColored()[0].a, 0.2f);
    ASSERT_NE(data->GetSamplingEditor()->GetSelectionBoxOutline(), nullptr);
    // The outline here is the four edges alone. The turned box of the next test, shown in the
    // output editor, has a fifth line for its up tick.
    EXPECT_EQ(data->GetSamplingEditor()->GetSelectionBoxOutline()->GetLineCount(), 4u);
    EXPECT_EQ(data->GetSamplingEditor()->GetSelectionBoxHandles()->GetSpriteCount(), 8u);
}

TEST_F(GraphEditorViewDataTest, ATurnedSelectionBoxKeepsRightAnglesInAWideView)
{
    Start();
    ViewSize(kEditorViewOutput, 800, 400);
    auto* current = new ThreadMessage_OutputEditor_General();
    current->groupId = left->GetId();
    Push(current);
    auto* box = new ThreadMessage_General_RubberBand(ETHM_GENERAL_SELECTIONBOX);
    box->editor = 1;
    box->rubberBand.active = true;
    box->rubberBand.halfSize = {0.5f, 0.25f};
    // A turn of 45 degrees: squared only when the turn runs in pixels.
    box->rubberBand.angle = 0.7853982f;
    Push(box);
    inbox.Drain();
    GraphOutputEditorData& output = *data->GetOutputEditor();
    ASSERT_NE(output.GetSelectionBoxOutline(), nullptr);
    // Four edges and the up tick.
    ASSERT_EQ(output.GetSelectionBoxOutline()->GetLineCount(), 5u);
    const Zel::Vector2D<float> p = output.GetOnePixel();
    // The corners are the handles 0, 2, 4 and 6, in view pixels.
    const GPU::VERTEX_3P4C2T* handles = output.GetSelectionBoxHandles()->GetSpriteDataColored();
    // A handle is a sprite of four vertices, of which the first and third lie opposite each other,
    // so their mean is its centre. Handle 2 uses vertices 8 and 10. Dividing by the size of a
    // pixel turns view units into pixels, where angles look as they do on screen.
    auto corner = [&](int i) {
        const auto& a = handles[4 * i];
        const auto& b = handles[4 * i + 2];
        return Zel::Vector2D<float>{(a.x + b.x) / 2 / p.x, (a.y + b.y) / 2 / p.y};
    };
    const Zel::Vector2D<float> c0 = corner(0), c1 = corner(2), c2 = corner(4);
    // Three corners in a row give two edges that meet at c1. Their dot product is zero exactly
    // when they stand at a right angle.
    const Zel::Vector2D<float> e1 = c1 - c0, e2 = c2 - c1;
    // The tolerance grows with both edge lengths, so the test bounds the cosine of the angle by
    // 0.01, about 0.6 degrees off square, whatever the size of the box.
    EXPECT_NEAR(e1.x * e2.x + e1.y * e2.y, 0.0f, 1e-2f * std::sqrt((e1.x * e1.x + e1.y * e1.y) * (e2.x * e2.x + e2.y * e2.y)));
}

TEST_F(GraphEditorViewDataTest, TheCopyMakesItsTexturesAndMeshesOnceAndAgainOnlyForAChange)
{
    Start();
    ASSERT_NE(data->GetIdentityQuad(), nullptr);
    ASSERT_NE(data->GetGUITexture(), nullptr);
    EXPECT_EQ(data->GetGUITexture()->GetDesc().width, 256u);
    EXPECT_NE(data->GetBlackTexture(), nullptr);
    EXPECT_NE(data->GetCropModeTexture(), nullptr);
    EXPECT_EQ(data->GetCropSamplerState().value, 0x02020255u);

    // Picks a warp grid from the group; if there were several, the last in drawing order would
    // win.
    QoxVirtualScreenOutput* model = nullptr;
    for (auto* surface : left->GetDrawingOrder()) {
        if (surface->GetGeometryType() == VSGEOM_GRID)
            model = surface;
    }
    ASSERT_NE(model, nullptr);
    // The test pushes no message of its own for the new name; the Drain that follows has to bring
    // it into the copy.
    model->SetName("Grid", true);
    inbox.Drain();
    GraphVirtualScreenData* side = Copy(left).getVirtualScreenOutput(model->GetId());
    ASSERT_NE(side->GetHighlightedNameTexture(), nullptr);
    EXPECT_EQ(side->GetHighlightedNameTexture()->GetDesc().width, uint32_t(side->GetHighlightedNamePicture().width()));
    // The sampling side shows the same name with the same textures.
    EXPECT_EQ(side->GetPartner()->GetHighlightedNameTexture(), side->GetHighlightedNameTexture());
    ASSERT_NE(side->GetStaticMesh(), nullptr);

    GraphOutputGroupData& group = Copy(left);
    ASSERT_NE(group.GetResolutionLabelTexture(), nullptr);
    // Group and surface creations are added up because the resync below may touch either, and
    // neither is allowed to make a texture again.
    const int textures = side->GetTextureCreations() + group.GetTextureCreations();
    const int meshes = side->GetMeshCreations();
    // Runs a full resync with nothing changed in the model, so both totals must stay as they were.
    data->SyncDataGraph();
    EXPECT_EQ(side->GetTextureCreations() + group.GetTextureCreations(), textures);
    EXPECT_EQ(side->GetMeshCreations(), meshes);

    // A pattern message draws the pattern once; the same again draws nothing.
    for (int i = 0; i < 2; ++i) {
        auto* pattern = new ThreadMessage_GeometricCorrection_Pattern();
        pattern->groupId = left->GetId();
        pattern->density = 4;
        Push(pattern);
        inbox.Drain();
    }
    ASSERT_NE(group.GetPatternTexture(), nullptr);
    EXPECT_EQ(group.GetPatternTexture()->GetDesc().width, uint32_t(group.GetSize().x));
    EXPECT_EQ(group.GetPatternBuilds(), 2); // the first at the resync, one for the new density
}

TEST_F(GraphEditorViewDataTest, EverySamplingSurfaceShowsTheCurrentSourcesPicture)
{
    ZelTest::TempDir dir;
    const std::filesystem::path file = dir.path() / "stage.png";
    // The width of 64 serves as the mark by which the picture is recognised later, both as the
    // source's texture and as a group's test screen.
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
    Start();
    EXPECT_EQ(data->GetSource()->GetController(), nullptr);

    QoxImageSource* source = pool.LoadSourceImage(file.wstring());
    ASSERT_NE(source, nullptr);
    pool.SelectSource(source->GetId());
    // The message has no fields set: the choice of source was made in the pool just before, and
    // the message tells the copy to look.
    Push(new ThreadMessage_Source_General());
    inbox.Drain();
    data->ProcessFrame(1.0);

    ASSERT_NE(data->GetSource()->GetController(), nullptr);
    GPU::Texture2D* texture = data->GetSource()->GetController()->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().width, 64u);
    EXPECT_EQ(data->GetSource()->GetSourceKind(), ESOURCE_TYPE_IMAGE);
    // The size is asserted first because the loop below would pass without checking anything on an
    // empty map.
    ASSERT_EQ(data->GetSamplingById().size(), 8u);
    // Pointers are compared, so the surfaces must share the controller's one texture and not hold
    // copies of it.
    for (const auto& [id, surface] : data->GetSamplingById())
        EXPECT_EQ(surface->GetSamplingTexture(), texture);

    // The same picture as a group's test screen, made when the group's
    // test-screen counter moves.
    EXPECT_EQ(Copy(right).GetOutputGroupTestScreenTexture(), nullptr);
    right->SetGroupOutputTestScreenSource(source);
    auto* property = new ThreadMessage_General_Group_Property();
    property->groupId = right->GetId();
    Push(property);
    inbox.Drain();
    ASSERT_NE(Copy(right).GetOutputGroupTestScreenTexture(), nullptr);
    EXPECT_EQ(Copy(right).GetOutputGroupTestScreenTexture()->GetDesc().width, 64u);
    // The group lets go of the source before tear-down begins. No message follows, so the copy is
    // not told here.
    right->SetGroupOutputTestScreenSource(nullptr);
}

// Returns the first side of the given type in map order, or null if there is none, so callers must
// check. The map keeps ownership. It takes a non-const map, hence the const_cast at the call
// sites, yet changes nothing in it.
GraphVirtualScreenData* SideOfType(GraphOutputGroupData::SurfaceMap& sides, EVIRTSCREENTGEOMTYPE type)
{
    for (auto& [id, side] : sides) {
        if (side->GetGeometryType() == type)
            return side.get();
    }
    return nullptr;
}

TEST_F(GraphEditorViewDataTest, ASamplingSideShowsItsCrossAndTickOnlyWhileSelectedATriangleAlways)
{
    Start();
    ViewSize(kEditorViewSampling, 800, 600);
    inbox.Drain();
    auto& sides = const_cast<GraphOutputGroupData::SurfaceMap&>(Copy(left).GetSamplingSurfaces());
    GraphVirtualScreenData* rectangle = SideOfType(sides, VSGEOM_ROTRECTANGLE);
    GraphVirtualScreenData* triangle = SideOfType(sides, VSGEOM_TRIANGLE);
    ASSERT_NE(rectangle, nullptr);
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(rectangle->GetEditorBorder(), nullptr);
    // Four edges and nothing more while unselected. The triangle has 6 from the start: three
    // edges, two lines of the cross and the tick.
    EXPECT_EQ(rectangle->GetEditorBorder()->GetLineCount(), 4u);
    EXPECT_EQ(rectangle->GetEditorOutline()->GetLineCount(), 4u);
    EXPECT_EQ(triangle->GetEditorBorder()->GetLineCount(), 6u);

    // A surface is selected with both its sides.
    selection.GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{SurfaceItem(left, rectangle->GetPartner()->GetId()),
                      SurfaceItem(left, rectangle->GetId(), ITEM_VS_SAMPLING)}, {});
    inbox.Drain();
    // Selection adds three lines to the four edges: two for the cross and one for the tick, 4 + 2
    // + 1 = 7.
    EXPECT_EQ(rectangle->GetEditorBorder()->GetLineCount(), 7u);
    // The border is red, the handles use the atlas's rectangle images.
    EXPECT_FLOAT_EQ(rectangle->GetEditorBorder()->GetVertexData()[0].r, 1.0f);
    ASSERT_NE(rectangle->GetEditorHandles(), nullptr);
    EXPECT_EQ(rectangle->GetEditorHandles()->GetSpriteCount(), 9u);
}

TEST_F(GraphEditorViewDataTest, AnOutputSideWithFullScreenEditingHasItsThickOutputCopy)
{
    Start();
    GraphVirtualScreenData* side = SideOfType(const_cast<GraphOutputGroupData::SurfaceMap&>(Copy(left).GetOutputSurfaces()),
                                              VSGEOM_ROTRECTANGLE);
    ASSERT_NE(side, nullptr);
    // The output copy checked below belongs to full-screen editing. This test relies on the option
    // being on by default, so it is asserted before the meshes are.
    ASSERT_TRUE(data->options.fullScreenEditing);
    ASSERT_NE(side->GetOutputBorder(), nullptr);
    EXPECT_EQ(side->GetOutputBorder()->GetLineCount(), 7u);
    EXPECT_EQ(side->GetOutputEdgeLine()->GetLineCount(), 4u);
    EXPECT_EQ(side->GetOutputOutline()->GetLineCount(), 6u);
    // Thick: 5 output pixels wide.
    EXPECT_FLOAT_EQ(side->GetOutputBorder()->halfWidth.x, Copy(left).GetInverseSize().x * 2.0f * 2.5f);
}

TEST_F(GraphEditorViewDataTest, GroupsFrameThemselvesAndTheMouseCrossIsDrawnThroughItsPixel)
{
    Start();
    ViewSize(kEditorViewOutput, 800, 600);
    inbox.Drain();
    GraphOutputGroupData& group = Copy(left);
    ASSERT_NE(group.GetSelectionBorder(), nullptr);
    EXPECT_EQ(group.GetSelectionBorder()->GetSpriteCount(), 4u);
    // The left band is five group pixels wide.
    const GPU::VERTEX_3P4C2T* band = group.GetSelectionBorder()->GetSpriteDataColored();
    EXPECT_FLOAT_EQ(band[0].x, -1.0f);
    EXPECT_FLOAT_EQ(band[2].x, -1.0f + 5.0f * group.GetInverseSize().x);
    // The resolution label sits in the output editor's top-right corner.
    ASSERT_NE(group.GetOutputEditorLabelMesh(), nullptr);
    const GPU::VERTEX_3P4C2T* label = group.GetOutputEditorLabelMesh()->GetSpriteDataColored();
    EXPECT_FLOAT_EQ(label[0].x, 1.0f);
    // The label runs left from the edge at 1, one texture pixel to one editor pixel. With pixels
    // of 0.0025, a texture 200 wide would end at 1 - 200 * 0.0025 = 0.5.
    EXPECT_FLOAT_EQ(label[2].x, 1.0f - float(group.GetResolutionLabelTexture()->GetDesc().width) *
                                           data->GetOutputEditor()->GetOnePixel().x);

    auto* mouse = new ThreadMessage_General_OutputMouse();
    mouse->groupId = left->GetId();
    Push(mouse);
    inbox.Drain();
    ASSERT_NE(data->GetMouseCrossMesh(), nullptr);
    EXPECT_EQ(data->GetMouseCrossMesh()->GetLineCount(), 2u);
}

TEST_F(GraphEditorViewDataTest, AWarpGridShowsOneSpriteAControlPointAndItsMeshFollowsTheModel)
{
    manager.SetFullScreenEditing(true);
    Start();
    auto& sides = const_cast<GraphOutputGroupData::SurfaceMap&>(Copy(left).GetOutputSurfaces());
    GraphVirtualScreenData* grid = SideOfType(sides, VSGEOM_GRID);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetGridData(), nullptr);
    // The cast gives null for any other kind of geometry, so the assert after it also proves that
    // side and model agree on the type.
    const auto* model = dynamic_cast<QoxGeometryGrid*>(grid->GetVirtualScreen()->GetGeometry());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(grid->GetGridData()->GetMeshVertexCounts(), model->GetGrid().GetMeshSize());
    EXPECT_EQ(grid->GetGridData()->GetSegmentLineCount(), model->GetGrid().GetSegmentLineCount());
    const int points = model->GetGrid().GetCoreData().GetControlPointCount();
    ASSERT_GT(points, 0);
    ASSERT_NE(grid->GetGridData()->GetEditorControlPoints(), nullptr);
    EXPECT_EQ(grid->GetGridData()->GetEditorControlPoints()->GetSpriteCount(), uint64_t(points));
    ASSERT_NE(grid->GetGridData()->GetOutputControlPoints(), nullptr);
    ASSERT_NE(grid->GetStaticMesh(), nullptr);
    // Every segment between neighbouring control points, and the cross.
    int rows = 0, columns = 0;
    grid->GetGridData()->GetCoreData().GetControlPointArraySize(rows, columns);
    ASSERT_NE(grid->GetGridData()->GetEditorSegments(), nullptr);
    // Each row has columns - 1 segments, each column rows - 1, and the cross adds two. A 4 by 4
    // grid gives 12 + 12 + 2 = 26. This is a lower bound, so further lines are allowed.
    EXPECT_GE(grid->GetGridData()->GetEditorSegments()->GetLineCount(),
              uint32_t(rows * (columns - 1) + columns * (rows - 1) + 2));
    ASSERT_NE(grid->GetGridData()->GetOutputEdgeLines(), nullptr);
    // Just the outer segments count here: for 4 by 4 points, 2 * 3 + 2 * 3 = 12.
    EXPECT_EQ(grid->GetGridData()->GetOutputEdgeLines()->GetLineCount(), uint32_t(2 * (rows - 1) + 2 * (columns - 1)));
    // A resync of an unchanged grid keeps its mesh.
    const int meshes = grid->GetMeshCreations();
    data->SyncDataGraph();
    EXPECT_EQ(grid->GetMeshCreations(), meshes);
}

} // namespace

// The aids of a degenerate surface, drawn straight from its vertices.
TEST_F(GraphEditorViewDataTest, AnEdgeOfNoLengthGetsNoTickAndNoInfiniteVertices)
{
    // Start is not called, so no copy exists. The four corners are set by hand to a quad whose top
    // edge has shrunk to a point, leaving the shape of a triangle.
    std::vector<GPU::VERTEX_3P2T2T> vertices(4);
    vertices[0].x = -0.5f;
    vertices[0].y = -0.5f;
    vertices[1].x = 0.5f;
    vertices[1].y = -0.5f;
    // Corners 2 and 3 (the edge the tick stands on) coincide.
    vertices[2].x = vertices[3].x = 0.0f;
    vertices[2].y = vertices[3].y = 0.5f;
    GraphSurfaceAids::Lines lines;
    lines.vertices = &vertices;
    lines.lineScale = {0.01f, 0.01f};
    lines.tickScale = {0.01f, 0.01f};
    lines.groupPixel = {1.0f / 800.0f, 1.0f / 600.0f};
    lines.crossOnBorder = true;
    Zel::Vector3D<float> start, end;
    // With both ends at (0, 0.5) the edge has no direction, and scaling it to unit length would
    // divide by zero. The false result tells callers to leave the tick out, so start and end are
    // not read afterwards.
    EXPECT_FALSE(GraphSurfaceAids::TickEnd(lines, start, end));

    // This local renderer hides the fixture's member of the same name, which is still empty
    // because Start has not run.
    auto renderer = GPU2Test::MakeRecordingRenderer(true);
    std::unique_ptr<AweSome::MeshLineSimple> border, outline;
    // The null in the middle slot means that mesh is not asked for; the generator must accept this
    // and still make the other two.
    GraphSurfaceAids::GenerateBorderLines(renderer, lines, {&border, nullptr, &outline});
    ASSERT_NE(border, nullptr);
    // Four edges, the one of no length included, and two lines of the cross make 6. A surface with
    // a usable edge has 7, the tick being the seventh.
    EXPECT_EQ(border->GetLineCount(), 6u);
    // A line is drawn as two triangles, six vertices each, so this walks 6 * 6 = 36 vertices.
    // Checking for finite values catches NaN as well as infinity.
    for (uint32_t i = 0; i < 6 * border->GetLineCount(); ++i) {
        const auto& v = border->GetVertexData()[i];
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    }
    std::unique_ptr<AweSome::MeshSprites> handles;
    GraphSurfaceAids::GenerateControlBoxes(renderer, {GraphSurfaceAids::Shape::Rectangle, &vertices, {0.01f, 0.01f}, lines, 8},
                                           handles);
    ASSERT_NE(handles, nullptr);
    const GPU::VERTEX_3P4C2T* sprite = handles->GetSpriteDataColored();
    // Nine sprites of four vertices each, 36 in all; handles placed along the collapsed edge must
    // have finite positions too.
    for (int i = 0; i < 9 * 4; ++i)
        ASSERT_TRUE(std::isfinite(sprite[i].x) && std::isfinite(sprite[i].y)) << i;
}
