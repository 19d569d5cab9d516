/*
 * Lays out a small modal window with a label, a bar and a Cancel button, and declares the dialog
 * that runs it; the button box leads to accept and reject, which QDialog passes on to the
 * overridden done, so a cancelled run gets the same reset as a finished one.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

// The form of the progress dialog.
class Ui_ZuvProgressDialog {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("ZuvProgressDialog"));
        dialog->resize(306, 87);
        // Makes show() modal too; unlike exec(), it returns to the caller at once.
        dialog->setModal(true);
        verticalLayout = new QVBoxLayout(dialog);
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        verticalLayout->addWidget(label);
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setValue(0);
        verticalLayout->addWidget(progressBar);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
        verticalLayout->addWidget(buttonBox);
        retranslateUi(dialog);
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("ZuvProgressDialog", "Downloading"));
    }
};

// A modal progress bar whose maximum grows as work is added; it can close
// itself at the end, and every close resets it for reuse.
class ZuvProgressDialog : public QDialog {
    Q_OBJECT
public:
    ZuvProgressDialog(const QString& label, bool autoClose, QWidget* parent);

    void increaseMaximum(unsigned long count, bool delayed);
    void setValue(int value);
    int value() const;
    void setLabelText(const QString& text);
    // Also true before work is announced, when value and maximum are both 0.
    bool isFinished() const;

    const Ui_ZuvProgressDialog& form() const { return ui_; }

public slots:
    void done(int result) override;

private slots:
    // The timer finds this slot by its name as text, so a rename fails at run time and not in the
    // build.
    void showIfUnfinished();

private:
    Ui_ZuvProgressDialog ui_;
    // When false, reaching the maximum leaves the dialog open with its button box disabled.
    bool autoClose_ = false;
};
