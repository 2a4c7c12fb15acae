#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/repair/CDelaunayDlg.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/DelaunayDialog.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVARandom.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

const float kRoot3 = std::sqrt(3.0f);

// A planar rhombus with angles of 60 and 120 degrees: A and B on the long
// diagonal (x axis), C and D on the short one. Split along the long diagonal
// its triangles have a 120 degree corner; along the short one they are
// equilateral.
CObjTriMesh RhombusLong()
{
    return MeshFrom({{-kRoot3, 0, 0}, {kRoot3, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
}

CObjTriMesh RhombusShort()
{
    return MeshFrom({{-kRoot3, 0, 0}, {kRoot3, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 3, 2}, {1, 2, 3}});
}

// The long split with a fifth point that no triangle uses, placed before the
// rhombus so that every used index moves down by one when it is dropped.
CObjTriMesh RhombusLongWithUnusedPoint()
{
    return MeshFrom({{5, 5, 5}, {-kRoot3, 0, 0}, {kRoot3, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{1, 2, 3}, {2, 1, 4}});
}

// A roof: the quad A(0,0,0), B(4,0,0), C(2,1,0.5), D(2,-1,0.5) split along
// the ridge A-B; the split C-D has the smaller area and the larger angles.
CObjTriMesh Roof() { return MeshFrom({{0, 0, 0}, {4, 0, 0}, {2, 1, 0.5f}, {2, -1, 0.5f}}, {{0, 1, 2}, {1, 0, 3}}); }

// A flat dart: B is a reflex corner of the quad A, D, B, C, so the split C-D
// would turn the triangle (C, D, B) over, though its angles are larger.
CObjTriMesh Dart() { return MeshFrom({{0, 0, 0}, {3, 0, 0}, {4, 1, 0}, {4, -1, 0}}, {{0, 1, 2}, {1, 0, 3}}); }

using Position = std::array<float, 3>;
using PositionEdge = std::pair<Position, Position>;

Position At(const CObjTriMesh& mesh, int v)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
    return {p.x, p.y, p.z};
}

// The edges that two triangles share, by their end positions.
std::set<PositionEdge> InnerEdges(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> uses;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const int c[3] = {t.i0, t.i1, t.i2};
        for (int k = 0; k < 3; ++k)
            ++uses[std::minmax(c[k], c[(k + 1) % 3])];
    }
    std::set<PositionEdge> edges;
    for (const auto& [e, n] : uses)
        if (n == 2)
            edges.insert(std::minmax(At(mesh, e.first), At(mesh, e.second)));
    return edges;
}

std::vector<Position> SortedPositions(const CObjTriMesh& mesh)
{
    std::vector<Position> all;
    for (int v = 0; v < mesh.GetNumPoints(); ++v)
        all.push_back(At(mesh, v));
    std::sort(all.begin(), all.end());
    return all;
}

bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int v = 0; v < a.GetNumPoints(); ++v)
        if (At(a, v) != At(b, v) || a.m_vPoints[v].tag != b.m_vPoints[v].tag)
            return false;
    for (int t = 0; t < a.GetNumTriangles(); ++t) {
        const CORVAMeshTri& x = a.m_vTriangles[t];
        const CORVAMeshTri& y = b.m_vTriangles[t];
        if (x.i0 != y.i0 || x.i1 != y.i1 || x.i2 != y.i2)
            return false;
    }
    return true;
}

// ---- the cases of FlipToDelaunay ---------------------------------------------------------

