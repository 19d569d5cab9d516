/*
 * Checks the engine's own copy of the model: how it is built by a full resynchronisation, and how
 * messages then change it piece by piece. An edit in the model sends notices, the glue turns them
 * into messages, and the copy changes only when the inbox is drained, so the tests edit, drain and
 * then compare both sides. Rebuild counters show that an edit renews only what it touched, and a
 * resync counter shows when everything was read again. The fixture supplies two groups, left and
 * right, with four surfaces each.
 */
#include <cmath>

#include <QFontMetrics>
#include <gtest/gtest.h>

#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphPictures.h"
#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "EngineCopyFixture.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace {

using GraphDataTest = EngineCopyFixture;

TEST_F(GraphDataTest, AFullResyncCopiesEveryGroupAndBothSidesOfEverySurface)
{
    Start();
    ASSERT_EQ(data->GetGroups().size(), 2u);
    EXPECT_TRUE(data->IsGraphChanged());
    for (QoxOutputGroup* group : {left, right}) {
        GraphOutputGroupData& copy = Copy(group);
        ASSERT_EQ(copy.GetOutputSurfaces().size(), 4u);
        ASSERT_EQ(copy.GetSamplingSurfaces().size(), 4u);
        // Ids are compared because the two lists hold different types; the order has to match as
        // well as the contents.
        EXPECT_EQ(Ids(copy.GetOutputZOrder()), Ids(group->GetDrawingOrder()));
        for (const auto& [id, output] : copy.GetOutputSurfaces()) {
            const QoxVirtualScreenOutput* model = group->GetVirtualScreenOutput(id);
            EXPECT_EQ(output->GetVirtualScreenType(), VSTYPE_OUTPUT);
            EXPECT_EQ(output->GetGeometryType(), model->GetGeometryType());
            ASSERT_NE(output->GetPartner(), nullptr);
            EXPECT_EQ(output->GetPartner()->GetId(), model->GetSampling()->GetId());
            // The two sides of a surface must point at each other, or a change arriving on one
            // side could not find the other.
            EXPECT_EQ(output->GetPartner()->GetPartner(), output.get());
        }
        const Zel::Vector2D<int> size = group->GetGroupResolutionWithOverlap();
        EXPECT_EQ(copy.GetSize(), Zel::Vector2D<float>(float(size.x), float(size.y)));
        // The inverse is stored ready for use, so it must be renewed together with the size.
        EXPECT_FLOAT_EQ(copy.GetInverseSize().x, 1.0f / float(size.x));
    }
    // The sampling order follows the model's and names every sampling side.
    ASSERT_EQ(data->GetSamplingOrder().size(), manager.GetSamplingZOrder().size());
    for (size_t i = 0; i < data->GetSamplingOrder().size(); ++i)
        EXPECT_EQ(data->GetSamplingOrder()[i]->GetId(), manager.GetSamplingZOrder()[i]->GetId());
    // Two groups with four surfaces each have eight sampling sides.
    EXPECT_EQ(data->GetSamplingById().size(), 8u);
}

