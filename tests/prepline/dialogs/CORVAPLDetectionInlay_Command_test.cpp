// The guide-curve inlay detection's commands on the cavity block: "Detect
// Prepline" splits a cloud or a mesh into "Jaw", "Cap" and "Prepline" in one
// undo step and names an object without a line, mode 1 opens the debug view
// and changes nothing; "Calculate Estimation" adds the estimated line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

// Points along one line, which have no base plane.
CObjPtCloud* Bar()
{
    auto* bar = new CObjPtCloud;
    // The 400 points lie on the x axis from 0 to 7.98, so no single plane is given by them. The
    // function sits in the unnamed namespace, which keeps it apart from functions of the same name
    // in other test files.
    for (int i = 0; i < 400; ++i) {
        CORVAPt p;
        p.x = 0.02f * static_cast<float>(i);
        p.nz = 1.0f;
        bar->AddPoint(p);
    }
    bar->SetName("Bar %s");
    bar->ComputeBoundingBox();
    return bar;
}

// The cloud belongs to the fixture's test until AddObject hands it to the document. A test that
// does not add it has to delete it, and one that does must not.
struct InlayCommand : ::testing::Test {
    InlayCommand()
    {
        cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(CavityShape{}, 0.05f));
        cloud->SetName("Cavity");
        cloud->ComputeBoundingBox();
    }
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> out;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o->GetStatus());
        return out;
    }
    // The search is by address, so an equal copy of the object does not count and the object
    // itself is not touched.
    bool Holds(const CORVAObject* object) const
    {
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o == object)
                return true;
        return false;
    }
    // A wrong type and a position past the end both give null, so one assertion on the result
    // checks the kind and the place of an object together.
    template <typename T>
    T* At(int index) const
    {
        CORVAObject* o = tools.doc.GetObjects().GetFirst();
        for (int i = 0; o && i < index; ++i)
            o = o->GetNext();
        return dynamic_cast<T*>(o);
    }
    // These are the display settings that the "Prepline" and "Estimation" results have in common.
    // Only the look is checked here; where the points lie is left to each test.
    static void ExpectClosedLine(const CObjPtCloud& line)
    {
        EXPECT_EQ(line.GetColor(), 0xFFFFu);
        EXPECT_EQ(line.GetDisplayMode(), 5);
        EXPECT_FLOAT_EQ(line.GetPointSize(), 2.0f);
        EXPECT_EQ(line.m_cDrawFlags & 6, 6);
    }

    orvena::test::ToolDocument tools;
    CObjPtCloud* cloud = nullptr;
};

TEST_F(InlayCommand, DetectionSplitsTheCloudNamesTheFailureAndUndoBringsTheCloudBack)
{
    CObjPtCloud* bar = Bar();
    tools.doc.AddObject(nullptr, bar, 0);
    tools.doc.AddObject(nullptr, cloud, 0);
    const int points = cloud->GetNumPoints();
    tools.services.ui.ExpectMessage("Could not find prepline in object Bar %s");
    CORVAPLDetectionInlay detector;
    // The bar is placed before the cloud to show that the failure is reported and the cloud is
    // still split in the same run.
    detector.DetectPrepLine(std::vector<CORVAObject*>{bar, cloud}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Detect Prepline");
    // The three results stand where the cloud was, after the bar, which is why the positions 1 to
    // 3 are read below.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "Jaw", "Cap", "Prepline"}));
    auto* jaw = At<CObjPtCloud>(1);
    auto* cap = At<CObjPtCloud>(2);
    auto* line = At<CObjPtCloud>(3);
    ASSERT_TRUE(jaw && cap && line);
    for (CORVAObject* o :
         {static_cast<CORVAObject*>(jaw), static_cast<CORVAObject*>(cap), static_cast<CORVAObject*>(line)})
        EXPECT_EQ(o->GetName(), "Cavity");
    EXPECT_EQ(cap->GetColor(), 255u);
    ExpectClosedLine(*line);
    // The debug view shows 200 slices for the same cloud, so a line of more than 190 points has
    // lost hardly any of the ring.
    EXPECT_GT(line->GetNumPoints(), 190);
    EXPECT_LT(CavityShape::MaxDistanceToLoop(line->m_vPoints, CavityShape{}.Rim(0.05f)), 0.15f);
    // The cloud is divided without losing or doubling a point; the two checks after it exclude a
    // split that puts everything on one side.
    EXPECT_EQ(cap->GetNumPoints() + jaw->GetNumPoints(), points);
    EXPECT_GT(cap->GetNumPoints(), 0);
    EXPECT_GT(jaw->GetNumPoints(), 0);
    EXPECT_FALSE(Holds(cloud));

    // The original is not in the document while its parts are, but it must survive for Undo: the
    // same pointer is looked up and read again afterwards.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 2);
    EXPECT_TRUE(Holds(cloud));
    EXPECT_TRUE(Holds(bar));
    EXPECT_EQ(cloud->GetNumPoints(), points);
}

TEST_F(InlayCommand, MeshIsDetectedOnItsVerticesAndSplitAlongTheLine)
{
    // The mesh alone: the fixture's cloud never joins the document here.
    delete cloud;
    // The pointer is cleared so that nothing can reach the deleted cloud through the fixture.
    cloud = nullptr;
    auto* mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.05f));
    mesh->SetName("Cavity mesh");
    mesh->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, mesh, 0);
    CORVAPLDetectionInlay detector;
    detector.DetectPrepLine(std::vector<CORVAObject*>{mesh}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Jaw", "Cap", "Prepline"}));
    // The mesh was the only object, so its results start at position 0. Its parts must be meshes
    // again, although the line itself is a point cloud.
    auto* jaw = At<CObjTriMesh>(0);
    auto* cap = At<CObjTriMesh>(1);
    auto* line = At<CObjPtCloud>(2);
    ASSERT_TRUE(jaw && cap && line);
    EXPECT_LT(CavityShape::MaxDistanceToLoop(line->m_vPoints, CavityShape{}.Rim(0.05f)), 0.15f);
    // The cap is the cavity inside the line, the jaw the block around it.
    float cx0, cx1, cy0, cy1, cz0, cz1, jx0, jx1, jy0, jy1, jz0, jz1;
    cap->GetBoundingBox(cx0, cx1, cy0, cy1, cz0, cz1);
    jaw->GetBoundingBox(jx0, jx1, jy0, jy1, jz0, jz1);
    EXPECT_GT(cap->GetNumTriangles(), 0);
    // The cap has to stay within 0.2 of the cavity's half width on both sides in x and still go
    // down to the floor. A cap that had taken part of the block would be too wide.
    EXPECT_LT(cx1, CavityShape::HalfX + 0.2f);
    EXPECT_GT(cx0, -CavityShape::HalfX - 0.2f);
    EXPECT_NEAR(cz0, -CavityShape::Depth, 0.01f);
    EXPECT_GT(jx1, CavityShape::BlockHalfX - 0.1f);
    EXPECT_GT(jz0, -0.3f) << "the jaw keeps no part of the cavity's floor";
    EXPECT_FALSE(Holds(mesh));
    tools.doc.m_Undo.Undo();
    EXPECT_TRUE(Holds(mesh));
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
}

