// The finish line tool driven headless on a flat block model seen from
// above: the line through the curve tool's polyline import along y = 0, the
// typed sizes and their limits, smoothing by Page Up / Page Down, the wheel
// over the line (the tilt 2 degrees per notch), the discard question, OK
// with its record and a ridge of base width w clear of the model, reopening,
// and Cancel or the views' Close and Cancel leaving the document as it was.

#include "restorations/cast/CCastFinishLineDlg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/ObjectParamRecord.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::platform::MsgResult;
using orvena::test::ToolDocument;
using Tool = CCastFinishingEdgeDlg;

constexpr int kPixels = 600;
constexpr float kHalfView = 15.0f;

struct Pixel {
    int x, y;
};
Pixel PixelOf(float x, float y)
{
    return {static_cast<int>(std::lround((x + kHalfView) / (2.0f * kHalfView) * kPixels)),
            static_cast<int>(std::lround((kHalfView - y) / (2.0f * kHalfView) * kPixels))};
}

// The ids of the document's objects, in order, and their names.
std::vector<std::pair<int, std::string>> Objects(CORVADoc& doc)
{
    std::vector<std::pair<int, std::string>> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.emplace_back(o->GetId(), o->GetName());
    return list;
}

class FinishLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        td.app.m_Settings.m_nStoreDimensions = 0;
        RememberedCastDimensions() = CastRememberedDimensions{};
        // A block with its top at z = 0 in 1 mm squares.
        std::vector<float> xy;
        for (int i = 0; i <= 30; ++i)
            xy.push_back(-15.0f + static_cast<float>(i));
        auto block = std::make_unique<CObjTriMesh>(orvena::test::MakeGridBox(xy, xy, {-4.0f, 0.0f}));
        block->UpdateNormals(false);
        block->ComputeBoundingBox();
        block->SetName("WorkModel");
        model = block.get();
        td.doc.AddObject(nullptr, block.release(), 0);
    }
    void TearDown() override
    {
        if (!token.expired())
            tool->OnCancelButton();
    }

    Tool* Open(CORVAObject* edited = nullptr)
    {
        tool = new Tool;
        token = tool->LifeToken();
        tool->SetObjectList({model});
        tool->SetElementToEdit(edited);
        tool->Create(Tool::TemplateId);
        if (!token.expired())
            tool->ShowWindow();
        return tool;
    }
    CToolWindow& Window() { return *tool->GetWindow(); }
    CORVAObject* Find(const char* name) { return td.doc.GetObjects().FindByName(name); }

    // The line as the curve tool gives it after reading a polyline file:
    // Define, then the file's points on the block's top accepted.
    void DefineLine(float x0, float x1, float spacing = 0.5f)
    {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("finish_line_" + std::to_string(::getpid()) + ".xyz");
        {
            std::ofstream out(file);
            for (float x = x0; x <= x1 + 1e-4f; x += spacing)
                out << x << " 0 0 0 0 1\n";
        }
        tool->OnCommand(Tool::IdDefine, NotifyClicked);
        auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
        ASSERT_NE(curveTool, nullptr);
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        ASSERT_EQ(curveTool->ImportPolyline(), 0);
        std::filesystem::remove(file);
        ASSERT_EQ(td.views.Current(), tool);
    }
    // The mouse over the line point nearest to x.
    void HoverAt(float x)
    {
        const Pixel p = PixelOf(x, 0.0f);
        tool->OnMouseMove(p.x, p.y, 0);
    }
    void Type(int id, const char* text)
    {
        Window().SetItemText(id, text);
        tool->OnCommand(id, NotifyKillFocus);
    }
    // Width, height and tilt of the ridge at the line point x.
    std::array<float, 3> ProfileAt(float x)
    {
        const float p[3] = {x, 0.0f, 0.0f};
        std::array<float, 3> v{};
        tool->volume.GetProfileAtPoint(p, v[0], v[1], v[2]);
        return v;
    }
    // The same at the swept curve's point that the wheel over the hovered
    // line point changes.
    std::array<float, 3> HoveredProfile()
    {
        const CORVAPt& h = tool->workLine.m_vPoints[static_cast<size_t>(tool->hoverIndex)];
        const CORVAPt* s = tool->volume.m_SweptCurve.FindNearestPoint(h.x, h.y, h.z);
        const size_t i = static_cast<size_t>(s - tool->volume.m_SweptCurve.m_vPoints.data());
        return {CCastVolume::GetTagHalfWidth(s->tag), CCastVolume::GetTagHeight(s->tag),
                tool->volume.m_vPointAngles[i]};
    }
    CObjTriMesh* Ridge() { return dynamic_cast<CObjTriMesh*>(Find("Finish Line")); }

    ToolDocument td;
    CObjTriMesh* model = nullptr;
    Tool* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(FinishLineTest, OpensWithDefaultsOrTheRememberedSizesAndWaitsForALine)
{
    struct Case {
        int store;
        float width, height;
        const char* shownWidth;
        const char* shownHeight;
    };
    // StoreDimensions with nothing accepted yet starts from the defaults.
    const Case cases[] = {{0, 2.5f, 1.5f, "1.800", "2.000"},
                          {1, 0.0f, 0.0f, "1.800", "2.000"},
                          {1, 2.5f, 1.5f, "2.500", "1.500"}};
    for (const Case& c : cases) {
        td.app.m_Settings.m_nStoreDimensions = c.store;
        RememberedCastDimensions().finishLineWidth = c.width;
        RememberedCastDimensions().finishLineHeight = c.height;
        Open();
        EXPECT_EQ(Window().GetItemText(Tool::IdWidth), c.shownWidth) << c.store;
        EXPECT_EQ(Window().GetItemText(Tool::IdHeight), c.shownHeight) << c.store;
        EXPECT_EQ(Window().GetSliderPos(Tool::IdAngle), 0);
        EXPECT_EQ(Window().GetCurrentItem(Tool::IdAdjustMode), Tool::AdjustTotalSize);
        EXPECT_EQ(Window().GetItemString(Tool::IdAdjustMode, 3), "Angle");
        EXPECT_FALSE(Window().IsControlEnabled(Tool::IdOk));
        EXPECT_FALSE(Window().IsControlEnabled(Tool::IdAdjustMode));
        EXPECT_FALSE(Window().IsControlShown(Tool::IdAdjustMode));
        EXPECT_FALSE(Window().IsControlShown(Tool::IdAdjustLabel));
        EXPECT_TRUE(Window().IsControlEnabled(Tool::IdDefine));
        CObjTriMesh* ridge = Ridge();
        ASSERT_NE(ridge, nullptr);
        EXPECT_EQ(ridge->GetStatus(), "CastConstIP");
        EXPECT_EQ(ridge->GetColor(), 0x4A9543u);
        EXPECT_EQ(ridge->GetDisplayMode(), 11);
        EXPECT_EQ(ridge->GetNumTriangles(), 0);
        tool->OnCancelButton();
        EXPECT_EQ(Ridge(), nullptr);
    }
}

