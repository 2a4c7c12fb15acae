// Step 7 and the element tools: the tray united with its attachments, the
// implant channels cut out of it, wax geometry united with its target and
// elements trimmed at the tray.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SelfIntersection.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayResultChecks.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"

namespace {

using namespace orvena::test;

int PartCount(CObjTriMesh mesh)
{
    CORVAMeshFunc meshFunc;
    std::vector<CObjTriMesh*> parts;
    meshFunc.GetConnectedParts(mesh, parts);
    const int n = static_cast<int>(parts.size());
    for (CObjTriMesh* part : parts)
        delete part;
    return n;
}

// Signed distance of a point from a closed mesh (negative inside), or +max
// when no triangle lies within `limit`.
float SignedDistance(CObjTriMesh& mesh, const float* p, float limit)
{
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    mesh.ComputeAverageEdgeLength();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    if (!grid || !grid->FindNearestTriangle(p, limit, s, t, distance, location, true))
        return std::numeric_limits<float>::max();
    return distance;
}

void ExpectSolid(const CObjTriMesh& mesh, const char* name)
{
    SCOPED_TRACE(name);
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(mesh), 0.0);
    EXPECT_EQ(PartCount(mesh), 1);
    const CObjTriMesh back = StlRoundTripped(mesh, name);
    ASSERT_EQ(back.GetNumTriangles(), mesh.GetNumTriangles());
    EXPECT_EQ(MeshSelfIntersects(back), 0);
}

// The dome shell as the initial tray, "OptDir" along +z in the document.
class KerbixMergeTest : public ::testing::Test {
protected:
    KerbixMergeTest()
    {
        auto* optDir = new CObjPtCloud();
        optDir->SetName("OptDir");
        const float up[3] = {0.0f, 0.0f, 1.0f};
        for (const float z : {20.0f, 45.0f}) {
            const float p[3] = {0.0f, 0.0f, z};
            optDir->m_vPoints.push_back(CORVAPt::At(p, 0, up));
        }
        doc.AddObject(nullptr, optDir, 0);
    }

    float Outer(float x, float y) const { return DomeShellInnerHeight(shell, x, y) + shell.thickness; }

    MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAKerbixCore core;
    DomeShellSize shell;
    CObjTriMesh tray = MakeDomeShellWithDip(shell);
};

TEST_F(KerbixMergeTest, WithoutAttachmentsOfTenTrianglesTheMergedTrayIsACopyOfTheTray)
{
    CObjTriMesh small = MakeTetrahedron();
    std::vector<CORVAObject*> attachments = {&small};
    CObjTriMesh merged;
    ASSERT_EQ(core.MergeTrayParts(nullptr, tray, attachments, merged), 0);
    ASSERT_EQ(merged.GetNumTriangles(), tray.GetNumTriangles());
    ASSERT_EQ(merged.GetNumPoints(), tray.GetNumPoints());
    EXPECT_EQ(merged.m_vPoints[5].x, tray.m_vPoints[5].x);
    attachments.clear();
    ASSERT_EQ(core.MergeTrayParts(nullptr, tray, attachments, merged), 0);
    EXPECT_EQ(merged.GetNumTriangles(), tray.GetNumTriangles());
}

TEST_F(KerbixMergeTest, AHandleAcrossTheWallBecomesPartOfOneClosedTray)
{
    CObjTriMesh handle = MakeShellHandle(shell, false);
    std::vector<CORVAObject*> attachments = {&handle};
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        GetMonitor()->m_bLogging = logging;
        log.Clear();
        CObjTriMesh merged;
        ASSERT_EQ(core.MergeTrayParts(nullptr, tray, attachments, merged), 0);
        EXPECT_EQ(GetMonitor()->m_bLogging, logging);
        EXPECT_TRUE(log.Contains("Final Union: "));
        EXPECT_FALSE(log.Contains("Adding element"));
        ExpectSolid(merged, "handle");
        EXPECT_GT(SignedVolume(merged), SignedVolume(tray) + 0.8 * 3.0 * 3.0 * 6.0);
        // The handle's far end is tray material.
        const float tip[3] = {0.0f, 0.0f, Outer(0.0f, 0.0f) - 0.5f + 6.0f - 0.3f};
        EXPECT_LT(SignedDistance(merged, tip, 5.0f), 0.0f);
    }
}

