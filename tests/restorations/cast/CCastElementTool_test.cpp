// The steps the cast element tools share, through a small tool built on
// them: the element in progress inside the tool's undo step, OK with its
// styling, record and reduced copy, Cancel, the closing steps, the refusal of
// an element without its record, and the remembered dimensions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "restorations/cast/CCastElementTool.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::MeshFingerprint;
using orvena::test::ToolDocument;

// The step must be above zero, or the loop never ends.
std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    // The bound is widened by 1e-4 so that rounding in the running sum cannot drop the last value:
    // 0 to 1 by 0.5 gives 0, 0.5 and 1.
    for (float x = from; x <= to + 1e-4f; x += step)
        v.push_back(x);
    return v;
}

// Grid lines lie 0.5 apart on each axis, so a size that is not a multiple of 0.5 gives a smaller
// box: 1.2 would stop at 1.0. Equal sizes must give equal meshes, which the fingerprint checks
// below rely on.
CObjTriMesh Box(float size)
{
    CObjTriMesh box = orvena::test::MakeGridBox(Steps(0.0f, size, 0.5f), Steps(0.0f, size, 0.5f),
                                                Steps(0.0f, size, 0.5f));
    box.UpdateNormals();
    box.ComputeBoundingBox();
    return box;
}

CObjPtCloud TwoPoints()
{
    CObjPtCloud c;
    c.AddPoint(CORVAPt{});
    c.AddPoint(CORVAPt{});
    c.m_vPoints[1].x = 3.0f;
    return c;
}

// The least tool: its element is a box; it reopens elements with a
// stabilizer record and deletes "ContourLine" when it closes.
class ProbeTool : public CCastElementTool {
public:
    ProbeTool() : CCastElementTool(CInteractionDlg::EmptyTemplate) {}
    bool OnInitDialog() override
    {
        CInteractionDlg::OnInitDialog();
        // The record is checked before any element is made, so a refused edit uses up no object id
        // and leaves the undo empty. Returning true after the refusal says nothing of success;
        // Open learns from the view whether the tool is still there.
        if (GetElementToEdit() && !ElementToEditHasRecord(ObjectParamRecord::typeStabilizer)) {
            RefuseEditing();
            return true;
        }
        AddElementInProgress(new CObjTriMesh(Box(1.0f)), 9999, "Probe", "ProbeElement", 0.1f);
        return true;
    }
    void Finish(float size)
    {
        CObjTriMesh geometry = Box(size);
        const CObjPtCloud points = TwoPoints();
        // The callback borrows size and points by reference, so it may only be run before Finish
        // returns. The same size shapes the box and goes into the record, which lets a test check
        // both against one number.
        CommitElement(geometry, [&](ObjectParamRecord& r) { r.StoreStabilizer(size, points); });
    }
    void OnCancel() override { CancelElement(); }
    void PostNcDestroy() override
    {
        CloseElementTool({"ContourLine"});
        CInteractionDlg::PostNcDestroy();
    }
    using CCastElementTool::RememberedOr;
};

// Two curves share one name, so a close that deleted just the first match would leave one to be
// found. The other mesh has a finished element's status and display mode 11, so a change made to
// it by the closing steps shows.
struct ProbeDocument {
    ProbeDocument()
    {
        for (int i = 0; i < 2; ++i) {
            auto* curve = new CObjPtCloud(TwoPoints());
            td.doc.AddObject(nullptr, curve, 0);
            curve->SetName("ContourLine");
        }
        other = new CObjTriMesh(Box(2.0f));
        td.doc.AddObject(nullptr, other, 0);
        other->SetStatus("CastConst");
        other->SetDisplayMode(11);
    }
    ProbeTool* Open(CORVAObject* edit = nullptr)
    {
        auto* tool = new ProbeTool;
        // The element has to be set before Create, because OnInitDialog reads it to choose between
        // editing and creating.
        tool->SetElementToEdit(edit);
        tool->Create(CInteractionDlg::EmptyTemplate);
        // The current view is returned, not the new pointer: a tool that refused and closed inside
        // Create comes back as null, and the caller never holds a pointer to it.
        return dynamic_cast<ProbeTool*>(td.views.Current());
    }
    CObjTriMesh* Element() { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("ProbeElement")); }

    ToolDocument td;
    CObjTriMesh* other = nullptr;
};

TEST(CCastElementTool, OkStylesTheElementStoresItsRecordAndClosesWithTheCurvesGone)
{
    ProbeDocument pd;
    ProbeTool* tool = pd.Open();
    ASSERT_NE(tool, nullptr);
    CObjTriMesh* element = pd.Element();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConstIP");
    EXPECT_EQ(element->GetColor(), 0xFFE2A6u);
    EXPECT_EQ(element->GetDisplayMode(), 11);
    EXPECT_FLOAT_EQ(element->m_fTransparency, 0.1f);
    EXPECT_EQ(pd.td.doc.m_Undo.GetCreatedIds(), std::vector<int>{element->GetId()});
    EXPECT_EQ(pd.td.doc.m_Undo.GetStepLabel(), "Probe");

    tool->Finish(3.0f);
    EXPECT_EQ(pd.td.views.Current(), nullptr);
    // The pointer is the same as before OK: the final geometry goes into the element already in
    // the document, not into a replacement.
    EXPECT_EQ(pd.Element(), element);
    EXPECT_EQ(MeshFingerprint::Of(*element), MeshFingerprint::Of(Box(3.0f)));
    EXPECT_EQ(element->GetStatus(), "CastConst");
    EXPECT_EQ(element->GetColor(), 0x4A9543u);
    EXPECT_FLOAT_EQ(element->m_fTransparency, 0.5f);
    EXPECT_NE(element->GetReducedMesh(), nullptr);
    float size = 0.0f;
    EXPECT_EQ(element->m_ParamRecord.LoadStabilizer(size, nullptr), 0);
    EXPECT_FLOAT_EQ(size, 3.0f);
    EXPECT_EQ(pd.td.doc.m_bChanged, 1);
    EXPECT_EQ(pd.td.doc.GetObjects().FindByName("ContourLine"), nullptr) << "both curves deleted";
    EXPECT_EQ(pd.other->GetDisplayMode(), 12);
    EXPECT_EQ(element->GetDisplayMode(), 12);
}

