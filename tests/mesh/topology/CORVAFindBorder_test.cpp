/*
 * Runs the border search on small synthetic clouds whose rim is known by arithmetic, then drives
 * the same search through its command. The direct tests build a cloud with AddGrid or by hand,
 * call FindBorder, and compare the return value, the output loop and the normals, vertices and
 * side map left in the finder. The command tests queue the expected dialogs and messages first,
 * since the command consumes them while it runs, and then look at the document. Both fixtures hold
 * test services for the length of a test, and the command fixture also makes its own document the
 * current one.
 */
#include "mesh/topology/CORVAFindBorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/LogCapture.h"
#include "support/PointSets.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::MakePt;

// 120 degrees in radians, 120 * pi / 180. FindBorder takes the angle in radians, while the dialog
// further down shows it in degrees.
constexpr float MaxAngle120 = 2.0943952f;

// An nx x ny lattice of spacing 1 at (x0, y0), z = 0; with mirror the rows
// run towards -y, which turns the triangles the search grows the other way.
void AddGrid(CObjPtCloud& cloud, int nx, int ny, float x0 = 0.0f, float y0 = 0.0f, bool mirror = false)
{
    // Rows are the outer loop, so point (i, j) of the first grid in a cloud has index j * nx + i,
    // and index 0 is the corner (x0, y0).
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            cloud.AddPoint(MakePt(x0 + static_cast<float>(i), y0 + (mirror ? -1.0f : 1.0f) * static_cast<float>(j), 0));
    // Runs on each call, so after several grids have gone into one cloud the box is computed with
    // all their points present.
    cloud.ComputeBoundingBox();
}

// Points of the rim of the lattice (x0, y0) .. (x0 + nx - 1, y0 + ny - 1).
bool OnRim(const CORVAPt& p, int nx, int ny, float x0, float y0)
{
    // Only y is folded with fabs, because mirroring flips only the rows. The exact comparisons
    // hold since lattice coordinates are small whole numbers, which a float stores without
    // rounding.
    const float x = p.x - x0, y = std::fabs(p.y - y0);
    return x == 0.0f || y == 0.0f || x == static_cast<float>(nx - 1) || y == static_cast<float>(ny - 1);
}

struct Position {
    float x, y, z;
    // Orders by x, then y, then z with exact comparison, so a set merges two points only when all
    // three coordinates are equal.
    bool operator<(const Position& o) const
    {
        if (x != o.x)
            return x < o.x;
        if (y != o.y)
            return y < o.y;
        return z < o.z;
    }
};

// Comparing the size of this set with the point count tells whether a loop visits some position
// twice.
std::set<Position> Positions(const CObjPtCloud& cloud)
{
    std::set<Position> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.insert({p.x, p.y, p.z});
    return out;
}

// Consecutive points of a closed loop one lattice step apart (or a diagonal).
bool StepsAreShort(const CObjPtCloud& loop, float limit)
{
    const int n = loop.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& a = loop.m_vPoints[static_cast<size_t>(i)];
        // The modulo pairs the last point with the first, so the closing step is measured too. An
        // empty loop passes, which is why the caller checks the point count separately.
        const CORVAPt& b = loop.m_vPoints[static_cast<size_t>((i + 1) % n)];
        if (std::sqrt(orvena::test::Dist2(a.x, a.y, a.z, b.x, b.y, b.z)) > limit)
            return false;
    }
    return true;
}

class FindBorderTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
};

