// The jaw alignment tools: part axes and frames, the best fit and the
// five-start placement of parts, the filter of ordered scans, the frame
// copies and the commands "Filter", "Align Parts" and "Apply Trafo".

#include "scanners/intraoral/CORVAJawAlignTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ScannerCommandTest.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAPt.h"
#include "document/CORVADispatcher.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/CORVAJawAlignDialogs.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/JawAlignToolCommands.h"
#include "support/BuccalScans.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::scanners::cmd;
namespace pdlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Cell size of every raster built here, in the same unit as the shifts further down. Column c lies
// at x = -6 + 0.2 · c, so 60 columns reach from -6.0 to 5.8 and 80 reach 9.8. The search radii
// named below, 15 and 5 spacings, come to 3.0 and 1.0.
constexpr float Spacing = 0.2f;

// A smooth surface without symmetries, so that a fit has one answer.
float Height(float x, float y)
{
    // One bump centred at (1, -0.5), ripples of unequal wavelength in x and y, and a weak twist.
    // The mix leaves no shift or turn that maps the surface onto itself. With a plane or a plain
    // bump a part could slide or spin and still lie close, and the position checks would then fail
    // on a valid fit.
    return 1.5f * std::exp(-((x - 1.0f) * (x - 1.0f) + (y + 0.5f) * (y + 0.5f)) / 4.0f) +
           0.3f * std::sin(1.3f * x) * std::cos(0.9f * y) + 0.05f * x * y;
}

// An ordered scan of the surface: raster rows along y, columns along x, the
// cells [row0, row0 + rows) × [col0, col0 + cols) of a raster of
// rasterRows × rasterCols cells; tags row << 16 | column.
CObjPtCloud MakeOrderedCloud(int row0, int rows, int col0, int cols, int rasterRows = 60, int rasterCols = 60)
{
    // Tags and positions both come from the absolute cell, not from the cut-out's own corner. A
    // part cut at row 15, column 12 therefore starts at x = -3.6, y = -3.0 and coincides with the
    // matching cells of the full scan, so the part before it is moved serves as the true answer
    // for a fit.
    CObjPtCloud cloud;
    for (int r = row0; r < row0 + rows; ++r)
        for (int c = col0; c < col0 + cols; ++c) {
            const float x = -6.0f + Spacing * static_cast<float>(c);
            const float y = -6.0f + Spacing * static_cast<float>(r);
            const float h = 1e-3f;
            // Central differences give the slopes, and (-fx, -fy, 1) scaled to unit length is the
            // upward surface normal. The normals thus belong to the surface itself and do not
            // depend on which neighbours a cut-out happens to contain, not even at its border.
            const float fx = (Height(x + h, y) - Height(x - h, y)) / (2.0f * h);
            const float fy = (Height(x, y + h) - Height(x, y - h)) / (2.0f * h);
            const float len = std::sqrt(fx * fx + fy * fy + 1.0f);
            const float p[3] = {x, y, Height(x, y)};
            const float n[3] = {-fx / len, -fy / len, 1.0f / len};
            cloud.AddPoint(CORVAPt::At(p, (r << 16) | c, n));
        }
    // Describes the whole raster, not the cut-out: rows in the upper 16 bits, columns in the
    // lower, the same packing as the tags. A 30 × 36 part keeps 60 × 60 here by default, since its
    // tags run up to row 44 and column 47 and would not fit a raster of its own size.
    cloud.m_nScanGridSize = (rasterRows << 16) | rasterCols;
    cloud.ComputeBoundingBox();
    return cloud;
}

CObjTriMesh MakeOrderedMesh(int rows, int cols)
{
    // The raster is passed as exactly rows × cols, so the scan fills it from cell (0, 0). The
    // tests on thinned tags rely on this when they compare against half the rows and columns.
    CObjPtCloud cloud = MakeOrderedCloud(0, rows, 0, cols, rows, cols);
    CObjTriMesh mesh;
    CORVAMeshPoints().MeshGridCloud(cloud, mesh, true, -1.0f, false);
    mesh.m_nScanGridSize = cloud.m_nScanGridSize;
    return mesh;
}

CORVAScanTransform SmallMotion()
{
    // The axis has unit length: 0.2304 + 0.36 + 0.4096 = 1. The shift is about 1.21 long and the
    // turn has parts about all three axes, so a swapped or transposed rotation shows up in the
    // point errors.
    const float axis[3] = {0.48f, -0.6f, 0.64f};
    const float shift[3] = {0.9f, -0.7f, 0.4f};
    return CORVAScanTransform::FromAxisAngle(axis, 4.0f, shift);
}

// An offset mostly across the surface, within the first level's search
// radius (15 cell spacings) but not within the second level's (5).
CORVAScanTransform OffsetAcrossTheSurface()
{
    const float axis[3] = {0.6f, 0.8f, 0.0f};
    // The length is about 1.64, between the 1.0 and 3.0 of the two search radii, and 1.6 of it
    // points along z. A shift along the surface would leave near neighbours for wrong pairs and so
    // would not test the reach of the first level.
    const float shift[3] = {0.3f, -0.2f, 1.6f};
    return CORVAScanTransform::FromAxisAngle(axis, 3.0f, shift);
}

