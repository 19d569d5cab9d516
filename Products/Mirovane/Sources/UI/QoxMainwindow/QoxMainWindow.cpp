/*
 * Runs the editor's main window: it builds the form, creates the controllers behind its panels,
 * and turns menu and button actions into calls on the output manager, the application core or the
 * undo history. The constructor connects the actions and starts the periodic save; Init must
 * follow before slots that read the selection can run, because it creates the selection controller
 * and stores the manager. Editing slots typically turn the selection into group and surface ids,
 * look them up in the manager and push a command. Notices travel the other way: a selection change
 * rewrites the header, and an engine notice corrects the fullscreen action. The destructor takes
 * the panels down in a fixed order, with the selection controller, the history and the form last.
 */
#include "UI/QoxMainwindow/QoxMainWindow.h"

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QDir>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <gsl/narrow>

#include "File/ZelQtFileName.h"
#include "Engine/EngineAdapter.h"
#include "Log/ZelLog.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputEditor.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "UI/Commands/QoxGroupCommands.h"
#include "UI/Commands/QoxSurfaceCommands.h"
#include "UI/GeometricalCorrection/QoxSoftEdgeInspectorController.h"
#include "UI/GeometricalCorrection/QoxSoftEdgeSelectionController.h"
#include "UI/QoxAboutDialog.h"
#include "UI/QoxApplication.h"
#include "UI/QoxCanvasInspectorController.h"
#include "UI/QoxDrag.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionEditorController.h"
#include "UI/GeometricalCorrection/QoxGeometricCorrectionInspectorController.h"
#include "UI/QoxOutputEditorController.h"
#include "UI/QoxOutputInspectorController.h"
#include "UI/QoxSamplingEditorController.h"
#include "UI/QoxOutputTreeController.h"
#include "ApplicationMode.h"
#include "File/ZelFileName.h"
#include "UI/QoxEditorFolders.h"
#include "UI/QoxFormWidgets.h"
#include "UI/QoxMonitorIdentifierController.h"
#include "UI/QoxPreferencesDialog.h"
#include "UI/QoxSamplingInspectorController.h"
#include "UI/QoxVirtualScreenOutputInspectorController.h"
#include "UI/QoxSelectionController.h"
#include "UI/QoxToolbarController.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxUndoService.h"
#include "UI/QoxVirtualScreenOutputExporter.h"
#include "UI/SourcesPanel/QoxSourceListController.h"
#include "ui_QoxMainWindow.h"

namespace fs = std::filesystem;

// Outside any namespace: the macro declares the resource's own function.
static void RegisterWindowPictures() { Q_INIT_RESOURCE(window); }

namespace {

// The history takes over the raw pointer, so callers hand in a fresh command and do not touch it
// afterwards. Only OnCut passes the cut flag.
void Push(QoxCommand* command, bool cut = false) { QoxUndoService::Instance().Push(command, cut); }

} // namespace

// Leaves the window half built: the form exists and its actions are connected, but the manager,
// the selection and the panels arrive with Init. Slots that the form can fire in between therefore
// have to cope with null controllers, as ToggleSnap and OnDisplayTopLeftCoordinates do.
QoxMainWindow::QoxMainWindow(QWidget* parent, QoxApplicationCore* application)
    : QMainWindow(parent)
    , form_(new Ui::QoxMainWindow)
    , application_(application)
{
    // Registered before setupUi, so that pictures the form refers to can be found while its
    // widgets are being built.
    RegisterWindowPictures();
    form_->setupUi(this);
    // No action moves to another menu by its role.
    for (QAction* action : findChildren<QAction*>())
        action->setMenuRole(QAction::NoRole);
    form_->OutputTree->clear();
    // The form's empty splitter lies outside every layout, over the
    // toolbar's corner: hidden, it takes no click meant for the toolbar.
    form_->splitter->hide();
    // Both boxes are ticked before DoConnect, so these two calls do not run ShowBrowser or
    // ShowInfos.
    form_->actionShow_Browser->setChecked(true);
    form_->actionShow_Info->setChecked(true);
    DoConnect();
    sizes_ << 100 << 100;
    // A placeholder until an export or import succeeds and stores its file here. Saving does not
    // use it: OnSaveMapping asks the application core for the path.
    currentMappingPath_ = Path(L"Untitled");
}

// Members are released by hand instead of in declaration order, because the panels hold raw
// pointers to each other, to the form and to the selection controller. A new panel has to be
// slotted in before the objects it points at.
QoxMainWindow::~QoxMainWindow()
{
    // Also covers a window whose Init never ran: selection_ is then null and there is no selection
    // callback to take back.
    saveTimer_.stop();
    if (selection_)
        UnregisterCallback(selection_->GetSelectionNotifier());
    form_->identiferDiaplayPanel->UnregisterCallbacks();
    surfaceOutputInspector_.reset();
    samplingInspector_.reset();
    softEdgeInspector_.reset();
    softEdgeSelection_.reset();
    correctionInspector_.reset();
    correctionEditor_.reset();
    // After the correction and soft-edge tools that follow it.
    delete displaySelection_;
    // The member and the form's field name the same widget, which has just been deleted here and
    // not by its Qt parent. Both are cleared so that neither is left pointing at freed memory.
    displaySelection_ = nullptr;
    form_->displaySelectionWidget = nullptr;
    samplingEditor_.reset();
    outputEditor_.reset();
    toolbar_.reset();
    // The tree widget outlives its controller, since it goes with the window's children. It is
    // detached first so that it cannot call into a destroyed controller.
    form_->OutputTree->SetController(nullptr);
    treeController_.reset();
    // A plain owning pointer, created with new in Init, hence the explicit delete and reset to
    // null.
    delete sourceList_;
    sourceList_ = nullptr;
    outputInspector_.reset();
    canvasInspector_.reset();
    // Last of the panels: every one of them points at it.
    selection_.reset();
    // The history's commands may destroy removed surfaces: before the model goes.
    QoxUndoService::DestroyInstance();
    // This frees only the structure of pointers that the form generator made. The widgets
    // themselves are children of the window and are destroyed by the Qt base classes afterwards.
    delete form_;
}

