// The gingiva pressure tool through its window: the copy in place of the
// source, the slider and the typed value, the weights by vertex index, and
// what OK and Cancel leave in the document and its undo step.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/CGingivaPressureDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/PointToolCommands.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using Tool = CGingivaPressureDlg;

// Keeps a copy of the source made before the tool opens, against which displacements are measured.
// The step "Earlier" is there so that a tool which begins no step of its own can be told from one
// that does.
class GingivaPressureTest : public ::testing::Test {
protected:
    GingivaPressureTest()
    {
        // 6 x 5 squares: 42 vertices in z = 0, normals +z.
        source = new CObjTriMesh(orvena::test::MakeGrid(6, 5));
        source->UpdateNormals();
        source->SetDisplayMode(4);
        tools.doc.AddObject(nullptr, source, 0);
        source->SetName("Gingiva");
        source->SetStatus("Imported");
        // Copied after the normals are computed and before any tool runs; later comparisons use
        // this copy, so they don't rely on the source staying unchanged.
        reference = *source;
        tools.doc.m_Undo.BeginStep("Earlier");
        tools.doc.m_Undo.AddCreatedObjectId(source->GetId());
    }

    Tool* Open()
    {
        auto* tool = new Tool;
        tool->SetObjectList({source});
        tool->Create(Tool::IDD);
        return tool;
    }
    // Lists the document's objects in order, so one comparison shows both what is present and that
    // nothing else is.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }
    // The position is set first and the scroll notice sent after it, since the notice doesn't
    // carry the position and the tool has to read it from the slider.
    void Slide(Tool* tool, int position)
    {
        tool->GetWindow()->SetSliderPos(Tool::IDC_PRESSURE_SLIDER, position);
        tool->OnCommand(Tool::IDC_PRESSURE_SLIDER, NotifyScroll);
    }
    // Typed text takes effect when the field loses the focus, so setting it alone would change
    // nothing.
    void Type(Tool* tool, const std::string& text)
    {
        tool->GetWindow()->SetItemText(Tool::IDC_PRESSURE_EDIT, text);
        tool->OnCommand(Tool::IDC_PRESSURE_EDIT, NotifyKillFocus);
    }
    std::string Field(Tool* tool) const { return tool->GetWindow()->GetItemText(Tool::IDC_PRESSURE_EDIT); }
    int Slider(Tool* tool) const { return tool->GetWindow()->GetSliderPos(Tool::IDC_PRESSURE_SLIDER); }
    // The working mesh's displacement of vertex i along z.
    float Lift(const Tool* tool, int i) const
    {
        // Measured from the untouched copy, so the result is the total displacement, not the
        // change since the last value.
        return tool->workingMesh->m_vPoints[static_cast<size_t>(i)].z - reference.m_vPoints[static_cast<size_t>(i)].z;
    }

    orvena::test::ToolDocument tools;
    CObjTriMesh* source = nullptr;
    CObjTriMesh reference;
};

TEST_F(GingivaPressureTest, TheCopyTakesTheSourcesPlaceAtOnce)
{
    Tool* tool = Open();
    ASSERT_NE(tool->workingMesh, nullptr);
    // The source has left the list: the copy replaces it as soon as the tool opens, not only on
    // OK.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{tool->workingMesh});
    EXPECT_EQ(tool->workingMesh->GetName(), "Gingiva");
    EXPECT_EQ(tool->workingMesh->GetStatus(), "Adjusted");
    EXPECT_EQ(tool->workingMesh->GetDisplayMode(), 4);
    EXPECT_EQ(tool->workingMesh->GetNumPoints(), 42);
    EXPECT_EQ(Field(tool), "0.000");
    // The slider runs from 0 to 200, and its middle stands for the value 0.
    EXPECT_EQ(Slider(tool), 100);
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Adjust Gingiva Pressure");
    ASSERT_EQ(tool->initialPoints->GetNumPoints(), 42);
    // The tags of the initial points hold the weights, which repeat every 20 vertices: vertex 41
    // takes Weights[1].
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(tool->initialPoints->m_vPoints[static_cast<size_t>(i)].tag,
                  Tool::Weights[static_cast<size_t>(i % 20)]);
    EXPECT_FALSE(tool->modified);
    tool->OnCancel();
}

