/*
 * Builds identifiers from the clock and the C random generator, which Instance seeds whenever it
 * creates the service, also after DestroyInstance.
 */
#include "Model/IDService.h"

#include <cstdlib>
#include <ctime>

std::unique_ptr<IDService>& IDService::Holder()
{
    static std::unique_ptr<IDService> instance;
    return instance;
}

IDService& IDService::Instance()
{
    std::unique_ptr<IDService>& holder = Holder();
    if (!holder) {
        holder.reset(new IDService());
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    }
    return *holder;
}

void IDService::DestroyInstance()
{
    Holder().reset();
}

Qoxuid IDService::GenerateNewID()
{
    const auto seconds = static_cast<uint32_t>(std::time(nullptr));
    const auto random = static_cast<uint32_t>(std::rand());
    // Seconds 0x65A1B2C3 and random 0x1234 give 0xB2C31234; the upper half of the time is shifted
    // out.
    return Qoxuid((seconds << 16) | (random & 0xFFFFu));
}