// Call it once, after construction. The order is create, then initialise, then register for
// notices, because several Init calls take pointers to controllers created earlier. A null manager
// is accepted as far as the editors go: the correction, sampling, canvas and output editing tools
// are then not created, which is why later code tests those members for null.
void QoxMainWindow::Init(QoxOutputManager* manager, QoxInputSourcePool* pool, QoxMaskSourcePool* masks,
                         QoxPreferences* preferences, QoxMonitorIdentifierController* identifiers)
{
    preferences_ = preferences;
    identifiers_ = identifiers;
    manager_ = manager;
    pool_ = pool;
    masks_ = masks;
    // The history is one shared instance, so it is pointed at this window and its manager before
    // any command can be pushed, and destroyed again in the destructor.
    QoxUndoService& undo = QoxUndoService::Instance();
    undo.outputManager = manager_;
    undo.mainWindow = this;

    // The panels and editors, created and set up in this order: each hears
    // of a selection in the order it registered.
    selection_ = std::make_unique<QoxSelectionController>();
    treeController_ = std::make_unique<QoxOutputTreeController>();
    sourceList_ = new QoxSourceListController;
    outputInspector_ = std::make_unique<QoxOutputInspectorController>();
    // Borrowed from the form and not created here, yet the destructor deletes it explicitly,
    // because its place in the teardown order matters.
    displaySelection_ = form_->displaySelectionWidget;
    softEdgeSelection_ = std::make_unique<QoxSoftEdgeSelectionController>();
    softEdgeInspector_ = std::make_unique<QoxSoftEdgeInspectorController>();
    // Decided once and used for both editor blocks below, so the two halves of the editing tools
    // are either both present or both absent.
    const bool editors = manager_ != nullptr;
    if (editors) {
        correctionInspector_ = std::make_unique<QoxGeometricCorrectionInspectorController>();
        correctionEditor_ = std::make_unique<QoxGeometricCorrectionEditorController>();
    }

    form_->outputInspector->Init(form_, manager_);
    QoxSelectionController* selection = selection_.get();
    displaySelection_->Init(manager_, application_, selection);
    softEdgeSelection_->Init(form_, manager_, displaySelection_, application_);
    softEdgeInspector_->Init(form_, manager_, displaySelection_, softEdgeSelection_.get(), application_);
    if (editors) {
        correctionEditor_->Init(this, manager_, selection);
        // The action's toggled signal fires only on a change. The editor did not exist for earlier
        // changes, so the present state has to be copied over by hand; the sampling and output
        // editors get the same treatment below.
        correctionEditor_->SetSnapping(form_->actionSnap->isChecked());
        form_->geometricCorrectionEditorWidget->Init(correctionEditor_.get());
        correctionInspector_->Init(form_, manager_, selection, displaySelection_, correctionEditor_.get(),
                                   application_);
    }
    // After the display selection widget, so that widget hears of a
    // selection before the editors follow it.
    selection_->Init(outputInspector_.get(), displaySelection_, softEdgeSelection_.get(), softEdgeInspector_.get(),
                     manager_);
    form_->identiferDiaplayPanel->Init(manager_, selection, form_->identiferDiaplayView);
    // Passed as a function, so the choice between the application's prompts and the window's own
    // is made whenever a question is asked.
    outputInspector_->SetPrompts([this] { return &prompts(); });
    outputInspector_->Init(form_, manager_, selection, masks_);
    treeController_->Init(this, form_->OutputTree, manager_, selection);
    sourceList_->Init(form_, manager_, pool_);
    form_->OutputTree->Init(manager_, treeController_.get());

    toolbar_ = std::make_unique<QoxToolbarController>();
    undoAction_ = undo.stack.createUndoAction(this, tr("&Undo"));
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = undo.stack.createRedoAction(this, tr("&Redo"));
    redoAction_->setShortcut(QKeySequence::Redo);
    // Each entry is inserted directly in front of the delete action, so the call order is the menu
    // order: Undo, Redo, separator, Delete. Swapping two calls swaps the entries.
    form_->menuEdit->insertAction(form_->actionDeleteSelection, undoAction_);
    form_->menuEdit->insertAction(form_->actionDeleteSelection, redoAction_);
    form_->menuEdit->insertSeparator(form_->actionDeleteSelection);
    // An action in no menu answers its key only while a widget of the
    // window holds it.
    addAction(form_->actionSave);
    addAction(form_->actionMaximizeEditorToggle);

    if (editors) {
        samplingEditor_ = std::make_unique<QoxSamplingEditorController>();
        samplingEditor_->Init(this, manager_, selection, pool_);
        samplingEditor_->SetSnapping(form_->actionSnap->isChecked());
        // toggleLink keeps the last state in link_ even while no editor exists, so a link switched
        // on before this point still reaches the new editor.
        samplingEditor_->SetGridLink(link_);
        form_->samplingEditorWidget->Init(samplingEditor_.get());
        canvasInspector_ = std::make_unique<QoxCanvasInspectorController>();
        canvasInspector_->Init(form_, manager_, selection);
        outputEditor_ = std::make_unique<QoxOutputEditorController>();
        outputEditor_->Init(this, manager_, selection);
        outputEditor_->SetSnapping(form_->actionSnap->isChecked());
        outputEditor_->SetGridLink(link_);
        form_->outputEditorWidget->Init(outputEditor_.get());
        // Its partner, the surface-output inspector, is told of sampling
        // geometry-type changes.
        surfaceOutputInspector_ = std::make_unique<QoxVirtualScreenOutputInspectorController>();
        // Needs the output editor created just above, and must itself exist before the sampling
        // inspector, which receives a pointer to it.
        surfaceOutputInspector_->Init(form_, manager_, selection, masks_, outputEditor_.get(), &prompts());
        samplingInspector_ = std::make_unique<QoxSamplingInspectorController>();
        samplingInspector_->Init(surfaceOutputInspector_.get(), form_, manager_, selection);
    }
    form_->surfaceFrame->Init(form_);

    form_->showBrowserButton->setChecked(true);
    // The toggled signal is already connected, so a change made here runs
    // OnDisplayTopLeftCoordinates at once. That is why it comes after both coordinate inspectors
    // have been created.
    form_->actionDisplay_Top_Left_Coordinates->setChecked(true);
    // The main window's header follows the selection after every panel.
    RegisterCallback(selection_->GetSelectionNotifier(), &QoxMainWindow::ItemSelectionChanged);
    if (application_ != nullptr && application_->GetEngineAdapter() != nullptr)
        RegisterCallback(application_->GetEngineAdapter()->GetNotifier(), &QoxMainWindow::EngineAdapterNotification);
    // Runs after the panels with stored state have been created, because ReadSettings skips those
    // that are null. The toolbar controller thus reads its settings before its own Init.
    ReadSettings();
    toolbar_->Init(this, form_, manager_);
    // Hiding a menu's own action takes the whole menu off the menu bar, while the actions inside
    // it stay connected to their slots.
    form_->menuTest->menuAction()->setVisible(false);
    form_->menuDebug->menuAction()->setVisible(false);
    form_->createVSButton3->hide();
    form_->createVSButton->hide();
    form_->infosPannel->hide();
    // Stays hidden in normal use; showSaveFailure brings it up when a save fails.
    statusBar()->hide();
    form_->lblExternalInputDisabled->hide();
    form_->createGroupButton->hide();
    form_->lblGreater->setFont(QFontDatabase().font(QStringLiteral("SVG Font"), QString(), 13));
}

