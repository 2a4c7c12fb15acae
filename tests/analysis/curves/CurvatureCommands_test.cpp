// The two curvature commands through the dispatcher and the scripted UI, with
// a recording stand-in for the colour-map tools, and the smoother's
// high-curvature pass on the estimator installed at start-up.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/CORVACurvatures.h"
#include "analysis/curves/CSpiderCurvatureDlg.h"
#include "analysis/curves/CurvatureCommands.h"
#include "analysis/curves/CurvatureDisplays.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

class RecordingDisplays final : public orvena::analysis::ICurvatureDisplays {
public:
    RecordingDisplays() : m_pPrevious(orvena::analysis::SetCurvatureDisplays(this)) {}
    ~RecordingDisplays() override { orvena::analysis::SetCurvatureDisplays(m_pPrevious); }

    struct Plot {
        std::vector<CORVAObject*> selection;
        std::vector<CSectionCurvature> records;
    };
    struct Values {
        std::vector<CORVAObject*> selection;
        std::string title;
        bool hideOthers = false;
        std::vector<float> values;
    };
    void ShowCurvaturePlot(const std::vector<CORVAObject*>& selection, std::vector<CSectionCurvature> records) override
    {
        plots.push_back({selection, std::move(records)});
    }
    void ShowValues(const std::vector<CORVAObject*>& selection, const std::string& title, bool hideOtherObjects,
                    std::vector<float> values) override
    {
        shown.push_back({selection, title, hideOtherObjects, std::move(values)});
    }

    std::vector<Plot> plots;
    std::vector<Values> shown;

private:
    orvena::analysis::ICurvatureDisplays* m_pPrevious;
};

class CurvatureCommandsTest : public ::testing::Test {
protected:
    CurvatureCommandsTest()
    {
        previousEstimate = orvena::mesh::SetVertexCurvatureFunction({});
        orvena::analysis::RegisterCurvatureCommands();
    }
    ~CurvatureCommandsTest() override
    {
        CORVADispatcher::Unregister(cmd::CurvaturePlot);
        CORVADispatcher::Unregister(cmd::VertexHeights);
        orvena::mesh::SetVertexCurvatureFunction(previousEstimate);
    }
    void Run(int id, std::vector<CORVAObject*> selection)
    {
        tools.doc.m_nCommandId = id;
        tools.doc.m_Selection1 = std::move(selection);
        DispatchCommand(&tools.doc);
    }

    orvena::mesh::VertexCurvatureFunction previousEstimate;
    orvena::test::ToolDocument tools;
};

bool SameRecords(const std::vector<CSectionCurvature>& a, const std::vector<CSectionCurvature>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].mean != b[i].mean || a[i].maxPositive != b[i].maxPositive || a[i].minNegative != b[i].minNegative ||
            a[i].minPositive != b[i].minPositive || a[i].maxNegative != b[i].maxNegative || a[i].valid != b[i].valid)
            return false;
    return true;
}

TEST_F(CurvatureCommandsTest, CurvaturePlotAsksForTheSectionsAndHandsTheRecordsToTheColourMap)
{
    RecordingDisplays displays;
    CObjTriMesh sphere = orvena::test::MakeIcosphere(3, 5.0f);
    tools.services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Spider Curvature");
        const auto& sections = m.Field(1436);
        const auto& length = m.Field(1437);
        EXPECT_EQ(sections.kind, FieldKind::Int);
        EXPECT_EQ(sections.label, "Number of Sections:");
        EXPECT_EQ(sections.number, 4.0);
        EXPECT_FALSE(sections.hasRange);
        EXPECT_EQ(length.kind, FieldKind::Float);
        EXPECT_EQ(length.label, "Length of Section:");
        EXPECT_FLOAT_EQ(static_cast<float>(length.number), 0.8f);
        EXPECT_FALSE(length.hasRange);
        m.SetInt(1436, 6);
        m.SetFloat(1437, 1.5);
        return true;
    });
    const int updates = tools.views.updates;
    Run(cmd::CurvaturePlot, {&sphere});
    EXPECT_TRUE(tools.services.ui.Done());
    ASSERT_EQ(displays.plots.size(), 1u);
    EXPECT_EQ(displays.plots[0].selection, std::vector<CORVAObject*>{&sphere});
    std::vector<CSectionCurvature> expected;
    CORVACurvatures().ComputeAllSectionCurvatures(sphere, 6, 1.5f, expected);
    EXPECT_TRUE(SameRecords(displays.plots[0].records, expected)) << "the entered count and length";
    EXPECT_EQ(tools.services.status.Texts(0), (std::vector<std::string>{"Calculating curvature...", "Ready"}));
    EXPECT_EQ(tools.views.updates, updates) << "the colour map redraws itself";

    // Cancel computes nothing; a selection that does not start with a mesh
    // asks nothing.
    tools.services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel&) { return false; });
    Run(cmd::CurvaturePlot, {&sphere});
    CObjPtCloud cloud;
    Run(cmd::CurvaturePlot, {&cloud, &sphere});
    Run(cmd::CurvaturePlot, {});
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(displays.plots.size(), 1u);
    EXPECT_EQ(tools.services.status.Texts(0).size(), 2u);
}

