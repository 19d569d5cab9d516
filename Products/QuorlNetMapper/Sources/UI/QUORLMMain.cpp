/*
 * Builds the main window of a device mapping editor and ties its menus, toolbar, lists, canvas
 * scene and inspector to one shared DeviceManager. User actions arrive as slots: most edits become
 * commands pushed on the undo stack, while new, open, save, send and forget act on the device
 * manager directly. Two pieces of state follow the document, currentFileName_ and
 * devices_->unsavedChanges_; the latter decides whether closing asks first. The constructor
 * depends on a strict order, because later steps use objects and settings that earlier ones set
 * up. A repeating timer asks the device manager to refresh its model, and the stored window state
 * is read at start and written back on close.
 */
#include "UI/QUORLMMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaType>
#include <QScreen>
#include <QSettings>
#include <QSignalMapper>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
#include <QWidgetAction>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "File/ZelQtFileDialog.h"
#include "File/ZelQtFileName.h"
#include "ApplicationMode.h"
#include "Devices/DeviceListProxies.h"
#include "Devices/DeviceManager.h"
#include "Devices/OutputManager.h"
#include "Editor/MapEditorInfo.h"
#include "LibTools/Trace.h"
#include "UI/GeometryCommands.h"
#include "UI/PreviewWindow.h"
#include "UI/QUORLInspectorController.h"
#include "UI/MappingCommands.h"
#include "UI/MappingObject.h"
#include "UI/QUORLAboutDialog.h"
#include "UI/QUORLDialogCanvasSize.h"
#include "UI/QUORLDialogConfirmation.h"
#include "UI/QUORLNewDraftDialog.h"
#include "UI/QUORLNewTemplateDialog.h"
#include "UI/QUORLMMainForm.h"
#include "UI/QUORLMapEditorScene.h"
#include "UI/QUORLMapEditorView.h"
#include "UI/QUORLPrompt.h"
#include "UI/QUORLStatusLed.h"
#include "UI/QUORLTestPatternControl.h"

// The pictures live in this static library: registered by hand.
static void RegisterPictures()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // anonymous one below. It runs at the top of the constructor, before setupUi and the QIcon
    // calls look up their ":/bitmaps" paths.
    Q_INIT_RESOURCE(QuorlNetMapper);
}

namespace {

// Both names go to ApplicationMode::Init and to QCoreApplication; appName is also the title of the
// notices and of the question asked on closing.
const char* const orgName = "Zelkor";
const char* const appName = "QuorlNetMapper";
// Doubles as the mark for "no file yet": ActionSaveFile compares currentFileName_ with it and asks
// for a name when they match. ActionNew and a failed load both put it back.
const char* const defaultFileName = "Untitled";
// Reserved for examples: the maker has no web domain of its own to give.
const char* const orgDomain = "zelkor.example";
const char* const clearMappingConfirmationTitle = "Forget All Devices";
const char* const clearMappingConfirmationMessage =
    "This will clear all connected and disconnected devices, including their mappings, and rescan.\n"
    "This operation cannot be undone. Do you wish to proceed?";
// The file dialogs filter by the pattern in the parentheses, so a translation of this text has to
// keep "(*.qrl)" as it is.
const char* const mappingFilter = "Mapping files (*.qrl)";

QString Translated(const char* text)
{
    // A text without a translation comes back unchanged, so the literal also serves as the
    // fallback.
    return QCoreApplication::translate("QUORLMMain", text);
}

// A toolbar spacer of the size policy.
QWidget* Spacer(QWidget* parent, QSizePolicy::Policy policy)
{
    auto* spacer = new QWidget(parent);
    // The policy governs the width alone; the height stays Preferred, so the spacer does not
    // stretch the toolbar vertically.
    spacer->setSizePolicy(policy, QSizePolicy::Preferred);
    return spacer;
}

// A message box without parent, as the editor's notices are.
void Notice(const QString& text)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromLatin1(appName));
    box.setText(text);
    box.exec();
}

} // namespace