// Wires the form to the slots once, from the constructor. A connection only stores the slot, so it
// does no harm that the objects the slots work on are created later, in Init.
void QoxMainWindow::DoConnect()
{
    Ui_QoxMainWindow& f = *form_;
    // Meant for one-shot commands: triggered fires when an action is activated, not when code
    // calls setChecked. The actions connected through toggled below also answer setChecked, which
    // Init and ReadSettings count on, and which makes the guard in ToggleFullscreen necessary.
    const auto on = [this](QAction* action, void (QoxMainWindow::*slot)()) {
        connect(action, &QAction::triggered, this, slot);
    };
    connect(f.actionShow_Browser, &QAction::toggled, this, &QoxMainWindow::ShowBrowser);
    connect(f.actionShow_Info, &QAction::toggled, this, &QoxMainWindow::ShowInfos);
    connect(f.actionDisplay_Top_Left_Coordinates, &QAction::toggled, this, &QoxMainWindow::OnDisplayTopLeftCoordinates);
    connect(f.actionSnap, &QAction::toggled, this, &QoxMainWindow::ToggleSnap);
    connect(f.actionLink, &QAction::toggled, this, &QoxMainWindow::toggleLink);
    connect(f.actionGo_Fullscreen, &QAction::toggled, this, &QoxMainWindow::ToggleFullscreen);
    on(f.action_Quit, &QoxMainWindow::OnQuit);
    on(f.actionNewMapping, &QoxMainWindow::OnNewMapping);
    on(f.actionSave, &QoxMainWindow::OnSaveMapping);
    on(f.actionExportMapping, &QoxMainWindow::OnExportMapping);
    on(f.actionImportMapping, &QoxMainWindow::OnImportMapping);
    on(f.action_Preferences, &QoxMainWindow::ShowPreferencesDialog);
    on(f.actionCopy, &QoxMainWindow::OnCopy);
    on(f.actionCut, &QoxMainWindow::OnCut);
    on(f.actionPaste, &QoxMainWindow::OnPaste);
    on(f.actionDeleteSelection, &QoxMainWindow::DeleteItemSelection);
    on(f.actionSelect_All, &QoxMainWindow::SelectAll);
    on(f.actionHide_Other_Surfaces, &QoxMainWindow::OnHide_Other_Surfaces);
    on(f.actionShow_All_Surfaces, &QoxMainWindow::OnShow_All_Surfaces);
    on(f.actionRelocate_Window, &QoxMainWindow::RelocateWindowOnMouseCursor);
    on(f.actionExport_OBJ, &QoxMainWindow::ExportSelectedOutputToOBJ);
    on(f.actionBlack_Out, &QoxMainWindow::BlackOut);
    on(f.actionToggle_Fullscreen_Flashing, &QoxMainWindow::ToggleFullscreenFlashing);
    on(f.actionToggle_Fullscreen_Grid, &QoxMainWindow::ToggleFullscreenGrid);
    on(f.actionShowHide_VS_Names, &QoxMainWindow::ToggleVirtualScreenNames);
    on(f.actionToggle_Fullscreen_Lines, &QoxMainWindow::ToggleFullscreenEditing);
    on(f.actionToggle_Fullscreen_Cursor, &QoxMainWindow::ToggleFullscreenCursor);
    on(f.actionSet_Output_Test_Screen, &QoxMainWindow::SetGroupOutputTestPattern);
    on(f.actionToggle_Debug_HUD, &QoxMainWindow::ToggleDebugHUD);
    on(f.actionWireframe, &QoxMainWindow::WireFrame);
    on(f.actionAbout, &QoxMainWindow::OnAbout);
    on(f.actionManuel_Mode, &QoxMainWindow::ToggleManualMode);
    on(f.actionMaximizeEditorToggle, &QoxMainWindow::ToggleMaximizeCurrentEditor);
    on(f.actionDelete_Empty_Output, &QoxMainWindow::OnDeleteEmptyOutput);
    on(f.actionSend_Surface_Backwards, &QoxMainWindow::OnVSSendBackwards);
    on(f.actionBring_Surface_Forwards, &QoxMainWindow::OnVSBringForwards);
    on(f.actionSend_Surface_Bottom, &QoxMainWindow::OnVSSendBottom);
    on(f.actionBring_Surface_Top, &QoxMainWindow::OnVSBringTop);
    on(f.actionHide_Surface, &QoxMainWindow::OnVSHide);
    on(f.actionShow_Surface, &QoxMainWindow::OnVSShow);
    on(f.actionLock_Surface, &QoxMainWindow::OnVSLock);
    on(f.actionUnlock_Surface, &QoxMainWindow::OnVSUnlock);
    on(f.actionDuplicate_Surface, &QoxMainWindow::OnVSDuplicate);
    on(f.actionCopyFromOutput, &QoxMainWindow::CopyFromOutput);
    on(f.actionCopyFromSampling, &QoxMainWindow::CopyFromSampling);
    on(f.actionMergeGroups, &QoxMainWindow::OnMergeGroups);
    on(f.actionUnmergeGroups, &QoxMainWindow::OnUnmergeGroups);
    // Each button sits on the side that receives the geometry: the sampling side's button copies
    // from the output, and the output side's button copies from the sampling.
    connect(f.samplingCopyFrom, &QPushButton::clicked, this, &QoxMainWindow::CopyFromOutput);
    connect(f.vsOutputCopyFrom, &QPushButton::clicked, this, &QoxMainWindow::CopyFromSampling);
    connect(f.createVSButton, &QPushButton::clicked, this, &QoxMainWindow::CreateVirtualScreenTriangle);
    connect(f.createVSButton3, &QPushButton::clicked, this, &QoxMainWindow::CreateVirtualScreenRotRectangle);
    connect(f.createDraftButton, &QPushButton::clicked, this, &QoxMainWindow::CreateDraftOutput);
    connect(f.createGroupButton, &QPushButton::clicked, this, &QoxMainWindow::CreateOutputGroup);
    connect(f.pshIdentify, &QPushButton::clicked, this, &QoxMainWindow::ToggleIdentifierWidgets);
    connect(f.expandTreeButton, &QPushButton::clicked, f.OutputTree, &QoxOutputTree::ExpandAllItems);
    connect(f.collapseTreeButton, &QPushButton::clicked, f.OutputTree, &QoxOutputTree::CollapseAllItems);
    connect(f.actionShowAllOutputs, &QAction::toggled, f.OutputTree, &QoxOutputTree::ShowAllOutputItems);
    // The style sheet styles these by a dynamic property, which applies only
    // once the style polishes them again.
    for (QPushButton* button : {f.samplingCopyFrom, f.vsOutputCopyFrom, f.applyCustomCanvasSizeButton,
                                f.applyCustomResolutionButton}) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    // Ticks may begin before Init. That works because OnSaveMapping needs only the application
    // pointer, set by the constructor, and the status bar.
    saveTimer_.setInterval(kSaveIntervalMs);
    connect(&saveTimer_, &QTimer::timeout, this, &QoxMainWindow::OnSaveMapping);
    saveTimer_.start();
}

// Restores the window and then passes the same store to each panel that exists. It has to mirror
// WriteSettings key for key; a value added to one belongs in the other.
void QoxMainWindow::ReadSettings()
{
    // The mode's store; the toolkit's default one without a mode.
    QSettings fallback;
    QSettings& settings = ApplicationMode::Instance().GetSettings() != nullptr ? *ApplicationMode::Instance().GetSettings() : fallback;
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    // With no stored geometry, as on a first start, the size and position from the form are kept.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (sourceList_ != nullptr)
        sourceList_->ReadSettings(&settings);
    if (surfaceOutputInspector_ != nullptr)
        surfaceOutputInspector_->ReadSettings(&settings);
    if (outputInspector_ != nullptr)
        outputInspector_->ReadSettings(&settings);
    if (toolbar_ != nullptr)
        toolbar_->ReadSettings(&settings);
    if (preferences_ != nullptr)
        preferences_->ReadSettings(&settings);
    // A missing key counts as on, which matches the tick set in Init. The slot runs only if the
    // stored value differs: stored false after the initial true fires it once and switches both
    // inspectors, while stored true changes nothing.
    form_->actionDisplay_Top_Left_Coordinates->setChecked(
        settings.value(QLatin1String(kDisplayTopLeftKey), true).toBool());
}

// Counterpart of ReadSettings, called while quitting. Panels that were never created are skipped,
// so their stored values stay as they were.
void QoxMainWindow::WriteSettings()
{
    QSettings fallback;
    QSettings& settings = ApplicationMode::Instance().GetSettings() != nullptr ? *ApplicationMode::Instance().GetSettings() : fallback;
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    if (sourceList_ != nullptr)
        sourceList_->WriteSettings(&settings);
    if (surfaceOutputInspector_ != nullptr)
        surfaceOutputInspector_->WriteSettings(&settings);
    if (outputInspector_ != nullptr)
        outputInspector_->WriteSettings(&settings);
    if (toolbar_ != nullptr)
        toolbar_->WriteSettings(&settings);
    if (preferences_ != nullptr)
        preferences_->WriteSettings(&settings);
    settings.setValue(QLatin1String(kDisplayTopLeftKey), form_->actionDisplay_Top_Left_Coordinates->isChecked());
    // Writes to the store now instead of leaving it to the event loop, since the application is
    // about to quit.
    settings.sync();
}

// Shared last step for the Quit action and for closing the window. The window settings are written
// even if the mapping could not be saved.
void QoxMainWindow::SaveMappingBeforeQuitting()
{
    // The outcome comes back through saveFailureShown_, which showSaveFailure sets on both success
    // and failure. The test below therefore reflects this save and not an older one whenever there
    // is an application to save with.
    OnSaveMapping();
    // Closing cannot be refused, but a mapping that did not land is said
    // once before the window goes.
    if (saveFailureShown_) {
        QMessageBox box(QMessageBox::Warning, QString(), QString::fromUtf8(kSaveFailedText), QMessageBox::Ok, this);
        box.exec();
    }
    WriteSettings();
}

// Accepting the event lets Qt close the window; OnQuit then does the same work as the menu entry,
// so both ways out save and stop the application alike.
void QoxMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window is quitting: it always saves.
    event->accept();
    OnQuit();
}

// Brings the fullscreen action into line with the mode the engine reports, then tells the user if
// the change failed. A notice carrying another kind of data is ignored.
void QoxMainWindow::EngineAdapterNotification(Observable&, ObservableData* data)
{
    auto* notice = dynamic_cast<EngineAdapterNotifier::Data*>(data);
    if (notice == nullptr)
        return;
    // The toolbar follows the action; the engine is not launched again.
    fullscreenGuard_ = true;
    // A change here emits toggled before setChecked returns, and that calls ToggleFullscreen. The
    // guard makes that call return early; without it, a report from the engine would launch the
    // engine again.
    form_->actionGo_Fullscreen->setChecked(notice->mode == EENGINEADAPTERMODE_FULLSCREEN);
    fullscreenGuard_ = false;
    // Negative results are failures. The guard is already down at this point, because the box
    // below runs its own event loop and a fullscreen switch handled during it must not be
    // swallowed.
    if (notice->result >= 0)
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Engine Failure!"), QString::fromStdString(notice->errorText),
                    QMessageBox::Ok, this);
    box.exec();
}

