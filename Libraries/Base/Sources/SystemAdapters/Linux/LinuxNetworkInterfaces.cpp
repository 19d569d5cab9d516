#include "System/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"

namespace {

struct InterfaceListDeleter {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};
using InterfaceListPointer = std::unique_ptr<ifaddrs, InterfaceListDeleter>;

uint32_t Ipv4Of(const sockaddr* address)
{
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

bool IsUpIpv4(const ifaddrs& entry)
{
    return entry.ifa_addr != nullptr && entry.ifa_netmask != nullptr && (entry.ifa_flags & IFF_UP) != 0 &&
           entry.ifa_addr->sa_family == AF_INET;
}

std::wstring AdapterName(const char* name)
{
    const auto& service = Zel::Singleton<Zel::StringService>::instance_;
    if (!service) {
        ZEL_LOG_ERROR("No string service installed to convert the adapter name %s", name);
        return {};
    }
    return service->Convert(std::string_view(name));
}

} // namespace

NetworkInterfaceList GetNetworkInterfaces()
{
    NetworkInterfaceList interfaces;
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) {
        return interfaces;
    }
    const InterfaceListPointer list(raw);
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (!IsUpIpv4(*entry)) {
            continue;
        }
        NetworkInterface found;
        found.address = Ipv4Of(entry->ifa_addr);
        found.netmask = Ipv4Of(entry->ifa_netmask);
        const char* name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        ZEL_LOG_INFO("Adding local address %s with mask %s from adapter %s", Ipv4ToString(found.address).c_str(),
                     Ipv4ToString(found.netmask).c_str(), name);
        found.adapterName = AdapterName(name);
        interfaces.push_back(std::move(found));
    }
    return interfaces;
}

std::string Ipv4ToString(uint32_t address)
{
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &value, text, sizeof text) == nullptr) {
        return {};
    }
    return text;
}

bool StringToIpv4(std::string_view text, uint32_t& address)
{
    // inet_pton reads up to a zero, so a copy with one; longer texts cannot be addresses.
    char terminated[INET_ADDRSTRLEN] = {};
    if (text.size() >= sizeof terminated || text.find('\0') != std::string_view::npos) {
        return false;
    }
    text.copy(terminated, text.size());
    in_addr value{};
    if (::inet_pton(AF_INET, terminated, &value) != 1) {
        return false;
    }
    address = value.s_addr;
    return true;
}
