// Double edges, double curves, rings, inner surfaces and insertion directions.

#include "restorations/cast/CVXCAM_Main.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/StandardDialogs.h"
#include "restorations/cast/CastLatheShapes.h"
#include "support/BulgedCrownJaw.h"
#include "support/MeshFingerprint.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::cast::MakeGrooveBox;
using orvena::test::cast::MakeLathe;
using orvena::test::cast::MakeThimble;
using orvena::test::cast::TiltAboutX;

constexpr double Pi = 3.14159265358979323846;

// Two triangles hinged along the x axis whose normals differ by `degrees`.
CObjTriMesh MakeHinge(double degrees)
{
    CObjTriMesh mesh;
    const double a = degrees * Pi / 180.0;
    const float pts[4][3] = {{0, 0, 0},
                             {1, 0, 0},
                             {0.5f, 1, 0},
                             {0.5f, static_cast<float>(-std::cos(a)), static_cast<float>(std::sin(a))}};
    for (const auto& q : pts)
        mesh.AddVertex(CORVAPt::At(q));
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(1, 0, 3);
    mesh.ComputeTriangleNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

struct Detection {
    CVXCAM_Main detector;
    std::vector<CHalfEdge*> sharp;
    std::vector<CVXCAM_Main::CDoubleCurve> curves;

    int BuildCurves(CObjTriMesh& mesh)
    {
        for (int i = 0; i < mesh.GetNumPoints(); ++i)
            mesh.m_vPoints[static_cast<size_t>(i)].tag = i;
        detector.HalfEdges().BuildFromMesh(mesh);
        detector.ClassifyEdges(sharp);
        detector.PairSharpEdges(sharp);
        return detector.BuildDoubleCurves(curves);
    }
};

// What a detection found and left behind: the sharp and paired half-edges in
// structure order by their ends' point indices, the half-edges a double edge
// is noted on (with its number), the double edges by their ends, the rings
// and the mesh's tags.
struct Findings {
    std::vector<int32_t> sharp;
    std::vector<int32_t> noted;
    std::vector<int32_t> doubles;
    std::vector<CORVAPt> rings;
    std::vector<int32_t> ringSizes;
    std::vector<int32_t> pointTags, triangleTags;

    Findings(CVXCAM_Main& d, const CObjTriMesh& mesh, std::vector<CObjPtCloud*>& found)
    {
        CORVAHalfEdgeStructure& he = d.HalfEdges();
        for (int i = 0; i < he.GetNumHalfEdges(); ++i) {
            const CHalfEdge* h = he.GetHalfEdge(i);
            const int32_t mark = CVXCAM_Main::Mark(h);
            if (mark == CVXCAM_Main::MarkSharp || mark == CVXCAM_Main::MarkPaired)
                sharp.insert(sharp.end(), {he.StartVertex(h)->tag, h->vertex->tag, mark});
            const int32_t index = d.DoubleEdgeIndex()[static_cast<size_t>(i)];
            if (index >= 0)
                noted.insert(noted.end(), {he.StartVertex(h)->tag, h->vertex->tag, index});
        }
        for (const CVXCAM_Main::CDoubleEdge& e : d.DoubleEdges())
            doubles.insert(doubles.end(),
                           {e.sideAStart->tag, e.sideAEnd->tag, e.sideBStart->tag, e.sideBEnd->tag, e.used});
        for (CObjPtCloud* r : found) {
            ringSizes.push_back(r->GetNumPoints());
            rings.insert(rings.end(), r->m_vPoints.begin(), r->m_vPoints.end());
            delete r;
        }
        found.clear();
        for (const CORVAPt& p : mesh.m_vPoints)
            pointTags.push_back(p.tag);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            triangleTags.push_back(t.tag);
    }
    uint64_t RingPrint() const
    {
        return orvena::test::MeshFingerprint(orvena::test::MeshFingerprint::AllPointValues).Add(rings).Value();
    }
};

// The detection on a half-edge structure of the whole mesh.
Findings FindOnWholeStructure(CObjTriMesh mesh)
{
    CVXCAM_Main d;
    d.SetRegionRounds(0);
    std::vector<CObjPtCloud*> rings;
    EXPECT_EQ(d.FindRings(mesh, rings), 0);
    return Findings(d, mesh, rings);
}

Findings Find(CObjTriMesh mesh, int reach, int rounds = 6)
{
    mesh.EnsureMeshEdges();
    CVXCAM_Main d;
    d.SetRegionReach(reach);
    d.SetRegionRounds(rounds);
    std::vector<CObjPtCloud*> rings;
    EXPECT_EQ(d.FindRings(mesh, rings), 0);
    return Findings(d, mesh, rings);
}

TEST(CVXCAM_MainEdges, ThirtyDegreesIsSharpAndJustBelowIsSmooth)
{
    const struct {
        double degrees;
        int listed;
    } cases[] = {{30.0, 2}, {29.9, 0}, {90.0, 2}, {0.0, 0}};
    for (const auto& c : cases) {
        CObjTriMesh mesh = MakeHinge(c.degrees);
        CVXCAM_Main detector;
        detector.HalfEdges().BuildFromMesh(mesh);
        std::vector<CHalfEdge*> sharp;
        EXPECT_EQ(detector.ClassifyEdges(sharp), c.listed) << c.degrees;
        int borders = 0;
        for (int i = 0; i < detector.HalfEdges().GetNumHalfEdges(); ++i)
            borders += CVXCAM_Main::Mark(detector.HalfEdges().GetHalfEdge(i)) == CVXCAM_Main::MarkBorder;
        EXPECT_EQ(borders, 4) << c.degrees;
    }
}

TEST(CVXCAM_MainEdges, MarksAndListAreTheSameOnOneAndSixteenThreads)
{
    CObjTriMesh mesh = MakeGrooveBox(4000);
    std::vector<int32_t> marks[2];
    std::vector<int> listed[2];
    std::vector<int32_t> pairs[2];
    const int threads[2] = {1, 16};
    const int saved = omp_get_max_threads();
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        Detection d;
        d.BuildCurves(mesh);
        ASSERT_GT(d.detector.HalfEdges().GetNumHalfEdges(), 100000);
        for (int i = 0; i < d.detector.HalfEdges().GetNumHalfEdges(); ++i)
            marks[k].push_back(CVXCAM_Main::Mark(d.detector.HalfEdges().GetHalfEdge(i)));
        for (CHalfEdge* h : d.sharp)
            listed[k].push_back(d.detector.HalfEdges().GetHalfEdgeIndex(h));
        pairs[k] = d.detector.DoubleEdgeIndex();
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(marks[0], marks[1]);
    EXPECT_EQ(listed[0], listed[1]);
    EXPECT_EQ(pairs[0], pairs[1]);
    EXPECT_FALSE(listed[0].empty());
}

TEST(CVXCAM_MainEdges, GapContinuationIsRefusedFromFortyDegrees)
{
    // P runs along +x on both sides of a strip one wide; N leaves P's side A
    // end turned by the angle, its side B parallel.
    const struct {
        double degrees;
        bool passes;
    } cases[] = {{0.0, true}, {39.9, true}, {40.0, false}, {45.0, false}};
    for (const auto& c : cases) {
        const double a = c.degrees * Pi / 180.0;
        CHalfEdgeVertex v[8];
        const float pos[8][3] = {{0, 0, 0}, {1, 0, 0},
                                 {1, 1, 0}, {0, 1, 0},
                                 {1, 0, 0}, {static_cast<float>(1 + std::cos(a)), static_cast<float>(-std::sin(a)), 0},
                                 {2, 1, 0}, {1, 1, 0}};
        for (int k = 0; k < 8; ++k) {
            v[k].x = pos[k][0];
            v[k].y = pos[k][1];
            v[k].z = pos[k][2];
        }
        const float point[3] = {0.5f, 0.5f, 0.0f};
        const float normal[3] = {0.0f, 0.0f, 1.0f};
        EXPECT_EQ(CVXCAM_Main::CheckGapAngles(point, normal, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
                  c.passes)
            << c.degrees;
    }
}

TEST(CVXCAM_MainCurves, ACurveNeedsFiftyDoubleEdges)
{
    // The thimble's rim is a closed strip of n thin quads between two sharp lines.
    const struct {
        int n;
        bool kept;
    } cases[] = {{49, false}, {50, true}};
    for (const auto& c : cases) {
        CObjTriMesh mesh = MakeThimble(c.n);
        Detection d;
        const int kept = d.BuildCurves(mesh);
        EXPECT_EQ(kept > 0, c.kept) << c.n;
        for (const auto& curve : d.curves) {
            int solid = 0;
            for (size_t k = 0; k < curve.indices.size(); ++k)
                solid += !curve.Edge(k).IsDegenerateA() && !curve.Edge(k).IsDegenerateB();
            EXPECT_GE(solid, CVXCAM_Main::MinCurveEdges) << c.n;
        }
        if (!c.kept) {
            // Released curves leave no paired half-edge behind their double edges.
            for (int i = 0; i < d.detector.HalfEdges().GetNumHalfEdges(); ++i)
                EXPECT_LT(d.detector.DoubleEdgeIndex()[static_cast<size_t>(i)], 0) << c.n;
        }
    }
}

TEST(CVXCAM_MainCurves, AFanWalkAddsNothingAtABorderOrAfterAFullTurn)
{
    // A closed fan of 12 triangles around a pole, and the same fan with one
    // triangle taken out (its pole then lies on a border).
    for (bool open : {false, true}) {
        CObjTriMesh mesh = MakeLathe({{0.0f, 0.0f, 1}, {1.0f, 0.0f, 12}});
        if (open)
            mesh.m_vTriangles.pop_back();
        CVXCAM_Main detector;
        detector.HalfEdges().BuildFromMesh(mesh);
        detector.DoubleEdgeIndex().assign(static_cast<size_t>(detector.HalfEdges().GetNumHalfEdges()), -1);
        CHalfEdgeVertex* pole = detector.HalfEdges().GetVertex(0);
        CVXCAM_Main::CDoubleCurve curve(detector.DoubleEdges());
        std::vector<CHalfEdge*> scratch;
        // Towards a vertex no step reaches: a full turn, or the border.
        CHalfEdgeVertex* from = detector.HalfEdges().GetVertex(open ? 1 : 5);
        EXPECT_EQ(detector.FillFanGap(pole, from, pole, 0, curve, scratch), -1) << open;
        EXPECT_TRUE(detector.DoubleEdges().empty()) << open;
        EXPECT_TRUE(curve.indices.empty()) << open;
        if (open)
            continue;
        // Three steps one way round the pole, nine the other: as many double
        // edges, degenerate on side A and chained.
        std::vector<size_t> steps;
        for (int k : {2, 8}) {
            detector.DoubleEdges().clear();
            curve.indices.clear();
            CHalfEdgeVertex* to = detector.HalfEdges().GetVertex(k);
            ASSERT_EQ(detector.FillFanGap(pole, from, to, 0, curve, scratch), 0) << k;
            steps.push_back(curve.indices.size());
            for (size_t e = 0; e < curve.indices.size(); ++e) {
                EXPECT_TRUE(curve.Edge(e).IsDegenerateA());
                EXPECT_EQ(curve.Edge(e).sideAStart, pole);
                if (e > 0) {
                    EXPECT_TRUE(curve.Edge(e).ContinuesDirectly(curve.Edge(e - 1)));
                }
            }
            EXPECT_EQ(curve.Edge(0).sideBEnd, from);
            EXPECT_EQ(curve.Edge(curve.indices.size() - 1).sideBStart, to);
        }
        std::sort(steps.begin(), steps.end());
        EXPECT_EQ(steps, (std::vector<size_t>{3, 9}));
    }
}

TEST(CVXCAM_MainCurves, TheGrooveFloorGivesOneClosedDoubleCurve)
{
    CObjTriMesh mesh = MakeGrooveBox();
    Detection d;
    ASSERT_EQ(d.BuildCurves(mesh), 1);
    const auto& curve = d.curves[0];
    EXPECT_TRUE(curve.IsClosed());
    EXPECT_EQ(curve.indices.size(), 120u);
    CObjPtCloud sideA, sideB;
    curve.GetSidePolylines(sideA, sideB);
    ASSERT_GT(sideA.GetNumPoints(), 100);
    ASSERT_GT(sideB.GetNumPoints(), 100);
    // One side runs along each floor edge of the groove.
    auto radius = [](const CORVAPt& p) { return std::hypot(p.x, p.y); };
    const float ra = radius(sideA.m_vPoints[0]);
    const float rb = radius(sideB.m_vPoints[0]);
    EXPECT_NEAR(std::min(ra, rb), 4.5f, 1e-4f);
    EXPECT_NEAR(std::max(ra, rb), 5.5f, 1e-4f);
    for (const CObjPtCloud* side : {&sideA, &sideB})
        for (const CORVAPt& p : side->m_vPoints) {
            EXPECT_NEAR(p.z, -1.0f, 1e-5f);
            EXPECT_NEAR(radius(p), radius(side->m_vPoints[0]), 1e-4f);
        }
    // Completing pairs the strip's far sides but leaves the closed curve as it is.
    d.detector.CompleteCurves(d.curves);
    EXPECT_EQ(d.curves[0].indices.size(), 120u);
    EXPECT_TRUE(d.curves[0].IsClosed());
}

TEST(CVXCAM_MainRings, APartAroundARingIsLargeFromThirtyVertices)
{
    // A fan of k ring points around a pole, inside a wider ring of 40: the
    // fan side has k + 1 vertices, the outside k + 40.
    const struct {
        int k;
        int expected;
    } cases[] = {{28, -1}, {29, 0}};
    for (const auto& c : cases) {
        CObjTriMesh mesh = MakeLathe({{0.0f, 0.0f, 1}, {1.0f, 0.0f, c.k}, {2.0f, 0.0f, 40}});
        mesh.EnsureMeshEdges();
        CObjPtCloud ring;
        for (int i = 1; i <= c.k; ++i) {
            CORVAPt p = mesh.m_vPoints[static_cast<size_t>(i)];
            p.tag = i;
            ring.AddPoint(p);
        }
        CVXCAM_Main detector;
        EXPECT_EQ(detector.IsPenetrating(mesh, ring), c.expected) << c.k;
    }
}

TEST(CVXCAM_MainRings, APartWithOneLargeBorderGivesABorderRing)
{
    // A cup open at the top (one border loop of n points) and a tube open at
    // both ends (two such loops), each a part of its own.
    const struct {
        int n;
        bool tube;
        int rings;
    } cases[] = {{100, false, 1}, {99, false, 0}, {100, true, 0}};
    for (const auto& c : cases) {
        std::vector<orvena::test::cast::ProfileRing> profile;
        if (!c.tube)
            profile.push_back({0.0f, 0.0f, 1});
        for (int k = 0; k <= 4; ++k)
            profile.push_back({2.0f, static_cast<float>(k), c.n});
        CObjTriMesh mesh = MakeLathe(profile);
        CVXCAM_Main detector;
        std::vector<CObjPtCloud*> rings;
        detector.FindBorderRings(mesh, rings);
        std::vector<std::unique_ptr<CObjPtCloud>> owned(rings.begin(), rings.end());
        ASSERT_EQ(static_cast<int>(rings.size()), c.rings) << c.n << " " << c.tube;
        if (c.rings == 0)
            continue;
        ASSERT_EQ(rings[0]->GetNumPoints(), c.n);
        // Every point names the mesh vertex it lies on: the top ring's.
        for (const CORVAPt& p : rings[0]->m_vPoints) {
            ASSERT_GE(p.tag, 0);
            ASSERT_LT(p.tag, mesh.GetNumPoints());
            const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(p.tag)];
            EXPECT_EQ(v.x, p.x);
            EXPECT_EQ(v.y, p.y);
            EXPECT_EQ(v.z, 4.0f);
        }
    }
}

// A disk of radius 3 whose ring at radius 2 is marked as the growing does,
// turned so that its normal stands `degrees` above XY.
struct TiltedDisk {
    explicit TiltedDisk(float degrees)
    {
        mesh = MakeLathe({{0.0f, 0.0f, 1}, {1.0f, 0.0f, 60}, {2.0f, 0.0f, 120}, {3.0f, 0.0f, 120}});
        TiltAboutX(mesh, 90.0f - degrees);
        mesh.EnsureMeshEdges();
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = -1;
        for (int i = 0; i < mesh.GetNumPoints(); ++i) {
            const bool onRing = i >= 61 && i < 181;
            mesh.m_vPoints[static_cast<size_t>(i)].tag = onRing;
            if (onRing) {
                CORVAPt p = mesh.m_vPoints[static_cast<size_t>(i)];
                p.tag = i;
                ring.AddPoint(p);
            }
        }
        ring.ComputeBoundingBox();
    }
    CObjTriMesh mesh;
    CObjPtCloud ring;
};

TEST(CVXCAM_MainRings, ARingPlaneFromThirtyDegreesToXYGrowsASurface)
{
    const struct {
        float degrees;
        int expected;
    } cases[] = {{30.0f, 0}, {29.9f, -1}, {90.0f, 0}};
    for (const auto& c : cases) {
        TiltedDisk disk(c.degrees);
        CVXCAM_Main detector;
        CObjTriMesh surface;
        EXPECT_EQ(detector.GrowInnerSurface(disk.mesh, disk.ring, surface), c.expected) << c.degrees;
        if (c.expected == 0) {
            // The pole's fan and the band to the ring: the disk inside radius 2.
            EXPECT_EQ(surface.GetNumTriangles(), 60 + 180) << c.degrees;
        }
    }
}

// A 3 x 1 rectangle (the ring on its border) and, apart from it, a second
// rectangle 2 long and `width` wide; 0.5 triangles throughout.
struct TwoRectangles {
    explicit TwoRectangles(float width)
    {
        auto grid = [this](float x0, float w, int nx, float h, int ny, bool marked) {
            const int base = mesh.GetNumPoints();
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i) {
                    const float q[3] = {x0 + w * i / nx, h * j / ny, 0.0f};
                    mesh.AddVertex(CORVAPt::At(q));
                    const bool border = i == 0 || j == 0 || i == nx || j == ny;
                    if (marked && border) {
                        CORVAPt p = CORVAPt::At(q, mesh.GetNumPoints() - 1);
                        ring.AddPoint(p);
                    }
                }
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    // Diagonals towards the middle: no triangle has all
                    // three corners on the border.
                    const int a = base + j * (nx + 1) + i;
                    if ((2 * i < nx) == (2 * j < ny)) {
                        mesh.m_vTriangles.emplace_back(a, a + 1, a + nx + 2);
                        mesh.m_vTriangles.emplace_back(a, a + nx + 2, a + nx + 1);
                    } else {
                        mesh.m_vTriangles.emplace_back(a, a + 1, a + nx + 1);
                        mesh.m_vTriangles.emplace_back(a + 1, a + nx + 2, a + nx + 1);
                    }
                }
        };
        grid(0.0f, 3.0f, 6, 1.0f, 2, true);
        grid(10.0f, 2.0f, 4, width, 2, false);
        mesh.ComputeTriangleNormals();
        mesh.ComputeBoundingBox();
        mesh.EnsureMeshEdges();
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = -1;
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = 0;
        for (const CORVAPt& p : ring.m_vPoints)
            mesh.m_vPoints[static_cast<size_t>(p.tag)].tag = 1;
        ring.ComputeBoundingBox();
    }
    CObjTriMesh mesh;
    CObjPtCloud ring;
};

