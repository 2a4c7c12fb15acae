// The smoothing and orthogonal-plane commands of the edit functions on a
// document with scripted dialogs: what each presets, adds, keeps and
// reports, one undo step each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CBuildBBoxPlanesDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CSmoothGaussDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test;
using orvena::platform::DialogModel;

// A fixed formula, so that two clouds of the same size have equal points. The height stays within
// 0.2 either way, small against the grid step of 1, which leaves the surface bumpy but without
// folds.
float Wave(int i, int j) { return 0.2f * std::sin(1.7f * static_cast<float>(i) + 0.9f * static_cast<float>(j)); }

// Points are stored with j running fastest, so grid place (i, j) has index i * n + j.
std::unique_ptr<CObjPtCloud> WavyCloud(int n)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            p.z = Wave(i, j);
            cloud->AddPoint(p);
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

// A triangle cloud over an n x n grid with shared corners.
std::unique_ptr<CObjTriangCloud> WavyTriangCloud(int n)
{
    auto cloud = std::make_unique<CObjTriangCloud>(0, true);
    std::vector<CSTLDuplexPoint*> v;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The cloud receives the point, and v keeps the same pointer in index order so that
            // the triangles below can refer to shared corners instead of copies.
            v.push_back(new CSTLDuplexPoint(static_cast<float>(i), static_cast<float>(j), Wave(i, j)));
            cloud->AddPoint(v.back());
        }
    // Cells stop one short of the last row and column. With n = 7 this gives 36 cells and 72
    // triangles; with n below 2 there are none.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // For n = 7, i = 1 and j = 2, a is 9 and the cell gives (9, 16, 17) and (9, 17, 10).
            // Both share the diagonal from 9 to 17 and run the same way round, so their normals
            // all point towards positive z.
            const int a = i * n + j;
            const int tris[2][3] = {{a, a + n, a + n + 1}, {a, a + n + 1, a + 1}};
            for (const auto& t : tris) {
                auto* tri = new CSTLDuplexTriangle(v[t[0]], v[t[1]], v[t[2]]);
                tri->ComputeNormal();
                cloud->AddTriangle(tri);
                // Each corner also gets a link back to the triangle. An inner grid point collects
                // six of them in this way, a border point fewer.
                for (int k : t)
                    v[k]->triangles.push_back(tri);
            }
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

// Lists x, y and z of each point in index order, so that two clouds can be compared as a whole
// with one equality check.
std::vector<float> TriangPositions(const CObjTriangCloud& cloud)
{
    std::vector<float> out;
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        for (float c : {cloud.GetPoint(i)->x, cloud.GetPoint(i)->y, cloud.GetPoint(i)->z})
            out.push_back(c);
    return out;
}

// Keeps document order. The commands append their results, so tests can expect untouched objects
// first and results behind them.
std::vector<CORVAObject*> ObjectsOf(const CORVADoc& doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        objects.push_back(o);
    return objects;
}

// Holds one document and one command object whose monitor is the captured log. Tests script a
// dialog, run the command, then look at the objects, the undo label and the log.
class EditSmoothingTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        // The document takes over the object here, and the returned pointer is only for looking at
        // it or selecting it.
        T* raw = object.release();
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }
    EditSmoothingTest() { func.m_pMonitor = log.Monitor(); }
    std::string UndoLabel() const
    {
        std::string label;
        doc.m_Undo.GetLabel(label);
        return label;
    }

    LogCapture log;
    // This refers into log, so log has to be declared before it. In the same way afx needs doc to
    // exist already.
    orvena::platform::testing::TestServices& services = log.services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAEditFunc func;
};

