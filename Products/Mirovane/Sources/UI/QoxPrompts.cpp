#include "UI/QoxPrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QVariant>

#include "File/ZelQtFileName.h"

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

QStringList QoxPrompts::ChooseFilesToOpen(const QString& caption, const QString& filter, const QString& folder,
                                          QWidget* parent)
{
    const std::optional<QString> file = ChooseFileToOpen(caption, filter, folder, parent);
    return file ? QStringList{*file} : QStringList{};
}

int QoxWidgetPrompts::Ask(const QoxPromptBox& box)
{
    QMessageBox message(box.icon, box.title, box.text, QMessageBox::NoButton, box.parent);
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
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    if (box.defaultButton >= 0 && box.defaultButton < static_cast<int>(buttons.size()))
        if (auto* push = qobject_cast<QPushButton*>(buttons[static_cast<size_t>(box.defaultButton)]))
            message.setDefaultButton(push);
    message.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (message.clickedButton() == buttons[i])
            return static_cast<int>(i);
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

// Files of the dialog's folder that match the patterns of its filter; the
// folders all pass, as the dialog's own filter lets them.
class AnyNameFilter final : public QSortFilterProxyModel {
public:
    explicit AnyNameFilter(QObject* owner)
        : QSortFilterProxyModel(owner)
    {
    }

    // A filter such as "Image Files (*.png *.bmp)", or its bare patterns.
    void Use(const QString& filter)
    {
        const int open = filter.lastIndexOf(QLatin1Char('('));
        const int close = filter.lastIndexOf(QLatin1Char(')'));
        const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
        patterns_ = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || Zel::MatchesNamePatterns(files->fileName(index), patterns_);
    }

private:
    QStringList patterns_;
};

} // namespace

QStringList QoxChooseExistingFiles(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter, bool several)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The dialog owns it, as its child.
    auto* byName = new AnyNameFilter(&dialog);
    dialog.setProxyModel(byName);
    auto* files = qobject_cast<QFileSystemModel*>(byName->sourceModel());
    // The dialog's own matching would hide every name outside UTF-8: the
    // proxy matches instead, each time a filter is chosen.
    const auto useFilter = [files, byName](const QString& chosen) {
        if (files != nullptr)
            files->setNameFilters({});
        byName->Use(chosen);
    };
    if (files != nullptr) {
        useFilter(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, byName, useFilter);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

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
    const QStringList files = QoxChooseExistingFiles(parent, caption, folder, filter, false);
    return files.isEmpty() ? std::nullopt : Chosen(files.front());
}

QStringList QoxWidgetPrompts::ChooseFilesToOpen(const QString& caption, const QString& filter, const QString& folder,
                                                QWidget* parent)
{
    return QoxChooseExistingFiles(parent, caption, folder, filter, true);
}
