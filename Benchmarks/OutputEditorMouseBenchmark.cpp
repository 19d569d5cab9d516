// One mouse move of the output editor's controller over a group of 201
// surfaces: a rubber band selecting live (the selection, its boxes and every
// observer of the model), and a drag moving all of them (the move command's
// redo). The figure is the 95th percentile of the moves of a run, beside the
// application's 35 ms tick. Goal: under a quarter of the tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <vector>

#include <QMouseEvent>

#include "BenchmarkGoals.h"
#include "GPU/DisplaySettings.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxUndoService.h"

namespace {

constexpr int kSurfaces = 201;
constexpr int kWidth = 1200;
constexpr int kHeight = 675;

// A 1920 x 1080 group of 201 rotated rectangles shown in the output editor,
// with its controller on a view of the given size: small ones in rows, or
// (stacked) large ones turned by 45 degrees over one another, whose boxes
// all hold a point near (0.45, 0.85) that none of them covers.
class EditedGroup {
public:
    explicit EditedGroup(bool stacked = false)
    {
        manager_.Init(nullptr);
        group_ = manager_.CreateOutputGroup(false);
        GPU::DisplaySettingsOutputPtr display(new GPU::DisplaySettingsOutput());
        display->width_ = 1920;
        display->height_ = 1080;
        group_->CreateNewOutput("Out", display, nullptr, 0, 0, nullptr);
        group_->SetGroupResolution(1920, 1080, true, 0);
        selection_.Init(nullptr, nullptr, nullptr, nullptr, &manager_);
        QoxUndoService::Instance().outputManager = &manager_;
        for (int i = 0; i < kSurfaces; ++i) {
            QoxVirtualScreenOutput* surface = group_->GetVirtualScreenOutput(
                group_->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, false));
            auto* rectangle = dynamic_cast<QoxGeometryRotRectangle*>(surface->GetGeometry());
            if (stacked) {
                const float shift = 0.0001f * float(i);
                rectangle->SetRectangle(Zel::Rectangle{{shift, -shift}, {0.5f, 0.5f}});
                rectangle->SetAngle(0.7853982f);
            } else {
                const float x = -0.9f + 0.12f * float(i % 15);
                const float y = 0.9f - 0.13f * float(i / 15);
                rectangle->SetRectangle(Zel::Rectangle{{x, y}, {0.04f, 0.04f}});
            }
            surface->Reconstruct(true);
        }
        manager_.GetOutputEditor()->SetCurrentOutputGroup(group_->GetId());
        controller_.Init(nullptr, &manager_, &selection_);
        controller_.SetModifierSource([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
        controller_.ResizeEditor(kWidth, kHeight);
    }
    ~EditedGroup()
    {
        controller_.Destroy();
        QoxUndoService::DestroyInstance();
    }
    EditedGroup(const EditedGroup&) = delete;
    EditedGroup& operator=(const EditedGroup&) = delete;

    void Press(QPointF at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        controller_.MousePress(&event);
    }
    void Move(QPointF at)
    {
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        controller_.MouseMove(&event);
    }
    void Release(QPointF at)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        controller_.MouseRelease(&event);
    }
    void SelectAll() { selection_.SelectAllVirtualScreens(group_->GetId()); }
    size_t Selected() const { return selection_.GetSelectedVirtualScreenOutputs().size(); }
    // The widget pixel of the first surface's centre.
    QPointF FirstSurface() const { return At(group_->GetVirtualScreenOutputs().begin()->second->GetAABB().centre); }
    QPointF At(Zel::Vector2D<float> centre) const
    {
        Zel::Vector2D<float> origin{0.0f, 0.0f};
        Zel::Vector2D<float> unit{0.0f, 0.0f};
        controller_.GetConvertor().ConvertEditorToIdentitySpace(origin, {0.0f, 0.0f});
        controller_.GetConvertor().ConvertEditorToIdentitySpace(unit, {1.0f, 1.0f});
        return {double((centre.x - origin.x) / (unit.x - origin.x)), double((centre.y - origin.y) / (unit.y - origin.y))};
    }

private:
    QoxOutputManager manager_;
    QoxOutputGroup* group_ = nullptr;
    QoxSelectionController selection_;
    QoxOutputEditorController controller_;
};

// Runs one move per iteration and reports the 95th percentile in milliseconds.
template <typename MoveTo> void TimeMoves(benchmark::State& state, MoveTo&& moveTo)
{
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        moveTo(step++);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        BenchmarkGoals(state).Below("p95_ms", times[std::min(times.size() - 1, times.size() * 95 / 100)], 35.0 / 4.0);
    }
}

void BM_OutputEditorRubberBandMoveOver201Surfaces(benchmark::State& state)
{
    EditedGroup group(true);
    // Pressed in all boxes but on no surface, the band selects all 201 while
    // it stays inside their boxes and none once it reaches beyond: each move
    // changes the whole selection.
    const QPointF anchor = group.At({0.45f, 0.85f});
    group.Press(anchor);
    group.Move(group.At({0.47f, 0.87f}));
    if (group.Selected() != size_t(kSurfaces)) {
        state.SkipWithError("the band did not select the stacked surfaces");
        return;
    }
    const QPointF inside = group.At({0.47f, 0.87f});
    const QPointF beyond = group.At({0.7f, 0.95f});
    TimeMoves(state, [&](int step) { group.Move(step % 2 == 0 ? beyond : inside); });
    group.Release(anchor);
}
BENCHMARK(BM_OutputEditorRubberBandMoveOver201Surfaces)->Unit(benchmark::kMicrosecond);

void BM_OutputEditorMoveDragOf201Surfaces(benchmark::State& state)
{
    EditedGroup group;
    group.SelectAll();
    if (group.Selected() != size_t(kSurfaces)) {
        state.SkipWithError("the group's surfaces were not all selected");
        return;
    }
    const QPointF at = group.FirstSurface();
    group.Press(at);
    group.Move(at + QPointF(10.0, 5.0));
    if (std::abs(group.FirstSurface().x() - at.x() - 10.0) > 0.5) {
        state.SkipWithError("the drag did not move the surfaces");
        return;
    }
    TimeMoves(state, [&](int step) { group.Move(at + QPointF(double(step % 40), double(step % 40) * 0.5)); });
    group.Release(at);
}
BENCHMARK(BM_OutputEditorMoveDragOf201Surfaces)->Unit(benchmark::kMicrosecond);

} // namespace