TEST_F(EditSmoothingTest, LaplacianPresetsTheRadiusOnlyForClouds)
{
    struct Row {
        bool withCloud;
        bool radiusEnabled;
        double radius;
    } rows[] = {{true, true, 3.5}, {false, false, 0.0}};
    for (const Row& row : rows) {
        // Each row gets its own document, whose undo list starts empty, and its own override,
        // which hides that of the fixture until the row ends.
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        std::vector<CORVAObject*> selection;
        // The mesh is selected in both rows, so the difference in the radius field comes from the
        // cloud alone.
        auto* mesh = new CObjTriMesh(MakeCube());
        local.AddObject(nullptr, mesh, 0);
        selection.push_back(mesh);
        if (row.withCloud) {
            auto* cloud = WavyCloud(4).release();
            local.AddObject(nullptr, cloud, 0);
            selection.push_back(cloud);
        }
        services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Smooth Laplace");
            EXPECT_EQ(m.Field(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS).enabled, row.radiusEnabled);
            // The 3.5 is a factor of the average point distance and not a length. With only a mesh
            // selected the field is disabled and reads 0.
            EXPECT_DOUBLE_EQ(m.GetFloat(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS), row.radius);
            EXPECT_EQ(m.GetInt(CSmoothLaplaceDlg::IDC_ITERATIONS), 10);
            return false;
        });
        CORVAEditFunc f;
        f.OnLaplacianSmoothing(selection);
        EXPECT_TRUE(services.ui.Done());
        // Cancel: nothing changes, no undo step.
        EXPECT_EQ(local.GetObjects().GetCount(), row.withCloud ? 2 : 1);
        std::string label;
        // GetLabel returns -1 when there is no undo step to name.
        EXPECT_EQ(local.m_Undo.GetLabel(label), -1);
    }
}

TEST_F(EditSmoothingTest, LaplacianReplacesCloudsAndMeshesPassesOverOthersAndUndoes)
{
    CObjPtCloud* cloud = Add(WavyCloud(8), "Wavy");
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeIcosphere(1, 2.0f)), "Ball");
    auto* plane = new CObjPlane(0);
    doc.AddObject(nullptr, plane, 0);
    // A copy of the input taken before the command runs, from which the expected result is
    // computed separately below.
    const CObjPtCloud expectedInput = *cloud;
    services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [](DialogModel& m) {
        m.Field(CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA).flag = false;
        // Differs from the preset of 10, so the comparison below also shows that the answer
        // reaches the smoothing.
        m.Field(CSmoothLaplaceDlg::IDC_ITERATIONS).number = 3;
        return true;
    });
    func.OnLaplacianSmoothing({cloud, mesh, plane});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(UndoLabel(), "Smoothing");
    const std::vector<CORVAObject*> after = ObjectsOf(doc);
    ASSERT_EQ(after.size(), 3u);
    // The cloud and the mesh were replaced, which leaves the plane in front, followed by the
    // results in selection order.
    EXPECT_EQ(after[0], plane);
    auto* smoothedCloud = dynamic_cast<CObjPtCloud*>(after[1]);
    auto* smoothedMesh = dynamic_cast<CObjTriMesh*>(after[2]);
    ASSERT_TRUE(smoothedCloud && smoothedMesh);
    EXPECT_EQ(smoothedCloud->GetName(), "Wavy");
    EXPECT_EQ(smoothedCloud->GetStatus(), "Smoothed");
    EXPECT_EQ(smoothedMesh->GetStatus(), "Smoothed");

    // The cloud result is the operation with 3.5 x the average distance.
    CObjPtCloud input = expectedInput, expected;
    // The factor from the dialog is turned into a length here: with an average distance of 1, for
    // example, the radius would be 3.5.
    CORVASmoother().SmoothCloudAlongNormals(input, expected, 3.5f * input.GetAveragePointDistance(), 3, true);
    ASSERT_EQ(smoothedCloud->GetNumPoints(), expected.GetNumPoints());
    // Both runs do the same operation on equal input, so the heights are compared exactly and not
    // within a tolerance.
    for (int i = 0; i < expected.GetNumPoints(); ++i)
        EXPECT_EQ(smoothedCloud->m_vPoints[i].z, expected.m_vPoints[i].z);
    EXPECT_TRUE(log.Contains("Smoothing")) << log.Text();

    doc.m_Undo.Undo();
    const std::vector<CORVAObject*> back = ObjectsOf(doc);
    ASSERT_EQ(back.size(), 3u);
    // The originals themselves must return, not copies, hence the search by pointer. Their order
    // after the undo is left open.
    EXPECT_NE(std::find(back.begin(), back.end(), cloud), back.end());
    EXPECT_NE(std::find(back.begin(), back.end(), mesh), back.end());
}

