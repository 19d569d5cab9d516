#include "UI/AboutDialog.h"

#include <QFile>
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
    // Rich text draws links in the application's pure blue, which does not
    // read on the box's dark grey: each link names a light blue of its own.
    QString components = QString::fromStdString(Zel::LinkedComponentsHtml("Depotry"));
    components.replace(QStringLiteral("<a href="), QStringLiteral("<a style=\"color: #82beff\" href="));
    ui_.labelComponents->setText(components);
    DepotryResources::Register();
    QFile team(QStringLiteral(":/text/Docs/team.txt"));
    if (team.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&team);
        stream.setCodec("UTF-8");
        ui_.label->setText(CleanCreditsLine(stream.readLine(512)));
        ui_.labelTeam->setText(CleanCreditsLine(stream.readLine(512)));
    }
    // The component list fills the room the form keeps below the team line:
    // kept open, it would stand as an empty band between the two.
    ui_.labelTeam->setMinimumHeight(0);
}

QString AboutDialog::CleanCreditsLine(QString line)
{
    line.remove(QStringLiteral("u8\""));
    line.remove(QLatin1Char('"'));
    return line;
}