TEST(FlipToDelaunay, CasesTable)
{
    const PositionEdge longDiagonal = std::minmax(Position{-kRoot3, 0, 0}, Position{kRoot3, 0, 0});
    const PositionEdge shortDiagonal = std::minmax(Position{0, -1, 0}, Position{0, 1, 0});
    const PositionEdge flatTop = std::minmax(Position{2, -1, 0.5f}, Position{2, 1, 0.5f});
    const PositionEdge dartDiagonal = std::minmax(Position{0, 0, 0}, Position{3, 0, 0});
    struct Case {
        const char* name;
        std::function<CObjTriMesh()> make;
        int criterion;
        bool inPlace;
        int result;
        int points;
        const PositionEdge* diagonal;   // the one inner edge afterwards; null: not checked
        const char* log;                // a line the log must hold; null: the log must be empty
    };
    const Case cases[] = {
        {"already Delaunay: exact copy", RhombusShort, 0, false, 0, 4, &shortDiagonal, "0 edge flips: "},
        {"60/120 rhombus flips to the short diagonal", RhombusLong, 0, false, 1, 4, &shortDiagonal,
         "1 inner edges, 1 edge flips, 1 iterations, max = 100000: "},
        {"the same in place", RhombusLong, 0, true, 1, 4, &shortDiagonal, "1 edge flips"},
        {"smallest largest angle", RhombusLong, 1, false, 1, 4, &shortDiagonal, "1 edge flips"},
        {"an unused point goes once anything flipped", RhombusLongWithUnusedPoint, 0, false, 1, 4, &shortDiagonal,
         "1 edge flips"},
        {"an unused point stays when nothing flipped",
         [] {
             CObjTriMesh m = RhombusShort();
             m.m_vPoints.push_back(m.m_vPoints[0]);
             return m;
         },
         0, true, 0, 5, &shortDiagonal, "0 edge flips"},
        // The split that folds over loses whatever its angles.
        {"dart keeps the split that does not fold over", Dart, 0, false, 0, 4, &dartDiagonal, "0 edge flips"},
        {"the same under min-max", Dart, 1, false, 0, 4, &dartDiagonal, "0 edge flips"},
        {"roof flips to the larger angles", Roof, 0, false, 1, 4, &flatTop, "1 edge flips"},
        {"area criterion takes the smaller surface", Roof, 2, false, 1, 4, &flatTop, "1 edge flips"},
        {"area criterion keeps the smaller surface",
         [] {
             CObjTriMesh m = Roof();
             m.m_vTriangles[0] = CORVAMeshTri(2, 3, 1);
             m.m_vTriangles[1] = CORVAMeshTri(3, 2, 0);
             return m;
         },
         2, false, 0, 4, &flatTop, "0 edge flips"},
        {"criterion 3 fails at once", RhombusLong, 3, false, -1, 4, &longDiagonal, nullptr},
        {"criterion -1 fails at once", RhombusLong, -1, true, -1, 4, &longDiagonal, nullptr},
        {"a mesh without triangles fails",
         [] {
             CObjTriMesh m = RhombusLong();
             m.m_vTriangles.clear();
             return m;
         },
         0, false, -1, 4, nullptr, nullptr},
        {"a corner outside the points fails",
         [] {
             CObjTriMesh m = RhombusLong();
             m.m_vTriangles[1].i2 = 9;
             return m;
         },
         0, false, -1, 4, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVADelaunay delaunay;
        delaunay.m_pMonitor = log.Monitor();
        CObjTriMesh source = c.make();
        const CObjTriMesh original = source;
        CObjTriMesh separate = MakeTetrahedron();
        const CObjTriMesh untouched = separate;
        CObjTriMesh& target = c.inPlace ? source : separate;
        EXPECT_EQ(delaunay.FlipToDelaunay(source, c.criterion, target), c.result);
        const CObjTriMesh& written = c.result < 0 ? (c.inPlace ? source : original) : target;
        if (c.result < 0) {
            // Nothing written, nothing logged.
            EXPECT_TRUE(SameGeometry(source, original));
            EXPECT_TRUE(SameGeometry(separate, untouched));
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        if (!c.inPlace) {
            EXPECT_TRUE(SameGeometry(source, original)) << "the source stays as it was";
        }
        if (c.result == 0) {
            EXPECT_TRUE(SameGeometry(written, original)) << "no flip: an exact copy";
        }
        EXPECT_EQ(written.GetNumPoints(), c.points);
        EXPECT_EQ(written.GetNumTriangles(), original.GetNumTriangles());
        if (c.diagonal) {
            EXPECT_EQ(InnerEdges(written), std::set<PositionEdge>{*c.diagonal});
        }
        const MeshCheck check = CheckMesh(written);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.oriented && check.edgeManifold)
            << check.Describe();
        EXPECT_TRUE(log.Contains(c.log)) << log.Text();
    }
}

TEST(FlipToDelaunay, FlippedTrianglesGetTheirNormalsAndPointsKeepTheirData)
{
    CObjTriMesh mesh = RhombusLongWithUnusedPoint();
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        mesh.m_vPoints[v].tag = 10 + v;
        mesh.m_vPoints[v].colour = 0x010203u * static_cast<uint32_t>(v + 1);
        mesh.m_vPoints[v].nx = 0.0f;
        mesh.m_vPoints[v].ny = 0.6f;
        mesh.m_vPoints[v].nz = 0.8f;
    }
    CORVADelaunay delaunay;
    ASSERT_EQ(delaunay.FlipToDelaunay(mesh, 0, mesh), 1);
    ASSERT_EQ(mesh.GetNumPoints(), 4);
    for (const CORVAPt& p : mesh.m_vPoints) {
        // Points keep what they carried: find each one's original by position.
        const CObjTriMesh before = RhombusLongWithUnusedPoint();
        int original = -1;
        for (int v = 0; v < before.GetNumPoints(); ++v)
            if (At(before, v) == Position{p.x, p.y, p.z})
                original = v;
        ASSERT_GE(original, 1);
        EXPECT_EQ(p.tag, 10 + original);
        EXPECT_EQ(p.colour, 0x010203u * static_cast<uint32_t>(original + 1));
        EXPECT_FLOAT_EQ(p.ny, 0.6f);
        EXPECT_FLOAT_EQ(p.nz, 0.8f);
    }
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        EXPECT_FLOAT_EQ(t.nz, 1.0f);
        EXPECT_FLOAT_EQ(t.nx, 0.0f);
    }
}