TEST_F(GingivaPressureTest, SliderPositionsGiveTheirValuesAndTheWeightsByIndex)
{
    Tool* tool = Open();
    struct Row {
        int position;
        float value;
        const char* text;
    };
    // The value is (position - 100) / 200, so 150 gives 0.25 and 0 gives -0.5. The last row
    // returns to 0, where the displacement must vanish again.
    for (const Row& r :
         {Row{200, 0.5f, "0.500"}, Row{0, -0.5f, "-0.500"}, Row{150, 0.25f, "0.250"}, Row{100, 0.0f, "0.000"}}) {
        Slide(tool, r.position);
        EXPECT_FLOAT_EQ(tool->value, r.value) << r.position;
        EXPECT_EQ(Field(tool), r.text);
        // Every 20 vertices: 9 and 10 move by the full value, 0 and 19 not.
        for (int i : {0, 9, 10, 19, 20, 29, 30, 39, 40})
            EXPECT_NEAR(Lift(tool, i), Tool::Weights[static_cast<size_t>(i % 20)] * r.value / 1000.0f, 1e-6f) << i;
    }
    Slide(tool, 150);
    Slide(tool, 120);
    // Position 120 stands for 0.1. If values added up, the earlier 0.25 would make it 0.35.
    EXPECT_NEAR(Lift(tool, 9), 0.1f, 1e-6f) << "a value replaces the previous one";
    // A weight of 259 at the value 0.1 gives 259 x 0.1 / 1000 = 0.0259.
    EXPECT_NEAR(Lift(tool, 3), 0.0259f, 1e-6f);
    // Box and normals follow the moved vertices.
    float box[6];
    tool->workingMesh->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // Entries 5 and 4 are the top and bottom in z: the full-weight vertices reach 0.1 and those of
    // weight 0 stay on the plane.
    EXPECT_NEAR(box[5], 0.1f, 1e-6f);
    EXPECT_NEAR(box[4], 0.0f, 1e-6f);
    EXPECT_LT(tool->workingMesh->m_vTriangles[0].nz, 1.0f);
    // The normals are those of a full recomputation, bit for bit.
    CObjTriMesh recomputed;
    recomputed = *tool->workingMesh;
    recomputed.UpdateNormals(false);
    // Compared with EXPECT_EQ and no tolerance, so an update that reaches the normals by another
    // order of additions could fail here.
    for (size_t i = 0; i < recomputed.m_vPoints.size(); ++i) {
        EXPECT_EQ(recomputed.m_vPoints[i].nx, tool->workingMesh->m_vPoints[i].nx) << i;
        EXPECT_EQ(recomputed.m_vPoints[i].nz, tool->workingMesh->m_vPoints[i].nz) << i;
    }
    for (size_t t = 0; t < recomputed.m_vTriangles.size(); ++t)
        EXPECT_EQ(recomputed.m_vTriangles[t].ny, tool->workingMesh->m_vTriangles[t].ny) << t;
    tool->OnCancel();
}

