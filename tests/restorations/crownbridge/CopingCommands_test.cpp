/*
 * Drives the registered coping commands through CORVADispatcher on generated crown shapes, with
 * scripted answers in place of a user at the dialogs. A test builds a shape and, where the command
 * needs one, a coping, queues the expected dialogs and messages, and then calls Run, which fills
 * the document's selections and dispatches. Expectations have to be queued before Run, because the
 * dialogs are answered during the dispatch. Results are read back from the document by status
 * text, from the undo label, from files in a scratch folder, or from the display left open in the
 * view set. TearDown checks that nothing queued was left unused.
 */
#include "restorations/crownbridge/CopingCommands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/DialogModel.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = orvena::restorations::cmd;
using orvena::platform::DialogModel;
using orvena::test::CrownShape;

// The fixture is built anew for each test, so document, views, settings and scripted answers start
// fresh; what the tests share is the command registration and the folder name.
class CopingCommandsTest : public ::testing::Test {
protected:
    // Runs once for the suite: Dispatch is a static call, so the registered commands serve the
    // tests that follow without being registered again.
    static void SetUpTestSuite() { orvena::restorations::RegisterCopingCommands(); }

    void SetUp() override
    {
        // The commands take the tooth directions from these view axes: up becomes the occlusal
        // axis 0/0/1 and right the mesial axis 1/0/0, the texts that AnswerFindArea expects.
        const float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, eye[3] = {0, -1, 0};
        ASSERT_TRUE(tools.views.Main().SetViewAxes(right, up, eye));
        tools.CaptureLog();
        // The process id keeps parallel test processes apart. Tests in one process reuse the name,
        // so the folder is emptied first, which also drops what an aborted run left behind.
        m_folder = fs::temp_directory_path() / ("ctable_commands_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The table commands write offsettable.ost and offsettable.otd into this folder.
        tools.app.m_Settings.m_strDataPath = m_folder.string();
    }
    void TearDown() override
    {
        fs::remove_all(m_folder);
        EXPECT_TRUE(tools.services.ui.Done());
    }

    // The display that a table command opened: its title and values; closed.
    void CloseDisplay(size_t values)
    {
        // The cast gives null both when nothing is open and when another kind of dialog is. A
        // failed ASSERT leaves this helper but not the test that called it.
        auto* display = dynamic_cast<CDisplayConfValDlg*>(tools.views.Current());
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->Title, "Show OffsetTable");
        EXPECT_TRUE(display->HideOthers);
        EXPECT_EQ(display->GetValues().size(), values);
        // OnOK closes the display, so a later CloseDisplay cannot be satisfied by a display that
        // an earlier command left open.
        display->OnOK();
        EXPECT_EQ(tools.views.Current(), nullptr);
    }

    // A shape mesh of the analytic crown with its hidden border cloud, both
    // in the document under the name.
    CObjTriMesh* AddShape(const std::string& name, bool pontic = false, const CrownShape& crown = {})
    {
        // The grid of 36 by 20 gives 720 samples, the number that the table files are checked
        // against.
        CObjPtCloud cloud;
        if (pontic)
            orvena::test::MakePonticShape(cloud, 36, 20, crown);
        else
            orvena::test::MakeStumpShape(cloud, 36, 20, crown);
        // Both objects are handed to the document through AddObject, so nothing is deleted here.
        auto* mesh = new CObjTriMesh;
        auto* border = new CObjPtCloud;
        // This local hides the fixture member of the same name: within this function tools is the
        // shape mesher, and the document is reached through doc.
        CTovak_Tools tools;
        EXPECT_EQ(tools.MeshShape(cloud, *mesh, *border), 0);
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        // WithStatus tells the input shape from a result by this text, so the checks for one
        // remaining or restored shape depend on it.
        mesh->SetStatus("Meshed");
        // ExpectReplaced requires the result to have this mode, which shows that the mode was
        // carried over from the shape.
        mesh->SetDisplayMode(dispShadedExtras);
        doc.AddObject(nullptr, border, 0);
        border->SetName(name);
        border->SetStatus("ShapeBorder");
        border->SetVisible(0);
        return mesh;
    }