TEST(FlipToDelaunay, IrregularTopologyIsLeftAloneWhereItCannotBeSwapped)
{
    // Edges of three triangles, bow-tie vertices and neighbours of opposite
    // orientation have no quad to swap; the rest of each mesh may change.
    struct Case {
        const char* name;
        CObjTriMesh mesh;
    };
    Case cases[] = {
        {"three triangles on one edge", MakeThreeTrianglesOnOneEdge()},
        {"bow-tie fans", MakeBowTieFan(4)},
        {"sphere with a turned region", MakeSphereFlipped300Against100()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshCheck before = CheckMesh(c.mesh);
        CObjTriMesh result;
        CORVADelaunay delaunay;
        EXPECT_GE(delaunay.FlipToDelaunay(c.mesh, 0, result), 0);
        EXPECT_EQ(result.GetNumTriangles(), c.mesh.GetNumTriangles());
        EXPECT_EQ(SortedPositions(result), SortedPositions(c.mesh));
        const MeshCheck after = CheckMesh(result);
        EXPECT_EQ(after.nonManifoldEdges, before.nonManifoldEdges) << after.Describe();
        EXPECT_EQ(after.boundaryEdges, before.boundaryEdges) << after.Describe();
        EXPECT_EQ(after.vertexManifold, before.vertexManifold) << after.Describe();
    }
}

// ---- legality ---------------------------------------------------------------------------

// For every quad exactly one of its two diagonals is legal, whichever corner
// has the lowest index: otherwise flipping would never end (both illegal) or
// stop at the worse diagonal (both legal).
TEST(DelaunayLegality, ExactlyOneDiagonalOfEachQuadIsLegal)
{
    struct Quad {
        const char* name;
        std::array<V3, 4> corners;   // A, B, C, D: triangles (A, B, C) and (B, A, D)
    };
    const Quad quads[] = {
        {"square (cocircular: a tie)", {{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}}}},
        {"rhombus", {{{-kRoot3, 0, 0}, {kRoot3, 0, 0}, {0, 1, 0}, {0, -1, 0}}}},
        {"kite", {{{0, 0, 0}, {3, 0, 0}, {1, 0.2f, 0}, {1, -2, 0}}}},
        {"dart (not convex)", {{{0, 0, 0}, {3, 0, 0}, {4, 1, 0}, {4, -1, 0}}}},
        {"roof", {{{0, 0, 0}, {4, 0, 0}, {2, 1, 0.5f}, {2, -1, 0.5f}}}},
        {"valley", {{{0, 0, 1}, {4, 0, 1}, {2, 1, 0}, {2, -1, 0}}}},
        {"degenerate: C on the line A-B", {{{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, -1, 0}}}},
    };
    // Every order of the four points in the point list.
    std::array<int, 4> order{0, 1, 2, 3};
    for (const Quad& q : quads) {
        for (int criterion = 0; criterion < 3; ++criterion) {
            std::array<int, 4> slot = order;
            do {
                SCOPED_TRACE(std::string(q.name) + " criterion " + std::to_string(criterion) + " order " +
                             std::to_string(slot[0]) + std::to_string(slot[1]) + std::to_string(slot[2]) +
                             std::to_string(slot[3]));
                // slot[k]: the point index of corner k.
                CObjTriMesh mesh;
                mesh.m_vPoints.resize(4);
                for (int k = 0; k < 4; ++k) {
                    mesh.m_vPoints[slot[k]].x = q.corners[k].x;
                    mesh.m_vPoints[slot[k]].y = q.corners[k].y;
                    mesh.m_vPoints[slot[k]].z = q.corners[k].z;
                }
                mesh.m_vTriangles.emplace_back(slot[0], slot[1], slot[2]);
                mesh.m_vTriangles.emplace_back(slot[1], slot[0], slot[3]);
                CORVADelaunay delaunay;
                delaunay.SetCriterion(criterion);
                CORVAHalfEdgeStructure& he = delaunay.GetHalfEdges();
                he.BuildFromMesh(mesh);
                const CHalfEdgeVertex* v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = he.GetVertex(slot[k]);
                // Each edge from its lower end, as the flipper asks: A-B in
                // (A, B, C) + (B, A, D), C-D in (C, D, B) + (D, C, A).
                const bool ab = slot[0] < slot[1] ? delaunay.IsEdgeLegal(v[0], v[1], v[2], v[3])
                                                  : delaunay.IsEdgeLegal(v[1], v[0], v[3], v[2]);
                const bool cd = slot[2] < slot[3] ? delaunay.IsEdgeLegal(v[2], v[3], v[1], v[0])
                                                  : delaunay.IsEdgeLegal(v[3], v[2], v[0], v[1]);
                EXPECT_NE(ab, cd);
            } while (std::next_permutation(slot.begin(), slot.end()));
        }
    }
}

