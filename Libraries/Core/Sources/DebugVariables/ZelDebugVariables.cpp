/*
 * Keeps named variables in a fixed-size hash table with open addressing: readers and writers start
 * at the key modulo the slot count and walk forward, wrapping at the end. A writer claims a free
 * slot by swapping its key in atomically, and no code here frees a slot again. Values are tagged
 * words read without the lock, and the conversions turn a missing or null word into the caller's
 * default. The lock keeps a dump from seeing a name while it is being copied.
 */
#include "DebugVariables/ZelDebugVariables.h"

#include <cstdio>
#include <cstring>

#include "Log/ZelLog.h"

namespace Zel {

// Key 130 starts at slot 3 (130 % 127); if another key sits there, slot 4 is next, and slot 126 is
// followed by slot 0. A key becomes visible before its first value, so a reader in between also
// gets 0, the null word.
uint64_t DebugVariables::GetValueFromKey(uint32_t key) const noexcept
{
    if (key == 0) {
        return 0; // 0 marks free slots; no variable can hold it
    }
    size_t i = key % kSlotCount;
    // A full table holds no free slot to end the search: give up after one round.
    for (size_t step = 0; step < kSlotCount; ++step) {
        const uint32_t slotKey = slots_[i].key.load(std::memory_order_acquire);
        if (slotKey == key) {
            return slots_[i].value.load(std::memory_order_acquire);
        }
        // Set takes the first free slot on this same path, so the key cannot lie beyond one.
        if (slotKey == 0) {
            return 0;
        }
        i = (i + 1) % kSlotCount;
    }
    return 0;
}

bool DebugVariables::ToBool(uint64_t word, bool defaultValue) noexcept
{
    const uint32_t payload = PayloadOf(word);
    switch (static_cast<Type>(TagOf(word))) {
    case Type::Int:
    case Type::Duration:
        return payload != 0;
    case Type::Float:
        return std::bit_cast<float>(payload) != 0.0f;
    case Type::Bool:
        // Only the low byte counts: payload 0x100 reads as false.
        return (payload & 0xff) != 0;
    default:
        return defaultValue;
    }
}

float DebugVariables::ToFloat(uint64_t word, float defaultValue) noexcept
{
    const uint32_t payload = PayloadOf(word);
    switch (static_cast<Type>(TagOf(word))) {
    case Type::Int:
        // The payload is signed here but unsigned for a duration: 0xFFFFFFFF gives -1 as Int and
        // about 4.29e9 as Duration.
        return static_cast<float>(static_cast<int32_t>(payload));
    case Type::Duration:
        return static_cast<float>(payload);
    case Type::Float:
        return std::bit_cast<float>(payload);
    case Type::Bool:
        return (payload & 0xff) != 0 ? 1.0f : 0.0f;
    default:
        return defaultValue;
    }
}

void DebugVariables::Set(uint32_t key, const char* name, size_t length, uint64_t word, Mode mode) noexcept
{
    // A name of 32 or more bytes fills its row without a terminating NUL, so readers of names_
    // must bound the length.
    const int shown = static_cast<int>(length < kNameSize ? length : kNameSize);
    if (key == 0) {
        ZEL_LOG_ERROR("Debug variable %.*s has the reserved key 0 and is not stored", shown, name);
        return;
    }

    size_t i = key % kSlotCount;
    bool found = false;
    for (size_t step = 0; step < kSlotCount && !found; ++step) {
        uint32_t slotKey = slots_[i].key.load(std::memory_order_acquire);
        if (slotKey == 0) {
            if (slots_[i].key.compare_exchange_strong(slotKey, key, std::memory_order_acq_rel)) {
                std::lock_guard<std::mutex> guard(lock_);
                std::memcpy(names_[i], name, static_cast<size_t>(shown));
                if (mode == Mode::IfNew) {
                    // Stored while the lock is held, so that a dump showing the name also finds
                    // its default.
                    slots_[i].value.store(word, std::memory_order_release);
                    return;
                }
                found = true;
                break;
            }
            // Lost the race: slotKey now holds the key another thread stored.
        }
        if (slotKey == key) {
            found = true;
            break;
        }
        i = (i + 1) % kSlotCount;
    }

    if (!found) {
        ZEL_LOG_ERROR("Debug variable table is full: %.*s is not stored", shown, name);
        return;
    }
    // IfNew gets here only for a key that was already present, whose value stays.
    if (mode == Mode::Always) {
        slots_[i].value.store(word, std::memory_order_release);
    }
}

size_t DebugVariables::DumpValues(size_t capacity, char* buffer) const noexcept
{
    return Dump(true, capacity, buffer);
}

size_t DebugVariables::DumpTypes(size_t capacity, char* buffer) const noexcept
{
    return Dump(false, capacity, buffer);
}

// Each entry is written with a trailing comma, and the last comma becomes the closing brace. For
// one entry "a":true, result is 8 and cursor ends at 10, the length of {"a":true} without the NUL.
size_t DebugVariables::Dump(bool values, size_t capacity, char* buffer) const noexcept
{
    if (capacity < 2) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(lock_);
    buffer[0] = '{';
    size_t cursor = 1;
    size_t remaining = capacity - 1;

    for (size_t i = 0; i < kSlotCount; ++i) {
        const char* name = names_[i];
        // Skips free slots, and claimed ones whose name is not copied yet.
        if (name[0] == '\0') {
            continue;
        }
        const int n = static_cast<int>(strnlen(name, kNameSize));
        const uint64_t word = slots_[i].value.load(std::memory_order_acquire);
        const uint32_t payload = PayloadOf(word);
        char* out = buffer + cursor;
        int result = 0;
        switch (TagOf(word)) {
        case 0:
            result = std::snprintf(out, remaining, "\"%.*s\":null", n, name);
            break;
        case 1:
            result = values ? std::snprintf(out, remaining, "\"%.*s\":%d", n, name, static_cast<int32_t>(payload))
                            : std::snprintf(out, remaining, "\"%.*s\":int", n, name);
            break;
        case 2:
            result = values ? std::snprintf(out, remaining, "\"%.*s\":%f", n, name,
                                            static_cast<double>(std::bit_cast<float>(payload)))
                            : std::snprintf(out, remaining, "\"%.*s\":float", n, name);
            break;
        case 3:
            result = values ? std::snprintf(out, remaining, "\"%.*s\":%s", n, name, (payload & 0xff) ? "true" : "false")
                            : std::snprintf(out, remaining, "\"%.*s\":bool", n, name);
            break;
        case 4:
            // An unsigned count: printed unsigned so that long timings never read negative.
            result = values ? std::snprintf(out, remaining, "\"%.*s\":%u", n, name, payload)
                            : std::snprintf(out, remaining, "\"%.*s\":duration", n, name);
            break;
        default:
            break;
        }
        // An unknown tag leaves result at 0 and its entry out.
        if (result <= 0) {
            continue;
        }
        const size_t used = static_cast<size_t>(result) + 1;
        // snprintf returns the full length even when it cuts the text. With capacity 10, remaining
        // is 9 and the entry above (used 9) is refused; capacity 11 takes it and leaves the byte
        // for the NUL. The first entry refused ends the dump, even if a shorter one follows.
        if (used >= remaining) {
            break;
        }
        buffer[cursor + static_cast<size_t>(result)] = ',';
        cursor += used;
        remaining -= used;
    }

    if (cursor == 1) {
        return 0;
    }
    buffer[cursor - 1] = '}';
    buffer[cursor] = '\0'; // within capacity: every entry left at least one byte
    return cursor;
}

} // namespace Zel
