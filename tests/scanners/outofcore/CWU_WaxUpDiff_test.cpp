// The wax-up difference, alignment and mesh difference on small height-field
// meshes: a dome as the stump and the same dome with a smooth bump of known
// volume as the wax-up.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "../ScannerCommandTest.h"
#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "mesh/dialogs/CMeshSubtractionDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/outofcore/CWU_NearTriangles.h"
#include "scanners/outofcore/CWU_WaxUpDiff.h"
#include "scanners/outofcore/CWU_WaxUpDiffDlg.h"
#include "scanners/outofcore/WaxUpCommands.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::scanners::cmd;
using orvena::platform::DialogModel;
using namespace orvena::test;

struct Bump {
    float cx, cy, height, radius;
    // height · (1 - r²/ρ²)² inside ρ: volume π · height · ρ² / 3.
    float At(float x, float y) const
    {
        // u is the squared distance from the centre relative to the squared radius. For a height
        // of 1 and a radius of 1.4, a point 0.7 away has u = 0.25 and a height of 0.75² = 0.5625.
        // At the edge both height and slope reach 0, so the bump joins the dome without a crease.
        const float u = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
        return u < 1.0f ? height * (1.0f - u) * (1.0f - u) : 0.0f;
    }
    double Volume() const { return std::numbers::pi * height * radius * radius / 3.0; }
};

