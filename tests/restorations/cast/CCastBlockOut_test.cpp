// Block-out of the work model: the blocked model is a solid that holds the
// work model and draws off along +z, the depths in the work model's tags,
// the entries' refusals, a second run and the finalisation.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutFixtures.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"
#include "restorations/cast/CCastExposeUCDlg.h"
#include "support/BulgedCrownJaw.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"
#include "support/UndercutShapes.h"

namespace {

using orvena::test::AddMesh;
using orvena::test::AnswerDraftAngle;
using orvena::test::FindMesh;
using orvena::test::SmallBlockedMushroom;
using orvena::test::ToolDocument;

int CountNamed(ToolDocument& td, const std::string& name)
{
    int n = 0;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        n += o->GetName() == name ? 1 : 0;
    return n;
}

void TagAll(CObjTriMesh& mesh, int32_t tag)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = tag;
}

float DistanceToSurface(CObjTriMesh& mesh, const CORVAPt& p, float range)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(2.0f * mesh.GetAverageEdgeLength());
    const float q[3] = {p.x, p.y, p.z};
    float s = 0.0f, t = 0.0f, d = range;
    int location = 0;
    if (!grid->FindNearestTriangle(q, range, s, t, d, location, false))
        return range;
    return std::fabs(d);
}

// Vertical lines through the blocked model on a grid with offsets of no
// particular relation to the mesh: the count of lines that meet it, and of
// those that do not cross it exactly twice.
struct VerticalLines {
    int meeting = 0;
    int wrong = 0;
};
VerticalLines CrossVertically(CObjTriMesh& mesh, float step, bool (*skip)(const CORVAPt&) = nullptr)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    mesh.ComputeBoundingBox();
    mesh.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    mesh.GetMeshGrid(2.0f * mesh.GetAverageEdgeLength());
    VerticalLines lines;
    for (float x = xmin + 0.1234f; x < xmax; x += step) {
        for (float y = ymin + 0.0567f; y < ymax; y += step) {
            const float start[3] = {x, y, zmin - 1.0f};
            const float up[3] = {0.0f, 0.0f, 1.0f};
            if (skip && skip(CORVAPt::At(start)))
                continue;
            CObjPtCloud crossings;
            mesh.IntersectLine(start, up, crossings);
            if (crossings.m_vPoints.empty())
                continue;
            ++lines.meeting;
            lines.wrong += crossings.m_vPoints.size() == 2u ? 0 : 1;
        }
    }
    return lines;
}

// Triangles above the base that face down seen from above: a vertical line
// through one crosses the model more than twice, wherever a grid of lines
// happens to fall. Walls exactly vertical count as facing neither way.
int TrianglesFacingDown(const CObjTriMesh& mesh, float base)
{
    int down = 0;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
        if (a.z == base && b.z == base && c.z == base)
            continue;
        const double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                            (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
        down += area < 0.0 ? 1 : 0;
    }
    return down;
}

// Within 90 degrees of the arch's middle (its ends lie at 100 degrees).
bool AwayFromArchEnds(const CORVAPt& p)
{
    return std::fabs(std::atan2(p.x / 25.0f, p.y / 38.0f)) < 90.0f * 3.14159265f / 180.0f;
}

// The vertices of the jaw above its lower 4 mm and away from the arch ends
// (`above`), and those of them neither inside the blocked model nor within
// 0.05 of it.
int JawVerticesOutside(CObjTriMesh& blocked, const CObjTriMesh& jaw, float zmin, int& above)
{
    int outside = 0;
    above = 0;
    blocked.ComputeBoundingBox();
    for (const CORVAPt& p : jaw.m_vPoints) {
        if (p.z < zmin + 4.0f || !AwayFromArchEnds(p))
            continue;
        ++above;
        // Most vertices lie on the blocked surface: the distance goes first.
        // Both checks take the same grid, which the box is not computed
        // again to drop.
        const std::array<float, 3> q{p.x, p.y, p.z};
        if (std::fabs(orvena::test::SignedDistanceTo(blocked, q, 1.0f)) > 0.05f &&
            !orvena::test::InsideClosedMesh(blocked, q))
            ++outside;
    }
    return outside;
}

// The vertices of the jaw neither inside the blocked model nor within 0.05 of
// it, wherever they lie.
int AllJawVerticesOutside(CObjTriMesh& blocked, const CObjTriMesh& jaw)
{
    int outside = 0;
    blocked.ComputeBoundingBox();
    for (const CORVAPt& p : jaw.m_vPoints) {
        const std::array<float, 3> q{p.x, p.y, p.z};
        if (std::fabs(orvena::test::SignedDistanceTo(blocked, q, 1.0f)) > 0.05f &&
            !orvena::test::InsideClosedMesh(blocked, q))
            ++outside;
    }
    return outside;
}

// A square surface of n x n cells of `step` from the origin, two triangles a
// cell facing up; `shift(i, j, p)` moves vertex (i, j) off the grid.
template <typename Shift>
CObjTriMesh GridSurface(int n, float step, Shift shift)
{
    CObjTriMesh surface;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = step * static_cast<float>(i);
            p.y = step * static_cast<float>(j);
            shift(i, j, p);
            surface.AddVertex(p);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, d = a + n + 1, e = d + 1;
            surface.m_vTriangles.emplace_back(a, b, e);
            surface.m_vTriangles.emplace_back(a, e, d);
        }
    return surface;
}

// The blocked model's tags: 0 on the work model, -1 on filled surface, both
// present, and no other value.
void ExpectBlockedTags(const CObjTriMesh& blocked)
{
    int onWork = 0, filled = 0, other = 0;
    for (const CORVAPt& p : blocked.m_vPoints)
        (p.tag == 0 ? onWork : p.tag == -1 ? filled : other)++;
    EXPECT_GT(onWork, 0);
    EXPECT_GT(filled, 0);
    EXPECT_EQ(other, 0);
}

int VerticesNotTagged(const CObjTriMesh& mesh, int32_t tag)
{
    int n = 0;
    for (const CORVAPt& p : mesh.m_vPoints)
        n += p.tag == tag ? 0 : 1;
    return n;
}