TEST_F(EditSmoothingTest, LaplacianWithKeepOldDataAddsBesideTheSource)
{
    CObjPointCloud* indexed = nullptr;
    {
        auto cloud = std::make_unique<CObjPointCloud>(0, 1);
        // The cloud needs a name of its own: looping directly over the points of a temporary would
        // leave the loop with points whose owner is already destroyed.
        const auto wavy = WavyCloud(6);
        for (const CORVAPt& p : wavy->m_vPoints)
            cloud->AddNewPoint(p.x, p.y, p.z);
        cloud->ComputeBoundingBox();
        indexed = Add(std::move(cloud), "Indexed");
    }
    services.ui.ExpectDialog(CSmoothLaplaceDlg::IDD, [](DialogModel& m) {
        EXPECT_TRUE(m.Field(CSmoothLaplaceDlg::IDC_SEARCH_RADIUS).enabled);
        m.Field(CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA).flag = true;
        return true;
    });
    func.OnLaplacianSmoothing({indexed});
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> after = ObjectsOf(doc);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], indexed);
    // The kind is checked first because the cast on the next line does not check it. It also shows
    // that the result has the same kind as its source.
    ASSERT_EQ(after[1]->GetKind(), kindPointCloud);
    EXPECT_EQ(static_cast<CObjPointCloud*>(after[1])->GetNumPoints(), 36);
    doc.m_Undo.Undo();
    EXPECT_EQ(ObjectsOf(doc), std::vector<CORVAObject*>{indexed});
}

TEST_F(EditSmoothingTest, GaussianRunsTwentyPassesOnTriangleCloudsAndReportsMeshes)
{
    auto triangles = WavyTriangCloud(7);
    CObjTriangCloud reference(0, true), input(0, true);
    // The copy has to be taken before the cloud moves into the document and the command works on
    // it.
    triangles->CopyTo(input);
    CORVASmoother().SmoothTriangCloudHC(input, reference, 20);
    CObjTriangCloud* cloud = Add(std::move(triangles), "Triangles");
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube()), "Block");
    services.ui.ExpectDialog(CSmoothGaussDlg::IDD, [](DialogModel& m) {
        EXPECT_DOUBLE_EQ(m.GetFloat(CSmoothGaussDlg::IDC_SEARCH_RADIUS), 3.5);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSmoothGaussDlg::IDC_POSITIVE_SCALE)), 0.33f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSmoothGaussDlg::IDC_NEGATIVE_SCALE)), -0.34f);
        EXPECT_EQ(m.GetInt(CSmoothGaussDlg::IDC_ITERATIONS), 20);
        // The answer is 1, yet the result below must equal the reference of 20 passes. For
        // triangle clouds the command thus runs its own fixed number and does not use this field.
        m.Field(CSmoothGaussDlg::IDC_ITERATIONS).number = 1;
        m.Field(CSmoothGaussDlg::IDC_KEEP_OLD_DATA).flag = false;
        return true;
    });
    // Unlike the Laplacian command, this one does not smooth a mesh but reports it by name and
    // leaves it in the document.
    services.ui.ExpectMessage("Error in Smooth Object Block");
    func.OnGaussianSmoothing({cloud, mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Smooth");
    const std::vector<CORVAObject*> after = ObjectsOf(doc);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], mesh);
    auto* smoothed = dynamic_cast<CObjTriangCloud*>(after[1]);
    ASSERT_NE(smoothed, nullptr);
    EXPECT_EQ(TriangPositions(*smoothed), TriangPositions(reference));
}