TEST_F(KerbixMergeTest, SeveralHandlesAreUnitedWithEachOtherFirstEvenWhenTheyDoNotTouch)
{
    // Three handles over the dome, each sunk 0.5 into it at its own place.
    const std::array<std::array<float, 2>, 3> places = {{{0.0f, 0.0f}, {-5.0f, 0.0f}, {0.0f, 5.0f}}};
    std::vector<CObjTriMesh> handles;
    for (const auto& [x, y] : places) {
        CObjTriMesh handle = Transformed(MakeShellHandle(shell, false), 1.0f, x, y, 0.0f);
        const float drop = Outer(0.0f, 0.0f) - Outer(x, y);
        for (CORVAPt& p : handle.m_vPoints)
            p.z -= drop;
        handle.ComputeBoundingBox();
        handles.push_back(handle);
    }
    std::vector<CORVAObject*> attachments;
    for (CObjTriMesh& handle : handles)
        attachments.push_back(&handle);
    CObjTriMesh merged;
    ASSERT_EQ(core.MergeTrayParts(nullptr, tray, attachments, merged), 0);
    EXPECT_TRUE(log.Contains("Adding element 1: "));
    EXPECT_TRUE(log.Contains("Adding element 2: "));
    // (i + 1) x 500 / n after the i-th element, then the final union's range.
    const std::vector<int> progress = log.services.status.Progress();
    const auto first = std::find(progress.begin(), progress.end(), 333);
    ASSERT_NE(first, progress.end());
    EXPECT_NE(std::find(first, progress.end(), 500), progress.end());
    EXPECT_EQ(progress.back(), 0);
    ExpectSolid(merged, "three handles");
    for (const auto& [x, y] : places) {
        const float tip[3] = {x, y, Outer(x, y) - 0.5f + 6.0f - 0.3f};
        EXPECT_LT(SignedDistance(merged, tip, 5.0f), 0.0f) << x << " " << y;
    }
}

