/*
 * Fills a 40-point hole in a bowl-shaped grid by hand-picked bridges and checks the patch at each
 * stage: bridge choice, triangulation, refinement, fairing, merging into a mesh and storing in a
 * file. The fixture builds mesh, border loop and filler, and the filler then holds the bridges and
 * the current patch between calls, so order matters: SetMesh, AddBridge, FillBridgedHole,
 * RefinePatch, FairPatch, MergePatchInto. The calls under test answer 0 for success and -1 for
 * refusal, and several tests check that a refused call leaves the earlier patch, stage value or
 * target as it was. The second fixture adds a scratch folder for the file tests.
 */
#include <gtest/gtest.h>

#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace fs = std::filesystem;

// A 30 x 30 grid, bent into a shallow bowl, with a square hole of 10 x 10
// cells: 40 border points, the rim of 120 edges left open.
CObjTriMesh MakeBowlWithHole(int x0 = 10)
{
    // Only x0 moves the hole; the bowl stays centred on (15, 15). With x0 = 10 the hole lies over
    // the bottom, and its border heights run from 0.02 * 25 = 0.5 at the middle of a side to 0.02
    // * 50 = 1 at a corner.
    CObjTriMesh mesh = MakeGridWithHole(30, 30, x0, 10, 10, 10);
    for (CORVAPt& p : mesh.m_vPoints)
        p.z = 0.02f * ((p.x - 15.0f) * (p.x - 15.0f) + (p.y - 15.0f) * (p.y - 15.0f));
    // The heights were changed point by point, so normals and bounding box have to be computed
    // again before the mesh is used.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The boundary loop of the mesh with this many points (owned by the caller).
std::unique_ptr<CObjPtCloud> LoopOf(CObjTriMesh& mesh, int points)
{
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, 0);
    // The loops are told apart by point count alone: the hole has 40 points, the outer rim 120.
    // The first match is kept, the other loops are deleted here, and the result is null if no loop
    // has the count.
    std::unique_ptr<CObjPtCloud> found;
    for (CObjPtCloud* loop : loops) {
        if (!found && loop->GetNumPoints() == points)
            found.reset(loop);
        else
            delete loop;
    }
    return found;
}

