/*
 * Opens and closes two editor panels from their check boxes and divides the layout's space between
 * the open ones. Init stores the form and connects both boxes; each slot then hands Toggle its own
 * widgets and the other side's, mirrored. Until Init has run the slots do nothing, as they have no
 * form.
 */
#include "UI/QoxStackedFrame.h"

#include <QBoxLayout>
#include <QCheckBox>

#include "ui_QoxMainWindow.h"

namespace {

// Shows or hides one editor; false when the other one had to be opened instead.
bool Toggle(QLayout* layout, bool checked, QWidget* panel, QWidget* buttons, QCheckBox* other, QWidget* own,
            QWidget* otherFrame)
{
    panel->setVisible(checked);
    buttons->setVisible(checked);
    // Closing the last open editor checks the other box, whose toggled signal runs the other slot
    // and a nested Toggle. That call sets both stretch factors, so this one leaves without
    // touching them.
    if (!checked && !other->isChecked()) {
        other->setChecked(true);
        return false;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        box->setStretchFactor(own, checked ? 1 : 0);
        box->setStretchFactor(otherFrame, other->checkState() == Qt::Checked ? 1 : 0);
    }
    return true;
}

} // namespace

QoxStackedFrame::QoxStackedFrame(QWidget* parent)
    : QFrame(parent, Qt::WindowFlags())
{
}

bool QoxStackedFrame::Init(Ui_QoxMainWindow* form)
{
    form_ = form;
    connect(form_->cropEditorExpand, &QCheckBox::toggled, this, &QoxStackedFrame::croppingEditorToggled);
    connect(form_->surfaceEditorExpand, &QCheckBox::toggled, this, &QoxStackedFrame::surfaceEditorToggled);
    return true;
}

void QoxStackedFrame::croppingEditorToggled(bool checked)
{
    if (form_ == nullptr)
        return;
    Toggle(layout(), checked, form_->croppingEditorFrame, form_->samplingButtons, form_->surfaceEditorExpand,
           form_->croppingEditorBigFrame, form_->surfaceEditorBigFrame);
}

void QoxStackedFrame::surfaceEditorToggled(bool checked)
{
    if (form_ == nullptr)
        return;
    Toggle(layout(), checked, form_->surfaceEditorFrame, form_->outputButtons, form_->cropEditorExpand,
           form_->surfaceEditorBigFrame, form_->croppingEditorBigFrame);
}
