#pragma once

#include <memory>

#include <QDialog>

class QoxApplicationCore;
class QoxOutputManager;
class QoxPreferences;
class Ui_QoxPreferencesDialog;

// The modal preferences: multisampled rendering and keeping the interface
// on a free display. Every change applies at once, whether the dialog is
// then accepted or cancelled.
class QoxPreferencesDialog : public QDialog {
    Q_OBJECT

public:
    QoxPreferencesDialog(QWidget* parent, QoxApplicationCore* application);
    ~QoxPreferencesDialog() override;
    QoxPreferencesDialog(const QoxPreferencesDialog&) = delete;
    QoxPreferencesDialog& operator=(const QoxPreferencesDialog&) = delete;

    void InitialInit(QoxOutputManager* manager, QoxPreferences* preferences);
    // Shows the current values and runs modally; nothing before InitialInit.
    void Launch();

    Ui_QoxPreferencesDialog& Form() const { return *form_; }

public slots:
    void ToggleMultiSampling();
    void ToggleAnimations();
    void ToggleAutomaticMoveGUI();
    void ToggleFullscreenAtStartup();

private:
    std::unique_ptr<Ui_QoxPreferencesDialog> form_;
    QoxOutputManager* manager_ = nullptr;
    QoxPreferences* preferences_ = nullptr;
};
