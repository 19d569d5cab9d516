/*
 * Follows singletons from their first Instance call, which builds and registers them, to their
 * deletion by a pass over SingletonRegistry. The small classes below write to one event list as
 * they are built and deleted, so a test can compare the whole order of events. The registry, the
 * events and the build counter are shared by the whole process, so the fixture runs an exit pass
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "System/SingletonRegistry.h"
#include "System/T_Singleton.h"

namespace {

// What the test singletons did, in order ("+A" built, "-A" deleted).
std::vector<std::string>& Events()
{
    // Built on first use, so it exists before any constructor or destructor writes to it.
    static std::vector<std::string> events;
    return events;
}

// Not reset between tests, so no two Named objects get the same serial, whatever their letter.
int& BuildCount()
{
    static int count = 0;
    return count;
}

// Each letter makes a separate type and therefore a separate singleton with its own Instance.
template <char Name>
class Named : public T_Singleton<Named<Name>> {
public:
    Named()
        : serial_(++BuildCount())
    {
        Events().push_back(std::string("+") + Name);
    }
    ~Named() override { Events().push_back(std::string("-") + Name); }
    int serial() const { return serial_; }

private:
    int serial_;
};

using A = Named<'A'>;
using B = Named<'B'>;
using C = Named<'C'>;

class Inner : public T_Singleton<Inner> {
public:
    Inner() { Events().push_back("+Inner"); }
    ~Inner() override { Events().push_back("-Inner"); }
};

class Outer : public T_Singleton<Outer> {
public:
    Outer()
    {
        // Inner is built completely inside this call, so its event comes before the one of Outer.
        Inner::Instance();
        Events().push_back("+Outer");
    }
    ~Outer() override { Events().push_back("-Outer"); }
};

// Asks for A while it is being deleted at exit, after A has gone.
class LateUser : public T_Singleton<LateUser> {
public:
    ~LateUser() override
    {
        Events().push_back("-LateUser");
        A::Instance();
    }
};

class Failing : public T_Singleton<Failing> {
public:
    Failing()
    {
        if (fail) {
            throw std::runtime_error("cannot start");
        }
    }
    // Static, so its value carries over between tests; set it before each use.
    static inline bool fail = true;
};

// Each test starts and ends with an empty registry, as after the exit pass.
class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Exit();
        // Cleared after the pass, since the deletions in the pass write events themselves.
        Events().clear();
    }
    void TearDown() override { Exit(); }

    // True deletes from the tail of the registry, so the last registered goes first.
    static void Exit() { SingletonRegistry::GetInstance()->RemoveAll(true); }
};

} // namespace

TEST_F(SingletonTest, InstanceBuildsOnceAndRegisters)
{
    A* first = A::Instance();
    EXPECT_EQ(A::Instance(), first);
    EXPECT_EQ(Events(), (std::vector<std::string>{"+A"}));
    EXPECT_TRUE(SingletonRegistry::GetInstance()->Contains(first));
    EXPECT_EQ(SingletonRegistry::GetInstance()->GetCount(), 1);
}

TEST_F(SingletonTest, ExitDeletesLastRegisteredFirst)
{
    A::Instance();
    B::Instance();
    C::Instance();
    Events().clear();
    Exit();
    EXPECT_EQ(Events(), (std::vector<std::string>{"-C", "-B", "-A"}));
    EXPECT_EQ(SingletonRegistry::GetInstance()->GetCount(), 0);
}

TEST_F(SingletonTest, OneCreatedByAnothersConstructorGoesBeforeItsCreator)
{
    Outer::Instance();
    EXPECT_EQ(Events(), (std::vector<std::string>{"+Inner", "+Outer"}));
    Events().clear();
    Exit();
    // Inner goes first although it was finished first: Outer was already registered when its
    // constructor body asked for Inner.
    EXPECT_EQ(Events(), (std::vector<std::string>{"-Inner", "-Outer"}));
}

TEST_F(SingletonTest, AfterExitInstanceGivesAFreshObject)
{
    const int firstSerial = A::Instance()->serial();
    Exit();
    A* again = A::Instance();
    // Compares serials, not pointers, because the allocator may give the new object the old
    // address.
    EXPECT_NE(again->serial(), firstSerial);
    EXPECT_EQ(Events(), (std::vector<std::string>{"+A", "-A", "+A"}));
    EXPECT_TRUE(SingletonRegistry::GetInstance()->Contains(again));
}

// Re-created during the exit pass: kept in the registry for the next pass
// rather than lost.
TEST_F(SingletonTest, SingletonAskedForDuringExitIsDeletedLater)
{
    // The order matters: A is registered second and so deleted first, which makes the destructor
    // of LateUser ask for an A that is gone. The other way round it would find the old A.
    LateUser::Instance();
    A::Instance();
    Events().clear();
    Exit();
    EXPECT_EQ(Events(), (std::vector<std::string>{"-A", "-LateUser", "+A"}));
    ASSERT_EQ(SingletonRegistry::GetInstance()->GetCount(), 1);

    Events().clear();
    Exit();
    EXPECT_EQ(Events(), (std::vector<std::string>{"-A"}));
    EXPECT_EQ(SingletonRegistry::GetInstance()->GetCount(), 0);
}

// The half-built object must not stay in the registry to be deleted again.
TEST_F(SingletonTest, ThrowingConstructorLeavesNothingBehind)
{
    A::Instance();
    Failing::fail = true;
    EXPECT_THROW(Failing::Instance(), std::runtime_error);
    // The one left is A; the failed object has been taken out again.
    EXPECT_EQ(SingletonRegistry::GetInstance()->GetCount(), 1);

    // A failed build must not block a later one, so the same type is asked for again.
    Failing::fail = false;
    Failing* working = Failing::Instance();
    EXPECT_EQ(Failing::Instance(), working);
    EXPECT_EQ(SingletonRegistry::GetInstance()->GetCount(), 2);
    Events().clear();
    Exit();
    // Failing writes no events, so only A appears although both were deleted.
    EXPECT_EQ(Events(), (std::vector<std::string>{"-A"}));
}