TEST(DelaunayLegality, FoldTableBeforeTheAngles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::array<float, 3> P, Q, R, S;
        int fold;
        bool betterMaxMin;   // P-Q better under criterion 0
    };
    const Case cases[] = {
        // Flat and convex: the angles decide (P-Q is the long diagonal).
        {"flat rhombus, long diagonal", {-kRoot3, 0, 0}, {kRoot3, 0, 0}, {0, 1, 0}, {0, -1, 0}, 0, false},
        {"flat rhombus, short diagonal", {0, 1, 0}, {0, -1, 0}, {kRoot3, 0, 0}, {-kRoot3, 0, 0}, 0, true},
        // Not convex: R-S would turn a triangle over, so P-Q wins despite
        // its thinner triangles.
        {"dart", {0, 0, 0}, {3, 0, 0}, {4, 1, 0}, {4, -1, 0}, 1, true},
        // l = 0 (the triangle (P, Q, R) is degenerate) against an unfolded R-S.
        {"R on P-Q", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, -1, 0}, 2, false},
        // l = 0 and u = 0: nothing to choose, P-Q stays.
        {"all four on a line", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, 3, true},
        // A coordinate that is not a number: the angles decide, and every
        // comparison with NaN says no.
        {"NaN corner", {0, 0, 0}, {2, 0, 0}, {1, nan, 0}, {1, -1, 0}, 0, false},
    };
    CORVADelaunay delaunay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(delaunay.ClassifyQuadFold(c.P.data(), c.Q.data(), c.R.data(), c.S.data()), c.fold);
        delaunay.SetCriterion(0);
        EXPECT_EQ(delaunay.IsDiagonalBetter(c.P.data(), c.Q.data(), c.R.data(), c.S.data()), c.betterMaxMin);
    }
    // The other side of the table: only u positive.
    const float P[3] = {4, 1, 0}, Q[3] = {4, -1, 0}, R[3] = {3, 0, 0}, S[3] = {0, 0, 0};
    EXPECT_EQ(delaunay.ClassifyQuadFold(P, Q, R, S), 2);
    EXPECT_FALSE(delaunay.IsDiagonalBetter(P, Q, R, S));
}

TEST(DelaunayLegality, WingEdgesAreTheInnerEdgesAroundTheQuad)
{
    // A 3x3 grid of squares: the centre square's diagonal has four inner
    // wings; a corner square's diagonal has two (the others lie on the border).
    CObjTriMesh mesh = MakeGrid(3, 3);
    CORVADelaunay delaunay;
    CORVAHalfEdgeStructure& he = delaunay.GetHalfEdges();
    he.BuildFromMesh(mesh);
    std::vector<int> counts;
    for (int i = 0; i < he.GetNumHalfEdges(); ++i) {
        CHalfEdge* h = he.GetHalfEdge(i);
        int s = 0, e = 0;
        he.GetEdgeVertexIndices(h, s, e);
        if (!h->opposite || s > e)
            continue;
        std::vector<CHalfEdge*> wings{nullptr};
        const int n = delaunay.CollectWingEdges(h, wings);
        ASSERT_EQ(static_cast<int>(wings.size()), n + 1);   // appended
        for (size_t k = 1; k < wings.size(); ++k) {
            int ws = 0, we = 0;
            he.GetEdgeVertexIndices(wings[k], ws, we);
            EXPECT_LT(ws, we) << "each wing from its lower end";
            EXPECT_NE(wings[k]->opposite, nullptr);
        }
        counts.push_back(n);
    }
    std::sort(counts.begin(), counts.end());
    EXPECT_LE(counts.front(), 2);   // next to the border
    EXPECT_EQ(counts.back(), 4);
    std::vector<CHalfEdge*> none;
    for (int i = 0; i < he.GetNumHalfEdges(); ++i)
        if (!he.GetHalfEdge(i)->opposite) {
            EXPECT_EQ(delaunay.CollectWingEdges(he.GetHalfEdge(i), none), 0);
            break;
        }
    EXPECT_TRUE(none.empty());
}

// ---- random meshes ------------------------------------------------------------------------

// An n x n point grid of spacing 1, each point moved by up to `jitter` in x
// and y (z = height(x, y)), each cell split along a random diagonal.
CObjTriMesh RandomGridMesh(int n, float jitter, unsigned seed, float (*height)(float, float))
{
    CORVARandom::SeedGenerator(seed);
    const auto unit = [] { return static_cast<float>(CORVARandom::NextRaw()) / CORVARandom::RawMax * 2.0f - 1.0f; };
    CObjTriMesh mesh;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i) + (i > 0 && i < n - 1 ? jitter * unit() : 0.0f);
            p.y = static_cast<float>(j) + (j > 0 && j < n - 1 ? jitter * unit() : 0.0f);
            p.z = height(p.x, p.y);
            mesh.m_vPoints.push_back(p);
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            if (CORVARandom::NextRaw() % 2) {
                mesh.m_vTriangles.emplace_back(a, b, d);
                mesh.m_vTriangles.emplace_back(a, d, c);
            } else {
                mesh.m_vTriangles.emplace_back(a, b, c);
                mesh.m_vTriangles.emplace_back(b, d, c);
            }
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