TEST(CVXCAM_MainRings, ARegionOfExactlySixtyPercentIsAccepted)
{
    const struct {
        float width;
        int expected;
    } cases[] = {{1.0f, 0}, {0.99f, -1}};
    for (const auto& c : cases) {
        TwoRectangles shape(c.width);
        CVXCAM_Main detector;
        CObjTriMesh surface;
        EXPECT_EQ(detector.GrowInnerSurface(shape.mesh, shape.ring, surface), c.expected) << c.width;
        EXPECT_EQ(surface.GetNumTriangles(), 24) << c.width;
    }
}

TEST(CVXCAM_MainRings, TheTubeGivesOneInnerSurfaceAlongItsAxis)
{
    CObjTriMesh mesh = MakeThimble();
    TiltAboutX(mesh, 15.0f);
    const float axis[3] = {0.0f, static_cast<float>(-std::sin(15.0 * Pi / 180.0)),
                           static_cast<float>(std::cos(15.0 * Pi / 180.0))};
    CVXCAM_Main detector;
    std::vector<CObjTriMesh*> surfaces;
    std::vector<CObjPtCloud*> borders;
    std::vector<float> directions;
    float centre[3] = {0, 0, 0};
    ASSERT_EQ(detector.FindInsertionDirections(mesh, surfaces, borders, 0, directions, centre), 0);
    std::vector<std::unique_ptr<CObjTriMesh>> ownSurfaces(surfaces.begin(), surfaces.end());
    std::vector<std::unique_ptr<CObjPtCloud>> ownBorders(borders.begin(), borders.end());
    ASSERT_EQ(surfaces.size(), 1u);
    ASSERT_EQ(borders.size(), 1u);
    ASSERT_EQ(directions.size(), 3u);
    const double dot = std::fabs(directions[0] * axis[0] + directions[1] * axis[1] + directions[2] * axis[2]);
    EXPECT_LE(std::acos(std::min(1.0, dot)) * 180.0 / Pi, 1.0);
    // The surface is the cavity: every vertex lies on the inner wall or the ceiling.
    for (const CORVAPt& p : surfaces[0]->m_vPoints) {
        const float along = p.x * axis[0] + p.y * axis[1] + p.z * axis[2];
        const float across = std::sqrt(std::max(0.0f, p.x * p.x + p.y * p.y + p.z * p.z - along * along));
        EXPECT_LE(across, 3.0f + 1e-3f);
        EXPECT_LE(along, 7.6f + 1e-3f);
    }
    EXPECT_GE(borders[0]->GetNumPoints(), 96);
}