TEST_F(KerbixMergeTest, AnAttachmentThatWouldBeDroppedFailsTheMergeAndSaysWhichRule)
{
    CObjTriMesh crossing = MakeShellHandle(shell, false);
    CObjTriMesh floating = Transformed(MakeShellHandle(shell, true), 1.0f, 6.0f, 0.0f, 0.0f);
    CObjTriMesh partner = Transformed(MakeShellHandle(shell, true), 1.0f, 8.0f, 0.0f, 0.5f);
    struct Case {
        const char* name;
        std::vector<CORVAObject*> attachments;
        const char* rule;
    };
    const Case cases[] = {
        {"one floating handle", {&floating}, "no seam"},
        {"two floating handles touching each other", {&floating, &partner}, "largest part"},
        {"a crossing and a floating handle", {&crossing, &floating}, "largest part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetMonitor()->m_bLogging = false;
        log.Clear();
        CObjTriMesh merged;
        EXPECT_EQ(core.MergeTrayParts(nullptr, tray, c.attachments, merged), -1);
        EXPECT_TRUE(log.Contains(c.rule)) << log.Text();
        EXPECT_FALSE(GetMonitor()->m_bLogging);
    }
    GetMonitor()->m_bLogging = true;
}

TEST_F(KerbixMergeTest, AnAttachmentInsideTheWallOrReshapedByTheSeamIsNotTakenForDropped)
{
    const float inner = DomeShellInnerHeight(shell, -5.0f, 0.0f);
    // Wholly inside the wall: no seam, and the tray already holds it.
    CObjTriMesh buried = MakeGridBox({-5.5f, -5.0f, -4.5f}, {-0.5f, 0.0f, 0.5f}, {inner + 0.7f, inner + 1.3f});
    // A twelve-triangle knob across the outer surface, which the seam
    // smoothing reworks entirely.
    const float outer = Outer(-5.0f, 0.0f);
    CObjTriMesh knob = MakeBox(-5.4f, -0.4f, outer - 0.4f, -4.6f, 0.4f, outer + 0.4f);
    // Buried beside one that crosses the wall: the union has a seam, and the
    // buried one must not be left as a part of its own inside the wall.
    CObjTriMesh crossing = MakeShellHandle(shell, false);
    struct Case {
        const char* name;
        std::vector<CORVAObject*> attachments;
    };
    const Case cases[] = {
        {"buried", {&buried}},
        {"knob", {&knob}},
        {"buried beside a crossing handle", {&crossing, &buried}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        CObjTriMesh merged;
        EXPECT_EQ(core.MergeTrayParts(nullptr, tray, c.attachments, merged), 0) << log.Text();
        EXPECT_EQ(PartCount(merged), 1);
    }
}

TEST_F(KerbixMergeTest, ALooseFragmentBesideAMergedAttachmentIsDroppedAndTheAttachmentStays)
{
    // A four-triangle shell 0.1 beside the +x wall of an attachment that
    // crosses the tray's wall at (-5, 0), clear of the tray's surface: the
    // largest-part rule drops it, as it drops the stray pieces a union and its
    // seam smoothing can leave. The attachment's surface lies in the tray, so
    // the merge must succeed.
    const float drop = Outer(0.0f, 0.0f) - Outer(-5.0f, 0.0f);
    struct Case {
        const char* name;
        CObjTriMesh attachment;
        float lift;   // the fragment's lowest corner over the tray
    };
    const Case cases[] = {
        {"handle", Transformed(MakeShellHandle(shell, false), 1.0f, -5.0f, 0.0f, -drop), 2.0f},
        {"small stop", Transformed(MakeShellHandle(shell, false, 1.2f, 1.5f, 0.2f), 1.0f, -5.0f, 0.0f, -drop), 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float box[6];
        c.attachment.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const float x = box[1] + 0.1f;
        const float z = Outer(x + 0.2f, 0.0f) + c.lift;
        ASSERT_LT(z + 0.2f, box[5]);
        CObjTriMesh fragment =
            MakeTetrahedronOf({{{x, -0.1f, z}, {x + 0.2f, -0.1f, z}, {x, 0.1f, z}, {x, 0.0f, z + 0.2f}}});
        CObjTriMesh withFragment;
        CORVAMeshFunc meshFunc;
        ASSERT_EQ(meshFunc.MergeMeshes({&tray, &fragment}, withFragment), 0);
        withFragment.UpdateNormals();
        CObjTriMesh attachment = c.attachment;
        std::vector<CORVAObject*> attachments = {&attachment};
        log.Clear();
        CObjTriMesh merged;
        if (core.MergeTrayParts(nullptr, withFragment, attachments, merged) != 0) {
            ADD_FAILURE() << log.Text();
            continue;
        }
        EXPECT_TRUE(log.Contains("Deleted 4 tris")) << log.Text();
        ExpectSolid(merged, c.name);
        // The attachment's top is tray material.
        const float tip[3] = {-5.0f, 0.0f, box[5] - 0.2f};
        EXPECT_LT(SignedDistance(merged, tip, 5.0f), 0.0f);
    }
}

TEST_F(KerbixMergeTest, TheVolumetricUnionTakesTheElementsFirstAndTheBaseLast)
{
    CObjTriMesh handle = MakeShellHandle(shell, false);
    CObjTriMesh merged;
    ASSERT_EQ(core.UnitePartsVolumetric(tray, merged, {&handle}), 0);
    EXPECT_TRUE(log.Contains("*** Volumetric Fallback ***"));
    EXPECT_TRUE(log.Contains("Final Union: "));
    const MeshCheck check = CheckMesh(merged);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_NEAR(SignedVolume(merged), SignedVolume(tray) + 3.0 * 3.0 * 5.5, 0.05 * SignedVolume(tray));
}

ImplantPlacement UnderTheWall(const DomeShellSize& shell, float x, float y)
{
    ImplantPlacement channel;
    channel.position = {x, y, DomeShellInnerHeight(shell, x, y) - 3.0f};
    channel.axis = {0.0f, 0.0f, 1.0f};
    channel.diameter = 2.5f;
    channel.length = 10.0f;
    return channel;
}

// Points of the axis from 1 below the inner surface to 1 above the outer.
std::vector<std::array<float, 3>> AxisSamples(const DomeShellSize& shell, float x, float y)
{
    std::vector<std::array<float, 3>> samples;
    const float inner = DomeShellInnerHeight(shell, x, y);
    for (float z = inner - 1.0f; z <= inner + shell.thickness + 1.0f; z += 0.1f)
        samples.push_back({x, y, z});
    return samples;
}

TEST_F(KerbixMergeTest, ChannelBodiesSpanTheWallAndOneCrossingGivesJustTheEnds)
{
    CObjTriMesh channel = MakeImplantCylinder(UnderTheWall(shell, -4.0f, 2.0f), "ChannelCyl");
    CObjTriMesh body;
    ASSERT_EQ(core.BuildChannelCylinder(tray, channel, body), 0);
    float box[6];
    body.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // From the highest outer-surface point under the disc down to the
    // lowest inner-surface one (the wall slopes there), 0.1 beyond each.
    float top = -1e9f, bottom = 1e9f;
    for (int k = 0; k < 360; ++k) {
        const float a = static_cast<float>(k) * 3.14159265f / 180.0f;
        for (const float r : {0.0f, 1.25f}) {
            const float x = -4.0f + r * std::cos(a), y = 2.0f + r * std::sin(a);
            top = std::max(top, Outer(x, y));
            bottom = std::min(bottom, DomeShellInnerHeight(shell, x, y));
        }
    }
    EXPECT_NEAR(box[5] - box[4], top - bottom + 0.2f, 0.05f);
    EXPECT_NEAR(box[1] - box[0], 2.5f, 0.01f);

    CObjTriMesh sheet = MakeSquareGrid(20, 20.0f);
    ASSERT_EQ(core.BuildChannelCylinder(sheet, channel, body), 0);
    body.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[5] - box[4], 0.2f, 1e-3f);

    CObjTriMesh plain = MakeTetrahedron();
    EXPECT_EQ(core.BuildChannelCylinder(tray, plain, body), -1);
    EXPECT_EQ(body.GetNumTriangles(), 0);
}

TEST_F(KerbixMergeTest, ChannelsAreCutThroughTheWallWithTheirAxisFreeOfMaterial)
{
    CObjTriMesh first = MakeImplantCylinder(UnderTheWall(shell, -4.0f, 2.0f), "ChannelCyl");
    CObjTriMesh second = MakeImplantCylinder(UnderTheWall(shell, 4.0f, -3.0f), "ChannelCyl");
    const double before = SignedVolume(tray);
    std::vector<CORVAObject*> channels = {&first, &second};
    GetMonitor()->m_bLogging = false;
    ASSERT_EQ(core.AddChannelCylinders(tray, channels), 0);
    EXPECT_FALSE(GetMonitor()->m_bLogging);
    GetMonitor()->m_bLogging = true;
    EXPECT_TRUE(log.Contains("Adding element 1: "));
    EXPECT_TRUE(log.Contains("narrowed by the seam smoothing: sharp seam kept"));
    ExpectSolid(tray, "channels");
    // Two holes of 2 x pi x 1.25² each.
    EXPECT_NEAR(SignedVolume(tray), before - 2.0 * 2.0 * 3.14159 * 1.5625, 0.03 * before);
    // The seam smoothing would draw the holes' walls in (on this shell of
    // mean edge 0.38 by about 0.25); the sharp seam stays then.
    for (const auto& [x, y] : {std::pair{-4.0f, 2.0f}, std::pair{4.0f, -3.0f}})
        for (const auto& p : AxisSamples(shell, x, y))
            ASSERT_EQ(SignedDistance(tray, p.data(), 1.25f - 0.05f), std::numeric_limits<float>::max())
                << x << " " << y << " " << p[2];

    CObjTriMesh noRecord = MakeTetrahedron();
    channels = {&noRecord};
    const CObjTriMesh kept = tray;
    EXPECT_EQ(core.AddChannelCylinders(tray, channels), -1);
    EXPECT_EQ(tray.GetNumTriangles(), kept.GetNumTriangles());
}

TEST_F(KerbixMergeTest, TheBeadingNoGoStaysMaterialWhereAChannelWouldCutIt)
{
    // A block around the first channel's passage through the wall.
    const float x = -4.0f, y = 2.0f;
    const float inner = DomeShellInnerHeight(shell, x, y);
    auto* noGo = new CObjTriMesh(MakeGridBox({x - 3.0f, x + 3.0f}, {y - 3.0f, y + 3.0f}, {inner + 0.5f, inner + 1.5f}));
    noGo->SetName("BeadingNoGo");
    doc.AddObject(nullptr, noGo, 0);
    CObjTriMesh channel = MakeImplantCylinder(UnderTheWall(shell, x, y), "ChannelCyl");
    std::vector<CORVAObject*> channels = {&channel};
    ASSERT_EQ(core.AddChannelCylinders(tray, channels), 0);
    ExpectSolid(tray, "beading no-go");
    const float middle[3] = {x, y, inner + 1.0f};
    EXPECT_LT(SignedDistance(tray, middle, 5.0f), 0.0f);
    const float outside[3] = {x, y, inner + 1.8f};
    EXPECT_GT(SignedDistance(tray, outside, 5.0f), 0.0f);

    // The same difference on its own.
    CObjTriMesh body = MakeBox(x - 1.0f, y - 1.0f, inner, x + 1.0f, y + 1.0f, inner + 2.0f);
    core.SubtractBeadingNoGo(body);
    EXPECT_NEAR(SignedVolume(body), 2.0 * 2.0 * 1.0, 1e-3);
    doc.GetObjects().DeleteById(noGo->GetId());
    CObjTriMesh unchanged = MakeBox(0, 0, 0, 1, 1, 1);
    core.SubtractBeadingNoGo(unchanged);
    EXPECT_EQ(unchanged.GetNumTriangles(), 12);
}

TEST_F(KerbixMergeTest, WaxGeometryReplacesItsTargetInTheDocumentWithOneUndoStep)
{
    const auto steps = [](float from, float to) {
        std::vector<float> v;
        for (float x = from; x <= to + 1e-4f; x += 0.5f)
            v.push_back(x);
        return v;
    };
    auto* target = new CObjTriMesh(MakeGridBox(steps(0, 10), steps(0, 10), steps(0, 4)));
    target->SetName("WaxModel");
    target->SetStatus("Calculated");
    doc.AddObject(nullptr, target, 0);
    auto* element = new CObjTriMesh(MakeGridBox(steps(3, 6), steps(3, 6), steps(2, 8)));
    element->SetName("Element");
    doc.AddObject(nullptr, element, 0);
    const int count = doc.GetObjects().GetCount();
    const int targetId = target->GetId();
    const int optDirId = doc.GetObjects().FindByName("OptDir")->GetId();

    ASSERT_EQ(core.UniteElement(*target, *element), 0);
    EXPECT_EQ(doc.GetObjects().GetCount(), count - 1);
    auto* united = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WaxModel"));
    ASSERT_NE(united, nullptr);
    EXPECT_NE(united->GetId(), targetId);
    EXPECT_EQ(united->GetStatus(), "Calculated");
    EXPECT_EQ(doc.GetObjects().FindByName("Element"), nullptr);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Add Wax Geometry");
    EXPECT_EQ(doc.m_nToolUndoState, 1);
    EXPECT_NEAR(SignedVolume(*united), 400.0 + 3.0 * 3.0 * 4.0, 15.0);
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);

    // An element that is no document object takes no other object with it,
    // whatever its id.
    CObjTriMesh loose(MakeGridBox(steps(3, 6), steps(3, 6), steps(3, 9)));
    loose.SetId(optDirId);
    const int objects = doc.GetObjects().GetCount();
    ASSERT_EQ(core.UniteElement(*united, loose), 0);
    EXPECT_EQ(doc.GetObjects().GetCount(), objects);
    EXPECT_NE(doc.GetObjects().FindById(optDirId), nullptr);

    // Two open sheets cannot be united on either path: message, document
    // unchanged.
    auto* sheet = new CObjTriMesh(MakeSquareGrid(4, 10.0f));
    sheet->SetName("Sheet");
    doc.AddObject(nullptr, sheet, 0);
    auto* open = new CObjTriMesh(Transformed(MakeSquareGrid(4, 10.0f), 1.0f, 0.0f, 0.0f, 1.0f));
    open->SetName("Element");
    doc.AddObject(nullptr, open, 0);
    const int before = doc.GetObjects().GetCount();
    log.services.ui.ExpectMessage("Error adding wax geometry!");
    EXPECT_EQ(core.UniteElement(*sheet, *open), -1);
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), before);
}

