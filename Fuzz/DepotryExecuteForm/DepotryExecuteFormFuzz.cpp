// The body of an execute request, split into its fields and read as each
// operation reads them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <cpprest/uri.h>

#include "Depotry/DepotryHTTPServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Never opened: only its folder and slot ranges are asked.
    static const auto server = std::make_shared<Depotry::DepotryHTTPServer>(
        "http://127.0.0.1:1/depotry", Depotry::DepotryHTTPServer::FolderRanges{0, 240, 242, 242, 249, 253, 255, 255}, 1,
        255);
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> fields = web::uri::split_query(body);
    std::int32_t folder = 0;
    std::int32_t slot = 0;
    std::int32_t target = 0;
    std::string name;
    const auto read = [](auto call) {
        try {
            call();
        } catch (const std::invalid_argument&) {
            // Answered 400.
        }
    };
    const auto type = fields.find("req_type");
    if (type != fields.end()) {
        read([&] { Depotry::DepotryHTTPServer::read_request_type(type->second); });
    }
    read([&] { server->extract_slot_parameters(fields, folder, slot); });
    read([&] { server->extract_move_parameters(fields, folder, slot, target); });
    read([&] { server->extract_rename_parameters(fields, folder, name); });
    return 0;
}
