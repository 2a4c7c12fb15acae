// The preparation-line commands that open a tool: by the selection's count
// and the first object's kind they run the stump detection, open the curve
// tool with the command's curve type, or open the correction tool in the
// command's detection mode.

#include "analysis/curves/PrepLineToolCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/CurveToolCommands.h"
#include "analysis/curves/PrepLineCommands.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::analysis;

enum class Opens { Nothing, CurveTool, CorrectionTool };

struct Case {
    int command;
    // The selection by kind: 'c' a cloud, 'm' a mesh.
    std::string selection;
    Opens opens;
    // Curve type or detection mode, and the black-tracking switch.
    int typeOrMode;
    int black;
    // View updates of the dispatch: one by each tool as it opens, and the
    // case's own: 33120 updates after opening its tool, the other tool cases
    // do not; a detection does.
    int updates;
    // Messages the detections show, in order.
    std::vector<std::string> messages;
};

TEST(PrepLineToolCommands, EachCommandOpensTheToolItsSelectionCallsFor)
{
    const std::string failedA = "Automatic prepline detection in A failed";
    const std::string notFoundA = "Could not find prepline in object A";
    const Case cases[] = {
        {DetectStumpPrepLine, "c", Opens::CorrectionTool, 0, 0, 2, {failedA}},
        {DetectStumpPrepLine, "m", Opens::CurveTool, 0, 0, 2, {failedA, notFoundA}},
        {DetectStumpPrepLine, "cm", Opens::Nothing, 0, 0, 1, {notFoundA, "Could not find prepline in object B"}},
        {DetectStumpPrepLineBlack, "c", Opens::CorrectionTool, 0, 1, 1, {failedA}},
        {DetectStumpPrepLineBlack, "m", Opens::CurveTool, 0, 1, 1, {failedA, notFoundA}},
        {DetectStumpPrepLineBlack, "mm", Opens::Nothing, 0, 1, 1, {notFoundA, "Could not find prepline in object B"}},
        {DetectInlayPrepLine, "c", Opens::CorrectionTool, 1, 0, 1, {failedA}},
        {DetectInlayPrepLine, "m", Opens::CorrectionTool, 1, 0, 1, {failedA}},
        {DetectInlayPrepLine, "cm", Opens::CorrectionTool, 1, 0, 1, {failedA}},
        {DetectInlayCurveAlignedPrepline, "c", Opens::CorrectionTool, 2, 0, 1, {failedA}},
        {DetectInlayCurveAlignedPrepline, "m", Opens::CurveTool, 2, 0, 1, {failedA, notFoundA}},
        {InteractivePrepLine, "mc", Opens::CurveTool, -1, 0, 1, {}},
        {InteractivePrepLine, "cm", Opens::CorrectionTool, -1, 0, 1, {}},
        // Nothing selected: the view update alone.
        {InteractivePrepLine, "", Opens::Nothing, 0, 0, 1, {}},
    };
    RegisterPrepLineDispatch();
    RegisterPrepLineToolDispatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.selection);
        orvena::test::ToolDocument td;
        std::vector<CORVAObject*> selection;
        for (char kind : c.selection) {
            CORVAObject* object = nullptr;
            if (kind == 'm') {
                object = new CObjTriMesh(orvena::test::MakeTetrahedron());
            } else {
                auto* cloud = new CObjPtCloud;
                for (int i = 0; i < 8; ++i) {
                    const float p[3] = {0.1f * static_cast<float>(i), 0.0f, 0.0f};
                    cloud->AddPoint(CORVAPt::At(p));
                }
                object = cloud;
            }
            object->SetName(selection.empty() ? "A" : "B");
            object->ComputeBoundingBox();
            td.doc.AddObject(nullptr, object, 0);
            selection.push_back(object);
        }
        for (const std::string& m : c.messages)
            td.services.ui.ExpectMessage(m);
        td.doc.m_Selection1 = selection;
        td.doc.m_nCommandId = c.command;
        DispatchCommand(&td.doc);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(td.views.updates, c.updates);
        CORVAInteractionElement* current = td.views.Current();
        auto* curveTool = dynamic_cast<CPreplineDlg*>(current);
        auto* correction = dynamic_cast<CPLInlayCorrectionDlg*>(current);
        switch (c.opens) {
        case Opens::Nothing:
            EXPECT_EQ(current, nullptr);
            break;
        case Opens::CurveTool:
            ASSERT_NE(curveTool, nullptr);
            EXPECT_EQ(curveTool->GetCurveTypeInfo()->type, c.typeOrMode);
            EXPECT_EQ(curveTool->m_bPartialDetection, c.black);
            EXPECT_EQ(curveTool->GetObjectList().front(), selection.front());
            curveTool->OnCancel();
            break;
        case Opens::CorrectionTool:
            ASSERT_NE(correction, nullptr);
            EXPECT_EQ(correction->m_nMode, c.typeOrMode);
            EXPECT_EQ(correction->m_bExtendedTracking, c.black);
            EXPECT_EQ(correction->GetTarget(), selection.front());
            EXPECT_EQ(correction->GetTemplateId(), CPLInlayCorrectionDlg::TemplateId);
            correction->OnCancel();
            break;
        }
        EXPECT_EQ(td.views.Current(), nullptr);
        EXPECT_EQ(td.doc.GetObjects().GetCount(), static_cast<int>(selection.size()));
    }
    for (const int id : {DetectStumpPrepLine, DetectStumpPrepLineBlack, DetectInlayPrepLine, InteractivePrepLine,
                         DetectInlayCurveAlignedPrepline})
        CORVADispatcher::Unregister(id);
    SetSingleObjectInlayRoute({});
}

