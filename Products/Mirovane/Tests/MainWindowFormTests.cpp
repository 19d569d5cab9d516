/*
 * Holds the editor's main window to tables of expected names, texts, shortcuts, tool tips, ranges
 * and pictures. The tests look widgets and actions up by object name in the one running window
 * that the suite starts, and which SetUp brings back to a new, unselected mapping before each
 * test. Where start-up or an inspector writes over what the form sets, a test builds a second,
 * bare form and reads that instead. Several tables are checked in both directions, so a new
 * action, button, label or tool tip on the form needs its row here as well.
 */
#include <set>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include "MainWindowFixture.h"

namespace {

// The form of the editor's running main window.
class MainWindowForm : public MainWindowFixture {
protected:
    // Searches the whole tree below the running window, not just its direct children, and gives
    // null when no object has both that name and a type castable to T. A base class is enough for
    // T: QAbstractButton finds push buttons, tool buttons and check boxes alike, which lets one
    // table hold them all.
    template <typename T>
    static T* Find(const char* name)
    {
        return Window().findChild<T*>(QString::fromLatin1(name));
    }
    // A tool tip as the user reads it, rich text or not.
    static QString PlainToolTip(const QWidget& widget)
    {
        // Plain text must skip the HTML round trip. Tips such as "Add control point  horizontally
        // (F1)" hold two spaces, and setHtml would fold them into one, so the comparison with the
        // table would fail.
        if (!Qt::mightBeRichText(widget.toolTip()))
            return widget.toolTip();
        // A document turns the markup into the text it displays, so the tables can hold the words
        // alone. The trim drops white space that the markup leaves around them.
        QTextDocument document;
        document.setHtml(widget.toolTip());
        return document.toPlainText().trimmed();
    }
    // The form as it is built, before any controller has written to it.
    struct FreshForm {
        // Runs in the constructor body, when both members exist. The host is never shown and no
        // controller is connected to it, so its widgets keep exactly what setupUi gave them.
        FreshForm() { form.setupUi(&host); }
        template <typename T>
        T* Find(const char* name) const
        {
            // Looks only below the bare host, so a name found here can never be the widget of the
            // same name in the running window.
            return host.findChild<T*>(QString::fromLatin1(name));
        }
        // Owns every widget that setupUi creates; the form beside it holds plain pointers to them.
        // Pointers taken from a FreshForm are therefore good only as long as the FreshForm itself
        // lives.
        QMainWindow host;
        Ui_QoxMainWindow form;
    };
};

// One expected action. The name is the object name used for the lookup, and the text is compared
// with its mnemonic mark, so "&Quit" and "Quit" count as different.
struct ActionCase {
    const char* name;
    const char* text;
    // Written as QKeySequence parses it, for example "Ctrl+Shift+S". An empty string stands for an
    // action without a shortcut.
    const char* shortcut;
    bool checkable;
    // An empty string means that the tool tip is not compared, not that the action has none.
    const char* toolTip;
};

// Both tables of actions: the menus' and those handed out for context menus.
const ActionCase kActions[] = {
    {"actionNewMapping", "New", "Ctrl+N", false, ""},
    {"actionImportMapping", "Import ...", "Ctrl+O", false, ""},
    {"actionExportMapping", "Export ...", "Ctrl+Shift+S", false, ""},
    {"action_Preferences", "&Preferences", "Ctrl+P", false, ""},
    {"action_Quit", "&Quit", "Ctrl+Q", false, ""},
    {"actionCopy", "Copy", "Ctrl+C", false, ""},
    {"actionCut", "Cut", "Ctrl+X", false, ""},
    {"actionPaste", "Paste", "Ctrl+V", false, ""},
    {"actionDeleteSelection", "Delete", "Backspace", false, ""},
    {"actionSelect_All", "Select All", "Ctrl+A", false, ""},
    {"actionShow_Browser", "Show Browser", "", true, "Show the browser pannel"},
    {"actionShow_Info", "Show Info", "", true, "Show info pannel"},
    {"actionSnap", "Snap Surfaces", "Ctrl+G", true, ""},
    {"actionHide_Other_Surfaces", "Hide Other Surfaces", "Ctrl+I", false, ""},
    {"actionShow_All_Surfaces", "Show All Surfaces", "Ctrl+Shift+I", false, ""},
    {"actionDisplay_Top_Left_Coordinates", "Display Top Left Coordinates", "", true, ""},
    {"actionRelocate_Window", "Move to Cursor Position", "Ctrl+L", false, ""},
    {"actionGo_Fullscreen", "Go Fullscreen", "Ctrl+F", true, ""},
    {"actionExport_OBJ", "Export Current Output", "", false, ""},
    {"actionBlack_Out", "Black Out", "", false, ""},
    {"actionToggle_Fullscreen_Flashing", "Toggle Fullscreen Flashing", "", false, ""},
    {"actionToggle_Fullscreen_Grid", "Toggle Fullscreen Grid", "", false, ""},
    {"actionLink", "Link Grid Points", "", true, "Link Grid Points"},
    {"actionShowHide_VS_Names", "ShowHide VS Names", "", false, ""},
    {"actionToggle_Fullscreen_Lines", "Toggle Fullscreen Lines", "", false, ""},
    {"actionToggle_Fullscreen_Cursor", "Toggle Fullscreen Cursor", "", false, ""},
    {"actionSet_Output_Test_Screen", "Set Output Test Screen", "", false, ""},
    {"actionShowAllOutputs", "Show all Outputs", "", true, "Show all Outputs"},
    {"actionToggle_Debug_HUD", "Toggle Debug HUD", "", true, ""},
    {"actionWireframe", "Wireframe", "", true, ""},
    {"actionAbout", "About...", "", false, ""},
    {"actionCreate_Virtual_Screen", "Create Virtual Screen", "", false, ""},
    {"actionScreen_Identify", "Screen Identify", "", false, ""},
    {"actionMulti_Sampling", "Multi Sampling", "", false, ""},
    {"actionMasking", "Masking", "", false, ""},
    {"actionTest", "Test", "", false, ""},
    {"actionManuel_Mode", "Sampling Manuel Mode", "", false, ""},
    {"actionMaximizeEditorToggle", "Maximize Editor Toggle", "Alt+W", false,
     "Maximize or minimize current selected editor."},
    {"actionSave", "Save", "Ctrl+S", false, ""},
    {"actionDelete_Empty_Output", "Delete", "", false, ""},
    {"actionSend_Surface_Backwards", "Send Backward", "", false, "Send Backward"},
    {"actionBring_Surface_Forwards", "Bring Forward", "", false, "Bring Forward"},
    {"actionBring_Surface_Top", "Bring to Front", "", false, "Bring to Front"},
    {"actionSend_Surface_Bottom", "Send to Back", "", false, "Send to Back"},
    {"actionHide_Surface", "Hide Surface", "", false, ""},
    {"actionLock_Surface", "Lock Surface", "", false, ""},
    {"actionShow_Surface", "Show Surface", "", false, "Show Surface"},
    {"actionUnlock_Surface", "Unlock Surface", "", false, "Unlock Surface"},
    {"actionDuplicate_Surface", "Duplicate Surface", "", false, ""},
    {"actionCopyFromOutput", "Match Output Shape", "", false, "Match Output Shape"},
    {"actionCopyFromSampling", "Match Input Shape", "", false, "Match Input Shape"},
    {"actionMergeGroups", "Group Outputs", "", false, "Group Outputs"},
    {"actionUnmergeGroups", "Ungroup outputs", "", false, "Ungroup outputs"},
};

} // namespace