TEST_F(FindBorderTest, TooFewPointsFindNoTriangleAndLeaveTheOutputUntouched)
{
    for (int n = 0; n <= 2; ++n) {
        SCOPED_TRACE(n);
        CObjPtCloud cloud;
        for (int i = 0; i < n; ++i)
            cloud.AddPoint(MakePt(static_cast<float>(i), 0, 0));
        cloud.ComputeBoundingBox();
        CObjPtCloud out;
        // A marker point: if a failed search cleared or extended the output, the count or the
        // coordinate below would differ.
        out.AddPoint(MakePt(7, 7, 7));
        CORVAFindBorder finder;
        EXPECT_EQ(finder.FindBorder(&cloud, 4.0f, MaxAngle120, out, 1), -1);
        ASSERT_EQ(out.GetNumPoints(), 1);
        EXPECT_EQ(out.m_vPoints[0].x, 7.0f);
        EXPECT_TRUE(finder.GetNormals().empty());
        EXPECT_EQ(finder.GetEdges().GetSideCount(), 0u);
    }
    // A radius that is no positive number searches nothing.
    for (float radius : {0.0f, -1.0f, std::nanf("")}) {
        // A 5 x 5 lattice is large enough to have a border, so the -1 below must come from the
        // radius. NaN compares false with everything, so a plain "radius <= 0" test would let it
        // through.
        CObjPtCloud cloud;
        AddGrid(cloud, 5, 5);
        CObjPtCloud out;
        EXPECT_EQ(CORVAFindBorder().FindBorder(&cloud, radius, MaxAngle120, out, 1), -1);
        EXPECT_EQ(out.GetNumPoints(), 0);
    }
}

// A planar lattice gives one loop through all its rim points, counter-
// clockwise seen from +z whichever way the grown triangles turn.
TEST_F(FindBorderTest, PlanarLatticeGivesItsRimCounterClockwiseForEitherWinding)
{
    // Collects the sign of the normals from both runs. Without both signs at the end, the
    // counter-clockwise check would have been tried on one winding only.
    std::set<bool> windings;
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror);
        CObjPtCloud cloud;
        AddGrid(cloud, 12, 9, 0.0f, 0.0f, mirror);
        CObjPtCloud out;
        CORVAFindBorder finder;
        ASSERT_EQ(finder.FindBorder(&cloud, 4.0f * cloud.GetAveragePointDistance(), MaxAngle120, out, 1), 0);
        ASSERT_FALSE(finder.GetNormals().empty());
        // The first normal can stand for the run because the loop below asserts that the others
        // share its sign.
        windings.insert(finder.GetNormals()[0].z > 0.0f);
        // Every triangle of the one region turns the same way.
        for (const CORVAPt& n : finder.GetNormals())
            ASSERT_EQ(n.z > 0.0f, finder.GetNormals()[0].z > 0.0f);

        // 2 * (12 + 9) - 4 = 38: the four corners belong to a row and a column and would otherwise
        // count twice. With the rim and uniqueness checks, 38 points means the whole rim.
        EXPECT_EQ(out.GetNumPoints(), 2 * (12 + 9) - 4);
        for (const CORVAPt& p : out.m_vPoints) {
            EXPECT_TRUE(OnRim(p, 12, 9, 0.0f, 0.0f)) << p.x << " " << p.y;
            EXPECT_EQ(p.tag, CORVAFindBorder::TagExcluded);
        }
        EXPECT_EQ(Positions(out).size(), static_cast<size_t>(out.GetNumPoints()));
        // The limit accepts a step of 1 but rejects a diagonal of about 1.414, so the loop may not
        // cut a corner.
        EXPECT_TRUE(StepsAreShort(out, 1.0001f));
        EXPECT_TRUE(CORVAPtCloudFunc().IsCounterClockwiseByTurning(out));
        // The box of the result is computed, the side map emptied, every
        // cloud point used.
        float box[6];
        out.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // Twelve points at spacing 1 span 11 in x.
        EXPECT_EQ(box[1] - box[0], 11.0f);
        EXPECT_EQ(finder.GetEdges().GetSideCount(), 0u);
        EXPECT_EQ(finder.GetVertices().size(), cloud.m_vPoints.size());
        for (const CORVAPt& p : cloud.m_vPoints)
            EXPECT_EQ(p.tag, CORVAFindBorder::TagExcluded);
    }
    EXPECT_EQ(windings.size(), 2u) << "the two lattices must grow triangles of both windings";
}

