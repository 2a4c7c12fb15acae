// The result by Boolean mode, the meshes without curves, the re-shift of
// shifted parts, the check around the curves and the top part of A, on
// hand-made cut states.

#include <gtest/gtest.h>

#include <algorithm>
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
using orvena::test::MakeGridBox;
using orvena::test::SignedVolume;
using orvena::test::ThreadOverride;

TEST(CORVAIntersectionAssemblyTest, ClosednessOfTheInputs)
{
    const CObjTriMesh closed = MakeCube(1.0f);
    const CObjTriMesh open = orvena::test::MakeCubeWithHole(1.0f);
    struct Case {
        const CObjTriMesh* a;
        const CObjTriMesh* b;
        int result, aClosed, bClosed;
    };
    // One closed mesh is enough for a result of 0, and only two open ones give -1. Both flags are
    // set in all four cases, including the refused one.
    const Case cases[] = {
        {&closed, &closed, 0, 1, 1},
        {&closed, &open, 0, 1, 0},
        {&open, &closed, 0, 0, 1},
        {&open, &open, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case works on fresh copies, so the shared source meshes stay the same from one case
        // to the next.
        CObjTriMesh a = *c.a, b = *c.b;
        CORVAIntersection cut;
        EXPECT_EQ(cut.CheckClosedInputs(a, b), c.result);
        EXPECT_EQ(cut.m_bAClosed, c.aClosed);
        EXPECT_EQ(cut.m_bBClosed, c.bClosed);
    }
}

// Derives the expected volumes from the boxes alone and compares them with the assembled mesh for
// every bar position, with single and with twin curve points, in all four modes.
TEST(CORVAIntersectionAssemblyTest, ModesGiveClosedOrientedSolidsOfTheRightVolume)
{
    for (const BarCase& c : BarCases)
        for (const bool twins : {false, true}) {
            CutBoxes boxes(c.x0, c.x1);
            boxes.twins = twins;
            const double va = BoxVolume(boxes.boxA), vb = BoxVolume(boxes.boxB);
            const double common = OverlapVolume(boxes.boxA, boxes.boxB);
            // Indexed by the mode itself, so entry 0 is a filler. Mode 1 is the union, 2 the
            // common part, 3 is A minus B and 4 is B minus A.
            const double volumes[5] = {0.0, va + vb - common, common, va - common, vb - common};
            for (int mode = 1; mode <= 4; ++mode) {
                SCOPED_TRACE(std::string(c.name) + (twins ? ", twin pairs" : "") + ", mode " + std::to_string(mode));
                orvena::test::MonitorCapture log;
                CORVAIntersection cut;
                CObjTriMesh result;
                // Brings a new object to the state the assembly starts from, with parts split and
                // flagged. The object is new for every mode, so no result builds on the flags or
                // parts of the mode before.
                boxes.Classify(cut, result);
                cut.AssembleResult(mode);
                const auto check = CheckMesh(result);
                EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.vertexManifold)
                    << check.Describe();
                EXPECT_EQ(check.unusedVertices, 0);
                EXPECT_NEAR(SignedVolume(result), volumes[mode], 1e-4);

                // Every curve vertex occurs once, tagged with the index of a
                // point at its position (one of a twin pair); others -1.
                std::vector<Corner> tagged;
                for (const CORVAPt& p : result.m_vPoints) {
                    if (p.tag < 0) {
                        EXPECT_EQ(p.tag, -1);
                        continue;
                    }
                    // The tag is an index into the intersection points. The coordinates are
                    // compared exactly, because a curve vertex has to keep the value of its point
                    // without rounding.
                    const auto& ip = cut.m_vPoints[static_cast<size_t>(p.tag)];
                    EXPECT_TRUE(ip.x == p.x && ip.y == p.y && ip.z == p.z);
                    tagged.push_back({p.x, p.y, p.z});
                }
                // Sorting brings equal positions next to each other, so adjacent_find detects a
                // curve vertex that was not welded between two parts. The count after it makes
                // sure that none is missing either.
                std::sort(tagged.begin(), tagged.end());
                EXPECT_EQ(std::adjacent_find(tagged.begin(), tagged.end()), tagged.end());
                EXPECT_EQ(static_cast<int>(tagged.size()), boxes.NumCurvePoints());

                // Triangle tags: 2 from outside parts, 1 from inside parts.
                int outsideTris = 0, insideTris = 0;
                for (const CORVAMeshTri& t : result.m_vTriangles) {
                    EXPECT_TRUE(t.tag == 1 || t.tag == 2);
                    (t.tag == 2 ? outsideTris : insideTris)++;
                }
                // The union takes only outside parts and the common volume only inside parts. Each
                // difference combines the outside parts of one mesh with the inside parts of the
                // other, so both tags must occur.
                if (mode == 1) {
                    EXPECT_EQ(insideTris, 0);
                } else if (mode == 2) {
                    EXPECT_EQ(outsideTris, 0);
                } else {
                    EXPECT_TRUE(insideTris > 0 && outsideTris > 0);
                }

                // Empties the capture, so that the line found below comes from CheckResult and not
                // from the assembly.
                log.Clear();
                EXPECT_EQ(cut.CheckResult(), 0);
                EXPECT_NE(log.Text().find("Check result: 0 border edges, 0 multiple edges"), std::string::npos);
                // Mode 4 leaves the flags as it found them.
                for (const CObjTriMesh& part : cut.m_vPartsA)
                    EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, boxes.boxB));
            }
        }
}

