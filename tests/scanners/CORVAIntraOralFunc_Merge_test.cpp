// Merging of intraoral scans: the averaging of a group, the merging of clouds
// over the normal cylinder (opposite normals, points gathered twice, the
// cylinder's reach), the matcher's transform layout, the orientation vote,
// MergeScans on one and on two partial scans of the synthetic jaw, and the
// command "Merge Scans" through the scripted UI.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAEditFunc.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "support/IntraoralScans.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/PointSets.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

// Cheap partial scans of a quarter of the arch: the merge tests need the
// shapes, not the size. The two-scan test takes denser ones, in which points
// of the two scans lie closer than the merge radius often enough.
constexpr IntraoralScanSize SingleScanSize{8000, 0.25f};
constexpr IntraoralScanSize TwoScanSize{20000, 0.25f};

// A point facing up unless told otherwise, with a tag the merge overwrites.
CORVAPt Point(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f)
{
    return MakePt(x, y, z, nx, ny, nz, 7);
}

std::unique_ptr<CObjPtCloud> Cloud(const std::vector<CORVAPt>& points)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    cloud->m_vPoints = points;
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

// The mesh with every triangle turned and every normal reversed: the same
// surface seen from the other side.
CObjTriMesh Inverted(const CObjTriMesh& mesh)
{
    CObjTriMesh out(mesh);
    for (CORVAMeshTri& tri : out.m_vTriangles)
        std::swap(tri.i1, tri.i2);
    out.UpdateNormals(false);
    return out;
}

uint64_t Fingerprint(const CObjTriMesh& mesh)
{
    return MeshFingerprint::Of(mesh, MeshFingerprint::AllPointValues | MeshFingerprint::TriangleNormal);
}

// Distances of every step-th vertex of `from` to the nearest triangle of
// either mesh in `to` (searched through the meshes' grids up to `reach` mm;
// reach for none within), sorted.
std::vector<float> Distances(const CObjTriMesh& from, const std::vector<CObjTriMesh*>& to, int step, float reach)
{
    std::vector<float> out;
    for (CObjTriMesh* mesh : to) {
        mesh->ComputeBoundingBox();
        mesh->GetMeshGrid(2.0f * mesh->GetAverageEdgeLength());
    }
    for (size_t i = 0; i < from.m_vPoints.size(); i += static_cast<size_t>(step)) {
        const CORVAPt& p = from.m_vPoints[i];
        const float pos[3] = {p.x, p.y, p.z};
        float best = reach;
        for (CObjTriMesh* mesh : to) {
            float foot[3];
            if (mesh->FindClosestPoint(pos, reach, foot))
                best = std::min(best, std::sqrt((foot[0] - p.x) * (foot[0] - p.x) + (foot[1] - p.y) * (foot[1] - p.y) +
                                                (foot[2] - p.z) * (foot[2] - p.z)));
        }
        out.push_back(best);
    }
    std::sort(out.begin(), out.end());
    return out;
}

float Quantile(const std::vector<float>& sorted, double q)
{
    return sorted.empty() ? 0.0f : sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
}

// Share of every step-th vertex of `mesh` whose nearest triangle of `other`
// faces the way the vertex normal does.
double AgreeingShare(const CObjTriMesh& mesh, CObjTriMesh& other, int step)
{
    other.ComputeBoundingBox();
    other.GetMeshGrid(2.0f * other.GetAverageEdgeLength());
    int agree = 0, all = 0;
    for (size_t i = 0; i < mesh.m_vPoints.size(); i += static_cast<size_t>(step)) {
        const CORVAPt& p = mesh.m_vPoints[i];
        const float pos[3] = {p.x, p.y, p.z};
        float foot[3];
        const CORVAMeshTri* tri = other.FindClosestPoint(pos, 1.0f, foot);
        ++all;
        if (tri && p.nx * tri->nx + p.ny * tri->ny + p.nz * tri->nz > 0.0f)
            ++agree;
    }
    return all ? static_cast<double>(agree) / all : 0.0;
}

