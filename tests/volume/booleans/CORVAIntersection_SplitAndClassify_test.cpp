// Splitting and classification after the real cutting: two crossing cubes
// through the whole chain of stages up to the checked result.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/CutBoxes.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using namespace orvena::test::cut;
using orvena::test::CheckMesh;
using orvena::test::MakeCube;
using orvena::test::SignedVolume;
using orvena::test::ThreadOverride;

struct Crossing {
    CObjTriMesh a = MakeCube(2.0f), b = MakeCube(1.3f);
    Box boxA{0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f};
    Box boxB{1.37f, 2.67f, 0.41f, 1.71f, 0.53f, 1.83f};
    // Only the mesh has to be moved; boxB is already written in the shifted position.
    Crossing() { Translate(b, 1.37f, 0.41f, 0.53f); }
};

// Runs cutting and splitting with a fresh object per case, because the stages leave their points,
// curves and parts in the object's members.
TEST(CORVAIntersectionSplitAndClassifyTest, ClassifiesTheCutPartsOfCrossingCubes)
{
    const Crossing x;
    struct Case {
        const char* name;
        int classify;
        bool shift;
    };
    const Case cases[] = {{"classified", 1, false}, {"classified with a shift", 1, true}, {"not classified", 0, false}};
    // The shift is far below the 0.01 tolerance passed to ExpectedFlag, so it cannot change which
    // side a part is expected on. Its three components differ in size and sign, so swapped axes or
    // a lost sign would show.
    const float shift[3] = {1e-4f, -2e-4f, 3e-4f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::MonitorCapture log;
        CORVAIntersection cut;
        CObjTriMesh result;
        cut.SetInputMeshes(x.a, x.b, result);
        ASSERT_EQ(cut.ComputeIntersection(), 0);
        // The shift is optional: a null pointer stands for none, and the parts must then report a
        // zero translation.
        ASSERT_EQ(cut.SplitAndClassify(c.classify, c.shift ? shift : nullptr), 0) << log.Text();
        EXPECT_TRUE(log.Contains("  Splitting result: 2 part(s)"));
        ASSERT_EQ(cut.m_vPartsA.size(), 2u);
        ASSERT_EQ(cut.m_vPartsB.size(), 2u);
        for (int m = 0; m < 2; ++m)
            for (const CObjTriMesh& part : m == 0 ? cut.m_vPartsA : cut.m_vPartsB) {
                // With classification the flag follows from the part's position relative to the
                // other cube, 0 for inside and 1 for outside. Without it the parts keep the flag
                // that splitting gives them, which is the mesh number: 0 for all parts of A and 1
                // for all parts of B.
                const int expected = c.classify == 1 ? ExpectedFlag(part, m == 0 ? x.boxB : x.boxA, 0.01f) : m;
                EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), expected);
                float t[3];
                // The shift is not added to the points but read back from the part's frame, and
                // only B's parts carry it; A's stay at zero even when a shift is passed.
                part.GetFrameTranslation(t);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(t[k], m == 1 && c.shift ? shift[k] : 0.0f);
            }
        // The triangle tags of the work meshes must be back at 0 after the call, with or without
        // classification.
        for (const CObjTriMesh* work : {&cut.m_WorkMeshA, &cut.m_WorkMeshB})
            for (const CORVAMeshTri& t : work->m_vTriangles)
                EXPECT_EQ(t.tag, 0);
    }
}

// Builds all four results from the same crossing and compares each with a volume known from the
// boxes. The object is made anew for each mode, so no mode sees the flags or parts of the one
// before.
TEST(CORVAIntersectionSplitAndClassifyTest, ModesOfCrossingCubes)
{
    const Crossing x;
    const double va = BoxVolume(x.boxA), vb = BoxVolume(x.boxB), common = OverlapVolume(x.boxA, x.boxB);
    // Indexed by mode, with entry 0 unused: union, overlap, A without B, B without A. With va = 8,
    // vb = 2.197 and common = 0.63 * 1.3 * 1.3 = 1.0647 the expected volumes are 9.1323, 1.0647,
    // 6.9353 and 1.1323.
    const double volumes[5] = {0.0, va + vb - common, common, va - common, vb - common};
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        orvena::test::MonitorCapture log;
        CORVAIntersection cut;
        CObjTriMesh result;
        cut.SetInputMeshes(x.a, x.b, result);
        ASSERT_EQ(cut.ComputeIntersection(), 0);
        ASSERT_EQ(cut.SplitAndClassify(1), 0);
        cut.AssembleResult(mode);
        // Closedness and orientation are checked before the volume, since a signed volume only
        // measures a solid if the surface is closed and its triangles all face the same way. In
        // the two differences this also covers the inner part of the subtracted cube, which has to
        // face the other way there.
        const auto check = CheckMesh(result);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_NEAR(SignedVolume(result), volumes[mode], 1e-3);
        // Has to run before the log is searched, as the line about border and multiple edges
        // reports this check.
        EXPECT_EQ(cut.CheckResult(), 0);
        EXPECT_TRUE(log.Contains("Check result: 0 border edges, 0 multiple edges"));
    }
}

