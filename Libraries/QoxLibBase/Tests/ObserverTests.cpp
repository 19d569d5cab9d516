/*
 * Exercises observables and callback observers together, mostly by comparing a shared log with the
 * exact sequence of calls expected. Subjects send an integer payload, recorders write it down, and
 * a bare executable tests the observable without the observer template. The later tests change
 * registrations, or destroy one of the two sides, while a notification is still walking the
 * callbacks. Several of them would fail by touching freed memory rather than by a wrong log, so
 * they say most when run with the address sanitizer.
 */
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Framework/Observable.h"
#include "Framework/T_CallbackObserver.h"

namespace {

class Subject : public Observable {
public:
    class Data : public ObservableData {
    public:
        explicit Data(int value) : value(value) {}
        int value;
    };

    void Notify(int value)
    {
        // The payload lives on the stack for this one call, so observers must not keep the
        // pointer.
        Data data(value);
        NotifyObservers(&data);
    }
};

using Log = std::vector<std::string>;

// Writes "<name>:<value>" for each notification; runs an optional action after
// writing, from a copy, so the action may delete this observer.
class Recorder : public T_CallbackObserver<Recorder> {
public:
    Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    void OnFirst(Observable& observable, ObservableData* data)
    {
        // Gives null for a null payload as well as for one of another class; both are logged as
        // "?".
        const auto* payload = dynamic_cast<Subject::Data*>(data);
        log_.push_back(name_ + ":" + (payload ? std::to_string(payload->value) : std::string("?")));
        threads.push_back(std::this_thread::get_id());
        lastObservable = &observable;
        // The copy keeps the running closure alive even if the action destroys this recorder and
        // its onNotify member. Nothing after the action may use a member.
        std::function<void(Observable&)> action = onNotify;
        if (action) {
            action(observable);
        }
    }

    // Logs a fixed word instead of the value, so the log tells which of the two methods was bound.
    void OnSecond(Observable&, ObservableData*) { log_.push_back(name_ + ":second"); }

    std::function<void(Observable&)> onNotify;
    std::vector<std::thread::id> threads;
    Observable* lastObservable = nullptr;

private:
    std::string name_;
    Log& log_;
};

// Added to an observable directly, so nothing removes it by itself: it has to outlive its
// registration or be removed by hand.
class CountingExecutable : public __ObservableCallBackExecutable {
public:
    void Execute(Observable& observable, ObservableData* data) override
    {
        ++calls;
        lastObservable = &observable;
        lastData = data;
    }