// The order of the steps matters. The mode must be known before the device manager starts, the
// models must be set before stored header states are restored, and the toolbar's menu must exist
// before DoConnect connects it. The scene needs the test pattern and the undo stack, the preview
// needs the scene, and the inspector needs both. A new step belongs after everything it reads.
QUORLMMain::QUORLMMain(int argc, char** argv, QApplication* application, DeviceManager* devices,
                       QWidget* parent)
    : QMainWindow(parent)
    , ui_(std::make_unique<Ui_QUORLMMain>())
    , application_(application)
    , devices_(devices)
    , prompt_(std::make_unique<QUORLMessageBoxPrompt>())
    , draftDialog_(std::make_unique<QUORLNewDraftDialog>())
{
    RegisterPictures();
    if (!ApplicationMode::Instance().Init(orgName, appName)) {
        // No user log exists yet to hold it: standard error does.
        Trace::UserLog(L"Cannot determine application mode(mode.xml might be missing).");
        std::fputs("Cannot determine application mode(mode.xml might be missing).\n", stderr);
        std::fflush(stderr);
        std::abort();
    }
    // A server that fails to start does not end the program: the window still opens, with the
    // reason on standard error. OpenFile uses the same ServerFailure text to explain why a mapping
    // cannot be loaded.
    if (!devices_->Init(ApplicationMode::Instance().GetMode())) {
        const std::string text = "The Quorl-Net server could not start (" + devices_->ServerFailure() +
                                 "); no devices will be found.\n";
        std::fputs(text.c_str(), stderr);
    }
    // Made before readSettings fills it and before createZoomWidgets and the grid check marks read
    // it.
    mapEditorInfo_ = std::make_unique<MapEditorInfo>();
    currentFileName_ = defaultFileName;

    ui_->setupUi(this);
    ui_->actionActionDelete->setShortcut(QKeySequence(Translated("Backspace")));

    QCoreApplication::setOrganizationName(QString::fromLatin1(orgName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(orgDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(appName));

    // The views get their models here, ahead of readSettings, because a header can take back its
    // stored column state only once it has columns.
    setupDeviceViews();
    readSettings();
    createZoomWidgets();

    undoStack_ = new QUndoStack(this);
    // QUndoStack accepts a limit only while it is empty, so this has to come before the first
    // push.
    undoStack_->setUndoLimit(undoLimit_);
    undoView_ = std::make_unique<QUndoView>(undoStack_);
    undoView_->setWindowTitle(Translated("Command List"));
    // The command list is a window of its own; without this it would count among the windows that
    // keep the application running until they are closed.
    undoView_->setAttribute(Qt::WA_QuitOnClose, false);

    devices_->SetCanvasSize(1000, 1000);
    devices_->setQuorlForceNodesView(ui_->connectedNodesTree);
    // Copies of the device manager's pointers. Code that runs earlier, such as setupDeviceViews,
    // has to go through devices_ instead.
    deviceListProxy_ = devices_->deviceListProxy_;
    mappedObjectProxy_ = devices_->mappedObjectProxy_;

    ui_->mappinProperties->setCurrentIndex(0);
    ui_->devTemplProperties->setCurrentIndex(0);
    ui_->pushButtonNewTemplte->setEnabled(true);

    createUndoActions();
    // Must precede createToolbarWidgets, which copies this action's icon and text into the player
    // submenu when it creates it.
    applyPlayerTexts();
    ui_->menuAlign->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/icon_alignleft.png")));
    ui_->menuRotate->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/icon_rotateright90.png")));
    ui_->actionDisplay_Pixel_Grid->setChecked(mapEditorInfo_->showGrid_);
    ui_->actionAttach_to_grid->setChecked(mapEditorInfo_->attachToGrid_);
    createToolbarWidgets();
    ui_->actionMap_Template_Mode->setEnabled(false);

    DoConnect();

    // Replaces the 1000 by 1000 set above before the scene and the preview are built, so the
    // preview starts from the default canvas size.
    devices_->SetCanvasSize(defaultCanvasWidth_, defaultCanvasHeight_);
    testPattern_ = std::make_unique<QUORLTestPatternControl>(devices_);
    testPattern_->Init();
    createMapEditor();
    preview_ = std::make_unique<PreviewWindow>();
    {
        int width = 1;
        int height = 1;
        devices_->GetCanvasSize(width, height);
        // Without a current pattern the preview object still exists and is handed to the
        // inspector, but its Init is not run.
        if (testPattern_->CurrentPattern() != nullptr) {
            preview_->Init(mapEditorScene_, testPattern_->CurrentPattern(), width, height, ui_->labelPreview);
        }
    }
    inspector_ = std::make_unique<QUORLInspectorController>();
    inspector_->Init(ui_.get(), deviceListProxy_, mappedObjectProxy_, devices_, preview_.get(), mapEditorScene_);
    ConnectInspectorAndOutput();
    UpdateCanvasSize(defaultCanvasWidth_, defaultCanvasHeight_);
    // The output manager had its chance to read the stored settings in readSettings, so the mode
    // passed on here is the one it holds after that.
    if (devices_->outputManager_ != nullptr) {
        changeOutputSource(devices_->outputManager_->GetOutputMode());
    }
    // The call inside readSettings came before the button existed and returned early; this one
    // gives the button its action.
    updateSelectionModeAction();
    // createToolbarWidgets inserted its widgets before the same action, so this spacer lands
    // between them and the grid button.
    ui_->toolBar->insertWidget(ui_->actionDisplay_Pixel_Grid, Spacer(ui_->toolBar, QSizePolicy::MinimumExpanding));
    devices_->SetUseBilinear(QUORLProjectOptionsValues::useBilinear_ != 0);
    ui_->boxDeviceDirection->hide();
    ui_->labelDirectionSplit->hide();
    // Left to the end because OpenFile empties the canvas, the history and the template mode first
    // and so needs all of them in place. Further arguments are ignored.
    if (argc > 1) {
        // Command-line names are local file names, in the locale's encoding.
        OpenFile(Zel::QtFileName(argv[1]));
    }
}

// Expects testPattern_, undoStack_, deviceListProxy_ and mapEditorInfo_ to be set. The scene is a
// child of the window and is destroyed with it. The view receives its scene before Init and
// UpdateViewRect.
void QUORLMMain::createMapEditor()
{
    mapEditorScene_ = new QUORLMapEditorScene(this);
    mapEditorScene_->Init(this, mapEditorInfo_.get(), devices_, testPattern_->CurrentPattern(), undoStack_,
                          deviceListProxy_);
    mapEditorScene_->ConnectModel(devices_->deviceModel_);
    mapEditorScene_->ConnectDeleteAction(ui_->actionActionDelete);
    mapEditorScene_->SetCanvasSize(defaultCanvasWidth_, defaultCanvasHeight_);
    QUORLMapEditorView* view = ui_->mappingEditorView;
    view->setScene(mapEditorScene_);
    view->Init(mapEditorInfo_.get(), devices_, this);
    view->UpdateViewRect();
    // A loaded mapping brings its canvas size.
    connect(devices_->deviceModel_, SIGNAL(changeCanvasSize(int, int)), this, SLOT(UpdateCanvasSize(int, int)));
}

// Mode 0 and mode 1 each have their own player name, icon and tool tips. With another mode
// getExternalServerName returns an empty string, so the action's text is emptied along with its
// icon and tips.
void QUORLMMain::applyPlayerTexts()
{
    const int mode = ApplicationMode::Instance().GetMode();
    const QString player = getExternalServerName();
    QAction* source = ui_->ActionSourcePravionOrOrvelle;
    source->setText(player);
    source->setIconText(player);
    if (mode == 0 || mode == 1) {
        source->setToolTip(player + QStringLiteral(" as Quorl-Net source"));
        source->setIcon(QIcon(mode == 0 ? QStringLiteral(":/bitmaps/Bin/bitmaps/icon_sourcepravion.png")
                                        : QStringLiteral(":/bitmaps/Bin/bitmaps/icon_sourceorvelle.png")));
        ui_->actionSend_Mapping->setToolTip(mode == 0 ? Translated("Send Mapping To Pravion")
                                                      : Translated("Send Mapping To Orvelle"));
    } else {
        source->setToolTip(QString());
        source->setIcon(QIcon());
        ui_->actionSend_Mapping->setToolTip(QString());
    }
}

QString QUORLMMain::getExternalServerName() const
{
    switch (ApplicationMode::Instance().GetMode()) {
    case 0:
        return QStringLiteral("Pravion");
    case 1:
        return QStringLiteral("Orvelle");
    default:
        return {};
    }
}

// Empties the canvas without using commands, so the removal itself cannot be undone. Mapped
// devices are unmapped one at a time, while templates are collected and deleted in one call at the
// end. OpenFile runs this before each load, so a load starts from an empty mapping.
void QUORLMMain::ActionNew()
{
    // Template mode is left first: its stay would otherwise be pushed onto
    // the emptied history, pointing at a template about to go.
    if (mapEditorScene_ != nullptr) {
        mapEditorScene_->EnableTemplateEditMode(false, 0, nullptr);
    }
    undoStack_->clear();
    QList<QModelIndex> objects;
    if (mapEditorScene_ != nullptr) {
        mapEditorScene_->GetAllObjectIndexes(objects);
    }
    // The devices in a template's cells are not canvas objects of their
    // own: they go with their template.
    QList<QPersistentModelIndex> all;
    // Removing objects can move rows in the model. Persistent indexes follow such moves, whereas
    // the plain ones from the scene would go on naming the old positions.
    for (const QModelIndex& object : objects) {
        all.append(QPersistentModelIndex(object));
        // Type 1 is a template and type 0 a device; objects of other types are passed over below.
        // A template with three devices in its cells adds four entries to the list: itself and the
        // three devices.
        if (devices_->GetObjectType(object) == 1) {
            if (const std::unique_ptr<QuorlTemplateSetUp> setup = devices_->GetTemplateSetup(object)) {
                all.append(setup->devices);
            }
        }
    }
    QList<QModelIndex> templates;
    for (const QPersistentModelIndex& index : all) {
        const int type = devices_->GetObjectType(index);
        if (type == 0) {
            // The canvas item goes first, looked up by the unique id read from the row, and then
            // the device is marked as unmapped.
            mapEditorScene_->DeleteObjectItem(devices_->GetUniqueID(index));
            devices_->SetDeviceMappedState(index, false, true);
            devices_->ReInitAllDevices();
        } else if (type == 1) {
            // The device manager drops the rows but not their items.
            mapEditorScene_->DeleteObjectItem(devices_->GetUniqueID(index));
            templates.append(index);
        }
    }
    if (!templates.isEmpty()) {
        devices_->DeleteTemplateSet(templates, true);
    }
    UpdateCanvasSize(defaultCanvasWidth_, defaultCanvasHeight_);
    // Reset after the removal, so that whatever the steps above did to the flag does not make an
    // empty new mapping count as unsaved.
    devices_->unsavedChanges_ = false;
    currentFileName_ = defaultFileName;
}

void QUORLMMain::ActionOpenFile()
{
    const QString file =
        Zel::ChooseExistingFile(this, Translated("Open File"), QString(), Translated(mappingFilter));
    // An empty name means the dialog was cancelled, and the present mapping stays as it is.
    if (!file.isEmpty()) {
        OpenFile(file);
    }
}

// The old mapping is dropped before the file is looked at, so a missing or unreadable file also
// leaves an empty canvas. A path that does not exist is still kept as the current name, and the
// next Save writes there without asking.
void QUORLMMain::OpenFile(const QString& file)
{
    ActionNew();
    currentFileName_ = Zel::FileSystemPath(file).native();
    // With an error_code the check does not throw; a path that cannot be examined gives false and
    // is treated like a missing file.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(currentFileName_), error)) {
        // A mapping to be saved under that name later.
        return;
    }
    if (!devices_->LoadMappingFile(currentFileName_)) {
        // A later Save must not write the empty mapping over it.
        currentFileName_ = defaultFileName;
        if (!devices_->ServerFailure().empty()) {
            // Nothing is wrong with the file: the server that would hold it is not there.
            Notice(Translated("The mapping file \"%1\" cannot be opened: the Quorl-Net server could not start, %2.")
                       .arg(file, QString::fromStdString(devices_->ServerFailure())));
        } else {
            Notice(Translated("The mapping file \"%1\" cannot be read.").arg(file));
        }
    }
}

// Shared end of Save and Save As. A nonzero result is a failure and leaves the name, the history
// and the unsaved flag alone. After a success the undo history is gone, so edits made before a
// save can no longer be undone.
void QUORLMMain::saveTo(const std::string& file)
{
    if (devices_->SaveMappingFile(file) != 0) {
        // Kept unsaved, so that quitting still asks.
        return;
    }
    currentFileName_ = file;
    undoStack_->clear();
    devices_->unsavedChanges_ = false;
}

void QUORLMMain::ActionSaveFile()
{
    // Covers a new mapping and one whose load failed: both carry the default name, and neither has
    // a file to write to.
    if (currentFileName_.empty() || currentFileName_ == defaultFileName) {
        ActionSaveAsFile();
        return;
    }
    saveTo(currentFileName_);
}

void QUORLMMain::ActionSaveAsFile()
{
    // The dialog starts from the current name, "Untitled" for a new mapping. The name is converted
    // to a dialog string here and back to the file system's form for saveTo.
    const QString file = QFileDialog::getSaveFileName(this, Translated("Save File"),
                                                      Zel::QtFileName(currentFileName_), Translated(mappingFilter));
    if (!file.isEmpty()) {
        saveTo(Zel::FileSystemPath(file).native());
    }
}

// Asks first, since the clearing does not pass through the undo stack. The selection is dropped
// before the devices, so it does not outlast the rows it refers to. The flag is set afterwards
// because the mapping now differs from what was last saved or sent.
void QUORLMMain::ActionForgetAllDevices()
{
    QUORLDialogConfirmation confirmation(Translated(clearMappingConfirmationTitle),
                                         Translated(clearMappingConfirmationMessage), this);
    if (confirmation.exec() != QDialog::Accepted) {
        return;
    }
    ClearAllSelection();
    devices_->ClearDevices();
    devices_->unsavedChanges_ = true;
}

// Sending counts as saving for the question asked on closing, so a success clears the unsaved
// flag. Unlike saveTo it keeps the undo history and the file name. With no server found it stops
// before trying the transfer.
void QUORLMMain::ActionSendMapping()
{
    if (devices_->GetServerNumber() == 0) {
        Notice(Translated("No Quorl-Net Server detected. Please run %1 first.").arg(getExternalServerName()));
        return;
    }
    if (devices_->SendMappingToServer() != 0) {
        Notice(Translated("A problem occured when trying to transfer the file. Please try again."));
        return;
    }
    devices_->unsavedChanges_ = false;
}

// Runs each time the player submenu is about to open, so the entries match the servers known at
// that moment. Each entry is mapped to its position in the name list, which is also the number
// handed to ChoosePravionOutput. With the names "A" and "", the menu shows "A" and "Unknown", and
// picking the second passes 1.
void QUORLMMain::OutputButtonClicked()
{
    // Replacing the mapper destroys the previous one together with its connections, so entries
    // from an earlier opening cannot report a choice any more.
    signalMapper_ = std::make_unique<QSignalMapper>();
    playerMenu_->clear();
    std::vector<std::string> names;
    devices_->GetServerNames(names);
    for (size_t n = 0; n < names.size(); ++n) {
        const QString name = names[n].empty() ? Translated("Unknown") : QString::fromStdString(names[n]);
        QAction* action = playerMenu_->addAction(name);
        connect(action, SIGNAL(triggered()), signalMapper_.get(), SLOT(map()));
        signalMapper_->setMapping(action, static_cast<int>(n));
    }
    connect(signalMapper_.get(), SIGNAL(mapped(int)), this, SLOT(PravionOrOrvelleOutputChosen(int)));
}

// The server is chosen before the output is switched to the player, so the switch happens with the
// new choice already made.
void QUORLMMain::PravionOrOrvelleOutputChosen(int server)
{
    devices_->ChoosePravionOutput(server);
    ActionSourcePravionOrOrvelle();
}

void QUORLMMain::ActionSourcePravionOrOrvelle()
{
    outputButton_->setDefaultAction(ui_->ActionSourcePravionOrOrvelle);
    // setDefaultAction copies the action's own checkable state onto the button, so the button has
    // to be made checkable again after it.
    outputButton_->setCheckable(true);
    if (devices_->outputManager_ != nullptr) {
        devices_->outputManager_->SetOutputMode(kOutputPlayer);
    }
}

void QUORLMMain::ActionAbout()
{
    QUORLAboutDialog about(this);
    about.exec();
}

// By the time triggered() arrives the action has already flipped its check mark, so isChecked()
// tells what the user wants and templateMapping_ what is in force. Unchecking leaves the mode if
// it is on. Checking enters it only when the selection is exactly one template; no selection, two
// objects or a single device are refused.
void QUORLMMain::ActionTemplateMapMode()
{
    if (mapEditorScene_ == nullptr || !mapEditorInfo_) {
        return;
    }
    QAction* mode = ui_->actionMap_Template_Mode;
    if (!mode->isChecked()) {
        if (mapEditorInfo_->templateMapping_) {
            mapEditorScene_->EnableTemplateEditMode(false, 0, nullptr);
        }
        return;
    }
    const QList<QGraphicsItem*> selected = mapEditorScene_->selectedItems();
    auto* templateItem = selected.size() == 1 ? dynamic_cast<MappingTemplate*>(selected.front()) : nullptr;
    if (templateItem == nullptr) {
        // Nothing to map into: the check mark goes back.
        mode->setChecked(mapEditorInfo_->templateMapping_);
        return;
    }
    mapEditorScene_->EnableTemplateEditMode(true, templateItem->UniqueId(), templateItem);
}

// The first selected row of the device list, if there is one, is offered to the dialog; otherwise
// it gets an invalid index. The row belongs to the sorted and filtered proxy, so it is mapped back
// to the device model first. An accepted dialog with a zero among its counts or sizes creates
// nothing.
void QUORLMMain::OpenTemplateWizzard()
{
    QModelIndex device;
    const QModelIndexList rows = ui_->treeView->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        device = deviceListProxy_->mapToSource(rows.front());
    }
    QUORLNewTemplateDialog dialog(this);
    dialog.Init(device, devices_);
    if (dialog.exec() != QDialog::Accepted || dialog.Columns() == 0 || dialog.Rows() == 0 ||
        dialog.DeviceWidth() == 0 || dialog.DeviceHeight() == 0) {
        return;
    }
    auto* command = new CreateNewTemplateCommand(dialog.Columns(), dialog.Rows(), dialog.DeviceWidth(),
                                                 dialog.DeviceHeight(), dialog.AutoFill(), devices_, mapEditorScene_);
    // push() takes ownership and runs the command's redo() straight away, so the command has been
    // carried out before template mapping mode is requested.
    undoStack_->push(command);
    command->gotoTemplateMappingMode();
}

