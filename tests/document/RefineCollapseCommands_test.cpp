// "Refine Mesh" (in average edge lengths and in millimetres), "Relax Edges"
// and "Collapse Mesh Edges" through the dispatcher: their dialogs and
// presets, the operation each runs on every selected mesh, the names and
// status of the results, one undo step, Cancel, and a mesh that fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Compares point by point and triangle by triangle in stored order, so equal shapes with another
// numbering count as different. That is strict enough to tell which operation a command ran, since
// the expected mesh comes from calling that operation directly. Names, status and normals are not
// compared.
bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    for (int i = 0; i < a.GetNumTriangles(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2)
            return false;
    }
    return true;
}

// Closedness is left out because grids and rings have borders. Instead no point may be left
// without a triangle, which splitting or collapsing edges could otherwise cause.
void ExpectSound(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
}

// A grid whose inner points are pushed off the lattice, so that the
// relaxation has edges to flip.
CObjTriMesh JitteredGrid(int n, float scale)
{
    CObjTriMesh mesh = MakeGrid(n, n);
    for (int j = 1; j < n; ++j)
        for (int i = 1; i < n; ++i) {
            // A row holds n + 1 points. For n = 4 the point i = 1, j = 1 has index 6; x moves by
            // 0.3 * (10 % 5 - 2) / 2 = -0.3 and y by 0.3 * (8 % 5 - 2) / 2 = 0.15. No shift
            // exceeds 0.3, and the fixed formula gives the same grid on every run.
            CORVAPt& p = mesh.m_vPoints[j * (n + 1) + i];
            p.x += 0.3f * static_cast<float>((i * 7 + j * 3) % 5 - 2) / 2.0f;
            p.y += 0.3f * static_cast<float>((i * 3 + j * 5) % 5 - 2) / 2.0f;
        }
    // Scaling comes after the shifts, so grids of different scale are similar in shape and differ
    // only in edge length.
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= scale;
        p.y *= scale;
    }
    // The points were moved directly, so the box and the normals computed for the regular grid no
    // longer fit.
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    return mesh;
}

class RefineCollapseCommandTest : public ::testing::Test {
protected:
    RefineCollapseCommandTest() : savedKod(CORVAApp::GetCurrent()->m_Settings.m_nKOD) {}
    // Restoring in the destructor also covers a test that an ASSERT ends early.
    ~RefineCollapseCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod; }

    template <class Object>
    Object* Add(Object object, const std::string& name)
    {
        // The object is taken by value and moved to the heap, so the caller's own mesh stays
        // unchanged and can serve as the reference after the command has run.
        auto* raw = new Object(std::move(object));
        raw->SetName(name);
        doc.AddObject(nullptr, raw, 0);
        return raw;
    }
    CObjPtCloud* AddCloud()
    {
        auto* cloud = new CObjPtCloud();
        for (int i = 0; i < 5; ++i) {
            CORVAPt p{};
            p.x = static_cast<float>(i);
            cloud->m_vPoints.push_back(p);
        }
        cloud->ComputeBoundingBox();
        cloud->SetName("Cloud");
        doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }
    void Run(int id, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }
    // Returns the pointers themselves, so comparing two such lists shows whether the very same
    // objects are there, not just equal ones.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> objects;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            objects.push_back(o);
        return objects;
    }
    // The results with that status, in list order.
    std::vector<CObjTriMesh*> Results(const std::string& status) const
    {
        // An object with that status which is no mesh would enter as null, so the list's size
        // still counts it.
        std::vector<CObjTriMesh*> results;
        for (CORVAObject* o : Objects())
            if (o->GetStatus() == status)
                results.push_back(dynamic_cast<CObjTriMesh*>(o));
        return results;
    }
    void AnswerRefine(const std::string& unit, float preset, bool presetKeep, float value, bool keep)
    {
        // This dialog is always confirmed here; Cancel has a test of its own. The lambda copies
        // the arguments because it runs after this helper has returned.
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Refine Mesh");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Max Edge Length:");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), unit);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), preset);
            EXPECT_EQ(m.GetBool(dlg::SingleParamKeepOldData), presetKeep);
            m.SetFloat(dlg::SingleParamValue, value);
            m.SetBool(dlg::SingleParamKeepOldData, keep);
            return true;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    int savedKod;
};

const std::string RelativeUnit = "* average edge length";
// The unit text is compared exactly, so the seventeen spaces of padding are part of the
// expectation.
const std::string MillimetreUnit = "mm" + std::string(17, ' ');