TEST(CORVAIntersectionAssemblyTest, BMinusAIsAMinusBWithTheRolesExchanged)
{
    for (const BarCase& c : BarCases) {
        SCOPED_TRACE(c.name);
        const CutBoxes boxes(c.x0, c.x1);
        // Two objects, because each one holds the work meshes, parts and flags of its own run.
        CORVAIntersection forward, exchanged;
        CObjTriMesh r4, r3;
        boxes.Classify(forward, r4);
        forward.AssembleResult(4);
        boxes.Classify(exchanged, r3, true);
        exchanged.AssembleResult(3);
        // Surface reduces both meshes to a comparable form. In the exchanged run the parts of A
        // and B change places, so the raw vertex and triangle arrays need not agree in order.
        EXPECT_EQ(Surface(r4), Surface(r3));
    }
}

// Compares the arrays entry by entry with exact coordinates, so the order of vertices and
// triangles counts as part of the result and not only the shape.
TEST(CORVAIntersectionAssemblyTest, ResultDoesNotDependOnTheThreadCount)
{
    const CutBoxes boxes(-1.0f, 3.3f);
    CObjTriMesh results[2];
    std::vector<int> flags[2];
    CORVAIntersection cuts[2];
    for (int i = 0; i < 2; ++i) {
        // The override has to live through both classification and assembly, so it is declared in
        // the loop body and ends with each pass.
        ThreadOverride override(i == 0 ? 1 : 16);
        boxes.Classify(cuts[i], results[i]);
        cuts[i].AssembleResult(3);
        for (const auto* parts : {&cuts[i].m_vPartsA, &cuts[i].m_vPartsB})
            for (const CObjTriMesh& part : *parts)
                flags[i].push_back(CORVAIntersection::GetOutsideFlag(part));
    }
    EXPECT_EQ(flags[0], flags[1]);
    ASSERT_EQ(results[0].m_vPoints.size(), results[1].m_vPoints.size());
    ASSERT_EQ(results[0].m_vTriangles.size(), results[1].m_vTriangles.size());
    for (size_t i = 0; i < results[0].m_vPoints.size(); ++i) {
        const CORVAPt &p = results[0].m_vPoints[i], &q = results[1].m_vPoints[i];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag);
    }
    for (size_t i = 0; i < results[0].m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = results[0].m_vTriangles[i], &t = results[1].m_vTriangles[i];
        EXPECT_TRUE(s.i0 == t.i0 && s.i1 == t.i1 && s.i2 == t.i2 && s.tag == t.tag);
    }
}

