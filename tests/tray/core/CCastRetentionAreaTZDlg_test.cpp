// The retention area tool with holes and stops driven headless through the
// views' protocol on a flat offset slab "RetentionOffsetIP" over a block
// "FixedModel", seen from above: opening sizes, the contour through the
// curve tool's polyline import, typed and wheel sizes, stop picking, OK with
// its parameter record and tags, and Cancel through the undo step.

#include "tray/core/CCastRetentionAreaTZDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/curves/CPreplineDlg.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CCastRetentionAreaTZDlg;

constexpr int kPixels = 600;
constexpr float kHalfView = 15.0f;

// Client pixel of a world point for the view looking down z onto [-15, 15]².
struct Pixel {
    int x, y;
};
Pixel PixelOf(float x, float y)
{
    return {static_cast<int>(std::lround((x + kHalfView) / (2.0f * kHalfView) * kPixels)),
            static_cast<int>(std::lround((kHalfView - y) / (2.0f * kHalfView) * kPixels))};
}

// A slab [-10, 10]² x [0.9, 1.0] of 0.5 mm squares with its top face's
// triangles first, their count in the auxiliary integer, as an offset shell
// keeps its outer surface.
CObjTriMesh MakeOffsetSlab()
{
    std::vector<float> xy, z = {0.9f, 1.0f};
    for (int i = 0; i <= 40; ++i)
        xy.push_back(-10.0f + 0.5f * static_cast<float>(i));
    CObjTriMesh slab = orvena::test::MakeGridBox(xy, xy, z);
    slab.UpdateNormals(false);
    std::vector<CORVAMeshTri> top, rest;
    for (const CORVAMeshTri& t : slab.m_vTriangles) {
        const float zc = (slab.m_vPoints[static_cast<size_t>(t.i0)].z + slab.m_vPoints[static_cast<size_t>(t.i1)].z +
                          slab.m_vPoints[static_cast<size_t>(t.i2)].z) /
                         3.0f;
        (t.nz > 0.9f && zc > 0.99f ? top : rest).push_back(t);
    }
    slab.m_vTriangles = top;
    slab.m_vTriangles.insert(slab.m_vTriangles.end(), rest.begin(), rest.end());
    slab.m_nScanGridSize = static_cast<int32_t>(top.size());
    slab.ComputeBoundingBox();
    slab.UpdateNormals(false);
    return slab;
}

class RingToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        td.app.m_Settings.m_nStoreDimensions = 0;
        RememberedRetentionSizes() = CastRetentionMemory{};
        auto model = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-12.0f, -12.0f, -3.0f, 12.0f, 12.0f, 0.5f));
        model->SetName("FixedModel");
        td.doc.AddObject(nullptr, model.release(), 0);
        // The offset tool's OK: its undo step, the offset recorded as created.
        td.doc.m_Undo.BeginStep("Retention Area");
        auto offset = std::make_unique<CObjTriMesh>(MakeOffsetSlab());
        CObjTriMesh* raw = offset.release();
        td.doc.AddObject(nullptr, raw, 0);
        td.doc.m_Undo.AddCreatedObjectId(raw->GetId());
        raw->SetName("RetentionOffsetIP");
        raw->SetStatus("Calculated");
    }
    void TearDown() override
    {
        if (!token.expired())
            tool->OnCancelButton();
    }

    Tool* Open()
    {
        tool = new Tool;
        token = tool->LifeToken();
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        return tool;
    }
    CToolWindow& Window() { return *tool->GetWindow(); }
    CORVAObject* Find(const char* name) { return td.doc.GetObjects().FindByName(name); }

    // The contour as the curve tool gives it after reading a polyline file:
    // Define, then the file's curve accepted as "ContourLine".
    void DefineContour(float x0, float x1)
    {
        // One file per process: ctest runs this suite's tests side by side.
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("ring_tool_contour_" + std::to_string(::getpid()) + ".xyz");
        {
            std::ofstream out(file);
            for (float x = x0; x <= x1 + 1e-4f; x += 0.1f)
                out << x << " 0.3 1 0 0 1\n";
        }
        tool->OnDefine();
        auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
        ASSERT_NE(curveTool, nullptr);
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        ASSERT_EQ(curveTool->ImportPolyline(), 0);
        std::filesystem::remove(file);
    }

    ToolDocument td;
    Tool* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(RingToolTest, OpensWithTheDefaultSizesAndAnEmptyPreview)
{
    for (int store : {0, 1}) {
        // StoreDimensions on before any OK of the tool: nothing remembered, the defaults.
        td.app.m_Settings.m_nStoreDimensions = store;
        Open();
        EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), "1.600") << store;
        EXPECT_EQ(Window().GetItemText(Tool::IdYDiameter), "1.600");
        EXPECT_EQ(Window().GetItemText(Tool::IdHoleDiameter), "2.800");
        EXPECT_FALSE(Window().IsControlEnabled(Tool::IdOk));
        EXPECT_FALSE(Window().IsControlEnabled(Tool::IdAddStops));
        EXPECT_TRUE(Window().IsControlEnabled(Tool::IdDefine));
        EXPECT_FALSE(Window().IsControlEnabled(Tool::IdFinish));
        CORVAObject* preview = Find("RetentionArea");
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetStatus(), "CastConstIP");
        EXPECT_EQ(tool->m_WorkMesh.GetNumTriangles(), 2 * 40 * 40);
        tool->OnCancelButton();
        // Cancel took the offset with it; put it back for the next round.
        SetUp();
    }
    // With a remembered OK and StoreDimensions on: those diameters.
    td.app.m_Settings.m_nStoreDimensions = 1;
    RememberedRetentionSizes().diameters[0] = 2.0f;
    RememberedRetentionSizes().diameters[1] = 1.2f;
    RememberedRetentionSizes().diameters[2] = 3.0f;
    Open();
    EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), "2.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdYDiameter), "1.200");
    EXPECT_EQ(Window().GetItemText(Tool::IdHoleDiameter), "3.000");
    EXPECT_FLOAT_EQ(tool->m_fStopScale, 1.0f);
}

TEST_F(RingToolTest, AnAcceptedContourGivesTheRingPreviewAndEnablesOk)
{
    Open();
    DefineContour(-8.0f, 8.0f);
    EXPECT_EQ(td.views.Current(), tool);
    EXPECT_EQ(tool->m_bContourDefined, 1);
    // Without an antagonist key A goes on, and nothing changes.
    EXPECT_FALSE(tool->PreTranslateKey('A'));
    EXPECT_EQ(tool->m_bDistanceDisplay, 0);
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdDefine));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdAddStops));
    auto* preview = dynamic_cast<CObjTriMesh*>(Find("RetentionArea"));
    ASSERT_NE(preview, nullptr);
    // 16 mm: rings at 3.0, 7.15 and 11.3 (< 16 - 3).
    EXPECT_EQ(tool->m_Builder.GetElements().size(), 3u);
    EXPECT_EQ(preview->GetNumPoints(), 3 * 2500);
    ASSERT_NE(Find("ContourLine"), nullptr);
}

// Typed diameters: radius 0.1 to 10 (diameters 0.2 to 20), anything else
// or text that is no number puts the current diameter back.
TEST_F(RingToolTest, TypedDiametersOutsideTheirRangeAreRestored)
{
    Open();
    DefineContour(-8.0f, 8.0f);
    struct Case {
        const char* typed;
        const char* shown;
        float radius;
    };
    const Case cases[] = {
        {"0.1", "1.600", 0.8f},   {"20", "20", 10.0f},  {"20.1", "20.000", 10.0f},
        {"abc", "20.000", 10.0f}, {"0.2", "0.2", 0.1f}, {"1.6", "1.6", 0.8f},
    };
    for (const Case& c : cases) {
        Window().SetItemText(Tool::IdXDiameter, c.typed);
        tool->OnCommand(Tool::IdXDiameter, NotifyKillFocus);
        EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), c.shown) << c.typed;
        EXPECT_FLOAT_EQ(tool->m_fXRadius, c.radius) << c.typed;
    }
}

