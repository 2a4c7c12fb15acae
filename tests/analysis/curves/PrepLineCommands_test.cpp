// The preparation-line commands bound by the analysis library: the stump
// detection's run the detection on the selection and open its view, adding
// no object; "Find Base" adds the base of the selected inlay cloud; the
// radial-section inlay detection opens its viewer or names the cavity; the
// guide-curve inlay detection's open their views or add the estimated line.

#include "analysis/curves/PrepLineCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "document/CORVADispatcher.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "support/CavityShapes.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

// A stump in the document, and the detections bound.
CObjTriMesh* AddStump(orvena::test::ToolDocument& tools)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 96, 0.08f));
    mesh->SetName("Stump");
    // The box is computed before the mesh goes to the document. After AddObject the helper hands
    // back the raw pointer for selecting the stump, and no test deletes it.
    mesh->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, mesh, 0);
    // Registration takes no document and Unregister is a static call, so the bindings are not tied
    // to the ToolDocument. A test that uses this helper takes its commands off again at its end.
    orvena::analysis::RegisterPrepLineDispatch();
    return mesh;
}

TEST(PrepLineCommands, EachCommandOpensItsViewOnTheSelectedStump)
{
    // One document and one stump serve the three commands in turn. An object added by an early
    // pass would therefore still raise the count in a later one.
    orvena::test::ToolDocument tools;
    CObjTriMesh* mesh = AddStump(tools);
    struct Case {
        int command;
        bool undercuts;
    };
    for (const Case c :
         {Case{orvena::analysis::DetectPrepLineDebug, false}, Case{orvena::analysis::DisplayStumpUndercuts, true},
          Case{orvena::analysis::DetectPrepLineBlackDebug, false}}) {
        SCOPED_TRACE(c.command);
        // DispatchCommand receives nothing but the document, so both the selection and the command
        // id have to be in place before the call.
        tools.doc.m_Selection1 = {mesh};
        tools.doc.m_nCommandId = c.command;
        // The counter runs on through the passes, so the check below compares the difference from
        // this value and not the total.
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        EXPECT_TRUE(tools.services.ui.Done());
        // The view's own update as it opens, and the case's: the detection's
        // call leaves the switch.
        EXPECT_EQ(tools.views.updates - updates, 2);
        EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
        // A dynamic_cast of a null pointer gives null, so the assertion below covers both a view
        // that did not open and one that is no CInteractionDlg.
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr);
        if (c.undercuts)
            EXPECT_NE(dynamic_cast<CPLUndercutDlg*>(tool), nullptr);
        else
            EXPECT_NE(dynamic_cast<CPLDebugDlg*>(tool), nullptr);
        // The view is closed within the pass. If it stayed open, the next pass could find this
        // view in Current() and take it for the one its own command opened.
        tool->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
    }
    // Takes off the three ids dispatched above, so that these bindings do not reach a test that
    // runs later in the same process.
    for (const int id : {orvena::analysis::DetectPrepLineDebug, orvena::analysis::DisplayStumpUndercuts,
                         orvena::analysis::DetectPrepLineBlackDebug})
        CORVADispatcher::Unregister(id);
}

TEST(PrepLineCommands, FindBaseAddsTheBaseOfTheSelectedCloudInOneUndoStep)
{
    orvena::test::ToolDocument tools;
    auto* cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(orvena::test::CavityShape{}, 0.05f));
    cloud->SetName("Cavity");
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    orvena::analysis::RegisterPrepLineDispatch();
    tools.doc.m_Selection1 = {cloud};
    tools.doc.m_nCommandId = orvena::analysis::FindInlayBase;
    DispatchCommand(&tools.doc);
    EXPECT_TRUE(tools.services.ui.Done());
    // Three objects are the cloud itself, the base curve and the base direction. This is an
    // assertion because the lines below follow GetNext() twice without testing for null.
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 3);
    // The cloud was added before the dispatch and stays first, so the results are expected behind
    // it, the curve before the direction line.
    CORVAObject* curve = tools.doc.GetObjects().GetFirst()->GetNext();
    EXPECT_EQ(curve->GetStatus(), "Base curve");
    EXPECT_NE(dynamic_cast<CObjLine*>(curve->GetNext()), nullptr);
    EXPECT_EQ(curve->GetNext()->GetStatus(), "Base dir");
    std::string label;
    // GetLabel returns 1 here, where a step can be undone, and fills in the label. With nothing to
    // undo it returns -1, as the radial-section test expects.
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Find Base");
    // A single Undo has to remove both results. Had the curve and the line been recorded as two
    // steps, one call would leave two objects instead of one.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    CORVADispatcher::Unregister(orvena::analysis::FindInlayBase);
}