// The bulged jaw of `triangles` with all work-model tags 1, blocked out in
// `td` without a message.
struct BlockedJaw {
    CObjTriMesh jaw;
    CObjTriMesh* work = nullptr;
    CObjTriMesh* blocked = nullptr;
    CObjTriMesh* closed = nullptr;
};
void BlockOutJaw(ToolDocument& td, int triangles, BlockedJaw& out)
{
    out.jaw = orvena::test::MakeBulgedCrownJaw(triangles, 0.6f);
    out.work = AddMesh(td, out.jaw, "WorkModel");
    TagAll(*out.work, 1);
    AnswerDraftAngle(td);
    CCastBlockOut().BlockOut();
    ASSERT_TRUE(td.services.ui.Done());
    ASSERT_TRUE(td.services.ui.Messages().empty()) << td.services.ui.Messages().front();
    EXPECT_EQ(CountNamed(td, "BlockOutFlaws"), 0);
    out.blocked = FindMesh(td, "BlockedModel");
    out.closed = FindMesh(td, "WorkModel");
    ASSERT_NE(out.blocked, nullptr);
    ASSERT_NE(out.closed, nullptr);
}

}   // namespace

TEST(CastBlockOut, BulgedJawBecomesASolidThatHoldsItAndDrawsOffAlongZ)
{
    ToolDocument td;
    BlockedJaw b;
    ASSERT_NO_FATAL_FAILURE(BlockOutJaw(td, 20000, b));
    const CObjTriMesh& jaw = b.jaw;
    CObjTriMesh* work = b.work;
    CObjTriMesh* blocked = b.blocked;
    CObjTriMesh* closed = b.closed;
    EXPECT_NE(closed, work) << "the input work model goes into the undo step";
    EXPECT_EQ(blocked->GetStatus(), "Calculated");
    EXPECT_EQ(blocked->m_cDrawFlags, 1);
    EXPECT_EQ(blocked->m_nScanGridSize, 0);
    EXPECT_EQ(closed->GetStatus(), "Closed");
    EXPECT_EQ(closed->GetVisible(), 0);

    EXPECT_EQ(orvena::test::SolidFaults(*blocked, "cast_blockout_jaw"), "");

    // Every vertex of the work model lies inside the blocked model or on it,
    // the ragged lower edge of the scan and the flat caps at the ends of the
    // arch too.
    float wx0, wx1, wy0, wy1, wz0, wz1;
    work->GetBoundingBox(wx0, wx1, wy0, wy1, wz0, wz1);
    EXPECT_EQ(AllJawVerticesOutside(*blocked, jaw), 0);

    // Every vertical line that meets the blocked model crosses it twice.
    const VerticalLines lines = CrossVertically(*blocked, 0.7f);
    EXPECT_GT(lines.meeting, 3000);
    EXPECT_EQ(lines.wrong, 0) << "of " << lines.meeting << " lines";

    // The base 0.3 below the lowest point of the jaw; the closed jaw has no
    // border to cut there.
    float bx0, bx1, by0, by1, bz0, bz1;
    blocked->GetBoundingBox(bx0, bx1, by0, by1, bz0, bz1);
    EXPECT_NEAR(bz0, wz0 - 0.3f, 0.05f);
    EXPECT_EQ(TrianglesFacingDown(*blocked, bz0), 0);

    // The blocked model's tags: 0 on the work model, -1 on filled surface;
    // the undercut under the bulge is measured in micrometres.
    ExpectBlockedTags(*blocked);
    // Under the bulge (downward-facing vertices near the base measure their
    // height over it).
    int deep = 0, tooDeep = 0;
    for (const CORVAPt& p : closed->m_vPoints) {
        if (p.z < 14.0f || !AwayFromArchEnds(p))
            continue;
        deep += p.tag > 100 ? 1 : 0;
        tooDeep += p.tag > 1000 ? 1 : 0;
    }
    EXPECT_GT(deep, 50);
    EXPECT_EQ(tooDeep, 0);

    // The input's tags are its own again after the undercut removal.
    EXPECT_EQ(VerticesNotTagged(*work, 1), 0);

    // Undo takes both new meshes out and brings the work model back.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(FindMesh(td, "WorkModel"), work);
    EXPECT_EQ(FindMesh(td, "BlockedModel"), nullptr);
}

// What holds at the finer densities of real scans too, up to 300 k
// triangles: a solid on the base 0.3 below the jaw, the tag contract, the
// input's tags given back, the whole work model held, down to the ragged
// lower edge and at the arch ends, and every vertical line crossing it twice,
// also through the narrow steep fill under the bulge, where the undercut
// removal's re-meshing folds from 60 k triangles on.
struct DensityCase {
    int triangles;
};
class CastBlockOutDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(CastBlockOutDensity, SolidOnItsBaseWithTheTagsThatHoldsTheJaw)
{
    ToolDocument td;
    BlockedJaw b;
    ASSERT_NO_FATAL_FAILURE(BlockOutJaw(td, GetParam().triangles, b));
    const CObjTriMesh& jaw = b.jaw;
    CObjTriMesh* work = b.work;
    CObjTriMesh* blocked = b.blocked;

    EXPECT_EQ(CCastBlockOut::CountBorderVertices(*blocked), 0);
    float wx0, wx1, wy0, wy1, wz0, wz1;
    work->GetBoundingBox(wx0, wx1, wy0, wy1, wz0, wz1);
    float bx0, bx1, by0, by1, bz0, bz1;
    blocked->ComputeBoundingBox();
    blocked->GetBoundingBox(bx0, bx1, by0, by1, bz0, bz1);
    EXPECT_NEAR(bz0, wz0 - 0.3f, 0.05f);

    ExpectBlockedTags(*blocked);
    EXPECT_EQ(VerticesNotTagged(*work, 1), 0);

    int above = 0;
    EXPECT_EQ(JawVerticesOutside(*blocked, jaw, wz0, above), 0);
    EXPECT_GT(above, GetParam().triangles / 4);
    EXPECT_EQ(AllJawVerticesOutside(*blocked, jaw), 0);

