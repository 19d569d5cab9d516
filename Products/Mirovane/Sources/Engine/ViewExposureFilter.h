#pragma once

#include <functional>
#include <vector>

#include <QObject>

class QEvent;

// Hears when a view the engine draws into must be painted again (exposed,
// shown or resized) and says so through the callback, so that an engine
// that draws only what changed still draws it. The events go on to their
// receivers as before. User-interface thread only.
class ViewExposureFilter final : public QObject {
public:
    explicit ViewExposureFilter(std::function<void()> exposed);
    ~ViewExposureFilter() override;
    ViewExposureFilter(const ViewExposureFilter&) = delete;
    ViewExposureFilter& operator=(const ViewExposureFilter&) = delete;

    // Hears for the native windows of these views from now on; replaces the
    // last ones.
    void Watch(std::vector<unsigned long> windows);
    // Hears nothing any more.
    void Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> exposed_;
    std::vector<unsigned long> windows_;
    bool installed_ = false;
};
