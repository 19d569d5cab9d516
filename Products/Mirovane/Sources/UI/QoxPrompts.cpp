/*
 * Turns a question into an answer the caller can act on: an index, an optional name or a list.
 * Tell and the base ChooseFilesToOpen are built on the virtual Ask and ChooseFileToOpen, so a
 * subclass that supplies those two gets both. QoxWidgetPrompts runs the real dialogs and blocks
 * until the user has finished.
 */
#include "UI/QoxPrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

#include "File/ZelQtFileDialog.h"

void QoxPrompts::Tell(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    QoxPromptBox box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.buttons.push_back({QString(), QMessageBox::AcceptRole, QMessageBox::Ok});
    box.parent = parent;
    Ask(box);
}

// A cancelled dialog gives an empty list, a chosen file a list of one.
QStringList QoxPrompts::ChooseFilesToOpen(const QString& caption, const QString& filter, const QString& folder,
                                          QWidget* parent)
{
    const std::optional<QString> file = ChooseFileToOpen(caption, filter, folder, parent);
    return file ? QStringList{*file} : QStringList{};
}

int QoxWidgetPrompts::Ask(const QoxPromptBox& box)
{
    QMessageBox message(box.icon, box.title, box.text, QMessageBox::NoButton, box.parent);
    // Kept in the order of box.buttons, because the message box may lay its buttons out
    // differently and the returned index must refer to the caller's list.
    std::vector<QAbstractButton*> buttons;
    for (const QoxPromptBox::Button& button : box.buttons) {
        if (button.standard != QMessageBox::NoButton)
            buttons.push_back(message.addButton(button.standard));
        else
            buttons.push_back(message.addButton(button.text, button.role));
    }
    // The window's style sheet styles message-box buttons by this property.
    for (QAbstractButton* button : buttons) {
        button->setProperty("customStyle", QStringLiteral("defaultMsgButton"));
        // A style sheet rule on a dynamic property is not evaluated again when the property
        // changes, so the button is polished anew.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    // An index outside the list, such as the default -1, leaves the choice to the message box.
    if (box.defaultButton >= 0 && box.defaultButton < static_cast<int>(buttons.size()))
        if (auto* push = qobject_cast<QPushButton*>(buttons[static_cast<size_t>(box.defaultButton)]))
            message.setDefaultButton(push);
    message.exec();
    // With Yes, No and Cancel in the list, a click on No returns 1.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (message.clickedButton() == buttons[i])
            return static_cast<int>(i);
    // Escape can still give an index above, since Qt reports the box's escape button as clicked if
    // it has one.
    return -1;
}

namespace {

// An empty name is how the toolkit's dialogs say they were cancelled.
std::optional<QString> Chosen(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

std::optional<QString> QoxWidgetPrompts::ChooseFolder(const QString& caption)
{
    return Chosen(QFileDialog::getExistingDirectory(nullptr, caption, QString(), QFileDialog::ShowDirsOnly));
}

std::optional<QString> QoxWidgetPrompts::ChooseFileToSave(const QString& caption, const QString& filter,
                                                          const QString& folder, QWidget* parent)
{
    return Chosen(QFileDialog::getSaveFileName(parent, caption, folder, filter));
}

std::optional<QString> QoxWidgetPrompts::ChooseFileToOpen(const QString& caption, const QString& filter,
                                                          const QString& folder, QWidget* parent)
{
    return Chosen(Zel::ChooseExistingFile(parent, caption, folder, filter));
}

QStringList QoxWidgetPrompts::ChooseFilesToOpen(const QString& caption, const QString& filter, const QString& folder,
                                                QWidget* parent)
{
    return Zel::ChooseExistingFiles(parent, caption, folder, filter);
}