float Flat(float, float) { return 0.0f; }
float Hills(float x, float y) { return 0.8f * std::sin(0.5f * x) * std::cos(0.4f * y); }

// Triangles whose xy projection runs clockwise.
int CountTurnedOver(const CObjTriMesh& mesh)
{
    int count = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) <= 0.0f)
            ++count;
    }
    return count;
}

// Worst violation of the empty-circumcircle property of a planar mesh: the
// largest (r² - |p - centre|²) / r² over triangles and the other points.
double WorstCircleIntrusion(const CObjTriMesh& mesh)
{
    double worst = -1.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
        const double d = 2.0 * (bx * cy - by * cx);
        const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
        const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
        const double r2 = ux * ux + uy * uy;
        for (int v = 0; v < mesh.GetNumPoints(); ++v) {
            if (v == t.i0 || v == t.i1 || v == t.i2)
                continue;
            const double px = mesh.m_vPoints[v].x - a.x - ux, py = mesh.m_vPoints[v].y - a.y - uy;
            worst = std::max(worst, (r2 - (px * px + py * py)) / r2);
        }
    }
    return worst;
}

TEST(FlipToDelaunay, RandomGridsComeOutLegalWithTheirPointsInPlace)
{
    struct Case {
        const char* name;
        int n;
        float jitter;
        unsigned seed;
        float (*height)(float, float);
        int criterion;
        bool planar;
    };
    const Case cases[] = {
        {"flat, max-min", 30, 0.3f, 7u, Flat, 0, true},
        {"flat, other points, max-min", 25, 0.25f, 11u, Flat, 0, true},
        {"flat, min-max", 30, 0.3f, 7u, Flat, 1, true},
        {"hills, max-min", 30, 0.3f, 3u, Hills, 0, false},
        {"hills, min-max", 30, 0.3f, 3u, Hills, 1, false},
        {"hills, area", 20, 0.3f, 5u, Hills, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh source = RandomGridMesh(c.n, c.jitter, c.seed, c.height);
        ASSERT_EQ(CountTurnedOver(source), 0) << "the jitter keeps every cell's triangles the right way up";
        CObjTriMesh input = source;
        CObjTriMesh result;
        CORVADelaunay delaunay;
        const int flips = delaunay.FlipToDelaunay(input, c.criterion, result);
        EXPECT_GT(flips, c.criterion == 2 ? 0 : c.n);
        EXPECT_EQ(SortedPositions(result), SortedPositions(source)) << "no point moves, none is lost";
        EXPECT_EQ(result.GetNumTriangles(), source.GetNumTriangles());
        const MeshCheck check = CheckMesh(result);
        EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.vertexManifold && check.oriented &&
                    check.unusedVertices == 0)
            << check.Describe();
        // The area criterion has no fold test: along the straight border
        // rounding may pick a split with a zero-area triangle.
        if (c.criterion != 2) {
            EXPECT_TRUE(check.noDegenerate) << check.Describe();
        }
        EXPECT_EQ(check.boundaryEdges, 4 * (c.n - 1));
        if (c.criterion != 2) {
            EXPECT_EQ(CountTurnedOver(result), 0);
        }
        // No illegal inner edge is left: a second pass finds nothing to do.
        CObjTriMesh again;
        EXPECT_EQ(delaunay.FlipToDelaunay(result, c.criterion, again), 0);
        if (c.planar && c.criterion == 0) {
            EXPECT_LT(WorstCircleIntrusion(result), 1e-4) << "empty circumcircles";
            EXPECT_GT(WorstCircleIntrusion(source), 0.05) << "the input was not Delaunay";
        }
    }
}

// Swaps a random fifth of the inner edges whose quad folds neither way (so
// that no triangle turns over): the same points with many illegal edges.
CObjTriMesh ScrambleDiagonals(CObjTriMesh mesh, unsigned seed)
{
    CORVADelaunay fold;
    CORVAHalfEdgeStructure he;
    he.BuildFromMesh(mesh);
    CORVARandom::SeedGenerator(seed);
    const auto at = [](const CHalfEdgeVertex* v) { return std::array<float, 3>{v->x, v->y, v->z}; };
    for (int i = 0; i < he.GetNumHalfEdges(); ++i) {
        CHalfEdge* h = he.GetHalfEdge(i);
        if (!h->opposite || h->opposite < h || CORVARandom::NextRaw() % 5 != 0)
            continue;
        const auto a = at(he.StartVertex(h)), b = at(h->vertex), c = at(he.NextHalfEdge(h)->vertex),
                   d = at(he.NextHalfEdge(h->opposite)->vertex);
        if (fold.ClassifyQuadFold(a.data(), b.data(), c.data(), d.data()) == 0)
            he.FlipEdge(h);
    }
    CObjTriMesh out;
    he.WriteToMesh(out);
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return out;
}

