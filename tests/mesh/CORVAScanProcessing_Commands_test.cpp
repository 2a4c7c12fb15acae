// The scan-processing commands on a document with scripted dialogs: what
// each adds, keeps and reports, one undo step each, and the operations
// behind them. Cloud meshing and the limited HC smoothing of meshes are
// handed in as stand-ins.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/ScanProcessingDialogs.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVAScanProcessing.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// n × n points spaced `step` apart in the plane z = height from (x0, y0),
// normals +z when asked for.
std::unique_ptr<CObjPtCloud> PlanePatch(int n, float step, float x0, float y0, bool normals, float height = 0.0f)
{
    // Points run row by row and the tag is the position, j * n + i, so after a filter the tag
    // still tells which point survived. With n = 1 the cloud has a single point.
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = x0 + step * static_cast<float>(i);
            p.y = y0 + step * static_cast<float>(j);
            p.z = height;
            if (normals)
                p.nz = 1.0f;
            p.tag = j * n + i;
            cloud->AddPoint(p);
        }
    // The flag has to be set by hand: the commands go by it and not by the normal values stored in
    // the points.
    cloud->m_bHasNormals = normals ? 1 : 0;
    cloud->ComputeBoundingBox();
    return cloud;
}

// Two overlapping scans of the synthetic jaw with the mesh's normals: the
// vertices left of x = 6 and right of x = -6.
std::vector<std::unique_ptr<CObjPtCloud>> JawScans(int triangles)
{
    // For side -1 the condition -x > -6 keeps x < 6, for side 1 it keeps x > -6. The strip between
    // -6 and 6 is in both scans with identical points, which is the overlap a merge has to remove.
    CObjTriMesh jaw = MakeSyntheticJaw(triangles);
    std::vector<std::unique_ptr<CObjPtCloud>> scans;
    for (const float side : {-1.0f, 1.0f}) {
        auto scan = std::make_unique<CObjPtCloud>();
        for (const CORVAPt& p : jaw.m_vPoints)
            if (side * p.x > -6.0f)
                scan->AddPoint(p);
        scan->m_bHasNormals = 1;
        scan->ComputeBoundingBox();
        scans.push_back(std::move(scan));
    }
    return scans;
}

// A snapshot in document order, which the tests rely on to find results behind the kept objects.
// The pointers are borrowed, and after another command the list has to be fetched again.
std::vector<CORVAObject*> ObjectsOf(const CORVADoc& doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        objects.push_back(o);
    return objects;
}

// Exact comparison of position, normal and tag in order; the colour is left out. It suits results
// that come from the same operation with the same parameters.
bool SamePoints(const CObjPtCloud& a, const CObjPtCloud& b)
{
    if (a.GetNumPoints() != b.GetNumPoints())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz || p.tag != q.tag)
            return false;
    }
    return true;
}

// Holds what a command needs to run without a user interface: a document, scripted dialogs, a
// captured log and the processing object. The order of the members matters, because services
// refers into log and the override points to doc, so both must be built earlier and destroyed
// later than what uses them.
class ScanCommandTest : public ::testing::Test {
protected:
    // Ownership passes to the document; the returned pointer is borrowed. The tests go on using it
    // after a command has taken the object out, because the undo step still holds the object.
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        T* raw = object.release();
        raw->SetName(name);
        doc.AddObject(nullptr, raw, 0);
        return raw;
    }

    ScanCommandTest() { sp.m_pMonitor = log.Monitor(); }

    LogCapture log;
    orvena::platform::testing::TestServices& services = log.services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAScanProcessing sp;
};

// ---- Merge Scans ----------------------------------------------------------------------

TEST_F(ScanCommandTest, MergeScansWithACloudLackingNormalsConcatenatesAndUndoBringsTheScansBack)
{
    CObjPtCloud* a = Add(PlanePatch(4, 0.1f, 0.0f, 0.0f, true), "ScanA");
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeGrid(2, 2)), "Mesh");
    CObjPtCloud* b = Add(PlanePatch(3, 0.1f, 5.0f, 0.0f, false), "ScanB");
    // A mesh may stand among the selected scans. It contributes its vertices as points in its
    // place in the selection.
    const std::vector<CORVAObject*> selection = {a, mesh, b};
    // One scan without normals is enough to switch overlap removal off and to lock the field,
    // since merging by cylinders needs a direction at each point.
    services.ui.ExpectDialog(dlg::SPMergeScansTemplate, [](DialogModel& m) {
        EXPECT_FALSE(m.GetBool(dlg::SPMergeScansRemoveOverlaps));
        EXPECT_FALSE(m.Field(dlg::SPMergeScansRemoveOverlaps).enabled);
        m.SetBool(dlg::SPMergeScansKeepOldData, false);
        return true;
    });
    sp.MergeScans(selection);
    EXPECT_TRUE(services.ui.Done());

    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 1u);
    auto* merged = dynamic_cast<CObjPtCloud*>(objects[0]);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetName(), "ScanA");
    EXPECT_EQ(merged->GetStatus(), "Merged");
    // The scans have 4 * 4 and 3 * 3 points, and the mesh of 2 by 2 cells has 3 * 3 vertices.
    // Nothing is merged, so the counts simply add up to 34.
    ASSERT_EQ(merged->GetNumPoints(), 16 + 9 + 9);
    EXPECT_EQ(merged->m_bHasNormals, 0);
    // The blocks follow the selection: the first scan fills 0 to 15, the mesh 16 to 24, and the
    // second scan starts at 25 with its x origin of 5.
    EXPECT_EQ(merged->m_vPoints[16].x, mesh->m_vPoints[0].x);   // the mesh's vertices after the first scan
    EXPECT_EQ(merged->m_vPoints[25].x, 5.0f);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Merging scans...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Merge Scans");

    doc.m_Undo.Undo();
    // The comparison is by pointer, so undo has to bring back the same objects in the same order
    // and not copies of them.
    EXPECT_EQ(ObjectsOf(doc), selection);
}