TEST_F(MainWindowForm, TheWindowIsNamedSizedAndTitled)
{
    // These values come from the running window, after start-up has had its chance to change them;
    // the form built further down shows what setupUi does by itself.
    EXPECT_EQ(Window().objectName(), QStringLiteral("QoxMainWindow"));
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("Zelkor Mirovane"));
    EXPECT_EQ(Window().minimumSize(), QSize(1024, 768));
    EXPECT_FALSE(Window().windowIcon().isNull());
    // Only a lower bound is asked of the running window, because its size can change once it is
    // shown. The exact size is checked below on a window that is never shown.
    EXPECT_GE(Window().width(), 1024);
    EXPECT_GE(Window().height(), 768);
    // A form built on a window that has a name keeps that name.
    QMainWindow named;
    named.setObjectName(QStringLiteral("Named"));
    Ui_QoxMainWindow form;
    // The size is set whether or not the window already has a name, so the name survives while the
    // size becomes 1242 by 848.
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("Named"));
    EXPECT_EQ(named.size(), QSize(1242, 848));
}

TEST_F(MainWindowForm, EveryActionHasItsTextShortcutCheckStateAndToolTip)
{
    // Only direct children are taken, because setupUi makes the window itself the parent of the
    // form's actions. Actions that belong to menus or to inner widgets, such as separators and the
    // menus' own title actions, stay out of the count.
    const QList<QAction*> all = Window().findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    int named = 0;
    for (const QAction* action : all)
        named += action->objectName().startsWith(QStringLiteral("action")) ? 1 : 0;
    // The count and the lookups below complete each other. An action added to the form without a
    // row makes the count too high, and a row whose action is gone fails its lookup.
    EXPECT_EQ(named, int(std::size(kActions)));
    for (const ActionCase& c : kActions) {
        SCOPED_TRACE(c.name);
        const auto* action = Find<QAction>(c.name);
        // Ends the test at the first missing action, since the lines after it use the pointer. The
        // trace above names the row that failed.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.text));
        // Compares key sequences and not strings, so the spelling in the table does not matter as
        // long as it parses to the same keys. An empty string parses to an empty sequence, which
        // is also what an action without a shortcut returns.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
        EXPECT_EQ(action->isCheckable(), c.checkable);
        // QAction falls back on its text, without the mnemonic mark, when no tool tip was set:
        // "&Preferences" would answer "Preferences". Comparing that with the empty string of the
        // table would fail, so such rows are passed over.
        if (*c.toolTip != '\0') {
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.toolTip));
        }
        EXPECT_TRUE(action->icon().isNull());
    }
    // Delete answers Backspace, not the Delete key.
    EXPECT_NE(Form().actionDeleteSelection->shortcut(), QKeySequence(Qt::Key_Delete));
}

// Qt gives a new action a role that guesses from its text, and on macOS moves entries that look
// like About, Preferences or Quit into the application menu. NoRole keeps each entry where the
// form puts it. The role is stored on every platform, so the test is of use on X11 too.
TEST_F(MainWindowForm, NoActionMovesToAnotherMenuByItsRole)
{
    // Unlike the count in the test before, this search goes through the whole tree, so a named
    // action held by an inner widget is covered too.
    const QList<QAction*> actions = Window().findChildren<QAction*>();
    // Without this, an empty list would let the loop pass without having checked a single action.
    ASSERT_FALSE(actions.isEmpty());
    for (const QAction* action : actions) {
        if (action->objectName().startsWith(QLatin1String("action"))) {
            EXPECT_EQ(action->menuRole(), QAction::NoRole) << action->objectName().toStdString();
        }
    }
    // These three are the ones whose texts the guessing role would recognise, so they are also
    // checked by member and do not depend on the name prefix used in the loop.
    EXPECT_EQ(Form().actionAbout->menuRole(), QAction::NoRole);
    EXPECT_EQ(Form().action_Preferences->menuRole(), QAction::NoRole);
    EXPECT_EQ(Form().action_Quit->menuRole(), QAction::NoRole);
}

TEST_F(MainWindowForm, CheckStatesAfterStartUp)
{
    // The whole list of checked actions. Every other row of the table must read unchecked, and an
    // action that is not checkable reads so as well, which lets one loop cover the full table.
    const std::set<std::string> checked = {"actionShow_Browser", "actionShow_Info",
                                           "actionDisplay_Top_Left_Coordinates", "actionSnap"};
    for (const ActionCase& c : kActions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find<QAction>(c.name)->isChecked(), checked.count(c.name) != 0);
    }
    // The header buttons are objects of their own beside the actions, so their states are read
    // separately. They must agree with the set above: browser and snap are on, link and full
    // screen are off.
    EXPECT_TRUE(Form().showBrowserButton->isChecked());
    // Snapping is on at every start.
    EXPECT_TRUE(Form().globalSnapButton->isChecked());
    EXPECT_FALSE(Form().globalLinkButton->isChecked());
    EXPECT_FALSE(Form().globalFullScreenButton->isChecked());
}