TEST_F(FinishLineTest, AcceptedLineBuildsTheRidgeFromTheSecondPointOn)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    EXPECT_TRUE(tool->lineDefined);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_FALSE(Window().IsControlShown(Tool::IdDefine));
    EXPECT_TRUE(Window().IsControlShown(Tool::IdAdjustMode));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdAdjustMode));
    ASSERT_NE(Find("ContourLine"), nullptr);
    EXPECT_GT(Ridge()->GetNumTriangles(), 100);
    // The apex stands h above the model.
    float xmin, xmax, ymin, ymax, zmin, zmax;
    Ridge()->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmax, 2.0f, 0.05f);
    EXPECT_NEAR(zmin, -0.5f, 0.05f);

    CObjPtCloud line;
    line.AddPoint(CORVAPt::At(std::array<float, 3>{0.0f, 0.0f, 0.0f}.data()));
    tool->OnCurveChanged(&line, -1);
    EXPECT_EQ(Ridge()->GetNumTriangles(), 0);
    line.AddPoint(CORVAPt::At(std::array<float, 3>{5.0f, 0.0f, 0.0f}.data()));
    tool->OnCurveChanged(&line, -1);
    EXPECT_GT(Ridge()->GetNumTriangles(), 0);
}

TEST_F(FinishLineTest, CancelledCurveToolEmptiesTheRidgeAndKeepsDefine)
{
    Open();
    tool->OnCommand(Tool::IdDefine, NotifyClicked);
    auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
    ASSERT_NE(curveTool, nullptr);
    curveTool->OnCancel();
    EXPECT_EQ(td.views.Current(), tool);
    EXPECT_FALSE(tool->lineDefined);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdDefine));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_EQ(Ridge()->GetNumTriangles(), 0);
}

