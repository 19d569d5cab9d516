#pragma once

#include <memory>

#include <QDialog>

class QLabel;
class QString;
class Ui_QoxAboutDialog;

// The Help menu's about box: the program's name, its version and two lines
// of credits from the program's resources.
class QoxAboutDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCreditsFile = ":/text/Docs/team.txt";

    explicit QoxAboutDialog(QWidget* parent);
    ~QoxAboutDialog() override;
    QoxAboutDialog(const QoxAboutDialog&) = delete;
    QoxAboutDialog& operator=(const QoxAboutDialog&) = delete;

    // Runs the dialog modally until OK or closing.
    void Launch();

    // Shows the file's first two lines, stored as quoted UTF-8 literals,
    // without their quoting; a file that does not open leaves both labels.
    static void ShowCredits(const QString& file, QLabel& notice, QLabel& team);

    Ui_QoxAboutDialog& Form() const { return *form_; }

private:
    std::unique_ptr<Ui_QoxAboutDialog> form_;
};