TEST_F(MainWindowForm, MenusInOrderWithTheirEntries)
{
    // Reduces a menu to the object names of its entries, with "-" for a separator, so that one
    // comparison covers content, order and grouping. An entry without a name comes out as an empty
    // string.
    const auto names = [](const QMenu& menu) {
        QStringList list;
        for (const QAction* action : menu.actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return list;
    };
    QStringList titles;
    // The menu bar lists its hidden menus too, which is why Test and Debug appear among the titles
    // although the end of this test expects them not to be visible.
    for (const QAction* action : Form().menubar->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "Edit", "View", "Output", "Tools", "Test", "Debug", "Help"}));
    // The list starts with a separator that belongs to the form. QMenu collapses a leading
    // separator by default, so the user does not see it, but it still counts among the menu's
    // actions.
    EXPECT_EQ(names(*Form().menu_File),
              (QStringList{"-", "actionNewMapping", "actionImportMapping", "actionExportMapping", "-",
                           "action_Preferences", "-", "action_Quit"}));
    // Start-up puts undo and redo before Delete.
    const QStringList edit = names(*Form().menuEdit);
    // Guards the indexing below: four entries, then undo and redo at 4 and 5, then three more from
    // 6 on, make nine.
    ASSERT_EQ(edit.size(), 9);
    EXPECT_EQ(edit.mid(0, 4), (QStringList{"actionCopy", "actionCut", "actionPaste", "-"}));
    // Undo and redo are compared by pointer. They come from the window and not from the form, so
    // neither of them has a row in the table of actions.
    EXPECT_EQ(Form().menuEdit->actions()[4], Window().GetUndoAction());
    EXPECT_EQ(Form().menuEdit->actions()[5], Window().GetRedoAction());
    EXPECT_EQ(edit.mid(6), (QStringList{"-", "actionDeleteSelection", "actionSelect_All"}));
    // The standard key resolves to the platform's own binding, so the expectation is built in the
    // same way and not spelled out as a fixed combination.
    EXPECT_EQ(Window().GetUndoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(names(*Form().menuView),
              (QStringList{"actionShow_Browser", "actionShow_Info", "-", "actionSnap", "actionHide_Other_Surfaces",
                           "actionShow_All_Surfaces", "-", "actionDisplay_Top_Left_Coordinates", "-",
                           "actionRelocate_Window"}));
    EXPECT_EQ(names(*Form().menuOutput), (QStringList{"actionGo_Fullscreen"}));
    EXPECT_EQ(names(*Form().menuTools), (QStringList{"actionExport_OBJ", "actionBlack_Out"}));
    // The snap action stands here and in the View menu as one and the same object, so its check
    // state and shortcut are shared by both entries.
    EXPECT_EQ(names(*Form().menuTest),
              (QStringList{"actionToggle_Fullscreen_Flashing", "actionToggle_Fullscreen_Grid", "actionSnap",
                           "actionLink", "actionShowHide_VS_Names", "actionToggle_Fullscreen_Lines",
                           "actionToggle_Fullscreen_Cursor", "actionSet_Output_Test_Screen"}));
    EXPECT_EQ(names(*Form().menuDebug),
              (QStringList{"actionShowAllOutputs", "actionToggle_Debug_HUD", "actionWireframe"}));
    EXPECT_EQ(names(*Form().menuHelp), (QStringList{"actionAbout"}));
    // A menu that is not open is never visible as a widget. Its menu action tells whether the
    // title shows in the menu bar, so that is what has to be asked.
    EXPECT_FALSE(Form().menuTest->menuAction()->isVisible());
    EXPECT_FALSE(Form().menuDebug->menuAction()->isVisible());
    EXPECT_TRUE(Form().menuEdit->menuAction()->isVisible());
}

TEST_F(MainWindowForm, OnlyTheMarkedButtonsCarryTheDefaultButtonStyle)
{
    // The complete set: a button that gains the style without being added here fails the test just
    // as one that loses it.
    const std::set<std::string> marked = {
        "addSourceButton", "pshIdentify", "createVSButton3", "createVSButton", "gcEditorZoomInButton",
        "gcEditorZoomOutButton", "gcEditorResetViewButton", "applyCustomResolutionButton",
        "groupTestPatternOpenBitmap", "applyCustomCanvasSizeButton", "gcGridGlobalInterpolationLinearButton",
        "gcGridGlobalInterpolationCurvedButton", "showAllVSSamplingButton", "samplingEditorZoomInButton",
        "samplingEditorZoomOutButton", "samplingEditorResetViewButton", "samplingCopyFrom", "pshCheckerBoard",
        "outputEditorZoomInButton", "outputEditorZoomOutButton", "outputEditorResetViewButton", "vsOutputCopyFrom",
        "gridGlobalInterpolationLinearButton", "gridGlobalInterpolationCurvedButton", "openMaskButton",
        "vsMaskInvert", "vsMaskModeBlack", "vsMaskModeTransparent"};
    std::set<std::string> found;
    for (const QAbstractButton* button : Window().findChildren<QAbstractButton*>()) {
        // A button without this property returns an invalid value, which converts to an empty
        // string and so counts as unmarked. The value has to match the "defaultButton" that the
        // style sheet test looks for in the sheet.
        if (button->property("customStyle").toString() == QStringLiteral("defaultButton"))
            found.insert(button->objectName().toStdString());
    }
    EXPECT_EQ(found, marked);
    // When the sets differ, this tells the two causes apart: a name reported here has no button at
    // all, while a name missing only from the found set has a button that lost its style.
    for (const std::string& name : marked)
        EXPECT_NE(Find<QAbstractButton>(name.c_str()), nullptr) << name;
}