// The dialog is a member and the same object is shown each time, unlike the template dialog, which
// is built anew for each use.
void QUORLMMain::OpenDraftDialog()
{
    if (draftDialog_->exec() == QDialog::Accepted) {
        undoStack_->push(new CreateNewDraftCommand(draftDialog_->GetDraftWidth(), draftDialog_->GetDraftHeight(),
                                                   devices_, mapEditorScene_));
    }
}

// With several nodes selected the first id in the view's list stands for all of them. When nothing
// is selected the result is false and node keeps its old value, so callers must check before using
// it.
bool QUORLMMain::firstSelectedNode(unsigned& node) const
{
    const std::vector<unsigned> nodes = ui_->connectedNodesTree->getSelectedNodesIDs();
    if (nodes.empty()) {
        return false;
    }
    node = nodes.front();
    return true;
}

// This slot and the two below turn an edit in a node's group editor into a command. Each reads the
// previous value before the push, because push() applies the new one at once and undo needs the
// old. Without a selected node the edit is dropped.
void QUORLMMain::QuorlForceNodeGroupProtocolChanaged(unsigned int group, unsigned int protocol)
{
    unsigned node = 0;
    if (firstSelectedNode(node)) {
        const unsigned previous = devices_->GetQuorlForceNodeGroupProtocol(node, group);
        undoStack_->push(new QuorlForceGroupProtocolChangeCommand(devices_, node, group, previous, protocol));
    }
}