// The cubes themselves are closed; only the two flags declare them open. Cutting still succeeds,
// so the -1 comes from the classification step, which needs at least one closed mesh to tell
// inside from outside.
TEST(CORVAIntersectionSplitAndClassifyTest, BothInputsOpenFailTheClassification)
{
    const Crossing x;
    CORVAIntersection cut;
    CObjTriMesh result;
    cut.m_bAClosed = 0;
    cut.m_bBClosed = 0;
    cut.SetInputMeshes(x.a, x.b, result);
    ASSERT_EQ(cut.ComputeIntersection(), 0);
    EXPECT_EQ(cut.SplitAndClassify(1), -1);
    // Without classification the parts are still made.
    CORVAIntersection unclassified;
    // A second object, so that the parts are made from a fresh cut and not from the state the
    // failed call left behind.
    unclassified.m_bAClosed = 0;
    unclassified.m_bBClosed = 0;
    unclassified.SetInputMeshes(x.a, x.b, result);
    ASSERT_EQ(unclassified.ComputeIntersection(), 0);
    EXPECT_EQ(unclassified.SplitAndClassify(0), 0);
}

// Compares the complete surface triangle by triangle, nine floats each and without a tolerance, so
// even a last-digit difference between 1 and 16 threads fails.
TEST(CORVAIntersectionSplitAndClassifyTest, TheCutResultDoesNotDependOnTheThreadCount)
{
    const CObjTriMesh a = orvena::test::MakeIcosphere(4, 1.0f);
    const CObjTriMesh b = orvena::test::MakeIcosphere(4, 0.8f, 0.71f, 0.23f, 0.17f);
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::vector<std::array<float, 9>> surfaces[2];
        for (int i = 0; i < 2; ++i) {
            // The override has to be alive during every stage below, so it is declared before the
            // cut and ends with the loop pass.
            ThreadOverride threads(i == 0 ? 1 : 16);
            CORVAIntersection cut;
            CObjTriMesh result;
            cut.SetInputMeshes(a, b, result);
            ASSERT_EQ(cut.ComputeIntersection(), 0);
            ASSERT_EQ(cut.SplitAndClassify(1), 0);
            cut.AssembleResult(mode);
            ASSERT_EQ(cut.CheckResult(), 0);
            surfaces[i] = Surface(result);
        }
        // Two empty surfaces would compare equal, so the result must first be shown to hold
        // triangles.
        EXPECT_FALSE(surfaces[0].empty());
        EXPECT_EQ(surfaces[0], surfaces[1]);
    }
}

// A cube with `count` small cubes (one mesh) standing through its top face in
// two rows: each small cube splits into a part inside and one outside the
// big cube, and the big cube into its shell and one square per small cube.
// Few parts take the ray tests over all triangles, many the grid's walk;
// both must give every part the flag its position says.
TEST(CORVAIntersectionSplitAndClassifyTest, FewAndManyPartsAreClassifiedByTheirPositions)
{
    // Three small cubes give 4 + 6 = 10 parts in both meshes together, twelve give 13 + 24 = 37.
    for (const int count : {3, 12}) {
        SCOPED_TRACE(std::to_string(count) + " small cubes");
        const CObjTriMesh a = MakeCube(4.0f);
        const Box boxA{0.0f, 4.0f, 0.0f, 4.0f, 0.0f, 4.0f};
        CObjTriMesh b;
        std::vector<Box> boxes;
        for (int k = 0; k < count; ++k) {
            CObjTriMesh small = MakeCube(0.5f);
            // Six cubes fit in a row: a step of 0.61 leaves gaps of 0.11 between cubes of 0.5, and
            // the last ends at 0.17 + 5 * 0.61 + 0.5 = 3.72, short of the big cube's side at 4. In
            // z each runs from 3.71 to 4.21 and so crosses only the top face. Touching or
            // overlapping cubes would change the part counts expected below.
            const float x = 0.17f + 0.61f * static_cast<float>(k % 6), y = k < 6 ? 0.37f : 2.13f, z = 3.71f;
            Translate(small, x, y, z);
            boxes.push_back({x, x + 0.5f, y, y + 0.5f, z, z + 0.5f});
            b.AppendMesh(small);
        }
        b.ComputeBoundingBox();

        CORVAIntersection cut;
        CObjTriMesh result;
        cut.SetInputMeshes(a, b, result);
        ASSERT_EQ(cut.ComputeIntersection(), 0);
        ASSERT_EQ(cut.SplitAndClassify(1), 0);
        ASSERT_EQ(cut.m_vPartsA.size(), static_cast<size_t>(count) + 1);
        ASSERT_EQ(cut.m_vPartsB.size(), 2 * static_cast<size_t>(count));
        int insideA = 0;
        for (const CObjTriMesh& part : cut.m_vPartsA) {
            // Starts as outside and drops to 0 once one small box contains the part, because lying
            // inside any of the cubes means lying inside B.
            int expected = 1;
            for (const Box& box : boxes)
                expected = std::min(expected, ExpectedFlag(part, box, 0.01f));
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), expected);
            insideA += expected == 0 ? 1 : 0;
        }
        // Counts the squares cut from the top face as well, so the flags are not compared with an
        // expectation that is 1 for every part.
        EXPECT_EQ(insideA, count);
        for (const CObjTriMesh& part : cut.m_vPartsB)
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, boxA, 0.01f));
    }
}

}   // namespace