TEST_F(FindBorderTest, IsolatedPointIsExcludedAndTakesNoPartInAnyTriangle)
{
    CObjPtCloud cloud;
    // The nearest lattice point is (5, 5), about 63.6 away, far beyond the search radius of 4.
    // Being added first, this point has index 0.
    cloud.AddPoint(MakePt(50, 50, 0));   // far from the lattice
    AddGrid(cloud, 6, 6);
    CObjPtCloud out;
    CORVAFindBorder finder;
    ASSERT_EQ(finder.FindBorder(&cloud, 4.0f, MaxAngle120, out, 1), 0);
    EXPECT_EQ(cloud.m_vPoints[0].tag, CORVAFindBorder::TagExcluded);
    EXPECT_EQ(finder.GetVertices().size(), 36u);
    for (const CORVAPt& v : finder.GetVertices())
        EXPECT_FALSE(v.x == 50.0f && v.y == 50.0f);
    EXPECT_EQ(out.GetNumPoints(), 20);
}

TEST_F(FindBorderTest, TwoPatchesGrowTwoRegionsAndTheLongerBorderComesBack)
{
    // Both orders are tried, so a search that simply returned the border of the first or last
    // region would fail one pass.
    for (bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst);
        CObjPtCloud cloud;
        if (smallFirst)
            AddGrid(cloud, 5, 5, 100.0f, 0.0f);
        AddGrid(cloud, 10, 8);
        if (!smallFirst)
            AddGrid(cloud, 5, 5, 100.0f, 0.0f);
        CObjPtCloud out;
        CORVAFindBorder finder;
        ASSERT_EQ(finder.FindBorder(&cloud, 4.0f, MaxAngle120, out, 1), 0);
        // The vertices cover both patches, 105 in all, although only one loop is returned. The
        // large patch has a rim of 32 points, the small one 16.
        EXPECT_EQ(finder.GetVertices().size(), 25u + 80u);
        EXPECT_EQ(out.GetNumPoints(), 2 * (10 + 8) - 4);
        // The large patch ends at x = 9 and the small one starts at x = 100, so 50 separates them.
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_LT(p.x, 50.0f);
    }
}

// A dome (a stump seen from above): the loop runs along the lower rim.
TEST_F(FindBorderTest, DomeBorderRunsAlongItsRim)
{
    CObjPtCloud cloud;
    const int rings = 14, perRing = 6;
    cloud.AddPoint(MakePt(0, 0, 5));
    for (int r = 1; r <= rings; ++r) {
        const float polar = 1.2f * static_cast<float>(r) / static_cast<float>(rings);
        // Ring r gets 6 * r points, which keeps the spacing nearly even: roughly 0.35 to 0.45
        // along a ring and 0.43 between rings. The radius is derived from the average spacing, so
        // this matters.
        const int count = perRing * r;
        for (int s = 0; s < count; ++s) {
            const float phi = 6.2831853f * static_cast<float>(s) / static_cast<float>(count);
            cloud.AddPoint(MakePt(5.0f * std::sin(polar) * std::cos(phi), 5.0f * std::sin(polar) * std::sin(phi),
                                  5.0f * std::cos(polar)));
        }
    }
    cloud.ComputeBoundingBox();
    CObjPtCloud out;
    CORVAFindBorder finder;
    ASSERT_EQ(finder.FindBorder(&cloud, 4.0f * cloud.GetAveragePointDistance(), MaxAngle120, out, 1), 0);
    // The rim lies at z of about 1.81 and the next ring at about 2.20, so a tolerance of 1e-4
    // admits no point from further up.
    const float rimZ = 5.0f * std::cos(1.2f);
    EXPECT_EQ(out.GetNumPoints(), perRing * rings);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NEAR(p.z, rimZ, 1e-4f);
    EXPECT_TRUE(CORVAPtCloudFunc().IsCounterClockwiseByTurning(out));
}

