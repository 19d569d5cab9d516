#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "System/T_Singleton.h"

class VisualSource;

// One family of capture devices (capture cards, the system's cameras). The
// devices belong to the enumerator.
class CameraEnumerator {
public:
    virtual ~CameraEnumerator() = default;

    virtual bool Init() = 0;
    virtual void Refresh() = 0;
    // Walks the devices under the enumerator's lock; null at the end.
    virtual VisualSource* GetFirstCamera() = 0;
    virtual VisualSource* GetNextCamera(VisualSource* camera) = 0;
};

// The cameras the media library offers, enumerator by enumerator in a fixed
// order. The device enumerators join the handler with the capture sources;
// until then it has none.
class CameraHandler : public T_Singleton<CameraHandler> {
public:
    ~CameraHandler() override;

    // Initialises every enumerator; false when one fails.
    bool InitEnumerators();
    void RefreshEnumerators();

    // Takes an enumerator; it keeps its place in the order.
    void AddEnumerator(std::unique_ptr<CameraEnumerator> enumerator);
    const std::vector<std::unique_ptr<CameraEnumerator>>& GetEnumerators() const noexcept { return enumerators_; }

private:
    friend class T_Singleton<CameraHandler>;
    CameraHandler();

    std::vector<std::unique_ptr<CameraEnumerator>> enumerators_;
};
