/*
 * Times a stretch of code by reading the clock when a stack object is built and handing the
 * manager a complete event when it is destroyed. The constructor settles once, in active_, whether
 * the scope counts, so recording switched on midway adds no event; switched off midway, it drops
 * the event, since AddCompleteEvent checks again. One class carries cut copies of its texts, the
 * other just pointers and cut lengths.
 */
#include "Tracing/ZelTraceScope.h"

#include <cstring>

#include "Pointers/ZelSingleton.h"
#include "Tracing/ZelTraceText.h"
#include "Tracing/ZelTracingManager.h"

namespace Zel {
namespace {

// Returns the bytes kept and writes no NUL: a text of 64 bytes fills the array, so the length must
// travel with it.
size_t copyCut(char (&to)[TraceScope::kTextSize], const char* from, size_t length)
{
    // The constructor without an argument passes null; the zero argNameLength_ this gives makes
    // the destructor choose the event without one.
    if (from == nullptr) {
        return 0;
    }
    const size_t cut = TraceText::Utf8Prefix(from, length, TraceScope::kTextSize);
    std::memcpy(to, from, cut);
    return cut;
}

bool recording()
{
    const TracingManager* manager = Singleton<TracingManager>::instance_.get();
    return manager != nullptr && manager->IsRecording();
}

} // namespace

TraceScope::TraceScope(const char* name, size_t nameLength, int category) noexcept
    : TraceScope(name, nameLength, nullptr, 0, category, nullptr, 0)
{
}

TraceScope::TraceScope(const char* name, size_t nameLength, const char* argName, size_t argNameLength, int category,
                       const char* argValue, size_t argValueLength) noexcept
    : category_(category)
{
    if (!recording()) {
        return;
    }
    active_ = true;
    // Read before the copies, so their cost falls inside the measured time.
    start_ = TracingManager::Now();
    nameLength_ = copyCut(name_, name, nameLength);
    argNameLength_ = copyCut(argName_, argName, argNameLength);
    argValueLength_ = copyCut(argValue_, argValue, argValueLength);
}

TraceScope::~TraceScope()
{
    if (!active_) {
        return;
    }
    // The manager may have gone while the scope was open.
    TracingManager* manager = Singleton<TracingManager>::instance_.get();
    if (manager == nullptr) {
        return;
    }
    if (argNameLength_ == 0) {
        manager->AddCompleteEvent(name_, nameLength_, start_, category_);
    } else {
        manager->AddCompleteEvent(name_, nameLength_, argName_, argNameLength_, start_, argValue_, argValueLength_,
                                  category_);
    }
}

// The lengths are cut even when nothing records; for a text of at most 64 bytes this compares the
// length without reading the text.
BorrowedTraceScope::BorrowedTraceScope(const char* name, size_t nameLength, const char* argName, size_t argNameLength,
                                       int category, const char* argValue, size_t argValueLength) noexcept
    : name_(name)
    , argName_(argName)
    , argValue_(argValue)
    , nameLength_(TraceText::Utf8Prefix(name, nameLength, TraceScope::kTextSize))
    , argNameLength_(TraceText::Utf8Prefix(argName, argNameLength, TraceScope::kTextSize))
    , argValueLength_(TraceText::Utf8Prefix(argValue, argValueLength, TraceScope::kTextSize))
    , category_(category)
{
    if (!recording()) {
        return;
    }
    active_ = true;
    start_ = TracingManager::Now();
}

BorrowedTraceScope::~BorrowedTraceScope()
{
    if (!active_) {
        return;
    }
    // The manager may have gone while the scope was open.
    if (TracingManager* manager = Singleton<TracingManager>::instance_.get()) {
        manager->AddCompleteEvent(name_, nameLength_, argName_, argNameLength_, start_, argValue_, argValueLength_,
                                  category_);
    }
}

} // namespace Zel