// The largest distance between the cloud's points moved by `motion` and the
// reference points of the same index.
float LargestError(const CObjPtCloud& cloud, const CORVAScanTransform& motion, const CObjPtCloud& reference)
{
    float worst = 0.0f;
    // Points are paired by index, so the reference needs at least as many points as the cloud, in
    // the same order. An empty cloud yields 0, which would pass any upper limit; where a result
    // could come out empty, compare the point counts first.
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const CORVAPt& q = reference.m_vPoints[i];
        float in[3] = {p.x, p.y, p.z}, out[3];
        motion.ApplyToPoint(in, out);
        worst = std::max(worst, std::hypot(out[0] - q.x, out[1] - q.y, out[2] - q.z));
    }
    return worst;
}

CObjPtCloud MovedCopy(CObjPtCloud& cloud, const CORVAScanTransform& motion)
{
    // The motion goes onto a copy because the callers still need the unmoved cloud, as the target
    // to compare with or as the input of a second call. Order and number of points stay the same,
    // which the pairing by index depends on.
    CObjPtCloud moved = cloud;
    motion.Apply(moved);
    return moved;
}

// ---- axes and frames -----------------------------------------------------------------

TEST(JawAlignPartAxes, AxesFollowTheLongestRowChordInThePlaneOfTheNormal)
{
    // A plane tilted along the rows: the chord rises, the projection onto
    // the plane of the normal (0, 0, 1) takes the rise out.
    CObjPtCloud cloud;
    // The rows get shorter, with 5, 4 and 3 points, so row 0 alone has the longest chord, from (0,
    // 0, 0) to (4, 0, 1.2). Taking out the part along the normal leaves (4, 0, 0), hence the
    // direction (1, 0, 0), and (1, 0, 0) × (0, 0, 1) = (0, -1, 0) for the cross axis.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5 - r; ++c) {
            const float p[3] = {static_cast<float>(c), 0.5f * static_cast<float>(r), 0.3f * static_cast<float>(c)};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            cloud.AddPoint(CORVAPt::At(p, (r << 16) | c, n));
        }
    cloud.ComputeBoundingBox();
    CORVAJawAlignTools tools;
    float c[3], d[3], n[3];
    ASSERT_EQ(tools.GetPartAxes(cloud, c, d, n), 0);
    EXPECT_NEAR(d[0], 1.0f, 1e-6f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    EXPECT_NEAR(n[2], 1.0f, 1e-6f);
    // cross = direction × normal
    EXPECT_NEAR(c[1], -1.0f, 1e-6f);

    // The frame at P takes P to the origin and the axes onto x, y, z.
    const float P[3] = {2.0f, 0.5f, 0.6f};
    // P is the point at row 1, column 2 of the cloud. The rows of R are cross, direction and
    // normal in this order, so cross goes to x and direction to y. The order matters: (0, -1, 0) ×
    // (1, 0, 0) = (0, 0, 1), a proper rotation, while swapping the first two would give a mirror
    // image.
    CORVAScanTransform frame;
    ASSERT_EQ(tools.GetPartFrameAt(cloud, P, frame.R, frame.t), 0);
    float out[3];
    frame.ApplyToPoint(P, out);
    for (float v : out)
        EXPECT_NEAR(v, 0.0f, 1e-6f);
    frame.ApplyToNormal(c, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    frame.ApplyToNormal(d, out);
    EXPECT_NEAR(out[1], 1.0f, 1e-6f);

    // The unprojected chord keeps its rise.
    float raw[3];
    // The chord (4, 0, 1.2) is only scaled to unit length here, so its z part is 0.3 / √1.09 ≈
    // 0.287. This tells the two functions apart: the part axes drop the rise, this one reports it.
    ASSERT_EQ(tools.GetLongestRowDirection(cloud, raw), 0);
    EXPECT_NEAR(raw[2], 0.3f / std::sqrt(1.09f), 1e-5f);
}

TEST(JawAlignPartAxes, FailWithoutTwoPointsInOneRow)
{
    CObjPtCloud cloud;
    // Four rows with one point each, all in column 0. There are points and normals enough, but no
    // row has a second point to span a chord, so the failure comes from the missing direction
    // alone.
    for (int r = 0; r < 4; ++r) {
        const float p[3] = {0.0f, static_cast<float>(r), 0.0f};
        const float n[3] = {0.0f, 0.0f, 1.0f};
        cloud.AddPoint(CORVAPt::At(p, r << 16, n));
    }
    cloud.ComputeBoundingBox();
    CORVAJawAlignTools tools;
    float c[3], d[3], n[3];
    EXPECT_EQ(tools.GetPartAxes(cloud, c, d, n), -1);
    CObjPtCloud empty;
    EXPECT_EQ(tools.GetPartAxes(empty, c, d, n), -1);
    float R[9], t[3];
    // The frame is built from the part axes, so it has to pass their failure on and not hand out a
    // rotation made from axes that were never found.
    EXPECT_EQ(tools.GetPartFrameAt(cloud, c, R, t), -1);
}

TEST(JawAlignPartAxes, InvertTransformUndoesIt)
{
    CORVAScanTransform motion = SmallMotion();
    // The inversion works in place on R and t, so it starts from a copy and leaves the motion for
    // the comparison. The translation of the inverse is -Rᵀt; merely negating t would leave a
    // remainder that the length check catches.
    CORVAScanTransform inverse = motion;
    CORVAJawAlignTools::InvertTransform(inverse.R, inverse.t);
    const CORVAScanTransform both = inverse.After(motion);
    EXPECT_NEAR(both.RotationAngleDeg(), 0.0f, 1e-3f);
    EXPECT_NEAR(both.TranslationLength(), 0.0f, 1e-5f);
}

// ---- registration of parts -------------------------------------------------------------

TEST(JawAlignBestFit, BestFitPartBringsAKnownOffsetBack)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud fixed = MakeOrderedCloud(0, 60, 0, 60);
    CObjPtCloud part = MakeOrderedCloud(15, 30, 12, 36);
    CObjPtCloud moving = MovedCopy(part, OffsetAcrossTheSurface());
    // The tags hold the raster positions of the fixed scan, and further fits against the same
    // cloud read them again. They are recorded before the call and compared point by point at the
    // end, so a fit that uses them as scratch space must restore them.
    const std::vector<int32_t> tags = [&] {
        std::vector<int32_t> t;
        for (const CORVAPt& p : fixed.m_vPoints)
            t.push_back(p.tag);
        return t;
    }();
    CORVAJawAlignTools tools;
    CORVAScanTransform fit;
    int32_t count = 0;
    // Starts at -1, a value no mean distance can have, so the later check for at least 0 also
    // proves that the fit wrote its result.
    float average = -1.0f;
    ASSERT_EQ(tools.BestFitPart(moving, fixed, fit.R, fit.t, count, average), 0);
    // The first level applied once: applied twice it would carry the part
    // past its place by the whole offset, out of the second level's reach.
    EXPECT_LT(LargestError(moving, fit, part), 0.05f);
    EXPECT_GT(count, 49);
    EXPECT_GE(average, 0.0f);
    EXPECT_LT(average, 0.05f);
    EXPECT_TRUE(log.Contains("Best-Fit-Regi")) << log.Text();
    for (size_t i = 0; i < tags.size(); ++i)
        ASSERT_EQ(fixed.m_vPoints[i].tag, tags[i]);
}