// Rewrites the header's type and name labels and picks the inspector page. It is registered last
// in Init, so the panels that registered before it have already handled the same change.
void QoxMainWindow::ItemSelectionChanged(Observable&, ObservableData* data)
{
    const auto* change = static_cast<const QoxSelectionController::SelectionNotifier::Data*>(data);
    if (change == nullptr)
        return;
    Ui_QoxMainWindow& f = *form_;
    // Repainting is held back so that labels and page change in one step. It must be switched on
    // again at the end, so the cases below leave by break; a return among them would freeze the
    // window's content.
    f.centralwidget->setUpdatesEnabled(false);
    const ItemIDInfoList& items = change->items;
    switch (change->type) {
    case SELECTION_VS_OUTPUT:
    case SELECTION_VS_SAMPLING:
        f.lblViewType->setText(tr("Surface"));
        // Items are counted, not surfaces: one surface listed with both its output and its
        // sampling item makes two and is shown as "Multiple".
        if (items.size() >= 2) {
            f.lblName->setText(tr("Multiple"));
        } else if (!items.empty() && items[0].object != nullptr) {
            if (const auto* surface = dynamic_cast<const QoxVirtualScreen*>(items[0].object))
                f.lblName->setText(QString::fromStdString(surface->GetName()));
        }
        // Page 1 belongs to surfaces and page 0 to groups and outputs.
        f.stackedWidget->setCurrentIndex(1);
        break;
    case SELECTION_OUTPUT_GROUP:
    case SELECTION_OUTPUT: {
        // Starts from the kind of selection and may be corrected below, because a group with a
        // single output is presented to the user as a display.
        bool group = change->type == SELECTION_OUTPUT_GROUP;
        QString name;
        if (items.size() == 1 && manager_ != nullptr) {
            const ItemIDInfo& item = items[0];
            if (item.type == ITEM_OUTPUT_GROUP) {
                if (const QoxOutputGroup* found = manager_->GetOutputGroup(item.id)) {
                    // A group of three outputs reads "Group" with the group's name. A group of one
                    // reads "Display" with that output's name, unless it is a draft, which keeps
                    // the group's own name. A non-draft group without outputs leaves the name
                    // empty.
                    group = found->GetOutputCount() > 1;
                    if (group || found->IsDraft())
                        name = QString::fromStdString(found->GetName());
                    else if (found->GetOutputCount() > 0 && found->GetOutputIteratorBegin()->second != nullptr)
                        name = QString::fromStdString(found->GetOutputIteratorBegin()->second->GetName());
                }
            } else if (const QoxOutputGroup* found = manager_->GetOutputGroup(item.parentId)) {
                // An output item carries its group in parentId, so the group is found first and
                // the output is then looked up inside it. If either is gone, the name stays empty.
                if (const QoxOutput* output = found->GetOutput(item.id))
                    name = QString::fromStdString(output->GetName());
            }
            f.lblName->setText(name);
        } else {
            f.lblName->setText(tr("Multiple"));
        }
        f.lblViewType->setText(group ? tr("Group") : tr("Display"));
        f.stackedWidget->setCurrentIndex(0);
        break;
    }
    case SELECTION_MIXED:
    case SELECTION_NONE:
        // Only the labels change here; the inspector page shown before stays in place.
        f.lblViewType->setText(tr("Mixed"));
        f.lblName->setText(tr("Mixed selection"));
        break;
    }
    f.centralwidget->setUpdatesEnabled(true);
}

// This and the following getters lend out the form's own actions. Callers share their text,
// enabled state and connection to the slots here, and must not delete them.
QAction* QoxMainWindow::GetShowAllAction() const { return form_->actionShow_All_Surfaces; }
QAction* QoxMainWindow::GetHideAllOtherAction() const { return form_->actionHide_Other_Surfaces; }
QAction* QoxMainWindow::GetDeleteEmptyOutputAction() const { return form_->actionDelete_Empty_Output; }
QAction* QoxMainWindow::GetVSBringForwardsAction() const { return form_->actionBring_Surface_Forwards; }
QAction* QoxMainWindow::GetVSSendBackwardsAction() const { return form_->actionSend_Surface_Backwards; }
QAction* QoxMainWindow::GetVSBringTopAction() const { return form_->actionBring_Surface_Top; }
QAction* QoxMainWindow::GetVSSendBottomAction() const { return form_->actionSend_Surface_Bottom; }
QAction* QoxMainWindow::GetDuplicateSurfaceAction() const { return form_->actionDuplicate_Surface; }
QAction* QoxMainWindow::GetMergeGroupsAction() const { return form_->actionMergeGroups; }
QAction* QoxMainWindow::GetUnmergeGroupsAction() const { return form_->actionUnmergeGroups; }
QAction* QoxMainWindow::getCopyFromOutput() const { return form_->actionCopyFromOutput; }
QAction* QoxMainWindow::getCopyFromSampling() const { return form_->actionCopyFromSampling; }

// Walks the selection in order and returns the first item that resolves to a surface, passing over
// items whose group or surface no longer exists. Null means there is no such item, or Init has not
// run.
const QoxVirtualScreen* QoxMainWindow::firstSelectedSurface() const
{
    if (selection_ == nullptr || manager_ == nullptr)
        return nullptr;
    for (const ItemIDInfo& item : selection_->GetSelectedItems()) {
        const QoxOutputGroup* group = manager_->GetOutputGroup(item.parentId);
        if (const QoxVirtualScreen* surface = group != nullptr ? group->GetVirtualScreen(item.id) : nullptr)
            return surface;
    }
    return nullptr;
}

QAction* QoxMainWindow::GetVisibleSurfaceAction() const
{
    const QoxVirtualScreen* surface = firstSelectedSurface();
    // The first surface decides for the whole selection: if it is hidden the Show action is
    // offered, otherwise Hide. With no surface at all the answer is Hide; GetLockedSurfaceAction
    // follows the same pattern and falls back to Lock.
    return surface != nullptr && !surface->IsVisible() ? form_->actionShow_Surface : form_->actionHide_Surface;
}

QAction* QoxMainWindow::GetLockedSurfaceAction() const
{
    const QoxVirtualScreen* surface = firstSelectedSurface();
    return surface != nullptr && surface->IsLocked() ? form_->actionUnlock_Surface : form_->actionLock_Surface;
}

void QoxMainWindow::ReloadMasks()
{
    if (application_ != nullptr)
        application_->ReloadMasks();
}

// Answers only when the selection points to one group: a single item, or a pair made of an output
// item followed by a sampling item. Anything else gives an invalid id, which createSurface takes
// as a reason to do nothing. Use firstItemGroup where the first of several items is enough.
Qoxuid QoxMainWindow::GetCurrentGroupID() const
{
    if (selection_ == nullptr)
        return Qoxuid();
    const ItemIDInfoList& items = selection_->GetSelectedItems();
    if (items.size() == 1)
        return items[0].type == ITEM_OUTPUT_GROUP ? items[0].id : items[0].parentId;
    // The order matters: the pair is recognised only with the output item first. The group is read
    // from that first item.
    if (items.size() == 2 && items[0].type == ITEM_VS_OUTPUT && items[1].type == ITEM_VS_SAMPLING)
        return items[0].parentId;
    return Qoxuid();
}

void QoxMainWindow::ClearItemSelection() { form_->OutputTree->ClearSelection(); }

QTreeWidgetItem* QoxMainWindow::SelectVirtualScreenOutput(Qoxuid id) { return form_->OutputTree->SelectVirtualScreen(id); }

QTreeWidgetItem* QoxMainWindow::SelectOutputGroup(Qoxuid id) { return form_->OutputTree->SelectVirtualScreen(id); }

Qoxuid QoxMainWindow::GetTreeItemAbove(Qoxuid id) const { return form_->OutputTree->GetTreeItemAbove(id); }

bool QoxMainWindow::IsMaxNbOfVirtualScreensReached()
{
    // Without an application there is no limit to ask about, so the answer is no.
    return application_ != nullptr && application_->IsMaxNbOfVirtualScreensReached();
}

