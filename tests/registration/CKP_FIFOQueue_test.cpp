// The marching pass's work queue: first in, first out, null when empty, and
// usable again after it ran empty. It frees its nodes, never the cubes.

#include "registration/matchlib/CKP_FIFOQueue.h"

#include <gtest/gtest.h>

#include "registration/matchlib/CKP_GridCube.h"

TEST(CKP_FIFOQueue, OrderEmptyQueueAndReuse)
{
    CKP_GridCube a(1, 2, 3, 0.5f), b(4, 5, 6, -0.5f), c(7, 8, 9, 1.0f);
    EXPECT_EQ(a.queued, 0);
    EXPECT_EQ(a.next, nullptr);
    int32_t i = 0, j = 0, k = 0;
    b.GetIndices(i, j, k);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(k, 6);
    {
        CKP_FIFOQueue queue;
        EXPECT_EQ(queue.Pop(), nullptr);
        queue.Push(&a);
        queue.Push(&b);
        EXPECT_EQ(queue.Pop(), &a);
        EXPECT_EQ(queue.Pop(), &b);
        EXPECT_EQ(queue.Pop(), nullptr);
        // Ran empty: new entries come out in order again.
        queue.Push(&c);
        queue.Push(&a);
        queue.Push(&b);
        EXPECT_EQ(queue.Pop(), &c);
        EXPECT_EQ(queue.Pop(), &a);
        queue.Push(&c);
        EXPECT_EQ(queue.Pop(), &b);
        EXPECT_EQ(queue.Pop(), &c);
        EXPECT_EQ(queue.Pop(), nullptr);
        queue.Push(&a);   // left in the queue: its node is freed, the cube not
    }
    EXPECT_EQ(a.value, 0.5f);
}
