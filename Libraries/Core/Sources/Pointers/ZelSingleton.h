#pragma once

#include <memory>
#include <utility>

namespace Zel {

// A process-wide shared instance of T: created here, or handed in by the host
// program when this code runs inside a loaded library.
template <typename T>
class Singleton {
public:
    template <typename... Args>
    static void Create(Args&&... args)
    {
        instance_ = std::make_shared<T>(std::forward<Args>(args)...);
    }

    static void Init(const std::shared_ptr<T>& instance) { instance_ = instance; }

    static std::shared_ptr<T> instance_;
};

template <typename T>
std::shared_ptr<T> Singleton<T>::instance_;

} // namespace Zel
