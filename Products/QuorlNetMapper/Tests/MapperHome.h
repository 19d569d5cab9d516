#pragma once

#include <QSettings>
#include <QString>

#include <filesystem>
#include <fstream>

#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"

namespace MapperTest {

// A fresh home whose editor preferences point the server at 127.0.0.1 and
// every controller (127.0.0.2 to .4) and the player (127.0.0.5).
class Home {
public:
    Home()
    {
        std::filesystem::create_directories(Config() / "Zelkor" / "Pravion5");
        std::ofstream(Config() / "Zelkor" / "Pravion5" / "Quorl-Net.xml")
            << "<QuorlNet name=\"QuorlNetMapper\" address=\"127.0.0.1\" discoveryIntervalMs=\"50\" "
               "peerTimeoutMs=\"600\"><Discover address=\"127.0.0.2\"/><Discover address=\"127.0.0.3\"/>"
               "<Discover address=\"127.0.0.4\"/><Discover address=\"127.0.0.5\"/></QuorlNet>";
        // The toolkit reads the settings folder from the environment once per
        // process: each home names its own.
        const QString config = QString::fromStdString(Config().string());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }
    std::filesystem::path Root() const { return dir_.path(); }
    std::filesystem::path Config() const { return dir_.path() / "config"; }
    std::filesystem::path State() const { return dir_.path() / "state"; }
    // The editor's settings store in mode 0.
    std::filesystem::path SettingsFile() const { return Config() / "Zelkor" / "QuorlNetMapper.conf"; }

private:
    ZelTest::TempDir dir_;
    ZelTest::ScopedEnvironment config_{"XDG_CONFIG_HOME", (dir_.path() / "config").c_str()};
    ZelTest::ScopedEnvironment state_{"XDG_STATE_HOME", (dir_.path() / "state").c_str()};
};

} // namespace MapperTest