// Vertices of shifted parts move back by the shift unless a curve point lies
// within the re-shift radius; a shift below 1e-6 counts as none.
TEST(CORVAIntersectionAssemblyTest, ShiftedPartsMoveBackAwayFromTheCurves)
{
    struct Case {
        const char* name;
        float shift[3];
        bool shifted;
    };
    // The result is the part vertex minus the shift, so the negative component of the second case
    // moves the vertex up: y - (-3e-5) = y + 3e-5. In the third case the largest component is
    // 1e-7, below the limit of 1e-6, and the coordinates must stay exactly as they are.
    const Case cases[] = {
        {"shift of 1e-4", {1e-4f, 1e-4f, 1e-4f}, true},
        {"largest component negative", {0.0f, -3e-5f, 2e-6f}, true},
        {"shift of 1e-7 is none", {1e-7f, 0.0f, 0.0f}, false},
    };
    // A finer bar, so that some of its vertices lie within the radius of the
    // curve and others do not.
    CutBoxes boxes(1.1f, 3.3f);
    boxes.b = MakeGridBox({1.1f, 1.4f, 1.7f, 2.0f, 2.3f, 2.6f, 2.9f, 3.3f}, {0.45f, 1.3f}, {0.6f, 1.45f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::MonitorCapture log;
        CORVAIntersection cut;
        CObjTriMesh result;
        boxes.Classify(cut, result);
        std::vector<CObjTriMesh*> parts;
        for (CObjTriMesh& part : cut.m_vPartsB) {
            part.SetFrameTranslation(c.shift);
            // Pointers into m_vPartsB, so the vector must not change its size while they are in
            // use.
            parts.push_back(&part);
        }
        cut.ReshiftNearCurves(parts, std::vector<bool>(parts.size(), false));
        // Rebuilds the expected radius as the smaller of the two average edge lengths. It works on
        // copies, so the work meshes of the object under test are left alone.
        CObjTriMesh a = cut.m_WorkMeshA, b = cut.m_WorkMeshB;
        a.ComputeAverageEdgeLength();
        b.ComputeAverageEdgeLength();
        const float radius = std::min(a.m_fAverageEdgeLength, b.m_fAverageEdgeLength);
        EXPECT_NE(log.Text().find("Re-shift rad = "), std::string::npos);

        // Curve vertices are shared by the parts, so the result holds the
        // part vertices less one copy of each curve vertex, in part order.
        size_t r = 0;
        int moved = 0, kept = 0;
        // Counts how often each curve point has been met while walking through the parts. The
        // increment below yields 0 the first time, which keeps the vertex, and more than 0 for
        // later copies, which were welded onto the first and have no vertex of their own in the
        // result.
        std::vector<int> weld(cut.m_vPoints.size(), 0);
        for (const CObjTriMesh* part : parts)
            for (const CORVAPt& p : part->m_vPoints) {
                if (p.tag >= 0 && weld[static_cast<size_t>(p.tag)]++)
                    continue;
                ASSERT_LT(r, result.m_vPoints.size());
                const CORVAPt& q = result.m_vPoints[r++];
                // A curve vertex counts as near whatever the radius is. If it moved, the parts of
                // A and B would no longer meet there.
                bool nearCurve = p.tag >= 0;
                for (const auto& ip : cut.m_vPoints) {
                    const float dx = ip.x - p.x, dy = ip.y - p.y, dz = ip.z - p.z;
                    nearCurve = nearCurve || std::sqrt(dx * dx + dy * dy + dz * dz) <= radius;
                }
                // Both conditions are needed: in the unshifted case all vertices stay, even those
                // far from the curve.
                const bool back = c.shifted && !nearCurve;
                EXPECT_EQ(q.x, back ? p.x - c.shift[0] : p.x);
                EXPECT_EQ(q.y, back ? p.y - c.shift[1] : p.y);
                EXPECT_EQ(q.z, back ? p.z - c.shift[2] : p.z);
                (back ? moved : kept)++;
            }
        // All result vertices have been matched, so none is left over behind the last part.
        EXPECT_EQ(r, result.m_vPoints.size());
        if (c.shifted) {
            // Both kinds have to occur, otherwise the comparison above would say nothing about the
            // radius.
            EXPECT_TRUE(moved > 0 && kept > 8) << moved << " moved, " << kept << " kept";
        }
    }
}

// A pair of cubes whose surfaces do not meet. The larger one stays where MakeCube puts it and the
// smaller one is moved to smallAt; smallIsA decides which of them plays the role of A.
struct NoCurveCase {
    const char* name;
    float largeSize, smallSize;
    Corner smallAt;
    bool smallIsA;
    bool contained;
    double volumes[4];   // modes 1 to 4
    int triangles[4];
};

TEST(CORVAIntersectionAssemblyTest, MeshesWithoutCurves)
{
    // A cube has 12 triangles. For disjoint cubes of 8 and 1 the union simply holds both, 24
    // triangles and volume 9. With B inside A, mode 3 also has 24 triangles, but the inner cube is
    // turned inside out as a cavity: 64 - 1 = 63. Mode 4 is then empty, as nothing of B lies
    // outside A.
    const NoCurveCase cases[] = {
        {"disjoint", 2.0f, 1.0f, {5.0f, 0.3f, 0.2f}, false, false, {9.0, 0.0, 8.0, 1.0}, {24, 0, 12, 12}},
        // The test ray runs through the diagonals of the large cube's faces:
        // two triangles met at one point are one crossing.
        {"disjoint, ray along face diagonals",
         2.0f,
         1.0f,
         {5.0f, 0.0f, 0.0f},
         false,
         false,
         {9.0, 0.0, 8.0, 1.0},
         {24, 0, 12, 12}},
        {"disjoint, ray through a cube edge",
         2.0f,
         1.0f,
         {5.0f, 1.0f, 3.0f},
         false,
         false,
         {9.0, 0.0, 8.0, 1.0},
         {24, 0, 12, 12}},
        {"B inside A", 4.0f, 1.0f, {1.3f, 1.7f, 1.1f}, false, true, {64.0, 1.0, 63.0, 0.0}, {12, 12, 24, 0}},
        {"A inside B", 4.0f, 1.0f, {1.3f, 1.7f, 1.1f}, true, true, {64.0, 1.0, 0.0, 63.0}, {12, 12, 0, 24}},
    };
    for (const NoCurveCase& c : cases)
        for (int mode = 1; mode <= 4; ++mode) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            CObjTriMesh large = MakeCube(c.largeSize), small = MakeCube(c.smallSize);
            Translate(small, c.smallAt[0], c.smallAt[1], c.smallAt[2]);
            CORVAIntersection cut;
            CObjTriMesh result;
            // The meshes and the result pointer are set directly, because this path needs neither
            // curves nor parts.
            cut.m_WorkMeshA = c.smallIsA ? small : large;
            cut.m_WorkMeshB = c.smallIsA ? large : small;
            cut.m_pResult = &result;
            EXPECT_EQ(cut.ClassifyNonIntersecting(), 0);
            // Exactly one of the two flags is set, and the assembly relies on them to choose
            // between whole meshes.
            EXPECT_EQ(cut.m_bContained, c.contained ? 1 : 0);
            EXPECT_EQ(cut.m_bDisjoint, c.contained ? 0 : 1);
            cut.AssembleResult(mode);
            EXPECT_EQ(result.GetNumTriangles(), c.triangles[mode - 1]);
            EXPECT_NEAR(SignedVolume(result), c.volumes[mode - 1], 1e-4);
            // An empty result is valid, for example the common part of disjoint cubes, and has no
            // surface to examine.
            if (result.GetNumTriangles() > 0) {
                const auto check = CheckMesh(result);
                EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
            }
            for (const CORVAPt& p : result.m_vPoints)
                EXPECT_EQ(p.tag, -1);
            // The work meshes are back in their own orientation.
            EXPECT_GT(SignedVolume(cut.m_WorkMeshA), 0.0);
            EXPECT_GT(SignedVolume(cut.m_WorkMeshB), 0.0);
        }
}

