// The curvature commands through the dispatcher and the scripted UI, opening
// the colour-map tools, and the smoother's high-curvature pass on the
// estimator installed at start-up.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/CCurvPlotDlg.h"
#include "analysis/curves/CCurvaturePlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "analysis/curves/CORVACurvatures.h"
#include "analysis/curves/CSpiderCurvatureDlg.h"
#include "analysis/curves/CurvatureCommands.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

// Shared set-up: a scripted document with its views, plus the curvature commands registered for
// the length of one test. The commands and the vertex estimate are global state, so whatever the
// constructor puts in place the destructor takes out again.
class CurvatureCommandsTest : public ::testing::Test {
protected:
    CurvatureCommandsTest()
    {
        // Installing an empty function hands back the one that was there, kept for the destructor.
        // The slot is emptied before the registration, so an estimate found later in a test is the
        // one RegisterCurvatureCommands installed.
        previousEstimate = orvena::mesh::SetVertexCurvatureFunction({});
        orvena::analysis::RegisterCurvatureCommands();
    }
    ~CurvatureCommandsTest() override
    {
        CORVADispatcher::Unregister(cmd::CurvaturePlot);
        CORVADispatcher::Unregister(cmd::VertexHeights);
        CORVADispatcher::Unregister(cmd::CurvaturePlotCloud);
        // Puts back what was installed before the test, also when the test itself has emptied the
        // slot.
        orvena::mesh::SetVertexCurvatureFunction(previousEstimate);
    }
    // Plays a user who selects objects and then picks a command. The id and the selection are both
    // read from the document, so they must be set before the dispatch. The selection is replaced,
    // not added to: an empty list means nothing is selected.
    void Run(int id, std::vector<CORVAObject*> selection)
    {
        tools.doc.m_nCommandId = id;
        tools.doc.m_Selection1 = std::move(selection);
        DispatchCommand(&tools.doc);
    }

    // The tool the last command left current, as T (null when it is none).
    template <class T>
    T* Current()
    {
        // The cast also gives null when a tool of another type is current, so a non-null result
        // proves the kind of tool as well as its presence.
        return dynamic_cast<T*>(tools.views.Current());
    }

    orvena::mesh::VertexCurvatureFunction previousEstimate;
    orvena::test::ToolDocument tools;
};

// Runs the whole path: dialog, computation, colour map, Escape, and then the cases in which no
// tool may open.
TEST_F(CurvatureCommandsTest, CurvaturePlotAsksForTheSectionsAndOpensTheColourMap)
{
    CObjTriMesh sphere = orvena::test::MakeIcosphere(3, 5.0f);
    sphere.SetName("Sphere");
    tools.services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Spider Curvature");
        // The fields are looked up by plain number here, so the test holds the control ids
        // themselves and not just their names.
        const auto& sections = m.Field(1436);
        const auto& length = m.Field(1437);
        EXPECT_EQ(sections.kind, FieldKind::Int);
        EXPECT_EQ(sections.label, "Number of Sections:");
        EXPECT_EQ(sections.number, 4.0);
        EXPECT_FALSE(sections.hasRange);
        EXPECT_EQ(length.kind, FieldKind::Float);
        EXPECT_EQ(length.label, "Length of Section:");
        // The model's number is narrowed to float first, because 0.8f widened to double is not
        // equal to the double 0.8.
        EXPECT_FLOAT_EQ(static_cast<float>(length.number), 0.8f);
        EXPECT_FALSE(length.hasRange);
        // Both answers differ from the preset of 4 and 0.8, so results that match 6 and 1.5 can't
        // come from the preset.
        m.SetInt(1436, 6);
        m.SetFloat(1437, 1.5);
        return true;
    });
    Run(cmd::CurvaturePlot, {&sphere});
    EXPECT_TRUE(tools.services.ui.Done());
    auto* plot = Current<CCurvaturePlotDlg>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetObjectList(), std::vector<CORVAObject*>{&sphere});
    ASSERT_NE(plot->GetWindow(), nullptr);
    EXPECT_EQ(plot->GetWindow()->GetCaption(), "Curvatures");
    EXPECT_TRUE(plot->GetWindow()->IsVisible());
    // The reference is computed directly on the same mesh with the entered 6 and 1.5. Both sides
    // run the same calculation on the same input, so the means are compared exactly, and just
    // where the vertex is valid.
    std::vector<CSectionCurvature> expected;
    CORVACurvatures().ComputeAllSectionCurvatures(sphere, 6, 1.5f, expected);
    ASSERT_EQ(plot->GetValid().size(), expected.size()) << "the entered count and length";
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(plot->GetValid()[i], expected[i].valid) << i;
        if (expected[i].valid) {
            ASSERT_EQ(plot->GetVector(CCurvaturePlotDlg::vecAverage)[i], expected[i].mean) << i;
        }
    }
    EXPECT_EQ(plot->GetCurrent(), CCurvaturePlotDlg::vecMax);
    EXPECT_EQ(sphere.GetVisible(), 0) << "the colour map draws the mesh itself";
    EXPECT_EQ(tools.services.status.Texts(0), (std::vector<std::string>{"Calculating curvature...", "Ready"}));
    // Escape ends the tool: no tool is current afterwards and the sphere, hidden while the map
    // drew it, is visible again.
    plot->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(sphere.GetVisible(), 1);

    // Cancel computes nothing, and the view update follows the call; a
    // selection that does not start with a mesh asks nothing.
    tools.services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel&) { return false; });
    // The counter runs on through the whole test, so the count before the call is subtracted to
    // get this call's updates alone.
    const int updates = tools.views.updates;
    Run(cmd::CurvaturePlot, {&sphere});
    EXPECT_EQ(tools.views.updates - updates, 1);
    CObjPtCloud cloud;
    Run(cmd::CurvaturePlot, {&cloud, &sphere});
    Run(cmd::CurvaturePlot, {});
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), nullptr);
}

