/*
 * Controls a publisher running as a separate process through text commands, each sent as one
 * request with one answer. The constructor asks for the process id first, and most other calls
 * reduce the answer to success or failure. Connection() builds the matching record of a client,
 * into which that id can be put.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Application/InterProcess/QoxIPCData.h"
#include "ZelTest/StandInEditor.h"

// The media server's publishing end in a process of its own.
class Publisher {
public:
    Publisher() : process_(ZEL_ZONE_PUBLISHER)
    {
        // "pid 4711" loses its first four characters and gives 4711; an answer of any other form
        // leaves 0.
        const std::string answer = process_.Send("pid");
        pid_ = answer.rfind("pid ", 0) == 0 ? std::stoull(answer.substr(4)) : 0;
    }
    uint64_t Pid() const { return pid_; }
    bool Zone(uint32_t id) { return process_.Send("zone " + std::to_string(id)) == "ok"; }
    bool Named(const std::string& name, const std::string& program = "Pravion")
    {
        return process_.Send("named " + name + " " + program) == "ok";
    }
    bool Drop(const std::string& which) { return process_.Send("drop " + which) == "ok"; }
    bool Frame(const std::string& which, int w, int h, const char* top, const char* bottom)
    {
        return process_.Send("frame " + which + " " + std::to_string(w) + " " + std::to_string(h) + " " + top + " " +
                             bottom)
                   .rfind("ok ", 0) == 0;
    }
    int Clients(const std::string& which)
    {
        const std::string answer = process_.Send("clients " + which);
        // -1 stands for an answer that is not a count, so it can be told from 0 clients.
        return answer.rfind("clients ", 0) == 0 ? std::stoi(answer.substr(8)) : -1;
    }
    void Kill() { process_.Kill(); }

private:
    ZelTest::StandInEditor process_;
    uint64_t pid_ = 0;
};

namespace ZonePublisherProcess {

// What the shared-memory server reports of the media server's process.
inline QOX_IPC_DATA::ConnectionInfo Connection(bool connected, uint64_t pid)
{
    QOX_IPC_DATA::ConnectionInfo info{};
    info.serverPresent = 1;
    info.clientConnected = connected ? 1 : 0;
    info.clientPid = pid;
    return info;
}

} // namespace ZonePublisherProcess
