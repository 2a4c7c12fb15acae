#include "objects/CSTLDuplexPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/CSTLDuplexPointArray.h"
#include "objects/CSTLDuplexTriangle.h"

TEST(CSTLDuplexPoint, NeighboursOfAPointWithoutTrianglesIsEmptyAndStateKept)
{
    CSTLDuplexPoint p;
    p.state = 42;
    std::vector<CSTLDuplexPoint*> neighbours(3, &p);
    p.GetNeighbourPoints(neighbours);
    EXPECT_TRUE(neighbours.empty());
    EXPECT_EQ(p.state, 42);
}

TEST(CSTLDuplexPoint, ClosedFanOfSixGivesSixNeighboursInFirstAppearanceOrder)
{
    std::vector<std::unique_ptr<CSTLDuplexPoint>> ring;
    for (int i = 0; i < 6; ++i)
        ring.push_back(std::make_unique<CSTLDuplexPoint>(static_cast<float>(i), 0.0f, 0.0f));
    CSTLDuplexPoint centre;
    std::vector<std::unique_ptr<CSTLDuplexTriangle>> fan;
    // Corners: ring[i+1], centre, ring[i] so that the ring order of first
    // appearance is 1, 0, 2, 3, 4, 5.
    for (int i = 0; i < 6; ++i) {
        CSTLDuplexPoint* a = ring[static_cast<size_t>((i + 1) % 6)].get();
        CSTLDuplexPoint* c = ring[static_cast<size_t>(i)].get();
        fan.push_back(std::make_unique<CSTLDuplexTriangle>(a, &centre, c));
        for (CSTLDuplexPoint* p : {a, &centre, c})
            p->triangles.push_back(fan.back().get());
    }
    // Arbitrary states, including the marks the operation uses itself.
    const int32_t states[6] = {3, 1, -1, 0, 17, 2};
    for (int i = 0; i < 6; ++i)
        ring[static_cast<size_t>(i)]->state = states[i];
    centre.state = 1;

    std::vector<CSTLDuplexPoint*> neighbours;
    centre.GetNeighbourPoints(neighbours);
    const int expected[6] = {1, 0, 2, 3, 4, 5};
    ASSERT_EQ(neighbours.size(), 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(neighbours[static_cast<size_t>(k)], ring[static_cast<size_t>(expected[k])].get()) << k;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ring[static_cast<size_t>(i)]->state, states[i]);
    EXPECT_EQ(centre.state, 1);

    // A ring point sees the centre and its two ring neighbours.
    ring[0]->GetNeighbourPoints(neighbours);
    // Its triangles: fan[0] = (ring1, centre, ring0), then fan[5] = (ring0, centre, ring5).
    EXPECT_EQ(neighbours, (std::vector<CSTLDuplexPoint*>{ring[1].get(), &centre, ring[5].get()}));
}