TEST_F(EditSmoothingTest, OrthogonalPlanesSpreadEachFamilyThroughTheVisibleBox)
{
    CObjPtCloud* cloud = Add(WavyCloud(5), "Box");   // x, y in [0, 4]
    // These two heights lie well beyond the waves of 0.2, so the box runs from exactly -1 to 3 in
    // z. All three sides are then 4 long.
    cloud->m_vPoints[0].z = -1.0f;
    cloud->m_vPoints[1].z = 3.0f;
    // The points were changed directly, so the box has to be computed again before the command
    // reads it.
    cloud->ComputeBoundingBox();
    CObjPtCloud* hidden = Add(WavyCloud(2), "Hidden");
    // Moved far away so that it would show if it were counted: the largest x would then read 101
    // instead of 4.
    for (CORVAPt& p : hidden->m_vPoints)
        p.x += 100.0f;
    hidden->ComputeBoundingBox();
    hidden->SetVisible(0);
    services.ui.ExpectDialog(CBuildBBoxPlanesDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Orthogonal Planes");
        EXPECT_EQ(m.GetText(CBuildBBoxPlanesDlg::IDC_MIN_X), "   0.000");
        EXPECT_EQ(m.GetText(CBuildBBoxPlanesDlg::IDC_MAX_X), "   4.000");
        EXPECT_EQ(m.GetText(CBuildBBoxPlanesDlg::IDC_MIN_Z), "  -1.000");
        EXPECT_EQ(m.GetText(CBuildBBoxPlanesDlg::IDC_MAX_Z), "   3.000");
        EXPECT_EQ(m.GetInt(CBuildBBoxPlanesDlg::IDC_XY_PLANES), 2);
        // Three different counts, one of them 0, so that a mix-up between the families would
        // change the planes found below.
        m.Field(CBuildBBoxPlanesDlg::IDC_XY_PLANES).number = 1;
        m.Field(CBuildBBoxPlanesDlg::IDC_XZ_PLANES).number = 0;
        m.Field(CBuildBBoxPlanesDlg::IDC_YZ_PLANES).number = 3;
        return true;
    });
    func.OnOrthogonalPlanes();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Orthogonal Planes");
    std::vector<CObjPlane*> planes;
    for (CORVAObject* o : ObjectsOf(doc))
        if (auto* p = dynamic_cast<CObjPlane*>(o))
            planes.push_back(p);
    ASSERT_EQ(planes.size(), 4u);
    struct Expected {
        const char* status;
        // The planes divide the side into n + 1 equal steps and leave out the box faces. Three YZ
        // planes over x from 0 to 4 stand at 1, 2 and 3; the single XY plane over z from -1 to 3
        // stands at 1. The other two coordinates are the middle of the box.
        float c[3], n[3], len1, len2;
    } expected[] = {{"XY1", {2.0f, 2.0f, 1.0f}, {0, 0, 1}, 4.0f, 4.0f},
                    {"YZ1", {1.0f, 2.0f, 1.0f}, {1, 0, 0}, 4.0f, 4.0f},
                    {"YZ2", {2.0f, 2.0f, 1.0f}, {1, 0, 0}, 4.0f, 4.0f},
                    {"YZ3", {3.0f, 2.0f, 1.0f}, {1, 0, 0}, 4.0f, 4.0f}};
    for (size_t i = 0; i < planes.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(planes[i]->GetName(), "Plane");
        EXPECT_EQ(planes[i]->GetStatus(), e.status);
        EXPECT_EQ(planes[i]->GetDisplayMode(), 13);
        float c[3], n[3];
        planes[i]->GetCenter(c[0], c[1], c[2]);
        planes[i]->GetNormal(n[0], n[1], n[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(c[k], e.c[k]) << e.status;
            EXPECT_FLOAT_EQ(n[k], e.n[k]) << e.status;
        }
        EXPECT_FLOAT_EQ(planes[i]->GetDir1Length(), e.len1);
        EXPECT_FLOAT_EQ(planes[i]->GetDir2Length(), e.len2);
    }
    doc.m_Undo.Undo();
    // All four planes go in a single undo, leaving the visible and the hidden cloud.
    EXPECT_EQ(ObjectsOf(doc).size(), 2u);
}

TEST_F(EditSmoothingTest, OrthogonalPlanesWithoutAVisibleObjectOrOnCancelDoNothing)
{
    CObjPtCloud* cloud = Add(WavyCloud(3), "Box");
    cloud->SetVisible(0);
    // No dialog is queued for this call: with nothing visible there is no box to divide, and the
    // command ends before asking.
    func.OnOrthogonalPlanes();
    EXPECT_TRUE(services.ui.Done());
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    cloud->SetVisible(1);
    services.ui.ExpectDialog(CBuildBBoxPlanesDlg::IDD, [](DialogModel&) { return false; });
    func.OnOrthogonalPlanes();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

}   // namespace