// ---- groups and clouds ----------------------------------------------------------

TEST(CORVAIntraOralFuncMerge, AveragePointsTakesTheMeanAndTheNormalisedNormalSum)
{
    CORVAIntraOralFunc func;
    std::vector<CORVAPt> records = {Point(1, 2, 3, 0, 0, 1), Point(3, 2, 5, 1, 0, 0), Point(2, 5, 1, 0, 0, 1)};
    std::vector<CORVAPt*> group = {&records[0], &records[1], &records[2]};
    CORVAPt out;
    ASSERT_EQ(func.AveragePoints(group, out), 0);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 3.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    EXPECT_FLOAT_EQ(out.nx, 1.0f / std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(out.ny, 0.0f);
    EXPECT_FLOAT_EQ(out.nz, 2.0f / std::sqrt(5.0f));
    EXPECT_EQ(out.tag, 1);
    EXPECT_EQ(out.colour, 0x00D0D0C0u);

    // Normals that cancel leave no direction; an empty group has no point.
    std::vector<CORVAPt> opposite = {Point(0, 0, 0, 0, 0, 1), Point(2, 0, 0, 0, 0, -1)};
    std::vector<CORVAPt*> pair = {&opposite[0], &opposite[1]};
    ASSERT_EQ(func.AveragePoints(pair, out), 0);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.nx, 0.0f);
    EXPECT_EQ(out.ny, 0.0f);
    EXPECT_EQ(out.nz, 0.0f);
    CORVAPt untouched = Point(9, 9, 9);
    EXPECT_EQ(func.AveragePoints({}, untouched), -1);
    EXPECT_EQ(untouched.x, 9.0f);
}

struct MergeCase {
    const char* what;
    std::vector<CORVAPt> first, second;
    // x, z of the merged points in the order they are made.
    std::vector<std::pair<float, float>> expected;
};

