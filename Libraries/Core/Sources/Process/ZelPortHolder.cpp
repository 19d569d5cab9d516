/*
 * Finds the process behind a local port by joining two views in /proc: the socket table gives the
 * inodes on the port, and each process's descriptor links show who has one of them open. The first
 * match ends the search, so a socket shared by several processes is reported under one of them.
 */
#include "Process/ZelPortHolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace Zel {

namespace {

// The sockets that have the port as their local one: "socket:[inode]", as
// a process's descriptor links name them.
std::set<std::string> SocketsOnPort(bool udp, uint16_t port)
{
    std::set<std::string> sockets;
    std::ifstream table(udp ? "/proc/net/udp" : "/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        const size_t colon = local.find(':');
        // Inode 0 marks a socket that no descriptor refers to, so no process could match it.
        if (colon == std::string::npos || inode.empty() || inode == "0") {
            continue;
        }
        // The port follows the colon in hexadecimal: "0100007F:1F90" gives 8080.
        const unsigned long localPort = std::strtoul(local.c_str() + colon + 1, nullptr, 16);
        // 0A: listening.
        if (localPort == port && (udp || state == "0A")) {
            sockets.insert("socket:[" + inode + "]");
        }
    }
    return sockets;
}

} // namespace

std::string PortHolder(bool udp, uint16_t port)
{
    namespace fs = std::filesystem;
    const std::set<std::string> sockets = SocketsOnPort(udp, port);
    if (sockets.empty()) {
        return {};
    }
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        // Processes are the entries named by digits alone; others, such as "self", are passed
        // over.
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A descriptor directory that cannot be opened gives an empty loop, and the search goes on
        // with the next process.
        std::error_code unreadable;
        for (const fs::directory_entry& descriptor : fs::directory_iterator(process.path() / "fd", unreadable)) {
            // A descriptor may be closed between the listing and this read; it is then skipped.
            std::error_code gone;
            const fs::path target = fs::read_symlink(descriptor.path(), gone);
            if (!gone && sockets.count(target.string()) != 0) {
                std::string name;
                std::getline(std::ifstream(process.path() / "comm"), name);
                return "\"" + name + "\" (process " + pid + ")";
            }
        }
    }
    return {};
}

} // namespace Zel