// Inner edges of the flipper's final structure (in its own numbering) that
// are illegal although their other diagonal is not an edge yet. Where it is,
// the swap is refused and the edge stays as it is.
int CountSwappableIllegalEdges(CORVADelaunay& delaunay)
{
    CORVAHalfEdgeStructure& he = delaunay.GetHalfEdges();
    int count = 0;
    for (int i = 0; i < he.GetNumHalfEdges(); ++i) {
        CHalfEdge* h = he.GetHalfEdge(i);
        CHalfEdgeVertex* A = he.StartVertex(h);
        if (!h->vertex || !h->opposite || h->opposite->opposite != h || !(A < h->vertex))
            continue;
        CHalfEdgeVertex* C = he.NextHalfEdge(h)->vertex;
        CHalfEdgeVertex* D = he.NextHalfEdge(h->opposite)->vertex;
        if (delaunay.IsEdgeLegal(A, h->vertex, C, D))
            continue;
        const int c = he.GetVertexIndex(C), d = he.GetVertexIndex(D);
        if (!he.FindHalfEdge(c, d) && !he.FindHalfEdge(d, c))
            ++count;
    }
    return count;
}

TEST(FlipToDelaunay, ClosedSurfacesStayClosedAndTheThreadCountChangesNothing)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        // False where the fold rule swaps in circles: the run then ends at
        // the iteration limit with illegal edges still queued.
        bool converges;
    };
    const auto noisy = [](CObjTriMesh mesh, float amplitude) {
        AddNormalNoise(mesh, amplitude, 9u);
        return mesh;
    };
    Case cases[] = {
        {"scrambled icosphere", ScrambleDiagonals(noisy(MakeIcosphere(3, 5.0f), 0.05f), 1u), true},
        {"scrambled torus", ScrambleDiagonals(noisy(MakeTorus(40, 16), 0.01f), 2u), true},
        // At the poles the noise is larger than the triangles: a crumpled fan.
        {"crumpled sphere", MakeNoisySphere(24, 40, 5.0f, 0.15f, 4u), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CObjTriMesh> results;
        std::vector<int> flips;
        LogCapture log;
        for (int threads : {1, 8}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CObjTriMesh copy = c.mesh;
            CORVADelaunay delaunay;
            delaunay.m_pMonitor = log.Monitor();
            flips.push_back(delaunay.FlipToDelaunay(copy, 0, copy));
            results.push_back(copy);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_GT(flips[0], 0);
        EXPECT_EQ(flips[0], flips[1]);
        EXPECT_TRUE(SameGeometry(results[0], results[1]));
        const MeshCheck check = CheckMesh(results[0]);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
            << check.Describe();
        EXPECT_EQ(SortedPositions(results[0]), SortedPositions(c.mesh));
        const double volume = orvena::objects::ComputeVolume(c.mesh);
        EXPECT_NEAR(orvena::objects::ComputeVolume(results[0]), volume, 0.05 * volume);
        if (c.converges) {
            CObjTriMesh copy = c.mesh;
            CORVADelaunay delaunay;
            delaunay.FlipToDelaunay(copy, 0, copy);
            EXPECT_EQ(CountSwappableIllegalEdges(delaunay), 0);
        } else {
            EXPECT_TRUE(log.Contains(" edge flips, 100000 iterations, max = 100000")) << log.Text();
        }
    }
}

TEST(FlipToDelaunay, StopsAfterTheIterationLimitWithAValidMesh)
{
    // A square lattice split along the diagonals through each cell's lowest
    // corner: the tie goes to the other diagonal, so every one of its 108,241
    // cells wants a swap and the run ends at the limit.
    const int n = 330;
    CObjTriMesh mesh;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            mesh.m_vPoints.push_back(p);
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            mesh.m_vTriangles.emplace_back(a, b, d);
            mesh.m_vTriangles.emplace_back(a, d, c);
        }
    LogCapture log;
    CORVADelaunay delaunay;
    delaunay.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    const int flips = delaunay.FlipToDelaunay(mesh, 0, out);
    EXPECT_EQ(flips, CORVADelaunay::MaxIterations);
    EXPECT_TRUE(log.Contains("324065 inner edges, 100000 edge flips, 100000 iterations, max = 100000")) << log.Text();
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
    EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles());
}

// ---- command ------------------------------------------------------------------------------

class DelaunayCommandTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};

    CObjTriMesh* AddMesh(CObjTriMesh mesh, const char* name)
    {
        auto* object = new CObjTriMesh(std::move(mesh));
        object->SetName(name);
        doc.AddObject(nullptr, object, 0);
        return object;
    }
};