TEST_F(FindBorderTest, ProgressStopwatchAndLogOnlyWhenNotQuiet)
{
    for (int quiet : {1, 0}) {
        SCOPED_TRACE(quiet);
        // Created anew in each pass, so the progress and text checks see one run only.
        orvena::test::LogCapture log;
        CObjPtCloud cloud;
        AddGrid(cloud, 8, 8);
        CObjPtCloud out;
        CORVAFindBorder finder;
        finder.m_pMonitor = log.Monitor();
        ASSERT_EQ(finder.FindBorder(&cloud, 4.0f, MaxAngle120, out, quiet), 0);
        const std::vector<int> progress = log.services.status.Progress();
        if (quiet) {
            EXPECT_TRUE(progress.empty());
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        // Must be an ASSERT: with fewer than two entries the unsigned size() - 2 below would wrap
        // around and index out of range.
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress[progress.size() - 2], 1000);
        EXPECT_EQ(progress.back(), 0);
        // Written as i + 2 < size() to avoid unsigned subtraction; it skips the final 1000 and 0,
        // which are already checked.
        for (size_t i = 0; i + 2 < progress.size(); ++i)
            EXPECT_LE(progress[i], 1000);
        EXPECT_TRUE(log.Contains("64 points, 64 vertices, "));
        size_t timings = 0;
        // Restarts one character after each hit, so the loop counts every occurrence; a run that
        // is not quiet logs two.
        for (size_t at = log.Text().find("Finding border: "); at != std::string::npos;
             at = log.Text().find("Finding border: ", at + 1))
            ++timings;
        EXPECT_EQ(timings, 2u);
    }
}

TEST_F(FindBorderTest, FailedRunResetsProgressAndEmptiesTheSideMap)
{
    orvena::test::LogCapture log;
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0, 0, 0));
    cloud.AddPoint(MakePt(1, 0, 0));
    cloud.ComputeBoundingBox();
    CObjPtCloud out;
    CORVAFindBorder finder;
    finder.m_pMonitor = log.Monitor();
    // The bar stands elsewhere, so that going back to 0 shows.
    CORVAApp::GetCurrent()->SetProgress(5);
    EXPECT_EQ(finder.FindBorder(&cloud, 4.0f, MaxAngle120, out, 0), -1);
    // Exact equality: between the 5 set here and the reset to 0, the failed run reports no other
    // progress.
    EXPECT_EQ(log.services.status.Progress(), (std::vector<int>{5, 0}));
    EXPECT_TRUE(log.Contains("2 points, 0 vertices, 0 normals\n"));
    EXPECT_EQ(finder.GetEdges().GetSideCount(), 0u);

    // The same finder runs again on a lattice.
    CObjPtCloud lattice;
    // State left from the failed run would show here, where a 4 x 4 lattice must give 2 * (4 + 4)
    // - 4 = 12 rim points.
    AddGrid(lattice, 4, 4);
    EXPECT_EQ(finder.FindBorder(&lattice, 4.0f, MaxAngle120, out, 1), 0);
    EXPECT_EQ(out.GetNumPoints(), 12);
}

// Duplicated points (a scan seam) must not produce triangles without a
// normal. A point whose nearest neighbour is its twin finds no seed triangle.
TEST_F(FindBorderTest, DuplicatePointsGiveNoDegenerateTriangle)
{
    struct Case {
        const char* name;
        bool wholeLattice;   // every point twice, else only the first one
        int expected;
    };
    for (const Case& c : {Case{"one twin", false, 0}, Case{"all twins", true, -1}}) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud;
        AddGrid(cloud, 7, 7);
        // The single twin is added without recomputing the box, which is harmless as it repeats a
        // position already inside.
        if (c.wholeLattice)
            AddGrid(cloud, 7, 7);
        else
            cloud.AddPoint(cloud.m_vPoints[0]);
        CObjPtCloud out;
        CORVAFindBorder finder;
        ASSERT_EQ(finder.FindBorder(&cloud, 4.0f, MaxAngle120, out, 1), c.expected);
        // A zero normal has squared length 0 and a NaN one fails the comparison, so both are
        // caught. With all points doubled there are no normals and the loop checks nothing.
        for (const CORVAPt& n : finder.GetNormals())
            ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
        // The plain rim has 24 points; asking for at least 20 leaves open how the loop passes the
        // doubled corner.
        if (c.expected == 0)
            EXPECT_GE(out.GetNumPoints(), 20);
        else
            EXPECT_TRUE(finder.GetNormals().empty());
    }
}

