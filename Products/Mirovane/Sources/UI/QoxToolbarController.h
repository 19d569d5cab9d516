#pragma once

#include <QObject>

#include "Framework/T_CallbackObserver.h"

class QSettings;
class QoxMainWindow;
class QoxOutputManager;
class Ui_QoxMainWindow;

// The tool strip's five toggle buttons and their actions follow each other;
// snapping is on at every start and the full-screen toggle is remembered.
class QoxToolbarController : public QObject, public T_CallbackObserver<QoxToolbarController> {
    Q_OBJECT

public:
    static constexpr const char* kGlobalFullScreenKey = "GlobalFullScreen";

    QoxToolbarController() = default;
    ~QoxToolbarController() override = default;
    QoxToolbarController(const QoxToolbarController&) = delete;
    QoxToolbarController& operator=(const QoxToolbarController&) = delete;

    void ReadSettings(QSettings* settings);
    // Once, after ReadSettings.
    void Init(QoxMainWindow* window, Ui_QoxMainWindow* form, QoxOutputManager* manager);
    void WriteSettings(QSettings* settings);

private:
    Ui_QoxMainWindow* form_ = nullptr;
    QoxOutputManager* manager_ = nullptr;
    QoxMainWindow* window_ = nullptr;
    bool globalFullScreen_ = false;
};
