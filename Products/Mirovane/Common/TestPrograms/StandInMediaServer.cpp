// Plays the media server's side of the video-mapping editor's shared memory
// for tests, with the media server's own client of it, one command a line on
// standard input, one answer line each on standard output. Commands:
//
//   fullscreen <0|1>    the engine mode the client registers with: "ok"
//   connect             enables the link: "ok <connected 0|1>"
//   poll                one heartbeat, a second after the last: "ok <connected>"
//   zones               "zones <count> <id>=<name> ..." (names in ASCII)
//   sizes               "sizes <count> <id>=<width>x<height> ..." (the
//                       size each zone's frame is rendered at)
//   canvas              "canvas <width> <height> <editorFullscreen>"
//   notices             the notices since the last call: "notices <kind> ..."
//   black <0|1>         posts a blackout request: "ok"
//   hold                takes the segment's mutex and keeps it: "ok held"
//   release             lets it go: "ok"
//   quit                ends (so does the end of input)
#include <unistd.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/interprocess/managed_shared_memory.hpp>

#include "Application/InterProcess/IPCManager.h"
#include "Application/InterProcess/SharedMutex.h"
#include "SystemAdapters/Linux/LinuxSystem.h"

using namespace QOX_IPC_DATA;

namespace {

void Answer(const std::string& line) { std::cout << line << '\n' << std::flush; }

class NoticeRecorder : public T_CallbackObserver<NoticeRecorder> {
public:
    explicit NoticeRecorder(IPCManager& manager) { RegisterCallback(&manager.GetNotifier(), &NoticeRecorder::OnNotice); }
    std::string Take()
    {
        std::string line = "notices";
        for (int32_t kind : kinds_)
            line += " " + std::to_string(kind);
        kinds_.clear();
        return line;
    }

private:
    void OnNotice(Observable*, ObservableData* data)
    {
        kinds_.push_back(static_cast<IPCManager::IPCManagerNotifier::Data*>(data)->GetKind());
    }
    std::vector<int32_t> kinds_;
};

// The segment's mutex held from outside the client, as a busy media server
// would hold it.
class Holder {
public:
    bool Hold()
    {
        try {
            segment_ = std::make_unique<boost::interprocess::managed_shared_memory>(boost::interprocess::open_only,
                                                                                    kSegmentName);
        } catch (const boost::interprocess::interprocess_exception&) {
            return false;
        }
        auto* info = segment_->find<SharedConnectionInfo>(kConnectionInfoName).first;
        if (!info)
            return false;
        lock_ = std::make_unique<SharedLock>(info->mutex);
        return true;
    }
    void Release()
    {
        lock_.reset();
        segment_.reset();
    }

private:
    std::unique_ptr<boost::interprocess::managed_shared_memory> segment_;
    std::unique_ptr<SharedLock> lock_;
};

} // namespace

int main()
{
    System::Install(std::make_shared<LinuxSystem>());
    {
        IPCManager client;
        NoticeRecorder notices(client);
        Holder holder;
        double now = 1.0;
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "fullscreen") {
                int mode = 0;
                words >> mode;
                client.SetEngineMode(mode);
                Answer("ok");
            } else if (command == "connect") {
                client.Enable(true);
                Answer("ok " + std::to_string(client.IsConnected()));
            } else if (command == "poll") {
                now += 1.0;
                client.Poll(&now);
                Answer("ok " + std::to_string(client.IsConnected()));
            } else if (command == "zones") {
                std::string answer = "zones " + std::to_string(client.GetZones().size());
                for (const RenderZoneInfo& zone : client.GetZones()) {
                    const std::wstring name(zone.name);
                    answer += " " + std::to_string(zone.zoneId) + "=" + std::string(name.begin(), name.end());
                }
                Answer(answer);
            } else if (command == "sizes") {
                std::string answer = "sizes " + std::to_string(client.GetZones().size());
                for (const RenderZoneInfo& zone : client.GetZones()) {
                    answer += " " + std::to_string(zone.zoneId) + "=" + std::to_string(zone.values[0]) + "x" +
                              std::to_string(zone.values[1]);
                }
                Answer(answer);
            } else if (command == "canvas") {
                const CanvasInfo& canvas = client.GetCanvas();
                Answer("canvas " + std::to_string(canvas.width) + " " + std::to_string(canvas.height) + " " +
                       std::to_string(canvas.editorFullscreen));
            } else if (command == "notices") {
                Answer(notices.Take());
            } else if (command == "black") {
                int on = 0;
                words >> on;
                client.SendBlackout(on != 0);
                Answer("ok");
            } else if (command == "hold") {
                Answer(holder.Hold() ? "ok held" : "error");
            } else if (command == "release") {
                holder.Release();
                Answer("ok");
            } else if (command == "quit") {
                break;
            } else {
                Answer("error");
            }
        }
    }
    System::Release();
    return 0;
}