// ---- the command ----------------------------------------------------------------------------

namespace dlg = orvena::platform::dlg;

class FindBorderCommandTest : public ::testing::Test {
protected:
    // With n = 0 the cloud holds a single point, too few for any triangle, which gives the command
    // a cloud that must fail.
    CObjPtCloud* AddCloud(const std::string& name, int n)
    {
        auto* cloud = new CObjPtCloud();
        if (n > 0)
            AddGrid(*cloud, n, n);
        else
            cloud->AddPoint(MakePt(0, 0, 0));
        cloud->ComputeBoundingBox();
        cloud->SetName(name);
        doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it takes its address; members are destroyed in reverse order, so
    // the override ends before the document does.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(FindBorderCommandTest, DialogPresetsBorderResultAndUndo)
{
    CObjPtCloud* cloud = AddCloud("Stump", 9);
    // The handler's return value closes the dialog: true accepts it, false cancels it, as the last
    // test does.
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Find Border");
        EXPECT_EQ(m.GetFloat(dlg::MeshOrgSearchRadius), 4.0);
        EXPECT_EQ(m.GetFloat(dlg::MeshOrgMaxAngle), 120.0);
        EXPECT_TRUE(m.GetBool(dlg::MeshOrgPostProcessing));
        EXPECT_FALSE(m.GetBool(dlg::MeshOrgKeepOldData));
        return true;
    });
    CORVAFindBorder().FindBorderCommand({cloud});
    EXPECT_TRUE(services.ui.Done());
    // With the old data not kept, the border takes the place of the source cloud and the count
    // stays at 1.
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    auto* border = dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetFirst());
    ASSERT_NE(border, nullptr);
    EXPECT_NE(border, cloud);
    EXPECT_EQ(border->GetName(), "Stump");
    EXPECT_EQ(border->GetStatus(), "Border");
    EXPECT_EQ(border->GetDisplayMode(), 5);
    EXPECT_EQ(border->GetNumPoints(), 32);
    const std::vector<std::string> texts = services.status.Texts(0);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Finding Border...");
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);

    std::string label;
    doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Find Border");
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    // Compares pointers, so undo must bring back the very same object; the command may not delete
    // the cloud it replaces.
    EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
}

TEST_F(FindBorderCommandTest, FailuresNameTheCloudByItsPlaceAndCancelChangesNothing)
{
    CObjPtCloud* good = AddCloud("Good", 6);
    CObjPtCloud* lonely = AddCloud("Lonely", 0);
    auto keep = [](DialogModel& m) {
        m.SetBool(dlg::MeshOrgKeepOldData, true);
        return true;
    };
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, keep);
    // The number is the zero-based place in the list passed to the command: the failing cloud
    // comes second, hence 1.
    services.ui.ExpectMessage("Error Error finding border of cloud 1");
    CORVAFindBorder().FindBorderCommand({good, lonely});
    // Two sources kept plus one border: the failure of the second cloud does not discard the
    // result of the first.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);

    services.ui.ExpectDialog(CMeshOrgDlg::IDD, keep);
    // With a single cloud in the list the message carries no number.
    services.ui.ExpectMessage("Error finding border");
    CORVAFindBorder().FindBorderCommand({lonely});
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);

    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](DialogModel&) { return false; });
    CORVAFindBorder().FindBorderCommand({good});
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
