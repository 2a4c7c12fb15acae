// The preparation-line commands that open a tool: by the selection's count
// and the first object's kind they run the stump detection, open the curve
// tool with the command's curve type, or open the correction tool in the
// command's detection mode.

#include "analysis/curves/PrepLineToolCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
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
    // Messages the detections show, in order.
    std::vector<std::string> messages;
};

TEST(PrepLineToolCommands, EachCommandOpensTheToolItsSelectionCallsFor)
{
    const std::string failedA = "Automatic prepline detection in A failed";
    const std::string notFoundA = "Could not find prepline in object A";
    const Case cases[] = {
        {DetectStumpPrepLine, "c", Opens::CorrectionTool, 0, 0, {failedA}},
        {DetectStumpPrepLine, "m", Opens::CurveTool, 0, 0, {failedA, notFoundA}},
        {DetectStumpPrepLine, "cm", Opens::Nothing, 0, 0, {notFoundA, "Could not find prepline in object B"}},
        {DetectStumpPrepLineBlack, "c", Opens::CorrectionTool, 0, 1, {failedA}},
        {DetectStumpPrepLineBlack, "m", Opens::CurveTool, 0, 1, {failedA, notFoundA}},
        {DetectStumpPrepLineBlack, "mm", Opens::Nothing, 0, 1, {notFoundA, "Could not find prepline in object B"}},
        {DetectInlayPrepLine, "c", Opens::CorrectionTool, 1, 0, {failedA}},
        {DetectInlayPrepLine, "m", Opens::CorrectionTool, 1, 0, {failedA}},
        {DetectInlayPrepLine, "cm", Opens::CorrectionTool, 1, 0, {failedA}},
        {DetectInlayCurveAlignedPrepline, "c", Opens::CorrectionTool, 2, 0, {failedA}},
        {DetectInlayCurveAlignedPrepline, "m", Opens::CurveTool, 2, 0, {failedA, notFoundA}},
        {InteractivePrepLine, "mc", Opens::CurveTool, -1, 0, {}},
        {InteractivePrepLine, "cm", Opens::CorrectionTool, -1, 0, {}},
        {InteractivePrepLine, "", Opens::Nothing, 0, 0, {}},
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
        CORVADispatcher::Register(id, {});
    SetSingleObjectInlayRoute({});
}

}   // namespace
