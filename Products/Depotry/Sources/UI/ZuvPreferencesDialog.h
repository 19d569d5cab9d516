/*
 * Lays out a modal dialog with a "Warnings" group of four check boxes above Ok and Cancel, and
 * declares the dialog that keeps the matching bit mask. The form creates widgets and texts and
 * connects no signals itself. The dialog owns the form by value and lets callers read both the
 * stored mask and the widgets.
 */
#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <cstdint>

#include "UI/LightText.h"

// The form of the preferences.
class Ui_PreferencesDialog {
public:
    // The pointers are null until setupUi has run. The objects belong to their Qt parents, so the
    // form deletes nothing.
    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QFormLayout* formLayout = nullptr;
    QCheckBox* checkBoxWarnMove = nullptr;
    QCheckBox* checkBoxWarnDeleteAndOverwrite = nullptr;
    QCheckBox* checkBoxWarnUpload = nullptr;
    QCheckBox* checkBoxWarnLarge = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("PreferencesDialog"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->resize(400, 235);
        // The minimum wins over the width of 400 set just before, so the dialog opens at 450 by
        // 235.
        dialog->setMinimumWidth(450);
        dialog->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
        verticalLayout = new QVBoxLayout(dialog);
        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        formLayout = new QFormLayout(groupBox);
        // The layout row sets the place on screen, not the order of the calls. Rows 0 to 2 stay
        // empty.
        const auto box = [&](const char* name, int row) {
            auto* check = new QCheckBox(groupBox);
            check->setObjectName(QString::fromLatin1(name));
            LightText(*check);
            formLayout->setWidget(row, QFormLayout::LabelRole, check);
            return check;
        };
        checkBoxWarnMove = box("checkBoxWarnMove", 3);
        checkBoxWarnDeleteAndOverwrite = box("checkBoxWarnDeleteAndOverwrite", 4);
        checkBoxWarnUpload = box("checkBoxWarnUpload", 5);
        checkBoxWarnLarge = box("checkBoxWarnLarge", 6);
        verticalLayout->addWidget(groupBox);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttonBox->setCenterButtons(true);
        verticalLayout->addWidget(buttonBox);
        // Comes last because retranslateUi dereferences the group box and all four check boxes.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("PreferencesDialog", text); };
        dialog->setWindowTitle(tr("Preferences"));
        groupBox->setTitle(tr("Warnings"));
        checkBoxWarnDeleteAndOverwrite->setText(tr("Warn before delete and overwrite operations"));
        checkBoxWarnMove->setText(tr("Warn before move operations"));
        checkBoxWarnUpload->setText(tr("Warn before upload operations"));
        checkBoxWarnLarge->setText(tr("Warn before large operations"));
    }
};

// Chooses which operations ask for confirmation: bits 1, 2, 4 and 8 of the
// warning level; the other bits are kept as they are.
class ZuvPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    ZuvPreferencesDialog(std::uint32_t warningLevel, QWidget* parent);

    // Reads the stored mask, not the state of the check boxes.
    std::uint32_t warningLevel() const { return warningLevel_; }
    const Ui_PreferencesDialog& form() const { return ui_; }

public slots:
    void accept() override;

private:
    Ui_PreferencesDialog ui_;
    // As a mask, 5 has bits 1 and 4 set and bits 2 and 8 clear.
    std::uint32_t warningLevel_;
};
