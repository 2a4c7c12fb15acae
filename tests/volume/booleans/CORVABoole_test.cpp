// Union, intersection and difference end to end, on the degenerate inputs
// the retries exist for: each result's return code, closedness, orientation
// and volume, the volume identities between the three results, B - A of
// ComputeAllBooleans against A - B with the roles exchanged, and the same
// result on one thread and on sixteen.

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CORVABoole.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::LogCapture;
using orvena::test::MakeBox;
using orvena::test::MakeCube;
using orvena::test::MakeGrid;
using orvena::test::MakeIcosphere;
using orvena::test::MakeOctahedron;
using orvena::test::MakeTetrahedronOf;
// Signed: an inside-out result counts negative.
using orvena::test::SignedVolume;

constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();

double Area(const CObjTriMesh& mesh) { return orvena::objects::ComputeSurfaceArea(mesh); }

// The triangles as corner coordinates, each rotated to start at its smallest
// corner, sorted: equal for the same surface whatever the indices.
using TriangleKey = std::array<float, 9>;
std::vector<TriangleKey> TriangleSet(const CObjTriMesh& mesh)
{
    std::vector<TriangleKey> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            c[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        const size_t first = static_cast<size_t>(std::min_element(c.begin(), c.end()) - c.begin());
        TriangleKey key;
        for (size_t k = 0; k < 3; ++k)
            for (size_t d = 0; d < 3; ++d)
                key[3 * k + d] = c[(first + k) % 3][d];
        out.push_back(key);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the mesh, written as binary STL (float corners) and read back,
// has two triangles that cross, by exact predicates; -1 when the round trip
// or the conversion fails.
int SelfIntersectsAfterStl(const CObjTriMesh& mesh, const std::string& name)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    // ctest runs the tests of this program side by side in one temporary
    // folder: the process id keeps their files apart.
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                       (name + "_" + std::to_string(getpid()) + ".stl");
    CObjTriMesh written = mesh;
    CORVAExportData writer;
    if (writer.WriteBinarySTL(path.string(), written) != 0)
        return -1;
    CObjTriMesh read;
    CORVAImportData reader;
    const int status = reader.ReadSTL(path.string(), read);
    std::filesystem::remove(path);
    if (status != 0)
        return -1;
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const CORVAPt& p : read.m_vPoints)
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : read.m_vTriangles)
        if (sm.add_face(v[static_cast<size_t>(t.i0)], v[static_cast<size_t>(t.i1)], v[static_cast<size_t>(t.i2)]) ==
            SurfaceMesh::null_face())
            return -1;
    return CGAL::Polygon_mesh_processing::does_self_intersect(sm) ? 1 : 0;
}

struct Outcome {
    int status = -2;
    CObjTriMesh mesh;
    std::string log;
};

Outcome RunBoole(const CObjTriMesh& a, const CObjTriMesh& b, int mode, bool dropLowest = false)
{
    LogCapture log;
    CORVABoole boole;
    boole.m_pMonitor = log.Monitor();
    boole.m_bDropLowestCurve = dropLowest ? 1 : 0;
    CObjTriMesh inA = a, inB = b;
    Outcome out;
    out.status = boole.Boole(inA, inB, mode, out.mesh);
    out.log = log.Text();
    return out;
}

struct Case {
    const char* name;
    CObjTriMesh a, b;
    // Expected volumes of A u B, A n B, A - B (Unknown: the identities only).
    double unionVolume, intersectionVolume, differenceVolume;
};

