#include "UI/QUORLDialogConfirmation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

void Ui_QUORLDialogConfirmation::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QUORLDialogConfirmation");
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dialog->setFixedSize(400, 130);
    dialog->setModal(true);
    dialog->setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(5);
    layout->setContentsMargins(9, 20, 9, 9);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    frame = new QFrame(dialog);
    frame->setObjectName("frame");
    frame->setFixedWidth(40);
    frame->setFrameShape(QFrame::NoFrame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    labelIcon = new QLabel(frame);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setFixedSize(36, 32);
    labelIcon->setScaledContents(true);
    labelIcon->setPixmap(QPixmap(":/bitmaps/Bin/bitmaps/warning.png"));
    column->addWidget(labelIcon);
    column->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addWidget(frame);
    labelMessage = new QLabel(dialog);
    labelMessage->setObjectName("labelMessage");
    labelMessage->setTextFormat(Qt::PlainText);
    labelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelMessage->setWordWrap(true);
    labelMessage->setStyleSheet("");
    row->addWidget(labelMessage);
    layout->addLayout(row);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    buttonBox->setCenterButtons(false);
    layout->addWidget(buttonBox);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

QUORLDialogConfirmation::QUORLDialogConfirmation(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui_QUORLDialogConfirmation>())
{
    ui_->setupUi(this);
    setWindowTitle(title);
    ui_->labelMessage->setText(message);
}

QUORLDialogConfirmation::~QUORLDialogConfirmation() = default;
