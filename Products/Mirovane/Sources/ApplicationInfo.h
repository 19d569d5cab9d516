#pragma once

#include <string>

// Who the editor is: its name and version, set once at start-up.
struct ApplicationVersion {
    int major_ = 0;
    int minor_ = 0;
    std::string revision_;
};

struct ApplicationInfo {
    using Version = ApplicationVersion;

    // Sets the name and version and builds the version string.
    static void Init();
    // major.minor, followed by "." and the revision when there is one.
    static std::string BuildVersionString(const Version& version);

    static inline std::string applicationName_;
    static inline Version versionNumber_;
    static inline std::string versionString_;
};
