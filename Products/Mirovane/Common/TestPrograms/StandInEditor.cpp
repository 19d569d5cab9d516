// Plays the video-mapping editor's side of the shared memory for tests, one
// command a line on standard input, one answer line each on standard output.
// Names are ASCII. Commands:
//
//   create <segment>        builds the segment: "ok <pid>", or "error"
//   zones <n> <w> <h>       the zones to publish: ids 1..n named "Zone <id>",
//                           each a whole frame of w x h: "ok"
//   zone <id> <sw> <sh> <x> <y> <cw> <ch> <name>
//                           adds one zone (source size, crop): "ok"
//   canvas <w> <h> <editorFullscreen>
//                           the canvas record to publish: "ok"
//   publish                 publishes the zones and the canvas size at once: "ok"
//   post <kind> [<value> [<name>]]
//                           one queued message (1 zones, 2 canvas, 3 rename
//                           zone <value> to <name>, 0 and 4 bare): "ok", or
//                           "busy" when the mutex is held or the slot full
//   mailbox                 takes the media server's message:
//                           "mailbox 1 <kind> <value>", or "mailbox 0"
//   state                   "state serverPresent=.. clientConnected=..
//                           canvasPublished=.. freshServer=.. clientPid=..
//                           serverPid=.. update=<full>,<kind>,<value>
//                           clientFullscreen=.. zones=<count>"
//   hold                    takes the mutex and keeps it: "ok held"; then
//                           only state, leave and quit, or SIGKILL
//   hostile-count <n>       writes n as the zone vector's raw element count
//                           and posts a zone update: "ok"
//   hostile-start <offset>  writes offset as the raw offset pointer to the
//                           first zone and posts a zone update: "ok"
//   hostile-names           fills every zone name without a terminator and
//                           posts a zone update: "ok"
//   leave                   leaves as the editor does on exit: "ok"
//   quit                    leaves and ends (so does the end of input)
//
// After a hostile command the segment is only fit for state, leave and quit.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Application/InterProcess/IPCSegmentServer.h"
#include "Application/InterProcess/SharedMutex.h"

using namespace QOX_IPC_DATA;

namespace {

void Answer(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
}

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

RenderZoneInfo MakeZone(uint32_t id, int32_t sourceWidth, int32_t sourceHeight, int32_t x, int32_t y, int32_t width,
                        int32_t height, const std::string& name)
{
    RenderZoneInfo zone{};
    const int32_t values[8] = {sourceWidth, sourceHeight, x, y, 0, 0, width, height};
    std::copy(std::begin(values), std::end(values), zone.values);
    zone.zoneId = id;
    const std::wstring wide = Widen(name.substr(0, RenderZoneInfo::kNameLength - 1));
    std::copy(wide.begin(), wide.end(), zone.name);
    return zone;
}

class StandIn {
public:
    void Run()
    {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "quit") {
                break;
            }
            Do(command, words);
        }
        held_.reset();
        if (server_) {
            server_->Leave();
        }
    }

private:
    void Do(const std::string& command, std::istringstream& words)
    {
        if (command == "create") {
            std::string name;
            words >> name;
            server_ = std::make_unique<IPCSegmentServer>(name);
            Answer(server_->Init() ? "ok " + std::to_string(::getpid()) : "error");
            return;
        }
        if (command == "zones") {
            int count = 0;
            int32_t width = 0;
            int32_t height = 0;
            words >> count >> width >> height;
            zones_.clear();
            for (int id = 1; id <= count; ++id) {
                zones_.push_back(MakeZone(static_cast<uint32_t>(id), width, height, 0, 0, width, height,
                                          "Zone " + std::to_string(id)));
            }
            Answer("ok");
            return;
        }
        if (command == "zone") {
            uint32_t id = 0;
            int32_t v[6] = {};
            std::string name;
            words >> id >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
            std::getline(words >> std::ws, name);
            zones_.push_back(MakeZone(id, v[0], v[1], v[2], v[3], v[4], v[5], name));
            Answer("ok");
            return;
        }
        if (command == "canvas") {
            int fullscreen = 0;
            words >> canvas_.width >> canvas_.height >> fullscreen;
            canvas_.editorFullscreen = static_cast<uint8_t>(fullscreen);
            Answer("ok");
            return;
        }
        if (!server_ || !server_->IsReady()) {
            Answer("error no segment");
            return;
        }
        if (command == "publish") {
            server_->Publish(zones_, canvas_.width, canvas_.height);
            Answer("ok");
        } else if (command == "post") {
            uint32_t kind = 0;
            uint32_t value = 0;
            std::string name;
            words >> kind >> value;
            std::getline(words >> std::ws, name);
            Answer(server_->WriteMessage(kind, value, zones_, canvas_, Widen(name)) ? "ok" : "busy");
        } else if (command == "mailbox") {
            const std::optional<ClientUpdate> taken = server_->TakeClientUpdate();
            Answer(taken ? "mailbox 1 " + std::to_string(taken->kind) + " " + std::to_string(taken->value)
                         : "mailbox 0");
        } else if (command == "state") {
            Answer(State());
        } else if (command == "hold") {
            held_ = std::make_unique<SharedLock>(server_->GetConnectionInfo()->mutex);
            Answer("ok held");
        } else if (command == "hostile-count" || command == "hostile-start") {
            uint64_t raw = 0;
            words >> raw;
            Corrupt([&] {
                const std::size_t at = command == "hostile-count" ? kZoneVectorSizeOffset : kZoneVectorStartOffset;
                std::memcpy(reinterpret_cast<unsigned char*>(server_->GetZones()) + at, &raw, sizeof raw);
            });
        } else if (command == "hostile-names") {
            Corrupt([&] {
                for (RenderZoneInfo& zone : *server_->GetZones()) {
                    std::fill(std::begin(zone.name), std::end(zone.name), L'A');
                }
            });
        } else if (command == "leave") {
            held_.reset();
            server_->Leave();
            Answer("ok");
        } else {
            Answer("error unknown command");
        }
    }

    // Breaks the zone records under the mutex and tells the media server;
    // answers once the mutex is free again.
    template <typename Damage>
    void Corrupt(Damage damage)
    {
        {
            SharedLock lock(server_->GetConnectionInfo()->mutex);
            damage();
            server_->GetUpdate()->full = 1;
            server_->GetUpdate()->kind = kZonesChanged;
        }
        Answer("ok");
    }

    std::string State()
    {
        std::unique_ptr<SharedLock> lock;
        if (!held_) {
            lock = std::make_unique<SharedLock>(server_->GetConnectionInfo()->mutex);
        }
        const SharedConnectionInfo& info = *server_->GetConnectionInfo();
        const Update& update = *server_->GetUpdate();
        std::ostringstream text;
        text << "state serverPresent=" << int{info.serverPresent} << " clientConnected=" << int{info.clientConnected}
             << " canvasPublished=" << int{info.canvasPublished} << " freshServer=" << int{info.freshServer}
             << " clientPid=" << info.clientPid << " serverPid=" << info.serverPid << " update=" << int{update.full}
             << "," << update.kind << "," << update.value
             << " clientFullscreen=" << int{server_->GetCanvas()->clientFullscreen}
             << " zones=" << server_->GetZones()->size();
        return text.str();
    }

    std::unique_ptr<IPCSegmentServer> server_;
    std::unique_ptr<SharedLock> held_;
    std::vector<RenderZoneInfo> zones_;
    CanvasInfo canvas_{};
};

} // namespace

int main()
{
    StandIn standIn;
    standIn.Run();
    return 0;
}
