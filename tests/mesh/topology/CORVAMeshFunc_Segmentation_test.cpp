/*
 * Drives the patch segmentation command from dialog to undo, on small scans laid over flat grid
 * patches. The fixture holds a log capture, a document and an override that is handed this
 * document; its helpers fill the document, script the dialog's answer, run the command and collect
 * the segment clouds. The dialog has to be scripted before the command runs, since the command
 * takes its radius factor from there. The checks then read the document, the captured log and
 * status texts, and the undo step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// A 4 x 4 grid patch moved by (dx, 0, dz).
CObjTriMesh* MakePatch(const std::string& name, float dx, float dz)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    for (CORVAPt& p : mesh->m_vPoints) {
        p.x += dx;
        p.z += dz;
    }
    // The points were moved after the grid was made, so the box has to be taken again from their
    // new places.
    mesh->ComputeBoundingBox();
    mesh->SetName(name);
    return mesh;
}

// A row of points of spacing 1 at height z from x0 on, at y = 2. The row's
// average point distance is set: the estimate from a flat box is meant for
// surfaces.
CObjPointCloud* MakeScan(const std::string& name, float x0, int count, float z)
{
    auto* cloud = new CObjPointCloud(0, 1);
    for (int i = 0; i < count; ++i)
        cloud->AddNewPoint(x0 + static_cast<float>(i), 2.0f, z);
    cloud->ComputeBoundingBox();
    cloud->m_fAvgPointDistance = 1.0f;
    cloud->SetName(name);
    return cloud;
}

class SegmentationTest : public ::testing::Test {
protected:
    // The progress belongs to the application object and not to the fixture, so it is set back
    // before each test.
    void SetUp() override { CORVAApp::GetCurrent()->SetProgress(0); }

    template <class T>
    T* Add(T* object)
    {
        doc.AddObject(nullptr, object, 0);
        return object;
    }
    void ExpectDialog(double factor, bool keep)
    {
        // The factor and the flag are captured by value, because the callback runs later, inside
        // Run, when the arguments of this call are gone. It first checks what the dialog shows on
        // opening, then puts in the test's values; returning true confirms the dialog.
        log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Segmentation Using Patches");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Search radius:");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "* avg. Pointdistance");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 1.5f);
            EXPECT_FALSE(m.GetBool(dlg::SingleParamKeepOldData));
            m.SetFloat(dlg::SingleParamValue, factor);
            m.SetBool(dlg::SingleParamKeepOldData, keep);
            return true;
        });
    }
    // Runs the command with the capture's monitor.
    void Run(const std::vector<CORVAObject*>& patches, const std::vector<CORVAObject*>& clouds)
    {
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        func.SegmentationUsingPatchesCommand(patches, clouds);
    }
    // The segment clouds in the document, in list order.
    std::vector<CObjPointCloud*> Segments() const
    {
        std::vector<CObjPointCloud*> out;
        // Scans and segments have the same type. Only the status text tells them apart, and the
        // helpers here never set it.
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (auto* c = dynamic_cast<CObjPointCloud*>(o); c && c->GetStatus() == "Splitted")
                out.push_back(c);
        return out;
    }

    orvena::test::LogCapture log;
    CORVADoc doc;
    // Members are destroyed in reverse order. The override takes the address of the document, so
    // it has to be declared after it and is gone before the document dies.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

// Scan A lies over patch Left (x 0..4) and patch Right (x 10..14) with a gap
// between; scan B only over Right. Each scan gets its own segments.
TEST_F(SegmentationTest, EachCloudGetsOneSegmentPerPatchThatReceivedPoints)
{
    CObjTriMesh* left = Add(MakePatch("Left", 0.0f, 0.0f));
    CObjTriMesh* right = Add(MakePatch("Right", 10.0f, 0.0f));
    CObjPointCloud* a = Add(MakeScan("A", 0.0f, 15, 0.2f));   // x 0..14
    CObjPointCloud* b = Add(MakeScan("B", 11.0f, 3, 0.2f));   // x 11..13
    ExpectDialog(1.5, false);
    Run({left, right}, {a, b});
    EXPECT_TRUE(log.services.ui.Done());

    const std::vector<CObjPointCloud*> segments = Segments();
    // Asserted because the loop below indexes the segments. The points of A at x = 6, 7 and 8 are
    // 2 or more away from both patches, beyond the radius of 1.5 * 1.0, and end up in no segment.
    ASSERT_EQ(segments.size(), 3u);
    // A over Left: x 0..5 lie within 1.5 of it (x = 5 is 1 from its edge).
    struct Expect {
        const char* name;
        std::vector<float> xs;
    };
    const Expect expected[3] = {{"Left", {0, 1, 2, 3, 4, 5}},
                                {"Right", {9, 10, 11, 12, 13, 14}},
                                {"Right", {11, 12, 13}}};
    for (size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(segments[s]->GetName(), expected[s].name);
        ASSERT_EQ(segments[s]->GetNumPoints(), static_cast<int>(expected[s].xs.size()));
        for (int i = 0; i < segments[s]->GetNumPoints(); ++i)
            EXPECT_EQ(segments[s]->GetPoint(i)->x, expected[s].xs[static_cast<size_t>(i)]);
        EXPECT_TRUE(segments[s]->OwnsPoints());
    }
    // The scans left the document; the patches stayed.
    EXPECT_EQ(doc.GetObjects().GetCount(), 5);
    // The id is read from a scan that has already left the document, so the command must keep the
    // object alive; the undo below brings back the same pointer.
    EXPECT_EQ(doc.GetObjects().FindById(a->GetId()), nullptr);
    EXPECT_EQ(doc.GetObjects().FindById(left->GetId()), left);

    EXPECT_TRUE(log.Contains("2 Patches contain 64 triangles\n\n"));
    EXPECT_TRUE(log.Contains("A (15 points) divided into 2 segments\n"));
    // The number follows the patches, not the clouds made: B gets a single segment, over Right,
    // and the line still says 2.
    EXPECT_TRUE(log.Contains("B (3 points) divided into 2 segments\n"));
    EXPECT_TRUE(log.Contains("Preparing patches: "));
    EXPECT_TRUE(log.Contains("\nSegmentation: "));
    const std::vector<std::string> texts = log.services.status.Texts(0);
    EXPECT_EQ(texts, (std::vector<std::string>{"Preparing patches...", "Segmentation...", "Ready"}));
    const std::vector<int> progress = log.services.status.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
    // Progress counts in thousandths of a scan; index 14 of 15 points gives 933 in whole numbers.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 933), progress.end()) << "1000 * 14 / 15";

    std::string label;
    doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Segmentation");
    // One undo step takes back the whole command: both scans return and all segments go.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().FindById(a->GetId()), a);
    EXPECT_EQ(doc.GetObjects().FindById(b->GetId()), b);
    EXPECT_TRUE(Segments().empty());
}

TEST_F(SegmentationTest, CloudOutsideTheRadiusGivesNoSegmentAndLeavesUnlessKept)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // The fixture lives through both passes, so the objects and the log of the first are
        // cleared before the second.
        doc.GetObjects().DeleteAll();
        log.Clear();
        CObjTriMesh* patch = Add(MakePatch("Patch", 0.0f, 0.0f));
        CObjPointCloud* far = Add(MakeScan("Far", 0.0f, 5, 30.0f));
        ExpectDialog(1.5, keep);
        Run({patch}, {far});
        EXPECT_TRUE(Segments().empty());
        EXPECT_TRUE(log.Contains("Far (5 points) divided into 1 segments\n"));
        EXPECT_EQ(doc.GetObjects().FindById(far->GetId()) == far, keep);
    }
}

// Two patches over each other 1 mm apart: each point goes to the nearer one.
// Escape during the run does not stop it.
TEST_F(SegmentationTest, OverlappingPatchesTakeTheNearerOneAndEscapeIsIgnored)
{
    CObjTriMesh* low = Add(MakePatch("Low", 0.0f, 0.0f));
    CObjTriMesh* high = Add(MakePatch("High", 0.0f, 1.0f));
    CObjPointCloud* scan = Add(new CObjPointCloud(0, 1));
    // All points lie within 1.25 of both patches, at z = 0 and z = 1, so only the distance
    // decides: 0.3, 0.1 and 0.2 go to Low, 0.8 and 0.6 to High.
    for (float z : {0.3f, 0.8f, 0.1f, 0.6f})
        scan->AddNewPoint(2.0f, 2.0f, z);
    scan->AddNewPoint(2.5f, 2.0f, 0.2f);
    scan->ComputeBoundingBox();
    scan->m_fAvgPointDistance = 0.25f;
    log.services.status.EscapeAtCall(1);
    ExpectDialog(5.0, true);   // 1.25 mm
    Run({low, high}, {scan});
    const std::vector<CObjPointCloud*> segments = Segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0]->GetName(), "Low");
    EXPECT_EQ(segments[0]->GetNumPoints(), 3);
    EXPECT_EQ(segments[1]->GetName(), "High");
    ASSERT_EQ(segments[1]->GetNumPoints(), 2);
    // A segment keeps the order of the scan, where 0.8 came before 0.6.
    EXPECT_EQ(segments[1]->GetPoint(0)->z, 0.8f);
    EXPECT_EQ(segments[1]->GetPoint(1)->z, 0.6f);
}

TEST_F(SegmentationTest, CancelChangesNothing)
{
    CObjTriMesh* patch = Add(MakePatch("Patch", 0.0f, 0.0f));
    CObjPointCloud* scan = Add(MakeScan("Scan", 0.0f, 5, 0.0f));
    // Returning false cancels the dialog.
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel&) { return false; });
    Run({patch}, {scan});
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    // No status text at all means that the command stopped before its first stage.
    EXPECT_TRUE(log.services.status.Texts(0).empty());
    EXPECT_TRUE(log.services.ui.Done());
}

}   // namespace