void QUORLMMain::QuorlForceNodeGroupLEDComponentOrderChanaged(unsigned int group, const std::string& order)
{
    unsigned node = 0;
    if (firstSelectedNode(node)) {
        const QString previous = devices_->GetQuorlForceNodeGroupLEDComponentOrder(node, group);
        undoStack_->push(new QuorlForceGroupLEDComponentOrderChangeCommand(devices_, node, group, previous,
                                                                           QString::fromStdString(order)));
    }
}

// The first two arguments are unused: output by itself, together with the node, picks the length
// to read and to change.
void QUORLMMain::QuorlForceNodeOutputLengthChanged(unsigned int, unsigned int, unsigned int output,
                                                   unsigned int length)
{
    unsigned node = 0;
    if (firstSelectedNode(node)) {
        const unsigned previous = devices_->GetQuorlForceNodeOutputLength(node, output);
        undoStack_->push(new QuorlForceOutputLengthChangeCommand(devices_, node, output, previous, length));
    }
}

QUORLMMain::~QUORLMMain()
{
    // The children outlive this class's part: nothing of theirs may reach
    // its slots any more.
    for (QObject* sender : std::initializer_list<QObject*>{
             mapEditorScene_, ui_->treeView->selectionModel(), ui_->mappedTreeView->selectionModel(),
             ui_->connectedNodesTree, ui_->mappingEditorView}) {
        // Entries may be null, for example a view without a selection model, hence the test.
        if (sender != nullptr) {
            sender->disconnect(this);
        }
    }
    // The device manager was handed in from outside and is not deleted here, so its model may go
    // on sending signals after the window has gone.
    if (devices_ != nullptr && devices_->deviceModel_ != nullptr) {
        devices_->deviceModel_->disconnect(this);
    }
    if (devices_ != nullptr) {
        // The node view is destroyed with the window, so the device manager must let go of its
        // pointer first.
        devices_->setQuorlForceNodesView(nullptr);
    }
}

