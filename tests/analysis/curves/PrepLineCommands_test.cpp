// The stump detection's commands bound by the analysis library: each runs
// the detection on the selection and opens its view; none adds an object.

#include "analysis/curves/PrepLineCommands.h"

#include <gtest/gtest.h>

#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

TEST(PrepLineCommands, EachCommandOpensItsViewOnTheSelectedStump)
{
    orvena::test::ToolDocument tools;
    auto* mesh = new CObjTriMesh(orvena::test::MakeStumpMesh(orvena::test::StumpShape{}, 96, 0.08f));
    mesh->SetName("Stump");
    mesh->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, mesh, 0);
    orvena::analysis::RegisterPrepLineDispatch();
    struct Case {
        int command;
        bool undercuts;
    };
    for (const Case c :
         {Case{orvena::analysis::DetectPrepLineDebug, false}, Case{orvena::analysis::DisplayStumpUndercuts, true},
          Case{orvena::analysis::DetectPrepLineBlackDebug, false}}) {
        SCOPED_TRACE(c.command);
        tools.doc.m_Selection1 = {mesh};
        tools.doc.m_nCommandId = c.command;
        DispatchCommand(&tools.doc);
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr);
        if (c.undercuts)
            EXPECT_NE(dynamic_cast<CPLUndercutDlg*>(tool), nullptr);
        else
            EXPECT_NE(dynamic_cast<CPLDebugDlg*>(tool), nullptr);
        tool->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
    }
    for (const int id : {orvena::analysis::DetectPrepLineDebug, orvena::analysis::DisplayStumpUndercuts,
                         orvena::analysis::DetectPrepLineBlackDebug})
        CORVADispatcher::Register(id, {});
}

}   // namespace