// Width and height from 0.1 to 10, both included; anything else, text that
// is no number and "nan" put the current value back.
TEST_F(FinishLineTest, TypedSizesOutsideTheirLimitsAreRestored)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    struct Case {
        const char* typed;
        const char* shown;
        float value;
    };
    const Case cases[] = {
        {"0.1", "0.1", 0.1f},        {"0.0999", "0.100", 0.1f}, {"10", "10", 10.0f},
        {"10.001", "10.000", 10.0f}, {"abc", "10.000", 10.0f},  {"nan", "10.000", 10.0f},
        {"-1", "10.000", 10.0f},     {"1.2", "1.2", 1.2f},      {"1.2000", "1.2000", 1.2f},
    };
    for (int id : {Tool::IdWidth, Tool::IdHeight}) {
        for (const Case& c : cases) {
            Type(id, c.typed);
            EXPECT_EQ(Window().GetItemText(id), c.shown) << id << " " << c.typed;
            EXPECT_FLOAT_EQ(id == Tool::IdWidth ? tool->width : tool->height, c.value) << c.typed;
        }
    }
    // The limits of the wheel follow: a third to three times the value.
    EXPECT_FLOAT_EQ(tool->volume.m_fHalfWidthMin, 0.4f);
    EXPECT_FLOAT_EQ(tool->volume.m_fHalfWidthMax, 3.6f);
    EXPECT_FLOAT_EQ(tool->volume.m_fHeightMin, 0.4f);
    EXPECT_FLOAT_EQ(tool->volume.m_nEndCapMode, 1);
    EXPECT_NEAR(ProfileAt(0.0f)[0], 1.2f, 1e-3f);
}

TEST_F(FinishLineTest, PageUpAndDownStepTheSmoothingBetweenZeroAndSeven)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    EXPECT_EQ(tool->smoothingLevel, 2);
    const int expectedUp[] = {3, 4, 5, 6, 7, 7};
    for (int expected : expectedUp) {
        EXPECT_FALSE(tool->PreTranslateKey(Tool::KeyPageDown));
        EXPECT_EQ(tool->smoothingLevel, expected);
    }
    for (int expected : {6, 5, 4, 3, 2, 1, 0, 0}) {
        tool->OnKeyDown(Tool::KeyPageUp, 1, 0);
        EXPECT_EQ(tool->smoothingLevel, expected);
    }
    // Unsmoothed the working line is the drawn one.
    ASSERT_EQ(tool->workLine.GetNumPoints(), tool->contourLine.GetNumPoints());
    for (size_t i = 0; i < tool->workLine.m_vPoints.size(); ++i)
        EXPECT_FLOAT_EQ(tool->workLine.m_vPoints[i].x, tool->contourLine.m_vPoints[i].x);
    EXPECT_GT(Ridge()->GetNumTriangles(), 100);
}