TEST_F(InlayCommand, DebugModeOpensTheViewAndLeavesTheDocumentAsItWas)
{
    tools.doc.AddObject(nullptr, cloud, 0);
    CORVAPLDetectionInlay detector;
    detector.DetectPrepLine(std::vector<CORVAObject*>{cloud}, 1);
    ASSERT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Statuses(), (std::vector<std::string>{""}));
    auto* viewer = dynamic_cast<CPLInlayDebugDlg*>(tools.views.Current());
    ASSERT_NE(viewer, nullptr);
    // The variant tells the shared viewer which detection opened it: 0 here, while the tests of
    // the other two inlay detections expect 1 and 2.
    EXPECT_EQ(viewer->GetVariant(), 0);
    EXPECT_EQ(viewer->GetSlices().size(), 200u);
    EXPECT_EQ(viewer->GetObjectCloud().GetNumPoints(), cloud->GetNumPoints());
    EXPECT_GT(viewer->GetFinalLine().GetNumPoints(), 190);
    // The viewer has to be closed before the visibility is checked below, since the cloud is given
    // back on closing.
    viewer->OnCancel();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(Holds(cloud));
    EXPECT_EQ(cloud->GetVisible(), 1) << "the view gives the cloud back";
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1) << "nothing changed, so there is nothing to undo";
}

TEST_F(InlayCommand, EmptySelectionChangesNothing)
{
    tools.doc.AddObject(nullptr, cloud, 0);
    CORVAPLDetectionInlay detector;
    detector.DetectPrepLine({}, 0);
    // Both commands get an empty selection, and the one check of the document after them covers
    // the two.
    detector.CalculateEstimation({}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Statuses(), (std::vector<std::string>{""}));
}

TEST_F(InlayCommand, EstimationAddsTheLineBesideItsCloud)
{
    CObjPtCloud* bar = Bar();
    tools.doc.AddObject(nullptr, bar, 0);
    tools.doc.AddObject(nullptr, cloud, 0);
    // The estimation has its own failure text, so the message also tells which of the two commands
    // did not succeed.
    tools.services.ui.ExpectMessage("Could not find estimation in object Bar %s");
    CORVAPLDetectionInlay detector;
    detector.CalculateEstimation(std::vector<CORVAObject*>{bar, cloud}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Calculate Estimation");
    // Unlike the detection, the estimation keeps its source: the bar and the cloud stay, and one
    // object is added behind them.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "", "Estimation"}));
    auto* estimation = At<CObjPtCloud>(2);
    ASSERT_NE(estimation, nullptr);
    EXPECT_EQ(estimation->GetName(), "Cavity");
    ExpectClosedLine(*estimation);
    // The estimate may be up to 0.3 from the rim, twice what the detected line is allowed.
    EXPECT_LT(CavityShape::MaxDistanceToLoop(estimation->m_vPoints, CavityShape{}.Rim(0.05f)), 0.3f);
    tools.doc.m_Undo.Undo();
    // The estimation is gone again, so the debug run below starts from the two inputs and anything
    // it added would show up in the statuses.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));

    // Mode 1 hands the run to the estimation's own view and adds nothing.
    detector.CalculateEstimation(std::vector<CORVAObject*>{cloud}, 1);
    EXPECT_TRUE(tools.services.ui.Done());
    auto* viewer = dynamic_cast<CPLEstInlayDebugDlg*>(tools.views.Current());
    ASSERT_NE(viewer, nullptr);
    // The view is closed before the last check, so that closing it must not add a result either.
    viewer->OnCancel();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", ""}));
}

}   // namespace
