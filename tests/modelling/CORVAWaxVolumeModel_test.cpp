// The volume model through a brush tool in generation I, headless with the
// CPU camera looking down -z: the first material step with coincident ends
// and the chaining of the next, the brush reaching through a thin slab (only
// the piece above is added), rebuilds on mode changes and history steps, the
// thickness count at 50 and 51 violations, the contact distance "0" and the
// finishing sequence without a fixed model.

#include "modelling/CORVAWaxVolumeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

constexpr int kPixels = 600;

// The end value is included: the 1e-4 slack keeps it even when repeated float additions land
// slightly past `to`, so Steps(5, 12, 0.5) gives 15 values from 5 to 12. `step` must be positive
// or the loop doesn't end; `from` above `to` gives an empty list.
std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    for (float x = from; x <= to + 1e-4f; x += step)
        v.push_back(x);
    return v;
}

// A 20 x 20 mm slab of the given thickness, top face at z = thickness. The
// restriction's offset works at twice the edge length, so a thin slab needs
// short edges.
CObjTriMesh MakeSlab(float thickness, float spacing = 0.5f)
{
    // The default spacing gives 41 positions along each side. In z just the bottom and top levels
    // are passed.
    const std::vector<float> xy = Steps(-10.0f, 10.0f, spacing);
    CObjTriMesh slab = orvena::test::MakeGridBox(xy, xy, {0.0f, thickness});
    slab.UpdateNormals(false);
    return slab;
}

// An empty mesh yields the start value 1e9, which fails the range checks of the callers instead of
// passing for a height.
float MinZ(const CObjTriMesh& mesh)
{
    float z = 1e9f;
    for (const CORVAPt& p : mesh.m_vPoints)
        z = std::min(z, p.z);
    return z;
}

float MaxZ(const CObjTriMesh& mesh)
{
    float z = -1e9f;
    for (const CORVAPt& p : mesh.m_vPoints)
        z = std::max(z, p.z);
    return z;
}

// Each test drives the real tool through mouse handlers on a document of its own. The document
// owns the meshes added to it, while the tool ends its own life in OnCancel, so the fixture holds
// raw pointers and tells by `token` whether `tool` may still be used.
class VolumeModelTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, 12.0f, kPixels, kPixels); }
    void TearDown() override
    {
        // A tool that has already ended must not be called through the stale pointer; one left
        // open by the test, or by a failed ASSERT, is cancelled here.
        if (!token.expired())
            tool->OnCancel();
    }
    // The modelled object and the fixed model are set before Create, so that they are in place
    // when the tool starts. `fixed` is borrowed, not added to the document: the caller keeps it
    // alive while the tool is in use. Another call replaces `modelled`, `tool` and `token`, so the
    // previous tool has to be finished first.
    CORVAVolumeBrushTool* Open(CObjTriMesh shape, CObjTriMesh* fixed = nullptr)
    {
        auto mesh = std::make_unique<CObjTriMesh>(std::move(shape));
        modelled = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        modelled->SetName("WaxModel");
        tool = new CORVAVolumeBrushTool(CInteractionDlg::EmptyTemplate);
        token = tool->LifeToken();
        tool->m_pModelledObject = modelled;
        tool->m_pFixedModel = fixed;
        tool->Create(CInteractionDlg::EmptyTemplate);
        return tool;
    }
    // Takes world millimetres and turns them into client pixels, as the handlers expect. The
    // default flags, without the left button, make a hover; a drag passes MouseKeyLeft as well.
    void Move(float x, float y, int flags = MouseKeyShift)
    {
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        tool->OnMouseMove(px, py, flags);
    }
    void Down(float x, float y)
    {
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
    }
    void Up(float x, float y)
    {
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        tool->OnLButtonUp(px, py, MouseKeyShift);
    }
    // Hover, press, drag in 0.7 mm moves, release. The last move may fall short of x1: from -2 to
    // 2 the moves go to -1.3, -0.6, 0.1, 0.8 and 1.5, and just the release is at 2.
    void Stroke(float x0, float x1, float y)
    {
        Move(x0, y);
        Down(x0, y);
        for (float x = x0 + 0.7f; x <= x1; x += 0.7f)
            Move(x, y, MouseKeyLeft | MouseKeyShift);
        Up(x1, y);
    }
    // Counts exact matches over all texts so far, so tests compare differences between two calls,
    // not absolute numbers.
    int StatusCount(const std::string& text) const
    {
        const std::vector<std::string> texts = td.services.status.Texts(0);
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    // A mesh named "MinWallThicknessDone" with `count` vertices, `offset` mm above the slab's top.
    void AddThicknessMesh(int count, float offset)
    {
        auto mesh = std::make_unique<CObjTriMesh>();
        // Rows of 50 points, 0.3 mm apart, run from x = -8 to 6.7, so point 50 starts the second
        // row at y = -7.7; this stays inside the 20 mm slab. The height assumes a slab 1 mm thick.
        // The mesh has vertices with upward normals but no triangles.
        for (int i = 0; i < count; ++i) {
            CORVAPt p;
            p.x = -8.0f + 0.3f * static_cast<float>(i % 50);
            p.y = -8.0f + 0.3f * static_cast<float>(i / 50);
            p.z = 1.0f + offset;
            p.nz = 1.0f;
            mesh->AddVertex(p);
        }
        td.doc.AddObject(nullptr, mesh.release(), 0);
        td.doc.GetObjects().FindByName("")->SetName("MinWallThicknessDone");
    }

    ToolDocument td;
    CObjTriMesh* modelled = nullptr;
    CORVAVolumeBrushTool* tool = nullptr;
    // Expires when the tool is destroyed, without keeping it alive.
    std::weak_ptr<char> token;
};