    EXPECT_EQ(orvena::test::SolidFaults(*blocked, "cast_blockout_density"), "");
    EXPECT_EQ(TrianglesFacingDown(*blocked, bz0), 0);
    const VerticalLines lines = CrossVertically(*blocked, 0.7f);
    EXPECT_GT(lines.meeting, 3000);
    EXPECT_EQ(lines.wrong, 0) << "of " << lines.meeting << " lines";
    // Lines 0.1 apart meet the narrow steep bands under the bulge many times
    // along their length.
    const VerticalLines dense = CrossVertically(*blocked, 0.1f);
    EXPECT_GT(dense.meeting, 150000);
    EXPECT_EQ(dense.wrong, 0) << "of " << dense.meeting << " lines 0.1 apart";
}

INSTANTIATE_TEST_SUITE_P(Triangles, CastBlockOutDensity,
                         ::testing::Values(DensityCase{40000}, DensityCase{60000}, DensityCase{300000}),
                         [](const ::testing::TestParamInfo<DensityCase>& info) {
                             return std::to_string(info.param.triangles);
                         });

// A flat 10 x 10 surface meshed about 0.5 apart whose border has a collar except
// along y = 0 from x = 1 to 9, and work vertices just outside that stretch:
// the pockets hang from the border over them, one after another on the
// border as the earlier ones left it, so that the surface still has one
// border and closes with walls into a solid that holds every work vertex
// and that every vertical line crosses twice.
struct PocketCase {
    const char* name;
    std::vector<std::array<float, 3>> work;
};

TEST(CastBlockOut, PocketsHoldTheWorkVerticesWhereTheCollarGivesWay)
{
    const PocketCase cases[] = {
        {"one vertex", {{5.0f, -0.05f, 0.1f}}},
        {"two apart, the second on the border the first left", {{2.5f, -0.04f, 0.05f}, {7.5f, -0.06f, 0.2f}}},
        {"a row beside each other", {{4.0f, -0.03f, 0.1f}, {4.2f, -0.05f, 0.3f}, {4.6f, -0.04f, 0.2f}}},
    };
    constexpr int N = 20;
    constexpr float Step = 0.5f;
    for (const PocketCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A border that runs straight would leave the pockets triangles
        // without area between its vertices.
        CObjTriMesh surface = GridSurface(N, Step, [](int i, int j, CORVAPt& p) {
            p.y += 0.01f * std::sin(1.3f * static_cast<float>(i + 7 * j));
        });
        // The border counter-clockwise seen from above, from the origin.
        std::vector<int32_t> loop;
        for (int i = 0; i < N; ++i)
            loop.push_back(i);
        for (int j = 0; j < N; ++j)
            loop.push_back(j * (N + 1) + N);
        for (int i = N; i > 0; --i)
            loop.push_back(N * (N + 1) + i);
        for (int j = N; j > 0; --j)
            loop.push_back(j * (N + 1));
        std::vector<double> reach(loop.size(), 1.0);
        for (int i = 2; i <= 18; ++i)
            reach[static_cast<size_t>(i)] = 0.0;
        CObjTriMesh work;
        std::vector<std::vector<int32_t>> uncovered(loop.size());
        for (const std::array<float, 3>& w : c.work) {
            work.AddVertex(CORVAPt::At(w.data()));
            const auto nearest = static_cast<size_t>(std::lround(w[0] / Step));
            uncovered[nearest].push_back(static_cast<int32_t>(work.m_vPoints.size() - 1));
        }
        const size_t before = surface.m_vTriangles.size();
        CCastBlockOut blockOut;
        blockOut.AddPockets(work, surface, loop, reach, uncovered);
        EXPECT_GT(surface.m_vTriangles.size(), before);
        surface.UpdateNormals(false);
        surface.ComputeBoundingBox();
        ASSERT_EQ(blockOut.CloseWithWalls(surface, -1.0f), 0) << "one border";
        EXPECT_EQ(orvena::test::SolidFaults(surface, "cast_blockout_pockets"), "");
        for (const std::array<float, 3>& w : c.work)
            EXPECT_TRUE(orvena::test::InsideClosedMesh(surface, w)) << w[0] << " " << w[1] << " " << w[2];
        const VerticalLines lines = CrossVertically(surface, 0.05f);
        EXPECT_GT(lines.meeting, 30000);
        EXPECT_EQ(lines.wrong, 0) << "of " << lines.meeting << " lines";
    }
}

// The blocked model comes out the same on one thread as on sixteen.
TEST(CastBlockOut, BlockedModelIsTheSameOnOneAndSixteenThreads)
{
    const CObjTriMesh jaw = orvena::test::MakeBulgedCrownJaw(60000, 0.6f);
    const int saved = omp_get_max_threads();
    CObjTriMesh blocked[2];
    float level[2] = {0.0f, 0.0f};
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        CObjTriMesh work = jaw;
        EXPECT_EQ(CCastBlockOut().ComputeBlockedModel(work, level[k], 2.0f, blocked[k]), 0);
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(level[0], level[1]);
    ASSERT_EQ(blocked[0].GetNumPoints(), blocked[1].GetNumPoints());
    ASSERT_EQ(blocked[0].GetNumTriangles(), blocked[1].GetNumTriangles());
    int moved = 0, changed = 0;
    for (int i = 0; i < blocked[0].GetNumPoints(); ++i) {
        const CORVAPt& p = blocked[0].m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = blocked[1].m_vPoints[static_cast<size_t>(i)];
        moved += p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag ? 0 : 1;
    }
    for (int t = 0; t < blocked[0].GetNumTriangles(); ++t) {
        const CORVAMeshTri& a = blocked[0].m_vTriangles[static_cast<size_t>(t)];
        const CORVAMeshTri& c = blocked[1].m_vTriangles[static_cast<size_t>(t)];
        changed += a.i0 == c.i0 && a.i1 == c.i1 && a.i2 == c.i2 ? 0 : 1;
    }
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(changed, 0);
}

