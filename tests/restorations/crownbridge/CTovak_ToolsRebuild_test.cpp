// Rebuilding shape clouds from shape meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapeMeshes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CrownShape;

// Counts matches by restarting one character after each hit, so overlapping matches count too:
// "aa" is found twice in "aaa". UprightStumpKeepsTheFirstAxis uses it to prove that a log line
// appears once and not merely at least once.
int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

using Meshed = orvena::test::MeshedCrownShape;

// Returns void because ASSERT_EQ needs a void function; the mesh and its border therefore come
// back through m. A failed assertion leaves only this helper, and the calling test runs on.
void MeshStump(Meshed& m, int meridians, int rings, const CrownShape& crown)
{
    ASSERT_EQ(orvena::test::MakeStumpMesh(m, meridians, rings, crown), 0);
}

void MeshPontic(Meshed& m, int meridians, int rings, const CrownShape& crown)
{
    ASSERT_EQ(orvena::test::MakePonticMesh(m, meridians, rings, crown), 0);
}

// The sign of the distance is dropped, so a point just inside the surface is held to the same
// limit as one just outside.
float DistanceToMesh(CObjTriMesh& mesh, const CORVAPt& p)
{
    const float point[3] = {p.x, p.y, p.z};
    float u = 0.0f, v = 0.0f, distance = 0.0f;
    mesh.FindClosestTriangle(point, -1.0f, u, v, distance);
    return std::fabs(distance);
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(CrownShapeRebuild, TiltedStumpKeepsItsMarginAndSurface)
{
    orvena::test::MonitorCapture log;
    CrownShape crown;
    // The crown's tilt and its margin's tilt differ and the centre is moved in x and z, so a
    // rebuild that took the world origin or a level margin for granted would miss the checks
    // below.
    crown.tilt = 0.3f;
    crown.marginTilt = 0.8f;
    crown.centre[0] = 5.0f;
    crown.centre[2] = -2.0f;
    Meshed m;
    MeshStump(m, 36, 16, crown);
    CObjPtCloud out;
    CTovak_Tools tools;
    ASSERT_EQ(tools.BuildShapeFromMesh(m.mesh, m.border, out, 0.3f), 0) << log.Text();
    const int M = CTovak_Tools::GetMeridianCount(out);
    const int P = CTovak_Tools::GetRingCount(out);
    EXPECT_EQ(M, 36);
    ASSERT_GE(P, 2);
    ASSERT_EQ(out.GetNumPoints(), M * P);
    EXPECT_TRUE(log.Contains(" points on meridian\n"));
    EXPECT_TRUE(log.Contains("Building shape: "));
    for (int k = 0; k < M; ++k) {
        // The rebuilt cloud is stored ring by ring, so ring r, meridian k is at r * M + k, and (P
        // - 1) * M + k walks the last ring. The border holds the apex at 0, which shifts margin
        // point k to k + 1. The coordinates are compared exactly: the margin must be taken over
        // bit for bit, not resampled to somewhere near it.
        const CORVAPt& q = out.m_vPoints[static_cast<size_t>((P - 1) * M + k)];
        const CORVAPt& margin = m.border.m_vPoints[static_cast<size_t>(k + 1)];
        EXPECT_EQ(q.x, margin.x);
        EXPECT_EQ(q.y, margin.y);
        EXPECT_EQ(q.z, margin.z);
    }
    // The source grid's largest spacing bounds how far a rebuilt point may
    // lie from the surface and its first ring from the apex.
    const float spacing = 1.5f;
    for (const CORVAPt& p : out.m_vPoints)
        ASSERT_LT(DistanceToMesh(m.mesh, p), 0.02f);
    // The first ring is allowed to stand off the apex by up to one grid spacing; unlike the
    // margin, it need not hit it exactly.
    for (int k = 0; k < M; ++k)
        EXPECT_LT(Distance(out.m_vPoints[static_cast<size_t>(k)], m.mesh.m_vPoints[0]), spacing);
    // Meridian k runs down the side of margin point k: its middle point
    // lies nearer to that margin point than to the opposite one.
    for (int k = 0; k < M; ++k) {
        // P / 2 picks a ring about halfway down. The opposite margin point is half a turn on and
        // wraps: with M = 36 and k = 20, (20 + 18) % 36 + 1 gives border point 3. A rebuild that
        // started at another meridian or ran the other way round would fail here.
        const CORVAPt& mid = out.m_vPoints[static_cast<size_t>((P / 2) * M + k)];
        EXPECT_LT(Distance(mid, m.border.m_vPoints[static_cast<size_t>(k + 1)]),
                  Distance(mid, m.border.m_vPoints[static_cast<size_t>((k + M / 2) % M + 1)]));
    }
}

TEST(CrownShapeRebuild, UprightStumpKeepsTheFirstAxis)
{
    orvena::test::MonitorCapture log;
    Meshed m;
    MeshStump(m, 24, 10, CrownShape{});
    // apex and axis are both input and output of FindStumpAxis: they start as the border's apex
    // and straight up, and are read again after the call.
    float apex[3] = {m.border.m_vPoints[0].x, m.border.m_vPoints[0].y, m.border.m_vPoints[0].z};
    float axis[3] = {0.0f, 0.0f, 1.0f};
    CTovak_Tools tools;
    // Clearing the log leaves just the lines of FindStumpAxis for the count below.
    log.Clear();
    ASSERT_EQ(tools.FindStumpAxis(m.mesh, apex, axis), 0);
    // A single tilt line, together with the exact 0 and 1 for the axis, shows that an upright
    // stump keeps the starting direction without rounding drift.
    EXPECT_EQ(CountOf(log.Text(), "tilt = "), 1);
    EXPECT_TRUE(log.Contains("tilt = 0.00°, rot = 0.00°, d = "));
    EXPECT_EQ(axis[0], 0.0f);
    EXPECT_EQ(axis[2], 1.0f);
    EXPECT_NEAR(apex[2], 7.0f, 0.2f);

    // Its meridian planes hold the source meridians' vertices: the sections
    // must still run from the apex to the margin over the surface.
    CObjPtCloud out;
    ASSERT_EQ(tools.BuildShapeFromMesh(m.mesh, m.border, out, 0.2f), 0);
    const int P = CTovak_Tools::GetRingCount(out);
    ASSERT_EQ(CTovak_Tools::GetMeridianCount(out), 24);
    for (int i = 0; i < out.GetNumPoints(); ++i)
        ASSERT_LT(DistanceToMesh(m.mesh, out.m_vPoints[static_cast<size_t>(i)]), 0.02f) << i << " of " << P;
}

TEST(CrownShapeRebuild, TiltedPonticRunsPoleToPole)
{
    orvena::test::MonitorCapture log;
    // A pontic is closed, so its border holds just the two poles, top then bottom, and there is no
    // margin ring to compare with.
    CrownShape crown;
    crown.tilt = 0.4f;
    crown.centre[1] = -3.0f;
    Meshed m;
    MeshPontic(m, 24, 14, crown);
    CObjPtCloud out;
    CTovak_Tools tools;
    ASSERT_EQ(tools.BuildShapeFromMesh(m.mesh, m.border, out, 0.25f), 0) << log.Text();
    EXPECT_TRUE(log.Contains("24 meridians\n"));
    EXPECT_TRUE(log.Contains("Building pontic: "));
    const int M = CTovak_Tools::GetMeridianCount(out);
    const int P = CTovak_Tools::GetRingCount(out);
    ASSERT_EQ(M, 24);
    ASSERT_EQ(out.GetNumPoints(), M * P);
    const CORVAPt& top = m.border.m_vPoints[0];
    const CORVAPt& bottom = m.border.m_vPoints[1];
    for (int k = 0; k < M; ++k) {
        // Both end rings shrink to a pole: the M points of ring 0 must lie at the top and those of
        // ring P - 1 at the bottom. The small tolerance allows for poles that are computed and not
        // copied.
        EXPECT_LT(Distance(out.m_vPoints[static_cast<size_t>(k)], top), 0.05f);
        EXPECT_LT(Distance(out.m_vPoints[static_cast<size_t>((P - 1) * M + k)], bottom), 0.05f);
    }
    for (int i = 0; i < out.GetNumPoints(); ++i)
        ASSERT_LT(DistanceToMesh(m.mesh, out.m_vPoints[static_cast<size_t>(i)]), 0.02f) << i << " of " << P;
    // Meridian o lies in the half-plane at o·360/M degrees: neighbours at
    // the equator are about one grid step apart, in order around the axis.
    const int mid = P / 2;
    float sum = 0.0f;
    for (int k = 0; k < M; ++k)
        sum += Distance(out.m_vPoints[static_cast<size_t>(mid * M + k)],
                        out.m_vPoints[static_cast<size_t>(mid * M + (k + 1) % M)]);
    // The limit is the circumference of a circle of radius 4 plus five per cent, about 26.4.
    // Neighbours in the right order add up to a polygon within it, while shuffled meridians would
    // add long chords across the shape and exceed it.
    EXPECT_LT(sum, 2.0f * 3.14159f * 4.0f * 1.05f);
}

TEST(CrownShapeRebuild, RefusedInputs)
{
    orvena::test::MonitorCapture log;
    Meshed m;
    MeshStump(m, 16, 8, CrownShape{});
    CTovak_Tools tools;
    CObjPtCloud out;
    CObjPtCloud border = m.border;
    // A stump's border carries 0 in this field and a pontic's carries 1; with 2 the border is
    // neither kind and must be refused.
    border.m_nScanGridSize = 2;
    EXPECT_EQ(tools.BuildShapeFromMesh(m.mesh, border, out, 0.3f), -1);
    // No spacing (the module option before it is set), and a spacing that
    // leaves fewer than two points per meridian.
    EXPECT_EQ(tools.BuildShapeFromMesh(m.mesh, m.border, out, 0.0f), -1);
    EXPECT_EQ(tools.BuildShapeFromMesh(m.mesh, m.border, out, -1.0f), -1);
    EXPECT_EQ(tools.BuildShapeFromMesh(m.mesh, m.border, out, 8.0f), -1);
    // The same out went through each refused call above, so this shows that none of them left
    // points behind.
    EXPECT_EQ(out.GetNumPoints(), 0);
    // A "pontic" whose axis crosses the (open) mesh once.
    CObjPtCloud pontic;
    CORVAPt top = m.mesh.m_vPoints[0];
    // The first border point of a pontic carries the meridian count in its tag. 16 matches the
    // mesh built above, so the count is not what gets this border refused.
    top.tag = 16;
    CORVAPt below = top;
    // The axis runs from the apex down through the stump's open underside, so it meets the surface
    // at the top but finds no second pole.
    below.z -= 20.0f;
    pontic.AddPoint(top);
    pontic.AddPoint(below);
    pontic.m_nScanGridSize = 1;
    EXPECT_EQ(tools.BuildShapeFromMesh(m.mesh, pontic, out, 0.3f), -1);
    EXPECT_EQ(out.GetNumPoints(), 0);
}

TEST(CrownShapeRebuild, ResamplingCountsAndAssembly)
{
    orvena::test::MonitorCapture log;
    CTovak_Tools tools;
    // Makes a straight line of evenly spaced points from z = 0 down to -length; x tells the lines
    // apart after resampling. points must be at least 2, since points - 1 is the divisor. The
    // caller owns the cloud.
    const auto line = [](float length, int points, float x) {
        auto* c = new CObjPtCloud;
        for (int i = 0; i < points; ++i) {
            CORVAPt p;
            p.x = x;
            p.z = -length * static_cast<float>(i) / static_cast<float>(points - 1);
            c->AddPoint(p);
        }
        return c;
    };
    // Lengths and point counts differ on purpose: the longest line decides the common count, and
    // the others must be resampled to it.
    std::vector<CObjPtCloud*> meridians = {line(10.1f, 7, 0.0f), line(8.0f, 3, 1.0f), line(9.0f, 12, 2.0f)};
    EXPECT_FLOAT_EQ(tools.GetMaxPolylineLength(meridians), 10.1f);
    CObjPtCloud out;
    ASSERT_EQ(tools.ResampleToShape(meridians, 0.2f, out), 0);
    // ResampleToShape empties the vector, so this test has nothing left to delete, unlike the
    // lines in uneven below.
    EXPECT_TRUE(meridians.empty());
    EXPECT_TRUE(log.Contains("10.10000 mm max length --> 50 points on meridian\n"));
    // The grid word holds the meridians in its low 16 bits and the rings above them. The ring
    // count comes from 10.1 / 0.2 = 50.5, cut to 50.
    EXPECT_EQ(out.m_nScanGridSize, 3 + 50 * 65536);
    ASSERT_EQ(out.GetNumPoints(), 150);
    // Index 149 is 49 * 3 + 2, the end of the third line, and 148 the end of the second. Index 4
    // is 1 * 3 + 1, so it lies on the second line, at x = 1. Each line keeps its own length
    // although they share a point count.
    EXPECT_FLOAT_EQ(out.m_vPoints[149].z, -9.0f);
    EXPECT_FLOAT_EQ(out.m_vPoints[148].z, -8.0f);
    EXPECT_FLOAT_EQ(out.m_vPoints[4].x, 1.0f);

    EXPECT_EQ(tools.GetMaxPolylineLength({}), -1.0f);
    std::vector<CObjPtCloud*> uneven = {line(1.0f, 3, 0.0f), line(1.0f, 4, 0.0f)};
    CObjPtCloud none;
    // Lines of 3 and 4 points cannot form a grid. ResampleMeridians then brings them to 5 points
    // each in place, and the same call succeeds.
    EXPECT_EQ(tools.AssembleShape(uneven, none), -1);
    ASSERT_EQ(tools.ResampleMeridians(uneven, 5), 0);
    EXPECT_EQ(tools.AssembleShape(uneven, none), 0);
    EXPECT_EQ(none.m_nScanGridSize, 2 + 5 * 65536);
    // AssembleShape leaves the lines with its caller, so they are freed here.
    for (CObjPtCloud* c : uneven)
        delete c;
    std::vector<CObjPtCloud*> empty;
    EXPECT_EQ(tools.ResampleToShape(empty, 0.2f, none), -1);
}

}   // namespace