// One object used for a run without curves and then for others: the flags
// of the earlier run must not decide the later assembly.
TEST(CORVAIntersectionAssemblyTest, FlagsOfAnEarlierRunDoNotCarryOver)
{
    CORVAIntersection cut;
    CObjTriMesh result;
    CObjTriMesh large = MakeCube(4.0f), small = MakeCube(1.0f);
    Translate(small, 9.0f, 0.37f, 0.81f);
    cut.m_WorkMeshA = large;
    cut.m_WorkMeshB = small;
    cut.m_pResult = &result;
    ASSERT_EQ(cut.ClassifyNonIntersecting(), 0);
    ASSERT_EQ(cut.m_bDisjoint, 1);

    // Translate adds to the earlier move: x = 9 - 7.5 = 1.5, y = 1.37 and z = 1.81, so the unit
    // cube ends at 2.81 at most and lies within the cube of size 4. The work mesh is a copy and
    // has to be assigned again.
    Translate(small, -7.5f, 1.0f, 1.0f);   // now inside the large cube
    cut.m_WorkMeshB = small;
    ASSERT_EQ(cut.ClassifyNonIntersecting(), 0);
    EXPECT_EQ(cut.m_bContained, 1);
    // The flag of the first run has to be reset and not merely joined by the second one, or both
    // cases would hold at once.
    EXPECT_EQ(cut.m_bDisjoint, 0);
    cut.AssembleResult(1);
    EXPECT_NEAR(SignedVolume(result), 64.0, 1e-4);

    // A later run with curves assembles its parts.
    const CutBoxes boxes(1.1f, 3.3f);
    boxes.Load(cut, result);
    // If this flag still counted, mode 1 would deliver just one whole mesh, as it did above with
    // volume 64, instead of the joined outside parts.
    cut.m_bContained = 1;   // as a run without curves leaves it
    cut.m_vPartsA.clear();
    cut.m_vPartsB.clear();
    // The steps have to run in this order: the split creates the parts, and the rays then classify
    // the parts of each mesh against the other mesh.
    ASSERT_EQ(cut.SplitIntoParts(), 0);
    ASSERT_EQ(cut.ClassifyPartsByRays(cut.m_WorkMeshB, cut.m_vPartsA), 0);
    ASSERT_EQ(cut.ClassifyPartsByRays(cut.m_WorkMeshA, cut.m_vPartsB), 0);
    cut.AssembleResult(1);
    const double expected = BoxVolume(boxes.boxA) + BoxVolume(boxes.boxB) - OverlapVolume(boxes.boxA, boxes.boxB);
    EXPECT_NEAR(SignedVolume(result), expected, 1e-4);
}

