/*
 * Tests a binary min-heap of element pointers with double keys. Entry 0 holds a sentinel with key
 * -1, real entries start at 1, and a queued element stores its own position, which becomes -1 when
 * it leaves. Small cases pin down ties, repeated removal and keys at or below the sentinel; two
 * random runs compare the queue with standard containers. The queue refers to elements owned by
 * the tests, so these must not move while queued.
 */
#include "mesh/topology/CORVAPriorityQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "mesh/topology/CORVAHalfEdgeStructure.h"

namespace {

struct Item {
    // Starts at -2, unlike the -1 written on leaving the queue, so a test can tell an element
    // never queued from a removed one.
    int32_t heapIndex = -2;
    int id = 0;
};

// Heap order, sentinel and stored indices after every operation.
template <class T, class Q>
::testing::AssertionResult HeapIsConsistent(const Q& queue)
{
    // T cannot be deduced from the argument, so callers name it, as in HeapIsConsistent<Item>(q).
    const CORVAPriorityQueue<T>& q = queue;
    if (q.GetEntry(0).key != -1.0)
        return ::testing::AssertionFailure() << "sentinel key " << q.GetEntry(0).key;
    // GetSize counts the sentinel, so the real entries are 1 to GetSize() - 1. The parent of entry
    // i is i / 2, for example 2 for entry 5; entry 1 has only the sentinel above it and skips the
    // order check.
    for (size_t i = 1; i < q.GetSize(); ++i) {
        if (i >= 2 && q.GetEntry(i).key < q.GetEntry(i / 2).key)
            return ::testing::AssertionFailure() << "entry " << i << " below its parent";
        // Removal and key changes find an element through its stored position, so a stale one
        // would make them act on the wrong entry.
        if (CORVAHeapIndex<T>::Get(*q.GetEntry(i).element) != static_cast<int32_t>(i))
            return ::testing::AssertionFailure() << "entry " << i << " has a stale heap index";
    }
    return ::testing::AssertionSuccess();
}

TEST(CORVAPriorityQueueTest, NewQueueHoldsOnlyTheSentinel)
{
    CORVAPriorityQueue<Item> q;
    EXPECT_EQ(q.GetSize(), 1u);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.GetCount(), 0u);
    // Popping an empty queue returns null and must leave the sentinel in place, hence the second
    // size check.
    EXPECT_EQ(q.Pop(), nullptr);
    EXPECT_EQ(q.GetSize(), 1u);
    // An empty queue reports the sentinel's key, which a queued element may also have, so only
    // IsEmpty tells the two apart.
    EXPECT_EQ(q.GetMinimumKey(), -1.0);
}

// Inserting 3, 1, 2 gives the heap 1, 3, 2. Popping 1 lets the last entry, 2, fill the root above
// 3.
TEST(CORVAPriorityQueueTest, PopsKeysInAscendingOrder)
{
    CORVAPriorityQueue<Item> q;
    Item a{-1, 0}, b{-1, 1}, c{-1, 2};
    q.Insert(&a, 3.0);
    q.Insert(&b, 1.0);
    q.Insert(&c, 2.0);
    EXPECT_TRUE(HeapIsConsistent<Item>(q));
    EXPECT_EQ(q.GetMinimum(), &b);
    EXPECT_EQ(q.GetMinimumKey(), 1.0);
    EXPECT_EQ(q.Pop(), &b);
    EXPECT_EQ(b.heapIndex, -1);
    EXPECT_EQ(q.GetMinimum(), &c);
    EXPECT_EQ(q.Pop(), &c);
    EXPECT_EQ(q.GetMinimum(), &a);
    EXPECT_EQ(q.Pop(), &a);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(a.heapIndex, -1);
}

// An entry moves up only past a strictly larger key, so the second 5.0 stays below the first.
TEST(CORVAPriorityQueueTest, EqualKeysKeepTheOlderEntryNearerTheRoot)
{
    CORVAPriorityQueue<Item> q;
    Item first{-1, 0}, second{-1, 1};
    q.Insert(&first, 5.0);
    q.Insert(&second, 5.0);
    EXPECT_EQ(first.heapIndex, 1);
    EXPECT_EQ(second.heapIndex, 2);

    // On removal the hole takes the left child when both children tie.
    Item root{-1, 2}, left{-1, 3}, right{-1, 4};
    CORVAPriorityQueue<Item> r;
    r.Insert(&root, 1.0);
    r.Insert(&left, 2.0);
    r.Insert(&right, 2.0);
    // The left child moves up to 1, and the former last entry, right, settles in position 2.
    r.Remove(&root);
    EXPECT_EQ(left.heapIndex, 1);
    EXPECT_EQ(right.heapIndex, 2);
    EXPECT_TRUE(HeapIsConsistent<Item>(r));
}