// Replaces the message box prompt made by the constructor. closeEvent uses the pointer without a
// null check, so the new prompt must not be null.
void QUORLMMain::SetPrompt(std::unique_ptr<QUORLPrompt> prompt)
{
    prompt_ = std::move(prompt);
}

// Each view gets its model before its columns are hidden, because a header has no sections to hide
// until then. The proxies are taken from devices_, as the window's own pointers to them are set
// later.
void QUORLMMain::setupDeviceViews()
{
    // The device list shows "Product Name", "Size", "ID" and "IP".
    QUORLDeviceListView* list = ui_->treeView;
    list->Init(devices_);
    list->setModel(devices_->deviceListProxy_);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    list->sortByColumn(DeviceModel::kProductName, Qt::AscendingOrder);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const int column : {DeviceModel::kObjectType, DeviceModel::kManufacturer, DeviceModel::kQuorlIndex,
                             DeviceModel::kUniqueId, DeviceModel::kMapped}) {
        // For this list a header state stored by an earlier run is restored afterwards in
        // readSettings, and that state brings its own hidden columns and widths.
        list->setColumnHidden(column, true);
    }
    // The mapped list adds "Object Type" in front, without a header.
    QUORLMappedObjectTreeView* mapped = ui_->mappedTreeView;
    mapped->Init(devices_);
    mapped->setModel(devices_->mappedObjectProxy_);
    mapped->setSelectionBehavior(QAbstractItemView::SelectRows);
    mapped->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mapped->setSortingEnabled(true);
    mapped->sortByColumn(DeviceModel::kProductName, Qt::AscendingOrder);
    mapped->setAllColumnsShowFocus(true);
    mapped->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const int column :
         {DeviceModel::kManufacturer, DeviceModel::kQuorlIndex, DeviceModel::kUniqueId, DeviceModel::kMapped}) {
        mapped->setColumnHidden(column, true);
    }
    mapped->setHeaderHidden(true);
}

// Runs after readSettings, so the text shows the zoom mapEditorInfo_ holds once it has read its
// settings. Presets keep their fraction while the current zoom is cut to a whole number: a factor
// of 0.125 is listed as "12.5%" but would be shown in the field as "12%".
void QUORLMMain::createZoomWidgets()
{
    zoomCombo_ = new QComboBox(ui_->toolBar);
    zoomCombo_->setObjectName(QStringLiteral("zoomCombo"));
    zoomCombo_->setEditable(true);
    zoomCombo_->setInputMethodHints(Qt::ImhNoPredictiveText);
    for (int i = 0; i < MapEditorInfo::kZoomPresets; ++i) {
        zoomCombo_->addItem(QStringLiteral("%1%").arg(mapEditorInfo_->GetZoomFactorItem(i) * 100.0));
    }
    ui_->toolBar->insertWidget(ui_->actionZoom_In, zoomCombo_);
    // Comes after the presets, since adding the first item to an empty combo box selects it and
    // puts its text into the field.
    zoomCombo_->setEditText(QStringLiteral("%1%").arg(static_cast<int>(mapEditorInfo_->GetZoomFactor() * 100.0)));
}

// The stack keeps the texts and the enabled state of both actions up to date. Each insertion goes
// directly before Select All, so the menu reads Redo, Undo, separator, Select All.
void QUORLMMain::createUndoActions()
{
    redoAction_ = undoStack_->createRedoAction(this, Translated("&Redo"));
    redoAction_->setShortcuts(QKeySequence::Redo);
    redoAction_->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/icon_redo.png")));
    undoAction_ = undoStack_->createUndoAction(this, Translated("&Undo"));
    undoAction_->setShortcuts(QKeySequence::Undo);
    undoAction_->setIcon(QIcon(QStringLiteral(":/bitmaps/Bin/bitmaps/icon_undo.png")));
    QMenu* edit = ui_->menuEdit;
    edit->insertAction(ui_->actionSelect_All, redoAction_);
    edit->insertAction(ui_->actionSelect_All, undoAction_);
    edit->insertSeparator(ui_->actionSelect_All);
}

