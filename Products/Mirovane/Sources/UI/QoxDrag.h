#pragma once

#include <span>

#include <QDrag>

#include "UI/ItemIDInfo.h"

class QMimeData;

// A drag of output-tree rows. The rows travel as the plain text of the drag's
// data, one line per row:
// "Drag_Type:<kind> ,ItemID:<id> ,ParentID:<group id> ,Action:Copy|Move \n".
class QoxDrag : public QDrag {
public:
    template <typename T> using List = boost::container::small_vector<T, 128>;

    explicit QoxDrag(QObject* source) : QDrag(source) {}

    // One line per kind, with the ids at the same index; lists of unequal
    // length write nothing.
    static void WriteMimeStruct(std::span<const int> kinds, std::span<const Qoxuid> parentIds,
                                std::span<const Qoxuid> itemIds, bool copy, QMimeData& target);
    // Appends one entry to each list for every line whose three numbers
    // read; true when a line was accepted.
    static bool ReadMimeStruct(const QMimeData& source, List<int>& kinds, List<Qoxuid>& parentIds,
                               List<Qoxuid>& itemIds, List<bool>& copyFlags);
};
