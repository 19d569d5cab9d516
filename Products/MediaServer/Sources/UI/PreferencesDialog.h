#pragma once

#include <string>

// What the preferences dialog asks of the main frame once it closed with OK.
// The dialog keeps them between its runs; the frame lowers the two LED
// mapping flags once it reloaded the output mapping.
struct PreferencesDialogResult {
    bool restartEngine = false;
    bool restartApplication = false;
    bool quit = false;
    bool resetParameters = false;
    bool videoMappingChanged = false;
    bool quorlNetMappingChanged = false;
    bool strandelMappingChanged = false;
};

// The preferences dialog's companion-program launches, which the main
// frame's menu commands use too. The dialog itself joins this class with the
// preferences user interface.
//
// The programs lie in the "bin:" folder of the installed tree; each is
// started as a process of its own from an argument vector (no shell), and
// none is waited for.
class PreferencesDialog {
public:
    // The video-mapping editor, without arguments. 0 started, -1 failed.
    static int LaunchVideoMappingEditor();
    // The LED-protocol editor with "<library root>/QuorlNet/mappings.qrl".
    static int LaunchQuorlNetMapper();
    // The separate LED-mapping application with "<library root>/Strandel/mapping.stlm".
    static int LaunchStrandelApplication();
};

// The resolved "bin:" folder.
std::wstring GetBinFolderPath();
// Logs "launch application %s" and starts the program from the "bin:"
// folder without arguments. 0 started, -1 failed.
int LaunchBinProgram(const std::wstring& name);