TEST(CORVAIntraOralFuncMerge, MergeCloudsGroupsThePointsOfOneSurfacePiece)
{
    const MergeCase cases[] = {
        {"two scans of one spot", {Point(0, 0, 0)}, {Point(0.06f, 0, 0)}, {{0.03f, 0.0f}}},
        {"beyond the radius", {Point(0, 0, 0)}, {Point(0.12f, 0, 0)}, {{0.0f, 0.0f}, {0.12f, 0.0f}}},
        // Normals 180 degrees and 150 degrees apart: two sides of a thin wall.
        {"opposite normals", {Point(0, 0, 0)}, {Point(0.05f, 0, 0, 0, 0, -1)}, {{0.0f, 0.0f}, {0.05f, 0.0f}}},
        {"normals 150 degrees apart",
         {Point(0, 0, 0)},
         {Point(0.05f, 0, 0, 0.5f, 0, -0.8660254f)},
         {{0.0f, 0.0f}, {0.05f, 0.0f}}},
        {"normals 110 degrees apart",
         {Point(0, 0, 0)},
         {Point(0.05f, 0, 0, 0.9396926f, 0, -0.3420201f)},
         {{0.025f, 0.0f}}},
        // Along the normal the cylinder reaches 0.2 on either side.
        {"within the half-length", {Point(0, 0, 0)}, {Point(0, 0, -0.18f)}, {{0.0f, -0.09f}}},
        {"beyond the half-length", {Point(0, 0, 0)}, {Point(0, 0, 0.22f)}, {{0.0f, 0.0f}, {0.0f, 0.22f}}},
        // The middle point joins the first group, never seeds, and is averaged
        // again into the group of the third.
        {"a gathered point is taken again",
         {Point(0, 0, 0), Point(0.08f, 0, 0)},
         {Point(0.16f, 0, 0)},
         {{0.04f, 0.0f}, {0.12f, 0.0f}}},
        // Points without a position or a normal join no group.
        {"not finite",
         {Point(std::nanf(""), 0, 0), Point(0, 0, 0), Point(0.05f, 0, 0, 0, 0, std::nanf(""))},
         {Point(0.06f, 0, 0), Point(0, std::numeric_limits<float>::infinity(), 0)},
         {{0.03f, 0.0f}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Cloud(c.first), b = Cloud(c.second);
        CObjPtCloud result;
        CORVAIntraOralFunc func;
        ASSERT_EQ(func.MergeClouds({a.get(), b.get()}, result, 0.1f, 0.2f, -0.5f), 0);
        ASSERT_EQ(result.GetNumPoints(), static_cast<int>(c.expected.size()));
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_NEAR(result.m_vPoints[k].x, c.expected[k].first, 1e-6f) << k;
            EXPECT_NEAR(result.m_vPoints[k].z, c.expected[k].second, 1e-6f) << k;
            EXPECT_EQ(result.m_vPoints[k].tag, 1);
        }
        for (const CObjPtCloud* cloud : {a.get(), b.get()})
            for (const CORVAPt& p : cloud->m_vPoints)
                EXPECT_EQ(p.tag, 1);
        EXPECT_GE(result.m_vPoints.capacity(), 200000u);
        EXPECT_TRUE(result.m_bHasNormals);
    }
}

TEST(CORVAIntraOralFuncMerge, MergeCloudsAppendsAndRefusesToWriteIntoAnInput)
{
    auto a = Cloud({Point(0, 0, 0), Point(0.05f, 0, 0), Point(5, 0, 0)});
    CObjPtCloud result;
    result.m_vPoints.push_back(Point(-3, 0, 0));
    CORVAIntraOralFunc func;
    ASSERT_EQ(func.MergeClouds({a.get(), nullptr}, result, 0.1f, 0.2f, -0.5f), 0);
    ASSERT_EQ(result.GetNumPoints(), 3);
    EXPECT_EQ(result.m_vPoints[0].x, -3.0f);
    EXPECT_NEAR(result.m_vPoints[1].x, 0.025f, 1e-6f);
    EXPECT_EQ(result.m_vPoints[2].x, 5.0f);
    float box[6];
    result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[0], -3.0f);
    EXPECT_EQ(box[1], 5.0f);

    a->m_vPoints[0].tag = 7;
    EXPECT_EQ(func.MergeClouds({a.get()}, *a, 0.1f, 0.2f, -0.5f), -1);
    EXPECT_EQ(a->GetNumPoints(), 3);
    EXPECT_EQ(a->m_vPoints[0].tag, 7);
}

TEST(CORVAIntraOralFuncMerge, ApplyTransformsReadsTheRotationColumnByColumn)
{
    // A quarter turn about z (x -> y) and a shift, in the matchers' layout;
    // the second cloud has no transform of its own and stays.
    const std::vector<float> transforms = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
    auto a = Cloud({Point(1, 0, 0, 1, 0, 0)});
    auto b = Cloud({Point(1, 0, 0, 1, 0, 0)});
    CORVAIntraOralFunc func;
    func.ApplyTransforms({a.get(), b.get()}, transforms);
    const CORVAPt& p = a->m_vPoints[0];
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.y, 21.0f, 1e-6f);
    EXPECT_NEAR(p.z, 30.0f, 1e-6f);
    EXPECT_NEAR(p.nx, 0.0f, 1e-6f);
    EXPECT_NEAR(p.ny, 1.0f, 1e-6f);
    EXPECT_EQ(b->m_vPoints[0].x, 1.0f);
    EXPECT_EQ(b->m_vPoints[0].nx, 1.0f);
}

// ---- the orientation vote -------------------------------------------------------