std::vector<Case> ClosedCases()
{
    const double ball = SignedVolume(MakeIcosphere(2, 1.0f, 2.0f, 2.0f, 2.0f));
    const double small = SignedVolume(MakeIcosphere(2, 0.3f, 3.0f, 4.0f, 10.0f));
    const double octaHalf = 2.0 / 3.0 * 0.7 * 0.7 * 0.7;
    const double lens = 0.5 * 0.75 * 0.875;
    std::vector<Case> cases;
    cases.push_back({"crossing cubes", MakeCube(1.0f), MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f), 2.0 - lens,
                     lens, 1.0 - lens});
    cases.push_back(
        {"boxes with coplanar faces", MakeCube(2.0f), MakeBox(1.0f, 1.0f, 0.0f, 3.0f, 3.0f, 2.0f), 14.0, 2.0, 6.0});
    cases.push_back({"vertices exactly on a face", MakeCube(2.0f), MakeOctahedron(1.0f, 1.0f, 2.0f, 0.7f),
                     8.0 + octaHalf, octaHalf, 8.0 - octaHalf});
    cases.push_back({"small mesh across one large triangle", MakeCube(10.0f), MakeIcosphere(2, 0.3f, 3.0f, 4.0f, 10.0f),
                     1000.0 + small / 2.0, small / 2.0, 1000.0 - small / 2.0});
    cases.push_back({"nested", MakeCube(4.0f), MakeIcosphere(2, 1.0f, 2.0f, 2.0f, 2.0f), 64.0, ball, 64.0 - ball});
    cases.push_back({"disjoint", MakeCube(1.0f), MakeIcosphere(2, 1.0f, 4.0f, 4.0f, 4.0f), 1.0 + ball, 0.0, 1.0});
    cases.push_back({"touching faces", MakeCube(1.0f), MakeBox(1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f), 2.0, 0.0, 1.0});
    cases.push_back({"identical", MakeCube(1.0f), MakeCube(1.0f), 1.0, 1.0, 0.0});
    return cases;
}

// Crossings through a triangle corner of A and of an edge of B with an edge
// of A, each B a tetrahedron.
std::vector<Case> CornerAndEdgeCases()
{
    std::vector<Case> cases;
    // The edge from (0.5, 0.5, 0.5) to (1.5, 1.5, 1.5) runs through the
    // cube's corner (1, 1, 1).
    cases.push_back(
        {"edge through a triangle corner", MakeCube(1.0f),
         MakeTetrahedronOf({{{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, {0.6f, 1.4f, 0.9f}, {1.4f, 0.7f, 0.8f}}}), Unknown,
         Unknown, Unknown});
    // The edge from (0.7, 0.5, 0.7) to (1.3, 0.5, 1.3) crosses the cube's
    // edge x = 1, z = 1 at (1, 0.5, 1).
    cases.push_back(
        {"edge-edge crossing", MakeCube(1.0f),
         MakeTetrahedronOf({{{0.7f, 0.5f, 0.7f}, {1.3f, 0.5f, 1.3f}, {0.8f, 0.9f, 1.2f}, {1.3f, 0.1f, 0.5f}}}), Unknown,
         Unknown, Unknown});
    return cases;
}

void CheckClosedCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const double va = SignedVolume(c.a), vb = SignedVolume(c.b);
        // B moves by at most 0.06 mm per axis in the last try.
        const double tolerance = 0.06 * std::sqrt(3.0) * Area(c.b) + 1e-4;
        // With the roles exchanged A is the one that moves.
        const double exchangedTolerance = tolerance + 0.06 * std::sqrt(3.0) * Area(c.a);
        double volume[3];
        bool failed = false;
        for (int mode = 1; mode <= 3; ++mode) {
            const std::string what = std::string(c.name) + ", mode " + std::to_string(mode);
            const Outcome r = RunBoole(c.a, c.b, mode);
            volume[mode - 1] = SignedVolume(r.mesh);
            if (r.status != 0) {
                ADD_FAILURE() << what << ": status " << r.status << "\n" << r.log;
                failed = true;
                continue;
            }
            EXPECT_NE(r.log.find("BoolIt "), std::string::npos) << what;
            if (r.mesh.GetNumTriangles() > 0) {
                const auto check = CheckMesh(r.mesh);
                EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << what << ": " << check.Describe();
                EXPECT_EQ(SelfIntersectsAfterStl(r.mesh, "boole_case"), 0) << what;
            }
            const double expected = mode == 1 ? c.unionVolume : (mode == 2 ? c.intersectionVolume : c.differenceVolume);
            if (!std::isnan(expected)) {
                EXPECT_NEAR(volume[mode - 1], expected, tolerance) << what;
            }
        }
        if (failed)
            continue;
        EXPECT_NEAR(volume[0] + volume[1], va + vb, 2.0 * tolerance) << c.name;
        EXPECT_NEAR(volume[2], va - volume[1], 2.0 * tolerance) << c.name;

        // All four at once agree with the single operations, and B - A is
        // A - B with the roles exchanged.
        LogCapture log;
        CORVABoole boole;
        boole.m_pMonitor = log.Monitor();
        CObjTriMesh inA = c.a, inB = c.b;
        std::vector<CObjPtCloud> curves;
        CObjTriMesh all[4];
        const int status = boole.ComputeAllBooleans(inA, inB, curves, all[0], all[1], all[2], all[3]);
        if (status != 0) {
            ADD_FAILURE() << c.name << ": all four, status " << status << "\n" << log.Text();
            continue;
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(SignedVolume(all[k]), volume[k], 2.0 * tolerance) << c.name << ", result " << k;
        const Outcome exchanged = RunBoole(c.b, c.a, CORVABoole::ModeAMinusB);
        EXPECT_EQ(exchanged.status, 0) << c.name;
        if (exchanged.status == 0) {
            EXPECT_NEAR(SignedVolume(all[3]), SignedVolume(exchanged.mesh), exchangedTolerance) << c.name;
        }
        EXPECT_NEAR(SignedVolume(all[3]), vb - volume[1], 2.0 * tolerance) << c.name;
        if (all[3].GetNumTriangles() > 0) {
            const auto check = CheckMesh(all[3]);
            EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << c.name << ": " << check.Describe();
        }
    }
}