TEST_F(RefineCollapseCommandTest, RefineScalesByTheFirstMeshForEveryMeshPassesOverCloudsAndUndoes)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    // The second grid is three times as large in scale, so a limit taken from the first mesh is
    // much finer for it than one taken from its own edges.
    const CObjTriMesh gridA = JitteredGrid(4, 1.0f), gridB = JitteredGrid(3, 3.0f);
    CObjTriMesh* a = Add(gridA, "A");
    CObjPtCloud* cloud = AddCloud();
    CObjTriMesh* b = Add(gridB, "B");
    const std::vector<CORVAObject*> before = Objects();
    AnswerRefine(RelativeUnit, 1.5f, true, 0.6f, false);
    Run(cmd::RefineMesh, {a, cloud, b});
    EXPECT_TRUE(services.ui.Done());

    CObjTriMesh copyA = gridA;
    // The value 0.6 is a factor here, not a length: the limit is 0.6 times the average edge of the
    // first mesh, and the same limit goes for B.
    const float limit = 0.6f * copyA.GetAverageEdgeLength();
    CObjTriMesh expectA, expectB, ownScaleB, copyB = gridB;
    ASSERT_EQ(CORVARefineMesh().RefineToEdgeLength(gridA, expectA, limit, nullptr), 0);
    ASSERT_EQ(CORVARefineMesh().RefineToEdgeLength(gridB, expectB, limit, nullptr), 0);
    ASSERT_EQ(CORVARefineMesh().RefineToEdgeLength(gridB, ownScaleB, 0.6f * copyB.GetAverageEdgeLength(), nullptr), 0);
    // Guards the test itself: if both limits gave B the same number of triangles, the comparison
    // below might not tell which one the command used.
    EXPECT_NE(expectB.GetNumTriangles(), ownScaleB.GetNumTriangles());

    const std::vector<CObjTriMesh*> results = Results("Refined");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->GetName(), "A");
    EXPECT_EQ(results[1]->GetName(), "B");
    EXPECT_TRUE(SameMesh(*results[0], expectA));
    EXPECT_TRUE(SameMesh(*results[1], expectB));
    EXPECT_GT(results[1]->GetNumTriangles(), gridB.GetNumTriangles());
    for (const CObjTriMesh* result : results)
        ExpectSound(*result);
    EXPECT_EQ(Objects().size(), 3u);   // the sources left, the cloud stays
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Refine Mesh");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Refine...", "Ready"}));
    doc.m_Undo.Undo();
    std::vector<CORVAObject*> restored = Objects(), expected = before;
    // Undo need not bring the sources back at their old places, since the cloud stayed in the list
    // meanwhile. Sorting both lists compares only which objects are there.
    std::sort(restored.begin(), restored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(restored, expected);
}

TEST_F(RefineCollapseCommandTest, RefineWithAValueNotAboveZeroRelaxesAndStillNamesTheResultRefined)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    const CObjTriMesh grid = JitteredGrid(5, 1.0f);
    CObjTriMesh relaxed;
    // Refining falls back on the circumcircle criterion, whereas the "Relax Edges" command uses
    // the minimum angle.
    ASSERT_EQ(CORVARefineMesh().RelaxEdges(grid, relaxed, CORVARefineMesh::Circumcircle), 0);
    // Without an edge to flip, a command that merely copied its input would pass too.
    ASSERT_FALSE(SameMesh(relaxed, grid));
    // Both commands are run with zero and with a negative value, which makes four runs that must
    // all give the same relaxed mesh.
    for (const auto& [id, unit, preset] :
         {std::tuple{cmd::RefineMesh, RelativeUnit, 1.5f}, std::tuple{cmd::RefineMeshAbsolute, MillimetreUnit, 0.5f}})
        for (const float value : {0.0f, -2.0f}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(value));
            // Clears the result of the previous run, since Results has to find exactly one mesh
            // with this status.
            doc.OnClearAll();
            CObjTriMesh* mesh = Add(grid, "Grid");
            AnswerRefine(unit, preset, false, value, false);
            Run(id, {mesh});
            EXPECT_TRUE(services.ui.Done());
            const std::vector<CObjTriMesh*> results = Results("Refined");
            ASSERT_EQ(results.size(), 1u);
            EXPECT_TRUE(SameMesh(*results[0], relaxed));
            EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Refine Mesh");
        }
}