    // The offset coping inside the crown: 1 mm narrower and lower.
    CObjTriMesh* AddCoping()
    {
        // Starts from the same default CrownShape as AddShape, so the gap between shape and coping
        // stays the same if the defaults change.
        CrownShape inner;
        inner.a -= 1.0f;
        inner.b -= 1.0f;
        inner.capHeight -= 1.0f;
        CObjPtCloud cloud;
        orvena::test::MakeStumpShape(cloud, 36, 20, inner);
        auto* mesh = new CObjTriMesh;
        // The border cloud is a local that is thrown away. The coping enters the document without
        // the status "Meshed", so searches for that status still find just the shape.
        CObjPtCloud border;
        CTovak_Tools tools;
        EXPECT_EQ(tools.MeshShape(cloud, *mesh, border), 0);
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName("Coping");
        return mesh;
    }

    // Sets the three selections together, so that an omitted one is emptied and not left over from
    // an earlier Run. The slot is the number of the last selection filled: 1 for the shape alone,
    // 2 with a coping or a curve, 3 with both.
    void Run(int commandId, int slot, std::vector<CORVAObject*> first, std::vector<CORVAObject*> second = {},
             std::vector<CORVAObject*> third = {})
    {
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = slot;
        doc.m_Selection1 = std::move(first);
        doc.m_Selection2 = std::move(second);
        doc.m_Selection3 = std::move(third);
        // Dispatch has to return true even for a command that then finds no candidate and does
        // nothing.
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    // Walks the document's object list, so the results come in list order and objects that a
    // command took out of the list are not found.
    std::vector<CORVAObject*> WithStatus(const std::string& status) const
    {
        std::vector<CORVAObject*> found;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == status)
                found.push_back(o);
        return found;
    }

    // The result in the shape's place: its name, the shape's display mode,
    // its own id as mosaic index; Undo brings the shape back.
    CObjTriMesh* ExpectReplaced(CObjTriMesh* shape, const std::string& status, const std::string& undoLabel)
    {
        // The shape has left the list by now but is still read below, which works as long as the
        // undo step keeps it alive.
        const std::vector<CORVAObject*> results = WithStatus(status);
        EXPECT_EQ(results.size(), 1u);
        // EXPECT_EQ does not stop the function, so this return guards the access to results[0].
        // Callers that go on to use the result assert that it is not null.
        if (results.size() != 1)
            return nullptr;
        auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
        EXPECT_NE(result, nullptr);
        EXPECT_EQ(results[0]->GetName(), shape->GetName());
        EXPECT_EQ(results[0]->GetDisplayMode(), static_cast<int>(dispShadedExtras));
        EXPECT_EQ(results[0]->GetMosaicIndex(), results[0]->GetId());
        EXPECT_TRUE(WithStatus("Meshed").empty());
        std::string label;
        // GetLabel returns 1 when there is a step to undo; the cancelled runs expect -1 instead.
        EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, undoLabel);
        return result;
    }

    // Call it after a command that replaced the one shape in the document. Checking both statuses
    // shows that the result left and that exactly one shape came back.
    void ExpectUndoRestores(const std::string& status)
    {
        doc.m_Undo.Undo();
        EXPECT_TRUE(WithStatus(status).empty());
        EXPECT_EQ(WithStatus("Meshed").size(), 1u);
    }

    // Vertices of the mesh more than 0.05 mm inside the coping.
    int CountInsideCoping(const CObjTriMesh& mesh, CObjTriMesh& coping)
    {
        // The grid size is derived from the average edge length, so the edges are ensured before
        // that length is read.
        coping.EnsureMeshEdges();
        const CORVAMeshGrid* grid = coping.GetMeshGrid(0.7f * coping.GetAverageEdgeLength());
        int inside = 0;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const float q[3] = {p.x, p.y, p.z};
            float s, t, d;
            int location;
            // The sign of d tells the side, negative being inside the coping. With the tolerance,
            // d = -0.04 passes and d = -0.06 is counted. A vertex for which the search finds no
            // triangle is not counted.
            if (grid->FindNearestTriangle(q, 1.0f, s, t, d, location, true) && d < -0.05f)
                ++inside;
        }
        return inside;
    }

    // Queues an OK for the angle dialog and checks the values it opens with. The vertical angle is
    // 110 for the front variants and 70 for the molar ones, while the horizontal one is 30 for
    // both.
    void AnswerFindArea(float horizontal, float vertical)
    {
        // Captures by value, because the lambda runs when the command opens the dialog, after this
        // helper has returned.
        tools.services.ui.ExpectDialog(CTovak_FindRedAreaDlg::IDD, [=](DialogModel& m) {
            using D = CTovak_FindRedAreaDlg;
            EXPECT_EQ(m.Title(), "Find Reduction Area");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_HORIZONTAL)), horizontal);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_VERTICAL)), vertical);
            EXPECT_EQ(m.GetText(D::IDC_OCCLUSAL_AXIS), "0.00000000 / 0.00000000 / 1.00000000");
            EXPECT_EQ(m.GetText(D::IDC_MESIAL_AXIS), "1.00000000 / 0.00000000 / 0.00000000");
            return true;
        });
    }

    // Call it after AnswerFindArea, since the command asks for the distance second. With ok false
    // it plays Cancel.
    void AnswerDistance(bool ok)
    {
        tools.services.ui.ExpectDialog(CTovak_PartlyRedCopingDlg::IDD, [=](DialogModel& m) {
            // The preset 0.3 is accepted unchanged, and the same 0.3 is the upper bound of the
            // values in the table test with the curve.
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CTovak_PartlyRedCopingDlg::IDC_DISTANCE)), 0.3f);
            return ok;
        });
    }

    // doc refers into tools, so tools has to be declared first: members are initialised in the
    // order of their declaration.
    orvena::test::ToolDocument tools;
    CORVADoc& doc = tools.doc;
    fs::path m_folder;
};