TEST(JawAlignBestFit, PlacementRuleOfTheFiveStarts)
{
    struct Case {
        int32_t count;
        float average;
        int32_t bestCount;
        float bestAverage;
        bool replaces;
    };
    // Together the cases fix one rule. Fewer than 50 points never win; otherwise a run wins if 95
    // % of its count still exceeds the best count, or if its count exceeds 95 % of the best and it
    // is closer. The starting best of 0 points at -1 cannot be beaten on distance, so the first
    // run gets in by count: 50 · 0.95 = 47.5 > 0.
    const Case cases[] = {
        {50, 0.5f, 0, -1.0f, true},          // the first run above 49 points
        {49, 0.01f, 0, -1.0f, false},        // 49 are never enough
        {1040, 0.10f, 1000, 0.20f, true},    // more points, closer
        {1040, 0.30f, 1000, 0.20f, false},   // more points, farther
        {1060, 0.30f, 1000, 0.20f, true},    // 1060 · 0.95 > 1000, distance aside
        {960, 0.10f, 1000, 0.20f, true},     // 960 > 950 and closer
        {950, 0.10f, 1000, 0.20f, false},    // 950 is not above 0.95 · 1000
    };
    for (const Case& c : cases)
        EXPECT_EQ(CORVAJawAlignTools::ReplacesBestPlacement(c.count, c.average, c.bestCount, c.bestAverage), c.replaces)
            << c.count << " " << c.average << " against " << c.bestCount << " " << c.bestAverage;
}

TEST(JawAlignBestFit, AlignPartTriesFiveStartsAndKeepsTheBest)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud fixed = MakeOrderedCloud(0, 60, 0, 60);
    CObjPtCloud part = MakeOrderedCloud(15, 30, 12, 36);
    CObjPtCloud moving = MovedCopy(part, SmallMotion());
    moving.m_nScanGridSize = (60 << 16) | 60;
    CORVAJawAlignTools tools;
    CObjPtCloud result;
    ASSERT_EQ(tools.AlignPart(moving, 1.0f, fixed, result), 0);
    ASSERT_EQ(result.GetNumPoints(), part.GetNumPoints());
    // A default transform is the identity. The result's points are already in place and are
    // compared as they are, while the stored frame is applied to the unplaced input below. Both
    // have to land on the part, or points and frame would tell different stories.
    CORVAScanTransform none;
    EXPECT_LT(LargestError(result, none, part), 0.05f);
    // The stored frame is the transform found.
    CORVAScanTransform frame;
    result.GetFrameRotation(frame.R);
    result.GetFrameTranslation(frame.t);
    EXPECT_LT(LargestError(moving, frame, part), 0.05f);
    EXPECT_EQ(result.m_nScanGridSize, moving.m_nScanGridSize);
    // Each search begins where the previous label was found, so the five starts must appear in
    // this order and not merely somewhere in the log. The unshifted start comes last.
    size_t at = 0;
    for (const char* start : {"(-1,0): ", "(1,0): ", "(0,-1): ", "(0,1): ", "(0,0): "}) {
        at = log.Text().find(start, at);
        ASSERT_NE(at, std::string::npos) << start << log.Text();
    }
    EXPECT_TRUE(log.Contains("C = ")) << log.Text();
}

