/*
 * Checks the wizard's distance display, which measures how high listed meshes stand over the
 * antagonist, colours them and shows the value under the mouse. The fixture puts a block
 * antagonist with known display settings into the document, and the wizard finds it at its start.
 * Switching the display on measures every mesh in distanceList into its m_vVertexValues; mouse
 * moves then turn those values into the label text. A mesh that joins the list while the display
 * is on has to be measured by its own call. Enter cycles the antagonist's look, and both switching
 * off and closing must bring back the look saved at the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TelCrownViewFixture.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::telcrown_wizard::ClientOf;
using orvena::test::telcrown_wizard::ViewTest;
using Wizard = CCastTelCrownWizardDlg;

constexpr int kEnter = 13;
// This transparency and the mode below differ from every value the Enter cycle sets (0.75, 0.5,
// 0.25; modes 11 and 12), so a restored display cannot be mistaken for a stage of the cycle.
constexpr float kSavedTransparency = 0.3f;
constexpr int kSavedDisplayMode = 5;

// The opposing jaw as a block under z = 0 over [-10, 10] x [-10, 10], its
// lowest point at z = -4. The tilted rays reach its top 0.0617 mm toward +y
// and +x per 0.1234 mm of height.
CObjTriMesh* MakeAntagonist()
{
    auto* block = new CObjTriMesh(orvena::test::MakeBox(-10.0f, -10.0f, -4.0f, 10.0f, 10.0f, 0.0f));
    block->ComputeBoundingBox();
    return block;
}

// A flat right triangle with its right angle at (x, y), legs 0.4 mm, at height z.
void AddTriangle(CObjTriMesh& mesh, float x, float y, float z)
{
    // Taken before the vertices go in, so the triangle refers to its own corners: on a mesh that
    // already holds 3 points it becomes 3, 4, 5.
    const int first = mesh.GetNumPoints();
    // The first element names the pair type, which the bare braces after it rely on. The corners
    // run counterclockwise seen from above, in agreement with the normal nz = 1.
    for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {0.4f, 0.0f}, {0.0f, 0.4f}}) {
        CORVAPt p;
        p.x = x + dx;
        p.y = y + dy;
        p.z = z;
        p.nz = 1.0f;
        mesh.AddVertex(p);
    }
    mesh.m_vTriangles.emplace_back(first, first + 1, first + 2);
}

class DistanceTest : public ViewTest {
protected:
    void BeforeCreate() override
    {
        // The name and display settings have to be in place before the wizard starts, because it
        // looks the antagonist up and saves its display then.
        antagonist = MakeAntagonist();
        td.doc.AddObject(nullptr, antagonist, 0);
        antagonist->SetName("Antagonist");
        antagonist->m_fTransparency = kSavedTransparency;
        antagonist->SetDisplayMode(kSavedDisplayMode);
    }

    // A listed slab over the middle of the block, its top at height z.
    CObjTriMesh* AddListed(const char* name, float z)
    {
        auto* mesh = AddStandIn<CObjTriMesh>(name, new CObjTriMesh(
                                                       orvena::test::MakeBox(-1.5f, -1.5f, z - 0.05f, 1.5f, 1.5f, z)));
        mesh->ComputeBoundingBox();
        // Listing alone neither measures nor colours the mesh. That happens at the next switch-on,
        // or through ComputeAntagonistDistance for a mesh added while the display is on.
        wizard->distanceList.push_back(mesh);
        return mesh;
    }

    void Toggle() { wizard->ToggleAntagonist(); }

    // Kept apart from wizard->antagonist, so the block can still be examined after a test clears
    // the wizard's pointer or closes the wizard.
    CObjTriMesh* antagonist = nullptr;
};

TEST_F(DistanceTest, TheStartFindsTheAntagonistAndSavesItsDisplay)
{
    EXPECT_EQ(wizard->antagonist, antagonist);
    EXPECT_EQ(wizard->savedAntagonistVisible, 1);
    EXPECT_FLOAT_EQ(wizard->savedAntagonistTransparency, kSavedTransparency);
    EXPECT_EQ(wizard->savedAntagonistDisplayMode, kSavedDisplayMode);
}

// ---- per-point values -------------------------------------------------------------------

struct PointCase {
    const char* label;
    float x, y, z;
    float value;
};

TEST_F(DistanceTest, EachVertexGetsItsHeightOverTheAntagonistOnlyWhereAllThreeRaysHit)
{
    // The tilted rays drift half the height sideways. From (2, 3) at 1.5 they land 0.75 further,
    // at x = 2.75 or y = 3.75, still on the block. From 9.95 at 0.1234 one lands at 10.0117, past
    // the edge at 10, and the value is 0.
    const PointCase cases[] = {
        {"covered", 0.0f, 0.0f, 0.1234f, 0.1234f},
        {"higher", 2.0f, 3.0f, 1.5f, 1.5f},
        // Along B the ray reaches the plate at y + 0.0617 > 10: the vertical ray alone is not enough.
        {"tilted ray toward +y misses", 0.0f, 9.95f, 0.1234f, 0.0f},
        {"tilted ray toward +x misses", 9.95f, 0.0f, 0.1234f, 0.0f},
        {"below the antagonist's lowest point", 0.0f, 0.0f, -5.0f, 0.0f},
        {"beside the antagonist", 15.0f, 0.0f, 0.3f, 0.0f},
    };
    CObjTriMesh mesh;
    for (const PointCase& c : cases) {
        CORVAPt p;
        p.x = c.x;
        p.y = c.y;
        p.z = c.z;
        mesh.AddVertex(p);
    }
    // A stale list of another length is replaced.
    mesh.m_vVertexValues.assign(2, 7.0f);
    // The mesh is not in distanceList, so switching on leaves its stale values alone, and only the
    // explicit calls below replace them. The switch still has to come first, as it takes the
    // lowest point that the case at z = -5 is compared with.
    Toggle();
    ASSERT_TRUE(wizard->distanceDisplay);
    // Six vertices are fewer than 16 threads, so the second round also covers threads left without
    // work. Both rounds must give the same values.
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        wizard->ComputeAntagonistDistance(&mesh);
        ASSERT_EQ(mesh.m_vVertexValues.size(), std::size(cases));
        for (size_t v = 0; v < std::size(cases); ++v)
            EXPECT_NEAR(mesh.m_vVertexValues[v], cases[v].value, 2e-6f) << cases[v].label << ", " << threads;
    }
    // The override is set by a free function and not held by the fixture, so it would otherwise
    // carry over into later tests.
    orvena::objects::SetMeshLoopThreadOverride(0);
    // Tags are the freeforming's: the display leaves them alone.
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_EQ(p.tag, 0);
    // A null mesh leaves nothing to compare; the call only has to return.
    wizard->ComputeAntagonistDistance(nullptr);
}

TEST_F(DistanceTest, SwitchingOnTakesTheAntagonistsLowestPointAsItIsNow)
{
    // A box left from before the antagonist was last changed: its bottom at 0.
    std::fill(std::begin(antagonist->m_fBBox), std::end(antagonist->m_fBBox), 0.0f);
    // With a lowest point of 0 from the stale box, the vertex at z = -1 would count as below the
    // antagonist and read 0. The expected 3 is -1 - (-4), the way down to the bottom face.
    antagonist->DeleteMeshGrid();
    CObjTriMesh mesh;
    CORVAPt inside;
    inside.z = -1.0f;
    mesh.AddVertex(inside);
    Toggle();
    wizard->ComputeAntagonistDistance(&mesh);
    // Inside the block, 3 mm above its bottom face: covered.
    EXPECT_NEAR(mesh.m_vVertexValues.at(0), 3.0f, 1e-5f);
}

TEST_F(DistanceTest, WithoutAnAntagonistTheDisplayStaysOffAndEveryValueIsZero)
{
    // Only the wizard loses its pointer. The block stays in the document, which lets the last
    // check show that Enter did not touch it.
    wizard->antagonist = nullptr;
    CObjTriMesh* listed = AddListed("Outer Crown", 0.2f);
    Toggle();
    EXPECT_FALSE(wizard->distanceDisplay);
    EXPECT_EQ(listed->m_cDrawFlags, 0);
    wizard->ComputeAntagonistDistance(listed);
    EXPECT_EQ(listed->m_vVertexValues, std::vector<float>(listed->m_vPoints.size(), 0.0f));
    wizard->OnKeyDown(kEnter, 1, 0);
    EXPECT_EQ(antagonist->GetVisible(), 1);
}

// ---- switching and the Enter cycle ------------------------------------------------------

TEST_F(DistanceTest, SwitchingOnColoursTheListAndHidesTheAntagonistOffGivesItsDisplayBack)
{
    CObjTriMesh* listed = AddListed("Outer Crown", 0.25f);
    // On this page the hints hold nothing but the Enter line; the library crown page adds its
    // tooth lines.
    wizard->step = 3;
    // Stands for a label left from an earlier reading, which switching must clear in both
    // directions.
    wizard->distanceText = "1.000";
    Toggle();
    EXPECT_TRUE(wizard->distanceDisplay);
    EXPECT_EQ(listed->m_cDrawFlags, Wizard::DistanceDrawFlags);
    ASSERT_EQ(listed->m_vVertexValues.size(), listed->m_vPoints.size());
    // The slab's bottom lies 0.05 lower and reads about 0.2, so the maximum picks out the top
    // face.
    EXPECT_NEAR(*std::max_element(listed->m_vVertexValues.begin(), listed->m_vVertexValues.end()), 0.25f, 1e-6f);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    EXPECT_EQ(wizard->antagonistCycle, 0);
    EXPECT_EQ(wizard->keyHelp, std::vector<std::string>{"Enter: Toggle antagonist"});
    EXPECT_EQ(wizard->distanceText, "");

    // Enter: 0.75, 0.5, 0.25 transparent, opaque, hidden, and round again.
    struct Look {
        int visible;
        float transparency;
        int mode;
    };
    // A value of -1 marks a setting that is not checked at that stage. The sixth entry repeats the
    // first, which fixes the length of the cycle at five.
    const Look looks[] = {{1, 0.75f, 11}, {1, 0.5f, 11},  {1, 0.25f, 11},
                          {1, -1.0f, 12}, {0, -1.0f, -1}, {1, 0.75f, 11}};
    for (size_t k = 0; k < std::size(looks); ++k) {
        wizard->OnKeyDown(kEnter, 1, 0);
        EXPECT_EQ(antagonist->GetVisible(), looks[k].visible) << "press " << k + 1;
        if (looks[k].transparency >= 0.0f) {
            EXPECT_FLOAT_EQ(antagonist->m_fTransparency, looks[k].transparency) << "press " << k + 1;
        }
        if (looks[k].mode >= 0) {
            EXPECT_EQ(antagonist->GetDisplayMode(), looks[k].mode) << "press " << k + 1;
        }
    }
    // Four presses after the six above make ten, two full rounds, so the cycle stands at hidden.
    // Switching off then has to restore visibility as well as the look.
    for (int k = 0; k < 4; ++k)
        wizard->OnKeyDown(kEnter, 1, 0);
    ASSERT_EQ(antagonist->GetVisible(), 0) << "hidden by the cycle";

    wizard->distanceText = "0.250";
    Toggle();
    EXPECT_FALSE(wizard->distanceDisplay);
    EXPECT_EQ(listed->m_cDrawFlags, 0);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, kSavedTransparency);
    EXPECT_EQ(antagonist->GetDisplayMode(), kSavedDisplayMode);
    EXPECT_TRUE(wizard->keyHelp.empty());
    EXPECT_EQ(wizard->distanceText, "");
    // Off, Enter does nothing.
    wizard->OnKeyDown(kEnter, 1, 0);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(antagonist->GetDisplayMode(), kSavedDisplayMode);

    // Switching on again starts the cycle anew.
    Toggle();
    wizard->OnKeyDown(kEnter, 1, 0);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.75f);
}

TEST_F(DistanceTest, OnTheLibraryCrownPageTheHintsKeepTheToothLines)
{
    wizard->step = 2;
    wizard->anatomicOuter = true;
    const std::vector<std::string> tooth = {"SHIFT + Mouse: Rotate / move / zoom view",
                                            "Mouse: Rotate / move / zoom tooth"};
    Toggle();
    std::vector<std::string> on = {"Enter: Toggle antagonist"};
    // The Enter line goes in front of the page's own hints, and the comparison is sensitive to
    // that order.
    on.insert(on.end(), tooth.begin(), tooth.end());
    EXPECT_EQ(wizard->keyHelp, on);
    Toggle();
    EXPECT_EQ(wizard->keyHelp, tooth);
}

TEST_F(DistanceTest, TheClosingGivesTheAntagonistItsDisplayWhateverTheCycleLeft)
{
    Toggle();
    wizard->OnKeyDown(kEnter, 1, 0);
    wizard->OnKeyDown(kEnter, 1, 0);
    ASSERT_FLOAT_EQ(antagonist->m_fTransparency, 0.5f);
    // The display is still on, at the second stage of the cycle, so the restoring has to come from
    // the closing itself and not from a switch-off.
    wizard->DestroyWindow();
    EXPECT_FALSE(Alive());
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, kSavedTransparency);
    EXPECT_EQ(antagonist->GetDisplayMode(), kSavedDisplayMode);
}

// ---- the pages colour what they list ----------------------------------------------------

TEST_F(DistanceTest, APageChangeColoursOrClearsItsListAsTheDisplayIs)
{
    wizard->outerCrown = AddStandIn<CObjTriMesh>("Outer Crown");
    AddTriangle(*wizard->outerCrown, 0.0f, 0.0f, 0.4f);
    wizard->lingualBand = AddStandIn<CObjTriMesh>("Lingual Band");
    AddTriangle(*wizard->lingualBand, 2.0f, 0.0f, 0.6f);
    wizard->anatomicOuter = false;
    // Unlike AddListed, nothing here fills distanceList by hand. The meshes get their colours and
    // values only if ShowStepObjects lists and measures them for the page.
    Toggle();
    wizard->step = 3;
    wizard->ShowStepObjects();
    for (CObjTriMesh* m : {wizard->outerCrown, wizard->lingualBand}) {
        EXPECT_EQ(m->m_cDrawFlags, Wizard::DistanceDrawFlags) << m->GetName();
        ASSERT_EQ(m->m_vVertexValues.size(), 3u) << m->GetName();
    }
    EXPECT_NEAR(wizard->outerCrown->m_vVertexValues[0], 0.4f, 1e-6f);
    EXPECT_NEAR(wizard->lingualBand->m_vVertexValues[0], 0.6f, 1e-6f);

    Toggle();
    wizard->ShowStepObjects();
    EXPECT_EQ(wizard->outerCrown->m_cDrawFlags, 0);
    EXPECT_EQ(wizard->lingualBand->m_cDrawFlags, 0);
}

// ---- the readout under the mouse ------------------------------------------------------

TEST_F(DistanceTest, TheLabelShowsTheMeanOfTheNearestVisibleTriangle)
{
    CObjTriMesh* low = AddListed("Outer Crown", 0.1234f);
    Toggle();
    CORVAPt over;
    over.x = -0.9f;
    over.y = -0.9f;
    int x = 0, y = 0;
    ClientOf(over, x, y);
    // Noted before the move, to show that a new label also asks the views for a redraw.
    const int updates = td.views.updates;
    wizard->OnMouseMove(x, y, 0);
    EXPECT_EQ(wizard->distanceText, "0.123");
    // The label is anchored on the slab's top, where the mouse ray meets the mesh, and not on the
    // antagonist below.
    EXPECT_NEAR(wizard->labelPoint[2], 0.1234f, 1e-5f);
    EXPECT_GT(td.views.updates, updates);

    // A nearer listed mesh above it answers instead.
    CObjTriMesh* high = AddListed("Lingual Band", 0.5f);
    // This slab joined the list after the switch-on, so it has no values until this call.
    wizard->ComputeAntagonistDistance(high);
    wizard->OnMouseMove(x, y, 0);
    EXPECT_EQ(wizard->distanceText, "0.500");
    // Hidden, it is not read: the one below shows through.
    high->SetVisible(0);
    wizard->OnMouseMove(x, y, 0);
    EXPECT_EQ(wizard->distanceText, "0.123");
    low->SetVisible(0);
    wizard->OnMouseMove(x, y, 0);
    EXPECT_EQ(wizard->distanceText, "");
    // -1 means that no visible listed mesh lies under the mouse, which keeps it distinct from 0,
    // the reading of an uncovered triangle.
    EXPECT_FLOAT_EQ(wizard->DistanceUnderCursor(x, y), -1.0f);
    low->SetVisible(1);

    // A held button hides the label until a move without it.
    wizard->OnMouseMove(x, y, 0);
    ASSERT_EQ(wizard->distanceText, "0.123");
    for (int held : {MouseKeyLeft, MouseKeyRight}) {
        wizard->OnMouseMove(x, y, held);
        EXPECT_EQ(wizard->distanceText, "") << held;
        wizard->OnMouseMove(x, y, 0);
        EXPECT_EQ(wizard->distanceText, "0.123") << held;
    }
    // Beside every listed mesh: no label.
    wizard->OnMouseMove(20, 20, 0);
    EXPECT_EQ(wizard->distanceText, "");
    // Off: the mouse reads nothing.
    Toggle();
    wizard->OnMouseMove(x, y, 0);
    EXPECT_EQ(wizard->distanceText, "");
}

TEST_F(DistanceTest, AMeshNeverMeasuredOrAnEmptyListReadsNothingOrZero)
{
    EXPECT_FLOAT_EQ(wizard->DistanceUnderCursor(200, 200), -1.0f);
    CObjTriMesh* listed = AddListed("Outer Crown", 0.2f);
    CORVAPt over;
    over.x = -0.9f;
    over.y = -0.9f;
    int x = 0, y = 0;
    ClientOf(over, x, y);
    // A hit on a mesh without values must give 0 instead of reading past the end of the empty
    // list.
    listed->m_vVertexValues.clear();
    EXPECT_FLOAT_EQ(wizard->DistanceUnderCursor(x, y), 0.0f);
    // An uncovered triangle reads 0.
    wizard->distanceDisplay = true;
    wizard->UpdateDistanceLabel(x, y, 0);
    EXPECT_EQ(wizard->distanceText, "0.000");
}

}   // namespace