TEST_F(KerbixMergeTest, ATrimKeepsThePieceChosenAlongTheDirectionOrFailsWithItsMessage)
{
    // A slab crossing the whole dome: the trim at the tray leaves the piece
    // above the outer surface and the pieces under the inner one.
    const auto slab = [] { return MakeGridBox({-1.0f, 1.0f}, {-1.0f, 1.0f}, {-2.0f, 14.0f}); };
    struct Case {
        uint8_t choice;
        float lowest;
        float highest;
    };
    const float inner = DomeShellInnerHeight(shell, 0.0f, 0.0f);
    // The lowest outer-surface point over the slab's footprint (the dip
    // lowers the dome towards +x).
    float outer = 1e9f;
    for (float x = -1.0f; x <= 1.0f; x += 0.05f)
        for (float y = -1.0f; y <= 1.0f; y += 0.05f)
            outer = std::min(outer, Outer(x, y));
    for (const Case& c : {Case{1, outer, 14.0f}, Case{0, outer, 14.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        CObjTriMesh element = slab();
        element.m_ParamRecord.m_nType = 3;
        ASSERT_EQ(core.TrimElementAtTray(tray, element, nullptr, c.choice), 0);
        float box[6];
        element.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_NEAR(box[4], c.lowest, 0.15f);
        EXPECT_NEAR(box[5], c.highest, 1e-3f);
        EXPECT_EQ(element.m_ParamRecord.m_nType, 3);
    }

    // With a no-go block across the slab the piece above it is the highest.
    CObjTriMesh noGo = MakeGridBox({-3.0f, 0.0f, 3.0f}, {-3.0f, 0.0f, 3.0f}, {10.0f, 11.0f, 12.0f});
    CObjTriMesh element = slab();
    ASSERT_EQ(core.TrimElementAtTray(tray, element, &noGo, 1), 0);
    float box[6];
    element.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // A retry of the Boolean may have moved the block by up to 0.06.
    EXPECT_NEAR(box[4], 12.0f, 0.06f);
    EXPECT_NEAR(box[5], 14.0f, 1e-3f);

    // Both trims fail (an element inside the wall leaves nothing on either
    // path): message 425, element unchanged.
    CObjTriMesh buried = MakeGridBox({-0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f}, {inner + 0.6f, inner + 1.4f});
    const CObjTriMesh kept = buried;
    log.services.ui.ExpectMessage("Error finalizing element!");
    EXPECT_EQ(core.TrimElementAtTray(tray, buried, nullptr, 1), -1);
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(buried.GetNumPoints(), kept.GetNumPoints());
    EXPECT_EQ(buried.m_vPoints[3].z, kept.m_vPoints[3].z);
}

TEST_F(KerbixMergeTest, TheVolumetricTrimCutsOnGridsAndKeepsThePieceAlongTheDirection)
{
    CObjTriMesh element = MakeGridBox({-1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}, {-2.0f, 6.0f, 14.0f});
    ASSERT_EQ(core.SubtractElementVolumetric(tray, element, nullptr, 1), 0);
    EXPECT_TRUE(log.Contains("*** Volumetric Fallback ***"));
    float box[6];
    element.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_GT(box[4], DomeShellInnerHeight(shell, 0.0f, 0.0f) + 1.0f);
    EXPECT_NEAR(box[5], 14.0f, 0.2f);
    EXPECT_TRUE(CheckMesh(element).closed);
}

TEST_F(KerbixMergeTest, SelectingAlongTheDirectionTakesTheHighestTopOrTheHighestBottom)
{
    // A tall thin box low down and a flat box higher up: the tall one reaches
    // highest, the flat one has the highest bottom.
    CObjTriMesh parts = MakeBox(0, 0, 0, 1, 1, 10);
    parts.AppendMesh(MakeBox(5, 0, 6, 8, 3, 7));
    parts.UpdateNormals();
    parts.ComputeBoundingBox();
    CObjTriMesh target;
    float box[6];
    core.SelectPartAlongDirection(parts, target, 1);
    target.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[5], 10.0f);
    core.SelectPartAlongDirection(parts, target, 0);
    target.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[4], 6.0f);
    EXPECT_EQ(target.GetNumTriangles(), 12);
}