// A 6 x 6 mm dome sampled every 0.1 mm, highest at the origin, with the bumps
// added; the anisotropic slope fixes every degree of freedom of a fit, the
// more firmly the more curved it is.
CObjTriMesh MakeDome(const std::vector<Bump>& bumps, float curvature = 1.0f)
{
    // Every dome uses the same grid, so two of them have the same x and y at the same index and
    // coincide exactly wherever no bump is added.
    CObjTriMesh mesh = MakeSquareGrid(60, 6.0f);
    for (CORVAPt& p : mesh.m_vPoints) {
        // With curvature 1 the height at (1, 1) is 2 - 0.13 = 1.87, with kFirm it is 2 - 0.78 =
        // 1.22.
        float z = 2.0f - curvature * (0.05f * p.x * p.x + 0.1f * p.y * p.y - 0.02f * p.x * p.y);
        for (const Bump& b : bumps)
            z += b.At(p.x, p.y);
        p.z = z;
    }
    // Normals and box still belong to the flat grid after the heights have changed, so both are
    // renewed before the mesh is used.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The volume is π * 1.96 / 3, about 2.05 mm³. The bump reaches 1.4 mm from the origin and stays
// well inside the 3 mm half width of the dome.
const Bump kCentre{0.0f, 0.0f, 1.0f, 1.4f};
// The curvature of the stumps that alignments are fitted on.
constexpr float kFirm = 6.0f;

void Translate(CObjTriMesh& mesh, float dx, float dy, float dz)
{
    // The identity leaves the orientation alone, so the call just shifts the points. The mesh is
    // source and target at once.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {dx, dy, dz};
    CORVAMeshFunc().TransformCopyParallel(mesh, mesh, identity, t);
}

void Flip(CObjTriMesh& mesh)
{
    // Exchanging two corners reverses the winding of a triangle and so its normal; the positions
    // stay the same.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        std::swap(t.i1, t.i2);
    mesh.UpdateNormals(false);
}

TEST(CWU_WaxUpDiff, StumpPlusBumpGivesAClosedMeshOfTheBumpsVolume)
{
    CObjTriMesh stump = MakeDome({}), waxUp = MakeDome({kCentre});
    CObjTriMesh result;
    // The bump is 0.05 thick where (1 - u)² = 0.05, about 1.23 mm from its centre. The thinner rim
    // outside holds about 1 % of the volume, well within the 10 % allowed below.
    ASSERT_EQ(CWU_WaxUpDiff().ComputeWaxUpDifference(waxUp, stump, result, 0.05f), 0);
    const MeshCheck check = CheckMesh(result);
    EXPECT_TRUE(check.closed) << check.Describe();
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    // The signed volume means something only for a closed mesh. A result turned inside out would
    // give a negative value and fail the comparison.
    const double volume = SignedVolume(result);
    // Facing outwards, short of the bump by the rim thinner than the minimum.
    EXPECT_NEAR(volume, kCentre.Volume(), 0.1 * kCentre.Volume()) << volume;
    // The result lies on the bump, not on the rest of the dome.
    for (const CORVAPt& p : result.m_vPoints)
        EXPECT_LT(std::hypot(p.x, p.y), kCentre.radius + 0.2f);
}

TEST(CWU_WaxUpDiff, OnlyTheWaxUnderTheHighestPointCounts)
{
    // The centres are about 2.48 mm apart and the radii add up to 2.1, so unchanged dome separates
    // the two bumps. At 0.4 mm this one is also far thicker than the minimum; it is left out
    // because it is not connected to the highest one.
    const Bump side{1.9f, 1.6f, 0.4f, 0.7f};
    CObjTriMesh stump = MakeDome({}), waxUp = MakeDome({kCentre, side});
    CObjTriMesh result;
    ASSERT_EQ(CWU_WaxUpDiff().ComputeWaxUpDifference(waxUp, stump, result, 0.05f), 0);
    // The side bump has a tenth of the centre's volume, as much as the tolerance, so the loop over
    // the positions is what shows that it is absent.
    EXPECT_NEAR(SignedVolume(result), kCentre.Volume(), 0.1 * kCentre.Volume());
    for (const CORVAPt& p : result.m_vPoints)
        EXPECT_GT(std::hypot(p.x - side.cx, p.y - side.cy), side.radius);
}

TEST(CWU_WaxUpDiff, IdenticalMeshesHaveNoDifference)
{
    CObjTriMesh stump = MakeDome({kCentre}), waxUp = MakeDome({kCentre});
    CObjTriMesh region, result;
    CWU_WaxUpDiff diff;
    // Without any triangle above the minimum there is nothing to grow from: the region stays
    // empty, and the full computation passes the failure on.
    EXPECT_EQ(diff.GrowPartSurface(waxUp, stump, region, 0.05f), -1);
    EXPECT_EQ(region.GetNumTriangles(), 0);
    EXPECT_EQ(diff.ComputeWaxUpDifference(waxUp, stump, result, 0.05f), -1);
}

TEST(CWU_WaxUpDiff, RegionGrowsOverTheBumpOnly)
{
    CObjTriMesh stump = MakeDome({}), waxUp = MakeDome({kCentre});
    CObjTriMesh region;
    CWU_WaxUpDiff diff;
    // Besides filling the region, the call writes into the tags of the wax-up: 0 for a triangle in
    // the region, -1 for the others. The loop below reads them.
    ASSERT_EQ(diff.GrowPartSurface(waxUp, stump, region, 0.05f), 0);
    int inside = 0;
    for (int i = 0; i < waxUp.GetNumTriangles(); ++i) {
        const CORVAMeshTri& t = waxUp.m_vTriangles[i];
        float c[3];
        waxUp.GetTriangleCenter(i, c);
        // Far above the dome: in the region; on the unchanged dome: not.
        if (kCentre.At(c[0], c[1]) > 0.2f) {
            // Heights between 0 and 0.2 are left open, because that band holds the limit of 0.05,
            // where the outcome depends on the single triangle.
            EXPECT_EQ(t.tag, 0) << i;
        }
        if (kCentre.At(c[0], c[1]) == 0.0f) {
            EXPECT_EQ(t.tag, -1) << i;
        }
        inside += t.tag == 0 ? 1 : 0;
    }
    // The region holds exactly the tagged triangles, none lost and none added.
    EXPECT_EQ(region.GetNumTriangles(), inside);
    CObjPtCloud border;
    ASSERT_EQ(diff.GetLargestBorder(region, border), 0);
    EXPECT_GT(border.GetNumPoints(), 20);
    // A closed surface has no open edge and therefore no border, which is reported as -1.
    CObjTriMesh closed = MakeSphere(6, 8);
    EXPECT_EQ(diff.GetLargestBorder(closed, border), -1);

    // Both regions side by side, uncut: the bump over its own footprint.
    CObjTriMesh stumpRegion, merged;
    // With the arguments swapped, the region is grown on the stump, as the footprint under the
    // bump. Both meshes have been through GrowPartSurface before they are merged.
    ASSERT_EQ(diff.GrowPartSurface(stump, waxUp, stumpRegion, 0.05f), 0);
    ASSERT_EQ(diff.MergeDifferenceRegions(waxUp, stump, merged, 0.05f), 0);
    EXPECT_EQ(merged.GetNumTriangles(), region.GetNumTriangles() + stumpRegion.GetNumTriangles());
}

// The index of all triangles answers as the test of one triangle through
// the other mesh's grid, with and without the normal limit.
TEST(CWU_WaxUpDiff, NearTrianglesAgreeWithTheSingleTriangleTest)
{
    CObjTriMesh mesh = MakeDome({kCentre});
    CObjTriMesh other = MakeDome({Bump{0.5f, -0.4f, 0.3f, 1.0f}}, 1.3f);
    // The half x < 0 of the other mesh faces the other way.
    for (int i = 0; i < other.GetNumTriangles(); ++i) {
        float c[3];
        other.GetTriangleCenter(i, c);
        // Turns the triangles with their centre at x < 0, so they can be near in distance and
        // still fail the normal limit.
        if (c[0] < 0.0f)
            std::swap(other.m_vTriangles[i].i1, other.m_vTriangles[i].i2);
    }
    // The normals follow the new winding only after this call; without it the turned half would
    // not differ.
    other.UpdateNormals(false);
    for (CORVAMeshTri& t : other.m_vTriangles)
        t.tag = 0;
    CWU_WaxUpDiff diff;
    // The limit is passed as a cosine, about 0.707 for 45 degrees, so a larger value is the
    // stricter one.
    const float cosine = std::cos(45.0f * std::numbers::pi_v<float> / 180.0f);
    for (const float distance : {0.03f, 0.2f}) {
        // The index is built for one distance, hence a new one for each round.
        const CWU_NearTriangles near(other, distance);
        int nearCount = 0, withNormal = 0;
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            // AnyNormal lifts the limit on the angle, which makes the answer comparable with
            // IsTriangleNear.
            const int a = near.IsNear(t, mesh, CWU_NearTriangles::AnyNormal);
            ASSERT_EQ(a, diff.IsTriangleNear(t, mesh, other, distance));
            const int b = near.IsNear(t, mesh, cosine);
            ASSERT_EQ(b, diff.IsTriangleNearWithNormal(t, mesh, other, distance, cosine));
            nearCount += a;
            withNormal += b;
        }
        // Both answers occur, and the normal limit drops some.
        EXPECT_GT(nearCount, 100);
        // Agreement alone would also hold for two tests that always give the same answer. The
        // bounds ensure that each distance yields both near and far triangles.
        EXPECT_LT(nearCount, mesh.GetNumTriangles());
        EXPECT_LT(withNormal, nearCount);
        EXPECT_GT(withNormal, 0);
    }
}

