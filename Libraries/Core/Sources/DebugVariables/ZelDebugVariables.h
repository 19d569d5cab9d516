#pragma once

#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "Hash/ZelMurmurHash3.h"

namespace Zel {

// The process's table of named switches and measurements. One object is
// shared by pointer between the program and its output plug-ins, which are
// compiled separately: the layout below is fixed (see the checks after the
// class) and may only ever grow at its end.
//
// Variables are found by the hash of their name; a literal name is hashed at
// compile time. Values are single 64-bit words read without locking; only
// names (and the first value of a default) are written under the lock.
class DebugVariables {
public:
    static constexpr uint32_t kSeed = 955066328u; // 0x38ED27D8
    static constexpr size_t kSlotCount = 127;
    static constexpr size_t kNameSize = 32;

    enum class Type : uint8_t { Null = 0, Int = 1, Float = 2, Bool = 3, Duration = 4 };

    // The engine's timings are microsecond counts.
    using Duration = std::chrono::duration<uint32_t, std::micro>;

    struct Slot {
        std::atomic<uint64_t> value; // bits 0-31 payload, 32-39 type, 40-63 zero
        std::atomic<uint32_t> key;   // 0: free
    };

    DebugVariables() noexcept = default;
    DebugVariables(const DebugVariables&) = delete;
    DebugVariables& operator=(const DebugVariables&) = delete;

    // Key of a literal name: its characters without the terminating NUL.
    template <size_t N>
    static constexpr uint32_t KeyOf(const char (&name)[N]) noexcept
    {
        static_assert(N >= 1, "a name is a NUL-terminated literal");
        return compileTimeMurmur3_32(name, kSeed);
    }

    // The value word of the variable with this key; 0 (null) when absent.
    uint64_t GetValueFromKey(uint32_t key) const noexcept;

    template <size_t N>
    bool GetBool(const char (&name)[N], bool defaultValue) const noexcept
    {
        return ToBool(GetValueFromKey(KeyOf(name)), defaultValue);
    }

    template <size_t N>
    float GetFloat(const char (&name)[N], float defaultValue) const noexcept
    {
        return ToFloat(GetValueFromKey(KeyOf(name)), defaultValue);
    }

    // Creates the variable with this value; an existing variable keeps its value.
    template <size_t N>
    void SetDefaultValue(const char (&name)[N], bool value) noexcept { Set(KeyOf(name), name, N - 1, MakeWord(value), Mode::IfNew); }
    template <size_t N>
    void SetDefaultValue(const char (&name)[N], float value) noexcept { Set(KeyOf(name), name, N - 1, MakeWord(value), Mode::IfNew); }
    template <size_t N>
    void SetDefaultValue(const char (&name)[N], Duration value) noexcept { Set(KeyOf(name), name, N - 1, MakeWord(value), Mode::IfNew); }

    // Creates the variable when absent and stores the value in any case.
    template <size_t N>
    void SetValue(const char (&name)[N], bool value) noexcept { Set(KeyOf(name), name, N - 1, MakeWord(value), Mode::Always); }
    template <size_t N>
    void SetValue(const char (&name)[N], float value) noexcept { Set(KeyOf(name), name, N - 1, MakeWord(value), Mode::Always); }
    template <size_t N>
    void SetValue(const char (&name)[N], Duration value) noexcept { Set(KeyOf(name), name, N - 1, MakeWord(value), Mode::Always); }

    // One object text of the named variables with their values, or with their
    // type words (null, int, float, bool, duration; not strict JSON). Returns
    // the bytes written, the closing "}" included; 0 when the capacity is
    // below 2 or no entry fits. Entries that do not fit are left out whole.
    size_t DumpValues(size_t capacity, char* buffer) const noexcept;
    size_t DumpTypes(size_t capacity, char* buffer) const noexcept;

    // Value words.
    static constexpr uint64_t MakeWord(Type type, uint32_t payload) noexcept
    {
        return (static_cast<uint64_t>(type) << 32) | payload;
    }
    static constexpr uint64_t MakeWord(bool value) noexcept { return MakeWord(Type::Bool, value ? 1u : 0u); }
    static constexpr uint64_t MakeWord(float value) noexcept { return MakeWord(Type::Float, std::bit_cast<uint32_t>(value)); }
    static constexpr uint64_t MakeWord(Duration value) noexcept { return MakeWord(Type::Duration, value.count()); }
    static constexpr uint8_t TagOf(uint64_t word) noexcept { return static_cast<uint8_t>(word >> 32); }
    static constexpr uint32_t PayloadOf(uint64_t word) noexcept { return static_cast<uint32_t>(word); }

    static bool ToBool(uint64_t word, bool defaultValue) noexcept;
    static float ToFloat(uint64_t word, float defaultValue) noexcept;

private:
    friend struct DebugVariablesLayout;

    enum class Mode { IfNew, Always };

    void Set(uint32_t key, const char* name, size_t length, uint64_t word, Mode mode) noexcept;
    size_t Dump(bool values, size_t capacity, char* buffer) const noexcept;

    Slot slots_[kSlotCount]{};
    char names_[kSlotCount][kNameSize]{};
    mutable std::mutex lock_;
};

// The layout the plug-ins are compiled against.
struct DebugVariablesLayout {
    static constexpr size_t kNamesOffset = 2032;
    static constexpr size_t kLockOffset = 6096;

    static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
    static_assert(sizeof(std::atomic<uint64_t>) == 8 && alignof(std::atomic<uint64_t>) == 8);
    static_assert(sizeof(DebugVariables::Slot) == 16);
    static_assert(offsetof(DebugVariables::Slot, value) == 0);
    static_assert(offsetof(DebugVariables::Slot, key) == 8);
    static_assert(std::is_standard_layout_v<DebugVariables>);
    static_assert(offsetof(DebugVariables, slots_) == 0);
    static_assert(offsetof(DebugVariables, names_) == kNamesOffset);
    static_assert(offsetof(DebugVariables, lock_) == kLockOffset);
    static_assert(sizeof(DebugVariables) == kLockOffset + sizeof(std::mutex));
};

} // namespace Zel
