/*
 * Keeps one warp mesh and one set of grid lines for each cell of a projector wall in step with the
 * master settings. Refresh compares change counters and copies what differs under the master's
 * lock, then computes from the private copy with the lock released. A change of layout or of the
 * settings' counter leads to Rebuild, which makes every mesh anew; otherwise only the listed
 * outputs are computed. ComputeMeshes spreads that work over threads and waits for them all.
 */
#include "Engine/WarpMeshSet.h"

#include <algorithm>
#include <atomic>
#include <thread>

// The visual size is used only in a full rebuild, so a new size alone changes nothing until then
// or until force is set.
WarpMeshSet::Refreshed WarpMeshSet::Refresh(const GeometricCorrectionSettings& master, int32_t columns, int32_t rows,
    int32_t visualWidth, int32_t visualHeight, bool force, std::vector<int32_t>& changed)
{
    changed.clear();
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    {
        // Only the copying holds the master's lock; the meshes are computed
        // from the copy afterwards.
        const auto lock = master.Lock();
        if (force || columns != columns_ || rows != rows_ || master.GetOutputCount() != copy_.GetOutputCount() ||
            master.GetChangeCounter() != copy_.GetChangeCounter()) {
            columns_ = columns;
            rows_ = rows;
            copy_.TakeSnapshot(master);
            // Output indexes start at 0, so -1 can mark a full rebuild until the lock is released.
            changed.push_back(-1);
        } else {
            const bool overallChanged = master.GetOverall().HasChangedSince(copy_.GetOverall());
            // The overall grid goes into every output's mesh, so its change lists all outputs,
            // including those whose own grid is unchanged.
            if (overallChanged) {
                copy_.GetOverall().CopyFrom(master.GetOverall());
            }
            for (int32_t i = 0; i < copy_.GetOutputCount(); ++i) {
                GeometricCorrectionOutput& grid = *copy_.GetOutput(i);
                const GeometricCorrectionOutput& source = *master.GetOutput(i);
                if (source.HasChangedSince(grid)) {
                    grid.CopyFrom(source);
                    changed.push_back(i);
                } else if (overallChanged) {
                    changed.push_back(i);
                }
            }
        }
    }
    if (!changed.empty() && changed.front() == -1) {
        // The marker must not reach the caller. With kAll the list is empty, and the caller has to
        // take every mesh as changed.
        changed.clear();
        Rebuild(visualWidth, visualHeight);
        return Refreshed::kAll;
    }
    ComputeMeshes(changed);
    return changed.empty() ? Refreshed::kNothing : Refreshed::kSome;
}

void WarpMeshSet::Rebuild(int32_t visualWidth, int32_t visualHeight)
{
    meshes_.clear();
    gridLines_.clear();
    const int32_t cells = columns_ * rows_;
    // The share of one cell in whole pixels: 1920 over 3 columns gives 640. Refresh keeps columns_
    // and rows_ at 1 or more, so the division is defined.
    const int32_t width = std::max(visualWidth, 0) / columns_;
    const int32_t height = std::max(visualHeight, 0) / rows_;
    std::vector<int32_t> all;
    for (int32_t i = 0; i < cells; ++i) {
        const auto [meshColumns, meshRows] = copy_.GetMeshResolution(i, width, height);
        meshes_.push_back(std::make_unique<SWWarpMesh>(meshColumns, meshRows));
        gridLines_.emplace_back();
        all.push_back(i);
    }
    ComputeMeshes(all);
}

// The indexes must be distinct, or two threads could write the same mesh; Refresh and Rebuild list
// each one once.
void WarpMeshSet::ComputeMeshes(const std::vector<int32_t>& indexes)
{
    // Each output's mesh, lines and grid (with its modifier's scratch) are
    // its own and the overall grid is only read, so outputs are computed side
    // by side; all are done before this returns.
    if (indexes.empty()) {
        // Most frames: nothing changed, and the processor count is a file read.
        return;
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
    const std::size_t workers =
        std::min<std::size_t>(indexes.size(), std::max(1u, std::thread::hardware_concurrency()));
    if (workers <= 1) {
        for (const int32_t index : indexes) {
            ComputeMesh(index);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic counter hands each position to exactly one worker, so a thread with quick
        // meshes simply takes more of them.
        for (std::size_t i = next++; i < indexes.size(); i = next++) {
            ComputeMesh(indexes[i]);
        }
    };
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread is a worker too.
    for (std::size_t i = 1; i < workers; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void WarpMeshSet::ComputeMesh(int32_t index)
{
    // The settings can hold more outputs than the wall has cells; those may be listed as changed
    // but have no mesh.
    if (index < 0 || index >= GetMeshCount()) {
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    const GeometricCorrectionOutput* grid = copy_.GetOutput(index);
    if (grid == nullptr || grid->GetType() == GeometricCorrectionOutput::kNone) {
        // The flat cell: 2 x 2 vertices from (-1, 1) to (1, -1).
        if (meshes_[slot]->GetColumns() != 1 || meshes_[slot]->GetRows() != 1) {
            meshes_[slot] = std::make_unique<SWWarpMesh>(1, 1);
        } else {
            *meshes_[slot] = SWWarpMesh(1, 1);
        }
        // A flat cell has no grid lines, so GetGridLines returns null for it.
        gridLines_[slot].reset();
        return;
    }
    const int32_t c = index % columns_;
    const int32_t r = index / columns_;
    const SWVector2 size{1.0f / static_cast<float>(columns_), 1.0f / static_cast<float>(rows_)};
    // Rows count from the top but the origin's y grows upwards. On a wall of 3 columns and 2 rows,
    // index 1 is in the top row with origin (1/3, 1/2), and index 4 lies below it with origin
    // (1/3, 0).
    const SWVector2 origin{static_cast<float>(c) / static_cast<float>(columns_),
        static_cast<float>(rows_ - 1 - r) / static_cast<float>(rows_)};
    grid->ComputeMesh(*meshes_[slot], &copy_.GetOverall(), &size, &origin);
    grid->ComputeGridLines(gridLines_[slot], &copy_.GetOverall(), &size, &origin, kGridLineColour);
}

// Do not keep the pointer across a Refresh, which may replace the mesh.
const SWWarpMesh* WarpMeshSet::GetMesh(int32_t index) const noexcept
{
    return index >= 0 && index < GetMeshCount() ? meshes_[static_cast<std::size_t>(index)].get() : nullptr;
}

const SWGridLineMesh* WarpMeshSet::GetGridLines(int32_t index) const noexcept
{
    return index >= 0 && index < GetMeshCount() ? gridLines_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Looks at all outputs in the copied settings, even those beyond the wall's cells.
bool WarpMeshSet::IsAnyGridActive() const
{
    for (int32_t i = 0; i < copy_.GetOutputCount(); ++i) {
        if (copy_.GetOutput(i)->GetType() != GeometricCorrectionOutput::kNone) {
            return true;
        }
    }
    return false;
}