// Widgets inserted before the same action keep the order of the calls: label, output button,
// separator, selection button. Both buttons open their menu on a click instead of triggering the
// default action, which merely shows the present choice.
void QUORLMMain::createToolbarWidgets()
{
    QToolBar* bar = ui_->toolBar;
    QAction* before = ui_->actionDisplay_Pixel_Grid;
    bar->insertWidget(before, new QLabel(Translated("Output "), bar));

    outputButton_ = new QToolButton(bar);
    outputButton_->setObjectName(QStringLiteral("outputSourceButton"));
    outputButton_->setCheckable(true);
    outputButton_->setAutoRaise(true);
    outputButton_->setPopupMode(QToolButton::InstantPopup);
    auto* sources = new QMenu(outputButton_);
    sources->addAction(ui_->actionSourceNone);
    sources->addAction(ui_->actionSourceTest_Pattern);
    sources->addAction(ui_->actionSourceScreen_Grabber);
    // The submenu stays empty until it is about to open, when OutputButtonClicked fills it.
    playerMenu_ = sources->addMenu(ui_->ActionSourcePravionOrOrvelle->icon(), ui_->ActionSourcePravionOrOrvelle->text());
    outputButton_->setMenu(sources);
    outputButton_->setDefaultAction(ui_->actionSourceNone);
    // After the action, which would pass on its own checkability.
    outputButton_->setCheckable(true);
    bar->insertWidget(before, outputButton_);
    bar->insertSeparator(before);

    selectionButton_ = new QToolButton(bar);
    selectionButton_->setObjectName(QStringLiteral("selectionModeButton"));
    selectionButton_->setPopupMode(QToolButton::InstantPopup);
    auto* modes = new QMenu(selectionButton_);
    modes->addAction(ui_->actionSelectionMode_None);
    modes->addAction(ui_->actionSelectionMode_Solid);
    modes->addAction(ui_->actionSelectionMode_Flash);
    selectionButton_->setMenu(modes);
    bar->insertWidget(before, selectionButton_);
    // Made green, shown once and hidden again: nothing drives it.
    statusLed_ = new QUORLStatusLed(bar);
    statusLed_->setObjectName(QStringLiteral("statusLed"));
    statusLed_->Init();
    statusLed_->SetStatus(2);
    statusLed_->show();
    statusLed_->hide();
    bar->addWidget(Spacer(bar, QSizePolicy::Expanding));
}

// Called from readSettings while the toolbar button does not exist yet, hence the null test, and
// again at the end of construction. Mode 0 shows None, 1 shows Solid, and 2 or another value shows
// Flash.
void QUORLMMain::updateSelectionModeAction()
{
    if (selectionButton_ == nullptr || devices_ == nullptr) {
        return;
    }
    const int mode = devices_->GetSelectionMode();
    selectionButton_->setDefaultAction(mode == 0   ? ui_->actionSelectionMode_None
                                       : mode == 1 ? ui_->actionSelectionMode_Solid
                                                   : ui_->actionSelectionMode_Flash);
}

// The three mode slots set the button's face and pass 0, 1 or 2 to the device manager.
// writeSettings stores that number as "selmode", so changing the numbering would change the
// meaning of stored settings.
void QUORLMMain::ActionSelectionMode_None()
{
    selectionButton_->setDefaultAction(ui_->actionSelectionMode_None);
    devices_->SetSelectionMode(0);
}

void QUORLMMain::ActionSelectionMode_Solid()
{
    selectionButton_->setDefaultAction(ui_->actionSelectionMode_Solid);
    devices_->SetSelectionMode(1);
}

void QUORLMMain::ActionSelectionMode_Flash()
{
    selectionButton_->setDefaultAction(ui_->actionSelectionMode_Flash);
    devices_->SetSelectionMode(2);
}

// Returns persistent indexes because the commands built from them stay on the undo stack while
// rows may move. Without a scene or a selection the list is empty, and the callers then push
// nothing, so no empty step enters the history.
QList<QPersistentModelIndex> QUORLMMain::SelectedObjects() const
{
    QList<QModelIndex> selected;
    if (mapEditorScene_ != nullptr) {
        mapEditorScene_->GetSelectedObjectIndexes(selected);
    }
    QList<QPersistentModelIndex> objects;
    for (const QModelIndex& index : selected) {
        objects.append(QPersistentModelIndex(index));
    }
    return objects;
}

void QUORLMMain::ActionSelectAll()
{
    if (mapEditorInfo_ && mapEditorScene_ != nullptr) {
        mapEditorScene_->SelectAll();
    }
}

void QUORLMMain::ActionAlign(int mode)
{
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    if (objects.isEmpty()) {
        return;
    }
    // Held by the unique_ptr until release() hands it to the stack, which then owns it.
    auto command = std::make_unique<AlignRectangleCommand>(objects, devices_, mode);
    // Run once before the push runs it again: the second run gives the same result.
    command->redo();
    undoStack_->push(command.release());
}

void QUORLMMain::ActionAlignDistribute(int mode)
{
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    if (objects.isEmpty()) {
        return;
    }
    // Run once, by the push, in contrast to ActionAlign and ActionRotateLeftRight.
    undoStack_->push(new AlignDistributeRectangleCommand(objects, devices_, mode));
}

// The rotations are read before anything turns, one for each object and in the same order, since
// the command receives the two lists side by side. The angle is relative to each object's own
// rotation.
void QUORLMMain::ActionRotateLeftRight(float angle)
{
    const QList<QPersistentModelIndex> objects = SelectedObjects();
    if (objects.isEmpty()) {
        return;
    }
    std::vector<float> rotations;
    for (const QPersistentModelIndex& object : objects) {
        rotations.push_back(devices_->GetObjectRotation(object));
    }
    auto command = std::make_unique<RotateRectangleCommand>(objects, rotations, devices_);
    // Both fields must be set before the first redo(). As in ActionAlign, redo() runs here and
    // again in the push, so the command has to be repeatable: an object at 0 turned by 90 must end
    // at 90, not at 180.
    command->relative_ = 1;
    command->angle_ = angle;
    command->redo();
    undoStack_->push(command.release());
}

