/*
 * Drives the mesh repair and line uncovering commands through the document's dispatcher and checks
 * what they leave in the object list, the undo step and the status bar. Helpers build small meshes
 * and closed point lines, put them in the fixture's document and queue answers for the dialogs. A
 * test queues its answers first, because a command opens its dialogs while it is being dispatched.
 * Results are then found by status, "Repaired" or "Modified", while the sources were added as
 * "Imported". With "Keep old data" off, a source that has a result must leave the list.
 */
#include "restorations/crownbridge/UncoverCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/GlueDocumentTest.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"

namespace {

namespace cmd = orvena::restorations::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

CObjPtCloud* MakeLine(float cx, float cy, float radius, float z)
{
    auto* line = new CObjPtCloud;
    for (int i = 0; i < 240; ++i) {
        const double a = 2.0 * M_PI * i / 240;
        CORVAPt p;
        p.x = cx + radius * static_cast<float>(std::cos(a));
        p.y = cy + radius * static_cast<float>(std::sin(a));
        p.z = z;
        line->AddPoint(p);
    }
    line->ComputeBoundingBox();
    return line;
}

// A closed rectangle of points at height z.
CObjPtCloud* MakeRectangleLine(float x0, float y0, float x1, float y1, float z)
{
    auto* line = new CObjPtCloud;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 20; ++k) {
            // t runs from 0 to 0.95 and never reaches 1, so each corner is added once, as the
            // start of its own side. That gives 4 * 20 = 80 points, again without repeating the
            // first at the end.
            const float t = static_cast<float>(k) / 20.0f;
            CORVAPt p;
            p.x = (1 - t) * corners[c][0] + t * corners[(c + 1) % 4][0];
            p.y = (1 - t) * corners[c][1] + t * corners[(c + 1) % 4][1];
            p.z = z;
            line->AddPoint(p);
        }
    line->ComputeBoundingBox();
    return line;
}

// An icosphere with one vertex pushed through to the far side. The repair
// drops parts of fewer than 1000 points: at 3 subdivisions (642 points) it
// removes the whole sphere, at 4 (2562) it keeps it.
CObjTriMesh MakeCrossedSphere(int subdivisions)
{
    CObjTriMesh mesh = orvena::test::MakeIcosphere(subdivisions, 10.0f);
    // Scaling by -1.3 puts the vertex at radius 13 opposite its old place, so its triangles
    // stretch through the sphere and cross the far wall. The connectivity is untouched: the mesh
    // stays closed and only its geometry is bad.
    CORVAPt& v = mesh.m_vPoints[0];
    v.x *= -1.3f;
    v.y *= -1.3f;
    v.z *= -1.3f;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Shared setup for both command groups. The commands are registered once for the suite, before any
// Run needs them, and each test ends by checking that the scripted user interface is done.
class UncoverCommandsTest : public orvena::test::GlueDocumentTest {
protected:
    static void SetUpTestSuite() { orvena::restorations::RegisterUncoverCommands(); }
    void TearDown() override { EXPECT_TRUE(tools.services.ui.Done()); }

    template <class T>
    T* Add(T object, const std::string& name, const std::string& status = "Imported")
    {
        // The document takes a pointer, so the value passed in is copied to a heap object that
        // outlives this call. The helper never deletes it.
        auto* added = new T;
        *added = object;
        added->ComputeBoundingBox();
        doc.AddObject(nullptr, added, 0);
        added->SetName(name);
        added->SetStatus(status);
        // The tests expect results to carry this same display mode, so it is set on every mesh
        // source.
        added->SetDisplayMode(dispShadedExtras);
        return added;
    }
    CObjPtCloud* AddLine(CObjPtCloud* line, const std::string& name)
    {
        doc.AddObject(nullptr, line, 0);
        line->SetName(name);
        return line;
    }
    // A closed box with its top face at z = 0, half a unit below the lines used here. It begins at
    // x = 4.4, so a circle of radius 5 around the origin lies over it only for |y| below about
    // 2.37 (the root of 25 - 4.4 * 4.4). The rest of that circle is beside the box.
    CObjTriMesh* AddSlab()
    {
        std::vector<float> xs, ys, zs;
        // 4.4 has no exact float value, so the small margin keeps the last step, 11.9, from being
        // lost to rounding. This gives 16 positions along x.
        for (float x = 4.4f; x <= 11.9f + 1e-4f; x += 0.5f)
            xs.push_back(x);
        for (float y = -6.0f; y <= 6.0f + 1e-4f; y += 0.5f)
            ys.push_back(y);
        for (float z = -8.0f; z <= 1e-4f; z += 0.5f)
            zs.push_back(z);
        return Add(orvena::test::MakeGridBox(xs, ys, zs), "Slab");
    }

    // Queues one answer to the "Keep old data" dialog. preset is the check mark the command must
    // show on opening, keep is what the user leaves there, and ok false stands for Cancel.
    void AnswerKeepOldData(bool ok, bool keep, int preset)
    {
        // The lambda runs later, when the command opens the dialog, so it captures by value;
        // references to these parameters would dangle by then.
        tools.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Repair Mesh");
            EXPECT_EQ(m.Field(dlg::KeepOldDataCheck).flag, preset == 1);
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }
    void AnswerOffset(float offset, bool keep = false)
    {
        // The padding blanks in the label and the unit are part of the compared text. The field
        // must open at 0.5 whatever offset is then entered.
        tools.services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Uncover PL");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "     Offset:");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm          ");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.5f);
            m.SetFloat(dlg::SingleParamValue, offset);
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return true;
        });
    }
};

