#pragma once

#include <QApplication>

#include <memory>
#include <string>

class DeviceManager;
class QUORLMMain;

// The LED editor's application: it makes the main window and serves a
// request to open a mapping file, also one that arrives before the window.
class QUORLMapperApp : public QApplication {
    Q_OBJECT
public:
    QUORLMapperApp(int& argc, char** argv, DeviceManager* devices);
    ~QUORLMapperApp() override;

    // Shows the window and opens a file asked for before it existed.
    void Init(int argc, char** argv);
    bool event(QEvent* event) override;

    QUORLMMain* MainWindow() const noexcept { return mainWindow_.get(); }
    // The window goes before the device manager it uses.
    void DeleteMainWindow();

    static inline bool launchWithMappingFile = false;
    static inline std::string mappingFileName;

private:
    std::unique_ptr<QUORLMMain> mainWindow_;
};
