#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/ImplantFixtures.h"
#include "tray/core/AlignImplantCommands.h"
#include "tray/core/CORVAAlignImplant.h"

namespace {

using namespace orvena::test;
namespace cmd = orvena::document::cmd;

constexpr float Pi = 3.14159265358979f;

CORVAPt At(float x, float y, float z, float nz = 1.0f)
{
    const float p[3] = {x, y, z};
    const float n[3] = {0.0f, 0.0f, nz};
    return CORVAPt::At(p, 0, n);
}

// Some pose of the implant in the scan: turned about a slanted axis through a
// point away from the origin.
CORVAQTrafo ScanPose()
{
    CORVAQTrafo pose;
    const double s = 1.0 / std::sqrt(3.0);
    pose.SetRotationAboutAxis(4.0, -2.0, 7.0, s, s, -s, 1.1);
    return pose;
}

std::vector<CORVAObject*> WithStatus(CORVADoc& doc, const std::string& status)
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        if (o->GetStatus() == status)
            found.push_back(o);
    return found;
}

// The border curve of DetectImplantFrame's table: 62 points (20 triples, the
// last two points in none), points 0 .. 4 a gap at radius 2.0 around +x, the
// others on the circle of radius 1.704 in z = 0 from -60 degrees the long way
// round to +60 degrees; the last point (the gap's near end) lifted by `lift`.
CObjPtCloud GapCurve(float lift, float normalZ)
{
    CObjPtCloud curve;
    const int n = 62, gap = 5;
    const float theta = Pi / 3.0f;
    for (int j = 0; j < gap; ++j) {
        const float phi = theta - static_cast<float>(j + 1) * 2.0f * theta / (gap + 1);
        curve.AddPoint(At(2.0f * std::cos(phi), 2.0f * std::sin(phi), 0.0f, normalZ));
    }
    const float step = (2.0f * Pi - 2.0f * theta) / static_cast<float>(n - 1 - gap);
    for (int j = gap; j < n; ++j) {
        const float phi = -theta - static_cast<float>(j - gap) * step;
        const float z = j == n - 1 ? lift : 0.0f;
        curve.AddPoint(At(1.704f * std::cos(phi), 1.704f * std::sin(phi), z, normalZ));
    }
    return curve;
}

TEST(ImplantFrame, AxisTurnsAgainstTheMeanNormalAndTheReferencePointsIntoTheGap)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    for (float normalZ : {1.0f, -1.0f}) {
        CObjPtCloud curve = GapCurve(0.0f, normalZ);
        float c[3], a[3], r[3];
        ASSERT_EQ(align.DetectImplantFrame(curve, c, a, r), 0) << normalZ;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[k], 0.0f, 1e-4f);
        EXPECT_NEAR(a[2], -normalZ, 1e-5f);
        EXPECT_NEAR(r[0], 1.0f, 1e-5f);
        EXPECT_NEAR(r[1], 0.0f, 1e-5f);
    }
}

TEST(ImplantFrame, ReferenceMustLieWithinOneDegreeOfTheRightAngle)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    // The gap's middle lies 1.704 x cos 60 from the centre; lifting one end
    // by h raises it by h / 2.
    const float across = 1.704f * 0.5f;
    struct Case {
        float degreesOff;
        bool accepted;
    };
    for (const Case& k : {Case{0.95f, true}, Case{-0.95f, true}, Case{1.1f, false}, Case{-1.1f, false}}) {
        const float lift = 2.0f * across * std::tan(k.degreesOff * Pi / 180.0f);
        CObjPtCloud curve = GapCurve(lift, 1.0f);
        float c[3], a[3], r[3];
        EXPECT_EQ(align.DetectImplantFrame(curve, c, a, r), k.accepted ? 0 : -1) << k.degreesOff;
        if (k.accepted) {
            const float angle = std::acos(a[0] * r[0] + a[1] * r[1] + a[2] * r[2]) * 180.0f / Pi;
            EXPECT_NEAR(angle, 90.0f + k.degreesOff, 0.01f);
        }
    }
}

