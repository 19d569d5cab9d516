/*
 * Reads a small XML file beside the program and turns the value attribute of its first node into a
 * mode and a matching QSettings store. Init only works out the path and hands over to
 * InitFromFile, which starts by dropping the earlier result, so a failed call leaves no mode and
 * no settings.
 */
#include "ApplicationMode.h"

#include <QCoreApplication>
#include <QSettings>
#include <tinyxml2.h>

#include "File/ZelQtFileName.h"
#include "Log/ZelLog.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kDefaultOrganisation = "Zelkor";
constexpr const char* kDefaultApplication = "Mirovane";
} // namespace

ApplicationMode& ApplicationMode::Instance()
{
    static ApplicationMode instance;
    return instance;
}

// Defined here, where QSettings is a complete type, as the owning pointer needs to delete it.
ApplicationMode::ApplicationMode() = default;
ApplicationMode::~ApplicationMode() = default;

fs::path ApplicationMode::ModeFile(const char* application)
{
    const char* name = application != nullptr ? application : kDefaultApplication;
    const fs::path folder = Zel::FileSystemPath(QCoreApplication::applicationDirPath());
    // Resolved as text only: a program in /opt/app/bin gives /opt/app/share/Mirovane/mode.xml.
    return (folder / ".." / "share" / name / "mode.xml").lexically_normal();
}

bool ApplicationMode::Init(const char* organisation, const char* application)
{
    return InitFromFile(ModeFile(application), organisation, application);
}

bool ApplicationMode::InitFromFile(const fs::path& modeFile, const char* organisation, const char* application)
{
    mode_ = kNone;
    settings_.reset();
    std::error_code error;
    if (!fs::is_regular_file(modeFile, error)) {
        ZEL_LOG_ERROR("Could not specify Qox Mode to Ovl or Jyr due to missing resource file, Exiting");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (document.LoadFile(modeFile.c_str()) != tinyxml2::XML_SUCCESS) {
        ZEL_LOG_ERROR("Could not parse XML file with Qox mode");
        return false;
    }
    // This is the first node of whatever sort, so an XML declaration or comment ahead of the
    // element ends in the error below.
    const tinyxml2::XMLNode* first = document.FirstChild();
    if (first == nullptr) {
        ZEL_LOG_ERROR("Could not find Mode in resource XML");
        return false;
    }
    const tinyxml2::XMLElement* element = first->ToElement();
    if (element == nullptr) {
        ZEL_LOG_ERROR("Could not Get element from resource node");
        return false;
    }
    const char* value = element->Attribute("value");
    const QString code = QString::fromUtf8(value != nullptr ? value : "");
    const QString org = QString::fromUtf8(organisation != nullptr ? organisation : kDefaultOrganisation);
    const QString app = QString::fromUtf8(application != nullptr ? application : kDefaultApplication);
    // A value that is neither code keeps kNone and null settings, and the result is still true.
    if (code == QLatin1String("Ovl")) {
        mode_ = kOrvelle;
        // The two modes keep separate settings: "MirovaneOvl" here, plain "Mirovane" below.
        settings_ = std::make_unique<QSettings>(org, app + QStringLiteral("Ovl"));
    } else if (code == QLatin1String("Jyr")) {
        mode_ = kPravion;
        settings_ = std::make_unique<QSettings>(org, app);
    }
    return true;
}
