// The editors the output manager makes: view state, rubber band, selection
// box and handles, and what they hold of the model.
#include <cmath>
#include <tinyxml2.h>
#include <vector>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "Model/QoxGeometricCorrectionEditor.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxSamplingEditor.h"

namespace {

using BandRecorder = QoxTest::PayloadRecorder<QoxEditor::RubberBandNotifier::Data>;
using OutputEditorRecorder = QoxTest::PayloadRecorder<QoxOutputEditor::OutputEditorNotifier::Data>;
using SamplingRecorder = QoxTest::PayloadRecorder<SamplingEditorNotifier::Data>;
using CorrectionRecorder =
    QoxTest::PayloadRecorder<QoxGeometricCorrectionEditor::GeometricCorrectionEditorNotifier::Data>;
using MouseRecorder = QoxTest::PayloadRecorder<QoxOutputEditor::OutputMousePos::Data>;
using OptionRecorder = QoxTest::PayloadRecorder<QoxOutputManager::GeneralOptionsNotifier::Data>;
using Vec2 = Zel::Vector2D<float>;

// Records the editor-space notices without the reference they carry.
class SpaceCounter : public T_CallbackObserver<SpaceCounter> {
public:
    // Registers at once, so the counter has to be made after any setup whose notices are not
    // wanted.
    explicit SpaceCounter(Observable& observable) { RegisterCallback(observable, &SpaceCounter::Count); }
    void Count(Observable&, ObservableData* data)
    {
        // The cast is unchecked, so the counter may be attached to an EditorSpaceNotifier and
        // nothing else. The zoom is copied here because the settings are held by reference and
        // need not outlive the call.
        zooms.push_back(static_cast<QoxEditor::EditorSpaceNotifier::Data*>(data)->settings.zoom);
    }
    // One entry per notice in order of arrival, so the length is also the count.
    std::vector<float> zooms;
};

// The editors come from the manager once Init has run and are borrowed from it, so a test can
// change the model through the manager and watch the editor follow.
class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.Init(nullptr));
        ASSERT_NE(manager.GetSamplingEditor(), nullptr);
        ASSERT_NE(manager.GetOutputEditor(), nullptr);
        ASSERT_NE(manager.GetGeometricCorrectionEditor(), nullptr);
    }

    // Makes a group with one output and gives both the same size, so the pixel dimensions and the
    // aspect ratio an editor reports follow from the arguments. The group stays the manager's.
    QoxOutputGroup* Group(unsigned width = 800, unsigned height = 600)
    {
        QoxOutputGroup* group = manager.CreateOutputGroup(false);
        group->CreateNewOutput("Out", QoxTest::Settings(static_cast<int32_t>(width), static_cast<int32_t>(height)),
                               nullptr, 0, 0, nullptr);
        group->SetGroupResolution(width, height, true, 0);
        return group;
    }

    // Turning and scaling leave rounding errors, hence the tolerance. It suits values around 1; at
    // 1600 neighbouring floats lie further apart than 1e-5, so there it amounts to an exact
    // comparison.
    static void ExpectNear(Vec2 actual, Vec2 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    }

    QoxOutputManager manager;
};

TEST_F(EditorTest, ViewStateAndRubberBandAnnounceOnlyChanges)
{
    QoxSamplingEditor& editor = *manager.GetSamplingEditor();
    SpaceCounter space(editor.GetEditorSpaceNotifier());
    QoxEditorSpaceSettings settings;
    editor.SetEditorSpaceSettings(settings, false);
    EXPECT_TRUE(space.zooms.empty());
    // True forces a notice although nothing has changed; the same settings with false stayed
    // silent above.
    editor.SetEditorSpaceSettings(settings, true);
    settings.zoom = 2.0f;
    editor.SetEditorSpaceSettings(settings, false);
    // Zoom 1 comes from the forced call and zoom 2 from a real change.
    EXPECT_EQ(space.zooms, (std::vector<float>{1.0f, 2.0f}));

    BandRecorder bands(editor.GetRubberBandNotifier());
    SRubberBand band;
    band.active = true;
    editor.SetRubberBand(band);
    band.active = false;
    editor.SetRubberBand(band);
    editor.SetRubberBand(band);
    // Three calls, two notices: on and off are changes, the repeated off is not.
    EXPECT_EQ(bands.Kinds(), (std::vector<uint8_t>{0, 0}));
    EXPECT_FALSE(bands.payloads[1].band.active);
}

