#pragma once

class QSettings;

// The editor's three switches, kept in the mode's settings store.
class QoxPreferences {
public:
    static constexpr const char* kRelocateKey = "autRelocateGUI";
    static constexpr const char* kLaunchAtStartupKey = "launchAtStartup";
    static constexpr const char* kMultisamplingKey = "multisampling";

    bool Init() { return true; }
    // Without a store (mode 2) the toolkit's default store is used for the call.
    void ReadSettings(QSettings* settings);
    void WriteSettings(QSettings* settings) const;
    void Destroy() {}

    bool relocateInterface_ = true;
    bool fullScreenAtStartup_ = true;
    bool multisampling_ = true;
};