TEST(ImplantFrame, NoGapOrTooFewPointsFails)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    float c[3], a[3], r[3];
    CObjPtCloud ring = MakeCircleCurve(1.704f, 0.0f, 60, false, 0.0f);
    EXPECT_EQ(align.DetectImplantFrame(ring, c, a, r), -1);
    CObjPtCloud two;
    two.AddPoint(At(0.0f, 0.0f, 0.0f));
    two.AddPoint(At(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(align.DetectImplantFrame(two, c, a, r), -1);
    float radius = 0.0f;
    align.FitSmallestTripleCircle(two, c, a, &radius);
    EXPECT_EQ(radius, -1.0f);
}

TEST(ImplantBorder, LoopRadiusMustLieStrictlyWithinTheWindow)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    struct Case {
        float inner;
        bool found;
    };
    // The bounds 1.654 and 1.754 themselves fall either way in single
    // precision; a hair beyond them no loop matches.
    for (const Case& k : {Case{1.704f, true}, Case{1.6541f, true}, Case{1.7539f, true}, Case{1.6539f, false},
                          Case{1.7541f, false}, Case{1.5f, false}}) {
        CObjTriMesh annulus = MakeAnnulus(72, k.inner, 3.0f);
        annulus.UpdateNormals();
        CObjPtCloud border;
        EXPECT_EQ(align.FindCircularBorder(annulus, border, 1.704f), k.found ? 0 : -1) << k.inner;
        if (k.found) {
            ASSERT_EQ(border.GetNumPoints(), 72);
            EXPECT_NEAR(std::hypot(border.m_vPoints[0].x, border.m_vPoints[0].y), k.inner, 1e-4f);
        }
    }
    // Two matching loops: the first in loop order.
    CObjTriMesh both = MakeAnnulus(72, 1.70f, 1.72f);
    both.UpdateNormals();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(both, loops, 0);
    ASSERT_EQ(loops.size(), 2u);
    const float firstRadius = std::hypot(loops[0]->m_vPoints[0].x, loops[0]->m_vPoints[0].y);
    for (CObjPtCloud* loop : loops)
        delete loop;
    CObjPtCloud border;
    ASSERT_EQ(align.FindCircularBorder(both, border, 1.704f), 0);
    EXPECT_NEAR(std::hypot(border.m_vPoints[0].x, border.m_vPoints[0].y), firstRadius, 1e-5f);
    // A closed mesh has no loop at all.
    CObjTriMesh sphere = MakeSphere(10, 20, 1.704f);
    EXPECT_EQ(align.FindCircularBorder(sphere, border, 1.704f), -1);
}

TEST(ImplantBorder, PlanarPatchesFindTheHoleOfTheFlatPlatform)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    CObjTriMesh head = MakeImplantHead(true);
    std::vector<CObjTriMesh*> patches;
    ASSERT_EQ(align.SplitIntoPlanarPatches(head, patches, 50), 0);
    // The platform (144 triangles) and the bottom (72); the wall's quads are
    // patches of two triangles each.
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0]->GetNumTriangles(), 144);
    EXPECT_EQ(patches[1]->GetNumTriangles(), 72);
    for (CObjTriMesh* p : patches)
        delete p;
    int wallPatches = 0;
    for (const CORVAMeshTri& t : head.m_vTriangles)
        wallPatches = std::max(wallPatches, t.tag + 1);
    EXPECT_EQ(wallPatches, 2 + ImplantSegments);

    CObjPtCloud border;
    ASSERT_EQ(align.FindCircleOnPlanarPatches(head, border, 1.704f), 0);
    EXPECT_EQ(border.GetNumPoints(), ImplantSegments);
    // Without a flat part of more than 50 triangles there is nothing to search.
    CObjTriMesh small = MakeAnnulus(12, 1.704f, 2.5f);
    small.UpdateNormals();
    EXPECT_EQ(align.FindCircleOnPlanarPatches(small, border, 1.704f), -1);
}