TEST(CastBlockOut, MushroomStemDepthIsTheCapOverhang)
{
    ToolDocument td;
    const orvena::test::MushroomSize size;
    CObjTriMesh* work = AddMesh(td, orvena::test::MakeMushroom(size), "WorkModel");
    TagAll(*work, 1);
    AnswerDraftAngle(td);
    CCastBlockOut().BlockOut();
    ASSERT_TRUE(td.services.ui.Messages().empty());
    CObjTriMesh* closed = FindMesh(td, "WorkModel");
    ASSERT_NE(closed, nullptr);
    int stem = 0, off = 0, outerPlate = 0, outerPlateTagged = 0;
    for (const CORVAPt& p : closed->m_vPoints) {
        const float r = std::hypot(p.x, p.y);
        // The stem, away from the base and the cap, whose nearest facing
        // surfaces come closer than the hull's wall.
        if (std::fabs(r - size.r1) < 0.01f && p.z > 2.5f && p.z < size.stemHeight - 0.5f) {
            ++stem;
            off += std::abs(p.tag - static_cast<int>(1000.0f * (size.r2 - size.r1))) > 50 ? 1 : 0;
        }
        if (r > size.r2 + 0.5f && r < size.plateRadius - 0.5f && std::fabs(p.z) < 1e-4f) {
            ++outerPlate;
            outerPlateTagged += p.tag != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(stem, 100);
    EXPECT_EQ(off, 0);
    EXPECT_GT(outerPlate, 100);
    EXPECT_EQ(outerPlateTagged, 0) << "the plate outside the cap lies on the blocked model";
}

TEST(CastBlockOut, MeasuredDepthsInMicrometres)
{
    // A closed cube [0, 10]^3 as the blocked model.
    CObjTriMesh cube;
    for (int k = 0; k < 8; ++k) {
        CORVAPt p;
        p.x = (k & 1) ? 10.0f : 0.0f;
        p.y = (k & 2) ? 10.0f : 0.0f;
        p.z = (k & 4) ? 10.0f : 0.0f;
        cube.AddVertex(p);
    }
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        cube.m_vTriangles.emplace_back(f[0], f[1], f[2]);
    cube.UpdateNormals(false);
    cube.ComputeBoundingBox();

    struct Case {
        float z;
        int32_t tag;
        int32_t expected;
    };
    // Vertices at (5, 5, z) with the normal +z.
    const Case cases[] = {
        {10.0f, 1, 0},        // on the blocked surface
        {8.7655f, 1, 1234},   // 1.2345 below it, truncated
        {9.9995f, 7, 0},      // less than a micrometre
        {-25.0f, 1, 10000},   // nothing facing within 10
        {8.0f, 0, 0},         // not measured
        {8.0f, -1, -1},       // not on the input work model
    };
    CObjTriMesh work;
    for (const Case& c : cases) {
        CORVAPt p;
        p.x = 5.0f;
        p.y = 5.0f;
        p.z = c.z;
        p.nz = 1.0f;
        p.tag = c.tag;
        work.AddVertex(p);
    }
    ToolDocument td;
    CCastBlockOut().MeasureBlockOutDepth(cube, work);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(work.m_vPoints[i].tag, cases[i].expected) << "z " << cases[i].z << " tag " << cases[i].tag;
}

TEST(CastBlockOut, CancelMissingModelAndFailureChangeNothing)
{
    {
        ToolDocument td;
        CObjTriMesh* work = AddMesh(td, orvena::test::MakeMushroom(orvena::test::SmallMushroom()), "WorkModel");
        AnswerDraftAngle(td, false);
        CCastBlockOut().BlockOut();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(FindMesh(td, "WorkModel"), work);
        EXPECT_EQ(FindMesh(td, "BlockedModel"), nullptr);
        std::string label;
        EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1);
        EXPECT_FALSE(td.doc.m_Undo.IsStepOpen()) << "no undo step begun";
    }
    {
        // No work model: the entry's own message, no dialog.
        ToolDocument td;
        td.services.ui.ExpectMessage("Blocking out failed!");
        CCastBlockOut().BlockOut();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_TRUE(td.services.ui.Dialogs().empty());
    }
    {
        // A work model without triangles cannot be blocked out.
        ToolDocument td;
        CObjTriMesh empty;
        CORVAPt p;
        empty.AddVertex(p);
        CObjTriMesh* work = AddMesh(td, empty, "WorkModel");
        AnswerDraftAngle(td);
        td.services.ui.ExpectMessage("Blocking out failed!");
        CCastBlockOut().BlockOut();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(FindMesh(td, "WorkModel"), work);
        EXPECT_EQ(CountNamed(td, "BlockedModel"), 0);
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    }
}

TEST(CastBlockOut, SecondRunKeepsTheEarlierBlockedModelForUndo)
{
    ToolDocument td;
    AddMesh(td, orvena::test::MakeMushroom(orvena::test::SmallMushroom()), "WorkModel");
    AnswerDraftAngle(td);
    CCastBlockOut().BlockOut();
    CObjTriMesh* first = FindMesh(td, "BlockedModel");
    CObjTriMesh* firstClosed = FindMesh(td, "WorkModel");
    ASSERT_NE(first, nullptr);
    // The manual work done on the first blocked model.
    first->SetStatus("Edited by hand");

    AnswerDraftAngle(td);
    CCastBlockOut().BlockOut();
    ASSERT_TRUE(td.services.ui.Messages().empty());
    EXPECT_EQ(CountNamed(td, "BlockedModel"), 1);
    EXPECT_EQ(CountNamed(td, "WorkModel"), 1);
    EXPECT_NE(FindMesh(td, "BlockedModel"), first);
    EXPECT_EQ(FindMesh(td, "WorkModel")->GetStatus(), "Closed");

    // Undo brings back what the second run replaced, the manual work with it.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(CountNamed(td, "BlockedModel"), 1);
    EXPECT_EQ(FindMesh(td, "BlockedModel"), first);
    EXPECT_EQ(first->GetStatus(), "Edited by hand");
    EXPECT_EQ(FindMesh(td, "WorkModel"), firstClosed);
}

TEST(CastBlockOut, EntriesRefuseMissingSmallAndBorderedModels)
{
    const CObjTriMesh blocked = SmallBlockedMushroom();
    ASSERT_GT(blocked.GetNumTriangles(), 100);
    CObjTriMesh two;
    for (int k = 0; k < 4; ++k) {
        CORVAPt p;
        p.x = static_cast<float>(k & 1);
        p.y = static_cast<float>(k >> 1);
        two.AddVertex(p);
    }
    two.m_vTriangles.emplace_back(0, 1, 2);
    two.m_vTriangles.emplace_back(1, 3, 2);
    const CObjTriMesh bordered = orvena::test::MakeBoxWithOverhang(1.0f);

    struct Case {
        const char* name;
        const CObjTriMesh* blockedModel;
        bool workModel;
        bool expose;
        const char* message;
    };
    const Case cases[] = {
        {"manual without blocked model", nullptr, true, false, "Less than 3 triangles: aborted!"},
        {"manual on two triangles", &two, true, false, "Less than 3 triangles: aborted!"},
        {"manual", &blocked, true, false, nullptr},
        {"expose without blocked model", nullptr, true, true, "Less than 3 triangles: aborted!"},
        {"expose without work model", &blocked, false, true, "Less than 3 triangles: aborted!"},
        {"expose on two triangles", &two, true, true, "Less than 3 triangles: aborted!"},
        {"expose on a bordered mesh", &bordered, true, true, "Bordered mesh: aborted!"},
        {"expose", &blocked, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolDocument td;
        td.CaptureLog();
        if (c.blockedModel)
            AddMesh(td, *c.blockedModel, "BlockedModel");
        if (c.workModel)
            AddMesh(td, orvena::test::MakeMushroom(orvena::test::SmallMushroom()), "WorkModel");
        if (c.message)
            td.services.ui.ExpectMessage(c.message);
        CCastBlockOut blockOut;
        if (c.expose)
            blockOut.StartExposeUndercuts();
        else
            blockOut.StartManualBlockOut();
        EXPECT_TRUE(td.services.ui.Done());
        CORVAInteractionElement* tool = td.views.Current();
        if (c.message) {
            EXPECT_EQ(tool, nullptr);
        } else if (c.expose) {
            EXPECT_NE(dynamic_cast<CCastExposeUCDlg*>(tool), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<CCastBlockOutManualDlg*>(tool), nullptr);
        }
        if (c.expose && c.blockedModel == &bordered) {
            EXPECT_NE(td.LogText().find("Border Points: "), std::string::npos) << td.LogText();
        }
        if (c.expose && c.blockedModel == &blocked && c.workModel) {
            EXPECT_NE(td.LogText().find("Border Points: 0\n"), std::string::npos) << td.LogText();
        }
        if (auto* dialog = dynamic_cast<CInteractionDlg*>(tool))
            dialog->OnCancel();
    }
}

namespace {

// A cup: a tube of radius 3 with `n` vertices around, 5 high, under a cone
// to its tip at z = 6, open at the bottom; its border has n vertices.
CObjTriMesh Cup(int n)
{
    CObjTriMesh mesh;
    for (int ring = 0; ring < 2; ++ring) {
        for (int i = 0; i < n; ++i) {
            const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
            CORVAPt p;
            p.x = 3.0f * std::cos(a);
            p.y = 3.0f * std::sin(a);
            p.z = 5.0f * static_cast<float>(ring);
            mesh.AddVertex(p);
        }
    }
    CORVAPt tip;
    tip.z = 6.0f;
    mesh.AddVertex(tip);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        mesh.m_vTriangles.emplace_back(i, j, n + j);
        mesh.m_vTriangles.emplace_back(i, n + j, n + i);
        mesh.m_vTriangles.emplace_back(n + i, n + j, 2 * n);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace

TEST(CastBlockOut, ExposeUndercutsTakesTwentyBorderVerticesButNotTwentyOne)
{
    for (const int n : {20, 21}) {
        SCOPED_TRACE(n);
        ToolDocument td;
        td.CaptureLog();
        AddMesh(td, Cup(n), "BlockedModel");
        AddMesh(td, Cup(n), "WorkModel");
        if (n > CCastBlockOut::MaxBorderVertices)
            td.services.ui.ExpectMessage("Bordered mesh: aborted!");
        CCastBlockOut().StartExposeUndercuts();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_NE(td.LogText().find("Border Points: " + std::to_string(n) + "\n"), std::string::npos);
        auto* tool = dynamic_cast<CCastExposeUCDlg*>(td.views.Current());
        EXPECT_EQ(tool != nullptr, n <= CCastBlockOut::MaxBorderVertices);
        if (tool)
            tool->OnCancel();
    }
}

TEST(CastBlockOut, FinalizeWithoutBlockedModelKeepsTheUndoStep)
{
    ToolDocument td;
    td.doc.m_Undo.BeginStep("Earlier");
    CObjTriMesh* work = AddMesh(td, orvena::test::MakeMushroom(orvena::test::SmallMushroom()), "WorkModel");
    td.doc.m_Undo.AddCreatedObjectId(work->GetId());
    td.services.ui.ExpectMessage("Less than 3 triangles: aborted!");
    CCastBlockOut().FinalizeBlockOut();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_FALSE(td.doc.m_Undo.IsEmpty());
    EXPECT_NE(FindMesh(td, "WorkModel"), nullptr);
}

TEST(CastBlockOut, FinalizeMakesTheFixedModelWithNumberedCrownsAndGingiva)
{
    const CObjTriMesh blockedShape = SmallBlockedMushroom();
    ASSERT_GT(blockedShape.GetNumTriangles(), 100);
    ToolDocument td;
    td.app.m_fCrownExtensionDiameter = 8.0f;
    td.app.m_fCrownExtensionAngle = 30.0f;
    AddMesh(td, orvena::test::MakeMushroom(orvena::test::SmallMushroom()), "WorkModel");
    CObjTriMesh* blocked = AddMesh(td, blockedShape, "BlockedModel");
    auto* direction = new CObjPtCloud;
    td.doc.AddObject(nullptr, direction, 0);
    direction->SetName("InsertionDir");
    auto* positions = new CObjPtCloud;
    td.doc.AddObject(nullptr, positions, 0);
    positions->SetName("SegInfoCld");
    // On the cap, far off the model (its segmentation fails), on the cap again.
    for (const float x : {0.0f, 200.0f, 1.0f}) {
        CORVAPt p;
        p.x = x;
        p.z = 10.0f;
        p.nz = 1.0f;
        positions->AddPoint(p);
    }
    // The mask: the plate's ring 5 to 8 mm around the stem, lifted 0.3.
    CObjTriMesh ring = blockedShape;
    for (CORVAMeshTri& t : ring.m_vTriangles) {
        bool in = true;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = ring.m_vPoints[static_cast<size_t>(t.Corner(k))];
            const float r = std::hypot(p.x, p.y);
            in = in && r >= 5.0f && r <= 8.0f && std::fabs(p.z) < 1e-3f;
        }
        t.tag = in ? 0 : -1;
    }
    CObjTriMesh mask;
    ring.CopyWithoutDeletedTriangles(mask);
    for (CORVAPt& p : mask.m_vPoints)
        p.z += 0.3f;
    mask.UpdateNormals(false);
    mask.ComputeBoundingBox();
    ASSERT_GT(mask.GetNumTriangles(), 50);
    AddMesh(td, mask, "GingivaMask");
    td.doc.m_Undo.BeginStep("Earlier");
    td.doc.m_Undo.AddCreatedObjectId(direction->GetId());

    CCastBlockOut().FinalizeBlockOut();
    EXPECT_TRUE(td.services.ui.Done());

    EXPECT_EQ(FindMesh(td, "FixedModel"), blocked);
    EXPECT_EQ(blocked->m_cDrawFlags, 2);
    for (const char* gone : {"BlockedModel", "WorkModel", "InsertionDir", "SegInfoCld"})
        EXPECT_EQ(CountNamed(td, gone), 0) << gone;
    EXPECT_EQ(td.doc.m_Order.m_nState, 2);
    // The healed model has the tags of the blocked model back.
    int otherTags = 0;
    for (const CORVAPt& p : blocked->m_vPoints)
        otherTags += p.tag == 0 || p.tag == -1 ? 0 : 1;
    EXPECT_EQ(otherTags, 0);

    EXPECT_EQ(CountNamed(td, "CrownPos1"), 1);
    EXPECT_EQ(CountNamed(td, "CrownPos2"), 0) << "a failed position leaves its number free";
    for (const char* name : {"CrownPos1", "CrownPos3"}) {
        if (CObjTriMesh* crown = FindMesh(td, name)) {
            EXPECT_EQ(crown->GetStatus(), "ConeSegmented");
            EXPECT_EQ(crown->GetVisible(), 0);
        }
    }
    CObjTriMesh* gingiva = FindMesh(td, "GingivaModel");
    ASSERT_NE(gingiva, nullptr);
    EXPECT_EQ(gingiva->GetStatus(), "Merged");
    EXPECT_EQ(gingiva->GetVisible(), 0);
}

namespace {

// The brushed disc of the workflow test: within the brush radius and one
// millimetre of the brush's vertical line.
CORVAPt& BrushedCentre()
{
    static CORVAPt centre;
    return centre;
}
bool Brushed(const CORVAPt& p)
{
    return std::hypot(p.x - BrushedCentre().x, p.y - BrushedCentre().y) < CCastBlockOutManualDlg::DefaultRadius + 1.0f;
}

// The highest vertex of the jaw within 3 degrees of arch angle phi: a
// crown's top.
CORVAPt CrownTop(const CObjTriMesh& jaw, float phiDegrees)
{
    CORVAPt top;
    top.z = -1e30f;
    for (const CORVAPt& p : jaw.m_vPoints) {
        const float phi = std::atan2(p.x / 25.0f, p.y / 38.0f) * 180.0f / 3.14159265f;
        if (std::fabs(phi - phiDegrees) < 3.0f && p.z > top.z)
            top = p;
    }
    return top;
}

// The model's surface 3.5 to 6 mm from the vertical axis through `top`
// and above z = 17, lifted 0.3 along its normals: a gingiva mask.
CObjTriMesh GingivaRing(const CObjTriMesh& model, const CORVAPt& top)
{
    CObjTriMesh ring = model;
    for (CORVAMeshTri& t : ring.m_vTriangles) {
        bool in = true;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = ring.m_vPoints[static_cast<size_t>(t.Corner(k))];
            const float r = std::hypot(p.x - top.x, p.y - top.y);
            in = in && r >= 3.5f && r <= 6.0f && p.z > 17.0f;
        }
        t.tag = in ? 0 : -1;
    }
    CObjTriMesh mask;
    ring.CopyWithoutDeletedTriangles(mask);
    for (CORVAPt& p : mask.m_vPoints) {
        p.x += 0.3f * p.nx;
        p.y += 0.3f * p.ny;
        p.z += 0.3f * p.nz;
    }
    mask.UpdateNormals(false);
    mask.ComputeBoundingBox();
    return mask;
}

}   // namespace

TEST(CastBlockOut, CrownedJawThroughBrushAndFinalisationToTheFixedModel)
{
    ToolDocument td;
    td.app.m_fCrownExtensionDiameter = 8.0f;
    td.app.m_fCrownExtensionAngle = 30.0f;
    td.views.Main().LookDownZ(0.0f, 20.0f, 40.0f, 400, 400);
    // At a lab density, where the blocked model needs its collar and pockets
    // to hold the jaw.
    const CObjTriMesh jaw = orvena::test::MakeBulgedCrownJaw(60000, 0.6f);
    AddMesh(td, jaw, "WorkModel");
    AnswerDraftAngle(td);
    CCastBlockOut().BlockOut();
    CObjTriMesh* blocked = FindMesh(td, "BlockedModel");
    ASSERT_NE(blocked, nullptr);

    // One brush stroke over a crown, then OK. Within the brushed disc the cap
    // rises along the patch's vertex normals, which lean outward on a crown's
    // dome, so that the result may hang over itself there: that disc is left
    // out of the vertical lines below.
    CCastBlockOut().StartManualBlockOut();
    auto* tool = dynamic_cast<CCastBlockOutManualDlg*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    // 0.2 mm per pixel around (0, 20).
    const CORVAPt brushed = CrownTop(jaw, -20.0f);
    BrushedCentre() = brushed;
    const int px = 200 + static_cast<int>(brushed.x * 5.0f), py = 200 - static_cast<int>((brushed.y - 20.0f) * 5.0f);
    tool->OnMouseMove(px, py, 0);
    ASSERT_TRUE(tool->IsBrushPlaced());
    tool->OnLButtonDown(px, py, MouseKeyShift | MouseKeyLeft);
    // Where the cap dipped below the blocked model: its vertices that the
    // edited surface left and that lie outside it.
    CObjTriMesh start(tool->GetBackup()), edited(*tool->GetWorkingCopy());
    start.ComputeBoundingBox();
    edited.ComputeBoundingBox();
    start.GetMeshGrid(start.GetAverageEdgeLength());
    edited.GetMeshGrid(edited.GetAverageEdgeLength());
    std::vector<int> left, dipped, covered;
    CCastBlockOutManualDlg::CollectUnmatchedVertices(start, edited, CCastBlockOutManualDlg::MatchDistance, left);
    CCastBlockOutManualDlg::SplitInsideOutside(start, left, edited, dipped, covered);
    ASSERT_FALSE(dipped.empty()) << "the brush dipped";
    tool->OnOK();
    blocked = FindMesh(td, "BlockedModel");
    ASSERT_NE(blocked, nullptr);
    // OK keeps the starting surface there.
    blocked->ComputeBoundingBox();
    int lost = 0;
    for (const int i : dipped)
        lost += DistanceToSurface(*blocked, start.m_vPoints[static_cast<size_t>(i)], 1.0f) > 0.005f ? 1 : 0;
    EXPECT_EQ(lost, 0) << "of " << dipped.size();

    // Crown positions on three crowns, and a gingiva mask around a fourth.
    auto* positions = new CObjPtCloud;
    td.doc.AddObject(nullptr, positions, 0);
    positions->SetName("SegInfoCld");
    for (const float phi : {-60.0f, 0.0f, 60.0f}) {
        CORVAPt top = CrownTop(jaw, phi);
        top.nx = top.ny = 0.0f;
        top.nz = 1.0f;
        positions->AddPoint(top);
    }
    const CObjTriMesh mask = GingivaRing(*blocked, CrownTop(jaw, 35.0f));
    ASSERT_GT(mask.GetNumTriangles(), 20);
    AddMesh(td, mask, "GingivaMask");

    CCastBlockOut().FinalizeBlockOut();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_TRUE(td.services.ui.Messages().empty());
    CObjTriMesh* fixed = FindMesh(td, "FixedModel");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*fixed, "cast_fixed_jaw"), "");
    // Every work-model vertex, down to the ragged lower edge and at the arch
    // ends, lies inside the fixed model or within 0.05 of its surface.
    EXPECT_EQ(AllJawVerticesOutside(*fixed, jaw), 0);
    // Outside the brushed disc every vertical line crosses it twice, also on
    // a grid 0.1 apart.
    const VerticalLines lines = CrossVertically(*fixed, 0.7f, Brushed);
    EXPECT_GT(lines.meeting, 3000);
    EXPECT_EQ(lines.wrong, 0) << "of " << lines.meeting << " lines";
    const VerticalLines dense = CrossVertically(*fixed, 0.1f, Brushed);
    EXPECT_GT(dense.meeting, 150000);
    EXPECT_EQ(dense.wrong, 0) << "of " << dense.meeting << " lines 0.1 apart";
    for (const char* name : {"CrownPos1", "CrownPos2", "CrownPos3", "GingivaModel"})
        EXPECT_EQ(CountNamed(td, name), 1) << name;
}

