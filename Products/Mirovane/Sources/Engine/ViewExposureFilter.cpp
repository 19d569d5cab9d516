/*
 * Filters the whole application's events and calls back when one of four event types reaches a
 * watched native window. Watch replaces the list and installs the filter once; Stop, which the
 * destructor also runs, removes the filter and empties the list.
 */
#include "Engine/ViewExposureFilter.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

ViewExposureFilter::ViewExposureFilter(std::function<void()> exposed) : exposed_(std::move(exposed)) {}

ViewExposureFilter::~ViewExposureFilter() { Stop(); }

void ViewExposureFilter::Watch(std::vector<unsigned long> windows)
{
    // In eventFilter 0 stands for a view without a native window, so it is kept out of the list.
    windows.erase(std::remove(windows.begin(), windows.end(), 0ul), windows.end());
    windows_ = std::move(windows);
    if (!installed_ && !windows_.empty() && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        installed_ = true;
    }
}

void ViewExposureFilter::Stop()
{
    // The application object may be gone before this filter is, and then there is nothing to
    // remove it from.
    if (installed_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
    windows_.clear();
}

bool ViewExposureFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Paint:
    case QEvent::Show:
    case QEvent::Resize:
        break;
    default:
        return false;
    }
    // The view's native window: the toolkit's window of it, or the widget
    // that has it; asking neither makes one.
    unsigned long window = 0;
    if (watched->isWindowType()) {
        const auto* native = static_cast<QWindow*>(watched);
        window = native->handle() != nullptr ? native->winId() : 0;
    } else if (watched->isWidgetType()) {
        window = static_cast<QWidget*>(watched)->internalWinId();
    }
    if (window != 0 && std::find(windows_.begin(), windows_.end(), window) != windows_.end() && exposed_)
        exposed_();
    return false;
}