TEST_F(CurvatureCommandsTest, VertexHeightsShowTheNormalisedHeightsUnderTheirTitle)
{
    RecordingDisplays displays;
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(4, 3.0f);
    Run(cmd::VertexHeights, {&spike});
    ASSERT_EQ(displays.shown.size(), 1u);
    const RecordingDisplays::Values& shown = displays.shown[0];
    EXPECT_EQ(shown.selection, std::vector<CORVAObject*>{&spike});
    EXPECT_EQ(shown.title, "Curvature Plot");
    EXPECT_TRUE(shown.hideOthers);
    std::vector<float> expected(25, 0.0f);
    expected[12] = 1.0f;
    EXPECT_EQ(shown.values, expected);
    EXPECT_EQ(tools.services.status.Texts(0), (std::vector<std::string>{"Calculating curvature...", "Ready"}));

    // One height: zeros; no vertices or no mesh: no display.
    CObjTriMesh flat = orvena::test::MakeGrid(2, 2);
    Run(cmd::VertexHeights, {&flat});
    ASSERT_EQ(displays.shown.size(), 2u);
    EXPECT_EQ(displays.shown[1].values, std::vector<float>(9, 0.0f));
    CObjTriMesh empty;
    Run(cmd::VertexHeights, {&empty});
    CObjPtCloud cloud;
    Run(cmd::VertexHeights, {&cloud});
    EXPECT_EQ(displays.shown.size(), 2u);
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST_F(CurvatureCommandsTest, WithoutColourMapsTheCommandsComputeAndSaySo)
{
    tools.CaptureLog();
    CObjTriMesh grid = orvena::test::MakeGrid(3, 3);
    Run(cmd::VertexHeights, {&grid});
    tools.services.ui.ExpectDialog(CSpiderCurvatureDlg::IDD, [](DialogModel&) { return true; });
    Run(cmd::CurvaturePlot, {&grid});
    const std::string log = tools.LogText();
    EXPECT_NE(log.find("Curvature displays: not installed"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid curvatures: 16 of 16\n"), std::string::npos) << log;
}

TEST_F(CurvatureCommandsTest, SmootherFlattensWhatTheInstalledEstimateFindsCurved)
{
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, 2.0f);
    const int centre = 5 * 11 + 5;
    std::vector<float> curvature;
    CORVACurvatures().ComputeVertexCurvatures(spike, curvature, -1.0f, -1.0f);
    // A threshold at the spike's own value selects it; every flatter vertex
    // stays where it was.
    const float threshold = std::fabs(curvature[centre]);
    int flatter = 0;
    for (float v : curvature)
        flatter += std::fabs(v) < threshold ? 1 : 0;
    ASSERT_GT(flatter, spike.GetNumPoints() / 2);

    CObjTriMesh out;
    CORVASmoother smoother;
    ASSERT_EQ(smoother.SmoothHighCurvatureVertices(spike, out, 3, 3.0f, threshold), 0);
    EXPECT_LT(out.m_vPoints[centre].z, 2.0f);
    for (int v = 0; v < spike.GetNumPoints(); ++v)
        if (std::fabs(curvature[static_cast<size_t>(v)]) < threshold) {
            EXPECT_EQ(out.m_vPoints[v].x, spike.m_vPoints[v].x) << v;
            EXPECT_EQ(out.m_vPoints[v].z, spike.m_vPoints[v].z) << v;
        }

    // Without the start-up installation the pass has no estimate.
    orvena::mesh::SetVertexCurvatureFunction({});
    EXPECT_EQ(smoother.SmoothHighCurvatureVertices(spike, out, 3, 3.0f, threshold), -1);
}

}   // namespace