    int calls = 0;
    Observable* lastObservable = nullptr;
    ObservableData* lastData = nullptr;
};

TEST(ObserverTest, NotifiesOnTheNotifyingThreadInRegistrationOrder)
{
    Log log;
    Subject subject;
    // Registered out of their order in memory, so map order cannot pass for
    // registration order.
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (const char* name : {"a", "b", "c"}) {
        recorders.push_back(std::make_unique<Recorder>(name, log));
    }
    // Registers c, a, b, and the expected log follows that order.
    for (int index : {2, 0, 1}) {
        recorders[index]->RegisterCallback(subject, &Recorder::OnFirst);
    }

    std::thread::id notifier;
    std::thread worker([&] {
        notifier = std::this_thread::get_id();
        subject.Notify(7);
        subject.Notify(8);
    });
    // Joining makes the worker's writes to the log, the thread ids and notifier visible here.
    worker.join();

    EXPECT_EQ(log, (Log{"c:7", "a:7", "b:7", "c:8", "a:8", "b:8"}));
    for (const auto& recorder : recorders) {
        // Two entries with the notifier's id show that both callbacks ran inside Notify, on the
        // worker, and were not handed to another thread.
        EXPECT_EQ(recorder->threads, (std::vector<std::thread::id>{notifier, notifier}));
        EXPECT_EQ(recorder->lastObservable, &subject);
    }
}

// An observable does not filter duplicates; only T_CallbackObserver limits itself to one
// registration per observable.
TEST(ObserverTest, SameExecutableTwiceRunsTwiceAndOneRemovalTakesBoth)
{
    Subject subject;
    CountingExecutable twice;
    CountingExecutable other;
    subject.AddCallback(&twice);
    subject.AddCallback(&other);
    subject.AddCallback(&twice);

    Subject::Data data(1);
    subject.NotifyObservers(&data);
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(twice.lastObservable, &subject);
    EXPECT_EQ(twice.lastData, &data);

    subject.RemoveCallback(&twice);
    // A null payload is passed on as it is. The count of twice staying at 2 while other rises to 2
    // shows that both entries went.
    subject.NotifyObservers(nullptr);
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(other.calls, 2);
    EXPECT_EQ(other.lastData, nullptr);

    subject.RemoveCallback(&twice); // no longer there: nothing happens
    subject.RemoveAllCallbacks();
    subject.NotifyObservers(nullptr);
    EXPECT_EQ(other.calls, 2);
}

// Had the second call replaced the first, the log would read "a:second"; had it been added, both
// would appear.
TEST(ObserverTest, FirstRegistrationOnAnObservableStays)
{
    Log log;
    Subject subject;
    Recorder recorder("a", log);
    recorder.RegisterCallback(subject, &Recorder::OnFirst);
    recorder.RegisterCallback(subject, &Recorder::OnSecond);
    subject.Notify(1);
    EXPECT_EQ(log, (Log{"a:1"}));

    recorder.UnregisterCallback(subject);
    // Reaches nobody, hence no entry for 2 in the log below.
    subject.Notify(2);
    // Unregistering erased the entry, so another method can be bound now.
    recorder.RegisterCallback(subject, &Recorder::OnSecond);
    subject.Notify(3);
    EXPECT_EQ(log, (Log{"a:1", "a:second"}));
}

// The observer looks in its own map, so a cannot take away the registration b made on the same
// observable.
TEST(ObserverTest, UnregisteringWhereNothingIsRegisteredChangesNothing)
{
    Log log;
    Subject mine;
    Subject others;
    Recorder a("a", log);
    Recorder b("b", log);
    a.RegisterCallback(mine, &Recorder::OnFirst);
    b.RegisterCallback(others, &Recorder::OnFirst);

    a.UnregisterCallback(others);
    mine.Notify(1);
    others.Notify(2);
    EXPECT_EQ(log, (Log{"a:1", "b:2"}));
}

TEST(ObserverTest, DestroyedObserverLeavesEveryObservable)
{
    Log log;
    Subject first;
    Subject second;
    Recorder stays("stays", log);
    auto leaves = std::make_unique<Recorder>("leaves", log);
    leaves->RegisterCallback(first, &Recorder::OnFirst);
    stays.RegisterCallback(first, &Recorder::OnFirst);
    leaves->RegisterCallback(second, &Recorder::OnFirst);

    // The base destructor detaches from both observables; a callback left behind would run on a
    // deleted recorder at the next Notify.
    leaves.reset();
    first.Notify(1);
    second.Notify(2);
    EXPECT_EQ(log, (Log{"stays:1"}));
}

// The executables belong to whoever added them, so the observable only drops its pointers.
TEST(ObserverTest, ObservableDestructionNeitherNotifiesNorDeletesExecutables)
{
    CountingExecutable executable; // on the stack: deleting it would be caught
    auto subject = std::make_unique<Subject>();
    subject->AddCallback(&executable);
    subject.reset();
    EXPECT_EQ(executable.calls, 0);
}

// The observable dies first; the observer must not touch it afterwards. Its
// storage outlives it, so that the dead object may still be named, and is
// poisoned meanwhile: the address sanitizer reports any access to it.
TEST(ObserverTest, ObserverOutlivingItsObservableNeverTouchesIt)
{
    Log log;
    Subject survivor;
    auto observer = std::make_unique<Recorder>("a", log);
    alignas(Subject) unsigned char storage[sizeof(Subject)];
    auto* dying = new (storage) Subject;
    observer->RegisterCallback(*dying, &Recorder::OnFirst);
    observer->RegisterCallback(survivor, &Recorder::OnFirst);

    // The reference is bound while the object is alive; later only its address is used, as the key
    // of the observer's map.
    Observable& dead = *dying;
    dying->~Subject();
    ASAN_POISON_MEMORY_REGION(storage, sizeof(storage));
    // The first call finds the entry, gets null from its link and just erases it. The second finds
    // no entry and returns.
    observer->UnregisterCallback(dead);
    observer->UnregisterCallback(dead);
    // Must come before the function ends, or later uses of this stack memory would be reported.
    ASAN_UNPOISON_MEMORY_REGION(storage, sizeof(storage));
    survivor.Notify(1);
    EXPECT_EQ(log, (Log{"a:1"}));

    // The same death, but now the observer's destructor meets the dead observable instead of
    // UnregisterCallback.
    auto another = std::make_unique<Subject>();
    observer->RegisterCallback(*another, &Recorder::OnFirst);
    another.reset();
    observer.reset(); // forgets the dead one, leaves the survivor
    survivor.Notify(2);
    EXPECT_EQ(log, (Log{"a:1"}));
}

// The map still holds an entry under the old address. RegisterCallback sees that its link no
// longer leads to this observable and replaces it; taking it for a live registration would ignore
// the new one and leave the log empty.
TEST(ObserverTest, NewObservableAtTheAddressOfADeadOneCanBeRegistered)
{
    Log log;
    Recorder recorder("a", log);
    alignas(Subject) unsigned char storage[sizeof(Subject)];

    auto* old = new (storage) Subject;
    recorder.RegisterCallback(*old, &Recorder::OnFirst);
    old->~Subject();

    auto* reborn = new (storage) Subject;
    // The test proves nothing unless both objects share one address.
    ASSERT_EQ(static_cast<void*>(reborn), static_cast<void*>(old));
    recorder.RegisterCallback(*reborn, &Recorder::OnSecond);
    reborn->Notify(1);
    EXPECT_EQ(log, (Log{"a:second"}));

    recorder.UnregisterCallback(*reborn);
    reborn->Notify(2);
    EXPECT_EQ(log, (Log{"a:second"}));
    // Objects made by placement new in a byte array need their destructor called by hand.
    reborn->~Subject();
}

// Callbacks belong to the object, not to its value. Neither the copy nor the assigned subject
// calls the recorder, so 1 and 2 are missing; original keeps its own callback when assigned to, so
// 3 is logged.
TEST(ObserverTest, CopiedObservableStartsWithoutCallbacks)
{
    Log log;
    Subject original;
    Recorder recorder("a", log);
    recorder.RegisterCallback(original, &Recorder::OnFirst);

    Subject copy(original);
    copy.Notify(1);
    Subject assigned;
    assigned = original;
    assigned.Notify(2);
    original = copy;
    original.Notify(3);
    EXPECT_EQ(log, (Log{"a:3"}));
}

// Changes made by callbacks while the observable notifies.
class ReentrantNotificationTest : public ::testing::Test {
protected:
    // The returned reference stays valid when the vector grows, since only the pointers move.
    Recorder& Add(const std::string& name)
    {
        recorders_.push_back(std::make_unique<Recorder>(name, log_));
        recorders_.back()->RegisterCallback(subject_, &Recorder::OnFirst);
        return *recorders_.back();
    }

