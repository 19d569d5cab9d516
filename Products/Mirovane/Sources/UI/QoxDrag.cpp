/*
 * Turns dragged rows into text and back. The writer joins three parallel lists into one
 * comma-separated line per row, and the reader takes such lines apart by position, so the order of
 * the four fields and the space after the action form a contract between the two. The labels are
 * written but not compared on reading.
 */
#include "UI/QoxDrag.h"

#include <QMimeData>
#include <QStringList>

#include "Log/ZelLog.h"

void QoxDrag::WriteMimeStruct(std::span<const int> kinds, std::span<const Qoxuid> parentIds,
                              std::span<const Qoxuid> itemIds, bool copy, QMimeData& target)
{
    // Checked before anything is written, as the loop reads all three lists at one index; on a
    // mismatch the target keeps what it had.
    if (parentIds.size() != kinds.size() || itemIds.size() != kinds.size()) {
        ZEL_LOG_ERROR("Drag record not written: %zu kinds, %zu group ids, %zu item ids", kinds.size(),
                      parentIds.size(), itemIds.size());
        return;
    }
    QString text;
    for (size_t i = 0; i < kinds.size(); ++i) {
        text += QStringLiteral("Drag_Type:%1 ,ItemID:%2 ,ParentID:%3 ,Action:%4 \n")
                    .arg(kinds[i])
                    .arg(itemIds[i].value)
                    .arg(parentIds[i].value)
                    .arg(copy ? QStringLiteral("Copy") : QStringLiteral("Move"));
    }
    target.setText(text);
}

bool QoxDrag::ReadMimeStruct(const QMimeData& source, List<int>& kinds, List<Qoxuid>& parentIds,
                             List<Qoxuid>& itemIds, List<bool>& copyFlags)
{
    bool accepted = false;
    for (const QString& line : source.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() < 4)
            continue;
        QString values[4];
        bool complete = true;
        // Takes what follows the colon: "ItemID:7 " gives "7 ". One field without a value drops
        // the whole row, not the rows after it.
        for (int i = 0; i < 4 && complete; ++i) {
            const QStringList pieces = parts[i].split(QLatin1Char(':'), Qt::SkipEmptyParts);
            complete = pieces.size() >= 2;
            if (complete)
                values[i] = pieces[1];
        }
        if (!complete)
            continue;
        bool kindRead = false;
        bool itemRead = false;
        bool parentRead = false;
        const int kind = values[0].trimmed().toInt(&kindRead, 10);
        const uint item = values[1].trimmed().toUInt(&itemRead, 10);
        const uint parent = values[2].trimmed().toUInt(&parentRead, 10);
        if (!kindRead || !itemRead || !parentRead)
            continue;
        // Pushed once all three numbers have been read, so the four lists grow in step.
        kinds.push_back(kind);
        parentIds.push_back(Qoxuid(parent));
        itemIds.push_back(Qoxuid(item));
        // Compared with its trailing space, since this value is not trimmed; anything else here
        // reads as a move.
        copyFlags.push_back(values[3] == QStringLiteral("Copy "));
        accepted = true;
    }
    return accepted;
}