// The curve commands open the curve tool on the selected mesh with their curve
// type, caption and closing rule, and return without the view update; the
// cast curves pick at 0.1 mm. On a cloud nothing opens.
TEST(PrepLineToolCommands, TheCurveCommandsOpenTheCurveToolWithTheirCurveType)
{
    struct CurveCase {
        int command;
        int curveType;
        std::string caption;
        int openAllowed;
        float pickThreshold;
    };
    const CurveCase cases[] = {
        {CurveDrawing3D, -2, "3D-Curve", 1, 0.3f},
        {CurveDrawing2D, -3, "2D-Curve", 1, 0.3f},
        {InsertCut, 12, "Insert Cut", 0, 0.1f},
        {RetentionBeads, 13, "Retention Beads", 0, 0.3f},
        {PartialReduction, 14, "Reduction Area", 0, 0.1f},
    };
    RegisterCurveToolDispatch();
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.command);
        orvena::test::ToolDocument td;
        auto* mesh = new CObjTriMesh(orvena::test::MakeTetrahedron());
        mesh->SetName("A");
        mesh->ComputeBoundingBox();
        td.doc.AddObject(nullptr, mesh, 0);
        td.doc.m_Selection1 = {mesh};
        td.doc.m_nCommandId = c.command;
        DispatchCommand(&td.doc);
        EXPECT_TRUE(td.services.ui.Done());
        // The tool's own update as it opens, none of the case's.
        EXPECT_EQ(td.views.updates, 1);
        auto* tool = dynamic_cast<CPreplineDlg*>(td.views.Current());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetTemplateId(), CPreplineDlg::TemplateId);
        EXPECT_EQ(tool->m_nCurveType, c.curveType);
        EXPECT_EQ(tool->GetCurveTypeInfo()->caption, c.caption);
        EXPECT_EQ(tool->m_bOpenAllowed, c.openAllowed);
        EXPECT_FLOAT_EQ(tool->m_fPickThreshold, c.pickThreshold);
        EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{mesh});
        EXPECT_EQ(td.doc.m_nBusy, 1);
        tool->OnCancel();
        EXPECT_EQ(td.views.Current(), nullptr);
        EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);

        auto* cloud = new CObjPtCloud;
        td.doc.AddObject(nullptr, cloud, 0);
        td.doc.m_Selection1 = {cloud};
        const int updates = td.views.updates;
        DispatchCommand(&td.doc);
        EXPECT_EQ(td.views.Current(), nullptr);
        EXPECT_EQ(td.views.updates, updates);
    }
    for (const CurveCase& c : cases)
        CORVADispatcher::Unregister(c.command);
}

}   // namespace