TEST(CORVAPriorityQueueTest, RemovingTheLastEntryOnlyShrinks)
{
    CORVAPriorityQueue<Item> q;
    Item items[4];
    // Keys inserted in ascending order never move up, so item i sits at position i + 1.
    for (int i = 0; i < 4; ++i)
        q.Insert(&items[i], static_cast<double>(i));
    ASSERT_EQ(items[3].heapIndex, 4);
    // Nothing comes after the last entry, so no other element may change its position.
    q.Remove(&items[3]);
    EXPECT_EQ(q.GetSize(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i].heapIndex, i + 1);
    EXPECT_EQ(items[3].heapIndex, -1);
}

// A negative stored position means not queued, whether -1 or -2, and Remove then leaves both the
// queue and the element alone.
TEST(CORVAPriorityQueueTest, RemovingTwiceOrUnqueuedChangesNothing)
{
    CORVAPriorityQueue<Item> q;
    Item a, b, never;
    never.heapIndex = -2;
    q.Insert(&a, 1.0);
    q.Insert(&b, 2.0);
    q.Remove(&a);
    q.Remove(&a);
    q.Remove(&never);
    EXPECT_EQ(a.heapIndex, -1);
    EXPECT_EQ(never.heapIndex, -2);
    // The sentinel and b.
    EXPECT_EQ(q.GetSize(), 2u);
    EXPECT_EQ(q.GetMinimum(), &b);
    EXPECT_EQ(b.heapIndex, 1);
}

