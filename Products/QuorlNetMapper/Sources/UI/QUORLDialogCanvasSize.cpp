#include "UI/QUORLDialogCanvasSize.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

void Ui_QUORLDialogCanvasSize::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QUORLDialogCanvasSize");
    dialog->resize(383, 133);
    auto* layout = new QVBoxLayout(dialog);
    label = new QLabel(dialog);
    label->setObjectName("label");
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    auto* grid = new QGridLayout();
    const auto spinBox = [dialog](const char* name) {
        auto* box = new QSpinBox(dialog);
        box->setObjectName(name);
        box->setRange(0, 65535);
        return box;
    };
    labelWidth = new QLabel(dialog);
    labelWidth->setObjectName("labelWidth");
    spinBoxWidth = spinBox("spinBoxWidth");
    labelHeight = new QLabel(dialog);
    labelHeight->setObjectName("labelHeight");
    spinBoxHeight = spinBox("spinBoxHeight");
    grid->addWidget(labelWidth, 0, 0);
    grid->addWidget(spinBoxWidth, 0, 1);
    grid->addWidget(labelHeight, 1, 0);
    grid->addWidget(spinBoxHeight, 1, 1);
    layout->addLayout(grid);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    layout->addWidget(buttonBox);
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_QUORLDialogCanvasSize::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QUORLDialogCanvasSize", "Canvas Size"));
    label->setText(QCoreApplication::translate("QUORLDialogCanvasSize", "Set image canvas size"));
    labelWidth->setText(QCoreApplication::translate("QUORLDialogCanvasSize", "Width"));
    labelHeight->setText(QCoreApplication::translate("QUORLDialogCanvasSize", "Height"));
}

QUORLDialogCanvasSize::QUORLDialogCanvasSize(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui_QUORLDialogCanvasSize>())
{
    ui_->setupUi(this);
}

QUORLDialogCanvasSize::~QUORLDialogCanvasSize() = default;

void QUORLDialogCanvasSize::SetDiplaySize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
    ui_->spinBoxWidth->setValue(width);
    ui_->spinBoxHeight->setValue(height);
}

void QUORLDialogCanvasSize::accept()
{
    width_ = ui_->spinBoxWidth->value();
    height_ = ui_->spinBoxHeight->value();
    QDialog::accept();
}
