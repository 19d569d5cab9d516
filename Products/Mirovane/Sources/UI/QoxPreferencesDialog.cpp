/*
 * Each checkbox writes its change to the output manager or the preferences at once, so there is no
 * separate step to accept or cancel. InitialInit must supply both objects before Launch, which
 * loads the current values into the boxes and then runs the dialog modally.
 */
#include "UI/QoxPreferencesDialog.h"

#include "Model/QoxOutputManager.h"
#include "Model/QoxPreferences.h"
#include "ui_QoxPreferencesDialog.h"

QoxPreferencesDialog::QoxPreferencesDialog(QWidget* parent, QoxApplicationCore*)
    : QDialog(parent)
    , form_(std::make_unique<Ui_QoxPreferencesDialog>())
{
    // This creates the controls, so it has to precede the size call and the connections.
    form_->setupUi(this);
    // Its controls are placed, not laid out: a smaller dialog would cut them.
    setFixedSize(size());
    connect(form_->chkMultiSampling, &QCheckBox::stateChanged, this, &QoxPreferencesDialog::ToggleMultiSampling);
    connect(form_->chkAnimations, &QCheckBox::stateChanged, this, &QoxPreferencesDialog::ToggleAnimations);
    connect(form_->chkMoveGUI, &QCheckBox::stateChanged, this, &QoxPreferencesDialog::ToggleAutomaticMoveGUI);
    connect(form_->chkLaunchFullscreenAtStartup, &QCheckBox::stateChanged, this,
            &QoxPreferencesDialog::ToggleFullscreenAtStartup);
}

QoxPreferencesDialog::~QoxPreferencesDialog()
{
    // Both objects are borrowed: the pointers are dropped, not deleted.
    manager_ = nullptr;
    preferences_ = nullptr;
}

void QoxPreferencesDialog::InitialInit(QoxOutputManager* manager, QoxPreferences* preferences)
{
    manager_ = manager;
    preferences_ = preferences;
}

void QoxPreferencesDialog::Launch()
{
    // Without both objects the dialog is not shown.
    if (manager_ == nullptr || preferences_ == nullptr)
        return;
    // Where setChecked changes a box, its toggle slot runs and writes the value just read back to
    // its source.
    form_->chkMultiSampling->setChecked(manager_->GetMultiSampled());
    form_->chkAnimations->setChecked(manager_->GetAnimationsEnabled());
    form_->chkMoveGUI->setChecked(preferences_->relocateInterface_);
    form_->chkLaunchFullscreenAtStartup->setChecked(preferences_->fullScreenAtStartup_);
    // Hidden boxes are still loaded, so their state matches the stored settings.
    form_->chkLaunchFullscreenAtStartup->hide();
    form_->chkAnimations->hide();
    setModal(true);
    exec();
}

void QoxPreferencesDialog::ToggleMultiSampling()
{
    if (manager_ == nullptr || preferences_ == nullptr)
        return;
    manager_->SetMultiSampled(form_->chkMultiSampling->isChecked());
    // The preference takes what the manager reports, not the box: if the manager stays at false
    // after a tick, false is stored.
    preferences_->multisampling_ = manager_->GetMultiSampled();
}

void QoxPreferencesDialog::ToggleAnimations()
{
    // This setting goes to the manager alone; no preference is written here.
    if (manager_ != nullptr)
        manager_->SetAnimationsEnabled(form_->chkAnimations->isChecked());
}

void QoxPreferencesDialog::ToggleAutomaticMoveGUI()
{
    if (preferences_ != nullptr)
        preferences_->relocateInterface_ = form_->chkMoveGUI->isChecked();
}

void QoxPreferencesDialog::ToggleFullscreenAtStartup()
{
    if (preferences_ != nullptr)
        preferences_->fullScreenAtStartup_ = form_->chkLaunchFullscreenAtStartup->isChecked();
}