// A flat circular segment: an arc of 100 degrees on the circle of radius
// 1.704 (61 points) closed by its chord (19 inner points), fanned from inside.
CObjTriMesh MakeHalfBorderPlate()
{
    CObjTriMesh mesh;
    const float half = 50.0f * Pi / 180.0f;
    for (int i = 0; i <= 60; ++i) {
        const float phi = -half + 2.0f * half * static_cast<float>(i) / 60.0f;
        mesh.AddVertex(At(1.704f * std::cos(phi), 1.704f * std::sin(phi), 0.0f));
    }
    const float x = 1.704f * std::cos(half), y = 1.704f * std::sin(half);
    for (int i = 1; i < 20; ++i)
        mesh.AddVertex(At(x, y - 2.0f * y * static_cast<float>(i) / 20.0f, 0.0f));
    mesh.AddVertex(At(0.5f * (x + 1.704f), 0.0f, 0.0f));
    const int n = 80, centre = 80;
    for (int i = 0; i < n; ++i)
        mesh.m_vTriangles.emplace_back(centre, i, (i + 1) % n);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(ImplantBorder, HalfBorderSplitsTheSingleLoopAtItsTwoCorners)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    CObjTriMesh plate = MakeHalfBorderPlate();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(plate, loops, 0);
    ASSERT_EQ(loops.size(), 1u);
    CObjPtCloud first, second;
    EXPECT_EQ(align.SplitLoopAtCorners(*loops[0], first, second), 0);
    // Both chains hold both corners.
    EXPECT_EQ(first.GetNumPoints() + second.GetNumPoints(), 80 + 2);
    const int arcPoints = std::max(first.GetNumPoints(), second.GetNumPoints());
    EXPECT_EQ(arcPoints, 61);
    delete loops[0];

    CObjPtCloud border;
    ASSERT_EQ(align.FindCircularBorderHalf(plate, border, 1.704f), 0);
    EXPECT_EQ(border.GetNumPoints(), 61);
    for (const CORVAPt& p : border.m_vPoints)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.704f, 1e-4f);
    // A circle has no corners, a three-pointed star three.
    CObjPtCloud ring = MakeCircleCurve(1.704f, 0.0f, 40, false, 0.0f);
    EXPECT_EQ(align.SplitLoopAtCorners(ring, first, second), -1);
    CObjPtCloud star;
    for (int i = 0; i < 6; ++i) {
        const float phi = Pi * static_cast<float>(i) / 3.0f, r = i % 2 == 0 ? 2.0f : 0.5f;
        star.AddPoint(At(r * std::cos(phi), r * std::sin(phi), 0.0f));
    }
    EXPECT_EQ(align.SplitLoopAtCorners(star, first, second), -1);
    // The implant head's platform has two loops and its bottom a circle.
    CObjTriMesh head = MakeImplantHead(true);
    EXPECT_EQ(align.FindCircularBorderHalf(head, border, 1.704f), -1);
}

TEST(ImplantBorder, RightAngleEdgesAreMarkedAndFindNoBorder)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    CObjTriMesh head = MakeImplantHead(false);
    CObjPtCloud border;
    EXPECT_EQ(align.ShowRightAngleEdges(head, border), -1);
    EXPECT_EQ(border.GetNumPoints(), 0);
    // The platform's rim and the bottom's rim: 2 x 72 vertices.
    int marked = 0;
    for (int v = 0; v < head.GetNumPoints(); ++v) {
        const int tag = head.m_vPoints[static_cast<size_t>(v)].tag;
        EXPECT_EQ(tag, v >= ImplantSegments && v < 3 * ImplantSegments ? 1 : 0) << v;
        marked += tag;
    }
    EXPECT_EQ(marked, 2 * ImplantSegments);
    const auto& points = tool.views.Main().GetMarkerPoints();
    EXPECT_EQ(static_cast<int>(points.size()), marked);

    CObjPtCloud tagged;
    tagged.AddPoint(At(0, 0, 0));
    tagged.AddPoint(At(1, 0, 0));
    tagged.m_vPoints[1].tag = 1;
    EXPECT_EQ(align.ShowTaggedPoints(tagged), -1);
    EXPECT_EQ(static_cast<int>(tool.views.Main().GetMarkerPoints().size()), marked + 1);
}

TEST(ImplantBorder, EveryMethodThroughAlignImplantByType)
{
    ToolDocument tool;
    CORVAAlignImplant align;
    const float pt[3] = {0.0f, 0.001f, 0.0f}, at[3] = {0.0f, 1.0f, 0.0f}, rt[3] = {-1.0f, 0.0f, 0.0f};
    CObjTriMesh head = MakeImplantHead(true);
    struct Case {
        int method;
        int result;
    };
    // Method 1 finds no border, method 3 no half border on the head.
    for (const Case& k : {Case{0, 0}, Case{1, -1}, Case{2, 0}, Case{3, -1}, Case{4, -1}, Case{-1, -1}}) {
        CObjTriMesh copy(head);
        EXPECT_EQ(align.AlignImplantByType(copy, nullptr, 1.704f, pt, at, rt, k.method), k.result) << k.method;
    }
    float R[9], t[3];
    EXPECT_EQ(align.ComputeImplantTransform(head, 1.704f, 0.84f, R, t, 5), -1);
    CObjTriMesh clean = MakeImplantHead(false);
    EXPECT_EQ(align.ComputeImplantTransform(clean, 1.704f, 0.84f, R, t, 2), -1);
    // Method 0 on the posed head: the centre goes to (0, 0.84, 0).
    CObjTriMesh posed = MakeImplantHead(true);
    posed.Transform(ScanPose());
    ASSERT_EQ(align.ComputeImplantTransform(posed, 1.704f, 0.84f, R, t, 0), 0);
    float c[3] = {0.0f, 0.0f, 0.0f};
    CObjPtCloud origin;
    origin.AddPoint(At(0, 0, 0));
    origin.Transform(ScanPose());
    c[0] = origin.m_vPoints[0].x;
    c[1] = origin.m_vPoints[0].y;
    c[2] = origin.m_vPoints[0].z;
    for (int i = 0; i < 3; ++i) {
        const float moved = R[3 * i] * c[0] + R[3 * i + 1] * c[1] + R[3 * i + 2] * c[2] + t[i];
        EXPECT_NEAR(moved, i == 1 ? 0.84f : 0.0f, 1e-3f);
    }
}