TEST(JawAlignBestFit, AlignPartFailsWhenNoStartFindsFiftyPairs)
{
    CObjPtCloud fixed = MakeOrderedCloud(0, 60, 0, 60);
    // The points lie exactly on the fixed surface, so distance cannot be the cause of failure.
    // With 40 points no start can reach the 50 pairs a placement needs, and the result has to stay
    // empty.
    CObjPtCloud moving = MakeOrderedCloud(20, 4, 20, 10);   // 40 points
    CORVAJawAlignTools tools;
    CObjPtCloud result;
    EXPECT_EQ(tools.AlignPart(moving, 1.0f, fixed, result), -1);
    EXPECT_EQ(result.GetNumPoints(), 0);
}

TEST(JawAlignBestFit, AlignPartByModeRunsTheStepsItNames)
{
    CObjPtCloud fixed = MakeOrderedCloud(0, 60, 0, 60);
    CObjPtCloud part = MakeOrderedCloud(15, 30, 12, 36);
    CObjPtCloud moving = MovedCopy(part, SmallMotion());
    CORVAJawAlignTools tools;
    // Reads the frame stored in a result, the transform from the input to the placed part.
    // Applying it to the unplaced cloud checks it separately from the moved points.
    const auto frameOf = [](const CObjPtCloud& cloud) {
        CORVAScanTransform frame;
        cloud.GetFrameRotation(frame.R);
        cloud.GetFrameTranslation(frame.t);
        return frame;
    };

    // Any other mode: a plain copy.
    CObjPtCloud copy;
    // In binary, 7 contains both 1 and 2, yet neither step may run. The mode is therefore a plain
    // value to compare and not a set of flags; testing it bit by bit would move the part here.
    ASSERT_EQ(tools.AlignPartByMode(moving, fixed, copy, 7), 0);
    EXPECT_LT(LargestError(copy, CORVAScanTransform(), moving), 1e-6f);

    // Pre-registration only: the frames at the two centres.
    CObjPtCloud pre;
    ASSERT_EQ(tools.AlignPartByMode(moving, fixed, pre, 1), 0);
    float centre[3];
    moving.GetCenter(centre);
    CORVAScanTransform expected;
    // The expected frame comes from the same pre-registration step, called directly at the moving
    // part's centre. This checks that the mode runs this step with that centre and stores its
    // outcome, not how good the placement is.
    ASSERT_EQ(tools.PreRegisterPart(moving, centre, fixed, expected.R, expected.t), 0);
    EXPECT_LT(LargestError(moving, frameOf(pre), MovedCopy(moving, expected)), 1e-5f);

    // Best fit only: the offset comes back.
    CObjPtCloud fitted;
    ASSERT_EQ(tools.AlignPartByMode(moving, fixed, fitted, 2), 0);
    EXPECT_LT(LargestError(fitted, CORVAScanTransform(), part), 0.05f);
    EXPECT_LT(LargestError(moving, frameOf(fitted), part), 0.05f);
}

TEST(JawAlignBestFit, RefineByBestFitChangesTheTransformOnlyOnSuccess)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud fixed = MakeOrderedCloud(0, 60, 0, 60);
    CObjPtCloud part = MakeOrderedCloud(15, 30, 12, 36);
    CObjPtCloud moving = MovedCopy(part, SmallMotion());
    CORVAJawAlignTools tools;
    // The exact answer is the inverse of the motion. Each point starts off by the nudge, about
    // 0.122, which is more than the 0.05 allowed, so a call that left the transform alone would
    // fail the first check.
    CORVAScanTransform start = SmallMotion().Inverse();
    const float nudge[3] = {0.1f, 0.05f, -0.05f};
    for (int k = 0; k < 3; ++k)
        start.t[k] += nudge[k];
    CORVAScanTransform refined = start;
    tools.RefineByBestFit(moving, fixed, 20, 10.0f, refined.R, refined.t);
    EXPECT_LT(LargestError(moving, refined, part), 0.05f);
    EXPECT_TRUE(log.Contains("****** Final BF-Regi: cor pts = ")) << log.Text();

    // Far outside any search radius: no pairs, the transform stays.
    CORVAScanTransform away = start;
    // The fixed scan is only about 12 wide, so at 500 above it no point finds a partner. The
    // transform is both input and output, and the caller's start must survive a failed fit.
    away.t[2] += 500.0f;
    const CORVAScanTransform before = away;
    tools.RefineByBestFit(moving, fixed, 20, 10.0f, away.R, away.t);
    // Compared for exact equality on purpose. A transform that was recomputed and written back
    // with small rounding differences would count as changed.
    EXPECT_TRUE(std::equal(away.R, away.R + 9, before.R));
    EXPECT_TRUE(std::equal(away.t, away.t + 3, before.t));
}

// ---- display meshes, frames and the filter --------------------------------------------