TEST_F(GraphDataTest, SurfaceNoticesChangeTheCopyAtTheNextDrain)
{
    Start();
    GraphOutputGroupData& copy = Copy(left);

    const Qoxuid added = left->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true);
    // The notice only waits in the inbox at this point. The copy must not change before the drain,
    // so that a frame never sees half an edit.
    EXPECT_EQ(copy.getVirtualScreenOutput(added), nullptr);
    inbox.Drain();
    ASSERT_NE(copy.getVirtualScreenOutput(added), nullptr);
    ASSERT_NE(copy.getVirtualScreenOutput(added)->GetPartner(), nullptr);
    EXPECT_EQ(Ids(copy.GetOutputZOrder()), Ids(left->GetDrawingOrder()));
    // Eight sampling sides from the start and the new surface's one.
    EXPECT_EQ(data->GetSamplingById().size(), 9u);

    left->RemoveVirtualScreen(true, added);
    inbox.Drain();
    // Removing only marks both sides and the copy stays findable; it disappears when the surface
    // is destroyed further down.
    EXPECT_TRUE(copy.getVirtualScreenOutput(added)->IsRemoved());
    EXPECT_TRUE(copy.getVirtualScreenOutput(added)->GetPartner()->IsRemoved());

    const Qoxuid first = left->GetDrawingOrder().front()->GetId();
    // The first surface is moved to position 3, the far end of the four that remain.
    left->MoveVirtualScreenOutputZOrder(first, 3, true);
    inbox.Drain();
    EXPECT_EQ(Ids(copy.GetOutputZOrder()), Ids(left->GetDrawingOrder()));

    left->DestroyVirtualScreen(added);
    inbox.Drain();
    EXPECT_EQ(copy.getVirtualScreenOutput(added), nullptr);
    EXPECT_EQ(copy.GetOutputSurfaces().size(), 4u);
    EXPECT_EQ(Ids(copy.GetOutputZOrder()), Ids(left->GetDrawingOrder()));
    EXPECT_EQ(data->GetSamplingById().size(), 8u);
    // The other group was left alone.
    EXPECT_EQ(Copy(right).GetOutputSurfaces().size(), 4u);
}

TEST_F(GraphDataTest, SelectionOfOneSeveralAndNoSurfaces)
{
    Start();
    // Reads the ids from the copy, so they follow the order of its container and not the drawing
    // order.
    auto ids = [](const GraphOutputGroupData& copy) {
        std::vector<Qoxuid> v;
        for (const auto& [id, s] : copy.GetOutputSurfaces())
            v.push_back(id);
        return v;
    };
    std::vector<Qoxuid> l = ids(Copy(left));
    std::vector<Qoxuid> r = ids(Copy(right));

    selection.GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{SurfaceItem(left, l[0])}, {});
    inbox.Drain();
    EXPECT_TRUE(Copy(left).getVirtualScreenOutput(l[0])->IsSelected());
    EXPECT_TRUE(Copy(left).getVirtualScreenOutput(l[0])->IsOnlySelected());

    selection.GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{SurfaceItem(left, l[1]), SurfaceItem(right, r[2])}, {});
    inbox.Drain();
    EXPECT_FALSE(Copy(left).getVirtualScreenOutput(l[0])->IsSelected());
    EXPECT_FALSE(Copy(left).getVirtualScreenOutput(l[0])->IsOnlySelected());
    EXPECT_TRUE(Copy(left).getVirtualScreenOutput(l[1])->IsSelected());
    EXPECT_TRUE(Copy(right).getVirtualScreenOutput(r[2])->IsSelected());
    // Each group has just one selected surface here, yet neither is the only one: the count goes
    // across all the groups.
    EXPECT_FALSE(Copy(left).getVirtualScreenOutput(l[1])->IsOnlySelected());

    selection.GraphicalEditorSelectionChanged({}, {});
    inbox.Drain();
    for (QoxOutputGroup* group : {left, right}) {
        for (const auto& [id, s] : Copy(group).GetOutputSurfaces())
            EXPECT_FALSE(s->IsSelected());
    }

    // A full resynchronisation reads the selection back from the controller.
    selection.GraphicalEditorSelectionChanged(std::vector<ItemIDInfo>{SurfaceItem(right, r[3])}, {});
    // Throws away the selection message, so the checks that follow can succeed only if the
    // resynchronisation asks the selection controller itself.
    inbox.Discard();
    data->SyncDataGraph();
    EXPECT_TRUE(Copy(right).getVirtualScreenOutput(r[3])->IsSelected());
    EXPECT_TRUE(Copy(right).getVirtualScreenOutput(r[3])->IsOnlySelected());
}