TEST_F(ScanCommandTest, MergeScansWithNormalsMergesByCylindersAndKeepsTheScansWhenTold)
{
    std::vector<std::unique_ptr<CObjPtCloud>> scans = JawScans(6000);
    CObjPtCloud* a = Add(std::move(scans[0]), "Left");
    CObjPtCloud* b = Add(std::move(scans[1]), "Right");
    services.ui.ExpectDialog(dlg::SPMergeScansTemplate, [](DialogModel& m) {
        EXPECT_TRUE(m.GetBool(dlg::SPMergeScansRemoveOverlaps));
        EXPECT_FLOAT_EQ(m.GetFloat(dlg::SPMergeScansMergeRadius), 0.07);
        EXPECT_FLOAT_EQ(m.GetFloat(dlg::SPMergeScansCylinderLength), 0.2);
        m.SetBool(dlg::SPMergeScansKeepOldData, true);
        return true;
    });
    sp.MergeScans({a, b});
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 3u);
    auto* merged = dynamic_cast<CObjPtCloud*>(objects[2]);
    ASSERT_NE(merged, nullptr);
    // The command is checked against the operation behind it, called with the radius and length
    // the dialog showed as defaults. A match shows that the command passes both values on
    // unchanged.
    CObjPtCloud expected;
    ASSERT_EQ(sp.MergeScansByCylinders({a, b}, expected, 0.07f, 0.2f), 0);
    EXPECT_TRUE(SamePoints(*merged, expected));
    // The points in the overlap occur in both scans, so a merge that kept the plain sum would have
    // removed nothing.
    EXPECT_LT(merged->GetNumPoints(), a->GetNumPoints() + b->GetNumPoints());
    EXPECT_EQ(merged->m_bHasNormals, 1);

    // Cancel changes nothing.
    services.ui.ExpectDialog(dlg::SPMergeScansTemplate, [](DialogModel&) { return false; });
    sp.MergeScans({a, b});
    EXPECT_EQ(ObjectsOf(doc).size(), 3u);
}

TEST_F(ScanCommandTest, MergeScanListChoosesThePlainMergeForANegativeRadiusOrLength)
{
    // Two copies of one scan; only copies lie within the merge radius.
    auto a = PlanePatch(5, 0.2f, 0.0f, 0.0f, true);
    auto b = PlanePatch(5, 0.2f, 0.0f, 0.0f, true);
    // A negative value in either place selects the plain merge with 25 + 25 = 50 points. With 0.07
    // and 0.2 the coinciding pairs fall together, while neighbours 0.2 apart lie outside the
    // radius, which leaves 25.
    for (const auto& [radius, length, points] :
         {std::tuple{-1.0f, 0.2f, 50}, std::tuple{0.07f, -1.0f, 50}, std::tuple{0.07f, 0.2f, 25}}) {
        CObjPtCloud out;
        EXPECT_EQ(sp.MergeScanList({a.get(), b.get()}, out, radius, length), 0);
        EXPECT_EQ(out.GetNumPoints(), points) << radius << " " << length;
    }
}

// ---- Filter Cloud ---------------------------------------------------------------------

TEST_F(ScanCommandTest, FilterCloudWithEveryStageOffAddsPlainCopiesAndTakesTheScansOut)
{
    CObjPtCloud* a = Add(PlanePatch(6, 0.1f, 0.0f, 0.0f, true), "A");
    CObjPtCloud* b = Add(PlanePatch(4, 0.1f, 3.0f, 0.0f, false), "B");
    services.ui.ExpectDialog(dlg::SPFilterCloudTemplate, [](DialogModel& m) {
        EXPECT_FALSE(m.GetBool(dlg::SPFilterCloudKeepOldData));
        EXPECT_FALSE(m.Field(dlg::SPFilterCloudSpaceUseCylinder).enabled);   // B has no normals
        // Median sampling is the one stage that starts switched on, so turning it off leaves no
        // stage to run and the results are plain copies.
        m.SetBool(dlg::SPFilterCloudMedianSampling, false);
        return true;
    });
    sp.FilterClouds({a, b});
    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        auto* result = dynamic_cast<CObjPtCloud*>(objects[k]);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStatus(), "Filtered");
        EXPECT_EQ(result->GetName(), k == 0 ? "A" : "B");
    }
    // The scans are no longer in the document at this point, but the undo step keeps them alive,
    // so they can still be compared with the results.
    EXPECT_TRUE(SamePoints(*static_cast<CObjPtCloud*>(objects[0]), *a));
    EXPECT_TRUE(SamePoints(*static_cast<CObjPtCloud*>(objects[1]), *b));
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Filtering...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Filtering Clouds");
    doc.m_Undo.Undo();
    EXPECT_EQ(ObjectsOf(doc), (std::vector<CORVAObject*>{a, b}));
}