TEST_F(RingToolTest, TheWheelChangesTheHeldSizesWithinItsNarrowerRange)
{
    Open();
    // No contour yet: the view zooms.
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 300, 300));
    DefineContour(-8.0f, 8.0f);
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 300, 300));
    tool->OnKeyDown(Tool::KeyX, 1, 0);
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 300, 300));
    EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), "1.700");
    EXPECT_EQ(Window().GetItemText(Tool::IdYDiameter), "1.600");
    EXPECT_EQ(Window().GetItemText(Tool::IdHoleDiameter), "2.900");
    tool->OnKeyUp(Tool::KeyX, 1, 0);
    for (int k = 0; k < 100; ++k)
        tool->OnMouseWheel(MouseKeyShift, 120, 300, 300);
    EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), "5.000");
    EXPECT_EQ(Window().GetItemText(Tool::IdYDiameter), "5.000");
    tool->OnKeyDown(Tool::KeyY, 1, 0);
    for (int k = 0; k < 100; ++k)
        tool->OnMouseWheel(0, -120, 300, 300);
    EXPECT_EQ(Window().GetItemText(Tool::IdYDiameter), "0.400");
    EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), "5.000");
}

TEST_F(RingToolTest, StopsArePickedOnTheSurfaceAndTheLastIsRemovedByDelete)
{
    RememberedRetentionSizes().offset = 0.5f;
    Open();
    DefineContour(-8.0f, 8.0f);
    tool->OnAddStops();
    EXPECT_EQ(tool->m_bStopMode, 1);
    for (int id : {Tool::IdOk, Tool::IdAddStops, Tool::IdXDiameter, Tool::IdHoleDiameter, Tool::IdCancel})
        EXPECT_FALSE(Window().IsControlEnabled(id)) << id;
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdYDiameter));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdFinish));
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(Find("RetentionOffsetIP"))->GetDisplayMode(), Tool::TransparentMode);

    // A click before the cursor ever hit the surface adds nothing.
    const Pixel p = PixelOf(2.0f, 5.0f);
    tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
    EXPECT_TRUE(tool->m_Stops.empty());

    tool->OnMouseMove(p.x, p.y, 0);
    EXPECT_EQ(tool->m_nHoverState, 1);
    EXPECT_NEAR(tool->m_fHoverPoint[2], 1.0f, 1e-4f);
    EXPECT_EQ(tool->m_StopOutline.GetNumPoints(), 50);
    // The wheel zooms the outline (radius = stop scale), clamped to 0.5 .. 2.5.
    EXPECT_TRUE(tool->OnMouseWheel(0, 240, p.x, p.y));
    EXPECT_FLOAT_EQ(tool->m_fStopScale, 0.9f);
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 240, p.x, p.y));
    tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
    ASSERT_EQ(tool->m_Stops.size(), 1u);
    const CObjTriMesh& stop = tool->m_Stops[0];
    ASSERT_EQ(stop.GetNumPoints(), 102);
    EXPECT_EQ(stop.GetNumTriangles(), 200);
    // Top 0.1 above the flat surface, bottom offset + 1 below the top.
    EXPECT_NEAR(stop.m_vPoints[0].z, 1.1f, 1e-4f);
    EXPECT_NEAR(stop.m_vPoints[51].z, 1.1f - 1.5f, 1e-4f);
    EXPECT_NEAR(std::hypot(stop.m_vPoints[1].x - 2.0f, stop.m_vPoints[1].y - 5.0f), 0.9f, 1e-3f);
    EXPECT_TRUE(orvena::test::CheckMesh(stop).closed);

    // A shifted click is the view's.
    tool->OnLButtonDown(p.x, p.y, MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_Stops.size(), 1u);
    tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_TRUE(tool->m_Stops.empty());
    tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_TRUE(tool->m_Stops.empty());

    // Escape leaves stop mode.
    EXPECT_TRUE(tool->PreTranslateKey(Tool::KeyEscape));
    EXPECT_EQ(tool->m_bStopMode, 0);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdCancel));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdFinish));
    EXPECT_NE(tool, nullptr);
    EXPECT_FALSE(token.expired());
}