TEST_F(FinishLineTest, WheelOverTheLineChangesTheCrossSectionThere)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    HoverAt(0.0f);
    ASSERT_GE(tool->hoverIndex, 0);
    const std::array<float, 3> before = HoveredProfile();
    // Shift or the left button: not for the tool (the view zooms).
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyLeft, 120, 0, 0));
    EXPECT_FALSE(tool->adjusted);

    // "Angle": 2 degrees per notch; the delta is a signed 16-bit word.
    Window().SetCurrentItem(Tool::IdAdjustMode, Tool::AdjustAngle);
    tool->OnCommand(Tool::IdAdjustMode, NotifySelChange);
    ASSERT_EQ(tool->adjustMode, Tool::AdjustAngle);
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_NEAR(HoveredProfile()[2] - before[2], 2.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_TRUE(tool->OnMouseWheel(0, 0xFF88, 0, 0));   // -120
    EXPECT_NEAR(HoveredProfile()[2] - before[2], 0.0f, 1e-4f);
    EXPECT_TRUE(tool->adjusted);

    struct Case {
        int mode;
        float dw, dh;
    };
    for (const Case& c : {Case{Tool::AdjustWidth, 0.05f, 0.0f}, Case{Tool::AdjustHeight, 0.0f, 0.05f},
                          Case{Tool::AdjustTotalSize, 0.05f, 0.05f}}) {
        tool->adjustMode = c.mode;
        const std::array<float, 3> start = HoveredProfile();
        EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
        const std::array<float, 3> after = HoveredProfile();
        EXPECT_NEAR(after[0] - start[0], c.dw, 2e-3f) << c.mode;
        EXPECT_NEAR(after[1] - start[1], c.dh, 2e-3f) << c.mode;
    }
    // Up to three times the width at most.
    tool->adjustMode = Tool::AdjustWidth;
    for (int i = 0; i < 200; ++i)
        tool->OnMouseWheel(0, 120, 0, 0);
    EXPECT_NEAR(HoveredProfile()[0], 3.0f * 1.8f, 2e-3f);
}

// After wheel changes a uniform value asks first (544); No keeps it all.
TEST_F(FinishLineTest, UniformChangesAfterWheelAdjustmentsAskFirst)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    HoverAt(0.0f);
    ASSERT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    const float adjustedWidth = ProfileAt(0.0f)[0];
    const char* question = "All changes will be lost.\nDo you really want to continue?";
    td.services.ui.ExpectMessage(question, MsgResult::No);
    Type(Tool::IdWidth, "2.5");
    EXPECT_EQ(Window().GetItemText(Tool::IdWidth), "1.800");
    EXPECT_FLOAT_EQ(tool->width, 1.8f);
    EXPECT_FLOAT_EQ(ProfileAt(0.0f)[0], adjustedWidth);
    td.services.ui.ExpectMessage(question, MsgResult::No);
    Window().SetSliderPos(Tool::IdAngle, 10);
    tool->OnCommand(Tool::IdAngle, NotifyScroll);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdAngle), 0);
    EXPECT_EQ(tool->angle, 0);
    td.services.ui.ExpectMessage(question, MsgResult::Yes);
    Type(Tool::IdWidth, "2.5");
    EXPECT_FLOAT_EQ(tool->width, 2.5f);
    EXPECT_NEAR(ProfileAt(0.0f)[0], 2.5f, 1e-3f);
    EXPECT_FALSE(tool->adjusted);
    // Without adjustments nothing is asked.
    Window().SetSliderPos(Tool::IdAngle, 10);
    tool->OnCommand(Tool::IdAngle, NotifyScroll);
    EXPECT_EQ(tool->angle, 10);
    EXPECT_NEAR(ProfileAt(0.0f)[2], 10.0f * 3.14159265f / 180.0f, 1e-4f);
}