// Moves the tree and the output editor separately: the tree picks its first group, and the editor
// is given the manager's first group explicitly. If the manager has no group, the editor keeps its
// current one.
void QoxMainWindow::SelectFirstOutputGroup()
{
    form_->OutputTree->ClearSelection();
    form_->OutputTree->SelectFirstOutputGroup();
    if (manager_ == nullptr || manager_->GetOutputEditor() == nullptr)
        return;
    if (const QoxOutputGroup* first = manager_->GetFirstOutputGroup())
        manager_->GetOutputEditor()->SetCurrentOutputGroup(first->GetId());
}

// Returns an invalid id when the manager, its editor or the editor's current group is absent, so
// callers need a single check.
Qoxuid QoxMainWindow::outputEditorGroup() const
{
    QoxOutputEditor* editor = manager_ != nullptr ? manager_->GetOutputEditor() : nullptr;
    QoxOutputGroup* group = editor != nullptr ? editor->GetCurrentOutputGroup() : nullptr;
    return group != nullptr ? group->GetId() : Qoxuid();
}

Qoxuid QoxMainWindow::selectionOrEditorGroup() const
{
    // The selection answers 0 when it has no group.
    const Qoxuid group = selection_ != nullptr ? selection_->GetCurrentOutputGroup() : Qoxuid(0);
    // "No group" has two forms here, an invalid id and the id 0, and both are turned down. For
    // example, if the selection answers 0 while the editor shows group 7, the result is 7.
    return group.IsValid() && !(group == Qoxuid(0)) ? group : outputEditorGroup();
}

// Takes the group from the first item however many are selected: a group item is its own answer,
// and other items name theirs in parentId. Init must have run, as the selection is used unchecked.
Qoxuid QoxMainWindow::firstItemGroup() const
{
    const ItemIDInfoList& items = selection_->GetSelectedItems();
    if (items.empty())
        return Qoxuid();
    return items[0].type == ITEM_OUTPUT_GROUP ? items[0].id : items[0].parentId;
}

// Common path of the three creation slots. The surface limit is tested before the group, and
// either test ends the call quietly, so nothing reaches the undo history.
void QoxMainWindow::createSurface(EVIRTSCREENTGEOMTYPE geometry)
{
    if (IsMaxNbOfVirtualScreensReached())
        return;
    const Qoxuid group = GetCurrentGroupID();
    if (!group.IsValid())
        return;
    Push(new CreateVirtualScreenCommand(1, geometry, group, Qoxuid(0)));
}

void QoxMainWindow::CreateVirtualScreenRectangle() { createSurface(VSGEOM_GRID); }
void QoxMainWindow::CreateVirtualScreenTriangle() { createSurface(VSGEOM_TRIANGLE); }
void QoxMainWindow::CreateVirtualScreenRotRectangle() { createSurface(VSGEOM_ROTRECTANGLE); }

// Works on the group open in the output editor, whichever group the selection belongs to. With
// surfaces A, B and C and only B selected, A and C are hidden and B is shown, even if B was hidden
// before.
void QoxMainWindow::OnHide_Other_Surfaces()
{
    const QoxSelectionController::ItemMap& selected = selection_->GetSelectedVirtualScreenOutputs();
    if (selected.empty())
        return;
    QoxOutputGroup* group = manager_->GetOutputGroup(outputEditorGroup());
    if (group == nullptr)
        return;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        // A deleted surface can still be listed while the undo history keeps it, marked as
        // removed. It is passed over so that its state is not changed behind the history's back.
        if (surface != nullptr && !surface->IsRemoved())
            surface->SetVisible(selected.count(id) != 0, true);
    }
}

// Shows the surfaces of the selected group, or of the editor's group when the selection has none,
// so it also works with nothing selected. UnLock_All_Surfaces chooses its group the same way.
void QoxMainWindow::OnShow_All_Surfaces()
{
    QoxOutputGroup* group = manager_->GetOutputGroup(selectionOrEditorGroup());
    if (group == nullptr)
        return;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        if (surface != nullptr && !surface->IsRemoved())
            surface->SetVisible(true, true);
    }
}

void QoxMainWindow::UnLock_All_Surfaces()
{
    QoxOutputGroup* group = manager_->GetOutputGroup(selectionOrEditorGroup());
    if (group == nullptr)
        return;
    for (const auto& [id, surface] : group->GetVirtualScreenOutputs()) {
        if (surface != nullptr && !surface->IsRemoved())
            surface->SetLocked(false, true);
    }
}

void QoxMainWindow::ShowBrowser(bool show) { form_->OutputBrowser->setVisible(show); }
void QoxMainWindow::ShowInfos(bool show) { form_->infosPannel->setVisible(show); }

void QoxMainWindow::CreateDraftOutput()
{
    if (manager_ == nullptr)
        return;
    // The id returned for the new draft goes straight to the tree, so the draft becomes the
    // selected item.
    form_->OutputTree->SelectVirtualScreen(manager_->CreateDraftOutput());
}

void QoxMainWindow::CreateOutputGroup()
{
    const Qoxuid id = manager_->CreateNewOutputGroup(true, false);
    manager_->SetOutputGroupResolution(id, 800, 600, true, 0);
    manager_->SetOutputGroupName(id, "Output Group");
}

// Delete has two meanings. With the keyboard focus in the output editor and exactly one grid
// surface selected, it first tries that surface's selected control points; otherwise it deletes
// the selected surfaces.
void QoxMainWindow::DeleteItemSelection()
{
    const ItemIDInfoList& items = selection_->GetSelectedItems();
    if (items.empty())
        return;
    // Kept by value: the item taken from it below is still in use while deleteControlPoints pushes
    // a command, and that command may alter the selection.
    const QoxSelectionController::ItemMap surfaces = selection_->GetSelectedVirtualScreenOutputs();
    if (form_->outputEditorWidget->hasFocus() && surfaces.size() == 1) {
        const ItemIDInfo& only = surfaces.begin()->second;
        QoxOutputGroup* group = manager_->GetOutputGroup(only.parentId);
        QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(only.id) : nullptr;
        // A true result means the key press has been dealt with, not that points were deleted.
        // With no control point selected the result is false, and the surface itself is deleted
        // below.
        if (surface != nullptr && surface->GetGeometryType() == VSGEOM_GRID && deleteControlPoints(only))
            return;
    }
    std::vector<ItemIDInfo> deleted;
    // Only output items name a surface to delete; sampling, output and group items in the same
    // selection are left out.
    for (const ItemIDInfo& item : items) {
        if (item.type == ITEM_VS_OUTPUT)
            deleted.push_back(item);
    }
    Push(new DeleteVirtualScreenSetCommand(std::move(deleted)));
    // The selection is emptied after the items have been read, so that the panels do not stay on
    // surfaces that are gone.
    selection_->TreeSelectionChanged({});
}

namespace {

// The warp grid of the item's side of a grid surface; null for other shapes.
QoxGeometryGrid* GridOf(QoxOutputManager& manager, const ItemIDInfo& item, QoxVirtualScreen** side)
{
    QoxOutputGroup* group = manager.GetOutputGroup(item.parentId);
    QoxVirtualScreen* surface = nullptr;
    if (group != nullptr && item.type == ITEM_VS_SAMPLING)
        surface = group->GetVirtualScreen(item.id);
    else if (group != nullptr)
        surface = group->GetVirtualScreenOutput(item.id);
    // The lookup by id can return the surface's output object. For a sampling item the grid of its
    // sampling side is wanted, so the step from output to sampling is made here; without it the
    // wrong side would be edited.
    if (item.type == ITEM_VS_SAMPLING && surface != nullptr) {
        if (auto* output = dynamic_cast<QoxVirtualScreenOutput*>(surface))
            surface = output->GetSampling();
    }
    // The chosen side is reported even when its geometry is not a grid and the function returns
    // null.
    if (side != nullptr)
        *side = surface;
    return surface != nullptr ? dynamic_cast<QoxGeometryGrid*>(surface->GetGeometry()) : nullptr;
}

} // namespace