// Two meshes, one crossing itself: both come back "Repaired" under their
// names, the crossing gone; without "Keep old data" the sources leave into
// the undo step, and Undo brings them back.
TEST_F(UncoverCommandsTest, RepairIntersectionsReplacesEveryMesh)
{
    CObjTriMesh* crossed = Add(MakeCrossedSphere(4), "Crossed");
    CObjTriMesh* clean = Add(orvena::test::MakeIcosphere(2, 5.0f), "Clean");
    ASSERT_EQ(orvena::test::MeshSelfIntersects(*crossed), 1);
    // The stored setting decides the initial check mark, which is why the answer below expects a
    // preset of 1 and then clears it.
    tools.app.m_Settings.m_nKOD = 1;
    AnswerKeepOldData(true, false, 1);
    Run(cmd::RepairIntersections, 1, {crossed, clean});
    const std::vector<CORVAObject*> results = WithStatus("Repaired");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->GetName(), "Crossed");
    EXPECT_EQ(results[1]->GetName(), "Clean");
    for (CORVAObject* r : results) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(r);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(r->GetDisplayMode(), static_cast<int>(dispShadedExtras));
        EXPECT_EQ(orvena::test::MeshSelfIntersects(*mesh), 0) << r->GetName();
        EXPECT_EQ(orvena::test::CheckMesh(*mesh).boundaryEdges, 0);
    }
    // 20 * 4 * 4 = 320 triangles, the count of an icosphere after two subdivisions, so the repair
    // kept all of them. This sphere has only 162 points, so being small does not by itself cost a
    // mesh without crossings its parts.
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(results[1])->GetNumTriangles(), 320);
    EXPECT_FALSE(Listed(crossed));
    EXPECT_FALSE(Listed(clean));
    EXPECT_EQ(UndoLabel(), "Repair Mesh");
    const std::vector<std::string> texts = tools.services.status.Texts(0);
    // Only the first and last texts are fixed; progress texts may come between them.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Repairing mesh...");
    EXPECT_EQ(texts.back(), "Ready");

    doc.m_Undo.Undo();
    EXPECT_TRUE(WithStatus("Repaired").empty());
    EXPECT_EQ(WithStatus("Imported").size(), 2u);
}

// Cancel changes nothing, not even the status bar. A mesh that the repair
// would empty (two triangles through each other; a crossed sphere below the
// repair's smallest part) is passed over without a message and stays as it
// was, and the other mesh is still repaired, its source kept.
TEST_F(UncoverCommandsTest, RepairIntersectionsCancelAndFailure)
{
    CObjTriMesh* clean = Add(orvena::test::MakeIcosphere(2, 5.0f), "Clean");
    AnswerKeepOldData(false, false, 0);
    Run(cmd::RepairIntersections, 1, {clean});
    EXPECT_TRUE(tools.services.status.Texts(0).empty());
    EXPECT_TRUE(WithStatus("Repaired").empty());
    EXPECT_EQ(UndoLabel(), "");

    CObjTriMesh crossing;
    // The first triangle lies in the plane z = 0, the second in x = 0. The second cuts z = 0 from
    // y = -0.25 to 0.75 and the first covers y = 0 to 1 at x = 0, so they cross from y = 0 to
    // 0.75.
    const float corners[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, -1}, {0, 1, -1}, {0, 0.5f, 1}};
    for (const auto& c : corners) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        crossing.AddVertex(p);
    }
    crossing.m_vTriangles.emplace_back(0, 1, 2);
    crossing.m_vTriangles.emplace_back(3, 4, 5);
    crossing.UpdateNormals();
    CObjTriMesh* broken = Add(crossing, "Broken");
    CObjTriMesh* small = Add(MakeCrossedSphere(3), "Small");
    // A copy of the points, since the triangle count alone would not show that a failed repair had
    // moved them.
    const std::vector<CORVAPt> before = broken->m_vPoints;
    AnswerKeepOldData(true, true, 0);
    Run(cmd::RepairIntersections, 1, {broken, small, clean});
    const std::vector<CORVAObject*> results = WithStatus("Repaired");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetName(), "Clean");
    EXPECT_TRUE(Listed(broken));
    EXPECT_TRUE(Listed(small));
    // 20 * 64 = 1280, the full count after three subdivisions: the source was not emptied along
    // with its failed result.
    EXPECT_EQ(small->GetNumTriangles(), 1280);
    EXPECT_TRUE(Listed(clean));
    ASSERT_EQ(broken->GetNumTriangles(), 2);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(broken->m_vPoints[i].x == before[i].x && broken->m_vPoints[i].z == before[i].z);
    EXPECT_TRUE(tools.services.ui.Messages().empty());
}

