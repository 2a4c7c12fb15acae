// "Interactive Transformation" (33273) in the running program: the command
// through the dispatcher on a jaw, the side views shown while the tool runs,
// a turn through the tool's drag slot, Enter keeping the "Orientated" copy
// with the side views hidden again, Edit/Undo bringing the jaw back; and
// Escape after a shift leaving the jaw exactly as it was.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "registration/alignment/CAlignInteractiveDlg.h"
#include "resources/CommandIds.h"
#include "support/SyntheticJaw.h"

namespace {

using Tool = CAlignInteractiveDlg;

// Flattens a mesh into one vector of floats so that two states can be compared with a single ==.
// The test runs the tool twice on the same jaw, first keeping the result and undoing it, then
// cancelling, and holds the jaw against the values taken before the first run. The second run
// depends on Undo having put the very same jaw object back.
std::vector<float> Coordinates(const CObjTriMesh& mesh)
{
    std::vector<float> values;
    // Position and normal, six values per vertex in vertex order: 3 vertices give 18 floats, and a
    // lost vertex shows as a different length.
    for (const CORVAPt& p : mesh.m_vPoints)
        values.insert(values.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
    return values;
}

// Compares addresses, so an equal copy of the jaw does not count as the jaw.
bool InDocument(CORVADoc* doc, const CORVAObject* object)
{
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == object)
            return true;
    return false;
}

TEST(InteractiveTransformation, EnterKeepsTheTurnedCopyAndEscapeLeavesTheJawAsItWas)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(900, 600);
    auto* jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(3000));
    jaw->SetName("Jaw");
    jaw->ComputeBoundingBox();
    doc->AddObject(nullptr, jaw, 1);
    // Differs from "Orientated", so the last checks can tell that the cancelled run left the
    // status alone.
    jaw->SetStatus("Imported");
    doc->UpdateAllViews(0);
    const std::vector<float> before = Coordinates(*jaw);
    // The side views must start hidden, or seeing them shown below would say nothing about the
    // tool.
    ASSERT_FALSE(frame->AreSideViewsShown());

    // Selects the jaw anew for each run; the cast gives null when the main view holds no tool of
    // this type.
    const auto open = [&]() -> Tool* {
        doc->m_Selection1 = {jaw};
        doc->m_nCommandId = 33273;
        DispatchCommand(doc);
        return dynamic_cast<Tool*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    };

    Tool* tool = open();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(frame->AreSideViewsShown());
    ASSERT_EQ(tool->GetCopies().size(), 1u);
    auto* copy = dynamic_cast<CObjTriMesh*>(tool->GetCopies()[0]);
    ASSERT_NE(copy, nullptr);
    // While the tool runs its copy stands in for the jaw, which is out of the document but still
    // used through this pointer after Undo.
    EXPECT_FALSE(InDocument(doc, jaw));
    static_cast<CORVAView*>(frame->GetMainView())->SetNavigationMode(2);
    // Two moves give the tool a displacement, 60 in x and 30 in y, and the end adds 20 in x.
    tool->OnDragMove(300, 300, 1);
    tool->OnDragMove(360, 330, 1);
    tool->OnDragEnd(380, 330);
    tool->OnKeyDown(Tool::KeyReturn, 1, 0);
    orvena::test::Settle();
    EXPECT_FALSE(frame->AreSideViewsShown());
    EXPECT_TRUE(InDocument(doc, copy));
    EXPECT_EQ(copy->GetStatus(), "Orientated");
    EXPECT_NE(Coordinates(*copy), before);

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    ASSERT_TRUE(InDocument(doc, jaw));
    EXPECT_FALSE(InDocument(doc, copy));
    // Exact float equality: turning the points back by an inverse rotation would leave rounding
    // differences and fail here.
    EXPECT_EQ(Coordinates(*jaw), before);

    tool = open();
    ASSERT_NE(tool, nullptr);
    tool->OnDrag2Move(300, 300, 1);
    tool->OnDrag2Move(340, 360, 1);
    tool->OnDrag2End(340, 380);
    // Without a real shift, Escape would have nothing to discard and the checks below would pass
    // trivially.
    ASSERT_TRUE(tool->HasMoved());
    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    orvena::test::Settle();
    EXPECT_FALSE(frame->AreSideViewsShown());
    ASSERT_TRUE(InDocument(doc, jaw));
    // One object, already known to be the jaw, means that the cancelled copy is gone.
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
    EXPECT_EQ(jaw->GetStatus(), "Imported");
    EXPECT_EQ(Coordinates(*jaw), before);
}

}   // namespace