TEST_F(VolumeModelTest, FirstStepHasCoincidentEndsAndLaterStepsChainFromThePreviousEnd)
{
    Open(MakeSlab(2.0f));
    ASSERT_NE(tool->m_pResultMesh, nullptr);
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), tool->m_pResultMesh);
    EXPECT_NEAR(MaxZ(*tool->m_pResultMesh), 2.0f, 0.1f);
    tool->m_fRadius = 2.0f;
    tool->m_fDepth = 0.5f;
    tool->SetBrushMode(CORVABrushEngine::ModeAdd);
    Move(0.0f, 0.0f);
    // The hover has to find the surface first, since every height below is measured from this
    // point's z.
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    const float top = tool->m_BrushPoint.z;
    Down(0.0f, 0.0f);
    // e = p + (depth - radius)·n with the axis +z: 1.5 below the surface.
    EXPECT_EQ(tool->m_PreviousPoint.tag, 0);
    EXPECT_NEAR(tool->m_PreviousPoint.x, 0.0f, 0.05f);
    EXPECT_NEAR(tool->m_PreviousPoint.z, top - 1.5f, 0.02f);
    // The centre lies 1.5 below the surface and the radius is 2, so the ball's top stands 0.5
    // above it.
    EXPECT_NEAR(MaxZ(*tool->m_pResultMesh), top + 0.5f, 0.15f);
    Move(3.0f, 0.0f, MouseKeyLeft | MouseKeyShift);
    EXPECT_NEAR(tool->m_PreviousPoint.x, 3.0f, 0.05f);
    Up(3.0f, 0.0f);
    // The track between the two ends is filled too.
    bool raisedBetween = false;
    // Two separate balls at x = 0 and 3 would not do: at x = 1.5 each reaches sqrt(4 - 2.25) =
    // 1.32 above its centre, which is 0.18 below the old surface. A height above 0.4 there needs
    // the swept volume between them.
    for (const CORVAPt& p : tool->m_pResultMesh->m_vPoints)
        raisedBetween |= std::fabs(p.x - 1.5f) < 0.2f && std::fabs(p.y) < 0.2f && p.z > top + 0.4f;
    EXPECT_TRUE(raisedBetween);
    // Cancel brings the modelled object back.
    tool->OnCancel();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), modelled);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
}

// With radius 3 and depth 1 the ball's centre is 2 below the top face, at z = -1, so it spans z =
// -4 to 2 while the slab spans 0 to 1. The top must rise to 2 and the underside must stay where it
// was.
TEST_F(VolumeModelTest, ABrushReachingThroughAThinSlabAddsOnlyThePieceAbove)
{
    Open(MakeSlab(1.0f, 0.2f));
    tool->m_fRadius = 3.0f;
    tool->m_fDepth = 1.0f;
    tool->SetBrushMode(CORVABrushEngine::ModeAdd);
    const float bottom = MinZ(*tool->m_pResultMesh);
    Move(0.0f, 0.0f);
    Down(0.0f, 0.0f);
    Up(0.0f, 0.0f);
    EXPECT_NEAR(MaxZ(*tool->m_pResultMesh), 2.0f, 0.15f);
    EXPECT_NEAR(MinZ(*tool->m_pResultMesh), bottom, 0.02f);
}

