/*
 * Runs the direction search, the depth tagging and the block-out of CORVAKerbixCore on small
 * analytic shapes, with a scripted undercut analysis so that each outcome, including exceptions,
 * can be forced. A test sets the script first, calls the core or the step driver, then compares
 * the outputs and what the script recorded with values worked out by hand. The first fixture
 * installs the script for the core and restores the previous analysis afterwards; the second adds
 * a document and drives the same steps through TrayStepDriver. The dome's vertex tags encode the
 * vertex index, which lets a test trace an output vertex back to its source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

using namespace orvena::test;

// 12 degrees is about 0.2094 rad, with sine 0.2079 and cosine 0.9781, so the tilted axis is about
// (0, -0.2079, 0.9781).
constexpr float TiltRad = 12.0f * 3.14159265f / 180.0f;

// Turns points and normals about the x axis by the angle.
void TiltAboutX(CObjTriMesh& mesh, float angle)
{
    // A positive angle takes +z towards -y: (y, z) = (0, 1) becomes (-s, c), which is what
    // TiltedAxis returns. The two functions must keep the same sign convention.
    const float c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](float& y, float& z) {
        // Both old values are saved because the new z still needs the y from before the turn.
        const float y0 = y, z0 = z;
        y = c * y0 - s * z0;
        z = s * y0 + c * z0;
    };
    for (CORVAPt& p : mesh.m_vPoints) {
        turn(p.y, p.z);
        turn(p.ny, p.nz);
    }
    // Triangles hold normals of their own, which have to follow the points. The x components stay
    // as they are in a turn about x.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        turn(t.ny, t.nz);
    // The box and the grid describe the positions before the turn, so the box is computed again
    // and the grid dropped.
    mesh.ComputeBoundingBox();
    mesh.DeleteMeshGrid();
}

// The +z axis after TiltAboutX(TiltRad).
std::array<float, 3> TiltedAxis() { return {0.0f, -std::sin(TiltRad), std::cos(TiltRad)}; }

// With d of unit length this is the signed height in the plane stack across d, measured from the
// origin.
float Along(const CORVAPt& p, const std::array<float, 3>& d) { return p.x * d[0] + p.y * d[1] + p.z * d[2]; }

float MinAlong(const CObjTriMesh& mesh, const std::array<float, 3>& d)
{
    // A mesh without points returns this start value, the largest float.
    float lowest = std::numeric_limits<float>::max();
    for (const CORVAPt& p : mesh.m_vPoints)
        lowest = std::min(lowest, Along(p, d));
    return lowest;
}

// A dome of radius 5 open at its rim (fine enough that the level cuts keep
// its rim a real opening).
CObjTriMesh Dome() { return MakeHemisphere(40, 72, 5.0f); }

// The dome tilted 12° about x; vertex tags i + 5.
CObjTriMesh TiltedDome()
{
    // The tags are set after the turn and run from 5 upwards, so none equals the -1 used for "no
    // source vertex", and tag - 5 gives the index back: vertex 7 carries 12.
    CObjTriMesh dome = Dome();
    TiltAboutX(dome, TiltRad);
    for (size_t i = 0; i < dome.m_vPoints.size(); ++i)
        dome.m_vPoints[i].tag = static_cast<int32_t>(i) + 5;
    return dome;
}

// The analyser scripted: what each operation returns, and what it was given.
class ScriptedAnalysis : public ITrayUndercutAnalysis {
public:
    // Cancel raises CCancelException and Other a std::runtime_error, so the tests can tell whether
    // both kinds are caught.
    enum class Throw { Nothing, Cancel, Other };

    int FindOptimalDirection(CObjTriMesh& mesh, float resolution, int mode, float* direction) override
    {
        // The counter and the arguments are recorded before Raise, so a call that throws still
        // counts.
        ++findCalls;
        findResolution = resolution;
        findMode = mode;
        findVertices = mesh.GetNumPoints();
        Raise(findThrows);
        // The direction is written even when findResult reports a failure. A caller that ignores
        // the return code would therefore go on with a usable-looking direction, and the failure
        // tests would show it.
        std::copy(found.begin(), found.end(), direction);
        return findResult;
    }
    int ShowUndercuts(CObjTriMesh& mesh, const float* direction, std::vector<float>& depths,
                      float& largestBorderDepth) override
    {
        ++showCalls;
        // A full copy, since the tests look at the coordinates after the caller's mesh may be
        // gone. It costs one mesh copy per call and holds just the latest one.
        shown = mesh;
        shownDirection = {direction[0], direction[1], direction[2]};
        Raise(showThrows);
        // Without a depth function every vertex gets depth 0; the loop condition tests the
        // function object as well as the index. Depths are filled in even if showResult is a
        // failure.
        depths.assign(mesh.m_vPoints.size(), 0.0f);
        for (size_t i = 0; i < depths.size() && depth; ++i)
            depths[i] = depth(static_cast<int>(i));
        largestBorderDepth = 0.0f;
        return showResult;
    }
    int RemoveUndercuts(CObjTriMesh& mesh, const float* direction, float spacing, CObjTriMesh& result,
                        float& largestBorderDistance) override
    {
        ++removeCalls;
        removeSpacing = spacing;
        removeDirection = {direction[0], direction[1], direction[2]};
        // Measured before the points are altered below, so that the test can compare the spacing
        // with the edge length the caller saw.
        removeMeanEdge = mesh.GetAverageEdgeLength();
        Raise(removeThrows);
        // The result is copied before the input is spoiled. An empty remove function leaves it
        // identical to the input, that is, a removal that found nothing to fill.
        result = mesh;
        if (remove)
            remove(result);
        // The removal changes its own mesh, as the analyser's does.
        for (CORVAPt& p : mesh.m_vPoints) {
            // Both changes are easy to detect: if the core passed the caller's model instead of a
            // copy, its tags would turn to -1 and its x would shift by 0.5.
            p.tag = -1;
            p.x += 0.5f;
        }
        largestBorderDistance = 0.0f;
        return removeResult;
    }

    // Matches the tilt of TiltedDome, so tests on that dome need not set a direction. Tests with
    // other shapes overwrite it.
    std::array<float, 3> found = TiltedAxis();
    int findResult = 0;
    Throw findThrows = Throw::Nothing;
    // Maps a vertex index to a signed depth in mm; the undercut depths used by the tests are
    // negative.
    std::function<float(int)> depth;
    int showResult = 0;
    Throw showThrows = Throw::Nothing;
    // Edits the removal's result in the turned frame, where the insertion direction is +z.
    std::function<void(CObjTriMesh&)> remove;
    int removeResult = 0;
    Throw removeThrows = Throw::Nothing;

    // Counts add up over the life of the fixture, whereas the recorded arguments below hold the
    // last call only.
    int findCalls = 0, showCalls = 0, removeCalls = 0;
    float findResolution = 0.0f, removeSpacing = 0.0f, removeMeanEdge = 0.0f;
    // Starts at -99 because 0 is the mode a test expects; a search that was not called cannot pass
    // for one called with mode 0.
    int findMode = -99, findVertices = 0;
    CObjTriMesh shown;
    std::array<float, 3> shownDirection{}, removeDirection{};

private:
    static void Raise(Throw what)
    {
        if (what == Throw::Cancel)
            throw CCancelException();
        if (what == Throw::Other)
            throw std::runtime_error("scripted");
    }
};

// Swaps the analysis used by CORVAKerbixCore for the scripted one during each test. The setting is
// static, so it must be put back or later tests in the same process would be left with a pointer
// to a destroyed object.
class KerbixStepsTest : public ::testing::Test {
protected:
    // The body runs after all members are initialised, so the null initialiser of previous cannot
    // overwrite the saved pointer. It also means that core exists before the script is installed,
    // and the tests rely on the script reaching it all the same.
    KerbixStepsTest() { previous = CORVAKerbixCore::SetUndercutAnalysisForTests(&analysis); }
    // The destructor body runs before the members are destroyed, so the script is uninstalled
    // while it is still alive.
    ~KerbixStepsTest() override { CORVAKerbixCore::SetUndercutAnalysisForTests(previous); }

    orvena::platform::testing::TestServices services;
    ScriptedAnalysis analysis;
    ITrayUndercutAnalysis* previous = nullptr;
    CORVAKerbixCore core;
};

// ---- insertion direction --------------------------------------------------------------------

TEST_F(KerbixStepsTest, OptimalDirectionGivesTheUnturnedCopyWithDepthTagsAndTheDirectionLine)
{
    const CObjTriMesh model = TiltedDome();
    CObjTriMesh input = model;
    // Depths in mm: tags are |depth| x 1000 truncated toward zero.
    const float depths[] = {0.0f, -0.0004f, -1.25f, -0.9999f};
    // The last entry separates truncation from rounding: 0.9999 x 1000 = 999.9 gives 999, not
    // 1000. The second, 0.4, gives 0, so a tiny undercut is tagged like none.
    const int32_t tags[] = {0, 0, 1250, 999};
    analysis.depth = [&](int i) { return depths[i % 4]; };

    CObjTriMesh result;
    CObjPtCloud line;
    ASSERT_EQ(core.ComputeOptimalDirection(input, result, line), 0);

    EXPECT_EQ(analysis.findResolution, 1.5f);
    EXPECT_EQ(analysis.findMode, 0);
    ASSERT_EQ(result.GetNumPoints(), model.GetNumPoints());
    ASSERT_EQ(result.GetNumTriangles(), model.GetNumTriangles());
    for (int i = 0; i < model.GetNumPoints(); ++i) {
        const CORVAPt &p = result.m_vPoints[i], &q = model.m_vPoints[i];
        // Exact equality is intended: turning the copy and then turning it back would leave
        // rounding differences, so the result has to come from the unturned points.
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << i;
        ASSERT_EQ(p.tag, tags[i % 4]) << i;
        // The input itself keeps its tags.
        ASSERT_EQ(input.m_vPoints[i].tag, q.tag);
    }

    // The depths were measured on a copy turned so that d is +z: the dome's
    // rim, tilted in the model, lies level there.
    EXPECT_EQ(analysis.shownDirection, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(analysis.shown.GetNumPoints(), model.GetNumPoints());
    // Rim vertices are picked by z = 0 in the untilted dome and looked up by index in the turned
    // copy, which requires an unchanged vertex order. Only the spread is checked; left tilted, it
    // would be about 2 x 5 x 0.2079 = 2.08.
    float rimLow = 1e9f, rimHigh = -1e9f;
    const CObjTriMesh flat = Dome();
    for (int i = 0; i < flat.GetNumPoints(); ++i)
        if (std::fabs(flat.m_vPoints[i].z) < 1e-6f) {
            rimLow = std::min(rimLow, analysis.shown.m_vPoints[i].z);
            rimHigh = std::max(rimHigh, analysis.shown.m_vPoints[i].z);
        }
    EXPECT_LT(rimHigh - rimLow, 1e-4f);

    // c: where the ray from the box centre along d meets the dome (radius 5
    // about the origin); the points lie 3 and 28 beyond it, normal d.
    const std::array<float, 3> d = TiltedAxis();
    float box[6];
    input.ComputeBoundingBox();
    input.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float c0[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};
    // Solves |c0 + s d| = 5, that is s² + 2bs + cc = 0, for a unit d. The centre lies inside the
    // sphere, so cc is negative and the larger root is the positive one. Here c0 is about (0,
    // -0.055, 1.98), b about 1.95 and cc about -21.1, giving s of about 3.04.
    const float b = c0[0] * d[0] + c0[1] * d[1] + c0[2] * d[2];
    const float cc = c0[0] * c0[0] + c0[1] * c0[1] + c0[2] * c0[2] - 25.0f;
    const float s = -b + std::sqrt(b * b - cc);
    ASSERT_EQ(line.GetNumPoints(), 2);
    for (int k = 0; k < 2; ++k) {
        const float offset = k == 0 ? 3.0f : 28.0f;
        const CORVAPt& p = line.m_vPoints[k];
        // The tolerance of 0.05 leaves room for the flat facets, which lie slightly inside the
        // true sphere.
        EXPECT_NEAR(p.x, c0[0] + (s + offset) * d[0], 0.05f);
        EXPECT_NEAR(p.y, c0[1] + (s + offset) * d[1], 0.05f);
        EXPECT_NEAR(p.z, c0[2] + (s + offset) * d[2], 0.05f);
        EXPECT_FLOAT_EQ(p.nx, d[0]);
        EXPECT_FLOAT_EQ(p.ny, d[1]);
        EXPECT_FLOAT_EQ(p.nz, d[2]);
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    const CORVAPt &p0 = line.m_vPoints[0], &p1 = line.m_vPoints[1];
    EXPECT_NEAR(std::hypot(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z), 25.0f, 1e-4f);
    // The status text must be back at its idle value once the step has finished; the failure test
    // asks the same.
    EXPECT_EQ(services.status.GetText(0), "Ready");
}

TEST_F(KerbixStepsTest, OptimalDirectionStartsAtTheBoxCentreWhenTheTopRayMissesTheModel)
{
    // Two squares far apart at heights 0 and 2: the ray down through the box
    // centre (5, 0.5, 1) passes between them.
    CObjTriMesh model = MakeGrid(1, 1);
    CObjTriMesh second = MakeGrid(1, 1);
    for (CORVAPt& p : second.m_vPoints) {
        p.x += 9.0f;
        p.z = 2.0f;
    }
    model.AppendMesh(second);
    model.UpdateNormals();
    model.ComputeBoundingBox();
    // The default direction is tilted, so it is replaced by straight up to send the ray through
    // the gap.
    analysis.found = {0.0f, 0.0f, 1.0f};
    CObjTriMesh result;
    CObjPtCloud line;
    ASSERT_EQ(core.ComputeOptimalDirection(model, result, line), 0);
    ASSERT_EQ(line.GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(line.m_vPoints[0].x, 5.0f);
    EXPECT_FLOAT_EQ(line.m_vPoints[0].y, 0.5f);
    // Without a hit the distances count from the centre itself: 1 + 3 = 4 here and 1 + 28 = 29 for
    // the second point.
    EXPECT_FLOAT_EQ(line.m_vPoints[0].z, 4.0f);
    EXPECT_FLOAT_EQ(line.m_vPoints[1].z, 29.0f);
}

TEST_F(KerbixStepsTest, OptimalDirectionKeepsTheModelTagsWhenTheDepthsFail)
{
    using Throw = ScriptedAnalysis::Throw;
    struct Case {
        const char* name;
        int result;
        Throw thrown;
    };
    // The search still succeeds in these cases and just the depth measurement fails, so the step
    // as a whole must return 0. Each case sets both the result and the exception, which keeps one
    // case from leaking into the next.
    for (const Case& c : {Case{"nonzero", -1, Throw::Nothing}, Case{"cancel", 0, Throw::Cancel},
                          Case{"other exception", 0, Throw::Other}}) {
        SCOPED_TRACE(c.name);
        analysis.showResult = c.result;
        analysis.showThrows = c.thrown;
        // Would produce the tag 3000 if depths from a failed measurement were used, clearly
        // different from i + 5.
        analysis.depth = [](int) { return -3.0f; };
        CObjTriMesh model = TiltedDome();
        CObjTriMesh result;
        CObjPtCloud line;
        ASSERT_EQ(core.ComputeOptimalDirection(model, result, line), 0);
        ASSERT_EQ(result.GetNumPoints(), model.GetNumPoints());
        for (int i = 0; i < model.GetNumPoints(); ++i)
            ASSERT_EQ(result.m_vPoints[i].tag, i + 5);
        EXPECT_EQ(line.GetNumPoints(), 2);
    }
}

TEST_F(KerbixStepsTest, OptimalDirectionFailsWithBothOutputsEmptyWhenNoDirectionIsFound)
{
    using Throw = ScriptedAnalysis::Throw;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool emptyModel;
        int result;
        Throw thrown;
        std::array<float, 3> found;
    };
    // The first three cases offer a valid direction, so only the return code or the exception can
    // reject them. The zero and undefined directions come with return code 0, so there the vector
    // itself has to be checked.
    const Case cases[] = {
        {"search fails", false, -1, Throw::Nothing, {0.0f, 0.0f, 1.0f}},
        {"search throws a cancel", false, 0, Throw::Cancel, {0.0f, 0.0f, 1.0f}},
        {"search throws", false, 0, Throw::Other, {0.0f, 0.0f, 1.0f}},
        {"zero direction", false, 0, Throw::Nothing, {0.0f, 0.0f, 0.0f}},
        {"undefined direction", false, 0, Throw::Nothing, {nan, 0.0f, 1.0f}},
        {"model without triangles", true, 0, Throw::Nothing, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis.findResult = c.result;
        analysis.findThrows = c.thrown;
        analysis.found = c.found;
        CObjTriMesh model = c.emptyModel ? CObjTriMesh() : TiltedDome();
        CObjTriMesh result;
        CObjPtCloud line;
        // The output starts with a point in it, so an empty cloud afterwards proves that the
        // failing step cleared it.
        line.m_vPoints.push_back(CORVAPt());
        EXPECT_EQ(core.ComputeOptimalDirection(model, result, line), -1);
        EXPECT_EQ(result.GetNumPoints(), 0);
        EXPECT_EQ(result.GetNumTriangles(), 0);
        EXPECT_EQ(line.GetNumPoints(), 0);
        EXPECT_EQ(services.status.GetText(0), "Ready");
    }
}

TEST_F(KerbixStepsTest, UndercutTagsTakeAnyLengthOfDirectionAndRefuseNone)
{
    analysis.depth = [](int) { return -0.25f; };
    CObjTriMesh mesh = TiltedDome();
    const std::array<float, 3> axis = TiltedAxis();
    // Four times the unit axis: the length must drop out, since a direction may come from any
    // source that does not normalise.
    const float longer[3] = {4.0f * axis[0], 4.0f * axis[1], 4.0f * axis[2]};
    ASSERT_EQ(core.ComputeUndercutTags(mesh, longer), 0);
    EXPECT_EQ(mesh.m_vPoints[7].tag, 250);
    // Kept as a copy because the next call overwrites the recorded mesh. Comparing the two also
    // requires that the first call changed only the tags of mesh and left its points in place.
    const CObjTriMesh shownWithLonger = analysis.shown;
    ASSERT_EQ(core.ComputeUndercutTags(mesh, axis.data()), 0);
    for (int i = 0; i < mesh.GetNumPoints(); ++i)
        ASSERT_NEAR(analysis.shown.m_vPoints[i].z, shownWithLonger.m_vPoints[i].z, 1e-4f);

    CObjTriMesh untouched = TiltedDome();
    const float none[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(core.ComputeUndercutTags(untouched, none), -1);
    // 7 + 5 = 12 is the tag from TiltedDome, so a refused direction leaves the mesh as it was.
    EXPECT_EQ(untouched.m_vPoints[7].tag, 12);
}

// ---- block-out ------------------------------------------------------------------------------

// A direction cloud as "OptDir" holds it: the direction in the first normal.
CObjPtCloud DirectionCloud(const std::array<float, 3>& d)
{
    CObjPtCloud cloud;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // Both points sit at the origin, as the block-out tests need just the normal.
    cloud.m_vPoints.push_back(CORVAPt::At(origin, 0, d.data()));
    cloud.m_vPoints.push_back(CORVAPt::At(origin, 0, d.data()));
    return cloud;
}

TEST_F(KerbixStepsTest, BlockOutClosesWaxAndMaterialAtTheirLevelsAlongTheDirection)
{
    CObjTriMesh model = TiltedDome();
    // Set so that the check on the material below can show the flag being carried over from the
    // model.
    model.m_bVertexColors = 1;
    const CObjTriMesh before = model;
    CObjPtCloud direction = DirectionCloud(TiltedAxis());
    CObjTriMesh material, wax;
    ASSERT_EQ(core.ComputeBlockOut(model, direction, material, wax), 0);

    // The removal got the turned copy, direction +z and half its mean edge.
    EXPECT_EQ(analysis.removeDirection, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    // Compared with the mean edge recorded inside the call, so the expectation follows the mesh
    // density instead of a fixed number.
    EXPECT_FLOAT_EQ(analysis.removeSpacing, 0.5f * analysis.removeMeanEdge);

    for (const CObjTriMesh* mesh : {&wax, &material}) {
        const MeshCheck check = CheckMesh(*mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        // A closed mesh with its faces turned inside out would give a negative volume.
        EXPECT_GT(SignedVolume(*mesh), 0.0);
    }
    // L = lowest point of the filled model along d - 0.3; the material sits
    // 0.06 below it.
    const std::array<float, 3> d = TiltedAxis();
    // The rim plane passes through the origin across d, so lowest is about 0, the wax base lies
    // near -0.3 and the material base near -0.36.
    const float lowest = MinAlong(before, d);
    EXPECT_NEAR(MinAlong(wax, d), lowest - 0.3f, 1e-3f);
    EXPECT_NEAR(MinAlong(material, d), lowest - 0.36f, 1e-3f);

    // Material tags: the model vertex within 0.002, else -1 (the new base).
    int carried = 0;
    for (const CORVAPt& p : material.m_vPoints) {
        if (p.tag < 0) {
            EXPECT_EQ(p.tag, -1);
            continue;
        }
        ++carried;
        ASSERT_LT(p.tag - 5, before.GetNumPoints());
        // The tag leads back to the source vertex: tag 5 is vertex 0, tag 12 is vertex 7.
        // Comparing positions then proves that the tag came from the vertex at that place and not
        // from some other one.
        const CORVAPt& q = before.m_vPoints[static_cast<size_t>(p.tag - 5)];
        EXPECT_LE(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 0.002f);
    }
    // Every model vertex away from the rim (which the level cut reworks)
    // is found again.
    int away = 0;
    // Heights run from about 0 at the rim to 5 at the top, so a limit of 1 leaves out the band
    // near the cut.
    for (const CORVAPt& q : before.m_vPoints)
        away += Along(q, d) > 1.0f ? 1 : 0;
    EXPECT_GE(carried, away);
    // Strictly fewer, because the base added by the closing has no model vertex to take a tag
    // from.
    EXPECT_LT(carried, material.GetNumPoints());
    EXPECT_EQ(material.m_bVertexColors, 1);

    // The model stays as it was although the removal changed its own mesh.
    for (int i = 0; i < before.GetNumPoints(); ++i) {
        ASSERT_EQ(model.m_vPoints[i].tag, before.m_vPoints[i].tag);
        ASSERT_EQ(model.m_vPoints[i].x, before.m_vPoints[i].x);
    }
}

TEST_F(KerbixStepsTest, BlockOutFailsWithoutLettingAnythingOut)
{
    using Throw = ScriptedAnalysis::Throw;
    struct Case {
        const char* name;
        std::array<float, 3> d;
        bool emptyCloud;
        int removeResult;
        Throw thrown;
        std::function<void(CObjTriMesh&)> remove;
    };
    // Covers a missing or zero direction, a failed or throwing removal, and a failure in each of
    // the two level cuts. An exception that escaped the core would end the test, so every case has
    // to come back as -1.
    const Case cases[] = {
        {"no direction point", TiltedAxis(), true, 0, Throw::Nothing, nullptr},
        {"zero direction", {0.0f, 0.0f, 0.0f}, false, 0, Throw::Nothing, nullptr},
        {"removal fails", TiltedAxis(), false, -1, Throw::Nothing, nullptr},
        {"removal cancelled", TiltedAxis(), false, 0, Throw::Cancel, nullptr},
        {"removal throws", TiltedAxis(), false, 0, Throw::Other, nullptr},
        // Nothing to cut: the wax level cut fails.
        {"empty wax", TiltedAxis(), false, 0, Throw::Nothing, [](CObjTriMesh& m) { m.Clear(); }},
        // The wax far above the model: the material's cut at L - 0.06 leaves
        // nothing of it.
        {"material cut fails", TiltedAxis(), false, 0, Throw::Nothing,
         [](CObjTriMesh& m) {
             for (CORVAPt& p : m.m_vPoints)
                 p.z += 100.0f;
             // The points were moved directly, so the box and grid must be renewed or the cut
             // would work with the old heights.
             m.ComputeBoundingBox();
             m.DeleteMeshGrid();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis.removeResult = c.removeResult;
        analysis.removeThrows = c.thrown;
        analysis.remove = c.remove;
        CObjTriMesh model = TiltedDome();
        CObjPtCloud direction = c.emptyCloud ? CObjPtCloud() : DirectionCloud(c.d);
        CObjTriMesh material, wax;
        EXPECT_EQ(core.ComputeBlockOut(model, direction, material, wax), -1);
    }
}

// ---- steps 2 and 3 on a document --------------------------------------------------------------

class KerbixStepDriverTest : public KerbixStepsTest {
protected:
    KerbixStepDriverTest()
    {
        // The document starts with this one object, so the counts expected below are 1 plus what
        // the steps add. The pointer is handed to the document and not deleted here.
        auto* imported = new CObjTriMesh(TiltedDome());
        imported->SetName("ImportedModel");
        imported->SetStatus("Imported");
        doc.AddObject(nullptr, imported, 0);
    }

    // Null when the object is absent or is not a mesh, so one check covers both existence and
    // type.
    CObjTriMesh* Mesh(const char* name) { return dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName(name)); }

    // Declared before afx and driver, which both refer to it, and so destroyed after them.
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    TrayStepDriver driver{doc};
};

TEST_F(KerbixStepDriverTest, StepsTwoAndThreeAddTheirObjectsOnceAndAreSkippedAfterwards)
{
    // Odd vertices get the tag 500 and even ones 0, which makes vertex 1 the first to show an
    // undercut.
    analysis.depth = [](int i) { return i % 2 ? -0.5f : 0.0f; };
    ASSERT_TRUE(driver.LeaveImport());
    ASSERT_NE(Mesh("OptDirModel"), nullptr);
    auto* line = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindByName("OptDir"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetNumPoints(), 2);
    EXPECT_EQ(Mesh("OptDirModel")->m_vPoints[1].tag, 500);
    // Leaving the step a second time must find its results in place: the search count stays 1 and
    // the document holds the import, "OptDirModel" and "OptDir".
    ASSERT_TRUE(driver.LeaveImport());
    EXPECT_EQ(analysis.findCalls, 1);
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);

    // A copy by value, since the check afterwards compares it with the object in the document,
    // which the block-out could have altered.
    const CObjTriMesh before = *Mesh("OptDirModel");
    ASSERT_TRUE(driver.LeaveDirection());
    ASSERT_NE(Mesh("MatModel"), nullptr);
    ASSERT_NE(Mesh("WaxModel"), nullptr);
    EXPECT_TRUE(CheckMesh(*Mesh("WaxModel")).closed);
    // The undercut tags reach the material model; "OptDirModel" stays.
    EXPECT_NE(std::count_if(Mesh("MatModel")->m_vPoints.begin(), Mesh("MatModel")->m_vPoints.end(),
                            [](const CORVAPt& p) { return p.tag == 500; }),
              0);
    const CObjTriMesh& after = *Mesh("OptDirModel");
    for (int i = 0; i < before.GetNumPoints(); ++i) {
        ASSERT_EQ(after.m_vPoints[i].tag, before.m_vPoints[i].tag);
        ASSERT_EQ(after.m_vPoints[i].x, before.m_vPoints[i].x);
    }
    ASSERT_TRUE(driver.LeaveDirection());
    EXPECT_EQ(analysis.removeCalls, 1);
    // The three objects from before plus "MatModel" and "WaxModel"; the repeated call added no
    // duplicates.
    EXPECT_EQ(doc.GetObjects().GetCount(), 5);
}

TEST_F(KerbixStepDriverTest, AFailedBlockOutShowsItsMessageAndLeavesNoResult)
{
    ASSERT_TRUE(driver.LeaveImport());
    analysis.removeThrows = ScriptedAnalysis::Throw::Cancel;
    // The expected message is registered before the step that shows it.
    services.ui.ExpectMessage("Blocking out failed!");
    EXPECT_FALSE(driver.LeaveDirection());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Mesh("MatModel"), nullptr);
    EXPECT_EQ(Mesh("WaxModel"), nullptr);
    // Neither mesh may be left behind: the driver skips a step whose results exist, so a partial
    // result could stand in the way of the retry below.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);

    // Corrected, the same step succeeds.
    analysis.removeThrows = ScriptedAnalysis::Throw::Nothing;
    // The retry needs no new import step, because the direction objects survived the failure.
    EXPECT_TRUE(driver.LeaveDirection());
    EXPECT_NE(Mesh("WaxModel"), nullptr);
}

TEST_F(KerbixStepDriverTest, AnImportWithoutADirectionAddsNothing)
{
    // The script still delivers a direction along with this code, so the step must stop on the
    // code and add neither of its two objects.
    analysis.findResult = -1;
    EXPECT_FALSE(driver.LeaveImport());
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().FindByName("OptDir"), nullptr);
}

}   // namespace
