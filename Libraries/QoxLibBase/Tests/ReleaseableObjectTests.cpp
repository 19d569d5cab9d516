/*
 * Checks the reference counting of ReleaseableObject through a subclass that logs its Destroy call
 * and its destructor into a vector. The vector belongs to the test and outlives the object, so it
 * can still be read after the last Release has deleted it. The order of the entries proves that
 * Destroy runs before the destructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Framework/ReleaseableObject.h"

namespace {

class Tracked : public ReleaseableObject {
public:
    explicit Tracked(std::vector<std::string>& events) : events_(events) {}
    ~Tracked() override { events_.push_back("deleted"); }

protected:
    void Destroy() override { events_.push_back("destroy"); }

private:
    std::vector<std::string>& events_;
};

TEST(ReleaseableObjectTest, ReleaseRightAfterConstructionDestroysThenDeletes)
{
    std::vector<std::string> events;
    auto* object = new Tracked(events);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"destroy", "deleted"}));
}

TEST(ReleaseableObjectTest, EveryOwnerReleasesOnceAndTheLastOneDeletes)
{
    std::vector<std::string> events;
    auto* object = new Tracked(events);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->AddRef(), 3);
    EXPECT_EQ(object->Release(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"destroy", "deleted"}));
}

TEST(ReleaseableObjectTest, CopyStartsWithItsOwnSingleReference)
{
    std::vector<std::string> events;
    auto* original = new Tracked(events);
    original->AddRef();
    // The original holds two references here, so the copy's first Release returning 0 shows that
    // the count did not come along with events_.
    auto* copy = new Tracked(*original);
    EXPECT_EQ(copy->Release(), 0);
    EXPECT_EQ(original->Release(), 1);
    EXPECT_EQ(original->Release(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"destroy", "deleted", "destroy", "deleted"}));
}

} // namespace