TEST(CWU_WaxUpDiff, AverageVerticesTakesEveryPositionFromBefore)
{
    CObjTriMesh mesh = MakeSquareGrid(2, 2.0f);   // 3 x 3 vertices, centre 4
    // The centre is the single raised vertex. Its neighbours all lie at 0, so its own average is
    // 0.
    mesh.m_vPoints[4].z = 3.0f;
    CObjTriMesh copy;
    // The centre comes first in the list on purpose. If vertex 1 were averaged from the mesh
    // already changed, it would see a centre at 0 and stay at 0; from the old positions it gets 3
    // / 5 = 0.6 with five neighbours.
    CWU_WaxUpDiff().AverageVertices(mesh, {4, 1}, copy);
    EXPECT_NEAR(mesh.m_vPoints[4].z, 0.0f, 1e-6f);
    // Vertex 1's ring holds the old centre (z 3), not its new place.
    EXPECT_GT(mesh.m_vPoints[1].z, 0.3f);
}

TEST(CWU_WaxUpDiff, RegisterWaxUpUndoesAKnownOffset)
{
    // The stump has no bump, so the fit has to find the offset from the common dome although part
    // of the wax-up has no counterpart.
    CObjTriMesh stump = MakeDome({}, kFirm), original = MakeDome({kCentre}, kFirm);
    CObjTriMesh waxUp = original;
    // The offset is about 0.088 mm long, below the 0.2 mm allowed as the largest difference.
    Translate(waxUp, 0.06f, -0.04f, 0.05f);
    orvena::test::MonitorCapture log;
    CObjTriMesh result;
    ASSERT_EQ(CWU_WaxUpDiff().RegisterWaxUp(waxUp, stump, result, 0.2f), 0) << log.Text();
    EXPECT_TRUE(log.Contains("Overlap: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Registration result: ")) << log.Text();
    // The comparison below goes by vertex index, which requires that registration keeps the number
    // and order of the vertices.
    ASSERT_EQ(result.GetNumPoints(), original.GetNumPoints());
    float worst = 0.0f;
    for (int v = 0; v < result.GetNumPoints(); ++v) {
        const CORVAPt &p = result.m_vPoints[v], &q = original.m_vPoints[v];
        worst = std::max(worst, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    }
    // From 0.088 mm to within a quarter of the 0.1 mm sampling.
    EXPECT_LT(worst, 0.025f);
    // The inputs keep their geometry and their tags.
    EXPECT_FLOAT_EQ(waxUp.m_vPoints[0].x, original.m_vPoints[0].x + 0.06f);
    // Registration may mark triangles while it works, but none of that may remain on the input.
    for (const CORVAMeshTri& t : waxUp.m_vTriangles)
        ASSERT_EQ(t.tag, 0);
}

TEST(CWU_WaxUpDiff, OverlapIsLoggedAndTooLittleIsRefused)
{
    // Three quarters of the wax-up lie on the stump, one quarter far above.
    CObjTriMesh stump = MakeSquareGrid(30, 3.0f), far = MakeGrid(20, 15);
    // At 10 mm the distance is far beyond the 0.2 mm limit, so none of these triangles can count
    // as overlap.
    Translate(far, 0.0f, 0.0f, 10.0f);
    CObjTriMesh waxUp;
    ASSERT_EQ(CORVAMeshFunc().MergeMeshes({&stump, &far}, waxUp), 0);
    waxUp.UpdateNormals(false);
    // The stump has 30 * 30 * 2 = 1800 triangles and the far grid 20 * 15 * 2 = 600. The overlap
    // is therefore 1800 / 2400 = 75 %.
    ASSERT_EQ(waxUp.GetNumTriangles(), 2400);
    orvena::test::MonitorCapture log;
    CObjTriMesh result;
    // The status is left open here; a flat overlap can slide along itself, and the logged share is
    // all that matters.
    CWU_WaxUpDiff().RegisterWaxUp(waxUp, stump, result, 0.2f);
    EXPECT_TRUE(log.Contains("Overlap: 75.000000%")) << log.Text();

    CObjTriMesh lifted = MakeDome({kCentre});
    // Even at the corners of the stump the lifted dome is more than 2 mm above it, so there is
    // nothing to align.
    Translate(lifted, 0.0f, 0.0f, 1.0f);
    log.Clear();
    EXPECT_EQ(CWU_WaxUpDiff().RegisterWaxUp(lifted, stump, result, 0.2f), -1);
    EXPECT_TRUE(log.Contains("Overlap: ")) << log.Text();
    // The overlap is logged before the refusal, and the registration itself is not reached.
    EXPECT_FALSE(log.Contains("Registration result"));
}

// One subtraction and its outcome. The subtrahend is a function, so its mesh is built when the
// test runs and not when the table is set up.
struct SubtractCase {
    std::string name;
    std::function<CObjTriMesh()> subtrahend;
    int minimumSize;
    int expectedTriangles;   // -1: the subtraction fails
};

class SubtractMeshTable : public ::testing::TestWithParam<SubtractCase> {};

// The minuend: a 3 x 3 mm grid of 0.1 mm cells (1800 triangles).
CObjTriMesh Minuend() { return MakeSquareGrid(30, 3.0f); }

// The grid without the cells of the centre square of 6 x 6 cells: what is
// left of the minuend there is the inner 4 x 4 cells (32 triangles, 25
// vertices), the rest touches the subtrahend.
CObjTriMesh WithHole()
{
    CObjTriMesh grid = Minuend();
    // Triangles for which the function returns true are dropped. The centres within 0.3 mm of the
    // middle belong to 6 x 6 cells, so 72 of the 1800 triangles go. Of these 36 cells, the outer
    // ring of 20 still touches the rim of the hole, which leaves 16 cells or 32 triangles after a
    // subtraction.
    return WithoutTriangles(grid, [&grid](int t) {
        float c[3];
        grid.GetTriangleCenter(t, c);
        return std::abs(c[0]) < 0.3f && std::abs(c[1]) < 0.3f;
    });
}

TEST_P(SubtractMeshTable, LeavesWhatIsNotOnTheSubtrahend)
{
    const SubtractCase& c = GetParam();
    CObjTriMesh minuend = Minuend(), subtrahend = c.subtrahend(), result;
    // This angle is passed in radians, about 0.785, while IsTriangleNearWithNormal takes a cosine.
    const int status = CWU_WaxUpDiff().SubtractMesh(minuend, subtrahend, result, 0.05f,
                                                    45.0f * std::numbers::pi_v<float> / 180.0f, c.minimumSize);
    if (c.expectedTriangles < 0) {
        EXPECT_EQ(status, -1);
        // After a failure the result mesh is not looked at.
        return;
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(result.GetNumTriangles(), c.expectedTriangles);
}

// A triangle is taken away only if it is near and faces a similar way. The turned grid lies in the
// same place but 180 degrees off, and the lifted one is 1 mm away, so both leave all 1800
// triangles. The island of 32 passes a minimum of 10 and fails one of 1000; with nothing left the
// subtraction fails.
INSTANTIATE_TEST_SUITE_P(CWU_WaxUpDiff, SubtractMeshTable,
                         ::testing::Values(SubtractCase{"Itself", Minuend, 10, -1},
                                           SubtractCase{"FacingTheOtherWay",
                                                        [] {
                                                            CObjTriMesh m = Minuend();
                                                            Flip(m);
                                                            return m;
                                                        },
                                                        10, 1800},
                                           SubtractCase{"IslandKept", WithHole, 10, 32},
                                           SubtractCase{"IslandTooSmall", WithHole, 1000, -1},
                                           SubtractCase{"FarAway",
                                                        [] {
                                                            CObjTriMesh m = Minuend();
                                                            Translate(m, 0.0f, 0.0f, 1.0f);
                                                            return m;
                                                        },
                                                        10, 1800}),
                         [](const ::testing::TestParamInfo<SubtractCase>& info) { return info.param.name; });

// ---- the commands through the scripted user interface --------------------------------------

class WaxUpCommandTest : public orvena::test::ScannerCommandTest {
protected:
    WaxUpCommandTest()
    {
        // The commands must be registered before a test can run them, and the destructor takes the
        // same three out again, so no registration outlives the test.
        orvena::scanners::RegisterWaxUpCommands();
        // The setting belongs to the current application, which other tests can share. The old
        // value is kept for the destructor to put back.
        savedKod = CORVAApp::GetCurrent()->m_Settings.m_nKOD;
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    }
    ~WaxUpCommandTest() override
    {
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod;
        for (int id : {cmd::WaxUpDifference, cmd::AlignWaxUp, cmd::MeshDifference})
            CORVADispatcher::Unregister(id);
    }

    void AnswerValue(const std::string& caption, const std::string& label, float preset, float value, bool keep)
    {
        // Prepares the answer to a dialog that opens later, so it has to be called before Run. The
        // lambda copies its arguments because this function has returned by then. The presets are
        // compared before they are overwritten, and returning true accepts the dialog.
        log.services.ui.ExpectDialog(CWU_WaxUpDiffDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            EXPECT_EQ(m.Field(CWU_WaxUpDiffDlg::IDC_VALUE).label, label);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CWU_WaxUpDiffDlg::IDC_VALUE)), preset);
            EXPECT_FALSE(m.GetBool(CWU_WaxUpDiffDlg::IDC_KEEP_OLD_DATA));
            m.SetFloat(CWU_WaxUpDiffDlg::IDC_VALUE, value);
            m.SetBool(CWU_WaxUpDiffDlg::IDC_KEEP_OLD_DATA, keep);
            return true;
        });
    }

    bool Listed(const CORVAObject* object) const
    {
        // Compares addresses and does not touch the object itself, so it can be asked about an
        // object that has left the document.
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o == object)
                return true;
        return false;
    }

    int savedKod = 0;
};

