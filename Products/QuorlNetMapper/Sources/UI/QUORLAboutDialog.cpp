#include "UI/QUORLAboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>

#include "About/ZelComponents.h"
#include "LibTools/Trace.h"

void Ui_QUORLAboutDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName("QUORLAboutDialog");
    dialog->resize(360, 257);
    auto* layout = new QVBoxLayout(dialog);
    const auto label = [dialog, layout](const char* name) {
        auto* created = new QLabel(dialog);
        created->setObjectName(name);
        created->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(created);
        return created;
    };
    labelProduct = label("labelProduct");
    QFont bold = labelProduct->font();
    bold.setWeight(75);
    labelProduct->setFont(bold);
    labelVersion = label("labelVersion");
    labelText1 = label("labelText1");
    labelText2 = label("labelText2");
    labelText2->setMinimumHeight(130);
    labelText2->setWordWrap(true);
    labelComponents = label("labelComponents");
    labelComponents->setTextFormat(Qt::RichText);
    labelComponents->setOpenExternalLinks(true);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    layout->addWidget(buttonBox);
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_QUORLAboutDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("QUORLAboutDialog", "About Zelkor QuorlNetMapper"));
    labelProduct->setText(QCoreApplication::translate("QUORLAboutDialog", "Zelkor QuorlNet Mapper"));
    labelVersion->setText(QCoreApplication::translate("QUORLAboutDialog", "Version 1.3.2 alpha"));
    labelText1->setText(QCoreApplication::translate("QUORLAboutDialog", "TextLabel"));
    labelText2->setText(QCoreApplication::translate("QUORLAboutDialog", "Team members info"));
}

QString QUORLAboutDialog::Unquoted(QString line)
{
    line.remove(QStringLiteral("u8\""));
    line.remove(QLatin1Char('"'));
    return line;
}

QUORLAboutDialog::QUORLAboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui_QUORLAboutDialog>())
{
    ui_->setupUi(this);
    ui_->labelComponents->setText(QString::fromStdString(Zel::LinkedComponentsHtml("QuorlNetMapper")));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint);
    QFile team(":/text/Docs/team.txt");
    if (!team.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Trace::UserLog(L"team.txt could not be read");
        return;
    }
    QTextStream text(&team);
    text.setCodec("UTF-8");
    QLabel* const labels[] = {ui_->labelText1, ui_->labelText2};
    for (QLabel* label : labels) {
        if (text.atEnd()) {
            break;
        }
        label->setText(Unquoted(text.readLine(512)));
    }
    // The component list fills the room the form keeps below the team line:
    // kept open, it would stand as an empty band between the two.
    ui_->labelText2->setMinimumHeight(0);
}

QUORLAboutDialog::~QUORLAboutDialog() = default;
