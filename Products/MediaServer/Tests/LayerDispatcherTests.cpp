/*
 * Checks how the dispatcher keeps cells in a queue no longer than the number of layers, and how
 * that queue reaches the layers. The fixture owns twelve cells; a test sets a priority through
 * Cell, hands the cell to the dispatcher and reads the resulting order back through Queue. The
 * first tests call Add and Remove directly, while the fader tests let UpdateFader decide when a
 * cell enters or leaves. Queue changes touch the layers only once ApplyToLayers runs, so layer and
 * processor checks follow that call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimpleModeTestSupport.h"

namespace {

class RecordingObserver : public Observer {
public:
    std::vector<std::pair<int, SimpleModeCell*>> events;

protected:
    void Update(Observable* /*source*/, ObservableData* data) override
    {
        // The cast yields null for another payload type, and the assertion then leaves Update
        // before the pointer is used.
        const auto* event = dynamic_cast<LayerDispatcherEvent*>(data);
        ASSERT_NE(event, nullptr);
        events.emplace_back(event->GetKind(), event->GetCell());
    }
};

class LayerDispatcherTest : public SimpleModeTest {
protected:
    void SetUp() override
    {
        SimpleModeTest::SetUp();
        dispatcher_ = LayerDispatcher::Instance();
        for (int index = 0; index < 12; ++index) {
            cells_.push_back(std::make_unique<SimpleModeCell>(0, index));
            // One step of 255 is enough to give the cell a visual; with 0 here UpdateFader would
            // never queue it.
            cells_.back()->SetParameter(SimpleModeCell::kVisualFile, 1.0f / 255.0f);
        }
    }

    // Sets the priority on each call, also for a cell that is already queued, so later calls for
    // the same index should repeat its priority.
    SimpleModeCell* Cell(int index, int priority)
    {
        cells_[static_cast<std::size_t>(index)]->SetPriority(priority);
        return cells_[static_cast<std::size_t>(index)].get();
    }

    // The cell indexes in queue order.
    std::vector<int> Queue()
    {
        std::vector<int> order;
        // Index 0 is the bottom of the queue, and the null that GetItem returns past the last
        // entry ends the loop.
        for (int layer = 0; SimpleModeCell* cell = dispatcher_->GetItem(layer); ++layer) {
            order.push_back(cell->GetCellIndex());
        }
        return order;
    }

    LayerDispatcher* dispatcher_ = nullptr;
    std::vector<std::unique_ptr<SimpleModeCell>> cells_;
};

TEST_F(LayerDispatcherTest, CellsTakeTheirBandAndEvictByPriority)
{
    UseLayers(4);
    // The queue grows as {0}, {1, 0}, {1, 2, 0}, {1, 3, 2, 0}: backgrounds first, then normals,
    // then foregrounds, each newcomer behind its own band.
    dispatcher_->Add(Cell(0, 0)); // foreground
    dispatcher_->Add(Cell(1, 2)); // background
    dispatcher_->Add(Cell(2, 1)); // normal, after the backgrounds
    dispatcher_->Add(Cell(3, 2));
    EXPECT_EQ(Queue(), (std::vector<int>{1, 3, 2, 0}));

    // Full with one normal cell: any priority displaces it.
    dispatcher_->Add(Cell(4, 2));
    // Cell 4 takes the place of cell 2 in the count, but joins the end of the background band.
    EXPECT_EQ(Queue(), (std::vector<int>{1, 3, 4, 0}));
    EXPECT_FALSE(cells_[2]->IsDispatched());

    // No normal cell: a normal cell is refused, the others displace the
    // lowest of their own band.
    dispatcher_->Add(Cell(5, 1));
    EXPECT_EQ(Queue(), (std::vector<int>{1, 3, 4, 0}));
    EXPECT_FALSE(cells_[5]->IsDispatched());
    dispatcher_->Add(Cell(6, 0));
    EXPECT_EQ(Queue(), (std::vector<int>{1, 3, 4, 6}));
    dispatcher_->Add(Cell(7, 2));
    // Cell 1 was the lowest background, so it goes; 3 and 4 move down and 7 enters above them,
    // still below foreground 6.
    EXPECT_EQ(Queue(), (std::vector<int>{3, 4, 7, 6}));

    // Priorities outside 0..2 take no layer.
    SimpleModeCell* odd = Cell(8, 3);
    // Frees a layer first, so that the refusal of cell 8 can come only from its priority and not
    // from a full queue.
    dispatcher_->Remove(Cell(6, 0));
    dispatcher_->Add(odd);
    EXPECT_EQ(Queue(), (std::vector<int>{3, 4, 7}));
    EXPECT_FALSE(odd->IsDispatched());
}

