#include "File/ZelQtFileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include "File/ZelQtFileName.h"

namespace Zel {

namespace {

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
        if (files == nullptr) {
            return true;
        }
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || MatchesNamePatterns(files->fileName(index), patterns_);
    }

private:
    QStringList patterns_;
};

QStringList Choose(QWidget* parent, const QString& caption, const QString& folder, const QString& filters,
                   QString* selectedFilter, bool several)
{
    QFileDialog dialog(parent, caption, folder, filters);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (selectedFilter != nullptr && !selectedFilter->isEmpty()) {
        dialog.selectNameFilter(*selectedFilter);
    }
    // The dialog owns it, as its child.
    auto* byName = new AnyNameFilter(&dialog);
    dialog.setProxyModel(byName);
    auto* files = qobject_cast<QFileSystemModel*>(byName->sourceModel());
    // The dialog's own matching would hide every name outside UTF-8: the
    // proxy matches instead, each time a filter is chosen.
    const auto useFilter = [files, byName](const QString& chosen) {
        if (files != nullptr) {
            files->setNameFilters({});
        }
        byName->Use(chosen);
    };
    if (files != nullptr) {
        useFilter(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, byName, useFilter);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    if (selectedFilter != nullptr) {
        *selectedFilter = dialog.selectedNameFilter();
    }
    return dialog.selectedFiles();
}

} // namespace

QStringList ChooseExistingFiles(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filters, QString* selectedFilter)
{
    return Choose(parent, caption, folder, filters, selectedFilter, true);
}

QString ChooseExistingFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filters,
                           QString* selectedFilter)
{
    const QStringList files = Choose(parent, caption, folder, filters, selectedFilter, false);
    return files.isEmpty() ? QString() : files.front();
}

} // namespace Zel