// Moving up stops at the sentinel because -1 is not less than -1. So b passes a to reach the root,
// and c, tied with b, stays below it.
TEST(CORVAPriorityQueueTest, KeyOfMinusOneStaysBelowTheSentinel)
{
    CORVAPriorityQueue<Item> q;
    Item a, b, c;
    q.Insert(&a, 0.5);
    q.Insert(&b, -1.0);
    q.Insert(&c, -1.0);
    EXPECT_EQ(q.GetMinimum(), &b);
    EXPECT_EQ(q.GetMinimumKey(), -1.0);
    EXPECT_TRUE(HeapIsConsistent<Item>(q));
    EXPECT_EQ(q.Pop(), &b);
    EXPECT_EQ(q.Pop(), &c);
    EXPECT_EQ(q.Pop(), &a);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(CORVAPriorityQueueTest, KeysBelowTheSentinelAreTakenAsMinusOne)
{
    // Such a key would otherwise move past the root without end.
    CORVAPriorityQueue<Item> q;
    Item a, b, c;
    q.Insert(&a, 2.0);
    q.Insert(&b, -7.0);
    // A NaN compares false with everything and would break the heap order if stored; it counts as
    // -1 here, like -7. With equal keys, b then leaves before c.
    q.Insert(&c, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(HeapIsConsistent<Item>(q));
    EXPECT_EQ(q.GetEntry(0).key, -1.0);
    EXPECT_EQ(q.GetMinimumKey(), -1.0);
    EXPECT_EQ(q.Pop(), &b);
    EXPECT_EQ(q.Pop(), &c);
    EXPECT_EQ(q.Pop(), &a);
}

// For these types the tag is the stored position, so it cannot carry other data while the element
// is queued.
TEST(CORVAPriorityQueueTest, PointsAndTrianglesUseTheirTags)
{
    // Sized up front, since growing the vector could move the points and leave the queue's
    // pointers dangling.
    std::vector<CORVAPt> points(3);
    CORVAPriorityQueue<CORVAPt> pq;
    for (int i = 0; i < 3; ++i) {
        points[i].tag = -1;
        // Keys are 3, 2, 1, so each new point moves to the root and the last one ends at position
        // 1.
        pq.Insert(&points[i], 3.0 - i);
    }
    EXPECT_EQ(pq.GetMinimum(), &points[2]);
    EXPECT_EQ(points[2].tag, 1);
    EXPECT_TRUE(HeapIsConsistent<CORVAPt>(pq));

    std::vector<CORVAMeshTri> triangles(2);
    CORVAPriorityQueue<CORVAMeshTri> tq;
    triangles[0].tag = triangles[1].tag = -1;
    tq.Insert(&triangles[0], 1.0);
    tq.Insert(&triangles[1], 0.0);
    EXPECT_EQ(triangles[1].tag, 1);
    EXPECT_EQ(triangles[0].tag, 2);
    // Lowers the key from 1.0 to -0.5, which takes the element from position 2 past the root's
    // 0.0.
    tq.ChangeKey(&triangles[0], -0.5);
    EXPECT_EQ(tq.Pop(), &triangles[0]);
    EXPECT_EQ(triangles[0].tag, -1);

    CHalfEdge halfEdges[2];
    CORVAPriorityQueue<CHalfEdge> hq;
    hq.Insert(&halfEdges[1], 4.0);
    hq.Insert(&halfEdges[0], 3.0);
    EXPECT_EQ(halfEdges[0].heapIndex, 1);
    EXPECT_EQ(hq.Pop(), &halfEdges[0]);
}

// Distinct keys: the pop order must equal std::priority_queue's, through
// interleaved inserts and pops.
TEST(CORVAPriorityQueueTest, MatchesStdPriorityQueueOnRandomDistinctKeys)
{
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> key(-1.0, 1000.0);
    const int n = 5000;
    std::vector<Item> items(n);
    std::vector<double> keys(n);
    std::set<double> used;
    for (int i = 0; i < n; ++i) {
        items[i].id = i;
        // Draws again until the key is new. With ties, the two queues could pop in different
        // orders and both be right.
        do
            keys[i] = key(rng);
        while (!used.insert(keys[i]).second);
    }

    using Ref = std::pair<double, int>;
    // std::priority_queue puts the largest on top by default; std::greater turns it round so the
    // smallest key is on top.
    std::priority_queue<Ref, std::vector<Ref>, std::greater<Ref>> reference;
    CORVAPriorityQueue<Item> q;
    int next = 0;
    while (next < n || !reference.empty()) {
        // While items remain, about two of three steps insert. An empty reference forces an
        // insert, so the other branch always has something to pop; once all items are in, the rest
        // drains.
        const bool insert = next < n && (reference.empty() || rng() % 3 != 0);
        if (insert) {
            q.Insert(&items[next], keys[next]);
            reference.push({keys[next], next});
            ++next;
        } else {
            ASSERT_FALSE(q.IsEmpty());
            EXPECT_EQ(q.GetMinimumKey(), reference.top().first);
            Item* popped = q.Pop();
            ASSERT_NE(popped, nullptr);
            EXPECT_EQ(popped->id, reference.top().second);
            EXPECT_EQ(popped->heapIndex, -1);
            reference.pop();
        }
        ASSERT_EQ(q.GetCount(), reference.size());
    }
    EXPECT_TRUE(q.IsEmpty());
}

// Random inserts, removals, key changes and pops over few key values (many
// ties): every pop returns an element of the smallest key, the queue holds
// exactly the reference's elements, and heap order and indices hold after
// every operation.
TEST(CORVAPriorityQueueTest, RemovalsAndKeyChangesAgreeWithSortedReference)
{
    std::mt19937 rng(2024);
    const int n = 400;
    std::vector<Item> items(n);
    // The key each item was last queued with, needed to find its pair in the reference set.
    std::vector<double> keyOf(n, 0.0);
    for (int i = 0; i < n; ++i) {
        items[i].id = i;
        // The removal case below expects -1 even for an item not yet queued, and Remove would
        // leave the default -2 as it is.
        items[i].heapIndex = -1;
    }
    std::set<std::pair<double, int>> reference;
    CORVAPriorityQueue<Item> q;
    // Twelve values from -1.0 to 4.5 in steps of 0.5; spread over 400 items they give many ties
    // and include the sentinel's own key.
    auto randomKey = [&rng]() { return static_cast<double>(static_cast<int>(rng() % 12)) * 0.5 - 1.0; };

    for (int step = 0; step < 20000; ++step) {
        const int i = static_cast<int>(rng() % n);
        const bool queued = items[i].heapIndex >= 0;
        switch (rng() % 4) {
        case 0:
            if (!queued) {
                keyOf[i] = randomKey();
                q.Insert(&items[i], keyOf[i]);
                reference.insert({keyOf[i], i});
            }
            break;
        case 1:
            // Called for items not queued as well. The erase is then a no-op too, because an
            // item's pair leaves the set when the item leaves the queue.
            q.Remove(&items[i]);
            reference.erase({keyOf[i], i});
            EXPECT_EQ(items[i].heapIndex, -1);
            break;
        case 2:
            if (queued) {
                // The old pair has to go before keyOf changes, or it could no longer be found.
                reference.erase({keyOf[i], i});
                keyOf[i] = randomKey();
                q.ChangeKey(&items[i], keyOf[i]);
                reference.insert({keyOf[i], i});
            }
            break;
        default:
            if (!reference.empty()) {
                Item* popped = q.Pop();
                ASSERT_NE(popped, nullptr);
                const double smallest = reference.begin()->first;
                // Among ties any element may come out, so the key is compared, not the id. The
                // erase then shows that this element was queued with that key.
                ASSERT_EQ(keyOf[popped->id], smallest);
                ASSERT_EQ(reference.erase({smallest, popped->id}), 1u);
            } else {
                EXPECT_EQ(q.Pop(), nullptr);
            }
            break;
        }
        ASSERT_EQ(q.GetCount(), reference.size());
        ASSERT_TRUE(HeapIsConsistent<Item>(q)) << "after step " << step;
    }
    // Each element left in the reference sits where its stored position says. As the counts agree,
    // the queue holds nothing else.
    for (const auto& [k, id] : reference)
        EXPECT_EQ(q.GetEntry(static_cast<size_t>(items[id].heapIndex)).element, &items[id]);
}

}   // namespace
