/*
 * Builds the widget tree, menus, dock and tool bar of the mapper's main window, then fills in the
 * texts in a separate step. setupUi creates the objects under a Qt parent chain, stores them in
 * members and gives those that slots may need an object name. It then calls retranslateUi, which
 * reads those members, picks the start pages and finally connects slots by object name. That order
 * matters: texts need existing widgets, and name-based connection needs finished, named children.
 * Three helpers in the anonymous namespace keep naming and parenting uniform for actions, dock
 * sections and spin boxes.
 */
#include "UI/QUORLMMainForm.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QIcon>
#include <QMetaObject>

namespace {

// Creates an action without text; retranslateUi supplies that later through the member the result
// is stored in. The name string has to equal what slots use, because setupUi ends with a lookup by
// object name.
QAction* MakeAction(QMainWindow* window, const char* name, const char* icon = nullptr, bool checkable = false)
{
    // Making the window the parent ties the action's lifetime to it and also places the action
    // among the children that connectSlotsByName searches.
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    if (icon != nullptr) {
        // Icons come from the compiled-in Qt resources, so callers pass a bare file name:
        // "icon_grid.png" becomes ":/bitmaps/Bin/bitmaps/icon_grid.png". With a null icon the
        // action stays text only.
        action->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/") + QString::fromLatin1(icon)));
    }
    action->setCheckable(checkable);
    return action;
}

// Frames one dock section: a caption on top and the given widget underneath. The new caption label
// is handed back through the reference, so the caller's member is set by this call and
// retranslateUi can fill it. Note that title is the label's object name, not the text the user
// sees.
QFrame* MakeSection(QWidget* parent, const char* name, const char* title, QLabel*& label, QWidget* below,
                    QWidget* besideTitle = nullptr)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    label = new QLabel(frame);
    label->setObjectName(QString::fromLatin1(title));
    if (besideTitle != nullptr) {
        // The row has no parent yet. Adding it to the frame's layout gives it one and makes
        // besideTitle a child of the frame, so that widget may arrive without a parent.
        auto* row = new QHBoxLayout();
        row->addWidget(label);
        row->addWidget(besideTitle);
        layout->addLayout(row);
    } else {
        layout->addWidget(label);
    }
    // The callers create this widget without a parent; from here on the frame owns it and deletes
    // it.
    below->setParent(frame);
    layout->addWidget(below);
    return frame;
}

// Both limits are inclusive, and QSpinBox clamps instead of rejecting: with a maximum of 65535,
// setValue(70000) stores 65535. Code that loads larger values would therefore see them changed.
QSpinBox* MakeSpinBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    return box;
}

} // namespace