// A shape wholly outside the coping: 0 altered vertices, and the offset
// result still replaces it.
TEST_F(CopingCommandsTest, CheckAnatomicReplacesTheShape)
{
    CObjTriMesh* shape = AddShape("Crown");
    CObjTriMesh* coping = AddCoping();
    tools.services.ui.ExpectMessage("Altered 0 vertices");
    Run(cmd::CheckAnatomicCoping, 2, {shape}, {coping});
    ExpectReplaced(shape, "Check Anatomic", "Check Anatomic");
    ExpectUndoRestores("Check Anatomic");
}

// The coping's request leaves the shape out: with only the shape (and its
// border cloud) there is no candidate and nothing happens.
TEST_F(CopingCommandsTest, NoCopingCandidateDoesNothing)
{
    CObjTriMesh* shape = AddShape("Crown");
    Run(cmd::FullyReducedCoping, 1, {shape});
    EXPECT_EQ(WithStatus("Meshed").size(), 1u);
    // An empty record shows that the command stopped before its value dialog, not that the dialog
    // was cancelled.
    EXPECT_TRUE(tools.services.ui.Dialogs().empty());
}

// The fully reduced coping: the values asked, the result in place, outside
// the offset coping and a well-formed mesh; Cancel leaves no undo step.
TEST_F(CopingCommandsTest, FullyReducedCoping)
{
    CObjTriMesh* shape = AddShape("Crown");
    CObjTriMesh* coping = AddCoping();

    // The cancelled run comes first, while the undo history is still empty, so that the label
    // query can be expected to return -1.
    tools.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel&) { return false; });
    Run(cmd::FullyReducedCoping, 2, {shape}, {coping});
    EXPECT_TRUE(WithStatus("Reduced Coping").empty());
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    // Checked apart from the undo label, because a step that was begun but holds no change has a
    // step label and nothing to undo.
    EXPECT_NE(doc.m_Undo.GetStepLabel(), "Reduced Coping");

    tools.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::FullyReducedCoping, 2, {shape}, {coping});
    CObjTriMesh* result = ExpectReplaced(shape, "Reduced Coping", "Reduced Coping");
    ASSERT_NE(result, nullptr);
    // Checks the topology of the result on its own; the position against the coping is tested
    // separately below.
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(CountInsideCoping(*result, *coping), 0);
    ExpectUndoRestores("Reduced Coping");
}