TEST_F(EditorTest, SelectionHandlesGoRoundTheBox)
{
    QoxSamplingEditor& editor = *manager.GetSamplingEditor();
    BandRecorder bands(editor.GetRubberBandNotifier());
    SRubberBand box;
    box.active = true;
    box.halfSize = {1.0f, 0.5f};
    editor.SetSelectionAABB(box, true);
    // The order runs from the bottom left corner along the bottom, up the right side, back along
    // the top and down the left. Even indices are corners and odd ones edge middles, so opposite
    // handles lie four apart: 0 is (-1, -0.5) and 4 is (1, 0.5).
    const Vec2 expected[] = {{-1, -0.5f}, {0, -0.5f}, {1, -0.5f}, {1, 0}, {1, 0.5f}, {0, 0.5f}, {-1, 0.5f}, {-1, 0}};
    for (size_t i = 0; i < 8; ++i) {
        ExpectNear(editor.GetSelectionHandles()[i], expected[i]);
    }
    // The selection box shares the rubber band's notifier and is told apart by kind 1.
    EXPECT_EQ(bands.Kinds(), (std::vector<uint8_t>{1}));
    // Inactive after inactive changes nothing, handles included.
    box.active = false;
    editor.SetSelectionAABB(box, true);
    box.centre = {5.0f, 5.0f};
    editor.SetSelectionAABB(box, true);
    EXPECT_EQ(bands.Kinds(), (std::vector<uint8_t>{1, 1}));
    // The box was moved to (5, 5) while inactive, yet the handles are still those of the last
    // active box.
    ExpectNear(editor.GetSelectionHandles()[0], {-1, -0.5f});
}

// The output editor turns the box in a frame where one unit is as long
// across as up, on a group twice as wide as high.
TEST_F(EditorTest, OutputEditorTurnsHandlesInAspectCorrectedSpace)
{
    QoxOutputGroup* group = Group(1600, 800);
    QoxOutputEditor& editor = *manager.GetOutputEditor();
    editor.SetCurrentOutputGroup(group->GetId());
    ExpectNear(editor.GetPixelDimensions(), {1600, 800});
    SRubberBand box;
    box.active = true;
    box.angle = static_cast<float>(M_PI / 2);
    // The half size stays at its default of 1 by 1, as the unturned corner (-1, -1) at the end
    // shows.
    editor.SetSelectionAABB(box, false);
    // Corner (-1, -1) is stretched by the aspect ratio 2 to (-2, -1), turned a quarter to (1, -2)
    // and squeezed back to (0.5, -2). Without the stretch a turned box would look skewed on a
    // group that is not square.
    ExpectNear(editor.GetSelectionHandles()[0], {0.5f, -2.0f});
    ExpectNear(editor.GetSelectionHandles()[4], {-0.5f, 2.0f});
    // The middle of the bottom edge lies between the turned corners.
    ExpectNear(editor.GetSelectionHandles()[1], {0.5f, 0.0f});
    // The sampling editor never turns them.
    manager.GetSamplingEditor()->SetSelectionAABB(box, false);
    ExpectNear(manager.GetSamplingEditor()->GetSelectionHandles()[0], {-1, -1});
}