// A tetrahedron edge crossing a cube edge at (1, 0.5, 1), and one running
// through the cube's corner (1, 1, 1): the crossing is one vertex in each
// cut mesh, both cut meshes stay closed and oriented, and each splits into
// one part inside and one outside the other mesh.
TEST(CORVAIntersectionSplitAndClassifyTest, EdgeCrossingsAndCornerHitsCutIntoClosedMeshes)
{
    using orvena::test::MakeTetrahedronOf;
    // The corners are chosen so that the midpoint of the first two is the point to hit: (0.7, 0.5,
    // 0.7) and (1.3, 0.5, 1.3) meet the cube edge at (1, 0.5, 1), while (0.5, 0.5, 0.5) and (1.5,
    // 1.5, 1.5) meet the corner (1, 1, 1).
    struct Case {
        const char* name;
        std::array<std::array<float, 3>, 4> corners;
        int twinPairs;
    };
    const Case cases[] = {
        {"edge-edge crossing", {{{0.7f, 0.5f, 0.7f}, {1.3f, 0.5f, 1.3f}, {0.8f, 0.9f, 1.2f}, {1.3f, 0.1f, 0.5f}}}, 1},
        {"edge through a corner",
         {{{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, {0.6f, 1.4f, 0.9f}, {1.4f, 0.7f, 0.8f}}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::MonitorCapture log;
        const CObjTriMesh a = MakeCube(1.0f), b = MakeTetrahedronOf(c.corners);
        CORVAIntersection cut;
        CObjTriMesh result;
        cut.SetInputMeshes(a, b, result);
        ASSERT_EQ(cut.ComputeIntersection(), 0) << log.Text();
        // A single curve is what makes exactly two parts per mesh, as required further down.
        ASSERT_EQ(cut.m_vCurvesA.size(), 1u);
        ASSERT_EQ(cut.SplitAndClassify(1), 0) << log.Text();

        int twins = 0;
        for (const int32_t index : cut.m_vCurvesA.front()) {
            const CORVAIntersection::IntersectionPoint& p = cut.m_vPoints[static_cast<size_t>(index)];
            if (p.twin < 0)
                continue;
            // Counts curve points that hold a link to a twin. One edge crossing must count as 1,
            // not 2, so the curve may not list both points of the pair with links to each other.
            ++twins;
            const CORVAIntersection::IntersectionPoint& q = cut.m_vPoints[static_cast<size_t>(p.twin)];
            // Both points of a pair must name the same vertex in each cut mesh; otherwise the one
            // crossing would stand there as two vertices at the same place.
            EXPECT_EQ(p.vertexInA, q.vertexInA);
            EXPECT_EQ(p.vertexInB, q.vertexInB);
        }
        EXPECT_EQ(twins, c.twinPairs);
        for (const CObjTriMesh* work : {&cut.m_WorkMeshA, &cut.m_WorkMeshB}) {
            const auto check = CheckMesh(*work);
            EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
        }
        for (const std::vector<CObjTriMesh>* parts : {&cut.m_vPartsA, &cut.m_vPartsB}) {
            ASSERT_EQ(parts->size(), 2u);
            // The sum is 1 only if one part is inside and the other outside, whichever of them
            // comes first.
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag((*parts)[0]) + CORVAIntersection::GetOutsideFlag((*parts)[1]),
                      1);
        }
    }
}