// Stages run in the fixed order on two clouds; each matches the toolbox
// operation it calls.
TEST_F(ScanCommandTest, FilterOneCloudRunsTheStagesInOrder)
{
    auto scan = PlanePatch(20, 0.02f, 0.0f, 0.0f, true);
    // A far outlier part of four points.
    auto outliers = PlanePatch(2, 0.02f, 10.0f, 10.0f, true);
    // The appended points lie far outside the old box, so the box is computed anew before any
    // operation works on the cloud.
    scan->AppendCloud(*outliers);
    scan->ComputeBoundingBox();

    CObjPtCloud removed;
    CORVAPtCloudFunc().RemoveOutlierParts(*scan, removed, 0.05f, 10);
    // The 2 by 2 patch is a part of 4 points, fewer than the 10 asked for, and is dropped; the
    // connected patch of 20 * 20 = 400 stays.
    ASSERT_EQ(removed.GetNumPoints(), 400);
    CObjPtCloud onlyOutliers;
    // A negative radius or a zero count switches a stage off. Here the outlier removal alone is
    // active, so the result must equal the direct call above.
    EXPECT_EQ(sp.FilterOneCloud(*scan, 0.05f, 10, -1.0f, -1.0f, 0.05f, -1.0f, 0, 0.05f, -1.0f, onlyOutliers), 0);
    EXPECT_TRUE(SamePoints(onlyOutliers, removed));

    // The removal has shrunk the cloud, so its box is brought up to date before the sampling, to
    // give the direct call the same starting point as the stage inside the filter.
    removed.ComputeBoundingBox();
    CObjPtCloud sampled;
    CORVAPtCloudFunc().SpaceSampleNormals(removed, sampled, 0.05f, 0, 0.5f);
    CObjPtCloud twoStages;
    EXPECT_EQ(sp.FilterOneCloud(*scan, 0.05f, 10, 0.05f, -1.0f, 0.05f, -1.0f, 0, 0.05f, -1.0f, twoStages), 0);
    EXPECT_TRUE(SamePoints(twoStages, sampled));
    // The sampling radius of 0.05 spans more than two point distances of 0.02, so a good part of
    // the 400 points has to go.
    EXPECT_LT(twoStages.GetNumPoints(), 400);
}

TEST_F(ScanCommandTest, FilterOneCloudLogsAndFailsWhenTheLopFilterFails)
{
    // Far too sparse for the LOP radius: fewer than half of the samples find
    // two neighbours.
    auto sparse = PlanePatch(3, 5.0f, 0.0f, 0.0f, true);
    CObjPtCloud result;
    // The neighbours are 5 apart and the last argument, the radius of this filter, is 0.1, so no
    // sample finds another point. The failure is reported as -1 together with a log line.
    EXPECT_EQ(sp.FilterOneCloud(*sparse, -1.0f, 0, -1.0f, -1.0f, 0.05f, -1.0f, 0, 0.05f, 0.1f, result), -1);
    EXPECT_TRUE(log.Contains("LOP failed!"));

    CObjPtCloud* cloud = Add(PlanePatch(3, 5.0f, 0.0f, 0.0f, true), "Sparse");
    services.ui.ExpectDialog(dlg::SPFilterCloudTemplate, [](DialogModel&) { return true; });
    services.ui.ExpectMessage("Filtering failed");
    sp.FilterClouds({cloud});
    EXPECT_TRUE(services.ui.Done());
    // The dialog would normally take the scan out, as keeping old data is off by default. After a
    // failure the scan has to stay and no result is added.
    EXPECT_EQ(ObjectsOf(doc), std::vector<CORVAObject*>{cloud});
}

// ---- Mesh Cloud -----------------------------------------------------------------------

TEST_F(ScanCommandTest, MeshCloudFailingOnTheThirdOfFiveReportsItsPlaceAndMeshesTheRest)
{
    std::vector<CORVAObject*> clouds;
    // Clouds 0, 2 and 4 have normals, 1 and 3 do not. The alternation shows whether the mesher is
    // told again for each cloud instead of keeping the setting of the previous one.
    for (int k = 0; k < 5; ++k)
        clouds.push_back(Add(PlanePatch(5, 0.1f, 2.0f * k, 0.0f, k % 2 == 0), "Cloud" + std::to_string(k)));
    struct Call {
        float searchRadius, maxAngle, relativeRadius;
        int32_t limit, postprocess;
        uint8_t quiet, useNormals;
    };
    std::vector<Call> calls;
    const CORVAMeshing* mesherSeen = nullptr;
    // The command is expected to use one mesher for the whole run, so settings on it carry over
    // between clouds unless they are set anew.
    bool oneMesher = true;
    const auto standIn = [&](CORVAMeshing& mesher, CObjPtCloud& cloud, float searchRadius, float maxAngle,
                             float relativeRadius, int32_t limit, CObjTriMesh& mesh, int32_t postprocess,
                             uint8_t quiet) {
        oneMesher = oneMesher && (!mesherSeen || mesherSeen == &mesher);
        mesherSeen = &mesher;
        calls.push_back({searchRadius, maxAngle, relativeRadius, limit, postprocess, quiet, mesher.m_bUseNormals});
        // The call is recorded before the failure is returned, so the failing cloud appears in the
        // list too and five entries are expected.
        if (calls.size() == 3)
            return -1;
        mesh.m_vPoints.assign(cloud.m_vPoints.begin(), cloud.m_vPoints.begin() + 3);
        mesh.m_vTriangles.emplace_back(0, 1, 2);
        mesh.ComputeBoundingBox();
        return 0;
    };
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Cloud");
        m.SetBool(dlg::KeepOldDataCheck, true);
        return true;
    });
    // The number in the message counts from 0, so the third cloud is reported as 2.
    services.ui.ExpectMessage("Error meshing cloud 2");
    sp.MeshClouds(clouds, standIn);
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(oneMesher);
    for (size_t k = 0; k < calls.size(); ++k) {
        EXPECT_NEAR(calls[k].searchRadius, 0.4f, 1e-5f);   // 4 × the average point distance
        // The angle is passed in radians: 2.0943952 is 2 * pi / 3, or 120 degrees.
        EXPECT_FLOAT_EQ(calls[k].maxAngle, 2.0943952f);
        EXPECT_EQ(calls[k].relativeRadius, -1.0f);
        EXPECT_EQ(calls[k].limit, 0);
        EXPECT_EQ(calls[k].postprocess, 0);
        EXPECT_EQ(calls[k].quiet, 0);
        EXPECT_EQ(calls[k].useNormals, k % 2 == 0 ? 1 : 0) << k;
    }
    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    // Five kept clouds and four meshes; the failed cloud leaves no empty object behind.
    ASSERT_EQ(objects.size(), 9u);
    for (size_t k = 5; k < 9; ++k) {
        EXPECT_EQ(objects[k]->GetKind(), kindTriMesh);
        EXPECT_EQ(objects[k]->GetStatus(), "Meshed");
        EXPECT_EQ(objects[k]->GetDisplayMode(), 12);
    }
    // The meshes stand at 5 to 8 for clouds 0, 1, 3 and 4. Index 7 is thus Cloud3, which shows
    // that the names follow the clouds and do not shift after the failure.
    EXPECT_EQ(objects[7]->GetName(), "Cloud3");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Meshing Clouds");

    // The program's own mesher: a 5 x 5 grid with its points moved off the
    // lattice (on it, rounding decides which of four points on one circle
    // block each other) meshes into one valid mesh; a cloud of two points
    // cannot be meshed, and with one cloud the message names none.
    CObjPtCloud* jittered = Add(PlanePatch(5, 0.1f, 10.0f, 0.0f, true), "Jittered");
    // The offsets are fixed by the index and so repeat from run to run. For k = 1 they are 0.013 *
    // (7 % 5) = 0.026 in x and 0.011 * 3 = 0.033 in y. The largest are 0.052 and 0.066, below the
    // spacing of 0.1.
    for (int k = 0; k < 25; ++k) {
        jittered->m_vPoints[static_cast<size_t>(k)].x += 0.013f * static_cast<float>((k % 5 * 7 + k / 5 * 3) % 5);
        jittered->m_vPoints[static_cast<size_t>(k)].y += 0.011f * static_cast<float>((k % 5 * 3 + k / 5 * 5) % 7);
    }
    jittered->ComputeBoundingBox();
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.SetBool(dlg::KeepOldDataCheck, true);
        return true;
    });
    sp.MeshClouds({jittered});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(ObjectsOf(doc).size(), 11u);
    const auto* meshed = dynamic_cast<const CObjTriMesh*>(ObjectsOf(doc).back());
    ASSERT_NE(meshed, nullptr);
    EXPECT_EQ(meshed->GetNumPoints(), 25);
    // A grid of 4 by 4 cells with two triangles each gives 32. The same number means that all 25
    // points are used, no cell is left open and the 16 outer points form the border.
    EXPECT_EQ(meshed->GetNumTriangles(), 32);
    const auto check = CheckMesh(*meshed);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();

    CObjPtCloud* pair = Add(PlanePatch(2, 0.1f, 20.0f, 0.0f, false), "Pair");
    pair->m_vPoints.resize(2);
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    services.ui.ExpectMessage("Error meshing cloud");
    sp.MeshClouds({pair});
    EXPECT_TRUE(services.ui.Done());
    // The eleven earlier objects and the cloud just added: the failed run contributes no mesh.
    EXPECT_EQ(ObjectsOf(doc).size(), 12u);
}

