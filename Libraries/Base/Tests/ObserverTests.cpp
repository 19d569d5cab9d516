/*
 * Checks how the observable lists deliver changes and how callback registrations follow the
 * lifetimes of both sides. A test marks a change, notifies, and compares the log its observers
 * wrote with the order, source, payload and thread it expects. Typed tests put the plain and the
 * thread-safe family through the same cases; the later fixtures cover changes to the list during a
 * pass, registration from a second thread, and routing to member functions. A notification without
 * a mark before it reaches nobody, so SetChanged has to come first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "System/ObservableBase.h"
#include "System/T_CallbackObserver.h"
#include "System/ThreadSafeObservableBase.h"

namespace {

// Equality covers all the fields, so one expectation can compare a whole log. Source and data are
// compared by address, not by content.
struct Call {
    int observer;
    Observable* source;
    ObservableData* data;
    std::thread::id thread;

    bool operator==(const Call&) const = default;
};

// Records each call into a shared log, then runs an optional action.
class RecordingObserver : public Observer {
public:
    // The log is borrowed and has to outlive the observer. It has no lock, so Update calls that
    // share a log must not overlap on different threads.
    RecordingObserver(int id, std::vector<Call>* log)
        : id_(id)
        , log_(log)
    {
    }
    int id() const { return id_; }
    // Left empty, the observer only records. A test sets it to throw, or to change the observable
    // in the middle of a pass.
    std::function<void(Observable*)> action;

protected:
    void Update(Observable* source, ObservableData* data) override
    {
        // Recording comes before the action, so an observer that throws or removes itself still
        // shows up in the log for that pass.
        log_->push_back({id_, source, data, std::this_thread::get_id()});
        if (action) {
            action(source);
        }
    }

private:
    int id_;
    std::vector<Call>* log_;
};

// Reduces a log to who was called and in which order, for tests where source, data and thread
// don't matter.
std::vector<int> Ids(const std::vector<Call>& log)
{
    std::vector<int> ids;
    for (const Call& call : log) {
        ids.push_back(call.observer);
    }
    return ids;
}

class Payload : public ObservableData {};

// Gives both families one face for notifying.
template <typename V>
void Notify(ObservableBase<V>& observable, ObservableData* data = nullptr)
{
    // Overload resolution picks the function by the base the observable derives from, so a typed
    // test can write one call for either family.
    observable.NotifyObservers(data);
}

template <typename V>
void Notify(ThreadSafeObservableBase<V>& observable, ObservableData* data = nullptr)
{
    observable.NotifyIfChanged(data);
}

template <typename O>
class BothFamiliesTest : public ::testing::Test {
protected:
    // The fixture owns the observers. Each is allocated on its own, so the pointer handed out
    // stays valid when the vector grows.
    RecordingObserver* MakeObserver(int id)
    {
        observers_.push_back(std::make_unique<RecordingObserver>(id, &log_));
        return observers_.back().get();
    }

    O observable_;
    std::vector<Call> log_;
    std::vector<std::unique_ptr<RecordingObserver>> observers_;
};

using Families = ::testing::Types<ObservableBase<ObserverSmallVector<16>>, ObservableBase<ObserverFixedVector<4>>,
                                  ThreadSafeObservableBase<ObserverSmallVector<4>>>;
// Each typed test runs once per list type. The fixed list's capacity of 4 is just enough for the
// removal test, which has a, b, c and a again registered at once; a fifth registration would throw
// there.
TYPED_TEST_SUITE(BothFamiliesTest, Families);

TYPED_TEST(BothFamiliesTest, NotifiesOncePerChangeInRegistrationOrder)
{
    // The ids are out of numeric order so that registration order can't be confused with a sorted
    // one. The this-> is needed because the fixture is a dependent base, whose members are not
    // found by plain name.
    for (int id : {3, 1, 2}) {
        this->observable_.AddObserver(this->MakeObserver(id));
    }
    Notify(this->observable_);
    EXPECT_TRUE(this->log_.empty());

    Payload payload;
    // Two marks before a notification make one pass, and that pass spends them: the second Notify
    // adds nothing, leaving three entries rather than six.
    this->observable_.SetChanged();
    this->observable_.SetChanged();
    Notify(this->observable_, &payload);
    Notify(this->observable_, &payload);
    const std::thread::id me = std::this_thread::get_id();
    Observable* source = &this->observable_;
    EXPECT_EQ(this->log_, (std::vector<Call>{{3, source, &payload, me}, {1, source, &payload, me}, {2, source, &payload, me}}));
}

TYPED_TEST(BothFamiliesTest, RunsOnTheNotifyingThread)
{
    this->observable_.AddObserver(this->MakeObserver(1));
    this->observable_.AddObserver(this->MakeObserver(2));
    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        this->observable_.SetChanged();
        Notify(this->observable_);
    });
    // The log and worker are written on the other thread, so they may be read only after the join.
    thread.join();
    ASSERT_EQ(this->log_.size(), 2u);
    EXPECT_EQ(Ids(this->log_), (std::vector<int>{1, 2}));
    EXPECT_EQ(this->log_[0].thread, worker);
    EXPECT_EQ(this->log_[1].thread, worker);
    EXPECT_EQ(this->log_[0].data, nullptr);
}

TYPED_TEST(BothFamiliesTest, RemoveTakesTheFirstOccurrenceAndKeepsOrder)
{
    RecordingObserver* a = this->MakeObserver(1);
    RecordingObserver* b = this->MakeObserver(2);
    RecordingObserver* c = this->MakeObserver(3);
    RecordingObserver* absent = this->MakeObserver(9);
    this->observable_.AddObserver(a);
    this->observable_.AddObserver(b);
    this->observable_.AddObserver(c);
    this->observable_.AddObserver(a);
    // With a at both ends of the list, the result shows which entry went: dropping the first
    // leaves 2, 3, 1, while dropping the last would leave 1, 2, 3. Removing an observer that was
    // never added changes nothing.
    this->observable_.RemoveObserver(a);
    this->observable_.RemoveObserver(absent);
    this->observable_.SetChanged();
    Notify(this->observable_);
    EXPECT_EQ(Ids(this->log_), (std::vector<int>{2, 3, 1}));

    this->log_.clear();
    this->observable_.RemoveObserver(b);
    this->observable_.SetChanged();
    Notify(this->observable_);
    EXPECT_EQ(Ids(this->log_), (std::vector<int>{3, 1}));
}

// The remaining observers of that pass are skipped; the mark is spent.
TYPED_TEST(BothFamiliesTest, ObserverExceptionStopsThePass)
{
    RecordingObserver* thrower = this->MakeObserver(1);
    thrower->action = [](Observable*) { throw std::runtime_error("observer failed"); };
    this->observable_.AddObserver(thrower);
    this->observable_.AddObserver(this->MakeObserver(2));
    this->observable_.SetChanged();
    // The exception passes through Notify to the caller, and observer 2 is not reached.
    EXPECT_THROW(Notify(this->observable_), std::runtime_error);
    EXPECT_EQ(Ids(this->log_), (std::vector<int>{1}));

    Notify(this->observable_);
    EXPECT_EQ(this->log_.size(), 1u);
    // Nothing is left locked.
    this->observable_.RemoveObserver(thrower);
    // The log still holds the 1 from the failed pass; this pass adds only the 2.
    this->observable_.SetChanged();
    Notify(this->observable_);
    EXPECT_EQ(Ids(this->log_), (std::vector<int>{1, 2}));
}

TEST(ObserverCapacityTest, FullFixedListRefusesAndKeepsItsObservers)
{
    std::vector<Call> log;
    RecordingObserver first(1, &log), second(2, &log), third(3, &log);
    ObservableBase<ObserverFixedVector<2>> observable;
    observable.AddObserver(&first);
    observable.AddObserver(&second);
    // The refused addition must leave the list as it was, so the first two observers still hear
    // the next change.
    EXPECT_THROW(observable.AddObserver(&third), std::length_error);
    observable.SetChanged();
    observable.NotifyObservers();
    EXPECT_EQ(Ids(log), (std::vector<int>{1, 2}));
}

TEST(ObserverCapacityTest, SmallListsGrowPastTheirInlineSize)
{
    std::vector<Call> log;
    std::vector<std::unique_ptr<RecordingObserver>> observers;
    ThreadSafeObservableBase<ObserverSmallVector<2>> threadSafe;
    ObservableBase<ObserverSmallVector<2>> plain;
    std::vector<int> expected;
    // Seven observers against an inline size of 2 force both lists out of their inline storage,
    // and the order has to survive the move.
    for (int id = 0; id < 7; ++id) {
        observers.push_back(std::make_unique<RecordingObserver>(id, &log));
        threadSafe.AddObserver(observers.back().get());
        plain.AddObserver(observers.back().get());
        expected.push_back(id);
    }
    threadSafe.SetChanged();
    threadSafe.NotifyIfChanged();
    EXPECT_EQ(Ids(log), expected);
    log.clear();
    plain.SetChanged();
    plain.NotifyObservers();
    EXPECT_EQ(Ids(log), expected);
}

class ThreadSafeObservableTest : public ::testing::Test {
protected:
    void NotifyChange()
    {
        observable_.SetChanged();
        observable_.NotifyIfChanged();
    }

    ThreadSafeObservableBase<ObserverSmallVector<4>> observable_;
    std::vector<Call> log_;
    RecordingObserver a_{1, &log_};
    RecordingObserver b_{2, &log_};
    RecordingObserver c_{3, &log_};
};

TEST_F(ThreadSafeObservableTest, ObserverRemovingItselfIsGoneFromTheNextPass)
{
    // Removal happens from inside the pass, so it must neither block on the running notification
    // nor make the pass skip c_. The first pass gives 1, 2, 3 and the second 1, 3.
    b_.action = [this](Observable* source) { source->RemoveObserver(&b_); };
    observable_.AddObserver(&a_);
    observable_.AddObserver(&b_);
    observable_.AddObserver(&c_);
    NotifyChange();
    NotifyChange();
    EXPECT_EQ(Ids(log_), (std::vector<int>{1, 2, 3, 1, 3}));
}

// Enough additions to move the list to a larger heap block while the pass
// is still walking what it had.
TEST_F(ThreadSafeObservableTest, ObserversAddedDuringAPassWaitForTheNext)
{
    std::vector<std::unique_ptr<RecordingObserver>> more;
    for (int id = 4; id < 30; ++id) {
        more.push_back(std::make_unique<RecordingObserver>(id, &log_));
    }
    std::vector<int> firstPass{1, 2, 3, 4, 5};
    std::vector<int> secondPass = firstPass;
    a_.action = [&](Observable* source) {
        // Starts at 2 because more[0] and more[1], ids 4 and 5, are registered before the first
        // pass. The other 24 join while a_ is being called, so the passes reach 5 and then 29
        // observers.
        for (std::size_t i = 2; i < more.size(); ++i) {
            source->AddObserver(more[i].get());
            secondPass.push_back(more[i]->id());
        }
        a_.action = nullptr;
    };
    for (RecordingObserver* observer : {&a_, &b_, &c_, more[0].get(), more[1].get()}) {
        observable_.AddObserver(observer);
    }
    NotifyChange();
    EXPECT_EQ(Ids(log_), firstPass);
    log_.clear();
    NotifyChange();
    EXPECT_EQ(Ids(log_), secondPass);
}

TEST_F(ThreadSafeObservableTest, ObserverMarkingAChangeInsideUpdateGetsALaterPass)
{
    // The first pass and the one after it each mark a new change, taking the counter from 2 to 0.
    // The third pass marks nothing, so the last NotifyIfChanged finds no change: three entries
    // from four notifications.
    int remaining = 2;
    a_.action = [this, &remaining](Observable*) {
        if (remaining-- > 0) {
            observable_.SetChanged();
        }
    };
    observable_.AddObserver(&a_);
    NotifyChange();
    EXPECT_EQ(log_.size(), 1u);
    observable_.NotifyIfChanged();
    observable_.NotifyIfChanged();
    observable_.NotifyIfChanged();
    EXPECT_EQ(log_.size(), 3u);
}

// One thread notifies while another registers and unregisters extra
// observers. The fixed observers hear every pass, in their order, on the
// notifying thread.
TEST_F(ThreadSafeObservableTest, NotifiesFromOneThreadWhileAnotherRegisters)
{
    constexpr int kPasses = 2000;
    observable_.AddObserver(&a_);
    observable_.AddObserver(&b_);
    observable_.AddObserver(&c_);
    // Only the notifying thread writes log_; extras record there too.
    std::vector<std::unique_ptr<RecordingObserver>> extras;
    // Ids from 100 up keep the extras apart from the fixed observers when the log is sorted out
    // below.
    for (int i = 0; i < 8; ++i) {
        extras.push_back(std::make_unique<RecordingObserver>(100 + i, &log_));
    }

    // Ends the registering loop once the notifier has made its passes, so that registrations go on
    // for as long as there are notifications to disturb.
    std::atomic<bool> done{false};
    std::thread::id notifier;
    std::thread notifying([&] {
        notifier = std::this_thread::get_id();
        for (int pass = 0; pass < kPasses; ++pass) {
            NotifyChange();
        }
        done = true;
    });
    std::thread registering([&] {
        while (!done) {
            // Each round removes what it added before done is looked at again. With the extras in,
            // the list reaches 11 entries, beyond its inline size of 4, so it also grows while
            // passes run.
            for (auto& extra : extras) {
                observable_.AddObserver(extra.get());
            }
            for (auto& extra : extras) {
                observable_.RemoveObserver(extra.get());
            }
        }
    });
    notifying.join();
    registering.join();

    std::vector<int> fixed;
    for (const Call& call : log_) {
        // How often an extra is heard depends on timing, so only its thread is checked.
        EXPECT_EQ(call.thread, notifier);
        if (call.observer < 100) {
            fixed.push_back(call.observer);
        }
    }
    ASSERT_EQ(fixed.size(), 3u * kPasses);
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        // Each pass must contribute 1, 2, 3 without a gap or a repeat: index 4, for example, is
        // the second call of the second pass and has to be 2.
        ASSERT_EQ(fixed[i], static_cast<int>(i % 3) + 1) << i;
    }
}

// A panel-like owner that routes two observables to two member functions.
class Panel : public T_CallbackObserver<Panel> {
public:
    // The observer field holds the number of the member function that was called, 1 or 2. The
    // thread stays at its default, which matches the empty braces in the expected logs.
    void OnLayer(Observable* source, ObservableData* data) { calls.push_back({1, source, data, {}}); }
    void OnMaster(Observable* source, ObservableData* data) { calls.push_back({2, source, data, {}}); }

    std::vector<Call> calls;
};

using Model = ThreadSafeObservableBase<ObserverSmallVector<4>>;

class CallbackObserverTest : public ::testing::Test {
protected:
    static void Change(Model& model, ObservableData* data = nullptr)
    {
        model.SetChanged();
        model.NotifyIfChanged(data);
    }

    Model layer_;
    Model master_;
    std::vector<Call> others_;
    RecordingObserver other_{9, &others_};
};

TEST_F(CallbackObserverTest, RoutesEachObservableToItsMemberFunction)
{
    Panel panel;
    panel.RegisterCallback(&layer_, &Panel::OnLayer);
    panel.RegisterCallback(&master_, &Panel::OnMaster);
    Payload payload;
    // The master changes first, so the log must read 2 and then 1, with the payload only on the
    // first entry.
    Change(master_, &payload);
    Change(layer_);
    EXPECT_EQ(panel.calls, (std::vector<Call>{{2, &master_, &payload, {}}, {1, &layer_, nullptr, {}}}));
}

TEST_F(CallbackObserverTest, SecondRegistrationIsIgnored)
{
    Panel panel;
    panel.RegisterCallback(&layer_, &Panel::OnLayer);
    // The first registration stays in force: the change arrives once, at OnLayer. Replacing it
    // would log 2, and keeping both would log two entries.
    panel.RegisterCallback(&layer_, &Panel::OnMaster);
    Change(layer_);
    EXPECT_EQ(Ids(panel.calls), (std::vector<int>{1}));
}

TEST_F(CallbackObserverTest, UnregisterStopsOnlyThatObservable)
{
    Panel panel;
    panel.RegisterCallback(&layer_, &Panel::OnLayer);
    panel.RegisterCallback(&master_, &Panel::OnMaster);
    panel.UnregisterCallback(&layer_);
    // Unregistering an observable that is no longer registered does nothing.
    panel.UnregisterCallback(&layer_);
    Change(layer_);
    Change(master_);
    EXPECT_EQ(Ids(panel.calls), (std::vector<int>{2}));

    // An unregistered observable can be taken up again, unlike one that is still registered.
    panel.RegisterCallback(&layer_, &Panel::OnLayer);
    Change(layer_);
    EXPECT_EQ(Ids(panel.calls), (std::vector<int>{2, 1}));
}

// Notifying after the panel has gone must reach nobody but the other observer.
TEST_F(CallbackObserverTest, DestroyedPanelLeavesTheObservablesItOutlived)
{
    {
        Panel panel;
        panel.RegisterCallback(&layer_, &Panel::OnLayer);
        panel.RegisterCallback(&master_, &Panel::OnMaster);
        layer_.AddObserver(&other_);
    }
    // The panel's destructor has to have taken it off both observables by now. other_ proves that
    // the layer's pass did run; the master has no observers left.
    Change(layer_);
    Change(master_);
    EXPECT_EQ(Ids(others_), (std::vector<int>{9}));
}

// The panel must not touch an observable that died first, nor mistake a new
// one built at the same address for the old registration. (The optimiser
// takes the observable built again in the same storage for one never built.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST_F(CallbackObserverTest, ObservableThatDiesFirstLeavesNoRegistration)
{
    Panel panel;
    // The optional provides fixed storage, so reset and emplace destroy one model and build the
    // next at the same address.
    std::optional<Model> doomed;
    doomed.emplace();
    Model* address = &*doomed;
    panel.RegisterCallback(address, &Panel::OnLayer);
    doomed.reset();

    doomed.emplace();
    ASSERT_EQ(&*doomed, address);
    // Had the old registration survived, this call would count as a second one for the same
    // address and be ignored. Logging 2 shows that the panel forgot the first model when it died.
    panel.RegisterCallback(address, &Panel::OnMaster);
    Change(*doomed);
    EXPECT_EQ(Ids(panel.calls), (std::vector<int>{2}));

    doomed.reset();
    // The address now refers to a destroyed model, so the panel may use it only as a key to look
    // up, not call through it.
    panel.UnregisterCallback(address);
}
#pragma GCC diagnostic pop

TEST_F(CallbackObserverTest, RefusedRegistrationIsNotKept)
{
    ObservableBase<ObserverFixedVector<1>> full;
    full.AddObserver(&other_);
    Panel panel;
    EXPECT_THROW(panel.RegisterCallback(&full, &Panel::OnLayer), std::length_error);
    full.RemoveObserver(&other_);
    // Had the panel kept an entry for the refused attempt, this registration would be ignored as a
    // repeat and the change would reach nobody, even though the slot is free again.
    panel.RegisterCallback(&full, &Panel::OnLayer);
    full.SetChanged();
    full.NotifyObservers();
    EXPECT_EQ(Ids(panel.calls), (std::vector<int>{1}));
}

} // namespace
