#include "Tracing/ZelTraceScope.h"

#include <cstring>

#include "Pointers/ZelSingleton.h"
#include "Tracing/ZelTraceText.h"
#include "Tracing/ZelTracingManager.h"

namespace Zel {
namespace {

void copyCut(char (&to)[TraceScope::kTextSize], const char* from, size_t length)
{
    if (from != nullptr) {
        std::memcpy(to, from, TraceText::Utf8Prefix(from, length, TraceScope::kTextSize));
    }
}

} // namespace

TraceScope::TraceScope(const char* name, size_t nameLength, int category) noexcept
    : start_(TracingManager::Now()), category_(category)
{
    copyCut(name_, name, nameLength);
}

TraceScope::TraceScope(const char* name, size_t nameLength, const char* argName, size_t argNameLength, int category,
                       const char* argValue, size_t argValueLength) noexcept
    : start_(TracingManager::Now()), category_(category)
{
    copyCut(name_, name, nameLength);
    copyCut(argName_, argName, argNameLength);
    copyCut(argValue_, argValue, argValueLength);
}

TraceScope::~TraceScope()
{
    TracingManager* manager = Singleton<TracingManager>::instance_.get();
    if (manager == nullptr) {
        return;
    }
    const size_t nameLength = strnlen(name_, kTextSize);
    const size_t argNameLength = strnlen(argName_, kTextSize);
    if (argNameLength == 0) {
        manager->AddCompleteEvent(name_, nameLength, start_, category_);
    } else {
        manager->AddCompleteEvent(name_, nameLength, argName_, argNameLength, start_, argValue_,
                                  strnlen(argValue_, kTextSize), category_);
    }
}

} // namespace Zel
