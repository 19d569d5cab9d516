#pragma once

#include <wx/panel.h>

// A small spinning wheel for long tasks: while enabled it steps through its
// 19 frames ("bitmap:wheel/1.png" ... "19.png"), disabled it shows the still
// picture "bitmap:wheel/0.png". The pictures are loaded once per process, by
// the first wheel made.
class ZelProgressWheel : public wxPanel {
public:
    static constexpr int kFrameCount = 19;
    static constexpr double kStepSeconds = 0.3;

    ZelProgressWheel();
    ~ZelProgressWheel() override = default;

    // Advances one frame when more than 0.3 s passed since the last step.
    void Step();
    // Frame 0, the step clock restarted, refreshed.
    void Reset();
    bool Enable(bool enable = true) override;
    virtual bool IsAnimating() const;

    int GetFrameIndex() const noexcept { return frame_; }

private:
    void OnPaint(wxPaintEvent& event);

    int frame_ = 0;
    double lastStep_ = 0.0;

    wxDECLARE_DYNAMIC_CLASS(ZelProgressWheel);
    wxDECLARE_EVENT_TABLE();
};