// ---- Filter Mesh ----------------------------------------------------------------------

TEST_F(ScanCommandTest, FilterMeshKeepOnlyLargestLeavesOnePartWhateverThePartSize)
{
    // Parts of 2 · 24 · 19 and 2 · 19 · 14 triangles.
    CObjTriMesh two = MakeGrid(24, 19);
    CObjTriMesh small = MakeGrid(19, 14);
    // The shift puts the smaller grid far from the larger one, so the two remain separate parts
    // after being appended to one mesh.
    for (CORVAPt& p : small.m_vPoints)
        p.x += 1000.0f;
    two.AppendMesh(small);
    two.ComputeBoundingBox();
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(two), "Scan");
    int smoothCalls = 0;
    const auto smoother = [&](CObjTriMesh& source, CObjTriMesh& target, int iterations, float limit, int flag) {
        ++smoothCalls;
        EXPECT_EQ(iterations, 3);
        EXPECT_FLOAT_EQ(limit, 0.01f);
        EXPECT_EQ(flag, 0);
        target = source;
        return 0;
    };
    services.ui.ExpectDialog(dlg::SPFilterMeshTemplate, [](DialogModel& m) {
        EXPECT_TRUE(m.GetBool(dlg::SPFilterMeshKeepOnlyLargest));
        // With a minimum size of 1 both parts would be large enough to stay. Only the option to
        // keep the largest part can remove the second one, so the test shows which setting wins.
        m.SetInt(dlg::SPFilterMeshMinPartSize, 1);
        return true;
    });
    sp.FilterMesh({mesh}, smoother);
    EXPECT_EQ(smoothCalls, 1);
    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Filtered");
    // The larger grid has 912 triangles, the smaller 532. Ending with exactly 912 also shows that
    // the part kept is not damaged.
    EXPECT_EQ(result->GetNumTriangles(), 2 * 24 * 19);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Filtering Mesh");
    doc.m_Undo.Undo();
    EXPECT_EQ(ObjectsOf(doc), std::vector<CORVAObject*>{mesh});
}