// The initial tray over a dome of radius 10 (spacer 0, thickness 2, edge 1.5
// along the boundary 5 above the dome's rim), with a handle on its top and a
// channel through its wall.
TEST(CORVAKerbixCoreMergedInitialTray, AHandleAndAChannelLeaveOneClosedTrayWithTheChannelOpen)
{
    MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAApp& app = *CORVAApp::GetCurrent();
    const float transition = app.m_Settings.m_fTrayTransDist;
    app.m_Settings.m_fTrayTransDist = 2.5f;
    auto* optDir = new CObjPtCloud();
    optDir->SetName("OptDir");
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (const float z : {13.0f, 38.0f}) {
        const float p[3] = {0.0f, 0.0f, z};
        optDir->m_vPoints.push_back(CORVAPt::At(p, 0, up));
    }
    doc.AddObject(nullptr, optDir, 0);
    CObjPtCloud boundary;
    const float ring = std::sqrt(100.0f - 25.0f);
    for (int i = 0; i < 240; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 240.0f;
        const float p[3] = {ring * std::cos(a), ring * std::sin(a), 5.0f};
        const float edge[3] = {1.5f, 0.0f, 0.0f};
        boundary.m_vPoints.push_back(CORVAPt::At(p, 0, edge));
    }
    boundary.ComputeBoundingBox();

    CORVAKerbixCore core;
    CObjTriMesh model = MakeHemisphere(36, 72, 10.0f);
    CObjTriMesh tray, noGo;
    CObjPtCloud inner, outer;
    const int built = core.BuildInitialTray(model, boundary, {}, 0.0f, 2.0f, 0.0f, tray, noGo, inner, outer);
    app.m_Settings.m_fTrayTransDist = transition;
    ASSERT_EQ(built, 0);

    // The handle stands on the top, 0.5 into the wall (outer surface at 12).
    CObjTriMesh handle = MakeGridBox({-1.5f, -0.5f, 0.5f, 1.5f}, {-1.5f, -0.5f, 0.5f, 1.5f},
                                     {11.5f, 12.5f, 13.5f, 14.5f, 15.5f, 16.5f, 17.5f});
    std::vector<CORVAObject*> attachments = {&handle};
    CObjTriMesh merged;
    ASSERT_EQ(core.MergeTrayParts(nullptr, tray, attachments, merged), 0);
    ExpectSolid(merged, "initial tray with a handle");
    const float tip[3] = {0.0f, 0.0f, 17.2f};
    EXPECT_LT(SignedDistance(merged, tip, 5.0f), 0.0f);

    ImplantPlacement implant;
    implant.position = {5.0f, -3.0f, 2.0f};
    implant.diameter = 2.5f;
    implant.length = 10.0f;
    CObjTriMesh channel = MakeImplantCylinder(implant, "ChannelCyl");
    std::vector<CORVAObject*> channels = {&channel};
    ASSERT_EQ(core.AddChannelCylinders(merged, channels), 0);
    ExpectSolid(merged, "initial tray with a handle and a channel");
    // Clear of material within D/2 - 0.05 from P to the body's start.
    for (float z = 6.0f; z <= 13.0f; z += 0.1f) {
        const float p[3] = {5.0f, -3.0f, z};
        ASSERT_EQ(SignedDistance(merged, p, 1.25f - 0.05f), std::numeric_limits<float>::max()) << z;
    }
}

