// The LED editor's canvas: one mouse move of a drag of 500 selected objects
// (the move command's redo through the device manager, the model's signals
// and the items), beside the 16.7 ms frame of a 60 Hz display; and a
// mapping of 2,000 outputs and 100 templates loaded onto the canvas.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QUndoStack>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "BenchmarkGoals.h"
#include "Devices/DeviceManager.h"
#include "Editor/MapEditorInfo.h"
#include "Percentile.h"
#include "QuorlMapperApplication.h"
#include "UI/MappingObject.h"
#include "UI/QUORLMapEditorScene.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"

namespace {

QApplication& Application()
{
    return QuorlMapperApplication();
}

// A device manager whose server keeps to loopback and looks for no
// controller, with a canvas scene over it.
class Editor {
public:
    // The settings file lies under the XDG_CONFIG_HOME that config_ has already set. The temporary
    // stream closes at the end of its statement, so the file is complete before Init() runs.
    Editor()
    {
        Application();
        const auto folder = dir_.path() / "config" / "Zelkor" / "Pravion5";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Quorl-Net.xml") << "<QuorlNet name=\"QuorlNetMapper\" address=\"127.0.0.1\"/>";
        ok_ = devices_.Init(DeviceManager::kPravion);
        devices_.SetCanvasSize(2000, 1000);
        // Qt accepts a limit only while the stack is empty, so it is set before any command
        // exists; beyond ten commands the oldest are dropped.
        stack_.setUndoLimit(10);
        NewScene();
    }
    // To be asked before anything else is done with the editor: the constructor builds the scene
    // even when the device manager failed to start.
    bool Ok() const { return ok_; }
    DeviceManager& Devices() { return devices_; }
    QUORLMapEditorScene& Scene() { return *scene_; }
    void NewScene()
    {
        // The old scene goes first, so two scenes are never connected to the device model at once.
        // The device manager, the editor info and the undo stack carry over to the new scene.
        scene_.reset();
        scene_ = std::make_unique<QUORLMapEditorScene>();
        scene_->Init(nullptr, &info_, &devices_, nullptr, &stack_, nullptr);
        scene_->ConnectModel(devices_.deviceModel_);
        scene_->SetCanvasSize(2000, 1000);
    }
    std::filesystem::path Path(const char* name) const { return dir_.path() / name; }
    // Hands the event straight to the item, with no view or real mouse involved. Qt tells the
    // button that caused an event from those held during it: a press has the left one in both, a
    // move only in the held set, a release only as the cause.
    void Send(QGraphicsItem* item, QEvent::Type type, QPointF at)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        scene_->sendEvent(item, &event);
    }

private:
    // The order of the members matters. The directory comes first because both environment
    // variables point into it, and they are set before the device manager is constructed.
    // Destruction runs backwards, so the scene goes before the stack, info and devices it was
    // given pointers to.
    ZelTest::TempDir dir_;
    ZelTest::ScopedEnvironment config_{"XDG_CONFIG_HOME", (dir_.path() / "config").c_str()};
    ZelTest::ScopedEnvironment state_{"XDG_STATE_HOME", (dir_.path() / "state").c_str()};
    DeviceManager devices_;
    MapEditorInfo info_;
    QUndoStack stack_;
    std::unique_ptr<QUORLMapEditorScene> scene_;
    bool ok_ = false;
};

void BM_QuorlCanvasDragOf500Objects(benchmark::State& state)
{
    Editor editor;
    if (!editor.Ok()) {
        state.SkipWithError("the device manager did not start");
        return;
    }
    // Lays the objects out in 25 columns and 20 rows, 40 apart: object 26 lands at (60, 60) and
    // the last, 499, at (980, 780), inside the 2000 x 1000 canvas.
    for (int i = 0; i < 500; ++i) {
        const QModelIndex draft = editor.Devices().CreateDraft(8, 1);
        editor.Devices().SetObjectPosition(draft, CenterPosition(static_cast<float>(20 + (i % 25) * 40),
                                                                 static_cast<float>(20 + (i / 25) * 40)));
    }
    QList<MappingObject*> objects = editor.Scene().MappingObjects();
    // With fewer objects each move would cost less and the goal would be judged on the wrong load.
    if (objects.size() != 500) {
        state.SkipWithError("the drafts did not reach the canvas");
        return;
    }
    for (MappingObject* object : objects) {
        object->setSelected(true);
    }
    MappingObject* grabbed = objects.front();
    const QPointF start = grabbed->scenePos();
    editor.Send(grabbed, QEvent::GraphicsSceneMousePress, start);
    std::vector<double> moves;
    int step = 0;
    for (auto _ : state) {
        ++step;
        // Targets are offsets from the fixed starting point, so they don't drift: step 39 gives
        // (39, 0), step 40 gives (0, 1) and step 41 gives (1, 1). Successive targets always
        // differ, so no move is an empty one.
        const QPointF to = start + QPointF(step % 40, (step / 40) % 20);
        const auto begin = std::chrono::steady_clock::now();
        editor.Send(grabbed, QEvent::GraphicsSceneMouseMove, to);
        const auto end = std::chrono::steady_clock::now();
        moves.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        // The manual time is in seconds, while the samples kept for the percentile are in
        // milliseconds.
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    editor.Send(grabbed, QEvent::GraphicsSceneMouseRelease, grabbed->scenePos());
    // Judges the slow end of the moves, not their mean, against 8.35 ms.
    BenchmarkGoals(state).Below("p95_ms", Percentile(moves, 0.95), 16.7 / 2);
}
// The fixed count gives the percentile 300 samples and keeps the library from repeating the costly
// set-up to find a count of its own.
BENCHMARK(BM_QuorlCanvasDragOf500Objects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_QuorlCanvasLoadOf2000OutputsAnd100Templates(benchmark::State& state)
{
    Editor editor;
    if (!editor.Ok()) {
        state.SkipWithError("the device manager did not start");
        return;
    }
    // The mapping is built and saved once, untimed; the loop then only loads the file.
    for (int i = 0; i < 2000; ++i) {
        editor.Devices().CreateDraft(4, 1);
    }
    for (int i = 0; i < 100; ++i) {
        editor.Devices().CreateTemplate(2, 2, 4, 1, false);
    }
    const std::string file = editor.Path("large.qrl").string();
    editor.Devices().SaveMappingFile(file);
    int shown = 0;
    for (auto _ : state) {
        // Replacing the scene is kept off the clock, so each load fills a fresh canvas without its
        // teardown being counted.
        state.PauseTiming();
        editor.NewScene();
        state.ResumeTiming();
        editor.Devices().LoadMappingFile(file);
        shown = static_cast<int>(editor.Scene().MappingObjects().size());
    }
    // Reports what the last load put on the canvas; no goal is set here.
    state.counters["objects"] = shown;
}
BENCHMARK(BM_QuorlCanvasLoadOf2000OutputsAnd100Templates)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
