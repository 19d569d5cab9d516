#pragma once

#include <cstdint>

#include "Framework/Observable.h"

// What the shared-memory server needs of the editor's application object:
// its notifier, which tells that a mapping starts loading (kind 0).
class IPCApplicationNotifier : public Observable {
public:
    enum Kind : int32_t { kMappingLoading = 0 };
    class Data : public ObservableData {
    public:
        int32_t kind = kMappingLoading;
    };
};

class IPCApplication {
public:
    virtual ~IPCApplication() = default;
    virtual IPCApplicationNotifier& GetApplicationNotifier() = 0;
};
