#include "Depotry/DepotryConnectionSockets.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace Depotry {

namespace {

bool IsAcceptedOnPort(int fd, std::uint16_t port)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return false;
    }
    int listening = 0;
    socklen_t length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening != 0) {
        return false;
    }
    sockaddr_storage local{};
    socklen_t local_length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) {
        return false;
    }
    std::uint16_t local_port = 0;
    if (local.ss_family == AF_INET) {
        local_port = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    } else if (local.ss_family == AF_INET6) {
        local_port = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    } else {
        return false;
    }
    // A client of this process talking to the port has another local port.
    return local_port == port;
}

} // namespace

template <typename Visit>
int DepotryConnectionSockets::ForEach(Visit visit) const
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc/self/fd"), &::closedir);
    if (!folder) {
        return 0;
    }
    const int own = ::dirfd(folder.get());
    int found = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own) {
            continue;
        }
        if (IsAcceptedOnPort(static_cast<int>(fd), port_)) {
            visit(static_cast<int>(fd));
            ++found;
        }
    }
    return found;
}

int DepotryConnectionSockets::ShutDownAll() const
{
    return ForEach([](int fd) { ::shutdown(fd, SHUT_RDWR); });
}

int DepotryConnectionSockets::Count() const
{
    return ForEach([](int) {});
}

} // namespace Depotry