namespace {

TEST(CrownShapeRebuild, LineHitsAndHalfSections)
{
    Meshed m;
    MeshStump(m, 24, 10, CrownShape{});
    CTovak_Tools tools;
    // The two points only give the line its direction: both lie above the stump, and the hit at z
    // = 7 is well beyond b. The search is along the whole line and not just the segment.
    const float a[3] = {0.0f, 0.0f, 20.0f};
    const float b[3] = {0.0f, 0.0f, 19.0f};
    float hit[3];
    ASSERT_EQ(tools.FindNearestLineHit(m.mesh, a, b, hit), 0);
    EXPECT_NEAR(hit[2], 7.0f, 0.01f);
    EXPECT_FLOAT_EQ(hit[0], 0.001893f);
    const float away[3] = {50.0f, 0.0f, 20.0f};
    const float away2[3] = {50.0f, 0.0f, 19.0f};
    EXPECT_EQ(tools.FindNearestLineHit(m.mesh, away, away2, hit), -1);

    // The half of the section through the apex on the side of margin point 1.
    const CORVAPt& q = m.border.m_vPoints[1];
    const float apex[3] = {0.0f, 0.0f, 7.0f};
    const float margin[3] = {q.x, q.y, q.z};
    // Between the grid's meridians, whose vertices would lie on the plane.
    const float normal[3] = {-std::sin(0.1f), std::cos(0.1f), 0.0f};
    std::vector<CObjPtCloud*> meridians;
    ASSERT_EQ(tools.GetHalfSectionMeridian(m.mesh, apex, normal, margin, meridians), 0);
    ASSERT_EQ(meridians.size(), 1u);
    const CObjPtCloud& half = *meridians.front();
    // The half section must begin at the given apex and end at the given margin point exactly, not
    // at the nearest cut through the mesh.
    EXPECT_EQ(half.m_vPoints.front().z, 7.0f);
    EXPECT_EQ(half.m_vPoints.back().x, q.x);
    EXPECT_GT(half.GetNumPoints(), 6);
    for (const CORVAPt& p : half.m_vPoints)
        EXPECT_GE(p.x * normal[1] - p.y * normal[0], -1e-4f);
    // GetHalfSectionMeridian hands over a new cloud that its caller must delete.
    delete meridians.front();
}

class BuildShapesCommand : public ::testing::Test {
protected:
    // Returns the object with its own type, so that the tests can pass meshes and borders straight
    // to BuildShapes. The tests do not delete what they add to the document.
    template <class T>
    T* Add(T* object, const std::string& name, const std::string& status)
    {
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetStatus(status);
        return object;
    }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    // Takes the address of doc, so it must be declared after it. Members are destroyed in reverse
    // order, which ends the override while doc still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(BuildShapesCommand, PairsMeshesWithBordersAndReportsFailures)
{
    Meshed good, bad;
    MeshStump(good, 16, 8, CrownShape{});
    MeshStump(bad, 16, 8, CrownShape{});
    // Spoils only the second pair, so one run covers both a success and a failure.
    bad.border.m_nScanGridSize = 2;
    auto* mesh1 = Add(new CObjTriMesh(good.mesh), "A", "Meshed");
    auto* border1 = Add(new CObjPtCloud(good.border), "A", "ShapeBorder");
    auto* mesh2 = Add(new CObjTriMesh(bad.mesh), "B", "Meshed");
    auto* border2 = Add(new CObjPtCloud(bad.border), "B", "ShapeBorder");
    CORVAApp* app = CORVAApp::GetCurrent();
    // The settings belong to the application, which outlives this test; the old value is put back
    // after the command.
    const float oldMaxDist = app->m_Settings.m_Tovak.m_fMaxDist;
    app->m_Settings.m_Tovak.m_fMaxDist = 0.25f;
    namespace dlg = orvena::platform::dlg;
    // The answers must be queued before BuildShapes runs, because it opens the dialog and the
    // message itself. The field has to start from the stored setting, here 0.25.
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& model) {
        EXPECT_EQ(model.Title(), "Build Shapes");
        EXPECT_EQ(model.Field(dlg::SingleParamValue).label, "Maximum Distance: ");
        EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(dlg::SingleParamValue)), 0.25f);
        model.SetBool(dlg::SingleParamKeepOldData, false);
        return true;
    });
    log.services.ui.ExpectMessage("Error shaping object B");
    CTovak_Tools tools;
    tools.m_pDoc = &doc;
    tools.BuildShapes({mesh1, mesh2}, {border1, border2});
    app->m_Settings.m_Tovak.m_fMaxDist = oldMaxDist;
    std::vector<std::string> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        found.push_back(o->GetName() + ":" + o->GetStatus());
    // The failed pair B stays although old data was not to be kept. Pair A gives way to one shaped
    // cloud, which comes last because it was added last.
    EXPECT_EQ(found, (std::vector<std::string>{"B:Meshed", "B:ShapeBorder", "A:Shaped"}));
    EXPECT_TRUE(log.services.ui.Done());
    doc.m_Undo.Undo();
    int count = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ++count;
    // One Undo must bring back both of A's sources and take out the shaped cloud: two meshes and
    // two borders.
    EXPECT_EQ(count, 4);
}

}   // namespace
