/*
 * Checks how the core combines meshes on voxel grids when a mesh Boolean fails, or when it is told
 * to unite or subtract on grids directly. Box inputs have volumes that can be worked out by hand,
 * so a result is judged by closedness, orientation and volume rather than by its triangles. The
 * other evidence is the monitor's captured text, which shows the route taken. The monitor's
 * logging switch is global state: the tests set it, check that the core hands it back unchanged,
 * then turn it on again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using namespace orvena::test;

// A Boolean whose every attempt fails, so that the core falls back.
class FailingBoole : public CORVABoole {
public:
    int IntersectAndSplit(CObjTriMesh&, const CObjTriMesh&, const CObjTriMesh&) override
    {
        // Counting here lets a test prove that the core used up its attempts before it turned to
        // the grids.
        ++attempts;
        return -1;
    }
    int attempts = 0;
};

// The cube [0, size]³ moved by (dx, dy, dz), normals and box computed.
CObjTriMesh Cube(float size, float dx, float dy, float dz)
{
    CObjTriMesh cube = MakeCube(size);
    for (CORVAPt& p : cube.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    // Both follow the points, so they are computed after the shift; a box taken earlier would
    // still sit at the unshifted place.
    cube.UpdateNormals();
    cube.ComputeBoundingBox();
    return cube;
}

// The volume is signed, so a mesh turned inside out fails as well. The margin is relative: an
// expected 2.0 accepts 1.7 to 2.3.
void ExpectClosedSolid(const CObjTriMesh& mesh, double volume)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // Voxels of 0.1797 round the corners and edges of millimetre boxes.
    EXPECT_NEAR(SignedVolume(mesh), volume, 0.15 * volume);
}

size_t Find(const std::string& text, const std::string& what) { return text.find(what); }

class KerbixVolumetricTest : public ::testing::Test {
protected:
    // Declared before the core, so the capture is constructed first and destroyed last.
    MonitorCapture log;
    CORVAKerbixCore core;
};

TEST_F(KerbixVolumetricTest, AFailedMeshBooleanIsRedoneOnGridsAndTheLoggingSwitchComesBack)
{
    // The cases flip the switch through GetMonitor(), which reaches the core only if it holds the
    // same monitor.
    ASSERT_EQ(core.m_pMonitor, GetMonitor());
    struct Case {
        const char* name;
        int mode;
        bool logging;
        double volume;
    };
    // The cubes [0, 2]³ and [1, 3]³ share a unit cube: the union is 8 + 8 - 1 = 15, the difference
    // 8 - 1 = 7.
    const Case cases[] = {
        {"union, logging on", CORVAIntersection::ModeUnion, true, 15.0},
        {"union, logging off", CORVAIntersection::ModeUnion, false, 15.0},
        {"difference, logging on", CORVAIntersection::ModeAMinusB, true, 7.0},
        {"difference, logging off", CORVAIntersection::ModeAMinusB, false, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh a = Cube(2.0f, 0.0f, 0.0f, 0.0f);
        CObjTriMesh b = Cube(2.0f, 1.0f, 1.0f, 1.0f);
        CObjTriMesh result;
        FailingBoole boole;
        // Without this, the header written in an earlier case would satisfy the check below.
        log.Clear();
        GetMonitor()->m_bLogging = c.logging;
        EXPECT_EQ(core.BooleanWithFallback(boole, c.mode, a, b, result), 0);
        EXPECT_EQ(GetMonitor()->m_bLogging, c.logging);
        GetMonitor()->m_bLogging = true;
        EXPECT_EQ(boole.attempts, CORVAKerbixCore::BooleanAttempts);
        // The core's line is written whatever the switch; the grids, which
        // run with it off, write nothing.
        EXPECT_TRUE(log.Contains("\n*** Volumetric Fallback ***\n"));
        EXPECT_FALSE(log.Contains("Scan conversion total"));
        if (!c.logging) {
            EXPECT_FALSE(log.Contains("BoolIt"));
        }
        ExpectClosedSolid(result, c.volume);
    }
}

TEST_F(KerbixVolumetricTest, ASucceedingMeshBooleanNeedsNoFallback)
{
    CObjTriMesh a = MakeIcosphere(3, 1.0f);
    CObjTriMesh b = MakeIcosphere(3, 1.0f, 0.8f, 0.3f, 0.2f);
    for (CObjTriMesh* mesh : {&a, &b}) {
        mesh->UpdateNormals();
        mesh->ComputeBoundingBox();
    }
    CORVABoole boole;
    CObjTriMesh result;
    for (const bool logging : {true, false}) {
        GetMonitor()->m_bLogging = logging;
        ASSERT_EQ(core.BooleanWithFallback(boole, CORVAIntersection::ModeUnion, a, b, result), 0);
        EXPECT_EQ(GetMonitor()->m_bLogging, logging);
        GetMonitor()->m_bLogging = true;
    }
    EXPECT_FALSE(log.Contains("Volumetric Fallback"));
    EXPECT_TRUE(CheckMesh(result).closed);
    // The unit spheres' centres are about 0.88 apart, so they do overlap: -1 here does not stem
    // from an empty intersection.
    EXPECT_EQ(core.BooleanWithFallback(boole, CORVAIntersection::ModeIntersection, a, b, result), -1);
}

TEST_F(KerbixVolumetricTest, ElementsAreUnitedOneByOneThroughTheEmptiedSecondGrid)
{
    CObjTriMesh first = Cube(2.0f, 0.0f, 0.0f, 0.0f);
    CObjTriMesh second = Cube(2.0f, 1.5f, 0.0f, 0.0f);
    CObjTriMesh third = Cube(2.0f, 3.0f, 0.0f, 0.0f);
    CObjTriMesh base = Cube(2.0f, 0.0f, 0.0f, 1.5f);
    CObjTriMesh result;
    // Switched off on purpose: the progress lines expected below must appear regardless of the
    // switch.
    GetMonitor()->m_bLogging = false;
    ASSERT_EQ(core.UniteOnGrids({&first, &second, &third}, &base, result), 0);
    EXPECT_FALSE(GetMonitor()->m_bLogging);
    GetMonitor()->m_bLogging = true;
    const std::string& text = log.Text();
    const size_t header = Find(text, "\n*** Volumetric Fallback ***\n");
    const size_t one = Find(text, "Adding element 1\n");
    const size_t two = Find(text, "Adding element 2\n");
    const size_t last = Find(text, "Final Union: ");
    ASSERT_NE(last, std::string::npos);
    // A missing line gives npos, the largest size_t, so once the last line is found this chain
    // also proves the other three exist.
    EXPECT_TRUE(header < one && one < two && two < last) << text;
    EXPECT_FALSE(log.Contains("Adding element 3"));
    // x from 0 to 5 over 2 x 2, and the base's 1.5 above the first cube.
    ExpectClosedSolid(result, 20.0 + 6.0);

    // Two meshes without a final one: only the header.
    log.Clear();
    ASSERT_EQ(core.UniteOnGrids({&first, &second}, nullptr, result), 0);
    EXPECT_TRUE(log.Contains("Volumetric Fallback"));
    EXPECT_FALSE(log.Contains("Adding element"));
    EXPECT_FALSE(log.Contains("Final Union"));
    // x runs from 0 to 3.5 over 2 x 2, which makes 14.
    ExpectClosedSolid(result, 14.0);
    EXPECT_EQ(core.UniteOnGrids({}, nullptr, result), -1);
}

TEST_F(KerbixVolumetricTest, DifferencesOnGridsTakeTheNoGoMeshAndFailBelowTenTriangles)
{
    CObjTriMesh element = Cube(2.0f, 0.0f, 0.0f, 0.0f);
    // Both reach past the element's faces, so that no face is shared.
    CObjTriMesh noGo = Cube(3.0f, 1.0f, -0.5f, -0.5f);
    // The no-go cube starts at x = 1 and this one at y = 1, so each cuts away half of the element.
    CObjTriMesh subtrahend = Cube(3.0f, -0.5f, 1.0f, -0.5f);
    CObjTriMesh result;
    ASSERT_EQ(core.SubtractOnGrids(element, &noGo, subtrahend, result), 0);
    // [0, 1] x [0, 1] x [0, 2] is left.
    ExpectClosedSolid(result, 2.0);

    // A subtrahend around the whole element leaves nothing: failure, and the
    // switch as it was.
    CObjTriMesh around = Cube(4.0f, -1.0f, -1.0f, -1.0f);
    GetMonitor()->m_bLogging = false;
    EXPECT_EQ(core.SubtractOnGrids(element, nullptr, around, result), -1);
    EXPECT_FALSE(GetMonitor()->m_bLogging);
    GetMonitor()->m_bLogging = true;
    // The successful call before left a larger mesh in the same variable, so a low count shows
    // that the failing call replaced it.
    EXPECT_LT(result.GetNumTriangles(), CORVAKerbixCore::MinDifferenceTriangles);
}

TEST(KerbixVolumetric, AnEmptiedGridStartsOverAtTheFallbackCell)
{
    CObjTriMesh cube = Cube(2.0f, 0.0f, 0.0f, 0.0f);
    CORVAExtMCGrid grid;
    // A cell other than the fallback's, so that the size checked below can only come from the
    // emptying.
    grid.ScanConvertObject(&cube, 0.25f);
    ASSERT_GT(grid.GetNumVoxels(), 0);
    // Filled by hand, so that finding it empty later proves it was cleared.
    grid.workList.assign(3, 7);
    CORVAKerbixCore::EmptyGrid(grid);
    EXPECT_FLOAT_EQ(grid.cellSize, 0.1797f);
    EXPECT_FLOAT_EQ(grid.tolerance, 0.001797f);
    EXPECT_EQ(grid.GetNumVoxels(), 0);
    EXPECT_EQ(grid.normalCloud.GetNumPoints(), 0);
    EXPECT_TRUE(grid.vertexCubes.empty() && grid.edgePoints.empty() && grid.workList.empty());
    // A head other than -1 would still refer to a voxel that no longer exists.
    for (const int32_t head : grid.hashHeads)
        ASSERT_EQ(head, -1);
}

}   // namespace
