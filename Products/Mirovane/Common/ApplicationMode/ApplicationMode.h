#pragma once

#include <filesystem>
#include <memory>

class QSettings;

// Which host product the editor works for, read once at start-up from the
// mode file in the program's resource folder, and the settings store that
// goes with it. The video-mapping editor and the LED-protocol editor share
// it; each names its own application (and so its resource folder).
class ApplicationMode {
public:
    enum Mode { kPravion = 0, kOrvelle = 1, kNone = 2 };

    // The one instance of the process, made on first use with mode 2.
    static ApplicationMode& Instance();

    ApplicationMode(const ApplicationMode&) = delete;
    ApplicationMode& operator=(const ApplicationMode&) = delete;
    ~ApplicationMode();

    // Reads "<program folder>/../share/<application>/mode.xml" (application
    // defaults to "Mirovane", organisation to "Zelkor"). False, with a log
    // line, when the file is missing or is no mode file.
    bool Init(const char* organisation = nullptr, const char* application = nullptr);
    // The same from a given mode file.
    bool InitFromFile(const std::filesystem::path& modeFile, const char* organisation = nullptr,
                      const char* application = nullptr);

    // The mode file Init reads for that application.
    static std::filesystem::path ModeFile(const char* application = nullptr);

    int GetMode() const { return mode_; }
    // Null until Init has read "Jyr" or "Ovl".
    QSettings* GetSettings() const { return settings_.get(); }

private:
    ApplicationMode();

    int mode_ = kNone;
    std::unique_ptr<QSettings> settings_;
};