// A piece of a merged tray where the seam smoothing of the union with an
// occlusal rim left a pocket beside the rim's edge: 0.017 mm of material at
// a vertex 0.7 mm off the initial tray. The mend smooths it out without
// moving the piece's open border, and keeps away from what lies farther
// than 1.5 mm from an attachment.
TEST(CORVAKerbixCoreMergedSeams, APocketTheSeamSmoothingLeftBesideARimIsSmoothedOut)
{
    CObjTriMesh tray = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-rim-pocket-tray.obj");
    CObjTriMesh rim = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-rim-pocket-rim.obj");
    ASSERT_EQ(tray.GetNumTriangles(), 528);
    ASSERT_EQ(rim.GetNumTriangles(), 2385);
    const ThicknessFigures before = ThinnestPiece(tray);
    ASSERT_GT(before.thin, 0);
    ASSERT_LT(before.thinnest, 0.02f);
    const CObjTriMesh original = tray;
    const int boundaryBefore = CheckMesh(tray).boundaryEdges;

    // Farther than 1.5 mm from every attachment the pocket stays.
    CObjTriMesh away = rim;
    for (CORVAPt& p : away.m_vPoints)
        p.z += 20.0f;
    away.ComputeBoundingBox();
    std::vector<CObjTriMesh*> far = {&away};
    EXPECT_EQ(kerbix_tray::MendSeamFlawSpots(tray, far), 0);
    for (size_t i = 0; i < tray.m_vPoints.size(); ++i)
        ASSERT_EQ(tray.m_vPoints[i].x, original.m_vPoints[i].x) << i;

    std::vector<CObjTriMesh*> attachments = {&rim};
    EXPECT_EQ(kerbix_tray::MendSeamFlawSpots(tray, attachments), 0);
    const ThicknessFigures after = ThinnestPiece(tray);
    EXPECT_EQ(after.thin, 0) << after.Describe();
    EXPECT_EQ(FoldedEdges(tray).count, 0);
    EXPECT_EQ(DegenerateTriangles(tray).count, 0);
    EXPECT_EQ(MeshSelfIntersects(tray), 0);
    const MeshCheck check = CheckMesh(tray);
    EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, boundaryBefore);
    // A local mend: the vertex sunk into the rim comes back out, no vertex
    // moves by more than 0.15 mm, and the piece's open border stays.
    std::vector<char> border(tray.m_vPoints.size(), 0);
    {
        std::map<std::pair<int32_t, int32_t>, int> edges;
        for (const CORVAMeshTri& t : original.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const int32_t a = t.Corner(k), b = t.Corner((k + 1) % 3);
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        for (const auto& [edge, count] : edges)
            if (count == 1)
                border[static_cast<size_t>(edge.first)] = border[static_cast<size_t>(edge.second)] = 1;
    }
    float moved = 0.0f;
    for (size_t i = 0; i < tray.m_vPoints.size(); ++i) {
        const CORVAPt &p = tray.m_vPoints[i], &q = original.m_vPoints[i];
        const float d = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
        moved = std::max(moved, d);
        if (border[i]) {
            EXPECT_EQ(d, 0.0f) << "border vertex " << i;
        }
    }
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 0.15f);
}