TEST_F(RingToolTest, OkLeavesTheTaggedConstructionAndOffsetWithTheParameterRecord)
{
    td.services.clock.now = 1700000000;
    Open();
    DefineContour(-6.0f, 6.0f);
    tool->m_fStopScale = 1.25f;
    tool->OnOKButton();
    ASSERT_TRUE(token.expired());
    auto* construction = dynamic_cast<CObjTriMesh*>(Find("RetentionArea"));
    ASSERT_NE(construction, nullptr);
    EXPECT_EQ(construction->GetStatus(), "CastConst");
    EXPECT_EQ(construction->GetTag(), "1700000000_tag");
    EXPECT_TRUE(orvena::test::CheckMesh(*construction).closed);
    EXPECT_EQ(Find("RetentionOffsetIP"), nullptr);
    CORVAObject* offset = Find("RetentionOffset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->GetTag(), "1700000000_tag");
    EXPECT_EQ(Find("ContourLine"), nullptr);
    EXPECT_EQ(td.doc.m_bChanged, 1);
    // Everything above the model's top (z = 0.5) is left of the rings.
    float xmin, xmax, ymin, ymax, zmin, zmax;
    construction->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmin, 0.5f, 1e-3f);
    // Record type 6, version 2: the radii, then the stop scale's float bits.
    float radii[3];
    int32_t bits = 0;
    CObjPtCloud contour;
    CObjTriMesh storedOffset;
    ObjectParamRecord::MeshList stops;
    ASSERT_GE(construction->m_ParamRecord.LoadRetentionAreaTZ(radii, bits, &contour, &storedOffset, &stops), 0);
    EXPECT_EQ(construction->m_ParamRecord.m_nVersion, 2);
    EXPECT_FLOAT_EQ(radii[0], 0.8f);
    EXPECT_FLOAT_EQ(radii[2], 1.4f);
    float scale = 0.0f;
    std::memcpy(&scale, &bits, sizeof scale);
    EXPECT_FLOAT_EQ(scale, 1.25f);
    EXPECT_EQ(contour.GetNumPoints(), 121);
    EXPECT_EQ(storedOffset.GetNumTriangles(), MakeOffsetSlab().GetNumTriangles());
    EXPECT_TRUE(stops.empty());
    // Remembered for the next opening with StoreDimensions on.
    EXPECT_FLOAT_EQ(RememberedRetentionSizes().diameters[0], 1.6f);
    EXPECT_FLOAT_EQ(RememberedRetentionSizes().diameters[2], 2.8f);
}

TEST_F(RingToolTest, CancelTakesThePreviewAndTheOffsetOutThroughTheUndoStep)
{
    Open();
    DefineContour(-8.0f, 8.0f);
    ASSERT_NE(Find("RetentionArea"), nullptr);
    tool->OnCancelButton();
    EXPECT_TRUE(token.expired());
    EXPECT_EQ(Find("RetentionArea"), nullptr);
    EXPECT_EQ(Find("RetentionOffsetIP"), nullptr);
    EXPECT_EQ(Find("ContourLine"), nullptr);
    EXPECT_NE(Find("FixedModel"), nullptr);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
}

// Without the model to fit, OK cannot finish: the message, and the tool
// stays open with its preview for another try or Cancel.
TEST_F(RingToolTest, AFailedFinalisationShowsItsMessageAndKeepsTheToolOpen)
{
    td.doc.GetObjects().DeleteById(Find("FixedModel")->GetId());
    Open();
    DefineContour(-6.0f, 6.0f);
    td.services.ui.ExpectMessage("Finalizing failed!");
    tool->OnOKButton();
    EXPECT_TRUE(td.services.ui.Done());
    ASSERT_FALSE(token.expired());
    EXPECT_EQ(Find("RetentionArea")->GetStatus(), "CastConstIP");
    EXPECT_NE(Find("RetentionOffsetIP"), nullptr);
    EXPECT_FLOAT_EQ(RememberedRetentionSizes().diameters[0], 0.0f);
}

