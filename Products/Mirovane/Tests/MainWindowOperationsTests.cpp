/*
 * Drives the editor's main window through selection changes and reads back what it then shows or
 * returns. The tests build named groups and surfaces, wrap them as ItemIDInfo values and hand
 * these to the selection's change handlers; the results come from the form's widgets and the
 * window's getters. The cases of a table run one after another on the same window, so each starts
 * from the selection the previous one left. The merge refusal box is called directly and answered
 * by a callback that has to be in place first.
 */
#include <QLabel>
#include <QStackedWidget>

#include "GPU/DisplaySettings.h"
#include "MainWindowFixture.h"
#include "Model/QoxOutput.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "ui_QoxMainWindow.h"

namespace {

// The main window's small operations over the running editor: the header of
// the editor area, the current group and the merge refusal box.
class MainWindowOperationsTest : public MainWindowFixture {
protected:
    // Stands for the group's first output, with the group as its parent. The group must hold at
    // least one output, since the begin iterator is dereferenced unchecked.
    static ItemIDInfo OutputItem(const QoxOutputGroup& group)
    {
        ItemIDInfo item;
        item.id = group.GetOutputIteratorBegin()->first;
        item.parentId = group.GetId();
        item.type = ITEM_OUTPUT;
        return item;
    }
    // Returns both labels as one pair, so that a single comparison covers them and a mismatch
    // prints both.
    static std::pair<std::string, std::string> Header()
    {
        return {Form().lblViewType->text().toStdString(), Form().lblName->text().toStdString()};
    }
};

} // namespace