TEST_F(GraphDataTest, ReshapeRenameAndMaskRebuildOnlyWhatTheirRevisionsMoved)
{
    Start();
    QoxVirtualScreenOutput* model = left->GetDrawingOrder().front();
    GraphVirtualScreenData* copy = Copy(left).getVirtualScreenOutput(model->GetId());
    // A copy of the counters, so the later comparisons are against the state before the edits.
    const auto before = copy->GetRebuilds();

    // Nothing moved: a resynchronisation rebuilds only the editor aids.
    data->SyncDataGraph();
    EXPECT_EQ(copy->GetRebuilds().names, before.names);
    EXPECT_EQ(copy->GetRebuilds().masks, before.masks);
    EXPECT_EQ(copy->GetRebuilds().renderZones, before.renderZones);
    EXPECT_GT(copy->GetRebuilds().editorAids, before.editorAids);

    model->SetName("Stage left", true);
    inbox.Drain();
    EXPECT_EQ(copy->GetName(), "Stage left");
    // One rename counts once, although the surface has two sides carrying the name, and the masks
    // are left alone.
    EXPECT_EQ(copy->GetRebuilds().names, before.names + 1);
    EXPECT_EQ(copy->GetRebuilds().masks, before.masks);

    model->SetMaskInverted(true);
    inbox.Drain();
    EXPECT_EQ(copy->GetRebuilds().masks, before.masks + 1);
    EXPECT_TRUE(copy->IsMaskInverted());
    // No mask source: the mask stays off.
    EXPECT_FALSE(copy->IsMaskEnabled());

    model->SetLocked(true, true);
    inbox.Drain();
    EXPECT_TRUE(copy->IsLocked());
    // The lock state is taken over without painting the name again.
    EXPECT_EQ(copy->GetRebuilds().names, before.names + 1);

    // A new geometry type rebuilds every aspect once; the name pictures
    // come from the other side of the surface, which has the same name.
    copy->ReCreate();
    EXPECT_EQ(copy->GetRebuilds().names, before.names + 1);
    EXPECT_FALSE(copy->GetHighlightedNamePicture().isNull());
    // One rebuild came from inverting the mask and the second from the recreation.
    EXPECT_EQ(copy->GetRebuilds().masks, before.masks + 2);
    // Nothing before the recreation touched the render zones, neither the rename nor the mask nor
    // the lock.
    EXPECT_EQ(copy->GetRebuilds().renderZones, before.renderZones + 1);
}

TEST_F(GraphDataTest, NamePicturesAreTheLabelFontsTextInBlueAndGrey)
{
    Start();
    QoxVirtualScreenOutput* model = left->GetDrawingOrder().front();
    model->SetName("Wall", true);
    inbox.Drain();
    GraphVirtualScreenData* copy = Copy(left).getVirtualScreenOutput(model->GetId());
    QFontMetrics metrics(data->GetLabelFont());
    // A reference into the copy, which remains usable because no message is drained while the
    // pixels are read.
    const QImage& blue = copy->GetHighlightedNamePicture();
    EXPECT_EQ(blue.width(), metrics.horizontalAdvance("Wall"));
    EXPECT_EQ(blue.height(), metrics.height());
    bool sawBlue = false, sawGrey = false;
    for (int y = 0; y < blue.height(); ++y) {
        for (int x = 0; x < blue.width(); ++x) {
            QColor c = blue.pixelColor(x, y);
            // Half-covered pixels at the edges of the letters have a low alpha and are passed
            // over; a single pixel clearly bluer than red is enough.
            sawBlue |= c.alpha() > 150 && c.blue() > c.red() + 100;
            QColor g = copy->GetPlainNamePicture().pixelColor(x, y);
            // Grey means three equal channels, and the lower bound of 150 keeps dark outline
            // pixels from counting.
            sawGrey |= g.alpha() > 50 && g.red() == g.green() && g.green() == g.blue() && g.red() > 150;
        }
    }
    EXPECT_TRUE(sawBlue);
    EXPECT_TRUE(sawGrey);

    // An empty name (the model refuses one, a label may still be) is 1 pixel wide.
    EXPECT_EQ(data->GetLabelPainter().PaintLabel("", data->GetLabelFont(), Qt::white, Qt::white).width(), 1);
}

