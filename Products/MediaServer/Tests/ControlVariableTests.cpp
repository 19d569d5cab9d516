/*
 * Exercises the path of a control value: an adapter notifies the VariableStub that owns it, the
 * stub notifies the ControlVariable attached to it, and the variable notifies its own observers.
 * Model writes travel the other way, from variable to stub to adapter, as quiet sets that notify
 * nobody on the way down. Recorders hooked to a stub or a variable log what observers see, while
 * the adapter counts the quiet sets it receives. Observers are registered by address, so the order
 * in which stubs, variables and recorders are removed or destroyed matters in nearly every case
 * here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#include "Controllers/VariableStub.h"
#include "Model/ControlVariable.h"
#include "Model/FourCharCode.h"
#include "Services/Controllers/MultiChannelAdapter.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"

namespace {

// Reads the source's value at the moment of each notification, so a check on the list covers both
// how often observers were told and what they could read then.
class Recorder : public Observer {
public:
    std::vector<float> values;
    int Calls() const { return static_cast<int>(values.size()); }

protected:
    void Update(Observable* source, ObservableData*) override
    {
        // One recorder serves both kinds of source. The second cast is to a reference, so a source
        // that is neither a ControlVariable nor a Channel throws std::bad_cast instead of being
        // skipped.
        if (auto* variable = dynamic_cast<ControlVariable*>(source)) {
            values.push_back(variable->GetValue());
        } else {
            values.push_back(dynamic_cast<Channel&>(*source).GetValue());
        }
    }
};

// Stands in for the control room's DMX adapters: a channel the test sets,
// which the stub follows.
class TestAdapter : public MultiChannelAdapter {
public:
    // The counter is optional, but it is written from the destructor, so it must outlive the
    // adapter and therefore the stub that owns the adapter.
    explicit TestAdapter(int* destroyed = nullptr)
        : MultiChannelAdapter(L"adapter")
        , destroyed_(destroyed)
    {
    }
    ~TestAdapter() override
    {
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
    }

    // A DMX level arriving: set, then notified as the engine's poll does.
    void Receive(float value)
    {
        // The qualified call bypasses the override below, so an incoming level never shows up in
        // quietSets.
        Channel::SetValue(true, value);
        NotifyIfChanged();
    }

    void SetValue(bool notify, float value) override
    {
        // Only writes with notify false count. The stub hands values down that way, so the count
        // tells a stub's write apart from a received level.
        quietSets += notify ? 0 : 1;
        Channel::SetValue(notify, value);
    }

    int quietSets = 0;

protected:
    void Update(Observable*, ObservableData*) override {}

private:
    int* destroyed_;
};

// The first letter sits in the lowest byte: T is 0x54, R 0x52, S 0x53 and P 0x50, which gives
// 0x50535254. On a little-endian machine the bytes in memory then read as the text itself, which
// the memcpy checks. Case counts, so VFIl and VFIL are different codes.
TEST(FourCharCode, LettersLieInMemoryOrder)
{
    EXPECT_EQ(MakeFourCharCode("TRSP"), 0x50535254u);
    EXPECT_EQ(MakeFourCharCode("MBLK"), 0x4B4C424Du);
    const FourCharCode code = MakeFourCharCode("MVOL");
    char bytes[4];
    std::memcpy(bytes, &code, sizeof bytes);
    EXPECT_EQ(std::string(bytes, 4), "MVOL");
    EXPECT_NE(MakeFourCharCode("VFIl"), MakeFourCharCode("VFIL"));
}

TEST(VariableStub, StoresUnclampedAndNotifiesAtOnceOnlyWhenAsked)
{
    VariableStub stub(L"MS_TRANSPARENCY_0");
    Recorder recorder;
    stub.AddObserver(&recorder);
    EXPECT_EQ(stub.GetValue(), 0.0f);

    stub.SetValue(true, 1.5f);
    EXPECT_EQ(stub.GetValue(), 1.5f);
    EXPECT_EQ(recorder.values, (std::vector<float>{1.5f}));

    stub.SetValue(false, -3.0f);
    EXPECT_EQ(stub.GetValue(), -3.0f);
    // Still the one call from 1.5: the quiet set stored -3 but told nobody.
    EXPECT_EQ(recorder.Calls(), 1);
    // The recorder is declared after the stub and so is destroyed first; without the removal the
    // stub would be left holding a dead pointer.
    stub.RemoveObserver(&recorder);
}

TEST(VariableStub, FollowsItsAdapterAndHandsItValuesSilently)
{
    VariableStub stub(L"dmx:0:1:10");
    Recorder recorder;
    stub.AddObserver(&recorder);
    auto owned = std::make_unique<TestAdapter>();
    // Moving the unique_ptr passes on ownership but leaves the object where it is, so this pointer
    // stays usable for as long as the stub keeps the adapter.
    TestAdapter* adapter = owned.get();
    stub.SetAdapter(std::move(owned));
    EXPECT_EQ(stub.GetAdapter(), adapter);

    adapter->Receive(0.75f);
    EXPECT_EQ(stub.GetValue(), 0.75f);
    EXPECT_EQ(recorder.values, (std::vector<float>{0.75f}));

    stub.SetValue(true, 0.25f);
    EXPECT_EQ(adapter->GetValue(), 0.25f);
    // One in total, from the 0.25. The received 0.75 was therefore not echoed back to the adapter
    // it came from.
    EXPECT_EQ(adapter->quietSets, 1);
    stub.RemoveObserver(&recorder);
}

TEST(VariableStub, ReplacingOrClearingTheAdapterDestroysTheOldOneAndKeepsTheValue)
{
    int destroyed = 0;
    VariableStub stub(L"stub");
    auto first = std::make_unique<TestAdapter>(&destroyed);
    TestAdapter* firstRaw = first.get();
    stub.SetAdapter(std::move(first));
    // Gives the stub a value that has to survive both the swap and the removal. The next
    // SetAdapter destroys this adapter, so firstRaw must not be used after it.
    firstRaw->Receive(0.4f);

    stub.SetAdapter(std::make_unique<TestAdapter>(&destroyed));
    EXPECT_EQ(destroyed, 1);
    stub.SetAdapter(nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(stub.GetAdapter(), nullptr);
    EXPECT_EQ(stub.GetValue(), 0.4f);

    {
        // Leaving the block destroys the stub while it still owns an adapter, which must take the
        // count from 2 to 3.
        VariableStub dying(L"dying");
        dying.SetAdapter(std::make_unique<TestAdapter>(&destroyed));
    }
    EXPECT_EQ(destroyed, 3);
}

class ControlVariableTest : public testing::Test {
protected:
    // Members are destroyed in reverse order, so variable_ goes before stub_ and can still leave
    // it. Locals of a test body go before all of these, which is why a local stub has to be
    // detached by hand.
    VariableStub stub_{L"MS_TRANSPARENCY_0"};
    ControlVariable variable_{L"TRANSPARENCY", MakeFourCharCode("TRSP")};
    Recorder variableObserver_;
    Recorder stubObserver_;
};

TEST_F(ControlVariableTest, StartsAtZeroWithNameAndCode)
{
    EXPECT_EQ(variable_.GetValue(), 0.0f);
    EXPECT_STREQ(variable_.GetName(), L"TRANSPARENCY");
    EXPECT_EQ(variable_.GetCode(), 0x50535254u);
    EXPECT_EQ(variable_.GetStub(), nullptr);
}

TEST_F(ControlVariableTest, EveryWriteNotifiesEvenOfTheSameValue)
{
    variable_.AddObserver(&variableObserver_);
    variable_.SetValue(0.5f);
    variable_.SetValue(0.5f);
    EXPECT_EQ(variableObserver_.values, (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(ControlVariableTest, IntegerValuesAreClampedToTheExactFloatRange)
{
    // 16777216 is 2 to the 24th, the bound up to which a float holds every integer exactly.
    // 20000000 is cut to it, -20000000 to its negative, and 42 passes unchanged.
    variable_.SetIntegerValue(20000000);
    EXPECT_EQ(variable_.GetValue(), 16777216.0f);
    variable_.SetIntegerValue(-20000000);
    EXPECT_EQ(variable_.GetValue(), -16777216.0f);
    variable_.SetIntegerValue(42);
    EXPECT_EQ(variable_.GetValue(), 42.0f);
}

TEST_F(ControlVariableTest, AttachingTakesTheStubsValueAndNotifiesOnce)
{
    stub_.SetValue(false, 0.3f);
    variable_.AddObserver(&variableObserver_);
    variable_.AttachStub(&stub_);
    EXPECT_EQ(variable_.GetValue(), 0.3f);
    EXPECT_EQ(variableObserver_.values, (std::vector<float>{0.3f}));
}

TEST_F(ControlVariableTest, ControllerValueFromTheStubIsNotWrittenBack)
{
    auto owned = std::make_unique<TestAdapter>();
    TestAdapter* adapter = owned.get();
    stub_.SetAdapter(std::move(owned));
    variable_.AttachStub(&stub_);
    // Taken as a baseline after attaching, so the later comparison covers the received level
    // alone.
    const int quietSetsAfterAttach = adapter->quietSets;
    variable_.AddObserver(&variableObserver_);

    adapter->Receive(0.8f);
    EXPECT_EQ(variable_.GetValue(), 0.8f);
    EXPECT_EQ(variableObserver_.values, (std::vector<float>{0.8f}));
    // A write-back would have reached the adapter as a quiet set.
    EXPECT_EQ(adapter->quietSets, quietSetsAfterAttach);
}

TEST_F(ControlVariableTest, ModelWriteReachesTheStubWithoutTellingItsOtherObservers)
{
    // Two variables share one stub here. A write through the first is stored in the stub quietly,
    // so the second keeps its 0 until the stub next notifies.
    ControlVariable other(L"TRANSPARENCY", MakeFourCharCode("TRSP"));
    variable_.AttachStub(&stub_);
    other.AttachStub(&stub_);
    Recorder otherObserver;
    other.AddObserver(&otherObserver);
    stub_.AddObserver(&stubObserver_);
    variable_.AddObserver(&variableObserver_);

    variable_.SetValue(0.6f);
    EXPECT_EQ(stub_.GetValue(), 0.6f);
    EXPECT_EQ(variableObserver_.values, (std::vector<float>{0.6f}));
    EXPECT_EQ(stubObserver_.Calls(), 0);
    EXPECT_EQ(otherObserver.Calls(), 0);
    EXPECT_EQ(other.GetValue(), 0.0f);
    stub_.RemoveObserver(&stubObserver_);
}

TEST_F(ControlVariableTest, DetachedVariableNeitherFollowsNorWritesTheStub)
{
    variable_.AttachStub(&stub_);
    variable_.DetachStub();
    stub_.SetValue(true, 0.9f);
    EXPECT_EQ(variable_.GetValue(), 0.0f);
    variable_.SetValue(0.2f);
    EXPECT_EQ(stub_.GetValue(), 0.9f);
}

TEST_F(ControlVariableTest, ReattachingLeavesTheFirstStub)
{
    VariableStub second(L"MS_TRANSPARENCY_1");
    variable_.AttachStub(&stub_);
    // No detach in between: attaching must itself drop the earlier stub, so 0.9 from stub_ is
    // missed and 0.4 from the second arrives.
    variable_.AttachStub(&second);
    stub_.SetValue(true, 0.9f);
    EXPECT_EQ(variable_.GetValue(), 0.0f);
    second.SetValue(true, 0.4f);
    EXPECT_EQ(variable_.GetValue(), 0.4f);
    variable_.DetachStub(); // second goes first
}

TEST_F(ControlVariableTest, ThirdObserverThrowsBadAllocAndKeepsTheFirstTwo)
{
    Recorder second;
    Recorder third;
    variable_.AddObserver(&variableObserver_);
    variable_.AddObserver(&second);
    // A variable has room for two observers. The failed third registration must leave the list as
    // it was, and removing one makes room again.
    EXPECT_THROW(variable_.AddObserver(&third), std::bad_alloc);
    variable_.SetValue(1.0f);
    EXPECT_EQ(variableObserver_.Calls(), 1);
    EXPECT_EQ(second.Calls(), 1);
    EXPECT_EQ(third.Calls(), 0);

    variable_.RemoveObserver(&variableObserver_);
    variable_.AddObserver(&third); // room again
    variable_.SetValue(0.0f);
    EXPECT_EQ(third.Calls(), 1);
}

TEST_F(ControlVariableTest, NotificationFromANonChannelThrowsBadCast)
{
    class Plain : public ObservableBase<ObserverFixedVector<1>> {};
    Plain plain;
    // Registers the variable directly with a source that is no Channel, bypassing AttachStub, so
    // its update has no value to read and fails with std::bad_cast.
    plain.AddObserver(&variable_);
    plain.SetChanged();
    EXPECT_THROW(plain.NotifyObservers(), std::bad_cast);
    // The updating mark is cleared again: the next model write reaches the stub.
    variable_.AttachStub(&stub_);
    variable_.SetValue(0.7f);
    EXPECT_EQ(stub_.GetValue(), 0.7f);
}

TEST_F(ControlVariableTest, MovingAnAttachedVariableMovesTheAttachment)
{
    variable_.AttachStub(&stub_);
    variable_.SetValue(0.5f);
    variable_.AddObserver(&variableObserver_);

    ControlVariable moved(std::move(variable_));
    EXPECT_EQ(moved.GetStub(), &stub_);
    EXPECT_EQ(moved.GetValue(), 0.5f);
    EXPECT_EQ(moved.GetCode(), MakeFourCharCode("TRSP"));
    EXPECT_EQ(variable_.GetStub(), nullptr);

    // The move takes the stub along but not the observers: after the stub's next change this count
    // stays the same, although the new variable has followed to 0.1.
    const int before = variableObserver_.Calls();
    stub_.SetValue(true, 0.1f);
    EXPECT_EQ(moved.GetValue(), 0.1f);
    EXPECT_EQ(variable_.GetValue(), 0.5f); // the source no longer follows
    EXPECT_EQ(variableObserver_.Calls(), before);
}

TEST_F(ControlVariableTest, AssignmentFollowsTheSourcesStubAndKeepsItsOwnObservers)
{
    VariableStub own(L"own");
    ControlVariable target(L"OTHER", MakeFourCharCode("OTHR"));
    target.AttachStub(&own);
    target.AddObserver(&variableObserver_);
    stub_.SetValue(false, 0.3f);
    variable_.AttachStub(&stub_);
    variable_.SetValue(0.6f);

    // The target swaps its own stub for the source's and takes the name and the value 0.6, yet
    // keeps its observer. Unlike a move, the source stays attached, so both follow the later 0.2.
    target = variable_;
    EXPECT_EQ(target.GetStub(), &stub_);
    EXPECT_EQ(variable_.GetStub(), &stub_);
    EXPECT_STREQ(target.GetName(), L"TRANSPARENCY");
    EXPECT_EQ(target.GetValue(), 0.6f);
    EXPECT_EQ(variableObserver_.Calls(), 1); // from attaching

    own.SetValue(true, 0.9f);
    EXPECT_EQ(target.GetValue(), 0.6f);
    stub_.SetValue(true, 0.2f);
    EXPECT_EQ(target.GetValue(), 0.2f);
    EXPECT_EQ(variable_.GetValue(), 0.2f);
    EXPECT_EQ(variableObserver_.Calls(), 2);
}

TEST_F(ControlVariableTest, DestroyedVariableLeavesTheStub)
{
    {
        ControlVariable gone(L"GONE", MakeFourCharCode("GONE"));
        gone.AttachStub(&stub_);
    }
    stub_.SetValue(true, 0.5f); // would reach the destroyed variable
    EXPECT_EQ(stub_.GetValue(), 0.5f);
}

} // namespace