TEST(CORVAIntraOralFuncMerge, TheVoteInvertsTheMeshWhenMostNormalsDisagree)
{
    struct VoteCase {
        int up, down;
        int expected;   // 1 inverted, 0 kept
    };
    // A tie keeps the mesh.
    const VoteCase cases[] = {{100, 0, 0}, {49, 51, 1}, {50, 50, 0}, {0, 30, 1}, {1, 0, 0}};
    for (const VoteCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.up) + " up, " + std::to_string(c.down) + " down");
        CObjTriMesh mesh = MakeSquareGrid(4, 10.0f);
        mesh.UpdateNormals(false);
        ASSERT_GT(mesh.m_vTriangles[0].nz, 0.0f);
        std::vector<CORVAPt> points;
        for (int k = 0; k < c.up + c.down; ++k)
            points.push_back(Point(-4.0f + 0.04f * static_cast<float>(k), 0.5f, 0.1f, 0, 0, k < c.up ? 1.0f : -1.0f));
        auto cloud = Cloud(points);
        CORVAIntraOralFunc func;
        const int voted = func.VoteOrientation(*cloud, mesh);
        EXPECT_EQ(voted, c.expected);
        EXPECT_EQ(mesh.m_vTriangles[0].nz < 0.0f, voted == 1);
        EXPECT_EQ(mesh.m_vTriangles[0].nz < 0.0f, mesh.m_vPoints[0].nz < 0.0f);
    }
    // A mesh without triangles gives no votes and stays.
    CObjTriMesh empty;
    auto cloud = Cloud({Point(0, 0, 0, 0, 0, -1)});
    EXPECT_EQ(CORVAIntraOralFunc().VoteOrientation(*cloud, empty), 0);
}

// ---- merging scans --------------------------------------------------------------

TEST(CORVAIntraOralFuncMerge, OneMeshIsNotMatchedButMergedAndMeshedAgainInItsOwnOrientation)
{
    const IntraoralScanPair scans = MakeIntraoralScans(SingleScanSize);
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "as scanned");
        MonitorCapture log;
        CObjTriMesh input = inverted ? Inverted(scans.first) : scans.first;
        const uint64_t before = Fingerprint(input);
        CObjTriMesh result;
        CORVAIntraOralFunc func;
        ASSERT_EQ(func.MergeScans({&input}, result), 0);
        EXPECT_EQ(Fingerprint(input), before);
        EXPECT_EQ(func.m_MergeTimes.matching, 0.0);
        EXPECT_FALSE(log.Contains("Universal Matching"));
        EXPECT_TRUE(log.Contains("\n*** Merging:\nMerge radius: 0.100000\nMerged cloud contains "));
        const std::vector<std::string> texts = log.services.status.Texts(0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Matching scans..."), 0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Merging scans..."), 1);
        EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
        EXPECT_GT(log.services.status.MaxWaitCursorDepth(), 0);
        ASSERT_GT(result.GetNumTriangles(), SingleScanSize.triangles / 2);
        // The new surface lies on the old one, covers it and faces the way
        // its normals do.
        const std::vector<float> off = Distances(result, {&input}, 3, 1.0f);
        EXPECT_LT(Quantile(off, 0.99), 0.01f);
        EXPECT_LT(Quantile(off, 1.0), 0.3f);
        EXPECT_LT(Quantile(Distances(input, {&result}, 3, 1.0f), 0.99), 0.01f);
        EXPECT_GT(AgreeingShare(input, result, 7), 0.98);
        // The mesher alone orients both the same way (outwards); the vote
        // turned the inverted scan's result round.
        CObjPtCloud cloud, merged;
        CORVAEditFunc().CopyMeshPointsToCloud(input, cloud);
        ASSERT_EQ(func.MergeClouds({&cloud}, merged, 0.1f, 0.2f, -0.5f), 0);
        CObjTriMesh raw;
        ASSERT_EQ(CORVAMeshing().MeshCloudMeta(merged, raw, -1.0f, -1, -1.0f, 7.0f, 1000), 0);
        const double rawShare = AgreeingShare(input, raw, 7);
        if (inverted)
            EXPECT_LT(rawShare, 0.02);
        else
            EXPECT_GT(rawShare, 0.98);
    }
}