// The partial variants: dialog 420 with their angles, then the distance; a
// cancelled distance is "Offsetting failed" with the shape kept.
TEST_F(CopingCommandsTest, PartlyReducedCopings)
{
    CObjTriMesh* shape = AddShape("Crown");
    CObjTriMesh* coping = AddCoping();

    // The angles are confirmed and the distance is cancelled. Unlike a cancelled fully reduced
    // coping, which shows no message, this is reported as a failure.
    AnswerFindArea(30.0f, 70.0f);
    AnswerDistance(false);
    tools.services.ui.ExpectMessage("Offsetting failed");
    Run(cmd::PartlyReducedCopingMolar, 2, {shape}, {coping});
    EXPECT_EQ(WithStatus("Meshed").size(), 1u);
    // The command stopped half way, yet its running text must not stay in the status bar.
    EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");
    EXPECT_NE(doc.m_Undo.GetStepLabel(), "Reduced Coping");

    AnswerFindArea(30.0f, 110.0f);
    AnswerDistance(true);
    Run(cmd::PartlyReducedCopingFront, 2, {shape}, {coping});
    CObjTriMesh* result = ExpectReplaced(shape, "Reduced Coping", "Reduced Coping");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CountInsideCoping(*result, *coping), 0);
    ExpectUndoRestores("Reduced Coping");
}

// The pontic variants run on the primary selection without a coping.
TEST_F(CopingCommandsTest, PonticVariants)
{
    CObjTriMesh* pontic = AddShape("Pontic", true);
    tools.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::FullyReducedCopingPontic, 1, {pontic});
    CObjTriMesh* result = ExpectReplaced(pontic, "Reduced Coping", "Reduced Coping");
    ASSERT_NE(result, nullptr);
    EXPECT_GT(result->GetNumTriangles(), 0);
    ExpectUndoRestores("Reduced Coping");

    // The same pointer can be selected again on each pass because the Undo before it has put the
    // shape back into the document.
    for (int id : {cmd::PartlyReducedCopingPonticFront, cmd::PartlyReducedCopingPonticMolar}) {
        AnswerFindArea(30.0f, id == cmd::PartlyReducedCopingPonticFront ? 110.0f : 70.0f);
        AnswerDistance(true);
        Run(id, 1, {pontic});
        ExpectReplaced(pontic, "Reduced Coping", "Reduced Coping");
        ExpectUndoRestores("Reduced Coping");
    }
}

// The table commands write the files and open the display on the shape;
// "Find Fully Reducing Areas" asks nothing.
TEST_F(CopingCommandsTest, TableCommandsWriteTheFiles)
{
    CObjTriMesh* shape = AddShape("Crown");
    CObjTriMesh* coping = AddCoping();
    Run(cmd::FindFullyReducingAreas, 1, {shape});
    EXPECT_TRUE(tools.services.ui.Dialogs().empty());
    // One entry of 8 bytes for each of the 720 samples, 5760 bytes in all.
    EXPECT_EQ(fs::file_size(m_folder / "offsettable.ost"), 720u * 8u);
    CloseDisplay(shape->m_vPoints.size());

    Run(cmd::CheckAnatomicCopingTable, 2, {shape}, {coping});
    CloseDisplay(shape->m_vPoints.size());
    std::ifstream otd(m_folder / "offsettable.otd");
    std::string line;
    int lines = 0;
    while (std::getline(otd, line))
        ++lines;
    EXPECT_EQ(lines, 720);
    // The tables change no object.
    EXPECT_EQ(WithStatus("Meshed").size(), 1u);
}

