// The point distance tools: two picks in 3D, a drag in the screen plane in
// 2D, and how the dispatcher opens them on the selection.

#include <gtest/gtest.h>

#include <string>

#include "analysis/inspection/CEdit2DDistanceMeasureDlg.h"
#include "analysis/inspection/CEditDistanceMeasureDlg.h"
#include "analysis/inspection/MeasuringTools.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;

TEST(PointDistance3D, TwoPicksMeasureTheDistanceAndAThirdStartsAgain)
{
    orvena::test::ToolDocument tools;
    tools.CaptureLog();
    CObjTriMesh jaw = orvena::test::MakeTetrahedron();
    jaw.SetName("Jaw");
    auto* tool = new CEditDistanceMeasureDlg;
    tool->SetObjectList({&jaw});
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);

    // From p1 to p2 the steps are 3, -4 and 0, so the distance is 5. The minus sign in y shows
    // that the readout gives the parts without sign, as 4.00000.
    const float p1[3] = {1.0f, 2.0f, 3.0f}, p2[3] = {4.0f, -2.0f, 3.0f}, p3[3] = {0.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(&jaw, 0, 0, p1, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "Object Name: Jaw,  X: 1.00000 mm, Y: 2.00000 mm, Z: 3.00000 mm");
    tool->OnObjectPicked(&jaw, 0, 0, p2, MouseKeyLeft);
    const std::string distance = "Point Distance: 5.00000 mm (X: 3.00000 mm, Y: 4.00000 mm, Z: 0.00000 mm)";
    EXPECT_EQ(tool->readout, distance);
    // The finished distance also goes to the log as a line of its own, with the same text as the
    // readout.
    EXPECT_NE(tools.LogText().find(distance + "\n"), std::string::npos);
    // The third pick clears the full pair, so the readout goes back to a single position and the
    // count to 1.
    tool->OnObjectPicked(&jaw, 0, 0, p3, MouseKeyLeft);
    EXPECT_EQ(tool->pickCount, 1);
    EXPECT_EQ(tool->readout, "Object Name: Jaw,  X: 0.00000 mm, Y: 0.00000 mm, Z: 0.00000 mm");
    // A double click ends this tool, and the document must not be left marked as busy.
    tool->OnLButtonDblClk(MouseKeyLeft, 5, 5);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.m_nBusy, 0);
}

TEST(PointDistance2D, ADragMeasuresInTheScreenPlaneAtTheStartingScale)
{
    orvena::test::ToolDocument tools;
    auto& main = tools.views.Main();
    // Two millimetres per pixel.
    main.LookDownZ(0.0f, 0.0f, 100.0f, 100, 100);
    auto* tool = new CEdit2DDistanceMeasureDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(main.GetInteractionMode(), 1) << "the tool owns the mouse";
    // The picture is kept while the tool is open, so a drag can redraw the line over it.
    EXPECT_TRUE(main.HasCachedFrame());
    EXPECT_NEAR(tool->scaleX, 2.0f, 1e-5f);
    EXPECT_NEAR(tool->scaleY, 2.0f, 1e-5f);

    // The move comes before any button press, so there is no starting point to measure from and
    // the readout has to stay empty.
    tool->OnMouseMove(30, 30, 0);
    EXPECT_TRUE(tool->readout.empty()) << "no measurement before the press";
    tool->OnLButtonDown(10, 10, MouseKeyLeft);
    const int redraws = main.redraws;
    // The mouse went 3 pixels across and 4 up. At 2 millimetres per pixel that is 6 and 8, and the
    // distance is 10. The upward step is shown without its sign.
    tool->OnMouseMove(13, 6, MouseKeyLeft);
    EXPECT_EQ(tool->readout, "Point Distance: 10.00000 mm (X: 6.00000 mm, Y: 8.00000 mm)");
    EXPECT_GT(main.redraws, redraws);
    // Ending the tool gives back what it took: the kept picture is dropped and the interaction
    // mode returns to 0.
    tool->OnLButtonDblClk(MouseKeyLeft, 13, 6);
    EXPECT_FALSE(main.HasCachedFrame());
    EXPECT_EQ(main.GetInteractionMode(), 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST(MeasuringToolDispatch, TheDispatcherOpensTheToolsOnTheSelectionWithoutRedrawing)
{
    orvena::test::ToolDocument tools;
    orvena::analysis::RegisterMeasuringToolDispatch();
    CObjTriMesh jaw = orvena::test::MakeTetrahedron();
    for (int id : {cmd::PointDistance3D, cmd::PointDistance2D}) {
        tools.doc.m_nCommandId = id;
        tools.doc.m_Selection1 = {&jaw};
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        CORVAInteractionElement* tool = tools.views.Current();
        ASSERT_NE(tool, nullptr) << id;
        EXPECT_EQ(tool->objects, std::vector<CORVAObject*>{&jaw});
        // Only the 2D tool redraws, once, as it freezes the picture.
        EXPECT_EQ(tools.views.updates, updates + (id == cmd::PointDistance2D ? 1 : 0)) << "redraw off";
        // Holds in both directions: the 3D command has to open the 3D tool, and the 2D command
        // must not.
        EXPECT_EQ(id == cmd::PointDistance3D, dynamic_cast<CEditDistanceMeasureDlg*>(tool) != nullptr);
        // Each tool is ended before the next dispatch, so the current tool checked in the next
        // pass is the new one.
        tool->Cancel();
    }
    CORVADispatcher::Unregister(cmd::PointDistance3D);
    CORVADispatcher::Unregister(cmd::PointDistance2D);
}

}   // namespace
