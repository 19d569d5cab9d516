#include "UI/QUORLDialogSplitDevice.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

void Ui_QUORLDialogSplitDevice::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QUORLDialogSplitDevice");
    dialog->resize(246, 93);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout();
    label = new QLabel(dialog);
    label->setObjectName("label");
    row->addWidget(label);
    spinBox = new QSpinBox(dialog);
    spinBox->setObjectName("spinBox");
    spinBox->setMaximumWidth(73);
    row->addWidget(spinBox);
    layout->addLayout(row);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    layout->addWidget(buttonBox);
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_QUORLDialogSplitDevice::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QUORLDialogSplitDevice", "Split device"));
    label->setText(QCoreApplication::translate("QUORLDialogSplitDevice", "Split position:"));
}

QUORLDialogSplitDevice::QUORLDialogSplitDevice(int length, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui_QUORLDialogSplitDevice>())
    , splitPosition_(length / 2)
{
    ui_->setupUi(this);
    ui_->spinBox->setMinimum(1);
    ui_->spinBox->setMaximum(length - 1);
    ui_->spinBox->setValue(length / 2);
    connect(ui_->spinBox, qOverload<int>(&QSpinBox::valueChanged), this, &QUORLDialogSplitDevice::valueChanged);
    ui_->spinBox->installEventFilter(this);
    // A device of one pixel has nothing to cut.
    setOKButtonEnabled(length > 1);
}

QUORLDialogSplitDevice::~QUORLDialogSplitDevice() = default;

void QUORLDialogSplitDevice::valueChanged(int value)
{
    setOKButtonEnabled(true);
    splitPosition_ = value;
}

void QUORLDialogSplitDevice::setOKButtonEnabled(bool enabled)
{
    if (QPushButton* ok = ui_->buttonBox->button(QDialogButtonBox::Ok)) {
        ok->setEnabled(enabled);
    }
}

void QUORLDialogSplitDevice::accept() { QDialog::accept(); }

bool QUORLDialogSplitDevice::eventFilter(QObject* watched, QEvent* event)
{
    // Paints are passed over: setting the value repaints the box, which
    // would run the check again for ever.
    if (watched == ui_->spinBox && event->type() != QEvent::InputMethodQuery && event->type() != QEvent::Paint) {
        const QString text = ui_->spinBox->text();
        if (text.isEmpty() || text.toInt() == 0) {
            ui_->spinBox->setValue(1);
            ui_->spinBox->clear();
            setOKButtonEnabled(false);
        } else {
            setOKButtonEnabled(true);
        }
    }
    return QDialog::eventFilter(watched, event);
}
