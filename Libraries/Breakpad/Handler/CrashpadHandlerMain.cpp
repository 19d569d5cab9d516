// The crash handler process: started by the crash reporter of a program,
// it writes that program's on-demand reports and ends with it.
#include <cstdio>
#include <string>
#include <vector>

#include "Breakpad/CrashHandlerServer.h"
#include "Breakpad/HandlerCommandLine.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Zel::Crash::HandlerSettings settings;
    Zel::Crash::CrashHandlerServer server;
    std::string error;
    if (!Zel::Crash::ParseHandlerArguments(arguments, settings, error) || !server.Init(settings, error)) {
        std::fprintf(stderr, "%s: %s\n", Zel::Crash::kHandlerExecutableName, error.c_str());
        return 2;
    }
    return server.Run();
}
