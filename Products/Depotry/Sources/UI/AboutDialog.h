#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The form of the about box.
class Ui_AboutDialog {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* infoLabel = nullptr;
    QLabel* labelVersion = nullptr;
    QLabel* label = nullptr;
    QLabel* labelTeam = nullptr;
    QLabel* labelComponents = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* okButton = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("AboutDialog"));
        dialog->resize(363, 257);
        verticalLayout = new QVBoxLayout(dialog);
        const auto add = [&](const char* name) {
            auto* text = new QLabel(dialog);
            text->setObjectName(QString::fromLatin1(name));
            text->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
            verticalLayout->addWidget(text);
            return text;
        };
        infoLabel = add("infoLabel");
        QFont bold = infoLabel->font();
        bold.setBold(true);
        infoLabel->setFont(bold);
        labelVersion = add("labelVersion");
        label = add("label");
        labelTeam = add("labelTeam");
        labelTeam->setMinimumHeight(130);
        labelTeam->setWordWrap(true);
        labelComponents = add("labelComponents");
        buttonLayout = new QHBoxLayout();
        buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        buttonLayout->addWidget(okButton);
        verticalLayout->addLayout(buttonLayout);
        retranslateUi(dialog);
        QObject::connect(okButton, SIGNAL(clicked()), dialog, SLOT(accept()));
    }

    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("AboutDialog", text); };
        dialog->setWindowTitle(tr("Dialog"));
        for (QLabel* text : {infoLabel, labelVersion, label, labelTeam}) {
            text->setText(tr("TextLabel"));
        }
        okButton->setText(tr("OK"));
    }
};

// The product's name, version and two lines of credits.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent);

    static QString ProductName() { return QStringLiteral("Zelkor Depotry"); }
    static QString ProductVersion() { return QStringLiteral("1.0.3"); }
    // A credits line as it is shown: the source-literal marks taken out.
    static QString CleanCreditsLine(QString line);

    const Ui_AboutDialog& form() const { return ui_; }

private:
    Ui_AboutDialog ui_;
};
