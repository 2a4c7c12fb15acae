/*
 * Runs the front and molar commands that find a reduction area on generated stump shapes and reads
 * back the transition curves they add. The view supplies the tooth directions: LookFrom sets where
 * buccal faces, and MarginMiddle tells from a curve which meridian it is centred on. Run
 * dispatches the command, and the dialog answer queued before it is played during that call. One
 * answer turns the view while the dialog is open, to show at which moment the axes are read.
 */
#include "restorations/crownbridge/FindAreaCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::restorations::cmd;
using orvena::platform::DialogModel;
using D = CTovak_FindRedAreaDlg;

// 36 meridians of 20 points each, so neighbours are 10 degrees apart: meridian 0 faces +x and
// meridian 27, at 270 degrees, faces -y.
constexpr int M = 36;
constexpr int P = 20;

class FindAreaCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvena::restorations::RegisterFindAreaCommands(); }

    // Buccal toward -y (the eye), occlusal up, mesial to the right.
    void SetUp() override
    {
        LookFrom(0.0f, -1.0f);
        tools.CaptureLog();
    }

    // How often the log holds the text.
    int LogCount(const std::string& text) const
    {
        const std::string log = tools.LogText();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    void TearDown() override { EXPECT_TRUE(tools.services.ui.Done()); }

    // Expects a unit vector in the horizontal plane and derives right as (-y, x). From (0, -1)
    // right is +x; from (1, 0) it is +y.
    void LookFrom(float x, float y)
    {
        const float right[3] = {-y, x, 0.0f}, up[3] = {0, 0, 1}, eye[3] = {x, y, 0.0f};
        ASSERT_TRUE(tools.views.Main().SetViewAxes(right, up, eye));
    }

    // The border cloud is dropped here, since the finders are run with the mesh alone.
    CObjTriMesh* AddShape(const std::string& name)
    {
        CObjPtCloud cloud, border;
        orvena::test::MakeStumpShape(cloud, M, P);
        auto* mesh = new CObjTriMesh;
        CTovak_Tools shapeTools;
        EXPECT_EQ(shapeTools.MeshStump(cloud, *mesh, border), 0);
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        mesh->SetStatus("Meshed");
        return mesh;
    }

    void Run(int commandId, std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = 1;
        doc.m_Selection1 = std::move(selection);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    // The cast leaves a null entry if an object with this status is not a cloud.
    std::vector<CObjPtCloud*> Curves() const
    {
        std::vector<CObjPtCloud*> found;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == "Transition curve")
                found.push_back(dynamic_cast<CObjPtCloud*>(o));
        return found;
    }

    // The meridian in the middle of the curve's margin part: where it faces.
    static float MarginMiddle(const CObjPtCloud& curve)
    {
        // Curve points carry grid positions in their normals: nx is read as the meridian and ny as
        // the index along it, where P - 1 = 19 is the margin.
        std::vector<float> margin;
        for (const CORVAPt& p : curve.m_vPoints)
            if (p.nz > 0.0f && static_cast<int>(p.ny) == P - 1)
                margin.push_back(p.nx);
        // Takes the middle in curve order, which also works across the seam: 33, 34, 35, 0, 1, 2,
        // 3 gives 0, where an average would give about 15. The value -1 is no meridian and marks a
        // curve without margin points.
        return margin.empty() ? -1.0f : margin[margin.size() / 2];
    }

    orvena::test::ToolDocument tools;
    CORVADoc& doc = tools.doc;
};

