/*
 * Follows the emergence profile from the curves to the finished command. FindProfileElements picks
 * the pl and zp curves by name, PrepareProfileCurves resamples them to matching points A and B,
 * ExtractProfileBand cuts the part of the model near B, and TraceProfileSection draws one section
 * from A to B. BuildEmergenceProfile joins 100 such sections into a mesh, and the command tests
 * run all this through the dispatcher, with dialog, messages and undo. The models and circles come
 * from the fixtures, so radius, height and angle are known in advance.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/StandardDialogs.h"
#include "support/ToolTestSupport.h"
#include "tray/ImplantFixtures.h"
#include "tray/core/AlignImplantCommands.h"
#include "tray/core/CORVAAlignImplant.h"

namespace {

using namespace orvena::test;
using orvena::platform::DialogModel;
namespace cmd = orvena::document::cmd;

constexpr float Pi = 3.14159265358979f;

// Moves the curve into a heap object and gives that to the document. The returned pointer is for
// comparing and selecting, not for deleting.
CObjPtCloud* AddCurve(ToolDocument& tool, CObjPtCloud curve, const std::string& name)
{
    auto* added = new CObjPtCloud(std::move(curve));
    added->SetName(name);
    tool.doc.AddObject(nullptr, added, 1);
    return added;
}

CObjTriMesh* AddModel(ToolDocument& tool, CObjTriMesh mesh, const std::string& name)
{
    auto* added = new CObjTriMesh(mesh);
    added->SetName(name);
    tool.doc.AddObject(nullptr, added, 1);
    return added;
}

// Distance from p to the closed polyline, brute force.
float DistanceToLoop(const CORVAPt& p, const CObjPtCloud& loop)
{
    // For a loop without points this start value is returned, far above any limit used here.
    float best = 1e30f;
    const int n = loop.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& a = loop.m_vPoints[static_cast<size_t>(i)];
        // The index wraps, so the last point is joined to the first and the loop is closed.
        const CORVAPt& b = loop.m_vPoints[static_cast<size_t>((i + 1) % n)];
        const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float w[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // s is the position of the foot point along the segment, 0 at a and 1 at b. Two equal
        // neighbours give dd = 0, and s = 0 then measures to the point itself.
        float s = dd > 0.0f ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd : 0.0f;
        // Clamping keeps the foot point on the segment, so beyond an end the distance to that end
        // counts.
        s = std::fmin(1.0f, std::fmax(0.0f, s));
        const float e[3] = {w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]};
        best = std::fmin(best, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
    }
    return best;
}

float Angle(const CORVAPt& p) { return std::atan2(p.y, p.x); }

TEST(EmergenceProfileCurves, FoundByTheTextAfterTheLastUnderscoreInAnyCaseTheLaterWinning)
{
    struct Case {
        std::vector<std::string> names;   // in document order; curve i has radius 1 + i
        int plIndex;                      // -1: not found
        int zpIndex;
    };
    // "SitePL" fails for want of an underscore, "Site_PL_x" because its last part is "x", and
    // "Site_zp_" because nothing follows the last underscore. In the fourth case curve 2 beats
    // curve 0, being later in the document.
    const std::vector<Case> cases = {
        {{"Site_PL", "Site_Zp"}, 0, 1},
        {{"Site_zP", "Site_pl"}, 1, 0},
        {{"SitePL", "Site_ZP"}, -1, 1},
        {{"A_pl", "Site_ZP", "B_x_Pl"}, 2, 1},
        {{"Site_PL", "Site_PL_x", "Site_zp_"}, 0, -1},
    };
    for (const Case& k : cases) {
        // A new document for each case keeps the curves of one from being found in the next.
        ToolDocument tool;
        std::vector<CObjPtCloud*> curves;
        for (size_t i = 0; i < k.names.size(); ++i)
            curves.push_back(
                AddCurve(tool, MakeCircleCurve(1.0f + static_cast<float>(i), 0.0f, 16, true, 0.0f), k.names[i]));
        std::vector<CObjPtCloud*> elements;
        float axis[3];
        const int result = CORVAAlignImplant().FindProfileElements(elements, axis);
        const bool both = k.plIndex >= 0 && k.zpIndex >= 0;
        EXPECT_EQ(result, both ? 0 : -1) << k.names[0];
        // The list has two places even on failure, pl first and zp second, with null for the one
        // not found. A caller must therefore go by the result and not by the size.
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(elements[0], k.plIndex >= 0 ? curves[static_cast<size_t>(k.plIndex)] : nullptr) << k.names[0];
        EXPECT_EQ(elements[1], k.zpIndex >= 0 ? curves[static_cast<size_t>(k.zpIndex)] : nullptr) << k.names[0];
        if (both) {
            EXPECT_NEAR(axis[2], 1.0f, 1e-5f);   // clockwise pl curve: the normal still turned up
        }
    }
}

TEST(EmergenceProfileCurves, ResampledCounterClockwiseWithBsStartOnAs)
{
    ToolDocument tool;
    tool.CaptureLog();
    CObjTriMesh site = MakeImplantSite(false);
    const CObjPtCloud pl = MakeCircleCurve(2.0f, 0.0f, 64, true, 0.0f);
    // Starts at 90 degrees: the best shift onto A's start at 3.6 degrees is 76
    // of 100.
    const CObjPtCloud zp = MakeCircleCurve(3.5f, 3.0f, 90, false, 90.0f);
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud a, b;
    CORVAAlignImplant align;
    EXPECT_EQ(align.PrepareProfileCurves(site, pl, zp, a, b, axis, 100), 0);
    // These counts are asserted, not just expected, because the loop below indexes up to 99 in
    // both clouds.
    ASSERT_EQ(a.GetNumPoints(), 100);
    ASSERT_EQ(b.GetNumPoints(), 100);
    // The clockwise pl curve reversed starts one step on; B follows A.
    for (int i = 0; i < 100; ++i) {
        // Point 0 belongs at 3.6 degrees and point 99 at 360. B starts at 90 degrees, and 76 steps
        // of 3.6 bring it to 363.6, the same direction as A's start, hence the index in the log.
        const float expected = 2.0f * Pi * static_cast<float>(i + 1) / 100.0f;
        // The difference is folded into -pi to pi, so 359.9 and 0.1 degrees count as close.
        EXPECT_NEAR(std::remainder(Angle(a.m_vPoints[static_cast<size_t>(i)]) - expected, 2.0f * Pi), 0.0f, 0.01f);
        EXPECT_NEAR(std::remainder(Angle(b.m_vPoints[static_cast<size_t>(i)]) - expected, 2.0f * Pi), 0.0f, 0.01f);
    }
    const std::string log = tool.LogText();
    // The count runs over the 90 points of the zp curve as given, not over the 100 resampled ones,
    // so the normals are looked up before resampling.
    EXPECT_NE(log.find("Emergence PL: 0/90 points without neighbors\n"), std::string::npos) << log;
    EXPECT_NE(log.find(", idx = 76\n"), std::string::npos) << log;
    // B's normals come from the model: up and towards the axis.
    EXPECT_GT(b.m_vPoints[0].nz, 0.3f);
    // Point 0 lies near 3.6 degrees, where x is positive, so a negative nx points back to the
    // axis.
    EXPECT_LT(b.m_vPoints[0].nx, -0.3f);

    // Curves that already match keep their start; a zp curve far from the
    // model keeps the axis as its normals, every point counted.
    CObjPtCloud far = MakeCircleCurve(3.5f, 30.0f, 50, false, 0.0f);
    tool.CaptureLog();
    // Now both curves run counter-clockwise from 0 degrees, so neither reversal nor shift is
    // needed and the index is 0.
    align.PrepareProfileCurves(site, MakeCircleCurve(2.0f, 0.0f, 64, false, 0.0f), far, a, b, axis, 100);
    EXPECT_NE(tool.LogText().find("Emergence PL: 50/50 points without neighbors\n"), std::string::npos);
    EXPECT_NE(tool.LogText().find(", idx = 0\n"), std::string::npos) << tool.LogText();
    EXPECT_NEAR(Angle(b.m_vPoints[0]), 0.0f, 1e-4f);
    for (const CORVAPt& p : b.m_vPoints)
        EXPECT_NEAR(p.nz, 1.0f, 1e-5f);
}

TEST(EmergenceProfileBand, KeepsTheLargestPartNearBAndAwayFromA)
{
    ToolDocument tool;
    CObjTriMesh site = MakeImplantSite(false);
    // A runs through the channel at z = 2.2 so that the band's lower edge is
    // set by A (0.4) there and by B (1.0) elsewhere.
    const CObjPtCloud a = MakeCircleCurve(ChannelRadius(2.2f), 2.2f, 100, false, 0.0f);
    const CObjPtCloud b = MakeCircleCurve(3.5f, 3.0f, 100, false, 0.0f);
    CObjTriMesh band;
    // The limits are 0.4 as the least distance from A and 1.0 as the greatest from B. The call
    // also writes a tag into the vertices of the site, which the loop further down reads.
    EXPECT_EQ(CORVAAlignImplant().ExtractProfileBand(site, a, b, 0.4f, 1.0f, band), 0);
    ASSERT_GT(band.GetNumTriangles(), 0);
    // The band is checked against the brute force distance, with a small margin for rounding.
    for (const CORVAPt& p : band.m_vPoints) {
        EXPECT_LT(DistanceToLoop(p, b), 1.0f + 1e-4f);
        EXPECT_GT(DistanceToLoop(p, a), 0.4f - 1e-4f);
    }
    int inside = 0;
    for (const CORVAPt& p : site.m_vPoints) {
        const bool expected = DistanceToLoop(p, b) < 1.0f && DistanceToLoop(p, a) > 0.4f;
        // Vertices within rounding of the two limits may go either way.
        if (std::fabs(DistanceToLoop(p, b) - 1.0f) > 1e-4f && std::fabs(DistanceToLoop(p, a) - 0.4f) > 1e-4f) {
            // A kept vertex carries 1 and a rejected one -1, so no vertex may be left at any other
            // value.
            EXPECT_EQ(p.tag, expected ? 1 : -1) << p.z;
        }
        inside += p.tag == 1 ? 1 : 0;
    }
    // Equal counts mean that all tagged vertices form one connected part here, and that the band
    // holds each of them once.
    EXPECT_EQ(inside, band.GetNumPoints());

    // The flanged site is large enough for the parallel tagging: the same
    // band on one thread and on sixteen.
    std::vector<int32_t> tags[2];
    int bandPoints[2] = {0, 0};
    const int threads[2] = {1, 16};
    // The thread count set below would otherwise stay in force for the tests that run after this
    // one.
    const int previous = omp_get_max_threads();
    for (int run = 0; run < 2; ++run) {
        // Each run needs a fresh site, since the tags of the run before are stored in its
        // vertices.
        CObjTriMesh flanged = MakeImplantSite(true);
        CObjTriMesh wide;
        omp_set_num_threads(threads[run]);
        CORVAAlignImplant().ExtractProfileBand(flanged, a, b, 0.4f, 1.0f, wide);
        for (const CORVAPt& p : flanged.m_vPoints)
            tags[run].push_back(p.tag);
        bandPoints[run] = wide.GetNumPoints();
    }
    omp_set_num_threads(previous);
    // Guards the premise: a much smaller site might not reach the parallel path, and the
    // comparison would then prove nothing.
    EXPECT_GT(tags[0].size(), 4000u);
    // The tags are compared vertex by vertex, so a result that depends on how the threads share
    // the work shows even when the totals agree.
    EXPECT_EQ(tags[0], tags[1]);
    EXPECT_EQ(bandPoints[0], bandPoints[1]);
}

TEST(EmergenceProfileSection, FollowsTheChannelUpToTheRimOrFallsBackToASpline)
{
    ToolDocument tool;
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const CObjPtCloud a = MakeCircleCurve(2.0f, 0.0f, 100, false, 0.0f);
    const CObjPtCloud b = MakeCircleCurve(3.5f, 3.0f, 100, false, 0.0f);
    CORVAAlignImplant align;
    const int index = 10;
    // P and Z are the partners on A and B at the same index, the two ends of the section. Both
    // circles start at 0 degrees with 100 points, so index 10 means 36 degrees on each.
    const CORVAPt& P = a.m_vPoints[index];
    const CORVAPt& Z = b.m_vPoints[index];

    // The channel ends at its rim on B: the section reaches B, its upper part
    // lies on the channel.
    CObjTriMesh site = MakeImplantSite(false);
    CObjTriMesh band;
    align.ExtractProfileBand(site, a, b, 0.4f, 1.0f, band);
    CObjPtCloud along;
    align.TraceProfileSection(band, a, b, axis, index, 20, along);
    ASSERT_EQ(along.GetNumPoints(), 20);
    // The band begins at some height above A. Below it the section has to bridge a gap, so only
    // points clearly above the lowest band vertex are held to the channel wall.
    float lowest = 10.0f;
    for (const CORVAPt& p : band.m_vPoints)
        lowest = std::fmin(lowest, p.z);
    int onSurface = 0;
    for (const CORVAPt& p : along.m_vPoints)
        if (p.z > lowest + 0.05f) {
            EXPECT_NEAR(std::hypot(p.x, p.y), ChannelRadius(p.z), 0.01f) << p.z;
            ++onSurface;
        }
    // Without this count the loop above could pass by checking no point at all.
    EXPECT_GE(onSurface, 4);

    // With a flange beyond the rim the section runs on past B (no end within
    // sqrt(0.2)); and without any band: the spline between the points.
    CObjTriMesh flanged = MakeImplantSite(true);
    CObjTriMesh wideBand;
    align.ExtractProfileBand(flanged, a, b, 0.4f, 1.0f, wideBand);
    CObjTriMesh noBand;
    // The normals shape the spline at its upper end, so a copy of B gets known ones. (-0.6, 0,
    // 0.8) has length 1, as 0.36 + 0.64 = 1.
    CObjPtCloud bn(b);
    for (CORVAPt& p : bn.m_vPoints) {
        p.nx = -0.6f;
        p.ny = 0.0f;
        p.nz = 0.8f;
    }
    // The band with the flange comes first and is compared with a run on the empty mesh. The empty
    // mesh itself then only needs the checks of shape.
    for (CObjTriMesh* mesh : {&wideBand, &noBand}) {
        CObjPtCloud spline;
        align.TraceProfileSection(*mesh, a, bn, axis, index, 20, spline);
        ASSERT_EQ(spline.GetNumPoints(), 20);
        EXPECT_NEAR(spline.m_vPoints.front().x, P.x, 1e-4f);
        EXPECT_NEAR(spline.m_vPoints.back().x, Z.x, 1e-4f);
        EXPECT_NEAR(spline.m_vPoints.back().z, Z.z, 1e-4f);
        // In the radial plane of the section, leaving P across the axis.
        const float phi = Angle(P);
        for (const CORVAPt& p : spline.m_vPoints)
            EXPECT_NEAR(-p.x * std::sin(phi) + p.y * std::cos(phi), 0.0f, 1e-3f);
        const CORVAPt& second = spline.m_vPoints[1];
        // From the radius 2 of P, the first step must go outward by more than half of what it
        // rises, so the curve does not start straight up along the axis.
        EXPECT_GT(std::hypot(second.x, second.y) - 2.0f, 0.5f * (second.z - P.z));
        // Both give the same curve: the flange's section is not taken.
        if (mesh == &noBand)
            break;
        CObjPtCloud plain;
        align.TraceProfileSection(noBand, a, bn, axis, index, 20, plain);
        for (int k = 0; k < 20; ++k)
            EXPECT_NEAR(spline.m_vPoints[static_cast<size_t>(k)].z, plain.m_vPoints[static_cast<size_t>(k)].z, 1e-5f);
    }
}

TEST(EmergenceProfile, HasTwoThousandVerticesFromAToBAndTheGridTriangles)
{
    ToolDocument tool;
    CObjTriMesh site = MakeImplantSite(false);
    const CObjPtCloud pl = MakeCircleCurve(2.0f, 0.0f, 64, false, 0.0f);
    const CObjPtCloud zp = MakeCircleCurve(3.5f, 3.0f, 90, false, 0.0f);
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh profile;
    ASSERT_EQ(CORVAAlignImplant().BuildEmergenceProfile(site, pl, zp, axis, profile), 0);
    // 100 sections of 20 points each, stored one after the other.
    ASSERT_EQ(profile.GetNumPoints(), 2000);
    // Between neighbouring sections lie 19 quads of two triangles, so 100 * 19 * 2 = 3800, with
    // the last section joined to the first.
    ASSERT_EQ(profile.GetNumTriangles(), 3800);
    for (int i = 0; i < 100; ++i) {
        // Section i takes the vertices 20 * i to 20 * i + 19, the first on the pl curve and the
        // last on the zp curve.
        const CORVAPt& start = profile.m_vPoints[static_cast<size_t>(20 * i)];
        const CORVAPt& end = profile.m_vPoints[static_cast<size_t>(20 * i + 19)];
        // On the chords of the 64-gon and the 90-gon.
        EXPECT_NEAR(std::hypot(start.x, start.y), 2.0f, 3e-3f);
        EXPECT_NEAR(start.z, 0.0f, 1e-5f);
        EXPECT_NEAR(std::hypot(end.x, end.y), 3.5f, 3e-3f);
        EXPECT_NEAR(end.z, 3.0f, 1e-5f);
    }
    // Takes the quad at step 3 between sections 0 and 1. Its triangles are numbers 6 and 7, with
    // the vertices 3, 4, 24 and 24, 23, 3, sharing the diagonal from 3 to 24.
    const int j = 1, i = 0, k = 3;
    const CORVAMeshTri& t1 = profile.m_vTriangles[static_cast<size_t>(2 * k)];
    EXPECT_EQ(t1.i0, 20 * i + k);
    EXPECT_EQ(t1.i1, 20 * i + k + 1);
    EXPECT_EQ(t1.i2, 20 * j + k + 1);
    const CORVAMeshTri& t2 = profile.m_vTriangles[static_cast<size_t>(2 * k + 1)];
    EXPECT_EQ(t2.i0, 20 * j + k + 1);
    EXPECT_EQ(t2.i1, 20 * j + k);
    EXPECT_EQ(t2.i2, 20 * i + k);
    // The last ring closes on the first.
    EXPECT_EQ(profile.m_vTriangles.back().i0, 0 + 18 + 1);
    for (const CORVAMeshTri& t : profile.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
}

TEST(EmergenceProfile, LoftVariantGivesTheSameGrid)
{
    ToolDocument tool;
    CObjTriMesh site = MakeImplantSite(false);
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh loft;
    // The temporary circles live until the call ends, which is long enough because only the loft
    // mesh is read afterwards.
    ASSERT_EQ(CORVAAlignImplant().LoftEmergenceProfile(site, MakeCircleCurve(2.0f, 0.0f, 64, false, 0.0f),
                                                       MakeCircleCurve(3.5f, 3.0f, 90, false, 0.0f), axis, loft),
              0);
    EXPECT_EQ(loft.GetNumPoints(), 2000);
}

// Registers the commands for one test and takes both out again, because the dispatcher's table is
// not part of the fixture and would keep them.
class EmergenceProfileCommand : public ::testing::Test {
protected:
    EmergenceProfileCommand() { orvena::tray::RegisterAlignImplantCommands(); }
    ~EmergenceProfileCommand() override
    {
        CORVADispatcher::Unregister(cmd::AlignImplant);
        CORVADispatcher::Unregister(cmd::CreateEmergenceProfile);
    }
    // The handler gets no arguments of its own, so command number and selection must be in the
    // document before the dispatch.
    void Run(std::vector<CORVAObject*> selection)
    {
        tool.doc.m_nCommandId = cmd::CreateEmergenceProfile;
        tool.doc.m_Selection1 = std::move(selection);
        DispatchCommand(&tool.doc);
    }
    ToolDocument tool;
};

TEST_F(EmergenceProfileCommand, AddsTheProfileNamedEPAndUndoTakesItOut)
{
    CObjTriMesh* jaw = AddModel(tool, MakeImplantSite(false), "Jaw_01");
    CObjTriMesh* flanged = AddModel(tool, MakeImplantSite(true), "Upper_02");
    // The zp curve is added first here, which must not matter, since the curves are told apart by
    // name.
    AddCurve(tool, MakeCircleCurve(3.5f, 3.0f, 90, false, 45.0f), "Site_Zp");
    AddCurve(tool, MakeCircleCurve(2.0f, 0.0f, 64, true, 0.0f), "Site_PL");
    // Counted after models and curves are in, so it is the state that undo has to restore.
    const int before = tool.doc.GetObjects().GetCount();
    // The callback plays the user: true accepts the dialog and false cancels it. The one dialog
    // serves the whole selection.
    tool.services.ui.ExpectDialog(137, [](DialogModel& model) {
        EXPECT_EQ(model.Title(), "Emergence Profile");
        return true;
    });
    Run({jaw, flanged});
    EXPECT_TRUE(tool.services.ui.Done());
    // Both models take the one pair of curves.
    auto* second = dynamic_cast<CObjTriMesh*>(tool.doc.GetObjects().FindByName("Upper_EP"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNumPoints(), 2000);
    auto* profile = dynamic_cast<CObjTriMesh*>(tool.doc.GetObjects().FindByName("Jaw_EP"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetStatus(), "Emergence profile");
    EXPECT_EQ(profile->GetColor(), 0xD488AAu);
    EXPECT_EQ(profile->GetNumPoints(), 2000);
    EXPECT_EQ(profile->GetNumTriangles(), 3800);
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");
    // A single undo takes out the profiles of both models, so they belong to one step.
    tool.doc.m_Undo.Undo();
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before);
    EXPECT_EQ(tool.doc.GetObjects().FindByName("Jaw_EP"), nullptr);
    EXPECT_EQ(tool.doc.GetObjects().FindByName("Upper_EP"), nullptr);
    EXPECT_NE(tool.doc.GetObjects().FindByName("Jaw_01"), nullptr);
}

TEST_F(EmergenceProfileCommand, NamesEachModelWithoutCurvesAndCancelChangesNothing)
{
    CObjTriMesh* jaw = AddModel(tool, MakeImplantSite(false), "Jaw_01");
    CObjTriMesh* other = AddModel(tool, MakeImplantSite(false), "Upper_02");
    // Without an underscore this name is not recognised, so the pl curve counts as missing
    // although the zp curve is found.
    AddCurve(tool, MakeCircleCurve(2.0f, 0.0f, 64, true, 0.0f), "SitePL");
    AddCurve(tool, MakeCircleCurve(3.5f, 3.0f, 90, false, 0.0f), "Site_Zp");
    const int before = tool.doc.GetObjects().GetCount();
    // Cancelling comes before the search for curves: no message is expected in this run, though
    // the curves are just as incomplete as in the next.
    tool.services.ui.ExpectDialog(137, [](DialogModel&) { return false; });
    Run({jaw, other});
    EXPECT_TRUE(tool.services.ui.Done());
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before);

    tool.services.ui.ExpectDialog(137, [](DialogModel&) { return true; });
    tool.services.ui.ExpectMessage("Jaw_01: Unable to get needed elements!");
    // The second message shows that the command goes on to the next model after the first has
    // failed.
    tool.services.ui.ExpectMessage("Upper_02: Unable to get needed elements!");
    Run({jaw, other});
    EXPECT_TRUE(tool.services.ui.Done());
    // Models without a profile leave no empty object behind.
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before);
}

}   // namespace