// A piece of a merged tray where the union with an occlusal rim that grazes
// the tray left a tangle: 6 pairs of crossing triangles, 7 folded edges and 3
// degenerate triangles within 0.3 mm. The mend smooths the tangle out, the
// needle mend after it takes the needles the smoothing leaves, and the
// piece's border stays.
TEST(CORVAKerbixCoreMergedSeams, ATangleWhereARimGrazesTheTrayIsSmoothedOut)
{
    CObjTriMesh tray = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-rim-tangle-tray.obj");
    CObjTriMesh rim = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-rim-tangle-rim.obj");
    ASSERT_EQ(tray.GetNumTriangles(), 4866);
    ASSERT_EQ(rim.GetNumTriangles(), 2860);
    ASSERT_GT(MeshSelfIntersects(tray), 0);
    ASSERT_EQ(FoldedEdges(tray).count, 7);
    const int boundaryBefore = CheckMesh(tray).boundaryEdges;

    std::vector<CObjTriMesh*> attachments = {&rim};
    kerbix_tray::MendSeamFlawSpots(tray, attachments);
    EXPECT_EQ(MeshSelfIntersects(tray), 0);
    EXPECT_EQ(FoldedEdges(tray).count, 0);
    kerbix_tray::MendSeamNeedles(tray, rim);
    EXPECT_EQ(kerbix_tray::MendSeamFlawSpots(tray, attachments), 0);
    const DegenerateFigures degenerate = DegenerateTriangles(tray);
    EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
    EXPECT_EQ(MeshSelfIntersects(tray), 0);
    EXPECT_EQ(FoldedEdges(tray).count, 0);
    const MeshCheck check = CheckMesh(tray);
    EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, boundaryBefore);
}

