/*
 * Fills and empties the process-wide slots for the logger, the string service and the system
 * object, and keeps two more host objects alive beside them.
 */
#include "Implementation/QoxHostSingletons.h"

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/LinuxSystem.h"

namespace {

// Held, never dereferenced: see the header.
struct HostObjects {
    std::shared_ptr<void> system;
    std::shared_ptr<void> crashReporter;
};

HostObjects& Held()
{
    static HostObjects held;
    return held;
}

// Sharing ownership as void works with an incomplete T, since the deleter was fixed when the host
// made its pointer.
template <typename T>
std::shared_ptr<void> Opaque(std::shared_ptr<T>* host)
{
    return host != nullptr ? std::shared_ptr<void>(*host) : std::shared_ptr<void>();
}

} // namespace

namespace QoxHostSingletons {

void Install(const QoxHostServices& host)
{
    // A null host pointer leaves that service empty.
    Zel::Singleton<Zel::Log>::Init(host.log != nullptr ? *host.log : nullptr);
    Zel::Singleton<Zel::StringService>::Init(host.strings != nullptr ? *host.strings : nullptr);
    Held().system = Opaque(host.system);
    Held().crashReporter = Opaque(host.crashReporter);
    System::Install(std::make_shared<LinuxSystem>());
}

void Clear()
{
    Zel::Singleton<Zel::Log>::instance_.reset();
    Zel::Singleton<Zel::StringService>::instance_.reset();
    Held().system.reset();
    Held().crashReporter.reset();
    System::Release();
}

} // namespace QoxHostSingletons