TEST_F(EditorTest, OutputEditorHoldsItsGroupUntilTheGroupIsRemoved)
{
    QoxOutputGroup* group = Group();
    QoxOutputEditor& editor = *manager.GetOutputEditor();
    OutputEditorRecorder recorder(editor.GetOutputEditorNotifier());
    editor.SetCurrentOutputGroup(group->GetId());
    editor.SetCurrentOutputGroup(group->GetId());
    editor.SetCurrentOutputGroup(Qoxuid());
    editor.SetCurrentOutputGroup(Qoxuid());
    // Setting the group and clearing it are announced; both repeats are silent.
    ASSERT_EQ(recorder.payloads.size(), 2u);
    EXPECT_FALSE(recorder.payloads[1].groupId.IsValid());
    // A missing group is announced too.
    editor.SetCurrentOutputGroup(Qoxuid(12345));
    // The id resolves to no group, so the current group is null before and after, and still there
    // is a notice. A listener must therefore cope with an id it cannot look up.
    EXPECT_EQ(recorder.payloads.size(), 3u);
    EXPECT_EQ(editor.GetCurrentOutputGroup(), nullptr);

    editor.SetCurrentOutputGroup(group->GetId());
    // Copied beforehand, as the id is needed again for the destruction after the removal.
    const Qoxuid id = group->GetId();
    manager.RemoveGroup(true, id);
    // Removal alone must make the editor let go; if it waited for the destruction, it would go on
    // working on a group that has left the mapping.
    EXPECT_EQ(editor.GetCurrentOutputGroup(), nullptr);
    manager.DestroyGroup(id);
}

TEST_F(EditorTest, FullScreenPointerFollowsTheManagersOption)
{
    QoxOutputGroup* group = Group();
    QoxOutputEditor& editor = *manager.GetOutputEditor();
    editor.SetCurrentOutputGroup(group->GetId());
    MouseRecorder mouse(editor.GetOutputMousePosNotifier());
    // The position is stored but not announced while the pointer is not shown; ShowFullScreenMouse
    // then sends the stored one.
    editor.SetFullscreenMousePos({0.25f, 0.5f});
    EXPECT_TRUE(mouse.payloads.empty());
    editor.ShowFullScreenMouse();
    ASSERT_EQ(mouse.payloads.size(), 1u);
    EXPECT_EQ(mouse.payloads[0].groupId, group->GetId());
    EXPECT_EQ(mouse.payloads[0].position.x, 0.25f);
    // NaN is unequal to itself, so repeating the same NaN position counts as a change again: two
    // calls add two notices, 3 in total.
    editor.SetFullscreenMousePos({std::nanf(""), 0.0f});
    editor.SetFullscreenMousePos({std::nanf(""), 0.0f});
    EXPECT_EQ(mouse.payloads.size(), 3u);
    // The manager's option reaches the editor: the pointer is hidden.
    manager.SetFullScreenMouse(true);
    manager.SetFullScreenMouse(false);
    // The two option calls add one notice between them, and its invalid group id is how hiding is
    // told.
    ASSERT_EQ(mouse.payloads.size(), 4u);
    EXPECT_FALSE(mouse.payloads.back().groupId.IsValid());
}