TEST_F(MainWindowOperationsTest, TheHeaderNamesWhatIsSelected)
{
    QoxOutputGroup* three = NewNamedGroup("Wall", 3);
    QoxOutputGroup* one = NewNamedGroup("Solo", 1);
    QoxOutputGroup* draft = NewNamedGroup("Sketch", 1, true);
    QoxVirtualScreenOutput* a = AddNamedSurface(*three, "left");
    QoxVirtualScreenOutput* b = AddNamedSurface(*three, "right");
    // The expected display names are read from each group's first output, the same one OutputItem
    // picks.
    const std::string oneDisplay = one->GetOutputIteratorBegin()->second->GetName();
    const std::string threeDisplay = three->GetOutputIteratorBegin()->second->GetName();

    using Texts = std::pair<std::string, std::string>;
    struct Case {
        const char* name;
        // A callable, because the cases go through different handlers; it runs only in the loop
        // below, while the captured pointers are still in scope.
        std::function<void()> select;
        Texts header;
        int page;
    };
    // Page 1 goes with surfaces, page 0 with groups and outputs. A group with one output reads
    // "Display": the plain one shows its output's name, the draft its own name, "Sketch".
    const Case cases[] = {
        {"one surface", [&] { Selection().GraphicalEditorSelectionChanged(std::vector{SurfaceItem(*a)}, {}); },
         {"Surface", "left"}, 1},
        {"two surfaces",
         [&] { Selection().GraphicalEditorSelectionChanged(std::vector{SurfaceItem(*a), SurfaceItem(*b)}, {}); },
         {"Surface", "Multiple"}, 1},
        {"a group of three", [&] { Selection().IdentifierWidgetSelectionChanged(std::vector{GroupItem(*three)}); },
         {"Group", "Wall"}, 0},
        {"a group of one", [&] { Selection().IdentifierWidgetSelectionChanged(std::vector{GroupItem(*one)}); },
         {"Display", oneDisplay}, 0},
        {"a draft of one", [&] { Selection().IdentifierWidgetSelectionChanged(std::vector{GroupItem(*draft)}); },
         {"Display", "Sketch"}, 0},
        {"an output", [&] { Selection().DisplaySelectorWidgetSelectionChanged(OutputItem(*three)); },
         {"Display", threeDisplay}, 0},
        {"two groups",
         [&] { Selection().IdentifierWidgetSelectionChanged(std::vector{GroupItem(*three), GroupItem(*one)}); },
         {"Group", "Multiple"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        EXPECT_EQ(Header(), c.header);
        EXPECT_EQ(Form().stackedWidget->currentIndex(), c.page);
    }

    // Nothing selected: mixed, on the page it was.
    Selection().GraphicalEditorSelectionChanged(std::vector{SurfaceItem(*a)}, {});
    // The last case left page 0 and the surface selected just above brings page 1, so finding 1
    // afterwards shows that an empty selection does not switch the page.
    Selection().TreeSelectionChanged({});
    EXPECT_EQ(Header(), (Texts{"Mixed", "Mixed selection"}));
    EXPECT_EQ(Form().stackedWidget->currentIndex(), 1);
}

TEST_F(MainWindowOperationsTest, TheCurrentGroupIsTheOneItemsGroupOrTheOneSurfacesWithBothSides)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    QoxVirtualScreenOutput* b = AddNamedSurface(*group, "b");
    // Keeps the surface's ids and changes only the type, so both items name the two sides of one
    // surface.
    ItemIDInfo sampling = SurfaceItem(*a);
    sampling.type = ITEM_VS_SAMPLING;
    struct Case {
        const char* name;
        std::vector<ItemIDInfo> first;
        std::vector<ItemIDInfo> second;
        Qoxuid group;
    };
    // A default Qoxuid means no current group. Two items still give the group when they are sides
    // of one surface, but two surfaces give none even though they share it.
    const Case cases[] = {
        {"nothing", {}, {}, Qoxuid()},
        {"the group", {GroupItem(*group)}, {}, group->GetId()},
        {"one output side", {SurfaceItem(*a)}, {}, group->GetId()},
        {"both sides of one surface", {SurfaceItem(*a)}, {sampling}, group->GetId()},
        {"two surfaces of the group", {SurfaceItem(*a), SurfaceItem(*b)}, {}, Qoxuid()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Selection().GraphicalEditorSelectionChanged(c.first, c.second);
        EXPECT_EQ(Window().GetCurrentGroupID(), c.group);
    }
}

TEST_F(MainWindowOperationsTest, TheMergeRefusalBoxNamesWhatForbidsTheMerge)
{
    struct Case {
        bool draft;
        bool span;
        const char* text;
    };
    const Case cases[] = {
        {true, true, "Cannot group because span settings are different and the selection contains draft displays."},
        {true, false, "Cannot group because the selection contains draft displays."},
        {false, true, "Cannot group because span settings are different."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString style;
        // Starts at a value other than the expected one, so the icon check fails if the callback
        // never gets to read the box.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Must exist before the box opens, because its callback presses Ok. Icon and style are
        // copied out there to be compared after the call.
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Leaves only the callback on failure, before the null pointer would be used; the test
            // body goes on.
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            style = box->button(QMessageBox::Ok)->property("customStyle").toString();
            box->button(QMessageBox::Ok)->click();
        });
        Window().ShowUnsupportedGroupMergeMessage(c.draft, c.span);
        EXPECT_EQ(answer.Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(answer.Title(), Window().windowTitle());
        EXPECT_EQ(icon, QMessageBox::Information);
        EXPECT_EQ(style, QStringLiteral("defaultMsgButton"));
    }
}

TEST_F(MainWindowOperationsTest, TheVisibilityAndLockActionsFollowTheFirstSelectedSurface)
{
    QoxOutputGroup* group = NewNamedGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddNamedSurface(*group, "a");
    EXPECT_EQ(Window().GetVisibleSurfaceAction(), Form().actionHide_Surface);
    EXPECT_EQ(Window().GetLockedSurfaceAction(), Form().actionLock_Surface);
    a->SetVisible(false, true);
    a->SetLocked(true, true);
    Selection().GraphicalEditorSelectionChanged(std::vector{SurfaceItem(*a)}, {});
    // The action offered is the opposite of the surface's state: hidden gives Show, locked gives
    // Unlock.
    EXPECT_EQ(Window().GetVisibleSurfaceAction(), Form().actionShow_Surface);
    EXPECT_EQ(Window().GetLockedSurfaceAction(), Form().actionUnlock_Surface);
}
