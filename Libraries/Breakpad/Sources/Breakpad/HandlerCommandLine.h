#pragma once

#include <string>
#include <vector>

#include "Breakpad/CrashReporterSetup.h"

namespace Zel::Crash {

inline constexpr const char* kHandlerExecutableName = "crashpad_handler";
inline constexpr const char* kHandlerSettingsFileName = "handler_settings";
// The descriptor number under which the handler finds its end of the socket.
inline constexpr int kHandlerClientFd = 3;

// What the handler accepted from its command line.
struct HandlerSettings {
    std::string database;
    std::string url;
    Annotations annotations;
    bool uploadGzip = true;
    bool rateLimit = true;
    int clientFd = -1;
};

// The handler's argument vector (argv[0] first) without the client socket,
// which is added per start.
std::vector<std::string> BuildHandlerArguments(const std::string& handlerPath, const CrashReporterPlan& plan,
                                               const std::string& uploadEndpoint);
std::string ClientFdArgument(int fd);

// Reads the arguments after argv[0]; on failure error names the culprit.
bool ParseHandlerArguments(const std::vector<std::string>& arguments, HandlerSettings& settings, std::string& error);

// The "handler_settings" file: what this handler runs with, one key=value a line.
std::string RenderHandlerSettings(const HandlerSettings& settings, long handlerPid);

} // namespace Zel::Crash