TEST(JawAlignDisplay, PartDisplayMeshLiesJustAboveThePart)
{
    CObjPtCloud part = MakeOrderedCloud(0, 10, 0, 10, 10, 10);
    CORVAJawAlignTools tools;
    CObjTriMesh mesh;
    tools.MakePartDisplayMesh(part, mesh);
    ASSERT_GT(mesh.GetNumTriangles(), 0);
    ASSERT_EQ(mesh.GetNumPoints(), part.GetNumPoints());
    // Only the sum of the vertex normals is formed, without dividing by their number. The lift
    // below is the projection on this vector divided by its length, so the scale cancels out.
    float mean[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& v : mesh.m_vPoints) {
        mean[0] += v.nx;
        mean[1] += v.ny;
        mean[2] += v.nz;
    }
    const float len = std::hypot(mean[0], mean[1], mean[2]);
    // Every vertex moved by 0.05 along the mean normal (vertices keep their
    // tags, so they are found by raster position).
    for (const CORVAPt& v : mesh.m_vPoints) {
        // The mesh may list its vertices in another order than the cloud, so index i need not be
        // the same point in both. The tag names the raster cell and is unique within the part,
        // which makes it the reliable key.
        const auto it = std::find_if(part.m_vPoints.begin(), part.m_vPoints.end(),
                                     [&](const CORVAPt& p) { return p.tag == v.tag; });
        ASSERT_NE(it, part.m_vPoints.end());
        const float lift = ((v.x - it->x) * mean[0] + (v.y - it->y) * mean[1] + (v.z - it->z) * mean[2]) / len;
        EXPECT_NEAR(lift, 0.05f, 1e-5f);
    }

    // A part without a raster gives no display.
    CObjPtCloud loose = part;
    // The points and tags are still there, only the raster size is gone. Without it there is no
    // grid to mesh, and the output has to stay empty.
    loose.m_nScanGridSize = 0;
    CObjTriMesh none;
    tools.MakePartDisplayMesh(loose, none);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST(JawAlignDisplay, TheViewTurnsOntoThePartAndShowsFrameAxes)
{
    orvena::test::RecordingView view;
    CORVAJawAlignTools tools;
    // The drawing helpers are run with a view but without a document, so neither of the two called
    // here may depend on one.
    tools.m_pDoc = nullptr;
    tools.m_pView = &view;
    // A flat part facing +z with its rows along y: the eye looks down its
    // normal, the rows run up the screen.
    CObjPtCloud cloud;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const float p[3] = {0.5f * static_cast<float>(r), static_cast<float>(c), 0.0f};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            cloud.AddPoint(CORVAPt::At(p, (r << 16) | c, n));
        }
    cloud.m_nScanGridSize = (4 << 16) | 6;
    CObjTriMesh mesh;
    CORVAMeshPoints().MeshGridCloud(cloud, mesh, true, -1.0f, false);
    ASSERT_GT(mesh.GetNumTriangles(), 0);
    tools.ViewAlongPart(mesh);
    float eye[3];
    view.GetViewDirection(eye);
    EXPECT_NEAR(eye[2], 1.0f, 1e-5f);

    // Rows of R from the frame's origin, in the palette colours 0, 3 and 2.
    const CORVAScanTransform frame = SmallMotion();
    tools.DrawFrameAxes(frame.R, frame.t);
    const auto& lines = view.GetMarkerLines();
    ASSERT_EQ(lines.size(), 3u);
    // The origin of the frame is the point p with R · p + t = 0, which is the translation of the
    // inverse. Each line starts there and runs one unit along a row of R, the direction that the
    // frame maps onto x, y or z. The first three values of ends are the start, the last three the
    // end.
    const CORVAScanTransform inverse = frame.Inverse();
    const int palette[3] = {0, 3, 2};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lines[r].ends[k], inverse.t[k], 1e-5f);
            EXPECT_NEAR(lines[r].ends[3 + k] - lines[r].ends[k], frame.R[3 * r + k], 1e-5f);
        }
        EXPECT_EQ(lines[r].lineWidth, 3.0f);
        EXPECT_EQ(lines[r].colour, CORVAView::GetPaletteColor(palette[r]));
    }
}

TEST(JawAlignFilter, PreprocessAndMeshKeepsTheRasterOfItsInput)
{
    orvena::test::MonitorCapture log;
    // Rows and columns differ in number, so a raster with its two halves swapped would be noticed.
    CObjTriMesh scan = MakeOrderedMesh(60, 80);
    const int32_t raster = scan.m_nScanGridSize;
    ASSERT_EQ(raster, (60 << 16) | 80);
    CORVAJawAlignTools tools;
    CObjTriMesh result;
    // The numbers are smoothing mask, skip, meshing factor and smallest part in triangles, in the
    // order of the filter dialog. With skip 2 the tags count the thinned 30 × 40 raster while the
    // size field keeps 60 × 80, so a reader of the result must not take the tags for cells of the
    // input.
    ASSERT_EQ(tools.PreprocessAndMesh(scan, result, 3, 2, 6.0f, 100), 0);
    EXPECT_EQ(result.m_nScanGridSize, raster);
    ASSERT_GT(result.GetNumTriangles(), 100);
    // Every second row and column: tags of the thinned raster, inside the input's.
    EXPECT_LE(result.GetNumPoints(), 30 * 40);
    for (const CORVAPt& v : result.m_vPoints) {
        // The tag is made unsigned before the shift, so a row above 32767 would not come out
        // negative and slip under the limit.
        EXPECT_LT(static_cast<uint32_t>(v.tag) >> 16, 30u);
        EXPECT_LT(static_cast<uint32_t>(v.tag) & 0xFFFFu, 40u);
    }
    EXPECT_TRUE(log.Contains("Preprocessing: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Meshing: ")) << log.Text();

    // A point cloud takes the same path; a part under the minimum goes.
    CObjPtCloud cloud = MakeOrderedCloud(0, 60, 0, 80, 60, 80);
    CObjTriMesh fromCloud;
    ASSERT_EQ(tools.PreprocessAndMesh(cloud, fromCloud, 3, 2, 6.0f, 100), 0);
    EXPECT_EQ(fromCloud.GetNumTriangles(), result.GetNumTriangles());
    CObjTriMesh nothingLeft;
    // A 30 × 40 raster holds at most 29 · 39 · 2 = 2262 triangles, so a minimum of 100000 removes
    // everything. That still counts as success; callers have to look at the triangle count to
    // notice an empty mesh.
    ASSERT_EQ(tools.PreprocessAndMesh(cloud, nothingLeft, 3, 2, 6.0f, 100000), 0);
    EXPECT_EQ(nothingLeft.GetNumTriangles(), 0);

    // Neither cloud nor mesh: failure.
    CObjPlane plane(0);
    CObjTriMesh out;
    EXPECT_EQ(tools.PreprocessAndMesh(plane, out, 3, 2, 6.0f, 1), -1);
}

