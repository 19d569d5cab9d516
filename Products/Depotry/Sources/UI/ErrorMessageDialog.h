#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>

// The form of the error report.
class Ui_ErrorMessageDialog {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* topLayout = nullptr;
    QLabel* errorIcon = nullptr;
    QLabel* errorText = nullptr;
    QTextBrowser* errorDetailsList = nullptr;
    QHBoxLayout* bottomLayout = nullptr;
    QPushButton* errorDetails = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("ErrorMessageDialog"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setModal(true);
        dialog->setMinimumSize(372, 74);
        dialog->setContextMenuPolicy(Qt::NoContextMenu);
        verticalLayout = new QVBoxLayout(dialog);
        topLayout = new QHBoxLayout();
        topLayout->setSizeConstraint(QLayout::SetFixedSize);
        topLayout->setContentsMargins(0, 0, 0, 0);
        errorIcon = new QLabel(dialog);
        errorIcon->setObjectName(QStringLiteral("errorIcon"));
        errorIcon->setMinimumSize(32, 32);
        errorIcon->setAlignment(Qt::AlignCenter);
        topLayout->addWidget(errorIcon);
        errorText = new QLabel(dialog);
        errorText->setObjectName(QStringLiteral("errorText"));
        errorText->setMinimumSize(340, 40);
        errorText->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
        errorText->setWordWrap(true);
        // Texts from the network are shown as they stand.
        errorText->setTextFormat(Qt::PlainText);
        topLayout->addWidget(errorText);
        verticalLayout->addLayout(topLayout);
        errorDetailsList = new QTextBrowser(dialog);
        errorDetailsList->setObjectName(QStringLiteral("errorDetailsList"));
        verticalLayout->addWidget(errorDetailsList);
        bottomLayout = new QHBoxLayout();
        bottomLayout->setSizeConstraint(QLayout::SetFixedSize);
        errorDetails = new QPushButton(dialog);
        errorDetails->setObjectName(QStringLiteral("errorDetails"));
        errorDetails->setCheckable(true);
        errorDetails->setMinimumWidth(90);
        bottomLayout->addWidget(errorDetails);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        buttonBox->setCenterButtons(false);
        bottomLayout->addWidget(buttonBox);
        verticalLayout->addLayout(bottomLayout);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("ErrorMessageDialog", "Error"));
        errorDetails->setText(QCoreApplication::translate("ErrorMessageDialog", "Show Details >>"));
    }
};

// An error message with the critical icon and, behind a toggle, its details.
class ErrorMessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit ErrorMessageDialog(QWidget* parent);

    void displayErrorMessage(const QString& message, const QStringList& details);

    const Ui_ErrorMessageDialog& form() const { return ui_; }

public slots:
    void showDetails(bool show);

private:
    void fitMinimumSize();
    Ui_ErrorMessageDialog ui_;
};
