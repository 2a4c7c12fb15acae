// The grid meshers' complete output on fixed solids, pinned by a digest:
// vertex and triangle order, positions, normals and tags, vertexCubes, the
// bounding box and the log lines (without their times). A change in any of
// them, for any thread count, changes the digest.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshFingerprint.h"
#include "support/MonitorCapture.h"
#include "volume/VolumeTestSupport.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using orvena::test::BoxSolid;
using orvena::test::FillGridFromSolid;
using orvena::test::ImplicitSolid;
using orvena::test::SphereSolid;
using orvena::test::ThreadOverride;
using orvena::test::UnionSolid;

uint64_t MeshDigest(const CObjTriMesh& mesh, const std::vector<int32_t>& vertexCubes, const std::string& log)
{
    orvena::test::MeshFingerprint d(0, orvena::test::MeshFingerprint::Fnv1aBasis);
    d.Mix(mesh.GetNumPoints());
    for (const CORVAPt& p : mesh.m_vPoints)
        d.Mix(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.colour, p.tag);
    d.Mix(mesh.GetNumTriangles());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        d.Mix(t.nx, t.ny, t.nz, t.i0, t.i1, t.i2, t.tag);
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    d.MixBytes(box, sizeof box);
    d.Mix(vertexCubes.size());
    d.MixBytes(vertexCubes.data(), vertexCubes.size() * sizeof(int32_t));
    d.MixBytes(log.data(), log.size());
    return d.Value();
}

struct Case {
    const char* name;
    ImplicitSolid solid;
    float cell;
    // 0 = marching cubes, 1 = dual, 2 = dual with subdivision.
    int mesher;
    uint64_t digest;
};

TEST(CORVAExtMCGridMeshFingerprint, OutputMatchesTheRecordedDigestForAnyThreadCount)
{
    const auto a = SphereSolid({0.3, 0.1, 0.2}, 3.0);
    const auto b = SphereSolid({3.4, 1.1, 0.7}, 2.5);
    const auto box = BoxSolid({0.13, -0.21, 0.37}, {2.0, 1.3, 1.1}, 0.4);
    const auto thin = SphereSolid({0.02, -0.03, 0.05}, 0.45);
    const std::vector<Case> cases = {
        {"sphere MC", a, 0.25f, 0, 0x30fed7dd29682307ull},
        {"sphere DMC", a, 0.25f, 1, 0x3d1275db3f1a1fbcull},
        {"sphere DMC subdivided", a, 0.25f, 2, 0x691dcc2b979e32e5ull},
        {"two spheres MC", UnionSolid(a, b), 0.25f, 0, 0x4e8dc5e62cce8f75ull},
        {"two spheres DMC", UnionSolid(a, b), 0.25f, 1, 0x15127f38f7cf741full},
        {"two spheres DMC subdivided", UnionSolid(a, b), 0.25f, 2, 0x569dd7d4b7385965ull},
        {"turned box MC", box, 0.2f, 0, 0xff10a47808b7782ull},
        {"turned box DMC", box, 0.2f, 1, 0x78fa7fd99d5b95cbull},
        {"turned box DMC subdivided", box, 0.2f, 2, 0x59b1d6c737127b63ull},
        {"small sphere MC", thin, 0.3f, 0, 0x21a94c262ea22f79ull},
        {"small sphere DMC subdivided", thin, 0.3f, 2, 0x64349af873daefecull},
    };
    const std::regex times(": [0-9]+\\.[0-9]+ sec\\.");
    // The monitor's stopwatch numbering wraps after its last slot, with a
    // line of its own: where that falls depends on what ran before.
    const std::regex wrap("Monitor out of timers, reset!!!\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAExtMCGrid grid;
        FillGridFromSolid(grid, c.solid, c.cell);
        const std::vector<CExtMCVoxel> before = grid.voxels;
        uint64_t oneThread = 0;
        for (int threads : {1, 2, 5, 16}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            ThreadOverride override(threads);
            orvena::test::MonitorCapture capture;
            GetMonitor()->m_bLogging = true;
            CObjTriMesh mesh;
            const int result = c.mesher == 0 ? grid.MeshMarchingCubes(mesh)
                                             : grid.MeshDualMarchingCubes(mesh, c.mesher == 2);
            ASSERT_EQ(result, 0);
            const std::string log = std::regex_replace(std::regex_replace(capture.Text(), wrap, ""), times, ":");
            const std::vector<int32_t> cubes = c.mesher == 0 ? std::vector<int32_t>{} : grid.vertexCubes;
            const uint64_t digest = MeshDigest(mesh, cubes, log);
            // Every thread count gives the one-thread output, and every build
            // (optimised, debug, sanitizer) the recorded one.
            if (threads == 1)
                oneThread = digest;
            EXPECT_EQ(digest, oneThread) << log;
            EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest << "ull\n" << log;
            EXPECT_EQ(std::memcmp(before.data(), grid.voxels.data(), before.size() * sizeof(CExtMCVoxel)), 0);
        }
    }
}