TEST(JawAlignFilter, TheBuccalViewKeepsItsRasterThroughTheFilter)
{
    const orvena::test::BuccalScans scans = orvena::test::MakeBuccalScans();
    CObjTriMesh buccal = scans.buccal;
    const uint32_t raster = static_cast<uint32_t>(buccal.m_nScanGridSize);
    const uint32_t height = raster >> 16, width = raster & 0xFFFFu;
    ASSERT_GT(height, 0u);
    CORVAJawAlignTools tools;
    CObjTriMesh filtered;
    ASSERT_EQ(tools.PreprocessAndMesh(buccal, filtered, 3, 2, 6.0f, 1000), 0);
    EXPECT_EQ(static_cast<uint32_t>(filtered.m_nScanGridSize), raster);
    ASSERT_GT(filtered.GetNumTriangles(), 1000);
    // Every vertex carries a position of the thinned raster, which lies inside
    // the view's, with its normal.
    for (const CORVAPt& v : filtered.m_vPoints) {
        // Halving rounds up because thinning keeps cell 0: of 61 rows, the rows 0, 2, … 60 remain,
        // which is 31 = (61 + 1) / 2.
        ASSERT_LT(static_cast<uint32_t>(v.tag) >> 16, (height + 1) / 2);
        ASSERT_LT(static_cast<uint32_t>(v.tag) & 0xFFFFu, (width + 1) / 2);
        ASSERT_NEAR(std::hypot(v.nx, v.ny, v.nz), 1.0f, 1e-3f);
    }
    // A copy moved by a stored frame keeps the raster too.
    CObjTriMesh source;
    const CORVAScanTransform frame = SmallMotion();
    source.SetFrameRotation(frame.R);
    source.SetFrameTranslation(frame.t);
    CObjTriMesh moved;
    tools.ApplyObjectFrame(filtered, source, moved);
    EXPECT_EQ(moved.m_nScanGridSize, filtered.m_nScanGridSize);
    ASSERT_EQ(moved.GetNumPoints(), filtered.GetNumPoints());
    for (size_t i = 0; i < moved.m_vPoints.size(); ++i)
        ASSERT_EQ(moved.m_vPoints[i].tag, filtered.m_vPoints[i].tag);
}

TEST(JawAlignFrames, ApplyObjectFrameMovesByTheSourceFrameAndKeepsTheOwn)
{
    CObjPtCloud cloud = MakeOrderedCloud(0, 5, 0, 5);
    // The own frame is the inverse of the applied one, so each possible mix-up shows. Storing the
    // applied frame would give the motion, and chaining the two would give the identity; neither
    // equals the own frame checked below.
    const CORVAScanTransform own = SmallMotion().Inverse();
    cloud.SetFrameRotation(own.R);
    cloud.SetFrameTranslation(own.t);
    CObjPtCloud source;
    const CORVAScanTransform frame = SmallMotion();
    source.SetFrameRotation(frame.R);
    source.SetFrameTranslation(frame.t);
    CORVAJawAlignTools tools;
    CObjPtCloud result;
    tools.ApplyObjectFrame(cloud, source, result);
    ASSERT_EQ(result.GetNumPoints(), cloud.GetNumPoints());
    const CObjPtCloud expected = MovedCopy(cloud, frame);
    EXPECT_LT(LargestError(result, CORVAScanTransform(), expected), 1e-5f);
    EXPECT_EQ(result.m_nScanGridSize, cloud.m_nScanGridSize);
    float R[9], t[3];
    result.GetFrameRotation(R);
    result.GetFrameTranslation(t);
    EXPECT_TRUE(std::equal(R, R + 9, own.R));
    EXPECT_TRUE(std::equal(t, t + 3, own.t));

    CObjTriMesh mesh = MakeOrderedMesh(6, 6);
    CObjTriMesh movedMesh;
    tools.ApplyObjectFrame(mesh, source, movedMesh);
    ASSERT_EQ(movedMesh.GetNumPoints(), mesh.GetNumPoints());
    EXPECT_EQ(movedMesh.m_nScanGridSize, mesh.m_nScanGridSize);
    float p[3] = {mesh.m_vPoints[7].x, mesh.m_vPoints[7].y, mesh.m_vPoints[7].z};
    // Input and output are the same array, so the transform must read all three coordinates before
    // it writes the first.
    frame.ApplyToPoint(p, p);
    EXPECT_NEAR(movedMesh.m_vPoints[7].x, p[0], 1e-5f);
    EXPECT_NEAR(movedMesh.m_vPoints[7].z, p[2], 1e-5f);
}