// The dialog has to show the axes as they were when it opened, while the curve has to follow the
// axes as they are after OK.
TEST_F(FindAreaCommandsTest, FrontAsksTheAnglesShowsTheAxesAndReadsTheViewAfterOk)
{
    CObjTriMesh* shape = AddShape("Tooth_11");
    tools.services.ui.ExpectDialog(D::IDD, [this](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Find Reduction Area");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_HORIZONTAL)), 30.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_VERTICAL)), 110.0f);
        EXPECT_EQ(m.GetText(D::IDC_OCCLUSAL_AXIS), "0.00000000 / 0.00000000 / 1.00000000");
        EXPECT_EQ(m.GetText(D::IDC_BUCCAL_AXIS), "0.00000000 / -1.00000000 / 0.00000000");
        EXPECT_EQ(m.GetText(D::IDC_MESIAL_AXIS), "1.00000000 / 0.00000000 / 0.00000000");
        // The view turns while the dialog is open: buccal is now +x.
        LookFrom(1.0f, 0.0f);
        return true;
    });
    Run(cmd::FindReductionAreaFront, {shape});

    const std::vector<CObjPtCloud*> curves = Curves();
    ASSERT_EQ(curves.size(), 1u);
    const CObjPtCloud& curve = *curves[0];
    EXPECT_EQ(curve.GetName(), "Tooth_11");
    EXPECT_EQ(curve.GetColor(), 0x800080u);
    EXPECT_EQ(curve.GetDisplayMode(), 5);
    EXPECT_FLOAT_EQ(curve.GetPointSize(), 2.0f);
    // Masked, so other draw flags may be set as well.
    EXPECT_EQ(curve.m_cDrawFlags & 6, 6);
    // Around meridian 0 (+x), not 27 (-y).
    EXPECT_EQ(MarginMiddle(curve), 0.0f);
    EXPECT_EQ(shape->GetStatus(), "Meshed") << "the shape stays";

    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Find Area Front");
    doc.m_Undo.Undo();
    EXPECT_TRUE(Curves().empty());
}

// Five objects are selected and the three in the middle fail, each for a different reason. The
// last shape still has to get its curve, so a failure must end neither the loop nor the undo step.
TEST_F(FindAreaCommandsTest, MolarReportsEachObjectThatIsNoShapeAndGoesOn)
{
    CObjTriMesh* first = AddShape("Tooth_16");
    auto* flat = new CObjTriMesh(*first);
    flat->m_nScanGridSize = 0;   // no meridians
    doc.AddObject(nullptr, flat, 0);
    flat->SetName("NoShape");
    auto* cloud = new CObjPtCloud;
    doc.AddObject(nullptr, cloud, 0);
    cloud->SetName("Cloud");
    // A shape mesh without a wall: every normal points up.
    auto* capped = new CObjTriMesh(*first);
    // Sets the grid size explicitly, so that this mesh fails because of its normals and not for
    // want of meridians like the one before.
    capped->m_nScanGridSize = first->m_nScanGridSize;
    for (CORVAPt& p : capped->m_vPoints)
        p.nx = 0.0f, p.ny = 0.0f, p.nz = 1.0f;
    doc.AddObject(nullptr, capped, 0);
    capped->SetName("NoWall");
    CObjTriMesh* second = AddShape("Tooth_17");

    tools.services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_VERTICAL)), 70.0f);
        return true;
    });
    tools.services.ui.ExpectMessage("Error finding area in object NoShape");
    tools.services.ui.ExpectMessage("Error finding area in object Cloud");
    tools.services.ui.ExpectMessage("Error finding area in object NoWall");
    Run(cmd::FindReductionAreaMolar, {first, flat, cloud, capped, second});

    const std::vector<CObjPtCloud*> curves = Curves();
    ASSERT_EQ(curves.size(), 2u);
    // Both with the same view axes: the same curve on the same shapes.
    ASSERT_EQ(curves[0]->GetNumPoints(), curves[1]->GetNumPoints());
    // Exact comparison is intended: equal shapes and equal axes have to give identical
    // coordinates.
    for (int i = 0; i < curves[0]->GetNumPoints(); ++i)
        EXPECT_EQ(curves[0]->m_vPoints[i].x, curves[1]->m_vPoints[i].x);
    EXPECT_EQ(MarginMiddle(*curves[0]), 27.0f);
    // Only the finders that succeeded report their time.
    EXPECT_EQ(LogCount("Find reduction area molar:"), 2);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Find Area Molar");
}

TEST_F(FindAreaCommandsTest, CancelChangesNothing)
{
    CObjTriMesh* shape = AddShape("Tooth_21");
    tools.services.ui.ExpectDialog(D::IDD, [](DialogModel&) { return false; });
    Run(cmd::FindReductionAreaFront, {shape});
    EXPECT_TRUE(Curves().empty());
    std::string label;
    // -1 means that there is nothing to undo; the tests above get 1 after a successful command.
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
}

}   // namespace