// The check of the work vertices a blocked model leaves uncovered, on a cube
// of 4 whose faces are split along their diagonals: a vertex on or inside it
// (also straight under a diagonal of the top, where the line up meets two
// triangles at their edge) is held; one outside by more than 0.05 is not,
// with its distance.
TEST(CastBlockOut, UncoveredVerticesAreThoseOutsideTheBlockedModel)
{
    struct Case {
        const char* name;
        std::array<float, 3> p;
        bool uncovered;
        float distance;
    };
    const Case cases[] = {
        {"on a face", {1.3f, 2.1f, 4.0f}, false, 0.0f},
        {"inside", {1.3f, 2.6f, 1.0f}, false, 0.0f},
        {"inside under the top's diagonal", {2.0f, 2.0f, 0.5f}, false, 0.0f},
        {"inside under a corner of the top", {4.0f - 0.01f, 4.0f - 0.01f, 3.98f}, false, 0.0f},
        {"outside within the tolerance", {1.3f, 2.1f, 4.04f}, false, 0.0f},
        {"just outside the tolerance", {1.3f, 2.1f, 4.06f}, true, 0.06f},
        {"beside a side", {-2.0f, 1.0f, 1.0f}, true, 2.0f},
        {"far off", {30.0f, 2.0f, 2.0f}, true, 26.0f},
    };
    CObjTriMesh cube = orvena::test::MakeCube(4.0f);
    CObjTriMesh work;
    for (const Case& c : cases)
        work.AddVertex(CORVAPt::At(c.p.data()));
    const CCastBlockOut::Uncovered uncovered = CCastBlockOut::FindUncoveredVertices(work, cube);
    float worst = 0.0f;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const bool found = std::find(uncovered.vertices.begin(), uncovered.vertices.end(), static_cast<int32_t>(i)) !=
                           uncovered.vertices.end();
        EXPECT_EQ(found, c.uncovered) << c.name;
        worst = std::max(worst, c.distance);
    }
    EXPECT_TRUE(std::is_sorted(uncovered.vertices.begin(), uncovered.vertices.end()));
    EXPECT_NEAR(uncovered.worst, worst, 1e-3f);
}

