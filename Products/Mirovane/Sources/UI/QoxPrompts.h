#pragma once

#include <optional>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// One modal question: a message box with its buttons, either the box's own
// standard buttons or buttons of a text and role.
struct QoxPromptBox {
    struct Button {
        QString text;
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        QMessageBox::StandardButton standard = QMessageBox::NoButton; // set: a standard button
    };

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    std::vector<Button> buttons;
    int defaultButton = -1; // index into buttons; -1: the box's choice
    QWidget* parent = nullptr;
};

// Every modal box and file dialog of the editor's start-up and mapping
// files goes through here, so tests in the process can give the answers.
class QoxPrompts {
public:
    virtual ~QoxPrompts() = default;

    // The index of the button that ended the box; -1 when it was closed
    // any other way.
    virtual int Ask(const QoxPromptBox& box) = 0;
    // An existing folder; none when cancelled.
    virtual std::optional<QString> ChooseFolder(const QString& caption) = 0;
    // A file to write, or an existing file to read, starting in the folder;
    // none when cancelled.
    virtual std::optional<QString> ChooseFileToSave(const QString& caption, const QString& filter,
                                                    const QString& folder = QString(), QWidget* parent = nullptr) = 0;
    virtual std::optional<QString> ChooseFileToOpen(const QString& caption, const QString& filter,
                                                    const QString& folder = QString(), QWidget* parent = nullptr) = 0;
    // Existing files to read, in the order chosen; empty when cancelled.
    // Without its own dialog for several files, one file is asked for.
    virtual QStringList ChooseFilesToOpen(const QString& caption, const QString& filter,
                                          const QString& folder = QString(), QWidget* parent = nullptr);

    // Shortcuts for a box with one OK button.
    void Tell(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent = nullptr);
};

// The toolkit's real boxes and dialogs.
class QoxWidgetPrompts final : public QoxPrompts {
public:
    int Ask(const QoxPromptBox& box) override;
    std::optional<QString> ChooseFolder(const QString& caption) override;
    std::optional<QString> ChooseFileToSave(const QString& caption, const QString& filter, const QString& folder,
                                            QWidget* parent) override;
    std::optional<QString> ChooseFileToOpen(const QString& caption, const QString& filter, const QString& folder,
                                            QWidget* parent) override;
    QStringList ChooseFilesToOpen(const QString& caption, const QString& filter, const QString& folder,
                                  QWidget* parent) override;
};
