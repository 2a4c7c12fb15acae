// "Build Shape" (33361) through the dispatcher with scripted answers: the
// border request, replacing and keeping the sources, a closed mesh, Cancel
// and Undo.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingFixtures.h"
#include "restorations/crownbridge/ShapingCommands.h"
#include "support/CrownShapes.h"
#include "support/MonitorCapture.h"

namespace {

namespace dlg = orvena::platform::dlg;

// Fixture that runs the command on a document of its own for each test. A test puts meshes and
// border clouds into doc, queues the dialog answers and expected messages in log, then calls Run
// and reads the outcome through Objects and Shaped. The queuing has to come before Run, because
// the dialog is answered while the command is executing.
class BuildShapeCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvena::restorations::RegisterShapingCommands(); }

    CObjTriMesh* AddCrown(const std::string& name)
    {
        // The unique_ptr gives the mesh up here: the document holds it from now on, and the
        // returned pointer is only for looking at it.
        CObjTriMesh* mesh = orvena::test::MakeRaggedCrownMesh(30).release();
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        return mesh;
    }
    // count matters to the result: a shape built towards this cloud gets one meridian per point,
    // which the tests use to tell that the cloud was used.
    CObjPtCloud* AddMargin(CObjTriMesh& mesh, int count)
    {
        auto* cloud = new CObjPtCloud;
        orvena::test::MakeMarginCurve(mesh, count, *cloud);
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(mesh.GetName() + " margin");
        return cloud;
    }
    void Answer(float value, bool keep)
    {
        // value and keep are captured by copy because the lambda runs later, after Answer has
        // returned. Returning true accepts the dialog; false would cancel it.
        log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [value, keep](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Build Shapes");
            m.SetFloat(dlg::SingleParamValue, value);
            m.SetBool(dlg::SingleParamKeepOldData, keep);
            return true;
        });
    }
    void Run(std::vector<CORVAObject*> meshes, std::vector<CORVAObject*> borders)
    {
        // The dispatcher never reaches stage 2 without a border chosen: the
        // method alone is run on meshes without one.
        if (borders.empty()) {
            CTovak_Shaping shaping;
            shaping.m_pDoc = &doc;
            shaping.BuildShapes(meshes, borders);
            return;
        }
        // Slot 2 with both selections filled is the state after the border has been picked, so
        // Dispatch goes straight to building.
        doc.m_nCommandId = orvena::restorations::cmd::BuildShape;
        doc.m_nSelectionSlot = 2;
        doc.m_Selection1 = std::move(meshes);
        doc.m_Selection2 = std::move(borders);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }
    std::vector<CObjTriMesh*> Shaped() const
    {
        std::vector<CObjTriMesh*> out;
        // Results are recognised by status because the name can't tell them apart: a shape carries
        // the same name as its source.
        for (CORVAObject* o : Objects())
            if (o->GetStatus() == "Shaped")
                out.push_back(dynamic_cast<CObjTriMesh*>(o));
        return out;
    }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    // Holds the address of doc, so it must stay declared after it: members are destroyed in
    // reverse order, and the override ends while doc still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(BuildShapeCommand, ReplacesTheMeshesAndUndoes)
{
    CObjTriMesh* first = AddCrown("Crown");
    CObjTriMesh* second = AddCrown("Second");
    CObjPtCloud* margin = AddMargin(*first, 48);
    // A raster word as the meshing leaves on its border clouds.
    margin->m_nScanGridSize = 1;
    Answer(0.3f, false);
    Run({first, second}, {margin});
    const std::vector<CObjTriMesh*> shaped = Shaped();
    // Stops the test here if a shape is missing, since the lines below index both entries.
    ASSERT_EQ(shaped.size(), 2u) << log.Text();
    EXPECT_EQ(shaped[0]->GetName(), "Crown");
    EXPECT_EQ(shaped[1]->GetName(), "Second");
    for (const CObjTriMesh* mesh : shaped)
        EXPECT_EQ(mesh->GetDisplayMode(), 14);
    // The first was built towards its margin: 48 meridians.
    EXPECT_EQ(orvena::test::ShapeMeridians(*shaped[0]), 48);
    // The border cloud keeps the raster word 0.
    EXPECT_EQ(margin->m_nScanGridSize, 0);
    // Two shapes and the margin: with keep false, the two sources have left the list.
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_EQ(log.services.status.Texts(0).front(), "Building shapes...");
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");

    doc.m_Undo.Undo();
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(Shaped().empty());
    // Compared by address: undo has to bring back the very objects that were replaced, not copies
    // of them.
    EXPECT_NE(std::find(objects.begin(), objects.end(), first), objects.end());
    EXPECT_NE(std::find(objects.begin(), objects.end(), second), objects.end());
}

TEST_F(BuildShapeCommand, KeepsSourcesAndReportsClosedMeshes)
{
    CObjTriMesh* crown = AddCrown("Crown");
    CObjTriMesh* pontic = orvena::test::MakePonticMesh(24, 12).release();
    doc.AddObject(nullptr, pontic, 0);
    pontic->SetName("Pontic");
    Answer(0.3f, true);
    log.services.ui.ExpectMessage("Error shaping object Pontic");
    // The closed pontic comes first on purpose: the crown is only shaped if the loop goes on after
    // a failed mesh.
    Run({pontic, crown}, {});
    ASSERT_EQ(log.services.ui.Messages().size(), 1u);
    EXPECT_EQ(log.services.ui.Messages()[0], "Error shaping object Pontic");
    ASSERT_EQ(Shaped().size(), 1u);
    EXPECT_EQ(Shaped()[0]->GetName(), "Crown");
    // Both sources plus the one shape, as keep is true and the pontic added nothing.
    EXPECT_EQ(Objects().size(), 3u);
}

TEST_F(BuildShapeCommand, ZeroDistanceFailsAndCancelChangesNothing)
{
    CObjTriMesh* crown = AddCrown("Crown");
    // "Max. Distance" is 0 until the Options dialog sets it: the preset.
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& m) {
        // The value is checked and then accepted unchanged, so the build runs with distance 0 and
        // is refused.
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 0.0);
        return true;
    });
    log.services.ui.ExpectMessage("Error shaping object Crown");
    Run({crown}, {});
    EXPECT_TRUE(Shaped().empty());
    // The source is still there, so a failed build removes nothing, and the same crown can serve
    // the Cancel run below.
    EXPECT_EQ(Objects().size(), 1u);

    // Cancel: no message is queued this time, as the command should end without building or
    // reporting an error.
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    Run({crown}, {});
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(Shaped().empty());
}

TEST_F(BuildShapeCommand, StageOneAsksForTheBorder)
{
    CObjTriMesh* crown = AddCrown("Crown");
    AddMargin(*crown, 40);
    // One candidate cloud: the request runs stage 2 at once.
    Answer(0.3f, false);
    doc.m_nCommandId = orvena::restorations::cmd::BuildShape;
    // Set up by hand instead of through Run, which would either choose slot 2 or bypass the
    // dispatcher. Only the mesh is selected; the border has to be found by the command.
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {crown};
    ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    ASSERT_EQ(Shaped().size(), 1u) << log.Text();
    // 40 meridians match the 40 points of the margin, which shows that the cloud was picked up as
    // the border without being selected.
    EXPECT_EQ(orvena::test::ShapeMeridians(*Shaped()[0]), 40);
}

}   // namespace