// OK: the model subtracted; a closed element of base width w on the model,
// nothing of it inside the model, its record, the sizes remembered.
TEST_F(FinishLineTest, OkLeavesAClosedRidgeOfBaseWidthWOnTheModel)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    CObjTriMesh* ridge = Ridge();
    const int id = ridge->GetId();
    tool->OnCommand(Tool::IdOk, NotifyClicked);
    ASSERT_TRUE(token.expired());
    ASSERT_EQ(td.doc.GetObjects().FindById(id), ridge);
    EXPECT_EQ(ridge->GetStatus(), "CastConst");
    EXPECT_EQ(ridge->GetColor(), 0x4A9543u);
    EXPECT_FLOAT_EQ(ridge->m_fTransparency, 0.5f);
    EXPECT_EQ(ridge->m_cDrawFlags, 0);
    EXPECT_EQ(ridge->GetDisplayMode(), 12);
    EXPECT_EQ(ridge->m_ParamRecord.m_nType, Tool::RecordType);
    EXPECT_EQ(Find("ContourLine"), nullptr);
    EXPECT_TRUE(td.doc.m_bChanged);
    EXPECT_FLOAT_EQ(RememberedCastDimensions().finishLineWidth, 1.8f);
    EXPECT_FLOAT_EQ(RememberedCastDimensions().finishLineHeight, 2.0f);
    EXPECT_EQ(orvena::test::SolidFaults(*ridge, "finish_line"), "");
    float yMin = 1e9f, yMax = -1e9f, zMin = 1e9f;
    for (const CORVAPt& p : ridge->m_vPoints) {
        zMin = std::min(zMin, p.z);
        EXPECT_GE(orvena::test::SignedDistanceTo(*model, {p.x, p.y, p.z}, 1.0f), -0.01f);
        // The base on the model, away from the tapering ends.
        if (std::abs(p.z) < 0.01f && std::abs(p.x) < 5.0f) {
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    }
    EXPECT_GE(zMin, -0.01f);
    EXPECT_NEAR(yMax - yMin, 1.8f, 0.1f);
    EXPECT_NEAR(yMin, -0.9f, 0.1f);
}

TEST_F(FinishLineTest, ReopeningGivesTheSameValuesAndCancelBringsTheElementBack)
{
    Open();
    DefineLine(-8.0f, 8.0f);
    Type(Tool::IdWidth, "2.2");
    Window().SetSliderPos(Tool::IdAngle, -12);
    tool->OnCommand(Tool::IdAngle, NotifyScroll);
    tool->OnKeyDown(Tool::KeyPageDown, 1, 0);
    HoverAt(2.0f);
    ASSERT_TRUE(tool->OnMouseWheel(0, 240, 0, 0));
    const std::array<float, 3> adjusted = ProfileAt(2.0f);
    const CObjTriMesh ridgeBefore = *Ridge();
    tool->OnOKButton();
    ASSERT_TRUE(token.expired());
    CObjTriMesh* element = Ridge();
    const int elementId = element->GetId();
    const CObjTriMesh finished = *element;
    const auto before = Objects(td.doc);

    Open(element);
    EXPECT_EQ(Window().GetItemText(Tool::IdWidth), "2.200");
    EXPECT_EQ(Window().GetSliderPos(Tool::IdAngle), -12);
    EXPECT_EQ(tool->smoothingLevel, 3);
    EXPECT_TRUE(tool->lineDefined);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_FALSE(Window().IsControlShown(Tool::IdDefine));
    ASSERT_NE(Find("ContourLine"), nullptr);
    CObjTriMesh* copy = Ridge();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetId(), elementId);
    EXPECT_EQ(copy->GetStatus(), "CastConstIP");
    ASSERT_EQ(copy->GetNumPoints(), ridgeBefore.GetNumPoints());
    for (size_t v = 0; v < copy->m_vPoints.size(); ++v)
        ASSERT_FLOAT_EQ(copy->m_vPoints[v].z, ridgeBefore.m_vPoints[v].z);
    const std::array<float, 3> reopened = ProfileAt(2.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(reopened[k], adjusted[k]) << k;
    EXPECT_EQ(td.doc.GetObjects().FindById(elementId), nullptr);

    tool->OnCommand(Tool::IdCancel, NotifyClicked);
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(Objects(td.doc), before);
    CObjTriMesh* back = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindById(elementId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nLockFlag, 0);
    EXPECT_EQ(back->GetStatus(), "CastConst");
    ASSERT_EQ(back->GetNumTriangles(), finished.GetNumTriangles());
}

