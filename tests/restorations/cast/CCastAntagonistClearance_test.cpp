// The element tools' clearance display on a small element over a flat
// antagonist: the mode's conditions, the micrometre tags and the readout of
// a triangle, the display cycle, and the antagonist's look given back.

#include "restorations/cast/CCastAntagonistClearance.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

// An element of one row of squares at z = 0 over [-2, 2] x [-0.5, 0.5].
CObjTriMesh MakeElement()
{
    CObjTriMesh element = orvena::test::MakeGridBox({-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}, {-0.5f, 0.5f}, {-0.05f, 0.0f});
    element.UpdateNormals(false);
    element.ComputeBoundingBox();
    return element;
}

class ClearanceDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Its top 0.1234 below the element's top face.
        auto box = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(-20.0f, -20.0f, -8.0f, 20.0f, 20.0f, -0.1234f));
        antagonist = box.get();
        td.doc.AddObject(nullptr, box.release(), 0);
        antagonist->SetName("Antagonist");
        antagonist->SetDisplayMode(12);
        antagonist->m_fTransparency = 0.3f;
        antagonist->SetVisible(1);
    }
    ToolDocument td;
    CObjTriMesh* antagonist = nullptr;
    CObjTriMesh element = MakeElement();
};

TEST_F(ClearanceDisplayTest, TagsTheElementAndReadsATriangleUnderTheRay)
{
    CCastAntagonistClearance display;
    display.LookUp(&td.doc);
    ASSERT_TRUE(display.HasAntagonist());
    ASSERT_TRUE(display.SwitchOn(&element));
    EXPECT_EQ(element.m_cDrawFlags, CCastAntagonistClearance::ClearanceDrawFlags);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    for (const CORVAPt& p : element.m_vPoints)
        EXPECT_EQ(p.tag, p.z > -0.01f ? 123 : 73) << p.z;
    // Straight down onto the top face: the three tags' mean, "%.3f".
    const float origin[3] = {0.3f, 0.1f, 5.0f};
    // The pick ray's direction points toward the eye, above.
    const float towardsEye[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(display.UpdateReadout(element, origin, towardsEye));
    EXPECT_EQ(display.Readout(), "0.123");
    EXPECT_NEAR(display.ReadoutPoint()[2], 0.0f, 1e-5f);
    EXPECT_FALSE(display.UpdateReadout(element, origin, towardsEye));
    // A miss empties it; so does a recomputation.
    const float aside[3] = {9.0f, 9.0f, 5.0f};
    EXPECT_TRUE(display.UpdateReadout(element, aside, towardsEye));
    EXPECT_EQ(display.Readout(), "");
    display.UpdateReadout(element, origin, towardsEye);
    display.Update(&element);
    EXPECT_EQ(display.Readout(), "");
    // Outside the mode there is no readout and no recomputation.
    display.SwitchOff(&element);
    EXPECT_EQ(element.m_cDrawFlags, 0);
    for (CORVAPt& p : element.m_vPoints)
        p.tag = 5;
    display.Update(&element);
    EXPECT_EQ(element.m_vPoints[0].tag, 5);
    EXPECT_FALSE(display.UpdateReadout(element, origin, towardsEye));
}

// Enter after switching on: 0.75, 0.5, 0.25, opaque, hidden, 0.75 ...;
// leaving gives the antagonist its look from before the tool.
TEST_F(ClearanceDisplayTest, EnterCyclesTheAntagonistAndLeavingRestoresIt)
{
    CCastAntagonistClearance display;
    display.LookUp(&td.doc);
    EXPECT_FALSE(display.CycleAntagonistDisplay());
    ASSERT_TRUE(display.Toggle(&element));
    struct Step {
        int visible;
        float transparency;
        int mode;
    };
    const Step steps[] = {{1, 0.75f, 11}, {1, 0.5f, 11},  {1, 0.25f, 11},
                          {1, -1.0f, 12}, {0, -1.0f, -1}, {1, 0.75f, 11}};
    for (const Step& s : steps) {
        ASSERT_TRUE(display.CycleAntagonistDisplay());
        EXPECT_EQ(antagonist->GetVisible(), s.visible);
        if (s.transparency >= 0.0f) {
            EXPECT_FLOAT_EQ(antagonist->m_fTransparency, s.transparency);
        }
        if (s.mode >= 0) {
            EXPECT_EQ(antagonist->GetDisplayMode(), s.mode);
        }
    }
    // Hidden by the cycle, then the mode left: shown as before.
    display.CycleAntagonistDisplay();
    display.CycleAntagonistDisplay();
    display.CycleAntagonistDisplay();
    display.CycleAntagonistDisplay();
    ASSERT_EQ(antagonist->GetVisible(), 0);
    ASSERT_TRUE(display.Toggle(&element));
    EXPECT_FALSE(display.IsOn());
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);
    EXPECT_EQ(antagonist->GetDisplayMode(), 12);
    // On again: the counter starts over.
    ASSERT_TRUE(display.Toggle(&element));
    display.CycleAntagonistDisplay();
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.75f);
    display.RestoreAntagonist();
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);
}

// The mode needs an antagonist and an element with triangles.
TEST_F(ClearanceDisplayTest, WithoutAntagonistOrElementTheToggleDoesNothing)
{
    CCastAntagonistClearance display;
    CObjTriMesh empty;
    display.LookUp(&td.doc);
    EXPECT_FALSE(display.Toggle(&empty));
    EXPECT_FALSE(display.Toggle(nullptr));
    EXPECT_FALSE(display.IsOn());
    EXPECT_EQ(antagonist->GetVisible(), 1);
    antagonist->SetName("Opposing");
    CCastAntagonistClearance none;
    none.LookUp(&td.doc);
    EXPECT_FALSE(none.HasAntagonist());
    EXPECT_FALSE(none.Toggle(&element));
    std::vector<std::string> help;
    none.AppendToggleHelp(&td.app, help);
    EXPECT_TRUE(help.empty());
    display.AppendToggleHelp(&td.app, help);
    EXPECT_EQ(help, std::vector<std::string>{"A: Antagonist clearance on / off"});
}

}   // namespace
