#pragma once

// The toolkit has one application object at a time. Widget tests share one
// on the off-screen platform, made when none lives; a test that makes the
// editor's own application ends that one first, and ends its own before its
// X server goes.
#include <QApplication>

namespace QuorlMapperTest {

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
    delete offscreenApplication;
    offscreenApplication = nullptr;
}

} // namespace QuorlMapperTest
