#pragma once

#include <cstdint>
#include <memory>

// A model object's identifier; ordered as an unsigned number, -1 means none.
struct Qoxuid {
    uint32_t value = 0xFFFFFFFFu;

    constexpr Qoxuid() = default;
    constexpr explicit Qoxuid(uint32_t v) : value(v) {}
    constexpr bool IsValid() const { return value != 0xFFFFFFFFu; }
    constexpr bool operator==(const Qoxuid&) const = default;
    constexpr bool operator<(const Qoxuid& o) const { return value < o.value; }
};

// Hands out new identifiers: the time's low 16 bits above 16 random bits.
class IDService {
public:
    // Creates the service on first use and seeds the C generator with the time.
    static IDService& Instance();
    static void DestroyInstance();

    Qoxuid GenerateNewID();

private:
    IDService() = default;
    static std::unique_ptr<IDService>& Holder();
};