TEST_F(WaxUpCommandTest, WaxUpDifferenceReplacesBothInputsUntilUndo)
{
    CObjTriMesh* waxUp = Add(MakeDome({kCentre}), "wax-up");
    CObjTriMesh* stump = Add(MakeDome({}), "stump");
    // A display mode set on the stump alone shows from which of the inputs the result takes its
    // own.
    stump->SetDisplayMode(5);
    // Returning false cancels the dialog, and both meshes have to stay in the document.
    log.services.ui.ExpectDialog(CWU_WaxUpDiffDlg::IDD, [](DialogModel&) { return false; });
    Run(cmd::WaxUpDifference, {waxUp});
    EXPECT_EQ(Count(), 2);

    AnswerValue("Wax-Up Difference", "Min. Difference:", 0.05f, 0.05f, false);
    // Run is given the wax-up alone; the stump is the other mesh in the document.
    Run(cmd::WaxUpDifference, {waxUp});
    EXPECT_TRUE(log.services.ui.Done());
    const auto results = WithStatus("Wax-Up Difference");
    ASSERT_EQ(results.size(), 1u);
    // The old data is not kept, so the result takes the place of both inputs: two objects become
    // one.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(results[0]->GetName(), "stump");
    EXPECT_EQ(results[0]->GetDisplayMode(), 5);
    EXPECT_TRUE(CheckMesh(*dynamic_cast<CObjTriMesh*>(results[0])).closed);
    EXPECT_TRUE(log.Contains("Wax-Up Difference: ")) << log.Text();
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");

    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    // The addresses are the old ones, so undo puts the same objects back and not copies of them.
    EXPECT_TRUE(Listed(waxUp));
    EXPECT_TRUE(Listed(stump));
    EXPECT_TRUE(WithStatus("Wax-Up Difference").empty());
}