// Meant to run once per window and before any use of the members. A second run would create
// another set of actions with the same object names under the same window.
void Ui_QUORLMMain::setupUi(QMainWindow* window)
{
    // A name the caller has already set is kept; the default applies only to an unnamed window.
    if (window->objectName().isEmpty()) {
        window->setObjectName(QStringLiteral("QUORLMMain"));
    }
    window->resize(1312, 800);
    window->setWindowIcon(QIcon(QStringLiteral(":/bitmaps/QuorlNetMapper.png")));
    // The whole style sheet is a comment: the platform's look applies.
    window->setStyleSheet(QStringLiteral("/* QMainWindow { background-color: rgb(60, 60, 60); } */"));

    actionNew = MakeAction(window, "actionNew", "icon_filenew.png");
    actionOpen_File = MakeAction(window, "actionOpen_File", "icon_fileopen.png");
    actionSave_File = MakeAction(window, "actionSave_File", "icon_filesave.png");
    actionSaveAs_File = MakeAction(window, "actionSaveAs_File", "icon_filesaveas.png");
    actionSend_Mapping = MakeAction(window, "actionSend_Mapping", "upload.png");
    actionChoose_Test_Image = MakeAction(window, "actionChoose_Test_Image");
    actionChoose_Test_Image_Dir = MakeAction(window, "actionChoose_Test_Image_Dir");
    actionPreferences = MakeAction(window, "actionPreferences");
    actionExit = MakeAction(window, "actionExit");
    actionSelect_All = MakeAction(window, "actionSelect_All");
    actionActionDelete = MakeAction(window, "actionActionDelete", "icon_delete.png");
    actionAlign_Left = MakeAction(window, "actionAlign_Left", "icon_alignleft.png");
    actionAlign_Center = MakeAction(window, "actionAlign_Center", "icon_aligncenter.png");
    actionAlign_Right = MakeAction(window, "actionAlign_Right", "icon_alignright.png");
    actionAlign_Top = MakeAction(window, "actionAlign_Top", "icon_aligntop.png");
    actionAlign_Middle = MakeAction(window, "actionAlign_Middle", "icon_aligncmiddle.png");
    actionAlign_Bottom = MakeAction(window, "actionAlign_Bottom", "icon_alignbottom.png");
    actionDistribute_Horizontally = MakeAction(window, "actionDistribute_Horizontally", "icon_aligndistrhorz.png");
    actionDistribute_Vertically = MakeAction(window, "actionDistribute_Vertically", "icon_aligndistrvert.png");
    actionRotate_Right_90 = MakeAction(window, "actionRotate_Right_90", "icon_rotateright90.png");
    actionRotate_Left_90 = MakeAction(window, "actionRotate_Left_90", "icon_rotateleft90.png");
    actionSelect_previous = MakeAction(window, "actionSelect_previous");
    actionSelect_next = MakeAction(window, "actionSelect_next");
    actionForgetAllDevices = MakeAction(window, "actionForgetAllDevices");
    actionCrop_Canvas = MakeAction(window, "actionCrop_Canvas", "icon_cropcanvas.png");
    actionCanvas_Size = MakeAction(window, "actionCanvas_Size", "icon_canvassize.png");
    // The last argument makes this a toggle. The same action object goes into the Canvas menu and
    // the tool bar, so its check mark agrees in both places without extra code.
    actionDisplay_Pixel_Grid = MakeAction(window, "actionDisplay_Pixel_Grid", "icon_grid.png", true);
    actionAttach_to_grid = MakeAction(window, "actionAttach_to_grid", nullptr, true);
    actionZoom_In = MakeAction(window, "actionZoom_In", "icon_zoomin.png");
    actionZoom_Out = MakeAction(window, "actionZoom_Out", "icon_zoomout.png");
    actionMap_Template_Mode = MakeAction(window, "actionMap_Template_Mode", "icon_templmappingmode.png", true);
    actionUse_device_center_as_position =
        MakeAction(window, "actionUse_device_center_as_position", "icon_use_center_as_position.png", true);
    actionSourceNone = MakeAction(window, "actionSourceNone", "icon_sourcenone.png");
    actionSourceTest_Pattern = MakeAction(window, "actionSourceTest_Pattern", "icon_sourcetest.png");
    actionSourceScreen_Grabber = MakeAction(window, "actionSourceScreen_Grabber", "icon_sourcescreengrabber.png");
    // The object name starts with a capital A, unlike its neighbours. Name matching is case
    // sensitive, so a slot for it has to begin with on_ActionSource.
    ActionSourcePravionOrOrvelle = MakeAction(window, "ActionSourcePravionOrOrvelle", "icon_pravion.png");
    actionSelectionMode_None = MakeAction(window, "actionSelectionMode_None", "icon_selectionmode_none.png");
    actionSelectionMode_Solid = MakeAction(window, "actionSelectionMode_Solid", "icon_selectionmode.png");
    actionSelectionMode_Flash = MakeAction(window, "actionSelectionMode_Flash", "icon_selectionmode_flash.png");
    actionAbout = MakeAction(window, "actionAbout");

    // The central area: the map editor's view above the inspector.
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    verticalLayout = new QVBoxLayout(centralwidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    mappingEditorView = new QUORLMapEditorView(centralwidget);
    mappingEditorView->setObjectName(QStringLiteral("mappingEditorView"));
    // setRenderHints replaces the whole set of hints, so a further hint has to be added to this
    // expression or switched on with setRenderHint.
    mappingEditorView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    mappingEditorView->setDragMode(QGraphicsView::RubberBandDrag);
    // Any change in the scene repaints the complete viewport instead of the changed regions. That
    // costs more drawing but leaves no stale traces around moved items.
    mappingEditorView->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // A rubber band selects an item only when it encloses the item's whole bounding rectangle; one
    // that is merely touched or partly covered stays unselected.
    mappingEditorView->setRubberBandSelectionMode(Qt::ContainsItemBoundingRect);
    verticalLayout->addWidget(mappingEditorView);

    objectInspectorPannelScrollArea = new QScrollArea(centralwidget);
    objectInspectorPannelScrollArea->setObjectName(QStringLiteral("objectInspectorPannelScrollArea"));
    // The minimum height of 230 and the maximum of 230 on the next line fix the panel's height, so
    // extra window height goes to the map view. The width can grow from 250 upwards, and only a
    // horizontal scroll bar can appear.
    objectInspectorPannelScrollArea->setMinimumSize(250, 230);
    objectInspectorPannelScrollArea->setMaximumHeight(230);
    objectInspectorPannelScrollArea->setFrameShape(QFrame::NoFrame);
    objectInspectorPannelScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    objectInspectorPannelScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the area stretch its contents to the viewport. Without it the contents would stay at
    // their own size and not follow the window's width.
    objectInspectorPannelScrollArea->setWidgetResizable(true);
    // Has no parent until setWidget further down passes it to the scroll area.
    objectInspectorPannelScrollAreaContents = new QWidget();
    objectInspectorPannelScrollAreaContents->setObjectName(QStringLiteral("objectInspectorPannelScrollAreaContents"));
    // Caps the stretching: in a 1300 pixel wide viewport the contents stop at 1100, which keeps
    // the fields from being pulled far apart.
    objectInspectorPannelScrollAreaContents->setMaximumWidth(1100);
    auto* panelLayout = new QVBoxLayout(objectInspectorPannelScrollAreaContents);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // Outer stack of the inspector. Its pages are known by the order in which they are added:
    // index 0 holds the device, template and mapping fields, index 1 the node properties.
    objectInspectorPannel = new QStackedWidget(objectInspectorPannelScrollAreaContents);
    objectInspectorPannel->setObjectName(QStringLiteral("objectInspectorPannel"));
    panelLayout->addWidget(objectInspectorPannel);
    deviceAndMappingProperties = new QWidget();
    deviceAndMappingProperties->setObjectName(QStringLiteral("deviceAndMappingProperties"));
    // One row with three parts, left to right: the device or template stack, the mapping stack and
    // the preview. The two stacks switch independently of each other.
    propertiesLayout = new QHBoxLayout(deviceAndMappingProperties);
    propertiesLayout->setObjectName(QStringLiteral("propertiesLayout"));

    // Nothing, a device output's or a template's properties.
    devTemplProperties = new QStackedWidget(deviceAndMappingProperties);
    devTemplProperties->setObjectName(QStringLiteral("devTemplProperties"));
    empty_page = new QWidget();
    empty_page->setObjectName(QStringLiteral("empty_page"));
    // addWidget takes ownership of the page and gives it the next index: empty is 0, device 1,
    // template 2. Inserting a page earlier would shift these numbers and change what
    // setCurrentIndex selects.
    devTemplProperties->addWidget(empty_page);
    device_page = new QWidget();
    device_page->setObjectName(QStringLiteral("device_page"));
    auto* deviceForm = new QFormLayout(device_page);
    labelDevicePropertiesTitle = new QLabel(device_page);
    // addRow with a single widget lets it span both form columns, which turns this label into a
    // heading.
    deviceForm->addRow(labelDevicePropertiesTitle);
    // The value label is separate from its caption, labelDeviceNameTitle. retranslateUi writes the
    // caption only, so a name shown here survives a change of language. The manufacturer and size
    // rows work the same way.
    labelDeviceName = new QLabel(device_page);
    labelDeviceName->setObjectName(QStringLiteral("labelDeviceName"));
    labelDeviceNameTitle = new QLabel(device_page);
    deviceForm->addRow(labelDeviceNameTitle, labelDeviceName);
    labelManufacturerName = new QLabel(device_page);
    labelManufacturerName->setObjectName(QStringLiteral("labelManufacturerName"));
    labelManufacturerTitle = new QLabel(device_page);
    deviceForm->addRow(labelManufacturerTitle, labelManufacturerName);
    labelDevSize = new QLabel(device_page);
    labelDevSize->setObjectName(QStringLiteral("labelDevSize"));
    labelDevSizeTitle = new QLabel(device_page);
    deviceForm->addRow(labelDevSizeTitle, labelDevSize);
    labelDivisor = new QLabel(device_page);
    labelDivisor->setObjectName(QStringLiteral("labelDivisor"));
    boxDeviceDivisor = new QComboBox(device_page);
    boxDeviceDivisor->setObjectName(QStringLiteral("boxDeviceDivisor"));
    deviceForm->addRow(labelDivisor, boxDeviceDivisor);
    labelDirectionSplit = new QLabel(device_page);
    labelDirectionSplit->setObjectName(QStringLiteral("labelDirectionSplit"));
    boxDeviceDirection = new QComboBox(device_page);
    boxDeviceDirection->setObjectName(QStringLiteral("boxDeviceDirection"));
    // Two blank entries reserve indexes 0 and 1. retranslateUi names them with setItemText, which
    // has no effect on an index that does not exist, so they must be added before it runs.
    boxDeviceDirection->addItem(QString());
    boxDeviceDirection->addItem(QString());
    deviceForm->addRow(labelDirectionSplit, boxDeviceDirection);
    devTemplProperties->addWidget(device_page);
    template_page = new QWidget();
    template_page->setObjectName(QStringLiteral("template_page"));
    auto* templateForm = new QFormLayout(template_page);
    labelTemplatePropertiesTitle = new QLabel(template_page);
    templateForm->addRow(labelTemplatePropertiesTitle);
    labelTemplateSize = new QLabel(template_page);
    labelTemplateSize->setObjectName(QStringLiteral("labelTemplateSize"));
    labelTemplateSizeTitle = new QLabel(template_page);
    templateForm->addRow(labelTemplateSizeTitle, labelTemplateSize);
    // The horizontal gap comes first and the vertical one second in the shared row. Both accept 0
    // to 99, so a gap cannot be negative.
    spinBoxInterspaceH = MakeSpinBox(template_page, "spinBoxInterspaceH", 0, 99);
    spinBoxInterspaceV = MakeSpinBox(template_page, "spinBoxInterspaceV", 0, 99);
    labelInterspaceTitle = new QLabel(template_page);
    auto* interspace = new QHBoxLayout();
    interspace->addWidget(spinBoxInterspaceH);
    interspace->addWidget(spinBoxInterspaceV);
    // The form takes over the parentless row layout; its spin boxes are already children of the
    // page.
    templateForm->addRow(labelInterspaceTitle, interspace);
    devTemplProperties->addWidget(template_page);
    propertiesLayout->addWidget(devTemplProperties);

    // Nothing (an unmapped device) or the mapping's fields.
    mappinProperties = new QStackedWidget(deviceAndMappingProperties);
    mappinProperties->setObjectName(QStringLiteral("mappinProperties"));
    page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    // The blank page becomes index 0 and page_3, with the mapping's fields, index 1.
    mappinProperties->addWidget(page);
    page_3 = new QWidget();
    page_3->setObjectName(QStringLiteral("page_3"));
    auto* mappedForm = new QFormLayout(page_3);
    labelMappingPropertiesTitle = new QLabel(page_3);
    mappedForm->addRow(labelMappingPropertiesTitle);
    // Positions may be negative, so an object can lie left of or above the origin, while width and
    // height start at 0.
    spinBoxX = MakeSpinBox(page_3, "spinBoxX", -65535, 65535);
    spinBoxY = MakeSpinBox(page_3, "spinBoxY", -65535, 65535);
    spinBoxWidth = MakeSpinBox(page_3, "spinBoxWidth", 0, 65535);
    spinBoxHeight = MakeSpinBox(page_3, "spinBoxHeight", 0, 65535);
    spinBoxRotation = new QDoubleSpinBox(page_3);
    spinBoxRotation->setObjectName(QStringLiteral("spinBoxRotation"));
    // The range has a sign and does not wrap: setting 450 gives 360, not 90. Code that adds up
    // rotations has to reduce the angle itself before storing it here.
    spinBoxRotation->setRange(-360.0, 360.0);
    checkBoxHFlip = new QCheckBox(page_3);
    checkBoxHFlip->setObjectName(QStringLiteral("checkBoxHFlip"));
    checkBoxVFlip = new QCheckBox(page_3);
    checkBoxVFlip->setObjectName(QStringLiteral("checkBoxVFlip"));
    // Puts two widgets side by side in a new layout without a parent. The result must go straight
    // into addRow, which takes ownership; otherwise nothing would delete it.
    const auto pair = [](QWidget* first, QWidget* second) {
        auto* row = new QHBoxLayout();
        row->addWidget(first);
        row->addWidget(second);
        return row;
    };
    labelPositionTitle = new QLabel(page_3);
    mappedForm->addRow(labelPositionTitle, pair(spinBoxX, spinBoxY));
    labelSizeTitle = new QLabel(page_3);
    mappedForm->addRow(labelSizeTitle, pair(spinBoxWidth, spinBoxHeight));
    labelRotationTitle = new QLabel(page_3);
    mappedForm->addRow(labelRotationTitle, spinBoxRotation);
    mappedForm->addRow(pair(checkBoxHFlip, checkBoxVFlip));
    mappinProperties->addWidget(page_3);
    propertiesLayout->addWidget(mappinProperties);

    labelPreview = new QLabel(deviceAndMappingProperties);
    labelPreview->setObjectName(QStringLiteral("labelPreview"));
    // A fixed size keeps the row from jumping when the picture changes. The box frame is drawn
    // inside these 100 by 100 pixels, so slightly less remains for the content.
    labelPreview->setFixedSize(100, 100);
    labelPreview->setFrameShape(QFrame::Box);
    labelPreview->setAlignment(Qt::AlignCenter);
    propertiesLayout->addWidget(labelPreview);
    objectInspectorPannel->addWidget(deviceAndMappingProperties);

    quorlForceNodeProperties = new QWidget();
    quorlForceNodeProperties->setObjectName(QStringLiteral("quorlForceNodeProperties"));
    quorlForceNodeGroupsLayout = new QVBoxLayout(quorlForceNodeProperties);
    quorlForceNodeGroupsLayout->setObjectName(QStringLiteral("quorlForceNodeGroupsLayout"));
    labelNodePropertiesTitle = new QLabel(quorlForceNodeProperties);
    quorlForceNodeGroupsLayout->addWidget(labelNodePropertiesTitle);
    // The grid is left empty here. Being a member with its own place under the heading, it can
    // receive widgets later without rebuilding the page.
    quorlForceLEDGroupsGrid = new QGridLayout();
    quorlForceLEDGroupsGrid->setObjectName(QStringLiteral("quorlForceLEDGroupsGrid"));
    quorlForceNodeGroupsLayout->addLayout(quorlForceLEDGroupsGrid);
    // The stretch takes up the spare height and so holds the heading and the grid at the top of
    // the page.
    quorlForceNodeGroupsLayout->addStretch();
    objectInspectorPannel->addWidget(quorlForceNodeProperties);
    // From here on the scroll area owns the contents and, through them, the pages built above.
    objectInspectorPannelScrollArea->setWidget(objectInspectorPannelScrollAreaContents);
    verticalLayout->addWidget(objectInspectorPannelScrollArea);
    window->setCentralWidget(centralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menuFile = new QMenu(menubar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuEdit = new QMenu(menubar);
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    // Being a child of menuEdit only settles ownership. The submenu becomes visible in Edit once
    // its menuAction is added there.
    menuAlign = new QMenu(menuEdit);
    menuAlign->setObjectName(QStringLiteral("menuAlign"));
    menuRotate = new QMenu(menuEdit);
    menuRotate->setObjectName(QStringLiteral("menuRotate"));
    menuCanvas = new QMenu(menubar);
    menuCanvas->setObjectName(QStringLiteral("menuCanvas"));
    menuHelp = new QMenu(menubar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    window->setMenuBar(menubar);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);

    // The dock: nodes, devices and mapped objects, then the two buttons.
    dockWidget_2 = new QDockWidget(window);
    dockWidget_2->setObjectName(QStringLiteral("dockWidget_2"));
    dockWidget_2->setMinimumSize(345, 450);
    // With no features set, the user can't close, move or float the dock, so it stays at the left
    // edge.
    dockWidget_2->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dockWidgetContents = new QWidget();
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* dockLayout = new QVBoxLayout(dockWidgetContents);
    devicesSplitter = new QSplitter(Qt::Vertical, dockWidgetContents);
    devicesSplitter->setObjectName(QStringLiteral("devicesSplitter"));
    devicesSplitter->setHandleWidth(2);
    // Created without a parent, like the other two trees and the search field; MakeSection places
    // each of them in its frame.
    connectedNodesTree = new QuorlForceNodesView();
    connectedNodesTree->setObjectName(QStringLiteral("connectedNodesTree"));
    connectedNodesFrame =
        MakeSection(devicesSplitter, "connectedNodesFrame", "labelConnectedNodes", labelConnectedNodes, connectedNodesTree);
    devicesSplitter->addWidget(connectedNodesFrame);
    quorlNetDevicesSearchField = new QuorlNetDeviceSearchField();
    quorlNetDevicesSearchField->setObjectName(QStringLiteral("quorlNetDevicesSearchField"));
    treeView = new QUORLDeviceListView();
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setDragEnabled(true);
    // Rows can be dragged out of this list but nothing can be dropped into it. Single selection on
    // the next line keeps at most one row selected.
    treeView->setDragDropMode(QAbstractItemView::DragOnly);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The only section with a widget beside its caption: the search field shares the title row and
    // the device list fills the space below.
    connectedDevicesFrame = MakeSection(devicesSplitter, "connectedDevicesFrame", "labelConnectedDevices",
                                        labelConnectedDevices, treeView, quorlNetDevicesSearchField);
    devicesSplitter->addWidget(connectedDevicesFrame);
    mappedTreeView = new QUORLMappedObjectTreeView();
    mappedTreeView->setObjectName(QStringLiteral("mappedTreeView"));
    mappedObjectsFrame =
        MakeSection(devicesSplitter, "mappedObjectsFrame", "labelMappedObjects", labelMappedObjects, mappedTreeView);
    devicesSplitter->addWidget(mappedObjectsFrame);
    dockLayout->addWidget(devicesSplitter);
    auto* buttons = new QHBoxLayout();
    // This stretch and the matching one after the second button centre the pair. The two fixed
    // widths make 320 pixels, which leaves 25 of the dock's 345 pixel minimum for margins and
    // spacing.
    buttons->addStretch();
    pushButtonNewDraft = new QPushButton(dockWidgetContents);
    pushButtonNewDraft->setObjectName(QStringLiteral("pushButtonNewDraft"));
    pushButtonNewDraft->setFixedWidth(160);
    buttons->addWidget(pushButtonNewDraft);
    pushButtonNewTemplte = new QPushButton(dockWidgetContents);
    pushButtonNewTemplte->setObjectName(QStringLiteral("pushButtonNewTemplte"));
    pushButtonNewTemplte->setFixedWidth(160);
    buttons->addWidget(pushButtonNewTemplte);
    buttons->addStretch();
    dockLayout->addLayout(buttons);
    dockWidget_2->setWidget(dockWidgetContents);
    window->addDockWidget(Qt::LeftDockWidgetArea, dockWidget_2);

    toolBar = new QToolBar(window);
    // QMainWindow's saveState and restoreState identify tool bars and docks by object name, so
    // renaming this or dockWidget_2 would stop a stored layout from matching.
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    // A menu enters the bar through its menuAction. The action is still without text at this
    // point; setTitle in retranslateUi fills it in. The order of these calls is the order on
    // screen.
    menubar->addAction(menuFile->menuAction());
    menubar->addAction(menuEdit->menuAction());
    menubar->addAction(menuCanvas->menuAction());
    menubar->addAction(menuHelp->menuAction());
    menuFile->addAction(actionNew);
    menuFile->addAction(actionOpen_File);
    menuFile->addSeparator();
    menuFile->addAction(actionSave_File);
    menuFile->addAction(actionSaveAs_File);
    menuFile->addAction(actionSend_Mapping);
    menuFile->addSeparator();
    menuFile->addAction(actionChoose_Test_Image);
    menuFile->addAction(actionChoose_Test_Image_Dir);
    menuFile->addSeparator();
    menuFile->addAction(actionPreferences);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);
    // QMenu hides separators at the start or end of a menu by default, so this one draws no line
    // while it comes first.
    menuEdit->addSeparator();
    menuEdit->addAction(actionSelect_All);
    menuEdit->addAction(actionActionDelete);
    menuEdit->addSeparator();
    menuEdit->addAction(menuAlign->menuAction());
    menuEdit->addAction(menuRotate->menuAction());
    menuEdit->addSeparator();
    menuEdit->addAction(actionSelect_previous);
    menuEdit->addAction(actionSelect_next);
    menuEdit->addSeparator();
    menuEdit->addAction(actionForgetAllDevices);
    menuAlign->addAction(actionAlign_Left);
    menuAlign->addAction(actionAlign_Center);
    menuAlign->addAction(actionAlign_Right);
    menuAlign->addSeparator();
    menuAlign->addAction(actionAlign_Top);
    menuAlign->addAction(actionAlign_Middle);
    menuAlign->addAction(actionAlign_Bottom);
    menuAlign->addSeparator();
    menuAlign->addAction(actionDistribute_Horizontally);
    menuAlign->addAction(actionDistribute_Vertically);
    menuRotate->addAction(actionRotate_Right_90);
    menuRotate->addAction(actionRotate_Left_90);
    menuCanvas->addAction(actionCrop_Canvas);
    menuCanvas->addAction(actionCanvas_Size);
    menuCanvas->addAction(actionDisplay_Pixel_Grid);
    menuCanvas->addSeparator();
    menuHelp->addAction(actionAbout);
    // The tool bar shows the same QAction objects as the menus, so enabling, checking or renaming
    // one affects both places.
    toolBar->addAction(actionSend_Mapping);
    toolBar->addSeparator();
    toolBar->addAction(actionDisplay_Pixel_Grid);
    toolBar->addAction(actionCrop_Canvas);
    toolBar->addSeparator();
    // The zoom actions sit in the tool bar and in no menu above. A shortcut works only while its
    // action belongs to a widget, so removing them here without another home would also end Ctrl++
    // and Ctrl+-.
    toolBar->addAction(actionZoom_Out);
    toolBar->addAction(actionZoom_In);
    toolBar->addSeparator();
    toolBar->addAction(actionMap_Template_Mode);
    toolBar->addAction(actionUse_device_center_as_position);

    // Has to follow the creation of the last widget, since retranslateUi uses the members without
    // null checks. It also runs before the slots are connected, so setting texts triggers no slot
    // connected by name.
    retranslateUi(window);
    // Starts with the device and mapping page, showing the device fields and the mapping fields
    // rather than the blank pages at index 0.
    objectInspectorPannel->setCurrentIndex(0);
    devTemplProperties->setCurrentIndex(1);
    mappinProperties->setCurrentIndex(1);
    // Connects slots of the window named on_<object name>_<signal>, such as
    // on_actionNew_triggered, to the children found now. It stays last because objects added or
    // renamed afterwards are not picked up. Changing a name string above breaks its connection
    // without a compile error.
    QMetaObject::connectSlotsByName(window);
}

// Writes texts, shortcuts and tooltips only, so it can run again after a change of language
// without touching entered values, selections or connections. setupUi must have run first.
void Ui_QUORLMMain::retranslateUi(QMainWindow* window)
{
    // Translations are found by this context plus the exact source text. Editing a string, even a
    // trailing space, loses its translation, and the source text is shown instead. Source text is
    // read as UTF-8, which the escaped bytes in the two rotate entries rely on.
    const auto tr = [](const char* text) { return QCoreApplication::translate("QUORLMMain", text); };
    window->setWindowTitle(tr("Zelkor Quorl-Net Mapper"));
    // Text, shortcut and tooltip of each action; null for none.
    struct Texts {
        // Must not be null, as the loop uses it unchecked; the same goes for text.
        QAction* action;
        const char* text;
        // Null means that the loop leaves the action's shortcut as it is, not that it clears it.
        const char* shortcut;
        // With null here Qt falls back to the action's own text as the tooltip.
        const char* tooltip;
    };
    // Rebuilt on each call because it holds this object's member pointers; a static table would
    // keep those of the first window. A new action needs a row here, or it appears without text.
    const Texts texts[] = {
        {actionNew, "New...", "Ctrl+N", "Creates an empty canvas"},
        {actionOpen_File, "Open File...", "Ctrl+O", "Open an existing mapping file "},
        {actionSave_File, "Save", "Ctrl+S", "Save mapping to current file"},
        {actionSaveAs_File, "Save As...", "Ctrl+Shift+S", "Save mapping to a mapping file "},
        {actionSend_Mapping, "Send Mapping", nullptr, "Send Mapping To Pravion"},
        {actionChoose_Test_Image, "Choose Test Image...", nullptr, "Choose test image"},
        {actionChoose_Test_Image_Dir, "Choose Test Image Directory...", nullptr, "Choose test image directory"},
        {actionPreferences, "Preferences...", "Ctrl+P", nullptr},
        {actionExit, "Exit", nullptr, nullptr},
        {actionSelect_All, "Select All", "Ctrl+A", nullptr},
        {actionActionDelete, "Delete", nullptr, "Delete Device or Template"},
        {actionAlign_Left, "Align Left", nullptr, nullptr},
        {actionAlign_Center, "Align Center", nullptr, nullptr},
        {actionAlign_Right, "Align Right", nullptr, nullptr},
        {actionAlign_Top, "Align Top", nullptr, nullptr},
        {actionAlign_Middle, "Align Middle", nullptr, nullptr},
        {actionAlign_Bottom, "Align Bottom", nullptr, nullptr},
        {actionDistribute_Horizontally, "Distribute Horizontally", nullptr, nullptr},
        {actionDistribute_Vertically, "Distribute Vertically", nullptr, nullptr},
        {actionRotate_Right_90, "Rotate Right 90\xC2\xB0", nullptr, nullptr},
        {actionRotate_Left_90, "Rotate Left 90\xC2\xB0", nullptr, nullptr},
        {actionSelect_previous, "Select previous", "Ctrl+Up", nullptr},
        {actionSelect_next, "Select next", "Ctrl+Down", nullptr},
        {actionForgetAllDevices, "Forget All Devices...", nullptr, nullptr},
        {actionCrop_Canvas, "Crop to selection", "Ctrl+Shift+C", "Crop canvas to selected devices"},
        {actionCanvas_Size, "Canvas Size...", "Ctrl+Shift+R", "Adjust the canvas dimensions"},
        {actionDisplay_Pixel_Grid, "Display Pixel Grid", "Ctrl+G", "Display pixel grid"},
        {actionAttach_to_grid, "Attach to grid", nullptr, "Attach to grid"},
        {actionZoom_In, "Zoom In", "Ctrl++", "Zoom In"},
        {actionZoom_Out, "Zoom Out", "Ctrl+-", "Zoom Out"},
        {actionMap_Template_Mode, "Map Template Mode", nullptr, "Allow to map devices into the selected template"},
        {actionUse_device_center_as_position, "Use device center as position", nullptr, "Use device center as position"},
        {actionSourceNone, "None", nullptr, "No Quorl-Net Source"},
        {actionSourceTest_Pattern, "Test Pattern", nullptr, "Test pattern as Quorl-Net source"},
        {actionSourceScreen_Grabber, "Screen Grabber", nullptr, "The Screen Grabber as Quorl-Net source"},
        {ActionSourcePravionOrOrvelle, "Pravion", nullptr, "Pravion as Quorl-Net source"},
        {actionSelectionMode_None, "No Output Selection", nullptr,
         "No color selection notification on the device output itself."},
        {actionSelectionMode_Solid, "Solid Color Output Selection", nullptr,
         "Solid color selection notification on the device output itself. "},
        {actionSelectionMode_Flash, "Flashing Output Selection", nullptr,
         "Flashing animated color selection notification on the device output itself."},
        {actionAbout, "About", nullptr, nullptr},
    };
    for (const Texts& entry : texts) {
        entry.action->setText(tr(entry.text));
        if (entry.shortcut != nullptr) {
            // The shortcut goes through translation too, so a language can choose other keys.
            // QKeySequence parses the result: in "Ctrl++" the first plus separates and the second
            // is the key.
            entry.action->setShortcut(QKeySequence(tr(entry.shortcut)));
        }
        if (entry.tooltip != nullptr) {
            entry.action->setToolTip(tr(entry.tooltip));
        }
    }
    // Changing the text keeps the current index, so the chosen direction survives. Index 0 stands
    // for horizontal and 1 for vertical, matching the two blank entries added in setupUi.
    boxDeviceDirection->setItemText(0, tr("Horizontal"));
    boxDeviceDirection->setItemText(1, tr("Vertical"));
    labelDirectionSplit->setText(tr("Direction"));
    labelDevicePropertiesTitle->setText(tr("Device Properties"));
    labelDeviceNameTitle->setText(tr("Name :"));
    labelManufacturerTitle->setText(tr("Manufacturer :"));
    labelDevSizeTitle->setText(tr("Size :"));
    labelDivisor->setText(tr("Divisor"));
    labelTemplatePropertiesTitle->setText(tr("Template Properties"));
    labelTemplateSizeTitle->setText(tr("Size (cells) :"));
    labelInterspaceTitle->setText(tr("Interspace"));
    labelMappingPropertiesTitle->setText(tr("Mapping Properties"));
    labelPositionTitle->setText(tr("Position"));
    labelSizeTitle->setText(tr("Size"));
    labelRotationTitle->setText(tr("Rotation"));
    labelNodePropertiesTitle->setText(tr("Node properties LED"));
    checkBoxHFlip->setText(tr("Horizontal Flip"));
    checkBoxVFlip->setText(tr("Vertical Flip"));
    // setTitle also updates the menu's menuAction, which is how the entries already placed in the
    // menu bar and in Edit get their text.
    menuFile->setTitle(tr("File"));
    menuEdit->setTitle(tr("Edit"));
    menuAlign->setTitle(tr("Align"));
    menuRotate->setTitle(tr("Rotate"));
    menuCanvas->setTitle(tr("Canvas"));
    menuHelp->setTitle(tr("Help"));
    dockWidget_2->setWindowTitle(QString());
    labelConnectedNodes->setText(tr("Connected Nodes"));
    labelConnectedDevices->setText(tr("Connected Devices"));
    labelMappedObjects->setText(tr("Mapped Objects"));
    pushButtonNewDraft->setText(tr("Create Draft Device..."));
    pushButtonNewTemplte->setText(tr("Create Template..."));
    // Four columns, the first without a caption, so the named ones start at index 1: device name
    // 1, manufacturer 2, ID 3. Code that fills rows has to use the same order.
    connectedNodesTree->setHeaderLabels({QString(), tr("Device name"), tr("Manufacturer"), tr("ID")});
    // This title does not appear on the docked bar itself; Qt uses it for the bar's entry in the
    // main window's context menu.
    toolBar->setWindowTitle(tr("toolBar"));
}