// A cancelled dialog writes and shows nothing and sets no status text; the
// partial tables take the transition curve as their last selection.
TEST_F(CopingCommandsTest, TableCommandsAfterCancelAndWithTheCurve)
{
    CObjTriMesh* shape = AddShape("Crown");
    CObjTriMesh* coping = AddCoping();
    Run(cmd::FindFullyReducingAreas, 1, {shape});
    CloseDisplay(shape->m_vPoints.size());
    // The first, uncancelled run creates the file; without it last_write_time would throw for a
    // missing file.
    const auto before = fs::last_write_time(m_folder / "offsettable.ost");
    const size_t statusTexts = tools.services.status.Texts(0).size();

    tools.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel&) { return false; });
    Run(cmd::FullyReducedCopingTable, 2, {shape}, {coping});
    EXPECT_EQ(tools.views.Current(), nullptr);
    // Compares the number of texts and not the last one, so a command that set a running text and
    // went back to "Ready" would be noticed.
    EXPECT_EQ(tools.services.status.Texts(0).size(), statusTexts);
    EXPECT_EQ(fs::last_write_time(m_folder / "offsettable.ost"), before);

    tools.services.ui.ExpectDialog(CTovak_FullyRedCopingDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::FullyReducedCopingTablePontic, 1, {shape});
    CloseDisplay(shape->m_vPoints.size());

    // These are the view directions from SetUp, so the finder called directly works with the same
    // axes as a command would.
    const float buccal[3] = {0, -1, 0}, occlusal[3] = {0, 0, 1};
    auto* curve = new CObjPtCloud;
    CTovak_FindRedArea finder;
    ASSERT_EQ(finder.FindReductionAreaFront(*shape, buccal, occlusal, 30.0f, 110.0f, *curve), 0);
    // Name and status are set as the find-area command leaves them on its own curves.
    doc.AddObject(nullptr, curve, 0);
    curve->SetName("Crown");
    curve->SetStatus("Transition curve");

    tools.services.ui.ExpectDialog(CTovak_PartlyRedCopingDlg::IDD, [](DialogModel&) { return true; });
    // Without a coping the curve is the second selection; the run with a coping at the end of this
    // test passes it as the third.
    Run(cmd::PartlyReducedCopingTablePontic, 2, {shape}, {curve});
    auto* display = dynamic_cast<CDisplayConfValDlg*>(tools.views.Current());
    ASSERT_NE(display, nullptr);
    // The reduction area holds 0.3 mm, the rest of the shape 0.
    int reduced = 0;
    for (float v : display->GetValues()) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 0.3f + 1e-6f);
        reduced += v > 0.0f ? 1 : 0;
    }
    // Both bounds are needed: a table of zeros alone, or one of 0.3 throughout, would pass the
    // range checks in the loop.
    EXPECT_GT(reduced, 0);
    EXPECT_LT(reduced, shape->GetNumPoints());
    CloseDisplay(shape->m_vPoints.size());

    tools.services.ui.ExpectDialog(CTovak_PartlyRedCopingDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::PartlyReducedCopingTable, 3, {shape}, {coping}, {curve});
    CloseDisplay(shape->m_vPoints.size());
    EXPECT_EQ(WithStatus("Meshed").size(), 1u);
}

// Export: an object is skipped while "Max. Distance" is 0 and when its
// border cloud is missing; a file per shape after OK, the folder becoming
// "DataPath"; Cancel ends the command.
TEST_F(CopingCommandsTest, ExportShapes)
{
    CObjTriMesh* first = AddShape("First");
    CObjTriMesh* second = AddShape("Second");
    Run(cmd::ExportShape, 1, {first, second});
    EXPECT_TRUE(tools.services.ui.FileDialogs().empty());

    tools.app.m_Settings.m_Tovak.m_fMaxDist = 0.2f;
    // The empty path plays Cancel. Two shapes are selected but one file dialog is recorded, so the
    // Cancel ended the whole command and did not just skip the first shape.
    tools.services.ui.ExpectSaveFile(fs::path());
    Run(cmd::ExportShape, 1, {first, second});
    ASSERT_EQ(tools.services.ui.FileDialogs().size(), 1u);
    EXPECT_EQ(tools.services.ui.FileDialogs()[0].title, "Export Shape");
    EXPECT_EQ(tools.services.ui.FileDialogs()[0].fileName, "First");

    const fs::path out = m_folder / "sub";
    fs::create_directories(out);
    tools.services.ui.ExpectSaveFile(out / "First.asc");
    tools.services.ui.ExpectSaveFile(out / "Second.asc");
    Run(cmd::ExportShape, 1, {first, second});
    EXPECT_TRUE(tools.services.ui.FileDialogsDone());
    EXPECT_EQ(tools.app.m_Settings.m_strDataPath, out.string());
    // Hides the fixture member from here on, so checks on the scripted services or settings belong
    // above this line.
    CTovak_Tools tools;
    for (const char* name : {"First.asc", "Second.asc"}) {
        CObjPtCloud read;
        // Reading the files back shows that they hold points in a form that the program's own
        // reader accepts.
        ASSERT_EQ(tools.ReadAscShape((out / name).string(), read), 0) << name;
        EXPECT_GT(read.GetNumPoints(), 0);
    }
}

}   // namespace
