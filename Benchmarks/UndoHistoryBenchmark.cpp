// Undoing and redoing the deletion of every surface of a 201-surface mapping,
// a quarter of them 32 x 32 warp grids on both sides, through the editor's
// undo service. Each should fit in one 35 ms tick of the editor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "BenchmarkGoals.h"

#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"

namespace {

constexpr int kSurfaces = 201;
constexpr int kGridSide = 32;
constexpr double kTickMilliseconds = 35.0;

// Grows both sides' 2 x 2 grids to 32 x 32 through the editor's own grid
// command: each new control point off the grid's lines adds a row and a
// column.
void MakeGrid(QoxOutputManager& manager, QoxSelectionController& selection, QoxVirtualScreenOutput& surface)
{
    ItemIDInfo record;
    record.id = surface.GetId();
    record.parentId = surface.GetGroupId();
    record.type = ITEM_VS_OUTPUT;
    std::vector<SSWGRIDTEXCORESOLVE> points(kGridSide - 2);
    for (size_t k = 0; k < points.size(); ++k) {
        const float at = (static_cast<float>(k) + 0.5f) / static_cast<float>(points.size());
        points[k].uvResult = {at, at};
    }
    VirtScreenGridModCommand grow(manager, selection, record, VirtScreenGridModCommand::kAddControlPoints, false);
    grow.setNewAnywhereControlPoints(points);
    grow.redo();
}

// The mapping, the selection over it and the history, as the editor holds
// them, with the deletion of every surface pushed and in force.
class DeletedMapping {
public:
    DeletedMapping()
    {
        manager_.Init(nullptr);
        QoxOutputGroup* group = manager_.CreateOutputGroup(false);
        selection_.Init(nullptr, nullptr, nullptr, nullptr, &manager_);
        std::vector<ItemIDInfo> items;
        for (int s = 0; s < kSurfaces; ++s) {
            const bool grid = s % 4 == 0;
            const EVIRTSCREENTGEOMTYPE type = grid ? VSGEOM_GRID : VSGEOM_ROTRECTANGLE;
            QoxVirtualScreenOutput* output =
                group->GetVirtualScreenOutput(group->CreateAndInitVirtualScreen(type, type, false));
            if (grid)
                MakeGrid(manager_, selection_, *output);
            ItemIDInfo item;
            item.object = output;
            item.id = output->GetId();
            item.parentId = group->GetId();
            item.type = ITEM_VS_OUTPUT;
            items.push_back(item);
        }
        QoxUndoService& service = QoxUndoService::Instance();
        service.outputManager = &manager_;
        service.Push(new DeleteVirtualScreenSetCommand(std::move(items)));
    }
    ~DeletedMapping() { QoxUndoService::DestroyInstance(); }

    static QUndoStack& Stack() { return QoxUndoService::Instance().stack; }

private:
    QoxOutputManager manager_;
    QoxSelectionController selection_;
};

// The step's mean against the editor's tick.
void ReportTick(benchmark::State& state, std::chrono::steady_clock::duration spent)
{
    if (state.iterations() > 0) {
        const double ms = std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
        BenchmarkGoals(state).Below("step_ms", ms, kTickMilliseconds);
    }
}

void BM_UndoDeletingEverySurface(benchmark::State& state)
{
    DeletedMapping mapping;
    std::chrono::steady_clock::duration undoing{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DeletedMapping::Stack().undo();
        undoing += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        DeletedMapping::Stack().redo();
        state.ResumeTiming();
    }
    ReportTick(state, undoing);
}
BENCHMARK(BM_UndoDeletingEverySurface)->Unit(benchmark::kMillisecond);

void BM_RedoDeletingEverySurface(benchmark::State& state)
{
    DeletedMapping mapping;
    std::chrono::steady_clock::duration redoing{};
    for (auto _ : state) {
        state.PauseTiming();
        DeletedMapping::Stack().undo();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        DeletedMapping::Stack().redo();
        redoing += std::chrono::steady_clock::now() - start;
    }
    ReportTick(state, redoing);
}
BENCHMARK(BM_RedoDeletingEverySurface)->Unit(benchmark::kMillisecond);

} // namespace