TEST_F(DelaunayCommandTest, FlipsEachMeshIntoANewOneAndReportsWhatFails)
{
    CObjTriMesh* rhombus = AddMesh(RhombusLong(), "Rhombus");
    rhombus->SetDisplayMode(dispWireframe);
    CObjTriMesh* empty = AddMesh(CObjTriMesh(), "Empty");
    empty->SetStatus("Imported");
    auto* cloud = new CObjPtCloud();
    cloud->SetName("Cloud");
    cloud->SetStatus("Points");
    doc.AddObject(nullptr, cloud, 0);

    services.ui.ExpectDialog(dlg::DelaunayTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Delaunay");
        EXPECT_EQ(m.GetChoice(dlg::DelaunayMaxMinAngle), 0);
        EXPECT_EQ(m.Field(dlg::DelaunayMaxMinAngle).choices,
                  (std::vector<std::string>{"MaxMin Angle (Delaunay)", "MinMax Angle"}));
        EXPECT_FALSE(m.GetBool(dlg::DelaunayKeepOldData));
        m.SetChoice(dlg::DelaunayMaxMinAngle, 1);
        return true;
    });
    services.ui.ExpectMessage("Optimizing mesh Empty(Imported) failed!");
    services.ui.ExpectMessage("Optimizing mesh Cloud(Points) failed!");
    CORVADelaunay().OnDelaunay({rhombus, empty, cloud});
    EXPECT_TRUE(services.ui.Done());

    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, rhombus);
    EXPECT_EQ(result->GetStatus(), "Optimized");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_EQ(InnerEdges(*result).size(), 1u);
    EXPECT_EQ(InnerEdges(*result).begin()->first, (Position{0, -1, 0}));
    EXPECT_NE(result->GetMeshEdges(), nullptr);
    EXPECT_FLOAT_EQ(result->m_vPoints[0].nz, 1.0f);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Delaunay");

    const int resultId = result->GetId();
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_EQ(doc.m_Objects.FindById(rhombus->GetId()), rhombus);
    EXPECT_EQ(doc.m_Objects.FindById(resultId), nullptr);
    EXPECT_EQ(InnerEdges(*rhombus).size(), 1u);
    EXPECT_EQ(InnerEdges(*rhombus).begin()->first, (Position{-kRoot3, 0, 0}));
}

TEST_F(DelaunayCommandTest, KeepOldDataKeepsTheSourceAndAbbrechenChangesNothing)
{
    CObjTriMesh* rhombus = AddMesh(RhombusLong(), "Rhombus");
    services.ui.ExpectDialog(dlg::DelaunayTemplate, [](orvena::platform::DialogModel& m) {
        m.SetBool(dlg::DelaunayKeepOldData, true);
        return true;
    });
    CORVADelaunay().OnDelaunay({rhombus});
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().GetFirst(), rhombus);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Delaunay");

    doc.BeginUndoStep("Other");
    services.ui.ExpectDialog(dlg::DelaunayTemplate, [](orvena::platform::DialogModel& m) {
        m.SetChoice(dlg::DelaunayMaxMinAngle, 1);
        return false;
    });
    CORVADelaunay().OnDelaunay({rhombus});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Other");
}

TEST(DelaunayDialog, ReadsTheMethodAndTheKeepFlagOnlyOnOk)
{
    orvena::platform::testing::TestServices services;
    CDelaunayDlg dlg;
    EXPECT_EQ(dlg.m_nMethod, 0);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    dlg.m_nKeepOldData = 1;
    services.ui.ExpectDialog(dlg::DelaunayTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_TRUE(m.GetBool(dlg::DelaunayKeepOldData));
        m.SetChoice(dlg::DelaunayMaxMinAngle, 1);
        m.SetBool(dlg::DelaunayKeepOldData, false);
        return false;
    });
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_EQ(dlg.m_nMethod, 0);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
    // A form with no button checked answers -1: the default method.
    services.ui.ExpectDialog(dlg::DelaunayTemplate, [](orvena::platform::DialogModel& m) {
        m.SetChoice(dlg::DelaunayMaxMinAngle, -1);
        m.SetBool(dlg::DelaunayKeepOldData, false);
        return true;
    });
    EXPECT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.m_nMethod, 0);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    EXPECT_TRUE(services.ui.Done());
}

TEST(FlipToDelaunay, RefusedSwapsAroundFoldsDoNotQueueEachOtherUpToTheLimit)
{
    // A jitter of 0.45 turns a few triangles over: around them the other
    // diagonal of an illegal edge exists already and its swap is refused.
    // The run still ends after about one pass over the edges.
    const CObjTriMesh source = RandomGridMesh(30, 0.45f, 11u, Flat);
    ASSERT_GT(CountTurnedOver(source), 0);
    LogCapture log;
    CORVADelaunay delaunay;
    delaunay.m_pMonitor = log.Monitor();
    CObjTriMesh input = source;
    CObjTriMesh result;
    const int flips = delaunay.FlipToDelaunay(input, 0, result);
    EXPECT_GT(flips, 100);
    const std::string& text = log.Text();
    const size_t at = text.find(" edge flips, ");
    ASSERT_NE(at, std::string::npos) << text;
    const int iterations = std::atoi(text.c_str() + at + 13);
    EXPECT_LT(iterations, 2 * flips) << text;
    EXPECT_EQ(SortedPositions(result), SortedPositions(source));
    const MeshCheck check = CheckMesh(result);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
}

// ---- inspection ---------------------------------------------------------------------------