TEST(PrepLineCommands, TheRadialSectionCommandsOpenTheViewerOrNameTheCavityAndChangeNothing)
{
    orvena::test::ToolDocument tools;
    auto* cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(orvena::test::CavityShape{}, 0.2f));
    cloud->SetName("Cavity");
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    orvena::analysis::RegisterPrepLineDispatch();
    for (const int command : {orvena::analysis::DetectInlayRadialDebug, orvena::analysis::DetectInlayRadial}) {
        SCOPED_TRACE(command);
        // This flag decides three expectations of the pass: whether a message is due, whether two
        // updates or one are counted, and whether a viewer has to be open.
        const bool debug = command == orvena::analysis::DetectInlayRadialDebug;
        // The message is shown during the dispatch, so it has to be announced before it. Its last
        // word is the name given to the cloud above.
        if (!debug)
            tools.services.ui.ExpectMessage("Could not find prepline in object Cavity");
        tools.doc.m_Selection1 = {cloud};
        tools.doc.m_nCommandId = command;
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        EXPECT_TRUE(tools.services.ui.Done());
        // The viewer's own update as it opens, and the case's.
        EXPECT_EQ(tools.views.updates - updates, debug ? 2 : 1);
        ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
        // Comparing the pointer as well as the count shows that the same cloud is still there and
        // was not exchanged for a new object.
        EXPECT_EQ(tools.doc.GetObjects().GetFirst(), cloud);
        auto* viewer = dynamic_cast<CPLInlayDebugDlg*>(tools.views.Current());
        // For the plain command this block is skipped, and the check for a null view below then
        // shows that nothing opened. For the debug command the same check shows that OnCancel
        // closed the viewer.
        if (debug) {
            ASSERT_NE(viewer, nullptr);
            EXPECT_EQ(viewer->GetVariant(), 1);
            viewer->OnCancel();
        }
        EXPECT_EQ(tools.views.Current(), nullptr);
        // Nothing was changed, so Undo has nothing to give back.
        std::string label;
        EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1);
        // Undo is called on an empty history on purpose: it must leave the cloud in the document
        // and not take back the AddObject of the set-up.
        tools.doc.m_Undo.Undo();
        ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(tools.doc.GetObjects().GetFirst(), cloud);
    }
    for (const int id : {orvena::analysis::DetectPrepLineDebug, orvena::analysis::DisplayStumpUndercuts,
                         orvena::analysis::DetectPrepLineBlackDebug, orvena::analysis::DetectInlayRadialDebug,
                         orvena::analysis::DetectInlayRadial})
        CORVADispatcher::Unregister(id);
}

}   // namespace

namespace {

TEST(PrepLineCommands, InlayCommandsRunOnTheSelectedCavity)
{
    orvena::test::ToolDocument tools;
    auto* cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(orvena::test::CavityShape{}, 0.05f));
    cloud->SetName("Cavity");
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    orvena::analysis::RegisterPrepLineDispatch();
    // Shared by the three commands below. It selects the cloud anew on every call and leaves an
    // opened view in place, so the caller has to close it before the next dispatch.
    const auto dispatch = [&](int command, int expectedUpdates) {
        tools.doc.m_Selection1 = {cloud};
        tools.doc.m_nCommandId = command;
        const int updates = tools.views.updates;
        DispatchCommand(&tools.doc);
        EXPECT_TRUE(tools.services.ui.Done());
        // Each command leaves the switch: the view update follows (after the
        // debug view's own).
        EXPECT_EQ(tools.views.updates - updates, expectedUpdates);
    };
    // The detection's and the estimation's debug views: nothing is added.
    dispatch(orvena::analysis::DetectInlayPrepLineDebug, 2);
    EXPECT_NE(dynamic_cast<CPLInlayDebugDlg*>(tools.views.Current()), nullptr);
    // The expectation above reports a wrong view type but lets the test go on. This assertion
    // stops it before OnCancel is called through a null pointer.
    ASSERT_NE(tools.views.Current(), nullptr);
    dynamic_cast<CInteractionDlg*>(tools.views.Current())->OnCancel();
    dispatch(orvena::analysis::CalculateInlayEstimationDebug, 2);
    EXPECT_NE(dynamic_cast<CPLEstInlayDebugDlg*>(tools.views.Current()), nullptr);
    ASSERT_NE(tools.views.Current(), nullptr);
    dynamic_cast<CInteractionDlg*>(tools.views.Current())->OnCancel();
    // Checked once after both debug runs: an object added by either of them would still be in the
    // list.
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    // The estimation beside the cloud, taken back by Undo.
    dispatch(orvena::analysis::CalculateInlayEstimation, 1);
    // The result is read through GetFirst()->GetNext() below, which needs a second object in the
    // list.
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst()->GetNext()->GetStatus(), "Estimation");
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), cloud);
    for (const int id : {orvena::analysis::DetectInlayPrepLineDebug, orvena::analysis::CalculateInlayEstimation,
                         orvena::analysis::CalculateInlayEstimationDebug})
        CORVADispatcher::Unregister(id);
}

// 33243 sets the partial-tracking switch of its own detector: the black
// tracking runs in that dispatch only, never in a later 33127 on the same
// stump.
TEST(PrepLineCommands, ThePartialTrackingOf33243StaysInItsOwnRun)
{
    orvena::test::ToolDocument tools;
    CObjTriMesh* mesh = AddStump(tools);
    const std::string black = "*** New black colored tracking ***";
    // The order matters. The plain command runs right after a black one on the same mesh, where a
    // switch left on would show, and the last pass proves that the plain run did not turn the
    // black tracking off for good.
    for (const int command : {orvena::analysis::DetectPrepLineBlackDebug, orvena::analysis::DetectPrepLineDebug,
                              orvena::analysis::DetectPrepLineBlackDebug}) {
        SCOPED_TRACE(command);
        // Capturing starts anew in every pass. If the text of the first pass were still in the
        // log, the black line would be found in the second one, where it must be missing.
        tools.CaptureLog();
        tools.doc.m_Selection1 = {mesh};
        tools.doc.m_nCommandId = command;
        DispatchCommand(&tools.doc);
        const std::string log = tools.LogText();
        EXPECT_NE(log.find("*** Original tracking ***"), std::string::npos);
        // Comparing two truth values tests presence and absence in one line: the black line must
        // be found for the black command and must not be found for the plain one.
        EXPECT_EQ(log.find(black) != std::string::npos, command == orvena::analysis::DetectPrepLineBlackDebug);
        auto* view = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(view, nullptr);
        view->OnCancel();
    }
    for (const int id : {orvena::analysis::DetectPrepLineDebug, orvena::analysis::DisplayStumpUndercuts,
                         orvena::analysis::DetectPrepLineBlackDebug})
        CORVADispatcher::Unregister(id);
}

}   // namespace