TEST_F(ScanCommandTest, FilterMeshWithEveryStepOffCopiesAndAFailingStepAddsNothing)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeGrid(4, 3)), "Scan");
    services.ui.ExpectDialog(dlg::SPFilterMeshTemplate, [](DialogModel& m) {
        m.SetBool(dlg::SPFilterMeshLaplace, false);
        m.SetBool(dlg::SPFilterMeshSmallParts, false);
        m.SetBool(dlg::SPFilterMeshKeepOldData, true);
        return true;
    });
    // The smoother doubles as an alarm: being called at all fails the test, and its return of -1
    // would stop the filter.
    sp.FilterMesh({mesh}, [](CObjTriMesh&, CObjTriMesh&, int, float, int) {
        ADD_FAILURE() << "no smoothing asked for";
        return -1;
    });
    std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 2u);
    // A grid of 4 by 3 cells has 2 * 12 = 24 triangles, so with the steps switched off the result
    // is a full copy beside the kept mesh.
    EXPECT_EQ(static_cast<CObjTriMesh*>(objects[1])->GetNumTriangles(), 24);
    EXPECT_EQ(static_cast<CObjTriMesh*>(objects[1])->m_vPoints.size(), mesh->m_vPoints.size());

    // The smoothing is not built yet: the command reports the failure.
    services.ui.ExpectDialog(dlg::SPFilterMeshTemplate, [](DialogModel&) { return true; });
    services.ui.ExpectMessage("Filtering failed");
    sp.FilterMesh({mesh});
    EXPECT_TRUE(services.ui.Done());
    // The count is still that of the first run: the failed command neither adds a partial result
    // nor takes the input out.
    EXPECT_EQ(ObjectsOf(doc).size(), 2u);
}

// Smoothing, then the spike filter on its result, then the part removal on
// that: the same mesh as the three operations called in turn.
TEST_F(ScanCommandTest, FilterOneMeshChainsSmoothingSpikesAndParts)
{
    CObjTriMesh source = MakeSpikeGrid(8, 3.0f);
    // The spike angle is given in radians; 65 degrees are about 1.134.
    const float angle = 65.0f * 0.017453292f;
    CObjTriMesh smoothed, despiked, expected;
    smoothed = source;
    // Halving the heights is a simple replacement for smoothing that is easy to repeat. It changes
    // the spike's slope, so running the spike filter on the unsmoothed source would in general
    // give other heights than the chain.
    for (CORVAPt& p : smoothed.m_vPoints)
        p.z *= 0.5f;
    ASSERT_EQ(CORVARepairMesh().RemoveSpikes(smoothed, despiked, angle, 0), 0);
    ASSERT_EQ(CORVAMeshFunc().RemoveOutlierParts(despiked, expected, -1), 0);
    // This does the same as the loop above, so the expected mesh and the filter start the spike
    // removal from identical points. The iteration count and limit are ignored.
    const auto halve = [](CObjTriMesh& in, CObjTriMesh& out, int, float, int) {
        out = in;
        for (CORVAPt& p : out.m_vPoints)
            p.z *= 0.5f;
        return 0;
    };
    CObjTriMesh result;
    ASSERT_EQ(sp.FilterOneMesh(source, 2, 0.01f, angle, -1, result, halve), 0);
    // The sizes are asserted first, because the loop below indexes both meshes with the same
    // number.
    ASSERT_EQ(result.GetNumPoints(), expected.GetNumPoints());
    ASSERT_EQ(result.GetNumTriangles(), expected.GetNumTriangles());
    for (int k = 0; k < result.GetNumPoints(); ++k) {
        EXPECT_EQ(result.m_vPoints[k].x, expected.m_vPoints[k].x) << k;
        EXPECT_EQ(result.m_vPoints[k].z, expected.m_vPoints[k].z) << k;
    }
}

// A small-part removal that cannot run is a failed filter, not an empty mesh.
TEST_F(ScanCommandTest, FilterOneMeshFailsWhenThePartRemovalFails)
{
    CObjTriMesh broken = MakeGrid(2, 2);
    // The 2 by 2 grid has vertices 0 to 8, so corner 99 names none and the part removal cannot
    // work on this mesh.
    broken.m_vTriangles.emplace_back(0, 1, 99);
    CObjTriMesh result;
    // Zero iterations and an angle of -1 leave smoothing and spike removal out. The failure can
    // therefore only come from the last step, and it must reach the caller as -1.
    EXPECT_EQ(sp.FilterOneMesh(broken, 0, 0.01f, -1.0f, 1000, result), -1);
    CObjTriMesh kept;
    // The value -2 switches the part removal off. Nothing then looks at the bad corner, and the
    // mesh comes through as a copy with its triangle count intact.
    EXPECT_EQ(sp.FilterOneMesh(broken, 0, 0.01f, -1.0f, -2, kept), 0);
    EXPECT_EQ(kept.GetNumTriangles(), broken.GetNumTriangles());
}

// ---- Fill Holes, Reduce Mesh ------------------------------------------------------------

TEST_F(ScanCommandTest, ReduceMeshReducesAFlatGridWithinTheToleranceAndKeepsTheDisplayMode)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeGrid(20, 20)), "Flat");
    // A chosen display mode is set before the command, because the result is a new object and
    // would otherwise come up with its default mode.
    mesh->SetDisplayMode(dispWireframe);
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Reduce Mesh");
        EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "   Tolerance:");
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), " mm   ");
        EXPECT_FLOAT_EQ(m.GetFloat(dlg::SingleParamValue), 0.005);
        return true;
    });
    sp.ReduceMesh({mesh});
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 1u);
    auto* reduced = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->GetStatus(), "Reduced");
    EXPECT_EQ(reduced->GetDisplayMode(), dispWireframe);
    // The grid has 2 * 20 * 20 = 800 triangles. As it is flat, points can be removed without
    // leaving the tolerance, so fewer than a quarter should remain.
    EXPECT_LT(reduced->GetNumTriangles(), 800 / 4);
    for (const CORVAPt& p : reduced->m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 0.005f);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Reducing mesh...", "Ready"}));
    doc.m_Undo.Undo();
    EXPECT_EQ(ObjectsOf(doc), std::vector<CORVAObject*>{mesh});
}

// ---- normals from meshes ------------------------------------------------------------------

