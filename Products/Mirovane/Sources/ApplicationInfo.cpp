/*
 * Fills in the static application name and version; Init must run before they are read, and 1, 3,
 * "4" becomes "1.3.4".
 */
#include "ApplicationInfo.h"

void ApplicationInfo::Init()
{
    applicationName_ = "Mirovane";
    versionNumber_ = Version{1, 3, "4"};
    versionString_ = BuildVersionString(versionNumber_);
}

std::string ApplicationInfo::BuildVersionString(const Version& version)
{
    std::string text = std::to_string(version.major_) + "." + std::to_string(version.minor_);
    if (!version.revision_.empty())
        text += "." + version.revision_;
    return text;
}