TEST(CORVAIntersectionAssemblyTest, CheckFindsDefectsAtCurveVertices)
{
    const CutBoxes boxes(1.1f, 3.3f);
    // The first triangle of the union around a curve vertex.
    auto triangleAtCurve = [](const CObjTriMesh& mesh) {
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                if (mesh.m_vPoints[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))].tag >= 0)
                    return t;
        // One past the last triangle stands for nothing found. The assertion before the damage
        // catches it, so no damage function gets an invalid index.
        return mesh.m_vTriangles.size();
    };
    struct Case {
        const char* name;
        void (*damage)(CObjTriMesh& mesh, size_t t);
        int result;
        const char* line;
    };
    // Each damage produces one kind of defect. Removing a triangle leaves its three edges with a
    // single user. Flipping one keeps two users per edge, but both run the same way. An empty
    // result counts as sound and gives 0.
    const Case cases[] = {
        {"sound", [](CObjTriMesh&, size_t) {}, 0, "Check result: 0 border edges, 0 multiple edges"},
        {"open edge",
         [](CObjTriMesh& m, size_t t) { m.m_vTriangles.erase(m.m_vTriangles.begin() + static_cast<long>(t)); }, -1,
         "Found border near intersection point!\n\n"},
        {"fin on an edge",
         [](CObjTriMesh& m, size_t t) {
             CORVAMeshTri copy = m.m_vTriangles[t];
             m.m_vTriangles.push_back(copy);
             // One copy keeps the winding and the other is reversed. Each edge of the triangle
             // then has four users, two in each direction, so the directions stay balanced and the
             // number of users is what gives the defect away.
             std::swap(copy.i1, copy.i2);
             m.m_vTriangles.push_back(copy);
         },
         -1, "Found multi-edge near intersection point!\n\n"},
        {"flipped triangle", [](CObjTriMesh& m, size_t t) { std::swap(m.m_vTriangles[t].i1, m.m_vTriangles[t].i2); },
         -1, "Found inconsistent orientation!\n\n"},
        {"no vertices", [](CObjTriMesh& m, size_t) { m.Clear(); }, 0, "Check result: 0 vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAIntersection cut;
        CObjTriMesh result;
        boxes.Classify(cut, result);
        cut.AssembleResult(1);
        const size_t t = triangleAtCurve(result);
        ASSERT_LT(t, result.m_vTriangles.size());
        c.damage(result, t);
        // The triangles were changed directly, so edges built before that would describe the
        // undamaged mesh.
        result.DeleteMeshEdges();
        orvena::test::MonitorCapture log;
        EXPECT_EQ(cut.CheckResult(), c.result);
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
    }
    // Without any curve there is no neighbourhood to examine. This gives 0 and a log line of its
    // own, not an error.
    CORVAIntersection cut;
    CObjTriMesh result = boxes.a;
    cut.m_pResult = &result;
    orvena::test::MonitorCapture log;
    EXPECT_EQ(cut.CheckResult(), 0);
    EXPECT_TRUE(log.Contains("Check result: 0 curves"));
}