// ---- commands through the scripted user interface -----------------------------------------

class JawAlignToolCommandTest : public orvena::test::ScannerCommandTest {
protected:
    // The dispatcher is shared by the whole test program. Registering here and unregistering in
    // the destructor keeps the handlers from reaching tests that run afterwards.
    JawAlignToolCommandTest() { orvena::scanners::RegisterJawAlignToolCommands(); }
    ~JawAlignToolCommandTest() override
    {
        for (int id : {cmd::JawAlignFilter, cmd::JawAlignAlignParts, cmd::JawAlignApplyTrafo})
            CORVADispatcher::Unregister(id);
    }

    CObjPlane* AddPlane(const std::string& name)
    {
        // A plane is an object without points, which gives the commands a selected item they
        // cannot process.
        auto* plane = new CObjPlane(0);
        doc.AddObject(nullptr, plane, 0);
        plane->SetName(name);
        return plane;
    }
};

TEST_F(JawAlignToolCommandTest, FilterMeshesEveryScanAndNamesTheOthers)
{
    using D = CORVAJawAlignFilterDlg;
    CObjTriMesh* scan = Add(MakeOrderedMesh(80, 80), "scan");
    CObjPlane* loose = AddPlane("loose");

    // Returning false cancels the dialog. The command must then end before it changes the
    // document, so both objects are still the only ones.
    log.services.ui.ExpectDialog(D::IDD, [](DialogModel&) { return false; });
    Run(cmd::JawAlignFilter, {scan, loose});
    EXPECT_EQ(Count(), 2);

    log.services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Filter Scans");
        EXPECT_EQ(m.GetInt(D::IDC_SMOOTHING_MASK), 3);
        EXPECT_EQ(m.GetInt(D::IDC_SKIP), 2);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_MESHING_FACTOR)), 6.0f);
        EXPECT_EQ(m.GetInt(D::IDC_MIN_SIZE_SPLIT), 1000);
        EXPECT_FALSE(m.GetBool(D::IDC_KEEP_OLD_DATA));
        return true;
    });
    // The script is set up before the command runs, as dialog and message both appear inside it.
    // The plane fails with a message naming it, and the scan is filtered all the same.
    log.services.ui.ExpectMessage("Error filtering loose");
    Run(cmd::JawAlignFilter, {scan, loose});
    EXPECT_TRUE(log.services.ui.Done());
    const auto filtered = WithStatus("Filtered");
    ASSERT_EQ(filtered.size(), 1u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(filtered[0]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "scan");
    EXPECT_EQ(mesh->m_nScanGridSize, (80 << 16) | 80);
    // The smallest part is 1000 triangles by default. The 80 × 80 scan thins to 40 × 40 cells with
    // room for 39 · 39 · 2 = 3042 triangles, so it stays above this limit.
    EXPECT_GE(mesh->GetNumTriangles(), 1000);
    // The scan left into the undo step; the failed object stayed.
    EXPECT_EQ(Count(), 2);
    // Adding the mesh and removing the scan form one undo step. The count is 2 before and after,
    // so it is the vanished status that shows the step was taken back.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(WithStatus("Filtered").empty());
}