// Collects the selected points of the grid and deletes them as one undo step. It returns false
// only when there is nothing to do here, no grid or no selected point, which lets the caller go on
// to delete the surface.
bool QoxMainWindow::deleteControlPoints(const ItemIDInfo& item)
{
    QoxGeometryGrid* grid = GridOf(*manager_, item, nullptr);
    if (grid == nullptr || !grid->GetGrid().AreThereAnyControlPointsSelected())
        return false;
    ControlPointList points;
    const std::vector<SWControlPoints>& rows = grid->GetGrid().GetCoreData().rows;
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < rows[row].points.size(); ++column) {
            if (!rows[row].points[column].selected)
                continue;
            // The list has a fixed capacity, so it is checked before each insertion. A selection
            // that exactly fills the list passes; one point more and the whole deletion is
            // dropped. Returning true then keeps the caller from deleting the surface instead.
            if (points.size() == points.capacity()) {
                ZEL_LOG_INFO("More than %zu control points selected: none deleted", points.capacity());
                return true;
            }
            points.push_back({static_cast<int>(row), static_cast<int>(column), nullptr});
        }
    }
    // A unique_ptr holds the command while its points are filled in, so it is freed if that
    // throws. Ownership moves to the history only with release.
    auto command = std::make_unique<VirtScreenGridModCommand>(*manager_, *selection_, item,
                                                              VirtScreenGridModCommand::kDeleteControlPoints, false);
    command->setControlPointIndexes(points);
    Push(command.release());
    return true;
}

bool QoxMainWindow::selectAllControlPoints(const ItemIDInfo& item)
{
    QoxGeometryGrid* grid = GridOf(*manager_, item, nullptr);
    if (grid == nullptr)
        return false;
    grid->GetGrid().SelectAllControlPoints();
    // The selection is changed on the inner grid, so the geometry has to announce the change in a
    // separate call.
    grid->SendControlPointSelectionUpdate();
    return true;
}

void QoxMainWindow::SelectAll()
{
    // Falls back to the editor's group, so the command also works with an empty selection.
    const Qoxuid group = selectionOrEditorGroup();
    if (group.IsValid())
        selection_->SelectAllVirtualScreens(group);
}

void QoxMainWindow::SelectAllControlPoints()
{
    if (selection_->GetSelectedItems().empty())
        return;
    // The focused editor decides which side is meant. With the focus elsewhere the map stays empty
    // and the size check below ends the call; several selected surfaces end it too.
    QoxSelectionController::ItemMap surfaces;
    if (form_->outputEditorWidget->hasFocus())
        surfaces = selection_->GetSelectedVirtualScreenOutputs();
    else if (form_->samplingEditorWidget->hasFocus())
        surfaces = selection_->GetSelectedVirtualScreenSampling();
    if (surfaces.size() != 1)
        return;
    const ItemIDInfo& only = surfaces.begin()->second;
    QoxOutputGroup* group = manager_->GetOutputGroup(only.parentId);
    QoxVirtualScreen* surface = group != nullptr ? group->GetVirtualScreen(only.id) : nullptr;
    // The item still carries its own type, and from that GridOf picks the output or the sampling
    // grid.
    if (surface != nullptr && surface->GetGeometryType() == VSGEOM_GRID)
        selectAllControlPoints(only);
}

void QoxMainWindow::ShowPreferencesDialog()
{
    // Built at first use and then kept, so InitialInit runs once while Launch runs for each
    // request.
    if (preferencesDialog_ == nullptr) {
        preferencesDialog_ = std::make_unique<QoxPreferencesDialog>(this, application_);
        preferencesDialog_->InitialInit(manager_, preferences_);
    }
    preferencesDialog_->Launch();
}

// Gives callers a prompt object in either case: the application's, or the window's own when there
// is no application.
QoxPrompts& QoxMainWindow::prompts()
{
    return application_ != nullptr ? application_->GetPrompts() : ownPrompts_;
}

void QoxMainWindow::OnQuit()
{
    // Saving comes first, while the mapping and the panels are still in place; Quit is called only
    // after that.
    SaveMappingBeforeQuitting();
    if (application_ != nullptr)
        application_->Quit();
}

void QoxMainWindow::OnNewMapping()
{
    QoxPromptBox box;
    box.icon = QMessageBox::Warning;
    box.title = QStringLiteral("New Mapping");
    box.text = QStringLiteral("Please note that all your changes will be lost.");
    box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    box.parent = this;
    // Button 0 is OK, the first in the list above, so the order of that list matters. Any other
    // answer leaves the mapping untouched.
    if (prompts().Ask(box) != 0)
        return;
    // The selection and the undo commands refer to objects of the mapping about to be dropped, so
    // both are cleared before NewMapping replaces it.
    form_->OutputTree->ClearSelection();
    QoxUndoService::Instance().ClearStack();
    if (application_ == nullptr)
        return;
    application_->StopEngine();
    application_->LaunchEngine(EENGINEADAPTERMODE_PREVIEW);
    application_->NewMapping();
    application_->LaunchEngine(EENGINEADAPTERMODE_PREVIEW);
}

// Shows only changes of state. Take a failure, another failure and two successes: the message
// appears, is set again, disappears at the first success, and the last call changes nothing.
// SaveMappingBeforeQuitting reads the flag stored at the end.
void QoxMainWindow::showSaveFailure(bool failed)
{
    // The status bar is hidden while nothing is wrong; a failed save shows
    // it until a save succeeds, without a dialog the timer would raise.
    if (failed) {
        statusBar()->show();
        statusBar()->showMessage(QString::fromUtf8(kSaveFailedText));
    } else if (saveFailureShown_) {
        statusBar()->clearMessage();
        statusBar()->hide();
    }
    saveFailureShown_ = failed;
}

// Serves the Save action, the timer and the quitting path. Because the timer calls it unattended,
// a failure is logged and shown in the status bar and does not open a dialog.
void QoxMainWindow::OnSaveMapping()
{
    if (application_ == nullptr)
        return;
    const fs::path path = Zel::FileSystemPath(application_->GetCurrentMappingPath());
    const bool saved = application_->SaveMapping(path);
    if (!saved)
        ZEL_LOG_ERROR("%s", kSaveFailedText);
    showSaveFailure(!saved);
}

void QoxMainWindow::OnExportMapping()
{
    const QString file = prompts()
                             .ChooseFileToSave(QStringLiteral("Save File"), QStringLiteral("Mapping files (*.qoxp)"),
                                               QString(), this)
                             .value_or(QString());
    // A cancelled dialog yields an empty name, so cancelling ends here without a message.
    if (file.isEmpty() || application_ == nullptr)
        return;
    const Path path(Zel::WideFromQt(file));
    if (application_->ExportMapping(Zel::FileSystemPath(path.GetPath()))) {
        // Stored only once the export has succeeded, so a failed attempt leaves the former path in
        // place.
        currentMappingPath_ = path;
        return;
    }
    ZEL_LOG_ERROR("The mapping could not be exported");
    prompts().Tell(QMessageBox::NoIcon, QString(), QStringLiteral("Error : the mapping could not be exported"), this);
}

void QoxMainWindow::OnImportMapping()
{
    const QString file = prompts()
                             .ChooseFileToOpen(QStringLiteral("Open File"), QStringLiteral("Mapping files (*.qoxp)"),
                                               QDir::homePath(), this)
                             .value_or(QString());
    if (file.isEmpty() || application_ == nullptr)
        return;
    // The tree and the selection let go of the old mapping's objects before the engine stops and
    // the import replaces them.
    form_->OutputTree->ClearSelection();
    selection_->TreeSelectionChanged({});
    application_->StopEngine();
    const Path path(Zel::WideFromQt(file));
    const bool imported = application_->ImportMapping(Zel::FileSystemPath(path.GetPath()));
    // Starts the engine again in the mode the action shows. It runs before the result is examined,
    // so the engine comes back after a failed import as well.
    ToggleFullscreen(form_->actionGo_Fullscreen->isChecked());
    if (imported) {
        currentMappingPath_ = path;
        return;
    }
    prompts().Tell(QMessageBox::NoIcon, QString(), QStringLiteral("Error : the mapping could not be loaded"), this);
}