TEST_F(ScanCommandTest, AddMeshNormalsDropsPointsFartherThanTwoMillimetres)
{
    // A 10 × 10 grid in z = 0 and a scan above it: heights 1.5, 1.99 take
    // the mesh's normal, 2.5 and the points beside the grid are dropped.
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeGrid(10, 10)), "Mesh");
    auto scan = std::make_unique<CObjPtCloud>();
    // Heights 1.5 and 1.99 lie within the limit of 2 and 2.5 lies beyond it. The last point has
    // height 0 but stands 10 outside the grid, so the distance to the surface counts and not the
    // height alone.
    const float points[][3] = {{5.0f, 5.0f, 1.5f}, {2.0f, 3.0f, 2.5f}, {7.0f, 1.0f, 1.99f}, {20.0f, 5.0f, 0.0f}};
    for (const auto& q : points) {
        // Tag and colour are set to recognisable values because the result is a new cloud, and
        // both have to travel with the points that are kept.
        CORVAPt p = CORVAPt::At(q, 7);
        p.colour = 0x00112233u;
        scan->AddPoint(p);
    }
    scan->ComputeBoundingBox();
    CObjPtCloud* cloud = Add(std::move(scan), "Scan");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Add Mesh Normals");
        return true;
    });
    sp.AddMeshNormals({cloud}, mesh);
    const std::vector<CORVAObject*> objects = ObjectsOf(doc);
    // The original scan is gone and the mesh stays: it is only the source of the normals and not
    // part of the data being replaced.
    ASSERT_EQ(objects.size(), 2u);
    auto* result = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Normals added");
    EXPECT_EQ(result->m_bHasNormals, 1);
    ASSERT_EQ(result->GetNumPoints(), 2);
    for (const CORVAPt& p : result->m_vPoints) {
        // The absolute value leaves the sign open; the test asks that the normal is perpendicular
        // to the grid, not to which side it points.
        EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-6f);
        EXPECT_EQ(p.colour, 0x00112233u);
        EXPECT_EQ(p.tag, 7);
    }
    // The second survivor is the third input point, so dropping points closes the gaps without
    // changing the order.
    EXPECT_EQ(result->m_vPoints[1].z, 1.99f);
    EXPECT_TRUE(log.Contains("Calculated 2/4 normals"));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Add Mesh Normals");
}

TEST_F(ScanCommandTest, TransferMeshNormalsFromAMeshWithoutTrianglesTransfersNone)
{
    auto scan = PlanePatch(3, 0.1f, 0.0f, 0.0f, false);
    CObjTriMesh empty;
    CObjPtCloud result;
    // Finding no normal is not an error: the return value is 0 with an empty cloud. A caller that
    // needs points has to check their number as well.
    EXPECT_EQ(sp.TransferMeshNormals(*scan, empty, 2.0f, result), 0);
    EXPECT_EQ(result.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("Calculated 0/9 normals"));
}

// The rough-mesh path with a stand-in mesher: one scan always gets its own
// mesh; a merged mesh that fails ends the command; a failing scan mesh is
// reported and the next scan goes on.
TEST_F(ScanCommandTest, AddScanNormalsBuildsRoughMeshesAndReportsEachFailure)
{
    // Both patches have 21 * 21 = 441 points, cover 0 to 1 in x and y and lie 0.5 apart in height,
    // so a sample of both can be told from a sample of one by its size.
    CObjPtCloud* a = Add(PlanePatch(21, 0.05f, 0.0f, 0.0f, false), "A");
    CObjPtCloud* b = Add(PlanePatch(21, 0.05f, 0.0f, 0.0f, false, 0.5f), "B");
    int calls = 0;
    int failAt = 0;
    std::vector<int> sampleSizes;
    const auto standIn = [&](CORVAMeshing& mesher, CObjPtCloud& cloud, float searchRadius, float, float, int32_t,
                             CObjTriMesh& mesh, int32_t, uint8_t) {
        ++calls;
        EXPECT_EQ(mesher.m_bUseNormals, 0);
        EXPECT_EQ(cloud.m_bHasNormals, 0);
        // The search radius follows the point distance of the thinned sample and not that of the
        // original scan; with the scan's smaller distance the mesher would hardly reach the next
        // sample.
        EXPECT_NEAR(searchRadius, 2.5f * cloud.GetAveragePointDistance(), 1e-5f);
        sampleSizes.push_back(cloud.GetNumPoints());
        if (calls == failAt)
            return -1;
        // A plane a little below the samples.
        float z = cloud.m_vPoints[0].z - 0.01f;
        // The square from -1 to 2 reaches beyond the patch on every side and lies 0.01 below it,
        // so each scan point finds the surface close by and none is dropped for its distance.
        mesh = MeshFrom({{-1, -1, z}, {2, -1, z}, {2, 2, z}, {-1, 2, z}}, {{0, 1, 2}, {0, 2, 3}});
        return 0;
    };

    // One scan: merging is off, its own mesh.
    services.ui.ExpectDialog(dlg::SPAddScanNormalsTemplate, [](DialogModel& m) {
        // With a single scan there is nothing to merge, so the option starts switched off although
        // it starts switched on for two.
        EXPECT_FALSE(m.GetBool(dlg::SPAddScanNormalsMergeScans));
        m.SetFloat(dlg::SPAddScanNormalsSampleRadius, 4.0);
        m.SetBool(dlg::SPAddScanNormalsKeepOldData, true);
        return true;
    });
    sp.AddScanNormals({a}, standIn);
    EXPECT_EQ(calls, 1);
    std::vector<CORVAObject*> objects = ObjectsOf(doc);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[2]->GetStatus(), "Normals added");
    EXPECT_EQ(static_cast<CObjPtCloud*>(objects[2])->GetNumPoints(), 441);
    ASSERT_EQ(sampleSizes.size(), 1u);
    // The radius of 4 * 0.05 = 0.2 keeps samples several grid steps apart, so fewer than 110 of
    // the 441 points should remain. The result cloud still has the full 441, as the sample serves
    // only the rough mesh.
    EXPECT_LT(sampleSizes[0], 441 / 4);   // a space sample of radius 4 × 0.05 mm
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Add Scan Normals");

    // Two scans merged: the one merged mesh fails and ends the command.
    calls = 0;
    failAt = 1;
    services.ui.ExpectDialog(dlg::SPAddScanNormalsTemplate, [](DialogModel& m) {
        EXPECT_TRUE(m.GetBool(dlg::SPAddScanNormalsMergeScans));
        m.SetFloat(dlg::SPAddScanNormalsSampleRadius, 4.0);
        return true;
    });
    services.ui.ExpectMessage("Error building merged rough mesh!");
    sp.AddScanNormals({a, b}, standIn);
    EXPECT_TRUE(services.ui.Done());
    // One call means that the command does not fall back to separate meshes once the merged one
    // has failed.
    EXPECT_EQ(calls, 1);
    // The planes are 0.5 apart and the sample radius is 0.2, so points of one do not displace
    // points of the other and the merged sample is exactly twice the single one.
    EXPECT_EQ(sampleSizes.back(), 2 * sampleSizes.front());   // both planes in one sample
    EXPECT_EQ(ObjectsOf(doc).size(), 3u);
    EXPECT_EQ(services.status.GetText(0), "Ready");

    // Two scans, not merged: the first scan's mesh fails, the second gets normals.
    calls = 0;
    // The failing call is still number 1 from the case before, so with the counter reset the mesh
    // of scan A fails and that of scan B succeeds.
    services.ui.ExpectDialog(dlg::SPAddScanNormalsTemplate, [](DialogModel& m) {
        m.SetBool(dlg::SPAddScanNormalsMergeScans, false);
        m.SetBool(dlg::SPAddScanNormalsKeepOldData, true);
        return true;
    });
    services.ui.ExpectMessage("Error adding scan normals!");
    sp.AddScanNormals({a, b}, standIn);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(calls, 2);
    objects = ObjectsOf(doc);
    // Three objects from before plus one result. It carries the name B, so the failure of the
    // first scan neither ended the loop nor left an empty cloud.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[3]->GetName(), "B");
    EXPECT_EQ(static_cast<CObjPtCloud*>(objects[3])->GetNumPoints(), 441);
}