TEST_F(WaxUpCommandTest, WaxUpDifferenceOfIdenticalMeshesFailsAndChangesNothing)
{
    CObjTriMesh* waxUp = Add(MakeDome({kCentre}), "wax-up");
    CObjTriMesh* stump = Add(MakeDome({kCentre}), "stump");
    // The dialog asks for the inputs to be removed. As the calculation fails, they must still be
    // there afterwards, so removal has to wait for the result.
    AnswerValue("Wax-Up Difference", "Min. Difference:", 0.05f, 0.05f, false);
    log.services.ui.ExpectMessage("Calculation failed!");
    Run(cmd::WaxUpDifference, {waxUp});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Listed(waxUp) && Listed(stump));
}

TEST_F(WaxUpCommandTest, AlignWaxUpAddsTheMovedWaxUpBesideTheKeptOne)
{
    CObjTriMesh* stump = Add(MakeDome({}, kFirm), "stump");
    CObjTriMesh moved = MakeDome({kCentre}, kFirm);
    Translate(moved, 0.05f, 0.03f, -0.04f);
    CObjTriMesh* waxUp = Add(moved, "wax-up");
    // The last argument keeps the old data, which is why there are three objects afterwards.
    AnswerValue("Align Wax-Up", "Max. Difference:", 0.2f, 0.2f, true);
    Run(cmd::AlignWaxUp, {waxUp});
    EXPECT_TRUE(log.services.ui.Done());
    const auto aligned = WithStatus("Aligned");
    ASSERT_EQ(aligned.size(), 1u);
    // The aligned mesh is named after the wax-up, while the wax-up difference is named after the
    // stump.
    EXPECT_EQ(aligned[0]->GetName(), "wax-up");
    EXPECT_EQ(Count(), 3);
    const CORVAPt& p = dynamic_cast<CObjTriMesh*>(aligned[0])->m_vPoints[0];
    // Vertex 0 has to return by the 0.05 mm it was shifted in x. The kept wax-up serves as the
    // reference, since the command leaves it where it was.
    EXPECT_NEAR(p.x, waxUp->m_vPoints[0].x - 0.05f, 0.01f);
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Listed(stump));
}