// BlockOut keeps the largest part of the surface it fills: a loose piece of
// scan beside the arch stays outside the blocked model. The technician is
// told how many work vertices lie outside and how far, and they are marked
// in a point cloud "BlockOutFlaws" in the same undo step; the blocked model
// stays. A sound block-out gets neither, and drops the marks of a run before.
TEST(CastBlockOut, WorkVerticesLeftOutsideAreReportedAndMarked)
{
    ToolDocument td;
    CObjTriMesh jaw = orvena::test::MakeBulgedCrownJaw(20000, 0.6f);
    // An icosahedron twice split (162 vertices) of radius 1 beside the arch's
    // end, 3 above its lowest point.
    jaw.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    jaw.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    const CObjTriMesh piece = orvena::test::MakeIcosphere(2, 1.0f, x1 + 8.0f, 0.5f * (y0 + y1), z0 + 3.0f);
    CObjTriMesh scan = jaw;
    const auto first = static_cast<int32_t>(scan.m_vPoints.size());
    for (const CORVAPt& p : piece.m_vPoints)
        scan.AddVertex(p);
    for (const CORVAMeshTri& t : piece.m_vTriangles)
        scan.m_vTriangles.emplace_back(t.i0 + first, t.i1 + first, t.i2 + first);
    scan.UpdateNormals(false);
    scan.ComputeBoundingBox();

    CObjTriMesh* work = AddMesh(td, scan, "WorkModel");
    TagAll(*work, 1);
    AnswerDraftAngle(td);
    td.services.ui.ExpectMessageStartingWith("The blocked model leaves 162 vertices of the work model outside, up to ");
    CCastBlockOut().BlockOut();
    ASSERT_TRUE(td.services.ui.Done());
    ASSERT_EQ(td.services.ui.Messages().size(), 1u);
    const std::string& message = td.services.ui.Messages().front();
    EXPECT_NE(message.find("They are marked in \"BlockOutFlaws\""), std::string::npos) << message;
    CObjTriMesh* blocked = FindMesh(td, "BlockedModel");
    ASSERT_NE(blocked, nullptr);
    // How far: the farthest of the piece's vertices off the blocked model.
    float farthest = 0.0f;
    for (const CORVAPt& p : piece.m_vPoints)
        farthest = std::max(farthest, DistanceToSurface(*blocked, p, 100.0f));
    const size_t at = message.find("up to ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stof(message.substr(at + 6)), farthest, 0.006f) << message;
    EXPECT_GT(farthest, 8.0f);
    EXPECT_EQ(blocked->GetStatus(), "Calculated");
    EXPECT_EQ(AllJawVerticesOutside(*blocked, jaw), 0) << "the jaw itself is held";
    auto* marks = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("BlockOutFlaws"));
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->m_vPoints.size(), piece.m_vPoints.size());
    for (size_t i = 0; i < piece.m_vPoints.size(); ++i) {
        EXPECT_EQ(marks->m_vPoints[i].x, piece.m_vPoints[i].x);
        EXPECT_EQ(marks->m_vPoints[i].y, piece.m_vPoints[i].y);
        EXPECT_EQ(marks->m_vPoints[i].z, piece.m_vPoints[i].z);
    }
    EXPECT_EQ(marks->GetDisplayMode(), dispPoints);

    // Undo takes the marks out with the blocked model.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(CountNamed(td, "BlockOutFlaws"), 0);
    EXPECT_EQ(FindMesh(td, "BlockedModel"), nullptr);

    // A run on the jaw alone holds it: no message, and the marks of the run
    // before go.
    ToolDocument sound;
    CObjTriMesh* alone = AddMesh(sound, jaw, "WorkModel");
    TagAll(*alone, 1);
    auto* stale = new CObjPtCloud;
    sound.doc.AddObject(nullptr, stale, 0);
    stale->SetName("BlockOutFlaws");
    AnswerDraftAngle(sound);
    CCastBlockOut().BlockOut();
    ASSERT_TRUE(sound.services.ui.Done());
    EXPECT_TRUE(sound.services.ui.Messages().empty());
    EXPECT_EQ(CountNamed(sound, "BlockOutFlaws"), 0);
    sound.doc.m_Undo.Undo();
    EXPECT_EQ(CountNamed(sound, "BlockOutFlaws"), 1) << "Undo brings the earlier marks back";
}