TEST(CCastElementTool, AnEditedElementIsLockedInTheStepAndComesBackUnlockedOnCancel)
{
    ProbeDocument pd;
    auto* old = new CObjTriMesh(Box(2.0f));
    pd.td.doc.AddObject(nullptr, old, 0);
    old->SetName("ProbeElement");
    old->SetStatus("CastConst");
    old->m_ParamRecord.StoreStabilizer(2.0f, TwoPoints());
    const int oldId = old->GetId();
    const uint64_t oldShape = MeshFingerprint::Of(*old);

    ProbeTool* tool = pd.Open(old);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(pd.td.doc.GetObjects().FindById(oldId), nullptr) << "moved into the step";
    // The old element can still be read here because the undo step holds it while it is out of the
    // document.
    EXPECT_EQ(old->m_nLockFlag, 1);
    CObjTriMesh* element = pd.Element();
    ASSERT_NE(element, nullptr);
    EXPECT_NE(element->GetId(), oldId);
    EXPECT_EQ(element->m_nLockFlag, 0);
    EXPECT_EQ(element->GetStatus(), "CastConstIP");
    tool->OnCancel();
    EXPECT_EQ(pd.td.doc.GetObjects().FindById(oldId), old);
    EXPECT_EQ(old->m_nLockFlag, 0);
    EXPECT_EQ(MeshFingerprint::Of(*old), oldShape);
    EXPECT_EQ(pd.Element(), old);

    // After OK the old element waits in the step, unlocked, for an undo.
    tool = pd.Open(old);
    tool->Finish(4.0f);
    EXPECT_EQ(pd.td.doc.GetObjects().FindById(oldId), nullptr);
    EXPECT_EQ(old->m_nLockFlag, 0);
    pd.td.doc.m_Undo.Undo();
    EXPECT_EQ(pd.td.doc.GetObjects().FindById(oldId), old);
    EXPECT_EQ(pd.Element(), old) << "found by name again: not locked";
}

TEST(CCastElementTool, AnElementWithoutItsRecordGives380AndTheToolClosesWithNoChange)
{
    ProbeDocument pd;
    auto* old = new CObjTriMesh(Box(2.0f));
    pd.td.doc.AddObject(nullptr, old, 0);
    old->SetName("ProbeElement");
    old->SetStatus("CastConst");
    const float floats[2] = {1.0f, 2.0f};
    // A record of another kind is stored, so the refusal comes from the kind not matching, not
    // from the record being empty.
    old->m_ParamRecord.StoreOccRest(floats, nullptr);
    // Read before opening, so that even an element made and removed again would show in the
    // counter.
    const int nextId = pd.td.doc.GetObjects().GetNextId();
    pd.td.services.ui.ExpectMessage("Editing not possible!\nPlease delete and create the element once again.");
    EXPECT_EQ(pd.Open(old), nullptr);
    EXPECT_TRUE(pd.td.services.ui.Done());
    EXPECT_EQ(pd.td.doc.GetObjects().FindById(old->GetId()), old);
    EXPECT_EQ(old->m_nLockFlag, 0);
    EXPECT_EQ(pd.td.doc.GetObjects().GetNextId(), nextId) << "no element was made";
    EXPECT_TRUE(pd.td.doc.m_Undo.IsEmpty());
    EXPECT_EQ(old->GetStatus(), "CastConst");
}

TEST(CCastElementTool, RememberedDimensionsCountOnlyWithTheSettingAndOnceAccepted)
{
    ProbeDocument pd;
    ProbeTool* tool = pd.Open();
    struct Case {
        int store;
        float remembered;
        float expected;
    };
    // With the setting on, 3.2 is returned as remembered, while 0 stands for nothing accepted yet
    // and gives the default 2.5. With it off, the default wins even over 3.2.
    for (const Case& c : {Case{1, 0.0f, 2.5f}, Case{1, 3.2f, 3.2f}, Case{0, 3.2f, 2.5f}, Case{0, 0.0f, 2.5f}}) {
        pd.td.app.m_Settings.m_nStoreDimensions = c.store;
        EXPECT_FLOAT_EQ(tool->RememberedOr(c.remembered, 2.5f), c.expected) << c.store << " " << c.remembered;
    }
    tool->OnCancel();
    EXPECT_EQ(pd.Element(), nullptr);
}

}   // namespace