TEST(CVXCAM_MainCommand, AddsSurfaceBorderAndLineAndGoesOnAfterAFailingMesh)
{
    orvena::test::ToolDocument t;
    auto* flat = new CObjTriMesh(MakeLathe({{0.0f, 0.0f, 1}, {2.0f, 0.0f, 12}}));
    auto* thimble = new CObjTriMesh(MakeThimble());
    t.doc.AddObject(nullptr, flat, 1);
    t.doc.AddObject(nullptr, thimble, 1);
    t.services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        orvena::platform::KeepOldDataRequest r;
        orvena::platform::ReadModel(m, r);
        EXPECT_EQ(r.keepOldData, 1);
        return true;
    });
    t.services.ui.ExpectMessage("Error finding insertion directions!");
    CVXCAM_Main detector;
    detector.DetectInsertionDirections({flat, thimble});
    EXPECT_TRUE(t.services.ui.Done());
    std::vector<std::string> statuses;
    for (CORVAObject* o = t.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        statuses.push_back(o->GetStatus());
    ASSERT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses[2], "Inner Surface 1");
    EXPECT_EQ(statuses[3], "Inner Border 1");
    EXPECT_EQ(statuses[4], "Insertion Direction 1");
    CORVAObject* last = t.doc.GetObjects().GetFirst();
    while (last->GetNext())
        last = last->GetNext();
    auto* line = dynamic_cast<CObjLine*>(last);
    ASSERT_NE(line, nullptr);
    float a[3], b[3];
    line->GetStartPoint(a[0], a[1], a[2]);
    line->GetEndPoint(b[0], b[1], b[2]);
    EXPECT_NEAR(std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                          (a[2] - b[2]) * (a[2] - b[2])),
                20.0f, 1e-3f);
}

