// Publishes frame-sharing servers as the media server publishes its render
// zones, for the editor's tests, one command a line on standard input, one
// answer line each on standard output:
//
//   pid                      "pid <pid>"
//   zone <id>                publishes the zone's server "_<pid>_<id>" as
//                            the program "Pravion": "ok", or "error"
//   named <name> [<program>] publishes a server of any name, as "Pravion" or
//                            the program given: "ok", or "error"
//   drop <id>|<name>         withdraws that server: "ok"
//   frame <id>|<name> <w> <h> <top> <bottom>
//                            one frame of w x h, its top half in the colour
//                            top, its bottom half in bottom (both hex RRGGBB):
//                            "ok <frame number>", or "error"
//   clients <id>|<name>      "clients <count>"
//   quit                     ends (so does the end of input)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "FrameSharing/SharedFrameSegment.h"

using FrameSharing::ChannelKind;
using FrameSharing::SegmentPublisher;

namespace {

void Answer(const std::string& line)
{
    std::cout << line << '\n' << std::flush;
}

// A zone id stands for its server's name, as the media server names it.
std::string ServerName(const std::string& word)
{
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
        std::string name = "_";
        name += std::to_string(::getpid());
        name += '_';
        name += word;
        return name;
    }
    return word;
}

void Fill(uint8_t* pixel, uint32_t rgb)
{
    pixel[0] = static_cast<uint8_t>(rgb & 0xFF);
    pixel[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
    pixel[2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
    pixel[3] = 255;
}

} // namespace

int main()
{
    std::map<std::string, std::unique_ptr<SegmentPublisher>> servers;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "pid") {
            Answer("pid " + std::to_string(::getpid()));
        } else if (command == "zone" || command == "named") {
            std::string word;
            std::string program = "Pravion";
            words >> word >> program;
            const std::string name = ServerName(word);
            auto publisher = SegmentPublisher::Create(ChannelKind::kServer, name, false, program);
            if (publisher) {
                servers[name] = std::move(publisher);
            }
            Answer(servers.count(name) != 0 ? "ok" : "error");
        } else if (command == "drop") {
            std::string word;
            words >> word;
            servers.erase(ServerName(word));
            Answer("ok");
        } else if (command == "frame") {
            std::string word;
            int width = 0;
            int height = 0;
            std::string top;
            std::string bottom;
            words >> word >> width >> height >> top >> bottom;
            const auto found = servers.find(ServerName(word));
            uint8_t* rows = found != servers.end() ? found->second->BeginWrite(width, height) : nullptr;
            if (rows == nullptr) {
                Answer("error");
                continue;
            }
            const auto topColour = static_cast<uint32_t>(std::stoul(top, nullptr, 16));
            const auto bottomColour = static_cast<uint32_t>(std::stoul(bottom, nullptr, 16));
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    Fill(rows + 4 * (static_cast<size_t>(y) * width + x), y < height / 2 ? topColour : bottomColour);
                }
            }
            found->second->EndWrite();
            Answer("ok " + std::to_string(found->second->GetPublishedCount()));
        } else if (command == "clients") {
            std::string word;
            words >> word;
            const auto found = servers.find(ServerName(word));
            Answer("clients " + std::to_string(found != servers.end() ? found->second->CountClients() : 0));
        } else if (command == "quit") {
            break;
        } else {
            Answer("error");
        }
    }
    return 0;
}
