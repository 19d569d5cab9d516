#include "UI/QoxAboutDialog.h"

#include <QFile>
#include <QTextStream>

#include "About/ZelComponents.h"
#include "ApplicationInfo.h"
#include "Log/ZelLog.h"
#include "ui_QoxAboutDialog.h"

// Outside any namespace: the macro declares the resource's own function.
static void RegisterTexts() { Q_INIT_RESOURCE(text); }

namespace {

constexpr qint64 kMaxCreditsLine = 512;

// The file keeps its lines as u8"..." literals.
QString Unquoted(QString line)
{
    return line.remove(QStringLiteral("u8\"")).remove(QLatin1Char('"'));
}

} // namespace

QoxAboutDialog::QoxAboutDialog(QWidget* parent)
    : QDialog(parent)
    , form_(std::make_unique<Ui_QoxAboutDialog>())
{
    RegisterTexts();
    form_->setupUi(this);
    const QString name = QString::fromStdString(ApplicationInfo::applicationName_);
    const QString version = QString::fromStdString(ApplicationInfo::versionString_);
    setWindowTitle(QStringLiteral("About ") + name + QStringLiteral(" ") + version);
    form_->infoLabel->setText(name);
    form_->labelVersion->setText(QStringLiteral("Version ") + version);
    // Rich text draws links in the application's pure blue, which does not
    // read on the box's dark grey: each link names a light blue of its own.
    QString components = QString::fromStdString(Zel::LinkedComponentsHtml("Mirovane"));
    components.replace(QStringLiteral("<a href="), QStringLiteral("<a style=\"color: #82beff\" href="));
    form_->labelComponents->setText(components);
    ShowCredits(QString::fromLatin1(kCreditsFile), *form_->labelNotice, *form_->labelTeam);
    // The component list fills the room the form keeps below the team line:
    // kept open, it would stand as an empty band between the two.
    form_->labelTeam->setMinimumHeight(0);
    // The team line wraps, and the layout's least size leaves out the lines
    // it wraps to: the dialog takes and keeps the height they need.
    adjustSize();
    setMinimumSize(size());
}

QoxAboutDialog::~QoxAboutDialog() = default;

void QoxAboutDialog::Launch()
{
    setModal(true);
    exec();
}

void QoxAboutDialog::ShowCredits(const QString& file, QLabel& notice, QLabel& team)
{
    QFile credits(file);
    if (!credits.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZEL_LOG_INFO("team.txt could not be read");
        return;
    }
    QTextStream stream(&credits);
    stream.setCodec("UTF-8");
    notice.setText(Unquoted(stream.readLine(kMaxCreditsLine)));
    team.setText(Unquoted(stream.readLine(kMaxCreditsLine)));
}
