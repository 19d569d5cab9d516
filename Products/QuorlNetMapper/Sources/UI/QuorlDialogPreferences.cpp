/*
 * Shows the two project options as check boxes and writes them back on OK. The constructor fills
 * the boxes from the static members of QUORLProjectOptionsValues, and accept() is the one place
 * here that changes those members.
 */
#include "UI/QuorlDialogPreferences.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "Devices/DeviceModel.h"

namespace {

QString Translated(const char* text)
{
    return QCoreApplication::translate("QuorlDialogPreferences", text);
}

} // namespace

QuorlDialogPreferences::QuorlDialogPreferences(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QuorlDialogPreferences"));
    setWindowTitle(Translated("Preferences"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    bilinear_ = new QCheckBox(Translated("Use bilinear filtering"), this);
    bilinear_->setObjectName(QStringLiteral("checkBoxBilinear"));
    // Here 1 alone counts as on, whereas the box below takes any non-zero value as on.
    bilinear_->setChecked(QUORLProjectOptionsValues::useBilinear_ == 1);
    layout->addWidget(bilinear_);
    centre_ = new QCheckBox(Translated("Use device center as position"), this);
    centre_->setObjectName(QStringLiteral("checkBoxUseCenter"));
    centre_->setChecked(QUORLProjectOptionsValues::useCenterForPosition_ != 0);
    layout->addWidget(centre_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The slot is virtual, so OK runs the override below although QDialog::accept is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QuorlDialogPreferences::accept()
{
    QUORLProjectOptionsValues::useBilinear_ = bilinear_->isChecked() ? 1 : 0;
    QUORLProjectOptionsValues::useCenterForPosition_ = centre_->isChecked() ? 1 : 0;
    // The base call closes the dialog and emits accepted(), so the options are stored before it
    // and a handler of that signal already reads the new values.
    QDialog::accept();
}