fs::path TempFolder(const std::string& name)
{
    // The process id keeps test runs going on at the same time apart; clearing the folder first
    // removes what an earlier process with the same id may have left behind.
    const fs::path folder = fs::temp_directory_path() / ("orvena_patch_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites sizeof(T) bytes in place, in the machine's own byte order. T is named at the call so
// that the width matches the file field, and memcpy allows offsets that are not aligned. There is
// no bounds check: at + sizeof(T) must not pass the end of bytes.
template <typename T>
void Poke(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Common ground for the tests: the filler is given plain pointers to border and mesh, which the
// fixture owns. The helpers work on border indices 0 to 39, counted along the loop.
class ManualFillTest : public ::testing::Test {
protected:
    ManualFillTest() : mesh(MakeBowlWithHole()), border(LoopOf(mesh, 40))
    {
        filler.m_pMonitor = log.Monitor();
        filler.SetMesh(border.get(), &mesh);
    }

    // No range check. The pointer is the identity of the border point: a copy with the same
    // coordinates would not do, and resizing m_vPoints would make it dangle.
    CORVAPt* P(int i) { return &border->m_vPoints[static_cast<size_t>(i)]; }
    // A bridge picked from `first` to `second`.
    int Bridge(int first, int second) { return filler.AddBridge(P(second), P(first)); }

    // The merged copy: sound, closed on the hole, the rim still open.
    CObjTriMesh Merged()
    {
        // Merging goes into a copy, so that mesh can still serve as the reference for point and
        // triangle counts afterwards.
        CObjTriMesh target(mesh);
        EXPECT_EQ(filler.MergePatchInto(target), 0);
        const MeshCheck check = CheckMesh(target);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented && check.unusedVertices == 0)
            << check.Describe();
        // 120 is the outer rim, 4 * 30 edges. An unfilled hole would add its own 40 and give 160.
        EXPECT_EQ(check.boundaryEdges, 120) << check.Describe();
        return target;
    }

    // Members are built in this order and destroyed in reverse: border is cut from mesh in the
    // initialiser list, and filler, which was handed pointers to the log's monitor, the border and
    // the mesh, has to go first.
    LogCapture log;
    CObjTriMesh mesh;
    std::unique_ptr<CObjPtCloud> border;
    CORVAFillHole2 filler;
};

TEST_F(ManualFillTest, BridgeChecksOnFortyPoints)
{
    ASSERT_EQ(border->GetNumPoints(), 40);
    EXPECT_EQ(filler.CheckBridge(P(5), P(20)), 0) << "no bridge yet: every pair";
    ASSERT_EQ(Bridge(20, 5), 0);
    EXPECT_EQ(filler.GetBridgeEndpoints(), (std::vector<int32_t>{5, 20}));
    EXPECT_EQ(filler.GetBridgePointList().size(), 6u);
    struct Case {
        int first, second, expected;
    };
    // The bridge 20-5 splits the border into 6..20 and 21..5. The pair 10, 30 has one point in
    // each part and would cross it. By the same pattern 19, 6 would use up the edges 6-7 and 19-20
    // and leave just the two points 20 and 6 between the bridges; 21, 4 does the same on the other
    // side. The accepted pairs lie within one part and hold in both directions.
    const Case cases[] = {{19, 6, -1}, {21, 4, -1}, {10, 30, -1}, {10, 15, 0}, {25, 35, 0}, {15, 10, 0}, {35, 25, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(filler.CheckBridge(P(c.second), P(c.first)), c.expected) << c.first << " -> " << c.second;
    // A point outside the border vector is refused by the check and by AddBridge alike, and the
    // endpoint list stays at the one pair already there.
    CORVAPt stranger;
    EXPECT_EQ(filler.CheckBridge(&stranger, P(3)), -1);
    EXPECT_EQ(filler.AddBridge(&stranger, P(3)), -1);
    EXPECT_EQ(filler.GetBridgeEndpoints().size(), 2u);
}

TEST_F(ManualFillTest, BridgeTrianglesFaceTheMeshWay)
{
    ASSERT_EQ(Bridge(20, 5), 0);
    // Six corners, three for each of the two triangles of a bridge. Here A = 5, A' = 6, B = 20 and
    // B' = 21, so the bridge uses up the border edges 5-6 and 20-21.
    const std::vector<CORVAPt*> corners = filler.GetBridgePointList();
    // (B, A, A') and (A, B, B') in the orders recorded.
    EXPECT_EQ(corners[0], P(20));
    EXPECT_EQ(corners[3], P(5));
    // Compared as sets, since only the first corner of each triangle is pinned here; the winding
    // is covered by the orientation check in Merged().
    const std::set<CORVAPt*> first(corners.begin(), corners.begin() + 3), second(corners.begin() + 3, corners.end());
    EXPECT_EQ(first, (std::set<CORVAPt*>{P(20), P(5), P(6)}));
    EXPECT_EQ(second, (std::set<CORVAPt*>{P(5), P(20), P(21)}));
    ASSERT_EQ(filler.FillBridgedHole(), 0);
    // Parts 6..20 (15 points) and 21..5 (25 points) plus the two bridge triangles.
    ASSERT_NE(filler.GetPatch(), nullptr);
    // A part of n points gives n - 2 triangles, hence 13 and 23. With the bridge's own two the sum
    // is 38 = 40 - 2, the same as for the hole without a bridge.
    EXPECT_EQ(filler.GetPatch()->GetNumTriangles(), 13 + 23 + 2);
    EXPECT_TRUE(filler.PatchClosesHole(*filler.GetPatch()));
    const CObjTriMesh merged = Merged();
    EXPECT_EQ(merged.GetNumPoints(), mesh.GetNumPoints()) << "a fresh patch has no inner points";
    EXPECT_EQ(merged.GetNumTriangles(), mesh.GetNumTriangles() + 38);
}

TEST_F(ManualFillTest, ThreeBridgesTriangulateRefineFairAndMerge)
{
    ASSERT_EQ(Bridge(20, 5), 0);
    // CheckBridge is asked before each further bridge because AddBridge does not refuse every
    // unusable pair: it accepts the same bridge twice.
    ASSERT_EQ(filler.CheckBridge(P(15), P(10)), 0);
    ASSERT_EQ(Bridge(10, 15), 0);
    ASSERT_EQ(filler.CheckBridge(P(35), P(25)), 0);
    ASSERT_EQ(Bridge(25, 35), 0);
    ASSERT_EQ(filler.FillBridgedHole(), 0);
    EXPECT_TRUE(filler.PatchClosesHole(*filler.GetPatch()));
    // The parts now have 5, 10, 10 and 15 points: 3 + 8 + 8 + 13 = 32 triangles, plus two for each
    // of the three bridges.
    EXPECT_EQ(filler.GetPatch()->GetNumTriangles(), 38) << "n - 2 triangles over all parts and bridges";
    // A copy, because the next FillBridgedHole makes the patch anew.
    const std::vector<CORVAMeshTri> first = filler.GetPatch()->m_vTriangles;
    // The bridges keep their pairs: a second run splits the same way.
    ASSERT_EQ(filler.FillBridgedHole(), 0);
    ASSERT_EQ(filler.GetPatch()->m_vTriangles.size(), first.size());
    for (size_t t = 0; t < first.size(); ++t)
        EXPECT_TRUE(filler.GetPatch()->m_vTriangles[t].i0 == first[t].i0 &&
                    filler.GetPatch()->m_vTriangles[t].i1 == first[t].i1 &&
                    filler.GetPatch()->m_vTriangles[t].i2 == first[t].i2);

    ASSERT_EQ(filler.RefinePatch(1.5f), 0);
    int inner = 0;
    // The tag -1 marks a point inside the patch; border points carry the code of a mesh edge
    // instead, 3 * triangle + slot.
    for (const CORVAPt& p : filler.GetPatch()->m_vPoints)
        inner += p.tag == -1 ? 1 : 0;
    EXPECT_GT(inner, 0);
    ASSERT_EQ(filler.FairPatch(), 0);
    const CObjTriMesh before(mesh);
    const CObjTriMesh merged = Merged();
    // Just the inner points are new to the mesh. The patch's border points must land on the
    // vertices already there, or the seam would stay open.
    EXPECT_EQ(merged.GetNumPoints(), mesh.GetNumPoints() + inner) << "inner points appended once each";
    EXPECT_EQ(mesh.GetNumTriangles(), before.GetNumTriangles()) << "the filler's mesh stays as it was";
    EXPECT_EQ(mesh.GetNumPoints(), before.GetNumPoints());
    // The faired points follow the bowl.
    for (size_t i = static_cast<size_t>(mesh.GetNumPoints()); i < merged.m_vPoints.size(); ++i) {
        const CORVAPt& p = merged.m_vPoints[i];
        EXPECT_NEAR(p.z, 0.02f * ((p.x - 15.0f) * (p.x - 15.0f) + (p.y - 15.0f) * (p.y - 15.0f)), 0.3f);
    }
}

TEST_F(ManualFillTest, BridgedPartsAreTheSameOnOneAndEightThreads)
{
    ASSERT_EQ(Bridge(20, 5), 0);
    ASSERT_EQ(Bridge(10, 15), 0);
    ASSERT_EQ(Bridge(25, 35), 0);
    std::vector<std::vector<CORVAMeshTri>> runs;
    // The OpenMP thread count is global to the process and would otherwise carry over into later
    // tests.
    const int before = omp_get_max_threads();
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        ASSERT_EQ(filler.FillBridgedHole(), 0);
        runs.push_back(filler.GetPatch()->m_vTriangles);
    }
    omp_set_num_threads(before);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Index by index and with exact float comparison: the order of the triangles and the bits of
    // the normals may not depend on the thread count.
    for (size_t t = 0; t < runs[0].size(); ++t)
        EXPECT_TRUE(runs[0][t].i0 == runs[1][t].i0 && runs[0][t].i1 == runs[1][t].i1 &&
                    runs[0][t].i2 == runs[1][t].i2 && runs[0][t].nx == runs[1][t].nx)
            << t;
}

// The parts triangulated at once, each on a worker of its own, give the
// patch of the parts one after the other, and the log gets the same lines in
// the same order.
TEST_F(ManualFillTest, PartsAtOnceGiveThePatchAndLogOfPartsInTurn)
{
    ASSERT_EQ(Bridge(20, 5), 0);
    ASSERT_EQ(Bridge(10, 15), 0);
    ASSERT_EQ(Bridge(25, 35), 0);
    std::vector<std::vector<CORVAMeshTri>> runs;
    std::vector<std::string> logs;
    const int before = omp_get_max_threads();
    // OpenMP has four threads for both runs, so the override set in the loop is the only
    // difference between them.
    omp_set_num_threads(4);
    for (int threads : {1, 4}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        log.Clear();
        const int result = filler.FillBridgedHole();
        // Set back before the assertion, because a failing ASSERT_EQ leaves the test at once and
        // would skip it.
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(result, 0) << threads;
        runs.push_back(filler.GetPatch()->m_vTriangles);
        // The lines without the stopwatch's, whose seconds differ.
        std::string lines;
        std::istringstream text(log.Text());
        for (std::string line; std::getline(text, line);)
            if (line.find(" sec.") == std::string::npos)
                lines += line + "\n";
        logs.push_back(lines);
    }
    omp_set_num_threads(before);
    // Makes sure the triangulation did write its lines; otherwise two empty logs would pass as
    // equal.
    EXPECT_NE(logs[0].find("Border has"), std::string::npos);
    EXPECT_NE(logs[0].find("Best weight"), std::string::npos);
    EXPECT_EQ(logs[0], logs[1]);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t t = 0; t < runs[0].size(); ++t)
        EXPECT_TRUE(runs[0][t].i0 == runs[1][t].i0 && runs[0][t].i1 == runs[1][t].i1 &&
                    runs[0][t].i2 == runs[1][t].i2 && runs[0][t].nx == runs[1][t].nx &&
                    runs[0][t].ny == runs[1][t].ny && runs[0][t].nz == runs[1][t].nz)
            << t;
}

TEST_F(ManualFillTest, StepsWithoutBorderMeshOrPatchFail)
{
    // A filler without SetMesh: each step has to notice by itself what it lacks, be it border,
    // mesh or patch.
    CORVAFillHole2 empty;
    empty.m_pMonitor = log.Monitor();
    EXPECT_EQ(empty.FillBridgedHole(), -1);
    EXPECT_EQ(empty.TriangulateBorder(nullptr, &mesh), -1);
    EXPECT_EQ(empty.TriangulateBorder(border.get(), nullptr), -1);
    EXPECT_EQ(empty.RefinePatch(1.5f), -1);
    EXPECT_EQ(empty.FairPatch(), -1);
    CObjTriMesh target(mesh);
    EXPECT_EQ(empty.MergePatchInto(target), -1);
    EXPECT_EQ(target.GetNumTriangles(), mesh.GetNumTriangles());
}

TEST_F(ManualFillTest, BridgesThatGiveNoPartFailWithoutLooping)
{
    ASSERT_EQ(filler.TriangulateBorder(border.get(), &mesh), 0);
    // Pointer and triangle count are both kept, to show that the failed fill neither replaces nor
    // empties the patch from the plain triangulation.
    const CObjTriMesh* kept = filler.GetPatch();
    const int triangles = kept->GetNumTriangles();
    // The same bridge twice (the tool refuses it, the filler must bear it):
    // the first part takes every point and the walk runs out of starts.
    ASSERT_EQ(Bridge(20, 5), 0);
    ASSERT_EQ(Bridge(20, 5), 0);
    EXPECT_EQ(filler.FillBridgedHole(), -1);
    EXPECT_EQ(filler.GetPatch(), kept);
    EXPECT_EQ(filler.GetPatch()->GetNumTriangles(), triangles);
}

TEST_F(ManualFillTest, UnbridgedTriangulationClosesTheHole)
{
    ASSERT_EQ(filler.TriangulateBorder(border.get(), &mesh), 0);
    // The whole border counts as one part here: 40 - 2.
    EXPECT_EQ(filler.GetPatch()->GetNumTriangles(), 38);
    Merged();
    filler.DeletePatch();
    EXPECT_EQ(filler.GetPatch(), nullptr);
    CObjTriMesh target(mesh);
    EXPECT_EQ(filler.MergePatchInto(target), -1);
}

TEST_F(ManualFillTest, MergeRefusesAPatchForAnotherMesh)
{
    ASSERT_EQ(filler.TriangulateBorder(border.get(), &mesh), 0);
    CObjTriMesh small = MakeGridWithHole(4, 4, 1, 1, 2, 2);
    EXPECT_EQ(filler.MergePatchInto(small), -1);
    // 16 cells of two triangles less the 4 cells of the hole leave 24, so the refused merge has
    // added nothing.
    EXPECT_EQ(small.GetNumTriangles(), 4 * 4 * 2 - 8);
}

// ---- patch files ------------------------------------------------------------------------------

class PatchFileTest : public ManualFillTest {
protected:
    // The folder is named after the running test, so tests of this fixture do not see each other's
    // files.
    PatchFileTest() : folder(TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
    // Runs after a failed assertion too, as the fixture is destroyed in either case.
    ~PatchFileTest() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(PatchFileTest, StageTwoRoundTripKeepsEverything)
{
    ASSERT_EQ(Bridge(20, 5), 0);
    ASSERT_EQ(filler.FillBridgedHole(), 0);
    CObjTriMesh& patch = *filler.GetPatch();
    patch.m_vPoints[3].colour = 0x00123456;
    // Both lengths are stored at the end of the file, so they are computed before the patch is
    // copied and saved.
    patch.ComputeAverageEdgeLength();
    patch.ComputeMinEdgeLength();
    const CObjTriMesh saved(patch);
    const fs::path path = folder / "hole.pat";
    ASSERT_EQ(filler.SavePatchFile(path, 2), 0);
    // Header of three int32 (stage, point count, triangle count), 32 bytes for a point, 28 for a
    // triangle, then two floats for the edge lengths. With 40 points and 38 triangles that makes
    // 12 + 1280 + 1064 + 8 = 2364 bytes.
    EXPECT_EQ(fs::file_size(path), 12u + 32u * saved.m_vPoints.size() + 28u * saved.m_vTriangles.size() + 8u);

    CORVAFillHole2 other;
    other.m_pMonitor = log.Monitor();
    // Needed before loading, since the edge codes in the file are checked against the mesh of the
    // filler.
    other.SetMesh(border.get(), &mesh);
    int stage = 0;
    ASSERT_EQ(other.LoadPatchFile(path, stage), 0);
    EXPECT_EQ(stage, 2);
    const CObjTriMesh& loaded = *other.GetPatch();
    ASSERT_EQ(loaded.m_vPoints.size(), saved.m_vPoints.size());
    ASSERT_EQ(loaded.m_vTriangles.size(), saved.m_vTriangles.size());
    for (size_t i = 0; i < saved.m_vPoints.size(); ++i) {
        const CORVAPt &a = saved.m_vPoints[i], &b = loaded.m_vPoints[i];
        // Exact equality is right here: the values are stored as binary floats, with no rounding
        // through text.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.tag == b.tag && a.colour == b.colour)
            << i;
    }
    for (size_t t = 0; t < saved.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = saved.m_vTriangles[t], &b = loaded.m_vTriangles[t];
        EXPECT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2 && a.nz == b.nz && a.tag == b.tag) << t;
    }
    EXPECT_EQ(const_cast<CObjTriMesh&>(loaded).GetAverageEdgeLength(),
              const_cast<CObjTriMesh&>(saved).GetAverageEdgeLength());
    EXPECT_EQ(loaded.GetMinEdgeLength(), saved.GetMinEdgeLength());
    // The loaded patch merges as the saved one does.
    CObjTriMesh target(mesh);
    ASSERT_EQ(other.MergePatchInto(target), 0);
    EXPECT_EQ(CheckMesh(target).boundaryEdges, 120);
}

TEST_F(PatchFileTest, SavingReplacesTheTargetThroughATemporaryFile)
{
    const fs::path path = folder / "hole.pat";
    // Stands in for an older file; a save that fails for want of a patch must leave these three
    // bytes alone.
    WriteBytes(path, {1, 2, 3});
    EXPECT_EQ(filler.SavePatchFile(path, 2), -1) << "no patch yet";
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(filler.TriangulateBorder(border.get(), &mesh), 0);
    ASSERT_EQ(filler.SavePatchFile(path, 3), 0);
    int stage = 0;
    ASSERT_EQ(filler.LoadPatchFile(path, stage), 0);
    EXPECT_EQ(stage, 3);
    // One entry means only the target itself is left after the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary left";
    // The parent folder is missing: the save fails and does not create it.
    EXPECT_EQ(filler.SavePatchFile(folder / "missing" / "hole.pat", 2), -1);
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(PatchFileTest, DamagedAndForeignFilesAreRefused)
{
    ASSERT_EQ(filler.TriangulateBorder(border.get(), &mesh), 0);
    const fs::path good = folder / "good.pat";
    ASSERT_EQ(filler.SavePatchFile(good, 2), 0);
    const std::vector<uint8_t> bytes = ReadBytes(good);
    const CObjTriMesh& patch = *filler.GetPatch();
    const size_t P = patch.m_vPoints.size(), T = patch.m_vTriangles.size();
    // Byte offsets of the two tables. Within a point the coordinates start at 0, the normal at 12
    // and the tag at 24; within a triangle the corners start at 0 and the normal at 12.
    const size_t points = 12, triangles = 12 + 32 * P;
    mesh.EnsureMeshEdges();
    // An inner edge of the mesh: slot 0 of a triangle with a neighbour there.
    int32_t innerEdge = -1;
    for (int t = 0; t < mesh.GetNumTriangles() && innerEdge < 0; ++t)
        if (mesh.GetMeshEdges()->GetNeighbourIndex(t, 0) >= 0)
            innerEdge = 3 * t;
    ASSERT_GE(innerEdge, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case spoils one thing in a good file. The inflated counts also test the size
    // arithmetic: 0x7fffffff points of 32 bytes and 0x10000000 triangles of 28 bytes both exceed
    // 32 bits. Corner P is the first index past the points, and valid edge codes end at 3 *
    // triangles - 1.
    const Case cases[] = {
        {"truncated by one byte", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(12); }},
        {"one byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"point count inflated", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 4, 0x7fffffff); }},
        {"triangle count inflated", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 8, 0x10000000); }},
        {"negative point count", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 4, -1); }},
        {"stage 4", [](std::vector<uint8_t>& b) { Poke<int32_t>(b, 0, 4); }},
        {"NaN coordinate", [&](std::vector<uint8_t>& b) { Poke<float>(b, points + 32 * 2 + 4, nan); }},
        {"infinite normal", [&](std::vector<uint8_t>& b) { Poke<float>(b, points + 32 * 1 + 16, inf); }},
        {"NaN triangle normal", [&](std::vector<uint8_t>& b) { Poke<float>(b, triangles + 28 * 1 + 12, nan); }},
        {"NaN edge length", [&](std::vector<uint8_t>& b) { Poke<float>(b, b.size() - 8, nan); }},
        {"corner out of range",
         [&](std::vector<uint8_t>& b) { Poke<int32_t>(b, triangles + 4, static_cast<int32_t>(P)); }},
        {"negative corner", [&](std::vector<uint8_t>& b) { Poke<int32_t>(b, triangles + 28 * (T - 1) + 8, -1); }},
        {"corner twice",
         [&](std::vector<uint8_t>& b) {
             // Copies corner 0 over corner 1, which leaves both indices in range but the triangle
             // without area.
             int32_t first;
             std::memcpy(&first, b.data() + triangles, 4);
             Poke<int32_t>(b, triangles + 4, first);
         }},
        {"inner tag below -1", [&](std::vector<uint8_t>& b) { Poke<int32_t>(b, points + 24, -7); }},
        {"edge code past the mesh",
         [&](std::vector<uint8_t>& b) { Poke<int32_t>(b, points + 24, 3 * mesh.GetNumTriangles() + 1); }},
        {"edge code of an inner edge", [&](std::vector<uint8_t>& b) { Poke<int32_t>(b, points + 24, innerEdge); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damages do not add up.
        std::vector<uint8_t> damaged = bytes;
        c.damage(damaged);
        const fs::path path = folder / "damaged.pat";
        WriteBytes(path, damaged);
        CObjTriMesh* before = filler.GetPatch();
        const std::vector<CORVAPt> points0 = before->m_vPoints;
        // 99 is no valid stage, so any write to the output on the failing path would show.
        int stage = 99;
        EXPECT_EQ(filler.LoadPatchFile(path, stage), -1) << c.name;
        EXPECT_EQ(stage, 99) << c.name;
        EXPECT_EQ(filler.GetPatch(), before) << c.name;
        EXPECT_EQ(filler.GetPatch()->m_vPoints.size(), points0.size()) << c.name;
    }
    int stage = 99;
    EXPECT_EQ(filler.LoadPatchFile(folder / "absent.pat", stage), -1);
    EXPECT_EQ(filler.LoadPatchFile(folder, stage), -1) << "a folder";
    EXPECT_EQ(stage, 99);

    // The same file offered to a filler on a mesh whose hole lies elsewhere.
    CObjTriMesh foreign = MakeBowlWithHole(4);
    std::unique_ptr<CObjPtCloud> foreignBorder = LoopOf(foreign, 40);
    CORVAFillHole2 other;
    other.m_pMonitor = log.Monitor();
    other.SetMesh(foreignBorder.get(), &foreign);
    EXPECT_EQ(other.LoadPatchFile(good, stage), -1);
    EXPECT_EQ(other.GetPatch(), nullptr);
    EXPECT_EQ(stage, 99);
    // And the undamaged file still loads.
    EXPECT_EQ(filler.LoadPatchFile(good, stage), 0);
    EXPECT_EQ(stage, 2);
}

TEST_F(PatchFileTest, DialogsAskInTheDataFolderAndCancelChangesNothing)
{
    orvena::platform::testing::TestServices services;
    // The dialogs take their start folder from this profile entry, as the check of save.folder
    // further down shows.
    services.profile.WriteString("Settings", "DataPath", folder.string());
    ASSERT_EQ(filler.TriangulateBorder(border.get(), &mesh), 0);
    // The answer is queued before the call that opens the dialog; one without a path plays the
    // cancelled dialog.
    services.ui.ExpectSaveFile(fs::path());
    EXPECT_EQ(filler.SavePatch(2), -1);
    services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    int stage = 5;
    CObjTriMesh* kept = filler.GetPatch();
    EXPECT_EQ(filler.LoadPatch(stage), -1);
    EXPECT_EQ(stage, 5);
    EXPECT_EQ(filler.GetPatch(), kept);
    EXPECT_TRUE(fs::is_empty(folder));

    services.ui.ExpectSaveFile(folder / "chosen.pat");
    EXPECT_EQ(filler.SavePatch(2), 0);
    services.ui.ExpectOpenFiles(std::vector<fs::path>{folder / "chosen.pat"});
    EXPECT_EQ(filler.LoadPatch(stage), 0);
    EXPECT_EQ(stage, 2);
    // In order of the calls: cancelled save, cancelled load, save, load. Index 0 is thus a save
    // dialog and index 1 a load dialog.
    ASSERT_EQ(services.ui.FileDialogs().size(), 4u);
    const orvena::platform::FileDialogRequest& save = services.ui.FileDialogs()[0];
    // The title is expected as UTF-8, with the two bytes of the umlaut written as escapes so that
    // the test does not depend on the encoding of the source.
    EXPECT_EQ(save.title, "Patch f\xC3\xBCr Holefill speichern");
    EXPECT_EQ(save.folder, folder);
    EXPECT_EQ(save.defaultExtension, "pat");
    ASSERT_EQ(save.filters.size(), 1u);
    EXPECT_EQ(save.filters[0].first, "Patch (*.pat)");
    EXPECT_EQ(services.ui.FileDialogs()[1].title, "Patch f\xC3\xBCr Holefill laden");
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
