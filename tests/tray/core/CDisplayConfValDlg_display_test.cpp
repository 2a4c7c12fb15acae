/*
 * Covers two separate things: how CDisplayConfValDlg passes its settings on, and how CORVAMeshing
 * reports a cloud that is too small. The dialog collects objects, title and values through its
 * setters, and Create forwards them to the display installed at that moment, here a recorder whose
 * fields are compared afterwards.
 */
#include "tray/core/CDisplayConfValDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/curves/CurvatureDisplays.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MonitorCapture.h"

namespace {

// Stands in for the real display and keeps the arguments of the last ShowValues call, with a
// counter that tells one call from none or several.
class RecordingDisplays : public orvena::analysis::ICurvatureDisplays {
public:
    void ShowCurvaturePlot(const std::vector<CORVAObject*>&, std::vector<CSectionCurvature>) override {}
    void ShowValues(const std::vector<CORVAObject*>& selection, const std::string& title, bool hideOtherObjects,
                    std::vector<float> values) override
    {
        ++calls;
        shownSelection = selection;
        shownTitle = title;
        hidden = hideOtherObjects;
        shownValues = std::move(values);
    }
    int calls = 0;
    std::vector<CORVAObject*> shownSelection;
    std::string shownTitle;
    // Starts as true so that the false expected later must have come from the dialog.
    bool hidden = true;
    std::vector<float> shownValues;
};

TEST(CDisplayConfValDlg, HandsObjectsTitleAndValuesToTheInstalledDisplay)
{
    orvena::test::MonitorCapture log;
    CObjTriMesh mesh;
    CDisplayConfValDlg dialog;
    dialog.SetObjectList({&mesh});
    dialog.SetTitle("Show Undercuts");
    dialog.SetZeroValuesWhite(true);
    dialog.SetValues({0.0f, -1.5f});

    // Without a display nothing opens, and the log says so.
    EXPECT_FALSE(dialog.Create(CDisplayConfValDlg::TemplateId));
    EXPECT_TRUE(log.Contains("Curvature displays"));

    RecordingDisplays displays;
    orvena::analysis::ICurvatureDisplays* previous = orvena::analysis::SetCurvatureDisplays(&displays);
    // With a display installed, a foreign template number must still be refused, and without a
    // call to the display.
    EXPECT_FALSE(dialog.Create(368));
    EXPECT_EQ(displays.calls, 0);
    EXPECT_TRUE(dialog.Create(CDisplayConfValDlg::TemplateId));
    // The recorder lives on the stack of this test, so the former display goes back before the
    // first ASSERT that could leave the function.
    orvena::analysis::SetCurvatureDisplays(previous);
    ASSERT_EQ(displays.calls, 1);
    EXPECT_EQ(displays.shownSelection, std::vector<CORVAObject*>{&mesh});
    EXPECT_EQ(displays.shownTitle, "Show Undercuts");
    EXPECT_FALSE(displays.hidden);
    EXPECT_EQ(displays.shownValues, (std::vector<float>{0.0f, -1.5f}));
    EXPECT_TRUE(dialog.GetZeroValuesWhite());
}

// Four points give at most two triangles, fewer than a part of the cloud
// meshing needs: it fails and leaves its output empty.
TEST(CORVAMeshing, MeshCloudOfFourPointsFailsWithMinusOne)
{
    CObjPtCloud cloud;
    for (int i = 0; i < 4; ++i) {
        // Gives the corners (0,0), (1,0), (0,1) and (1,1) of a unit square in the plane z = 0.
        const float p[3] = {static_cast<float>(i % 2), static_cast<float>(i / 2), 0.0f};
        cloud.m_vPoints.push_back(CORVAPt::At(p));
    }
    CObjTriMesh mesh;
    CORVAMeshing meshing;
    EXPECT_EQ(meshing.MeshCloud(cloud, 4.0f, 2.0943952f, -1.0f, 0, mesh, 0, 1), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    // The input cloud must come through the failure with its points intact.
    EXPECT_EQ(cloud.GetNumPoints(), 4);
}

}   // namespace
