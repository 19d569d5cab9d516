/*
 * Serves dump requests in the handler process, one after the other. Init must succeed before Run,
 * since it checks the inherited socket and opens the database that answer writes to. Run then
 * receives a message, lets answer turn it into a stored report, and sends back "ok" with the
 * report name or "error" with a reason.
 */
#include "Breakpad/CrashHandlerServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Breakpad/CrashReport.h"

namespace Zel::Crash {

bool CrashHandlerServer::Init(const HandlerSettings& settings, std::string& error)
{
    settings_ = settings;
    int type = 0;
    socklen_t length = sizeof(type);
    // Confirms that the number passed on the command line really is a message socket, before
    // anything is written to disk.
    if (::getsockopt(settings_.clientFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET) {
        error = "descriptor " + std::to_string(settings_.clientFd) + " is not the client's socket";
        return false;
    }
    // The program made the database before it started this handler. A handler
    // that starts late, after the program ended and its folders were removed,
    // must not make them again.
    if (!database_.Init(settings_.database, CrashDatabase::Parents::kMustExist)
        || !database_.WriteFile(kHandlerSettingsFileName, RenderHandlerSettings(settings_, ::getpid()))) {
        error = database_.LastError();
        return false;
    }
    return true;
}

std::string CrashHandlerServer::answer(const std::string& message)
{
    const auto request = DecodeDumpRequest(message);
    // A malformed request still gets a reply; the client would otherwise wait until its timeout.
    if (!request) {
        return "error malformed request";
    }
    const std::string name = database_.WriteReport("dump", request->pid, RenderDumpReport(*request, settings_.annotations));
    return name.empty() ? "error " + database_.LastError() : "ok " + name;
}

int CrashHandlerServer::Run()
{
    std::string buffer(kMaxDumpRequestBytes, '\0');
    for (;;) {
        // With MSG_TRUNC recv returns the message's full length even when it did not fit, so an
        // oversized request is noticed instead of being decoded cut off.
        const ssize_t received = ::recv(settings_.clientFd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (received == 0) {
            return 0;
        }
        const std::string reply = static_cast<size_t>(received) > buffer.size()
            ? std::string("error request too large")
            : answer(buffer.substr(0, static_cast<size_t>(received)));
        if (::send(settings_.clientFd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0 && errno != EINTR) {
            // EPIPE means that the client left before its answer, which counts as a normal end.
            return errno == EPIPE ? 0 : 1;
        }
    }
}

} // namespace Zel::Crash