TEST_F(WaxUpCommandTest, MeshDifferenceOfAMeshWithItselfFails)
{
    CObjTriMesh* minuend = Add(Minuend(), "minuend");
    CObjTriMesh* subtrahend = Add(Minuend(), "subtrahend");
    // Accepts the dialog with its presets. The angle is shown in degrees here, unlike the radians
    // that SubtractMesh takes.
    log.services.ui.ExpectDialog(CMeshSubtractionDlg::IDD, [](DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CMeshSubtractionDlg::IDC_MAX_DIFFERENCE)), 0.05f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CMeshSubtractionDlg::IDC_MAX_NORMAL_DIFFERENCE)), 45.0f);
        EXPECT_EQ(m.GetInt(CMeshSubtractionDlg::IDC_MIN_SIZE), 1000);
        return true;
    });
    log.services.ui.ExpectMessage("Subtraction failed!");
    Run(cmd::MeshDifference, {minuend});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Listed(minuend) && Listed(subtrahend));
}

TEST_F(WaxUpCommandTest, MeshDifferenceReplacesTheMinuendUntilUndo)
{
    CObjTriMesh* minuend = Add(Minuend(), "minuend");
    Add(WithHole(), "subtrahend");
    log.services.ui.ExpectDialog(CMeshSubtractionDlg::IDD, [](DialogModel& m) {
        // With the preset of 1000 the island of 32 triangles would be dropped and the command
        // would fail.
        m.SetInt(CMeshSubtractionDlg::IDC_MIN_SIZE, 10);
        m.SetBool(CMeshSubtractionDlg::IDC_KEEP_OLD_DATA, false);
        return true;
    });
    Run(cmd::MeshDifference, {minuend});
    EXPECT_TRUE(log.services.ui.Done());
    const auto results = WithStatus("Difference");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(results[0])->GetNumTriangles(), 32);
    // Just the minuend is replaced by the difference. Its pointer is compared, not followed, and
    // undo brings the same object back.
    EXPECT_FALSE(Listed(minuend));
    EXPECT_TRUE(log.Contains("Subtract Mesh: ")) << log.Text();
    doc.m_Undo.Undo();
    EXPECT_TRUE(Listed(minuend));
    EXPECT_TRUE(WithStatus("Difference").empty());
}

}   // namespace
