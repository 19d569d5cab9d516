#pragma once

#include <QList>

#include "UI/ItemIDInfo.h"

class QMimeData;

// Items dragged or copied travel as plain text, one line per item:
// "Drag_Type:<kind> ,ItemID:<id> ,ParentID:<group id> ,Action:Copy|Move ".
class QoxDrag {
public:
    struct Line {
        int32_t kind = 0;
        Qoxuid itemId;
        Qoxuid parentId;
        bool copy = true;
    };

    static void WriteMimeStruct(QMimeData& data, const QList<int32_t>& kinds, const QList<Qoxuid>& parentIds,
                                const QList<Qoxuid>& itemIds, bool copy);
    // A line counts only when its three numbers parse; false when none did.
    static bool ReadMimeStruct(const QMimeData& data, QList<Line>& lines);
};
