/*
 * Builds a small modal form with two spin boxes for the width and height of a draft device. The
 * constructor lets the form class create and connect the widgets, then sets the starting size,
 * relabels the Ok button and puts one shared key filter on both spin boxes. Nothing is copied on
 * acceptance: the getters read the spin boxes directly, so they also return edited values after a
 * cancel.
 */
#include "UI/QUORLNewDraftDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

// Returning true ends the event here, before the spin box sees it. Typed numbers are not lost by
// this, since a spin box with default keyboard tracking updates its value while the user types.
bool InputFieldEnterFilter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are tested.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void Ui_QUORLNewDraftDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QUORLNewDraftDialog");
    dialog->setFixedSize(340, 160);
    dialog->setWindowIcon(QApplication::windowIcon());
    dialog->setContextMenuPolicy(Qt::NoContextMenu);
    dialog->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(dialog);
    frame = new QFrame(dialog);
    frame->setObjectName("frame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Plain);
    auto* panel = new QHBoxLayout(frame);
    labelIcon = new QLabel(frame);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setFixedSize(32, 32);
    labelIcon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    panel->addWidget(labelIcon);
    labelInfo = new QLabel(frame);
    labelInfo->setObjectName("labelInfo");
    labelInfo->setWordWrap(true);
    panel->addWidget(labelInfo);
    layout->addWidget(frame);
    auto* row = new QHBoxLayout();
    labelDimensions = new QLabel(dialog);
    labelDimensions->setObjectName("labelDimensions");
    row->addWidget(labelDimensions);
    spinBoxWidth = new QSpinBox(dialog);
    spinBoxWidth->setObjectName("spinBoxWidth");
    // The lower bound of 1 rules out an empty device; both fields share the range 1 to 600.
    spinBoxWidth->setRange(1, 600);
    row->addWidget(spinBoxWidth);
    labelBy = new QLabel(dialog);
    labelBy->setObjectName("labelBy");
    row->addWidget(labelBy);
    spinBoxHeight = new QSpinBox(dialog);
    spinBoxHeight->setObjectName("spinBoxHeight");
    spinBoxHeight->setRange(1, 600);
    row->addWidget(spinBoxHeight);
    row->addStretch();
    layout->addLayout(row);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    layout->addWidget(buttonBox);
    QWidget::setTabOrder(spinBoxWidth, spinBoxHeight);
    // Has to come after the labels are created, because retranslateUi() dereferences them without
    // a null check.
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_QUORLNewDraftDialog::retranslateUi(QDialog* dialog)
{
    // The form is no QObject and has no tr() of its own. Naming the dialog class as context puts
    // these texts in the same translation context as the dialog's own tr() calls.
    const auto tr = [](const char* text) { return QCoreApplication::translate("QUORLNewDraftDialog", text); };
    dialog->setWindowTitle(tr("Create Draft Device"));
    labelInfo->setText(tr("A Draft Device is a slot prepared in the canvas where a connected device with same size "
                          "can later be dropped on."));
    labelDimensions->setText(tr("Dimensions:"));
    labelBy->setText(tr(" x "));
}

QUORLNewDraftDialog::QUORLNewDraftDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui_QUORLNewDraftDialog>())
{
    ui_->setupUi(this);
    // Done before the dialog is shown, because setWindowFlags() hides a visible window.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint);
    ui_->spinBoxWidth->setValue(32);
    ui_->spinBoxHeight->setValue(32);
    // Only the text changes; the button keeps its accept role and still ends in QDialog::accept().
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Create"));
    auto* filter = new InputFieldEnterFilter(this);
    ui_->spinBoxWidth->installEventFilter(filter);
    ui_->spinBoxHeight->installEventFilter(filter);
}

QUORLNewDraftDialog::~QUORLNewDraftDialog() = default;

int QUORLNewDraftDialog::GetDraftWidth() const { return ui_->spinBoxWidth->value(); }

int QUORLNewDraftDialog::GetDraftHeight() const { return ui_->spinBoxHeight->value(); }
