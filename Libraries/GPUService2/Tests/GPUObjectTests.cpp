/*
 * Checks the intrusive reference count behind the GPU objects: it stays exact under two threads,
 * the release that reaches zero deletes the object, and the free functions accept null. A
 * destructor that counts deletions makes the moment of deletion visible.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/GPUObject.h"
#include "ZelTest/GPU2Mesa.h"

namespace {

// Counts its deletions, to show when the last release happens.
class CountedObject final : public GPU::GPUObjectNew {
public:
    CountedObject(int32_t initial, int& deletions) : GPUObjectNew(GPU::kApiOpenGL, initial), deletions_(deletions) {}
    ~CountedObject() override { ++deletions_; }

private:
    int& deletions_;
};

TEST(GPUObjectTest, TwoThreadsAddingAndReleasingLeaveTheCountExactAndTheLastReleaseDeletes)
{
    int deletions = 0;
    auto* object = new CountedObject(1, deletions);
    constexpr int kRounds = 100000;
    // Each round adds before it releases, so with the starting reference the count never falls
    // below one and the object outlives both threads.
    auto churn = [object] {
        for (int i = 0; i < kRounds; ++i) {
            GPU::intrusive_ptr_add_ref(object);
            GPU::intrusive_ptr_release(object);
        }
    };
    std::thread first(churn);
    std::thread second(churn);
    first.join();
    second.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deletions, 0);
    // Gives up the starting reference; object must not be touched afterwards.
    GPU::intrusive_ptr_release(object);
    EXPECT_EQ(deletions, 1);
}

TEST(GPUObjectTest, NullIsAcceptedByBothFunctions)
{
    GPU::intrusive_ptr_add_ref(static_cast<const GPU::GPUObject*>(nullptr));
    GPU::intrusive_ptr_release(static_cast<const GPU::GPUObject*>(nullptr));
}

TEST(GPUObjectTest, AnObjectStartingAtZeroIsHeldOnceByItsFirstHandle)
{
    int deletions = 0;
    {
        // Starting at 0 leaves the handle's reference as the only one. Starting at 1 would leave
        // the object undeleted when both handles go.
        boost::intrusive_ptr<CountedObject> handle(new CountedObject(0, deletions));
        EXPECT_EQ(handle->GetRefCount(), 1);
        boost::intrusive_ptr<CountedObject> second = handle;
        EXPECT_EQ(handle->GetRefCount(), 2);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(GPUObjectTest, ARendererHeldByOneHandleCountsOne)
{
    auto renderer = GPU2Test::MakeRecordingRenderer();
    EXPECT_EQ(renderer->GetRefCount(), 1);
}

} // namespace
