/*
 * Exercises T_SimpleList in both its roles: holding items that someone else owns, and owning heap
 * items that it must delete exactly once. The owned items append their id to a vector in the
 * fixture when they die, so a test can compare which items were deleted and in what order. Walk
 * turns a list into a vector of ids through the iterator, forward or backward, so both link
 * directions are checked against plain sequences. The first constructor flag chooses ownership,
 * the second locking for use from several threads.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "System/T_SimpleList.h"
#include "ZelTest/CapturedLog.h"

namespace {

// An item that writes its id into a shared record when it is deleted.
class Item {
public:
    // The vector is borrowed and must outlive the item. Null means that the death is not recorded.
    Item(int id, std::vector<int>* deleted)
        : id_(id)
        , deleted_(deleted)
    {
    }
    virtual ~Item()
    {
        if (deleted_ != nullptr) {
            deleted_->push_back(id_);
        }
    }
    int id() const { return id_; }

private:
    int id_;
    std::vector<int>* deleted_;
};

// Reads the id through each stored pointer, so the list must not hold null items; the test with
// nulls checks the count instead.
std::vector<int> Walk(T_SimpleList<Item>& list, bool backward = false)
{
    std::vector<int> ids;
    for (T_SimpleListIterator<Item> it(list, backward); !it.IsDone(); it.Next()) {
        ids.push_back(it.Current()->id());
    }
    return ids;
}

// Items on the stack, held by a list that does not own them.
class BorrowingListTest : public ::testing::Test {
protected:
    BorrowingListTest()
    {
        for (int id = 0; id < 4; ++id) {
            items_.push_back(std::make_unique<Item>(id, nullptr));
        }
    }
    Item* item(int id) { return items_[id].get(); }

    // Members are destroyed in reverse order, so the items die first and this list is destroyed
    // while it may still hold their addresses. That relies on a list without ownership leaving its
    // items alone.
    T_SimpleList<Item> list_{false, false};
    std::vector<std::unique_ptr<Item>> items_;
};

// Items on the heap, deleted by the list.
class OwningListTest : public ::testing::Test {
protected:
    // The caller must hand the result to an owning list, since nothing else deletes it.
    Item* Make(int id) { return new Item(id, &deleted_); }
    void Fill(T_SimpleList<Item>& list, int count)
    {
        for (int id = 0; id < count; ++id) {
            list.Add(Make(id));
        }
    }

    // Ids in order of deletion. The lists are locals of the test bodies, so they write here before
    // the fixture and this vector go.
    std::vector<int> deleted_;
};

} // namespace

TEST_F(BorrowingListTest, EmptyListHasNothingToWalkOrRemove)
{
    std::unique_ptr<I_Iterator<Item>> it = list_.CreateIterator();
    EXPECT_TRUE(it->IsDone());
    EXPECT_TRUE(T_SimpleListIterator<Item>(list_, true).IsDone());
    EXPECT_FALSE(list_.Contains(item(0)));
    // Removing an absent item and emptying an empty list from either end must both do nothing.
    list_.Remove(item(0));
    list_.RemoveAll(true);
    list_.RemoveAll(false);
    EXPECT_EQ(list_.GetCount(), 0);
}

TEST_F(BorrowingListTest, WalksInAddOrderBothWays)
{
    for (int id = 0; id < 4; ++id) {
        list_.AddLast(item(id));
    }
    EXPECT_EQ(list_.GetCount(), 4);
    EXPECT_EQ(Walk(list_), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Walk(list_, true), (std::vector<int>{3, 2, 1, 0}));

    std::unique_ptr<I_Iterator<Item>> it = list_.CreateIterator();
    it->Next();
    it->Next();
    // After two steps the walk stands on item 2; First must bring it back to item 0.
    it->First();
    ASSERT_FALSE(it->IsDone());
    EXPECT_EQ(it->Current(), item(0));
}

// Removal from every position keeps the links, head and tail right.
TEST_F(BorrowingListTest, RemoveKeepsTheOthersInOrder)
{
    struct Case {
        std::vector<int> removed;
        std::vector<int> left;
    };
    // The rows cover the head, the tail, two neighbours in the middle, both ends, and a list
    // emptied from its tail.
    const Case cases[] = {
        {{0}, {1, 2, 3}},
        {{3}, {0, 1, 2}},
        {{1, 2}, {0, 3}},
        {{0, 3}, {1, 2}},
        {{3, 2, 1, 0}, {}},
    };
    for (const Case& c : cases) {
        T_SimpleList<Item> list(false, false);
        for (int id = 0; id < 4; ++id) {
            list.Add(item(id));
        }
        for (int id : c.removed) {
            list.Remove(item(id));
            EXPECT_FALSE(list.Contains(item(id)));
        }
        EXPECT_EQ(Walk(list), c.left);
        // The backward walk follows the other set of links, so it can be wrong while the forward
        // one is right. For {1, 2, 3} it must give {3, 2, 1}.
        std::vector<int> backward(c.left.rbegin(), c.left.rend());
        EXPECT_EQ(Walk(list, true), backward);
        EXPECT_EQ(list.GetCount(), static_cast<int32_t>(c.left.size()));
        // Adding again after removals links at the tail.
        list.Add(item(0));
        // In the last row this add goes into an emptied list; in the row that removed only 3, item
        // 0 is then stored twice, which a list without ownership allows.
        EXPECT_EQ(Walk(list).back(), 0);
    }
}

TEST_F(BorrowingListTest, SamePointerTwiceIsStoredTwiceAndRemovedOnce)
{
    list_.Add(item(1));
    list_.Add(item(2));
    list_.Add(item(1));
    // The match nearest the head goes: 1, 2, 1 becomes 2, 1. Taking the last match would leave 1,
    // 2.
    list_.Remove(item(1));
    EXPECT_EQ(Walk(list_), (std::vector<int>{2, 1}));
    EXPECT_TRUE(list_.Contains(item(1)));
}

TEST_F(BorrowingListTest, RemovingTheCurrentItemDuringAWalkGoesOn)
{
    for (int id = 0; id < 4; ++id) {
        list_.Add(item(id));
    }
    std::vector<int> seen;
    for (T_SimpleListIterator<Item> it(list_); !it.IsDone(); it.Next()) {
        seen.push_back(it.Current()->id());
        if (it.Current()->id() % 2 == 0) {
            // The iterator stands on the node being unlinked, and Next must still find the
            // follower: after 0 goes the walk reaches 1, and after 2 goes it reaches 3.
            list_.Remove(it.Current());
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Walk(list_), (std::vector<int>{1, 3}));
}

TEST_F(OwningListTest, RemoveDeletesOnlyThatItem)
{
    T_SimpleList<Item> list(true, false);
    Fill(list, 3);
    // The stranger lives on the stack and was not added, so Remove must find a pointer in the list
    // before deleting it.
    Item stranger(9, nullptr);
    list.Remove(&stranger);
    EXPECT_TRUE(deleted_.empty());

    std::unique_ptr<I_Iterator<Item>> it = list.CreateIterator();
    it->Next();
    // The iterator stands on id 1. Remove deletes that item at once, so Current must not be read
    // through afterwards.
    list.Remove(it->Current());
    EXPECT_EQ(deleted_, (std::vector<int>{1}));
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 2}));
}

TEST_F(OwningListTest, RemoveAllDeletesInWalkOrder)
{
    struct Case {
        bool fromTail;
        std::vector<int> order;
    };
    for (const Case& c : {Case{true, {3, 2, 1, 0}}, Case{false, {0, 1, 2, 3}}}) {
        // Needed because the list of the previous round deletes its item 7 on destruction, after
        // that round's checks, and so leaves one more id here.
        deleted_.clear();
        T_SimpleList<Item> list(true, false);
        Fill(list, 4);
        list.RemoveAll(c.fromTail);
        EXPECT_EQ(deleted_, c.order);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_TRUE(list.CreateIterator()->IsDone());
        // Still usable afterwards.
        list.Add(Make(7));
        EXPECT_EQ(Walk(list), (std::vector<int>{7}));
    }
}

TEST_F(OwningListTest, DestructionAndClearDeleteFromTheHead)
{
    {
        // The inner block ends the list's life, so the order used by its destructor can be read
        // right after it.
        T_SimpleList<Item> list(true, false);
        Fill(list, 3);
    }
    EXPECT_EQ(deleted_, (std::vector<int>{0, 1, 2}));

    deleted_.clear();
    T_SimpleList<Item> list(true, false);
    Fill(list, 3);
    list.Clear();
    EXPECT_EQ(deleted_, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(OwningListTest, NullItemsAreKeptButNeverDeleted)
{
    T_SimpleList<Item> list(true, false);
    // Null is exempt from the rule that an owning list takes an item once, so two nulls count as
    // two nodes.
    list.Add(nullptr);
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Contains(nullptr));
    list.RemoveAll(true);
    EXPECT_EQ(list.GetCount(), 0);
}

// A second node holding an owned item would delete it twice.
TEST_F(OwningListTest, RefusesAnOwnedItemTwiceAndSaysSo)
{
    // Must exist before the second Add, whose message it has to catch.
    ZelTest::CapturedLog log;
    {
        T_SimpleList<Item> list(true, false);
        Item* item = Make(5);
        list.Add(item);
        list.Add(item);
        EXPECT_EQ(list.GetCount(), 1);
        list.Remove(item);
        // The item is already deleted here, so Contains may compare the address but must not read
        // through it.
        EXPECT_FALSE(list.Contains(item));
        EXPECT_EQ(deleted_, (std::vector<int>{5}));
    }
    // The list has been destroyed by now; a node left over from the refused Add would have deleted
    // the item again.
    EXPECT_EQ(deleted_, (std::vector<int>{5}));

    const std::string text = log.Text();
    // The search text stops at 0x because the address differs from run to run.
    EXPECT_NE(text.find("Owning list already holds item 0x"), std::string::npos) << text;
}

// Adders and removers on several threads; under the sanitizers a missing lock
// shows up as corrupted links or a lost count.
TEST_F(OwningListTest, ThreadSafeListServesSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    T_SimpleList<Item> list(true, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&list, t] {
            std::vector<Item*> mine;
            for (int i = 0; i < kPerThread; ++i) {
                // Ids run from 0 to 1999 without overlap: thread 2 with i = 3 gives 1003. The
                // record is null because several threads would otherwise push into one vector
                // without a lock.
                mine.push_back(new Item(t * kPerThread + i, nullptr));
                list.Add(mine.back());
            }
            // Keep the even ones, remove the odd ones.
            for (int i = 1; i < kPerThread; i += 2) {
                // A failed ASSERT leaves only this lambda, so the other threads and the joins
                // below still run.
                ASSERT_TRUE(list.Contains(mine[i]));
                list.Remove(mine[i]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each of the 4 threads keeps 250 of its 500 items, which makes 1000.
    EXPECT_EQ(list.GetCount(), kThreads * kPerThread / 2);
    std::vector<bool> present(kThreads * kPerThread, false);
    for (T_SimpleListIterator<Item> it(list); !it.IsDone(); it.Next()) {
        present[it.Current()->id()] = true;
    }
    // kPerThread is even, so an id has the same parity as its i, and the surviving ids are exactly
    // the even ones.
    for (int id = 0; id < kThreads * kPerThread; ++id) {
        EXPECT_EQ(present[id], id % 2 == 0) << id;
    }
}