// The names of many new surfaces are painted together and taken by their
// surfaces: the same pictures as each painted alone.
TEST_F(GraphDataTest, TheNamesOfManyNewSurfacesArePaintedTogether)
{
    Start();
    GraphPictures::LabelPainter& labels = data->GetLabelPainter();
    // The counter keeps growing over the painter's life, so only its increase is meaningful.
    const size_t taken = labels.GetTakenCount();
    std::vector<Qoxuid> added;
    for (int i = 0; i < 40; ++i)
        added.push_back(right->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true));
    // Called directly rather than through a drain, so that all the new surfaces are met in one go
    // and their names can be painted as a batch.
    data->SyncDataGraph();
    // Each of the 40 surfaces took one prepared label, so none fell back to painting its own, and
    // the next check shows that no label was left over.
    EXPECT_EQ(labels.GetTakenCount(), taken + added.size());
    EXPECT_EQ(labels.GetPreparedCount(), 0u);
    const GraphPictures::LabelLooks looks = GraphPictures::NameLooks();
    // The first and last surface are compared, the places where an offset in the batch would show.
    for (Qoxuid id : {added.front(), added.back()}) {
        GraphVirtualScreenData* copy = Copy(right).getVirtualScreenOutput(id);
        ASSERT_NE(copy, nullptr);
        const QString name = QString::fromStdString(right->GetVirtualScreenOutput(id)->GetName());
        EXPECT_EQ(copy->GetHighlightedNamePicture(),
                  labels.PaintLabel(name, data->GetLabelFont(), looks.pen1, looks.brush1));
        EXPECT_EQ(copy->GetPlainNamePicture(), labels.PaintLabel(name, data->GetLabelFont(), looks.pen2, looks.brush2));
    }
}

TEST_F(GraphDataTest, ABurstLargerThanTheRingLosesNoEdit)
{
    Start();
    // 300 new surfaces in one frame: the ring keeps 256 messages.
    std::vector<Qoxuid> added;
    for (int i = 0; i < 300; ++i)
        added.push_back(right->CreateAndInitVirtualScreen(VSGEOM_RECTANGLE, VSGEOM_RECTANGLE, true));
    // Makes sure that the ring really overflowed; otherwise the rest would only test ordinary
    // messages.
    EXPECT_GT(glue->lost, 0);
    const int resyncs = data->GetFullResyncCount();
    inbox.Drain();
    // The overflow leads to exactly one full resynchronisation at the next drain, however many
    // messages were refused. That brings back the edits whose messages are gone.
    EXPECT_EQ(data->GetFullResyncCount(), resyncs + 1);
    for (Qoxuid id : added)
        ASSERT_NE(Copy(right).getVirtualScreenOutput(id), nullptr);
    EXPECT_EQ(Ids(Copy(right).GetOutputZOrder()), Ids(right->GetDrawingOrder()));
    // The 8 sampling sides from the start and 300 new ones.
    EXPECT_EQ(data->GetSamplingById().size(), 308u);
}

// Pairs an option's message code with the field it must end up in. The member pointer lets one
// test body cover all the options.
struct OptionCase {
    uint8_t option;
    bool GraphData::Options::*field;
};

class GraphDataOptionTest : public EngineCopyFixture, public testing::WithParamInterface<OptionCase> {};

TEST_P(GraphDataOptionTest, AnOptionMessageIsStored)
{
    Start();
    // Whatever the field starts with, this sequence makes it change both ways, so a default that
    // happens to match cannot pass for a stored value.
    for (bool value : {true, false, true}) {
        auto* message = new ThreadMessage_General_Options();
        message->option = GetParam().option;
        message->enabled = value;
        ThreadMessage* m = message;
        inbox.Push(m);
        inbox.Drain();
        EXPECT_EQ(data->options.*GetParam().field, value);
    }
}

