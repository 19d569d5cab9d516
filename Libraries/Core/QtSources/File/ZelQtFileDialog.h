#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Zel {

// The toolkit's dialog for existing files, starting in the folder, that lists
// the files of the chosen filter whatever bytes their names hold: its own
// matching leaves out every name outside UTF-8. The filters are the dialog's
// ("Images (*.png *.bmp);;All files (*)"); a selected filter, when given,
// is the one chosen first and tells the one chosen at the end.

// The files in the order chosen; empty when cancelled.
QStringList ChooseExistingFiles(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filters, QString* selectedFilter = nullptr);
// The file chosen; empty when cancelled.
QString ChooseExistingFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filters,
                           QString* selectedFilter = nullptr);

} // namespace Zel
