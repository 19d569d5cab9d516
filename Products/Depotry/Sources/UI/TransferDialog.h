/*
 * Declares the transfer dialog together with the form class that builds its widgets. The dialog
 * holds the form by value, and its constructor calls setupUi before anything else, because the
 * widget pointers are null until then. The widgets belong to the dialog through Qt's parent links,
 * so the form frees nothing. Updates name a visual by folder and file slot, and that key leads to
 * its table row.
 */
#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>
#include <utility>

#include "Service/ServerConnectionHandler.h"
#include "UI/LightText.h"

// The form of the transfer list.
class Ui_TransferDialog {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QTableWidget* statusList = nullptr;
    QHBoxLayout* bottomLayout = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* transferStateLabel = nullptr;
    QCheckBox* ckAutoScroll = nullptr;
    QPushButton* cancelSync = nullptr;

    // Builds the widgets first and sets the texts last, through retranslateUi, which needs the
    // label, check box and button to exist. The column count, header stretch and button connection
    // are left to the TransferDialog constructor.
    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("TransferDialog"));
        dialog->resize(630, 420);
        dialog->setMinimumSize(630, 420);
        // The sheet names table items and the progress bar only; the check box gets its white
        // words from LightText.
        dialog->setStyleSheet(QStringLiteral("QTableWidget::item { color: white; }\n"
                                             "QProgressBar { color: white; }"));
        verticalLayout = new QVBoxLayout(dialog);
        statusList = new QTableWidget(dialog);
        statusList->setObjectName(QStringLiteral("statusList"));
        QFont font(QStringLiteral("MS Shell Dlg 2"));
        font.setPointSize(8);
        statusList->setFont(font);
        statusList->setFocusPolicy(Qt::NoFocus);
        statusList->setContextMenuPolicy(Qt::NoContextMenu);
        statusList->setSelectionMode(QAbstractItemView::NoSelection);
        statusList->setSelectionBehavior(QAbstractItemView::SelectRows);
        statusList->setGridStyle(Qt::NoPen);
        statusList->horizontalHeader()->setVisible(false);
        statusList->verticalHeader()->setVisible(false);
        verticalLayout->addWidget(statusList);

        // Made without a parent, this layout passes to the dialog's own layout in the addLayout
        // call below, so that call must stay.
        bottomLayout = new QHBoxLayout();
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setValue(0);
        bottomLayout->addWidget(progressBar);
        transferStateLabel = new QLabel(dialog);
        transferStateLabel->setObjectName(QStringLiteral("transferStateLabel"));
        transferStateLabel->setMinimumWidth(120);
        transferStateLabel->setAlignment(Qt::AlignCenter);
        bottomLayout->addWidget(transferStateLabel);
        ckAutoScroll = new QCheckBox(dialog);
        ckAutoScroll->setObjectName(QStringLiteral("ckAutoScroll"));
        ckAutoScroll->setChecked(false);
        LightText(*ckAutoScroll);
        bottomLayout->addWidget(ckAutoScroll);
        bottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        cancelSync = new QPushButton(dialog);
        cancelSync->setObjectName(QStringLiteral("cancelSync"));
        cancelSync->setMinimumSize(70, 15);
        bottomLayout->addWidget(cancelSync);
        verticalLayout->addLayout(bottomLayout);

        retranslateUi(dialog);
    }

    // Creates no widgets, so it can run again after a change of language, but it also puts the
    // status label back to its first text.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("TransferDialog", "Ongoing Transfers"));
        transferStateLabel->setText(QCoreApplication::translate("TransferDialog", "Transfer in progress..."));
        ckAutoScroll->setText(QCoreApplication::translate("TransferDialog", "Auto Scroll"));
        cancelSync->setText(QCoreApplication::translate("TransferDialog", "Cancel"));
    }
};

// One row per visual of a synchronisation, with its state, and the overall
// progress; the sync task feeds it.
class TransferDialog : public QDialog {
    Q_OBJECT
public:
    struct TransferStateEntry {
        // Index in statusList, which holds as long as rows are neither removed from the middle nor
        // sorted.
        int row = 0;
        Depotry::SyncStates state = Depotry::Queued;
        // Percent, kept within 0 to 100 by updateRowState.
        int progress = 0;
    };

    explicit TransferDialog(QWidget* parent);

    void addRow(int folderSlot, int fileSlot, const QString& name);
    void updateRowState(int folderSlot, int fileSlot, int progress, Depotry::SyncStates state);
    void rowFinished(int folderSlot, int fileSlot);
    bool hasErrors() const;
    void allTransfersComplete();
    void setTransferStatus(const QString& status);
    void updateTotalProgressState();
    void updateProgressBar(unsigned long value);
    static QString GetStateName(Depotry::SyncStates state);

    const Ui_TransferDialog& form() const { return ui_; }

signals:
    // Shares its name with the button in ui_, which is a separate thing. onCancelSync emits it
    // only until allTransfersComplete has been called.
    void cancelSync();

public slots:
    void onCancelSync(bool checked);

private:
    Ui_TransferDialog ui_;
    // Keyed by (folderSlot, fileSlot), so file slot 3 under folders 1 and 2 makes two entries.
    // addRow sizes the table to this map, which keeps one table row per entry.
    std::map<std::pair<int, int>, TransferStateEntry> rows_;
    bool allTransfersComplete_ = false;
};