TEST(DelaunayInspection, EmptySphereThroughATriangle)
{
    const float h = kRoot3 / 2.0f;
    const float m[2] = {0.5f, h / 3.0f};   // circumcentre of the equilateral triangle
    struct Case {
        const char* name;
        std::array<float, 3> c;   // third corner; a = origin, b = (1, 0, 0)
        std::vector<std::array<float, 3>> candidates;
        bool found;
        const char* log;   // null: nothing logged
    };
    const std::array<float, 3> top{0.5f, h, 0.0f};
    const Case cases[] = {
        {"no candidates", top, {}, true, nullptr},
        {"a point far out in the plane", top, {{5, 5, 0}}, true, nullptr},
        {"a point above narrows the range", top, {{m[0], m[1], 0.2f}}, true, nullptr},
        {"points above and below leave none",
         top,
         {{m[0], m[1], 0.2f}, {m[0], m[1], -0.2f}},
         false,
         "Empty intersection!\n"},
        {"the circumcentre lies in every sphere", top, {{m[0], m[1], 0.0f}}, false, nullptr},
        {"a fourth point on the circle", top, {{m[0], m[1] - (h - m[1]), 0.0f}}, false, "Q almost cocircular!\n"},
        {"a needle is refused", {0.5f, 0.05f, 0.0f}, {}, false, nullptr},
    };
    for (const Case& c : cases) {
        for (bool twin : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (twin ? " (double)" : " (float)"));
            LogCapture log;
            CORVADelaunay delaunay;
            delaunay.m_pMonitor = log.Monitor();
            double centre[3] = {0, 0, 0}, radius = 0.0;
            bool found = false;
            if (twin) {
                const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, t[3] = {c.c[0], c.c[1], c.c[2]};
                std::vector<std::array<double, 3>> q;
                for (const auto& p : c.candidates)
                    q.push_back({p[0], p[1], p[2]});
                std::vector<const double*> ptrs;
                for (const auto& p : q)
                    ptrs.push_back(p.data());
                found = delaunay.FindEmptySphereDouble(a, b, t, 10.0, ptrs, centre, &radius);
            } else {
                const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
                std::vector<const float*> ptrs;
                for (const auto& p : c.candidates)
                    ptrs.push_back(p.data());
                float fc[3] = {0, 0, 0}, fr = 0.0f;
                found = delaunay.FindEmptySphere(a, b, c.c.data(), 10.0f, ptrs, fc, &fr);
                centre[0] = fc[0], centre[1] = fc[1], centre[2] = fc[2], radius = fr;
            }
            EXPECT_EQ(found, c.found);
            EXPECT_EQ(log.Text(), c.log ? c.log : "");
            if (!found)
                continue;
            // Through the three corners, with every candidate outside or on it.
            for (const std::array<float, 3>& p : {std::array<float, 3>{0, 0, 0}, std::array<float, 3>{1, 0, 0}, c.c})
                EXPECT_NEAR(std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]), radius, 1e-4);
            for (const auto& p : c.candidates)
                EXPECT_GE(std::hypot(p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]), radius - 1e-4);
            // The centre stays within the bound of the circumcentre along the normal.
            EXPECT_LE(std::hypot(centre[0] - m[0], centre[1] - m[1], centre[2]), 10.0 + 1e-4);
        }
    }
}

TEST(DelaunayInspection, TriangleSphereOnMeshes)
{
    CORVADelaunay delaunay;
    // A convex surface: every triangle has an empty sphere.
    const CObjTriMesh sphere = MakeIcosphere(2, 3.0f);
    for (int t = 0; t < sphere.GetNumTriangles(); t += 37) {
        const CORVAMeshTri& tri = sphere.m_vTriangles[t];
        EXPECT_TRUE(delaunay.TestTriangleSphere(sphere, tri.i2, tri.i0, tri.i1)) << t;
    }
    // The square grid's cells are cocircular.
    const CObjTriMesh grid = MakeGrid(4, 4);
    const CORVAMeshTri& tri = grid.m_vTriangles[8];
    EXPECT_FALSE(delaunay.TestTriangleSphere(grid, tri.i0, tri.i1, tri.i2));
    EXPECT_FALSE(delaunay.TestTriangleSphere(grid, tri.i0, tri.i1, 999));
}

TEST(DelaunayInspection, ShowQuadAsksWhetherToContinue)
{
    orvena::platform::testing::TestServices services;
    const float P[3] = {0, 0, 0}, Q[3] = {1, 0, 0}, R[3] = {0, 1, 0}, S[3] = {1, 1, 0};
    CORVADelaunay delaunay;
    services.ui.ExpectMessage("Continue?", orvena::platform::MsgResult::No);
    EXPECT_EQ(delaunay.ShowQuad(P, Q, R, S, 1), -1);
    services.ui.ExpectMessage("Continue?", orvena::platform::MsgResult::Yes);
    EXPECT_EQ(delaunay.ShowQuad(P, Q, R, S, 1), 0);
    delaunay.SetCriterion(1);   // nothing shown, nothing asked
    EXPECT_EQ(delaunay.ShowQuad(P, Q, R, S, 1), 0);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