// Covers the height display for a spike, a flat grid, an empty mesh and a selection without a
// mesh.
TEST_F(CurvatureCommandsTest, VertexHeightsShowTheNormalisedHeightsUnderTheirTitle)
{
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(4, 3.0f);
    Run(cmd::VertexHeights, {&spike});
    auto* display = Current<CDisplayConfValDlg>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetObjectList(), std::vector<CORVAObject*>{&spike});
    EXPECT_EQ(display->Title, "Curvature Plot");
    EXPECT_EQ(display->GetWindow()->GetCaption(), "Curvature Plot");
    EXPECT_FALSE(display->GetWindow()->IsVisible()) << "the panel stays hidden";
    EXPECT_TRUE(display->HideOthers);
    EXPECT_FALSE(display->ZeroAsWhite);
    // Four cells a side give 5 x 5 = 25 vertices, and the middle one is 2 * 5 + 2 = 12. Its height
    // of 3 is the top of the range 0 to 3, so it maps to 1 and the flat rest to 0.
    std::vector<float> expected(25, 0.0f);
    expected[12] = 1.0f;
    EXPECT_EQ(display->GetValues(), expected);
    EXPECT_EQ(tools.services.status.Texts(0), (std::vector<std::string>{"Calculating curvature...", "Ready"}));
    display->OnKeyDown(VirtualKeyEscape, 1, 0);

    // One height: zeros; no vertices or no mesh: no display.
    CObjTriMesh flat = orvena::test::MakeGrid(2, 2);
    // With one height the range is zero, and dividing by it would give no usable number. The 3 x 3
    // = 9 vertices must come out as plain zeros.
    Run(cmd::VertexHeights, {&flat});
    display = Current<CDisplayConfValDlg>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetValues(), std::vector<float>(9, 0.0f));
    display->OnKeyDown(VirtualKeyEscape, 1, 0);
    CObjTriMesh empty;
    // No tool is closed between this run and the check for a current tool further down, so that
    // one check covers the empty mesh and the cloud.
    Run(cmd::VertexHeights, {&empty});
    CObjPtCloud cloud;
    const int updates = tools.views.updates;
    Run(cmd::VertexHeights, {&cloud});
    EXPECT_EQ(tools.views.updates - updates, 1) << "the view update follows the call";
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST_F(CurvatureCommandsTest, CurvaturePlotOnACloudOpensCurvaturePlotOne)
{
    // Forty points fill 8 columns and 5 rows one unit apart: i = 13 lands at x = 5, y = 1. Each
    // point's nearest neighbour is therefore at distance 1, which is the average expected below.
    CObjPointCloud cloud(1, 1);
    for (int i = 0; i < 40; ++i)
        cloud.AddNewPoint(static_cast<float>(i % 8), static_cast<float>(i / 8), 0.0f);
    cloud.ComputeBoundingBox();
    CObjTriMesh grid = orvena::test::MakeGrid(2, 2);
    // Nothing selected opens nothing; another kind first opens the tool
    // with nothing to plot, and "Calculate" there changes nothing.
    Run(cmd::CurvaturePlotCloud, {});
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The first selected object decides: the cloud in second place is not picked up, so the tool
    // opens without points.
    Run(cmd::CurvaturePlotCloud, {&grid, &cloud});
    auto* empty = Current<CCurvPlotDlg>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetWindow()->IsVisible());
    // Sends the button's click straight to the tool. With no points it must stay idle rather than
    // start a calculation.
    empty->OnCommand(CCurvPlotDlg::IDC_CALCULATE, NotifyClicked);
    EXPECT_EQ(empty->GetState(), CCurvPlotDlg::stateIdle);
    EXPECT_EQ(empty->GetPlot().GetPointCount(), 0);
    empty->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    Run(cmd::CurvaturePlotCloud, {&cloud});
    auto* plot = Current<CCurvPlotDlg>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetWindow()->GetCaption(), "Curvature Plot I");
    EXPECT_TRUE(plot->GetWindow()->IsVisible());
    EXPECT_EQ(plot->GetPlot().GetPointCount(), 40);
    EXPECT_FLOAT_EQ(plot->GetAveragePointDistance(), 1.0f);
    plot->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST_F(CurvatureCommandsTest, CurvaturePlotLogsTheInvalidVerticesAndGreysThem)
{
    tools.CaptureLog();
    CObjTriMesh grid = orvena::test::MakeGrid(3, 3);
    // Accepts without writing a field, so the preset values are the ones used.
    tools.services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::CurvaturePlot, {&grid});
    const std::string log = tools.LogText();
    EXPECT_NE(log.find("Invalid curvatures: 16 of 16\n"), std::string::npos) << log;
    auto* plot = Current<CCurvaturePlotDlg>();
    ASSERT_NE(plot, nullptr);
    const std::vector<float>& rgb = plot->GetColours();
    // Three floats per vertex, and MakeGrid(3, 3) has 4 x 4 = 16 of them, hence 48. Equal red,
    // green and blue make the grey that marks an invalid vertex.
    ASSERT_EQ(rgb.size(), 3u * 16u);
    for (size_t i = 0; i < rgb.size(); ++i)
        EXPECT_EQ(rgb[i], 0.75f) << i;
    plot->OnKeyDown(VirtualKeyEscape, 1, 0);
}