TEST_F(LayerDispatcherTest, EventsTellPlacementsAndRemovals)
{
    UseLayers(1);
    RecordingObserver observer;
    // The observer lives on this stack frame, so it has to be removed again before the test
    // returns.
    dispatcher_->AddObserver(&observer);
    dispatcher_->Add(Cell(0, 1));
    dispatcher_->Add(Cell(0, 1)); // already queued: nothing
    dispatcher_->Add(Cell(1, 0)); // evicts the normal cell
    dispatcher_->Remove(Cell(1, 0));
    dispatcher_->Remove(Cell(1, 0));
    // Kind 0 is a placement and kind 1 a removal. An eviction reports the cell that leaves before
    // the one that enters, and the second Remove of cell 1 adds nothing.
    const std::vector<std::pair<int, SimpleModeCell*>> expected = {
        {0, cells_[0].get()}, {1, cells_[0].get()}, {0, cells_[1].get()}, {1, cells_[1].get()}};
    EXPECT_EQ(observer.events, expected);
    dispatcher_->RemoveObserver(&observer);
}

TEST_F(LayerDispatcherTest, LayersPlayTheQueueAndTheRestAreReset)
{
    UseLayers(3);
    for (const std::unique_ptr<Layer>& layer : layers_) {
        // Starts from non-zero values, so that a zero after the apply proves a reset.
        layer->GetVariable(Layer::kTransparency).SetValue(0.7f);
        layer->GetVariable(Layer::kVisualFile).SetValue(0.3f);
    }
    SimpleModeCell* first = Cell(0, 1);
    first->SetParameter(SimpleModeCell::kTransparency, 0.5f);
    first->SetParameter(SimpleModeCell::kSizeX, 0.25f);
    dispatcher_->Add(first);
    dispatcher_->Add(Cell(1, 1));
    // Cell 1 comes and goes before the apply, so layer 1 must end up just like layer 2, which had
    // no cell.
    dispatcher_->Remove(Cell(1, 1));
    dispatcher_->ApplyToLayers();

    EXPECT_EQ(layers_[0]->GetVariable(Layer::kTransparency).GetValue(), 0.5f);
    EXPECT_EQ(layers_[0]->GetVariable(Layer::kSizeX).GetValue(), 0.25f);
    EXPECT_NE(layers_[0]->GetCellEffectSlot(), nullptr);
    for (int layer : {1, 2}) {
        EXPECT_EQ(layers_[static_cast<std::size_t>(layer)]->GetVariable(Layer::kTransparency).GetValue(), 0.0f);
        EXPECT_EQ(layers_[static_cast<std::size_t>(layer)]->GetVariable(Layer::kVisualFile).GetValue(), 0.0f);
        EXPECT_EQ(layers_[static_cast<std::size_t>(layer)]->GetCellEffectSlot(), nullptr);
    }
}

TEST_F(LayerDispatcherTest, ProcessorsFollowTheirCellAndAreReleasedOnlyByTheNextApply)
{
    UseLayers(2);
    dispatcher_->Add(Cell(0, 2));
    dispatcher_->Add(Cell(1, 1));
    dispatcher_->ApplyToLayers();
    CellEffectSlot* slot = layers_[1]->GetCellEffectSlot();
    ASSERT_NE(slot, nullptr);
    // The processor sits in the slot of cell 1, which plays on layer 1 because background cell 0
    // lies below it.
    slot->processor = std::make_unique<FakeProcessor>(calls_);

    // The cell below leaves: the cell with the processor moves down a layer.
    dispatcher_->Remove(Cell(0, 2));
    dispatcher_->ApplyToLayers();
    // The same slot turns up on the lower layer, so moving a cell neither rebuilds nor releases
    // its processor.
    EXPECT_EQ(layers_[0]->GetCellEffectSlot(), slot);
    EXPECT_EQ(calls_.released, 0);

    dispatcher_->Clear();
    EXPECT_EQ(dispatcher_->GetQueueLength(), 0);
    // Clear empties the queue at once but parks the processor as retired; its release waits for
    // the next ApplyToLayers.
    EXPECT_EQ(dispatcher_->GetRetiredCount(), 1);
    EXPECT_EQ(calls_.released, 0);
    dispatcher_->ApplyToLayers();
    EXPECT_EQ(calls_.released, 1);
    EXPECT_EQ(dispatcher_->GetRetiredCount(), 0);
    EXPECT_EQ(layers_[0]->GetCellEffectSlot(), nullptr);
}

