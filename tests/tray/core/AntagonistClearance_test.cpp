// The clearance kernel: the micrometre tags of single points over flat
// antagonists cut so that one tilted ray misses, the low-point rule, thread
// independence on a jaw pair, and agreement with the three rays cast all at
// once as the ring retention tool did before it shared the kernel.

#include "tray/core/AntagonistClearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/OpposingJaw.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::tray::ClearanceTag;
using orvena::tray::ComputeClearanceTags;
using orvena::tray::kClearanceDirections;
using orvena::tray::TagAntagonistClearance;

// A box whose top face lies `gap` below z = 0 over [x0, x1] x [y0, y1].
CObjTriMesh MakeAntagonistBox(float x0, float y0, float x1, float y1, float gap)
{
    CObjTriMesh box = orvena::test::MakeBox(x0, y0, -4.0f, x1, y1, -gap);
    box.ComputeBoundingBox();
    box.UpdateNormals(false);
    box.GetMeshGrid(box.GetAverageEdgeLength());
    return box;
}

// An element over the lower jaw, its crowns 0.2 mm into the lower ones.
struct JawPair {
    JawPair()
    {
        lower = orvena::test::MakeSyntheticJaw(20000);
        lower.ComputeBoundingBox();
        lower.GetMeshGrid(lower.GetAverageEdgeLength());
        upper = orvena::test::MakeOpposingJaw(lower, 8000);
    }
    CObjTriMesh lower;
    CObjTriMesh upper;
};

TEST(AntagonistClearanceTest, PointTagsFollowTheRaysInTurn)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        int32_t tag;
    };
    // Tilted rays reach the top 0.1234 below at 0.0617 toward +y or +x.
    const Case cases[] = {
        {"all three hit", -5.0f, -5.0f, 5.0f, 5.0f, 123},
        {"B misses", -5.0f, -5.0f, 5.0f, 0.05f, 0},
        {"C misses", -5.0f, -5.0f, 0.05f, 5.0f, 0},
        {"A misses", 0.5f, -5.0f, 5.0f, 5.0f, 0},
    };
    for (const Case& c : cases) {
        const CObjTriMesh box = MakeAntagonistBox(c.x0, c.y0, c.x1, c.y1, 0.1234f);
        EXPECT_EQ(ClearanceTag(*box.m_pMeshGrid, -4.0f, kClearanceDirections, origin), c.tag) << c.what;
    }
    // Below the lowest z no ray counts, even where one would hit.
    const CObjTriMesh box = MakeAntagonistBox(-5.0f, -5.0f, 5.0f, 5.0f, 0.1234f);
    EXPECT_EQ(ClearanceTag(*box.m_pMeshGrid, 0.001f, kClearanceDirections, origin), 0);
    EXPECT_EQ(ClearanceTag(*box.m_pMeshGrid, 0.0f, kClearanceDirections, origin), 123);
    const float nan[3] = {0.0f, 0.0f, std::nanf("")};
    EXPECT_EQ(ClearanceTag(*box.m_pMeshGrid, -4.0f, kClearanceDirections, nan), 0);
    // The directions are the caller's: straight down alone ignores the cut.
    const CObjTriMesh cut = MakeAntagonistBox(-5.0f, -5.0f, 5.0f, 0.05f, 0.5f);
    EXPECT_EQ(ClearanceTag(*cut.m_pMeshGrid, -4.0f, std::span(kClearanceDirections).first(1), origin), 500);
    EXPECT_EQ(ClearanceTag(*cut.m_pMeshGrid, -4.0f, {}, origin), 0);
}

TEST(AntagonistClearanceTest, MeshTagsAreTheSameOnOneAndSixteenThreads)
{
    JawPair pair;
    CObjTriMesh one = pair.upper, sixteen = pair.upper;
    for (CORVAPt& p : sixteen.m_vPoints)
        p.tag = 77;
    TagAntagonistClearance(one, &pair.lower, 1);
    TagAntagonistClearance(sixteen, &pair.lower, 16);
    int covered = 0, uncovered = 0;
    for (size_t v = 0; v < one.m_vPoints.size(); ++v) {
        ASSERT_EQ(one.m_vPoints[v].tag, sixteen.m_vPoints[v].tag) << v;
        (one.m_vPoints[v].tag > 0 ? covered : uncovered) += 1;
    }
    // The pair has both kinds, so that the comparison means something.
    EXPECT_GT(covered, 100);
    EXPECT_GT(uncovered, 100);
    // No antagonist, or one without its grid: all 0.
    CObjTriMesh gridless = pair.lower;
    gridless.DeleteMeshGrid();
    TagAntagonistClearance(one, &gridless);
    TagAntagonistClearance(sixteen, nullptr);
    for (size_t v = 0; v < one.m_vPoints.size(); ++v) {
        ASSERT_EQ(one.m_vPoints[v].tag, 0);
        ASSERT_EQ(sixteen.m_vPoints[v].tag, 0);
    }
}

// Casting the tilted rays only after a hit changes no tag: the reference
// casts all three for every vertex above the lowest z.
TEST(AntagonistClearanceTest, TagsEqualThoseOfAllThreeRaysCastAtOnce)
{
    JawPair pair;
    CObjTriMesh element = pair.upper;
    TagAntagonistClearance(element, &pair.lower);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    pair.lower.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const CORVAMeshGrid& grid = *pair.lower.m_pMeshGrid;
    int differing = 0;
    for (const CORVAPt& p : element.m_vPoints) {
        int32_t tag = 0;
        if (p.z >= zmin) {
            const float start[3] = {p.x, p.y, p.z};
            int t0 = -1, t1 = -1, t2 = -1;
            float hit[3];
            const float d = grid.IntersectRay(start, kClearanceDirections[0].data(), t0, hit, nullptr);
            grid.IntersectRay(start, kClearanceDirections[1].data(), t1, hit, nullptr);
            grid.IntersectRay(start, kClearanceDirections[2].data(), t2, hit, nullptr);
            if (t0 >= 0 && t1 >= 0 && t2 >= 0)
                tag = static_cast<int32_t>(1000.0f * d);
        }
        differing += tag != p.tag;
    }
    EXPECT_EQ(differing, 0);
}

}   // namespace