TEST_F(EditorTest, SamplingEditorKeepsThePreviousSurfaceFor35Ticks)
{
    QoxOutputGroup* group = Group();
    const Qoxuid first = group->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
    const Qoxuid second = group->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, true);
    // The sampling ids are read while the surfaces exist, to be compared after these are
    // destroyed.
    const Qoxuid firstSampling = group->GetVirtualScreenOutput(first)->GetSampling()->GetId();
    const Qoxuid secondSampling = group->GetVirtualScreenOutput(second)->GetSampling()->GetId();
    QoxSamplingEditor& editor = *manager.GetSamplingEditor();
    SamplingRecorder recorder(editor.GetSamplingEditorNotifier());

    editor.SetCurrentVirtualScreenSampling(group->GetId(), firstSampling);
    editor.SetCurrentVirtualScreenSampling(group->GetId(), firstSampling);
    ASSERT_EQ(recorder.payloads.size(), 1u);
    // The selection is made by sampling id, but the notice names the surface that the sampling
    // belongs to.
    EXPECT_EQ(recorder.payloads[0].outputId, first);
    EXPECT_EQ(manager.GetCurrentVirtualScreenSamplingId(), firstSampling);

    editor.SetCurrentVirtualScreenSampling(group->GetId(), secondSampling);
    // Selecting another surface moves the former one to the previous place, where its ticks start
    // to count.
    EXPECT_EQ(manager.GetPrevVirtualScreenSamplingId(), firstSampling);
    // Destroyed in the model, the previous surface lives on in the editor.
    group->DestroyVirtualScreen(first);
    // Counting from 1 gives one tick less than the limit: after 34 ticks the surface must still be
    // there, and the single Trigger below is the 35th, which drops it together with its id.
    for (int tick = 1; tick < QoxSamplingEditor::kKeepPrevious; ++tick) {
        manager.Trigger();
    }
    ASSERT_NE(editor.GetPrevVirtualScreenSampling(), nullptr);
    EXPECT_EQ(editor.GetPrevVirtualScreenSampling()->GetId(), firstSampling);
    manager.Trigger();
    EXPECT_EQ(editor.GetPrevVirtualScreenSampling(), nullptr);
    EXPECT_FALSE(manager.GetPrevVirtualScreenSamplingId().IsValid());

    // So does the current one.
    group->DestroyVirtualScreen(second);
    // The id still answers after the destruction, so the editor's hold does not depend on the
    // group's list.
    EXPECT_EQ(editor.GetCurrentVirtualScreenSamplingId(), secondSampling);
    editor.SetCurrentVirtualScreenSampling(Qoxuid(), Qoxuid());
    EXPECT_EQ(editor.GetCurrentVirtualScreenSampling(), nullptr);
    // Two invalid ids drop the surface but leave the group in place, so a null group is no test
    // for an empty selection.
    EXPECT_EQ(editor.GetCurrentVirtualScreenSamplingGroup(), group);
}

TEST_F(EditorTest, CropModeIsAGeneralOption)
{
    OptionRecorder options(manager.GetGeneralOptionsNotifier());
    EXPECT_TRUE(manager.IsSamplingEditingCropModeEnabled());
    manager.SetSamplingEditingCropMode(true);
    manager.SetSamplingEditingCropMode(false);
    EXPECT_FALSE(manager.IsSamplingEditingCropModeEnabled());
    // The mode is on by default, so setting it to true is silent and just the switch to false is
    // announced, as option kind 9.
    EXPECT_EQ(options.Kinds(), (std::vector<uint8_t>{9}));
    EXPECT_FALSE(options.payloads[0].value);
}

TEST_F(EditorTest, CorrectionEditorNamesOneDisplayOfOneOutput)
{
    QoxGeometricCorrectionEditor& editor = *manager.GetGeometricCorrectionEditor();
    CorrectionRecorder recorder(editor.GetGeometricCorrectionEditorNotifier());
    // No group has this id. The notice is sent all the same, naming the requested group but no
    // output, and the editor keeps none of the three ids: they read back as invalid.
    editor.SetCurrentGeometryId(Qoxuid(4242), Qoxuid(1), Qoxuid(2));
    ASSERT_EQ(recorder.payloads.size(), 1u);
    EXPECT_EQ(recorder.payloads[0].groupId, Qoxuid(4242));
    EXPECT_FALSE(recorder.payloads[0].outputId.IsValid());
    Qoxuid group;
    Qoxuid output;
    Qoxuid display;
    editor.GetCurrentGeometryId(group, output, display);
    EXPECT_FALSE(group.IsValid() || output.IsValid() || display.IsValid());

    QoxOutputGroup* real = Group(1024, 768);
    QoxOutput* out = real->GetOutputIteratorBegin()->second;
    // A geometry is named by group, output and span element together; the output's first span
    // element stands for the display here.
    const Qoxuid span = out->GetSpanElements()[0]->GetId();
    editor.SetCurrentGeometryId(real->GetId(), out->GetId(), span);
    editor.SetCurrentGeometryId(real->GetId(), out->GetId(), span);
    // One notice for the unknown id and one for the real geometry; the repeated call is silent.
    EXPECT_EQ(recorder.payloads.size(), 2u);
    EXPECT_EQ(editor.GetCurrentGeometryCorrection(), out->GetSpanElements()[0]->GetGeometricCorrection());
    ExpectNear(editor.GetPixelDimensions(), {1024, 768});
    const Qoxuid id = real->GetId();
    manager.RemoveGroup(true, id);
    // The removal clears the current geometry and sends the third notice before the group is
    // destroyed.
    EXPECT_FALSE(editor.GetCurrentOutputGroupId().IsValid());
    EXPECT_EQ(recorder.payloads.size(), 3u);
    manager.DestroyGroup(id);
}