// A finished construction handed to the tool opens from its record: the
// stored sizes and contour, a new preview in place of the construction and
// the stored offset in place of the group's "RetentionOffset".
TEST_F(RingToolTest, AConstructionReopensFromItsParameterRecord)
{
    Open();
    DefineContour(-6.0f, 6.0f);
    Window().SetItemText(Tool::IdHoleDiameter, "3.2");
    tool->OnCommand(Tool::IdHoleDiameter, NotifyKillFocus);
    tool->OnOKButton();
    ASSERT_TRUE(token.expired());
    CORVAObject* construction = Find("RetentionArea");
    ASSERT_NE(construction, nullptr);
    CORVAObject* offset = Find("RetentionOffset");
    ASSERT_NE(offset, nullptr);

    tool = new Tool;
    token = tool->LifeToken();
    tool->SetObjectList({construction});
    tool->Create(Tool::TemplateId);
    EXPECT_EQ(Window().GetItemText(Tool::IdHoleDiameter), "3.200");
    EXPECT_EQ(Window().GetItemText(Tool::IdXDiameter), "1.600");
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdDefine));
    EXPECT_EQ(tool->m_bContourDefined, 1);
    auto* preview = dynamic_cast<CObjTriMesh*>(Find("RetentionArea"));
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview, construction);
    EXPECT_EQ(preview->GetStatus(), "CastConstIP");
    EXPECT_GT(preview->GetNumPoints(), 0);
    EXPECT_EQ(Find("RetentionOffset"), nullptr);
    EXPECT_NE(Find("RetentionOffsetIP"), nullptr);
    EXPECT_NE(Find("ContourLine"), nullptr);
    // Cancel brings the construction and its offset back.
    tool->OnCancelButton();
    EXPECT_EQ(Find("RetentionArea"), construction);
    EXPECT_EQ(Find("RetentionOffset"), offset);
    EXPECT_EQ(Find("RetentionOffsetIP"), nullptr);
}

// The distance display: each preview vertex above the antagonist's lowest
// point whose three downward rays hit it carries 1000 x its distance
// straight down; Enter cycles the antagonist's display, and switching the
// display off gives the antagonist its look back.
TEST_F(RingToolTest, TheDistanceDisplayTagsTheRingsAndCyclesTheAntagonist)
{
    auto antagonist = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-20.0f, -20.0f, -4.0f, 20.0f, 20.0f, 0.0f));
    CObjTriMesh* lower = antagonist.get();
    td.doc.AddObject(nullptr, antagonist.release(), 0);
    lower->SetName("Antagonist");
    lower->SetDisplayMode(Tool::ShadedMode);
    lower->m_fTransparency = 0.1f;
    Open();
    EXPECT_EQ(tool->keyHelp.back(), "A: Antagonist clearance on / off");
    DefineContour(-6.0f, 6.0f);
    // Key A, as in the curve tool.
    EXPECT_TRUE(tool->PreTranslateKey('a'));
    ASSERT_EQ(tool->m_bDistanceDisplay, 1);
    auto* preview = dynamic_cast<CObjTriMesh*>(Find("RetentionArea"));
    EXPECT_EQ(preview->m_cDrawFlags, Tool::DistanceDrawFlags);
    EXPECT_EQ(lower->GetVisible(), 0);
    int tagged = 0;
    for (const CORVAPt& p : preview->m_vPoints)
        if (p.tag != 0) {
            ++tagged;
            EXPECT_NEAR(static_cast<float>(p.tag), 1000.0f * p.z, 1.5f);
        }
    EXPECT_GT(tagged, preview->GetNumPoints() / 2);
    tool->OnKeyDown(Tool::KeyEnter, 1, 0);
    EXPECT_EQ(lower->GetVisible(), 1);
    EXPECT_FLOAT_EQ(lower->m_fTransparency, 0.75f);
    EXPECT_EQ(lower->GetDisplayMode(), Tool::TransparentMode);
    for (int k = 0; k < 3; ++k)
        tool->OnKeyDown(Tool::KeyEnter, 1, 0);
    EXPECT_EQ(lower->GetDisplayMode(), Tool::ShadedMode);
    tool->OnKeyDown(Tool::KeyEnter, 1, 0);
    EXPECT_EQ(lower->GetVisible(), 0);
    tool->OnKeyDown('A', 1, 0);
    EXPECT_EQ(tool->m_bDistanceDisplay, 0);
    EXPECT_EQ(preview->m_cDrawFlags, 0);
    EXPECT_EQ(lower->GetVisible(), 1);
    EXPECT_FLOAT_EQ(lower->m_fTransparency, 0.1f);
    EXPECT_EQ(lower->GetDisplayMode(), Tool::ShadedMode);
}

}   // namespace
