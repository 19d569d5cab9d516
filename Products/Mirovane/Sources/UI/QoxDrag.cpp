#include "UI/QoxDrag.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>

void QoxDrag::WriteMimeStruct(QMimeData& data, const QList<int32_t>& kinds, const QList<Qoxuid>& parentIds,
                              const QList<Qoxuid>& itemIds, bool copy)
{
    QString text;
    const int count = std::min({kinds.size(), parentIds.size(), itemIds.size()});
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("Drag_Type:%1 ,ItemID:%2 ,ParentID:%3 ,Action:%4 \n")
                    .arg(kinds[i])
                    .arg(itemIds[i].value)
                    .arg(parentIds[i].value)
                    .arg(copy ? QStringLiteral("Copy") : QStringLiteral("Move"));
    }
    data.setText(text);
}

bool QoxDrag::ReadMimeStruct(const QMimeData& data, QList<Line>& lines)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Drag_Type:(-?\\d+) ,ItemID:(\\d+) ,ParentID:(\\d+) ,Action:(\\w*) ?$"));
    lines.clear();
    for (const QString& text : data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        bool kindOk = false;
        bool itemOk = false;
        bool parentOk = false;
        Line line;
        line.kind = match.captured(1).toInt(&kindOk);
        line.itemId = Qoxuid(match.captured(2).toUInt(&itemOk));
        line.parentId = Qoxuid(match.captured(3).toUInt(&parentOk));
        line.copy = match.captured(4) != QStringLiteral("Move");
        if (kindOk && itemOk && parentOk) {
            lines.push_back(line);
        }
    }
    return !lines.isEmpty();
}
