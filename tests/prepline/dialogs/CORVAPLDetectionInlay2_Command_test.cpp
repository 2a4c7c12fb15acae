// The radial-section inlay detection's command: mode 1 opens the debug
// viewer with the run's sections and changes no object; mode 0 finds no line
// and names every object in a message, keeping it; a mesh is analysed as the
// cloud of its vertices; an object that fails does not stop the next one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetectionInlay2.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

// The fixture's document holds the same cavity twice, as a point cloud and then as a mesh, so a
// test can run both kinds of input through one command. The objects are handed to the document
// with AddObject and are not deleted here; the two pointers only serve to recognise them later.
struct RadialCommand : ::testing::Test {
    RadialCommand()
    {
        cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(CavityShape{}, 0.15f));
        // The "%s" in the name shows whether a message treats the name as plain text: it has to
        // come out unchanged.
        cloud->SetName("Cavity %s");
        cloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 0);
        mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape{}, 0.15f));
        mesh->SetName("Mesh");
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, mesh, 0);
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> out;
        // The walk keeps the document's order, so comparing two of these lists shows an added,
        // removed, replaced or moved object, though not a change inside one.
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }
    // The viewer now open, checked and closed.
    void CheckAndCloseViewer(int workPoints)
    {
        // The cast gives null both when no view is open and when another kind of view is, so one
        // check covers the two.
        auto* viewer = dynamic_cast<CPLInlayDebugDlg*>(tools.views.Current());
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetVariant(), 1);
        EXPECT_EQ(viewer->GetSlices().size(), 200u);
        EXPECT_EQ(viewer->GetObjectCloud().GetNumPoints(), workPoints);
        // This detection yields no line, so the viewer must get an empty one even though all its
        // slices are there.
        EXPECT_EQ(viewer->GetFinalLine().GetNumPoints(), 0);
        // The sections came in their slice frames, typed and with corners.
        int corners = 0;
        for (const CORVAPLInlaySlice& slice : viewer->GetSlices()) {
            EXPECT_EQ(slice.State, 1);
            for (const int kind : slice.CandidateKinds)
                corners += kind == 9 ? 1 : 0;
        }
        // The corners are summed over the whole ring: 200 slices need one each on average, but a
        // slice without a corner is allowed if another has two.
        EXPECT_GE(corners, 200);
        // Closing the viewer here lets the next run start without a view, so its check can't pick
        // up this one by mistake.
        viewer->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
    }

    orvena::test::ToolDocument tools;
    CObjPtCloud* cloud = nullptr;
    CObjTriMesh* mesh = nullptr;
};

TEST_F(RadialCommand, ModeOneOpensTheViewerForACloudAndForAMeshAndChangesNothing)
{
    const std::vector<CORVAObject*> before = Objects();
    for (CORVAObject* object : before) {
        SCOPED_TRACE(object->GetName());
        CORVAPLDetectionInlay2 detector;
        detector.DetectPrepLine({object}, 1);
        EXPECT_TRUE(tools.services.ui.Done());
        // The work cloud must have as many points as the input: the cloud's own points, or one for
        // each mesh vertex.
        CheckAndCloseViewer(object == cloud ? cloud->GetNumPoints() : mesh->GetNumPoints());
        EXPECT_EQ(Objects(), before);
    }
    EXPECT_EQ(cloud->GetVisible(), 1);
    EXPECT_EQ(mesh->GetVisible(), 1);
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1) << "nothing changed, so there is nothing to undo";
}

TEST_F(RadialCommand, ModeZeroNamesEveryObjectAndKeepsIt)
{
    const std::vector<CORVAObject*> before = Objects();
    // This is a copy, not a reference, so it still holds the old coordinates when they are
    // compared after the run.
    const CORVAPt first = cloud->m_vPoints.front();
    tools.services.ui.ExpectMessage("Could not find prepline in object Cavity %s");
    tools.services.ui.ExpectMessage("Could not find prepline in object Mesh");
    CORVAPLDetectionInlay2 detector;
    detector.DetectPrepLine(before, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The stages of each run, in order, and the wait cursor gone again.
    const std::vector<std::string> texts = tools.services.status.Texts(0);
    const std::vector<std::string> stages{"Finding axis...", "Slicing cloud...", "Preprocessing slices...",
                                          "Analyzing slices...", "Ready"};
    // The index moves on only when the next expected stage turns up, so other texts in between do
    // no harm. The texts "Finding axis...", "other", "Slicing cloud..." take it through 1, 1, 2;
    // it gets to 5 only if the stages came in this order.
    size_t next = 0;
    for (const std::string& text : texts)
        if (next < stages.size() && text == stages[next])
            ++next;
    EXPECT_EQ(next, stages.size());
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_EQ(tools.services.status.Progress().back(), 0);
    EXPECT_EQ(tools.services.status.WaitCursorDepth(), 0);
    // A final depth of 0 would also hold if the wait cursor had never been shown; the maximum
    // rules that out.
    EXPECT_GE(tools.services.status.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(cloud->GetNumPoints(), static_cast<int>(cloud->m_vPoints.size()));
    EXPECT_EQ(cloud->m_vPoints.front().z, first.z);
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1);
}

TEST_F(RadialCommand, AnObjectThatFailsIsNamedAndTheNextOneStillRuns)
{
    // Two points have no base plane.
    auto* pair = new CObjPtCloud;
    for (const float x : {0.0f, 1.0f}) {
        CORVAPt p;
        p.x = x;
        pair->AddPoint(p);
    }
    pair->SetName("Pair");
    pair->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, pair, 0);
    tools.services.ui.ExpectMessage("Could not find prepline in object Pair");
    CORVAPLDetectionInlay2 detector;
    // The failing object goes first, so the viewer can open only if the run carries on to the
    // cloud. The point count then tells that the viewer shows the cloud and not the pair.
    detector.DetectPrepLine({pair, cloud}, 1);
    EXPECT_TRUE(tools.services.ui.Done());
    CheckAndCloseViewer(cloud->GetNumPoints());
    EXPECT_EQ(Objects().size(), 3u);
}

}   // namespace
