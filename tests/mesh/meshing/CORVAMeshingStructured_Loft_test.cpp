/*
 * Builds lofted tubes between circular point rings and turns one closed curve so its start faces
 * another's. One helper generates the rings used as input, a second measures how far an output
 * point lies from the z axis. The loft tests first check counts and topology, then read the
 * vertices arc by arc, which relies on the points of one arc being stored next to each other.
 * Refused input must return -1 and leave the output mesh with the triangles it had. The alignment
 * test reads the curve before and after the call, because the call reorders it in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh/meshing/CORVAMeshingStructured.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

constexpr float TwoPi = 6.2831853f;

// A circle about the z axis, counter-clockwise seen from +z unless turned,
// each point's normal pointing outward and up.
CObjPtCloud Ring(int count, float radius, float z, bool clockwise = false, float phase = 0.0f)
{
    CObjPtCloud ring;
    for (int i = 0; i < count; ++i) {
        float t = phase + TwoPi * static_cast<float>(i) / static_cast<float>(count);
        // Negating after the phase is added mirrors the start as well: phase 0.3 clockwise begins
        // at angle -0.3.
        if (clockwise)
            t = -t;
        CORVAPt p;
        p.x = radius * std::cos(t);
        p.y = radius * std::sin(t);
        p.z = z;
        p.nx = 0.6f * std::cos(t);
        p.ny = 0.6f * std::sin(t);
        p.nz = 0.8f;
        ring.AddPoint(p);
    }
    ring.ComputeBoundingBox();
    return ring;
}

float Radius(const CORVAPt& p) { return std::hypot(p.x, p.y); }

TEST(LoftBetweenCurves, JoinsTwoRingsByArcsIntoAnOpenTubeInEitherDirection)
{
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise outer ring" : "counter-clockwise rings");
        const CObjPtCloud inner = Ring(40, 4.0f, 0.0f);
        const CObjPtCloud outer = Ring(56, 6.0f, 1.0f, clockwise, 0.3f);
        CObjTriMesh out;
        CORVAMeshingStructured mesher;
        ASSERT_EQ(mesher.LoftBetweenCurves(inner, outer, 24, 6, out), 0);
        ASSERT_EQ(out.GetNumPoints(), 24 * 6);
        ASSERT_EQ(out.GetNumTriangles(), 2 * 24 * 5);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(out);
        EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented)
            << check.Describe();
        EXPECT_EQ(check.boundaryEdges, 2 * 24);
        EXPECT_NE(out.GetMeshEdges(), nullptr);
        // Each arc runs from the inner ring to the outer one, and the arcs'
        // ends follow both rings in the same turning sense.
        for (int j = 0; j < 24; ++j) {
            const CORVAPt& first = out.m_vPoints[static_cast<size_t>(6 * j)];
            const CORVAPt& last = out.m_vPoints[static_cast<size_t>(6 * j + 5)];
            // Resampled points may lie on a chord, slightly inside the circle. With 40 points at
            // radius 4 the chord dips by about 0.012, so 0.05 leaves room for that.
            EXPECT_NEAR(Radius(first), 4.0f, 0.05f) << j;
            EXPECT_NEAR(first.z, 0.0f, 1e-4f) << j;
            EXPECT_NEAR(Radius(last), 6.0f, 0.05f) << j;
            EXPECT_NEAR(last.z, 1.0f, 1e-4f) << j;
            const float angleIn = std::atan2(first.y, first.x), angleOut = std::atan2(last.y, last.x);
            // The remainder wraps the difference into half a turn either way, so angles 3.1 and
            // -3.1 count as 0.08 apart instead of 6.2. The bound is the spacing of the 24 arcs.
            EXPECT_LT(std::fabs(std::remainder(angleOut - angleIn, TwoPi)), TwoPi / 24.0f) << j;
        }
    }
}

TEST(LoftBetweenCurves, RefusesWhatItCannotLoftAndLeavesTheOutput)
{
    const CObjPtCloud ring = Ring(20, 4.0f, 0.0f);
    CObjPtCloud broken = Ring(20, 6.0f, 1.0f);
    broken.m_vPoints[3].x = std::nanf("");
    CObjPtCloud pair;
    pair.AddPoint(ring.m_vPoints[0]);
    pair.AddPoint(ring.m_vPoints[5]);
    struct Case {
        const char* name;
        // A reference, so the clouds named in the table must outlive the loop; they are locals of
        // the test.
        const CObjPtCloud& b;
        int n, m;
    };
    for (const Case& c : {Case{"one point per arc", ring, 24, 1}, Case{"two arcs around", ring, 2, 5},
                          Case{"two points", pair, 24, 5}, Case{"not a number", broken, 24, 5}}) {
        CObjTriMesh out = orvena::test::MakeCube();
        const int before = out.GetNumTriangles();
        CORVAMeshingStructured mesher;
        EXPECT_EQ(mesher.LoftBetweenCurves(ring, c.b, c.n, c.m, out), -1) << c.name;
        EXPECT_EQ(out.GetNumTriangles(), before) << c.name;
    }
}

TEST(AlignClosedCurveStart, TurnsTheSecondCurveToItsNearestStart)
{
    orvena::test::LogCapture log;
    CORVAMeshingStructured mesher;
    mesher.m_pMonitor = log.Monitor();
    const CObjPtCloud a = Ring(12, 4.0f, 0.0f);
    CObjPtCloud b = Ring(12, 5.0f, 0.0f, false, -5.0f * TwoPi / 12.0f);   // b[5] lies beside a[0]
    // Copied before the call, since afterwards index 5 holds another point. The exact comparison
    // below works because points are moved, not recomputed.
    const CORVAPt fifth = b.m_vPoints[5];
    ASSERT_EQ(mesher.AlignClosedCurveStart(a, b), 0);
    EXPECT_EQ(b.m_vPoints[0].x, fifth.x);
    EXPECT_EQ(b.m_vPoints[0].y, fifth.y);
    EXPECT_NE(log.Text().find("idx = 5"), std::string::npos) << log.Text();

    // Already aligned: nothing moves; unequal counts are refused.
    const CObjPtCloud aligned = b;
    ASSERT_EQ(mesher.AlignClosedCurveStart(a, b), 0);
    EXPECT_EQ(b.m_vPoints[0].x, aligned.m_vPoints[0].x);
    CObjPtCloud shorter = Ring(11, 5.0f, 0.0f);
    EXPECT_EQ(mesher.AlignClosedCurveStart(a, shorter), -1);
}

}   // namespace
