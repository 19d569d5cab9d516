#include "UI/ErrorMessageDialog.h"

#include <QStyle>

ErrorMessageDialog::ErrorMessageDialog(QWidget* parent)
    : QDialog(parent)
{
    ui_.setupUi(this);
    QFont font = ui_.errorText->font();
    font.setPointSize(std::max(1, font.pointSize() - 3));
    ui_.errorText->setFont(font);
    ui_.buttonBox->setFont(font);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    const QPixmap pixmap = icon.pixmap(extent, extent);
    ui_.errorIcon->setPixmap(pixmap);
    ui_.errorIcon->setMinimumSize(pixmap.size());
    if (QPushButton* ok = ui_.buttonBox->button(QDialogButtonBox::Ok)) {
        connect(ok, SIGNAL(pressed()), this, SLOT(accept()));
    }
    connect(ui_.errorDetails, SIGNAL(toggled(bool)), this, SLOT(showDetails(bool)));
    ui_.errorDetailsList->hide();
    adjustSize();
}

void ErrorMessageDialog::displayErrorMessage(const QString& message, const QStringList& details)
{
    ui_.errorDetails->setChecked(false);
    ui_.errorText->setText(message);
    ui_.errorDetailsList->clear();
    ui_.errorDetailsList->setPlainText(details.join(QLatin1Char('\n')));
    if (details.isEmpty()) {
        ui_.errorDetails->setEnabled(false);
        ui_.errorDetails->hide();
    }
    fitMinimumSize();
}

void ErrorMessageDialog::fitMinimumSize()
{
    // The least size the dialog declares holds its text, details and OK.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(372, 74)));
}

void ErrorMessageDialog::showDetails(bool show)
{
    ui_.errorDetails->setText(show ? tr("Hide Details <<") : tr("Show Details >>"));
    ui_.errorDetailsList->setVisible(show);
    fitMinimumSize();
    adjustSize();
}