// A piece of a merged tray over the front, on an initial tray reduced to
// the work model's tolerance, where the seam smoothing of the union with a
// handle and an occlusal rim left 3 folded edges in a corner of its patch;
// smoothing the flawed vertices there folds more of it. The mend makes the
// patch anew or refills round the fold: no fold, crossing, thin spot or
// degenerate triangle is left, the piece stays manifold and oriented, and
// its open border stays.
TEST(CORVAKerbixCoreMergedSeams, AFoldThatSmoothingWorsensBesideAHandleAndARimIsRefilled)
{
    CObjTriMesh tray = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-front-fold-tray.obj");
    CObjTriMesh handle = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-front-fold-handle.obj");
    CObjTriMesh rim = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/merge-front-fold-rim.obj");
    ASSERT_EQ(tray.GetNumTriangles(), 1179);
    ASSERT_EQ(handle.GetNumTriangles(), 132);
    ASSERT_EQ(rim.GetNumTriangles(), 7686);
    ASSERT_EQ(FoldedEdges(tray).count, 3);
    const int boundaryBefore = CheckMesh(tray).boundaryEdges;

    std::vector<CObjTriMesh*> attachments = {&handle, &rim};
    EXPECT_EQ(kerbix_tray::MendSeamFlawSpots(tray, attachments), 0);
    const FoldFigures folds = FoldedEdges(tray);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
    EXPECT_EQ(MeshSelfIntersects(tray), 0);
    const DegenerateFigures degenerate = DegenerateTriangles(tray);
    EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
    const ThicknessFigures thickness = ThinnestPiece(tray);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    const MeshCheck check = CheckMesh(tray);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.vertexManifold) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, boundaryBefore);
}

}   // namespace
