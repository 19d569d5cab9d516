/*
 * Tests the plain text that carries dragged tree items: one line for each item, with its kind, id,
 * parent id and whether it is copied or moved. Writing takes three parallel lists and one copy
 * flag for them all; reading appends to four parallel lists and reports whether it accepted the
 * text. The cases cover the exact wording, the round trip, what the reader tolerates or refuses,
 * and inputs that must leave the target as it was.
 */
#include <string>
#include <vector>

#include <QMimeData>
#include <gtest/gtest.h>

#include "UI/QoxDrag.h"

namespace {

// Position i in the four lists describes the same dragged item, so their lengths must agree.
struct ReadBack {
    QoxDrag::List<int> kinds;
    QoxDrag::List<Qoxuid> parents;
    QoxDrag::List<Qoxuid> items;
    QoxDrag::List<bool> copies;
    bool accepted = false;
};

// Starts from empty lists, so what comes back stems from this text alone.
ReadBack Read(const QString& text)
{
    QMimeData data;
    data.setText(text);
    ReadBack back;
    back.accepted = QoxDrag::ReadMimeStruct(data, back.kinds, back.parents, back.items, back.copies);
    return back;
}

TEST(DragRecord, TwoMovedSurfacesTravelAsTwoLinesAndReadBack)
{
    const std::vector<int> kinds = {ITEM_VS_OUTPUT, ITEM_VS_OUTPUT};
    const std::vector<Qoxuid> parents = {Qoxuid(7), Qoxuid(7)};
    const std::vector<Qoxuid> items = {Qoxuid(12), Qoxuid(13)};
    QMimeData data;
    QoxDrag::WriteMimeStruct(kinds, parents, items, false, data);
    EXPECT_TRUE(data.hasFormat(QStringLiteral("text/plain")));
    // The blank before each comma and before the line feed is part of the format. The reader
    // depends on the last one to recognise a copy.
    EXPECT_EQ(data.text().toStdString(), "Drag_Type:2 ,ItemID:12 ,ParentID:7 ,Action:Move \n"
                                         "Drag_Type:2 ,ItemID:13 ,ParentID:7 ,Action:Move \n");
    const ReadBack back = Read(data.text());
    ASSERT_TRUE(back.accepted);
    // The lists are turned into standard vectors so that they can be compared with the input.
    EXPECT_EQ(std::vector<int>(back.kinds.begin(), back.kinds.end()), kinds);
    EXPECT_EQ(std::vector<Qoxuid>(back.parents.begin(), back.parents.end()), parents);
    EXPECT_EQ(std::vector<Qoxuid>(back.items.begin(), back.items.end()), items);
    EXPECT_EQ(std::vector<bool>(back.copies.begin(), back.copies.end()), (std::vector<bool>{false, false}));
}

TEST(DragRecord, AGroupRowsParentMinusOneIsWrittenUnsignedAndReadsBack)
{
    const std::vector<int> kinds = {ITEM_OUTPUT_GROUP};
    const std::vector<Qoxuid> parents = {Qoxuid()};
    const std::vector<Qoxuid> items = {Qoxuid(5)};
    QMimeData data;
    QoxDrag::WriteMimeStruct(kinds, parents, items, true, data);
    // An invalid id is minus one, which as an unsigned 32-bit number is 4294967295. Reading that
    // number must give an invalid id again, not a very large valid one.
    EXPECT_EQ(data.text().toStdString(), "Drag_Type:0 ,ItemID:5 ,ParentID:4294967295 ,Action:Copy \n");
    const ReadBack back = Read(data.text());
    ASSERT_EQ(back.parents.size(), 1u);
    EXPECT_FALSE(back.parents[0].IsValid());
    EXPECT_TRUE(back.copies[0]);
}

TEST(DragRecord, ReadingIsTolerantOfSpacingAndNamesButStrictOnNumbers)
{
    struct Case {
        const char* name;
        const char* text;
        // False goes with empty lists in these rows. A row in which one line is skipped and
        // another is read still counts as accepted.
        bool accepted;
        std::vector<int> kinds;
        std::vector<bool> copies;
    };
    // A line needs four parts with a value after each colon, and a fifth part is ignored. Kinds
    // may be negative but item ids may not. The blank after Copy decides between copy and move,
    // and so does its capital letter.
    const std::vector<Case> cases = {
        {"no blanks and no final line feed: a bare Copy is a move", "Drag_Type:2,ItemID:3,ParentID:4,Action:Copy",
         true, {2}, {false}},
        {"Copy with its blank", "Drag_Type:1 ,ItemID:3 ,ParentID:4 ,Action:Copy \n", true, {1}, {true}},
        {"copy in lower case", "Drag_Type:1 ,ItemID:3 ,ParentID:4 ,Action:copy \n", true, {1}, {false}},
        {"other field names, taken by position", "A:2 ,B:3 ,C:4 ,D:Move \n", true, {2}, {false}},
        {"a kind that is no number is skipped, the next line read",
         "Drag_Type:x ,ItemID:3 ,ParentID:4 ,Action:Move \nDrag_Type:2 ,ItemID:5 ,ParentID:4 ,Action:Move \n", true,
         {2}, {false}},
        {"three parts", "Drag_Type:2 ,ItemID:3 ,ParentID:4 \n", false, {}, {}},
        {"a part with nothing after its colon", "Drag_Type:2 ,ItemID: ,ParentID:4 ,Action:Move \n", false, {}, {}},
        {"a negative item id", "Drag_Type:2 ,ItemID:-3 ,ParentID:4 ,Action:Move \n", false, {}, {}},
        {"a negative kind reads", "Drag_Type:-1 ,ItemID:3 ,ParentID:4 ,Action:Move \n", true, {-1}, {false}},
        {"empty lines between", "\n\nDrag_Type:3 ,ItemID:3 ,ParentID:4 ,Action:Move ,extra:1\n\n", true, {3}, {false}},
        {"foreign text", "hello, world", false, {}, {}},
        {"nothing", "", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack back = Read(QString::fromUtf8(c.text));
        EXPECT_EQ(back.accepted, c.accepted);
        EXPECT_EQ(std::vector<int>(back.kinds.begin(), back.kinds.end()), c.kinds);
        EXPECT_EQ(std::vector<bool>(back.copies.begin(), back.copies.end()), c.copies);
        // Parents and items must be as many as the kinds, so a refused or skipped line may not
        // leave a half-filled entry behind.
        EXPECT_EQ(back.parents.size(), c.kinds.size());
        EXPECT_EQ(back.items.size(), c.kinds.size());
    }
}

TEST(DragRecord, ReadingAppendsToTheListsItIsGiven)
{
    QMimeData data;
    data.setText(QStringLiteral("Drag_Type:2 ,ItemID:9 ,ParentID:1 ,Action:Move \n"));
    // One entry is in each list beforehand, so {0} must become {0, 2}. A caller that wants the
    // dragged items alone has to pass empty lists.
    QoxDrag::List<int> kinds = {0};
    QoxDrag::List<Qoxuid> parents = {Qoxuid(1)};
    QoxDrag::List<Qoxuid> items = {Qoxuid(2)};
    QoxDrag::List<bool> copies = {true};
    EXPECT_TRUE(QoxDrag::ReadMimeStruct(data, kinds, parents, items, copies));
    EXPECT_EQ(std::vector<int>(kinds.begin(), kinds.end()), (std::vector<int>{0, 2}));
    EXPECT_EQ(items.back(), Qoxuid(9));

    // An empty text leaves them as they were.
    data.setText(QString());
    EXPECT_FALSE(QoxDrag::ReadMimeStruct(data, kinds, parents, items, copies));
    // Two is the old entry plus the one from the first read; the refused read added nothing.
    EXPECT_EQ(kinds.size(), 2u);
}

TEST(DragRecord, ListsOfUnequalLengthWriteNothing)
{
    const std::vector<int> kinds = {ITEM_VS_OUTPUT, ITEM_VS_OUTPUT};
    // One parent stands against two kinds and two items, so the second item would have no parent
    // to write.
    const std::vector<Qoxuid> parents = {Qoxuid(7)};
    const std::vector<Qoxuid> items = {Qoxuid(12), Qoxuid(13)};
    QMimeData data;
    // The text set beforehand tells a call that wrote nothing from one that wrote an empty text.
    data.setText(QStringLiteral("before"));
    QoxDrag::WriteMimeStruct(kinds, parents, items, false, data);
    EXPECT_EQ(data.text(), QStringLiteral("before"));
}

} // namespace