// 33607 asks for the hidden line and runs at stage 2: the result "Modified"
// in the slab's place, cut under the covered arc; Undo brings the slab back.
TEST_F(UncoverCommandsTest, UncoverPLReplacesTheMesh)
{
    CObjTriMesh* slab = AddSlab();
    CObjPtCloud* line = AddLine(MakeLine(0.0f, 0.0f, 5.0f, 0.5f), "PL");
    AnswerOffset(0.3f);
    // Only the slab is selected. The document holds a single line, so the request for the hidden
    // one is met without a selection dialog and the offset dialog is the only one to answer.
    Run(cmd::UncoverPL, 1, {slab});
    const std::vector<CORVAObject*> results = WithStatus("Modified");
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Slab");
    EXPECT_EQ(result->GetDisplayMode(), static_cast<int>(dispShadedExtras));
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(orvena::test::MeshSelfIntersects(*result), 0);
    // The slab has left the list by now but is still read here and below, which relies on the undo
    // step keeping it alive.
    EXPECT_LT(orvena::test::SignedVolume(*result), orvena::test::SignedVolume(*slab));
    EXPECT_FALSE(Listed(slab));
    EXPECT_TRUE(Listed(line));
    EXPECT_EQ(UndoLabel(), "Uncover PL");
    EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");
    doc.m_Undo.Undo();
    EXPECT_TRUE(WithStatus("Modified").empty());
    EXPECT_TRUE(Listed(slab));
}

// 33605 offers both lines (never the mesh) for the hidden one, then only the
// other line, and runs at stage 3: the band stops before the neighbour.
TEST_F(UncoverCommandsTest, UncoverPLWithNeighbourAsksForBothLines)
{
    CObjTriMesh* slab = AddSlab();
    CObjPtCloud* line = AddLine(MakeLine(0.0f, 0.0f, 5.0f, 0.5f), "PL");
    // At y = 0 the neighbour starts at x = 5.4, just 0.4 from the hidden line at x = 5, which is
    // less than the offset of 0.5 entered below.
    AddLine(MakeRectangleLine(5.4f, -4.0f, 8.0f, 4.0f, 0.5f), "Neighbour PL");
    Run(cmd::UncoverPLWithNeighbour, 1, {slab});
    auto* dialog = dynamic_cast<CObjectSelectionDlg*>(tools.views.Current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Select Hidden PL");
    ASSERT_EQ(dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(dialog->GetWindow()->GetItemString(CObjectSelectionDlg::IDC_LIST, i).find("Slab"), std::string::npos);
    // The first point of the circle, at angle 0, so the pick lies exactly on the line.
    const float hit[3] = {5.0f, 0.0f, 0.5f};
    dialog->OnObjectPicked(line, 0, 0, hit, 0);
    // The second request has one candidate left and runs at once.
    AnswerOffset(0.5f, true);
    // The command finishes inside this call, so the offset answer has to be queued before it.
    dialog->OnOK();
    const std::vector<CORVAObject*> results = WithStatus("Modified");
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(orvena::test::MeshSelfIntersects(*result), 0);
    EXPECT_TRUE(Listed(slab)) << "kept";
    EXPECT_LT(orvena::test::SignedVolume(*result), orvena::test::SignedVolume(*slab));
}

// A line wholly over the mesh is an error with nothing added; one wholly
// beside it gives an unchanged copy "Modified".
TEST_F(UncoverCommandsTest, UncoverPLCoveredAndUncoveredLines)
{
    CObjTriMesh* slab = AddSlab();
    // This circle spans x = 7 to 11 and y = -2 to 2, well inside the slab's outline. The free one
    // spans x = -11 to -7 and never comes over it.
    CObjPtCloud* covered = AddLine(MakeLine(9.0f, 0.0f, 2.0f, 0.5f), "Covered");
    CObjPtCloud* free = AddLine(MakeLine(-9.0f, 0.0f, 2.0f, 0.5f), "Free");
    AnswerOffset(0.5f);
    tools.services.ui.ExpectMessage("Error uncovering PL");
    // Slot 2 with both selections filled goes straight to the offset dialog, with no request for a
    // line.
    Run(cmd::UncoverPL, 2, {slab}, {covered});
    EXPECT_TRUE(WithStatus("Modified").empty());
    EXPECT_TRUE(Listed(slab));
    // The slab and the two lines: the failed run left no partial result behind.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);

    AnswerOffset(0.5f);
    Run(cmd::UncoverPL, 2, {slab}, {free});
    const std::vector<CORVAObject*> results = WithStatus("Modified");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(results[0])->GetNumTriangles(), slab->GetNumTriangles());
    // The source is replaced even though the cut changed nothing, because "Keep old data" was off.
    EXPECT_FALSE(Listed(slab));
}

}   // namespace