// The last operation reads 1 after adding, 2 after smoothing and 0 after switching from adding to
// smoothing. The "Calculating volume..." status shows each rebuild of the volume, so its count
// tells which transitions trigger one.
TEST_F(VolumeModelTest, ModeChangesAndHistoryStepsRebuildByTheLastOperation)
{
    Open(MakeSlab(2.0f));
    tool->m_fRadius = 2.0f;
    tool->SetBrushMode(CORVABrushEngine::ModeAdd);
    Stroke(-2.0f, 2.0f, 0.0f);
    EXPECT_EQ(tool->m_nLastOperation, 1);
    // Baseline taken after the first stroke, so that builds made while opening don't matter.
    const int calculating = StatusCount("Calculating volume...");
    // Material step, then smoothing: the mesh is made anew from the whole volume.
    tool->SetBrushMode(CORVABrushEngine::ModeSmooth);
    EXPECT_EQ(tool->m_nLastOperation, 0);
    EXPECT_EQ(tool->m_bHistoryValid, 0);
    EXPECT_EQ(StatusCount("Calculating volume..."), calculating);
    Stroke(-1.0f, 1.0f, 0.0f);
    EXPECT_EQ(tool->m_nLastOperation, 2);
    EXPECT_EQ(tool->m_bHistoryValid, 1);
    // Smoothing, then "Add Material": the volume is rebuilt from the smoothed mesh.
    tool->SetBrushMode(CORVABrushEngine::ModeAdd);
    EXPECT_EQ(StatusCount("Calculating volume..."), calculating + 1);
    EXPECT_EQ(tool->m_bHistoryValid, 0);
    // "Remove Material" right after "Add Material" rebuilds nothing.
    tool->SetBrushMode(CORVABrushEngine::ModeRemove);
    EXPECT_EQ(StatusCount("Calculating volume..."), calculating + 1);
    // "<--" after the mode change rebuilds the restored state.
    tool->OnStepBack();
    // The history was marked invalid by the mode change, so this step costs one more rebuild and
    // makes it valid again; the forward step below then needs none.
    EXPECT_EQ(StatusCount("Calculating volume..."), calculating + 2);
    EXPECT_EQ(tool->m_bHistoryValid, 1);
    EXPECT_GT(tool->m_pResultMesh->GetNumTriangles(), 0);
    // A valid history swaps directly.
    const int before = StatusCount("Calculating volume...");
    tool->OnStepForward();
    EXPECT_EQ(StatusCount("Calculating volume..."), before);
}

// Up to 50 violations the count function returns 0, from 51 on it returns -1. The log line gives
// the true number in both rows, here "50/50" and "51/51", as all points lie 6 mm above the slab.
TEST_F(VolumeModelTest, TheQuestionComesAt51ViolationsNotAt50)
{
    struct Row {
        int count;
        int expected;
    };
    for (const Row& row : {Row{50, 0}, Row{51, -1}}) {
        SCOPED_TRACE(row.count);
        Open(MakeSlab(1.0f));
        AddThicknessMesh(row.count, 6.0f);
        td.CaptureLog();
        EXPECT_EQ(tool->m_VolumeModel.CountMinThicknessViolations(), row.expected);
        EXPECT_NE(td.LogText().find(std::to_string(row.count) + "/" + std::to_string(row.count) +
                                    " points violate min. thickness"),
                  std::string::npos);
        tool->OnCancel();
        // The thickness mesh outlives the tool in the document. Left there, it would add its 50
        // points to the next row's 51.
        std::vector<CORVAObject*> thickness;
        td.doc.GetObjects().CollectByName("MinWallThicknessDone", thickness);
        for (CORVAObject* o : thickness)
            td.doc.GetObjects().DeleteById(o->GetId());
    }
    // Inside the result mesh nothing violates.
    Open(MakeSlab(1.0f));
    // The points lie at z = 0.5, in the middle of the slab. Sixty of them exceed the limit of 50,
    // so a result of 0 can't come from the threshold.
    AddThicknessMesh(60, -0.5f);
    EXPECT_EQ(tool->m_VolumeModel.CountMinThicknessViolations(), 0);
}

TEST_F(VolumeModelTest, FinishingWithAFixedModelAsksAndSubtractsIt)
{
    // The fixed model: a box cutting into the slab's corner.
    CObjTriMesh fixedBox = orvena::test::MakeGridBox(Steps(5.0f, 12.0f, 0.5f), Steps(5.0f, 12.0f, 0.5f),
                                                     Steps(-1.0f, 3.0f, 0.5f));
    fixedBox.UpdateNormals(false);
    Open(MakeSlab(1.0f), &fixedBox);
    AddThicknessMesh(51, 6.0f);
    td.services.ui.ExpectMessage("Minimum material thickness violated!\nDo you want to correct it?",
                                 orvena::platform::MsgResult::No);
    // The pointer is fetched before OnOK, because `tool` may be gone afterwards while the result
    // mesh is still examined.
    CObjTriMesh* result = tool->m_pResultMesh;
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    bool insideFixed = false;
    // The tested zone starts 0.6 mm inside the box's faces at x = 5 and y = 5 and 0.1 mm inside
    // the slab's faces, so vertices on the cut surface itself don't count.
    for (const CORVAPt& p : result->m_vPoints)
        insideFixed |= p.x > 5.6f && p.y > 5.6f && p.z > 0.1f && p.z < 0.9f;
    EXPECT_FALSE(insideFixed);
}