// Needs the player submenu, both proxies and the undo actions' surroundings to exist already. The
// SIGNAL and SLOT forms are matched by text at run time, so renaming a slot or changing its
// parameters still compiles and shows up only as a warning when the window starts.
void QUORLMMain::DoConnect()
{
    qRegisterMetaType<QModelIndex>("QModelIndex");
    connect(ui_->actionSelect_All, SIGNAL(triggered()), this, SLOT(ActionSelectAll()));
    connect(ui_->actionAlign_Left, SIGNAL(triggered()), this, SLOT(ActionAlignLeft()));
    connect(ui_->actionAlign_Center, SIGNAL(triggered()), this, SLOT(ActionAlignCenter()));
    connect(ui_->actionAlign_Right, SIGNAL(triggered()), this, SLOT(ActionAlignRight()));
    connect(ui_->actionAlign_Top, SIGNAL(triggered()), this, SLOT(ActionAlignTop()));
    connect(ui_->actionAlign_Middle, SIGNAL(triggered()), this, SLOT(ActionAlignMiddle()));
    connect(ui_->actionAlign_Bottom, SIGNAL(triggered()), this, SLOT(ActionAlignBottom()));
    connect(ui_->actionDistribute_Horizontally, SIGNAL(triggered()), this, SLOT(ActionAlignDistributeHorizontally()));
    connect(ui_->actionDistribute_Vertically, SIGNAL(triggered()), this, SLOT(ActionAlignDistributeVertically()));
    connect(ui_->actionRotate_Right_90, SIGNAL(triggered()), this, SLOT(ActionRotateRight90()));
    connect(ui_->actionRotate_Left_90, SIGNAL(triggered()), this, SLOT(ActionRotateLeft90()));
    connect(ui_->actionExit, SIGNAL(triggered()), this, SLOT(quorlQuit()));
    connect(ui_->actionNew, SIGNAL(triggered()), this, SLOT(ActionNew()));
    connect(ui_->actionOpen_File, SIGNAL(triggered()), this, SLOT(ActionOpenFile()));
    connect(ui_->actionSave_File, SIGNAL(triggered()), this, SLOT(ActionSaveFile()));
    connect(ui_->actionSaveAs_File, SIGNAL(triggered()), this, SLOT(ActionSaveAsFile()));
    connect(ui_->actionSend_Mapping, SIGNAL(triggered()), this, SLOT(ActionSendMapping()));
    connect(ui_->actionForgetAllDevices, SIGNAL(triggered()), this, SLOT(ActionForgetAllDevices()));
    connect(ui_->ActionSourcePravionOrOrvelle, SIGNAL(triggered()), this, SLOT(ActionSourcePravionOrOrvelle()));
    connect(ui_->actionAbout, SIGNAL(triggered()), this, SLOT(ActionAbout()));
    connect(ui_->actionCanvas_Size, SIGNAL(triggered()), this, SLOT(ActionCanvasSize()));
    connect(ui_->actionMap_Template_Mode, SIGNAL(triggered()), this, SLOT(ActionTemplateMapMode()));
    connect(ui_->pushButtonNewTemplte, SIGNAL(clicked()), this, SLOT(OpenTemplateWizzard()));
    connect(ui_->pushButtonNewDraft, SIGNAL(clicked()), this, SLOT(OpenDraftDialog()));
    connect(playerMenu_, SIGNAL(aboutToShow()), this, SLOT(OutputButtonClicked()));
    connect(ui_->actionSelectionMode_None, SIGNAL(triggered()), this, SLOT(ActionSelectionMode_None()));
    connect(ui_->actionSelectionMode_Solid, SIGNAL(triggered()), this, SLOT(ActionSelectionMode_Solid()));
    connect(ui_->actionSelectionMode_Flash, SIGNAL(triggered()), this, SLOT(ActionSelectionMode_Flash()));
    connect(ui_->actionSelect_previous, SIGNAL(triggered()), ui_->treeView, SLOT(selectPreviousMappedDevice()));
    connect(ui_->actionSelect_next, SIGNAL(triggered()), ui_->treeView, SLOT(selectNextMappedDevice()));

    QuorlNetDeviceSearchField* search = ui_->quorlNetDevicesSearchField;
    connect(search, SIGNAL(filterChanged(QString)), deviceListProxy_, SLOT(setFilter(QString)));
    connect(search, SIGNAL(showQuorlForceDevices(bool)), deviceListProxy_, SLOT(showQuorlForceDevices(bool)));
    connect(search, SIGNAL(showStandaloneDevices(bool)), deviceListProxy_, SLOT(showStandaloneDevices(bool)));
    // Passes the device list's filter results on to the mapped list, which does not listen to the
    // search field itself.
    connect(deviceListProxy_, SIGNAL(setDeviceFilteredOut(qint64, bool)), mappedObjectProxy_,
            SLOT(setDeviceFilteredOut(qint64, bool)));
    QuorlForceNodesView* nodes = ui_->connectedNodesTree;
    connect(nodes, &QuorlForceNodesView::setQuorlForceNodeDevicesVisible, deviceListProxy_,
            &DeviceListProxy::quorlForceNodeDevicesVisibilityChanged);
    connect(nodes, &QuorlForceNodesView::updateQuorlForceNodes, deviceListProxy_,
            &DeviceListProxy::updateQuorlForceNodes);
    connect(nodes, SIGNAL(quorlForceNodeSelectionChanged(unsigned int, bool)), this,
            SLOT(QuorlForceNodeSelectionChanged(unsigned int, bool)));

    modelTimer_ = new QTimer(this);
    modelTimer_->setObjectName(QStringLiteral("modelUpdateTimer"));
    connect(modelTimer_, SIGNAL(timeout()), this, SLOT(AskModelUpdate()));
    // Gives the model its first update at once rather than after kModelUpdateMs. The scene does
    // not exist yet at this point; createMapEditor connects it to the model later.
    AskModelUpdate();
    modelTimer_->start(kModelUpdateMs);
}

void QUORLMMain::AskModelUpdate()
{
    devices_->UpdateModel();
}

void QUORLMMain::quorlQuit()
{
    QCoreApplication::quit();
}

void QUORLMMain::ProxyIsResetting()
{
    std::fputs("proxy reset \n", stdout);
}

// This and the next five methods hand out actions and menus that belong to the form and live as
// long as the window; callers must not delete them.
QAction* QUORLMMain::GetActionDelete() const
{
    return ui_->actionActionDelete;
}

QAction* QUORLMMain::GetActionCanvasSize() const
{
    return ui_->actionCanvas_Size;
}

QAction* QUORLMMain::GetActionCropCanvasToSelection() const
{
    return ui_->actionCrop_Canvas;
}

QAction* QUORLMMain::GetActionMapTemplateMode() const
{
    return ui_->actionMap_Template_Mode;
}