TEST_F(EditorTest, AViewIsListedOnceInTheDisplaySettings)
{
    QoxOutputEditor& editor = *manager.GetOutputEditor();
    GPU::DisplaySettingsOutput first;
    first.width_ = 320;
    GPU::DisplaySettingsOutput second;
    second.width_ = 640;
    // Enabled on purpose: otherwise the cleared flag checked after unregistering would prove
    // nothing.
    second.enabled_ = true;
    editor.RegisterView(first);
    editor.RegisterView(second);
    const auto& outputs = manager.GetDisplaySettings()->outputs_;
    // The second registration takes the place of the first, so the width is 640 and not 320.
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], editor.GetView());
    // The editor lists its own object and not the caller's, so the local settings can change or go
    // away without touching the view.
    EXPECT_NE(outputs[0].get(), &second);
    EXPECT_EQ(outputs[0]->width_, 640);

    QoxTest::PayloadRecorder<QoxOutput::DisplaySettingsNotifier::Data> views(editor.GetViewNotifier());
    editor.ResizeView(200, 100);
    ASSERT_EQ(views.payloads.size(), 1u);
    // The view uses the notice type of outputs and puts the editor's id in the output id, which
    // lets a listener tell whose size has changed.
    EXPECT_EQ(views.payloads[0].outputId, editor.GetEditorId());
    EXPECT_EQ(editor.GetView()->height_, 100);
    // A second reference keeps the settings object alive after it leaves the list, so that its
    // flag can still be read.
    GPU::DisplaySettingsOutputPtr view = editor.GetView();
    editor.UnRegisterView();
    EXPECT_TRUE(manager.GetDisplaySettings()->outputs_.empty());
    EXPECT_FALSE(view->enabled_);
}

// Loading a mapping leaves nothing selected in the sampling and output editors.
TEST_F(EditorTest, ALoadClearsTheSelection)
{
    QoxOutputGroup* group = Group();
    const Qoxuid surface = group->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, true);
    // Both editors are given a selection first; without one the checks at the end would hold even
    // if the load cleared nothing.
    manager.GetSamplingEditor()->SetCurrentVirtualScreenSampling(
        group->GetId(), group->GetVirtualScreenOutput(surface)->GetSampling()->GetId());
    manager.GetOutputEditor()->SetCurrentOutputGroup(group->GetId());
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<OUTPUTMANAGER VERSION=\"2\"><MAPPING/></OUTPUTMANAGER>"), tinyxml2::XML_SUCCESS);
    // The root element belongs to the document, which must outlive this call. An empty mapping
    // still counts as a successful load.
    EXPECT_TRUE(manager.Restore(document.RootElement()));
    EXPECT_FALSE(manager.GetCurrentVirtualScreenSamplingId().IsValid());
    EXPECT_EQ(manager.GetOutputEditor()->GetCurrentOutputGroup(), nullptr);
}

} // namespace