// The views' Close and Cancel discard as the Cancel button does: no ridge in
// progress stays behind, and an edited element comes back.
TEST_F(FinishLineTest, ClosingThroughTheViewsUndoesLikeCancel)
{
    for (bool close : {true, false}) {
        const auto before = Objects(td.doc);
        Open();
        DefineLine(-8.0f, 8.0f);
        CORVAInteractionElement* current = td.views.Current();
        ASSERT_EQ(current, tool);
        if (close)
            current->Close();
        else
            current->Cancel();
        ASSERT_TRUE(token.expired()) << close;
        EXPECT_EQ(Objects(td.doc), before) << close;
        EXPECT_EQ(td.doc.GetObjects().FindByStatus("CastConstIP"), nullptr);
    }
    Open();
    DefineLine(-8.0f, 8.0f);
    tool->OnOKButton();
    CObjTriMesh* element = Ridge();
    const int elementId = element->GetId();
    const auto before = Objects(td.doc);
    Open(element);
    td.views.Current()->Close();
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(Objects(td.doc), before);
    EXPECT_NE(td.doc.GetObjects().FindById(elementId), nullptr);
}

// An element to edit without a finish line record (none, another kind, or
// values no panel can hold) is refused with 380 and nothing changes.
TEST_F(FinishLineTest, ElementWithoutItsRecordIsRefused)
{
    auto stranger = std::make_unique<CObjTriMesh>(orvena::test::MakeCube(1.0f));
    CObjTriMesh* element = stranger.get();
    td.doc.AddObject(nullptr, stranger.release(), 0);
    element->SetName("Finish Line");
    element->SetStatus("CastConst");
    const char* refusal = "Editing not possible!\nPlease delete and create the element once again.";
    // No record, a record of another kind, a width out of range.
    CObjPtCloud line;
    line.AddPoint(CORVAPt::At(std::array<float, 3>{0.0f, 0.0f, 0.0f}.data()));
    line.AddPoint(CORVAPt::At(std::array<float, 3>{1.0f, 0.0f, 0.0f}.data()));
    const CObjPtCloud* const clouds[3] = {&line, &line, &line};
    const int32_t ints[3] = {0, 2, 2};
    const float badSizes[2] = {12.0f, 2.0f};
    const std::vector<float> angles(2, 0.0f);
    for (int round = 0; round < 3; ++round) {
        if (round == 1)
            element->m_ParamRecord.StoreOccRest(badSizes, &line);
        if (round == 2)
            element->m_ParamRecord.StoreFinishingEdge(badSizes, ints, clouds, angles, element);
        const auto before = Objects(td.doc);
        td.services.ui.ExpectMessage(refusal);
        Open(element);
        EXPECT_TRUE(token.expired()) << round;
        EXPECT_EQ(Objects(td.doc), before) << round;
        EXPECT_EQ(element->m_nLockFlag, 0);
        EXPECT_EQ(element->GetStatus(), "CastConst");
    }
}

