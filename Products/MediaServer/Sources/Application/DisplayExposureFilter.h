#pragma once

#include <array>
#include <functional>

#include <wx/eventfilter.h>

class wxObject;
class wxWindow;

// Hears when a window the engine draws into must be painted again (exposed,
// resized or shown) and says so through the callback, so a frame that draws
// nothing new still redraws it. The windows' own handlers run as before.
// User-interface thread only.
class DisplayExposureFilter final : public wxEventFilter {
public:
    static constexpr size_t kMaxWindows = 4;

    explicit DisplayExposureFilter(std::function<void()> exposed)
        : exposed_(std::move(exposed))
    {
    }
    ~DisplayExposureFilter() override;

    DisplayExposureFilter(const DisplayExposureFilter&) = delete;
    DisplayExposureFilter& operator=(const DisplayExposureFilter&) = delete;

    // Starts hearing for these windows (nulls are left out); replaces the last ones.
    void Watch(const std::array<wxWindow*, kMaxWindows>& windows);
    // Hears nothing any more; the windows may go.
    void Stop();
    bool IsWatching() const noexcept { return installed_; }

    int FilterEvent(wxEvent& event) override;

private:
    std::function<void()> exposed_;
    // As the events name them; only compared.
    std::array<const wxObject*, kMaxWindows> windows_{};
    bool installed_ = false;
};