TEST(CORVAIntersectionAssemblyTest, TopPartOfA)
{
    const CutBoxes boxes(1.1f, 3.3f);
    CORVAIntersection cut;
    CObjTriMesh result;
    boxes.Classify(cut, result);
    // Mode 2 gives a result that does not contain the outer part of A, so adding that part later
    // shows up clearly in the counts.
    cut.AssembleResult(2);
    const CObjTriMesh before = result;
    CObjTriMesh top;
    // The top part (the outer part of A, zmax 1.9) lies outside: none.
    EXPECT_EQ(cut.FindTopPartA(), nullptr);
    EXPECT_EQ(cut.CopyTopPartA(top), -1);
    EXPECT_EQ(cut.AddTopPartToResult(), -1);
    // The refused call must not have added anything to the result.
    EXPECT_EQ(result.GetNumTriangles(), before.GetNumTriangles());

    // The search accepts only a top part flagged as inside. Toggling the flags turns the outer
    // part of A into such a part without changing any geometry.
    cut.ToggleOutsideFlags();
    const CObjTriMesh* found = cut.FindTopPartA();
    ASSERT_NE(found, nullptr);
    // Entry 5 of the box is the maximum along z.
    EXPECT_EQ(found->m_fBBox[5], 1.9f);
    EXPECT_EQ(cut.CopyTopPartA(top), 0);
    EXPECT_EQ(top.m_vTriangles.size(), found->m_vTriangles.size());
    EXPECT_EQ(cut.AddTopPartToResult(), 0);
    ASSERT_EQ(result.GetNumTriangles(), before.GetNumTriangles() + found->GetNumTriangles());
    // The counts are plain sums: the part is appended with all its points, and its curve vertices
    // are not welded to those already in the result.
    ASSERT_EQ(result.GetNumPoints(), before.GetNumPoints() + found->GetNumPoints());
    for (size_t t = 0; t < found->m_vTriangles.size(); ++t) {
        const CORVAMeshTri& added = result.m_vTriangles[before.m_vTriangles.size() + t];
        // Tag 3 sets the added triangles apart from tags 1 and 2, which the assembly gives to
        // inside and outside parts.
        EXPECT_EQ(added.tag, 3);
        // The new points follow the existing ones, so each corner index grows by the number of
        // points the result had before.
        EXPECT_EQ(added.i0, found->m_vTriangles[t].i0 + before.GetNumPoints());
    }
    EXPECT_EQ(result.m_fBBox[5], 1.9f);
}