// Yes to the question unites the thickness meshes (pushed out by 0.008 mm)
// into the volume; No leaves it.
TEST_F(VolumeModelTest, YesToTheThicknessQuestionAddsTheThicknessVolumes)
{
    // This box cuts just the corner from 6 mm on, clear of the thickness mesh, which ends at 3 mm,
    // so the height checked below depends on the answer alone.
    CObjTriMesh fixedBox = orvena::test::MakeGridBox(Steps(6.0f, 12.0f, 0.5f), Steps(6.0f, 12.0f, 0.5f),
                                                     Steps(-1.0f, 3.0f, 0.5f));
    fixedBox.UpdateNormals(false);
    for (const auto answer : {orvena::platform::MsgResult::No, orvena::platform::MsgResult::Yes}) {
        const bool yes = answer == orvena::platform::MsgResult::Yes;
        SCOPED_TRACE(yes ? "yes" : "no");
        Open(MakeSlab(1.0f), &fixedBox);
        // The mesh rises from inside the slab, z = 0.5, to z = 2. Its top layer alone has 13 x 13
        // = 169 vertices above the slab, enough to raise the question. With Yes the result reaches
        // 2, with No it stays at 1.
        auto limit = std::make_unique<CObjTriMesh>(
            orvena::test::MakeGridBox(Steps(-3.0f, 3.0f, 0.5f), Steps(-3.0f, 3.0f, 0.5f), Steps(0.5f, 2.0f, 0.5f)));
        limit->UpdateNormals(false);
        CObjTriMesh* thickness = limit.get();
        td.doc.AddObject(nullptr, limit.release(), 0);
        thickness->SetName("MinWallThicknessDone");
        td.services.ui.ExpectMessage("Minimum material thickness violated!\nDo you want to correct it?", answer);
        CObjTriMesh* result = tool->m_pResultMesh;
        tool->OnOK();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_NEAR(MaxZ(*result), yes ? 2.0f : 1.0f, 0.15f);
        // Both meshes are still in the document after OnOK; they are removed so that the second
        // answer starts without them.
        td.doc.GetObjects().DeleteById(thickness->GetId());
        td.doc.GetObjects().DeleteById(result->GetId());
    }
}

// The rounds with "0" and "abc" switch the contact mode on and must give the same triangle count
// as the first round, so text that isn't a number acts like a distance of zero. Each round cuts a
// new slab with the same box.
TEST_F(VolumeModelTest, ContactDistanceZeroSubtractsTheFixedModelItself)
{
    CObjTriMesh fixedBox = orvena::test::MakeGridBox(Steps(5.0f, 12.0f, 0.5f), Steps(5.0f, 12.0f, 0.5f),
                                                     Steps(-1.0f, 3.0f, 0.5f));
    fixedBox.UpdateNormals(false);
    std::vector<int> counts;
    for (const char* text : {"", "0", "abc"}) {
        SCOPED_TRACE(text);
        Open(MakeSlab(1.0f), &fixedBox);
        tool->m_VolumeModel.m_bContactMode = *text != '\0';
        tool->m_VolumeModel.m_strContactDistance = text;
        ASSERT_EQ(tool->m_VolumeModel.SubtractKeepOutObjects(), 0);
        counts.push_back(tool->m_pResultMesh->GetNumTriangles());
        tool->OnCancel();
    }
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
}

TEST_F(VolumeModelTest, WithoutAFixedModelOkNeitherChecksNorSubtracts)
{
    // The keep-out object has to be in the document before Open, which is when the volume model
    // collects it. It passes through the whole slab, from z = -1 to 3, so subtracting it would
    // change the triangle count.
    auto offset = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-2.0f, -2.0f, -1.0f, 2.0f, 2.0f, 3.0f));
    td.doc.AddObject(nullptr, offset.release(), 0);
    td.doc.GetObjects().FindByName("")->SetName("RetentionOffset");
    Open(MakeSlab(1.0f));
    ASSERT_EQ(tool->m_VolumeModel.m_KeepOut.size(), 1u);
    // Sixty points would raise the question if the check ran; no message is expected here, and the
    // log must not show the count either.
    AddThicknessMesh(60, 6.0f);
    td.CaptureLog();
    CObjTriMesh* result = tool->m_pResultMesh;
    const int triangles = result->GetNumTriangles();
    tool->OnOK();
    EXPECT_EQ(td.LogText().find("violate min. thickness"), std::string::npos);
    EXPECT_EQ(result->GetNumTriangles(), triangles);
}

}   // namespace
