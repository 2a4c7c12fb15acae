/*
 * Runs contour optimisation from its dialogs to the changed document, on icospheres that start 0.5
 * mm inside the edge of a blurred sphere. The volume is written once for the suite; each test then
 * gets its own scripted user interface and document. Expected dialogs and messages have to be
 * queued before the command runs, since it asks for the file first and the parameters second. The
 * results are judged by mean radius, object order, status and what undo brings back. One test
 * works on the dialog class alone, without file or document.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "ct/contour/CCTContourDlg.h"
#include "ct/contour/CORVACTContour.h"
#include "ct/contour/ContourCommands.h"
#include "ct/contour/ContourFixtures.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace fs = std::filesystem;
using orvena::platform::DialogModel;

namespace {

// Mean distance of the vertices from the origin, so it only measures a ball centred there. An
// untouched ball gives about 9.5, well outside the 0.05 allowed around 10. A mesh without points
// gives 0/0, a NaN, which EXPECT_NEAR rejects.
double MeanRadius(const CObjTriMesh& mesh)
{
    double sum = 0.0;
    for (const CORVAPt& p : mesh.m_vPoints) {
        float x, y, z;
        p.GetCoords(x, y, z);
        sum += std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    }
    return sum / double(mesh.GetNumPoints());
}

class OptimizeContourTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite: the volume has 128 x 128 x 112 = 1,835,008
    // voxels, each needing an erfc, and the tests only read it.
    static void SetUpTestSuite()
    {
        s_path = orvena::test::ContourTempFile("ball.rek");
        ASSERT_TRUE(orvena::test::WriteBlurredSphere(s_path));
    }

    CObjTriMesh* AddBall(const std::string& name, float cx = 0.0f)
    {
        // Radius 9.5 about (cx, 0, 0). With cx = 0 the vertices lie 0.5 mm inside the edge and
        // have to move outwards to pass.
        auto* mesh = new CObjTriMesh(orvena::test::MakeIcosphere(3, 9.5f, cx, 0.0f, 0.0f));
        mesh->ComputeBoundingBox();
        mesh->SetName(name);
        doc.AddObject(nullptr, mesh, 0);
        return mesh;
    }
    // The objects in document order. The tests compare these pointers, so a copy with equal
    // contents does not count as the same object.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    // Answers the file dialog with the sphere's file, then the parameter
    // dialog with `answer` (false: Cancel).
    void Script(std::function<bool(DialogModel&)> answer)
    {
        services().ui.ExpectOpenFiles(
            [](const orvena::platform::FileDialogRequest& request, std::vector<fs::path>& paths) {
                EXPECT_EQ(request.title, "Read Voxelmodel");
                EXPECT_EQ(request.filters,
                          (std::vector<std::pair<std::string, std::string>>{{"Voxelmodel (*.rek)", "*.rek"}}));
                paths = {s_path};
                return true;
            });
        // An empty function queues no parameter dialog at all, for runs that must end after the
        // file was chosen.
        if (answer)
            services().ui.ExpectDialog(CCTContourDlg::IDD, std::move(answer));
    }
    orvena::platform::testing::TestServices& services() { return log.services; }
    // A line long enough to reach the edge from 0.5 mm inside, the second fit
    // over the upper half of the slope peak.
    static bool ReachTheEdge(DialogModel& m)
    {
        m.SetText(CCTContourDlg::IDC_LINE_HALF_LENGTH, "8");
        m.SetText(CCTContourDlg::IDC_THRESHOLD_S2, "0.5");
        return true;
    }

    // The order of the members matters: afx points to doc, so doc is built before it and destroyed
    // after it, and log with its services outlives both.
    orvena::test::LogCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    static inline fs::path s_path;
};

TEST_F(OptimizeContourTest, TheDialogOpensWithItsPresetsAndKeepsUnscannedValues)
{
    CObjTriMesh* ball = AddBall("Ball");
    Script([](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Optimize Contour");
        EXPECT_TRUE(m.GetBool(CCTContourDlg::IDC_MAX_GRADIENT));
        EXPECT_FALSE(m.GetBool(CCTContourDlg::IDC_LOCAL_THRESHOLD));
        EXPECT_FALSE(m.GetBool(CCTContourDlg::IDC_KEEP_OLD_DATA));
        const std::pair<int, const char*> texts[] = {
            {CCTContourDlg::IDC_NORMAL_RADIUS, "3.00"}, {CCTContourDlg::IDC_LINE_HALF_LENGTH, "3.00"},
            {CCTContourDlg::IDC_MIN_DIST, "0.01"},      {CCTContourDlg::IDC_THRESHOLD_S1, "0.01"},
            {CCTContourDlg::IDC_THRESHOLD_S2, "0.01"},  {CCTContourDlg::IDC_THRESHOLD_S3, "0.01"},
            {CCTContourDlg::IDC_CALIBRATION, "1.00"},   {CCTContourDlg::IDC_BUFFER_SIZE, "20"},
        };
        for (const auto& [id, text] : texts)
            EXPECT_EQ(m.GetText(id), text) << id;
        // Not a number: the preset stays. Local threshold, sources kept.
        ReachTheEdge(m);
        m.SetText(CCTContourDlg::IDC_NORMAL_RADIUS, "wide");
        m.SetBool(CCTContourDlg::IDC_MAX_GRADIENT, false);
        m.SetBool(CCTContourDlg::IDC_LOCAL_THRESHOLD, true);
        m.SetBool(CCTContourDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    CORVACTContour().OptimizeContour({ball});
    EXPECT_TRUE(services().ui.Done());
    EXPECT_TRUE(services().ui.FileDialogsDone());
    const std::vector<CORVAObject*> after = Objects();
    // With the sources kept, the result is added behind its source instead of taking its place.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], ball);
    auto* result = dynamic_cast<CObjTriMesh*>(after[1]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Ball");
    EXPECT_EQ(result->GetStatus(), "Optimized");
    EXPECT_NEAR(MeanRadius(*result), 10.0, 0.05);
    EXPECT_EQ(services().status.Texts(0), (std::vector<std::string>{"Finding contour...", "Ready"}));
    // Depth 0 means that every wait cursor that was begun has also been ended.
    EXPECT_EQ(services().status.WaitCursorDepth(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Voxel Gradient");
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
}

TEST(CCTContourDlgModel, TextsScanAsNumbersOrKeepTheirValue)
{
    CCTContourDlg dialog;
    // A method with no radio button of its own: neither is checked in the model, and reading the
    // model back must not turn 2 into one of the two known methods.
    dialog.m_nMethod = 2;
    DialogModel model = dialog.MakeModel();
    EXPECT_FALSE(model.GetBool(CCTContourDlg::IDC_MAX_GRADIENT)) << "neither method for 2";
    EXPECT_FALSE(model.GetBool(CCTContourDlg::IDC_LOCAL_THRESHOLD));
    model.SetText(CCTContourDlg::IDC_NORMAL_RADIUS, "wide");
    // Leading blanks and trailing text are tolerated: " 1.5mm" reads as 1.5, while "wide" has no
    // number to start with and leaves 3.0.
    model.SetText(CCTContourDlg::IDC_CALIBRATION, " 1.5mm");
    model.SetText(CCTContourDlg::IDC_BUFFER_SIZE, "-3");
    dialog.ReadModel(model);
    EXPECT_EQ(dialog.m_fNormalRadius, 3.0f);
    EXPECT_EQ(dialog.m_fCalibration, 1.5f);
    EXPECT_EQ(dialog.m_fBufferSize, -3.0f) << "no range check";
    EXPECT_EQ(dialog.m_nMethod, 2) << "no radio button checked: the method stays";
}

TEST_F(OptimizeContourTest, FailedObjectsGetTheirMessageAndTheOthersGoOn)
{
    // Spans x from 50.5 to 69.5, far outside a volume only 25.6 mm wide, so no vertex can find an
    // edge.
    CObjTriMesh* beside = AddBall("Beside", 60.0f);
    // A copy taken before the run, because the comparison below is exact and would notice even a
    // rounding change.
    const std::vector<CORVAPt> besidePoints = beside->m_vPoints;
    auto* cloud = new CObjPtCloud();
    doc.AddObject(nullptr, cloud, 0);
    CObjTriMesh* ball = AddBall("Ball");
    ball->SetDisplayMode(dispWireframe);
    Script(ReachTheEdge);
    // The number in the message is the object's place in the selection: 0 for the mesh beside the
    // volume, 1 for the point cloud. The ball at 2 raises none.
    services().ui.ExpectMessage("Error in contour calculation 0");
    services().ui.ExpectMessage("Error in contour calculation 1");
    CORVACTContour().OptimizeContour({beside, cloud, ball});
    EXPECT_TRUE(services().ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 3u) << "the worked source leaves into the undo step";
    EXPECT_EQ(after[0], beside);
    EXPECT_EQ(after[1], cloud);
    auto* result = dynamic_cast<CObjTriMesh*>(after[2]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Optimized");
    EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
    EXPECT_NEAR(MeanRadius(*result), 10.0, 0.05);
    ASSERT_EQ(beside->m_vPoints.size(), besidePoints.size());
    for (size_t v = 0; v < besidePoints.size(); ++v) {
        float a[3], b[3];
        beside->m_vPoints[v].GetCoords(a[0], a[1], a[2]);
        besidePoints[v].GetCoords(b[0], b[1], b[2]);
        ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "a failed object stays untouched";
    }
    doc.m_Undo.Undo();
    // Undo puts the source itself back in its old third place, not a copy at the end.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{beside, cloud, ball}));
}

TEST_F(OptimizeContourTest, AnExceptionInOnePassIsReportedAndTheNextObjectIsWorked)
{
    CObjTriMesh* first = AddBall("First");
    CObjTriMesh* second = AddBall("Second");
    int calls = 0;
    CORVACTContour::SetVertexFaultForTests([&calls](int) {
        // The hook may be called from several OpenMP threads at once. Counting and reading in one
        // atomic step gives each call its own number, so exactly one call sees 1 and throws; the
        // second object then runs undisturbed.
        int mine = 0;
#pragma omp atomic capture
        mine = ++calls;
        if (mine == 1)
            throw std::bad_alloc();
    });
    Script(ReachTheEdge);
    services().ui.ExpectMessage("Error in contour calculation 0");
    CORVACTContour().OptimizeContour({first, second});
    // The hook is set on the class and holds a reference to the local calls, so it has to be
    // cleared before this test returns.
    CORVACTContour::SetVertexFaultForTests({});
    EXPECT_TRUE(services().ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], first);
    EXPECT_EQ(after[1]->GetName(), "Second");
    EXPECT_EQ(after[1]->GetStatus(), "Optimized");
    // The result is a new object; the source was replaced, not changed in place.
    EXPECT_NE(after[1], second);
}

TEST_F(OptimizeContourTest, CancelOrAnEmptySelectionChangeNothing)
{
    CObjTriMesh* ball = AddBall("Ball");
    struct Row {
        const char* what;
        bool chooseFile;
        bool selectionEmpty;
        bool okParameters;
    };
    const Row rows[] = {
        {"file dialog cancelled", false, false, false},
        {"parameter dialog cancelled", true, false, false},
        {"empty selection", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // For the empty selection only the file dialog is queued: the command has to stop before
        // it asks for parameters.
        if (row.chooseFile)
            Script(row.selectionEmpty ? std::function<bool(DialogModel&)>{} : [](DialogModel&) { return false; });
        else
            services().ui.ExpectOpenFiles(std::vector<fs::path>{});
        CORVACTContour().OptimizeContour(row.selectionEmpty ? std::vector<CORVAObject*>{}
                                                            : std::vector<CORVAObject*>{ball});
        EXPECT_TRUE(services().ui.Done());
        EXPECT_TRUE(services().ui.FileDialogsDone());
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
        // An empty label shows that no undo step was left behind by a run that changed nothing.
        EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());
    }
}

TEST_F(OptimizeContourTest, TheDispatcherRunsTheCommandOnTheSelection)
{
    orvena::ct::RegisterContourDispatch();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::OptimizeContour));
    EXPECT_EQ(orvena::document::cmd::OptimizeContour, 33323);
    CObjTriMesh* ball = AddBall("Ball");
    Script(ReachTheEdge);
    // The dispatcher is handed only the document, so command and selection have to be stored there
    // first.
    doc.m_nCommandId = orvena::document::cmd::OptimizeContour;
    doc.m_Selection1 = {ball};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(services().ui.Done());
    // The keep-old-data box stays unticked here, so the result replaces the ball and the count
    // remains 1.
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetStatus(), "Optimized");
    // The registration is not tied to this fixture and would otherwise last into later tests of
    // the same process.
    CORVADispatcher::Unregister(orvena::document::cmd::OptimizeContour);
}

}   // namespace
