#pragma once

#include "InterProcess/IPCApplication.h"
#include "ZelTest/PrivateMounts.h"
#include "ZelTest/PrivateNetwork.h"

// Runs the test again alone, in a network and mount namespace of its own
// with an empty memory disk over /dev/shm: the segment's fixed name is then
// the test's alone.
#define ZEL_SHARED_MEMORY_TEST()                                                                          \
    ZEL_TEST_IN_PRIVATE_NETWORK();                                                                        \
    ZEL_TEST_WITH_PRIVATE_MOUNTS(mounts);                                                                 \
    ASSERT_TRUE(mounts.MountEmptyMemoryDisk("/dev/shm")) << mounts.Problem()

// The application object as the shared-memory server sees it.
class TestApplication : public IPCApplication {
public:
    IPCApplicationNotifier& GetApplicationNotifier() override { return notifier; }
    void MappingLoading()
    {
        IPCApplicationNotifier::Data data;
        notifier.NotifyObservers(&data);
    }
    IPCApplicationNotifier notifier;
};