TEST_F(JawAlignToolCommandTest, AlignPartsPlacesTheMovingPartOnTheFixedOne)
{
    using D = CORVAJawAlignPartRegiDlg;
    CObjPtCloud* fixed = Add(MakeOrderedCloud(0, 60, 0, 60), "fixed");
    CObjPtCloud part = MakeOrderedCloud(15, 30, 12, 36);
    CObjPtCloud* moving = Add(MovedCopy(part, SmallMotion()), "moving");
    // Its 40 points are too few for a placement, so the single aligned result must stem from the
    // moving part. Being selected, it is also not offered as the fixed part, which leaves one
    // candidate and no question to the user.
    CObjPtCloud* tiny = Add(MakeOrderedCloud(20, 4, 20, 10), "tiny");
    (void)fixed;

    // The only other cloud is taken at once; "tiny" is in the selection.
    log.services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Align Part");
        EXPECT_TRUE(m.GetBool(D::IDC_PRE_REGISTRATION));
        EXPECT_TRUE(m.GetBool(D::IDC_BEST_FIT_REGISTRATION));
        EXPECT_FALSE(m.GetBool(D::IDC_KEEP_OLD_DATA));
        m.SetBool(D::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    Run(cmd::JawAlignAlignParts, {moving, tiny});
    EXPECT_TRUE(log.services.ui.Done());
    const auto aligned = WithStatus("Aligned");
    ASSERT_EQ(aligned.size(), 1u);
    auto* result = dynamic_cast<CObjPtCloud*>(aligned[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "moving");
    EXPECT_LT(LargestError(*result, CORVAScanTransform(), part), 0.05f);
    // Three clouds plus the result, because the dialog was told to keep the old data.
    EXPECT_EQ(Count(), 4);
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(WithStatus("Aligned").empty());
}

TEST_F(JawAlignToolCommandTest, AlignPartsWithoutEnoughPairsAddsNothing)
{
    Add(MakeOrderedCloud(0, 60, 0, 60), "fixed");
    CObjPtCloud* tiny = Add(MakeOrderedCloud(20, 4, 20, 10), "tiny");
    // The defaults are accepted as they are, old data not kept included. When no part can be
    // placed, the selected cloud must still stay in the document.
    log.services.ui.ExpectDialog(CORVAJawAlignPartRegiDlg::IDD, [](DialogModel&) { return true; });
    log.services.ui.ExpectMessage("Aligning parts failed!");
    Run(cmd::JawAlignAlignParts, {tiny});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(WithStatus("Aligned").empty());
}

TEST_F(JawAlignToolCommandTest, ApplyTrafoTwiceMovesTwice)
{
    // Kept outside the document as the reference for both runs, as the second run has to be
    // compared with the unmoved points.
    CObjPtCloud original = MakeOrderedCloud(0, 5, 0, 5);
    CObjPtCloud* cloud = Add(CObjPtCloud(original), "cloud");
    const CORVAScanTransform frame = SmallMotion();
    CObjTriMesh* source = Add(orvena::test::MakeGrid(3, 3), "frame");
    source->SetFrameRotation(frame.R);
    source->SetFrameTranslation(frame.t);

    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Apply Trafo");
        EXPECT_FALSE(m.GetBool(pdlg::KeepOldDataCheck));
        m.SetBool(pdlg::KeepOldDataCheck, true);
        return true;
    });
    RunSecondStage(cmd::JawAlignApplyTrafo, {cloud}, {source});
    auto once = WithStatus("transformed");
    ASSERT_EQ(once.size(), 1u);
    auto* first = dynamic_cast<CObjPtCloud*>(once[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "cloud");
    EXPECT_LT(LargestError(*first, CORVAScanTransform(), MovedCopy(original, frame)), 1e-5f);
    EXPECT_EQ(first->m_nScanGridSize, original.m_nScanGridSize);
    // The copy keeps the cloud's own frame (the identity), not the one applied.
    float R[9], t[3];
    first->GetFrameRotation(R);
    first->GetFrameTranslation(t);
    EXPECT_EQ(R[0], 1.0f);
    EXPECT_EQ(R[1], 0.0f);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(Count(), 3);

    // The check box is left alone this time and is off by default, so the first copy is replaced
    // by the second.
    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    RunSecondStage(cmd::JawAlignApplyTrafo, {first}, {source});
    EXPECT_TRUE(log.services.ui.Done());
    // The first copy left into the undo step (not kept this time).
    const auto twice = WithStatus("transformed");
    ASSERT_EQ(twice.size(), 1u);
    ASSERT_NE(twice[0], first);
    auto* second = dynamic_cast<CObjPtCloud*>(twice[0]);
    ASSERT_NE(second, nullptr);
    // The second run moves points that have already moved once, so the motion counts twice. The
    // limit is ten times wider than after one run because rounding errors of two passes add up.
    EXPECT_LT(LargestError(*second, CORVAScanTransform(), MovedCopy(original, frame.After(frame))), 1e-4f);

    doc.m_Undo.Undo();
    const auto back = WithStatus("transformed");
    ASSERT_EQ(back.size(), 1u);
    // Comparing pointers shows that undo returns the very object and not a copy. The undo step
    // holds the removed object meanwhile, which is why the pointer may be used after the second
    // run.
    EXPECT_EQ(back[0], first);
}

TEST_F(JawAlignToolCommandTest, ApplyTrafoOffersTheSelectionItselfAsFrameSource)
{
    // Nothing is excluded: the selected mesh is the one candidate and is
    // taken at once, so it moves by its own frame. A plane in the selection
    // has no points to copy and is passed over.
    CObjTriMesh* mesh = Add(MakeOrderedMesh(4, 4), "mesh");
    const CORVAScanTransform frame = SmallMotion();
    mesh->SetFrameRotation(frame.R);
    mesh->SetFrameTranslation(frame.t);
    CObjPlane* plane = AddPlane("plane");
    log.services.ui.ExpectDialog(pdlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    Run(cmd::JawAlignApplyTrafo, {mesh, plane});
    EXPECT_TRUE(log.services.ui.Done());
    const auto copies = WithStatus("transformed");
    ASSERT_EQ(copies.size(), 1u);
    auto* copy = dynamic_cast<CObjTriMesh*>(copies[0]);
    ASSERT_NE(copy, nullptr);
    // The mesh has left the document by now but lives on in the undo step, so its unmoved vertices
    // can still be read for the expected position.
    float p[3] = {mesh->m_vPoints[5].x, mesh->m_vPoints[5].y, mesh->m_vPoints[5].z};
    frame.ApplyToPoint(p, p);
    EXPECT_NEAR(copy->m_vPoints[5].x, p[0], 1e-5f);
    EXPECT_NEAR(copy->m_vPoints[5].y, p[1], 1e-5f);
    EXPECT_EQ(copy->m_nScanGridSize, mesh->m_nScanGridSize);
    // The mesh left for its copy; the plane stayed.
    EXPECT_EQ(Count(), 2);
}

}   // namespace