// Writes three parallel lists, where entry i of each describes the same surface. Only output items
// are taken; OnPaste later uses the ids to find the surfaces again.
void QoxMainWindow::OnCopy()
{
    std::vector<int> kinds;
    std::vector<Qoxuid> groups;
    std::vector<Qoxuid> surfaces;
    for (const ItemIDInfo& item : selection_->GetSelectedItems()) {
        if (item.type == ITEM_VS_OUTPUT) {
            kinds.push_back(item.type);
            surfaces.push_back(item.id);
            groups.push_back(item.parentId);
        }
    }
    auto* data = new QMimeData;
    // The true marks the content as a copy. OnPaste reads it back and duplicates the surfaces
    // instead of moving them.
    QoxDrag::WriteMimeStruct(kinds, groups, surfaces, true, *data);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void QoxMainWindow::OnCut()
{
    std::vector<Qoxuid> groups;
    std::vector<Qoxuid> surfaces;
    for (const ItemIDInfo& item : selection_->GetSelectedItems()) {
        if (item.type == ITEM_VS_OUTPUT) {
            surfaces.push_back(item.id);
            groups.push_back(item.parentId);
        }
    }
    if (surfaces.empty())
        return;
    // The ids have been gathered into lists of their own by now, so clearing the selection does
    // not lose them. It is cleared first so that the panels release the surfaces before the
    // command takes them.
    selection_->TreeSelectionChanged({});
    Push(new CutVirtualScreenCommand(groups, surfaces), true);
}

// Rebuilds the surface list from the clipboard, then either duplicates or moves it into the target
// group. Data that cannot be read as the program's own format is ignored.
void QoxMainWindow::OnPaste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QoxDrag::List<int> kinds;
    QoxDrag::List<Qoxuid> parents;
    QoxDrag::List<Qoxuid> ids;
    QoxDrag::List<bool> copies;
    if (data == nullptr || !QoxDrag::ReadMimeStruct(*data, kinds, parents, ids, copies))
        return;
    // The group of the first selected item receives the surfaces; with nothing selected it is the
    // group open in the output editor.
    Qoxuid target = firstItemGroup();
    if (!target.IsValid())
        target = outputEditorGroup();
    QoxOutputGroup* targetGroup = manager_->GetOutputGroup(target);
    if (targetGroup == nullptr)
        return;
    // Clipboard text comes from anywhere: only surfaces that exist in the
    // group named, and no more than the editor's limit.
    QoxSurfaceMap surfaces;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // The limit counts surfaces accepted so far, not entries read, so entries that are skipped
        // do not use up room.
        if (kinds[i] != ITEM_VS_OUTPUT || surfaces.size() >= static_cast<size_t>(QoxApplicationCore::kSurfaceLimit))
            continue;
        QoxOutputGroup* source = manager_->GetOutputGroup(parents[i]);
        QoxVirtualScreenOutput* surface = source != nullptr ? source->GetVirtualScreenOutput(ids[i]) : nullptr;
        if (surface == nullptr)
            continue;
        ItemIDInfo item;
        item.object = surface;
        item.id = ids[i];
        item.parentId = parents[i];
        item.type = ITEM_VS_OUTPUT;
        surfaces.emplace(ids[i], item);
    }
    if (surfaces.empty())
        return;
    // The first flag speaks for the whole clipboard. It is read only after at least one surface
    // was accepted, so the entry list is known not to be empty.
    if (copies.front()) {
        Push(new DuplicateVirtualScreenCommand(std::move(surfaces), target));
        return;
    }
    // A move is good for one paste: the clipboard is cleared afterwards so that the same surfaces
    // are not moved again. Copied content stays and can be pasted repeatedly.
    Push(new MoveVirtualScreenOutputCommand(std::move(surfaces), target));
    QApplication::clipboard()->clear();
}

void QoxMainWindow::OnDeleteEmptyOutput()
{
    const QoxSelectionController::GroupList& groups = selection_->GetSelectedOutputGroups();
    if (groups.size() == 1)
        Push(new DeleteEmptyOutputGroupCommand(groups[0], form_->OutputTree));
}

// Can run before Init has created the inspectors, or without them when there is no manager, hence
// the two checks.
void QoxMainWindow::OnDisplayTopLeftCoordinates(bool on)
{
    if (surfaceOutputInspector_ != nullptr)
        surfaceOutputInspector_->DisplayTopLeftCoordinates(on);
    if (samplingInspector_ != nullptr)
        samplingInspector_->DisplayTopLeftCoordinates(on);
}

void QoxMainWindow::ExportSelectedOutputToOBJ()
{
    QoxOutputEditor* editor = manager_->GetOutputEditor();
    // Exports the group open in the output editor, which need not be the selected one.
    QoxOutputGroup* group = editor != nullptr ? editor->GetCurrentOutputGroup() : nullptr;
    if (group == nullptr)
        return;
    const QString file = prompts()
                             .ChooseFileToSave(QStringLiteral("Export Output"), QStringLiteral("Wavefront OBJ (*.OBJ)"),
                                               QDir::currentPath(), this)
                             .value_or(QString());
    if (file.isEmpty())
        return;
    QoxVirtualScreenOutputExporter::QoxVirtualScreenOutputExporterOptions options;
    options.invertTextureV = false;
    options.applyGroupAspectRatio = true;
    QoxVirtualScreenOutputExporter::Export(Path(Zel::WideFromQt(file)), *group, options);
}

// The manager holds the state and the new value is worked out from it, so a change made elsewhere
// is respected. The other display toggles below follow the same scheme.
void QoxMainWindow::BlackOut() { manager_->SetForceToBlack(!manager_->GetForceToBlack()); }

void QoxMainWindow::ToggleIdentifierWidgets()
{
    if (identifiers_ != nullptr)
        identifiers_->ShowMonitorIdentifiers();
}

void QoxMainWindow::WireFrame() { manager_->SetWireFrame(!manager_->GetWireFrame()); }
void QoxMainWindow::ToggleFullscreenGrid() { manager_->SetCheckerOverlay(!manager_->GetCheckerOverlay()); }
// Passes the setting to the editors that exist. Those created later pick it up in Init from the
// action itself.
void QoxMainWindow::ToggleSnap(bool on)
{
    if (samplingEditor_)
        samplingEditor_->SetSnapping(on);
    if (outputEditor_)
        outputEditor_->SetSnapping(on);
    if (correctionEditor_)
        correctionEditor_->SetSnapping(on);
}

void QoxMainWindow::toggleLink(bool on)
{
    // Remembered as well as passed on, because Init hands the stored value to editors that do not
    // exist yet.
    link_ = on;
    if (samplingEditor_)
        samplingEditor_->SetGridLink(on);
    if (outputEditor_)
        outputEditor_->SetGridLink(on);
}
void QoxMainWindow::ToggleVirtualScreenNames() { manager_->ShowVirtualScreenNames(!manager_->GetShowVirtualScreenNames()); }
void QoxMainWindow::ToggleFullscreenEditing() { manager_->SetFullScreenEditing(!manager_->GetFullScreenEditing()); }
void QoxMainWindow::ToggleFullscreenFlashing() { manager_->SetFullScreenSelection(!manager_->GetFullScreenSelection()); }
void QoxMainWindow::ToggleFullscreenCursor() { manager_->SetFullScreenMouse(!manager_->GetFullScreenMouse()); }

void QoxMainWindow::SetGroupOutputTestPattern()
{
    for (auto it = manager_->GetOutputGroupIteratorBegin(); it != manager_->GetOutputGroupIteratorEnd(); ++it) {
        // Requested anew for each group. Without a mask pool the source is null, and the mode is
        // still set.
        QoxSource* picture = masks_ != nullptr ? masks_->LoadSourceImage(L":/data/testoutput.png") : nullptr;
        it->second->SetGroupOutputTestScreenSource(picture);
        it->second->SetGroupOutputTestScreenMode(static_cast<EGROUPTESTPATTERNMODE>(2));
    }
}

void QoxMainWindow::ToggleDebugHUD()
{
    if (application_ != nullptr)
        application_->SetDebugHUD(!application_->IsDebugHUDEnabled());
}

// The argument is ignored and the action's own state is read, so OnImportMapping can call this to
// restart the engine. Nothing happens while the guard is up, that is, while
// EngineAdapterNotification is adjusting the action.
void QoxMainWindow::ToggleFullscreen(bool)
{
    if (fullscreenGuard_ || application_ == nullptr)
        return;
    application_->LaunchEngine(form_->actionGo_Fullscreen->isChecked() ? EENGINEADAPTERMODE_FULLSCREEN
                                                                       : EENGINEADAPTERMODE_PREVIEW);
}