// The undercut removal can leave a fin (a triangle on an edge that two
// others share) or a small hole in the surface on dense models. The
// straightening takes the fin away and fills the hole, so that the surface
// has one border to close with walls.
TEST(CastBlockOut, StraighteningLeavesOneBorderOfTwoTrianglesAnEdge)
{
    static constexpr int N = 12;
    static constexpr float Step = 0.5f;
    // The cell or edge from vertex (6, 6).
    static constexpr int32_t Corner = 6 * (N + 1) + 6;
    struct Case {
        const char* name;
        void (*change)(CObjTriMesh& surface);
        size_t triangles;
    };
    const Case cases[] = {
        {"a fin leaning over the surface on an edge of two triangles",
         [](CObjTriMesh& surface) {
             CORVAPt tip = surface.m_vPoints[static_cast<size_t>(Corner)];
             tip.x += 0.5f * Step;
             tip.y += 0.4f;
             tip.z += 0.25f;
             surface.AddVertex(tip);
             surface.m_vTriangles.emplace_back(Corner, Corner + 1, static_cast<int32_t>(surface.m_vPoints.size() - 1));
         },
         2 * N * N},
        {"a hole of one cell",
         [](CObjTriMesh& surface) {
             const size_t cell = 2 * (6 * N + 6);
             surface.m_vTriangles.erase(surface.m_vTriangles.begin() + static_cast<std::ptrdiff_t>(cell),
                                        surface.m_vTriangles.begin() + static_cast<std::ptrdiff_t>(cell + 2));
         },
         2 * N * N},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh surface = GridSurface(N, Step, [](int i, int j, CORVAPt& p) {
            p.z = 0.05f * std::sin(0.7f * static_cast<float>(i + 3 * j));
        });
        surface.UpdateNormals(false);
        CObjTriMesh work = surface;
        c.change(surface);
        surface.UpdateNormals(false);
        surface.ComputeBoundingBox();

        CCastBlockOut blockOut;
        ASSERT_EQ(blockOut.StraightenWalls(work, surface), 0);
        // No edge of more than two triangles is left, and the surface closes.
        std::map<std::pair<int32_t, int32_t>, int> uses;
        for (const CORVAMeshTri& tri : surface.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const int32_t u = tri.Corner(k), v = tri.Corner((k + 1) % 3);
                ++uses[{std::min(u, v), std::max(u, v)}];
            }
        int shared = 0;
        for (const auto& [edge, n] : uses)
            shared += n > 2 ? 1 : 0;
        EXPECT_EQ(shared, 0);
        EXPECT_EQ(surface.m_vTriangles.size(), c.triangles);
        ASSERT_EQ(blockOut.CloseWithWalls(surface, -1.0f), 0) << "one border";
        EXPECT_EQ(orvena::test::SolidFaults(surface, "cast_blockout_straighten"), "");
    }
}
