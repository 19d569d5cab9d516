/*
 * Builds the rows of the sources panel. Handing the list to the QListWidgetItem constructor
 * appends the row at once, and the base class then stores its kind as item data, from which
 * GetKind reads it back.
 */
#include "UI/SourcesPanel/QoxSourceList.h"

#include <QBrush>
#include <QFont>

namespace {

QFont RowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

} // namespace

QoxSourceItem::QoxSourceItem(uint64_t sourceId, Kind kind, const QString& text, QListWidget* list)
    : QListWidgetItem(QIcon(), text, list, QListWidgetItem::UserType)
    , sourceId_(sourceId)
{
    setData(kKindRole, static_cast<int>(kind));
}

// A title stands for no source and carries id 0, so a search by id has to check the kind as well.
QoxSourceTitleItem::QoxSourceTitleItem(const QString& text, QListWidget* list)
    : QoxSourceItem(0, kTitle, text, list)
{
    setFlags(Qt::NoItemFlags);
    setBackground(QBrush(QColor(120, 120, 120)));
    setForeground(QBrush(Qt::white));
}

QoxSourceImageItem::QoxSourceImageItem(uint64_t sourceId, const QString& text, QListWidget* list)
    : QoxSourceItem(sourceId, kImage, text, list)
{
    setFont(RowFont());
}

QoxSourceExternalApplicationItem::QoxSourceExternalApplicationItem(uint64_t sourceId, const QString& text,
                                                                   QListWidget* list)
    : QoxSourceItem(sourceId, kExternalApplication, text, list)
{
    setFont(RowFont());
}