TEST(CVXCAM_MainRings, FindRingsFindsWhatTheWholeMeshStructureFindsOnOneAndSixteenThreads)
{
    // FindRings works on a structure of the region round the sharp edges;
    // the same stages on a structure of the whole mesh must find the same.
    CObjTriMesh tilted = MakeThimble();
    TiltAboutX(tilted, 15.0f);
    CObjTriMesh flipped = MakeGrooveBox();
    std::swap(flipped.m_vTriangles[40].i1, flipped.m_vTriangles[40].i2);
    CObjTriMesh twoParts = MakeGrooveBox();
    twoParts.AppendMesh(MakeThimble(60));
    const struct {
        const char* name;
        CObjTriMesh mesh;
        int rings;
    } cases[] = {
        {"groove box", MakeGrooveBox(), -1},
        {"thimble", MakeThimble(), 1},
        {"short rim", MakeThimble(49), 0},
        {"tilted thimble", tilted, 1},
        {"a flipped triangle", flipped, -1},
        {"two parts", twoParts, -1},
        {"crowned jaw", orvena::test::MakeSyntheticJaw(60000), -1},
        {"bulged crowned jaw", orvena::test::MakeBulgedCrownJaw(60000, 0.6f), -1},
    };
    const int saved = omp_get_max_threads();
    for (const auto& c : cases) {
        const Findings whole = FindOnWholeStructure(c.mesh);
        if (c.rings >= 0) {
            EXPECT_EQ(static_cast<int>(whole.ringSizes.size()), c.rings) << c.name;
        }
        // On 1 and 16 threads, from a first region so small that the
        // detection walks off it and the region grows, and from a larger
        // one; and one region only, the smallest, after which the whole mesh
        // serves where the detection walked off it.
        for (int run = 0; run < 6; ++run) {
            const int threads = run % 2 == 1 ? 1 : 16;
            omp_set_num_threads(threads);
            orvena::objects::SetMeshLoopThreadOverride(threads);
            const int reach = run < 2 ? 1 : (run < 4 ? 2 * (run - 2) : 0);
            const Findings region = Find(c.mesh, reach, run < 4 ? 6 : 1);
            EXPECT_EQ(region.sharp, whole.sharp) << c.name << ", run " << run;
            EXPECT_EQ(region.noted, whole.noted) << c.name << ", run " << run;
            EXPECT_EQ(region.doubles, whole.doubles) << c.name << ", run " << run;
            EXPECT_EQ(region.ringSizes, whole.ringSizes) << c.name << ", run " << run;
            EXPECT_EQ(region.RingPrint(), whole.RingPrint()) << c.name << ", run " << run;
            EXPECT_EQ(region.pointTags, whole.pointTags) << c.name << ", run " << run;
            EXPECT_EQ(region.triangleTags, whole.triangleTags) << c.name << ", run " << run;
        }
        omp_set_num_threads(saved);
        orvena::objects::SetMeshLoopThreadOverride(0);
    }
}

}   // namespace