// A grid with the voxels of `a` added in the given order and, when far is
// not 0, a second copy `far` cells on along x; each voxel keeps its values
// and its edge points.
void Rebuild(const CORVAExtMCGrid& a, const std::vector<int32_t>& order, int32_t far, CORVAExtMCGrid& b,
             std::vector<int32_t>& origin)
{
    b.Reset(a.cellSize, a.minX, a.minY, a.minZ, a.countX + far, a.countY, a.countZ);
    origin.clear();
    for (int copy = 0; copy < (far != 0 ? 2 : 1); ++copy)
        for (int32_t p : order) {
            const CExtMCVoxel& v = a.voxels[static_cast<size_t>(p)];
            bool added = false;
            CExtMCVoxel* w = b.FindOrAddVoxel(v.x + copy * far, v.y, v.z, added);
            w->ex = v.ex;
            w->ey = v.ey;
            w->ez = v.ez;
            origin.push_back(p + copy * a.GetNumVoxels());
        }
    b.edgePoints.assign(3 * b.voxels.size(), -1);
    for (size_t q = 0; q < b.voxels.size(); ++q)
        for (int axis = 0; axis < 3; ++axis) {
            const int32_t source = origin[q] % a.GetNumVoxels();
            const size_t id = 3 * static_cast<size_t>(source) + static_cast<size_t>(axis);
            if (id >= a.edgePoints.size() || a.edgePoints[id] < 0)
                continue;
            CORVAPt pt = a.normalCloud.m_vPoints[static_cast<size_t>(a.edgePoints[id])];
            pt.x += static_cast<float>(origin[q] / a.GetNumVoxels() * far) * a.cellSize;
            pt.tag = static_cast<int32_t>(3 * q) + axis;
            b.edgePoints[3 * q + static_cast<size_t>(axis)] = b.normalCloud.GetNumPoints();
            b.normalCloud.AddPoint(pt);
        }
}

// Triangles as triples of their vertices' grid edges, each edge named by
// the voxel it came from in the first grid (and the copy it belongs to).
std::multiset<std::tuple<int64_t, int64_t, int64_t>> EdgeTriangles(const CObjTriMesh& mesh,
                                                                   const std::vector<int32_t>& origin)
{
    std::multiset<std::tuple<int64_t, int64_t, int64_t>> out;
    const auto edge = [&](int32_t v) {
        const int32_t tag = mesh.m_vPoints[static_cast<size_t>(v)].tag;
        return 3 * int64_t(origin[static_cast<size_t>(tag / 3)]) + tag % 3;
    };
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        int64_t e[3] = {edge(t.i0), edge(t.i1), edge(t.i2)};
        std::rotate(e, std::min_element(e, e + 3), e + 3);
        out.emplace(e[0], e[1], e[2]);
    }
    return out;
}

// The lookups and the cube list take other routes for a store in no
// particular order and for voxels spread over a wide box: the triangles
// stay those of the grid's own voxels.
TEST(CORVAExtMCGridMeshFingerprint, StoreOrderAndSpreadDoNotChangeTheTriangles)
{
    CORVAExtMCGrid a;
    FillGridFromSolid(a, UnionSolid(SphereSolid({0.3, 0.1, 0.2}, 2.0), SphereSolid({2.4, 1.1, 0.7}, 1.5)), 0.25f);
    std::vector<int32_t> identity(a.voxels.size());
    for (size_t p = 0; p < identity.size(); ++p)
        identity[p] = static_cast<int32_t>(p);
    CObjTriMesh reference;
    ASSERT_EQ(a.MeshMarchingCubes(reference), 0);
    const auto expected = EdgeTriangles(reference, identity);
    ASSERT_GT(expected.size(), 100u);
    std::vector<int32_t> shuffled = identity;
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Far enough that neither a column table nor a bitmap of the box pays.
    const int32_t far = (1 << 21) + 5;
    for (int32_t spread : {0, far}) {
        CORVAExtMCGrid b;
        std::vector<int32_t> origin;
        Rebuild(a, shuffled, spread, b, origin);
        auto wanted = expected;
        if (spread != 0)
            for (const auto& [e0, e1, e2] : expected) {
                const int64_t shift = 3 * int64_t(a.GetNumVoxels());
                wanted.emplace(e0 + shift, e1 + shift, e2 + shift);
            }
        for (int threads : {1, 7}) {
            SCOPED_TRACE(std::to_string(spread) + " cells apart, " + std::to_string(threads) + " threads");
            ThreadOverride override(threads);
            CObjTriMesh mc;
            ASSERT_EQ(b.MeshMarchingCubes(mc), 0);
            EXPECT_TRUE(EdgeTriangles(mc, origin) == wanted);
            // The dual mesher's quads name the same crossed edges.
            CObjTriMesh dual;
            ASSERT_EQ(b.MeshDualMarchingCubes(dual, false), 0);
            std::multiset<int64_t> quadEdges, crossedEdges;
            for (const CORVAMeshTri& t : dual.m_vTriangles)
                quadEdges.insert(3 * int64_t(origin[static_cast<size_t>(t.tag / 3)]) + t.tag % 3);
            for (const CORVAPt& p : mc.m_vPoints) {
                const int64_t e = 3 * int64_t(origin[static_cast<size_t>(p.tag / 3)]) + p.tag % 3;
                crossedEdges.insert(e);
                crossedEdges.insert(e);
            }
            EXPECT_TRUE(quadEdges == crossedEdges);
        }
    }
}

}   // namespace
