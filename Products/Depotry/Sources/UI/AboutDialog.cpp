#include "UI/AboutDialog.h"

#include <QColor>
#include <QFile>
#include <QPalette>
#include <QTextStream>

#include "About/ZelComponents.h"
#include "UI/DepotryResources.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    ui_.setupUi(this);
    setWindowTitle(tr("About ") + ProductName() + QLatin1Char(' ') + ProductVersion());
    ui_.infoLabel->setText(ProductName());
    ui_.labelVersion->setText(tr("Version ") + ProductVersion());
    ui_.labelComponents->setTextFormat(Qt::RichText);
    ui_.labelComponents->setOpenExternalLinks(true);
    ui_.labelComponents->setText(QString::fromStdString(Zel::LinkedComponentsHtml("Depotry")));
    // The toolkit's pure blue does not read on the box's dark grey.
    QPalette links = ui_.labelComponents->palette();
    links.setColor(QPalette::Link, QColor(130, 190, 255));
    ui_.labelComponents->setPalette(links);
    DepotryResources::Register();
    QFile team(QStringLiteral(":/text/Docs/team.txt"));
    if (team.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&team);
        stream.setCodec("UTF-8");
        ui_.label->setText(CleanCreditsLine(stream.readLine(512)));
        ui_.labelTeam->setText(CleanCreditsLine(stream.readLine(512)));
    }
}

QString AboutDialog::CleanCreditsLine(QString line)
{
    line.remove(QStringLiteral("u8\""));
    line.remove(QLatin1Char('"'));
    return line;
}
