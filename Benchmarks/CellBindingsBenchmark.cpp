// The simple-mode cell bindings against the 30 ms user-interface heartbeat:
// the merged selection over all 8,192 cells of the show and its write-back
// (the settings dialog's "all patches, all cells" choice).
// "per_heartbeat" gives how many runs fit in one heartbeat.

#include <benchmark/benchmark.h>

#include <string>

#include "Model/CellBindingSelections.h"
#include "Model/ControlMappings.h"

namespace {

constexpr double kHeartbeatSeconds = 0.030;
constexpr const char* kIntensity = "INTENSITY";

ControlMappingSelection NoteAndKey(int note)
{
    ControlMappingEntry entry;
    entry.target = kIntensity;
    entry.midi.ParseChannelName("midi:all:0:note:" + std::to_string(note));
    entry.keyboard = KeyboardMapping("K", 1);
    return ControlMappingSelection::FromEntry(entry);
}

// Every cell of every patch bound, cell by cell to its own note.
ControlMappings EveryCellBound()
{
    ControlMappings mappings;
    WriteTargetSelection(mappings, -1, -1, kIntensity, NoteAndKey(60));
    for (int32_t cell = 0; cell < CellMapping::kCellCount; cell += 2) {
        WriteTargetSelection(mappings, -1, cell, kIntensity, NoteAndKey(61));
    }
    return mappings;
}

void ReportHeartbeat(benchmark::State& state)
{
    // Runs per second times the heartbeat.
    state.counters["per_heartbeat"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kHeartbeatSeconds, benchmark::Counter::kIsRate);
}

void BM_ReadTargetSelectionAllCells(benchmark::State& state)
{
    const ControlMappings mappings = EveryCellBound();
    for (auto _ : state) {
        ControlMappingSelection selection = ReadTargetSelection(mappings, -1, -1, kIntensity);
        benchmark::DoNotOptimize(selection);
    }
    ReportHeartbeat(state);
}
BENCHMARK(BM_ReadTargetSelectionAllCells)->Unit(benchmark::kMillisecond);

void BM_WriteTargetSelectionAllCells(benchmark::State& state)
{
    ControlMappings mappings = EveryCellBound();
    ControlMappingSelection selection = ReadTargetSelection(mappings, -1, -1, kIntensity);
    int note = 70;
    for (auto _ : state) {
        // A new note for all: the mixed MIDI number takes the edit, the keys stay.
        selection.GetMidi().SetNumber(note);
        note = note == 70 ? 71 : 70;
        WriteTargetSelection(mappings, -1, -1, kIntensity, selection);
    }
    ReportHeartbeat(state);
}
BENCHMARK(BM_WriteTargetSelectionAllCells)->Unit(benchmark::kMillisecond);

} // namespace
