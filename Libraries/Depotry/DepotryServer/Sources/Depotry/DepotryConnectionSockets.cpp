#include "Depotry/DepotryConnectionSockets.h"

// Boost's asio headers use std::exchange without including its header.
#include <utility>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

#include <boost/asio/detail/scheduler.hpp>
#include <boost/asio/post.hpp>
#include <pplx/threadpool.h>

namespace Depotry {

namespace {

// Longer than any pool task of ours runs; a pool that is not all free by then
// is left alone.
constexpr std::chrono::seconds kHoldLimit{2};

constexpr const char* kListenState = "0A";

// The socket inodes of the table's connections on the local port.
void AddConnectionInodes(const char* table, std::uint16_t port, std::vector<unsigned long>& inodes)
{
    std::ifstream file(table);
    std::string line;
    std::getline(file, line); // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
            continue;
        }
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos || state == kListenState || inode == 0) {
            continue;
        }
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port) {
            inodes.push_back(inode);
        }
    }
}

// The socket inode a descriptor link names ("socket:[1234]"), or 0.
unsigned long SocketInode(int folder, const char* name)
{
    char link[64];
    const ssize_t length = ::readlinkat(folder, name, link, sizeof link - 1);
    if (length <= 0) {
        return 0;
    }
    link[length] = '\0';
    constexpr std::string_view kPrefix = "socket:[";
    if (std::string_view(link, static_cast<std::size_t>(length)).substr(0, kPrefix.size()) != kPrefix) {
        return 0;
    }
    return std::strtoul(link + kPrefix.size(), nullptr, 10);
}

// Runs work while every thread of the HTTP library's pool waits in a task of
// ours: the library does all its socket work on that pool, so meanwhile it
// neither accepts nor closes a connection. The pool's tasks end in the order
// they arrived; ours take their place behind them. False, without running
// work, when the pool's threads do not all come free in time.
template <typename Work>
bool WhileTheLibraryWaits(Work work)
{
    boost::asio::io_context& pool = crossplat::threadpool::shared_instance().service();
    // The pool is made with as many threads as its hint says.
    const int threads = boost::asio::use_service<boost::asio::detail::scheduler>(pool).concurrency_hint();
    if (threads <= 0 || threads > 4096) {
        return false;
    }
    // A pool thread that stops the server holds itself.
    const int needed = threads - (pool.get_executor().running_in_this_thread() ? 1 : 0);
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0;
        bool open = false;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < needed; ++i) {
        boost::asio::post(pool, [gate] {
            std::unique_lock lock(gate->mutex);
            ++gate->waiting;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->open; });
        });
    }
    bool held = false;
    {
        std::unique_lock lock(gate->mutex);
        held = gate->changed.wait_for(lock, kHoldLimit, [&] { return gate->waiting == needed; });
    }
    if (held) {
        work();
    }
    std::lock_guard lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
    return held;
}

} // namespace

std::vector<int> DepotryConnectionSockets::Descriptors() const
{
    std::vector<unsigned long> inodes;
    AddConnectionInodes("/proc/self/net/tcp", port_, inodes);
    AddConnectionInodes("/proc/self/net/tcp6", port_, inodes);
    std::vector<int> descriptors;
    if (inodes.empty()) {
        return descriptors;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc/self/fd"), &::closedir);
    if (!folder) {
        return descriptors;
    }
    const int own = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get())) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own) {
            continue;
        }
        const unsigned long inode = SocketInode(own, entry->d_name);
        if (inode != 0 && std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) {
            descriptors.push_back(static_cast<int>(fd));
        }
    }
    return descriptors;
}

bool DepotryConnectionSockets::ShutDownAll() const
{
    return WhileTheLibraryWaits([this] {
        for (const int fd : Descriptors()) {
            ::shutdown(fd, SHUT_RDWR);
        }
    });
}

int DepotryConnectionSockets::Count() const
{
    return static_cast<int>(Descriptors().size());
}

} // namespace Depotry