TEST_F(ScanCommandTest, BuildRoughMeshRefusesARadiusThatIsNotPositive)
{
    auto single = PlanePatch(1, 0.05f, 0.0f, 0.0f, false);
    int calls = 0;
    // The comma expression counts the call and returns 0, which is success. A result of -1 below
    // can therefore not come from the mesher.
    const auto standIn = [&](CORVAMeshing&, CObjPtCloud&, float, float, float, int32_t, CObjTriMesh&, int32_t,
                             uint8_t) { return ++calls, 0; };
    CObjTriMesh mesh;
    // A one-point cloud has no average distance: 10 × -1.
    for (const float radius : {10.0f * single->GetAveragePointDistance(), 0.0f, NAN})
        EXPECT_EQ(sp.BuildRoughMesh(*single, mesh, radius, standIn), -1);
    // The radius is checked before any work is done. NAN stands in the list because it passes a
    // test for radius <= 0 and has to be caught by asking for a positive value.
    EXPECT_EQ(calls, 0);
    CObjPtCloud result;
    // Without a mesh the operation has to build a rough one itself. The negative radius makes that
    // fail, and the failure is handed on as -1 instead of an empty result.
    EXPECT_EQ(sp.AddNormalsFromMesh(*single, result, nullptr, 2.0f, -10.0f, standIn), -1);
}

// ---- the frame ------------------------------------------------------------------------

// While a command works the view shows its wait state; at the end the state
// is back, the progress bar at 0 and the status "Ready".
TEST_F(ScanCommandTest, CommandsHoldTheViewsWaitStateAndResetTheProgress)
{
    RecordingView view;
    sp.m_pView = &view;
    CObjPtCloud* cloud = Add(PlanePatch(4, 0.1f, 0.0f, 0.0f, true), "Cloud");
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeGrid(3, 3)), "Mesh");
    std::vector<int> modesSeen;
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    services.ui.ExpectMessage("Error meshing cloud");
    sp.MeshClouds({cloud},
                  [&](CORVAMeshing&, CObjPtCloud&, float, float, float, int32_t, CObjTriMesh&, int32_t, uint8_t) {
                      modesSeen.push_back(view.cursorMode);
                      // The first command fails on purpose. The view's state has to be restored on
                      // this path as well as after the successful filter below.
                      return -1;
                  });
    services.ui.ExpectDialog(dlg::SPFilterMeshTemplate, [](DialogModel&) { return true; });
    sp.FilterMesh({mesh}, [&](CObjTriMesh& source, CObjTriMesh& target, int, float, int) {
        modesSeen.push_back(view.cursorMode);
        // A progress value is left standing in the middle of the work, so the final 0 must come
        // from the command's own cleanup.
        CORVAApp::GetCurrent()->SetProgress(500);
        target = source;
        return 0;
    });
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(modesSeen, (std::vector<int>{2, 2}));
    EXPECT_EQ(view.cursorMode, 0);
    ASSERT_FALSE(services.status.Progress().empty());
    EXPECT_EQ(services.status.Progress().back(), 0);
    EXPECT_EQ(services.status.GetText(0), "Ready");
    // Depth 0 means that each wait cursor set during the two commands was also released, including
    // the one of the failed run.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

// ---- the pipeline ---------------------------------------------------------------------

