#pragma once

#include <cstdint>
#include <string_view>

namespace GPU_OLD {

// Root of every renderer object: a status word (0 built, negative when
// construction failed) and a short name. Operations refuse objects whose
// status is not 0.
class Object {
public:
    static constexpr size_t kNameCapacity = 32;

    explicit Object(std::string_view name);
    virtual ~Object() = default;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int16_t GetStatus() const noexcept { return status_; }
    bool IsValid() const noexcept { return status_ == 0; }
    // Up to 32 characters.
    std::string_view GetName() const noexcept;

protected:
    void SetStatus(int16_t status) noexcept { status_ = status; }
    void SetName(std::string_view name) noexcept;

private:
    int16_t status_ = 0;
    // Not terminated when the name is exactly 32 characters long.
    char name_[kNameCapacity] = {};
};

} // namespace GPU_OLD