// Estimates the curvature directly to choose a threshold, then lets the smoother find the same
// vertices through the installed function. The two agree just as long as that function yields the
// values computed here.
TEST_F(CurvatureCommandsTest, SmootherFlattensWhatTheInstalledEstimateFindsCurved)
{
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, 2.0f);
    // Ten cells give 11 vertices a row, so row 5, column 5 is index 60, the tip of the spike.
    const int centre = 5 * 11 + 5;
    std::vector<float> curvature;
    CORVACurvatures().ComputeVertexCurvatures(spike, curvature, -1.0f, -1.0f);
    // A threshold at the spike's own value selects it; every flatter vertex
    // stays where it was.
    const float threshold = std::fabs(curvature[centre]);
    // Counts the vertices that must stay put. Unless they are more than half of the 121, the
    // comparison loop below would prove little.
    int flatter = 0;
    for (float v : curvature)
        flatter += std::fabs(v) < threshold ? 1 : 0;
    ASSERT_GT(flatter, spike.GetNumPoints() / 2);

    CObjTriMesh out;
    CORVASmoother smoother;
    ASSERT_EQ(smoother.SmoothHighCurvatureVertices(spike, out, 3, 3.0f, threshold), 0);
    // The tip was built at height 2, so a smaller z shows that the pass pulled it down.
    EXPECT_LT(out.m_vPoints[centre].z, 2.0f);
    for (int v = 0; v < spike.GetNumPoints(); ++v)
        if (std::fabs(curvature[static_cast<size_t>(v)]) < threshold) {
            // Exact equality is meant: an unselected vertex is to be copied, not recomputed to
            // nearly the same place.
            EXPECT_EQ(out.m_vPoints[v].x, spike.m_vPoints[v].x) << v;
            EXPECT_EQ(out.m_vPoints[v].z, spike.m_vPoints[v].z) << v;
        }

    // Without the start-up installation the pass has no estimate.
    orvena::mesh::SetVertexCurvatureFunction({});
    // A missing estimate is reported as -1, against 0 for a finished pass. The destructor
    // reinstalls the earlier function, so emptying the slot does not reach other tests.
    EXPECT_EQ(smoother.SmoothHighCurvatureVertices(spike, out, 3, 3.0f, threshold), -1);
}

}   // namespace
