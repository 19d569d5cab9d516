#pragma once

// The LED editor's benchmarks share one application on the toolkit's
// off-screen platform.
#include <QApplication>

inline QApplication& QuorlMapperApplication()
{
    static int argc = 3;
    static char name[] = "QuorlNetMapperBenchmarks";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}