// The rings around the curves are smoothed and coarsened and welded back
// at their rim; the result stays a closed, oriented solid of about the same
// volume.
TEST(CORVAIntersectionAssemblyTest, ReducedIntersectionAreaStaysClosed)
{
    // Grids of 0.1 mm; coordinates as tenths, so that both boxes share them.
    auto tenths = [](int from, int to) {
        std::vector<float> v;
        for (int i = from; i <= to; ++i)
            v.push_back(static_cast<float>(i) / 10.0f);
        return v;
    };
    CutBoxes boxes(1.1f, 3.3f);
    boxes.a = MakeGridBox(tenths(0, 20), tenths(0, 22), tenths(0, 19));
    const std::vector<float> ys = tenths(5, 13), zs = tenths(6, 14);
    boxes.b = MakeGridBox(tenths(11, 33), ys, zs);
    // The mesh was replaced by hand, so the box behind the volume formulas has to be set to match
    // it.
    boxes.boxB = {1.1f, 3.3f, ys.front(), ys.back(), zs.front(), zs.back()};
    // The square where the bar leaves A, through the grid vertices at x = 2.
    std::vector<Corner> square;
    // Each of the four loops leaves out the last point of its side, because the next side starts
    // with it. With 9 values along y and z that makes 4 x 8 = 32 points, each corner once, in
    // order around the square.
    for (size_t i = 0; i + 1 < ys.size(); ++i)
        square.push_back(Corner{2.0f, ys[i], zs.front()});
    for (size_t i = 0; i + 1 < zs.size(); ++i)
        square.push_back(Corner{2.0f, ys.back(), zs[i]});
    for (size_t i = ys.size() - 1; i > 0; --i)
        square.push_back(Corner{2.0f, ys[i], zs.back()});
    for (size_t i = zs.size() - 1; i > 0; --i)
        square.push_back(Corner{2.0f, ys.front(), zs[i]});
    boxes.curves.assign(1, square);

    // In numbers: A is 2.0 x 2.2 x 1.9 = 8.36, the bar 2.2 x 0.8 x 0.8 = 1.408 and their overlap
    // 0.9 x 0.8 x 0.8 = 0.576, so the union is 9.192.
    const double expected = BoxVolume(boxes.boxA) + BoxVolume(boxes.boxB) - OverlapVolume(boxes.boxA, boxes.boxB);
    // A run without reduction supplies the triangle count that the reduced result may not exceed,
    // and confirms the hand-made curve before the reduction comes into play.
    CORVAIntersection plain;
    CObjTriMesh full;
    boxes.Classify(plain, full);
    plain.AssembleResult(1);
    ASSERT_NEAR(SignedVolume(full), expected, 1e-3);

    orvena::test::MonitorCapture log;
    CORVAIntersection cut;
    CObjTriMesh result;
    // Has to be set before AssembleResult, which carries out the reduction as part of the
    // assembly.
    cut.m_bReduceArea = 1;
    boxes.Classify(cut, result);
    cut.AssembleResult(1);
    EXPECT_TRUE(log.Contains("Reducing intersection area, ")) << log.Text();
    // New sides may not exceed the average edge length, which on these even
    // grids leaves the patch as it is; it is smoothed and welded back.
    EXPECT_LE(result.GetNumTriangles(), full.GetNumTriangles()) << log.Text();
    const auto check = CheckMesh(result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // The tolerance is wider than the 1e-3 of the plain run, because smoothing may move vertices
    // off the flat faces and sharp edges.
    EXPECT_NEAR(SignedVolume(result), expected, 0.02);
}

// Calls out of order or with a mode outside 1 to 4 assemble nothing, say so
// and leave the parts as they were.
TEST(CORVAIntersectionAssemblyTest, NoResultMeshOrUnknownModeAssemblesNothing)
{
    const CutBoxes boxes(1.1f, 3.3f);
    for (const int mode : {0, 5, -1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        CORVAIntersection cut;
        // The result starts out holding a mesh, so zero triangles at the end means that no earlier
        // content is left to be taken for a result.
        CObjTriMesh result = boxes.a;
        boxes.Classify(cut, result);
        orvena::test::MonitorCapture log;
        cut.AssembleResult(mode);
        EXPECT_EQ(result.GetNumTriangles(), 0);
        EXPECT_TRUE(log.Contains("Assembling the result: unknown Boolean mode " + std::to_string(mode)));
        for (const CObjTriMesh& part : cut.m_vPartsA)
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, boxes.boxB));
    }
    CORVAIntersection cut;
    CObjTriMesh scratch;
    boxes.Classify(cut, scratch);
    cut.ToggleOutsideFlags();   // so that a top part exists
    // With a top part present, the -1 of AddTopPartToResult below can only come from the missing
    // result mesh.
    cut.m_pResult = nullptr;
    orvena::test::MonitorCapture log;
    cut.AssembleResult(1);
    EXPECT_TRUE(log.Contains("Assembling the result: no result mesh set"));
    // Returns no status, so the point here is that the call gets through without a result mesh to
    // write to.
    cut.ReshiftNearCurves({&cut.m_vPartsA[0]}, {false});
    // A missing result mesh is an error, unlike an empty mesh or a run without curves, for which
    // CheckResult returns 0.
    EXPECT_EQ(cut.CheckResult(), -1);
    EXPECT_EQ(cut.ReduceIntersectionArea(), -1);
    EXPECT_EQ(cut.AddTopPartToResult(), -1);
}

}   // namespace