TEST_F(RefineCollapseCommandTest, RefineInMillimetresSplitsInnerEdgesOnlyAndKeepsTheSourceWhenTold)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    const CObjTriMesh grid = JitteredGrid(4, 1.0f);
    CObjTriMesh* mesh = Add(grid, "Grid");
    AnswerRefine(MillimetreUnit, 0.5f, false, 0.4f, true);
    Run(cmd::RefineMeshAbsolute, {mesh});
    EXPECT_TRUE(services.ui.Done());
    CObjTriMesh copy = grid, expected;
    // The 0.4 goes in as it is, without the average edge length that the relative command
    // multiplies by.
    ASSERT_EQ(CORVARefineMesh().SplitLongEdgesParallel(copy, expected, 0.4f, 1), 0);
    const std::vector<CObjTriMesh*> results = Results("Refined");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(SameMesh(*results[0], expected));
    ExpectSound(*results[0]);
    // The border edges (length 1) got no new points.
    EXPECT_EQ(CheckMesh(*results[0]).boundaryEdges, CheckMesh(grid).boundaryEdges);
    EXPECT_GT(results[0]->GetNumTriangles(), grid.GetNumTriangles());
    EXPECT_EQ(Objects().size(), 2u);   // kept next to its result
    // Finding the same pointer under its id shows that the source itself stayed, not a copy of it.
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), mesh);
}

TEST_F(RefineCollapseCommandTest, RelaxEdgesFlipsByTheMinimumAngle)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    const CObjTriMesh grid = JitteredGrid(5, 1.0f);
    CObjTriMesh* mesh = Add(grid, "Grid");
    CObjPtCloud* cloud = AddCloud();
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Relax Edges");
        // The setting of 1 ticks the box, and the answer leaves it ticked. This is why three
        // objects remain at the end: the source, the cloud and the result.
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    Run(cmd::RelaxEdges, {cloud, mesh});
    EXPECT_TRUE(services.ui.Done());
    CObjTriMesh expected;
    // The criterion has to be named here, because flipping by the circumcircle can choose other
    // edges on the same grid.
    ASSERT_EQ(CORVARefineMesh().RelaxEdges(grid, expected, CORVARefineMesh::MinimumAngle), 0);
    ASSERT_FALSE(SameMesh(expected, grid));
    const std::vector<CObjTriMesh*> results = Results("Relaxed");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(SameMesh(*results[0], expected));
    ExpectSound(*results[0]);
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Relax Edges");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Relax edges...", "Ready"}));
}

TEST_F(RefineCollapseCommandTest, CollapseStartsWithKeepOldDataOffAndScalesByTheFirstMesh)
{
    // The setting would tick the box everywhere else.
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    const CObjTriMesh ring = MakeAnnulus(64), grid = JitteredGrid(4, 0.3f);
    CObjTriMesh* a = Add(ring, "Ring");
    CObjTriMesh* b = Add(grid, "Grid");
    const std::vector<CORVAObject*> before = Objects();
    // Both passes use the same two sources. This works because the Undo at the end of the first
    // pass puts these very objects back into the document.
    for (const bool onlyBoundaries : {true, false}) {
        SCOPED_TRACE(onlyBoundaries);
        services.ui.ExpectDialog(CCollapseEdgesDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Collapse Mesh Edges");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCollapseEdgesDlg::IDC_MAX_EDGE_LENGTH)), 0.5f);
            EXPECT_FALSE(m.GetBool(CCollapseEdgesDlg::IDC_ONLY_BOUNDARIES));
            EXPECT_FALSE(m.GetBool(CCollapseEdgesDlg::IDC_KEEP_OLD_DATA));
            m.SetFloat(CCollapseEdgesDlg::IDC_MAX_EDGE_LENGTH, 0.25);
            m.SetBool(CCollapseEdgesDlg::IDC_ONLY_BOUNDARIES, onlyBoundaries);
            // The keep box is checked but not touched, so the sources are replaced and two objects
            // remain after the run.
            return true;
        });
        Run(cmd::CollapseMeshEdges, {a, b});
        EXPECT_TRUE(services.ui.Done());
        CObjTriMesh copy = ring;
        // The ring is the first mesh, so a quarter of its average edge length is also the limit
        // for the grid, whose edges have another size.
        const float length = 0.25f * copy.GetAverageEdgeLength();
        CObjTriMesh expectA, expectB;
        ASSERT_EQ(CORVACollapseEdge().CollapseShortEdges(ring, expectA, length, onlyBoundaries ? 1 : 0, -1), 0);
        ASSERT_EQ(CORVACollapseEdge().CollapseShortEdges(grid, expectB, length, onlyBoundaries ? 1 : 0, -1), 0);
        const std::vector<CObjTriMesh*> results = Results("Collapsed");
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0]->GetName(), "Ring");
        EXPECT_TRUE(SameMesh(*results[0], expectA));
        EXPECT_TRUE(SameMesh(*results[1], expectB));
        EXPECT_LT(results[0]->GetNumTriangles(), ring.GetNumTriangles());
        for (const CObjTriMesh* result : results)
            ExpectSound(*result);
        EXPECT_EQ(Objects().size(), 2u);
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Collapse Mesh Edges");
        EXPECT_EQ(services.status.Texts(0).back(), "Ready");
        // The status texts pile up over both passes, so only the last two are looked at.
        EXPECT_EQ(services.status.Texts(0).end()[-2], "Collapsing edges...");
        doc.m_Undo.Undo();
        // Here the order can be compared as well: both sources had left the list and nothing else
        // stayed in it, so they come back in their old order.
        EXPECT_EQ(Objects(), before);
    }
}

