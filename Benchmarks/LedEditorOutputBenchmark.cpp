// The LED editor's test picture and output beside its 60 ms output period:
// the test pattern reloaded at a 1920 x 1080 canvas, the device preview
// redrawn over that canvas, and one output tick to 64 device outputs of an
// emulated controller on loopback. Goal: each under 6 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QUndoStack>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "BenchmarkGoals.h"
#include "Devices/DeviceManager.h"
#include "Devices/OutputManager.h"
#include "Editor/MapEditorInfo.h"
#include "QuorlMapperApplication.h"
#include "UI/PreviewWindow.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLTestPatternControl.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr double kGoalMs = 60.0 / 10;
constexpr int kOutputs = 64;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A device manager on loopback that finds one controller of 64 strips of
// 170 LEDs, every strip placed on a 1920 x 1080 canvas, with its scene.
class OutputEditor {
public:
    explicit OutputEditor(const std::filesystem::path& dir)
        : dir_(dir)
        , controller_(Config())
    {
        QuorlMapperApplication();
        const auto folder = dir_ / "config" / "Zelkor" / "Pravion5";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Quorl-Net.xml") << "<QuorlNet name=\"QuorlNetMapper\" address=\"127.0.0.1\" "
                                                   "discoveryIntervalMs=\"50\"><Discover address=\"127.0.0.2\"/></QuorlNet>";
        ok_ = controller_.IsBound() && devices_.Init(DeviceManager::kPravion);
        for (int wait = 0; ok_ && wait < 200 && devices_.deviceModel_->rowCount() < kOutputs; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            devices_.UpdateModel();
        }
        ok_ = ok_ && devices_.deviceModel_->rowCount() == kOutputs;
        devices_.SetCanvasSize(kWidth, kHeight);
        stack_.setUndoLimit(10);
        scene_ = std::make_unique<QUORLMapEditorScene>();
        scene_->Init(nullptr, &info_, &devices_, nullptr, &stack_, nullptr);
        scene_->ConnectModel(devices_.deviceModel_);
        scene_->SetCanvasSize(kWidth, kHeight);
        for (int row = 0; ok_ && row < kOutputs; ++row) {
            const QModelIndex strip = devices_.deviceModel_->index(row, 0);
            devices_.SetDeviceMappedState(strip, true);
            devices_.SetObjectMapSize(strip, 1700, 10);
            devices_.SetObjectPosition(strip, CenterPosition(960, 15 + 16.5F * static_cast<float>(row)));
        }
        pattern_ = std::make_unique<QUORLTestPatternControl>(&devices_);
        pattern_->ReloadCurrentTestPattern();
    }
    bool Ok() const { return ok_; }
    DeviceManager& Devices() { return devices_; }
    QUORLMapEditorScene& Scene() { return *scene_; }
    ZelTest::QuorlController& Controller() { return controller_; }
    // The test pattern at the canvas size.
    QUORLTestPatternControl& Pattern() { return *pattern_; }

private:
    static ZelTest::QuorlController::Config Config()
    {
        return ZelTest::QuorlController::Node("127.0.0.2", 21,
                                              std::vector<ZelTest::QuorlController::Output>(kOutputs, {170, 1}));
    }

    const std::filesystem::path dir_;
    ZelTest::ScopedEnvironment config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    ZelTest::ScopedEnvironment state_{"XDG_STATE_HOME", (dir_ / "state").c_str()};
    ZelTest::QuorlController controller_;
    DeviceManager devices_;
    MapEditorInfo info_;
    QUndoStack stack_;
    std::unique_ptr<QUORLMapEditorScene> scene_;
    std::unique_ptr<QUORLTestPatternControl> pattern_;
    bool ok_ = false;
};

OutputEditor& Editor()
{
    // The editor lives on past the application and is never destroyed; its
    // folder, made first, is removed at the end of the program all the same.
    static const ZelTest::TempDir dir;
    static auto* editor = new OutputEditor(dir.path());
    return *editor;
}

// The editor with its 64 outputs found, or the benchmark skipped.
OutputEditor* ReadyEditor(benchmark::State& state)
{
    OutputEditor& editor = Editor();
    if (!editor.Ok()) {
        state.SkipWithError("no controller found");
        return nullptr;
    }
    return &editor;
}

void BM_LedTestPatternReloadAt1920x1080(benchmark::State& state)
{
    OutputEditor* ready = ReadyEditor(state);
    if (ready == nullptr) {
        return;
    }
    QUORLTestPatternControl& control = ready->Pattern();
    const LoopTimer timer;
    for (auto _ : state) {
        control.ReloadCurrentTestPattern();
        benchmark::DoNotOptimize(control.CurrentPattern());
    }
    BenchmarkGoals(state).Below("reload_ms", timer.MeanMilliseconds(state), kGoalMs);
}
BENCHMARK(BM_LedTestPatternReloadAt1920x1080)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_LedPreviewRedrawOver1920x1080(benchmark::State& state)
{
    OutputEditor* ready = ReadyEditor(state);
    if (ready == nullptr) {
        return;
    }
    OutputEditor& editor = *ready;
    QUORLTestPatternControl& control = editor.Pattern();
    QLabel label;
    label.setFixedSize(100, 100);
    PreviewWindow preview;
    preview.Init(&editor.Scene(), control.CurrentPattern(), kWidth, kHeight, &label);
    preview.SetDeviceSize(170, 1);
    const int64_t id = editor.Devices().GetUniqueID(editor.Devices().deviceModel_->index(0, 0));
    const LoopTimer timer;
    for (auto _ : state) {
        // A new canvas picture, then the redraw, as the main window asks.
        preview.setBackroundImage(control.CurrentPattern(), kWidth, kHeight);
        preview.UpdatePreview(id);
    }
    BenchmarkGoals(state).Below("redraw_ms", timer.MeanMilliseconds(state), kGoalMs);
}
BENCHMARK(BM_LedPreviewRedrawOver1920x1080)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_LedOutputTickTo64Devices(benchmark::State& state)
{
    OutputEditor* ready = ReadyEditor(state);
    if (ready == nullptr) {
        return;
    }
    OutputEditor& editor = *ready;
    QUORLTestPatternControl& control = editor.Pattern();
    const QImage picture = control.CurrentPattern()->toImage();
    // Ticked here, not by a thread of its own.
    OutputManager output(editor.Devices(), false);
    output.SetTestPattern(&picture);
    output.SetOutputMode(kOutputTestPattern);
    const int before = editor.Controller().Syncs();
    const LoopTimer timer;
    for (auto _ : state) {
        output.Tick();
    }
    const double tickMs = timer.MeanMilliseconds(state);
    output.SetOutputMode(kOutputNone);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.counters["frames_received"] = editor.Controller().Syncs() - before;
    BenchmarkGoals(state).Below("tick_ms", tickMs, kGoalMs);
}
BENCHMARK(BM_LedOutputTickTo64Devices)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