TEST_F(LayerDispatcherTest, GetItemOutsideTheQueueIsNull)
{
    UseLayers(2);
    dispatcher_->Add(Cell(0, 1));
    EXPECT_EQ(dispatcher_->GetItem(-1), nullptr);
    // Index 1 is a valid layer here, yet past the end of a queue of one.
    EXPECT_EQ(dispatcher_->GetItem(1), nullptr);
    EXPECT_EQ(dispatcher_->GetItem(0), cells_[0].get());
}

TEST_F(LayerDispatcherTest, FadersEnterAndLeaveAtTheirThresholds)
{
    UseLayers(4);
    SimpleModeCell& cell = *Cell(0, 1);
    // Sets the intensity without a fade, runs one frame and tells whether the cell is queued
    // afterwards.
    const auto frame = [&](float intensity) {
        cell.SetIntensity(false, intensity);
        cell.UpdateFader(*dispatcher_, Now());
        return cell.IsDispatched();
    };
    EXPECT_FALSE(frame(0.01f)); // exactly the threshold: not added
    EXPECT_EQ(cell.GetTransparency(), 0.01f);
    EXPECT_TRUE(frame(0.02f));
    EXPECT_TRUE(frame(0.01f)); // nor removed
    // Entering needs more than 0.01, while leaving needs less, so a level resting on 0.01 keeps
    // the cell in whichever state it had.
    EXPECT_FALSE(frame(0.005f));
    EXPECT_EQ(cell.GetTransparency(), 0.005f);
}

TEST_F(LayerDispatcherTest, AFadeFollowsTheClockAndTheFadeTime)
{
    UseLayers(4);
    SimpleModeCell& cell = *Cell(0, 1);
    cell.SetParameter(SimpleModeCell::kFadeTime, 0.01f); // 1 s over the whole range
    cell.UpdateFadeTime();
    // Runs a frame before the clock moves, so the fade has just the following 250 ms to cover: a
    // quarter of 1 s, hence 0.25.
    cell.UpdateFader(*dispatcher_, Now());
    cell.SetIntensity(true, 1.0f);
    AdvanceMilliseconds(250);
    cell.UpdateFader(*dispatcher_, Now());
    EXPECT_NEAR(cell.GetTransparency(), 0.25f, 1e-6f);
    EXPECT_TRUE(cell.IsDispatched());
    cell.SetIntensity(true, 0.0f);
    // Fading out from 0.25 needs 250 ms; the surplus must stop at 0 and not go below.
    AdvanceMilliseconds(500);
    cell.UpdateFader(*dispatcher_, Now());
    EXPECT_FALSE(cell.IsDispatched());
    EXPECT_EQ(cell.GetTransparency(), 0.0f);

    // A cell without visual or effect never plays, whatever its intensity.
    SimpleModeCell& empty = *Cell(1, 1);
    empty.SetParameter(SimpleModeCell::kVisualFile, 0.0f);
    empty.SetIntensity(false, 1.0f);
    empty.UpdateFader(*dispatcher_, Now());
    EXPECT_FALSE(empty.IsDispatched());
    EXPECT_EQ(empty.GetTransparency(), 1.0f);
}

TEST_F(LayerDispatcherTest, APlayingCellWhoseVisualIsClearedLeavesOnTheNextFrame)
{
    UseLayers(2);
    SimpleModeCell& cell = *Cell(0, 1);
    cell.SetIntensity(false, 0.8f);
    cell.UpdateFader(*dispatcher_, Now());
    ASSERT_TRUE(cell.IsDispatched());
    cell.SetParameter(SimpleModeCell::kVisualFile, 0.0f);
    // A new level tells the two outcomes apart: the frame that drops the cell leaves its
    // transparency at 0.8 and does not take over 0.6.
    cell.SetIntensity(false, 0.6f);
    cell.UpdateFader(*dispatcher_, Now());
    EXPECT_FALSE(cell.IsDispatched());
    EXPECT_FLOAT_EQ(cell.GetTransparency(), 0.8f);
}

} // namespace
