/*
 * Holds bare pointers to the actions, views, panels and lists of the main window, so that the
 * window's code can reach them by name. The pointers have no initial value, so setupUi has to run
 * before any of them is read; retranslateUi works on the same objects and has to come after it.
 * The selection code uses the views as meeting points: treeView and mappedTreeView show device
 * rows through proxies, connectedNodesTree shows nodes, and mappingEditorView shows the canvas.
 */
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "UI/QUORLMapEditorView.h"

#include "UI/DeviceListViews.h"
#include "UI/QuorlForceNodesView.h"
#include "UI/QuorlNetDeviceSearchField.h"

// The main window's form: every widget and action keeps its designer
// object name; setupUi builds it on the window, retranslateUi sets every
// text in the form's context ("QUORLMMain").
class Ui_QUORLMMain {
public:
    // Actions, in the order of the form.
    QAction* actionNew;
    QAction* actionOpen_File;
    QAction* actionSave_File;
    QAction* actionSaveAs_File;
    QAction* actionSend_Mapping;
    QAction* actionChoose_Test_Image;
    QAction* actionChoose_Test_Image_Dir;
    QAction* actionPreferences;
    QAction* actionExit;
    QAction* actionSelect_All;
    // Enabled by QUORLMMain::SelectionHasChanged only while the scene has a selected item.
    QAction* actionActionDelete;
    QAction* actionAlign_Left;
    QAction* actionAlign_Center;
    QAction* actionAlign_Right;
    QAction* actionAlign_Top;
    QAction* actionAlign_Middle;
    QAction* actionAlign_Bottom;
    QAction* actionDistribute_Horizontally;
    QAction* actionDistribute_Vertically;
    QAction* actionRotate_Right_90;
    QAction* actionRotate_Left_90;
    QAction* actionSelect_previous;
    QAction* actionSelect_next;
    QAction* actionForgetAllDevices;
    QAction* actionCrop_Canvas;
    QAction* actionCanvas_Size;
    QAction* actionDisplay_Pixel_Grid;
    QAction* actionAttach_to_grid;
    QAction* actionZoom_In;
    QAction* actionZoom_Out;
    // Checked and enabled throughout template mode, as it is also the way out of it. Outside that
    // mode it is enabled only when exactly one item is selected and that item is a template.
    QAction* actionMap_Template_Mode;
    QAction* actionUse_device_center_as_position;
    QAction* actionSourceNone;
    QAction* actionSourceTest_Pattern;
    QAction* actionSourceScreen_Grabber;
    QAction* ActionSourcePravionOrOrvelle;
    QAction* actionSelectionMode_None;
    QAction* actionSelectionMode_Solid;
    QAction* actionSelectionMode_Flash;
    QAction* actionAbout;

    QWidget* centralwidget;
    QVBoxLayout* verticalLayout;
    // The map editor's view takes this place.
    QUORLMapEditorView* mappingEditorView;
    QScrollArea* objectInspectorPannelScrollArea;
    QWidget* objectInspectorPannelScrollAreaContents;
    QStackedWidget* objectInspectorPannel;
    QWidget* deviceAndMappingProperties;
    QHBoxLayout* propertiesLayout;
    QStackedWidget* devTemplProperties;
    QWidget* empty_page;
    QWidget* device_page;
    QWidget* template_page;
    QLabel* labelDevicePropertiesTitle;
    QLabel* labelDeviceNameTitle;
    QLabel* labelDeviceName;
    QLabel* labelManufacturerTitle;
    QLabel* labelManufacturerName;
    QLabel* labelDevSizeTitle;
    QLabel* labelDevSize;
    QLabel* labelDivisor;
    QComboBox* boxDeviceDivisor;
    QLabel* labelDirectionSplit;
    QComboBox* boxDeviceDirection;
    QLabel* labelTemplatePropertiesTitle;
    QLabel* labelTemplateSizeTitle;
    QLabel* labelTemplateSize;
    QLabel* labelInterspaceTitle;
    QSpinBox* spinBoxInterspaceH;
    QSpinBox* spinBoxInterspaceV;
    QStackedWidget* mappinProperties;
    QWidget* page;
    QWidget* page_3;
    QLabel* labelMappingPropertiesTitle;
    QLabel* labelPositionTitle;
    QLabel* labelSizeTitle;
    QLabel* labelRotationTitle;
    QSpinBox* spinBoxX;
    QSpinBox* spinBoxY;
    QSpinBox* spinBoxWidth;
    QSpinBox* spinBoxHeight;
    QDoubleSpinBox* spinBoxRotation;
    QCheckBox* checkBoxHFlip;
    QCheckBox* checkBoxVFlip;
    QLabel* labelPreview;
    QWidget* quorlForceNodeProperties;
    QVBoxLayout* quorlForceNodeGroupsLayout;
    QLabel* labelNodePropertiesTitle;
    QGridLayout* quorlForceLEDGroupsGrid;

    QMenuBar* menubar;
    QMenu* menuFile;
    QMenu* menuEdit;
    QMenu* menuAlign;
    QMenu* menuRotate;
    QMenu* menuCanvas;
    QMenu* menuHelp;
    QStatusBar* statusbar;

    QDockWidget* dockWidget_2;
    QWidget* dockWidgetContents;
    QSplitter* devicesSplitter;
    QFrame* connectedNodesFrame;
    QLabel* labelConnectedNodes;
    // Loses its selection when devices are selected elsewhere, except while a node's own selection
    // is being carried out.
    QuorlForceNodesView* connectedNodesTree;
    QFrame* connectedDevicesFrame;
    QLabel* labelConnectedDevices;
    QuorlNetDeviceSearchField* quorlNetDevicesSearchField;
    // Its indexes belong to the device list proxy and must be mapped to the source model before
    // they go to the device manager.
    QUORLDeviceListView* treeView;
    QFrame* mappedObjectsFrame;
    QLabel* labelMappedObjects;
    // Backed by a different proxy from treeView, so an index taken from one list must not be used
    // in the other.
    QUORLMappedObjectTreeView* mappedTreeView;
    QPushButton* pushButtonNewDraft;
    QPushButton* pushButtonNewTemplte;

    QToolBar* toolBar;

    // Must run once before any member is used, since the class sets no pointer by itself.
    void setupUi(QMainWindow* window);
    // Needs the objects that setupUi makes, and can run again when the language changes.
    void retranslateUi(QMainWindow* window);
};