TEST_F(GingivaPressureTest, TypedValuesInRangeMoveTheSliderOthersAreRefused)
{
    Tool* tool = Open();
    // A decimal comma is accepted like a point.
    Type(tool, "0,123");
    EXPECT_FLOAT_EQ(tool->value, 0.123f);
    // 0.123 falls on 124.6, and the slider takes the whole part. The value itself keeps 0.123 and
    // isn't rounded to a slider position.
    EXPECT_EQ(Slider(tool), 124);
    EXPECT_NEAR(Lift(tool, 10), 0.123f, 1e-6f);
    // The limits belong to the range: -0.5 is taken, while -0.5001 below is refused.
    Type(tool, "-0.5");
    EXPECT_EQ(Slider(tool), 0);

    // Gives the refused entries a known value to return to; 0.2 stands at position 140.
    Type(tool, "0.2");
    for (const char* text : {"0.6", "-0.5001", "abc", "", "nan", "inf"}) {
        tools.services.ui.ExpectMessage("Please enter a number between -0.500 and 0.500");
        Type(tool, text);
        EXPECT_TRUE(tools.services.ui.Done()) << text;
        // A refused entry must leave value, text, slider and mesh all at 0.2, so each one is
        // checked.
        EXPECT_FLOAT_EQ(tool->value, 0.2f) << text;
        EXPECT_EQ(Field(tool), "0.200") << text;
        EXPECT_EQ(Slider(tool), 140) << text;
        EXPECT_NEAR(Lift(tool, 9), 0.2f, 1e-6f) << text;
    }
    tool->OnCancel();
}

TEST_F(GingivaPressureTest, CancelAfterChangesBringsTheSourceBackWithoutAnUndoStep)
{
    Tool* tool = Open();
    Slide(tool, 180);
    tool->OnCancel();
    // Compares pointers, so it must be the original object that returns and not an equal copy.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    for (size_t i = 0; i < reference.m_vPoints.size(); ++i)
        EXPECT_EQ(source->m_vPoints[i].z, reference.m_vPoints[i].z);
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1) << "nothing to undo from the tool";
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST_F(GingivaPressureTest, OkWithoutAnyAppliedValueAlsoRestoresTheSource)
{
    Tool* tool = Open();
    // Typing the value that is already there doesn't count as applied, so OK ends like Cancel and
    // leaves no step.
    Type(tool, "0");
    tool->OnOK();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    std::string label;
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1);
}

TEST_F(GingivaPressureTest, OkAfterAnAppliedValueKeepsTheCopyAsOneUndoStep)
{
    Tool* tool = Open();
    // Moves to 0.3 and back to 0. What counts for OK is that a value was applied, not whether the
    // shape differs in the end.
    Slide(tool, 160);
    Slide(tool, 100);
    // Fetched before OnOK, as the tool must not be asked afterwards.
    CObjTriMesh* copy = tool->workingMesh;
    tool->OnOK();
    // Back at 0 the copy equals the source, yet the value was applied.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{copy});
    for (size_t i = 0; i < reference.m_vPoints.size(); ++i)
        EXPECT_EQ(copy->m_vPoints[i].z, reference.m_vPoints[i].z);
    std::string label;
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Adjust Gingiva Pressure");
    // One undo exchanges the copy for the source again.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
}

TEST_F(GingivaPressureTest, WithoutAMeshTheToolChangesNothing)
{
    // A point cloud is no mesh the tool can work on. It lives on the stack and isn't added to the
    // document, so nothing may take ownership of it.
    CObjPtCloud cloud;
    auto* tool = new Tool;
    tool->SetObjectList({&cloud});
    tool->Create(Tool::IDD);
    EXPECT_EQ(tool->workingMesh, nullptr);
    // With workingMesh null, the slider and OK must still be handled without touching the
    // document.
    Slide(tool, 200);
    tool->OnOK();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    // The label is still the fixture's, so the tool began no step.
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Earlier");
}

TEST_F(GingivaPressureTest, TheDispatcherOpensTheShownToolOnTheSelection)
{
    orvena::document::RegisterPointToolDispatch();
    tools.doc.m_nCommandId = cmd::AdjustGingivaPressure;
    tools.doc.m_Selection1 = {source};
    DispatchCommand(&tools.doc);
    auto* tool = dynamic_cast<Tool*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(tool->GetTemplateId(), Tool::IDD);
    tool->OnCancel();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
    // Registration is shared by the whole process, so the entries are taken out again to keep them
    // from reaching other tests.
    for (int id :
         {cmd::MovePoints, cmd::CrossSectionTool, cmd::SliceObjects, cmd::GreyvalueProfile, cmd::AdjustGingivaPressure})
        CORVADispatcher::Unregister(id);
}

}   // namespace
