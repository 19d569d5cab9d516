#pragma once

// The toolkit has one application object at a time. Widget tests share one
// on the off-screen platform, made when none lives; a test that makes the
// editor's own application ends that one first, and ends its own before its
// X server goes.
#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace QuorlMapperTest {

// The toolkit's own fades (a line edit's clear button) run with no parent
// and are deleted by a tick of the event loop once they end or their widget
// goes; an application ended before that tick leaves them to the leak
// checker. Called once the last widgets are gone, before the application
// ends: the longest fade lasts 160 ms.
inline void FinishToolkitAnimations()
{
    QElapsedTimer clock;
    clock.start();
    for (int pass = 0; pass < 3 || clock.elapsed() < 250; ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QApplication* offscreenApplication = nullptr;

inline QApplication& OffscreenApplication()
{
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *running;
    }
    static int argc = 3;
    static char name[] = "QuorlNetMapperTests";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    offscreenApplication = new QApplication(argc, argv);
    return *offscreenApplication;
}

inline void EndOffscreenApplication()
{
    if (offscreenApplication != nullptr) {
        FinishToolkitAnimations();
    }
    delete offscreenApplication;
    offscreenApplication = nullptr;
}

} // namespace QuorlMapperTest