// The clearance display needs a line and an "Antagonist"; A toggles it, Enter
// steps the antagonist's display, leaving it restores the antagonist.
TEST_F(FinishLineTest, KeyAToggleTheClearanceOfTheRidge)
{
    auto below = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-20.0f, -20.0f, -12.0f, 20.0f, 20.0f, -6.0f));
    CObjTriMesh* antagonist = below.get();
    td.doc.AddObject(nullptr, below.release(), 0);
    antagonist->SetName("Antagonist");
    antagonist->SetDisplayMode(12);
    antagonist->m_fTransparency = 0.3f;
    Open();
    // Before a line: nothing.
    tool->OnKeyDown(CCastAntagonistClearance::KeyToggleUpper, 1, 0);
    EXPECT_FALSE(tool->clearance.IsOn());
    DefineLine(-8.0f, 8.0f);
    EXPECT_EQ(tool->keyHelp, std::vector<std::string>{"A: Antagonist clearance on / off"});
    EXPECT_FALSE(tool->PreTranslateKey(CCastAntagonistClearance::KeyToggleLower));
    ASSERT_TRUE(tool->clearance.IsOn());
    CObjTriMesh* ridge = Ridge();
    EXPECT_EQ(ridge->m_cDrawFlags, 16);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    ASSERT_EQ(tool->keyHelp.size(), 2u);
    EXPECT_EQ(tool->keyHelp[0], "Enter: Toggle antagonist");
    for (const CORVAPt& p : ridge->m_vPoints)
        ASSERT_EQ(p.tag, static_cast<int32_t>(1000.0f * (p.z + 6.0f))) << p.z;
    // The readout under the mouse: the hit triangle's mean clearance.
    HoverAt(0.0f);
    ASSERT_FALSE(tool->clearance.Readout().empty());
    const float read = std::stof(tool->clearance.Readout());
    EXPECT_GT(read, 6.0f);
    EXPECT_LT(read, 8.05f);
    // Enter in the panel goes no further (it would press OK).
    EXPECT_TRUE(tool->PreTranslateKey(Tool::KeyEnter));
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.75f);
    EXPECT_EQ(antagonist->GetDisplayMode(), 11);
    // A rebuild in the mode tags the new ridge.
    tool->OnKeyDown(Tool::KeyPageDown, 1, 0);
    for (const CORVAPt& p : Ridge()->m_vPoints)
        ASSERT_GT(p.tag, 5000);
    tool->ToggleAntagonist();
    EXPECT_FALSE(tool->clearance.IsOn());
    EXPECT_EQ(ridge->m_cDrawFlags, 0);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);
    EXPECT_EQ(antagonist->GetDisplayMode(), 12);
    // The tool's end restores the antagonist from inside the mode too.
    tool->ToggleAntagonist();
    EXPECT_EQ(antagonist->GetVisible(), 0);
    tool->OnCancelButton();
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(antagonist->GetDisplayMode(), 12);
}

// On the closed jaw: a line 20 mm along the outer wall (the jaw contour's
// normals turned out of the model), the wheel over it, then OK: a closed
// element, nothing of it inside the jaw.
TEST(FinishLineOnTheJaw, OkGivesAClosedElementClearOfTheModel)
{
    ToolDocument td;
    td.app.m_Settings.m_nStoreDimensions = 0;
    auto* jaw = new CObjTriMesh(orvena::test::MakeClosedSyntheticJaw(40000));
    jaw->SetName("WorkModel");
    td.doc.AddObject(nullptr, jaw, 0);
    const CObjPtCloud contour = orvena::test::MakeJawContour(1200);
    CObjPtCloud line;
    float length = 0.0f;
    for (size_t i = 0; i < contour.m_vPoints.size() && length < 20.0f; ++i) {
        CORVAPt p = contour.m_vPoints[i];
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
        if (!line.m_vPoints.empty()) {
            const CORVAPt& q = line.m_vPoints.back();
            length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        }
        line.AddPoint(p);
    }
    auto* tool = new Tool;
    const auto token = tool->LifeToken();
    tool->SetObjectList({jaw});
    tool->Create(Tool::TemplateId);
    tool->OnCurveChanged(&line, -1);
    tool->lineDefined = true;
    tool->hoverIndex = line.GetNumPoints() / 2;
    ASSERT_TRUE(tool->OnMouseWheel(0, 240, 0, 0));
    CObjTriMesh* ridge = tool->finishLine;
    tool->OnOKButton();
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(ridge->GetStatus(), "CastConst");
    EXPECT_EQ(orvena::test::SolidFaults(*ridge, "finish_line_jaw"), "");
    int inside = 0;
    for (const CORVAPt& p : ridge->m_vPoints)
        inside += orvena::test::SignedDistanceTo(*jaw, {p.x, p.y, p.z}, 1.0f) < -0.01f;
    EXPECT_EQ(inside, 0);
}

}   // namespace
