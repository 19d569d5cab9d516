/*
 * Runs a progress bar whose maximum is the sum of the work announced so far: increaseMaximum
 * raises it and brings up the dialog, setValue moves the bar and ends the run on reaching the
 * maximum, and done zeroes both for the next run.
 */
#include "UI/ZuvProgressDialog.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>

ZuvProgressDialog::ZuvProgressDialog(const QString& label, bool autoClose, QWidget* parent)
    : QDialog(parent)
    , autoClose_(autoClose)
{
    ui_.setupUi(this);
    ui_.label->setText(label);
    ui_.progressBar->setMaximum(0);
    if (QPushButton* cancel = ui_.buttonBox->button(QDialogButtonBox::Cancel)) {
        cancel->setMinimumSize(70, 15);
    }
}

void ZuvProgressDialog::increaseMaximum(unsigned long count, bool delayed)
{
    ui_.progressBar->setMaximum(ui_.progressBar->maximum() + static_cast<int>(count));
    if (delayed) {
        QTimer::singleShot(500, this, SLOT(showIfUnfinished()));
    } else {
        show();
    }
}

void ZuvProgressDialog::showIfUnfinished()
{
    // A delayed timer may fire after the dialog has closed; done left 0 and 0, so nothing reopens.
    if (ui_.progressBar->value() < ui_.progressBar->maximum()) {
        show();
    }
}

void ZuvProgressDialog::setValue(int value)
{
    ui_.progressBar->setValue(value);
    if (value == ui_.progressBar->maximum()) {
        if (autoClose_) {
            accept();
        } else {
            ui_.buttonBox->setEnabled(false);
        }
    }
}

int ZuvProgressDialog::value() const
{
    // An untouched bar reads -1; the count of finished work is 0 then.
    return std::max(ui_.progressBar->value(), 0);
}

void ZuvProgressDialog::setLabelText(const QString& text)
{
    ui_.label->setText(text);
}

bool ZuvProgressDialog::isFinished() const
{
    return value() == ui_.progressBar->maximum();
}

void ZuvProgressDialog::done(int result)
{
    // Lowering the maximum below the value makes the bar reset itself to -1, so the value is set
    // second.
    ui_.progressBar->setMaximum(0);
    ui_.progressBar->setValue(0);
    QDialog::done(result);
}