    // Members are destroyed in reverse order: the recorders go first, while the subject they
    // detach from and the log they refer to still exist.
    Log log_;
    Subject subject_;
    std::vector<std::unique_ptr<Recorder>> recorders_;
};

// Unregistering deletes the executable that is running at that moment. The walk must still go on
// to b, and a must be absent from the second one.
TEST_F(ReentrantNotificationTest, CallbackUnregisteringItselfRunsOnce)
{
    Recorder& a = Add("a");
    Add("b");
    a.onNotify = [&](Observable& observable) { a.UnregisterCallback(observable); };
    subject_.Notify(1);
    subject_.Notify(2);
    EXPECT_EQ(log_, (Log{"a:1", "b:1", "b:2"}));
}

// The executable of b is deleted before the walk gets to it, so b must not be called even once.
TEST_F(ReentrantNotificationTest, CallbackUnregisteringALaterOneSkipsIt)
{
    Recorder& a = Add("a");
    Recorder& b = Add("b");
    Add("c");
    a.onNotify = [&](Observable& observable) { b.UnregisterCallback(observable); };
    subject_.Notify(1);
    subject_.Notify(2);
    EXPECT_EQ(log_, (Log{"a:1", "c:1", "a:2", "c:2"}));
}

// A callback appended during the walk is still reached by it, with the same payload value.
TEST_F(ReentrantNotificationTest, CallbackRegisteringAnotherReachesItInTheSameWalk)
{
    Recorder& a = Add("a");
    Recorder late("late", log_);
    a.onNotify = [&](Observable& observable) { late.RegisterCallback(observable, &Recorder::OnFirst); };
    subject_.Notify(1);
    EXPECT_EQ(log_, (Log{"a:1", "late:1"}));
}

TEST_F(ReentrantNotificationTest, CallbackDeletingItsOwnObserver)
{
    Recorder& a = Add("a");
    Add("b");
    // front() is a, so the recorder is deleted inside its own OnFirst; its slot in the vector
    // stays, holding null.
    a.onNotify = [this](Observable&) { recorders_.front().reset(); };
    subject_.Notify(1);
    subject_.Notify(2);
    EXPECT_EQ(log_, (Log{"a:1", "b:1", "b:2"}));
}

TEST_F(ReentrantNotificationTest, CallbackRemovingAllCallbacksEndsTheWalk)
{
    Recorder& a = Add("a");
    Add("b");
    // Both recorders stay alive and keep their map entries, but the subject no longer knows them:
    // b misses even the first notification.
    a.onNotify = [](Observable& observable) { observable.RemoveAllCallbacks(); };
    subject_.Notify(1);
    subject_.Notify(2);
    EXPECT_EQ(log_, (Log{"a:1"}));
}

// The outer walk calls a, which starts the inner one: a:9, b:9, c:9, with b removing itself on the
// way. Back in the outer walk b is gone, so c:1 follows, and the second notification reaches only
// a and c.
TEST_F(ReentrantNotificationTest, RemovalInsideANestedNotificationHoldsForTheOuterWalk)
{
    Recorder& a = Add("a");
    Recorder& b = Add("b");
    Add("c");
    bool nested = false;
    a.onNotify = [&](Observable&) {
        // Without the flag a would notify again from each nested call, without end.
        if (!nested) {
            nested = true;
            subject_.Notify(9);
        }
    };
    b.onNotify = [&](Observable& observable) { b.UnregisterCallback(observable); };
    subject_.Notify(1);
    subject_.Notify(2);
    EXPECT_EQ(log_, (Log{"a:1", "a:9", "b:9", "c:9", "c:1", "a:2", "c:2"}));
}

// After the callback returns, the walk must not read the destroyed subject, nor go on to b. Both
// recorders then find a dead link when they are destroyed.
TEST(ObserverTest, CallbackDestroyingTheObservableEndsTheWalk)
{
    Log log;
    auto subject = std::make_unique<Subject>();
    Recorder a("a", log);
    Recorder b("b", log);
    a.RegisterCallback(*subject, &Recorder::OnFirst);
    b.RegisterCallback(*subject, &Recorder::OnFirst);
    a.onNotify = [&](Observable&) { subject.reset(); };
    // The unique_ptr becomes null during the call, so the call is made through a plain pointer
    // taken before.
    Subject* raw = subject.get();
    raw->Notify(1);
    EXPECT_EQ(subject, nullptr);
    EXPECT_EQ(log, (Log{"a:1"}));
}

} // namespace