// Pairs a command with the dialog it opens, so that one loop can cancel them all.
struct CommandDialog {
    int id;
    int templateId;
};
const CommandDialog Commands[] = {{cmd::RefineMesh, dlg::SingleParamTemplate},
                                  {cmd::RefineMeshAbsolute, dlg::SingleParamTemplate},
                                  {cmd::RelaxEdges, dlg::KeepOldDataTemplate},
                                  {cmd::CollapseMeshEdges, CCollapseEdgesDlg::IDD}};

TEST_F(RefineCollapseCommandTest, CancelOrNoMeshChangesNothingAndBeginsNoUndoStep)
{
    CObjTriMesh* mesh = Add(MakeGrid(3, 3), "Grid");
    CObjPtCloud* cloud = AddCloud();
    // A step begun by a cancelled command would replace this label, so finding it unchanged shows
    // that none was begun.
    doc.BeginUndoStep("Earlier");
    for (const CommandDialog& c : Commands) {
        SCOPED_TRACE(c.id);
        // The cloud in the selection does not keep the dialog from opening, since one mesh is
        // enough.
        services.ui.ExpectDialog(c.templateId, [](DialogModel&) { return false; });
        Run(c.id, {mesh, cloud});
        // Without a mesh no dialog comes.
        Run(c.id, {cloud});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, cloud}));
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
        // The status bar is still empty after every command, so the progress text may be set only
        // once the dialog is confirmed.
        EXPECT_TRUE(services.status.Texts(0).empty());
    }
}

TEST_F(RefineCollapseCommandTest, AFailingMeshIsReportedByItsPlaceAndTheOthersGoOn)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    const struct {
        int id;
        const char* message;   // null: the command reports nothing
        const char* status;
    } cases[] = {{cmd::RefineMesh, "Error in refining mesh 2", "Refined"},
                 {cmd::RefineMeshAbsolute, "Error in refining mesh 2", "Refined"},
                 {cmd::RelaxEdges, nullptr, "Relaxed"},
                 {cmd::CollapseMeshEdges, "Error in collapsing mesh edges 2", "Collapsed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        doc.OnClearAll();
        CObjTriMesh* first = Add(JitteredGrid(4, 1.0f), "First");
        CObjPtCloud* cloud = AddCloud();
        CObjTriMesh broken = MakeGrid(2, 2);
        // A grid of 2 by 2 cells has 9 points, so index 77 names none of them and the operation
        // has to fail on this mesh.
        broken.m_vTriangles[1].i2 = 77;
        CObjTriMesh* bad = Add(broken, "Broken");
        CObjTriMesh* last = Add(JitteredGrid(3, 1.0f), "Last");
        // Two of the commands share the single-value dialog, so only the other two are told apart
        // here.
        const int templateId = c.id == cmd::RelaxEdges          ? dlg::KeepOldDataTemplate
                               : c.id == cmd::CollapseMeshEdges ? CCollapseEdgesDlg::IDD
                                                                : dlg::SingleParamTemplate;
        // The dialog is confirmed with its presets untouched. With the setting at 0 the keep box
        // is off, so First and Last are replaced by their results.
        services.ui.ExpectDialog(templateId, [](DialogModel&) { return true; });
        if (c.message)
            services.ui.ExpectMessage(c.message);
        // The failing mesh stands between two good ones, so a command that stopped at the error
        // would leave Last without a result. It is third in the selection but the messages call it
        // 2, because the cloud is not counted.
        Run(c.id, {first, cloud, bad, last});
        EXPECT_TRUE(services.ui.Done());
        const std::vector<CObjTriMesh*> results = Results(c.status);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0]->GetName(), "First");
        EXPECT_EQ(results[1]->GetName(), "Last");
        // The failed mesh stays as it was.
        EXPECT_EQ(doc.GetObjects().FindById(bad->GetId()), bad);
        // The bad index is still there, so the failed attempt neither repaired nor otherwise
        // changed that triangle's corner in the source.
        EXPECT_EQ(bad->m_vTriangles[1].i2, 77);
    }
}

}   // namespace