TEST(Boole, DegenerateClosedCasesGiveSoundResultsWithTheirVolumes) { CheckClosedCases(ClosedCases()); }

TEST(Boole, CornerAndEdgeEdgeCrossingsGiveSoundResults) { CheckClosedCases(CornerAndEdgeCases()); }

TEST(Boole, CleanCrossingSucceedsAtTheFirstTryWithTaggedCurveVertices)
{
    const CObjTriMesh a = MakeIcosphere(3, 1.0f);
    const CObjTriMesh b = MakeIcosphere(3, 0.8f, 0.9f, 0.13f, 0.07f);
    for (int mode = 1; mode <= 3; ++mode) {
        const Outcome r = RunBoole(a, b, mode);
        ASSERT_EQ(r.status, 0) << "mode " << mode << "\n" << r.log;
        EXPECT_NE(r.log.find("BoolIt 0\n"), std::string::npos) << "mode " << mode;
        EXPECT_NE(r.log.find("Check result: 0 border edges, 0 multiple edges"), std::string::npos) << "mode " << mode;
        int curveVertices = 0;
        for (const CORVAPt& p : r.mesh.m_vPoints) {
            EXPECT_GE(p.tag, -1) << "mode " << mode;
            curveVertices += p.tag >= 0;
        }
        EXPECT_GT(curveVertices, 0) << "mode " << mode;
        // Union keeps outside parts only, intersection inside parts only.
        for (const CORVAMeshTri& t : r.mesh.m_vTriangles) {
            if (mode == 1) {
                EXPECT_EQ(t.tag, 2);
            } else if (mode == 2) {
                EXPECT_EQ(t.tag, 1);
            } else {
                EXPECT_TRUE(t.tag == 1 || t.tag == 2);
            }
        }
    }
}

TEST(Boole, ComputeAllBooleansMatchesTheSingleOperations)
{
    const CObjTriMesh a = MakeIcosphere(3, 1.0f);
    const CObjTriMesh b = MakeIcosphere(3, 0.8f, 0.9f, 0.13f, 0.07f);
    LogCapture log;
    CORVABoole boole;
    boole.m_pMonitor = log.Monitor();
    CObjTriMesh inA = a, inB = b;
    std::vector<CObjPtCloud> curves;
    CObjTriMesh results[4];
    ASSERT_EQ(boole.ComputeAllBooleans(inA, inB, curves, results[0], results[1], results[2], results[3]), 0)
        << log.Text();
    EXPECT_EQ(curves.size(), 1u);
    for (int mode = 1; mode <= 3; ++mode) {
        const Outcome single = RunBoole(a, b, mode);
        ASSERT_EQ(single.status, 0);
        EXPECT_EQ(TriangleSet(results[mode - 1]), TriangleSet(single.mesh)) << "mode " << mode;
    }
    // B - A is A - B with the roles exchanged.
    const Outcome exchanged = RunBoole(b, a, CORVABoole::ModeAMinusB);
    ASSERT_EQ(exchanged.status, 0);
    EXPECT_NEAR(SignedVolume(results[3]), SignedVolume(exchanged.mesh), 1e-5);
    const auto check = CheckMesh(results[3]);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
}