// An option that is stored as a plain flag needs a row here to be covered.
INSTANTIATE_TEST_SUITE_P(EveryStoredOption, GraphDataOptionTest,
                         testing::Values(OptionCase{ETHM_OPTION_FORCETOBLACK, &GraphData::Options::forceToBlack},
                                         OptionCase{ETHM_OPTION_SCREENIDENTIFIERS, &GraphData::Options::screenIdentifiers},
                                         OptionCase{ETHM_OPTION_CHECKEROVERLAY, &GraphData::Options::checkerOverlay},
                                         OptionCase{ETHM_OPTION_WIREFRAME, &GraphData::Options::wireframe},
                                         OptionCase{ETHM_OPTION_MULTISAMPLING, &GraphData::Options::multiSampled},
                                         OptionCase{ETHM_OPTION_SURFACENAMES, &GraphData::Options::surfaceNames},
                                         OptionCase{ETHM_OPTION_FULLSCREENEDITING, &GraphData::Options::fullScreenEditing},
                                         OptionCase{ETHM_OPTION_FULLSCREENSELECTION,
                                                    &GraphData::Options::fullScreenSelection},
                                         OptionCase{ETHM_OPTION_FULLSCREENMOUSE, &GraphData::Options::fullScreenMouse},
                                         OptionCase{ETHM_OPTION_CROPMODE, &GraphData::Options::cropMode},
                                         OptionCase{ETHM_OPTION_ANIMATIONS, &GraphData::Options::animations},
                                         OptionCase{ETHM_OPTION_GCTESTPATTERN, &GraphData::Options::gcTestPattern}));

// The message is handed over to the inbox and must not be used or deleted afterwards. The value
// matters only for options that carry a strength, such as the checker overlay.
void PushOption(ThreadMessageInbox& inbox, uint8_t option, bool enabled, float value = 0.0f)
{
    auto* message = new ThreadMessage_General_Options();
    message->option = option;
    message->enabled = enabled;
    message->value = value;
    ThreadMessage* m = message;
    inbox.Push(m);
}

TEST_F(GraphDataTest, ForceToBlackFadesOnlyOnAChangeAndCheckerStrengthFollowsItsFormula)
{
    Start();
    // Gives the data a current time of 10 seconds, from which the fade will count.
    data->ProcessFrame(10.0);
    PushOption(inbox, ETHM_OPTION_FORCETOBLACK, true);
    inbox.Drain();
    EXPECT_TRUE(data->options.fadeActive);
    EXPECT_FLOAT_EQ(data->options.fade, 1.0f);
    data->ProcessFrame(10.25);
    // The fade falls evenly from 1 to 0 within a second: 0.25 seconds after the start, 0.75 is
    // left.
    EXPECT_FLOAT_EQ(data->options.fade, 0.75f);
    // The same value again does not restart the fade.
    PushOption(inbox, ETHM_OPTION_FORCETOBLACK, true);
    inbox.Drain();
    EXPECT_FLOAT_EQ(data->options.fade, 0.75f);
    data->ProcessFrame(11.5);
    EXPECT_FALSE(data->options.fadeActive);
    // At 11.5 the fade is 1.5 seconds old, so the plain formula would give -0.5; it has to stop at
    // 0 and switch itself off.
    EXPECT_EQ(data->options.fade, 0.0f);

    PushOption(inbox, ETHM_OPTION_CHECKEROVERLAY, true, 2.0f);
    inbox.Drain();
    // A strength of 2 gives 4 * 0.025 + 0.0005 = 0.1005. The small constant keeps the result above
    // zero even for a strength of 0.
    EXPECT_FLOAT_EQ(data->options.checkerStrength, 2.0f * 2.0f * 0.025f + 0.0005f);
}