TEST_F(MainWindowForm, ButtonsHaveTheirTextsToolTipsAndCheckStates)
{
    // One expected button. Texts and tips are written as the user reads them, and an empty string
    // is compared like any other: it demands that the text or tip is empty, unlike the empty tip
    // in the table of actions.
    struct Case {
        const char* name;
        const char* text;
        const char* toolTip;
        bool checkable;
    };
    const Case cases[] = {
        {"showInfoButton", "Show Info", "Show Info Zone", true},
        {"showBrowserButton", "", "Show left panel", true},
        {"globalLinkButton", "", "Link grid points", true},
        {"globalSnapButton", "", "Snap surfaces", true},
        {"globalFullScreenButton", "", "Enable/Disable fullscreen", true},
        {"pshFSCursor", "", "Show cursor on fullscreen", true},
        {"pshFSFlashSelection", "", "Surface selection flash", true},
        {"pshFSEdit", "", "Display surface informations on fullscreen", true},
        {"addSourceButton", "Load Image...", "", false},
        {"pshIdentify", "i", "Identify display", false},
        {"expandTreeButton", "", "Expand all", false},
        {"collapseTreeButton", "", "Collapse all", false},
        {"createGroupButton", "", "Add output group", false},
        {"createDraftButton", "", "Add draft display", false},
        {"createVSButton3", "+Rectangle", "", false},
        {"createVSButton", "+Triangle", "", false},
        {"gcEditorZoomInButton", "+", "Zoom in", false},
        {"gcEditorZoomOutButton", "-", "Zoom out", false},
        {"gcEditorResetViewButton", "Reset", "Reset view", false},
        {"gcAddPointGridHButton", "", "Add control point  horizontally (F1)", false},
        {"gcAddPointGridVButton", "", "Add control point  vertically (F3)", false},
        {"gcRemovePointGridVButton", "", "Remove control point  vertically (F4)", false},
        {"gcRemovePointGridHButton", "", "Remove control point  horizontally (F2)", false},
        {"gcAddRandomPointButton", "", "Add control point (F5) (ESC to cancel)", true},
        {"gcGridResetButton", "", "Reset Grid", false},
        {"gcGridGlobalInterpolationLinearButton", "All Linear", "All Linear", false},
        {"gcGridGlobalInterpolationCurvedButton", "All Curved", "All Curved", false},
        {"showAllVSSamplingButton", "Show All", "", true},
        {"samplingEditorZoomInButton", "+", "Zoom in", false},
        {"samplingEditorResetViewButton", "Reset", "Reset view", false},
        {"samplingCopyFrom", "Match Output Shape", "Copy the surface of the output panel to the cropping panel", false},
        {"pshCheckerBoard", "Checker", "Display checker on surfaces", true},
        {"outputEditorZoomOutButton", "-", "Zoom out", false},
        {"vsOutputCopyFrom", "Match Input Shape", "Copy the surface of the cropping panel to the output panel", false},
        {"addPointGridHButton", "", "Add control point  horizontally (F1)", false},
        {"removePointGridVButton", "", "Remove control point  vertically (F4)", false},
        {"pshOutputGridAddRandomPoint", "", "Add control point (F5) (ESC to cancel)", true},
        {"pshOutputGridReset", "", "Reset Grid", false},
        {"openMaskButton", "Open ...", "Open an image file and use it as mask on the selected surface", false},
        {"vsMaskCheckEnable", "Enable", "Enable/disable the mask", true},
        // The surface-output inspector makes it checkable when it connects.
        {"vsMaskInvert", "Invert", "Invert colors of the mask", true},
        {"vsMaskModeBlack", "Black", "Make the masked parts black", true},
        {"vsMaskModeTransparent", "Trans", "Make the masked parts transparent", true},
        {"keyStoneCheckBox", "", "Edit the surface in grid mode", true},
        {"vsOutputEditGridCheckBox", "", "Edit the surface in grid mode", true},
        {"samplingEditorZoomOutButton", "-", "Zoom out", false},
        {"outputEditorZoomInButton", "+", "Zoom in", false},
        {"outputEditorResetViewButton", "Reset", "Reset view", false},
        {"applyCustomResolutionButton", "Apply", "", false},
        {"groupTestPatternOpenBitmap", "Open ...", "", false},
        {"applyCustomCanvasSizeButton", "Apply", "", false},
        {"gridGlobalInterpolationLinearButton", "All Linear", "All Linear", false},
        {"gridGlobalInterpolationCurvedButton", "All Curved", "All Curved", false},
        {"addPointGridVButton", "", "Add control point  vertically (F3)", false},
        {"removePointGridHButton", "", "Remove control point  horizontally (F2)", false},
        // The further buttons and boxes of the form carry no text.
        {"forceResolutionCheckBox", "", "", true},
        {"customResolutionCheckBox", "", "", true},
        {"checkCanvasSize", "", "", true},
        {"gcPatternEnable", "", "", true},
        {"gcAnimateTestPattern", "", "", true},
        {"gcExpand", "", "", true},
        {"gcEnableCheckbox", "", "", true},
        {"seExpand", "", "", true},
        {"seEnableCheckbox", "", "", true},
        {"poExpand", "", "", true},
        {"poEnableCheckbox", "", "", true},
        {"softEdgeLinkGammas", "", "", true},
        {"cropEditorExpand", "", "", true},
        {"surfaceEditorExpand", "", "", true},
    };
    // Every button the form builds stands in the table.
    std::set<std::string> listed;
    for (const Case& c : cases)
        listed.insert(c.name);
    // The reverse check runs on a bare form, so that a button a controller adds at run time would
    // need no row. A button of the form without an object name is passed over, so it must be named
    // to be covered.
    const FreshForm fresh;
    for (const QAbstractButton* button : fresh.host.findChildren<QAbstractButton*>()) {
        // The tab bars' scroll arrows and the menu bar's overflow button are Qt's own.
        if (!button->objectName().isEmpty() && !button->objectName().startsWith(QLatin1String("qt_")) &&
            qobject_cast<const QTabBar*>(button->parent()) == nullptr) {
            EXPECT_EQ(listed.count(button->objectName().toStdString()), 1U) << button->objectName().toStdString();
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are checked in the running window. That matters for vsMaskInvert, which turns
        // checkable only once its inspector has connected; a bare form would give a different
        // answer.
        const auto* button = Find<QAbstractButton>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        // Rich and plain tips are made equal here. Whether a tip is stored as markup is the
        // concern of the test of the tool tips further down.
        EXPECT_EQ(PlainToolTip(*button), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(button->isCheckable(), c.checkable);
    }
    EXPECT_EQ(Form().globalSnapButton->size(), QSize(31, 24));
    EXPECT_EQ(Form().showBrowserButton->size(), QSize(30, 24));
    // Both calls exist on QPushButton only, so these two lines also tie the buttons to that class:
    // changing one to a tool button in the form would stop the test from compiling.
    EXPECT_FALSE(Form().createGroupButton->autoDefault());
    EXPECT_FALSE(Form().createDraftButton->isDefault());
    // These states have no column in the table, which records only whether a button can be checked
    // and not whether it is.
    EXPECT_TRUE(Form().softEdgeLinkGammas->isChecked());
    EXPECT_TRUE(Form().gcExpand->isChecked());
    EXPECT_TRUE(Form().cropEditorExpand->isChecked());
}

TEST_F(MainWindowForm, PanelLabelsReadAsWritten)
{
    struct Case {
        const char* name;
        const char* text;
        // The running window writes its own text here (the selection
        // header and the output inspector's values): the form's own text
        // is read from a form as built.
        bool replacedAtRunTime;
    };
    const Case cases[] = {
        // Editor area header.
        {"lblViewType", "Surface ", true},
        {"lblGreater", "\xee\x84\x86", false},
        {"lblName", "Surface5", true},
        {"label_33", "Input", false},
        {"label_34", "Output", false},
        // Settings tab.
        {"groupLabel", "Group Name", false},
        {"groupName", "-", true},
        {"arrangementTitle", "Arrangement", false},
        {"groupResolutionTitle", "Group Resolution", false},
        {"groupResolutionValue", "-", true},
        {"displayTitle", "Name", false},
        {"displayName", "-", true},
        {"label_4", "Resolution   ", false},
        {"label_5", "Force Resolution", false},
        {"frequencyLabel", "Frequency", false},
        {"customResolutionLabel", "Custom Resolution", false},
        {"DisplaySpan", "Span", false},
        {"DisplaySpanLayout", "Span Arrangement", false},
        {"label_21", "Background Image ", false},
        {"label", "Custom Canvas Resolution", false},
        {"label_18", "Pattern", false},
        {"label_11", "Grid Density", false},
        {"label_12", "Animate Pattern", false},
        {"label_2", "Pattern Type", false},
        // Correction tab.
        {"label_35", "Geometry", false},
        {"label_42", "Interpolation", false},
        {"label_43", "Segment\nInterpolation", false},
        {"label_44", "X", false},
        {"label_45", "Y", false},
        {"label_32", "Soft-Edge", false},
        {"label_17", "Width", false},
        {"label_25", "Curve", false},
        {"label_26", "Center Value", false},
        {"label_3", "Per Display", false},
        {"label_6", "Brightness", false},
        {"label_7", "Contrast", false},
        {"label_30", "Link Gammas", false},
        {"gammaLabel", "Gamma", false},
        {"gammaRedLabel", "Gamma Red", false},
        {"gammaGreenLabel", "Gamma Green", false},
        {"gammaBlueLabel", "Gamma Blue", false},
        // Sampling side of the surface.
        {"label_56", "Coordinates", false},
        {"label_57", "X", false},
        {"label_58", "Y", false},
        {"label_59", "R", false},
        {"samplingWidthLabel", "W", false},
        {"samplingHeightLabel", "H", false},
        {"label_60", "Edit Grid", false},
        {"label_61", "X", false},
        {"label_62", "Y", false},
        // Output side of the surface, with the mask.
        {"label_8", "X", false},
        {"label_9", "Y", false},
        {"samplingWidthLabel_2", "W", false},
        {"label_10", "H", false},
        {"samplingRotationLabel_2", "R", false},
        {"label_19", "Edit Grid", false},
        {"label_15", "Interpolation", false},
        {"label_16", "Segment\nInterpolation", false},
        {"label_13", "X", false},
        {"label_14", "Y", false},
        {"label_20", "Mask", false},
    };
    const FreshForm fresh;
    // Starts with the one label that has no row, because its text is markup and is taken apart at
    // the end of the test. Labels get no exception for a missing name, unlike buttons: one without
    // a name yields an empty string, is not in this set and fails.
    std::set<std::string> listed = {"lblExternalInputDisabled"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listed.insert(c.name);
        // Picks the form to read from. "lblViewType" is marked as replaced, so its "Surface " is
        // looked for in the bare form, while "label_33" with "Input" is read from the running
        // window, which also shows that start-up leaves it alone.
        const auto* label = c.replacedAtRunTime ? fresh.Find<QLabel>(c.name) : Find<QLabel>(c.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(label->toolTip().isEmpty());
    }
    // Every label the form builds stands in the table, under its name.
    for (const QLabel* label : fresh.host.findChildren<QLabel*>())
        EXPECT_EQ(listed.count(label->objectName().toStdString()), 1U) << label->objectName().toStdString();

    // The separator is the icon font's private-use glyph, not a ">".
    ASSERT_EQ(Form().lblGreater->text().size(), 1);
    // The table gives the same character as its three UTF-8 bytes, EE 84 86. Their payload bits
    // are 0xE, 0x04 and 0x06, and 0xE000 + 0x100 + 0x06 makes 0xE106. It fits in one UTF-16 unit,
    // hence the size of 1 asked for above.
    EXPECT_EQ(Form().lblGreater->text().at(0).unicode(), 0xE106);

    // Two red paragraphs in 8 points, kept even while the label is hidden.
    QTextDocument document;
    // The label's markup is parsed so that the test holds the words, colour and size the user sees
    // and not the exact tags around them.
    document.setHtml(Form().lblExternalInputDisabled->text());
    QStringList paragraphs;
    // Each paragraph becomes one block, and the block after the last one is invalid, which ends
    // the loop. An empty paragraph would add an empty string and so break the comparison at the
    // end.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        paragraphs << block.text();
        // A block is split into fragments wherever its format changes. Checking each of them means
        // that a single word in another colour or size is noticed.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(0xe6, 0x00, 0x00));
            EXPECT_DOUBLE_EQ(it.fragment().charFormat().fontPointSize(), 8.0);
        }
    }
    EXPECT_EQ(paragraphs, (QStringList{"No external sources are available due",
                                       "to the restrictions of the operating system (Windows XP)."}));
}

TEST_F(MainWindowForm, ComboBoxesListTheirItems)
{
    struct Case {
        const char* name;
        QStringList items;
    };
    const Case cases[] = {
        {"groupTestPatternMode", {"Black", "Gray", "Bitmap"}},
        {"cbTestPatternType", {"Geometric Correction", "Color Correction"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* box = Find<QComboBox>(c.name);
        ASSERT_NE(box, nullptr);
        QStringList items;
        // Items are collected in index order, so the comparison covers their number and their
        // order. The order matters to code that goes by index, as the test of the initial pages
        // does when it expects "Bitmap" at 2.
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, c.items);
    }
}

TEST_F(MainWindowForm, TabsHaveTheirTitles)
{
    // One page of a tab widget: the object names of both, the position the page must have and the
    // title of its tab.
    struct Case {
        const char* tabs;
        const char* page;
        int index;
        const char* title;
    };
    const Case cases[] = {
        {"browserTab", "sourceBrowserTab", 0, "Sources"},
        {"browserTab", "mappingBrowserTab", 1, "Mapping Setup"},
        {"inspectorTabs", "settingsTab", 0, "Settings"},
        {"inspectorTabs", "correctionTab", 1, "Correction"},
    };
    // The correction tab stands while a display of a group is picked, as
    // the start picks its first group's.
    Window().SelectFirstOutputGroup();
    // Gives the updates that follow the selection up to five short rounds of the event loop before
    // the tabs are read.
    Process();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto* tabs = Find<QTabWidget>(c.tabs);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 2);
        // Gives -1 for a page that is not in the tab widget at the moment, so a correction tab
        // taken out of the inspector fails here even though its page may still exist as an object.
        EXPECT_EQ(tabs->indexOf(Find<QWidget>(c.page)), c.index);
        EXPECT_EQ(tabs->tabText(c.index), QString::fromUtf8(c.title));
    }
}