class AlignImplantCommand : public ::testing::Test {
protected:
    AlignImplantCommand() { orvena::tray::RegisterAlignImplantCommands(); }
    ~AlignImplantCommand() override
    {
        CORVADispatcher::Unregister(cmd::AlignImplant);
        CORVADispatcher::Unregister(cmd::CreateEmergenceProfile);
    }
    void Run(std::vector<CORVAObject*> selection)
    {
        tool.doc.m_nCommandId = cmd::AlignImplant;
        tool.doc.m_Selection1 = std::move(selection);
        DispatchCommand(&tool.doc);
    }
    ToolDocument tool;
};

TEST_F(AlignImplantCommand, TheNotchedImplantLandsOnTheTargetFrameAndTheCleanOneFails)
{
    const CObjTriMesh local = MakeImplantHead(true);
    auto* notched = new CObjTriMesh(local);
    notched->Transform(ScanPose());
    notched->SetName("Implant_01");
    tool.doc.AddObject(nullptr, notched, 1);
    auto* clean = new CObjTriMesh(MakeImplantHead(false));
    clean->SetName("Implant_02");
    tool.doc.AddObject(nullptr, clean, 1);
    const int before = tool.doc.GetObjects().GetCount();

    tool.services.ui.ExpectMessage("Error aligning implant!");
    Run({notched, clean});
    EXPECT_TRUE(tool.services.ui.Done());

    const auto aligned = WithStatus(tool.doc, "Aligned");
    ASSERT_EQ(aligned.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(aligned[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Implant_01");
    ASSERT_EQ(result->GetNumPoints(), local.GetNumPoints());
    // Local (x, y, z) lands on (-x, 0.001 - z, -y): the centre on the target
    // point, the axis (local -z) on +y, the gap (local +x) on -x.
    for (int v = 0; v < local.GetNumPoints(); ++v) {
        const CORVAPt& p = local.m_vPoints[static_cast<size_t>(v)];
        const CORVAPt& q = result->m_vPoints[static_cast<size_t>(v)];
        EXPECT_NEAR(q.x, -p.x, 1e-3f) << v;
        EXPECT_NEAR(q.y, 0.001f - p.z, 1e-3f) << v;
        EXPECT_NEAR(q.z, -p.y, 1e-3f) << v;
    }
    // The implants stay; the frame of the one aligned is shown.
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before + 1);
    const RecordingView& view = tool.views.Main();
    EXPECT_EQ(view.GetTemporaryClouds().size(), 1u);
    EXPECT_EQ(view.GetMarkerPoints().size(), 1u);
    ASSERT_EQ(view.GetMarkerLines().size(), 2u);

    tool.doc.m_Undo.Undo();
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before);
    EXPECT_TRUE(WithStatus(tool.doc, "Aligned").empty());
}

TEST_F(AlignImplantCommand, CloudsAreTheirOwnBorderAndGoToTheHigherTarget)
{
    auto* curve = new CObjPtCloud(GapCurve(0.0f, 1.0f));
    curve->SetName("Border");
    tool.doc.AddObject(nullptr, curve, 1);
    auto* ring = new CObjPtCloud(MakeCircleCurve(1.704f, 0.0f, 60, false, 0.0f));
    tool.doc.AddObject(nullptr, ring, 1);
    tool.services.ui.ExpectMessage("Error aligning implant!");
    CORVAAlignImplant().AlignImplantClouds({curve, ring});
    EXPECT_TRUE(tool.services.ui.Done());
    const auto aligned = WithStatus(tool.doc, "Aligned");
    ASSERT_EQ(aligned.size(), 1u);
    auto* moved = dynamic_cast<CObjPtCloud*>(aligned[0]);
    ASSERT_NE(moved, nullptr);
    // A near point at -60 degrees: (cos, sin, 0) x 1.704 lands on
    // (-x, 0.84, -y).
    const CORVAPt& p = moved->m_vPoints[5];
    EXPECT_NEAR(p.x, -1.704f * 0.5f, 1e-3f);
    EXPECT_NEAR(p.y, 0.84f, 1e-3f);
    EXPECT_NEAR(p.z, 1.704f * std::sin(Pi / 3.0f), 1e-3f);
}

}   // namespace