TEST_F(GraphDataTest, FullScreenEditingResynchronisesOnlyWhenSwitchedOn)
{
    Start();
    const int resyncs = data->GetFullResyncCount();
    PushOption(inbox, ETHM_OPTION_FULLSCREENEDITING, false);
    inbox.Drain();
    EXPECT_EQ(data->GetFullResyncCount(), resyncs);
    PushOption(inbox, ETHM_OPTION_FULLSCREENEDITING, true);
    inbox.Drain();
    EXPECT_EQ(data->GetFullResyncCount(), resyncs + 1);
    // An explicit resync request always counts, here as the second one after the full-screen
    // switch.
    PushOption(inbox, ETHM_OPTION_RESYNC, true);
    inbox.Drain();
    EXPECT_EQ(data->GetFullResyncCount(), resyncs + 2);
}

TEST_F(GraphDataTest, OnlyTheLastMousePositionOfAFrameDrawsTheCrossAtItsPixelCentre)
{
    Start();
    const Zel::Vector2D<float> size = Copy(left).GetSize();
    // Three messages before a single drain. Only the last x, 0.0, may show in the results.
    for (float x : {-0.9f, 0.3f, 0.0f}) {
        auto* mouse = new ThreadMessage_General_OutputMouse();
        mouse->groupId = left->GetId();
        mouse->x = x;
        mouse->y = 0.5f;
        ThreadMessage* m = mouse;
        inbox.Push(m);
    }
    inbox.Drain();
    ASSERT_EQ(data->GetHoveredGroup(), &Copy(left));
    // The mouse position runs from -1 to 1, so x = 0 is half of the width and y = 0.5 is (0.5 + 1)
    // / 2 = 0.75 of the height, rounded down to a whole pixel.
    const float px = std::floor(0.5f * size.x);
    const float py = std::floor(0.75f * size.y);
    // A pixel is 2 / size wide in this range, so adding 1 / size moves from its edge to its
    // centre. For a width of 1000, pixel 500 gives 0 + 0.001.
    EXPECT_FLOAT_EQ(data->GetMouseCross().x, px / size.x * 2.0f - 1.0f + 1.0f / size.x);
    EXPECT_FLOAT_EQ(data->GetMouseCross().y, py / size.y * 2.0f - 1.0f + 1.0f / size.y);
    EXPECT_FLOAT_EQ(data->GetMouseCross().thicknessX, 0.75f / size.x);

    // With its default values the message names no group, which means that the mouse has left. The
    // cross keeps its last position and only the hovered group is cleared.
    auto* away = new ThreadMessage_General_OutputMouse();
    ThreadMessage* m = away;
    inbox.Push(m);
    inbox.Drain();
    EXPECT_EQ(data->GetHoveredGroup(), nullptr);
    EXPECT_FLOAT_EQ(data->GetMouseCross().y, py / size.y * 2.0f - 1.0f + 1.0f / size.y);
}

TEST_F(GraphDataTest, ARemovedGroupTakesItsCopyAndSamplingEntriesWithIt)
{
    Start();
    // The first synchronisation has set the flag, so it must be cleared for the check below to
    // prove anything.
    data->ClearGraphChanged();
    manager.DestroyGroup(right->GetId());
    // The group no longer exists, and the fixture's pointer must not be used again.
    right = nullptr;
    // The resynchronisation is requested explicitly, and it is what makes the copy notice the
    // missing group.
    PushOption(inbox, ETHM_OPTION_RESYNC, true);
    inbox.Drain();
    EXPECT_EQ(data->GetGroups().size(), 1u);
    EXPECT_TRUE(data->IsGraphChanged());
    EXPECT_EQ(data->GetSamplingById().size(), 4u);
    // The sampling order is a list of its own, so it must not keep empty places where the group's
    // surfaces were.
    for (const auto& surface : data->GetSamplingOrder())
        ASSERT_NE(surface, nullptr);
}

} // namespace