TEST_F(MainWindowForm, ToolTipsStandOnTheirWidgetsOnly)
{
    struct Case {
        const char* name;
        const char* toolTip;
        // Whether the stored tip looks like markup to Qt. Two rows, showInfoButton and
        // pshIdentify, are expected to be rich text.
        bool richText;
    };
    const Case cases[] = {
        {"showInfoButton", "Show Info Zone", true},
        {"showBrowserButton", "Show left panel", false},
        {"globalLinkButton", "Link grid points", false},
        {"globalSnapButton", "Snap surfaces", false},
        {"globalFullScreenButton", "Enable/Disable fullscreen", false},
        {"pshFSCursor", "Show cursor on fullscreen", false},
        {"pshFSFlashSelection", "Surface selection flash", false},
        {"pshFSEdit", "Display surface informations on fullscreen", false},
        {"pshIdentify", "Identify display", true},
        {"expandTreeButton", "Expand all", false},
        {"collapseTreeButton", "Collapse all", false},
        {"createGroupButton", "Add output group", false},
        {"createDraftButton", "Add draft display", false},
        {"gcEditorZoomInButton", "Zoom in", false},
        {"gcEditorZoomOutButton", "Zoom out", false},
        {"gcEditorResetViewButton", "Reset view", false},
        {"samplingEditorZoomInButton", "Zoom in", false},
        {"samplingEditorZoomOutButton", "Zoom out", false},
        {"samplingEditorResetViewButton", "Reset view", false},
        {"pshCheckerBoard", "Display checker on surfaces", false},
        {"outputEditorZoomInButton", "Zoom in", false},
        {"outputEditorZoomOutButton", "Zoom out", false},
        {"outputEditorResetViewButton", "Reset view", false},
        {"gcAddPointGridHButton", "Add control point  horizontally (F1)", false},
        {"gcRemovePointGridHButton", "Remove control point  horizontally (F2)", false},
        {"gcAddPointGridVButton", "Add control point  vertically (F3)", false},
        {"gcRemovePointGridVButton", "Remove control point  vertically (F4)", false},
        {"gcAddRandomPointButton", "Add control point (F5) (ESC to cancel)", false},
        {"gcGridResetButton", "Reset Grid", false},
        {"gcGridGlobalInterpolationLinearButton", "All Linear", false},
        {"gcGridGlobalInterpolationCurvedButton", "All Curved", false},
        {"gcSegmentInterpolationEditor", "Change control point curve type (F7)", false},
        {"samplingCopyFrom", "Copy the surface of the output panel to the cropping panel", false},
        {"keyStoneCheckBox", "Edit the surface in grid mode", false},
        {"vsOutputCopyFrom", "Copy the surface of the cropping panel to the output panel", false},
        {"vsOutputEditGridCheckBox", "Edit the surface in grid mode", false},
        {"addPointGridHButton", "Add control point  horizontally (F1)", false},
        {"removePointGridHButton", "Remove control point  horizontally (F2)", false},
        {"addPointGridVButton", "Add control point  vertically (F3)", false},
        {"removePointGridVButton", "Remove control point  vertically (F4)", false},
        {"pshOutputGridAddRandomPoint", "Add control point (F5) (ESC to cancel)", false},
        {"pshOutputGridReset", "Reset Grid", false},
        {"gridGlobalInterpolationLinearButton", "All Linear", false},
        {"gridGlobalInterpolationCurvedButton", "All Curved", false},
        {"segmentInterpolationEditor", "Change control point curve type (F7)", false},
        {"openMaskButton", "Open an image file and use it as mask on the selected surface", false},
        {"vsMaskCheckEnable", "Enable/disable the mask", false},
        {"vsMaskInvert", "Invert colors of the mask", false},
        {"vsMaskModeBlack", "Make the masked parts black", false},
        {"vsMaskModeTransparent", "Make the masked parts transparent", false},
    };
    std::set<std::string> listed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listed.insert(c.name);
        // Looked up as a plain QWidget, since the table mixes buttons with other kinds of widgets,
        // such as the two segment interpolation editors.
        const auto* widget = Find<QWidget>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(PlainToolTip(*widget), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(Qt::mightBeRichText(widget->toolTip()), c.richText);
    }
    // No other widget of the form carries a tool tip.
    const FreshForm fresh;
    // A widget returns only its own tip here, although Qt shows the tip of a parent when the
    // pointer rests on a child that has none. A tip set on a panel would therefore appear over
    // everything in it, and this loop catches it as a widget without a row.
    for (const QWidget* widget : fresh.host.findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty()) {
            EXPECT_EQ(listed.count(widget->objectName().toStdString()), 1U) << widget->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowForm, UndoAndRedoEntriesReadAsWritten)
{
    // The undo stack is empty: the entries carry no command's name.
    ASSERT_NE(Window().GetUndoAction(), nullptr);
    ASSERT_NE(Window().GetRedoAction(), nullptr);
    // Depends on SetUp having cleared the undo stack: with a command on it, the entry would also
    // carry that command's text.
    EXPECT_EQ(Window().GetUndoAction()->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(Window().GetRedoAction()->text(), QStringLiteral("&Redo"));
    EXPECT_EQ(Window().GetRedoAction()->shortcut(), QKeySequence(QKeySequence::Redo));
    // Both Delete entries read alike; only the one of the Edit menu answers Backspace.
    EXPECT_EQ(Form().actionDelete_Empty_Output->text(), Form().actionDeleteSelection->text());
    // If both entries held Backspace while enabled in the same window, Qt would treat the key as
    // ambiguous and trigger neither of them.
    EXPECT_TRUE(Form().actionDelete_Empty_Output->shortcut().isEmpty());
}

TEST_F(MainWindowForm, DesignerSampleRowsNeverReachTheUser)
{
    // The sample rows are first read from a bare form. That proves they really exist there, so the
    // absence checked afterwards in the running window means that start-up removed them.
    const FreshForm fresh;
    QStringList sources;
    for (int i = 0; i < fresh.form.sourceList->count(); ++i)
        sources << fresh.form.sourceList->item(i)->text();
    EXPECT_EQ(sources, (QStringList{"Syphon", "Image1.bmp", "Image2.jpg", "New Item", "New Item", "New Item",
                                    "New Item"}));
    // This count and that of the children below are asserted, not just expected, because the lines
    // after them use the items without asking for null.
    ASSERT_EQ(fresh.form.OutputTree->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = fresh.form.OutputTree->topLevelItem(0);
    EXPECT_EQ(first->text(0), QStringLiteral("testItem"));
    ASSERT_EQ(first->childCount(), 2);
    EXPECT_EQ(first->child(0)->text(0), QStringLiteral("subitem1"));
    EXPECT_EQ(first->child(1)->text(0), QStringLiteral("subitem 2"));
    EXPECT_EQ(fresh.form.OutputTree->topLevelItem(1)->text(0), QStringLiteral("testitem2"));

    // The running window shows none of them.
    for (int i = 0; i < Form().sourceList->count(); ++i)
        EXPECT_FALSE(sources.contains(Form().sourceList->item(i)->text())) << i;
    // Both sample parents, "testItem" and "testitem2", begin with "test", so the prefix covers
    // them. The sub-items need no check of their own, as they can only stand below their parents.
    // An empty tree passes as well.
    for (int i = 0; i < Form().OutputTree->topLevelItemCount(); ++i)
        EXPECT_FALSE(Form().OutputTree->topLevelItem(i)->text(0).startsWith(QLatin1String("test"))) << i;
}

TEST_F(MainWindowForm, InitialPagesTabsAndHiddenParts)
{
    EXPECT_EQ(Form().browserTab->currentIndex(), 1);
    EXPECT_EQ(Form().browserTab->tabText(0), QStringLiteral("Sources"));
    EXPECT_EQ(Form().browserTab->tabText(1), QStringLiteral("Mapping Setup"));
    // The start selects the first group, whose page the header turns to.
    EXPECT_EQ(Form().stackedWidget->currentWidget(), Form().displayTab);
    // The correction tab stands while a display of a group is picked, as
    // the start picks its first group's.
    Window().SelectFirstOutputGroup();
    Process();
    // Index 1 is the correction page, as the next line confirms by its title. This holds only
    // after the selection above, because SetUp leaves the test with nothing selected.
    EXPECT_EQ(Form().inspectorTabs->currentIndex(), 1);
    EXPECT_EQ(Form().inspectorTabs->tabText(1), QStringLiteral("Correction"));
    EXPECT_EQ(Form().outputInspector->currentIndex(), 0);
    EXPECT_EQ(Form().cbTestPatternType->currentIndex(), 0);
    EXPECT_EQ(Form().cbTestPatternType->count(), 2);
    EXPECT_EQ(Form().correctionStackedWidget->currentIndex(), 0);
    // Fits the link box, which the test of the buttons expects to be checked: with the gammas
    // linked, the page for the single gamma is the one in front.
    EXPECT_EQ(Form().gammaStackWidget->currentWidget(), Form().linkedGamma);
    EXPECT_EQ(Form().groupTestPatternMode->count(), 3);
    EXPECT_EQ(Form().groupTestPatternMode->itemText(2), QStringLiteral("Bitmap"));
    // Start-up hides these until they are wanted.
    EXPECT_TRUE(Form().createVSButton3->isHidden());
    // isHidden is asked rather than isVisible, because it speaks of the widget itself. A widget on
    // a tab page that is not in front is not visible either, but it does not count as hidden.
    EXPECT_TRUE(Form().createVSButton->isHidden());
    EXPECT_TRUE(Form().createGroupButton->isHidden());
    EXPECT_TRUE(Form().infosPannel->isHidden());
    EXPECT_TRUE(Window().statusBar()->isHidden());
    EXPECT_FALSE(Form().createDraftButton->isHidden());
    EXPECT_EQ(Form().vsMaskThumbnail->size(), QSize(64, 64));
}

TEST_F(MainWindowForm, SpinBoxesHaveTheirRangesStepsAndStartingValues)
{
    // One expected spin box. The value is the one shown while nothing is selected, the state in
    // which SetUp leaves the window, so no output or surface has filled the boxes.
    struct Case {
        const char* name;
        double minimum;
        double maximum;
        double step;
        double value;
    };
    const Case cases[] = {
        {"patternGridSize", 1, 50, 1, 1},
        {"gcPointXBox", -16383, 16383, 1, 0},
        {"gcPointYBox", -16383, 16383, 1, 0},
        {"softEdgeCurve", 0, 4, 0.1, 1},
        {"softEdgeCenter", 0, 1, 0.05, 0.5},
        {"softEdgeBrightness", 0, 1, 0.01, 0.5},
        {"softEdgeContrast", 0, 1, 0.01, 0},
        {"softEdgeGamma", 1, 4, 0.1, 2.4},
        {"softEdgeGammaRed", 1, 4, 0.1, 2.4},
        {"softEdgeGammaGreen", 1, 4, 0.1, 2.4},
        {"softEdgeGammaBlue", 1, 4, 0.1, 2.4},
        {"samplingCentreXBox", -16383, 16383, 1, 0},
        {"samplingCentreYBox", -16383, 16383, 1, 0},
        {"samplingWidthBox", -16383, 16383, 1, 0},
        {"samplingHeightBox", -16383, 16383, 1, 0},
        {"samplingRotationBox", -360, 360, 1, 0},
        {"samplingXBox", 0, 16383, 1, 0},
        {"samplingYBox", 0, 16383, 1, 0},
        {"vsOutputCentreXBox", -16383, 16383, 1, 0},
        {"vsOutputCentreYBox", -16383, 16383, 1, 0},
        {"vsOutputWidthBox", -16383, 16383, 1, 0},
        {"vsOutputHeightBox", -16383, 16383, 1, 0},
        {"vsOutputRotationBox", -180, 180, 1, 0},
        {"vsOutputXBox", -16383, 16383, 1, 0},
        {"vsOutputYBox", -16383, 16383, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* box = Find<QDoubleSpinBox>(c.name);
        ASSERT_NE(box, nullptr);
        // The comparisons allow for the last few bits of a double, since steps and values such as
        // 0.1, 0.05 and 2.4 have no exact binary form.
        EXPECT_DOUBLE_EQ(box->minimum(), c.minimum);
        EXPECT_DOUBLE_EQ(box->maximum(), c.maximum);
        EXPECT_DOUBLE_EQ(box->singleStep(), c.step);
        EXPECT_DOUBLE_EQ(box->value(), c.value);
    }
    // Without decimals the box takes whole numbers only, from 1 to 50 in steps of 1.
    EXPECT_EQ(Form().patternGridSize->decimals(), 0);
    EXPECT_EQ(Form().vsOutputCentreXBox->decimals(), 2);
    EXPECT_EQ(Form().gcPointXBox->size(), QSize(85, 30));

    struct Slider {
        const char* name;
        int minimum;
        int maximum;
    };
    // QSlider knows only integers, so these ranges are those of the matching boxes times 100: the
    // curve's 0 to 4 becomes 0 to 400, and a gamma's 1 to 4 becomes 100 to 400. On that scale a
    // gamma of 2.4 lies at 240. Changing the range of a box means changing its slider too.
    const Slider sliders[] = {{"hsseCurve", 0, 400},      {"hsseCenter", 0, 100},
                              {"hsseBrightness", 0, 100},    {"hsseContrast", 0, 100},   {"hsseLinkedGamma", 100, 400},
                              {"hsseGammaRed", 100, 400},    {"hsseGammaGreen", 100, 400},
                              {"hsseGammaBlue", 100, 400}};
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.name);
        const auto* slider = Find<QSlider>(s.name);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->minimum(), s.minimum);
        EXPECT_EQ(slider->maximum(), s.maximum);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    }

    // The soft-edge inspector bounds the width by the display it follows:
    // the form as built gives its own range.
    QMainWindow host;
    Ui_QoxMainWindow fresh;
    fresh.setupUi(&host);
    EXPECT_DOUBLE_EQ(fresh.softEdgeWidth->minimum(), 0);
    EXPECT_DOUBLE_EQ(fresh.softEdgeWidth->maximum(), 100000);
    EXPECT_DOUBLE_EQ(fresh.softEdgeWidth->singleStep(), 1);
    EXPECT_DOUBLE_EQ(fresh.softEdgeWidth->value(), 0);
    EXPECT_EQ(fresh.hsseWidth->minimum(), 0);
    // The width is the exception to the factor of 100 between box and slider: the slider has the
    // fixed positions 0 to 99, while the box goes up to 100000.
    EXPECT_EQ(fresh.hsseWidth->maximum(), 99);
    EXPECT_EQ(fresh.hsseWidth->orientation(), Qt::Horizontal);
}

TEST_F(MainWindowForm, TheStyleSheetGivesTheDarkLookAndItsPicturesResolve)
{
    // Works on a copy, as remove changes the string it is called on. Dropping the spaces lets
    // "rgb(39, 45, 52)" and "rgb(39,45,52)" both match; other white space, such as a line break
    // inside a colour, would still prevent a match.
    const QString sheet = QString(Window().styleSheet()).remove(QLatin1Char(' '));
    for (const char* colour : {"rgb(39,45,52)", "rgb(109,117,128)", "rgb(73,83,96)", "rgb(51,58,67)",
                               "rgb(63,106,182)", "rgb(0,255,0)"})
        EXPECT_TRUE(sheet.contains(QLatin1String(colour))) << colour;
    EXPECT_TRUE(sheet.contains(QStringLiteral("defaultButton")));
    for (const char* name : {"showBrowserButton-Off", "showBrowserButton-Hover", "showBrowserButton-On",
                             "globalSnapButton-On", "globalFullScreenButton-Off", "linkAnchorMovement-on",
                             "showCursorButton-hover", "showEditInfoButton-off", "showFlashButton-on",
                             "addPointHorizontal-off", "addPointVertical-on", "removePointHorizontal-hover",
                             "removePointVertical-off", "addPoint-on", "resetGridButton-off", "expandAllButton-on",
                             "collapseAllButton-hover", "addOutputButton-off", "toolbutton-arrow", "spinbox-frame",
                             "spinbox-button-up", "spinbox-button-down-pressed", "combobox-arrows",
                             "checkbox-check", "switch-on", "branch-closed", "branch-open", "slider-groove",
                             "slider-cursor-on", "zelkorLogo", "Close-icon"}) {
        // The path points into the resources built into the program, where names are
        // case-sensitive. The endings differ from picture to picture, "-Off" here and "-off"
        // there, and must be written exactly as the resource has them.
        const QString path = QStringLiteral(":/bitmaps/Bin/bitmaps/%1.png").arg(QLatin1String(name));
        // An image is null when its file is missing or cannot be decoded. A style sheet with such
        // a picture still loads and merely draws nothing in its place, so the loss would otherwise
        // show only to the eye.
        EXPECT_FALSE(QImage(path).isNull()) << name;
    }
    EXPECT_FALSE(QImage(QStringLiteral(":/bitmaps/Mirovane.png")).isNull());
}