QMenu* QUORLMMain::GetAlignMenu() const
{
    return ui_->menuAlign;
}

QMenu* QUORLMMain::GetRotateMenu() const
{
    return ui_->menuRotate;
}

// The undo stack drives the same two actions through its canUndoChanged and canRedoChanged
// signals, so a state set here holds until the stack next reports a change.
void QUORLMMain::EnabledUndoRedoActions(bool enabled)
{
    undoAction_->setEnabled(enabled);
    redoAction_->setEnabled(enabled);
}

void QUORLMMain::SetDraftAndTemplateButtonsEnabled(bool enabled)
{
    ui_->pushButtonNewDraft->setEnabled(enabled);
    ui_->pushButtonNewTemplte->setEnabled(enabled);
}

void QUORLMMain::EnableObjectInspectorPannel(bool enabled)
{
    ui_->objectInspectorPannelScrollArea->setEnabled(enabled);
}

// Checks the window's top left corner alone: if it lies on some screen, position and size are kept
// even when the window reaches past the edge. Otherwise the window moves to the default screen's
// corner and shrinks if too large. With one 1920 by 1080 screen at (0, 0), a stored position of
// (3000, 100) and size of 2560 by 1000 become (0, 0) and 1720 by 1000. An empty screen list counts
// as off screen.
QRect QUORLMMain::RestoredGeometry(QPoint position, QSize size, const QList<QRect>& screens, QRect defaultScreen)
{
    bool onScreen = false;
    for (const QRect& screen : screens) {
        onScreen = onScreen || screen.contains(position);
    }
    if (!onScreen) {
        if (size.width() > defaultScreen.width()) {
            size.setWidth(defaultScreen.width() - 200);
        }
        if (size.height() > defaultScreen.height()) {
            size.setHeight(defaultScreen.height() - 200);
        }
        position = defaultScreen.topLeft();
    }
    // The floor applies to both cases. It also catches the subtraction above: on a default screen
    // 300 wide, a width of 400 becomes 100 and is then raised to 200.
    return {position, size.expandedTo(QSize(200, 200))};
}

// Counterpart of writeSettings; the keys and the state version 0 must agree in both. Without
// settings it logs and returns, leaving the window, the selection mode and the editor info as they
// were. Missing values fall back to the defaults given beside each key.
void QUORLMMain::readSettings()
{
    QSettings* settings = ApplicationMode::Instance().GetSettings();
    if (settings == nullptr) {
        Trace::UserLog(L"Could not find application settings to restore state from");
        return;
    }
    const QPoint position = settings->value("pos", QPoint(200, 200)).toPoint();
    const QSize size = settings->value("size", QSize(1024, 600)).toSize();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->geometry());
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect geometry =
        RestoredGeometry(position, size, screens, primary != nullptr ? primary->geometry() : QRect(0, 0, 1024, 768));
    // The least size at which the canvas, its panels and the dock fit side
    // by side; a smaller stored size is raised to it.
    setMinimumSize(minimumSizeHint());
    // The minimum set just above can exceed the 200 by 200 floor of RestoredGeometry, so the size
    // is raised once more.
    resize(geometry.size().expandedTo(minimumSize()));
    move(geometry.topLeft());
    // The version number must equal the one passed to saveState, or Qt rejects the data. With
    // nothing stored the array is empty and the layout stays as setupUi made it.
    restoreState(settings->value("mainWindowState").toByteArray(), 0);
    for (const auto& [view, key] : {std::pair<QTreeView*, const char*>{ui_->treeView, "devicesViewState"},
                                    {ui_->connectedNodesTree, "quorlForceNodesViewState"}}) {
        const QByteArray state = settings->value(key).toByteArray();
        if (!state.isEmpty()) {
            view->header()->restoreState(state);
            continue;
        }
        // Fresh columns show their whole title beside the sort arrow.
        QHeaderView* header = view->header();
        for (int section = 0; section < header->count(); ++section) {
            if (!header->isSectionHidden(section)) {
                // Widens a column to its title but does not narrow it: a width of 60 with a hint
                // of 85 becomes 85, while 100 stays 100.
                header->resizeSection(section, std::max(header->sectionSize(section), header->sectionSizeHint(section)));
            }
        }
    }
    devices_->SetSelectionMode(settings->value("selmode", 2).toInt());
    updateSelectionModeAction();
    mapEditorInfo_->ReadSettings(settings);
    if (devices_->outputManager_ != nullptr) {
        devices_->outputManager_->ReadSettings(settings);
    }
}

// Writes the same keys that readSettings reads. The test pattern control stores its part here too,
// though readSettings does not load it, as that control is created later in the constructor.
void QUORLMMain::writeSettings()
{
    QSettings* settings = ApplicationMode::Instance().GetSettings();
    if (settings == nullptr) {
        Trace::UserLog(L"Could not find application settings to save state to");
        return;
    }
    settings->setValue("pos", pos());
    settings->setValue("size", size());
    settings->setValue("selmode", devices_->GetSelectionMode());
    testPattern_->WriteSettings(settings);
    mapEditorInfo_->WriteSettings(settings);
    if (devices_->outputManager_ != nullptr) {
        devices_->outputManager_->WriteSettings(settings);
    }
    settings->setValue("mainWindowState", saveState(0));
    settings->setValue("devicesViewState", ui_->treeView->header()->saveState());
    settings->setValue("quorlForceNodesViewState", ui_->connectedNodesTree->header()->saveState());
    // Writes the values out now rather than at some later time, since closeEvent quits the
    // application right after this.
    settings->sync();
}

// With no unsaved changes the question is skipped. An answer other than Yes keeps the window open
// and stores no settings. When closing goes ahead the settings are written while the window and
// its views still exist, and quit() then ends the application even if the command list is still
// open.
void QUORLMMain::closeEvent(QCloseEvent* event)
{
    if (devices_->unsavedChanges_ &&
        prompt_->Question(this, QString::fromLatin1(appName), Translated("The mapping is not saved/sent. Are you sure you want to quit ?"),
                          QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    writeSettings();
    event->accept();
    QCoreApplication::quit();
}

// This override and the two below add nothing of their own. Code put into them should keep the
// call to QMainWindow so that the base class still receives the event.
void QUORLMMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
}

void QUORLMMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

void QUORLMMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
}