TEST(CORVAIntraOralFuncMerge, TwoPlacedPartialScansBecomeOneMeshOnTheirSurface)
{
    IntraoralScanPair scans = MakeIntraoralScans(TwoScanSize);
    const uint64_t first = Fingerprint(scans.first), second = Fingerprint(scans.second);
    MonitorCapture log;
    CObjTriMesh result;
    CORVAIntraOralFunc func;
    ASSERT_EQ(func.MergeScans({&scans.first, &scans.second}, result), 0);
    EXPECT_EQ(Fingerprint(scans.first), first);
    EXPECT_EQ(Fingerprint(scans.second), second);
    EXPECT_TRUE(log.Contains("Universal Matching"));
    const std::vector<std::string> texts = log.services.status.Texts(0);
    const auto matching = std::find(texts.begin(), texts.end(), "Matching scans...");
    ASSERT_NE(matching, texts.end());
    EXPECT_NE(std::find(matching, texts.end(), "Merging scans..."), texts.end());

    // One mesh with fewer points than the two scans hold, close to both and
    // covering both, facing their way.
    CORVAMeshFunc meshFunc;
    std::vector<CObjTriMesh*> parts;
    ASSERT_EQ(meshFunc.SplitIntoParts(result, parts, 0), 0);
    EXPECT_EQ(parts.size(), 1u);
    for (CObjTriMesh* part : parts)
        delete part;
    EXPECT_LT(result.GetNumPoints(), scans.first.GetNumPoints() + scans.second.GetNumPoints());
    const std::vector<float> off = Distances(result, {&scans.first, &scans.second}, 3, 1.0f);
    EXPECT_LT(Quantile(off, 0.99), 0.02f);
    EXPECT_LT(Quantile(off, 1.0), 0.3f);
    for (const CObjTriMesh* scan : {&scans.first, &scans.second}) {
        const std::vector<float> uncovered = Distances(*scan, {&result}, 3, 1.0f);
        EXPECT_LT(Quantile(uncovered, 0.99), 0.02f);
        EXPECT_LT(Quantile(uncovered, 1.0), 0.1f);
        EXPECT_GT(AgreeingShare(*scan, result, 7), 0.98);
    }
}

TEST(CORVAIntraOralFuncMerge, AScanALittleOffItsPlaceIsMatchedBackBeforeTheMerge)
{
    // The second scan turned by up to 2 degrees and shifted by up to 0.3 mm.
    // The merged surface lies much nearer to where the scans lay on the jaw
    // than the moved scan does; a transposed rotation would move it farther.
    const IntraoralScanPair placed = MakeIntraoralScans(TwoScanSize);
    IntraoralScanPair scans = MakeIntraoralScans(TwoScanSize);
    MoveSecondScanRandomly(scans, 5u, 2.0f, 0.3f);
    CObjTriMesh first(placed.first), second(placed.second);
    const float moved = Quantile(Distances(scans.second, {&second}, 3, 2.0f), 0.9);
    ASSERT_GT(moved, 0.1f);
    CObjTriMesh result;
    ASSERT_EQ(CORVAIntraOralFunc().MergeScans({&scans.first, &scans.second}, result), 0);
    EXPECT_LT(Quantile(Distances(result, {&first, &second}, 3, 2.0f), 0.9), 0.25f * moved);
    EXPECT_LT(Quantile(Distances(second, {&result}, 3, 2.0f), 0.9), 0.25f * moved);
}