// Two overlapping jaw scans with normals pass through Merge Scans and all
// four stages of Filter Cloud, and Convex Hull encloses the merged, thinned
// cloud in a closed polyline. Undo after the merge brings the scans back.
TEST_F(ScanCommandTest, JawScansMergeFilterAndHull)
{
    std::vector<std::unique_ptr<CObjPtCloud>> scans = JawScans(20000);
    // Counted before the scans are handed to the document, since the unique pointers are empty
    // after the move.
    const int scanPoints = scans[0]->GetNumPoints() + scans[1]->GetNumPoints();
    CObjPtCloud* left = Add(std::move(scans[0]), "Left");
    CObjPtCloud* right = Add(std::move(scans[1]), "Right");
    // The radii below are multiples of the measured point distance, so the test does not depend on
    // the density the synthetic jaw happens to have.
    const float spacing = left->GetAveragePointDistance();
    // The merge runs twice, once to be undone and once to go on. The dialog is scripted anew
    // inside, because one expectation serves one dialog.
    const auto merge = [&] {
        services.ui.ExpectDialog(dlg::SPMergeScansTemplate, [&](DialogModel& m) {
            EXPECT_TRUE(m.Field(dlg::SPMergeScansRemoveOverlaps).enabled);
            m.SetFloat(dlg::SPMergeScansMergeRadius, 0.6 * spacing);
            m.SetFloat(dlg::SPMergeScansCylinderLength, 0.5);
            m.SetBool(dlg::SPMergeScansKeepOldData, false);
            return true;
        });
        sp.MergeScans({left, right});
    };
    merge();
    ASSERT_EQ(ObjectsOf(doc).size(), 1u);
    doc.m_Undo.Undo();
    // Undo returns the same two objects, so the pointers captured by the lambda remain good for
    // the second merge.
    EXPECT_EQ(ObjectsOf(doc), (std::vector<CORVAObject*>{left, right}));

    merge();
    ASSERT_EQ(ObjectsOf(doc).size(), 1u);
    auto* merged = dynamic_cast<CObjPtCloud*>(ObjectsOf(doc)[0]);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->m_bHasNormals, 1);
    // The overlap (12 mm of the arch) merges; the rest stays.
    EXPECT_LT(merged->GetNumPoints(), scanPoints);
    // If every point had found a partner in the other scan, half the points would remain. More
    // than half must be left, because the scans share just the middle strip.
    EXPECT_GT(merged->GetNumPoints(), scanPoints / 2);
    // Kept as a number because the filter replaces the merged cloud in the document.
    const int mergedPoints = merged->GetNumPoints();

    services.ui.ExpectDialog(dlg::SPFilterCloudTemplate, [&](DialogModel& m) {
        for (int id : {dlg::SPFilterCloudRemoveOutliers, dlg::SPFilterCloudSpaceSampling, dlg::SPFilterCloudSmoothing,
                       dlg::SPFilterCloudMedianSampling})
            m.SetBool(id, true);
        m.SetFloat(dlg::SPFilterCloudGrowRadius, 3.0 * spacing);
        m.SetInt(dlg::SPFilterCloudNumberOfPoints, 100);
        m.SetFloat(dlg::SPFilterCloudSpaceRadius, 1.2 * spacing);
        m.SetFloat(dlg::SPFilterCloudSpaceCylinderLength, 0.5);
        m.SetFloat(dlg::SPFilterCloudSmoothRadius, 2.0 * spacing);
        m.SetFloat(dlg::SPFilterCloudSmoothCylinderLength, 0.5);
        m.SetInt(dlg::SPFilterCloudIterations, 2);
        m.SetFloat(dlg::SPFilterCloudMaxDeviation, 0.05);
        m.SetFloat(dlg::SPFilterCloudMedianRadius, 2.0 * spacing);
        return true;
    });
    sp.FilterClouds({merged});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(ObjectsOf(doc).size(), 1u);
    auto* filtered = dynamic_cast<CObjPtCloud*>(ObjectsOf(doc)[0]);
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->GetStatus(), "Filtered");
    EXPECT_EQ(filtered->m_bHasNormals, 1);
    EXPECT_GT(filtered->GetNumPoints(), 50);
    // Sampling at 1.2 and 2 point distances thins the cloud strongly; more than half the points
    // left would mean that a stage had not run. The lower bound of 50 guards against an almost
    // empty result passing the later checks.
    EXPECT_LT(filtered->GetNumPoints(), mergedPoints / 2);
    // The squared length is compared with 1. Stages that average normals have to bring them back
    // to unit length, and a zero or NaN normal fails here too.
    for (const CORVAPt& p : filtered->m_vPoints)
        ASSERT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-3f);

    // Convex Hull seen along z (no view): a closed convex loop beside the
    // cloud with every point inside.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Convex Hull 2D");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    CORVAPtCloudFunc().ConvexHull2DCommand({filtered});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(ObjectsOf(doc).size(), 2u);
    auto* hullObject = dynamic_cast<CObjPtCloud*>(ObjectsOf(doc)[1]);
    ASSERT_NE(hullObject, nullptr);
    EXPECT_EQ(hullObject->GetStatus(), "Convex Hull");
    // The hull is stored as a point cloud drawn as a closed line, so the last point is joined to
    // the first by the flag and is not repeated in the list.
    EXPECT_TRUE(hullObject->m_cDrawFlags & CObjPtCloud::drawClosed);
    const CObjPtCloud& hull = *hullObject;
    const int n = hull.GetNumPoints();
    ASSERT_GE(n, 3);
    for (int k = 0; k < n; ++k) {
        // The index wraps, so the edge from the last point back to the first is tested as well.
        const CORVAPt &a = hull.m_vPoints[k], &b = hull.m_vPoints[(k + 1) % n];
        for (const CORVAPt& p : filtered->m_vPoints) {
            // The cross product is positive when p lies left of the edge from a to b: for a = (0,
            // 0), b = (1, 0) and p = (0.5, 0.2) it is 0.2. Being left of or on every edge means
            // inside a loop that runs counterclockwise; the small negative bound allows for
            // rounding at points on the hull itself.
            const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            ASSERT_GE(cross, -1e-3f) << "edge " << k;
        }
    }
}

}   // namespace