TEST(Boole, DropLowestCurveFlag)
{
    // One ball through the top face: only the lowest curve, so the answer is
    // 1 with a copy of A. A bar through top and bottom: two curves, so the
    // operation goes on with the upper one and never answers 1.
    struct FlagCase {
        const char* name;
        CObjTriMesh b;
        bool onlyLowest;
    };
    const FlagCase cases[] = {
        {"one curve", MakeIcosphere(2, 0.5f, 1.0f, 1.0f, 2.0f), true},
        {"two curves", MakeBox(0.7f, 0.8f, -1.0f, 1.3f, 1.2f, 3.0f), false},
    };
    const CObjTriMesh a = MakeCube(2.0f);
    for (const FlagCase& c : cases) {
        const Outcome r = RunBoole(a, c.b, CORVABoole::ModeUnion, true);
        const bool reported = r.log.find("Just lower curve!") != std::string::npos;
        EXPECT_EQ(reported, c.onlyLowest) << c.name;
        if (c.onlyLowest) {
            EXPECT_EQ(r.status, 1) << c.name << "\n" << r.log;
            EXPECT_EQ(TriangleSet(r.mesh), TriangleSet(a)) << c.name;
        } else {
            EXPECT_NE(r.status, 1) << c.name;
        }
    }
    // Without the flag the single curve is an ordinary union.
    EXPECT_EQ(RunBoole(a, cases[0].b, CORVABoole::ModeUnion).status, 0);
}

TEST(Boole, ClosedAWithOpenB)
{
    // A tilted sheet (normals towards +z) through the cube: the cube's part
    // on the sheet's front is outside it. A - B keeps that part and closes it
    // with the sheet's piece inside the cube; A n B the part behind it.
    CObjTriMesh sheet = MakeGrid(9, 9);
    for (CORVAPt& p : sheet.m_vPoints) {
        p.x = p.x * 0.3f - 0.87f;
        p.y = p.y * 0.3f - 0.91f;
        p.z = 0.5f + 0.05f * p.x;
    }
    sheet.UpdateNormals(false);
    sheet.ComputeBoundingBox();
    const CObjTriMesh a = MakeCube(1.0f);
    const Outcome united = RunBoole(a, sheet, CORVABoole::ModeUnion);
    EXPECT_EQ(united.status, 0) << united.log;
    struct Expect {
        int mode;
        double volume;
    };
    // Above z = 0.5 + 0.05 x over the unit square: 0.5 - 0.025.
    for (const Expect& e : {Expect{CORVABoole::ModeAMinusB, 0.475}, Expect{CORVABoole::ModeIntersection, 0.525}}) {
        const Outcome r = RunBoole(a, sheet, e.mode);
        ASSERT_EQ(r.status, 0) << "mode " << e.mode << "\n" << r.log;
        const auto check = CheckMesh(r.mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented)
            << "mode " << e.mode << ": " << check.Describe();
        EXPECT_NEAR(SignedVolume(r.mesh), e.volume, 1e-4) << "mode " << e.mode;
    }
}

TEST(Boole, ReusedOperatorForgetsThatAnEarlierPairDidNotCross)
{
    LogCapture log;
    CORVABoole boole;
    boole.m_pMonitor = log.Monitor();
    CObjTriMesh a = MakeCube(1.0f);
    CObjTriMesh far = MakeIcosphere(2, 0.5f, 4.0f, 4.0f, 4.0f);
    CObjTriMesh crossing = MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f);
    CObjTriMesh first, second;
    ASSERT_EQ(boole.Unite(a, far, first), 0);
    ASSERT_EQ(boole.Unite(a, crossing, second), 0);
    const double lens = 0.5 * 0.75 * 0.875;
    EXPECT_NEAR(SignedVolume(second), 2.0 - lens, 1e-4);
}

TEST(Boole, ResultDoesNotDependOnTheThreadCount)
{
    const CObjTriMesh a = MakeIcosphere(4, 1.0f);
    const CObjTriMesh b = MakeIcosphere(4, 0.8f, 0.9f, 0.13f, 0.07f);
    for (int mode = 1; mode <= 3; ++mode) {
        orvena::objects::SetMeshLoopThreadOverride(1);
        const Outcome one = RunBoole(a, b, mode);
        orvena::objects::SetMeshLoopThreadOverride(16);
        const Outcome sixteen = RunBoole(a, b, mode);
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(one.status, 0);
        ASSERT_EQ(sixteen.status, 0);
        EXPECT_EQ(TriangleSet(one.mesh), TriangleSet(sixteen.mesh)) << "mode " << mode;
    }
}

}   // namespace
