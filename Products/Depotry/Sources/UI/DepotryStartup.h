#pragma once

#include <QString>

class QApplication;

// The client's start-up after the toolkit exists: identity, log, model,
// settings, main window and the event loop; the settings are saved when
// the loop ends.
class DepotryStartup {
public:
    static int Run(QApplication& application);

    // The folder the log goes in, made with its parents; empty when there
    // is no writable place for it.
    static QString MakeLogFolder();
};