void QoxMainWindow::ToggleManualMode()
{
    // What the menu calls manual mode is the manager's crop mode for editing the sampling side.
    manager_->SetSamplingEditingCropMode(!manager_->IsSamplingEditingCropModeEnabled());
}

void QoxMainWindow::RelocateWindowOnMouseCursor()
{
    if (application_ != nullptr)
        application_->RepositionMainWindowToWhereMouseCursorIs();
}

void QoxMainWindow::ToggleMaximizeCurrentEditor() {}

void QoxMainWindow::OnAbout()
{
    QoxAboutDialog dialog(this);
    dialog.Launch();
}

// Moves only the first selected surface. The target code is -1 for one step back, 1 for one step
// forward, -2 for the bottom and any other value for the top. With four surfaces and the current
// index 2, these give 1, 3, 0 and 3.
void QoxMainWindow::moveZOrder(int target)
{
    const QoxSelectionController::ItemMap surfaces = selection_->GetSelectedVirtualScreenOutputs();
    if (surfaces.empty())
        return;
    const ItemIDInfo& first = surfaces.begin()->second;
    QoxOutputGroup* group = manager_->GetOutputGroup(first.parentId);
    if (group == nullptr)
        return;
    const int current = group->GetVirtualScreenOutputZOrderIdx(first.id);
    // gsl::narrow throws if the size does not fit an int, where a plain cast would silently alter
    // it.
    const int count = gsl::narrow<int>(group->GetVirtualScreenOutputs().size());
    int index = 0;
    switch (target) {
    // Stepping back stops at 0, the bottom of the stack.
    case -1: index = std::max(current - 1, 0); break;
    case 1: index = std::min(current + 1, count); break;
    case -2: index = 0; break;
    default: index = count - 1; break;
    }
    Push(new MoveVirtualscreenOutputZOrderCommand(first.parentId, first.id, current, index));
}

void QoxMainWindow::OnVSSendBackwards() { moveZOrder(-1); }
void QoxMainWindow::OnVSBringForwards() { moveZOrder(1); }
void QoxMainWindow::OnVSSendBottom() { moveZOrder(-2); }
void QoxMainWindow::OnVSBringTop() { moveZOrder(2); }
void QoxMainWindow::OnVSHide() { SetVSVisible(false); }
void QoxMainWindow::OnVSShow() { SetVSVisible(true); }
void QoxMainWindow::OnVSLock() { SetVSLocked(true); }
void QoxMainWindow::OnVSUnlock() { SetVSLocked(false); }

void QoxMainWindow::SetVSVisible(bool visible)
{
    // Each surface is looked up again through its group, so an item whose group or surface has
    // gone is skipped. The selection boxes are recalculated once after the loop and not per
    // surface.
    for (const auto& [id, item] : selection_->GetSelectedVirtualScreenOutputs()) {
        QoxOutputGroup* group = manager_->GetOutputGroup(item.parentId);
        if (QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(id) : nullptr)
            surface->SetVisible(visible, true);
    }
    // Hidden and locked surfaces leave the multi-selection box.
    selection_->RecalcMultiSelectionBoxes();
}

void QoxMainWindow::SetVSLocked(bool locked)
{
    for (const auto& [id, item] : selection_->GetSelectedVirtualScreenOutputs()) {
        QoxOutputGroup* group = manager_->GetOutputGroup(item.parentId);
        if (QoxVirtualScreenOutput* surface = group != nullptr ? group->GetVirtualScreenOutput(id) : nullptr)
            surface->SetLocked(locked, true);
    }
    // Hidden and locked surfaces leave the multi-selection box.
    selection_->RecalcMultiSelectionBoxes();
}

void QoxMainWindow::OnVSDuplicate()
{
    if (selection_->GetSelectedItems().empty())
        return;
    // The copies go into the group of the first selected item. The check above guarantees that
    // there is one.
    Push(new DuplicateVirtualScreenCommand(selection_->GetSelectedVirtualScreenOutputs(), firstItemGroup()));
}

// Expects at least one flag to be set, which OnMergeGroups makes sure of; with neither set, the
// span text would appear.
void QoxMainWindow::ShowUnsupportedGroupMergeMessage(bool draft, bool span)
{
    QString text;
    if (draft && span)
        text = QStringLiteral("Cannot group because span settings are different and the selection contains draft displays.");
    else if (draft)
        text = QStringLiteral("Cannot group because the selection contains draft displays.");
    else
        text = QStringLiteral("Cannot group because span settings are different.");
    prompts().Tell(QMessageBox::Information, windowTitle(), text, this);
}

// Checks the whole selection first and merges only if no group stands in the way, so a refused
// merge changes nothing. The first selected group is the one that remains as the target.
void QoxMainWindow::OnMergeGroups()
{
    if (selection_->GetSelectionType() != SELECTION_OUTPUT_GROUP)
        return;
    const QoxSelectionController::GroupList& groups = selection_->GetSelectedOutputGroups();
    if (groups.size() < 2)
        return;
    bool draft = false;
    bool span = false;
    // Runs through to the end instead of stopping at the first obstacle, so that the message can
    // name both reasons together.
    for (const Qoxuid& id : groups) {
        QoxOutputGroup* group = manager_->GetOutputGroup(id);
        if (group == nullptr)
            continue;
        draft = draft || group->IsDraft();
        if (group->GetOutputCount() == 1) {
            const QoxOutput* output = group->GetOutputIteratorBegin()->second;
            // Applies only to groups with a single output: one span element is accepted, while
            // two, for example, or none block the merge.
            span = span || (output != nullptr && output->GetSpanElements().size() != 1);
        }
    }
    if (draft || span) {
        ShowUnsupportedGroupMergeMessage(draft, span);
        return;
    }
    if (manager_->GetOutputGroup(groups[0]) == nullptr)
        return;
    // Each other group merges into the first as one undo step of its own.
    const Qoxuid target = groups[0];
    // Target and sources are copied before the selection is cleared, because the group list comes
    // from the selection controller and may be emptied by that call.
    const std::vector<Qoxuid> sources(std::next(groups.begin()), groups.end());
    selection_->TreeSelectionChanged({});
    treeController_->MergeOutputGroups(sources, target);
}

void QoxMainWindow::OnUnmergeGroups()
{
    const QoxSelectionController::GroupList& groups = selection_->GetSelectedOutputGroups();
    if (groups.size() != 1)
        return;
    // Copied by value for the same reason: the list it comes from may change when the selection is
    // cleared on the next line.
    const Qoxuid group = groups[0];
    selection_->TreeSelectionChanged({});
    treeController_->UnmergeOutputGroups(group);
}

// Pairs the two sides of each selected surface and lets the sampling inspector do the copying.
// Direction 1 copies output to sampling and 0 copies sampling to output; other values are refused,
// as is a call without the inspector.
void QoxMainWindow::copyGeometry(int direction)
{
    if ((direction != 0 && direction != 1) || samplingInspector_ == nullptr)
        return;
    QoxVirtualScreenInspectorController::GeometryPairs pairs;
    for (const ItemIDInfo& item : selection_->GetSelectedItems()) {
        QoxOutputGroup* group = manager_->GetOutputGroup(item.parentId);
        QoxVirtualScreenOutput* output = group != nullptr ? group->GetVirtualScreenOutput(item.id) : nullptr;
        QoxVirtualScreenSampling* sampling = output != nullptr ? output->GetSampling() : nullptr;
        if (sampling == nullptr)
            continue;
        // The source comes first in each pair. CopyFromOutput passes 1, so the output leads and
        // the sampling receives.
        if (direction == 1)
            pairs.emplace_back(output, sampling);
        else
            pairs.emplace_back(sampling, output);
    }
    samplingInspector_->copyGeometry(pairs);
    // The copied geometry can change the extent of the selected surfaces, so the boxes drawn
    // around them are worked out again.
    selection_->RecalcMultiSelectionBoxes();
}

void QoxMainWindow::CopyFromOutput() { copyGeometry(1); }
void QoxMainWindow::CopyFromSampling() { copyGeometry(0); }
