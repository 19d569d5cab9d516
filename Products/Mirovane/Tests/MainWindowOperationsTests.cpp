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
    static QoxOutputGroup* NewGroup(const std::string& name, int outputs, bool draft = false)
    {
        const Qoxuid id = draft ? Manager().CreateDraftOutput() : Manager().CreateNewOutputGroup(true, false);
        Manager().SetOutputGroupName(id, name);
        QoxOutputGroup* group = Manager().GetOutputGroup(id);
        // A draft group comes with its one display.
        for (int i = group->GetOutputCount(); i < outputs; ++i) {
            GPU::DisplaySettingsOutputPtr settings(new GPU::DisplaySettingsOutput());
            settings->width_ = 800;
            settings->height_ = 600;
            group->CreateNewOutput(name + " display " + std::to_string(i + 1), settings, nullptr, 0, 0, nullptr);
        }
        return group;
    }
    static QoxVirtualScreenOutput* AddSurface(QoxOutputGroup& group, const std::string& name)
    {
        QoxVirtualScreenOutput* surface =
            group.GetVirtualScreenOutput(group.CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true));
        surface->SetName(name, true);
        return surface;
    }
    static ItemIDInfo OutputItem(const QoxOutputGroup& group)
    {
        ItemIDInfo item;
        item.id = group.GetOutputIteratorBegin()->first;
        item.parentId = group.GetId();
        item.type = ITEM_OUTPUT;
        return item;
    }
    static std::pair<std::string, std::string> Header()
    {
        return {Form().lblViewType->text().toStdString(), Form().lblName->text().toStdString()};
    }
};

} // namespace

TEST_F(MainWindowOperationsTest, TheHeaderNamesWhatIsSelected)
{
    QoxOutputGroup* three = NewGroup("Wall", 3);
    QoxOutputGroup* one = NewGroup("Solo", 1);
    QoxOutputGroup* draft = NewGroup("Sketch", 1, true);
    QoxVirtualScreenOutput* a = AddSurface(*three, "left");
    QoxVirtualScreenOutput* b = AddSurface(*three, "right");
    const std::string oneDisplay = one->GetOutputIteratorBegin()->second->GetName();
    const std::string threeDisplay = three->GetOutputIteratorBegin()->second->GetName();

    using Texts = std::pair<std::string, std::string>;
    struct Case {
        const char* name;
        std::function<void()> select;
        Texts header;
        int page;
    };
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
    Selection().TreeSelectionChanged({});
    EXPECT_EQ(Header(), (Texts{"Mixed", "Mixed selection"}));
    EXPECT_EQ(Form().stackedWidget->currentIndex(), 1);
}

TEST_F(MainWindowOperationsTest, TheCurrentGroupIsTheOneItemsGroupOrTheOneSurfacesWithBothSides)
{
    QoxOutputGroup* group = NewGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddSurface(*group, "a");
    QoxVirtualScreenOutput* b = AddSurface(*group, "b");
    ItemIDInfo sampling = SurfaceItem(*a);
    sampling.type = ITEM_VS_SAMPLING;
    struct Case {
        const char* name;
        std::vector<ItemIDInfo> first;
        std::vector<ItemIDInfo> second;
        Qoxuid group;
    };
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
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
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
    QoxOutputGroup* group = NewGroup("Stage", 1);
    QoxVirtualScreenOutput* a = AddSurface(*group, "a");
    EXPECT_EQ(Window().GetVisibleSurfaceAction(), Form().actionHide_Surface);
    EXPECT_EQ(Window().GetLockedSurfaceAction(), Form().actionLock_Surface);
    a->SetVisible(false, true);
    a->SetLocked(true, true);
    Selection().GraphicalEditorSelectionChanged(std::vector{SurfaceItem(*a)}, {});
    EXPECT_EQ(Window().GetVisibleSurfaceAction(), Form().actionShow_Surface);
    EXPECT_EQ(Window().GetLockedSurfaceAction(), Form().actionUnlock_Surface);
}