TEST(CORVAIntraOralFuncMerge, AFailedMergeReturnsMinusOneAndLeavesTheScans)
{
    // Two scans far apart have no pair to match.
    IntraoralScanPair scans = MakeIntraoralScans(SingleScanSize);
    ScanMotion away;
    away.t[0] = 500.0f;
    MoveScan(scans.second, away);
    const uint64_t first = Fingerprint(scans.first), second = Fingerprint(scans.second);
    CORVAIntraOralFunc func;
    CObjTriMesh result;
    EXPECT_EQ(func.MergeScans({&scans.first, &scans.second}, result), -1);
    EXPECT_EQ(result.GetNumPoints(), 0);
    EXPECT_EQ(Fingerprint(scans.first), first);
    EXPECT_EQ(Fingerprint(scans.second), second);
    // Nothing to merge.
    EXPECT_EQ(func.MergeScans({}, result), -1);
    EXPECT_EQ(func.MergeScans({&scans.first, nullptr}, result), -1);
    EXPECT_EQ(func.MergeScans({&scans.first, &scans.second}, scans.second), -1);
    EXPECT_EQ(Fingerprint(scans.second), second);
    // Too few points for the mesher.
    CObjTriMesh tiny = MakeTetrahedron();
    EXPECT_EQ(func.MergeScans({&tiny}, result), -1);
    EXPECT_EQ(result.GetNumPoints(), 0);
}

// ---- the command ----------------------------------------------------------------

class MergeScansCommandTest : public ::testing::Test {
protected:
    MergeScansCommandTest() : saved(CORVAApp::GetCurrent()->m_Settings.m_nKOD) {}
    ~MergeScansCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = saved; }

    CObjTriMesh* Add(const CObjTriMesh& mesh, const std::string& name, int mode)
    {
        auto* p = new CObjTriMesh(mesh);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetDisplayMode(mode);
        return p;
    }
    std::vector<CORVAObject*> Objects()
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
            out.push_back(p);
        return out;
    }
    void Answer(bool ok, bool presetExpected, bool keep)
    {
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Merge Scans");
            EXPECT_EQ(m.Field(dlg::KeepOldDataCheck).flag, presetExpected);
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    int saved;
};

TEST_F(MergeScansCommandTest, AFailingMergeShowsTheMessageAndChangesNothing)
{
    CObjTriMesh* a = Add(MakeTetrahedron(), "A", dispMeshDefault);
    CObjTriMesh* b = Add(MakeTetrahedron(), "B", dispMeshDefault);
    // An earlier step keeps a removed object; it must survive the failure.
    doc.BeginUndoStep("Earlier");
    CObjTriMesh* removed = Add(MakeTetrahedron(), "Removed", dispMeshDefault);
    doc.GetObjects().RemoveById(removed->GetId());
    doc.m_Undo.AddRemovedObject(removed);

    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    Answer(false, false, false);   // Cancel
    CORVAIntraOralFunc().MergeScansCommand({a, b});
    Answer(true, false, false);
    services.ui.ExpectMessage("Error merging scans");
    CORVAIntraOralFunc().MergeScansCommand({a, b});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], removed);
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

TEST_F(MergeScansCommandTest, TheMergedMeshTakesThePlaceOfTheScansUnlessTheyAreKept)
{
    const IntraoralScanPair scans = MakeIntraoralScans(SingleScanSize);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "replaced");
        doc.OnClearAll();
        CObjTriMesh* scan = Add(scans.first, "Scan", dispWireframe);
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = keep ? 1 : 0;
        Answer(true, keep, keep);
        CORVAIntraOralFunc().MergeScansCommand({scan});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Merge");
        const std::vector<CORVAObject*> objects = Objects();
        ASSERT_EQ(objects.size(), keep ? 2u : 1u);
        auto* merged = dynamic_cast<CObjTriMesh*>(objects.back());
        ASSERT_NE(merged, nullptr);
        EXPECT_NE(merged, scan);
        EXPECT_EQ(merged->GetName(), "Scan");
        EXPECT_EQ(merged->GetStatus(), "Merged");
        EXPECT_EQ(merged->GetDisplayMode(), dispWireframe);
        EXPECT_GT(merged->GetNumTriangles(), 0);
        if (!keep) {
            ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
            EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], scan);
            doc.m_Undo.Undo();
            EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{scan}));
        } else {
            EXPECT_EQ(objects.front(), scan);
            EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
        }
    }
}

}   // namespace
